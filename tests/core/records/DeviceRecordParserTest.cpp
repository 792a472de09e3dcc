/*
 * Tests the parsers that turn one device record text into a TCarEvent, plus the helpers for time
 * texts, coordinates, GPS status and digital inputs. Each test uses a test record builder
 * (FullRecordBuilder as B, or ShortRecordBuilder) to create a text, then passes it to
 * ParseCarEventRecord, ParseShortCarEventRecord or ParseRecordByType. It then compares the event's
 * fields against expected texts and numbers. The RecordSequence fixture keeps result, previous and
 * the profile between calls. This lets later records build on the state left by earlier ones:
 * odometer, CAN values, thermometers, driver and the input byte. Every test also checks that a
 * rejected record changes only the tip and leaves all other state alone.
 */
#include "core/records/DeviceRecordParser.h"

#include "core/base/Geo.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ValueFormatters.h"
#include "platform/Numbers.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using B = FullRecordBuilder;

// The profile of an empty profile line: max speed 300, speed factor 1,
// ignition from input 1.
TUserInfo Profile()
{
    return ParseUserInfoLine(QString());
}

// Pairs the parser's return value with the event it filled in, so a table row can check both in
// one place.
struct Parsed {
    bool ok = false;
    TCarEvent event;
};

// Parses with the empty-line profile, an empty previous event and strict date reading unless the
// caller passes others. The event starts default-built, so a rejected parse leaves only its tip
// changed.
Parsed Parse(const QString& text, const TUserInfo& profile = Profile(),
             const TCarEvent& previous = TCarEvent{}, bool strictDate = true)
{
    Parsed p;
    p.ok = ParseCarEventRecord(text, profile, previous, strictDate, p.event);
    return p;
}

// Lets a test pass the builder itself; only its text reaches the parser.
Parsed Parse(const B& record, const TUserInfo& profile = Profile(),
             const TCarEvent& previous = TCarEvent{}, bool strictDate = true)
{
    return Parse(record.Text(), profile, previous, strictDate);
}

// Each row is one record, the date mode to use, and whether ParseCarEventRecord must accept it.
// Acceptance is seen both in the return value and in the tip.
TEST(ParseCarEventRecord, AcceptanceRules)
{
    struct Case {
        const char* name;
        std::function<QString()> text;
        bool strictDate;
        bool accepted;
    };
    // The limits come from the empty-line profile: at least 17 parts, course from 0 to 360, speed
    // from 0 to 300. A date that cannot be read is rejected only in strict mode. Extension type
    // 18, or a type with no decoder, is rejected.
    const Case cases[] = {
        {"a full record", [] { return B().Text(); }, true, true},
        {"17 parts", [] { return B().PartCount(17).Text(); }, true, true},
        {"16 parts", [] { return B().PartCount(16).Text(); }, true, false},
        // A separator at the end adds no empty part; two add one.
        {"16 parts and a final TAB", [] { return B().PartCount(16).Text() + "\t"; }, true, false},
        {"16 parts and two final TABs", [] { return B().PartCount(16).Text() + "\t\t"; }, true,
         true},
        {"17 parts and a final line break", [] { return B().PartCount(17).Text() + "\r\n"; },
         true, true},
        {"unreadable year", [] { return B().Part(rp_Date, "AB0101").Text(); }, true, false},
        {"unreadable year at midnight",
         [] { return B().Part(rp_Date, "AB0101").Part(rp_Time, "000000").Text(); }, true, false},
        {"unreadable year, lenient", [] { return B().Part(rp_Date, "AB0101").Text(); }, false,
         true},
        {"month 13", [] { return B().Part(rp_Date, "151302").Text(); }, true, false},
        {"unreadable day", [] { return B().Part(rp_Date, "1507xx").Text(); }, true, false},
        {"hour 25", [] { return B().Part(rp_Time, "250000").Text(); }, true, false},
        {"course 360", [] { return B().Course(360).Text(); }, true, true},
        {"course 360.5", [] { return B().Course(360.5).Text(); }, true, false},
        {"course below 0", [] { return B().Course(-1).Text(); }, true, false},
        {"speed at the maximum", [] { return B().Speed(300).Text(); }, true, true},
        {"speed beyond the maximum", [] { return B().Speed(300.5).Text(); }, true, false},
        {"speed below 0", [] { return B().Speed(-0.1).Text(); }, true, false},
        // Non-finite texts read as 0: a NaN would pass both speed limits.
        {"speed nan", [] { return B().Part(rp_Speed, "nan").Text(); }, true, true},
        {"course inf", [] { return B().Part(rp_Course, "inf").Text(); }, true, true},
        {"extension type without decoder", [] { return B().Extension(2).Text(); }, true, false},
        {"extension type 18", [] { return B().Extension(18).Text(); }, true, false},
        {"empty text", [] { return QString(); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile and the previous event are fresh for every row, so one row cannot change the
        // outcome of the next.
        const Parsed p = Parse(c.text(), Profile(), TCarEvent{}, c.strictDate);
        EXPECT_EQ(p.ok, c.accepted);
        // An accepted record always gets the tip "gps", and a rejected one gets kNotValidTip. No
        // other tip shows up here.
        EXPECT_EQ(p.event.tip, c.accepted ? QStringLiteral("gps") : kNotValidTip);
    }
}

// Fills many fields in the held event so the test can see whether a rejection touches any of them.
TEST(ParseCarEventRecord, RejectionChangesOnlyTheTip)
{
    TCarEvent held;
    held.tip = QStringLiteral("gps");
    held.cb_kmmeter = 5;
    held.gps.lat = QStringLiteral("42.00000");
    held.generated_by = {evr_Timer};
    held.termometer = {1, 2, 3, 4};
    held.addedDT = 42000;
    // Four different rejection paths: too few parts, speed over the maximum, extension type 18,
    // and an unreadable year under strict dates.
    for (const QString& text : {B().PartCount(16).Text(), B().Speed(999).Text(),
                                B().Extension(18).Text(), B().Part(rp_Date, "AB0101").Text()}) {
        SCOPED_TRACE(text.toStdString());
        TCarEvent result = held;
        EXPECT_FALSE(ParseCarEventRecord(text, Profile(), TCarEvent{}, true, result));
        TCarEvent expected = held;
        expected.tip = kNotValidTip;
        // The whole-event comparison fails if any field other than the tip differs from what was
        // held.
        EXPECT_EQ(result, expected);
    }
}

TEST(ParseCarEventRecord, PositionTimeAndFix)
{
    // The latitude "4236.123" is 42 degrees plus 36.123 minutes, and 36.123 / 60 = 0.60205, so it
    // becomes "42.60205". The longitude "02336.123" becomes "23.60205" the same way.
    const Parsed p = Parse(B().Part(rp_Gps, "GPRMC*9A").Part(rp_Latitude, "4236.123")
                               .Part(rp_Longitude, "02336.123").Speed(12.5).Course(270)
                               .Part(rp_FixTime, "102029"));
    ASSERT_TRUE(p.ok);
    const TCarEvent& e = p.event;
    EXPECT_EQ(e.gps.valid, QStringLiteral("A"));
    EXPECT_EQ(e.statbyte, QStringLiteral("1001"));
    EXPECT_EQ(e.gps.lat, QStringLiteral("42.60205"));
    EXPECT_EQ(e.gps.lon, QStringLiteral("23.60205"));
    // The numeric fields must match the five-decimal texts exactly, not just come close.
    EXPECT_EQ(e.r_lat, 42.60205);
    EXPECT_EQ(e.r_lon, 23.60205);
    EXPECT_EQ(e.gps.speed, QStringLiteral("12.5"));
    EXPECT_EQ(e.r_speed, 12.5);
    EXPECT_EQ(e.gps.direction, QStringLiteral("270"));
    EXPECT_EQ(e.r_direction, 270);
    // The fix time text "102029" gets six zeros added. The record's own time, 10:20:30, is kept
    // separately in added and added_sql.
    EXPECT_EQ(e.gps.utc, QStringLiteral("102029000000"));
    // The record time is stored as a moment too: every later step reads it.
    EXPECT_EQ(e.addedDT, EncodeDateTime(2015, 7, 2, 10, 20, 30));
    EXPECT_EQ(e.added, QStringLiteral("02-07-2015 10:20:30"));
    EXPECT_EQ(e.added_sql, QStringLiteral("2015-07-02 10:20:30"));
    EXPECT_EQ(e.msg_reason, QStringLiteral("01"));
    EXPECT_EQ(e.msg_type, QStringLiteral("01"));
    EXPECT_EQ(e.generated_by, TSetLogreason{evr_Timer});
    // A full record carries no GSM part, so these are the fixed defaults: azimuth "0", cell id and
    // BER "-".
    EXPECT_EQ(e.gsm_info().AZIMUTH, QStringLiteral("0"));
    EXPECT_EQ(e.gsm_info().CELLID, QStringLiteral("-"));
    EXPECT_EQ(e.gsm_info().BER, QStringLiteral("-"));
    // The rest are the builder's default values, copied as hex texts without any decoding.
    EXPECT_EQ(e.d_sensor1_org, QStringLiteral("0001"));
    EXPECT_EQ(e.d_sensor2_org, QStringLiteral("0001"));
    EXPECT_EQ(e.ax_status, QStringLiteral("01"));
    EXPECT_EQ(e.vbat, QStringLiteral("29"));
    EXPECT_EQ(e.vacc, QStringLiteral("73"));
    EXPECT_EQ(e.temp, QStringLiteral("80"));
    EXPECT_EQ(e.fuel, QStringLiteral("40"));
    EXPECT_EQ(e.analog, QStringLiteral("40"));
}

// Each sentence text maps to the validity letter and the four-character status byte. Sentences
// with no readable part after the star, or with no star at all, give "V" and "0000".
TEST(ParseCarEventRecord, GpsStatusByte)
{
    struct Case {
        const char* sentence;
        const char* valid;
        const char* statbyte;
    };
    const Case cases[] = {
        {"GPS*9A", "A", "1001"}, {"GPS*10", "V", "0001"}, {"GPS'80", "A", "1000"},
        {"A'B*C0", "A", "1100"}, {"GPS", "V", "0000"},    {"GPS*", "V", "0000"},
        {"GPS*ZZ", "V", "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Only the GPS sentence part changes, so any difference comes from that part alone.
        const Parsed p = Parse(B().Part(rp_Gps, QString::fromLatin1(c.sentence)));
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.event.gps.valid, QString::fromLatin1(c.valid));
        EXPECT_EQ(p.event.statbyte, QString::fromLatin1(c.statbyte));
    }
}

TEST(ParseCarEventRecord, EverySeparatorGivesTheSameEvent)
{
    // The record includes non-default speed, course and inputs, so a separator that shifts parts
    // around would change the event.
    const B record = B().Speed(42).Course(90).Inputs(0x43);
    const Parsed tab = Parse(record);
    ASSERT_TRUE(tab.ok);
    // The separators "#0x9" (either case of the x) and three spaces must split the record the same
    // way a TAB does.
    for (const char* separator : {"#0x9", "#0X9", "   "}) {
        SCOPED_TRACE(separator);
        const Parsed p = Parse(B(record).Separator(QString::fromLatin1(separator)));
        EXPECT_EQ(p.event, tab.event);
    }
}

TEST(ParseCarEventRecord, MissingPartsReadAsEmpty)
{
    // 17 parts: the extension flags part is missing and reads as "".
    const Parsed p = Parse(B().PartCount(17));
    ASSERT_TRUE(p.ok);
    // The missing flags part reads as an empty text, yet both the flags and the header come out as
    // "00".
    EXPECT_EQ(p.event.mk2flags, QStringLiteral("00"));
    EXPECT_EQ(p.event.mk2header, QStringLiteral("00"));
}

TEST(ParseCarEventRecord, NumbersIgnoreTheLocale)
{
    const ScopedLocale locale("bg_BG.UTF-8");
    // The test only makes sense if the locale was actually switched; otherwise it would pass
    // trivially under the default locale.
    ASSERT_TRUE(locale.Took());
    const Parsed p = Parse(B().Part(rp_Latitude, "4236.123").Speed(12.5));
    ASSERT_TRUE(p.ok);
    // Even under this locale, coordinate and speed texts are read and written with a point as the
    // decimal mark.
    EXPECT_EQ(p.event.gps.lat, QStringLiteral("42.60205"));
    EXPECT_EQ(p.event.r_lat, 42.60205);
    EXPECT_EQ(p.event.r_speed, 12.5);
}

// The speed factor scales the speed, and the raised second-analog floor decides where the
// temperature text comes from.
TEST(ParseCarEventRecord, SpeedFactorAndSecondAnalogFloor)
{
    TUserInfo u = Profile();
    u._speed_factor = 1.852;
    u.analog2_type = 1;
    u.min_value_analog2 = 0x20;
    TCarEvent previous;
    // The previous event counts as an accepted record, so its temperature text is available to
    // carry over.
    previous.tip = QStringLiteral("gps");
    previous.temp = QStringLiteral("55");
    const Parsed low = Parse(B().Speed(100).Analog2(0x1F), u, previous);
    ASSERT_TRUE(low.ok);
    // With the factor applied, 100 × 1.852 = 185.2.
    EXPECT_DOUBLE_EQ(low.event.r_speed, 185.2);
    // Analog2 0x1F is below the floor of 0x20, so the temperature text comes from the previous
    // event.
    EXPECT_EQ(low.event.temp, QStringLiteral("55"));
    const Parsed high = Parse(B().Speed(100).Analog2(0x20), u, previous);
    ASSERT_TRUE(high.ok);
    // At the floor, 0x20, the record's own value is used, written as the text "20".
    EXPECT_EQ(high.event.temp, QStringLiteral("20"));
    // The factor counts toward the maximum speed.
    EXPECT_FALSE(Parse(B().Speed(170), u, previous).ok);
}

// One vehicle's records in a row, the way the history is read.
class RecordSequence : public testing::Test {
protected:
    // Tests may change this before feeding records; each Feed reads the current value.
    TUserInfo profile = Profile();
    // The event that ParseRecordByType fills in. It carries over between Feed calls.
    TCarEvent result;
    // The last accepted event, updated by ParseRecordByType itself. Odometer and carry-over values
    // are read from it.
    TCarEvent previous;

    void Feed(const B& record) { Feed(record.Text()); }
    void Feed(const QString& text)
    {
        // Kind 1 is the full record parser with strict dates, the same one the free-standing tests
        // call directly.
        ParseRecordByType(1, profile, text, result, true, previous);
    }
};

TEST_F(RecordSequence, OdometerAddsTheDistanceAndSurvivesARejectedRecord)
{
    // Odometer distance is added from one accepted position to the next, each leg measured with
    // DistanceKm.
    Feed(B().Position(42.6959, 23.3232));
    EXPECT_EQ(result.cb_kmmeter, 0);  // no previous event yet
    Feed(B().Position(42.7059, 23.3232));
    const double first = DistanceKm(42.69590, 23.32320, 42.70590, 23.32320);
    EXPECT_DOUBLE_EQ(result.cb_kmmeter, first);
    // Speed 999 is over the maximum, so this record is rejected.
    Feed(B().Position(42.8059, 23.3232).Speed(999));
    EXPECT_EQ(result.tip, kNotValidTip);
    // The rejected record does not replace previous, so the next leg is measured from the last
    // good position, 42.7059.
    EXPECT_EQ(previous.tip, QStringLiteral("gps"));
    Feed(B().Position(42.7159, 23.3232));
    // The rejected position, 42.8059, adds no distance: the total is the two accepted legs only.
    EXPECT_DOUBLE_EQ(result.cb_kmmeter, first + DistanceKm(42.70590, 23.32320, 42.71590, 23.32320));
}

// A standing vehicle repeats its texts: an equal position, speed or course
// text is the previous event's own, a changed one is the record's.
TEST_F(RecordSequence, EqualTextsAreThePreviousEventsOwn)
{
    // Two records with the same coordinates and speed are fed in a row, as a standing vehicle
    // would send them.
    Feed(B().Position(42.6959, 23.3232).Speed(0));
    const TCarEvent first = result;
    Feed(B().Position(42.6959, 23.3232).Speed(0));
    // Comparing data pointers checks that the result shares the previous event's string buffers
    // (Qt implicit sharing), not just that the texts are equal.
    EXPECT_EQ(result.gps.lat.constData(), first.gps.lat.constData());
    EXPECT_EQ(result.gps.lon.constData(), first.gps.lon.constData());
    EXPECT_EQ(result.gps.speed.constData(), first.gps.speed.constData());
    Feed(B().Position(42.6969, 23.3232).Speed(0));
    EXPECT_NE(result.gps.lat, first.gps.lat);
    // A changed latitude gets its own buffer, while the unchanged longitude still shares the
    // earlier one.
    EXPECT_NE(result.gps.lat.constData(), first.gps.lat.constData());
    EXPECT_EQ(result.gps.lon.constData(), first.gps.lon.constData());
}

TEST_F(RecordSequence, ParkedVehicleOdometerStaysExact)
{
    // A delta of 0 means every small move is counted, so any rounding drift would build up in the
    // odometer.
    profile.kmmeter_delta = 0;
    Feed(B().CanOdometer(1000, 50).Position(42.6959, 23.3232));
    // The CAN odometer record sets the odometer directly to 1000.
    ASSERT_EQ(result.cb_kmmeter, 1000);
    for (int i = 0; i < 20; ++i) {
        // Forty records with a coordinate that differs from 43.0518 only in its last binary digits
        // must add no drift.
        Feed(B().Position(43.051800000000028, 22.0));
        Feed(B().Position(43.051800000000028, 22.0));
    }
    Feed(B().Position(43.0518, 22.0));
    EXPECT_TRUE(std::isfinite(result.cb_kmmeter));
    const double moved = 1000 + DistanceKm(42.6959, 23.3232, 43.0518, 22.0);
    // The final total must equal 1000 plus the single real leg, exactly as double arithmetic
    // computes it.
    EXPECT_DOUBLE_EQ(result.cb_kmmeter, moved);
    EXPECT_EQ(result.cb_total_time, 50);
}

TEST_F(RecordSequence, ZeroPositionAddsNoDistance)
{
    profile.kmmeter_delta = 0;
    Feed(B().CanOdometer(1000, 50));
    // Empty coordinate parts read as "0.0". The jump from the real position to zero adds no
    // distance.
    Feed(B().Part(rp_Latitude, "").Part(rp_Longitude, ""));
    EXPECT_EQ(result.gps.lat, QStringLiteral("0.0"));
    EXPECT_EQ(result.cb_kmmeter, 1000);
    // The builder's default position after the zero position adds nothing either: a leg with a
    // zero end is skipped.
    Feed(B());
    EXPECT_EQ(result.cb_kmmeter, 1000);
}

TEST_F(RecordSequence, DamagedCoordinateKeepsTheOdometerANumber)
{
    profile.kmmeter_delta = 0;
    Feed(B().CanOdometer(1000, 50));
    // A longitude whose text overflows is still accepted. The odometer stays a finite 1000 instead
    // of taking the overflowed value.
    Feed(B().Part(rp_Longitude, "02336.123e308"));
    ASSERT_EQ(result.tip, QStringLiteral("gps"));
    EXPECT_EQ(result.cb_kmmeter, 1000);
}

TEST_F(RecordSequence, ExtensionRecordContinuesInputsAndVoltages)
{
    // One thermometer is configured, with id 28A1 inside the comma-framed id list. That makes the
    // thermometer record's first sensor the one that is read.
    profile.termoSensorsCount = 1;
    profile.termoSensor[0].ids = QStringLiteral(",28A1,");
    // A plain record sets the input byte, voltages, fuel, extension header and flags that the
    // extension records below must carry on.
    Feed(B().Inputs(0x43).Battery(0x2A).Accumulator(0x83).Analog2(0x81).Fuel(0x44)
             .ExtensionHeader(0x12).ExtensionFlags(0x34).Speed(30));
    Feed(B().CanFuel(1000, 50, 21, 22, 0x05));
    const TCarEvent can = result;
    ASSERT_EQ(can.tip, QStringLiteral("gps"));
    // The CAN record has no input byte of its own, so the plain record's 0x43 carries over, and
    // the ignition and input 2 follow from it.
    EXPECT_EQ(can.ax_status, QStringLiteral("43"));
    EXPECT_TRUE(can.ign);
    EXPECT_TRUE(can.dig2);
    EXPECT_EQ(can.cb_fuel, 1000);

    // A thermometer record is read as its own event reason. It takes the inputs, voltages and
    // header from the records before it, and reads only sensor 28A1.
    Feed(B().Thermometers(0x28A1, -18, 0x28A2, 0).Speed(31));
    ASSERT_EQ(result.tip, QStringLiteral("gps"));
    EXPECT_EQ(result.generated_by, TSetLogreason{evr_mk2_TERMOSENSORS});
    EXPECT_EQ(result.ax_status, QStringLiteral("43"));
    EXPECT_EQ(result.vbat, QStringLiteral("2A"));
    EXPECT_EQ(result.vacc, QStringLiteral("83"));
    EXPECT_EQ(result.temp, QStringLiteral("81"));
    EXPECT_EQ(result.fuel, QStringLiteral("44"));
    EXPECT_EQ(result.mk2header, QStringLiteral("12"));
    // The flags are the record's own flag byte, as sent in its last part.
    EXPECT_EQ(result.mk2flags, QStringLiteral("00"));
    EXPECT_TRUE(result.ign);
    EXPECT_TRUE(result.dig1);
    EXPECT_TRUE(result.dig2);
    EXPECT_FALSE(result.dig3);
    EXPECT_EQ(result.cb_fuel, 1000);
    EXPECT_EQ(result.cb_tmpr_1, 21);
    EXPECT_EQ(result.cb_oboroti_calc, 2700);
    EXPECT_EQ(result.termometer[0], -18);
    EXPECT_EQ(result.r_speed, 31);

    // A plain record keeps the CAN values and the thermometer.
    Feed(B().Speed(5));
    EXPECT_EQ(result.cb_fuel, 1000);
    EXPECT_EQ(result.cb_tmpr_1, 21);
    EXPECT_EQ(result.cb_tmpr_2, 22);
    EXPECT_EQ(result.cb_tank, 50);
    EXPECT_TRUE(result.cb_engine);
    EXPECT_EQ(result.cb_oboroti_calc, 2700);
    EXPECT_EQ(result.termometer[0], -18);
    // The plain record reads its own default input byte, which turns the ignition off even though
    // the CAN and thermometer values stay.
    EXPECT_FALSE(result.ign);  // its own input byte again
}

TEST_F(RecordSequence, DriverRecordKeepsTheSpeedAndTheDriverCarriesOver)
{
    // Driver records are decoded only when the profile has drivers.
    profile.HAS_DRIVERS = true;
    Feed(B().Speed(44));
    // A driver record gives the driver code as hex text, but it keeps the previous speed text and
    // number (44) and ignores its own 99.
    Feed(B().DriverCode(20, 0xA1B2).Speed(99));
    EXPECT_EQ(result.generated_by, TSetLogreason{evr_mk2_NewDriver});
    EXPECT_EQ(result.driverREMOTE, QStringLiteral("A1B2"));
    EXPECT_EQ(result.gps.speed, QStringLiteral("44"));
    EXPECT_EQ(result.r_speed, 44);
    Feed(B().Speed(10));
    // A later record with no driver part keeps the last driver code.
    EXPECT_EQ(result.driverREMOTE, QStringLiteral("A1B2"));
}

TEST_F(RecordSequence, CanFuelWithoutTankTakesThePreviousTank)
{
    // With a tank maximum of 400, a tank value of 50 is expected to give 200 liters.
    profile.cb_tank_max = 400;
    Feed(B().CanFuel(1000, 50, 20, 20, 0));
    EXPECT_EQ(result.cb_tank_liters, 200);
    // A CAN fuel record with tank 0 keeps the previous tank value, 50, and its liters. The fuel
    // reading still updates to 1001.
    Feed(B().CanFuel(1001, 0, 20, 20, 0));
    EXPECT_EQ(result.cb_fuel, 1001);
    EXPECT_EQ(result.cb_tank, 50);
    EXPECT_EQ(result.cb_tank_liters, 200);
}

TEST_F(RecordSequence, TankTextWhenTheGraphIsPrecalculated)
{
    // With the graph precalculated, the liters must match what FormatCanTankLiters prints for the
    // same event and profile.
    profile.cb_fuel_graph_precalc = 2;
    profile.cb_tank_max = 400;
    Feed(B().CanFuel(1000, 50, 20, 20, 0));
    // "32" is the tank value 50 written in hexadecimal.
    EXPECT_EQ(result.cb_tank_str, QStringLiteral("32"));
    EXPECT_EQ(result.cb_tank_liters, StrToFloatDef(FormatCanTankLiters(result, profile).value, -1));
    EXPECT_GT(result.cb_tank_liters, 0);
}

TEST(ParseCarEventRecord, VoltagesAreReadBackFromTheirTexts)
{
    TUserInfo profile = Profile();
    // A non-default accumulator factor makes sure the accumulator number goes through the factor
    // the formatter also uses.
    profile.NEXT_ACC_FACTOR = 0.1;
    const Parsed p = Parse(B().Battery(0x2A).Accumulator(0x83), profile);
    ASSERT_TRUE(p.ok);
    // The numbers are those of the shown texts, taken before the inputs are set.
    TCarEvent asRead = p.event;
    // The formatters are given the event with all inputs cleared, matching the state when the
    // numbers were taken. Otherwise input-dependent formatting could show a different value.
    asRead.ign = asRead.dig1 = asRead.dig2 = asRead.dig3 = false;
    EXPECT_GT(p.event.r_acc, 0);
    EXPECT_GT(p.event.r_battery, 0);
    EXPECT_DOUBLE_EQ(p.event.r_acc,
                     StrToFloatDef(FormatAccumulatorVoltage(asRead, profile).value_only, -1));
    EXPECT_DOUBLE_EQ(p.event.r_battery,
                     StrToFloatDef(FormatBatteryVoltage(asRead, profile).value_only, -1));
}

TEST_F(RecordSequence, ThermometersCarryOverForTheConfiguredCount)
{
    // Only the first two thermometer values carry over from previous. The remaining slots reset to
    // 0.
    profile.termoSensorsCount = 2;
    previous.tip = QStringLiteral("gps");
    previous.termometer = {1, 2, 3, 4};
    Feed(B());
    EXPECT_EQ(result.termometer, (std::array<double, 4>{1, 2, 0, 0}));
}

TEST(ParseRecordByType, KindsAndTheFixedFlag)
{
    const TUserInfo u = Profile();
    TCarEvent result;
    TCarEvent previous;
    // The fixed flag and the tip are set beforehand so the test can see which of them kind 3
    // changes.
    result.fixed_gps = true;
    result.tip = QStringLiteral("kept");
    // Kind 3 copies result into previous, then clears fixed_gps. The tip stays as it was.
    ParseRecordByType(3, u, B().Text(), result, true, previous);
    EXPECT_EQ(result.tip, QStringLiteral("kept"));
    EXPECT_FALSE(result.fixed_gps);
    EXPECT_EQ(previous.tip, QStringLiteral("kept"));
    EXPECT_TRUE(previous.fixed_gps);  // copied before the flag is cleared

    // Kind 2 parses a short record. Afterwards previous holds the short record's statbyte.
    ParseRecordByType(2, u, ShortRecordBuilder().Text(), result, true, previous);
    EXPECT_EQ(result.tip, QStringLiteral("gps"));
    EXPECT_EQ(previous.statbyte, QStringLiteral("----"));
}

TEST(ParseShortCarEventRecord, GpsAndCellRecords)
{
    const TUserInfo u = Profile();
    TCarEvent e;
    // The parser gets 10 as its third argument. The type 0x08 with reason 0x01 reads as a status
    // event.
    ASSERT_TRUE(ParseShortCarEventRecord(ShortRecordBuilder().TypeAndReason(0x08, 0x01)
                                             .ExtensionInfo(0x12, 0x34)
                                             .Values(0x43, 0x29, 0x83, 0x80, 0x41, 0x42)
                                             .Text(),
                                         u, 10, e));
    EXPECT_EQ(e.tip, QStringLiteral("gps"));
    EXPECT_EQ(e.generated_by, TSetLogreason{evr_Status});
    EXPECT_EQ(e.protocol(), QStringLiteral("MK2"));
    EXPECT_EQ(e.cryptedID(), QStringLiteral("A1B2C3"));
    EXPECT_EQ(e.statbyte, QStringLiteral("----"));
    EXPECT_EQ(e.GPS0(), QStringLiteral("G0"));
    EXPECT_EQ(e.GPS1(), QStringLiteral("G1"));
    EXPECT_EQ(e.CHKSUM(), QStringLiteral("5A"));
    // A short record keeps its time as the raw text, and addedDT stays 0.
    EXPECT_EQ(e.added, QStringLiteral("150702102030"));
    // The GPS part gives the default GPS info, both for the current and the last GPS.
    EXPECT_EQ(e.gps, DefaultGpsInfo());
    EXPECT_EQ(e.last_gps(), DefaultGpsInfo());
    EXPECT_EQ(e.msg_type, QStringLiteral("08"));
    EXPECT_EQ(e.msg_reason, QStringLiteral("01"));
    EXPECT_EQ(e.mk2header, QStringLiteral("12"));
    EXPECT_EQ(e.mk2flags, QStringLiteral("34"));
    EXPECT_EQ(e.ax_status, QStringLiteral("43"));
    EXPECT_EQ(e.vbat, QStringLiteral("29"));
    EXPECT_EQ(e.vacc, QStringLiteral("83"));
    EXPECT_EQ(e.temp, QStringLiteral("80"));
    EXPECT_EQ(e.analog, QStringLiteral("41"));
    EXPECT_EQ(e.fuel, QStringLiteral("42"));
    EXPECT_TRUE(e.dig1);
    EXPECT_TRUE(e.ign);
    EXPECT_EQ(e.addedDT, 0);
    EXPECT_EQ(e.gsm_info().TIMESTAMP, QStringLiteral("1507021020"));
    EXPECT_EQ(e.gsm_info().NETINFO, QStringLiteral("2840"));
    EXPECT_EQ(e.gsm_info().CELLID, QStringLiteral("669"));  // 1A2B = 6699
    // 0x1A2B is 6699. The last decimal digit becomes the azimuth and the digits before it the cell
    // id.
    EXPECT_EQ(e.gsm_info().AZIMUTH, QStringLiteral("9"));
    EXPECT_EQ(e.gsm_info().OPERATORINFO, QStringLiteral("28401"));
    EXPECT_EQ(e.gsm_info().NET_REG_STAT, QStringLiteral("1"));
    // The signal text "23.0" is split at its point into RSSI "23" and BER "0".
    EXPECT_EQ(e.gsm_info().RSSI, QStringLiteral("23"));
    EXPECT_EQ(e.gsm_info().BER, QStringLiteral("0"));

    // A cell-list record gets the tip "cells". It keeps the list and checksum texts and leaves the
    // GPS info empty.
    TCarEvent cells;
    ASSERT_TRUE(ParseShortCarEventRecord(
        ShortRecordBuilder().Cells("M284,01,1A2B", "77", "150702102030").Text(), u, 10, cells));
    EXPECT_EQ(cells.tip, QStringLiteral("cells"));
    EXPECT_EQ(cells.allCELLS(), QStringLiteral("M284,01,1A2B"));
    EXPECT_EQ(cells.CHKSUM(), QStringLiteral("77"));
    EXPECT_EQ(cells.GPS0(), QString());
    EXPECT_EQ(cells.added, QStringLiteral("150702102030"));
    EXPECT_EQ(cells.gps, TGPSinfo{});
}

TEST(ParseShortCarEventRecord, PartRules)
{
    struct Case {
        const char* name;
        std::function<ShortRecordBuilder()> record;
        std::function<void(const TCarEvent&)> check;
    };
    // Each row builds one short record with a single unusual part, and checks the fields that part
    // sets.
    const Case cases[] = {
        {"time after the checksum's bar",
         [] { return ShortRecordBuilder().ChecksumWithTime("5A", "02-07-2015 10:20:30"); },
         [](const TCarEvent& e) {
             EXPECT_EQ(e.CHKSUM(), QStringLiteral("5A"));
             // Text after the checksum's bar goes into added, bar included.
             EXPECT_EQ(e.added, QStringLiteral("|02-07-2015 10:20:30"));
         }},
        {"one digit of cell", [] {
             return ShortRecordBuilder().Gsm("1507021020", "2840", 5, "28401", "1", "23.0");
         },
         [](const TCarEvent& e) {
             // A one-digit cell number is used up by the azimuth, which leaves an empty cell id.
             EXPECT_EQ(e.gsm_info().CELLID, QString());
             EXPECT_EQ(e.gsm_info().AZIMUTH, QStringLiteral("5"));
         }},
        {"signal without a point", [] {
             return ShortRecordBuilder().Gsm("1507021020", "2840", 5, "28401", "1", "23");
         },
         [](const TCarEvent& e) {
             // Without a point, neither RSSI nor BER can be split out, so both become "-".
             EXPECT_EQ(e.gsm_info().RSSI, QStringLiteral("-"));
             EXPECT_EQ(e.gsm_info().BER, QStringLiteral("-"));
         }},
        {"short GSM text", [] { return ShortRecordBuilder().Part(srp_Gsm, "15"); },
         [](const TCarEvent& e) {
             // A GSM text shorter than its fields keeps what it has as the timestamp. The cell id
             // is empty and the azimuth is "0".
             EXPECT_EQ(e.gsm_info().TIMESTAMP, QStringLiteral("15"));
             EXPECT_EQ(e.gsm_info().CELLID, QString());
             EXPECT_EQ(e.gsm_info().AZIMUTH, QStringLiteral("0"));
         }},
        {"short values", [] { return ShortRecordBuilder().Part(srp_AXValues, "0100"); },
         [](const TCarEvent& e) {
             // Value pieces are read by position. Missing ones become an empty text or "0"
             // depending on the field.
             EXPECT_EQ(e.vbat, QStringLiteral("00"));
             EXPECT_EQ(e.vacc, QString());
             EXPECT_EQ(e.analog, QStringLiteral("0"));
             EXPECT_EQ(e.fuel, QStringLiteral("0"));
         }},
        {"alarm with reason bit 0", [] { return ShortRecordBuilder().TypeAndReason(0x02, 0x01)
                                                    .Values(0, 0, 0, 0, 0, 0); },
         [](const TCarEvent& e) {
             // An alarm whose reason has bit 0 set turns on input 2, input 3 and the accumulator,
             // even though every value is 0.
             EXPECT_TRUE(e.dig2);
             EXPECT_TRUE(e.dig3);
             EXPECT_TRUE(e.acc_connect);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCarEvent e;
        ASSERT_TRUE(ParseShortCarEventRecord(c.record().Text(), Profile(), 10, e));
        c.check(e);
    }
}

TEST(ParseShortCarEventRecord, TooFewPartsChangeOnlyTheTip)
{
    TCarEvent held;
    held.tip = QStringLiteral("gps");
    held.rare.Edit().protocol = QStringLiteral("P");
    TCarEvent result = held;
    // This record has too few parts to be a short record.
    EXPECT_FALSE(ParseShortCarEventRecord(QStringLiteral("$*MK2*A1*0801*G*0000*01*G0*G1"),
                                          Profile(), 10, result));
    held.tip = kNotValidTip;
    // Rejection sets the tip to kNotValidTip and leaves the rare fields, like the protocol,
    // exactly as they were.
    EXPECT_EQ(result, held);
}

TEST(NmeaToDegreesText, DegreeDigitsByLength)
{
    struct Case {
        const char* text;
        bool scale;
        const char* degrees;
    };
    // With scaling, the last two digits before the point are minutes and the rest are degrees. For
    // example, "736.123" gives 7 + 36.123 / 60 = 7.60205, and "3.612" gives 0 + 3.612 / 60 =
    // 0.06020. Without scaling, the text is already degrees. Minutes that cannot be read count as
    // 0, so "4236.12x" gives 42.00000.
    const Case cases[] = {
        {"4236.123", true, "42.60205"},
        {"02336.123", true, "23.60205"},
        {"12336.123", true, "123.60205"},
        {"736.123", true, "7.60205"},
        {"36.123", true, "0.60205"},
        {"3.612", true, "0.06020"},
        {"", true, "0.0"},
        {".", true, "0.0"},
        // A sign is read off and put back; the degree digits stay those of the text.
        {"-4236.123", true, "-42.60205"},
        {"-02336.123", true, "-23.60205"},
        // Packed lines carry decimal degrees.
        {"42.69620", false, "42.69620"},
        {"23.32320", false, "23.32320"},
        {"7.12345", false, "7.12345"},
        {"123.45678", false, "123.45678"},
        {"4236.12x", true, "42.00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NmeaToDegreesText(QString::fromLatin1(c.text), c.scale),
                  QString::fromLatin1(c.degrees));
        // The number is the one the text reads as, without the text.
        EXPECT_EQ(NmeaToDegreesNumber(QString::fromLatin1(c.text), c.scale),
                  StrToFloatDef(QString::fromLatin1(c.degrees), 0));
    }
}

TEST(DateTimeFromYymmddHhmmss, ReadsOrFallsBackTo2000)
{
    const TDateTime fallback = EncodeDateTime(2000, 1, 1, 0, 0, 0);
    struct Case {
        const char* date;
        const char* time;
        bool strict;
        TDateTime expected;
    };
    // An unreadable year falls back to 2000, while the valid rest of the date is kept. Strict mode
    // turns any other invalid or unreadable date, or an impossible time like 24:60, into
    // 2000-01-01 00:00:00. Lenient mode reads an unreadable month or day as 1. An unreadable hour
    // becomes 0.
    const Case cases[] = {
        {"150702", "102030", true, EncodeDateTime(2015, 7, 2, 10, 20, 30)},
        {"AB0101", "102030", true, EncodeDateTime(2000, 1, 1, 10, 20, 30)},
        {"151302", "102030", true, fallback},
        {"150230", "102030", true, fallback},
        {"1507xx", "102030", true, fallback},
        {"1507xx", "102030", false, EncodeDateTime(2015, 7, 1, 10, 20, 30)},
        {"15xx02", "102030", false, EncodeDateTime(2015, 1, 2, 10, 20, 30)},
        {"150702", "xx2030", true, EncodeDateTime(2015, 7, 2, 0, 20, 30)},
        {"150702", "246000", true, fallback},
        {"160229", "235959", true, EncodeDateTime(2016, 2, 29, 23, 59, 59)},
        // A year needs its two digits.
        {"", "", false, fallback},
        {"5", "", false, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.date << " " << c.time << " " << c.strict);
        EXPECT_EQ(DateTimeFromYymmddHhmmss(QString::fromLatin1(c.date),
                                           QString::fromLatin1(c.time), c.strict),
                  c.expected);
    }
}

TEST(RecordTimeTexts, PiecesByPosition)
{
    const QString date = QStringLiteral("150702");
    const QString time = QStringLiteral("102030");
    // Pieces are taken by fixed positions: yy, mm, dd from the date and hh, mm, ss from the time.
    // The year gets the prefix 20.
    EXPECT_EQ(RecordTimeText(date, time), QStringLiteral("02-07-2015 10:20:30"));
    EXPECT_EQ(RecordTimeSqlText(date, time), QStringLiteral("2015-07-02 10:20:30"));
    // Missing pieces stay empty, so only the separators and the year remain.
    EXPECT_EQ(RecordTimeText(QStringLiteral("15"), QString()), QStringLiteral("--2015 ::"));
    // The UTC text keeps the first six time characters, fills any missing ones with "-", and adds
    // six zeros.
    EXPECT_EQ(UtcTimeText(QStringLiteral("102030")), QStringLiteral("102030000000"));
    EXPECT_EQ(UtcTimeText(QStringLiteral("1020304050")), QStringLiteral("102030000000"));
    EXPECT_EQ(UtcTimeText(QStringLiteral("12")), QStringLiteral("12----000000"));
}

TEST(ApplyDigitalInputRules, InputByteForcingInversionAndDependencies)
{
    struct Settings {
        int value = 3;
        bool inversed = false;
        bool dig1 = false, dig2 = false, dig3 = false;
    };
    struct Case {
        const char* name;
        int inputs;
        const char* msgType;
        const char* reason;
        std::array<Settings, 3> settings;
        int ignitionFrom;
        std::array<bool, 3> dig;
        bool acc;
        bool ign;
    };
    // Input byte bits: 0x02 is input 1, 0x40 is input 2, 0x80 is input 3 and 0x01 is the
    // accumulator. Setting value 3 follows the bit, 1 forces the input on and 0 forces it off.
    // Inversion is applied after forcing. The ignition follows the input numbered by ignitionFrom,
    // and 0 means no ignition.
    const Case cases[] = {
        {"input 1", 0x02, "01", "01", {}, 1, {true, false, false}, false, true},
        {"inputs 2 and 3 and accumulator", 0xC1, "01", "01", {}, 1, {false, true, true}, true,
         false},
        {"alarm with reason bit 0", 0x00, "02", "05", {}, 1, {false, true, true}, true, false},
        {"alarm without reason bit 0", 0x00, "02", "04", {}, 1, {false, false, false}, false,
         false},
        {"reason bit 0 outside alarms", 0x00, "01", "01", {}, 1, {false, false, false}, false,
         false},
        {"forced on and off", 0x40, "01", "01", {{{1}, {0}, {}}}, 1, {true, false, false}, false,
         true},
        {"forced on then inverted", 0x00, "01", "01", {{{1, true}, {}, {}}}, 1,
         {false, false, false}, false, false},
        {"inverted input 3", 0x00, "01", "01", {{{}, {}, {3, true}}}, 3, {false, false, true},
         false, true},
        // The rules run in order, each on the values the previous ones left.
        {"dependencies in order", 0x42, "01", "01",
         {{{3, false, false, true, false}, {3, false, false, false, true}, {}}}, 1,
         {true, false, false}, false, true},
        {"input 3 only with input 1", 0x80, "01", "01",
         {{{}, {}, {3, false, true, false, false}}}, 1, {false, false, false}, false, false},
        {"ignition from input 2", 0x40, "01", "01", {}, 2, {false, true, false}, false, true},
        {"no ignition input", 0x02, "01", "01", {}, 0, {true, false, false}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u = Profile();
        // Every case sets all three input rules, so a default row means "follow the bit, no
        // inversion, no dependency".
        for (size_t k = 0; k < 3; ++k) {
            u.digIN[k].value = c.settings[k].value;
            u.digIN[k].inversed = c.settings[k].inversed;
            u.digIN[k].on_only_when_dig1 = c.settings[k].dig1;
            u.digIN[k].on_only_when_dig2 = c.settings[k].dig2;
            u.digIN[k].on_only_when_dig3 = c.settings[k].dig3;
        }
        u.ignition_from = c.ignitionFrom;
        TCarEvent e;
        // The input byte is given as the two-digit hex text the parser would have stored.
        // i_ax_status must read it back as the same number.
        e.ax_status = IntToHex(static_cast<std::uint64_t>(c.inputs), 2);
        e.msg_type = QString::fromLatin1(c.msgType);
        e.msg_reason = QString::fromLatin1(c.reason);
        ApplyDigitalInputRules(e, u);
        EXPECT_EQ(e.i_ax_status, c.inputs);
        EXPECT_EQ((std::array<bool, 3>{e.dig1, e.dig2, e.dig3}), c.dig);
        EXPECT_EQ(e.acc_connect, c.acc);
        EXPECT_EQ(e.ign, c.ign);
    }
}

}  // namespace
