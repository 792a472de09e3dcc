// The data part of the start-up road: an objects reply of 2,000 objects read
// into the objects table through the data module's load and the objects cache
// rebuilt from it, each stage on its own, beside the bare split of the same
// reply into lines and values, the floor any reader pays. The cache's cost
// per object is split into its parts: the profile line, the last record and
// the rest (indexing, the row's values); the profile line beside its own
// floor, a plain split of the same lines with every number read by
// std::from_chars. The run ends with a summary in microseconds per object.
#include "app/data/uDataUnit.h"
#include "app/net/ZelkNetLib.h"
#include "bench/ObjectsReply.h"
#include "bench/ProcessCpu.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"

#include <QHash>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kObjects = 2000;

const QString& ObjectsReply()
{
    static const QString reply = BenchObjectsReply(kObjects);
    return reply;
}

// The profile lines and last records as the cache hands them to their
// parsers (TABs restored), the profiles parsed, and the profile lines as
// UTF-8 for the plain-C++ floor.
struct CacheInputs {
    std::vector<QString> profileLines;
    std::vector<QString> records;
    std::vector<TUserInfo> profiles;
    std::vector<std::string> profileLinesUtf8;
};

const CacheInputs& Inputs()
{
    static const CacheInputs inputs = [] {
        CacheInputs in;
        for (int id = 1; id <= kObjects; ++id) {
            const ObjectTexts o = BenchObjectTexts(id);
            in.profileLines.push_back(QString(o.profile).replace(QStringLiteral("\\t"), QStringLiteral("\t")));
            in.records.push_back(QString(o.record).replace(u';', u'\t'));
            in.profiles.push_back(ParseUserInfoLine(in.profileLines.back()));
            in.profileLinesUtf8.push_back(in.profileLines.back().toStdString());
        }
        return in;
    }();
    return inputs;
}

// The objects load keeps its offline copy here instead of in a folder, so the
// load is measured without the cipher and the disk.
TOfflineCopies MemoryOfflineCopies()
{
    auto copies = std::make_shared<QHash<QString, QString>>();
    return {[copies](const QString& fn, const QString& data) {
                (*copies)[fn] = data;
                return true;
            },
            [copies](const QString& fn, QString& data) {
                data = copies->value(fn);
                return true;
            }};
}

void StartupDataModule(TDM& dm)
{
    dm.Request = [](const QString&) { return ObjectsReply(); };
    dm.OfflineCopies = MemoryOfflineCopies();
}

void Report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kObjects);  // objects per second
    state.counters["bytes_per_object"] = static_cast<double>(ObjectsReply().size() * 2) / kObjects;
    state.counters["time_per_object"] =
        benchmark::Counter(kObjects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: every line cut into its values, nothing stored.
void BM_BareSplit(benchmark::State& state)
{
    const QString& reply = ObjectsReply();
    for (auto _ : ProcessCpu(state)) {
        qsizetype values = 0;
        for (QStringView line : QStringView(reply).tokenize(u'\n', Qt::SkipEmptyParts))
            for (QStringView value : line.tokenize(u'\t'))
                values += value.size() > 0 ? 1 : 0;
        benchmark::DoNotOptimize(values);
    }
    Report(state);
}
BENCHMARK(BM_BareSplit)->Unit(benchmark::kMillisecond);

// The objects load as start-up runs it, the request answered at once.
void BM_ObjectsLoad(benchmark::State& state)
{
    TDM dm;
    StartupDataModule(dm);
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(dm.GetAvailableUsers());
    if (dm.dbUsers->RecordCount() != kObjects)
        state.SkipWithError("the reply did not load");
    Report(state);
}
BENCHMARK(BM_ObjectsLoad)->Unit(benchmark::kMillisecond);

// Profiles and last records of every object parsed into the cache.
void BM_ObjectsCache(benchmark::State& state)
{
    TDM dm;
    StartupDataModule(dm);
    dm.GetAvailableUsers();
    for (auto _ : ProcessCpu(state)) {
        dm.doCreateUserCache();
        benchmark::DoNotOptimize(dm.UsersCache->Count());
    }
    if (dm.UsersCache->getCarEvent(kObjects).tip != QLatin1String("gps"))
        state.SkipWithError("the last records were not accepted");
    // The heap the cache holds per object: its arrays and every text of its entries.
    // Blocks the heap maps apart count as well.
    const auto heapInUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
    };
    dm.UsersCache.reset();
    const double before = heapInUse();
    dm.doCreateUserCache();
    state.counters["cache_bytes_per_object"] = (heapInUse() - before) / kObjects;
    Report(state);
}
BENCHMARK(BM_ObjectsCache)->Unit(benchmark::kMillisecond);

// The cache's first part: every profile line through the profile parser, on
// a day read once as the cache reads it.
void BM_CacheProfileLines(benchmark::State& state)
{
    const CacheInputs& in = Inputs();
    for (auto _ : ProcessCpu(state)) {
        const TDateTime today = Today();
        for (const QString& line : in.profileLines)
            benchmark::DoNotOptimize(ParseUserInfoLine(line, today).id);
    }
    Report(state);
}
BENCHMARK(BM_CacheProfileLines)->Unit(benchmark::kMillisecond);

// The profile lines' floor: each line cut at its TABs and every token read
// as a number by std::from_chars, nothing stored.
void BM_CacheProfileLinesFloor(benchmark::State& state)
{
    const CacheInputs& in = Inputs();
    for (auto _ : ProcessCpu(state)) {
        int numbers = 0;
        double sum = 0;
        for (const std::string& line : in.profileLinesUtf8) {
            std::string_view rest(line);
            for (;;) {
                const size_t tab = rest.find('\t');
                const std::string_view token = rest.substr(0, tab);
                double value = 0;
                const auto r = std::from_chars(token.data(), token.data() + token.size(), value);
                if (r.ec == std::errc() && r.ptr == token.data() + token.size()) {
                    ++numbers;
                    sum += value;
                }
                if (tab == std::string_view::npos)
                    break;
                rest.remove_prefix(tab + 1);
            }
        }
        benchmark::DoNotOptimize(numbers);
        benchmark::DoNotOptimize(sum);
    }
    Report(state);
}
BENCHMARK(BM_CacheProfileLinesFloor)->Unit(benchmark::kMillisecond);

// The cache's second part: every last record through the record parser with
// its object's profile and no previous record.
void BM_CacheLastRecords(benchmark::State& state)
{
    const CacheInputs& in = Inputs();
    const TCarEvent none;
    bool accepted = true;
    for (auto _ : ProcessCpu(state)) {
        for (size_t k = 0; k < in.records.size(); ++k) {
            TCarEvent record;
            accepted = ParseCarEventRecord(in.records[k], in.profiles[k], none, false, record) && accepted;
            benchmark::DoNotOptimize(record.r_lat);
        }
    }
    if (!accepted)
        state.SkipWithError("a last record was not accepted");
    Report(state);
}
BENCHMARK(BM_CacheLastRecords)->Unit(benchmark::kMillisecond);

// Both together: what start-up waits for after the reply has arrived.
void BM_ObjectsLoadAndCache(benchmark::State& state)
{
    TDM dm;
    StartupDataModule(dm);
    for (auto _ : ProcessCpu(state)) {
        dm.GetAvailableUsers();
        dm.doCreateUserCache();
        benchmark::DoNotOptimize(dm.UsersCache->Count());
    }
    Report(state);
}
BENCHMARK(BM_ObjectsLoadAndCache)->Unit(benchmark::kMillisecond);

// The console report, then the objects cache per object split into its
// parts, from the same run.
class SplitReporter : public benchmark::ConsoleReporter {
public:
    // Colours on a terminal only, as the default report.
    SplitReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            microsPerObject_[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6 / kObjects;
            const auto bytes = run.counters.find("cache_bytes_per_object");
            if (bytes != run.counters.end())
                cacheBytesPerObject_ = bytes->second.value;
        }
    }

    void PrintSplit() const
    {
        const auto has = [this](const char* name) { return microsPerObject_.count(name) > 0; };
        const auto us = [this](const char* name) { return microsPerObject_.at(name); };
        if (has("BM_ObjectsLoad"))
            std::printf("objects table load:   %6.2f us per object\n", us("BM_ObjectsLoad"));
        if (!has("BM_ObjectsCache") || !has("BM_CacheProfileLines") || !has("BM_CacheLastRecords"))
            return;
        const double cache = us("BM_ObjectsCache");
        const double profile = us("BM_CacheProfileLines");
        const double record = us("BM_CacheLastRecords");
        std::printf("objects cache:        %6.2f us per object, %.0f bytes per object\n", cache,
                    cacheBytesPerObject_);
        std::printf("  profile line:       %6.2f us\n", profile);
        std::printf("  last record:        %6.2f us\n", record);
        std::printf("  the rest:           %6.2f us\n", cache - profile - record);
        if (has("BM_CacheProfileLinesFloor"))
            std::printf("profile line floor:   %6.2f us (split + from_chars), the parser %.1fx it\n",
                        us("BM_CacheProfileLinesFloor"), profile / us("BM_CacheProfileLinesFloor"));
    }

private:
    std::map<std::string, double> microsPerObject_;
    double cacheBytesPerObject_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // The client's language, as the login sets it: texts of the replies are
    // stored as the server sent them.
    RequestContext.LoginRecord.lang = QStringLiteral("bg");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SplitReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSplit();
    benchmark::Shutdown();
    return 0;
}
