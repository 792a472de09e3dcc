// The smoke run of the benchmarks: CTest runs every benchmark program once,
// each benchmark for a moment, to see that none stops building or working;
// the figures of that run mean nothing, so it sets HALVETORN_TEST_BENCH_SMOKE
// and the programs build small inputs instead of their full-size ones. Every
// check a benchmark makes (results compared, a case that must run through)
// holds at the small size too. Run by hand or by scripts/bench-*.sh, the
// variable is unset and the inputs have their full sizes.
#pragma once

#include <cstdlib>
#include <cstring>

inline constexpr char kBenchSmokeRunVariable[] = "HALVETORN_TEST_BENCH_SMOKE";

// Whether this is the smoke run: the variable set, and not to "0".
inline bool IsBenchSmokeRun()
{
    const char* value = std::getenv(kBenchSmokeRunVariable);
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// An input's size: `full` in a measured run, `smoke` in the smoke run.
template <typename T>
T BenchSize(T full, T smoke)
{
    return IsBenchSmokeRun() ? smoke : full;
}
