// The trip report's two calculation passes over three days of one vehicle,
// a record every 10 s with packed lines between them, beside the
// interpretation of the same history, in one run. The first pass walks the
// whole history with the route checker attached and the trip search
// listening; the second walks the trip found, from the departure place at
// the history's start to the arrival place near its end. Both have the sinks
// the report attaches: a chart handler that keeps only the thermometer texts.
// The floor: a plain C++ walk over the same points that sums their distances
// and reads the values the passes chart, without making a text.
#include "core/trip/Precalculate.h"
#include "bench/RunTimesReporter.h"
#include "bench/TripHistory.h"
#include "core/base/Geo.h"
#include "core/history/GpsCorrection.h"
#include "core/fixtures/HistoryFixture.h"
#include "core/history/HistoryInterpretation.h"
#include "core/records/ProfileTokens.h"
#include "core/routes/TrackChecker.h"
#include "core/trip/TripSearch.h"
#include "core/records/UserInfo.h"
#include "core/texts/uLabels.h"
#include "platform/Numbers.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace trip_history;

// What the report keeps of a pass: the thermometer texts.
struct ThermometerTexts {
    std::vector<std::pair<int, QString>> texts;
    void Attach(TPrecalculate& calc)
    {
        calc.ChartKinds.reset();
        calc.ChartKinds.set(ct_TermoSensor);
        calc.OnChartAdd = [this](TWhichChart kind, int index, const QString& data) {
            if (kind == ct_TermoSensor)
                texts.emplace_back(index, data);
        };
    }
};

void SetOptions(TPrecalculate& calc)
{
    calc.CalcOnlyValidGPS = calc.DistanceFilter = calc.ViewEngineOff = calc.mainViewInvalidGPS =
        calc.ViewInvalidSpeed = true;
}

// The first pass with a fresh route checker; the trip it found.
std::pair<int, int> FirstPass(History& h, TPrecalculate& calc, ThermometerTexts& sink)
{
    std::unique_ptr<TMyTrackChecker> checker =
        TrackCheckerFromReply(h.routeList, QStringLiteral("2"));
    TTripSearch search;
    search.SetPlaces(kDepart, kArrive);
    checker->OnRouteEvent = [&search](TPBGTrackEvent& re) { search.track_OnTrackEvent(re); };
    calc.TrackChecker = checker.get();
    sink.Attach(calc);
    calc.CalcForRegeon(h.bulk, h.profile, 1, static_cast<int>(h.bulk.bss.size()));
    calc.TrackChecker = nullptr;
    return {search.beginInterval, search.endInterval};
}

const std::pair<int, int>& TheTrip()
{
    static const std::pair<int, int> trip = [] {
        TPrecalculate calc;
        SetOptions(calc);
        ThermometerTexts sink;
        return FirstPass(TheHistory(), calc, sink);
    }();
    return trip;
}

int PointsOf(const History& h, int Y1, int Y2)
{
    const TPrecalculate::TPointRange r = TPrecalculate::findBedEnd(h.bulk, Y1, Y2);
    return r.empty() ? 0 : r.last - r.first + 1;
}

void Count(benchmark::State& state, int points)
{
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["points"] = points;
}

void BM_InterpretEvents(benchmark::State& state)
{
    const History& h = TheHistory();
    for (auto _ : ProcessCpu(state)) {
        PauseTiming(state);
        auto bulk = std::make_unique<TBulkEventsStructure>();
        ResumeTiming(state);
        InterpretEvents(1, h.profile, *bulk, h.lines, true);
        benchmark::DoNotOptimize(bulk->gps.data());
        PauseTiming(state);
        bulk.reset();
        ResumeTiming(state);
    }
    state.counters["lines"] = static_cast<double>(h.lines.size());
}
BENCHMARK(BM_InterpretEvents)->Unit(benchmark::kMillisecond);

// The search over the whole history, with a new calculator as every report
// makes (a calculator keeps what the next pass over the same points reuses).
void BM_FirstPass(benchmark::State& state)
{
    History& h = TheHistory();
    ThermometerTexts sink;
    for (auto _ : ProcessCpu(state)) {
        PauseTiming(state);
        auto calc = std::make_unique<TPrecalculate>();
        SetOptions(*calc);
        sink.texts.clear();
        ResumeTiming(state);
        const std::pair<int, int> trip = FirstPass(h, *calc, sink);
        if (trip.first < 0 || trip.second < 0)
            state.SkipWithError("no trip found");
        PauseTiming(state);
        calc.reset();
        ResumeTiming(state);
    }
    Count(state, h.points);
}
BENCHMARK(BM_FirstPass)->Unit(benchmark::kMillisecond);

// The calculation over the trip, by a calculator that made the first pass,
// as in the report.
void BM_SecondPass(benchmark::State& state)
{
    History& h = TheHistory();
    const auto [Y1, Y2] = TheTrip();
    if (Y1 < 0) {
        state.SkipWithError("no trip found");
        return;
    }
    TPrecalculate calc;
    SetOptions(calc);
    ThermometerTexts sink;
    FirstPass(h, calc, sink);
    sink.Attach(calc);
    for (auto _ : ProcessCpu(state)) {
        sink.texts.clear();
        calc.CalcForRegeon(h.bulk, h.profile, Y1, Y2);
        benchmark::DoNotOptimize(calc.DistSum);
    }
    Count(state, PointsOf(h, Y1, Y2));
}
BENCHMARK(BM_SecondPass)->Unit(benchmark::kMillisecond);

// What the report runs: both passes, one new calculator.
void BM_BothPasses(benchmark::State& state)
{
    History& h = TheHistory();
    ThermometerTexts sink;
    for (auto _ : ProcessCpu(state)) {
        PauseTiming(state);
        auto calc = std::make_unique<TPrecalculate>();
        SetOptions(*calc);
        sink.texts.clear();
        ResumeTiming(state);
        const auto [Y1, Y2] = FirstPass(h, *calc, sink);
        if (Y1 < 0) {
            state.SkipWithError("no trip found");
            break;
        }
        sink.texts.clear();
        calc->CalcForRegeon(h.bulk, h.profile, Y1, Y2);
        benchmark::DoNotOptimize(calc->DistSum);
        PauseTiming(state);
        calc.reset();
        ResumeTiming(state);
    }
    const auto [Y1, Y2] = TheTrip();
    Count(state, h.points + PointsOf(h, Y1, Y2));
}
BENCHMARK(BM_BothPasses)->Unit(benchmark::kMillisecond);

// The floor of one pass: each point's distance from the last, written back,
// the speed statistics and the thermometers' mean, in plain C++.
void BM_PointsFloor(benchmark::State& state)
{
    History& h = TheHistory();
    for (auto _ : ProcessCpu(state)) {
        double sum = 0, minSpeed = 1e9, maxSpeed = 0, mean = 0;
        double lat0 = h.bulk.gps.empty() ? 0 : h.bulk.gps.front().r_lat;
        double lon0 = h.bulk.gps.empty() ? 0 : h.bulk.gps.front().r_lon;
        for (TCarCoordinates& p : h.bulk.gps) {
            const double d = DistanceKm(p.r_lat, p.r_lon, lat0, lon0);
            p.r_path_km = d;
            sum += d;
            lat0 = p.r_lat;
            lon0 = p.r_lon;
            const THistoryEvent& e = h.bulk.bss[static_cast<std::size_t>(p.ce_index)].CarEvents;
            minSpeed = std::min(minSpeed, e.r_speed);
            maxSpeed = std::max(maxSpeed, e.r_speed);
            mean += (e.termometer[0] + e.termometer[1]) / 2;
        }
        benchmark::DoNotOptimize(sum + minSpeed + maxSpeed + mean);
    }
    Count(state, h.points);
}
BENCHMARK(BM_PointsFloor)->Unit(benchmark::kMillisecond);

class PassesReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const History& h = TheHistory();
        const auto [Y1, Y2] = TheTrip();
        const double first = Seconds("BM_FirstPass");
        const double second = Seconds("BM_SecondPass");
        const double both = Seconds("BM_BothPasses");
        const double interpret = Seconds("BM_InterpretEvents");
        const double floor = Seconds("BM_PointsFloor");
        if (first > 0 && second > 0)
            std::printf(
                "first pass: %d points, %.2f ms, %.2f M points/s; second pass: %d points, %.2f ms, "
                "%.2f M points/s\n",
                h.points, first * 1e3, h.points / first / 1e6, PointsOf(h, Y1, Y2), second * 1e3,
                PointsOf(h, Y1, Y2) / second / 1e6);
        if (both > 0 && interpret > 0)
            std::printf(
                "both passes: %.2f ms (goal 25 ms); interpretation of the same history: %.2f ms\n",
                both * 1e3, interpret * 1e3);
        if (first > 0 && floor > 0)
            std::printf("first pass / plain C++ points floor: %.1fx\n", first / floor);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ApplicationTexts().InitVars();
    FixInvalidGpsCoordinates = true;
    // The interpretation writes its timer-rule log into the current folder.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "no temporary folder to run in\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PassesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
