/*
 * Builds test texts of the device formats piece by piece: a profile line of indexed tokens, a full
 * record of parts joined by a separator, a short record of parts joined by '*', and a packed line
 * of a base position with up to four deltas. Each builder starts from preset parts, and its
 * setters overwrite parts and return the builder, so calls chain and a later call on the same part
 * wins. Byte values are written as two hex digits of their low eight bits. Extension payload bytes
 * are stored inverted, as 255 minus the byte. Two short-record setters also cut the part list, so
 * what follows them in the chain decides the final length.
 */
#include "core/DeviceRecordBuilder.h"

#include "platform/Numbers.h"

#include <cmath>
#include <utility>

namespace {

// Sixty minutes of a thousand steps each, so one step is a thousandth of a minute of arc, the last
// of the three decimals NmeaText writes.
constexpr std::int64_t kThousandthsPerDegree = 60000;  // minutes with three decimals

QString Hex2(int value)
{
    // Only the low eight bits are written, so 0x1FF and -1 both give the digits of 255.
    return IntToHex(static_cast<std::uint64_t>(value & 0xFF), 2);
}

QString Padded(std::int64_t value, int width)
{
    // Zero-fills to at least width digits; a wider value keeps all its digits, so 123 at width 2
    // stays 123.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString NmeaText(double degrees, int degreeDigits)
{
    // The value is rounded once to thousandths of a minute and then split, so rounding can carry
    // into the degrees: 42.6959 gives 2561754, that is 42 degrees and 41754 thousandths, written
    // "4241.754"; with three degree digits 23.3232 gives "02319.392".
    const std::int64_t q = Round(std::fabs(degrees) * static_cast<double>(kThousandthsPerDegree));
    const std::int64_t whole = q / kThousandthsPerDegree;
    const std::int64_t rest = q % kThousandthsPerDegree;
    QString text = Padded(whole, degreeDigits) + Padded(rest / 1000, 2) + QLatin1Char('.') +
                   Padded(rest % 1000, 3);
    // The sign is taken from degrees itself and placed before the zero-filled degree digits.
    if (degrees < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

// "yymmdd" and "hhmmss" of a moment.
void DateAndTimeTexts(TDateTime moment, QString& date, QString& time)
{
    const TDateTimeParts t = DecodeDateTime(moment);
    // Only the last two digits of the year are kept, so 2015 gives "15"; every field is
    // zero-filled to two digits.
    date = Padded(t.year % 100, 2) + Padded(t.month, 2) + Padded(t.day, 2);
    time = Padded(t.hour, 2) + Padded(t.minute, 2) + Padded(t.second, 2);
}

// A 16-bit two's-complement delta as four hex digits.
QString DeltaText(int millionths)
{
    // The cast keeps the low 16 bits, so -1 is written as the digits of 65535 and -5 as those of
    // 65531; anything wider than 16 bits wraps.
    return IntToHex(static_cast<std::uint16_t>(millionths), 4);
}

}  // namespace

QString NmeaLatitudeText(double degrees)
{
    return NmeaText(degrees, 2);
}

QString NmeaLongitudeText(double degrees)
{
    return NmeaText(degrees, 3);
}

ProfileLineBuilder::ProfileLineBuilder()
{
    // Every index below kTokenCount holds a string from the start, so unset tokens join as empty
    // fields and the line always has kTokenCount fields.
    for (int i = 0; i < kTokenCount; ++i)
        tokens_.append(QString());
}

ProfileLineBuilder& ProfileLineBuilder::Token(int index, const QString& text)
{
    // An index outside 0..kTokenCount-1 is dropped without notice, so the number of tokens never
    // changes.
    if (index >= 0 && index < kTokenCount)
        tokens_[index] = text;
    return *this;
}

QString ProfileLineBuilder::Text() const
{
    return tokens_.join(QLatin1Char('\t'));
}

QString ProfileLineBuilder::EscapedText() const
{
    // The same tokens joined by the two characters backslash and t rather than a TAB character, so
    // the result holds no TAB.
    return tokens_.join(QStringLiteral("\\t"));
}

ProfileLineBuilder ProfileLineBuilder::ReeferTruck()
{
    ProfileLineBuilder b;
    // Preset tokens for this profile; every index not listed stays empty. The texts are UTF-8 byte
    // strings because several hold Cyrillic.
    const std::pair<int, const char*> tokens[] = {
        {0, "1207"},
        {1, "358480081234567"},
        {2, "359888123456"},
        {3, "Хладилен камион"},
        {4, "СА 1234 ВХ"},
        {5, "бял"},
        {6, "Иван Петров"},
        {7, "0888123456"},
        {8, "5"},
        // Analog temperature = Round((raw - 80) x 0.5).
        {9, "0.5"},
        {10, "80"},
        // Voltage scales; engine on at 13.2 V or more, off at 12.9 V or less.
        {11, "0.1"},
        {12, "11.5"},
        {13, "0.1"},
        {14, "13.2"},
        {15, "12.9"},
        {16, "1"},
        // Linear analog fuel: empty, middle and full readings of a 300 l tank.
        {20, "Гориво"},
        {21, "10"},
        {22, "120"},
        {23, "230"},
        {24, "300"},
        {25, "0"},
        {26, "Запалване|Вкл.|Изкл.|00CC00|FF0000|0|0|1|1|0|0|0|3"},
        {27, "Врата|Отворена|Затворена|FF0000|00CC00|0|0|1|1|0|0|0|3"},
        {28, "Тампер|Да|Не|FF0000|00CC00|0|0|0|0|0|0|0|3"},
        {29, "1"},
        {30, "km/h"},
        {31, "1"},
        {32, "140/7"},
        {33, "30"},
        {34, "33"},
        {35, "2024-04-01"},
        {36, "2024-10-31"},
        {37, "38"},
        {38, "42"},
        {39, "3"},
        {40, "3.5"},
        {41, "1"},
        {45, "10"},
        {46, "20"},
        {47, "20"},
        {48, "7"},
        {49, "8"},
        {50, "8"},
        {58, "3"},
        {63, "30"},
        {64, "1"},
        {65, "20"},
        {66, "4"},
        {67, "10"},
        {73, "-25"},
        {74, "5"},
        {75, "YES"},
        {78, "2,15"},
        {82, "1"},
        {84, "cb_tank,calc,gps,path,none,fuel"},
        {88, "0"},
        {89, "1"},
        {90, "5"},
        {94, "md|rn"},
        {95, "rn"},
        {96, "md|rn|la|sp"},
        {101, "28A1;Камера отпред|28A2;Камера отзад"},
        {103, "1"},
        {104, "-40"},
        {105, "40"},
        {107, "08:00-17:00|08:00-17:00|08:00-17:00|08:00-17:00|08:00-17:00|-|-"},
        {122, "25"},
        {123, "0"},
        {143, "150"},
        {144, "110"},
    };
    // Each pair goes through Token, so its range check applies; fromUtf8 decodes the Cyrillic
    // literals.
    for (const auto& [index, text] : tokens)
        b.Token(index, QString::fromUtf8(text));
    return b;
}

ProfileLineBuilder ProfileLineBuilder::CanBusTruck()
{
    ProfileLineBuilder b;
    // A shorter preset than ReeferTruck; every other index stays empty.
    const std::pair<int, const char*> tokens[] = {
        {0, "1208"},
        {1, "358480081234568"},
        {2, "359888123457"},
        {3, "Влекач"},
        {4, "СА 5678 ВХ"},
        {25, "400"},
        {51, "1606"},
        {71, "1"},
        {72, "1"},
        {76, "100"},
        {77, "100"},
        {79, "1"},
        {84, "cb_tank,can,can,path,none,fuel"},
        {89, "1"},
        {123, "100"},
        {129, "0"},
        {137, "YES"},
    };
    for (const auto& [index, text] : tokens)
        b.Token(index, QString::fromUtf8(text));
    return b;
}

// Eighteen preset parts, so part indexes 0 to 17 need no growth; the separator starts as TAB.
FullRecordBuilder::FullRecordBuilder()
    : parts_{QStringLiteral("GPS*80"), QStringLiteral("01"), QStringLiteral("00"),
             QStringLiteral("150702"), QStringLiteral("102030"), QStringLiteral("102030"),
             QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
             QStringLiteral("01"), QStringLiteral("29"), QStringLiteral("73"),
             QStringLiteral("80"), QStringLiteral("40"), QStringLiteral("00"),
             QStringLiteral("00"), QStringLiteral("00")},
      separator_(QLatin1Char('\t'))
{
    // A fresh builder already carries a position, written from this fixed point through the same
    // NMEA texts as Position.
    Position(42.6959, 23.3232);
}

FullRecordBuilder& FullRecordBuilder::Part(int index, const QString& text)
{
    // A negative index is ignored; a larger one grows the list with empty parts, so Part(25) on 18
    // parts adds parts 18 to 24 empty. Text and Parts still return only the first count_ parts.
    if (index < 0)
        return *this;
    while (parts_.size() <= index)
        parts_.append(QString());
    parts_[index] = text;
    return *this;
}

FullRecordBuilder& FullRecordBuilder::GpsStatus(int statusByte)
{
    // The status byte follows "GPS*" as two hex digits, so 0x80 gives "GPS*80", the preset value.
    return Part(rp_Gps, QStringLiteral("GPS*") + Hex2(statusByte));
}

FullRecordBuilder& FullRecordBuilder::Reason(int reasonByte)
{
    return Part(rp_Reason, Hex2(reasonByte));
}

FullRecordBuilder& FullRecordBuilder::Type(int typeByte)
{
    return Part(rp_Type, Hex2(typeByte));
}

FullRecordBuilder& FullRecordBuilder::Time(TDateTime moment)
{
    QString date;
    QString time;
    // The same time text goes into both the record time and the fix time parts; the date is
    // yymmdd.
    DateAndTimeTexts(moment, date, time);
    Part(rp_Date, date);
    Part(rp_Time, time);
    return Part(rp_FixTime, time);
}

FullRecordBuilder& FullRecordBuilder::Position(double latitude, double longitude)
{
    Part(rp_Latitude, NmeaLatitudeText(latitude));
    return Part(rp_Longitude, NmeaLongitudeText(longitude));
}

FullRecordBuilder& FullRecordBuilder::Speed(double kmh)
{
    return Part(rp_Speed, FloatToStr(kmh));
}

FullRecordBuilder& FullRecordBuilder::Course(double degrees)
{
    return Part(rp_Course, FloatToStr(degrees));
}

FullRecordBuilder& FullRecordBuilder::Inputs(int byte)
{
    return Part(rp_Inputs, Hex2(byte));
}

FullRecordBuilder& FullRecordBuilder::Battery(int raw)
{
    return Part(rp_Battery, Hex2(raw));
}

FullRecordBuilder& FullRecordBuilder::Accumulator(int raw)
{
    return Part(rp_Accumulator, Hex2(raw));
}

FullRecordBuilder& FullRecordBuilder::Analog2(int raw)
{
    return Part(rp_Analog2, Hex2(raw));
}

FullRecordBuilder& FullRecordBuilder::Fuel(int raw)
{
    return Part(rp_Fuel, Hex2(raw));
}

FullRecordBuilder& FullRecordBuilder::ExtensionHeader(int byte)
{
    return Part(rp_ExtensionHeader, Hex2(byte));
}

FullRecordBuilder& FullRecordBuilder::ExtensionFlags(int byte)
{
    return Part(rp_ExtensionFlags, Hex2(byte));
}

FullRecordBuilder& FullRecordBuilder::Extension(int type, int moreReasons)
{
    // Bit 5 marks the record as an extension record and moreReasons adds other reason bits beside
    // it, so 0x01 gives reason 0x21; the type byte names the extension.
    Reason(0x20 | moreReasons);
    return Type(type);
}

FullRecordBuilder& FullRecordBuilder::PayloadByte(int part, int value)
{
    // Stored inverted, and only the low eight bits of value count: 0x10 is written as the digits
    // of 0xEF.
    return Part(part, Hex2(0xFF - (value & 0xFF)));
}

FullRecordBuilder& FullRecordBuilder::PayloadBytes(int firstPart, std::uint64_t value, int count)
{
    // Most significant byte first: value 0x1234 with count 2 puts 0x12 in firstPart and 0x34 in
    // the next part, written inverted as 0xED and 0xCB.
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (count - 1 - i);
        PayloadByte(firstPart + i, static_cast<int>((value >> shift) & 0xFF));
    }
    return *this;
}

FullRecordBuilder& FullRecordBuilder::Thermometers(int id1, double t1, int id2, double t2)
{
    // Extension type 16: ids go to parts 10-11 and 13-14 and readings to parts 12 and 15 as (t +
    // 40) x 2, so 4.5 degrees gives 89, stored as 166. Readings below -40 or above 87.5 leave one
    // byte and are cut to their low eight bits.
    Extension(16);
    PayloadBytes(10, static_cast<std::uint64_t>(id1 & 0xFFFF), 2);
    PayloadByte(12, static_cast<int>(Round((t1 + 40) * 2)));
    PayloadBytes(13, static_cast<std::uint64_t>(id2 & 0xFFFF), 2);
    return PayloadByte(15, static_cast<int>(Round((t2 + 40) * 2)));
}

FullRecordBuilder& FullRecordBuilder::DriverKey(const QString& code)
{
    // The code's text is written raw, not inverted: its first two characters replace the extension
    // header part and the next two the flags part, so a shorter code leaves them short or empty.
    Extension(1);
    Part(rp_ExtensionHeader, code.left(2));
    return Part(rp_ExtensionFlags, code.mid(2, 2));
}

FullRecordBuilder& FullRecordBuilder::DriverCode(int type, int code)
{
    // The 16-bit code goes into parts 11 and 12, high byte first and inverted.
    Extension(type);
    return PayloadBytes(11, static_cast<std::uint64_t>(code & 0xFFFF), 2);
}

FullRecordBuilder& FullRecordBuilder::CanFuel(double totalLitres, double tankPercent,
                                              int temperature1, int temperature2, int status)
{
    // Extension type 30: total litres in half-litre steps over parts 10-13 (1000 l gives 2000),
    // tank level in steps of 0.4 % in part 14 (50 % gives 125), each temperature raised by 40 in
    // parts 15 and 16, status in part 17.
    Extension(30);
    PayloadBytes(10, static_cast<std::uint64_t>(Round(totalLitres * 2)) & 0xFFFFFFFFu, 4);
    PayloadByte(14, static_cast<int>(Round(tankPercent / 0.4)));
    PayloadByte(15, temperature1 + 40);
    PayloadByte(16, temperature2 + 40);
    return PayloadByte(17, status);
}

FullRecordBuilder& FullRecordBuilder::CanOdometer(double km, double engineHours)
{
    // Extension type 31: kilometres in steps of 0.005 in parts 10-13 and engine hours in steps of
    // 0.05 in parts 14-17, high byte first. 1000 km gives 200000 = 0x00030D40, stored as FF FC F2
    // BF.
    Extension(31);
    PayloadBytes(10, static_cast<std::uint64_t>(Round(km * 200)) & 0xFFFFFFFFu, 4);
    return PayloadBytes(14, static_cast<std::uint64_t>(Round(engineHours * 20)) & 0xFFFFFFFFu, 4);
}

FullRecordBuilder& FullRecordBuilder::Separator(const QString& separator)
{
    separator_ = separator;
    return *this;
}

FullRecordBuilder& FullRecordBuilder::PartCount(int n)
{
    // A negative count becomes 0, so Text then returns an empty string; a count above the number
    // of parts returns every part, since mid stops at the end.
    count_ = n < 0 ? 0 : n;
    return *this;
}

QString FullRecordBuilder::Text() const
{
    return Parts().join(separator_);
}

QStringList FullRecordBuilder::Parts() const
{
    return parts_.mid(0, count_);
}

// Eleven preset parts joined by '*' in Text; Gsm then writes its part from fixed values.
ShortRecordBuilder::ShortRecordBuilder()
    : parts_{QStringLiteral("$"), QStringLiteral("MK2"), QStringLiteral("A1B2C3"),
             QStringLiteral("0801"), QString(), QStringLiteral("0000"),
             QStringLiteral("010000000000"), QStringLiteral("G0"), QStringLiteral("G1"),
             QStringLiteral("5A"), QStringLiteral("#150702102030")}
{
    Gsm(QStringLiteral("1507021020"), QStringLiteral("2840"), 6699, QStringLiteral("28401"),
        QStringLiteral("1"), QStringLiteral("23.0"));
}

ShortRecordBuilder& ShortRecordBuilder::Part(int index, const QString& text)
{
    if (index < 0)
        return *this;
    while (parts_.size() <= index)
        parts_.append(QString());
    parts_[index] = text;
    return *this;
}

ShortRecordBuilder& ShortRecordBuilder::TypeAndReason(int typeByte, int reasonByte)
{
    // Type byte first, then reason byte, in one four-digit part: type 0x05 and reason 0x20 give
    // "0520".
    return Part(srp_InType, Hex2(typeByte) + Hex2(reasonByte));
}

ShortRecordBuilder& ShortRecordBuilder::Gsm(const QString& timestamp, const QString& network,
                                            int cell, const QString& operatorInfo,
                                            const QString& registration, const QString& signal)
{
    // The six fields are joined with no separator and only the cell is converted, to four hex
    // digits of its low 16 bits, so 6699 gives the digits of 0x1A2B.
    return Part(srp_Gsm, timestamp + network + IntToHex(static_cast<std::uint16_t>(cell), 4) +
                          operatorInfo + registration + signal);
}

ShortRecordBuilder& ShortRecordBuilder::ExtensionInfo(int header, int flags)
{
    return Part(srp_MK2Info, Hex2(header) + Hex2(flags));
}

ShortRecordBuilder& ShortRecordBuilder::Values(int inputs, int battery, int accumulator,
                                               int analog2, int analog, int fuel)
{
    // Six bytes run together as twelve hex digits, in the order of the arguments.
    return Part(srp_AXValues, Hex2(inputs) + Hex2(battery) + Hex2(accumulator) + Hex2(analog2) +
                               Hex2(analog) + Hex2(fuel));
}

ShortRecordBuilder& ShortRecordBuilder::Cells(const QString& cells, const QString& checksum,
                                              const QString& time)
{
    Part(srp_Gps0, cells);
    Part(srp_CellsChecksum, checksum);
    Part(srp_CellsTimeText, QLatin1Char('#') + time);
    // Every part after the time text is dropped, so the record ends there whatever followed
    // before; later Part calls can grow it again.
    parts_ = parts_.mid(0, srp_CellsTimeText + 1);
    return *this;
}

ShortRecordBuilder& ShortRecordBuilder::ChecksumWithTime(const QString& checksum,
                                                         const QString& time)
{
    // Checksum and time share one part, split by '|'; mid then keeps only the parts before
    // srp_TimeText.
    Part(srp_Checksum, checksum + QLatin1Char('|') + time);
    parts_ = parts_.mid(0, srp_TimeText);  // the time rides on the checksum part
    return *this;
}

QString ShortRecordBuilder::Text() const
{
    return parts_.join(QLatin1Char('*'));
}

PackedLineBuilder::PackedLineBuilder(TDateTime base, double latitude, double longitude)
    : base_(base), latitude_(latitude), longitude_(longitude)
{
}

PackedLineBuilder& PackedLineBuilder::Delta(int k, int dlat, int dlon)
{
    // Only k from 1 to 4 is taken; highest_ keeps the largest k set, for the default count in
    // Text.
    if (k < 1 || k > 4)
        return *this;
    deltas_[static_cast<size_t>(k - 1)] = {dlat, dlon};
    if (k > highest_)
        highest_ = k;
    return *this;
}

PackedLineBuilder& PackedLineBuilder::Count(int n)
{
    count_ = n;
    return *this;
}

QString PackedLineBuilder::Text() const
{
    QString date;
    QString time;
    DateAndTimeTexts(base_, date, time);
    const auto& d = deltas_;
    // A count of zero or more is used as given; a negative one falls back to one plus the highest
    // k set, so deltas 1 and 3 give 4. It is written as at least one hex digit of its low byte.
    const int count = count_ >= 0 ? count_ : 1 + highest_;
    // The fourth delta is split: its first value is the second part, right after "Z*00", and its
    // second value comes after the third pair; the base position has five decimals.
    const QStringList parts = {
        QStringLiteral("Z*00"),
        DeltaText(d[3][0]),
        date,
        time,
        FloatToStrF(latitude_, 5),
        FloatToStrF(longitude_, 5),
        DeltaText(d[0][0]), DeltaText(d[0][1]),
        DeltaText(d[1][0]), DeltaText(d[1][1]),
        DeltaText(d[2][0]), DeltaText(d[2][1]),
        DeltaText(d[3][1]),
        IntToHex(static_cast<std::uint64_t>(count & 0xFF), 1),
    };
    return parts.join(QLatin1Char('\t'));
}
