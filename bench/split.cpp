// Splitting a long table reply: 2,000 lines of TAB-separated values, some of
// them carrying "|" inside.
#include "bench/ProcessCpu.h"
#include "core/base/String_Routines.h"

#include <benchmark/benchmark.h>

namespace {

// Builds 2,000 CRLF-ended lines of seven TAB-separated fields. Each line has four "|", in its
// third and last fields, and "FF|" only inside "00FF|".
QString TableReply()
{
    constexpr int kLines = 2000;
    QString reply;
    for (int i = 0; i < kLines; ++i) {
        const QString n = QString::number(i);
        reply += n + QStringLiteral("\t2015-07-02 10:20:30\tСА ") + n +
                 QStringLiteral(" ВХ\tДимитров|Склад 2|") + n +
                 QStringLiteral("\t42.6958333\t23.3231666\t0A1F|00FF|") + n + QStringLiteral("\r\n");
    }
    return reply;
}

// Counts UTF-16 units times sizeof(QChar), so 10 characters are 20 bytes, the size of the text in
// memory.
void SetBytes(benchmark::State& state, const QString& text)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size() * sizeof(QChar)));
}

// A separator with letters is matched in an upper-cased copy of the text.
void BM_SplitToStringList(benchmark::State& state, const char* separator)
{
    const QString reply = TableReply();
    const QString sep = QString::fromUtf8(separator);
    // Declared outside the loop, so every call after the first is given the list the previous call
    // filled.
    QStringList items;
    for (auto _ : ProcessCpu(state)) {
        SplitToStringList(reply, sep, items);
        benchmark::DoNotOptimize(items.size());
    }
    SetBytes(state, reply);
}
BENCHMARK_CAPTURE(BM_SplitToStringList, tab, "\t");
// The lower-case separator can meet the reply only at "00FF|", once per line.
BENCHMARK_CAPTURE(BM_SplitToStringList, letters, "ff|");

void BM_SplitByDelimiter(benchmark::State& state)
{
    const QString reply = TableReply();
    const QString bar = QStringLiteral("|");
    for (auto _ : ProcessCpu(state)) {
        // A new list on each iteration, so building it is part of the timed cost, unlike the
        // shared list above.
        QStringList items;
        SplitByDelimiter(reply, bar, items);
        benchmark::DoNotOptimize(items.size());
    }
    SetBytes(state, reply);
}
BENCHMARK(BM_SplitByDelimiter);

}  // namespace

BENCHMARK_MAIN();
