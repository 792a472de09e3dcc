// Three days of one vehicle, a record every 10 s with packed lines between
// them, through the history interpretation (parse, interpretation and fuel
// passes) with the client's language set as after a login. Beside it, over
// the same lines and bytes: the bare record parser, and the floor no parser
// can go below, a plain C++ pass that cuts the lines into parts and reads
// every number with std::from_chars. The shares are printed from one run.
#include "app/login/LoginSession.h"
#include "app/net/ZelkNetLib.h"
#include "bench/RecordFloor.h"
#include "bench/RunTimesReporter.h"
#include "bench/SmokeRun.h"
#include "core/fixtures/HistoryFixture.h"
#include "core/history/GpsCorrection.h"
#include "core/history/HistoryInterpretation.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/RecordParts.h"
#include "core/records/UserInfo.h"
#include "core/texts/uLabels.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Days of history; one in the smoke run.
const int kDays = BenchSize(3, 1);
constexpr int kSecondsPerRecord = 10;

struct History {
    TUserInfo profile;
    QStringList lines;
    QByteArray bytes;  // the lines as the reply carries them, separated by "||"
    int records = 0;
};

// A timer record every minute, position records between them, a packed line
// after every sixth record, temperature gaps, and the start fuel trailer.
History MakeHistory(int timerEvery)
{
    History h;
    h.profile = ParseUserInfoLine(HistoryFixtureProfile().Text());
    THistoryFixtureOptions o;
    o.records = kDays * 86400 / kSecondsPerRecord;
    o.secondsPerRecord = kSecondsPerRecord;
    o.timerEvery = timerEvery;
    o.packedEvery = 6;
    o.temperatureGaps = true;
    o.startFuelTrailer = true;
    o.startFuel = 180;
    const THistoryFixture f = MakeHistoryFixture(o);
    h.lines = f.lines;
    h.records = f.records;
    h.bytes = h.lines.join(QStringLiteral("||")).toUtf8();
    return h;
}

const History& TheHistory()
{
    static const History h = MakeHistory(6);
    return h;
}

const History& HistoryWithoutTimerRecords()
{
    static const History h = MakeHistory(0);
    return h;
}

void CountLines(benchmark::State& state, const History& h)
{
    state.SetItemsProcessed(state.iterations() * h.lines.size());
    state.SetBytesProcessed(state.iterations() * h.bytes.size());
    state.counters["records"] = static_cast<double>(h.records);
    state.counters["lines"] = static_cast<double>(h.lines.size());
}

void Interpret(benchmark::State& state, const History& h)
{
    for (auto _ : ProcessCpu(state)) {
        // The trip report hands over a fresh structure and frees it when it
        // closes: the freeing is not the interpretation's.
        PauseTiming(state);
        auto bulk = std::make_unique<TBulkEventsStructure>();
        ResumeTiming(state);
        InterpretEvents(1, h.profile, *bulk, h.lines, true);
        benchmark::DoNotOptimize(bulk->gps.data());
        PauseTiming(state);
        if (bulk->bss.size() != static_cast<size_t>(h.records))
            state.SkipWithError("records were dropped");
        bulk.reset();
        ResumeTiming(state);
    }
    CountLines(state, h);
}

// Parse, interpretation and the fuel passes, as the trip report runs them.
void BM_InterpretEvents(benchmark::State& state)
{
    Interpret(state, TheHistory());
}
BENCHMARK(BM_InterpretEvents)->Unit(benchmark::kMillisecond);

// The timer rule over a history whose device sends no timer records.
void BM_InterpretEventsWithoutTimerRecords(benchmark::State& state)
{
    Interpret(state, HistoryWithoutTimerRecords());
}
BENCHMARK(BM_InterpretEventsWithoutTimerRecords)->Unit(benchmark::kMillisecond);

// The same with a structure that already holds the last run's events, as a
// caller that interprets into one structure again: the entries' memory is
// there, but freeing the last run's events is part of the time.
void BM_InterpretEventsIntoUsedStructure(benchmark::State& state)
{
    const History& h = TheHistory();
    TBulkEventsStructure bulk;
    for (auto _ : ProcessCpu(state)) {
        InterpretEvents(1, h.profile, bulk, h.lines, true);
        benchmark::DoNotOptimize(bulk.gps.data());
    }
    CountLines(state, h);
}
BENCHMARK(BM_InterpretEventsIntoUsedStructure)->Unit(benchmark::kMillisecond);

// Bytes of the C library's heap in use, its own mappings included.
double HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
}

// The memory an interpreted history holds, per record: the event entries'
// and points' arrays as reserved, and the heap the events' texts take
// (counted from the C library's heap in use before and after).
void BM_HeldMemoryPerRecord(benchmark::State& state)
{
    const History& h = TheHistory();
    double perRecord = 0;
    double arraysPerRecord = 0;
    for (auto _ : ProcessCpu(state)) {
        PauseTiming(state);
        const double heapBefore = HeapInUse();
        auto bulk = std::make_unique<TBulkEventsStructure>();
        InterpretEvents(1, h.profile, *bulk, h.lines, true);
        const double heap = HeapInUse() - heapBefore;
        const double entries = static_cast<double>(bulk->bss.capacity() * sizeof(TBulkSubStructure));
        arraysPerRecord = (entries + static_cast<double>(bulk->gps.capacity() * sizeof(TCarCoordinates))) /
                          h.records;
        // The entries' array of large blocks is mapped apart from the heap;
        // a smaller one is in the heap's figure already.
        perRecord = (heap + (entries >= kLargeBlockBytes ? entries : 0)) / h.records;
        bulk.reset();
        ResumeTiming(state);
    }
    state.counters["held_bytes_per_record"] = perRecord;
    state.counters["array_bytes_per_record"] = arraysPerRecord;
    state.counters["entry_bytes"] = static_cast<double>(sizeof(TBulkSubStructure));
}
BENCHMARK(BM_HeldMemoryPerRecord)->Iterations(1);

// The floor of any interpretation into this structure: fresh memory for one
// empty event entry per record (each entry is about 750 bytes), in the structure's
// own huge-page blocks.
void BM_FreshEventEntriesFloor(benchmark::State& state)
{
    const History& h = TheHistory();
    for (auto _ : ProcessCpu(state)) {
        PauseTiming(state);
        auto bulk = std::make_unique<TBulkEventsStructure>();
        ResumeTiming(state);
        bulk->bss.reserve(static_cast<size_t>(h.lines.size()));
        for (int i = 0; i < h.records; ++i)
            bulk->bss.emplace_back();
        benchmark::DoNotOptimize(bulk->bss.data());
        PauseTiming(state);
        bulk.reset();
        ResumeTiming(state);
    }
    CountLines(state, h);
}
BENCHMARK(BM_FreshEventEntriesFloor)->Unit(benchmark::kMillisecond);

// The same entries in memory of the ordinary heap, which the system maps in
// 4 KB pages: what the huge-page blocks of the structure save on the faults.
void BM_FreshEventEntriesInSmallPages(benchmark::State& state)
{
    const History& h = TheHistory();
    for (auto _ : ProcessCpu(state)) {
        PauseTiming(state);
        auto bss = std::make_unique<std::vector<TBulkSubStructure>>();
        ResumeTiming(state);
        bss->reserve(static_cast<size_t>(h.lines.size()));
        for (int i = 0; i < h.records; ++i)
            bss->emplace_back();
        benchmark::DoNotOptimize(bss->data());
        PauseTiming(state);
        bss.reset();
        ResumeTiming(state);
    }
    CountLines(state, h);
}
BENCHMARK(BM_FreshEventEntriesInSmallPages)->Unit(benchmark::kMillisecond);

void BM_ParseRecordByType(benchmark::State& state)
{
    const History& h = TheHistory();
    for (auto _ : ProcessCpu(state)) {
        TCarEvent result;
        TCarEvent previous;
        for (const QString& line : h.lines)
            ParseRecordByType(1, h.profile, line, result, true, previous);
        benchmark::DoNotOptimize(previous.cb_kmmeter);
    }
    CountLines(state, h);
}
BENCHMARK(BM_ParseRecordByType)->Unit(benchmark::kMillisecond);

// Cuts the bytes into lines at "||" and into parts at TAB and line breaks,
// reading every numeric part.
void BM_SplitFromCharsFloor(benchmark::State& state)
{
    const History& h = TheHistory();
    const char* begin = h.bytes.constData();
    const char* end = begin + h.bytes.size();
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(SplitFromChars(begin, end));
    CountLines(state, h);
}
BENCHMARK(BM_SplitFromCharsFloor)->Unit(benchmark::kMicrosecond);

// The client after a login: the login language is the first of the offered
// ones ("bg") and the application texts keep their Bulgarian defaults, as no
// language file is read for it. The GPS correction is on, as the settings
// can ask.
void SetClientState()
{
    ApplicationTexts().InitVars();
    RequestContext.LoginRecord.lang = LoginLanguage(0);
    FixInvalidGpsCoordinates = true;
}

// The console report, then the shares of this run: the interpretation's
// time beside the parser's, and the parser's beside the floor's.
class ShareReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double whole = Seconds("BM_InterpretEvents");
        const double parse = Seconds("BM_ParseRecordByType");
        const double floor = Seconds("BM_SplitFromCharsFloor");
        if (whole > 0 && parse > 0)
            std::printf(
                "parse + interpretation + fuel passes: %.1f ms; beyond the parse: "
                "%.1f ms (%.2fx the parse's own %.1f ms)\n",
                whole * 1e3, (whole - parse) * 1e3, (whole - parse) / parse, parse * 1e3);
        if (parse > 0 && floor > 0)
            std::printf("record parser / split+from_chars floor: %.1fx\n", parse / floor);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    SetClientState();
    // The interpretation writes its timer-rule log into the current folder.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "no temporary folder to run in\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
