/*
 * Tests the fuel-theft search of TPrecalculate. DoAllFuelThieft looks for level drops larger than
 * alarm_min between neighbouring records of a window. FuelTheft_OK looks for a slow drop spread
 * over several records while the engine runs. Each test builds a history with LevelHistory and
 * attaches a PrecalculateRecorder to the calculator. It then compares the problem and chart lines
 * the recorder captured, and the boolean the search returns.
 */
#include "core/trip/FuelTheft.h"

#include "tests/support/core/PrecalculateRecorder.h"

#include <gtest/gtest.h>

namespace {

// 2024-05-06 00:00, a Monday; records six hours apart have exact day numbers.
constexpr TDateTime kMonday = 45418;
// Six hours as a fraction of a day, so record i lands at kMonday + i/4; record 1, for example, is
// at 45418.25.
constexpr double kQuarterDay = 0.25;

// Builds one event per fuel value, six hours apart. can sets cb_tank_liters for the first
// can.size() events only; the rest keep their default.
TBulkEventsStructure LevelHistory(const std::vector<double>& fuel, const std::vector<double>& can = {})
{
    TBulkEventsStructure bulk;
    for (std::size_t i = 0; i < fuel.size(); ++i) {
        TBulkSubStructure e;
        e.CarEvents.addedDT = kMonday + static_cast<double>(i) * kQuarterDay;
        e.CarEvents.r_fuel = fuel[i];
        if (i < can.size())
            e.CarEvents.cb_tank_liters = can[i];
        bulk.bss.push_back(e);
    }
    return bulk;
}

// Opening words of each theft problem text; the amount and its unit follow.
const QString kHigher = QStringLiteral("Повишен разход на гориво - повече от ");

TEST(FuelTheft, StepDropsAreReportedAboveTheThresholdWithTheirTexts)
{
    struct Case {
        const char* name;
        std::vector<double> fuel;
        bool percent;
        QStringList expected;
    };
    // With a threshold of 10 litres, 80 - 69.6 = 10.4 shows as 10 and is not reported, while 80 -
    // 69.4 = 10.6 shows as 11 and is. In percent mode 10% of the new level 50 is 5, so the 6-litre
    // drop qualifies.
    const std::vector<Case> cases = {
        {"a drop that rounds to the threshold is not reported", {80.0, 69.6}, false, {}},
        {"a drop that rounds above it is, at the record before and the record after",
         {80.0, 69.4},
         false,
         {QStringLiteral("problem 1 0 ") + kHigher + QStringLiteral("11л."),
          QStringLiteral("chart 7 1 45418\t45418.25\tПовишен разход")}},
        {"the percent threshold is of the new level", {56.0, 50.0}, true,
         {QStringLiteral("problem 1 0 ") + kHigher + QStringLiteral("6л."),
          QStringLiteral("chart 7 1 45418\t45418.25\tПовишен разход")}},
        {"each qualifying step is reported on its own",
         {90.0, 90.0, 78.0, 60.0},
         false,
         {QStringLiteral("problem 1 1 ") + kHigher + QStringLiteral("12л."),
          QStringLiteral("chart 7 2 45418.25\t45418.5\tПовишен разход"),
          QStringLiteral("problem 1 2 ") + kHigher + QStringLiteral("18л."),
          QStringLiteral("chart 7 3 45418.5\t45418.75\tПовишен разход")}},
        {"rises are not drops", {10.0, 60.0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk = LevelHistory(c.fuel);
        TUserInfo ui;
        ui.HAS_FUELSENSOR = true;
        ui.alarm_min = 10;
        ui.alarm_min_in_percents = c.percent;
        TPrecalculate calc;
        PrecalculateRecorder rec;
        rec.Attach(calc);
        // The window is 1-based, so 1..size covers every record. The problem line carries the
        // index of the record before the drop and the chart spans from it to the record after.
        const bool found = calc.DoAllFuelThieft(bulk, ui, 1, static_cast<int>(bulk.bss.size()));
        EXPECT_EQ(rec.lines, c.expected);
        // found is true exactly when something was reported.
        EXPECT_EQ(found, !c.expected.isEmpty());
    }
}

TEST(FuelTheft, EachSourceReportsWithItsOwnKindsAndAOneEventWindowScansNothing)
{
    // Both sources see the same 20-litre drop, from 80 to 60.
    TBulkEventsStructure bulk = LevelHistory({80, 60, 60}, {80, 60, 60});
    TUserInfo ui;
    ui.HAS_FUELSENSOR = true;
    ui.HAS_CANBUS = true;
    ui.alarm_min = 10;
    TPrecalculate calc;
    PrecalculateRecorder rec;
    rec.Attach(calc);
    // A window of a single event has no step to compare.
    EXPECT_FALSE(calc.DoAllFuelThieft(bulk, ui, 1, 1));
    EXPECT_TRUE(rec.lines.isEmpty());

    EXPECT_TRUE(calc.DoAllFuelThieft(bulk, ui, 1, 3));
    const QString chart = QStringLiteral(" 1 45418\t45418.25\tПовишен разход");
    // The fuel sensor's report comes first and the CAN tank's second, each with its own problem
    // kind and chart kind but the same index and times.
    EXPECT_EQ(rec.lines, (QStringList{QStringLiteral("problem 1 0 ") + kHigher + QStringLiteral("20л."),
                                      QStringLiteral("chart 7") + chart,
                                      QStringLiteral("problem 4 0 ") + kHigher + QStringLiteral("20л."),
                                      QStringLiteral("chart 8") + chart}));
}

TEST(FuelTheft, WindowsOutsideTheHistoryScanNothing)
{
    TBulkEventsStructure bulk = LevelHistory({80, 10});
    TUserInfo ui;
    ui.HAS_FUELSENSOR = true;
    ui.alarm_min = 10;
    TPrecalculate calc;
    PrecalculateRecorder rec;
    rec.Attach(calc);
    // A start of 0 and an end past the last record are both outside the history and report
    // nothing, although 80 to 10 would qualify. An empty history with an end of 0 reports nothing
    // as well.
    EXPECT_FALSE(calc.DoAllFuelThieft(bulk, ui, 0, 2));
    EXPECT_FALSE(calc.DoAllFuelThieft(bulk, ui, 1, 3));
    EXPECT_FALSE(calc.DoAllFuelThieft(TBulkEventsStructure{}, ui, 1, 0));
    EXPECT_TRUE(rec.lines.isEmpty());
}

TEST(FuelTheft, ASlowDropOverEnoughRecordsWithinTheEngineTimeIsOneProblem)
{
    // Engine on from record 0; records 2..5 each fall 4 litres (four falling
    // steps, three needed), record 6 stays: the run 1..6 dropped 16 litres in 30 hours.
    TBulkEventsStructure bulk = LevelHistory({70, 70, 66, 62, 58, 54, 54});
    for (auto& e : bulk.bss)
        e.EngineStatus = true;
    TUserInfo ui;
    ui._fuel_type = 1;
    ui.alarm_min = 10;
    // 48 hours in minutes, so the 30-hour run fits inside it.
    ui.fast_counters_worktime = 48 * 60;
    TFuelArrData ft;
    for (const auto& e : bulk.bss)
        ft.push_back(e.CarEvents.r_fuel);
    TPrecalculate calc;
    // Set to a nonzero value to show that the search resets it to 0 after reporting.
    calc._path_gradsko = 5;
    PrecalculateRecorder rec;
    rec.Attach(calc);
    // The last argument is how many falling steps are needed. 16 litres is 70 - 54 between records
    // 1 and 6, and 30:00:00 is 5 × 6 h.
    EXPECT_TRUE(calc.FuelTheft_OK(bulk, ui, 1, 7, prFuel, ct_FuelTheft, ft, 3));
    EXPECT_EQ(rec.lines,
              (QStringList{QStringLiteral("problem 1 1 ") + kHigher
                               + QStringLiteral("16 литра за 30:00:00"),
                           QStringLiteral("chart 7 6 45418.25\t45419.5\tПовишен разход")}));
    EXPECT_EQ(calc._path_gradsko, 0);

    // Four falling steps are too few for a counter of five.
    rec.lines.clear();
    EXPECT_FALSE(calc.FuelTheft_OK(bulk, ui, 1, 7, prFuel, ct_FuelTheft, ft, 5));
    EXPECT_TRUE(rec.lines.isEmpty());
}

}  // namespace
