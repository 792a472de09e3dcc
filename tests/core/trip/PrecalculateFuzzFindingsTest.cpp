// Faults the trip calculation's fuzz target found, each on the smallest
// history that shows it.
#include "core/trip/Precalculate.h"

#include "tests/support/core/PrecalculateRecorder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr TDateTime kMonday10 = 45418 + 10.0 / 24;

// Events at the given seconds after Monday 10:00 with the engine state given,
// one point each at 42.5 N 23.3 E.
TBulkEventsStructure Events(const std::vector<std::pair<double, bool>>& secondAndEngine)
{
    TBulkEventsStructure bulk;
    for (std::size_t i = 0; i < secondAndEngine.size(); ++i) {
        TBulkSubStructure e;
        e.EngineStatus = secondAndEngine[i].second;
        e.CarEvents.addedDT = kMonday10 + secondAndEngine[i].first / kSecondsPerDay;
        e.CarEvents.generated_by = {evr_Position};
        e.CarEvents.gps.valid = QStringLiteral("A");
        e.CarEvents.r_lat = 42.5;
        e.CarEvents.r_lon = 23.3;
        bulk.bss.push_back(e);
        TCarCoordinates p;
        p.ce_index = static_cast<int>(i);
        p.r_lat = 42.5;
        p.r_lon = 23.3;
        bulk.gps.push_back(p);
    }
    return bulk;
}

TEST(PrecalculateFuzzFindings, TheFastestEventStartsAtTheWindowAsWalkedWhateverWindowWasAsked)
{
    // No event counts a speed, so the indices of the fastest events stay at
    // the window's start: the clamped one, as an in-range call gives it.
    struct Case {
        int Y1, Y2;
        int expected;
    };
    const Case cases[] = {
        {-5, 2, 1},
        {0, 2, 1},
        {2, 3, 2},
        {70000, 70000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.Y1 << ".." << c.Y2);
        TBulkEventsStructure bulk = Events({{0, true}, {10, true}, {20, true}});
        TUserInfo ui;
        ui.max_speed = 200;
        TPrecalculate calc;
        calc.CalcForRegeon(bulk, ui, c.Y1, c.Y2);
        EXPECT_EQ(calc.maxSP_Index, c.expected);
        EXPECT_EQ(calc.maxSPInCity_Index, c.expected);
    }
}

TEST(PrecalculateFuzzFindings, EngineTimeOverDecadesOfADeviceClockSaturatesItsSeconds)
{
    // A device clock that jumps by forty years between records, to the same
    // day of the month: two engine runs of forty years are more seconds than
    // the result fields hold.
    const auto at = [](int year, int second) {
        return (EncodeDateTime(year, 5, 6, 10, 0, second) - kMonday10) * kSecondsPerDay;
    };
    TBulkEventsStructure bulk = Events({{at(2024, 0), false},
                                        {at(2024, 10), true},
                                        {at(2064, 10), false},
                                        {at(2064, 20), true},
                                        {at(2104, 20), false}});
    TUserInfo ui;
    ui.max_speed = 200;
    ui.engine_field = QStringLiteral("calc");
    TPrecalculate calc;
    PrecalculateRecorder rec;
    rec.Attach(calc);
    calc.CalcForRegeon(bulk, ui, 1, 5);
    EXPECT_EQ(calc.engMinutes, std::numeric_limits<int>::max());
    EXPECT_EQ(calc.totalWorkTime_Sec, std::numeric_limits<int>::max());
    EXPECT_EQ(rec.nonFinite, 0);
    ASSERT_FALSE(rec.rows.empty());
    for (const TPBEvents& row : rec.rows) {
        EXPECT_GE(row.engine_time, 0);
        EXPECT_GE(row.total_time, 0);
    }
}

}  // namespace
