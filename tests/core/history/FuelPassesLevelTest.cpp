#include "core/history/FuelPasses.h"

#include "tests/core/history/FuelPassesFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A profile under which every reading of a running, standing engine is used:
// no weights, no seed readings, no trend restarts.
TUserInfo LevelProfile()
{
    TUserInfo p;
    p._fuel_type = 1;
    p.min_speedFuel = 20;
    p.min_min_speedFuel = 20;
    p.min_Oboroti_FUEL = 0;
    p.max_Oboroti_FUEL = 5000;
    p.min_VaccFuel = 0;
    p.max_VaccFuel = 40;
    p.diff_COUNTER_PLUS = 100;
    p.diff_COUNTER_MINUS = 100;
    p._calc_InFuel_by_time = true;
    return p;
}

void SetReadings(TBulkEventsStructure& bulk, const std::vector<double>& readings)
{
    for (std::size_t i = 0; i < readings.size(); ++i)
        bulk.bss[i].CarEvents.r_fuel_org = readings[i];
}

std::vector<double> Levels(const TBulkEventsStructure& bulk)
{
    std::vector<double> out;
    for (const TBulkSubStructure& entry : bulk.bss)
        out.push_back(entry.CarEvents.r_fuel);
    return out;
}

void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(actual[i], expected[i]) << "entry " << i;
}

// The start fuel stands for every entry up to the first usable reading, and it
// is not a fresh start: the trend counters, which would restart the average
// within the work time of the engine start at event 0, stay still.
TEST(FuelLevelSmoothing, StartFuelFillsEveryEntryUpToTheFirstUsableReading)
{
    TBulkEventsStructure bulk = HistoryAt({0, 60, 120, 180, 240, 300, 360, 420, 480});
    bulk.startFUEL = 50;
    SetReadings(bulk, {40, 40, 40, 40, 40, 40, 40, 60, 70});
    for (int i = 0; i < 7; ++i)
        bulk.bss[i].CarEvents.r_speed = 20;  // inside the band: not used
    TUserInfo profile = LevelProfile();
    profile.av_sumFACTOR = 3;
    profile.fast_sumFACTOR = 1;
    profile.fast_counters_worktime = 10;
    profile.diff_COUNTER_PLUS = 0;

    FuelPasses(bulk, profile);

    // Event 8: 70 enters the slow average as 1.25 x 50 = 62.5:
    // (50 x 3 + 62.5) / 4 = 53.125; the fast one (50 + 70) / 2 = 60. Had the
    // counters run, both rising would have restarted it at the mean of
    // events 4..8, 50.
    ExpectValues(Levels(bulk), {50, 50, 50, 50, 50, 50, 50, 50, 53.125});
    std::vector<double> fast;
    for (const TBulkSubStructure& entry : bulk.bss)
        fast.push_back(entry.CarEvents.r_fuel_smallAv);
    ExpectValues(fast, {0, 0, 0, 0, 0, 0, 0, 50, 60});
}

// Without a start fuel the seed is a running mean that counts the initial 0
// as one more reading and is raised to any reading above it; once more than
// av_sumBeginFACTOR readings are in, every entry so far gets it. A plain mean
// of 100, 90, 110, 100 would be 100.
TEST(FuelLevelSmoothing, SeedIsARunningMeanRaisedToHigherReadings)
{
    struct Case {
        const char* name;
        double begin;  // av_sumBeginFACTOR
        std::size_t events;
        std::vector<double> level;
        std::vector<double> fast;
    };
    const Case cases[] = {
        {"first reading: (0 + 100) / 2 raised to 100", 3, 1, {100}, {50}},
        {"second: (100 x 2 + 90) / 3", 3, 2, {100, 290.0 / 3}, {50, 190.0 / 3}},
        {"third: (290 + 110) / 4 = 100, raised to 110",
         3,
         3,
         {100, 290.0 / 3, 110},
         {50, 190.0 / 3, 75}},
        {"fourth: (110 x 4 + 100) / 5 = 108 fills entries 0..3",
         3,
         4,
         {108, 108, 108, 108},
         {50, 190.0 / 3, 75, 80}},
        {"2.5 rounds half to even to 2: three readings seed",
         2.5,
         3,
         {110, 110, 110},
         {50, 190.0 / 3, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk = HistoryAt({0, 120, 240, 360});
        SetReadings(bulk, {100, 90, 110, 100});
        bulk.bss.resize(c.events);
        TUserInfo profile = LevelProfile();
        profile.av_sumBeginFACTOR = c.begin;

        FuelPasses(bulk, profile);

        ExpectValues(Levels(bulk), c.level);
        std::vector<double> fast;
        for (const TBulkSubStructure& entry : bulk.bss)
            fast.push_back(entry.CarEvents.r_fuel_smallAv);
        ExpectValues(fast, c.fast);
    }
}

// The slow average takes a reading only within 0.8..1.25 times itself; the
// fast one takes it as it is. Weights are rounded half to even, and a
// negative weight counts as 0 rather than dividing by zero (weight -1) or
// turning the average around.
TEST(FuelLevelSmoothing, SlowAverageTakesTheReadingWithinItsBandTheFastOneAsItIs)
{
    struct Case {
        const char* name;
        double slowWeight, fastWeight, reading;
        double slow, fast;
    };
    const Case cases[] = {
        {"no weight: 200 enters as 125", 0, 0, 200, 125, 200},
        {"no weight: 50 enters as 80", 0, 0, 50, 80, 50},
        {"weights 3 and 1", 3, 1, 200, 106.25, 150},
        {"2.5 and 0.5 round to 2 and 0", 2.5, 0.5, 200, 325.0 / 3, 200},
        {"3.5 and 1.5 round to 4 and 2", 3.5, 1.5, 200, 105, 400.0 / 3},
        {"weights -1 count as 0", -1, -1, 200, 125, 200},
        {"-0.6 rounds to -1, -3: both count as 0", -0.6, -3, 200, 125, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk = HistoryAt({0, 120});
        bulk.startFUEL = 100;
        SetReadings(bulk, {100, c.reading});
        TUserInfo profile = LevelProfile();
        profile.av_sumFACTOR = c.slowWeight;
        profile.fast_sumFACTOR = c.fastWeight;

        FuelPasses(bulk, profile);

        const THistoryEvent& e = bulk.bss[1].CarEvents;
        ASSERT_TRUE(std::isfinite(e.r_fuel) && std::isfinite(e.r_fuel_smallAv));
        EXPECT_DOUBLE_EQ(e.r_fuel, c.slow);
        EXPECT_DOUBLE_EQ(e.r_fuel_smallAv, c.fast);
        EXPECT_EQ(e.r_fuel_org, c.reading);
    }
}

// Readings sway around an engine start or stop: an event with such a reason
// and the events of the following 60 whole seconds are not used.
TEST(FuelLevelSmoothing, ReadingsAreUsedOnlyMoreThanAMinuteAfterAnEngineChange)
{
    struct Case {
        const char* name;
        TLogReason reason;
        bool engineAtChange;
        int gap;
        bool reasonOnReading;
        bool used;
    };
    const Case cases[] = {
        {"engine start, 60 s", evr_stat_EngineStart, true, 60, false, false},
        {"engine start, 61 s", evr_stat_EngineStart, true, 61, false, true},
        {"engine stop, 60 s", evr_stat_EngineStop, true, 60, false, false},
        {"engine stop, 61 s", evr_stat_EngineStop, true, 61, false, true},
        {"decided start, 60 s", evr_stat_MyEngineStart, true, 60, false, false},
        {"decided start, 61 s", evr_stat_MyEngineStart, true, 61, false, true},
        {"decided stop, 60 s", evr_stat_MyEngineStop, true, 60, false, false},
        {"decided stop, 61 s", evr_stat_MyEngineStop, true, 61, false, true},
        {"a change on an event whose engine is off counts", evr_stat_EngineStart, false, 60, false,
         false},
        {"the reading's own change", evr_stat_EngineStart, true, 3600, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk = HistoryAt({0, c.gap});
        SetReadings(bulk, {70, 70});
        bulk.bss[0].EngineStatus = c.engineAtChange;
        bulk.bss[0].CarEvents.generated_by.Include(c.reason);
        if (c.reasonOnReading)
            bulk.bss[1].CarEvents.generated_by.Include(c.reason);

        FuelPasses(bulk, LevelProfile());

        // The first used reading seeds the level (0 + 70) / 2 raised to 70.
        EXPECT_EQ(bulk.bss[1].CarEvents.r_fuel, c.used ? 70 : 0);
    }
}

TEST(FuelLevelSmoothing, ReadingsOutsideTheProfilesBandsAreNotUsed)
{
    struct Case {
        const char* name;
        double speed = 0;
        double minMinSpeed = 20, minSpeed = 20;
        int rpm = 1000;
        double acc = 27;
        bool engine = true;
        bool used = true;
    };
    const Case cases[] = {
        {.name = "19.9 km/h, band 20..20", .speed = 19.9},
        {.name = "20 km/h, band 20..20", .speed = 20, .used = false},
        {.name = "20.1 km/h, band 20..20", .speed = 20.1},
        {.name = "9.9 km/h, band 10..30", .speed = 9.9, .minMinSpeed = 10, .minSpeed = 30},
        {.name = "10 km/h, band 10..30",
         .speed = 10,
         .minMinSpeed = 10,
         .minSpeed = 30,
         .used = false},
        {.name = "30 km/h, band 10..30",
         .speed = 30,
         .minMinSpeed = 10,
         .minSpeed = 30,
         .used = false},
        {.name = "30.1 km/h, band 10..30", .speed = 30.1, .minMinSpeed = 10, .minSpeed = 30},
        {.name = "band 10.5..29.5 rounds to 10..30: 10.2",
         .speed = 10.2,
         .minMinSpeed = 10.5,
         .minSpeed = 29.5,
         .used = false},
        {.name = "band 10.5..29.5 rounds to 10..30: 29.9",
         .speed = 29.9,
         .minMinSpeed = 10.5,
         .minSpeed = 29.5,
         .used = false},
        {.name = "499 rpm", .rpm = 499, .used = false},
        {.name = "500 rpm", .rpm = 500},
        {.name = "3000 rpm", .rpm = 3000},
        {.name = "3001 rpm", .rpm = 3001, .used = false},
        {.name = "23.9 V", .acc = 23.9, .used = false},
        {.name = "24 V", .acc = 24},
        {.name = "29 V", .acc = 29},
        {.name = "29.1 V", .acc = 29.1, .used = false},
        {.name = "engine off", .engine = false, .used = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk = HistoryAt({0});
        THistoryEvent& e = bulk.bss[0].CarEvents;
        e.r_fuel_org = 70;
        e.r_speed = c.speed;
        e.cb_oboroti_calc = c.rpm;
        e.r_acc = c.acc;
        bulk.bss[0].EngineStatus = c.engine;
        TUserInfo profile = LevelProfile();
        profile.min_min_speedFuel = c.minMinSpeed;
        profile.min_speedFuel = c.minSpeed;
        profile.min_Oboroti_FUEL = 500;
        profile.max_Oboroti_FUEL = 3000;
        profile.min_VaccFuel = 24;
        profile.max_VaccFuel = 29;

        FuelPasses(bulk, profile);

        EXPECT_EQ(e.r_fuel, c.used ? 70 : 0);
    }
}

// When both averages keep moving the same way the level really changed (a
// refuel, a drain): after more than diff_COUNTER_PLUS rising (or
// diff_COUNTER_MINUS falling) steps the slow average restarts at the mean of
// the last five readings. The counters run within the work time of the last
// engine start and are not reset by a restart, so it repeats.
TEST(FuelLevelSmoothing, SteadyTrendRestartsTheSlowAverage)
{
    struct Case {
        const char* name;
        std::vector<double> readings;
        int worktime;  // fast_counters_worktime, minutes
        bool byTime;   // _calc_InFuel_by_time
        int doorAt;    // event with a door reason, -1 none
        std::vector<double> level;
    };
    const std::vector<double> rising = {100, 100, 110, 120, 130, 140};
    const std::vector<double> falling = {100, 100, 90, 80, 70, 60};
    const Case cases[] = {
        // e3: up 2 > 1, mean of e0..e3 = 107.5; e4 again: mean e0..e4 = 112;
        // e5: mean e1..e5 = 120.
        {"rising", rising, 30, true, -1, {100, 100, 105, 107.5, 112, 120}},
        // The door resets the counters at e4: (107.5 + 130) / 2, no restart.
        {"a door resets the counters", rising, 30, true, 4, {100, 100, 105, 107.5, 118.75, 120}},
        {"outside the work time", rising, 0, true, -1, {100, 100, 105, 112.5, 121.25, 130.625}},
        {"counters always run when not by time",
         rising,
         0,
         false,
         -1,
         {100, 100, 105, 107.5, 112, 120}},
        // e4: down 2 > 1, mean of e0..e4 = 88; e5: 60 enters as 70.4, then
        // the mean of e1..e5 = 80.
        {"falling", falling, 30, true, -1, {100, 100, 95, 87.5, 88, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk = HistoryAt({0, 120, 240, 360, 480, 600});
        SetReadings(bulk, c.readings);
        bulk.bss[0].CarEvents.generated_by.Include(evr_stat_MyEngineStart);
        if (c.doorAt >= 0)
            bulk.bss[c.doorAt].CarEvents.generated_by.Include(evr_arm_Door);
        TUserInfo profile = LevelProfile();
        profile.av_sumFACTOR = 1;
        profile.diff_COUNTER_PLUS = 1;
        profile.diff_COUNTER_MINUS = 1;
        profile.fast_counters_worktime = c.worktime;
        profile._calc_InFuel_by_time = c.byTime;

        FuelPasses(bulk, profile);

        ExpectValues(Levels(bulk), c.level);
    }
}

// The reading written back is the one the averages used: corrected to 16
// degrees C by the fuel's thermometer (slot 1 for the analog level, slot 2
// for the second analog input), then scaled by the standing or moving factor
// while the engine runs.
TEST(FuelLevelSmoothing, ReadingIsCorrectedByTemperatureAndSpeedFactors)
{
    TBulkEventsStructure bulk = HistoryAt({0, 120, 240});
    for (TBulkSubStructure& entry : bulk.bss) {
        entry.CarEvents.r_fuel_org = 100;
        entry.CarEvents.r_fuel_org_AN2 = 100;
        entry.CarEvents.termometer = {26, 6, 0, 0};
    }
    bulk.bss[1].CarEvents.r_speed = 50;
    bulk.bss[2].EngineStatus = false;
    TUserInfo profile = LevelProfile();
    profile.analog2_type = 1;
    profile.HAS_GPS = true;
    profile.has_fuel_temperature_correction = true;
    profile.has_temperature_sensor = true;
    profile._fuel_inplace_factor = 1.1;
    profile._fuel_movement_factor = 0.9;

    FuelPasses(bulk, profile);

    // Slot 1: (16 - 26) x 3 / 1000 + 1 = 0.97; slot 2: (16 - 6) x 3 / 1000 + 1 = 1.03.
    ExpectValues({bulk.bss[0].CarEvents.r_fuel_org, bulk.bss[1].CarEvents.r_fuel_org,
                  bulk.bss[2].CarEvents.r_fuel_org},
                 {97 * 1.1, 97 * 0.9, 97});
    ExpectValues({bulk.bss[0].CarEvents.r_fuel_org_AN2, bulk.bss[1].CarEvents.r_fuel_org_AN2,
                  bulk.bss[2].CarEvents.r_fuel_org_AN2},
                 {103 * 1.1, 103 * 0.9, 103});

    // Without a thermometer there is no correction.
    TBulkEventsStructure plain = HistoryAt({0});
    plain.bss[0].CarEvents.r_fuel_org = 100;
    plain.bss[0].CarEvents.termometer = {26, 6, 0, 0};
    profile.has_temperature_sensor = false;
    FuelPasses(plain, profile);
    EXPECT_DOUBLE_EQ(plain.bss[0].CarEvents.r_fuel_org, 110);
}

// Packed points are passed over: their entries keep what they had, except
// that a seed fills every entry before it.
TEST(FuelLevelSmoothing, PackedPointsKeepTheirEntries)
{
    TBulkEventsStructure bulk = HistoryAt({0, 120, 240, 360});
    SetReadings(bulk, {1000, 100, 1000, 100});
    for (int i : {0, 2}) {
        bulk.bss[i].CarEvents.r_fuel = 7;
        bulk.bss[i].CarEvents.r_fuel_smallAv = 9;
    }
    bulk.bss[0].CarEvents.generated_by.Include(evr_Compressed);
    bulk.bss[2].CarEvents.generated_by.Include(evr_CompressedBEG);
    TUserInfo profile = LevelProfile();
    profile.HAS_GPS = true;
    profile._fuel_inplace_factor = 2;

    FuelPasses(bulk, profile);

    // e1 seeds: (0 + 200) / 2 raised to 200, filling e0; e3 takes 200.
    ExpectValues(Levels(bulk), {200, 200, 7, 200});
    EXPECT_EQ(bulk.bss[2].CarEvents.r_fuel_smallAv, 9);
    EXPECT_EQ(bulk.bss[0].CarEvents.r_fuel_org, 1000);
    EXPECT_EQ(bulk.bss[2].CarEvents.r_fuel_org, 1000);
    EXPECT_EQ(bulk.bss[3].CarEvents.r_fuel_org, 200);
}

TEST(FuelPasses, SmoothOnlyTheSourcesTheProfileNames)
{
    struct Case {
        int fuelType;
        int analog2Type;
        double level, level2;
    };
    // -1 stands for "left as it was".
    const Case cases[] = {
        {0, 0, -1, -1}, {1, 0, 70, -1}, {2, 1, -1, 70}, {3, 1, 70, 70}, {0, 2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fuel type " << c.fuelType << ", analog 2 type " << c.analog2Type);
        TBulkEventsStructure bulk = HistoryAt({0});
        THistoryEvent& e = bulk.bss[0].CarEvents;
        e.r_fuel = -1;
        e.r_fuel_AN2 = -1;
        e.r_fuel_org = 70;
        e.r_fuel_org_AN2 = 70;
        TUserInfo profile = LevelProfile();
        profile._fuel_type = c.fuelType;
        profile.analog2_type = c.analog2Type;

        FuelPasses(bulk, profile);

        EXPECT_EQ(e.r_fuel, c.level);
        EXPECT_EQ(e.r_fuel_AN2, c.level2);
    }
}

TEST(FuelPasses, EmptyHistoryIsLeftEmpty)
{
    TBulkEventsStructure bulk;
    bulk.startFUEL = 50;
    TUserInfo profile = LevelProfile();
    profile.analog2_type = 1;
    profile.HAS_DEBITOMER = true;
    profile.HAS_CANBUS = true;
    FuelPasses(bulk, profile);
    EXPECT_TRUE(bulk.bss.empty());
}

}  // namespace
