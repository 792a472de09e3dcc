/*
 * Checks the texts the device record encoder produces: NMEA-style coordinate fields, thermometer
 * value bytes, and whole tab-separated records of 18 parts. Position() supplies one fixed position
 * that the record tests share. The expected strings pin exact field widths, hex bytes and
 * rounding.
 */
#include "core/DeviceRecordEncoder.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>

// Google Test calls PrintTo for the values it reports, so failing QString comparisons show quoted
// text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST(DeviceRecordEncoder, CoordinatesHaveTheNmeaWidthsTheClientCounts)
{
    struct Case {
        double degrees;
        QString latitude;
        QString longitude;
    };
    // Latitude has two degree digits and longitude three, each followed by minutes with three
    // decimals. For 42.652 that is 42 degrees and 0.652 × 60 = 39.12 minutes, so "4239.120" and
    // "04239.120". 124.5 fills three degree digits in both fields. Negative values get a leading
    // "-".
    const Case cases[] = {
        {42.652, QStringLiteral("4239.120"), QStringLiteral("04239.120")},
        {23.326, QStringLiteral("2319.560"), QStringLiteral("02319.560")},
        {42.60205, QStringLiteral("4236.123"), QStringLiteral("04236.123")},
        {124.5, QStringLiteral("12430.000"), QStringLiteral("12430.000")},
        {0.5, QStringLiteral("0030.000"), QStringLiteral("00030.000")},
        // Minutes that round up to 60 carry into the degrees.
        {41.9999999, QStringLiteral("4200.000"), QStringLiteral("04200.000")},
        {-0.5, QStringLiteral("-0030.000"), QStringLiteral("-00030.000")},
        {0, QStringLiteral("0000.000"), QStringLiteral("00000.000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(NmeaLatitudeText(c.degrees), c.latitude);
        EXPECT_EQ(NmeaLongitudeText(c.degrees), c.longitude);
    }
}

TEST(DeviceRecordEncoder, ThermometerValuesAreHalfDegreesFromMinusForty)
{
    // The byte is (celsius + 40) × 2, clamped to 0..255: 4.5 gives 89 and −18 gives 44. 2.25 →
    // 84.5 → 84 and 2.75 → 85.5 → 86 show halves rounding to the even number. −55 and 100 clamp to
    // the ends of the range.
    const std::pair<double, int> cases[] = {
        {4.5, 89}, {-18, 44}, {-40, 0}, {0, 80}, {2.25, 84}, {2.75, 86}, {-55, 0}, {100, 255},
    };
    for (const auto& [celsius, byte] : cases) {
        SCOPED_TRACE(celsius);
        EXPECT_EQ(ThermometerValueByte(celsius), byte);
    }
}

// One fixed position, speed 81.6 and course 118, shared by the record tests below.
TRecordPosition Position()
{
    TRecordPosition p;
    p.time = EncodeDateTime(2026, 12, 9, 18, 5, 7);
    p.latitude = 42.652;
    p.longitude = 23.326;
    p.speed = 81.6;
    p.course = 118;
    return p;
}

TEST(DeviceRecordEncoder, OrdinaryRecordHasEighteenParts)
{
    TRecordInputs in;
    in.inputs = 0x03;
    in.accumulator = 0xEB;
    in.fuel = 0x7F;
    // The parts in order: "$GPRMC*80" for a valid fix, "01", "00", the time as yymmdd then hhmmss
    // twice, latitude, longitude, and speed 81.6 rounded to 82. Then come course 118, input byte
    // 03, accumulator EB and fuel 7F in hex among zero parts.
    EXPECT_EQ(EncodeOrdinaryRecord(Position(), in),
              QStringLiteral("$GPRMC*80\t01\t00\t261209\t180507\t180507\t4239.120\t02319.560\t82\t118"
                             "\t03\t00\tEB\t00\t7F\t00\t00\t00"));
    TRecordPosition noFix = Position();
    // Without a valid fix, only the status byte in the first part changes, from 80 to 00.
    noFix.validFix = false;
    EXPECT_TRUE(EncodeOrdinaryRecord(noFix, in).startsWith(QStringLiteral("$GPRMC*00\t01\t")));
}

TEST(DeviceRecordEncoder, ThermometerRecordCarriesInvertedIdsAndValues)
{
    QString record;
    // Parts 1 and 2 ("20", "10") are the reason and type bytes in hex. Parts 10–15 hold both ids
    // and values inverted, each byte subtracted from FF. Id 1A2B gives E5 D4, and 4.5 °C is byte
    // 89 (59) giving A6. Id 3c4d gives C3 B2 whatever its letter case, and −18 °C is byte 44 (2C)
    // giving D3.
    ASSERT_TRUE(EncodeThermometerRecord(Position(), {QStringLiteral("1A2B"), 4.5},
                                        {QStringLiteral("3c4d"), -18.0}, record));
    const QStringList parts = record.split(u'\t');
    ASSERT_EQ(parts.size(), 18);
    EXPECT_EQ(parts.mid(0, 3), (QStringList{QStringLiteral("$GPRMC*80"), QStringLiteral("20"),
                                            QStringLiteral("10")}));
    EXPECT_EQ(parts.mid(10, 6),
              (QStringList{QStringLiteral("E5"), QStringLiteral("D4"), QStringLiteral("A6"),
                           QStringLiteral("C3"), QStringLiteral("B2"), QStringLiteral("D3")}));

    // No reading and no second thermometer: the device's "no reading" value F5.
    ASSERT_TRUE(EncodeThermometerRecord(Position(), {QStringLiteral("1A2B"), std::nullopt}, {}, record));
    // The missing second id is sent as FF FF, which is 00 00 before inversion, and F5 inverted is
    // 0A.
    EXPECT_EQ(record.split(u'\t').mid(10, 6),
              (QStringList{QStringLiteral("E5"), QStringLiteral("D4"), QStringLiteral("0A"),
                           QStringLiteral("FF"), QStringLiteral("FF"), QStringLiteral("0A")}));
}

TEST(DeviceRecordEncoder, ThermometerIdsMustBeFourHexDigits)
{
    // Ids must be exactly four hex digits. An empty first id, three or five digits, non-hex
    // letters and a sign are all refused.
    const QString bad[] = {QString(), QStringLiteral("1A2"), QStringLiteral("1A2B3"),
                           QStringLiteral("XYZW"), QStringLiteral("-1A2")};
    for (const QString& id : bad) {
        SCOPED_TRACE(id.toStdString());
        QString record = QStringLiteral("untouched");
        EXPECT_FALSE(EncodeThermometerRecord(Position(), {id, 1.0}, {}, record));
        // An empty second id means "no second thermometer", so try a short one there.
        const QString secondId = id.isEmpty() ? QStringLiteral("12") : id;
        EXPECT_FALSE(EncodeThermometerRecord(Position(), {QStringLiteral("1A2B"), 1.0},
                                             {secondId, 1.0}, record));
        // A refused id, in either position, leaves the output record as it was.
        EXPECT_EQ(record, QStringLiteral("untouched"));
    }
}

}  // namespace
