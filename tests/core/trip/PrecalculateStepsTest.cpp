// What the trip calculation does at each point of a hand-built history:
// which positions it keeps, which distances it counts, the notes, problems,
// charts, driver and refuel reports it sends, and what it writes back into
// the history. Every expected value is worked out from the rules beside it.

#include "core/base/Geo.h"
#include "core/routes/InOutCityChecker.h"
#include "core/routes/TrackChecker.h"
#include "core/trip/Precalculate.h"
#include "platform/Numbers.h"

#include "tests/support/core/PrecalculateHistory.h"
#include "tests/support/core/PrecalculateRecorder.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

constexpr double kLat = 42.5;
constexpr double kStepLat = 0.001;  // about 0.111 km
// A top speed the pass never raised keeps its start.
constexpr double kNeverRaised = -10000;


QString Dt(TDateTime t)
{
    return ChartDateTimeText(t);
}

QStringList Matching(const PrecalculateRecorder& rec, const QStringList& prefixes)
{
    QStringList out;
    for (const QString& l : rec.lines)
        for (const QString& p : prefixes)
            if (l.startsWith(p)) {
                out << l;
                break;
            }
    return out;
}

// Four events ten seconds apart, 0.001 degrees of latitude each, 40 km/h.
PrecalculateHistory FourSteps()
{
    PrecalculateHistory h;
    for (int i = 0; i < 4; ++i)
        h.Add(10 * i, kLat + kStepLat * i, 40);
    return h;
}

TEST(PrecalculateSteps, AnInvalidFixKeepsItsPositionOnlyWhenTheTimerAloneSentItAndInvalidFixesAreAllowed)
{
    struct Case {
        const char* name;
        bool onlyValid;
        const char* valid;
        TSetLogreason reasons;
        bool kept;
    };
    const Case cases[] = {
        {"invalid fix from the timer alone, invalid fixes allowed", false, "V", {evr_Timer}, true},
        {"invalid fix from the timer and a position, invalid fixes allowed", false, "V",
         {evr_Timer, evr_Position}, false},
        {"invalid fix from the timer alone, only valid fixes", true, "V", {evr_Timer}, false},
        {"valid fix from the timer alone", true, "A", {evr_Timer}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory h = FourSteps();
        h.Ev(2).gps.valid = QLatin1String(c.valid);
        h.Ev(2).generated_by = c.reasons;
        TUserInfo ui = PlainPrecalculateProfile();
        TPrecalculate calc;
        calc.CalcOnlyValidGPS = c.onlyValid;
        PrecalculateRecorder rec;
        rec.Attach(calc, {QStringLiteral("point"), QStringLiteral("note")});
        calc.CalcForRegeon(h.bulk, ui, 1, 4);

        // A dropped position is not a step: the next point measures from the last kept one.
        if (c.kept) {
            EXPECT_EQ(rec.lines, (QStringList{"point 1", "point 2", "point 3"}));
            EXPECT_NEAR(h.bulk.gps[2].r_path_km, PrecalculateHistory::Km(kLat + 2 * kStepLat, kLat + kStepLat), 1e-12);
            EXPECT_NEAR(h.bulk.gps[3].r_path_km, PrecalculateHistory::Km(kLat + 3 * kStepLat, kLat + 2 * kStepLat), 1e-12);
        } else {
            EXPECT_EQ(rec.lines, (QStringList{"point 1",
                                              "note 06-05-2024 10:00:20 - Проблем с разстоянието",
                                              "point 3"}));
            EXPECT_EQ(h.bulk.gps[2].r_path_km, 0);
            EXPECT_NEAR(h.bulk.gps[3].r_path_km, PrecalculateHistory::Km(kLat + 3 * kStepLat, kLat + kStepLat), 1e-12);
        }
        // Split or whole, the same 0.22 km (the cosine formula is good to a few 0.1 mm here).
        EXPECT_NEAR(calc.DistSum, PrecalculateHistory::Km(kLat + 3 * kStepLat, kLat + kStepLat), 1e-6);
        EXPECT_EQ(rec.nonFinite, 0);
    }
}

TEST(PrecalculateSteps, AJumpIsDroppedOnlyWhenTheFilterAppliesToTheProfileAndBothRecords)
{
    // 0.0045 degrees of latitude (0.50 km) two seconds after the record
    // before, with a limit of 0.05 km/s: 0.1 km would be the most.
    const double jump = PrecalculateHistory::Km(kLat + 0.0045, kLat);
    const QString problem = QStringLiteral("problem 2 2 Грешни координати от GPS, изминати 0.50 km за  2 секунди");
    struct Case {
        const char* name;
        int canbusVer = 0;
        bool filter = true;
        TSetLogreason before{evr_Position}, jumping{evr_Position};
        int jumpSecond = 12;
        double pathConstant = 0;
        bool dropped = true;
    };
    std::vector<Case> cases(7);
    cases[0].name = "a plain jump";
    cases[1].name = "a profile of CAN version 4";
    cases[1].canbusVer = 4;
    cases[1].dropped = false;
    cases[2].name = "the filter switched off";
    cases[2].filter = false;
    cases[2].dropped = false;
    cases[3].name = "the jump sent by the timer alone";
    cases[3].jumping = {evr_Timer};
    cases[3].dropped = false;
    cases[4].name = "the record before sent by the timer alone";
    cases[4].before = {evr_Timer};
    cases[4].dropped = false;
    cases[5].name = "both records in the same second";
    cases[5].jumpSecond = 10;
    cases[5].dropped = false;
    cases[6].name = "a jump with a 10 % distance correction";
    cases[6].pathConstant = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory h;
        h.Add(0, kLat);
        h.Add(10, kLat).CarEvents.generated_by = c.before;
        h.Add(c.jumpSecond, kLat + 0.0045).CarEvents.generated_by = c.jumping;
        TUserInfo ui = PlainPrecalculateProfile();
        ui.canbus_ver = c.canbusVer;
        ui._path_km_constant = c.pathConstant;
        TPrecalculate calc;
        calc.DistanceFilter = c.filter;
        PrecalculateRecorder rec;
        rec.Attach(calc, {QStringLiteral("problem"), QStringLiteral("point")});
        calc.CalcForRegeon(h.bulk, ui, 1, 2);
        const double k = 1 + c.pathConstant / 100;
        if (c.dropped) {
            EXPECT_EQ(rec.Starting(QStringLiteral("problem")), QStringList{problem});
            EXPECT_EQ(rec.Starting(QStringLiteral("point")), QStringList{"point 1"});
            EXPECT_EQ(calc.DistSum, 0);
            EXPECT_NEAR(calc.wrDistSum, jump * k, 1e-9);
            EXPECT_EQ(h.bulk.gps[2].r_path_km, 0);
        } else {
            EXPECT_TRUE(rec.Starting(QStringLiteral("problem")).isEmpty());
            EXPECT_EQ(rec.Starting(QStringLiteral("point")), (QStringList{"point 1", "point 2"}));
            EXPECT_NEAR(calc.DistSum, jump * k, 1e-9);
            EXPECT_NEAR(calc.wrDistSum, jump * k, 1e-9);
            EXPECT_NEAR(h.bulk.gps[2].r_path_km, jump, 1e-12);
        }
        EXPECT_EQ(rec.nonFinite, 0);
    }
}

TEST(PrecalculateSteps, PointsOverTheTopSpeedAlternateUntilAPointWithinItAndEachSwitchIsNoted)
{
    // Limit 120 km/h. Only the points' own speeds pass it; their records
    // stay at 100 km/h, so the position itself is good throughout.
    const double pointSpeeds[] = {100, 100, 130, 130, 122.5, 100, 121};
    PrecalculateHistory h;
    for (int i = 0; i < 7; ++i) {
        h.Add(10 * i, kLat + kStepLat * i, 100);
        h.bulk.gps.back().r_speed = pointSpeeds[i];
    }
    struct Case {
        const char* name;
        bool acceptAll;
        QStringList lines;
    };
    const Case cases[] = {
        {"over-speed points checked",
         false,
         {
             "point 1",
             // First over the limit: rejected.
             "note 06-05-2024 10:00:20 - Скоростта е по-висока от възможната (130)",
             // Second in a row: taken as corrected.
             "note 06-05-2024 10:00:30 - скоростта е по-голяма, Коригирано",
             "point 3",
             // 122.5 rounds half to even.
             "note 06-05-2024 10:00:40 - Скоростта е по-висока от възможната (122)",
             // A point within the limit ends the run without a note.
             "point 5",
             "note 06-05-2024 10:01:00 - Скоростта е по-висока от възможната (121)",
         }},
        {"over-speed points accepted as they are",
         true,
         {"point 1", "point 2", "point 3", "point 4", "point 5", "point 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory run = h;
        TUserInfo ui = PlainPrecalculateProfile();
        ui.max_speed = 120;
        TPrecalculate calc;
        calc.mainViewInvalidGPS = c.acceptAll;
        PrecalculateRecorder rec;
        rec.Attach(calc, {QStringLiteral("point"), QStringLiteral("note")});
        calc.CalcForRegeon(run.bulk, ui, 1, 7);
        EXPECT_EQ(rec.lines, c.lines);
    }
}

TEST(PrecalculateSteps, ATemperatureOutsideTheWorkingIntervalIsOneProblemPerExcursion)
{
    // Working interval -20 .. 30 °C: ten records at 35, one back at 20,
    // then 31.5 and straight on to -25 without coming back in between.
    PrecalculateHistory h;
    h.Add(0, kLat).CarEvents.r_temp = 20;
    for (int i = 1; i <= 10; ++i)
        h.Add(10 * i, kLat).CarEvents.r_temp = 35;
    h.Add(110, kLat).CarEvents.r_temp = 20;
    h.Add(120, kLat).CarEvents.r_temp = 31.5;
    h.Add(130, kLat).CarEvents.r_temp = -25;
    struct Case {
        const char* name;
        int analog2Type;
        QStringList problems;
    };
    const Case cases[] = {
        {"temperature on the analog input",
         0,
         {"problem 3 1 Извън работния интервал 35C, интервал: [-20..30]",
          "problem 3 12 Извън работния интервал 31.5C, интервал: [-20..30]"}},
        {"the analog input measures fuel", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory run = h;
        TUserInfo ui = PlainPrecalculateProfile();
        ui.temperature_min = -20;
        ui.temperature_max = 30;
        ui.analog2_type = c.analog2Type;
        TPrecalculate calc;
        PrecalculateRecorder rec;
        rec.Attach(calc, {QStringLiteral("problem")});
        calc.CalcForRegeon(run.bulk, ui, 1, run.Count());
        EXPECT_EQ(rec.lines, c.problems);
    }
}

TEST(PrecalculateSteps, AFlowMeterGapOfMoreThanFiftySecondsClosesTheRefuelAndMarksItsEndsInTheHistory)
{
    // Flow meter by rates (mode 3), 60 l/min in: each record adds as many
    // litres as seconds passed since the last flow record. Records at 10 and
    // 40 s, then one `gap` seconds later; the pass ends at that record.
    struct Case {
        const char* name;
        int gap;
        QStringList lines;
        bool stopAt2, startAt3;
    };
    PrecalculateHistory times;
    const TDateTime t1 = IncSecond(times.start, 10), t2 = IncSecond(times.start, 40);
    const Case cases[] = {
        {"a gap of 51 s",
         51,
         {// Closed at the record after the gap: 0 + 30 litres from 1 to 2.
          "refuel 1 2 30 0", "chart 36 2 " + Dt(t1) + '\t' + Dt(t2) + '\t',
          // A new refuel opens there and the end of the pass closes it.
          "refuel 3 3 51 0", "chart 36 3 " + Dt(IncSecond(times.start, 91)) + '\t'
                                 + Dt(IncSecond(times.start, 91)) + '\t'},
         true, true},
        {"a gap of 50 s",
         50,
         {"refuel 1 3 80 0", "chart 36 3 " + Dt(t1) + '\t' + Dt(IncSecond(times.start, 90)) + '\t'},
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory h;
        h.Add(0, kLat);
        for (int second : {10, 40, 40 + c.gap}) {
            THistoryEvent& e = h.Add(second, kLat).CarEvents;
            e.generated_by.Include(evr_mk2_Debitomer);
            e.d_fuel_IN_lm = 60;
        }
        TUserInfo ui = PlainPrecalculateProfile();
        ui.HAS_DEBITOMER = true;
        ui.debitomer_who_inout = 3;
        TPrecalculate calc;
        PrecalculateRecorder rec;
        rec.Attach(calc, {QStringLiteral("refuel"), QStringLiteral("chart")});
        calc.CalcForRegeon(h.bulk, ui, 1, 4);
        EXPECT_EQ(Matching(rec, {"refuel", "chart 36 "}), c.lines);
        EXPECT_TRUE(h.Ev(1).generated_by.Has(evr_Debitomer_RefStart));
        EXPECT_FALSE(h.Ev(1).generated_by.Has(evr_Debitomer_RefStop));
        EXPECT_FALSE(h.Ev(2).generated_by.Has(evr_Debitomer_RefStart));
        EXPECT_EQ(h.Ev(2).generated_by.Has(evr_Debitomer_RefStop), c.stopAt2);
        EXPECT_EQ(h.Ev(3).generated_by.Has(evr_Debitomer_RefStart), c.startAt3);
        EXPECT_TRUE(h.Ev(3).generated_by.Has(evr_Debitomer_RefStop));

        // A second pass over the history as the first left it, marks and all, reports the same refuels.
        const TBulkEventsStructure marked = h.bulk;
        rec.lines.clear();
        calc.CalcForRegeon(h.bulk, ui, 1, 4);
        EXPECT_EQ(Matching(rec, {"refuel", "chart 36 "}), c.lines);
        for (int i = 0; i < h.Count(); ++i)
            EXPECT_EQ(h.Ev(i).generated_by, marked.bss[static_cast<std::size_t>(i)].CarEvents.generated_by) << i;
    }
}

TEST(PrecalculateSteps, WithoutTownPolygonsASpeedBelowFortyCountsInTownButNotForTheTopSpeeds)
{
    // 39, 39, 39 and 40 km/h, 0.001 degrees apart; the first kilometre
    // counted belongs to the second point (the first is the window's start).
    // The town flag and the town km follow the speed; the top speeds follow
    // the town test alone, and without polygons nothing is in town for them.
    PrecalculateHistory h;
    for (int i = 0; i < 4; ++i)
        h.Add(10 * i, kLat + kStepLat * i, i < 3 ? 39 : 40);
    TUserInfo ui = PlainPrecalculateProfile();
    TPrecalculate calc;
    PrecalculateRecorder rec;
    rec.Attach(calc, {QStringLiteral("pb")});
    calc.CalcForRegeon(h.bulk, ui, 1, 4);

    EXPECT_TRUE(h.Ev(1).inCity);
    EXPECT_TRUE(h.Ev(2).inCity);
    EXPECT_FALSE(h.Ev(3).inCity);
    const double inTown = PrecalculateHistory::Km(kLat + 2 * kStepLat, kLat + kStepLat);
    const double outOfTown = PrecalculateHistory::Km(kLat + 3 * kStepLat, kLat + 2 * kStepLat);
    ASSERT_EQ(rec.lines, (QStringList{"pb 1 0", "pb 3 3"}));
    EXPECT_NEAR(rec.rows[1].path_gradsko, inTown, 1e-12);
    EXPECT_NEAR(rec.rows[1].path_izwangradsko, outOfTown, 1e-12);
    EXPECT_EQ(calc.maxSPInCity, kNeverRaised);
    EXPECT_EQ(calc.maxSPInCity_Index, 1);  // the window's start
    EXPECT_EQ(calc.maxSPOutCity, 40);
    EXPECT_EQ(calc.maxSP_Index, 3);
    EXPECT_EQ(rec.rows[1].speed_max, 40);
    EXPECT_EQ(rec.rows[1].speed_max_in_city, 0);
}

TEST(PrecalculateSteps, OnlyTheTownPolygonsPutATopSpeedInTown)
{
    // 30, 35 and 30 km/h in the window, all below the town speed; the
    // path-book row's top speeds, lowest speed and mean of the two.
    ScratchFolder folder;
    const QString w = FloatToStr(PrecalculateHistory::kLon - 0.01);
    const QString e = FloatToStr(PrecalculateHistory::kLon + 0.01);
    const QString s = FloatToStr(kLat - 0.01), n = FloatToStr(kLat + 0.01);
    folder.Put(QStringLiteral("42_23_43_24.dta"),
               (QStringLiteral("Town|") + s + u',' + w + u'|' + n + u',' + w + u'|' + n + u',' + e + u'|' + s +
                u',' + e + u'\n')
                   .toUtf8());
    TInOutCityChecker towns(folder.Path());
    struct Case {
        const char* name;
        TInOutCityChecker* checker;
        QString row;  // speed_max speed_max_in_city speed_min speed_ave
        double inTown, outOfTown;
        int inTownIndex, outOfTownIndex;
    };
    const Case cases[] = {
        {"no town polygons", nullptr, QStringLiteral("35 0 30 32"), kNeverRaised, 35, 1, 2},
        {"a town around the whole track", &towns, QStringLiteral("0 35 30 15"), 35, kNeverRaised, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory h;
        const double speeds[] = {30, 30, 35, 30};
        for (int i = 0; i < 4; ++i)
            h.Add(10 * i, kLat + kStepLat * i / 10, speeds[i]);
        TUserInfo ui = PlainPrecalculateProfile();
        TPrecalculate calc;
        calc.InOutCityChecker = c.checker;
        PrecalculateRecorder rec;
        rec.Attach(calc, {QStringLiteral("pb")});
        calc.CalcForRegeon(h.bulk, ui, 1, 4);
        ASSERT_EQ(rec.lines, (QStringList{"pb 1 0", "pb 3 3"}));
        const TPBEvents& row = rec.rows[1];
        EXPECT_EQ(QStringLiteral("%1 %2 %3 %4")
                      .arg(row.speed_max)
                      .arg(row.speed_max_in_city)
                      .arg(row.speed_min)
                      .arg(row.speed_ave),
                  c.row);
        EXPECT_EQ(calc.maxSPInCity, c.inTown);
        EXPECT_EQ(calc.maxSPOutCity, c.outOfTown);
        EXPECT_EQ(calc.maxSPInCity_Index, c.inTownIndex);
        EXPECT_EQ(calc.maxSP_Index, c.outOfTownIndex);
    }
}

TEST(PrecalculateSteps, ADriveAcrossMidnightEndsTheDayAndCountsHalfTheNightGapOfTheEngine)
{
    // Monday 23:30 .. Tuesday 00:40, the engine on until the stop at 00:30.
    PrecalculateHistory h(EncodeDateTime(2024, 5, 6, 23, 30, 0));
    h.Add(0, kLat, 50);                    // 0 23:30 (before the window)
    h.Add(600, kLat + kStepLat, 50);       // 1 23:40
    h.Add(1200, kLat + 2 * kStepLat, 50);  // 2 23:50, the day's last record
    h.Add(2400, kLat + 3 * kStepLat, 50);  // 3 00:10
    TBulkSubStructure& stop = h.Add(3600, kLat + 3 * kStepLat);  // 4 00:30
    stop.EngineStatus = false;
    stop.CarEvents.generated_by = {evr_stat_MyEngineStop};
    h.Add(4200, kLat + 3 * kStepLat).EngineStatus = false;  // 5 00:40

    TUserInfo ui = PlainPrecalculateProfile();
    TPrecalculate calc;
    PrecalculateRecorder rec;
    rec.Attach(calc, {QStringLiteral("pb"), QStringLiteral("chart")});
    calc.CalcForRegeon(h.bulk, ui, 1, 6);

    // Rows: opening, end of day, new day, engine stop, end of the history.
    EXPECT_EQ(rec.Starting(QStringLiteral("pb")), (QStringList{"pb 1 0", "pb 2 5", "pb 3 4", "pb 4 2", "pb 5 3"}));
    const QString engine = QStringLiteral("Двигател");
    EXPECT_EQ(rec.Starting(QStringLiteral("chart 5 ")),
              (QStringList{"chart 5 2 " + Dt(h.Ev(0).addedDT) + '\t' + Dt(h.Ev(2).addedDT) + '\t' + engine,
                           "chart 5 4 " + Dt(h.Ev(2).addedDT) + '\t' + Dt(h.Ev(4).addedDT) + '\t' + engine}));
    // Monday: 23:30 .. 23:50 = 1200 s. Tuesday's run starts at Monday's last
    // record: 23:50 .. 00:30 = 2400 s less half the night gap (1200 / 2).
    std::vector<int> engineTimes;
    for (const TPBEvents& r : rec.rows)
        engineTimes.push_back(r.engine_time);
    EXPECT_EQ(engineTimes, (std::vector<int>{0, 1200, 0, 1800, 0}));
    EXPECT_EQ(calc.engMinutes, 3000);
    // The day's first start 00:10, its last stop 00:30.
    EXPECT_EQ(calc.totalWorkTime_Sec, 1200);
}

TEST(PrecalculateSteps, TheLastRecordOfTheHistoryIsNoDayChangeSoTheClosingStepsCloseTheEngine)
{
    // Monday 23:30, 23:40, 23:50 and Tuesday 00:10, the engine on throughout.
    PrecalculateHistory h(EncodeDateTime(2024, 5, 6, 23, 30, 0));
    for (int second : {0, 600, 1200, 2400})
        h.Add(second, kLat + kStepLat * second / 600, 50);
    const QString engine = QStringLiteral("Двигател");
    const QString monday = "chart 5 2 " + Dt(h.Ev(0).addedDT) + '\t' + Dt(h.Ev(2).addedDT) + '\t' + engine;
    struct Case {
        const char* name;
        int Y2;
        QStringList lines;
        int engMinutes;
    };
    const Case cases[] = {
        // The window's last point is followed by Tuesday: its day change closes all.
        {"the window ends at Monday's last record", 2, {"pb 1 0", monday, "pb 2 5"}, 1200},
        // 00:10 is the history's last record: no day change there, the closing
        // steps chart the engine from 23:50 and write the last row.
        {"the window ends at the history's last record",
         4,
         {"pb 1 0", monday, "pb 2 5", "pb 3 4",
          "chart 5 3 " + Dt(h.Ev(2).addedDT) + '\t' + Dt(h.Ev(3).addedDT) + '\t' + engine, "pb 3 3"},
         2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory run = h;
        TUserInfo ui = PlainPrecalculateProfile();
        TPrecalculate calc;
        PrecalculateRecorder rec;
        rec.Attach(calc, {QStringLiteral("pb"), QStringLiteral("chart")});
        calc.CalcForRegeon(run.bulk, ui, 1, c.Y2);
        EXPECT_EQ(Matching(rec, {"pb ", "chart 5 "}), c.lines);
        EXPECT_EQ(calc.engMinutes, c.engMinutes);
    }
}

TEST(PrecalculateSteps, ADriverChangeChartsTheEndedPeriodUnderTheIncomingDriverAndReportsDriverPeriods)
{
    // The engine runs from the start to the stop at 10:40; drivers change at
    // 10:10 (A1 "Иван"), 10:20 (B2 without a name) and 10:30 (A1 again).
    PrecalculateHistory h;
    h.Add(0, kLat);
    const auto driver = [](TBulkSubStructure& s, const char* code, const QString& name, bool change) {
        s.CarEvents.carried.Edit().driverREMOTE = QLatin1String(code);
        s.CarEvents.carried.Edit().driverNAME = name;
        if (change)
            s.CarEvents.generated_by.Include(evr_mk2_NewDriver);
    };
    const QString ivan = QStringLiteral("Иван");
    driver(h.Add(600, kLat), "A1", ivan, true);
    driver(h.Add(1200, kLat), "B2", {}, true);
    driver(h.Add(1800, kLat), "A1", ivan, true);
    TBulkSubStructure& stop = h.Add(2400, kLat);
    driver(stop, "A1", ivan, false);
    stop.EngineStatus = false;
    h.Add(3000, kLat).EngineStatus = false;

    TUserInfo ui = PlainPrecalculateProfile();
    TPrecalculate calc;
    PrecalculateRecorder rec;
    rec.Attach(calc, {QStringLiteral("driver"), QStringLiteral("chart")});
    calc.CalcForRegeon(h.bulk, ui, 1, 6);
    const auto span = [&](int a, int b) { return Dt(h.Ev(a).addedDT) + '\t' + Dt(h.Ev(b).addedDT) + '\t'; };
    EXPECT_EQ(Matching(rec, {"driver", "chart 35 "}),
              (QStringList{
                  // The first key seen: no earlier change to chart.
                  "driver 1",
                  // A1's period charted under B2, the first code in the list (0), named by its key.
                  "chart 35 2 " + span(1, 2) + "0|(B2)", "driverperiod 1 2", "driver 2",
                  // B2's period under A1, new in the list (1), with its name.
                  "chart 35 3 " + span(2, 3) + "1|Иван", "driverperiod 2 3", "driver 3",
                  // The engine stops: the open period ends, A1 is known, so no name.
                  "driverperiod 3 4", "chart 35 4 " + span(3, 4) + "1|",
              }));
}

TEST(PrecalculateSteps, ThermometersAreChartedInOrderThenTheirMeanAndPackedPointsOnlyAddDistance)
{
    // Two thermometers "A" and "B"; between records 1 and 2 a packed point halfway.
    PrecalculateHistory h;
    h.Add(0, kLat, 40);
    h.Add(10, kLat + kStepLat, 40).CarEvents.termometer = {4.5, -1.5, 0, 0};
    h.Zipped(kLat + 1.5 * kStepLat, 40);
    h.Add(20, kLat + 2 * kStepLat, 40).CarEvents.termometer = {3, 2, 0, 0};
    TUserInfo ui = PlainPrecalculateProfile();
    ui.termoSensorsCount = 2;
    ui.termoSensor[0].caption = QStringLiteral("A");
    ui.termoSensor[1].caption = QStringLiteral("B");
    TPrecalculate calc;
    PrecalculateRecorder rec;
    rec.Attach(calc);
    calc.CalcForRegeon(h.bulk, ui, 1, 3);

    EXPECT_EQ(rec.Starting(QStringLiteral("chart 34 ")),
              (QStringList{"chart 34 1 1|A|4.5", "chart 34 1 2|B|-1.5", "chart 34 1 0|Осреднено|1.5",
                           "chart 34 2 1|A|3", "chart 34 2 2|B|2", "chart 34 2 0|Осреднено|2.5"}))
        << "the packed point belongs to event 2 but is charted nowhere";
    EXPECT_EQ(rec.Starting(QStringLiteral("event")), (QStringList{"event 1", "event 2"}));
    EXPECT_EQ(rec.Starting(QStringLiteral("chart 0 ")), (QStringList{"chart 0 1 40", "chart 0 2 40"}));
    EXPECT_EQ(rec.Starting(QStringLiteral("point")), (QStringList{"point 1", "point 2", "point 3"}));
    EXPECT_NEAR(h.bulk.gps[2].r_path_km, PrecalculateHistory::Km(kLat + 1.5 * kStepLat, kLat + kStepLat), 1e-12);
    EXPECT_NEAR(calc.DistSum, PrecalculateHistory::Km(kLat + 2 * kStepLat, kLat + kStepLat), 1e-6);
    EXPECT_EQ(calc.speedCNT, 2);
    EXPECT_EQ(rec.nonFinite, 0);
}

TEST(PrecalculateSteps, APointNamingAnEventOutsideTheHistoryIsSkippedAndThePassGoesOn)
{
    struct Case {
        const char* name;
        int strayEvent;
    };
    const Case cases[] = {{"past the last event", 9}, {"before the first event", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory h;
        h.Add(0, kLat, 40);
        h.Add(10, kLat + kStepLat, 40);
        TCarCoordinates stray = h.bulk.gps.back();
        stray.ce_index = c.strayEvent;
        h.bulk.gps.push_back(stray);
        h.Add(20, kLat + 2 * kStepLat, 40);
        TUserInfo ui = PlainPrecalculateProfile();
        TPrecalculate calc;
        PrecalculateRecorder rec;
        rec.Attach(calc, {QStringLiteral("point"), QStringLiteral("event")});
        calc.CalcForRegeon(h.bulk, ui, 1, 3);
        EXPECT_EQ(rec.lines, (QStringList{"point 1", "event 1", "point 3", "event 2"}));
        const double step = PrecalculateHistory::Km(kLat + 2 * kStepLat, kLat + kStepLat);
        EXPECT_NEAR(calc.DistSum, step, 1e-9);
        // The route-only pass walks the same points and adds to the distance it does not reset.
        calc.CalcForRegeonOnlyTrack(h.bulk, ui, 1, 3);
        EXPECT_NEAR(calc.DistSum, 2 * step, 1e-9);
    }
}

TEST(PrecalculateSteps, RouteEventsCarryTheDriverAndPositionOfTheirOwnPointWhateverAListenerChanged)
{
    // Seven events 0.001 degrees apart; one place around event 2, another
    // around event 5. Driver A1 (database id 17) drives to event 3, then B2,
    // whose records carry no id.
    PrecalculateHistory h;
    for (int i = 0; i < 7; ++i) {
        THistoryEvent& e = h.Add(10 * i, kLat + kStepLat * i, 40).CarEvents;
        e.carried.Edit().driverREMOTE = QLatin1String(i < 4 ? "A1" : "B2");
        e.carried.Edit().driverNAME = i < 4 ? QStringLiteral("Иван") : QStringLiteral("Петър");
        e.carried.Edit().driverDBID = i < 4 ? QStringLiteral("17") : QString();
    }
    const auto place = [](int id, double lat, const char* title) {
        return IntToStr(id) + QStringLiteral("|PNT|") + FloatToStr(lat) + u'|' +
               FloatToStr(PrecalculateHistory::kLon) + QStringLiteral("|0.0005|0.0005|") +
               QString::fromUtf8(title) + QStringLiteral("|0|200|0");
    };
    const QString routes = QStringLiteral("1\t2\tПът\t0\t200\t0::") +
                           place(1, kLat + 2 * kStepLat, "Първо") + u'\t' +
                           place(2, kLat + 5 * kStepLat, "Второ");
    const auto lat = [](int i) { return FloatToStr(kLat + kStepLat * i); };
    // A leave is reported at the last point inside, with the leaving point's fields.
    const QStringList expected{
        "1 2 A1 Иван 17 Път|Първо " + lat(2),
        "0 2 A1 Иван 17 Път|Първо " + lat(3),
        "1 5 B2 Петър -1 Път|Второ " + lat(5),
        "0 5 B2 Петър -1 Път|Второ " + lat(6),
    };
    struct Case {
        const char* name;
        bool routeOnly;
    };
    for (const Case& c : {Case{"the main pass", false}, Case{"the route-only pass", true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TMyTrackChecker> checker =
            TrackCheckerFromReply(routes, QStringLiteral("2"));
        QStringList seen;
        checker->OnRouteEvent = [&](TPBGTrackEvent& re) {
            seen << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                        .arg(re.generated)
                        .arg(re.index)
                        .arg(re.driverRemote, re.driverName)
                        .arg(re.driverDBDID)
                        .arg(re.obj_name, FloatToStr(re.lat));
            // What a listener does to the event it is handed stays with it.
            re.driverRemote.clear();
            re.driverName = QStringLiteral("x");
            re.driverDBDID = 0;
            re.lat = 0;
        };
        TUserInfo ui = PlainPrecalculateProfile();
        TPrecalculate calc;
        calc.TrackChecker = checker.get();
        if (c.routeOnly)
            calc.CalcForRegeonOnlyTrack(h.bulk, ui, 1, 7);
        else
            calc.CalcForRegeon(h.bulk, ui, 1, 7);
        EXPECT_EQ(seen, expected);
    }
}

TEST(PrecalculateSteps, APointWithoutATownTestKeepsTheLastTownsNameAndFlag)
{
    // Town A around event 1, town B around event 2, nothing around event 4;
    // the fixes of events 3 and 5 are invalid, so the town test skips them.
    ScratchFolder folder;
    const auto box = [](const char* name, double latMin, double latMax) {
        const QString w = FloatToStr(PrecalculateHistory::kLon - 0.001);
        const QString e = FloatToStr(PrecalculateHistory::kLon + 0.001);
        const QString s = FloatToStr(latMin), n = FloatToStr(latMax);
        return QString::fromUtf8(name) + u'|' + s + u',' + w + u'|' + n + u',' + w + u'|' + n +
               u',' + e + u'|' + s + u',' + e + u'\n';
    };
    folder.Put(QStringLiteral("42_23_43_24.dta"),
               (box("A", kLat + 0.5 * kStepLat, kLat + 1.5 * kStepLat) +
                box("B", kLat + 1.5 * kStepLat, kLat + 2.5 * kStepLat))
                   .toUtf8());
    TInOutCityChecker towns(folder.Path());
    PrecalculateHistory h;
    for (int i = 0; i < 6; ++i)
        h.Add(10 * i, kLat + kStepLat * i, 40);
    h.Ev(3).gps.valid = QStringLiteral("V");
    h.Ev(5).gps.valid = QStringLiteral("V");
    TUserInfo ui = PlainPrecalculateProfile();
    TPrecalculate calc;
    calc.InOutCityChecker = &towns;
    PrecalculateRecorder rec;
    rec.Attach(calc, {QStringLiteral("city")});
    calc.CalcForRegeon(h.bulk, ui, 1, 6);
    QStringList marks;
    for (int i = 1; i < 6; ++i)
        marks << QString::number(h.Ev(i).inCity) + h.Ev(i).inCitySTR();
    // Leaving the towns at event 4 reports it and forgets the name.
    EXPECT_EQ(marks, (QStringList{"1A", "1B", "1B", "0", "0"}));
    // The km since the last report: the window's first point measures from
    // itself, and event 3's position is dropped, so event 4 measures from event 2.
    const auto step = [](int from, int to) {
        return PrecalculateHistory::Km(kLat + to * kStepLat, kLat + from * kStepLat);
    };
    EXPECT_EQ(rec.lines,
              (QStringList{"city 1 10 0", "city 4 30 " + FloatToStr(step(1, 2) + step(2, 4))}));
}

}  // namespace
