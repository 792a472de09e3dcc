#include "platform/Numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

template <typename T>
bool ReadDecimal(QStringView text, T& out)
{
    const qsizetype n = text.size();
    const QChar* s = text.data();
    qsizetype i = 0;
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i >= n)
        return false;
    // Accumulate as a negative number so the most negative value fits. A unit
    // beyond ASCII is no digit, so such a text is unreadable.
    T value = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        const T digit = c - u'0';
        if (value < (std::numeric_limits<T>::min() + digit) / 10)
            return false;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<T>::min())
            return false;
        value = -value;
    }
    out = value;
    return true;
}

bool ReadHex(QStringView text, int maxDigits, std::uint64_t& out)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    std::uint64_t value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else
            return false;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    out = value;
    return true;
}

// Most numbers of records and replies are short plain decimals ("12.5",
// "-0.25"): with at most 15 digits both the digits as an integer and the
// power of ten are exact doubles, so one division rounds exactly as
// from_chars does. Any other text is left to from_chars.
constexpr int kExactDecimalDigits = 15;
constexpr std::array<double, kExactDecimalDigits + 1> kPowersOfTen = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

template <typename Char>
bool ReadShortDecimal(const Char* first, const Char* last, double& out)
{
    const bool negative = first != last && *first == '-';
    const Char* p = negative ? first + 1 : first;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    for (; p != last; ++p) {
        const Char c = *p;
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (++count > kExactDecimalDigits)
                return false;
            if (point)
                ++decimals;
        } else if (c == '.' && !point && count > 0) {
            point = true;
        } else {
            return false;
        }
    }
    // Digits before the point and, after a point, at least one more.
    if (count == 0 || (point && decimals == 0))
        return false;
    const double value = static_cast<double>(digits) / kPowersOfTen[static_cast<size_t>(decimals)];
    out = negative ? -value : value;
    return true;
}

// A decimal real of ASCII characters without blanks around it: digits, one
// sign, ".", and an exponent; no "nan", "inf" or hex forms.
bool ReadReal(const char* begin, const char* last, double& out)
{
    if (begin == last)
        return false;
    const char* first = begin;
    if (*first == '+')  // from_chars takes no plus sign
        ++first;
    if (first == last || *first == '+' || (first != begin && *first == '-'))
        return false;
    if (ReadShortDecimal(first, last, out))
        return true;
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    double v = 0;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Texts longer than this are copied to the heap to be read.
constexpr qsizetype kStackChars = 64;

bool ReadRealText(QStringView text, double& out)
{
    // A short plain decimal has no blanks to trim and nothing beyond ASCII.
    if (ReadShortDecimal(text.utf16(), text.utf16() + text.size(), out))
        return true;
    // Otherwise the characters, when all are ASCII (no number holds any
    // other), go to the standard locale-free parser.
    const QStringView t = text.trimmed();
    char stack[kStackChars];
    std::string heap;
    char* chars = stack;
    if (t.size() > kStackChars) {
        heap.resize(static_cast<size_t>(t.size()));
        chars = heap.data();
    }
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (u > 0x7F)
            return false;
        chars[i] = static_cast<char>(u);
    }
    return ReadReal(chars, chars + t.size(), out);
}

// FloatToStr's significant digits at most.
constexpr int kFloatToStrDigits = 15;

// Shortest round-trip decimal digits of |value| (at most `maxSignificant` when
// that is positive) and its decimal exponent: value = 0.d1d2d3... x 10^exponent.
struct Digits {
    char digits[24];
    int count = 0;
    int exponent = 0;
};

void ShortestDigits(double value, Digits& out, int maxSignificant)
{
    char buf[64];
    std::to_chars_result r;
    if (maxSignificant > 0)
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                          maxSignificant - 1);
    else
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const char* p = buf;
    out.count = 0;
    for (; p != r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            out.digits[out.count++] = *p;
    // "e+05", "e-308": a sign, then the digits.
    ++p;
    const bool negative = p != r.ptr && *p == '-';
    if (p != r.ptr)
        ++p;
    int exponent = 0;
    for (; p != r.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    out.exponent = (negative ? -exponent : exponent) + 1;
    while (out.count > 1 && out.digits[out.count - 1] == '0')
        --out.count;
}

void AppendText(TNumberChars& out, const char* text)
{
    out.append(text, static_cast<qsizetype>(std::strlen(text)));
}

void NonFiniteText(double value, TNumberChars& out)
{
    if (std::isnan(value))
        AppendText(out, "NAN");
    else
        AppendText(out, value > 0 ? "INF" : "-INF");
}

void AppendZeros(TNumberChars& out, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        out.append('0');
}

// FloatToStrF of most values without their shortest digits. The shortest
// digits lie within half a unit in the last place of the value, and
// |value| x 10^decimals computed in doubles within half a unit of its own;
// below 2^31 both are under 2.5e-7 of the scaled value. So a scaled value
// farther than kFixedTieMargin from a half rounds to the same whole number
// as the digits do; nearer to a half the digits decide.
constexpr int kMaxScaledDecimals = 9;
constexpr double kMaxScaled = 2147483648.0;  // 2^31
constexpr double kFixedTieMargin = 1e-5;

bool FixedFromScaled(double value, int decimals, TNumberChars& out)
{
    if (decimals > kMaxScaledDecimals)
        return false;
    const double scaled = std::fabs(value) * kPowersOfTen[static_cast<size_t>(decimals)];
    if (!(scaled < kMaxScaled))
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < kFixedTieMargin)
        return false;
    const auto rounded = static_cast<std::uint32_t>(whole) + (fraction > 0.5 ? 1u : 0u);
    // The digits from the last, with at least one before the point; no sign
    // on a text of zeros.
    char text[24];
    char* p = text + sizeof text;
    int written = 0;
    for (std::uint32_t n = rounded; n != 0 || written <= decimals; n /= 10, ++written) {
        if (written == decimals && decimals > 0)
            *--p = '.';
        *--p = static_cast<char>('0' + n % 10);
    }
    if (value < 0 && rounded != 0)
        *--p = '-';
    out.append(p, text + sizeof text - p);
    return true;
}

QString Latin1Text(const TNumberChars& chars)
{
    return QString::fromLatin1(chars.constData(), chars.size());
}

}  // namespace

double RoundHalfEven(double value)
{
    // Below 2^52 in size, adding 2^52 leaves no fraction: the sum is the value
    // rounded half to even (the rounding mode this program runs in, as
    // nearbyint would use), and taking 2^52 away again is exact; the sign
    // keeps -0.3 at -0 as nearbyint does. Larger values are whole already;
    // NaN and infinities come back as they are. Rounding is on the way of
    // every position and reading, and this spares the library call.
    constexpr double kTwoTo52 = 4503599627370496.0;
    if (!(std::fabs(value) < kTwoTo52))
        return value;
    const double whole = value >= 0 ? (value + kTwoTo52) - kTwoTo52 : (value - kTwoTo52) + kTwoTo52;
    return std::copysign(whole, value);
}

std::int64_t Round(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = RoundHalfEven(value);
    // 2^63 is exactly representable; anything at or beyond it is clamped.
    if (r >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (r < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

int RoundToInt(double value)
{
    const std::int64_t r = Round(value);
    if (r > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

std::int64_t Trunc(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (t < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

bool TryStrToInt(const QString& text, int& out)
{
    return TryStrToInt(QStringView(text), out);
}

bool TryStrToInt64(const QString& text, std::int64_t& out)
{
    return TryStrToInt64(QStringView(text), out);
}

int StrToIntDef(const QString& text, int def)
{
    return StrToIntDef(QStringView(text), def);
}

std::int64_t StrToInt64Def(const QString& text, std::int64_t def)
{
    return StrToInt64Def(QStringView(text), def);
}

bool TryStrToFloat(const QString& text, double& out)
{
    return TryStrToFloat(QStringView(text), out);
}

double StrToFloatDef(const QString& text, double def)
{
    return StrToFloatDef(QStringView(text), def);
}

int HexToIntDef(const QString& text, int def)
{
    return HexToIntDef(QStringView(text), def);
}

std::int64_t HexToInt64Def(const QString& text, std::int64_t def)
{
    return HexToInt64Def(QStringView(text), def);
}

bool TryStrToInt(QStringView text, int& out)
{
    return ReadDecimal<int>(text, out);
}

bool TryStrToInt64(QStringView text, std::int64_t& out)
{
    return ReadDecimal<std::int64_t>(text, out);
}

int StrToIntDef(QStringView text, int def)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

std::int64_t StrToInt64Def(QStringView text, std::int64_t def)
{
    std::int64_t v = 0;
    return TryStrToInt64(text, v) ? v : def;
}

bool TryStrToFloat(QStringView text, double& out)
{
    return ReadRealText(text, out);
}

double StrToFloatDef(QStringView text, double def)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : def;
}

int HexToIntDef(QStringView text, int def)
{
    std::uint64_t v = 0;
    if (!ReadHex(text, 8, v))
        return def;
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

std::int64_t HexToInt64Def(QStringView text, std::int64_t def)
{
    std::uint64_t v = 0;
    if (!ReadHex(text, 16, v))
        return def;
    return static_cast<std::int64_t>(v);
}

double StrToFloatDef(const TNumberChars& text, double def)
{
    // As a QString of the characters would read: blanks around it (Latin-1's
    // too) are trimmed, any other character beyond ASCII is unreadable.
    const char* first = text.constData();
    const char* last = first + text.size();
    double v = 0;
    if (ReadShortDecimal(first, last, v))
        return v;
    const auto blank = [](char c) { return QChar(QLatin1Char(c)).isSpace(); };
    while (first != last && blank(*first))
        ++first;
    while (last != first && blank(last[-1]))
        --last;
    for (const char* p = first; p != last; ++p)
        if (static_cast<uchar>(*p) > 0x7F)
            return def;
    return ReadReal(first, last, v) ? v : def;
}

QString IntToStr(std::int64_t value)
{
    return QString::number(value);
}

QString IntToHex(std::uint64_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

void FloatToStrF(double value, int decimals, TNumberChars& out)
{
    out.clear();
    if (!std::isfinite(value)) {
        NonFiniteText(value, out);
        return;
    }
    if (decimals < 0)
        decimals = 0;
    if (value == 0) {
        out.append('0');
        if (decimals > 0) {
            out.append('.');
            AppendZeros(out, decimals);
        }
        return;
    }
    if (FixedFromScaled(value, decimals, out))
        return;
    Digits d;
    ShortestDigits(value, d, 0);
    // Digits kept: those before the point plus the decimals, the last one
    // rounded up when the first digit dropped is 5 or more.
    const int keep = d.exponent + decimals;
    TNumberChars kept;
    if (keep < 0) {
        kept.append('0');
    } else {
        kept.append(d.digits, std::min(keep, d.count));
        const bool roundUp = keep < d.count && d.digits[keep] >= '5';
        AppendZeros(kept, keep - kept.size());
        if (roundUp) {
            qsizetype i = kept.size() - 1;
            while (i >= 0 && kept[i] == '9') {
                kept[i] = '0';
                --i;
            }
            if (i >= 0)
                ++kept[i];
            else
                kept.insert(kept.begin(), '1');
        }
        if (kept.isEmpty())
            kept.append('0');
    }
    // kept holds the digits of |value| x 10^decimals; lay them out.
    const qsizetype intDigits = kept.size() - decimals;
    if (intDigits <= 0) {
        out.append('0');
    } else {
        qsizetype first = 0;
        while (first < intDigits - 1 && kept[first] == '0')
            ++first;
        out.append(kept.constData() + first, intDigits - first);
    }
    if (decimals > 0) {
        out.append('.');
        if (intDigits <= 0) {
            AppendZeros(out, -intDigits);
            out.append(kept.constData(), kept.size());
        } else {
            out.append(kept.constData() + intDigits, decimals);
        }
    }
    const bool allZero =
        std::all_of(out.begin(), out.end(), [](char c) { return c == '0' || c == '.'; });
    if (value < 0 && !allZero)
        out.insert(out.begin(), '-');
}

void FloatToStr(double value, TNumberChars& out)
{
    out.clear();
    if (!std::isfinite(value)) {
        NonFiniteText(value, out);
        return;
    }
    if (value == 0) {
        out.append('0');
        return;
    }
    Digits d;
    ShortestDigits(value, d, kFloatToStrDigits);
    if (value < 0)
        out.append('-');
    if (d.exponent <= 0) {
        AppendText(out, "0.");
        AppendZeros(out, -d.exponent);
        out.append(d.digits, d.count);
    } else if (d.exponent >= d.count) {
        out.append(d.digits, d.count);
        AppendZeros(out, d.exponent - d.count);
    } else {
        out.append(d.digits, d.exponent);
        out.append('.');
        out.append(d.digits + d.exponent, d.count - d.exponent);
    }
}

double FloatToStrReadBack(double value)
{
    // "NAN" and "INF" are unreadable, "0" reads as 0.
    if (!std::isfinite(value) || value == 0)
        return 0;
    // The text holds |value| rounded to kFloatToStrDigits significant digits:
    // for 1 <= |value| < 10^15 that is |value| x 10^k rounded to a whole
    // number, k = 14 - the decimal exponent. Below 10^15 the product computed
    // in doubles is within 1/16 of the exact one, so one farther than
    // kWholeTieMargin from a half rounds as the exact one does, and the
    // digits read back as that whole number / 10^k, both exact doubles.
    constexpr double kWholeTieMargin = 0.1;
    const double magnitude = std::fabs(value);
    if (magnitude >= 1 && magnitude < kPowersOfTen[kFloatToStrDigits]) {
        int exponent = 0;
        while (kPowersOfTen[static_cast<size_t>(exponent + 1)] <= magnitude)
            ++exponent;
        const auto k = static_cast<size_t>(kFloatToStrDigits - 1 - exponent);
        const double scaled = magnitude * kPowersOfTen[k];
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > kWholeTieMargin) {
            const double read = (whole + (fraction > 0.5 ? 1 : 0)) / kPowersOfTen[k];
            return value < 0 ? -read : read;
        }
    }
    TNumberChars text;
    FloatToStr(value, text);
    return StrToFloatDef(text, 0);
}

QString FloatToStrF(double value, int decimals)
{
    TNumberChars chars;
    FloatToStrF(value, decimals, chars);
    return Latin1Text(chars);
}

QString FloatToStr(double value)
{
    TNumberChars chars;
    FloatToStr(value, chars);
    return Latin1Text(chars);
}
