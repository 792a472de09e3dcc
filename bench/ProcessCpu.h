#pragma once
// The CPU time of the whole process (every thread) over a benchmark's timed
// iterations. The library's own CPU column is the calling thread's only, so
// work that Qt, the allocator or our own helpers hand to other threads is
// missing from it. A benchmark loop written
//     for (auto _ : ProcessCpu(state))
// adds the counter "process_cpu_ms": the process's CPU milliseconds per
// iteration, without what ran between PauseTiming(state) and
// ResumeTiming(state) (these two stand for the State's own).

#include <benchmark/benchmark.h>

#include <ctime>

inline constexpr const char* kProcessCpuCounter = "process_cpu_ms";

// CPU seconds of every thread of this process so far.
inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

namespace process_cpu_detail {
// The process CPU spent while the timing was paused, and when the pause
// began. Benchmarks run one at a time on the main thread.
inline double pausedSeconds = 0;
inline double pausedAt = 0;
}  // namespace process_cpu_detail

inline void PauseTiming(benchmark::State& state)
{
    state.PauseTiming();
    process_cpu_detail::pausedAt = ProcessCpuSeconds();
}

inline void ResumeTiming(benchmark::State& state)
{
    process_cpu_detail::pausedSeconds += ProcessCpuSeconds() - process_cpu_detail::pausedAt;
    state.ResumeTiming();
}

// The range of a benchmark loop: the State's own iterations, timed for the
// process's CPU from the first iteration to the end of the last one.
class ProcessCpu {
public:
    explicit ProcessCpu(benchmark::State& state) : state_(state) {}

    class Iterator {
    public:
        Iterator(benchmark::State::StateIterator it, ProcessCpu* loop) : it_(it), loop_(loop) {}
        auto operator*() const { return *it_; }
        Iterator& operator++()
        {
            ++it_;
            return *this;
        }
        bool operator!=(const Iterator& end)
        {
            if (it_ != end.it_)
                return true;
            loop_->Finish();
            return false;
        }

    private:
        benchmark::State::StateIterator it_;
        ProcessCpu* loop_;
    };

    Iterator begin()
    {
        Iterator first(state_.begin(), this);
        pausedAtStart_ = process_cpu_detail::pausedSeconds;
        start_ = ProcessCpuSeconds();
        return first;
    }
    Iterator end() { return Iterator(state_.end(), this); }

private:
    void Finish()
    {
        const double paused = process_cpu_detail::pausedSeconds - pausedAtStart_;
        const double seconds = ProcessCpuSeconds() - start_ - paused;
        state_.counters[kProcessCpuCounter] = benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
    }

    benchmark::State& state_;
    double start_ = 0;
    double pausedAtStart_ = 0;
};
