// The record parser as it stood before it read parts as views, kept as the
// reference the new parser is compared with, event for event. A copy of the
// parser, its extension decoders, reason decoding, number readers and
// voltage formatters of that time, in namespace reference.
#include "tests/core/ReferenceRecordParser.h"

#include "core/Geo.h"
#include "core/String_Routines.h"
#include "core/UserInfo.h"
#include "platform/Text.h"

#include <QStringBuilder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace reference {

// A formatted value with its colour markup.
struct TColoredString {
    // Markup placed before the value, such as kRedValueFormatting; empty for plain text.
    QString formatting;
    QString value;
    // formatting followed by value, as MakeColoredString builds it.
    QString completed;
    // The bare value that callers read back as a number. MakeColoredString falls back to value
    // when none is given.
    QString value_only;
};

TColoredString MakeColoredString(const QString& formatting, const QString& value,
                                 const QString& value_only);

using OldTExtensionDecoder = std::function<bool(TSetLogreason& reasons, int& flags)>;

// Below this, a decoded CAN fuel total counts as no reading and the previous event's total is
// kept. The same holds for engine hours in EngineHours and the odometer in Odometer.
constexpr double kCanFuelTotalMin = 50;
constexpr double kEngineHoursMin = 10;
constexpr double kOdometerMin = 50;
// When the odometer falls back, a previous value below this is no reading either, and the record
// is refused.
constexpr double kPreviousOdometerMin = 100;
// A scaled odometer above this is wrapped by subtracting it once.
constexpr double kOdometerWrap = 1000000;
// CAN temperatures outside −20..130 inclusive fall back to the previous event's value.
constexpr int kCanTemperatureMin = -20;
constexpr int kCanTemperatureMax = 130;
// A short record needs every part before srp_TimeText. ParseRecordByType passes this as minParts.
constexpr int kShortRecordMinParts = srp_TimeText;

bool IsRefillType(int type);
int ThermometerSlot(const TUserInfo& profile, const QString& id);
bool CanTemperature(int slot, TCarEvent& event, const TCarEvent& previous, const QString& text,
                    const TUserInfo& profile);
TGPSinfo DefaultGpsInfo();
void ApplyDigitalInputRules(TCarEvent& event, const TUserInfo& profile);
QString NmeaToDegreesText(const QString& text, bool scale);
TDateTime DateTimeFromYymmddHhmmss(const QString& date, const QString& time, bool strict);
QString RecordTimeText(const QString& date, const QString& time);
QString RecordTimeSqlText(const QString& date, const QString& time);
QString UtcTimeText(const QString& text);

namespace {

// Latin-1 bytes of a text, or empty when it holds anything beyond ASCII (no
// number does), so the standard locale-free parsers can run on it.
bool ToAscii(const QString& text, std::string& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
        out.push_back(static_cast<char>(c.unicode()));
    }
    return true;
}

template <typename T>
bool ReadDecimal(const QString& text, T& out)
{
    // The text must be pure ASCII. Leading blanks and one sign are allowed, but trailing blanks
    // are not, since every later character must be a digit.
    std::string s;
    if (!ToAscii(text, s))
        return false;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // A text of blanks or a lone sign holds no digit and fails.
    if (i >= s.size())
        return false;
    // Accumulate as a negative number so the most negative value fits.
    T value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        const T digit = c - '0';
        // value is never above 0, and this tests value × 10 − digit ≥ min without overflowing. For
        // int, "-2147483648" just fits, and one more digit fails here.
        if (value < (std::numeric_limits<T>::min() + digit) / 10)
            return false;
        value = value * 10 - digit;
    }
    if (!negative) {
        // "2147483648" accumulates to exactly min, whose negation does not fit, so it is refused.
        if (value == std::numeric_limits<T>::min())
            return false;
        value = -value;
    }
    out = value;
    return true;
}

bool ReadHex(const QString& text, int maxDigits, std::uint64_t& out)
{
    // Accepts only 1..maxDigits hex digits of either case, with no prefix, sign or blanks. With at
    // most 16 digits the value fits 64 bits.
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    std::uint64_t value = 0;
    for (QChar c : text) {
        const ushort u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else
            return false;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    out = value;
    return true;
}

// Shortest round-trip decimal digits of |value| and its decimal exponent:
// value = 0.d1d2d3... x 10^exponent.
void ShortestDigits(double value, std::string& digits, int& exponent, int maxSignificant)
{
    char buf[64];
    std::to_chars_result r;
    // With maxSignificant set, the digits are rounded to that many significant places. Otherwise
    // to_chars gives the shortest text that reads back as the same double.
    if (maxSignificant > 0)
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                          maxSignificant - 1);
    else
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    // Example: 123.45 formats as "1.2345e+02", so digits become "12345" and the exponent 2 + 1 =
    // 3, meaning 0.12345 × 10^3. fabs drops the sign, which is left to the callers.
    const std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits.push_back(s[i]);
    exponent = std::stoi(s.substr(e + 1)) + 1;
    // Trailing zeros go, so 0.1 at 15 significant places, "1.00000000000000e-01", gives digits "1"
    // and exponent 0.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
}

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

}  // namespace

bool OldTryStrToInt(const QString& text, int& out)
{
    // Decimal only, with ReadDecimal's blank and sign rules; hex text and anything else fail.
    return ReadDecimal<int>(text, out);
}

bool OldTryStrToInt64(const QString& text, std::int64_t& out)
{
    return ReadDecimal<std::int64_t>(text, out);
}

int OldStrToIntDef(const QString& text, int def)
{
    int v = 0;
    // Unreadable or out-of-range text gives def.
    return OldTryStrToInt(text, v) ? v : def;
}

std::int64_t OldStrToInt64Def(const QString& text, std::int64_t def)
{
    std::int64_t v = 0;
    return OldTryStrToInt64(text, v) ? v : def;
}

bool OldTryStrToFloat(const QString& text, double& out)
{
    std::string s;
    // Blanks are trimmed on both sides here, unlike in the integer readers. Empty text fails.
    if (!ToAscii(text.trimmed(), s) || s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+')  // from_chars takes no plus sign
        ++first;
    // Refuses a lone "+", "++…" and "+-…", so only one sign may stand in front.
    if (first == last || *first == '+' || (first != s.data() && *first == '-'))
        return false;
    // Only digits, one sign, ".", and an exponent: no "nan", "inf" or hex forms.
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    double v = 0;
    // The whole text must be consumed, so "1.5x" and "1e" fail. An out-of-range value such as
    // "1e999" fails too.
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

double OldStrToFloatDef(const QString& text, double def)
{
    double v = 0;
    return OldTryStrToFloat(text, v) ? v : def;
}

int OldHexToIntDef(const QString& text, int def)
{
    std::uint64_t v = 0;
    if (!ReadHex(text, 8, v))
        return def;
    // At most eight digits, and the 32 bits are reinterpreted as signed: "FFFFFFFF" gives −1 and
    // "80000000" the most negative int.
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

std::int64_t OldHexToInt64Def(const QString& text, std::int64_t def)
{
    std::uint64_t v = 0;
    if (!ReadHex(text, 16, v))
        return def;
    // Likewise, 16 digits are reinterpreted as signed: "FFFFFFFFFFFFFFFF" gives −1.
    return static_cast<std::int64_t>(v);
}

QString OldIntToStr(std::int64_t value)
{
    return QString::number(value);
}

QString OldIntToHex(std::uint64_t value, int digits)
{
    // Upper-case hex, zero-padded to at least digits. A wider value is not cut, so 0x1FF with 2
    // gives "1FF"; HexByte masks to a byte before calling this.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString OldFloatToStrF(double value, int decimals)
{
    // Rounds half up on the shortest decimal digits, not on the binary value. For 2.675 the digits
    // are "2675" with exponent 1. With 2 decimals keep = 3, and "267" rounds up on the '5' to
    // "268", laid out as "2.68".
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (decimals < 0)
        decimals = 0;
    // Zero, including −0, prints unsigned with the requested decimals.
    if (value == 0)
        return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                            : QStringLiteral("0");
    std::string digits;
    int exponent = 0;
    ShortestDigits(value, digits, exponent, 0);
    // Digits kept: those before the point plus the decimals.
    const int keep = exponent + decimals;
    std::string kept;
    // Here the first digit lies more than one place past the last decimal. 0.0004 with 2 decimals
    // has exponent −3 and keep −1, and prints "0.00".
    if (keep < 0) {
        kept.assign(1, '0');  // not = "0": GCC 12 warns falsely (-Wrestrict)
        exponent = 1;
    } else {
        kept = digits.substr(0, static_cast<size_t>(std::min<int>(keep, int(digits.size()))));
        // The first dropped digit decides the rounding. When keep goes past the available digits,
        // zeros are padded instead.
        const bool roundUp = keep < int(digits.size()) && digits[static_cast<size_t>(keep)] >= '5';
        if (kept.size() < static_cast<size_t>(keep))
            kept.append(static_cast<size_t>(keep) - kept.size(), '0');
        if (roundUp) {
            int i = static_cast<int>(kept.size()) - 1;
            // Nines carry leftward. 9.96 with 1 decimal keeps "99", which rounds to "00", and a
            // new leading "1" gives "100", laid out as "10.0".
            while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
                kept[static_cast<size_t>(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++kept[static_cast<size_t>(i)];
            } else {
                // Also reached with keep 0 when the first digit is 5 or more: 0.006 with 2
                // decimals gives "1", laid out as "0.01".
                kept.insert(kept.begin(), '1');
                ++exponent;
            }
        }
        // keep 0 without rounding leaves nothing, so 0.004 with 2 decimals prints "0.00".
        if (kept.empty()) {
            kept.assign(1, '0');  // not = "0": GCC 12 warns falsely (-Wrestrict)
            exponent = 1;
        }
    }
    // kept holds the digits of |value| x 10^decimals; lay them out.
    std::string intPart, fracPart;
    const int intDigits = static_cast<int>(kept.size()) - decimals;
    if (intDigits <= 0) {
        intPart = "0";
        // With fewer digits than decimals, zeros fill the front of the fraction, as in "0.01".
        fracPart = std::string(static_cast<size_t>(-intDigits), '0') + kept;
    } else {
        intPart = kept.substr(0, static_cast<size_t>(intDigits));
        fracPart = kept.substr(static_cast<size_t>(intDigits));
    }
    while (intPart.size() > 1 && intPart.front() == '0')
        intPart.erase(intPart.begin());
    std::string out = intPart;
    if (decimals > 0)
        out += "." + fracPart;
    // A negative value that rounds to zero loses its sign: −0.001 with 1 decimal gives "0.0".
    const bool allZero = out.find_first_not_of("0.") == std::string::npos;
    const QString text = QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
    return value < 0 && !allZero ? QLatin1Char('-') + text : text;
}

QString OldFloatToStr(double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (value == 0)
        return QStringLiteral("0");
    std::string digits;
    int exponent = 0;
    // Fifteen significant digits, then positional notation with no exponent. 1e20 prints all 21
    // digits, 0.00012 (exponent −3) prints "0.00012", and 1/3 prints "0.333333333333333".
    ShortestDigits(value, digits, exponent, 15);
    std::string out;
    if (exponent <= 0) {
        out = "0." + std::string(static_cast<size_t>(-exponent), '0') + digits;
    } else if (exponent >= static_cast<int>(digits.size())) {
        out = digits + std::string(static_cast<size_t>(exponent) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<size_t>(exponent)) + "." +
              digits.substr(static_cast<size_t>(exponent));
    }
    const QString text = QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
    return value < 0 ? QLatin1Char('-') + text : text;
}

namespace {

// Bits of the reason byte R, one per group.
constexpr int kTimerBit = 0x01;
constexpr int kPositionBit = 0x02;
constexpr int kAlarmBit = 0x04;
constexpr int kStatusBit = 0x08;
constexpr int kArmBit = 0x10;
constexpr int kExtensionBit = 0x20;

// Bits of the type byte S with a meaning of their own.
constexpr int kAlarmCarAlarmBit = 0x10;
constexpr int kAlarmIdentBit = 0x20;
constexpr int kAlarmPanicBit = 0x40;
constexpr int kStatusIgnitionBit = 0x04;
constexpr int kArmArmBit = 0x04;

// Bits of the extension flag byte A the groups set.
constexpr int kFlagCarAlarm = 0x01;
constexpr int kFlagIdent = 0x02;
constexpr int kFlagPanic = 0x04;
constexpr int kFlagIgnition = 0x08;
constexpr int kFlagArm = 0x10;

// The message types written to event.msg_type: common, alarm and arm records.
const QString kMsgTypeCommon = QStringLiteral("01");
const QString kMsgTypeAlarm = QStringLiteral("02");
const QString kMsgTypeArm = QStringLiteral("03");

// Bit b of S adds the group's element group + 8 - b (bit 7 is the first one
// after the group's own value); no bit at all adds the group itself.
void AddGroupBits(TLogReason group, int typeByte, int skipMask, TSetLogreason& reasons)
{
    bool any = false;
    for (int b = 0; b < 8; ++b) {
        if (typeByte & (1 << b)) {
            any = true;
            // A bit in skipMask still counts as set, so the group itself is not added, but its
            // element is left to the caller. Example: group evr_Alarm with S = 0x81 adds group + 8
            // for bit 0 and group + 1 for bit 7.
            if (!(skipMask & (1 << b)))
                reasons.Include(static_cast<TLogReason>(group + 8 - b));
        }
    }
    if (!any)
        reasons.Include(group);
}

}  // namespace

bool OldDecodeLogReasons(int reasonByte, int typeByte, const OldTExtensionDecoder& decodeExtension,
                         int& flags, TCarEvent& event)
{
    // Groups are handled in a fixed order: extension, position, alarm, status, arm, timer. Each
    // sets msgType, so the last group present wins. Reason 0x14 (alarm and arm) gives "03", and
    // adding the timer bit gives "01". Flags start from the caller's value, only gain bits, and
    // are masked to a byte at the end.
    TSetLogreason reasons;
    int a = flags;
    QString msgType = event.msg_type;
    const int s = typeByte & 0xFF;

    if (reasonByte & kExtensionBit) {
        TSetLogreason found;
        // A missing or failing decoder rejects the record before event or flags are written.
        if (!decodeExtension || !decodeExtension(found, a))
            return false;
        // A decoded extension that names no reason still counts, as evr_MK2.
        if (found.IsEmpty())
            found.Include(evr_MK2);
        reasons.Include(found);
        msgType = kMsgTypeCommon;
    }
    if (reasonByte & kPositionBit) {
        AddGroupBits(evr_Position, s, 0, reasons);
        msgType = kMsgTypeCommon;
    }
    if (reasonByte & kAlarmBit) {
        // The three extension alarms exclude each other; the lowest bit wins.
        const int exclusive = kAlarmCarAlarmBit | kAlarmIdentBit | kAlarmPanicBit;
        AddGroupBits(evr_Alarm, s, exclusive, reasons);
        if (s & kAlarmCarAlarmBit) {
            reasons.Include(evr_alrm_Mk2CarAlarm);
            a |= kFlagCarAlarm;
        } else if (s & kAlarmIdentBit) {
            reasons.Include(evr_alrm_Mk2Ident);
            a |= kFlagIdent;
        } else if (s & kAlarmPanicBit) {
            reasons.Include(evr_alrm_Mk2Panic);
            a |= kFlagPanic;
        }
        msgType = kMsgTypeAlarm;
    }
    if (reasonByte & kStatusBit) {
        AddGroupBits(evr_Status, s, 0, reasons);
        if (s & kStatusIgnitionBit)
            a |= kFlagIgnition;
        msgType = kMsgTypeCommon;
    }
    if (reasonByte & kArmBit) {
        AddGroupBits(evr_Arm, s, 0, reasons);
        if (s & kArmArmBit)
            a |= kFlagArm;
        msgType = kMsgTypeArm;
    }
    if (reasonByte & kTimerBit) {
        reasons.Include(evr_Timer);
        msgType = kMsgTypeCommon;
    }
    // A record with no group bit set is marked evr_Unknown.
    if (reasons.IsEmpty())
        reasons.Include(evr_Unknown);

    flags = a & 0xFF;
    event.generated_by = reasons;
    event.msg_type = msgType;
    // mk2flags mirrors the final flags as two hex digits.
    event.mk2flags = OldIntToHex(static_cast<std::uint64_t>(flags), 2);
    return true;
}

namespace {

// Engine speed in rpm per step of the versions 1 and 2 encodings, and the
// highest plausible values.
constexpr int kRpmPerStep = 300;
// An engine speed above the ceiling is replaced by the previous event's value. The ceiling is 4800
// rpm for CAN version 4 and 3500 otherwise.
constexpr int kRpmMaxVersion4 = 4800;
constexpr int kRpmMax = 3500;

// Payload texts that mean no reading: "FF" for tank, engine speed and temperatures, and "00" as
// well for a CAN temperature.
const QString kNoReading = QStringLiteral("FF");
const QString kNoTemperature = QStringLiteral("00");

// The payload byte of part k. A part that is missing, unreadable or larger
// than a byte counts as 0 before inversion, so it reads as byte 255.
int PayloadByte(const QStringList& parts, int k)
{
    // Example: "1A" reads 26, giving 0xFF − 26 = 229 (E5), while "FF" gives 0.
    std::int64_t v = OldHexToInt64Def(parts.value(k), 0);
    if (v < 0 || v > 0xFF)
        v = 0;
    return 0xFF - static_cast<int>(v);
}

QString HexByte(int value)
{
    return OldIntToHex(static_cast<std::uint64_t>(value & 0xFF), 2);
}

// Payload bytes of parts first..first+count-1, most significant first.
std::uint32_t PayloadValue(const QStringList& parts, int first, int count)
{
    // Example: parts "FF", "FF", "FE", "0B" give bytes 00 00 01 F4, the value 500. At most four
    // bytes fit.
    std::uint32_t v = 0;
    for (int k = first; k < first + count; ++k)
        v = (v << 8) | static_cast<std::uint32_t>(PayloadByte(parts, k));
    return v;
}

constexpr std::uint32_t kLow23Bits = 0x7FFFFF;

void EngineSpeed(int f, TCarEvent& n, const TCarEvent& p, const TUserInfo& u)
{
    // In every version, bit 0 of the status byte is the engine-running flag.
    n.cb_engine = (f & 0x01) != 0;
    // Versions 1 to 3 keep only some bits of the status byte: version 1 bits
    // 2..1 as bits 3..2, versions 2 and 3 bits 4..1 as bits 3..0.
    int steps = f & 0xFF;
    // Version 1, f = 0x03: bits 2..1 are 01, and moved to bits 3..2 they give 4 steps, so (4 + 1)
    // × 300 = 1500 rpm. Version 2, f = 0x05: 2 steps, so (2 + 1) × 300 = 900 rpm. Other versions
    // keep the whole byte as steps.
    if (u.canbus_ver == 1)
        steps = ((f >> 1) & 0x03) << 2;
    else if (u.canbus_ver == 2 || u.canbus_ver == 3)
        steps = (f >> 1) & 0x0F;
    n.cb_oboroti = steps;

    if (u.canbus_ver == 1 || u.canbus_ver == 2) {
        n.cb_oboroti_calc = (n.cb_oboroti + (n.cb_engine ? 1 : 0)) * kRpmPerStep;
    } else if (u.canbus_ver == 3) {
        // A step of 0 comes from a profile whose scale rounds to nothing.
        n.cb_oboroti_calc = u.oboroti_step == 0
                                ? 0
                                : RoundToInt(static_cast<double>(n.cb_oboroti) *
                                                 u.inplace_obo_value / u.oboroti_step +
                                             u.inplace_obo_value);
    } else {
        // Versions other than 1 to 3 compute no rpm.
        n.cb_oboroti_calc = 0;
    }
    const int ceiling = u.canbus_ver == 4 ? kRpmMaxVersion4 : kRpmMax;
    if (n.cb_oboroti_calc > ceiling)
        n.cb_oboroti_calc = p.cb_oboroti_calc;
}

void TankLevel(double x, TCarEvent& n, const TCarEvent& p, const TUserInfo& u)
{
    // The level is the distance of x from the profile's reference sum, times its factor. In mode 0
    // a level under 102 is a percentage of cb_tank_max liters, and above that the previous liters
    // remain. Mode 1 takes the level as liters, and other modes leave the liters as they are.
    n.cb_tank = u.fuel_tank_mnojitel * std::fabs(u.fuel_tank_def_sum - x);
    if (u.cb_fuel_graph_precalc == 0)
        n.cb_tank_liters = n.cb_tank < 102 ? u.cb_tank_max * n.cb_tank / 100 : p.cb_tank_liters;
    else if (u.cb_fuel_graph_precalc == 1)
        n.cb_tank_liters = n.cb_tank;
    n.cb_tank_liters_org = n.cb_tank_liters;
}

// The scaled odometer; false when neither the record nor the previous event
// holds a plausible value.
bool Odometer(double km, TCarEvent& n, const TCarEvent& p, const TUserInfo& u)
{
    // Example: a reading of 30 km keeps the previous odometer, and the record is accepted only if
    // that value was at least 100.
    if (km < kOdometerMin) {
        // The previous value is already scaled: scaling it again would
        // inflate the odometer with every such record.
        n.cb_kmmeter = p.cb_kmmeter;
        return p.cb_kmmeter >= kPreviousOdometerMin;
    }
    // Scaled and offset by the profile. A result past 1,000,000 wraps once, so 1,000,120 becomes
    // 120.
    n.cb_kmmeter = km * u.can_distance_factor + u.kmmeter_delta;
    if (n.cb_kmmeter > kOdometerWrap)
        n.cb_kmmeter -= kOdometerWrap;
    return true;
}

bool EngineHours(double hours, TCarEvent& n, const TCarEvent& p, const TUserInfo& u)
{
    // Only a profile taking engine hours from "can" checks the floor. Below 10 hours the previous
    // total is used, and a previous total of 0 rejects the record.
    if (u.engine_field == QLatin1String("can") && hours < kEngineHoursMin) {
        if (p.cb_total_time == 0)
            return false;
        hours = p.cb_total_time;
    }
    n.cb_total_time = hours;
    return true;
}

bool CanTemperatureInRange(int t)
{
    return t >= kCanTemperatureMin && t <= kCanTemperatureMax;
}

// Type 1: the key code travels as sent in the extension header and flags
// parts, which then take the previous event's extension header and flags.
bool DecodeDriverKey(QStringList& parts, TCarEvent& n, const TCarEvent& p, TSetLogreason& r,
                     const TUserInfo& u, int& flags)
{
    r.Include(evr_mk2_NewDriver);
    if (u.HAS_DRIVERS)
        n.driverREMOTE = parts.value(rp_ExtensionHeader) + parts.value(rp_ExtensionFlags);
    if (n.driverREMOTE == QLatin1String("0000"))
        return false;
    // Parts are padded first, so the assignments below cannot index past the end.
    while (parts.size() < rp_Count)
        parts.append(QString());
    parts[rp_ExtensionHeader] = p.mk2header;
    parts[rp_ExtensionFlags] = p.mk2flags;
    n.mk2header = parts[rp_ExtensionHeader];
    n.mk2flags = parts[rp_ExtensionFlags];
    // flags is reread from the previous event's text, replacing the value OldDecodeLogReasons
    // started from.
    flags = OldHexToIntDef(n.mk2flags, 0);
    return true;
}

// Types 20 and 21: the key code in payload bytes 11 and 12.
bool DecodeDriverCode(const QStringList& parts, TCarEvent& n, TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_NewDriver);
    // Bytes 11 and 12 after inversion. Raw parts "FF" and "FF" give "0000", which rejects the
    // record.
    const QString code = HexByte(PayloadByte(parts, 11)) + HexByte(PayloadByte(parts, 12));
    if (code == QLatin1String("0000"))
        return false;
    if (u.HAS_DRIVERS)
        n.driverREMOTE = code;
    return true;
}

// Types 10, 11 and 12: flow-meter counters and fuel temperatures.
bool DecodeFlowMeter(int type, const QStringList& parts, TCarEvent& n, TSetLogreason& r,
                     const TUserInfo& u, int& flags)
{
    // A profile without a flow meter accepts the record with no reason at all, and
    // OldDecodeLogReasons then records it as evr_MK2.
    if (!u.HAS_DEBITOMER)
        return true;
    r.Include(evr_mk2_Debitomer);
    if (type == 11 || type == 12) {
        // Three inverted bytes give six hex digits. The first digit is checked for "A" and then
        // removed, leaving five.
        n.d_sensor1_org = HexByte(PayloadByte(parts, 10)) + HexByte(PayloadByte(parts, 11)) +
                          HexByte(PayloadByte(parts, 12));
        // A counter text beginning with "A" marks a temperature below zero,
        // sent as it stands (not inverted).
        if (u.debitomer_who_inout == 1 || u.debitomer_who_inout == 2) {
            n.d_fuel_TempIN = n.d_sensor1_org.startsWith(QLatin1Char('A'))
                                  ? -static_cast<double>(OldHexToIntDef(parts.value(13), 0)) / 2
                                  : PayloadByte(parts, 13) / 2.0;
        } else if (u.debitomer_who_inout == 3) {
            // Mode 3 reads the inverted byte minus 40. Other modes leave the inlet temperature
            // unset.
            n.d_fuel_TempIN = PayloadByte(parts, 13) - 40;
        }
        n.d_sensor1_org.remove(0, 1);

        n.d_sensor2_org = HexByte(PayloadByte(parts, 14)) + HexByte(PayloadByte(parts, 15)) +
                          HexByte(PayloadByte(parts, 16));
        n.d_fuel_TempOUT = n.d_sensor2_org.startsWith(QLatin1Char('A'))
                               ? -static_cast<double>(OldHexToIntDef(parts.value(17), 0)) / 2
                               : PayloadByte(parts, 17) / 2.0;
        // An outlet temperature below zero is stored as 1.
        if (n.d_fuel_TempOUT < 0)
            n.d_fuel_TempOUT = 1;
        n.d_sensor2_org.remove(0, 1);
    }
    // Mode 2 exchanges the two counter texts; the temperatures stay as read.
    if (u.debitomer_who_inout == 2)
        n.d_sensor1_org.swap(n.d_sensor2_org);
    // The counters are five digits here, so these marks never match; kept as
    // the device family defines them.
    const QString allZero = QStringLiteral("0000000");
    const QString allOnes = QStringLiteral("FFFFFFF");
    if (n.d_sensor1_org == allZero || n.d_sensor1_org == allOnes || n.d_sensor2_org == allZero ||
        n.d_sensor2_org == allOnes)
        return false;
    // Set only after the checks, so the seven-zero text of type 12 does not reject the record.
    if (type == 12) {
        n.d_sensor2_org = allZero;
        n.d_fuel_TempOUT = 255;
    }
    flags = OldHexToIntDef(n.mk2flags, 0);
    return true;
}

// Type 16: two thermometers, each an id of two bytes and a value of one.
bool DecodeThermometers(const QStringList& parts, TCarEvent& n, const TCarEvent& p,
                        TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_TERMOSENSORS);
    // Ids and values are stored as inverted hex texts, so raw parts "E5" and "D4" give id "1A2B".
    n.termo_ID1 = HexByte(PayloadByte(parts, 10)) + HexByte(PayloadByte(parts, 11));
    n.termo_VAL1 = HexByte(PayloadByte(parts, 12));
    n.termo_ID2 = HexByte(PayloadByte(parts, 13)) + HexByte(PayloadByte(parts, 14));
    n.termo_VAL2 = HexByte(PayloadByte(parts, 15));

    // Slots up to the profile's count, capped at kTermoSensorsMax, start from the previous
    // readings. A slot without a new reading keeps its value.
    const int kept = std::min<int>(u.termoSensorsCount, kTermoSensorsMax);
    for (int i = 0; i < kept; ++i)
        n.termometer[static_cast<size_t>(i)] = p.termometer[static_cast<size_t>(i)];

    const auto store = [&](const QString& id, const QString& value) {
        // "F5" and "FA" are the thermometer's own marks for no reading.
        if (value == QLatin1String("F5") || value == QLatin1String("FA"))
            return;
        const int slot = ThermometerSlot(u, id);
        if (slot <= 0)
            return;
        // Example: "59" is 89, giving 89 / 2 − 40 = 4.5 °C. A value outside the profile's range,
        // or an id in no slot, changes nothing.
        const double t = OldHexToIntDef(value, 0) / 2.0 - 40;
        if (t >= u.termosensor_min && t <= u.termosensor_max)
            n.termometer[static_cast<size_t>(slot - 1)] = t;
    };
    store(n.termo_ID1, n.termo_VAL1);
    store(n.termo_ID2, n.termo_VAL2);
    return true;
}

// Type 30: CAN fuel total, tank level, two temperatures and engine speed.
bool DecodeCanFuel(const QStringList& parts, TCarEvent& n, const TCarEvent& p, TSetLogreason& r,
                   const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_FUEL);
    // Example: four bytes giving 500 make a total of 250. Below 50, the previous total is kept.
    n.cb_fuel = PayloadValue(parts, 10, 4) / 2.0;
    if (n.cb_fuel < kCanFuelTotalMin)
        n.cb_fuel = p.cb_fuel;
    // The tank byte is scaled by 0.4 before TankLevel.
    TankLevel(PayloadByte(parts, 14) * 0.4, n, p, u);
    // Bytes are offset by 40, so 0x5A (90) gives 50 °C.
    n.cb_tmpr_1 = PayloadByte(parts, 15) - 40;
    if (!CanTemperatureInRange(n.cb_tmpr_1))
        n.cb_tmpr_1 = p.cb_tmpr_1;
    n.cb_tmpr_2 = PayloadByte(parts, 16) - 40;
    if (!CanTemperatureInRange(n.cb_tmpr_2))
        n.cb_tmpr_2 = p.cb_tmpr_2;
    EngineSpeed(PayloadByte(parts, 17), n, p, u);
    return true;
}

// Type 35: the second kind of CAN fuel record.
bool DecodeCanFuel2(const QStringList& parts, TCarEvent& n, const TCarEvent& p, TSetLogreason& r,
                    const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_FUEL);
    // Only the low 23 bits count, divided by 8 and multiplied by 3.784.
    n.cb_fuel = (PayloadValue(parts, 10, 4) & kLow23Bits) / 8.0 * 3.784;
    if (n.cb_fuel < kCanFuelTotalMin)
        n.cb_fuel = p.cb_fuel;
    TankLevel(PayloadByte(parts, 15) / 2.0, n, p, u);
    const int b16 = PayloadByte(parts, 16);
    // (b − 32) / 1.8 is the Fahrenheit-to-Celsius formula, so 212 gives 100. A byte of 0 or a
    // result outside −20..130 keeps the previous value, and the second temperature is set to 0.
    n.cb_tmpr_1 = RoundToInt((b16 - 32) / 1.8);
    if (!CanTemperatureInRange(n.cb_tmpr_1) || b16 == 0)
        n.cb_tmpr_1 = p.cb_tmpr_1;
    n.cb_tmpr_2 = 0;
    EngineSpeed(PayloadByte(parts, 17), n, p, u);
    return true;
}

// Type 31: CAN odometer (km x 200) and engine hours (x 20).
bool DecodeCanOdometer(const QStringList& parts, TCarEvent& n, const TCarEvent& p, TSetLogreason& r,
                       const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_KILOMETERS);
    // Hours come first, so a failure there rejects the record without touching the odometer.
    if (!EngineHours(PayloadValue(parts, 14, 4) / 20.0, n, p, u))
        return false;
    const std::uint32_t km = PayloadValue(parts, 10, 4);
    n.cb_kmmeter_str = OldIntToHex(km, 8);
    // The raw value is km × 200: 10000 gives 50 km, the lowest value Odometer accepts.
    return Odometer(km / 200.0, n, p, u);
}

// Type 36: the second kind of CAN odometer record: tenths of a mile and hours
// x 20, 23 bits each.
bool DecodeCanOdometer2(const QStringList& parts, TCarEvent& n, const TCarEvent& p,
                        TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_KILOMETERS);
    const double hours =
        static_cast<double>(Round((PayloadValue(parts, 14, 4) & kLow23Bits) * 0.05));
    if (!EngineHours(hours, n, p, u))
        return false;
    const std::uint32_t km = PayloadValue(parts, 10, 4);
    n.cb_kmmeter_str = OldIntToHex(km, 8);
    // Tenths of a mile to kilometres: 62 gives 62 / 6.2137… ≈ 9.98, rounded to 10. The hours are
    // the low 23 bits × 0.05, also rounded.
    const double decoded = static_cast<double>(Round((km & kLow23Bits) / 6.21371192237334));
    return Odometer(decoded, n, p, u);
}

// Type 33: on-board diagnostics: odometer, temperatures, tank and engine speed.
bool DecodeDiagnostics(const QStringList& parts, TCarEvent& n, const TCarEvent& p, TSetLogreason& r,
                       const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_FUEL);
    r.Include(evr_mk2_CANBUS_KILOMETERS);
    r.Include(evr_mk2_ODB2);

    // Three inverted bytes as six hex digits. Raw parts 00 00 00 give "FFFFFF", which keeps the
    // previous odometer without the floor check.
    const QString odometer = HexByte(PayloadByte(parts, 11)) + HexByte(PayloadByte(parts, 12)) +
                             HexByte(PayloadByte(parts, 13));
    n.cb_kmmeter_str = odometer;
    if (odometer == QLatin1String("FFFFFF")) {
        n.cb_kmmeter = p.cb_kmmeter;
    } else {
        const double v = OldHexToIntDef(odometer, 0) * u.can_distance_factor;
        // This family's floor: more than 50, so 50 itself falls back.
        if (v > kOdometerMin) {
            n.cb_kmmeter = v;
        } else {
            n.cb_kmmeter = p.cb_kmmeter;
            // As in Odometer, falling back to a previous value below 100 rejects the record.
            if (n.cb_kmmeter < kPreviousOdometerMin)
                return false;
        }
    }

    // Slot 2's result is ignored. Only a failing slot 1 rejects, and only when the profile sets
    // can_temperature_0_filter.
    CanTemperature(2, n, p, HexByte(PayloadByte(parts, 14)), u);
    if (!CanTemperature(1, n, p, HexByte(PayloadByte(parts, 15)), u) && u.can_temperature_0_filter)
        return false;

    n.cb_tank_str = HexByte(PayloadByte(parts, 16));
    if (n.cb_tank_str == kNoReading) {
        n.cb_tank = p.cb_tank;
        n.cb_tank_liters = p.cb_tank_liters;
        n.cb_tank_liters_org = p.cb_tank_liters_org;
    } else {
        int x = PayloadByte(parts, 16);
        // Profiles with cb_fuel_only_to_127 drop bit 7 of the tank byte.
        if (u.cb_fuel_only_to_127)
            x &= 0x7F;
        TankLevel(x, n, p, u);
    }
    n.cb_load_perc = 0;

    n.cb_oboroti_str = HexByte(PayloadByte(parts, 17));
    if (n.cb_oboroti_str == kNoReading) {
        n.cb_oboroti = p.cb_oboroti;
        n.cb_oboroti_calc = p.cb_oboroti_calc;
        n.cb_oboroti_str = p.cb_oboroti_str;
        n.cb_engine = p.cb_engine;
    } else {
        const int v = PayloadByte(parts, 17);
        n.cb_engine = (v & 0x01) != 0;
        // Example: byte 0x05 sets the engine flag and gives 4 steps, so calc = (4 / 2) × 300 + 300
        // = 900 rpm. Byte 0 gives −1 steps and 300 rpm.
        n.cb_oboroti = (v & 0x7F) - 1;
        // Integer division toward zero: a step of -1 gives 0.
        n.cb_oboroti_calc = (((v & 0x7F) - 1) / 2) * kRpmPerStep + kRpmPerStep;
    }
    return true;
}

}  // namespace

bool IsRefillType(int type)
{
    // These are the types whose payload parts carry none of the ordinary inputs and readings, so
    // ParseCarEventRecord refills those parts from the previous event. Type 18 is listed, though
    // DecodeExtensionRecord rejects it.
    switch (type) {
    case 1:
    case 10:
    case 11:
    case 12:
    case 16:
    case 18:
    case 20:
    case 21:
    case 30:
    case 31:
    case 33:
    case 35:
    case 36: return true;
    default: return false;
    }
}

bool DecodeExtensionRecord(int type, QStringList& parts, TCarEvent& event,
                           const TCarEvent& previous, TSetLogreason& reasons,
                           const TUserInfo& profile, int& flags)
{
    // parts is not const because type 1 rewrites the header and flags parts, and the caller sees
    // the change afterwards.
    switch (type) {
    case 1: return DecodeDriverKey(parts, event, previous, reasons, profile, flags);
    case 10:
    case 11:
    case 12: return DecodeFlowMeter(type, parts, event, reasons, profile, flags);
    case 16: return DecodeThermometers(parts, event, previous, reasons, profile);
    case 20:
    case 21: return DecodeDriverCode(parts, event, reasons, profile);
    case 30: return DecodeCanFuel(parts, event, previous, reasons, profile);
    case 31: return DecodeCanOdometer(parts, event, previous, reasons, profile);
    case 33: return DecodeDiagnostics(parts, event, previous, reasons, profile);
    case 35: return DecodeCanFuel2(parts, event, previous, reasons, profile);
    case 36: return DecodeCanOdometer2(parts, event, previous, reasons, profile);
    default:
        // Type 18 is known but always rejected; other types are unknown.
        return false;
    }
}

bool CanTemperature(int slot, TCarEvent& event, const TCarEvent& previous, const QString& text,
                    const TUserInfo& profile)
{
    // "FF" and "00" count as no reading. Otherwise the hex value is scaled and offset by the
    // profile and rounded: "64" (100) with factor 1 and add −40 gives 60.
    const bool valid = text != kNoReading && text != kNoTemperature;
    const int t = valid ? RoundToInt(OldHexToIntDef(text, 0) * profile.can_temperature_factor +
                                     profile.can_temperature_add)
                        : 0;
    int& value = slot == 1 ? event.cb_tmpr_1 : event.cb_tmpr_2;
    QString& source = slot == 1 ? event.cb_tmpr_1_str : event.cb_tmpr_2_str;
    source = text;
    value = valid ? t : (slot == 1 ? previous.cb_tmpr_1 : previous.cb_tmpr_2);
    // False only when there was no reading and the previous value is 0. The raw text is stored
    // either way.
    return valid || value != 0;
}

int ThermometerSlot(const TUserInfo& profile, const QString& id)
{
    // Matching ",ID," means the profile's id list needs a comma on both sides of each id, as in
    // ",1A2B,3C4D,". The id is upper-cased first, so "1a2b" matches. The result is a 1-based slot,
    // or −1.
    const QString needle = QLatin1Char(',') + UpperCaseUnits(id) + QLatin1Char(',');
    for (int i = 0; i < kTermoSensorsMax; ++i)
        if (profile.termoSensor[static_cast<size_t>(i)].ids.contains(needle))
            return i + 1;
    return -1;
}

namespace {

const QString kRedValueFormatting = QStringLiteral("<fnt:FF0000>");

// Volts a running alternator adds to the accumulator reading.
constexpr double kAlternatorVoltsIgnitionOn = 0.7;
constexpr double kAlternatorVoltsIgnitionOff = 1.4;

// A battery at or below this is shown in red, volts.
constexpr double kBatteryLowVolts = 3.5;

// A number as text: the decimal text of the value rounded half to even.
QString NumberText(double value)
{
    return OldIntToStr(Round(value));
}

TColoredString VoltageText(const QString& formatting, double volts)
{
    // Shown with one decimal and " V", while value_only keeps full precision: 12.34 gives "12.3 V"
    // and "12.34".
    return MakeColoredString(formatting, OldFloatToStrF(volts, 1) + QStringLiteral(" V"),
                             OldFloatToStr(volts));
}

}  // namespace

TColoredString MakeColoredString(const QString& formatting, const QString& value,
                                 const QString& value_only)
{
    TColoredString result;
    result.formatting = formatting;
    result.value = value;
    result.completed = formatting + value;
    result.value_only = value_only.isEmpty() ? value : value_only;
    return result;
}

double AccumulatorVolts(const QString& reading, bool ignition, bool raw, double factor)
{
    // Example: "7D" (125) with factor 0.1 is 12.5 V, or 13.2 V with ignition on.
    double volts = OldHexToIntDef(reading, 0) * factor;
    if (!raw)
        volts += ignition ? kAlternatorVoltsIgnitionOn : kAlternatorVoltsIgnitionOff;
    return volts;
}

TColoredString FormatBatteryVoltage(const TCarEvent& event, const TUserInfo& profile)
{
    const double volts = OldHexToIntDef(event.vbat, 0) * profile.NEXT_ACC_FACTOR;
    return VoltageText(volts <= kBatteryLowVolts ? kRedValueFormatting : QString(), volts);
}

TColoredString FormatAccumulatorVoltage(const TCarEvent& event, const TUserInfo& profile)
{
    const double volts = AccumulatorVolts(event.vacc, event.ign, false, profile.ACC_FACTOR);
    // Red only when a reading exists, the accumulator input is not connected and the voltage is
    // below ACC_MIN.
    const bool low =
        OldHexToIntDef(event.vacc, 0) > 0 && !event.acc_connect && volts < profile.ACC_MIN;
    return VoltageText(low ? kRedValueFormatting : QString(), volts);
}

TColoredString FormatCanTankLiters(const TCarEvent& event, const TUserInfo& profile)
{
    // A negative cb_tank_max gives an empty result. A calibration table, when present, maps
    // cb_tank to the shown level, which NumberText then rounds.
    if (profile.cb_tank_max < 0)
        return {};
    double level = event.cb_tank;
    if (!profile.cb_fuel_data.empty())
        level = CalibratedValue(profile.cb_fuel_data, profile.cb_fuel_data_reversed, event.cb_tank);
    const QString n = NumberText(level);
    return MakeColoredString({}, n, n);
}
namespace {

// The extension flags part may be missing; parts from rp_Count on are ignored.
constexpr int kFullRecordMinParts = rp_ExtensionFlags;
constexpr int kFullRecordParts = rp_Count;
constexpr double kCourseMax = 360;

// 100/60 with thirteen decimals: minutes to the fraction of a degree.
constexpr double kNmeaMinutesToFraction = 1.6666666666666;

// The same bit as kExtensionBit in OldDecodeLogReasons.
constexpr int kReasonExtensionBit = 0x20;

const QString kTipGps = QStringLiteral("gps");
const QString kTipCells = QStringLiteral("cells");

// The parts of a full record: TAB, "#0x9" in any letter case and every run
// of three blanks separate them, and so do line breaks; a separator at the
// very end adds no empty last part. Parts from rp_Count on are dropped.
QStringList SplitFullRecord(const QString& text)
{
    const QString tab(QLatin1Char('\t'));
    QString t = text;
    // "#0x9" is replaced before the blank runs. Six blanks become two TABs and so leave an empty
    // part between: "A      B" splits into "A", "", "B".
    t.replace(QStringLiteral("#0x9"), tab, Qt::CaseInsensitive);
    t.replace(QStringLiteral("   "), tab);
    QStringList parts = SplitToStringList(t, tab);
    if (parts.size() > kFullRecordParts)
        parts.erase(parts.begin() + kFullRecordParts, parts.end());
    return parts;
}

// "Number of x": a decimal with ".", 0 when unreadable or not finite.
double NumberOf(const QString& text)
{
    return OldStrToFloatDef(text, 0);
}

bool IsUsable(const TCarEvent& event)
{
    // An event with no tip, or one marked kNotValidTip, is not usable as a previous event, and
    // nothing is carried over from it.
    return !event.tip.isEmpty() && event.tip != kNotValidTip;
}

// Degrees of an unsigned NMEA text; `empty` when it holds no digits.
double NmeaDegrees(const QString& text, bool scale, bool& empty)
{
    // The length including the point decides how many leading digits are degrees: 9 or more give
    // three, 8 give two, 7 give one, and shorter texts give none. "4239.120" (8) gives 42 +
    // 0.39120 × 1.6666… = 42.652, and "02319.560" (9) gives 23.326.
    const qsizetype length = text.size();  // the point counts
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    empty = digits.isEmpty();
    if (empty)
        return 0;
    QString degrees;
    QString fraction;
    if (length >= 9) {
        degrees = digits.left(3);
        fraction = digits.mid(3);
    } else if (length == 8) {
        degrees = digits.left(2);
        fraction = digits.mid(2);
    } else if (length == 7) {
        degrees = digits.left(1);
        fraction = digits.mid(1);
    } else {
        // With no degree digits, every digit is fraction, zero-padded in front by 6 − length:
        // "12.0" gives "00" + "120", so 0.00120 before scaling.
        fraction = QString(6 - length, QLatin1Char('0')) + digits;
    }
    // Without scale, the minute digits are read directly as the decimal fraction.
    const double k = scale ? kNmeaMinutesToFraction : 1;
    return NumberOf(degrees) + NumberOf(QStringLiteral("0.") + fraction) * k;
}

// The GPS status byte: the hex text after the sentence's first "*", or after
// its first "'" when it has no "*"; 0 when neither is there or unreadable.
int GpsStatusByte(const QString& sentence)
{
    qsizetype at = sentence.indexOf(QLatin1Char('*'));
    if (at < 0)
        at = sentence.indexOf(QLatin1Char('\''));
    if (at < 0)
        return 0;
    // Example: "$GPRMC*80" gives 0x80, a valid fix. Everything after the mark is read as hex, so
    // trailing text makes the byte 0.
    return OldHexToIntDef(sentence.mid(at + 1), 0) & 0xFF;
}

TGSMinfo FullRecordGsmInfo()
{
    const QString none = QStringLiteral("-");
    TGSMinfo g;
    // A full record carries no GSM data, so every field is "-" and the azimuth "0".
    g.TIMESTAMP = g.NETINFO = g.CELLID = g.OPERATORINFO = g.NET_REG_STAT = g.RSSI = g.BER = none;
    g.AZIMUTH = QStringLiteral("0");
    return g;
}

TGSMinfo ShortRecordGsmInfo(const QString& src)
{
    TGSMinfo g;
    // src holds consecutive fields of 10, 4, 4, 5 and 1 characters, followed by signal strength
    // and error rate split by ".".
    g.TIMESTAMP = Copy1(src, 1, 10);
    g.NETINFO = Copy1(src, 11, 4);
    // Four hex digits whose decimal text is the cell id and, as its last
    // digit, the azimuth.
    const QString cell = OldIntToStr(OldHexToIntDef(Copy1(src, 15, 4), 0));
    g.CELLID = cell.left(cell.size() - 1);
    g.AZIMUTH = cell.right(1);
    g.OPERATORINFO = Copy1(src, 19, 5);
    g.NET_REG_STAT = Copy1(src, 24, 1);
    // rest starts after the first 24 characters. Without a "." both values are "-".
    const QString rest = src.mid(24);
    const qsizetype point = rest.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        g.RSSI = rest.left(point);
        g.BER = rest.mid(point + 1);
    } else {
        g.RSSI = g.BER = QStringLiteral("-");
    }
    return g;
}

void TakeTank(TCarEvent& n, const TCarEvent& p)
{
    n.cb_tank = p.cb_tank;
    n.cb_tank_liters = p.cb_tank_liters;
    n.cb_tank_liters_org = p.cb_tank_liters_org;
}

void TakeEngineSpeed(TCarEvent& n, const TCarEvent& p)
{
    n.cb_engine = p.cb_engine;
    n.cb_oboroti = p.cb_oboroti;
    n.cb_oboroti_calc = p.cb_oboroti_calc;
}

// The values a thermometer record takes over from the previous event.
void TakeCanValues(TCarEvent& n, const TCarEvent& p)
{
    n.cb_fuel = p.cb_fuel;
    TakeTank(n, p);
    n.cb_tmpr_1 = p.cb_tmpr_1;
    n.cb_tmpr_2 = p.cb_tmpr_2;
    TakeEngineSpeed(n, p);
    n.cb_total_time = p.cb_total_time;
    n.cb_kmmeter = p.cb_kmmeter;
}

}  // namespace

bool ParseCarEventRecord(const QString& text, const TUserInfo& profile, const TCarEvent& previous,
                         bool strictDate, TCarEvent& result)
{
    const TUserInfo& u = profile;
    const TCarEvent& p = previous;
    // Only tip is touched on rejection, and ParseRecordByType then leaves the previous event as it
    // was.
    const auto reject = [&result] {
        result.tip = kNotValidTip;
        return false;
    };

    QStringList parts = SplitFullRecord(text);
    // Fewer parts than kFullRecordMinParts reject the record. After the padding below, every index
    // up to rp_Count − 1 is in range.
    if (parts.size() < kFullRecordMinParts)
        return reject();
    // Missing parts read as empty, and the extension steps may write any part.
    while (parts.size() < kFullRecordParts)
        parts.append(QString());

    // Strict reading turns an unreadable day or month into an invalid date, for which the fallback
    // day comes back. Only strictDate makes that a rejection.
    const TDateTime d = DateTimeFromYymmddHhmmss(parts[rp_Date], parts[rp_Time], true);
    // Unreadable dates come back as 2000-01-01.
    if (strictDate && DateOf(d) == EncodeDate(2000, 1, 1))
        return reject();

    TCarEvent n;
    n.addedDT = d;
    n.msg_reason = parts[rp_Reason];
    n.msg_type = parts[rp_Type];
    n.mk2header = parts[rp_ExtensionHeader];
    n.mk2flags = parts[rp_ExtensionFlags];
    // The raw flags byte, which OldDecodeLogReasons extends and which a type 1 decoder may
    // replace.
    int flags = OldHexToIntDef(parts[rp_ExtensionFlags], 0) & 0xFF;
    n.added = RecordTimeText(parts[rp_Date], parts[rp_Time]);
    n.added_sql = RecordTimeSqlText(parts[rp_Date], parts[rp_Time]);

    const int r = OldHexToIntDef(parts[rp_Reason], 0);
    const int s = OldHexToIntDef(parts[rp_Type], 0);
    TSetLogreason extensionReasons;
    // The closure takes parts and n by reference, so a type 1 record that rewrites parts affects
    // every later step. It also keeps the extension's own reasons for the refill choices below.
    const OldTExtensionDecoder decode = [&](TSetLogreason& reasons, int& a) {
        const bool ok = DecodeExtensionRecord(s, parts, n, p, reasons, u, a);
        extensionReasons = reasons;
        return ok;
    };
    if (!OldDecodeLogReasons(r, s, decode, flags, n))
        return reject();

    // The payload parts of an extension record carried no inputs, voltages or
    // readings: the ordinary values continue from the previous event.
    const bool refill = (r & kReasonExtensionBit) && IsRefillType(s);
    // Example: reason bit 0x20 with type 16 takes the inputs, voltages, analog and fuel texts from
    // the previous event, and its CAN values too.
    if (refill) {
        parts[rp_Inputs] = p.ax_status;
        parts[rp_Battery] = p.vbat;
        parts[rp_Accumulator] = p.vacc;
        parts[rp_Analog2] = p.temp;
        parts[rp_Fuel] = p.fuel;
        parts[rp_ExtensionHeader] = p.mk2header;
        parts[rp_ExtensionFlags] = p.mk2flags;
        n.mk2header = parts[rp_ExtensionHeader];
        n.mk2flags = parts[rp_ExtensionFlags];
        if (extensionReasons.Has(evr_mk2_TERMOSENSORS))
            TakeCanValues(n, p);
        // A driver record's speed part belongs to the key reader.
        if (extensionReasons.Has(evr_mk2_NewDriver))
            parts[rp_Speed] = p.gps.speed;
    }
    // The decoded flags override the previous event's text copied above.
    n.mk2flags = OldIntToHex(static_cast<std::uint64_t>(flags), 2);
    n.tip = kTipGps;

    // Bit 7 of the status byte marks a valid fix ("A"); otherwise the fix is "V".
    const int c = GpsStatusByte(parts[rp_Gps]);
    n.gps.valid = (c & 0x80) ? QStringLiteral("A") : QStringLiteral("V");
    n.statbyte = Int64ToBinDigits(8, c).left(4);  // bits 7 to 4

    n.gps.utc = UtcTimeText(parts[rp_FixTime]);
    // Both use the minute scale and are written with five decimals.
    n.gps.lon = NmeaToDegreesText(parts[rp_Longitude], true);
    n.gps.lat = NmeaToDegreesText(parts[rp_Latitude], true);
    n.r_lat = NumberOf(n.gps.lat);
    n.r_lon = NumberOf(n.gps.lon);

    n.gps.speed = parts[rp_Speed];
    // An unreadable speed or course reads as 0 and passes the checks below.
    n.r_speed = NumberOf(parts[rp_Speed]) * u._speed_factor;
    n.gps.direction = parts[rp_Course];
    n.r_direction = NumberOf(parts[rp_Course]);

    n.ax_status = parts[rp_Inputs];
    n.vbat = parts[rp_Battery];
    n.vacc = parts[rp_Accumulator];
    // Read back from the shown texts, so screen and calculations agree; the
    // input flags are still false here.
    n.r_acc = NumberOf(FormatAccumulatorVoltage(n, u).value_only);
    n.r_battery = NumberOf(FormatBatteryVoltage(n, u).value_only);

    n.temp = parts[rp_Analog2];
    // For analog2 type 1, a raw value below the profile's minimum keeps the previous text.
    if (u.analog2_type == 1 && OldHexToIntDef(n.temp, 0) < u.min_value_analog2)
        n.temp = p.temp;
    n.fuel = parts[rp_Fuel];
    n.analog = parts[rp_Fuel];

    n.gsm_info = FullRecordGsmInfo();

    // A speed above the profile's maximum, a course above 360 or any negative value rejects the
    // record.
    if (n.r_speed > u.max_speed || n.r_direction > kCourseMax || n.r_speed < 0 || n.r_direction < 0)
        return reject();

    ApplyDigitalInputRules(n, u);
    if (refill) {
        // On refill, the inputs and ignition follow the previous event, overriding the rules just
        // applied to the copied input part.
        n.ign = p.ign;
        n.dig1 = p.dig1;
        n.dig2 = p.dig2;
        n.dig3 = p.dig3;
    }

    if (n.d_sensor1_org.isEmpty()) {
        // Records without flow-meter data get "0001" in both counters.
        n.d_sensor1_org = QStringLiteral("0001");
        n.d_sensor2_org = QStringLiteral("0001");
    }

    const bool usable = IsUsable(p);
    const TSetLogreason& reasons = n.generated_by;
    // Carry-over from a usable previous event. A CAN fuel record only replaces a zero tank. Other
    // records keep the fuel total and second temperature and, unless they are diagnostics, also
    // the engine speed, tank and first temperature.
    if (reasons.Has(evr_mk2_CANBUS_FUEL)) {
        if (n.cb_tank == 0 && usable)
            TakeTank(n, p);
    } else if (usable) {
        n.cb_fuel = p.cb_fuel;
        n.cb_tmpr_2 = p.cb_tmpr_2;
        if (!reasons.Has(evr_mk2_ODB2)) {
            TakeEngineSpeed(n, p);
            TakeTank(n, p);
            n.cb_tmpr_1 = p.cb_tmpr_1;
        }
    }

    if (!reasons.Has(evr_mk2_CANBUS_KILOMETERS) && usable) {
        // A position of 0 is no position: it adds no distance.
        const bool positions = p.r_lat != 0 && p.r_lon != 0 && n.r_lat != 0 && n.r_lon != 0;
        // Without a CAN odometer, DistanceKm between the two positions is added to the previous
        // odometer, and the engine hours carry over.
        n.cb_kmmeter =
            p.cb_kmmeter + (positions ? DistanceKm(p.r_lat, p.r_lon, n.r_lat, n.r_lon) : 0);
        n.cb_total_time = p.cb_total_time;
    }

    if (!reasons.Has(evr_mk2_TERMOSENSORS)) {
        // Thermometer slots carry over unless this record read them.
        const int kept = std::min<int>(u.termoSensorsCount, kTermoSensorsMax);
        for (int i = 0; i < kept; ++i)
            n.termometer[static_cast<size_t>(i)] = p.termometer[static_cast<size_t>(i)];
    }

    if (!reasons.Has(evr_mk2_NewDriver))
        n.driverREMOTE = p.driverREMOTE;

    // Profile mode 2 shows the tank through its calibration. cb_tank_str becomes the rounded level
    // in hex, 00 for negatives, and the liters are read back from the formatted text.
    if (reasons.Has(evr_mk2_CANBUS_FUEL) && u.cb_fuel_graph_precalc == 2) {
        const std::int64_t tank = Round(n.cb_tank);
        n.cb_tank_str = OldIntToHex(static_cast<std::uint64_t>(std::max<std::int64_t>(tank, 0)), 2);
        n.cb_tank_liters = NumberOf(FormatCanTankLiters(n, u).value);
    }

    // result is replaced only on success.
    result = std::move(n);
    return true;
}

bool ParseShortCarEventRecord(const QString& text, const TUserInfo& profile, int minParts,
                              TCarEvent& result)
{
    // Short records are split on "*".
    const QStringList parts = SplitToStringList(text, QStringLiteral("*"));
    if (parts.size() < minParts) {
        result.tip = kNotValidTip;
        return false;
    }

    TCarEvent n;
    n.generated_by = {evr_Status};
    n.protocol = parts.value(srp_Protocol);
    n.cryptedID = parts.value(srp_CryptedID);
    n.inType = parts.value(srp_InType);
    n.gsmSRC = parts.value(srp_Gsm);
    n.MK2Info = parts.value(srp_MK2Info);
    n.AXValues = parts.value(srp_AXValues);
    n.GPS0 = parts.value(srp_Gps0);
    n.statbyte = QStringLiteral("----");

    // A first GPS part starting with "M" marks a cell-list record, whose checksum and time come
    // from other parts.
    if (n.GPS0.startsWith(QLatin1Char('M'))) {
        n.tip = kTipCells;
        n.allCELLS = n.GPS0;
        n.CHKSUM = parts.value(srp_CellsChecksum);
        n.GPS0.clear();
        n.GPS1.clear();
        n.added = parts.value(srp_CellsTimeText).mid(1);
    } else {
        n.tip = kTipGps;
        n.GPS1 = parts.value(srp_Gps1);
        n.CHKSUM = parts.value(srp_Checksum);
        // A "|" in the checksum part separates the checksum from the time text. That time text is
        // used instead of the separate time part.
        const qsizetype bar = n.CHKSUM.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            n.added = n.CHKSUM.mid(bar);
            n.CHKSUM.truncate(bar);
        } else {
            n.added = parts.value(srp_TimeText).mid(1);
        }
    }

    n.gsm_info = ShortRecordGsmInfo(n.gsmSRC);
    if (n.tip == kTipGps) {
        n.gps = DefaultGpsInfo();
        n.last_gps = DefaultGpsInfo();
    }

    // MK2Info and AXValues hold fixed two-character fields. Missing ones stay empty, except analog
    // and fuel, which default to "0".
    n.mk2header = Copy1(n.MK2Info, 1, 2);
    n.mk2flags = Copy1(n.MK2Info, 3, 2);
    n.ax_status = Copy1(n.AXValues, 1, 2);
    n.vbat = Copy1(n.AXValues, 3, 2);
    n.vacc = Copy1(n.AXValues, 5, 2);
    n.temp = Copy1(n.AXValues, 7, 2);
    n.analog = Copy1(n.AXValues, 9, 2);
    n.fuel = Copy1(n.AXValues, 11, 2);
    if (n.analog.isEmpty())
        n.analog = QStringLiteral("0");
    if (n.fuel.isEmpty())
        n.fuel = QStringLiteral("0");
    // inType holds the type in its first two characters and the reason in the next two.
    n.msg_type = Copy1(n.inType, 1, 2);
    n.msg_reason = Copy1(n.inType, 3, 2);

    // The inputs of a short record follow the same profile rules as those of a full one.
    ApplyDigitalInputRules(n, profile);
    result = std::move(n);
    return true;
}

void ParseRecordByType(int kind, const TUserInfo& profile, const QString& text, TCarEvent& result,
                       bool strictDate, TCarEvent& previous)
{
    // Kind 1 is a full record and 2 a short one. Any other kind leaves result as it is and still
    // makes it the previous event.
    bool accepted = true;
    if (kind == 1)
        accepted = ParseCarEventRecord(text, profile, previous, strictDate, result);
    else if (kind == 2)
        accepted = ParseShortCarEventRecord(text, profile, kShortRecordMinParts, result);
    // A rejected record must not become the previous event: the next record
    // would lose the odometer and every inherited value.
    if (accepted)
        previous = result;
    // Cleared for rejected records as well.
    result.fixed_gps = false;
}

QString NmeaToDegreesText(const QString& text, bool scale)
{
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    double sign = 1;
    QString magnitude = text;
    // The sign is read from the text without its point, so "-0030.000" reads −30000. An unreadable
    // text counts as positive.
    if (OldStrToInt64Def(digits, 0) < 0) {
        // Read the text without its sign, so the degree digits are counted
        // as in a positive text.
        magnitude.remove(magnitude.indexOf(QLatin1Char('-')), 1);
        sign = -1;
    }
    bool empty = false;
    const double degrees = NmeaDegrees(magnitude, scale, empty);
    if (empty)
        return QStringLiteral("0.0");
    // Five decimals: "4239.120" gives "42.65200". "-4239.120" is read without its "-" and gives
    // "-42.65200". A text without digits gives "0.0".
    return OldFloatToStrF(degrees * sign, 5);
}

TDateTime DateTimeFromYymmddHhmmss(const QString& date, const QString& time, bool strict)
{
    // Strict mode makes an unreadable day or month 100, which cannot be encoded, so the fallback
    // below is returned; otherwise they read as 1. Hours, minutes and seconds default to 0.
    const int unreadable = strict ? 100 : 1;
    const int day = OldStrToIntDef(Copy1(date, 5, 2), unreadable);
    const int month = OldStrToIntDef(Copy1(date, 3, 2), unreadable);
    // "20" and the two year digits; a shorter text would read as year 20 or 205.
    const QString yy = Copy1(date, 1, 2);
    // The date is yymmdd and the year is 20yy. A year part that is not two characters long gives
    // year 2000.
    const int year = yy.size() == 2 ? OldStrToIntDef(QStringLiteral("20") + yy, 2000) : 2000;
    const int hour = OldStrToIntDef(Copy1(time, 1, 2), 0);
    const int minute = OldStrToIntDef(Copy1(time, 3, 2), 0);
    const int second = OldStrToIntDef(Copy1(time, 5, 2), 0);
    TDateTime value = 0;
    if (TryEncodeDateTime(year, month, day, hour, minute, second, 0, value))
        return value;
    return EncodeDateTime(2000, 1, 1, 0, 0, 0);
}

QString RecordTimeText(const QString& date, const QString& time)
{
    // Laid out as dd-mm-20yy hh:nn:ss.
    return Copy1(date, 5, 2) % QLatin1Char('-') % Copy1(date, 3, 2) % QLatin1String("-20") %
           Copy1(date, 1, 2) % QLatin1Char(' ') % Copy1(time, 1, 2) % QLatin1Char(':') %
           Copy1(time, 3, 2) % QLatin1Char(':') % Copy1(time, 5, 2);
}

QString RecordTimeSqlText(const QString& date, const QString& time)
{
    // Laid out as 20yy-mm-dd hh:nn:ss.
    return QLatin1String("20") % Copy1(date, 1, 2) % QLatin1Char('-') % Copy1(date, 3, 2) %
           QLatin1Char('-') % Copy1(date, 5, 2) % QLatin1Char(' ') % Copy1(time, 1, 2) %
           QLatin1Char(':') % Copy1(time, 3, 2) % QLatin1Char(':') % Copy1(time, 5, 2);
}

QString UtcTimeText(const QString& text)
{
    // The first six characters, padded with "-" when shorter, then six zeros: "18050" gives
    // "18050-000000".
    return (text + QStringLiteral("-----------------")).left(6) + QStringLiteral("000000");
}

TGPSinfo DefaultGpsInfo()
{
    // Defaults for a record without position data: speed and course "-1", and fix "V".
    TGPSinfo g;
    g.lat = QStringLiteral("0");
    g.lon = QStringLiteral("0");
    g.speed = QStringLiteral("-1");
    g.direction = QStringLiteral("-1");
    g.valid = QStringLiteral("V");
    g.utc = QStringLiteral("00000000");
    return g;
}

void ApplyDigitalInputRules(TCarEvent& event, const TUserInfo& profile)
{
    // Input byte bits: bit 1 is input 1, bit 6 input 2, bit 7 input 3, and bit 0 the accumulator
    // connection. Example: 0x43 turns inputs 1 and 2 on, input 3 off, and marks the accumulator
    // connected.
    event.i_ax_status = OldHexToIntDef(event.ax_status, 0);
    const int b = event.i_ax_status & 0xFF;
    // An alarm record with reason bit 0 set has inputs 2 and 3 and the
    // accumulator on, whatever the input byte says.
    const bool alarmOn =
        event.msg_type == kMsgTypeAlarm && (OldHexToIntDef(event.msg_reason, 0) & 0x01) != 0;
    std::array<bool, 3> in = {
        (b & 0x02) != 0,
        (b & 0x40) != 0 || alarmOn,
        (b & 0x80) != 0 || alarmOn,
    };
    event.acc_connect = (b & 0x01) != 0 || alarmOn;

    const auto& dig = profile.digIN;
    for (size_t k = 0; k < in.size(); ++k) {
        // A profile value of 0 forces the input off and 1 forces it on. Inversion comes after, so
        // an input forced on and inverted reads off.
        if (dig[k].value == 0)
            in[k] = false;
        else if (dig[k].value == 1)
            in[k] = true;
    }
    for (size_t k = 0; k < in.size(); ++k)
        if (dig[k].inversed)
            in[k] = !in[k];
    // The dependencies apply in this order to already-changed values, so input 2's dependency on
    // input 1 sees input 1 after its own conditions.
    if (dig[0].on_only_when_dig2)
        in[0] = in[0] && in[1];
    if (dig[0].on_only_when_dig3)
        in[0] = in[0] && in[2];
    if (dig[1].on_only_when_dig1)
        in[1] = in[1] && in[0];
    if (dig[1].on_only_when_dig3)
        in[1] = in[1] && in[2];
    if (dig[2].on_only_when_dig1)
        in[2] = in[2] && in[0];
    if (dig[2].on_only_when_dig2)
        in[2] = in[2] && in[1];

    event.dig1 = in[0];
    event.dig2 = in[1];
    event.dig3 = in[2];
    // ignition_from 1 to 3 names the input that gives the ignition. Other values leave ign as the
    // event had it.
    if (profile.ignition_from >= 1 && profile.ignition_from <= 3)
        event.ign = in[static_cast<size_t>(profile.ignition_from - 1)];
}

}  // namespace reference
