#include "core/history/FuelPasses.h"

#include "core/base/Geo.h"
#include "tests/core/history/FuelPassesFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

TUserInfo CanProfile()
{
    TUserInfo p;
    p.HAS_CANBUS = true;
    p.fuel_field = QStringLiteral("cb_tank");
    return p;
}

// A CAN profile under which the readings of a running, standing engine are
// used as they are (no weights), and those of a slowly moving one not at all.
TUserInfo CanLevelProfile()
{
    TUserInfo p = CanProfile();
    p.min_min_speedFuel = 5;
    p.min_speedFuel = 20;
    p.min_Oboroti_FUEL = 0;
    p.max_Oboroti_FUEL = 3000;
    p.min_VaccFuel = 0;
    p.max_VaccFuel = 30;
    p.diff_COUNTER_PLUS = 100;
    p.diff_COUNTER_MINUS = 100;
    p._calc_InFuel_by_time = true;
    return p;
}

struct TCanReading {
    bool canFuel;
    double litres, used;  // cb_tank_liters (and its reading), cb_fuel
    int rpm, temperature;
    double speed;
};

void SetCanReading(THistoryEvent& e, const TCanReading& r)
{
    if (r.canFuel)
        e.generated_by.Include(evr_mk2_CANBUS_FUEL);
    e.cb_tank_liters = r.litres;
    e.cb_tank_liters_org = r.litres;
    e.cb_fuel = r.used;
    e.cb_oboroti_calc = r.rpm;
    e.cb_tmpr_1 = r.temperature;
    e.r_speed = r.speed;
    e.r_acc = 27;
}

// The first valid tank reading stands for the events before it; after it,
// every CAN value of the last valid reading (engine speed and temperature
// included) stands until the next one. IN is the rise of the smoothed tank
// litres since the last valid reading, OUT the litres used since it.
TEST(CanTankPass, LastValidReadingCarriesEveryCanValue)
{
    TBulkEventsStructure bulk = HistoryAt({0, 120, 240, 360, 480, 600, 720});
    const TCanReading readings[] = {
        {false, 0, 0, 700, 70, 0},  {false, 0, 0, 710, 71, 0},      {true, 100, 5000, 1500, 80, 0},
        {false, 0, 0, 800, 85, 10}, {true, 120, 5010, 1600, 81, 0}, {true, 110, 5008, 900, 82, 0},
        {false, 0, 0, 600, 60, 10},
    };
    for (std::size_t i = 0; i < bulk.bss.size(); ++i)
        SetCanReading(bulk.bss[i].CarEvents, readings[i]);

    FuelPasses(bulk, CanLevelProfile());

    const int rpm[] = {1500, 1500, 1500, 1500, 1600, 900, 900};
    const int temperature[] = {80, 80, 80, 80, 81, 82, 82};
    const double litres[] = {100, 100, 100, 100, 120, 110, 110};
    const double used[] = {5000, 5000, 5000, 5000, 5010, 5008, 5008};
    const double in[] = {0, 0, 0, 0, 20, 0, 0};
    const double out[] = {0, 0, 0, 0, 10, -2, 0};
    for (std::size_t i = 0; i < bulk.bss.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        const THistoryEvent& e = bulk.bss[i].CarEvents;
        EXPECT_EQ(e.cb_oboroti_calc, rpm[i]);
        EXPECT_EQ(e.cb_tmpr_1, temperature[i]);
        EXPECT_EQ(e.cb_tank_liters, litres[i]);
        EXPECT_EQ(e.cb_fuel, used[i]);
        EXPECT_EQ(e.cb_fuel_IN, in[i]);
        EXPECT_EQ(e.cb_fuel_OUT, out[i]);
    }
}

// Which CAN value is the level the profile says; the profile's default
// "tank" names neither, so no reading is valid under it.
TEST(CanTankPass, ValidReadingFollowsTheProfilesFuelField)
{
    struct Case {
        const char* fuelField;
        bool canFuel;
        double litres, used;
        bool valid;
    };
    const Case cases[] = {
        {"cb_tank", true, 50, 0, true},   {"cb_fuel", true, 0, 300, true},
        {"cb_tank", true, 0, 300, false}, {"cb_fuel", true, 50, 0, false},
        {"tank", true, 50, 300, false},   {"cb_tank", false, 50, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fuelField << (c.canFuel ? " CAN fuel " : " ")
                                        << c.litres << " l, " << c.used << " used");
        TBulkEventsStructure bulk = HistoryAt({0, 120});
        SetCanReading(bulk.bss[0].CarEvents, {c.canFuel, c.litres, c.used, 1500, 80, 0});
        SetCanReading(bulk.bss[1].CarEvents, {false, 0, 0, 800, 60, 0});
        bulk.bss[0].EngineStatus = bulk.bss[1].EngineStatus = false;
        TUserInfo profile = CanProfile();
        profile.fuel_field = QString::fromLatin1(c.fuelField);

        FuelPasses(bulk, profile);

        EXPECT_EQ(bulk.bss[1].CarEvents.cb_oboroti_calc, c.valid ? 1500 : 800);
    }
}

// A tank reading of 0 litres is not valid as it comes, but the smoothing
// gives it the level of the seed; the walk after the smoothing then meets a
// valid reading with none before it and compares it with itself.
TEST(CanTankPass, ReadingMadeValidBySmoothingComparesWithItself)
{
    TBulkEventsStructure bulk = HistoryAt({0, 120, 240});
    SetCanReading(bulk.bss[0].CarEvents, {false, 0, 0, 800, 60, 10});
    SetCanReading(bulk.bss[1].CarEvents, {true, 0, 7, 1500, 80, 0});
    bulk.bss[1].CarEvents.cb_tank_liters_org = 100;
    SetCanReading(bulk.bss[2].CarEvents, {false, 0, 0, 600, 60, 10});

    FuelPasses(bulk, CanLevelProfile());

    const THistoryEvent& e = bulk.bss[1].CarEvents;
    EXPECT_EQ(e.cb_tank_liters, 100);  // (0 + 100) / 2 raised to 100
    EXPECT_EQ(e.cb_fuel_IN, 0);
    EXPECT_EQ(e.cb_fuel_OUT, 0);
    EXPECT_EQ(bulk.bss[2].CarEvents.cb_oboroti_calc, 1500);
}

// From each CAN odometer reading the odometer counts on with the track
// distance (plus the profile's 10 %, only while the engine of the later event
// runs) and the engine hours with the gaps after running events; before the
// first reading both count back from it.
TEST(CanTankPass, OdometerAndEngineHoursCountFromEachCanOdometerReading)
{
    TBulkEventsStructure bulk = HistoryAt({0, 60, 120, 180, 240, 300, 360, 420, 480});
    for (std::size_t i = 0; i < bulk.bss.size(); ++i) {
        bulk.bss[i].CarEvents.r_lat = 42 + 0.01 * static_cast<double>(i);
        bulk.bss[i].CarEvents.r_lon = 23;
    }
    bulk.bss[2].EngineStatus = false;
    for (auto [i, km, hours] : {std::tuple{5, 1000.0, 500.0}, std::tuple{7, 2000.0, 600.0}}) {
        THistoryEvent& e = bulk.bss[i].CarEvents;
        e.generated_by.Include(evr_mk2_CANBUS_KILOMETERS);
        e.cb_kmmeter = km;
        e.cb_total_time = hours;
    }
    TUserInfo profile = CanProfile();
    profile._path_km_constant = 10;
    profile.distance_calc_when_engine_on = true;

    FuelPasses(bulk, profile);

    // Segment i runs from event i - 1 to event i.
    const auto seg = [&bulk](int i) {
        const THistoryEvent& a = bulk.bss[i - 1].CarEvents;
        const THistoryEvent& b = bulk.bss[i].CarEvents;
        return DistanceKm(a.r_lat, a.r_lon, b.r_lat, b.r_lon) * 1.1;
    };
    const double back4 = seg(5);
    const double back3 = back4 + seg(4);
    const double back2 = back3 + seg(3);
    const double back1 = back2;  // event 2's engine is off: segment 2 counts nothing
    const double back0 = back1 + seg(1);
    const double km[] = {1000 - back0, 1000 - back1,  1000 - back2, 1000 - back3, 1000 - back4,
                         1000,         1000 + seg(6), 2000,         2000 + seg(8)};
    // Back from event 5, the gaps after events 4, 3, (not 2), 1, 0.
    const double hours[] = {500 - 240.0 / 3600, 500 - 180.0 / 3600,
                            500 - 120.0 / 3600, 500 - 120.0 / 3600,
                            500 - 60.0 / 3600,  500,
                            500 + 60.0 / 3600,  600,
                            600 + 60.0 / 3600};
    for (std::size_t i = 0; i < bulk.bss.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        EXPECT_DOUBLE_EQ(bulk.bss[i].CarEvents.cb_kmmeter, km[i]);
        EXPECT_DOUBLE_EQ(bulk.bss[i].CarEvents.cb_total_time, hours[i]);
    }
    EXPECT_GT(seg(4), 1);  // the positions really are apart
}

}  // namespace
