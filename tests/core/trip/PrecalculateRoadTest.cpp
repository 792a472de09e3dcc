// The trip report's two passes over the demo histories our server seeds:
// the trip search over the whole history, then the calculation over the trip
// found, held against what the demo generator put in.

#include "core/base/Geo.h"
#include "core/base/HelperThreads.h"
#include "core/base/String_Routines.h"
#include "core/history/HistoryInterpretation.h"
#include "core/records/DemoHistory.h"
#include "core/records/DemoProfiles.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ProfileTokens.h"
#include "core/records/UserInfo.h"
#include "core/routes/TrackChecker.h"
#include "core/trip/Precalculate.h"
#include "core/trip/TripReportRoad.h"
#include "platform/Numbers.h"
#include "tests/support/core/DemoTripPlaces.h"
#include "tests/support/core/TripReportRun.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScopedCurrentFolder.h"
#include "tests/support/lib/ScopedProcessWideState.h"
#include "tests/support/lib/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QHash>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

using namespace demo_trip;

// The demo objects' profile as our server writes it.
TUserInfo DemoTruck(bool twoChambers)
{
    return ParseUserInfoLine(DemoProfile(DemoThermometers(kThermometer1, twoChambers ? kThermometer2 : 0))
                                 .Token(pt_id, QStringLiteral("1001"))
                                 .Text());
}

TDemoHistoryPlan Plan(TDateTime end, int variant, bool twoChambers)
{
    TDemoHistoryPlan plan;
    plan.end = end;
    plan.departLatitude = kDepotLat;
    plan.departLongitude = kDepotLon;
    plan.arriveLatitude = kShopLat;
    plan.arriveLongitude = kShopLon;
    plan.variant = variant;
    plan.thermometer1 = kThermometer1;
    plan.thermometer2 = twoChambers ? kThermometer2 : 0;
    plan.chamber1 = 3.5;
    plan.chamber2 = -18.5;
    return plan;
}

const DemoPlaceBox kDepotBox{kDepotLat, kDepotLon, kPlaceHalfLat, kPlaceHalfLon};
const DemoPlaceBox kShopBox{kShopLat, kShopLon, kPlaceHalfLat, kPlaceHalfLon};

struct Road {
    TDemoHistory truth;
    TUserInfo ui;
    TBulkEventsStructure bulk;
    std::unique_ptr<TMyTrackChecker> checker;
    TripReportRun passes;
};

// A demo history interpreted with the demo profile, and both passes over it.
void Drive(Road& road, const TDemoHistoryPlan& plan)
{
    road.truth = MakeDemoHistory(plan);
    QStringList lines;
    for (const TDemoHistoryRecord& r : road.truth.records)
        lines << r.text;
    road.ui = DemoTruck(plan.thermometer2 != 0);
    InterpretEvents(1, road.ui, road.bulk, lines, false);
    road.checker = TrackCheckerFromReply(kRouteList, QStringLiteral("2"));
    road.passes.Run(road.bulk, road.ui, *road.checker, kDepot, kShop);
}

int IndexAt(const TBulkEventsStructure& bulk, TDateTime t)
{
    for (std::size_t i = 0; i < bulk.bss.size(); ++i)
        if (bulk.bss[i].CarEvents.addedDT == t)
            return static_cast<int>(i);
    return -1;
}

TDateTime TimeOf(const TBulkEventsStructure& bulk, int i)
{
    return bulk.bss[static_cast<std::size_t>(i)].CarEvents.addedDT;
}

struct PlanCase {
    const char* name;
    TDateTime end;
    int variant;
    bool twoChambers;
    bool overMidnight;  // the stop on the way spans midnight
};

// Ends chosen so that the first trip leaves at 23:00 (the history's first
// moment is three days before its end, the first departure 26 h after it):
// its stop spans midnight.
const PlanCase kPlans[] = {
    {"a trip whose stop spans midnight, two chambers", EncodeDateTime(2026, 3, 29, 21, 0, 0), 0,
     true, true},
    {"a daytime trip, one chamber", EncodeDateTime(2026, 3, 29, 14, 37, 41), 13, false, false},
};

TEST(PrecalculateRoad, TheFirstPassFindsTheDemoTripAndTheSecondMeasuresIt)
{
    ScratchFolder scratch;
    ScopedCurrentFolder folder(scratch.Path());  // the interpretation's timer-rule log
    for (const PlanCase& c : kPlans) {
        SCOPED_TRACE(c.name);
        Road road;
        Drive(road, Plan(c.end, c.variant, c.twoChambers));
        ExpectTheDemoTrip(road.bulk, road.ui, road.passes, road.truth, kDepotBox, kShopBox);
        // The first pass saw the whole history: both trips, corrected.
        const double bothTrips = road.truth.trips[0].distanceKm + road.truth.trips[1].distanceKm;
        EXPECT_NEAR(road.passes.firstPassDistSum, bothTrips * 1.1, bothTrips * 1.1 / 100);
        // Route events: the depot is left, the shop reached and left for the customer.
        QStringList events;
        for (const TPBGTrackEvent& re : road.passes.routeEvents)
            events << QString::number(re.generated) + re.obj_name;
        EXPECT_EQ(events, (QStringList{QStringLiteral("1") + kDepot, QStringLiteral("0") + kDepot,
                                       QStringLiteral("1") + kShop, QStringLiteral("0") + kShop}));
    }
}

// The stop: the engine periods of the second pass end at the stop and start
// again after it; the pass starts from the event before the trip and closes
// the open period at the event before the arrival (its time), counting the
// engine time to the arrival itself.
TEST(PrecalculateRoad, TheStopSplitsTheEnginePeriodsAndThePathBookRows)
{
    ScratchFolder scratch;
    ScopedCurrentFolder folder(scratch.Path());
    for (const PlanCase& c : kPlans) {
        SCOPED_TRACE(c.name);
        Road road;
        Drive(road, Plan(c.end, c.variant, c.twoChambers));
        ASSERT_TRUE(road.passes.secondPassRan);
        const int Y1 = road.passes.search.beginInterval;
        const int Y2 = road.passes.search.endInterval;
        const TDemoStop& stop = road.truth.stop;
        const int stopIndex = IndexAt(road.bulk, stop.start);
        const int againIndex = IndexAt(road.bulk, stop.end);
        ASSERT_GT(stopIndex, Y1);
        ASSERT_LT(againIndex, Y2);
        const QString engine = QStringLiteral("\tДвигател");
        std::vector<QString> periods;
        for (const TripReportRun::Chart& chart : road.passes.SecondPass(ct_Engine))
            periods.push_back(QString::number(chart.index) + u' ' + chart.text);
        const std::vector<QString> wanted{
            QString::number(stopIndex) + u' ' + ChartDateTimeText(TimeOf(road.bulk, Y1 - 1)) +
                u'\t' + ChartDateTimeText(stop.start) + engine,
            QString::number(Y2 - 1) + u' ' + ChartDateTimeText(stop.end) + u'\t' +
                ChartDateTimeText(TimeOf(road.bulk, Y2 - 1)) + engine,
        };
        EXPECT_EQ(periods, wanted);
        EXPECT_EQ(road.passes.calc.engMinutes,
                  SecondsBetween(TimeOf(road.bulk, Y1 - 1), stop.start) +
                      SecondsBetween(stop.end, TimeOf(road.bulk, Y2)));

        // Path-book rows: the opening one, the engine stop at the stop, the
        // day's end and the new day when the stop spans midnight, the engine
        // start after it and the history's end.
        std::vector<std::pair<int, int>> rows;  // (kind, index)
        for (const TPBEvents& row : road.passes.rows)
            rows.emplace_back(row.generated, row.index);
        std::vector<std::pair<int, int>> wantedRows{{kRowOpening, Y1}, {kRowEngineStop, stopIndex}};
        if (c.overMidnight) {
            int lastOfDay = stopIndex;
            while (DecodeDateTime(TimeOf(road.bulk, lastOfDay + 1)).day ==
                   DecodeDateTime(stop.start).day)
                ++lastOfDay;
            wantedRows.emplace_back(kRowEndDay, lastOfDay);
            wantedRows.emplace_back(kRowNewDay, lastOfDay + 1);
        }
        wantedRows.emplace_back(kRowEngineStart, againIndex);
        wantedRows.emplace_back(kRowHistoryEnd, Y2 - 1);
        EXPECT_EQ(rows, wantedRows);
    }
}

// Fuel: the refuel at the stop is fuel filled, not a theft; what is burnt is
// the road's consumption; the drop while parked at the shop is a theft of
// the main fuel sensor. The demo profile smooths the level (main type 1): the
// smoothed level holds while the engine is off, catches up once the vehicle
// moves and lags behind the reading by a few litres at the arrival. So the
// refuel is found to within a tenth, the burn to within a fifth, and what
// the tank gained to within four sensor steps.
TEST(PrecalculateRoad, TheRefuelIsFilledFuelAndTheDropIsATheft)
{
    ScratchFolder scratch;
    ScopedCurrentFolder folder(scratch.Path());
    constexpr double kSensorStep =
        kDemoTankLitres / 2 / (kDemoFuelMiddleReading - kDemoFuelEmptyReading);
    for (const PlanCase& c : kPlans) {
        SCOPED_TRACE(c.name);
        Road road;
        Drive(road, Plan(c.end, c.variant, c.twoChambers));
        ASSERT_TRUE(road.passes.secondPassRan);
        const TPrecalculate& calc = road.passes.calc;
        const double km = calc.DistSum / 1.1;
        const double burnt = km * kDemoLitresPerKm;
        const double filled = road.truth.refuel.litres;
        EXPECT_NEAR(calc.totalFuelIn, filled, filled / 10);
        EXPECT_NEAR(calc.totalFuelOut, burnt, burnt / 5 + kSensorStep);
        EXPECT_NEAR(calc.totalFuelIn - calc.totalFuelOut, filled - burnt, 4 * kSensorStep);
        EXPECT_NEAR(calc.fuelOut100km, calc.totalFuelOut / calc.DistSum * 100, 1e-9);

        // The drop: one theft of the main sensor from the drop until the
        // end of the next drive, with its chart at the event after.
        const int dropIndex = IndexAt(road.bulk, road.truth.drop.time);
        const int nextArrival = IndexAt(road.bulk, road.truth.trips[1].end);
        ASSERT_GT(dropIndex, 0);
        int thefts = 0;
        for (const TripReportRun::Problem& p : road.passes.problems[0]) {
            if (p.kind != prFuel || p.index < dropIndex - 1 || p.index > nextArrival)
                continue;
            ++thefts;
            EXPECT_TRUE(p.text.startsWith(QStringLiteral("Повишен разход на гориво - повече от ")))
                << p.text.toStdString();
            bool charted = false;
            for (const TripReportRun::Chart& chart : road.passes.charts[0])
                charted = charted || (chart.kind == ct_FuelTheft && chart.index == p.index + 1);
            EXPECT_TRUE(charted);
        }
        EXPECT_EQ(thefts, 1);
        // The refuel is no theft.
        const int stopIndex = IndexAt(road.bulk, road.truth.stop.start);
        const int againIndex = IndexAt(road.bulk, road.truth.stop.end);
        for (const TripReportRun::Problem& p : road.passes.problems[1])
            EXPECT_FALSE(p.kind == prFuel && p.index >= stopIndex && p.index <= againIndex)
                << p.index;
    }
}

// Every event of the trip sends the thermometer texts, each thermometer's
// reading in the generator's steps of half a degree and then their mean;
// the events the generator wrote a reading into carry it.
TEST(PrecalculateRoad, TheThermometerChartsCarryTheGeneratorsReadings)
{
    ScratchFolder scratch;
    ScopedCurrentFolder folder(scratch.Path());
    for (const PlanCase& c : kPlans) {
        SCOPED_TRACE(c.name);
        Road road;
        Drive(road, Plan(c.end, c.variant, c.twoChambers));
        ASSERT_TRUE(road.passes.secondPassRan);
        const int Y1 = road.passes.search.beginInterval;
        const int Y2 = road.passes.search.endInterval;
        const int perEvent = c.twoChambers ? 3 : 2;
        QHash<int, QStringList> texts;
        for (const TripReportRun::Chart& chart : road.passes.SecondPass(ct_TermoSensor))
            texts[chart.index] << chart.text;
        EXPECT_EQ(texts.size(), Y2 - Y1 + 1);
        int readings = 0;
        for (const TDemoThermometerReading& r : road.truth.thermometers) {
            const int i = IndexAt(road.bulk, r.time);
            if (i < Y1 || i > Y2)
                continue;
            ++readings;
            QStringList wanted{QStringLiteral("1|Камера 1|") + FloatToStr(r.chamber1)};
            double mean = r.chamber1;
            if (c.twoChambers) {
                wanted << QStringLiteral("2|Камера 2|") + FloatToStr(r.chamber2);
                mean = (r.chamber1 + r.chamber2) / 2;
            }
            wanted << QStringLiteral("0|Осреднено|") + FloatToStr(mean);
            EXPECT_EQ(texts.value(i), wanted) << i;
        }
        // A reading every five minutes over a trip of more than two hours.
        EXPECT_GT(readings, 24);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            EXPECT_EQ(it.value().size(), perEvent) << it.key();
    }
}

// The trip report takes only the thermometer texts: a sink that says so gets
// exactly those of a sink that takes every kind, and the pass's results and
// rows stay the same.
TEST(PrecalculateRoad, AChartSinkOfOneKindGetsTheSameTextsAndTheSameResults)
{
    ScratchFolder scratch;
    ScopedCurrentFolder folder(scratch.Path());
    Road road;
    Drive(road, Plan(kPlans[0].end, kPlans[0].variant, kPlans[0].twoChambers));
    ASSERT_TRUE(road.passes.secondPassRan);
    const TPrecalculate& all = road.passes.calc;
    QStringList wanted;
    for (const TripReportRun::Chart& chart : road.passes.SecondPass(ct_TermoSensor))
        wanted << QString::number(chart.index) + u' ' + chart.text;

    TPrecalculate calc;
    calc.CalcOnlyValidGPS = calc.DistanceFilter = calc.ViewEngineOff = calc.mainViewInvalidGPS =
        calc.ViewInvalidSpeed = true;
    calc.ChartKinds.reset();
    calc.ChartKinds.set(ct_TermoSensor);
    QStringList texts;
    calc.OnChartAdd = [&texts](TWhichChart kind, int index, const QString& text) {
        EXPECT_EQ(kind, ct_TermoSensor);
        texts << QString::number(index) + u' ' + text;
    };
    int rows = 0;
    calc.OnPBEvent = [&rows](int, const TPBEvents&) { ++rows; };
    calc.CalcForRegeon(road.bulk, road.ui, road.passes.search.beginInterval, road.passes.search.endInterval);
    EXPECT_EQ(texts, wanted);
    EXPECT_EQ(rows, static_cast<int>(road.passes.rows.size()));
    EXPECT_EQ(calc.DistSum, all.DistSum);
    EXPECT_EQ(calc.engMinutes, all.engMinutes);
    EXPECT_EQ(calc.totalFuelOut, all.totalFuelOut);
    EXPECT_EQ(calc.totalFuelIn, all.totalFuelIn);
    EXPECT_EQ(calc.speedCNT, all.speedCNT);
    EXPECT_EQ(calc.maxSP, all.maxSP);
}

// A thermometer sink of numbers gets, point for point, what the texts read
// back as: the series, the caption as title and the value to the last bit,
// for readings of every kind (negative zero, no number, the 15th digit);
// a caption with a "|" keeps sending texts, which read back otherwise.
TEST(PrecalculateRoad, TheThermometerNumbersAreWhatTheirTextsReadBackAs)
{
    ScratchFolder scratch;
    ScopedCurrentFolder folder(scratch.Path());
    struct Case {
        const char* name;
        const char* caption2;
    } cases[] = {
        {"plain captions", "Камера 2"},
        {"an empty caption", ""},
        {"a caption with a bar", "Камера|2"},
    };
    const double readings[] = {-0.0, std::nan(""), 0.1 + 0.2, -18.123456789012345, 1e300, 1e-300,
                               123456789012345.67};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Road road;
        Drive(road, Plan(kPlans[0].end, kPlans[0].variant, true));
        ASSERT_TRUE(road.passes.secondPassRan);
        road.ui.termoSensor[1].caption = QString::fromUtf8(c.caption2);
        const int Y1 = road.passes.search.beginInterval;
        const int Y2 = road.passes.search.endInterval;
        for (int i = Y1; i <= Y2; ++i)
            road.bulk.bss[static_cast<size_t>(i)].CarEvents.termometer[1] =
                readings[static_cast<size_t>(i) % std::size(readings)];

        // Every point as "index series|title|value bits".
        const auto point = [](int index, int series, const QString& title, double value) {
            return QStringLiteral("%1 %2|%3|%4")
                .arg(index)
                .arg(series)
                .arg(title)
                .arg(std::bit_cast<quint64>(value), 16, 16, QLatin1Char('0'));
        };
        const auto fromText = [&](int index, const QString& text) {
            const qsizetype bar = text.indexOf(u'|');
            const int series = StrToIntDef(text.left(bar), -1);
            const QString title =
                series == 0 ? QStringLiteral("Осреднено")
                            : road.ui.termoSensor[static_cast<size_t>(series - 1)].caption;
            const QString prefix = text.left(bar + 1) + title + u'|';
            EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
            return point(index, series, title, StrToFloatDef(text.mid(prefix.size()), 0));
        };
        const auto pass = [&](QStringList& points, QStringList& texts, bool numbers) {
            TPrecalculate calc;
            calc.CalcOnlyValidGPS = calc.DistanceFilter = calc.ViewEngineOff =
                calc.mainViewInvalidGPS = calc.ViewInvalidSpeed = true;
            calc.ChartKinds.reset();
            calc.ChartKinds.set(ct_TermoSensor);
            calc.OnChartAdd = [&](TWhichChart, int index, const QString& text) {
                texts << text;
                points << fromText(index, text);
            };
            if (numbers)
                calc.OnTermoSensorValue = [&](int index, int series, const QString& title, double value) {
                    points << point(index, series, title, value);
                };
            calc.CalcForRegeon(road.bulk, road.ui, Y1, Y2);
        };
        QStringList wanted, allTexts, points, texts;
        pass(wanted, allTexts, false);
        pass(points, texts, true);
        EXPECT_EQ(points, wanted);
        QStringList barTexts;
        for (const QString& t : allTexts)
            if (t.startsWith(QStringLiteral("2|")) && QString::fromUtf8(c.caption2).contains(u'|'))
                barTexts << t;
        EXPECT_EQ(texts, barTexts);
    }
}

// The second pass worked out ahead on a helper thread hands over the
// thermometer texts and totals of the second pass run at once; taken for
// other events than it ran over it is not used; a failure on the helper
// comes out where it is taken.
TEST(PrecalculateRoad, TheSecondPassWorkedOutAheadIsTheSecondPass)
{
    ScratchFolder scratch;
    ScopedCurrentFolder folder(scratch.Path());
    Road road;
    Drive(road, Plan(kPlans[0].end, kPlans[0].variant, kPlans[0].twoChambers));
    ASSERT_TRUE(road.passes.secondPassRan);
    QStringList wanted;
    for (const TripReportRun::Chart& chart : road.passes.SecondPass(ct_TermoSensor))
        wanted << QString::number(chart.index) + u' ' + chart.text;

    TTripReportRoad ahead;
    const std::unique_ptr<TMyTrackChecker> checker = TrackCheckerFromReply(kRouteList, QStringLiteral("2"));
    ahead.FirstPass(road.bulk, road.ui, *checker, kDepot, kShop);
    ASSERT_TRUE(ahead.Found());
    const int Y1 = ahead.SecondPassY1();
    const int Y2 = ahead.SecondPassY2();
    EXPECT_EQ(Y1, road.passes.search.beginInterval);
    EXPECT_EQ(Y2, road.passes.search.endInterval);
    QStringList texts;
    ahead.Calculator().OnChartAdd = [&texts](TWhichChart kind, int index, const QString& text) {
        EXPECT_EQ(kind, ct_TermoSensor);
        texts << QString::number(index) + u' ' + text;
    };
    bool after = false;
    ahead.StartSecondPassAhead(road.bulk, road.ui, [&after] { after = true; });
    EXPECT_TRUE(ahead.SecondPassAhead());
    const TTripReportRoad::TAheadPass taken = ahead.TakeSecondPassAhead(Y1, Y2);
    EXPECT_FALSE(ahead.SecondPassAhead());
    EXPECT_TRUE(taken.ran);
    EXPECT_FALSE(taken.failure);
    EXPECT_TRUE(after);
    EXPECT_EQ(texts, wanted);
    EXPECT_EQ(ahead.Calculator().DistSum, road.passes.calc.DistSum);
    EXPECT_EQ(ahead.Calculator().engMinutes, road.passes.calc.engMinutes);

    ahead.StartSecondPassAhead(road.bulk, road.ui, {});
    EXPECT_FALSE(ahead.TakeSecondPassAhead(Y1 + 1, Y2).ran);
    EXPECT_FALSE(ahead.TakeSecondPassAhead(Y1, Y2).ran);  // nothing left to take

    ahead.StartSecondPassAhead(road.bulk, road.ui, [] { throw std::runtime_error("the rows failed"); });
    const TTripReportRoad::TAheadPass failed = ahead.TakeSecondPassAhead(Y1, Y2);
    EXPECT_TRUE(failed.ran);
    EXPECT_TRUE(failed.failure);
}

}  // namespace

// A calculator keeps each point's step distance for the next pass over the
// same points: the trip's pass after the search, and a calculator that
// worked on another history before, give every point the path, every chart
// text and problem, and the totals of a calculator that works each step
// out afresh; so do the steps its helper threads work out ahead.
TEST(PrecalculateRoad, StepDistancesKeptFromAnotherPassChangeNothing)
{
    const ScopedProcessWideState state;
    ScratchFolder scratch;
    ScopedCurrentFolder folder(scratch.Path());
    const TDemoHistoryPlan plan = Plan(kPlans[0].end, kPlans[0].variant, kPlans[0].twoChambers);
    Road fresh;
    Drive(fresh, plan);
    ASSERT_TRUE(fresh.passes.secondPassRan);

    // The same history through a calculator that made both passes over
    // another one.
    Road reused;
    Drive(reused, Plan(kPlans[1].end, kPlans[1].variant, kPlans[1].twoChambers));
    reused.passes.charts = {};
    reused.passes.problems = {};
    reused.passes.rows.clear();
    reused.passes.routeEvents.clear();
    reused.bulk = {};
    Drive(reused, plan);

    // The trip's pass alone, by a new calculator: every step worked out.
    TBulkEventsStructure alone = fresh.bulk;
    for (TCarCoordinates& p : alone.gps)
        p.r_path_km = 0;
    TPrecalculate calc;
    calc.CalcOnlyValidGPS = calc.DistanceFilter = calc.ViewEngineOff = calc.mainViewInvalidGPS =
        calc.ViewInvalidSpeed = true;
    calc.CalcForRegeon(alone, fresh.ui, fresh.passes.search.beginInterval, fresh.passes.search.endInterval);
    EXPECT_EQ(calc.DistSum, fresh.passes.calc.DistSum);
    const TPrecalculate::TPointRange trip =
        TPrecalculate::findBedEnd(alone, fresh.passes.search.beginInterval, fresh.passes.search.endInterval);
    for (int p = trip.first; p <= trip.last; ++p)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(alone.gps[static_cast<std::size_t>(p)].r_path_km),
                  std::bit_cast<std::uint64_t>(fresh.bulk.gps[static_cast<std::size_t>(p)].r_path_km))
            << p;

    // The search's pass over the whole history, its steps worked out ahead
    // by the helper threads and by the pass's own thread alone.
    std::array<TBulkEventsStructure, 2> whole{fresh.bulk, fresh.bulk};
    std::array<double, 2> wholeDistSum{};
    for (std::size_t run = 0; run < whole.size(); ++run) {
        THelperJob::SetMaxHelpers(run == 0 ? 3 : 0);
        TPrecalculate search;
        search.CalcOnlyValidGPS = search.DistanceFilter = search.ViewEngineOff = search.mainViewInvalidGPS =
            search.ViewInvalidSpeed = true;
        search.CalcForRegeon(whole[run], fresh.ui, 1, static_cast<int>(whole[run].bss.size()));
        wholeDistSum[run] = search.DistSum;
    }
    ASSERT_GT(fresh.bulk.gps.size(), 1024u);  // shares for more than one thread
    EXPECT_EQ(std::bit_cast<std::uint64_t>(wholeDistSum[0]), std::bit_cast<std::uint64_t>(wholeDistSum[1]));
    EXPECT_EQ(wholeDistSum[0], fresh.passes.firstPassDistSum);
    for (std::size_t p = 0; p < fresh.bulk.gps.size(); ++p)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(whole[0].gps[p].r_path_km),
                  std::bit_cast<std::uint64_t>(whole[1].gps[p].r_path_km))
            << p;

    ASSERT_EQ(reused.bulk.gps.size(), fresh.bulk.gps.size());
    for (std::size_t p = 0; p < fresh.bulk.gps.size(); ++p)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(reused.bulk.gps[p].r_path_km),
                  std::bit_cast<std::uint64_t>(fresh.bulk.gps[p].r_path_km))
            << p;
    for (std::size_t pass = 0; pass < 2; ++pass) {
        const auto& got = reused.passes.charts[pass];
        const auto& want = fresh.passes.charts[pass];
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(got[i].text, want[i].text) << pass << ' ' << i;
        ASSERT_EQ(reused.passes.problems[pass].size(), fresh.passes.problems[pass].size());
    }
    EXPECT_EQ(reused.passes.rows.size(), fresh.passes.rows.size());
    EXPECT_EQ(reused.passes.firstPassDistSum, fresh.passes.firstPassDistSum);
    EXPECT_EQ(reused.passes.calc.DistSum, fresh.passes.calc.DistSum);
    EXPECT_EQ(reused.passes.calc.wrDistSum, fresh.passes.calc.wrDistSum);
}
