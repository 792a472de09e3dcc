#pragma once
// The main of a benchmark program that paints: the offscreen platform unless
// one is named, the application, the library's own arguments, then every
// benchmark through the program's reporter, which prints its floor after
// them. `beforeRuns` runs once the application exists, `afterRuns` before it
// goes (what must not outlive it).

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

#include <functional>

template <class TApplication>
int RunOffscreenBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter& reporter,
                           const std::function<void()>& beforeRuns = {},
                           const std::function<void()>& afterRuns = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (beforeRuns)
        beforeRuns();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (afterRuns)
        afterRuns();
    return 0;
}
