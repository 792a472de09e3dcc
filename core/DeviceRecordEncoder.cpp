/*
 * Turns position and input values into the TAB-joined record text: PositionParts writes the first
 * ten parts and each encoder appends byte parts of its own. NMEA texts round once to thousandths
 * of a minute. Thermometer ids and readings are checked, turned into bytes and written inverted.
 */
#include "core/DeviceRecordEncoder.h"

#include "platform/Numbers.h"

#include <QStringList>
#include <cmath>

namespace {

// GPS status byte: bit 7 set means a valid fix.
constexpr std::uint8_t kStatusValidFix = 0x80;
// Thousandths of a minute of arc in one degree.
constexpr double kMilliMinutesPerDegree = 60000.0;
// Thermometer value bytes: t = byte / 2 - 40; 0xF5 is the device's "no reading".
constexpr double kThermometerOffset = 40.0;
constexpr double kThermometerStepsPerDegree = 2.0;
constexpr std::uint8_t kThermometerNoReading = 0xF5;
constexpr int kThermometerIdDigits = 4;

QString Pad(std::int64_t value, int width)
{
    return IntToStr(value).rightJustified(width, u'0');
}

QString Hex2(std::uint8_t value)
{
    return IntToHex(value, 2);
}

QString InvertedHex(std::uint8_t value)
{
    return Hex2(static_cast<std::uint8_t>(255 - value));
}

QString NmeaText(double degrees, int degreeDigits)
{
    // NaN and infinities are written as zero degrees.
    if (!std::isfinite(degrees))
        degrees = 0;
    const std::int64_t total = Round(std::fabs(degrees) * kMilliMinutesPerDegree);
    const std::int64_t whole = total / 60000;
    const std::int64_t rest = total % 60000;
    // The sign is written only when the rounded value is not zero, so -0.0000001 gives "0000.000"
    // without '-'.
    return (degrees < 0 && total > 0 ? QStringLiteral("-") : QString()) + Pad(whole, degreeDigits) +
           Pad(rest / 1000, 2) + u'.' + Pad(rest % 1000, 3);
}

// Parts 0 to 9: sentence with status byte, reason, type, date, time, fix
// time, position, speed and course.
QStringList PositionParts(const TRecordPosition& p, std::uint8_t reason, std::uint8_t type)
{
    // The time text serves as both time and fix time; speed and course are written as rounded
    // whole numbers without sign.
    const TDateTimeParts t = DecodeDateTime(p.time);
    const QString time = Pad(t.hour, 2) + Pad(t.minute, 2) + Pad(t.second, 2);
    return {
        QStringLiteral("$GPRMC*") + Hex2(p.validFix ? kStatusValidFix : 0),
        Hex2(reason),
        Hex2(type),
        Pad(t.year % 100, 2) + Pad(t.month, 2) + Pad(t.day, 2),
        time,
        time,
        NmeaLatitudeText(p.latitude),
        NmeaLongitudeText(p.longitude),
        IntToStr(Round(std::fabs(p.speed))),
        IntToStr(Round(std::fabs(p.course))),
    };
}

bool ReadThermometerId(const QString& id, std::uint8_t& high, std::uint8_t& low)
{
    // Exactly four characters, parsed as hex; a negative result, the -1 default included, fails.
    if (id.size() != kThermometerIdDigits)
        return false;
    const int value = HexToIntDef(id, -1);
    if (value < 0)
        return false;
    high = static_cast<std::uint8_t>(value >> 8);
    low = static_cast<std::uint8_t>(value & 0xFF);
    return true;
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

std::uint8_t ThermometerValueByte(double celsius)
{
    const std::int64_t v = Round((celsius + kThermometerOffset) * kThermometerStepsPerDegree);
    // Clamped, not wrapped: -50 degrees gives -20 and becomes 0, 100 gives 280 and becomes 255.
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

QString EncodeOrdinaryRecord(const TRecordPosition& position, const TRecordInputs& in,
                             std::uint8_t reason)
{
    QStringList parts = PositionParts(position, reason, 0);
    // Type 0, then eight byte parts: inputs, battery, accumulator, analog2, fuel, a zero byte,
    // extension header and flags, none inverted.
    parts << Hex2(in.inputs) << Hex2(in.battery) << Hex2(in.accumulator) << Hex2(in.analog2)
          << Hex2(in.fuel) << Hex2(0) << Hex2(in.extensionHeader) << Hex2(in.extensionFlags);
    return parts.join(u'\t');
}

bool EncodeThermometerRecord(const TRecordPosition& position, const TThermometerReading& first,
                             const TThermometerReading& second, QString& record)
{
    QStringList parts = PositionParts(position, kRecordReasonExtension, kExtensionThermometers);
    for (const TThermometerReading* t : {&first, &second}) {
        std::uint8_t high = 0;
        std::uint8_t low = 0;
        // Only the second thermometer may be absent, by an empty id; an empty first id fails the
        // four-digit check. An absent one is written as id 0 with the no-reading byte, so its
        // three parts are FF, FF and 0A.
        const bool absent = t == &second && t->id.isEmpty();
        // Returning here leaves record unchanged even when the first thermometer passed, since the
        // parts are joined into record only at the end.
        if (!absent && !ReadThermometerId(t->id, high, low))
            return false;
        const std::uint8_t value =
            !absent && t->celsius ? ThermometerValueByte(*t->celsius) : kThermometerNoReading;
        parts << InvertedHex(high) << InvertedHex(low) << InvertedHex(value);
    }
    // Header and flags: the client takes both from the record before.
    parts << Hex2(0) << Hex2(0);
    record = parts.join(u'\t');
    return true;
}
