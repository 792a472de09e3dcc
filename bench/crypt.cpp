// The text cipher and the two scramblers on a 4 MB text (2 M UTF-16 units),
// about the size of a large history reply.
#include "app/net/ZelkNetLib.h"
#include "bench/ProcessCpu.h"
#include "core/cipher/EZCrypt.h"
#include "core/cipher/RequestCodec.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kUnits = 2 * 1024 * 1024;

QString LargeText()
{
    const QString line =
        QStringLiteral("GPRS|2015-07-02 10:20:30\tСА 1234 ВХ\t42.6958333\t23.3231666||");
    QString text;
    text.reserve(kUnits);
    while (text.size() < kUnits)
        text += line;
    text.truncate(kUnits);
    return text;
}

void SetBytes(benchmark::State& state, const QString& text)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size() * sizeof(QChar)));
}

void BM_EncryptText(benchmark::State& state)
{
    const QString text = LargeText();
    const TCipherKey key = DefaultCipherKey();
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(EncryptText(text, key).size());
    SetBytes(state, text);
}
BENCHMARK(BM_EncryptText)->Unit(benchmark::kMillisecond);

void BM_DecryptText(benchmark::State& state)
{
    const TCipherKey key = DefaultCipherKey();
    const QString cipher = EncryptText(LargeText(), key);
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(DecryptText(cipher, key).size());
    SetBytes(state, cipher);
}
BENCHMARK(BM_DecryptText)->Unit(benchmark::kMillisecond);

// The reply cache names its files this way after the request text.
void BM_ScrambleToCode(benchmark::State& state)
{
    const QString text = LargeText() + QLatin1Char('x');  // length not a multiple of 256
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(ScrambleToCode(text).size());
    SetBytes(state, text);
}
BENCHMARK(BM_ScrambleToCode)->Unit(benchmark::kMillisecond);

// The "m:" form of a request query.
void BM_ScrambleRequestQuery(benchmark::State& state)
{
    const QString text = LargeText();
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(ScrambleRequestQuery(text).size());
    SetBytes(state, text);
}
BENCHMARK(BM_ScrambleRequestQuery)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
