#include "core/DeviceRecordBuilder.h"

#include "platform/Numbers.h"

#include <cmath>

namespace {

constexpr std::int64_t kThousandthsPerDegree = 60000;  // minutes with three decimals

QString Hex2(int value)
{
    return IntToHex(static_cast<std::uint64_t>(value & 0xFF), 2);
}

QString Padded(std::int64_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString NmeaText(double degrees, int degreeDigits)
{
    const std::int64_t q = Round(std::fabs(degrees) * static_cast<double>(kThousandthsPerDegree));
    const std::int64_t whole = q / kThousandthsPerDegree;
    const std::int64_t rest = q % kThousandthsPerDegree;
    QString text = Padded(whole, degreeDigits) + Padded(rest / 1000, 2) + QLatin1Char('.') +
                   Padded(rest % 1000, 3);
    if (degrees < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

// "yymmdd" and "hhmmss" of a moment.
void DateAndTimeTexts(TDateTime moment, QString& date, QString& time)
{
    const TDateTimeParts t = DecodeDateTime(moment);
    date = Padded(t.year % 100, 2) + Padded(t.month, 2) + Padded(t.day, 2);
    time = Padded(t.hour, 2) + Padded(t.minute, 2) + Padded(t.second, 2);
}

// A 16-bit two's-complement delta as four hex digits.
QString DeltaText(int millionths)
{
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

FullRecordBuilder::FullRecordBuilder()
    : parts_{QStringLiteral("GPS*80"), QStringLiteral("01"), QStringLiteral("00"),
             QStringLiteral("150702"), QStringLiteral("102030"), QStringLiteral("102030"),
             QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
             QStringLiteral("01"), QStringLiteral("29"), QStringLiteral("73"),
             QStringLiteral("80"), QStringLiteral("40"), QStringLiteral("00"),
             QStringLiteral("00"), QStringLiteral("00")},
      separator_(QLatin1Char('\t'))
{
    Position(42.6959, 23.3232);
}

FullRecordBuilder& FullRecordBuilder::Part(int index, const QString& text)
{
    if (index < 0)
        return *this;
    while (parts_.size() <= index)
        parts_.append(QString());
    parts_[index] = text;
    return *this;
}

FullRecordBuilder& FullRecordBuilder::GpsStatus(int statusByte)
{
    return Part(kGps, QStringLiteral("GPS*") + Hex2(statusByte));
}

FullRecordBuilder& FullRecordBuilder::Reason(int reasonByte)
{
    return Part(kReason, Hex2(reasonByte));
}

FullRecordBuilder& FullRecordBuilder::Type(int typeByte)
{
    return Part(kType, Hex2(typeByte));
}

FullRecordBuilder& FullRecordBuilder::Time(TDateTime moment)
{
    QString date;
    QString time;
    DateAndTimeTexts(moment, date, time);
    Part(kDate, date);
    Part(kTime, time);
    return Part(kFixTime, time);
}

FullRecordBuilder& FullRecordBuilder::Position(double latitude, double longitude)
{
    Part(kLatitude, NmeaLatitudeText(latitude));
    return Part(kLongitude, NmeaLongitudeText(longitude));
}

FullRecordBuilder& FullRecordBuilder::Speed(double kmh)
{
    return Part(kSpeed, FloatToStr(kmh));
}

FullRecordBuilder& FullRecordBuilder::Course(double degrees)
{
    return Part(kCourse, FloatToStr(degrees));
}

FullRecordBuilder& FullRecordBuilder::Inputs(int byte)
{
    return Part(kInputs, Hex2(byte));
}

FullRecordBuilder& FullRecordBuilder::Battery(int raw)
{
    return Part(kBattery, Hex2(raw));
}

FullRecordBuilder& FullRecordBuilder::Accumulator(int raw)
{
    return Part(kAccumulator, Hex2(raw));
}

FullRecordBuilder& FullRecordBuilder::Analog2(int raw)
{
    return Part(kAnalog2, Hex2(raw));
}

FullRecordBuilder& FullRecordBuilder::Fuel(int raw)
{
    return Part(kFuel, Hex2(raw));
}

FullRecordBuilder& FullRecordBuilder::ExtensionHeader(int byte)
{
    return Part(kExtensionHeader, Hex2(byte));
}

FullRecordBuilder& FullRecordBuilder::ExtensionFlags(int byte)
{
    return Part(kExtensionFlags, Hex2(byte));
}

FullRecordBuilder& FullRecordBuilder::Extension(int type, int moreReasons)
{
    Reason(0x20 | moreReasons);
    return Type(type);
}

FullRecordBuilder& FullRecordBuilder::PayloadByte(int part, int value)
{
    return Part(part, Hex2(0xFF - (value & 0xFF)));
}

FullRecordBuilder& FullRecordBuilder::PayloadBytes(int firstPart, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (count - 1 - i);
        PayloadByte(firstPart + i, static_cast<int>((value >> shift) & 0xFF));
    }
    return *this;
}

FullRecordBuilder& FullRecordBuilder::Thermometers(int id1, double t1, int id2, double t2)
{
    Extension(16);
    PayloadBytes(10, static_cast<std::uint64_t>(id1 & 0xFFFF), 2);
    PayloadByte(12, static_cast<int>(Round((t1 + 40) * 2)));
    PayloadBytes(13, static_cast<std::uint64_t>(id2 & 0xFFFF), 2);
    return PayloadByte(15, static_cast<int>(Round((t2 + 40) * 2)));
}

FullRecordBuilder& FullRecordBuilder::DriverKey(const QString& code)
{
    Extension(1);
    Part(kExtensionHeader, code.left(2));
    return Part(kExtensionFlags, code.mid(2, 2));
}

FullRecordBuilder& FullRecordBuilder::DriverCode(int type, int code)
{
    Extension(type);
    return PayloadBytes(11, static_cast<std::uint64_t>(code & 0xFFFF), 2);
}

FullRecordBuilder& FullRecordBuilder::CanFuel(double totalLitres, double tankPercent,
                                              int temperature1, int temperature2, int status)
{
    Extension(30);
    PayloadBytes(10, static_cast<std::uint64_t>(Round(totalLitres * 2)) & 0xFFFFFFFFu, 4);
    PayloadByte(14, static_cast<int>(Round(tankPercent / 0.4)));
    PayloadByte(15, temperature1 + 40);
    PayloadByte(16, temperature2 + 40);
    return PayloadByte(17, status);
}

FullRecordBuilder& FullRecordBuilder::CanOdometer(double km, double engineHours)
{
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
    return Part(kInType, Hex2(typeByte) + Hex2(reasonByte));
}

ShortRecordBuilder& ShortRecordBuilder::Gsm(const QString& timestamp, const QString& network,
                                            int cell, const QString& operatorInfo,
                                            const QString& registration, const QString& signal)
{
    return Part(kGsm, timestamp + network + IntToHex(static_cast<std::uint16_t>(cell), 4) +
                          operatorInfo + registration + signal);
}

ShortRecordBuilder& ShortRecordBuilder::ExtensionInfo(int header, int flags)
{
    return Part(kMK2Info, Hex2(header) + Hex2(flags));
}

ShortRecordBuilder& ShortRecordBuilder::Values(int inputs, int battery, int accumulator,
                                               int analog2, int analog, int fuel)
{
    return Part(kAXValues, Hex2(inputs) + Hex2(battery) + Hex2(accumulator) + Hex2(analog2) +
                               Hex2(analog) + Hex2(fuel));
}

ShortRecordBuilder& ShortRecordBuilder::Cells(const QString& cells, const QString& checksum,
                                              const QString& time)
{
    Part(kGps0, cells);
    Part(kGps1, checksum);
    Part(kChecksum, QLatin1Char('#') + time);
    parts_ = parts_.mid(0, kChecksum + 1);
    return *this;
}

ShortRecordBuilder& ShortRecordBuilder::ChecksumWithTime(const QString& checksum,
                                                         const QString& time)
{
    Part(kChecksum, checksum + QLatin1Char('|') + time);
    parts_ = parts_.mid(0, kChecksum + 1);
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
    const int count = count_ >= 0 ? count_ : 1 + highest_;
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
