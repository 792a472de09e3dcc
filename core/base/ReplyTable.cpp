#include "core/base/ReplyTable.h"

#include "core/base/String_Routines.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const QString kEscapedTab = QStringLiteral("#0x9");
const QString kEscapedLineBreak = QStringLiteral("\\n");
const QString kEmptyColumnName = QStringLiteral("\"\"");

// The ASCII letters of the escapes, which are also the only units that
// upper-case to the escapes' capital letters.
bool IsLetterX(char16_t c)
{
    return c == u'x' || c == u'X';
}

bool IsLetterN(char16_t c)
{
    return c == u'n' || c == u'N';
}

// The length of the escape ("#0x9" or "\n") that starts at units[i], or 0.
qsizetype EscapeAt(const char16_t* units, qsizetype i, qsizetype n)
{
    if (units[i] == u'#')
        return i + 3 < n && units[i + 1] == u'0' && IsLetterX(units[i + 2]) && units[i + 3] == u'9' ? 4 : 0;
    if (units[i] == u'\\')
        return i + 1 < n && IsLetterN(units[i + 1]) ? 2 : 0;
    return 0;
}

// The line breaks among all units but the last: each LF, and each CR that no
// LF follows.
qsizetype CountBreaks(const char16_t* units, qsizetype n)
{
    qsizetype breaks = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    constexpr int kUnitsPerVector = 8;
    // Each lane counts down by one per break; 0x7FFF rounds keep it in 16 bits.
    constexpr qsizetype kRoundsPerSum = 0x7FFF;
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    while (i + kUnitsPerVector < n) {
        __m128i lanes = _mm_setzero_si128();
        for (qsizetype round = 0; round < kRoundsPerSum && i + kUnitsPerVector < n; ++round, i += kUnitsPerVector) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 1));
            const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi16(next, lf), _mm_cmpeq_epi16(v, cr));
            lanes = _mm_add_epi16(lanes, _mm_or_si128(_mm_cmpeq_epi16(v, lf), lone));
        }
        alignas(16) std::int16_t counts[kUnitsPerVector];
        _mm_store_si128(reinterpret_cast<__m128i*>(counts), lanes);
        for (const std::int16_t c : counts)
            breaks -= c;
    }
#endif
    for (; i + 1 < n; ++i)
        breaks += (units[i] == u'\n') + ((units[i] == u'\r') & (units[i + 1] != u'\n'));
    return breaks;
}

// The defaults of the date-time pieces a reply value lacks.
constexpr int kDefaultYear = 2000;
constexpr int kDefaultMonth = 1;
constexpr int kDefaultDay = 1;

// "dddd-dd-dd dd:dd:dd" exactly, the form the server writes: its pieces are
// the digit groups, as reading piece by piece would find them.
bool ReadIsoDigits(QStringView text, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    constexpr qsizetype kIsoLength = 19;
    constexpr char16_t kPattern[] = u"0000-00-00 00:00:00";
    if (text.size() != kIsoLength)
        return false;
    for (qsizetype i = 0; i < kIsoLength; ++i) {
        const char16_t c = text[i].unicode();
        if (kPattern[i] == u'0' ? (c < u'0' || c > u'9') : c != kPattern[i])
            return false;
    }
    const auto number = [&text](qsizetype at, qsizetype digits) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        return value;
    };
    year = number(0, 4);
    month = number(5, 2);
    day = number(8, 2);
    hour = number(11, 2);
    minute = number(14, 2);
    second = number(17, 2);
    return true;
}

// The text before the first `separator` (all of it when there is none), and
// the rest after it.
QStringView TakeToken(QStringView& rest, char16_t separator)
{
    const qsizetype at = rest.indexOf(QChar(separator));
    if (at < 0) {
        const QStringView token = rest;
        rest = QStringView();
        return token;
    }
    const QStringView token = rest.first(at);
    rest = rest.sliced(at + 1);
    return token;
}

}  // namespace

QString EscapeReplyValue(const QString& value)
{
    qsizetype i = 0;
    while (i < value.size() && value[i] != u'\t' && value[i] != u'\r' && value[i] != u'\n')
        ++i;
    if (i == value.size())
        return value;
    QString out = value.left(i);
    out.reserve(value.size() + 8);
    for (; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\t') {
            out.append(kEscapedTab);
        } else if (c == u'\r') {
            out.append(kEscapedLineBreak);
            if (i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out.append(kEscapedLineBreak);
        } else {
            out.append(c);
        }
    }
    return out;
}

bool MayHoldReplyEscape(QStringView value)
{
    const char16_t* const units = value.utf16();
    for (qsizetype i = 0; i < value.size(); ++i)
        if (EscapeAt(units, i, value.size()))
            return true;
    return false;
}

QString PlainFieldText(const QString& value)
{
    QString out = value;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

QString UnescapeReplyValue(QStringView value)
{
    // One pass does what replacing "#0x9" and then "\n" does: the two never
    // overlap, and neither replacement makes or breaks the other's match.
    // Neither makes the text longer, so it is written into room for the
    // whole value and cut to what was written.
    const char16_t* const units = value.utf16();
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n && EscapeAt(units, i, n) == 0)
        ++i;
    if (i == n)
        return value.toString();  // a profile with its own "\t" separators, say
    QString out(n, Qt::Uninitialized);
    char16_t* const written = reinterpret_cast<char16_t*>(out.data());
    std::copy(units, units + i, written);
    qsizetype w = i;
    while (i < n) {
        const qsizetype length = EscapeAt(units, i, n);
        if (length == 4) {
            written[w++] = u'\t';
        } else if (length == 2) {
            written[w++] = u'\r';
            written[w++] = u'\n';
        } else {
            written[w++] = units[i];
            ++i;
            continue;
        }
        i += length;
    }
    out.truncate(w);
    return out;
}

bool ReadReplyInteger(QStringView value, int& out)
{
    return TryStrToInt(value, out);
}

bool ReadReplyInteger(QStringView value, std::int64_t& out)
{
    return TryStrToInt64(value, out);
}

bool ReadReplyReal(QStringView value, double& out)
{
    return TryStrToFloat(value, out);
}

TDateTime ReadReplyDateTime(QStringView value)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!ReadIsoDigits(value, year, month, day, hour, minute, second)) {
        // Piece by piece, each up to its separator.
        QStringView rest = value;
        year = StrToIntDef(TakeToken(rest, u'-'), kDefaultYear);
        month = StrToIntDef(TakeToken(rest, u'-'), kDefaultMonth);
        day = StrToIntDef(TakeToken(rest, u' '), kDefaultDay);
        hour = StrToIntDef(TakeToken(rest, u':'), 0);
        minute = StrToIntDef(TakeToken(rest, u':'), 0);
        second = StrToIntDef(TakeToken(rest, u':'), 0);
    }
    TDateTime result = 0;
    if (year == 0 || month == 0 || day == 0 ||
        !TryEncodeDateTime(year, month, day, hour, minute, second, 0, result))
        return EncodeDateTime(kDefaultYear, kDefaultMonth, kDefaultDay, 0, 0, 0);
    return result;
}

qsizetype CountReplyLines(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // The last unit is either a break of its own or part of the last line.
    return CountBreaks(text.utf16(), text.size()) + 1;
}

void TReplyReader::SkipBreak()
{
    if (pos_ >= text_.size())
        return;
    if (text_[pos_] == u'\r') {
        ++pos_;
        if (pos_ < text_.size() && text_[pos_] == u'\n')
            ++pos_;
    } else if (text_[pos_] == u'\n') {
        ++pos_;
    }
}

void TReplyReader::CutLine()
{
    const char16_t* const units = text_.utf16();
    const qsizetype n = text_.size();
    tabs_.clear();
    escapes_.clear();
    nextTab_ = 0;
    nextEscape_ = 0;
    qsizetype i = pos_;
#if defined(__SSE2__)
    // Eight units at a time; an escape is looked at more closely only where
    // a "#" or "\" is, and up to three units after it.
    constexpr int kUnitsPerVector = 8;
    constexpr int kEscapeTail = 3;
    const auto load = [units](qsizetype at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at)); };
    const auto is = [](__m128i v, char16_t c) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(c))); };
    // A letter in either case: ASCII letters differ only in this bit.
    constexpr short kLetterCaseBit = u'a' - u'A';
    const auto isLetter = [&is](__m128i v, char16_t lower) {
        return is(_mm_or_si128(v, _mm_set1_epi16(kLetterCaseBit)), lower);
    };
    constexpr unsigned kAllUnits = 0xFFFF;  // the mask bits of eight units
    // Two mask bits per unit: the positions of the set pairs, in order.
    const auto positions = [](unsigned mask, qsizetype at, std::vector<qsizetype>& out) {
        for (; mask != 0; mask &= mask - 1, mask &= mask - 1)
            out.push_back(at + std::countr_zero(mask) / 2);
    };
    for (; i + kUnitsPerVector + kEscapeTail <= n; i += kUnitsPerVector) {
        const __m128i v = load(i);
        const auto breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(is(v, u'\r'), is(v, u'\n'))));
        // The units before the line's break, or all eight.
        const unsigned inLine = breaks != 0 ? (1u << std::countr_zero(breaks)) - 1 : kAllUnits;
        positions(static_cast<unsigned>(_mm_movemask_epi8(is(v, u'\t'))) & inLine, i, tabs_);
        if (_mm_movemask_epi8(_mm_or_si128(is(v, u'#'), is(v, u'\\'))) != 0) {
            const __m128i v1 = load(i + 1);
            const __m128i newLine = _mm_and_si128(is(v, u'\\'), isLetter(v1, u'n'));
            const __m128i tab = _mm_and_si128(_mm_and_si128(is(v, u'#'), is(v1, u'0')),
                                              _mm_and_si128(isLetter(load(i + 2), u'x'), is(load(i + 3), u'9')));
            positions(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(newLine, tab))) & inLine, i, escapes_);
        }
        if (breaks != 0) {
            lineEnd_ = i + std::countr_zero(breaks) / 2;
            return;
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = units[i];
        if (c == u'\r' || c == u'\n')
            break;
        if (c == u'\t')
            tabs_.push_back(i);
        else if ((c == u'#' || c == u'\\') && EscapeAt(units, i, n) != 0)
            escapes_.push_back(i);
    }
    lineEnd_ = i;
}

bool TReplyReader::NextLine(bool& empty)
{
    if (lineOpen_) {
        pos_ = lineEnd_;
        SkipBreak();
        lineOpen_ = false;
    }
    if (pos_ >= text_.size())
        return false;
    const char16_t c = text_[pos_].unicode();
    empty = c == u'\r' || c == u'\n';
    if (empty) {
        SkipBreak();
    } else {
        CutLine();
        lineOpen_ = true;
    }
    return true;
}

QString ReplyIntegerText(std::int64_t value)
{
    return IntToStr(value);
}

QString ReplyRealText(double value)
{
    return std::isfinite(value) ? FloatToStr(value) : QString();
}

QString ReplyDateTimeText(TDateTime value)
{
    return value == 0 || !std::isfinite(value) ? QString() : DateTimeToIsoText(value);
}

QString ReplyBooleanText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QStringList ParseFieldList(const QString& list)
{
    QStringList names;
    if (list.isEmpty())
        return names;
    for (const QString& item : list.split(u','))
        names.append(item == kEmptyColumnName ? QString() : item);
    return names;
}

TReplyTableWriter::TReplyTableWriter(const QStringList& requested, const QStringList& columns)
{
    const QStringList& wanted = requested.isEmpty() ? columns : requested;
    projection_.reserve(wanted.size());
    for (const QString& name : wanted)
        projection_.append(name.isEmpty() ? -1 : columns.indexOf(name));
}

void TReplyTableWriter::AddRow(const QStringList& values)
{
    for (qsizetype i = 0; i < projection_.size(); ++i) {
        if (i > 0)
            text_.append(u'\t');
        const qsizetype column = projection_[i];
        if (column >= 0 && column < values.size())
            text_.append(EscapeReplyValue(values[column]));
    }
    text_.append(u'\n');
    ++rows_;
}
