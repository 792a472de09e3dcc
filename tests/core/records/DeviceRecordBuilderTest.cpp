/*
 * Checks the builders that write device input for tests against fixed expected texts and by
 * reading their output back with the record and profile parsers. FullRecordBuilder makes
 * tab-separated full records, ShortRecordBuilder the short form, PackedLineBuilder packed lines,
 * and ProfileLineBuilder profile lines. Setters are chained on a builder, and Parts() or Text()
 * renders the result at the end.
 */
#include "core/records/DeviceRecordBuilder.h"

#include "core/records/DeviceRecordParser.h"
#include "core/records/UserInfo.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Trackers send exactly two degree digits of latitude and three of longitude
// with three minute decimals; a fourth decimal would be read as a third
// degree digit.
TEST(DeviceRecordBuilder, NmeaTextsHaveTheDevicesWidth)
{
    struct Case {
        double degrees;
        const char* latitude;
        const char* longitude;
    };
    // For example, 42.6959 has 0.6959 * 60 = 41.754 minutes, which gives "4241.754", and the
    // longitude form pads the degrees to "042". For 42.99999999 the minutes come to 59.9999994,
    // which rounds to 60.000 and carries into 43 degrees.
    const Case cases[] = {
        {42.6959, "4241.754", "04241.754"},
        {23.3232, "2319.392", "02319.392"},
        {7.5, "0730.000", "00730.000"},
        {42.99999999, "4300.000", "04300.000"},  // minutes round up into the degree
        {-42.6959, "-4241.754", "-04241.754"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(NmeaLatitudeText(c.degrees), QString::fromLatin1(c.latitude));
        EXPECT_EQ(NmeaLongitudeText(c.degrees), QString::fromLatin1(c.longitude));
    }
}

TEST(DeviceRecordBuilder, DefaultRecordAndNamedParts)
{
    // The default record is the fixed text every other builder case starts from.
    EXPECT_EQ(FullRecordBuilder().Text(),
              QStringLiteral("GPS*80\t01\t00\t150702\t102030\t102030\t4241.754\t02319.392\t0\t0\t"
                             "01\t29\t73\t80\t40\t00\t00\t00"));
    const QStringList parts = FullRecordBuilder()
                                  .Time(EncodeDateTime(2024, 4, 1, 6, 5, 4))
                                  .Speed(12.5)
                                  .Course(359)
                                  .Reason(0x09)
                                  .Type(0x04)
                                  .GpsStatus(0x10)
                                  .Parts();
    // The date becomes yymmdd, the time becomes hhmmss written twice, and reason, type and GPS
    // status are written as two hex digits.
    EXPECT_EQ(parts.mid(rp_Gps, 6), (QStringList{"GPS*10", "09", "04", "240401", "060504", "060504"}));
    EXPECT_EQ(parts.mid(rp_Speed, 2), (QStringList{"12.5", "359"}));
}

// The record's text is the parts joined by the separator, whatever their
// length or origin: numbers too long to be held in place, texts given, parts
// added past the last, a record cut short.
TEST(DeviceRecordBuilder, TheTextJoinsEveryPartAsItStands)
{
    const QString longNumber = QStringLiteral("123456789012345");  // 15 digits
    const QStringList parts = FullRecordBuilder()
                                  .Speed(123456789012345.0)
                                  .Course(0.0000001)
                                  .Position(-1000.5, 10000.25)
                                  .Part(rp_Inputs, QStringLiteral("ввод"))
                                  .Part(rp_Battery, QString())
                                  .Parts();
    ASSERT_EQ(parts.size(), rp_Count);
    EXPECT_EQ(parts[rp_Speed], longNumber);
    EXPECT_EQ(parts[rp_Course], QStringLiteral("0.0000001"));
    // Position applies no range check. -1000.5 becomes 1000 degrees and 0.5 * 60 = 30.000 minutes,
    // and 10000.25 becomes 10000 degrees and 15.000 minutes.
    EXPECT_EQ(parts[rp_Latitude], QStringLiteral("-100030.000"));
    EXPECT_EQ(parts[rp_Longitude], QStringLiteral("1000015.000"));
    EXPECT_EQ(parts[rp_Inputs], QStringLiteral("ввод"));
    // A part given as a null string stays null and is not turned into an empty string.
    EXPECT_TRUE(parts[rp_Battery].isNull());

    const QString text = FullRecordBuilder().Speed(123456789012345.0).Text();
    EXPECT_EQ(text.split(u'\t').value(rp_Speed), longNumber);

    // A part set past rp_Count is stored but kept out of Parts. Raising PartCount to rp_Count + 3
    // brings it out, with two empty parts before it, hence three tabs before the x.
    const QStringList added = FullRecordBuilder().Part(rp_Count + 2, QStringLiteral("x")).Parts();
    EXPECT_EQ(added.size(), rp_Count);  // parts past the count are kept out
    EXPECT_EQ(FullRecordBuilder().Part(rp_Count + 2, QStringLiteral("x")).PartCount(rp_Count + 3).Text(),
              FullRecordBuilder().Text() + QStringLiteral("\t\t\tx"));

    // The separator is used literally even when it is several characters long, and an empty
    // separator runs the parts together.
    EXPECT_EQ(FullRecordBuilder().PartCount(3).Separator(QStringLiteral("#0x9")).Text(),
              QStringLiteral("GPS*80#0x901#0x900"));
    EXPECT_EQ(FullRecordBuilder().PartCount(2).Separator(QString()).Text(), QStringLiteral("GPS*8001"));
    // Zero parts give a null text and an empty list.
    EXPECT_TRUE(FullRecordBuilder().PartCount(0).Text().isNull());
    EXPECT_TRUE(FullRecordBuilder().PartCount(0).Parts().isEmpty());
}

TEST(DeviceRecordBuilder, PayloadIsWrittenInverted)
{
    const QStringList thermometers =
        FullRecordBuilder().Thermometers(0x28A1, -18, 0x28A2, 25).Parts();
    // Thermometers sets reason 0x20 and type 0x10, and CanFuel sets 0x20 and 0x1E. Their payload
    // starts at rp_PayloadFirst.
    EXPECT_EQ(thermometers.mid(rp_Reason, 2), (QStringList{"20", "10"}));
    EXPECT_EQ(thermometers.mid(rp_PayloadFirst, 6), (QStringList{"D7", "5E", "D3", "D7", "5D", "7D"}));

    const QStringList fuel = FullRecordBuilder().CanFuel(50, 40, -20, 130, 0x05).Parts();
    EXPECT_EQ(fuel.mid(rp_Reason, 2), (QStringList{"20", "1E"}));
    EXPECT_EQ(fuel.mid(rp_PayloadFirst, 8), (QStringList{"FF", "FF", "FF", "9B", "9B", "EB", "55", "FA"}));

    const QStringList odometer = FullRecordBuilder().CanOdometer(1000, 100).Parts();
    EXPECT_EQ(odometer.mid(rp_PayloadFirst, 8), (QStringList{"FF", "FC", "F2", "BF", "FF", "FF", "F8", "2F"}));

    // The driver key travels as it stands.
    const QStringList key = FullRecordBuilder().DriverKey(QStringLiteral("A1B2")).Parts();
    // The key text is cut into two-character parts from rp_ExtensionHeader on.
    EXPECT_EQ(key.mid(rp_ExtensionHeader, 2), (QStringList{"A1", "B2"}));
}

TEST(DeviceRecordBuilder, ShortRecordAndPackedLine)
{
    EXPECT_EQ(ShortRecordBuilder().Text(),
              QStringLiteral("$*MK2*A1B2C3*0801*150702102028401A2B28401123.0*0000*010000000000*"
                             "G0*G1*5A*#150702102030"));
    // The expected text writes the deltas as 16-bit hex: 100 as 0064, -100 as FF9C, 200 as 00C8
    // and -200 as FF38.
    const QString packed = PackedLineBuilder(EncodeDateTime(2015, 7, 2, 10, 20, 30), 42.6962,
                                             23.3232)
                               .Delta(1, 100, -100)
                               .Delta(2, 200, -200)
                               .Delta(4, 400, -400)
                               .Text();
    EXPECT_EQ(packed, QStringLiteral("Z*00\t0190\t150702\t102030\t42.69620\t23.32320\t0064\tFF9C\t"
                                     "00C8\tFF38\t0000\t0000\tFE70\t5"));
    // The base point reads back with the record parser's degree helper.
    const QStringList parts = packed.split(QLatin1Char('\t'));
    EXPECT_EQ(NmeaToDegreesText(parts[4], false), QStringLiteral("42.69620"));
    EXPECT_EQ(NmeaToDegreesText(parts[5], false), QStringLiteral("23.32320"));
}

}  // namespace

namespace {

TEST(DeviceRecordBuilder, ProfileLinesParseAsDescribed)
{
    const ProfileLineBuilder reefer = ProfileLineBuilder::ReeferTruck();
    // 144 tabs means 145 fields. EscapedText writes each tab as a backslash followed by t, so no
    // real tab is left in it.
    EXPECT_EQ(reefer.Text().count(QLatin1Char('\t')), 144);
    EXPECT_EQ(reefer.EscapedText().count(QStringLiteral("\\t")), 144);
    EXPECT_FALSE(reefer.EscapedText().contains(QLatin1Char('\t')));

    // Several fields of the reefer profile are read back as given, including Cyrillic texts and
    // the sensor id list with a comma on each side.
    const TUserInfo a = ParseUserInfoLine(reefer.Text());
    EXPECT_EQ(a.id, 1207);
    EXPECT_EQ(a.uid, QStringLiteral("358480081234567"));
    EXPECT_EQ(a.reg_number, QStringLiteral("СА 1234 ВХ"));
    EXPECT_EQ(a.max_speed, 150);
    EXPECT_EQ(a.termoSensorsCount, 2);
    EXPECT_EQ(a.termoSensor[0].ids, QStringLiteral(",28A1,"));
    EXPECT_EQ(a.termosensor_min, -40);
    EXPECT_TRUE(a.HAS_DRIVERS);
    EXPECT_TRUE(a.has_temperature_sensor);
    EXPECT_EQ(a.digIN[1].caption, QStringLiteral("Врата"));
    EXPECT_EQ(a.fuel_field, QStringLiteral("cb_tank"));
    EXPECT_EQ(a.log_time_interval_mnojitel, 15);

    // The CAN-bus profile turns on the CAN-bus, flow-meter and ignition-means-engine flags, and it
    // reads fuel from "can" with a 400 tank maximum.
    const TUserInfo b = ParseUserInfoLine(ProfileLineBuilder::CanBusTruck().Text());
    EXPECT_TRUE(b.HAS_CANBUS);
    EXPECT_TRUE(b.HAS_DEBITOMER);
    EXPECT_TRUE(b.ign_On_eng_On);
    EXPECT_EQ(b.engine_field, QStringLiteral("can"));
    EXPECT_EQ(b.cb_tank_max, 400);
}

}  // namespace
