#include "platform/NumberViews.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Optional blanks (U+0020 only), an optional sign, then decimal digits up to
// the end; anything else, overflow included, is unreadable.
template <typename T>
bool ReadDecimal(QStringView text, T& out)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= n)
        return false;
    // Accumulate as a negative number so the most negative value fits.
    T value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        const T digit = static_cast<T>(c - u'0');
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

// Numbers this long are read from a copy on the heap; every usual one fits.
constexpr qsizetype kStackDigits = 64;

bool ReadReal(const char* begin, const char* end, double& out)
{
    const char* first = begin;
    const char* last = end;
    if (*first == '+')  // from_chars takes no plus sign
        ++first;
    if (first == last || *first == '+' || (first != begin && *first == '-'))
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

}  // namespace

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
    if (text.isEmpty())
        return false;
    // Blanks by QChar::isSpace, as QString::trimmed() takes them; a text that
    // starts and ends with a printable ASCII unit has none to take.
    const auto printableAscii = [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; };
    const bool bare = printableAscii(text.front()) && printableAscii(text.back());
    const QStringView trimmed = bare ? text : text.trimmed();
    const qsizetype n = trimmed.size();
    if (n == 0)
        return false;
    char stack[kStackDigits];
    std::string heap;
    char* chars = stack;
    if (n > kStackDigits) {
        heap.resize(static_cast<size_t>(n));
        chars = heap.data();
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = trimmed[i].unicode();
        if (c > 0x7F)
            return false;
        chars[i] = static_cast<char>(c);
    }
    return ReadReal(chars, chars + n, out);
}

double StrToFloatDef(QStringView text, double def)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : def;
}
