#pragma once
// The console report of a benchmark program that prints, after it, figures
// of this same run: the CPU time per iteration of each benchmark is kept
// under its name for Finalize.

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

    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports)
            if (!run.error_occurred && run.iterations > 0)
                seconds_[run.benchmark_name()] =
                    run.cpu_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(reports);
    }

protected:
    // CPU seconds per iteration of the named benchmark; 0 when it did not run.
    double Seconds(const std::string& name) const
    {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> seconds_;
};
