/*
 * Tests how record lines become an interpreted history through InterpretEvents: one bss entry per
 * accepted event and one gps point per event or packed point. The tests cover the start-fuel
 * trailer, engine state from the accumulator voltage, the ten-minute timer rule and the log it
 * writes, rejection by speed, temperature and voltage, temperature gap filling, the texts an event
 * drops, CAN tank percent, GPS correction and driver names. The HistoryTest fixture runs each
 * interpretation in a scratch current folder, so Log() reads the log that call wrote, and it
 * restores the GPS-correction switch afterwards. Events() builds histories by hand for the later
 * passes: InPlaceIgnitionOff, FlagEngineChanges and CarryCompressedValues. The plausibility,
 * driver lookup and category helpers are tested directly.
 */
#include "tests/core/history/HistoryInterpretationHarness.h"

#include "core/records/DeviceRecordParser.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <tuple>
#include <vector>

namespace {

using namespace history_test;

class HistoryInterpretation : public HistoryTest {};

TEST_F(HistoryInterpretation, StartFuelComesFromTheLastLine)
{
    struct Case {
        const char* name;
        QString last;
        double startFuel;
    };
    // Only the number after the first '=' of the last line counts, and it ends at a tab. "a=b=4"
    // leaves "b=4", which is unreadable, so the start fuel is 0; a line without '=' or a record
    // line also gives 0.
    const Case cases[] = {
        {"trailer", QStringLiteral("start_fuel=123.5"), 123.5},
        {"first field of several", QStringLiteral("x=123.5\ty=7"), 123.5},
        {"text after the first =", QStringLiteral("a=b=4"), 0},
        {"unreadable", QStringLiteral("fuel=full"), 0},
        {"no =", QStringLiteral("55"), 0},
        {"a record", Record(0).Text(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record always comes first, so the tested text is always the last line.
        const TBulkEventsStructure bulk = Interpret({Record(0).Text(), c.last}, Profile());
        EXPECT_EQ(bulk.startFUEL, c.startFuel);
    }
}

TEST_F(HistoryInterpretation, EmptyHistoryGivesEmptyListsAndNoStartFuel)
{
    TBulkEventsStructure bulk;
    // The values set beforehand show that the interpretation resets the structure even when there
    // are no lines.
    bulk.startFUEL = 9;
    bulk.bss.resize(2);
    bulk.gps.resize(3);
    InterpretEvents(1, Profile(), bulk, {}, true);
    EXPECT_EQ(bulk.startFUEL, 0);
    EXPECT_TRUE(bulk.bss.empty());
    EXPECT_TRUE(bulk.gps.empty());
}

TEST_F(HistoryInterpretation, EngineStateFollowsTheAccumulatorWithHysteresis)
{
    // ACC_FACTOR 0.1, ENGINE_MIN 13.2, ENGINE_HIS 12.9; the ignition adds
    // 0.7 V when on and 1.4 V when off. Main type 100 keeps the timer rule out.
    struct Step {
        int accumulator;
        int inputs;
        bool engine;
    };
    struct Case {
        const char* name;
        TUserInfo profile;
        std::vector<Step> steps;
    };
    const TUserInfo plain = Profile({{pt_main_type, "100"}});
    // Worked volts: accumulator 123 x 0.1 + 0.7 = 13.0 V, which is undecided; 122 gives 12.9 V,
    // off; 125 gives 13.2 V, on. With the ignition off, 131 gives 13.1 + 1.4 = 14.5 V. In the
    // second case, 131 with the ignition on is 13.8 V, so the decision is on and the first event
    // is back-filled off.
    const Case cases[] = {
        // 13.0 V lies between the thresholds: undecided until the fourth
        // event, whose state the earlier events get the opposite of.
        {"back-filled with the opposite of the first decision",
         plain,
         {{123, kIgnitionOn, true},
          {123, kIgnitionOn, true},
          {123, kIgnitionOn, true},
          {122, kIgnitionOn, false},  // 12.9 V: off
          {123, kIgnitionOn, false},  // kept
          {125, kIgnitionOn, true},   // 13.2 V: on
          {123, kIgnitionOn, true},   // kept
          {122, kIgnitionOn, false}}},
        {"first decision on", plain, {{123, kIgnitionOn, false}, {131, kIgnitionOn, true}}},
        {"ign_calc: no ignition is engine off, and the state stays off",
         Profile({{pt_main_type, "100"}, {pt_ign_calc, "1"}}),
         {{131, kIgnitionOn, true},
          {131, kIgnitionOff, false},  // 14.5 V, but no ignition
          {123, kIgnitionOn, false}}},
        {"ign_On_eng_On: the ignition alone",
         Profile({{pt_main_type, "100"}, {pt_ign_On_eng_On, "YES"}}),
         {{100, kIgnitionOn, true}, {131, kIgnitionOff, false}, {100, kIgnitionOn, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        // Each step is one timer record, ten seconds after the last. Only its accumulator byte and
        // inputs byte change.
        for (size_t i = 0; i < c.steps.size(); ++i)
            lines << Record(static_cast<int>(i) * 10)
                         .Accumulator(c.steps[i].accumulator)
                         .Inputs(c.steps[i].inputs)
                         .Text();
        const TBulkEventsStructure bulk = Interpret(lines, c.profile);
        ASSERT_EQ(bulk.bss.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(bulk.bss[i].EngineStatus, c.steps[i].engine) << "event " << i;
    }
}

TEST_F(HistoryInterpretation, TimerRuleClearsStatesAfterTenMinutesWithoutTimerRecord)
{
    struct Expected {
        bool engine;
        bool dig1Status;
        bool ign;
    };
    struct Case {
        const char* name;
        QStringList lines;
        QByteArray log;
        std::vector<Expected> events;
    };
    // A position record: no timer reason.
    const auto position = [](int seconds) { return Record(seconds).Reason(kReasonPosition); };
    // The expected log text is compared byte for byte, CR LF included, with one line per clearing.
    // An empty text means the log was written but stayed empty.
    const Case cases[] = {
        // The first record is measured against the zero date and cleared;
        // the second comes 11 minutes after the timer record and clears
        // both, but keeps its own inputs, which are stored after the clearing.
        {"timer record, then eleven minutes of silence",
         {Record(0).Text(), position(660).Text()},
         "0..0\r\n1..0\r\n",
         {{false, false, false}, {false, true, true}}},
        {"timer records every ten seconds: only the first is cleared",
         {Record(0).Text(), Record(10).Text(), Record(20).Text()},
         "0..0\r\n",
         {{false, true, true}, {true, true, true}, {true, true, true}}},
        {"exactly ten minutes is not more than ten minutes",
         {Record(0).Text(), position(600).Text()},
         "0..0\r\n",
         {{false, true, true}, {true, true, true}}},
        {"a history without timer records clears back to the first event every time",
         {position(0).Text(), position(10).Text(), position(20).Text()},
         "0..0\r\n1..0\r\n2..0\r\n",
         {{false, false, false}, {false, false, false}, {false, true, true}}},
        // Records 0 and 1 are undecided (13.0 V); record 2 decides "off" and
        // back-fills them "on", which its own clearing takes back.
        {"a late first decision is cleared again",
         {position(0).Accumulator(123).Text(), position(10).Accumulator(123).Text(),
          position(20).Accumulator(122).Text(), position(30).Text()},
         "0..0\r\n1..0\r\n2..0\r\n3..0\r\n",
         {{false, false, false},
          {false, false, false},
          {false, false, false},
          {false, true, true}}},
        // An ignition status record suppresses the rule until the next timer record.
        {"ignition reason suppresses the rule",
         {Record(0).Reason(0x08).Type(0x04).Text(), position(700).Text(), position(1400).Text()},
         "",
         {{true, true, true}, {true, true, true}, {true, true, true}}},
        {"the next timer record ends the suppression",
         {Record(0).Reason(0x08).Type(0x04).Text(), Record(700).Text(), position(1400).Text()},
         "2..1\r\n",
         {{true, true, true}, {false, false, false}, {false, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs a new interpretation, which rewrites the log, so Log() shows only this
        // case's clearings.
        const TBulkEventsStructure bulk = Interpret(c.lines, Profile());
        EXPECT_EQ(Log(), c.log);
        ASSERT_EQ(bulk.bss.size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE(i);
            const TBulkSubStructure& e = bulk.bss[i];
            EXPECT_EQ(e.EngineStatus, c.events[i].engine);
            EXPECT_EQ(e.Dig1Status, c.events[i].dig1Status);
            // The cleared input state must agree in the entry's Dig1Status and in its event's
            // dig1.
            EXPECT_EQ(e.CarEvents.dig1, c.events[i].dig1Status);
            EXPECT_EQ(e.CarEvents.ign, c.events[i].ign);
        }
    }
}

TEST_F(HistoryInterpretation, TimerRuleOnlyForMainTypeZero)
{
    const TBulkEventsStructure bulk =
        Interpret({Record(0).Reason(kReasonPosition).Text()}, Profile({{pt_main_type, "1"}}));
    // Under main type 1 the log is still written, but empty. The lone position record, which the
    // rule clears under the default profile, keeps its engine on (13.8 V).
    EXPECT_EQ(Log(), QByteArray());
    ASSERT_EQ(bulk.bss.size(), 1u);
    EXPECT_TRUE(bulk.bss[0].EngineStatus);
}

TEST_F(HistoryInterpretation, EventsAreAcceptedByTheirValues)
{
    struct Case {
        const char* name;
        TUserInfo profile;
        FullRecordBuilder record;
        bool accepted;
    };
    const TUserInfo plain = Profile();
    const TUserInfo sensor = Profile({{pt_has_temperature_sensor, "YES"}});
    const TUserInfo bare = Profile({{pt_has_temperature_sensor, "YES"}, {pt_main_type, "100"}});
    // The speed limit excludes 230. A 00 temperature rejects the record only with a sensor and not
    // under main type 100; FF is kept. With factor -0.1, accumulator 14 shows 1.4 - 1.4 V, so the
    // voltage reads as zero and the record is rejected, except under main type 100.
    const Case cases[] = {
        {"229.9 km/h", plain, Record(0).Speed(229.9), true},
        {"230 km/h", plain, Record(0).Speed(230), false},
        {"course 360", plain, Record(0).Course(360), true},
        {"temperature gap with a sensor", sensor, Record(0).Analog2(0x00), false},
        {"temperature fault with a sensor", sensor, Record(0).Analog2(0xFF), true},
        {"temperature gap without a sensor", plain, Record(0).Analog2(0x00), true},
        {"temperature gap, main type 100", bare, Record(0).Analog2(0x00), true},
        // A zero reading still shows the alternator's allowance; a negative
        // factor that cancels it shows "-0.0 V".
        {"zero readings", Profile({{pt_ACC_FACTOR, "0"}, {pt_NEXT_ACC_FACTOR, "0"}}),
         Record(0).Accumulator(0).Battery(0), true},
        {"voltages shown as 0", Profile({{pt_ACC_FACTOR, "-0.1"}, {pt_NEXT_ACC_FACTOR, "0"}}),
         Record(0).Inputs(kIgnitionOff).Accumulator(14).Battery(0), false},
        {"voltages shown as 0, main type 100",
         Profile({{pt_ACC_FACTOR, "-0.1"}, {pt_NEXT_ACC_FACTOR, "0"}, {pt_main_type, "100"}}),
         Record(0).Inputs(kIgnitionOff).Accumulator(14).Battery(0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBulkEventsStructure bulk = Interpret({c.record.Text()}, c.profile);
        // A rejected record leaves neither an event nor a track point.
        EXPECT_EQ(bulk.bss.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(bulk.gps.size(), c.accepted ? 1u : 0u);
    }
}

TEST_F(HistoryInterpretation, TemperatureGapsTakeTheLastReading)
{
    // The gap filler starts with "20"; 00 and FF are gaps, 3C a reading.
    const int readings[] = {0x00, 0xFF, 0x3C, 0x00, 0xFF, 0x50};
    const char* const texts[] = {"20", "20", "3C", "3C", "3C", "50"};
    // (reading - 80) x 0.5 of the filled text: "20" reads as 32.
    const double degrees[] = {-24, -24, -10, -10, -10, 0};
    QStringList lines;
    for (int i = 0; i < 6; ++i)
        lines << Record(i * 10).Analog2(readings[i]).Text();
    const TBulkEventsStructure bulk = Interpret(lines, Profile());
    ASSERT_EQ(bulk.bss.size(), 6u);
    // 3C is 60, so (60 - 80) x 0.5 = -10; 50 is 80, giving 0. Each gap repeats the last text and
    // its degrees.
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bulk.bss[i].CarEvents.temp(), QString::fromLatin1(texts[i]));
        EXPECT_EQ(bulk.bss[i].CarEvents.r_temp, degrees[i]);
    }

    // With a temperature sensor the "00" events are dropped; FF stays.
    const TBulkEventsStructure sensor =
        Interpret(lines, Profile({{pt_has_temperature_sensor, "YES"}}));
    ASSERT_EQ(sensor.bss.size(), 4u);
    EXPECT_EQ(sensor.bss[0].CarEvents.temp(), QStringLiteral("20"));  // the FF event
    EXPECT_EQ(sensor.bss[1].CarEvents.temp(), QStringLiteral("3C"));
}

TEST_F(HistoryInterpretation, ShownValuesAreStoredAsNumbers)
{
    const TBulkEventsStructure bulk = Interpret(
        {Record(0).Accumulator(0x7C).Battery(0x29).Fuel(175).Analog2(0x5A).Text()}, Profile());
    ASSERT_EQ(bulk.bss.size(), 1u);
    const THistoryEvent& e = bulk.bss[0].CarEvents;
    EXPECT_EQ(e.r_acc, 13.1);  // 12.4 V + 0.7 V, one decimal as shown
    EXPECT_EQ(e.r_battery, 4.1);
    EXPECT_EQ(e.r_temp, 5);  // (90 - 80) x 0.5
    // 175 between the middle (120) and full (230) marks of a 300 l tank:
    // 150 + 55 x 150 / 110 = 225 litres.
    EXPECT_EQ(e.r_fuel_org, 225);
    EXPECT_EQ(e.string_index, 0);
}

// The texts no reader of a history takes are left out of its events; the
// texts the passes read and the CAN and thermometer readings stay as the
// parser made them (the odometer and engine hours the CAN passes redo).
TEST_F(HistoryInterpretation, EventsKeepNoTextsAHistoryNeverReads)
{
    const TUserInfo profile = Profile({{pt_HAS_CANBUS, "1"}});
    const QStringList lines = {Record(0).Text(), Record(10).CanOdometer(1000, 50).Text(),
                               Record(20).Thermometers(0x28A1, -18, 0x28A2, 25).Text(),
                               Record(30).CanFuel(1000, 50, 20, 21, 0x05).Text()};
    const TBulkEventsStructure bulk = Interpret(lines, profile);
    ASSERT_EQ(bulk.bss.size(), 4u);

    // The lines are parsed again with one previous event carried from line to line, as the
    // interpretation does, so each parsed record matches its entry.
    TCarEvent previous;
    previous.tip = kNotValidTip;
    bool canTexts = false, thermometerTexts = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        TCarEvent parsed;
        ParseRecordByType(1, profile, lines[i], parsed, true, previous);
        const TCarEvent e = bulk.bss[static_cast<size_t>(i)].CarEvents.ToCarEvent();
        // These checks make sure the parser did produce the texts, so the emptiness checks below
        // test something.
        ASSERT_FALSE(parsed.added_sql.isEmpty());
        ASSERT_FALSE(parsed.gps.utc.isEmpty());
        canTexts = canTexts || !parsed.cb_kmmeter_str.isEmpty();
        thermometerTexts = thermometerTexts || !parsed.termo_VAL1.isEmpty();
        for (const QString* text :
             {&e.added_sql, &e.gps.utc, &e.cb_kmmeter_str, &e.cb_tmpr_1_str, &e.cb_tmpr_2_str,
              &e.cb_oboroti_str, &e.termo_ID1, &e.termo_ID2, &e.termo_VAL1, &e.termo_VAL2})
            EXPECT_TRUE(text->isEmpty()) << text->toStdString();
        // The numbers and the texts the passes read come back unchanged from the entry.
        EXPECT_EQ(e.added, parsed.added);
        EXPECT_EQ(e.gps.lat, parsed.gps.lat);
        EXPECT_EQ(e.gps.valid, parsed.gps.valid);
        EXPECT_EQ(e.vacc, parsed.vacc);
        EXPECT_EQ(e.cb_tmpr_1, parsed.cb_tmpr_1);
        EXPECT_EQ(e.cb_fuel, parsed.cb_fuel);
        EXPECT_EQ(e.termometer, parsed.termometer);
    }
    // The records carried what the history leaves out.
    EXPECT_TRUE(canTexts);
    EXPECT_TRUE(thermometerTexts);
}

TEST_F(HistoryInterpretation, CanTankThroughTheTableBecomesPercent)
{
    struct Case {
        const char* name;
        const char* tankMax;
        double cbTank;
    };
    // The CAN fuel record reports a level of 50, which the identity table
    // turns into 50 litres: 20 % of a 250 l tank.
    const Case cases[] = {
        {"capacity 250 l", "250", 20},
        {"no capacity: the level stays as decoded", "0", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TUserInfo profile = Profile({{pt_HAS_CANBUS, "1"},
                                           {pt_cb_tank_max, c.tankMax},
                                           {pt_cb_fuel_graph_precalc, "2"},
                                           {pt_cb_analog_data, "0,0;100,100"}});
        // The first record gives the CAN record a previous event to be parsed against.
        const TBulkEventsStructure bulk = Interpret(
            {Record(0).Text(), Record(10).CanFuel(1000, 50, 20, 21, 0x05).Text()}, profile);
        ASSERT_EQ(bulk.bss.size(), 2u);
        const THistoryEvent& e = bulk.bss[1].CarEvents;
        // The litres as read; the CAN tank pass that runs afterwards smooths
        // cb_tank_liters itself.
        EXPECT_EQ(e.cb_tank_liters_org, 50);
        // With capacity 0 the result is still a finite number, not the outcome of a division by
        // zero.
        EXPECT_TRUE(std::isfinite(e.cb_tank));
        EXPECT_EQ(e.cb_tank, c.cbTank) << e.cb_tank_liters;
    }
}

TEST_F(HistoryInterpretation, GpsCorrectionReplacesBadPositions)
{
    // Three records without a fix, then a good one, then one far away (an
    // implausible jump outside the region where jumps are allowed).
    QStringList lines;
    for (int i = 0; i < 3; ++i)
        lines << Record(i * 10).Position(0, 0).Text();
    lines << Record(30).Position(42.7, 23.4).Text();
    lines << Record(40).Position(46.7, 23.4).Text();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "correction on" : "correction off");
        // The switch is process-wide; the fixture restores it after the test.
        FixInvalidGpsCoordinates = on;
        const TBulkEventsStructure bulk = Interpret(lines, Profile());
        ASSERT_EQ(bulk.bss.size(), 5u);
        ASSERT_EQ(bulk.gps.size(), 5u);
        const double goodLat = bulk.bss[3].CarEvents.r_lat;
        const double goodLon = bulk.bss[3].CarEvents.r_lon;
        EXPECT_NEAR(goodLat, 42.7, 1e-5);
        EXPECT_FALSE(bulk.bss[3].CarEvents.fixed_gps);
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const THistoryEvent& e = bulk.bss[i].CarEvents;
            if (i == 3)
                continue;
            EXPECT_EQ(e.fixed_gps, on);
            // With correction on, every bad event takes the good event's position, including the
            // three before it. With it off, the records keep 0 or the 4-degree jump to 46.7.
            const double lat = on ? goodLat : (i < 3 ? 0 : 46.7);
            EXPECT_NEAR(e.r_lat, lat, 1e-5);
            EXPECT_NEAR(bulk.gps[i].r_lat, lat, 1e-5);
            if (on) {
                // The corrected longitude is compared exactly, because it is copied, not read back
                // from a record.
                EXPECT_EQ(e.r_lon, goodLon);
                EXPECT_EQ(bulk.gps[i].r_lon, goodLon);
            }
        }
    }
}

TEST_F(HistoryInterpretation, GpsCorrectionMovesPackedPointsOfABadEvent)
{
    FixInvalidGpsCoordinates = true;
    const QStringList lines = {
        Record(0).Position(42.7, 23.4).Text(),
        PackedLineBuilder(At(2), 42.70010, 23.40010).Delta(1, -10, -10).Text(),
        Record(10).Position(0, 0).Text(),
    };
    const TBulkEventsStructure bulk = Interpret(lines, Profile());
    ASSERT_EQ(bulk.bss.size(), 2u);
    // The track points are event 0, the packed base, its point, and event 1. The last three belong
    // to the bad event.
    ASSERT_EQ(bulk.gps.size(), 4u);
    const THistoryEvent& good = bulk.bss[0].CarEvents;
    for (size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bulk.gps[i].ce_index, 1);
        // The packed points of a corrected event are moved to the good position as well, not to
        // their own base.
        EXPECT_EQ(bulk.gps[i].r_lat, good.r_lat);
        EXPECT_EQ(bulk.gps[i].r_lon, good.r_lon);
    }
    EXPECT_TRUE(bulk.bss[1].CarEvents.fixed_gps);
}

TEST(GpsPlausibility, GoodPointsLieInTheRegionAndAreNotWholeDegrees)
{
    const TUserInfo profile = Profile();  // max_speed 250
    struct Case {
        const char* name;
        double lat, lon, speed;
        bool good;
    };
    // A good point lies within latitudes 30 to 70 and longitudes -15 to 90, has no whole-degree
    // coordinate, and is no faster than max_speed. 250 itself still counts as good.
    const Case cases[] = {
        {"Sofia", 42.6959, 23.3232, 50, true},        {"no latitude", 0, 23.3232, 50, false},
        {"whole latitude", 42, 23.3232, 50, false},   {"whole longitude", 42.6959, 23, 50, false},
        {"too fast", 42.6959, 23.3232, 250.5, false}, {"max speed", 42.6959, 23.3232, 250, true},
        {"south of 30", 29.9, 23.3232, 50, false},    {"north of 70", 70.1, 23.3232, 50, false},
        {"west of -15", 42.5, -15.1, 50, false},      {"east of 90", 42.5, 90.1, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsGoodGpsPoint(profile, c.lat, c.lon, c.speed), c.good);
    }
}

TEST(GpsPlausibility, JumpsAreAllowedNearOrInsideTheRegionBox)
{
    const auto event = [](double lat, double lon, bool fixed) {
        TCarEvent e;
        e.tip = QStringLiteral("gps");
        e.r_lat = lat;
        e.r_lon = lon;
        e.fixed_gps = fixed;
        return e;
    };
    TCarEvent none;
    none.tip = QStringLiteral("-NOT VALID-");
    struct Case {
        const char* name;
        TCarEvent last, next;
        bool allowed;
    };
    // Without a valid last event any jump is allowed. Otherwise a jump is allowed up to 1 degree
    // (1.01 is too far), or under 7 degrees after a corrected event, or when either position lies
    // in the box the edge cases mark out.
    const Case cases[] = {
        {"no good event yet", none, event(60, 80, false), true},
        {"one degree", event(50, 30, false), event(51, 31, false), true},
        {"more than one degree", event(50, 30, false), event(51.01, 30, false), false},
        {"after a fix, under seven", event(50, 30, true), event(56.9, 36.9, false), true},
        {"after a fix, seven", event(50, 30, true), event(57, 30, false), false},
        {"the new position in the box", event(50, 30, false), event(40, 20, false), true},
        {"the last position in the box", event(40, 20, false), event(50, 30, false), true},
        // Longitude -10 belongs to the box, 22 does not; latitude 36 does, 45.5 does not.
        {"west edge", event(50, 30, false), event(40, -10, false), true},
        {"east edge", event(50, 30, false), event(40, 22, false), false},
        {"south edge", event(50, 30, false), event(36, 20, false), true},
        {"north edge", event(50, 30, false), event(45.5, 20, false), false},
        {"just inside the north edge", event(50, 30, false), event(45.4999, 20, false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JumpAllowed(c.last, c.next), c.allowed);
    }
}

TEST(GpsPlausibility, Bit6PositionsBelowTenDegreesAreBad)
{
    TCarEvent e;
    e.r_lat = 42.7;
    e.r_lon = 9.5;
    // Without the BIT6 reason the position is not checked, so longitude 9.5 passes.
    EXPECT_TRUE(Bit6PositionOk(e));
    e.generated_by.Include(evr_pos_BIT6);
    EXPECT_FALSE(Bit6PositionOk(e));
    e.r_lon = 23.3;
    EXPECT_TRUE(Bit6PositionOk(e));
    e.r_lat = 9.9;
    // A latitude below 10 fails as well as a longitude below 10.
    EXPECT_FALSE(Bit6PositionOk(e));
}

TEST(DriverLookup, FindsKeysByCodeOrShortenedCode)
{
    const TDateTime inside = At(0);
    const TDateTime after = At(86400 * 40);
    const TDriversRemoteList drivers = {
        {7, QStringLiteral("Иван"), QStringLiteral("A1B2"), At(-86400), At(86400)},
        {8, QStringLiteral("Мария"), QStringLiteral("9ABC"), At(-86400), At(86400)},
        {9, QStringLiteral("Петър"), QStringLiteral("12XY"), At(-86400), At(86400)},
        {10, QStringLiteral("Второ"), QStringLiteral("A1B2"), At(0), At(86400 * 50)},
    };
    struct Case {
        const char* name;
        const char* code;
        TDateTime time;
        bool found;
        const char* dbid;
    };
    // At day 40 the first item's period (days -1 to 1) is over, so item 10 (days 0 to 50) answers.
    // At day 60 no period matches, and the output texts are left as they were. Items 7 and 10 both
    // cover At(0), and the earlier one in the list wins.
    const Case cases[] = {
        {"exact key inside its period", "A1B2", inside, true, "7"},
        {"the first in list order wins", "A1B2", inside, true, "7"},
        {"exact key after the first's period: the next item's period", "A1B2", after, true, "10"},
        {"exact key outside every period", "A1B2", At(86400 * 60), false, "old"},
        // "AB00C" loses its "00" at position 3: "ABC" is found at position 2
        // of "9ABC", whatever the period.
        {"three characters after removing 00", "AB00C", At(86400 * 60), true, "8"},
        // "ABC0" loses the "0" at position 4.
        {"three characters after removing a 0", "ABC0", inside, true, "8"},
        // "XY00" becomes "XY", found at position 3 of "12XY".
        {"two characters", "XY00", inside, true, "9"},
        {"a shortened code found elsewhere than its position", "9A00", inside, false, "old"},
        {"unknown key", "FFFF", inside, false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString name = QStringLiteral("old");
        QString dbid = QStringLiteral("old");
        EXPECT_EQ(DriverLookup(drivers, QString::fromLatin1(c.code), name, dbid, c.time), c.found);
        EXPECT_EQ(dbid, QString::fromLatin1(c.dbid));
        // A failed lookup leaves the name as well as the dbid untouched.
        if (!c.found) {
            EXPECT_EQ(name, QStringLiteral("old"));
        }
    }

    QString name = QStringLiteral("old");
    QString dbid = QStringLiteral("old");
    // An empty list still counts as found, and it clears both the name and the dbid.
    EXPECT_TRUE(DriverLookup({}, QStringLiteral("0101"), name, dbid, inside));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(dbid.isEmpty());
}

TEST_F(HistoryInterpretation, EventsCarryTheDriverOfTheLastKey)
{
    const auto key = [](int seconds, const char* code) {
        return Record(seconds).DriverKey(QString::fromLatin1(code)).Text();
    };
    const TDriversRemoteList list = {
        {7, QStringLiteral("Иван"), QStringLiteral("A1B2"), At(0), At(100)},
    };
    struct Expected {
        const char* code;
        const char* name;
        const char* dbid;
    };
    struct Case {
        const char* name;
        TUserInfo profile;
        TDriversRemoteList drivers;
        QStringList lines;
        std::vector<Expected> events;
    };
    const TUserInfo keep = Profile({{pt_HAS_DRIVERS, "1"}, {pt_category, "1606"}});
    const TUserInfo plain = Profile({{pt_HAS_DRIVERS, "1"}, {pt_category, "1"}});
    // Events before any key carry the code "...". With a driver list their name is "Unknown".
    // Under category 1606 an unknown key becomes "0101" with no name, while under category 1 the
    // sent code stays. A known key outside its period keeps its code but no name. Under 1606 a
    // later unknown key keeps the last driver found. Without HAS_DRIVERS a key leaves an empty
    // code and the profile's driver.
    const Case cases[] = {
        {"before any key: the profile's driver",
         plain,
         {},
         {Record(0).Text()},
         {{"...", "Петър Иванов", ""}}},
        {"before any key with a driver list: unknown",
         plain,
         list,
         {Record(0).Text()},
         {{"...", "Unknown", ""}}},
        {"an unknown key of a category that keeps drivers: no driver",
         keep,
         {},
         {Record(0).Text(), key(10, "A1B2"), Record(20).Text()},
         {{"...", "Петър Иванов", ""}, {"0101", "", ""}, {"0101", "", ""}}},
        {"an unknown key of another category stays as sent, without a name",
         plain,
         {},
         {Record(0).Text(), key(10, "A1B2")},
         {{"...", "Петър Иванов", ""}, {"A1B2", "", ""}}},
        {"a key inside its period, then outside it",
         plain,
         list,
         {Record(0).Text(), key(10, "A1B2"), key(200, "A1B2")},
         {{"...", "Unknown", ""}, {"A1B2", "Иван", "7"}, {"A1B2", "", ""}}},
        {"a category that keeps drivers keeps the last one found",
         keep,
         list,
         {Record(0).Text(), key(10, "A1B2"), key(20, "C3D4")},
         {{"...", "Unknown", ""}, {"A1B2", "Иван", "7"}, {"A1B2", "Иван", "7"}}},
        {"without driver identification a key names the profile's driver",
         Profile({{pt_category, "1606"}}),
         list,
         {Record(0).Text(), key(10, "A1B2")},
         {{"...", "Unknown", ""}, {"", "Петър Иванов", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBulkEventsStructure bulk = Interpret(c.lines, c.profile, c.drivers);
        ASSERT_EQ(bulk.bss.size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE(i);
            const THistoryEvent& e = bulk.bss[i].CarEvents;
            EXPECT_EQ(e.driverREMOTE(), QString::fromLatin1(c.events[i].code));
            EXPECT_EQ(e.driverNAME(), QString::fromUtf8(c.events[i].name));
            EXPECT_EQ(e.driverDBID(), QString::fromLatin1(c.events[i].dbid));
        }
    }
}

TEST_F(HistoryInterpretation, DriverCategoriesAreTheServersList)
{
    // Only listed values count. A negative value, zero, or a prefix such as 134 does not.
    EXPECT_TRUE(IsDriverCategory(1347));
    EXPECT_TRUE(IsDriverCategory(1574));
    EXPECT_TRUE(IsDriverCategory(1709));
    EXPECT_FALSE(IsDriverCategory(1));
    EXPECT_FALSE(IsDriverCategory(0));
    EXPECT_FALSE(IsDriverCategory(-1347));
    EXPECT_FALSE(IsDriverCategory(134));
}

// An interpreted history built by hand: speeds, engine states and times in seconds.
TBulkEventsStructure Events(std::initializer_list<std::tuple<double, bool, int>> events)
{
    TBulkEventsStructure bulk;
    for (const auto& [speed, engine, seconds] : events) {
        TBulkSubStructure e;
        e.CarEvents.r_speed = speed;
        e.CarEvents.addedDT = At(seconds);
        e.EngineStatus = engine;
        bulk.bss.push_back(e);
    }
    return bulk;
}

std::vector<bool> EngineStates(const TBulkEventsStructure& bulk)
{
    std::vector<bool> states;
    for (const TBulkSubStructure& e : bulk.bss)
        states.push_back(e.EngineStatus);
    return states;
}

TEST(InPlaceIgnitionOff, StandingWithTheEngineOnCountsAsOffFromTheLastMove)
{
    // Standing below 5 km/h for 2 whole minutes turns the engine off back to
    // the last moving event (that event included).
    const TUserInfo profile = Profile({{pt_inplace_ign_off, "2"}});
    struct Case {
        const char* name;
        TBulkEventsStructure bulk;
        std::vector<bool> engine;
    };
    // Case 1: from the moving event at 60 s to the standing one at 200 s is 140 s, two whole
    // minutes. So events 60 to 200 turn off, and the move at 260 s stays on. Case 2: 179 - 60 =
    // 119 s is one whole minute, so nothing changes. In the off-engine case, 60 to 300 s turns off
    // both the event at 60 s and the one at 300 s.
    const Case cases[] = {
        {"two minutes standing",
         Events({{0, true, 0},
                 {30, true, 60},
                 {0, true, 100},
                 {0, true, 180},
                 {0, true, 200},
                 {30, true, 260}}),
         {true, false, false, false, false, true}},
        {"119 seconds are one whole minute",
         Events({{0, true, 0}, {30, true, 60}, {0, true, 179}}),
         {true, true, true}},
        {"the first event never counts as moving",
         Events({{30, true, 0}, {0, true, 200}}),
         {true, true}},
        {"an engine already off stays out of it",
         Events({{0, true, 0}, {30, true, 60}, {0, false, 200}, {0, true, 300}}),
         {true, false, false, false}},
        {"a single event", Events({{30, true, 0}}), {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk = c.bulk;
        InPlaceIgnitionOff(bulk, profile);
        EXPECT_EQ(EngineStates(bulk), c.engine);
    }
}

TEST(FlagEngineChanges, MarksTheFirstEventAndEveryChange)
{
    TBulkEventsStructure bulk =
        Events({{0, true, 0}, {0, true, 10}, {0, false, 20}, {0, false, 30}, {0, true, 40}});
    FlagEngineChanges(bulk);
    const TSetLogreason start{evr_stat_MyEngineStart};
    const TSetLogreason stop{evr_stat_MyEngineStop};
    // Events 1 and 3 repeat their predecessor's state, so no flag is set on them.
    const TSetLogreason expected[] = {start, {}, stop, {}, start};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bulk.bss[i].CarEvents.generated_by, expected[i]) << i;
}

TEST(CarryCompressedValues, PackedPointEventsTakeTheLastOrdinaryEventsFuel)
{
    TBulkEventsStructure bulk = Events({{0, true, 0}, {0, true, 1}, {0, true, 2}, {0, true, 3}});
    // Event 0 is packed but comes before any ordinary event, so it has nothing to take.
    bulk.bss[0].CarEvents.generated_by = {evr_Compressed};
    bulk.bss[0].CarEvents.r_fuel = 7;
    bulk.bss[1].CarEvents.r_fuel = 50;
    bulk.bss[1].CarEvents.d_fuel_OUT_Correct_lm = 0.5;
    bulk.bss[1].CarEvents.r_fuel_AN2 = 12;
    bulk.bss[2].CarEvents.generated_by = {evr_CompressedBEG};
    // Carrying the timer reason as well does not stop event 3 from being treated as packed.
    bulk.bss[3].CarEvents.generated_by = {evr_Compressed, evr_Timer};
    bulk.bss[3].CarEvents.r_temp = 4;
    CarryCompressedValues(bulk);
    EXPECT_EQ(bulk.bss[0].CarEvents.r_fuel, 7);  // nothing to take yet
    for (size_t i : {2u, 3u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bulk.bss[i].CarEvents.r_fuel, 50);
        EXPECT_EQ(bulk.bss[i].CarEvents.d_fuel_OUT_Correct_lm, 0.5);
        EXPECT_EQ(bulk.bss[i].CarEvents.r_fuel_AN2, 12);
    }
    EXPECT_EQ(bulk.bss[3].CarEvents.r_temp, 4);  // not a fuel value
}

TEST_F(HistoryInterpretation, ProgressIsReportedForEveryLine)
{
    std::vector<int> seen;
    TBulkEventsStructure bulk;
    // The callback gets each line's index, including the garbage line, which makes no event.
    InterpretEvents(1, Profile(), bulk,
                    {Record(0).Text(), QStringLiteral("garbage"), Record(10).Text()}, true,
                    [&](int i) { seen.push_back(i); });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(bulk.bss.size(), 2u);
    // The second event keeps the index of its own line, 2, not its position among events.
    EXPECT_EQ(bulk.bss[1].CarEvents.string_index, 2);
}

TEST_F(HistoryInterpretation, TimerRuleLogIsReplacedOnEveryCall)
{
    Interpret({Record(0).Reason(kReasonPosition).Text()}, Profile());
    EXPECT_EQ(Log(), QByteArray("0..0\r\n"));
    Interpret({}, Profile());
    // The empty history still writes the log, so Log() shows an empty file, not a missing one.
    EXPECT_EQ(Log(), QByteArray());
    // Only the log itself is left in the folder.
    EXPECT_EQ(folder_.Entries(), QStringList{kTimerRuleLogName});
}

TEST_F(HistoryInterpretation, UnwritableFolderLeavesTheLogOutAndInterpretsAllTheSame)
{
    // Some users, such as an administrator, can write into a read-only folder. The test skips
    // then, because the log would be written anyway.
    if (!folder_.SetFolderWritable(false))
        GTEST_SKIP() << "this user writes into read-only folders";
    const TBulkEventsStructure bulk =
        Interpret({Record(0).Reason(kReasonPosition).Text(), Record(10).Text()}, Profile());
    folder_.SetFolderWritable(true);
    EXPECT_EQ(bulk.bss.size(), 2u);
    EXPECT_EQ(bulk.gps.size(), 2u);
    // nullopt means no log file exists, unlike the empty log written by a history with no
    // clearings.
    EXPECT_EQ(Log(), std::nullopt);
}

TEST_F(HistoryInterpretation, FixtureHistoryGivesTheTrackItWasMadeOf)
{
    // The fixture's 40 records get a packed line every third record, a trailing packed line,
    // packed lines without a count, and a start-fuel trailer.
    THistoryFixtureOptions o;
    o.records = 40;
    o.packedEvery = 3;
    o.trailingPacked = true;
    o.packedWithoutCount = true;
    o.startFuelTrailer = true;
    o.startFuel = 87.5;
    const THistoryFixture f = MakeHistoryFixture(o);
    const TBulkEventsStructure bulk = Interpret(f.lines, Profile());
    EXPECT_EQ(bulk.startFUEL, 87.5);
    // There is one event per record; every packed point appears only in the gps list.
    ASSERT_EQ(bulk.bss.size(), static_cast<size_t>(f.records));
    ASSERT_EQ(bulk.gps.size(), f.track.size());
    for (size_t i = 0; i < f.track.size(); ++i) {
        SCOPED_TRACE(i);
        const TCarCoordinates& want = f.track[i];
        const TCarCoordinates& got = bulk.gps[i];
        EXPECT_EQ(got.ce_index, want.ce_index);
        EXPECT_EQ(got.zipped, want.zipped);
        EXPECT_EQ(got.r_speed, want.r_speed);
        EXPECT_EQ(got.r_direction, want.r_direction);
        if (want.zipped) {
            // Packed points are compared exactly, since they are base minus delta with no rounding
            // through text.
            EXPECT_EQ(got.r_lat, want.r_lat);
            EXPECT_EQ(got.r_lon, want.r_lon);
        } else {
            // A record's position reads back with five decimals.
            EXPECT_NEAR(got.r_lat, want.r_lat, 0.5e-5 + 1e-12);
            EXPECT_NEAR(got.r_lon, want.r_lon, 0.5e-5 + 1e-12);
        }
    }
}

}  // namespace
