// Text primitives on a typical reply line.
#include "bench/ProcessCpu.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <benchmark/benchmark.h>

static void BM_StrToFloatDef(benchmark::State& state)
{
    const QString text = QStringLiteral("42.6958333");
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(StrToFloatDef(text, 0.0));
}
BENCHMARK(BM_StrToFloatDef);

static void BM_FloatToStr(benchmark::State& state)
{
    double v = 23.3231666666;
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(FloatToStr(v));
}
BENCHMARK(BM_FloatToStr);

BENCHMARK_MAIN();
