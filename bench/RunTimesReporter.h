#pragma once
// The console report of a benchmark program that prints, after it, figures
// of this same run: the CPU time per iteration of each benchmark is kept
// under its name for Finalize. The CPU kept is the whole process's (every
// thread, the "process_cpu_ms" counter of ProcessCpu) where the benchmark
// measures it, else the library's own CPU column, which is the calling
// thread's only.

#include "bench/ProcessCpu.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

class TRunTimesReporter : public benchmark::ConsoleReporter {
public:
    // Coloured on a terminal only, as the library's own report.
    TRunTimesReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}

    bool ReportContext(const Context& context) override
    {
        const bool ok = ConsoleReporter::ReportContext(context);
        std::printf("Time: wall; CPU: the main thread's; %s: every thread of the process, per iteration. The "
                    "figures after the table are process CPU.\n",
                    kProcessCpuCounter);
        return ok;
    }

    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            if (run.error_occurred || run.iterations <= 0)
                continue;
            const double iterations = static_cast<double>(run.iterations);
            const auto process = run.counters.find(kProcessCpuCounter);
            seconds_[run.benchmark_name()] = process != run.counters.end()
                                                 ? process->second.value / 1e3
                                                 : run.cpu_accumulated_time / iterations;
            wallSeconds_[run.benchmark_name()] = run.real_accumulated_time / iterations;
        }
        ConsoleReporter::ReportRuns(reports);
    }

protected:
    // Process CPU seconds per iteration of the named benchmark; 0 when it did
    // not run.
    double Seconds(const std::string& name) const { return Find(seconds_, name); }
    // Wall seconds per iteration of the named benchmark; 0 when it did not run.
    double WallSeconds(const std::string& name) const { return Find(wallSeconds_, name); }

private:
    static double Find(const std::map<std::string, double>& figures, const std::string& name)
    {
        const auto it = figures.find(name);
        return it == figures.end() ? 0 : it->second;
    }

    std::map<std::string, double> seconds_;
    std::map<std::string, double> wallSeconds_;
};
