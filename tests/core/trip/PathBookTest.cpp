/*
 * Tests ParseForPathBook, which closes path-book rows as it is called for successive event
 * indices, along with IsWorkingTime and the tachograph pass CalcForRegeonOnlyTaho. Book holds the
 * calculator, a recorder that keeps only 'pb' output, the profile, and the TPathBookArgs that
 * carry totals and flags from one Step to the next. Each sequence starts with a first call at
 * index 0, which writes the opening row. Later calls write a row only when something ends it, and
 * the row's kind tells what did.
 */
#include "core/trip/PathBook.h"

#include "core/trip/Precalculate.h"

#include "tests/support/core/PrecalculateRecorder.h"

#include <gtest/gtest.h>

namespace {

// 2024-05-06 00:00, a Monday.
constexpr TDateTime kPathBookMonday = 45418;

// The day offset plus the hour and minute as a fraction of a day; At(1, 1) is 45418 + 1 + 60/1440.
TDateTime At(int day, int hour, int minute = 0)
{
    return kPathBookMonday + day + (hour * 60 + minute) / 1440.0;
}

// One event: its time, its engine state (on by default) and its reasons, which History copies into
// generated_by.
struct Ev {
    TDateTime time;
    bool engine = true;
    TSetLogreason reasons = {};
};

TBulkEventsStructure History(const std::vector<Ev>& evs)
{
    TBulkEventsStructure bulk;
    for (const Ev& ev : evs) {
        TBulkSubStructure e;
        e.EngineStatus = ev.engine;
        e.CarEvents.addedDT = ev.time;
        e.CarEvents.generated_by = ev.reasons;
        bulk.bss.push_back(e);
    }
    return bulk;
}

struct Book {
    TPrecalculate calc;
    PrecalculateRecorder rec;
    TUserInfo ui;
    TPathBookArgs args;
    Book()
    {
        // Only 'pb' output is recorded. A factor of 1 is what the first step sets anyway when the
        // profile holds 0, as the factor test shows.
        rec.Attach(calc, {QStringLiteral("pb")});
        ui.fuel_in_place_factor = 1;
    }
    // args outlive each call, so totals and newDay from one step are seen by the next.
    bool Step(const TBulkEventsStructure& bulk, int index, bool first = false, bool last = false)
    {
        args.first = first;
        args.last = last;
        return calc.ParseForPathBook(bulk, ui, index, args);
    }
};

TEST(PathBook, RowsEndByTheirKindAndTheHistoryKeepsItsReasons)
{
    // 10:00 and 23:00 on Monday, 01:00 on Tuesday.
    const TBulkEventsStructure plain =
        History({{At(0, 10)}, {At(0, 23)}, {At(1, 1)}});
    TBulkEventsStructure stop = plain;
    stop.bss[1].CarEvents.generated_by = {evr_stat_MyEngineStop};
    TBulkEventsStructure start = plain;
    start.bss[1].CarEvents.generated_by = {evr_stat_MyEngineStart};

    struct Case {
        const char* name;
        const TBulkEventsStructure* bulk;
        int index;
        bool last;
        bool written;
        int generated;
        bool newDay;
    };
    // An engine stop or start at event 1 wins over the day's end between 23:00 and 01:00. The last
    // flag makes event 1 end the history. Event 2 has no next event, so a new day is reported
    // there and args.newDay is set.
    const std::vector<Case> cases = {
        {"the day ends before the next event", &plain, 1, false, true, kRowEndDay, false},
        {"an engine stop wins over the day's end", &stop, 1, false, true, kRowEngineStop, false},
        {"an engine start", &start, 1, false, true, kRowEngineStart, false},
        {"the last call", &plain, 1, true, true, kRowHistoryEnd, false},
        {"a new day at the history's last event, which has no next", &plain, 2, false, true,
         kRowNewDay, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book b;
        ASSERT_TRUE(b.Step(*c.bulk, 0, true));
        EXPECT_EQ(b.Step(*c.bulk, c.index, false, c.last), c.written);
        ASSERT_EQ(b.rec.rows.size(), 2u);
        EXPECT_EQ(b.rec.rows[0].generated, kRowOpening);
        EXPECT_EQ(b.rec.rows[1].generated, c.generated);
        EXPECT_EQ(b.args.newDay, c.newDay);
        // Writing rows must add neither evr_EndDay nor evr_NewDay to any event's reasons.
        for (const auto& e : c.bulk->bss) {
            EXPECT_FALSE(e.CarEvents.generated_by.Has(evr_EndDay));
            EXPECT_FALSE(e.CarEvents.generated_by.Has(evr_NewDay));
        }
    }
}

TEST(PathBook, TheHistorysLastEventOnTheSameDayEndsNoRow)
{
    // Both events fall on the same day and carry no reason, and there is no last flag. Nothing
    // ends, so only the opening row exists.
    const TBulkEventsStructure bulk = History({{At(0, 10)}, {At(0, 11)}});
    Book b;
    ASSERT_TRUE(b.Step(bulk, 0, true));
    EXPECT_FALSE(b.Step(bulk, 1));
    EXPECT_EQ(b.rec.rows.size(), 1u);
}

TEST(PathBook, TheOpeningRowHasNoDeltasAndLaterRowsCountFromTheirBaselines)
{
    TBulkEventsStructure bulk = History({{At(0, 10)}, {At(0, 10, 30), true, {evr_stat_MyEngineStop}}});
    Book b;
    b.ui._fuel_type = 1;
    // args hold running totals. The opening row records none of them, and they become the
    // baselines that the next row counts from.
    b.args.fDistance = 5;
    b.args.fDistanceWr = 6;
    b.args.engineSec = 100;
    b.args.drivingSec = 40;
    b.args.fuel = {52.34, 30.9, 40.06, 0, 0, 0};
    ASSERT_TRUE(b.Step(bulk, 0, true));
    const TPBEvents& open = b.rec.rows.at(0);
    EXPECT_EQ(open.generated, kRowOpening);
    EXPECT_EQ(open.path_km, 0);
    EXPECT_EQ(open.path_wrong, 0);
    EXPECT_EQ(open.fuel_out, 0);
    EXPECT_EQ(open.fuel_in, 0);
    EXPECT_EQ(open.total_time, 0);
    EXPECT_EQ(open.engine_time, 0);

    // Peak 52.34, lowest after it 40.06, lowest before 30.9: 12.3 used, 21 filled.
    b.args.fDistance = 5.008;
    b.args.fDistanceWr = 6.008;
    b.args.engineSec = 700;
    b.args.drivingSec = 340;
    ASSERT_TRUE(b.Step(bulk, 1));
    const TPBEvents& row = b.rec.rows.at(1);
    EXPECT_EQ(row.generated, kRowEngineStop);
    EXPECT_EQ(row.path_km, 0) << "0.008 km counts as no movement";
    EXPECT_NEAR(row.path_wrong, 0.008, 1e-9) << "the wrong distance is kept";
    EXPECT_DOUBLE_EQ(row.fuel_out, 12.3);
    EXPECT_EQ(row.fuel_in, 21);
    // 10:00 to 10:30 is 1800 s.
    EXPECT_EQ(row.total_time, 1800);
    EXPECT_EQ(row.engine_time, 600);
    EXPECT_EQ(row.driving_time, 340) << "driving counts per row from 0";
    EXPECT_EQ(b.rec.nonFinite, 0);
}

TEST(PathBook, AProfileWithoutAStandingFactorStoresOneAndTheOdometerWraps)
{
    TBulkEventsStructure bulk = History({{At(0, 10)}, {At(0, 11)}});
    // After a start value of 999900 the counter reads 10; the expected 110 is 1000000 - 999900 +
    // 10.
    bulk.bss[1].CarEvents.cb_kmmeter = 10;
    Book b;
    // The first step replaces a zero factor with 1 in the profile itself.
    b.ui.fuel_in_place_factor = 0;
    b.args.cb.pathKmStartValue = 999900;
    ASSERT_TRUE(b.Step(bulk, 0, true));
    EXPECT_EQ(b.ui.fuel_in_place_factor, 1);
    ASSERT_TRUE(b.Step(bulk, 1, false, true));
    EXPECT_DOUBLE_EQ(b.rec.rows.at(1).cb_path_km, 110);
    // cb_DistSum adds up each row's CAN distance, the opening row's included.
    EXPECT_DOUBLE_EQ(b.calc.cb_DistSum, 110 + b.rec.rows.at(0).cb_path_km);
}

TEST(PathBook, WorkingHoursByWeekday)
{
    // Entry 0 is Monday and entry 6 Sunday; the cases show that both bounds count as inside.
    TWorkingDayArray wa;
    wa[0] = {true, EncodeTime(8, 0, 0), EncodeTime(17, 0, 0)};   // Monday
    wa[6] = {true, EncodeTime(9, 0, 0), EncodeTime(12, 0, 0)};   // Sunday
    // The start lies after the end; the cases show such a window matches no time at all.
    wa[1] = {true, EncodeTime(22, 0, 0), EncodeTime(6, 0, 0)};   // Tuesday, across midnight
    struct Case {
        const char* name;
        TDateTime at;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"Monday inside", At(0, 12), true},
        {"Monday at the start", At(0, 8), true},
        {"Monday at the end", At(0, 17), true},
        {"Monday after", At(0, 17, 1), false},
        {"Sunday reads the seventh entry", At(6, 12), true},
        {"Sunday before", At(6, 8, 59), false},
        {"a window across midnight matches nothing", At(1, 23), false},
        {"a day off", At(2, 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsWorkingTime(c.at, wa), c.expected);
    }
}

TEST(PathBook, TachoPassReportsMovementStartsAndStops)
{
    // Engine off at the first and last events, with point speeds 0, 2, 30 and 0.
    TBulkEventsStructure bulk = History({{At(0, 10), false}, {At(0, 11)}, {At(0, 12)}, {At(0, 13), false}});
    const double speeds[] = {0, 2, 30, 0};
    for (int i = 0; i < 4; ++i) {
        TCarCoordinates p;
        p.ce_index = i;
        p.r_speed = speeds[i];
        bulk.gps.push_back(p);
    }
    TPrecalculate calc;
    TUserInfo ui;
    // With no listener attached, the pass returns an empty string.
    EXPECT_EQ(calc.CalcForRegeonOnlyTaho(bulk, ui, 1, 3), QString());  // no listener: nothing
    PrecalculateRecorder rec;
    rec.Attach(calc, {QStringLiteral("taho")});
    calc.CalcForRegeonOnlyTaho(bulk, ui, 1, 3);
    // One 'taho' line for each event of the window 1..3, giving its index and then the value the
    // pass sent for it.
    EXPECT_EQ(rec.lines, (QStringList{QStringLiteral("taho 1 2"), QStringLiteral("taho 2 1"),
                                      QStringLiteral("taho 3 2")}));
}

}  // namespace
