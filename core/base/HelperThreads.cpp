/*
 * A single pool of threads, made when first wanted and joined when the process ends, serves one
 * job at a time. Start publishes a pointer to the job's work and how many helpers may take it.
 * Each woken helper claims one slot under the mutex, runs the work without it, and wakes Finish
 * when the last one leaves. THelperJob holds the pool from construction to destruction.
 * THelperTask builds on it with an atomic flag, so that exactly one of a helper and the caller
 * runs the work.
 */
#include "core/base/HelperThreads.h"

#include "platform/ProcessWide.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// More helpers than this outrun the work they share with the GUI thread.
constexpr int kMaxHelpers = 3;
std::atomic<int> maxHelpers{kMaxHelpers};
[[maybe_unused]] const bool maxHelpersRegistered = RegisterProcessWide(
    [] { return maxHelpers.load(); }, [](int helpers) { maxHelpers.store(helpers); }, kMaxHelpers);

class THelperPool {
public:
    static THelperPool& Instance()
    {
        static THelperPool pool;
        return pool;
    }

    ~THelperPool()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    // Lets up to `count` helpers call `work`; false when another job has them.
    bool Start(const std::function<void()>* work, int count)
    {
        {
            std::lock_guard lock(mutex_);
            if (work_ || count <= 0)
                return false;
            // Threads are only ever added: a job granted 2 after one granted 3 finds 3 threads,
            // and the third sleeps on, since wanted_ is 2.
            while (static_cast<int>(threads_.size()) < count)
                threads_.emplace_back([this] { Serve(); });
            work_ = work;
            wanted_ = count;
        }
        wake_.notify_all();
        return true;
    }

    // Returns once no helper calls the job's work any more.
    void Finish()
    {
        std::unique_lock lock(mutex_);
        // Zeroing wanted_ keeps helpers that have not claimed a slot out, so the wait covers only
        // running ones; work_ is cleared last, which lets the next Start succeed.
        wanted_ = 0;
        idle_.wait(lock, [this] { return running_ == 0; });
        work_ = nullptr;
    }

private:
    void Serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || wanted_ > 0; });
            if (stop_)
                return;
            // Claiming a slot under the lock caps the helpers entering at `count`, however many
            // the notify woke.
            --wanted_;
            ++running_;
            const std::function<void()>* work = work_;
            lock.unlock();
            (*work)();
            lock.lock();
            if (--running_ == 0)
                idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::vector<std::thread> threads_;
    const std::function<void()>* work_ = nullptr;
    int wanted_ = 0;   // helpers still to begin the job
    int running_ = 0;  // helpers in the job
    bool stop_ = false;
};

}  // namespace

THelperJob::THelperJob(std::function<void()> work, int helpers) : work_(std::move(work))
{
    // False when another job holds the pool or helpers is 0; the destructor then skips Finish,
    // which would wait on another job's helpers.
    helped_ = THelperPool::Instance().Start(&work_, helpers);
}

THelperJob::~THelperJob()
{
    if (helped_)
        THelperPool::Instance().Finish();
}

int THelperJob::HelpersOfThisMachine()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // With 8 processors, clamp(7, 0, 3) gives 3; an unknown count (0) gives 0.
    return std::clamp(cores - 1, 0, MaxHelpers());
}

int THelperJob::MaxHelpers()
{
    return maxHelpers.load();
}

void THelperJob::SetMaxHelpers(int helpers)
{
    maxHelpers.store(std::max(helpers, 0));
}

THelperTask::THelperTask(std::function<void()> work) : work_(std::move(work))
{
    // At most one helper, none on a single processor; its work is RunOnce, so helper and caller
    // race for the same flag.
    helper_.emplace([this] { RunOnce(); }, THelperJob::HelpersOfThisMachine() > 0 ? 1 : 0);
}

THelperTask::~THelperTask()
{
    RunOnce();
    helper_.reset();
}

void THelperTask::RunOnce()
{
    // Exactly one caller wins the exchange; a loser may return while the winner is still working,
    // which is why Wait and the destructor reset helper_.
    if (taken_.exchange(true))
        return;
    try {
        work_();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void THelperTask::Wait()
{
    RunOnce();
    // A helper that took the work has done it once this returns.
    helper_.reset();
    // Read after the reset, which waited for the helper; the exchange empties it, so a second Wait
    // throws nothing.
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}
