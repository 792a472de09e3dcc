/*
 * Tests TPrecalculate::CalcForRegeon on small tracks built by Track: one step faster than the
 * profile allows, and windows with no points, points only before the window, or a single event. A
 * PrecalculateRecorder attached to each calculator collects the emitted lines, filtered by prefix
 * when one is given, and its nonFinite count is expected to stay 0.
 */
#include "core/trip/Precalculate.h"

#include "tests/support/core/PrecalculateRecorder.h"

#include <gtest/gtest.h>

namespace {

// A TDateTime day count plus ten hours as a fraction of a day.
constexpr TDateTime kMondayAtTen = 45418 + 10.0 / 24;

// Each pair is a latitude and the seconds after kMondayAtTen; event i and gps point i share index
// i through ce_index, and longitude is fixed at 23.3.
TBulkEventsStructure Track(const std::vector<std::pair<double, int>>& latAndSecond)
{
    TBulkEventsStructure bulk;
    for (std::size_t i = 0; i < latAndSecond.size(); ++i) {
        TBulkSubStructure e;
        e.EngineStatus = true;
        e.CarEvents.addedDT = kMondayAtTen + latAndSecond[i].second / kSecondsPerDay;
        e.CarEvents.generated_by = {evr_Position};
        e.CarEvents.gps.valid = QStringLiteral("A");
        e.CarEvents.r_lat = latAndSecond[i].first;
        e.CarEvents.r_lon = 23.3;
        e.CarEvents.added = QStringLiteral("06-05-2024 10:00:%1").arg(latAndSecond[i].second, 2, 10, QLatin1Char('0'));
        bulk.bss.push_back(e);
        TCarCoordinates p;
        p.ce_index = static_cast<int>(i);
        p.r_lat = e.CarEvents.r_lat;
        p.r_lon = 23.3;
        bulk.gps.push_back(p);
    }
    return bulk;
}

TEST(Precalculate, AJumpFasterThanTheProfileAllowsIsOneGpsProblemAndCountsOnlyAsWrongDistance)
{
    // 0.0045 degrees of latitude is 0.50 km, two seconds apart.
    TBulkEventsStructure bulk = Track({{42.5, 0}, {42.5, 10}, {42.5045, 12}});
    TUserInfo ui;
    // The step 1 -> 2 covers 0.50 km in 2 s, 0.25 km per second, five times max_speed_per_sec, so
    // it goes to wrDistSum instead of DistSum and point 2 gets no path.
    ui.max_speed = 200;
    ui.max_speed_per_sec = 0.05;
    TPrecalculate calc;
    PrecalculateRecorder rec;
    rec.Attach(calc, {QStringLiteral("problem")});
    calc.CalcForRegeon(bulk, ui, 1, 2);
    EXPECT_EQ(rec.lines, (QStringList{QStringLiteral(
                             "problem 2 2 Грешни координати от GPS, изминати 0.50 km за  2 секунди")}));
    EXPECT_EQ(calc.DistSum, 0);
    EXPECT_NEAR(calc.wrDistSum, 0.5, 0.01);
    EXPECT_EQ(bulk.gps[2].r_path_km, 0);
}

TEST(Precalculate, WindowsWithoutPointsOrEventsGiveZeroTotalsAndNoNonFiniteValue)
{
    TUserInfo ui;
    ui.HAS_GPS = true;
    ui.path_field = QStringLiteral("gps");
    ui.engine_field = QStringLiteral("calc");
    struct Case {
        const char* name;
        TBulkEventsStructure bulk;
        int Y1, Y2;
    };
    TBulkEventsStructure noPoints = Track({{42.5, 0}, {42.5, 10}});
    noPoints.gps.clear();
    TBulkEventsStructure pointsBefore = Track({{42.5, 0}, {42.5, 10}, {42.5, 20}});
    // Keeps only the point of event 0, which lies before the window starting at 2.
    pointsBefore.gps.resize(1);
    std::vector<Case> cases;
    // Y2 below Y1 gives an empty window.
    cases.push_back({"an empty history", TBulkEventsStructure{}, 1, 0});
    cases.push_back({"no coordinates", noPoints, 1, 2});
    cases.push_back({"points only before the window", pointsBefore, 2, 3});
    cases.push_back({"one event", Track({{42.5, 0}, {42.6, 10}}), 1, 1});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPrecalculate calc;
        PrecalculateRecorder rec;
        rec.Attach(calc);
        calc.CalcForRegeon(c.bulk, ui, c.Y1, c.Y2);
        EXPECT_EQ(rec.nonFinite, 0);
        EXPECT_EQ(calc.DistSum, 0);
        EXPECT_EQ(calc.minSP, 0);
        EXPECT_EQ(calc.maxSP, 0);
        EXPECT_EQ(calc.aveSP, 0);
        EXPECT_EQ(calc.fuelOut100km, 0);
        // Event lines may appear only in the single-event case.
        EXPECT_TRUE(rec.Starting(QStringLiteral("event")).isEmpty() || c.Y1 == c.Y2);
    }
}

}  // namespace
