#include "platform/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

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
    if (i >= s.size())
        return false;
    // Accumulate as a negative number so the most negative value fits.
    T value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        const T digit = c - '0';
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

bool ReadHex(const QString& text, int maxDigits, std::uint64_t& out)
{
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
    if (maxSignificant > 0)
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                          maxSignificant - 1);
    else
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits.push_back(s[i]);
    exponent = std::stoi(s.substr(e + 1)) + 1;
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

double RoundHalfEven(double value)
{
    return std::nearbyint(value);
}

std::int64_t Round(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::nearbyint(value);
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
    return ReadDecimal<int>(text, out);
}

bool TryStrToInt64(const QString& text, std::int64_t& out)
{
    return ReadDecimal<std::int64_t>(text, out);
}

int StrToIntDef(const QString& text, int def)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

std::int64_t StrToInt64Def(const QString& text, std::int64_t def)
{
    std::int64_t v = 0;
    return TryStrToInt64(text, v) ? v : def;
}

bool TryStrToFloat(const QString& text, double& out)
{
    std::string s;
    if (!ToAscii(text.trimmed(), s) || s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+')  // from_chars takes no plus sign
        ++first;
    if (first == last || *first == '+' || (first != s.data() && *first == '-'))
        return false;
    // Only digits, one sign, ".", and an exponent: no "nan", "inf" or hex forms.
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

double StrToFloatDef(const QString& text, double def)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : def;
}

int HexToIntDef(const QString& text, int def)
{
    std::uint64_t v = 0;
    if (!ReadHex(text, 8, v))
        return def;
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

std::int64_t HexToInt64Def(const QString& text, std::int64_t def)
{
    std::uint64_t v = 0;
    if (!ReadHex(text, 16, v))
        return def;
    return static_cast<std::int64_t>(v);
}

QString IntToStr(std::int64_t value)
{
    return QString::number(value);
}

QString IntToHex(std::uint64_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString FloatToStrF(double value, int decimals)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (decimals < 0)
        decimals = 0;
    if (value == 0)
        return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                            : QStringLiteral("0");
    std::string digits;
    int exponent = 0;
    ShortestDigits(value, digits, exponent, 0);
    // Digits kept: those before the point plus the decimals.
    const int keep = exponent + decimals;
    std::string kept;
    if (keep < 0) {
        kept.assign(1, '0');  // not = "0": GCC 12 warns falsely (-Wrestrict)
        exponent = 1;
    } else {
        kept = digits.substr(0, static_cast<size_t>(std::min<int>(keep, int(digits.size()))));
        const bool roundUp = keep < int(digits.size()) && digits[static_cast<size_t>(keep)] >= '5';
        if (kept.size() < static_cast<size_t>(keep))
            kept.append(static_cast<size_t>(keep) - kept.size(), '0');
        if (roundUp) {
            int i = static_cast<int>(kept.size()) - 1;
            while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
                kept[static_cast<size_t>(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++kept[static_cast<size_t>(i)];
            } else {
                kept.insert(kept.begin(), '1');
                ++exponent;
            }
        }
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
    const bool allZero = out.find_first_not_of("0.") == std::string::npos;
    const QString text = QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
    return value < 0 && !allZero ? QLatin1Char('-') + text : text;
}

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (value == 0)
        return QStringLiteral("0");
    std::string digits;
    int exponent = 0;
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
