#include "core/base/String_Routines.h"

#include "platform/DelphiFormat.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

// Finds a pattern in a text, optionally with letter case ignored. Case is
// ignored by comparing both upper-cased one unit at a time, as if in
// upper-cased copies, so a match lies where it would in the text itself; no
// copy of the text is made (a history reply is megabytes long).
class PatternFinder {
public:
    PatternFinder(const QString& text, const QString& pattern, bool ignoreCase)
        : text_(text), pattern_(pattern), foldCase_(ignoreCase && !CaseNeutral(pattern))
    {
        if (!foldCase_)
            return;
        pattern_ = UpperCaseUnits(pattern);
        // A leading unit that no other unit upper-cases to is looked for as
        // it is, with the plain search (the "&" of "&quot;").
        anchored_ = IsCaseNeutral(pattern_[0]);
    }

    // 0-based index of the first match at or after `from`, -1 when none (and
    // always for an empty pattern).
    qsizetype Find(qsizetype from) const
    {
        if (pattern_.isEmpty())
            return -1;
        if (!foldCase_)
            return text_.indexOf(pattern_, from);
        const qsizetype last = text_.size() - pattern_.size();
        for (qsizetype at = from; at >= 0 && at <= last; ++at) {
            if (anchored_) {
                at = text_.indexOf(pattern_[0], at);
                if (at < 0 || at > last)
                    return -1;
            }
            if (MatchesAt(at))
                return at;
        }
        return -1;
    }

private:
    // ASCII units other than letters are the upper case of no other unit.
    static bool IsCaseNeutral(QChar c)
    {
        const char16_t u = c.unicode();
        return u <= 0x7F && !(u >= 'a' && u <= 'z') && !(u >= 'A' && u <= 'Z');
    }

    // Such a pattern needs no case folding at all.
    static bool CaseNeutral(const QString& pattern)
    {
        return std::all_of(pattern.begin(), pattern.end(), IsCaseNeutral);
    }

    bool MatchesAt(qsizetype at) const
    {
        const QChar* units = text_.constData() + at;
        const QChar* wanted = pattern_.constData();
        for (qsizetype k = 0; k < pattern_.size(); ++k)
            if (units[k].toUpper() != wanted[k])
                return false;
        return true;
    }

    const QString& text_;
    QString pattern_;
    bool foldCase_ = false;
    bool anchored_ = false;
};

struct ColorWord {
    QLatin1StringView word;
    TColor color;
};

constexpr std::array<ColorWord, 6> kColorWords{{
    {QLatin1StringView("BTNFACE"), clBtnFace},
    {QLatin1StringView("RED"), clRed},
    {QLatin1StringView("BLUE"), clBlue},
    {QLatin1StringView("MAROON"), clMaroon},
    {QLatin1StringView("YELLOW"), clYellow},
    {QLatin1StringView("WHITE"), clWhite},
}};

// Latin spelling of the capitals А (U+0410) to Я (U+042F); the small letters
// that follow them use the same spelling in small letters. nullptr: kept as is.
constexpr char16_t kFirstCyrillic = 0x0410;
constexpr char16_t kFirstSmallCyrillic = 0x0430;
constexpr char16_t kLastCyrillic = 0x044F;
constexpr std::array<const char*, 32> kCyrillicToLatin{
    "A",  "B",   "V", "G",     "D", "E",     "ZH", "Z",   // А Б В Г Д Е Ж З
    "I",  "J",   "K", "L",     "M", "N",     "O",  "P",   // И Й К Л М Н О П
    "R",  "S",   "T", "U",     "F", "H",     "C",  "CH",  // Р С Т У Ф Х Ц Ч
    "SH", "SHT", "U", nullptr, "I", nullptr, "IU", "IA",  // Ш Щ Ъ Ы Ь Э Ю Я
};

QString PadTwo(std::int64_t value)
{
    QString text = QString::number(value);
    if (text.size() < 2)
        text.prepend(QLatin1Char('0'));
    return text;
}

TDateTime DefaultIsoDateTime()
{
    return EncodeDateTime(2000, 1, 1, 0, 0, 0);
}

}  // namespace

TColor ColorTextToColor(const QString& text)
{
    QString s = text;
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    const QString word = AsciiUpperCase(s);
    for (const ColorWord& w : kColorWords)
        if (word == w.word)
            return w.color;
    // "RRGGBB" read behind "$" with its pairs reversed gives 0x00BBGGRR.
    const QString hex = Copy1(s, 5, 2) + Copy1(s, 3, 2) + Copy1(s, 1, 2);
    constexpr int kUnreadable = -1;  // six hex digits never read as -1
    const int value = HexToIntDef(hex, kUnreadable);
    if (value == kUnreadable)
        return clBtnFace;
    return static_cast<TColor>(value);
}

QString JoinWithSeparator(const QString& a, const QString& b, const QString& sep)
{
    if (!a.isEmpty() && !b.isEmpty())
        return a + sep + b;
    return a + b;
}

QString DateTimeToIsoText(TDateTime value)
{
    static const TDateNames names;  // ":" as the time separator; no names needed
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value, names);
}

TDateTime IsoTextToDateTime(const QString& text)
{
    QString rest = text;
    const QString dash = QStringLiteral("-");
    const QString colon = QStringLiteral(":");
    const int year = StrToIntDef(ExtractToken(rest, dash), 2000);
    const int month = StrToIntDef(ExtractToken(rest, dash), 1);
    const int day = StrToIntDef(ExtractToken(rest, QStringLiteral(" ")), 1);
    const int hour = StrToIntDef(ExtractToken(rest, colon), 0);
    const int minute = StrToIntDef(ExtractToken(rest, colon), 0);
    const int second = StrToIntDef(ExtractToken(rest, colon), 0);
    if (year == 0 || month == 0 || day == 0)
        return DefaultIsoDateTime();
    TDateTime value = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, 0, value))
        return DefaultIsoDateTime();
    return value;
}

QStringList SplitToStringList(const QString& text, const QString& separator)
{
    QStringList list;
    SplitToStringList(text, separator, list);
    return list;
}

// Every separator counts as a line break (CR LF) and the result is cut into
// lines: CR, LF and CR LF each end a line, and a final line break opens no
// further line. A CR of the text pairs only with an LF of the text that is not
// itself the start of a separator.
void SplitToStringList(const QString& text, const QString& separator, QStringList& list)
{
    list.clear();
    const PatternFinder finder(text, separator, true);
    const qsizetype n = text.size();
    const QChar* units = text.constData();
    qsizetype nextSeparator = finder.Find(0);
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        const qsizetype stop = nextSeparator < 0 ? n : nextSeparator;
        while (i < stop && units[i] != kCR && units[i] != kLF)
            ++i;
        list.append(text.mid(start, i - start));
        if (i == n)
            break;
        if (i == nextSeparator) {
            i += separator.size();
            nextSeparator = finder.Find(i);
        } else if (units[i] == kCR) {
            ++i;
            if (i < n && units[i] == kLF && i != nextSeparator)
                ++i;
        } else {
            ++i;
        }
    }
}

QStringList SplitByDelimiter(const QString& text, const QString& separator)
{
    QStringList list;
    SplitByDelimiter(text, separator, list);
    return list;
}

void SplitByDelimiter(const QString& text, const QString& separator, QStringList& list)
{
    if (separator.isEmpty()) {
        list.append(text);
        return;
    }
    qsizetype start = 0;
    for (qsizetype p = text.indexOf(separator); p >= 0; p = text.indexOf(separator, start)) {
        list.append(text.mid(start, p - start));
        start = p + separator.size();
    }
    list.append(text.mid(start));
}

QString ReplaceWithFlags(const QString& text, const QString& oldText, const QString& newText,
                         int flags)
{
    if (oldText.isEmpty() || text.isEmpty())
        return text;
    const bool replaceAll = (flags & rfReplaceAll) != 0;
    const PatternFinder finder(text, oldText, (flags & rfIgnoreCase) != 0);
    qsizetype p = finder.Find(0);
    // Nothing to replace: the text itself, not a copy.
    if (p < 0)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (; p >= 0; p = finder.Find(copied)) {
        result += QStringView(text).sliced(copied, p - copied);
        result += newText;
        copied = p + oldText.size();
        if (!replaceAll)
            break;
    }
    result += QStringView(text).sliced(copied);
    return result;
}

QString ReplaceIgnoreCase(const QString& text, const QString& oldText, const QString& newText,
                          bool replaceAll)
{
    return ReplaceWithFlags(text, oldText, newText, rfIgnoreCase | (replaceAll ? rfReplaceAll : 0));
}

QString ExtractToken(QString& text, const QString& sep, const QString& def)
{
    // Copies first: sep or def may be the very text this call changes.
    const QString separator = sep.isEmpty() ? QStringLiteral("|") : sep;
    const QString fallback = def;
    QString token;
    const qsizetype p = text.indexOf(separator);
    if (p >= 0) {
        token = text.left(p);
        text.remove(0, p + separator.size());
    } else {
        token = text;
        text.clear();
    }
    return token.isEmpty() ? fallback : token;
}

QString CyrillicToLatin(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < kFirstCyrillic || u > kLastCyrillic) {
            out += c;
            continue;
        }
        const bool small = u >= kFirstSmallCyrillic;
        const char* latin = kCyrillicToLatin[small ? u - kFirstSmallCyrillic : u - kFirstCyrillic];
        if (latin == nullptr) {
            out += c;
            continue;
        }
        for (const char* p = latin; *p != '\0'; ++p)
            out += QLatin1Char(small ? static_cast<char>(*p - 'A' + 'a') : *p);
    }
    return out;
}

QString StripSecondsAddHourSuffix(const QString& text, bool addSuffix)
{
    QString out = Copy1(text, 1, text.size() - 3);
    if (addSuffix)
        out += QLatin1Char('h');
    return out;
}

TDurationParts SplitSeconds(std::int64_t seconds, bool withDays)
{
    constexpr std::int64_t kSecondsPerDay = 86400;
    constexpr std::int64_t kSecondsPerHour = 3600;
    constexpr std::int64_t kSecondsPerMinute = 60;
    TDurationParts parts;
    if (withDays) {
        parts.days = seconds / kSecondsPerDay;
        seconds %= kSecondsPerDay;
    }
    parts.hours = seconds / kSecondsPerHour;
    parts.minutes = seconds % kSecondsPerHour / kSecondsPerMinute;
    parts.seconds = seconds % kSecondsPerMinute;
    return parts;
}

QString SecondsToDurationText(std::int64_t seconds, bool withDays, bool withoutSeconds)
{
    const TDurationParts parts = SplitSeconds(seconds, withDays);
    QString out;
    if (parts.days > 0)
        out += QString::number(parts.days) + QStringLiteral(", ");
    out += PadTwo(parts.hours) + QLatin1Char(':') + PadTwo(parts.minutes);
    if (!withoutSeconds)
        out += QLatin1Char(':') + PadTwo(parts.seconds);
    return out;
}

QString NormalizePlate(const QString& text)
{
    const QString upper = UpperCaseUnits(text);
    QString out;
    out.reserve(upper.size());
    for (QChar c : upper) {
        switch (c.unicode()) {
        case u' ':
        case u'-':
        case u'/':
            break;
        case u'С': out += QLatin1Char('C'); break;
        case u'А': out += QLatin1Char('A'); break;
        case u'Р': out += QLatin1Char('P'); break;
        case u'О': out += QLatin1Char('O'); break;
        case u'Т': out += QLatin1Char('T'); break;
        case u'Е': out += QLatin1Char('E'); break;
        case u'Н': out += QLatin1Char('H'); break;
        case u'Х': out += QLatin1Char('X'); break;
        case u'К': out += QLatin1Char('K'); break;
        case u'В': out += QLatin1Char('B'); break;
        case u'М': out += QLatin1Char('M'); break;
        default: out += c; break;
        }
    }
    return out;
}

int CountOccurrences(const QString& sub, const QString& text)
{
    if (sub.isEmpty())
        return 0;
    int count = 0;
    for (qsizetype p = text.indexOf(sub); p >= 0; p = text.indexOf(sub, p + sub.size()))
        ++count;
    return count;
}

QString Int64ToBinDigits(int n, std::int64_t value)
{
    if (n <= 0)
        return QString();
    constexpr int kBits = 64;
    const auto bits = static_cast<std::uint64_t>(value);
    QString out(n, QLatin1Char('0'));
    for (int k = 0; k < n && k < kBits; ++k)
        if ((bits >> k) & 1u)
            out[n - 1 - k] = QLatin1Char('1');
    return out;
}
