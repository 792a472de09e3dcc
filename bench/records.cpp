// Three days of one refrigerated truck, a record every 10 s, through the
// record parser as the history reader feeds it, with the client's language
// set as after a login. Beside it, over the same bytes, the floors no parser
// can go below: a plain C++ pass that cuts the records into parts and reads
// every number with std::from_chars, and a memchr scan for the TABs. The
// ratio of the parser to the first floor is read off one run.
#include "app/login/LoginSession.h"
#include "app/net/ZelkNetLib.h"
#include "bench/RecordFloor.h"
#include "bench/RunTimesReporter.h"
#include "bench/SmokeRun.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/RecordParts.h"
#include "core/records/UserInfo.h"
#include "core/texts/uLabels.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QStringList>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Days of history; one in the smoke run.
const int kDays = BenchSize(3, 1);

struct History {
    TUserInfo profile;
    QStringList records;
    QByteArray bytes;  // the records as the reply carries them, separated by "||"
};

const History& TheHistory()
{
    static const History h = [] {
        History h;
        h.profile = ParseUserInfoLine(ProfileLineBuilder::ReeferTruck().Text());
        h.records = ReeferTruckHistory(kDays);
        h.bytes = h.records.join(QStringLiteral("||")).toUtf8();
        return h;
    }();
    return h;
}

void CountBytes(benchmark::State& state, const History& h)
{
    state.SetItemsProcessed(state.iterations() * h.records.size());
    state.SetBytesProcessed(state.iterations() * h.bytes.size());
}

void BM_ParseRecordByType(benchmark::State& state)
{
    const History& h = TheHistory();
    for (auto _ : ProcessCpu(state)) {
        TCarEvent result;
        TCarEvent previous;
        for (const QString& record : h.records)
            ParseRecordByType(1, h.profile, record, result, true, previous);
        benchmark::DoNotOptimize(previous.cb_kmmeter);
    }
    CountBytes(state, h);
    state.counters["records"] = static_cast<double>(h.records.size());
}
BENCHMARK(BM_ParseRecordByType)->Unit(benchmark::kMillisecond);

// Cuts the bytes into records at "||" and into parts at TAB and line breaks,
// reading every numeric part.
void BM_SplitFromCharsFloor(benchmark::State& state)
{
    const History& h = TheHistory();
    const char* begin = h.bytes.constData();
    const char* end = begin + h.bytes.size();
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(SplitFromChars(begin, end));
    CountBytes(state, h);
}
BENCHMARK(BM_SplitFromCharsFloor)->Unit(benchmark::kMicrosecond);

// Finds every TAB of the same bytes.
void BM_MemchrFloor(benchmark::State& state)
{
    const History& h = TheHistory();
    const char* begin = h.bytes.constData();
    const char* end = begin + h.bytes.size();
    for (auto _ : ProcessCpu(state)) {
        std::size_t tabs = 0;
        for (const char* p = begin;
             (p = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p))));
             ++p)
            ++tabs;
        benchmark::DoNotOptimize(tabs);
    }
    CountBytes(state, h);
}
BENCHMARK(BM_MemchrFloor)->Unit(benchmark::kMicrosecond);

// The client after a login: the login language is the first of the offered
// ones ("bg") and the application texts keep their Bulgarian defaults, as no
// language file is read for it.
void SetClientLanguage()
{
    ApplicationTexts().InitVars();
    RequestContext.LoginRecord.lang = LoginLanguage(0);
}

// The console report, then the parser's time over the split+from_chars
// floor's time for the same bytes, both of this run.
class RatioReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double parser = Seconds("BM_ParseRecordByType");
        const double floor = Seconds("BM_SplitFromCharsFloor");
        if (parser > 0 && floor > 0)
            std::printf("record parser / split+from_chars floor: %.1fx\n", parser / floor);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    SetClientLanguage();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
