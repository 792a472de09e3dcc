/*
 * Checks the extension-record decoders through their public entry points: each test builds a
 * record's parts with FullRecordBuilder, hands them with a previous event and a profile to
 * DecodeExtensionRecord through the Decode helper, and compares the decoded event, log reasons,
 * flags and, for driver keys, the rewritten parts. Most tests are tables of cases run in a loop
 * under SCOPED_TRACE, so a failing row names itself. The previous event holds distinct values so
 * that a row can show a reading being replaced by the previous one when it is implausible or
 * marked absent. ThermometerSlot, IsRefillType and CanTemperature are also called directly.
 */
#include "core/records/ExtensionDecoders.h"

#include "core/records/DeviceRecordBuilder.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using B = FullRecordBuilder;

// A profile as an empty profile line gives it, with the CAN factors neutral.
TUserInfo NeutralProfile()
{
    // Tests that check odometer scaling set these two fields again per row, so every other
    // expectation is free of any added distance or scaling.
    TUserInfo u = ParseUserInfoLine(QString());
    u.kmmeter_delta = 0;
    u.can_distance_factor = 1;
    return u;
}

// Gathers everything one decode can change: the return value, the new event, the reasons, the
// in-out flags and the parts list, which the driver-key rows show being rewritten.
struct Decoded {
    bool ok = false;
    TCarEvent event;
    TSetLogreason reasons;
    int flags = 0;
    QStringList parts;
};

// The parts are copied out of the builder first so the decoder works on the Decoded copy and the
// test can read back what it changed; flags default to 0 and are both input and output.
Decoded Decode(int type, const FullRecordBuilder& record, const TCarEvent& previous,
               const TUserInfo& profile, int flags = 0)
{
    Decoded d;
    d.parts = record.Parts();
    d.flags = flags;
    d.ok = DecodeExtensionRecord(type, d.parts, d.event, previous, d.reasons, profile, d.flags);
    return d;
}

TEST(ExtensionDecoders, CanFuelTotalAndTemperatures)
{
    // These previous values differ from every payload value, so a row expecting 1234, 71 or 72
    // shows a fallback to the previous event rather than a reading.
    TCarEvent p;
    p.cb_fuel = 1234;
    p.cb_tmpr_1 = 71;
    p.cb_tmpr_2 = 72;
    struct Case {
        const char* name;
        std::function<void(B&)> payload;
        double fuel;
        int t1, t2;
    };
    // The first two rows differ in part 13 and the temperature bytes: 50 litres is kept, while
    // 49.5 is replaced by the previous total 1234, and the second temperature of that row keeps
    // the previous 72.
    const Case cases[] = {
        {"50 litres is plausible",
         [](B& b) { b.Part(10, "FF").Part(11, "FF").Part(12, "FF").Part(13, "9B")
                     .PayloadByte(15, 60).PayloadByte(16, 170); },
         50, 20, 130},
        {"49.5 litres takes the previous total",
         [](B& b) { b.Part(10, "FF").Part(11, "FF").Part(12, "FF").Part(13, "9C")
                     .PayloadByte(15, 20).PayloadByte(16, 171); },
         1234, -20, 72},
        {"-21 C keeps the previous temperature",
         [](B& b) { b.PayloadBytes(10, 200000, 4).PayloadByte(15, 19).PayloadByte(16, 40); },
         100000, 71, 0},
    };
    // Each row starts from a fresh type-30 record whose payload its lambda fills; every row
    // expects CANBUS_FUEL as the only reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.Extension(30);
        c.payload(b);
        const Decoded d = Decode(30, b, p, NeutralProfile());
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.reasons, TSetLogreason{evr_mk2_CANBUS_FUEL});
        EXPECT_EQ(d.event.cb_fuel, c.fuel);
        EXPECT_EQ(d.event.cb_tmpr_1, c.t1);
        EXPECT_EQ(d.event.cb_tmpr_2, c.t2);
    }
}

// The engine-speed encodings slice the status byte; an off-by-one in the
// slicing shows in every row.
TEST(ExtensionDecoders, EngineSpeedByCanVersion)
{
    struct Case {
        int version;
        int status;
        int inplace;
        int step;
        int oboroti;
        int calc;
    };
    // The first four rows keep status 0x05 and vary only the CAN version, giving oboroti 8, 2, 2
    // and 5; version 4 yields a calculated speed of 0.
    const Case cases[] = {
        {1, 0x05, 600, 4, 8, 2700},
        {2, 0x05, 600, 4, 2, 900},
        {3, 0x05, 600, 4, 2, 900},
        {4, 0x05, 600, 4, 5, 0},
        {1, 0xB7, 600, 4, 12, 1500},   // 3900 is beyond 3500: the previous value
        {2, 0x1E, 600, 4, 15, 1500},    // 4500: the previous value
        {3, 0x1F, 600, 4, 15, 2850},
        {3, 0x1F, 1000, 4, 15, 1500},  // 4750: the previous value
        {3, 0x1F, 600, 0, 15, 0},      // a step of 0 computes nothing
        {1, 0x00, 600, 4, 0, 0},
        {2, 0x01, 600, 4, 0, 300},
    };
    TCarEvent p;
    // The rows whose comments say "the previous value" expect this 1500 because their computed
    // speed is over the plausible limit.
    p.cb_oboroti_calc = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " status " << c.status
                                        << " step " << c.step);
        TUserInfo u = NeutralProfile();
        u.canbus_ver = c.version;
        u.inplace_obo_value = c.inplace;
        u.oboroti_step = c.step;
        B b;
        // Only the status byte changes between rows; fuel, tank and temperatures stay fixed.
        b.CanFuel(1000, 50, 20, 20, c.status);
        const Decoded d = Decode(30, b, p, u);
        ASSERT_TRUE(d.ok);
        // In every version the engine flag follows bit 0 of the status byte: 0x05, 0xB7, 0x1F and
        // 0x01 set it, 0x00 and 0x1E clear it.
        EXPECT_EQ(d.event.cb_engine, (c.status & 1) != 0);
        EXPECT_EQ(d.event.cb_oboroti, c.oboroti);
        EXPECT_EQ(d.event.cb_oboroti_calc, c.calc);
    }
}

TEST(ExtensionDecoders, TankLevelByPrecalculation)
{
    struct Case {
        int precalc;
        double percent;
        double tank;
        double liters;
    };
    // Tank max 400 l; the previous event holds 77 l.
    const Case cases[] = {
        {0, 50, 50, 200},
        {0, 101.6, 101.6, 406.4},
        {0, 102, 102, 77},
        {1, 50, 50, 50},
        {2, 50, 50, 0},
    };
    // The 77 litres is what a percentage over the plausible limit falls back to.
    TCarEvent p;
    p.cb_tank_liters = 77;
    // With precalc 0 the litres are the percentage of cb_tank_max: 50 % of 400 is 200 and 101.6 %
    // is 406.4, while 102 % keeps the previous 77. Precalc 1 takes the percentage itself as litres
    // and precalc 2 gives 0. cb_tank keeps the percentage in every row.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.precalc << " " << c.percent);
        TUserInfo u = NeutralProfile();
        u.cb_tank_max = 400;
        u.cb_fuel_graph_precalc = c.precalc;
        B b;
        b.CanFuel(1000, c.percent, 20, 20, 0);
        const Decoded d = Decode(30, b, p, u);
        ASSERT_TRUE(d.ok);
        EXPECT_DOUBLE_EQ(d.event.cb_tank, c.tank);
        EXPECT_DOUBLE_EQ(d.event.cb_tank_liters, c.liters);
        EXPECT_DOUBLE_EQ(d.event.cb_tank_liters_org, c.liters);
    }
}

TEST(ExtensionDecoders, CanOdometerFloorsAndWrap)
{
    struct Case {
        const char* name;
        int type;
        double km;  // as sent (type 36: tenths of a mile)
        double hours;
        QString engineField;
        double factor;
        int delta;
        double previousKm;
        double previousHours;
        bool ok;
        double expectedKm;
        double expectedHours;
    };
    // The "scaled" row expects 1000 x 1.5 + 7 = 1507. In "wraps", 999999 + 5 comes out as 4. Type
    // 36 sends tenths of a mile, so 62137 becomes 10000 km; in "keeps 23 bits" the set bit
    // 0x800000 is dropped from both fields, giving the same 10000 and 100 as without it.
    const Case cases[] = {
        {"plain", 31, 1234.5, 321, "calc", 1, 0, 0, 0, true, 1234.5, 321},
        {"scaled", 31, 1000, 321, "calc", 1.5, 7, 0, 0, true, 1507, 321},
        {"wraps", 31, 999999, 321, "calc", 1, 5, 0, 0, true, 4, 321},
        {"hours below the floor without previous", 31, 1000, 5, "can", 1, 0, 0, 0, false, 0, 0},
        {"hours below the floor take the previous", 31, 1000, 5, "can", 1, 0, 0, 250, true,
         1000, 250},
        {"hours below the floor are fine without CAN engine time", 31, 1000, 5, "calc", 1, 0, 0,
         0, true, 1000, 5},
        // The previous value is already scaled: it is not scaled again.
        {"odometer below the floor", 31, 40, 321, "calc", 2, 5, 5000, 0, true, 5000, 321},
        {"odometer below the floor without plausible previous", 31, 40, 321, "calc", 1, 0, 99,
         0, false, 99, 321},
        {"second kind wraps", 36, 6213706, 2000, "calc", 1, 5, 0, 0, true, 4, 100},
        {"second kind keeps 23 bits", 36, 0x800000 + 62137, 0x800000 + 2000, "calc", 1, 0, 0, 0,
         true, 10000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u = NeutralProfile();
        u.engine_field = c.engineField;
        u.can_distance_factor = c.factor;
        u.kmmeter_delta = c.delta;
        // A fresh previous event per row, so each row's fallback kilometres and hours are its own.
        TCarEvent p;
        p.cb_kmmeter = c.previousKm;
        p.cb_total_time = c.previousHours;
        B b;
        // Type 31 has a builder helper; type 36 is written as raw payload, four bytes of distance
        // at 10 and four of hours at 14.
        if (c.type == 31) {
            b.CanOdometer(c.km, c.hours);
        } else {
            b.Extension(36);
            b.PayloadBytes(10, static_cast<std::uint64_t>(c.km), 4);
            b.PayloadBytes(14, static_cast<std::uint64_t>(c.hours), 4);
        }
        const Decoded d = Decode(c.type, b, p, u);
        EXPECT_EQ(d.ok, c.ok);
        // The reason is expected even in failing rows, while the values are compared only when the
        // decode succeeds.
        EXPECT_EQ(d.reasons, TSetLogreason{evr_mk2_CANBUS_KILOMETERS});
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d.event.cb_kmmeter, c.expectedKm);
            EXPECT_DOUBLE_EQ(d.event.cb_total_time, c.expectedHours);
        }
    }
}

TEST(ExtensionDecoders, OdometerTextIsTheDecodedHex)
{
    B b;
    b.CanOdometer(1000, 100);
    // The odometer text is the payload in eight hex digits, not the decimal kilometres.
    const Decoded d = Decode(31, b, TCarEvent{}, NeutralProfile());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.event.cb_kmmeter_str, QStringLiteral("00030D40"));  // 200000
}

TEST(ExtensionDecoders, Thermometers)
{
    TUserInfo u = NeutralProfile();
    u.termoSensorsCount = 3;
    // The id lists are wrapped in commas, which ThermometerSlot relies on to match whole ids.
    u.termoSensor[0].ids = QStringLiteral(",28A1,");
    u.termoSensor[1].ids = QStringLiteral(",28A2,28A3,");
    u.termoSensor[2].ids = QStringLiteral(",28A4,");
    TCarEvent p;
    p.termometer = {1, 2, 3, 4};
    struct Case {
        const char* name;
        std::function<void(B&)> record;
        std::array<double, 4> termometer;
    };
    // In every row the fourth slot comes out 0 although the previous holds 4, and readings of -18
    // and 40 are kept while -20.5 and 40.5 are not. A slot whose id is unknown or absent keeps its
    // previous value.
    const Case cases[] = {
        {"two known thermometers", [](B& b) { b.Thermometers(0x28A1, -18, 0x28A3, 5.5); },
         {-18, 5.5, 3, 0}},
        {"unknown id is ignored", [](B& b) { b.Thermometers(0x28B0, -18, 0x28A4, 40); },
         {1, 2, 40, 0}},
        {"outside the plausible range", [](B& b) { b.Thermometers(0x28A1, -20.5, 0x28A2, 40.5); },
         {1, 2, 3, 0}},
        {"F5 marks no reading", [](B& b) { b.Thermometers(0x28A1, 0, 0x28A2, 0).PayloadByte(12, 0xF5); },
         {1, 0, 3, 0}},
        {"FA marks no reading", [](B& b) { b.Thermometers(0x28A1, 0, 0x28A2, 0).PayloadByte(15, 0xFA); },
         {0, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        c.record(b);
        const Decoded d = Decode(16, b, p, u);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.reasons, TSetLogreason{evr_mk2_TERMOSENSORS});
        EXPECT_EQ(d.event.termometer, c.termometer);
    }
    B b;
    // The lowercase literal is the same number as 0x28A3; the id texts come out in uppercase, and
    // the value texts are the payload byte as sent.
    b.Thermometers(0x28A1, -18, 0x28a3, 5.5);
    const Decoded d = Decode(16, b, p, u);
    EXPECT_EQ(d.event.termo_ID1, QStringLiteral("28A1"));
    EXPECT_EQ(d.event.termo_VAL1, QStringLiteral("2C"));
    EXPECT_EQ(d.event.termo_ID2, QStringLiteral("28A3"));
    EXPECT_EQ(d.event.termo_VAL2, QStringLiteral("5B"));
}

TEST(ExtensionDecoders, ThermometerSlotFindsWholeIds)
{
    TUserInfo u = NeutralProfile();
    u.termoSensor[1].ids = QStringLiteral(",28AA,28AB,");
    u.termoSensor[3].ids = QStringLiteral(",28A,");
    // The result is the 1-based slot, since ids of termoSensor[1] give 2, and the match ignores
    // case. The whole ids between commas are compared, so "8AA" is not found inside 28AA and "28A"
    // only matches slot 4.
    EXPECT_EQ(ThermometerSlot(u, QStringLiteral("28ab")), 2);
    EXPECT_EQ(ThermometerSlot(u, QStringLiteral("28A")), 4);
    EXPECT_EQ(ThermometerSlot(u, QStringLiteral("8AA")), -1);
    EXPECT_EQ(ThermometerSlot(u, QStringLiteral("28AC")), -1);
}

TEST(ExtensionDecoders, DriverCodes)
{
    TCarEvent p;
    // These are what an accepted key record of type 1 copies into parts 16 and 17, into the event
    // and into the flags.
    p.mk2header = QStringLiteral("3C");
    p.mk2flags = QStringLiteral("4D");
    struct Case {
        const char* name;
        int type;
        std::function<void(B&)> record;
        bool drivers;
        bool ok;
        const char* driver;
    };
    // Driver text is only filled when the profile has driver identification. A zero code fails the
    // decode: key "0000" still leaves "0000" as the driver, while code 0 leaves it empty. In
    // "oversized part", part 11 becomes the low byte 00 under part 12's FF.
    const Case cases[] = {
        {"key in parts 16 and 17", 1, [](B& b) { b.DriverKey("A1B2"); }, true, true, "A1B2"},
        {"key without driver identification", 1, [](B& b) { b.DriverKey("A1B2"); }, false,
         true, ""},
        {"key 0000", 1, [](B& b) { b.DriverKey("0000"); }, true, false, "0000"},
        {"code in bytes 11 and 12", 20, [](B& b) { b.DriverCode(20, 0xA1B2); }, true, true,
         "A1B2"},
        {"code of the second kind", 21, [](B& b) { b.DriverCode(21, 0x00C7); }, true, true,
         "00C7"},
        {"code without driver identification", 20, [](B& b) { b.DriverCode(20, 0xA1B2); },
         false, true, ""},
        {"code 0000", 20, [](B& b) { b.DriverCode(20, 0); }, true, false, ""},
        {"code 0000 without driver identification", 20, [](B& b) { b.DriverCode(20, 0); }, false,
         false, ""},
        // A part beyond one byte reads as 0 sent, like a missing one.
        {"oversized part", 20, [](B& b) { b.Extension(20).Part(11, "1FF").Part(12, "FF"); }, true,
         true, "FF00"},
        {"missing parts", 20, [](B& b) { b.Extension(20).PartCount(11); }, true, true, "FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u = NeutralProfile();
        u.HAS_DRIVERS = c.drivers;
        B b;
        c.record(b);
        // 0x11 is passed so that type-1 rows can be seen replacing the flags while other accepted
        // rows leave them at 0x11.
        const Decoded d = Decode(c.type, b, p, u, 0x11);
        EXPECT_EQ(d.ok, c.ok);
        // NewDriver is the only reason in every row, accepted or not.
        EXPECT_EQ(d.reasons, TSetLogreason{evr_mk2_NewDriver});
        EXPECT_EQ(d.event.driverREMOTE, QString::fromLatin1(c.driver));
        if (c.ok && c.type == 1) {
            // The key's parts give way to the previous extension header and flags.
            EXPECT_EQ(d.parts.value(16), QStringLiteral("3C"));
            EXPECT_EQ(d.parts.value(17), QStringLiteral("4D"));
            EXPECT_EQ(d.event.mk2header, QStringLiteral("3C"));
            EXPECT_EQ(d.event.mk2flags, QStringLiteral("4D"));
            EXPECT_EQ(d.flags, 0x4D);
        } else if (c.ok) {
            EXPECT_EQ(d.flags, 0x11);
        }
    }
}

TEST(ExtensionDecoders, FlowMeter)
{
    struct Case {
        const char* name;
        int type;
        bool hasFlowMeter;
        int whoInOut;
        const char* sensor1;
        const char* sensor2;
        double tempIn;
        double tempOut;
    };
    // Bytes: 10..12 = 01 23 45, 13 = 0x64, 14..16 = 06 07 08, 17 = 0x30.
    const Case cases[] = {
        {"no flow meter", 11, false, 1, "", "", 0, 0},
        {"counters and temperatures", 11, true, 1, "12345", "60708", 50, 24},
        {"swapped counters", 11, true, 2, "60708", "12345", 50, 24},
        {"temperature with offset", 11, true, 3, "12345", "60708", 60, 24},
        {"other assignment leaves the inlet temperature", 11, true, 5, "12345", "60708", 0, 24},
        {"second sensor off", 12, true, 1, "12345", "0000000", 50, 255},
        {"type 10 reads no counters", 10, true, 1, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u = NeutralProfile();
        u.HAS_DEBITOMER = c.hasFlowMeter;
        u.debitomer_who_inout = c.whoInOut;
        B b;
        b.Extension(c.type).PayloadBytes(10, 0x012345, 3).PayloadByte(13, 0x64)
            .PayloadBytes(14, 0x060708, 3).PayloadByte(17, 0x30);
        const Decoded d = Decode(c.type, b, TCarEvent{}, u, 0x11);
        ASSERT_TRUE(d.ok);
        // Without a flow meter in the profile the record is accepted but gives no reason.
        EXPECT_EQ(d.reasons, c.hasFlowMeter ? TSetLogreason{evr_mk2_Debitomer} : TSetLogreason{});
        EXPECT_EQ(d.event.d_sensor1_org, QString::fromLatin1(c.sensor1));
        EXPECT_EQ(d.event.d_sensor2_org, QString::fromLatin1(c.sensor2));
        EXPECT_EQ(d.event.d_fuel_TempIN, c.tempIn);
        EXPECT_EQ(d.event.d_fuel_TempOUT, c.tempOut);
    }
}

// A counter beginning with "A" marks a fuel temperature below zero, read from
// the part as sent; at the outlet such a value becomes 1.
TEST(ExtensionDecoders, FlowMeterTemperaturesBelowZero)
{
    TUserInfo u = NeutralProfile();
    u.HAS_DEBITOMER = true;
    u.debitomer_who_inout = 1;
    B b;
    // Parts 13 and 17 are set as text, not through PayloadByte, because a below-zero temperature
    // is read from the part as sent; the leading A is not kept in the counter texts.
    b.Extension(11).PayloadBytes(10, 0xA12345, 3).Part(13, "14")
        .PayloadBytes(14, 0xA60708, 3).Part(17, "14");
    const Decoded d = Decode(11, b, TCarEvent{}, u);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.event.d_sensor1_org, QStringLiteral("12345"));
    EXPECT_EQ(d.event.d_sensor2_org, QStringLiteral("60708"));
    EXPECT_EQ(d.event.d_fuel_TempIN, -10);
    EXPECT_EQ(d.event.d_fuel_TempOUT, 1);
}

TEST(ExtensionDecoders, Diagnostics)
{
    TCarEvent p;
    p.cb_kmmeter = 80;
    p.cb_tank = 41;
    p.cb_tank_liters = 42;
    p.cb_tank_liters_org = 43;
    p.cb_oboroti = 7;
    p.cb_oboroti_calc = 1200;
    p.cb_oboroti_str = QStringLiteral("0F");
    p.cb_engine = true;
    p.cb_tmpr_1 = 61;
    p.cb_tmpr_2 = 62;
    struct Case {
        const char* name;
        std::function<void(B&)> record;
        double previousKm;
        bool ok;
        double km;
    };
    // The payload's byte order puts the second temperature at 14 before the first at 15, so each
    // row names t2 before t1.
    const auto payload = [](int odometer, int t2, int t1, int tank, int engine) {
        return [=](B& b) {
            b.Extension(33).PayloadBytes(11, static_cast<std::uint64_t>(odometer), 3)
                .PayloadByte(14, t2).PayloadByte(15, t1).PayloadByte(16, tank)
                .PayloadByte(17, engine);
        };
    };
    const Case cases[] = {
        {"no odometer reading takes the previous even below 100",
         payload(0xFFFFFF, 0x64, 0x64, 0x32, 0x05), 80, true, 80},
        {"odometer of 50 falls back and fails below 100", payload(50, 0x64, 0x64, 0x32, 0x05),
         80, false, 80},
        {"odometer of 50 falls back", payload(50, 0x64, 0x64, 0x32, 0x05), 150, true, 150},
        {"odometer of 51", payload(51, 0x64, 0x64, 0x32, 0x05), 80, true, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // p is shared: only its kilometres change per row, and the checks after the loop reuse it
        // with the last row's 80.
        p.cb_kmmeter = c.previousKm;
        B b;
        c.record(b);
        const Decoded d = Decode(33, b, p, NeutralProfile());
        EXPECT_EQ(d.ok, c.ok);
        // All three reasons are expected whether or not the decode succeeds.
        EXPECT_EQ(d.reasons, (TSetLogreason{evr_mk2_CANBUS_FUEL, evr_mk2_CANBUS_KILOMETERS,
                                            evr_mk2_ODB2}));
        EXPECT_EQ(d.event.cb_kmmeter, c.km);
        if (!c.ok)
            continue;
        EXPECT_EQ(d.event.cb_tmpr_1, 10);  // 0x64 x 0.5 - 40
        EXPECT_EQ(d.event.cb_tmpr_2, 10);
        EXPECT_EQ(d.event.cb_tank, 50);
        EXPECT_EQ(d.event.cb_tank_str, QStringLiteral("32"));
        EXPECT_TRUE(d.event.cb_engine);
        EXPECT_EQ(d.event.cb_oboroti, 4);
        EXPECT_EQ(d.event.cb_oboroti_calc, 900);
    }

    // "FF" readings take the previous tank and engine values.
    B b;
    // Here the second temperature, tank and engine bytes are FF and the first temperature byte is
    // 0, and every one of them keeps the previous event's values, texts included.
    payload(0xFFFFFF, 0xFF, 0x00, 0xFF, 0xFF)(b);
    const Decoded d = Decode(33, b, p, NeutralProfile());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.event.cb_tank, 41);
    EXPECT_EQ(d.event.cb_tank_liters, 42);
    EXPECT_EQ(d.event.cb_tank_liters_org, 43);
    EXPECT_EQ(d.event.cb_oboroti, 7);
    EXPECT_EQ(d.event.cb_oboroti_calc, 1200);
    EXPECT_EQ(d.event.cb_oboroti_str, QStringLiteral("0F"));
    EXPECT_TRUE(d.event.cb_engine);
    EXPECT_EQ(d.event.cb_tmpr_1, 61);
    EXPECT_EQ(d.event.cb_tmpr_2, 62);

    // An engine byte of 0 is step -1: the division toward zero gives 300 rpm.
    B zero;
    payload(0xFFFFFF, 0x64, 0x64, 0x32, 0x00)(zero);
    const Decoded z = Decode(33, zero, p, NeutralProfile());
    EXPECT_EQ(z.event.cb_oboroti, -1);
    EXPECT_EQ(z.event.cb_oboroti_calc, 300);
}

TEST(ExtensionDecoders, DiagnosticsTemperatureFilter)
{
    TUserInfo u = NeutralProfile();
    u.can_temperature_0_filter = true;
    B b;
    // Byte 15, the first temperature, is FF. With the filter on, that reading fails the whole
    // record when the previous first temperature is 0, and passes when the previous holds 5 or the
    // filter is off.
    b.Extension(33).PayloadBytes(11, 0xFFFFFF, 3).PayloadByte(14, 0x64).PayloadByte(15, 0xFF);
    EXPECT_FALSE(Decode(33, b, TCarEvent{}, u).ok);
    TCarEvent p;
    p.cb_tmpr_1 = 5;
    EXPECT_TRUE(Decode(33, b, p, u).ok);
    u.can_temperature_0_filter = false;
    EXPECT_TRUE(Decode(33, b, TCarEvent{}, u).ok);
}

TEST(ExtensionDecoders, CanFuelOfTheSecondKind)
{
    TCarEvent p;
    p.cb_fuel = 999;
    p.cb_tmpr_1 = 33;
    p.cb_tmpr_2 = 44;
    B b;
    // Bit 31 lies outside the 23 bits read, so the fuel comes from 800 alone.
    b.Extension(35).PayloadBytes(10, 0x80000000u | 800, 4).PayloadByte(15, 100)
        .PayloadByte(16, 90).PayloadByte(17, 0x05);
    const Decoded d = Decode(35, b, p, NeutralProfile());
    ASSERT_TRUE(d.ok);
    EXPECT_DOUBLE_EQ(d.event.cb_fuel, 378.4);  // 800 / 8 x 3.784, 23 bits
    EXPECT_DOUBLE_EQ(d.event.cb_tank, 50);
    EXPECT_EQ(d.event.cb_tmpr_1, 32);          // (90 - 32) / 1.8
    EXPECT_EQ(d.event.cb_tmpr_2, 0);
    EXPECT_EQ(d.event.cb_oboroti_calc, 2700);

    // The builder is reused, so only these bytes change. A first temperature byte of 0 keeps the
    // previous 33, and a fuel total of 100 keeps the previous 999.
    b.PayloadByte(16, 0).PayloadBytes(10, 100, 4);
    const Decoded e = Decode(35, b, p, NeutralProfile());
    EXPECT_EQ(e.event.cb_tmpr_1, 33);
    EXPECT_EQ(e.event.cb_fuel, 999);
}

TEST(ExtensionDecoders, TypesWithoutDecoderFail)
{
    // Type 18 is both in this failing list and in the refill list below, so IsRefillType is not
    // the same set as the types that decode.
    for (int type : {0, 2, 17, 18, 19, 22, 32, 34, 37, 255}) {
        SCOPED_TRACE(type);
        B b;
        b.Extension(type);
        EXPECT_FALSE(Decode(type, b, TCarEvent{}, NeutralProfile()).ok);
    }
    for (int type : {1, 10, 11, 12, 16, 18, 20, 21, 30, 31, 33, 35, 36})
        EXPECT_TRUE(IsRefillType(type)) << type;
    for (int type : {0, 2, 17, 19, 32, 34, 37})
        EXPECT_FALSE(IsRefillType(type)) << type;
}

TEST(CanTemperature, ReadingOrPrevious)
{
    struct Case {
        int slot;
        const char* text;
        int previous;
        bool result;
        int value;
    };
    // In slot 1, FF keeps the previous reading, and with a previous 0 the call fails; 00 also
    // fails there. In slot 2, 00 keeps the previous 9. Slot 3 is handled as slot 2.
    const Case cases[] = {
        {1, "64", 7, true, 10},   // 100 x 0.5 - 40
        {1, "50", 7, true, 0},    // a real 0 C
        {1, "FF", 7, true, 7},
        {1, "FF", 0, false, 0},
        {1, "00", 0, false, 0},
        {2, "6E", 7, true, 15},
        {2, "00", 9, true, 9},
        {3, "FF", 0, false, 0},   // any other slot is slot 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " " << c.text);
        TCarEvent n;
        TCarEvent p;
        p.cb_tmpr_1 = c.previous;
        p.cb_tmpr_2 = c.previous;
        EXPECT_EQ(CanTemperature(c.slot, n, p, QString::fromLatin1(c.text), NeutralProfile()), c.result);
        EXPECT_EQ(c.slot == 1 ? n.cb_tmpr_1 : n.cb_tmpr_2, c.value);
        // Whatever the outcome, the text field holds the reading as sent.
        EXPECT_EQ(c.slot == 1 ? n.cb_tmpr_1_str : n.cb_tmpr_2_str, QString::fromLatin1(c.text));
    }
}

}  // namespace
