#include "core/cipher/RequestCodec.h"

#include "core/cipher/EZCrypt.h"

#include "platform/Numbers.h"

#include <QVector>

namespace {

// Each digit or sign the scrambler swaps, and what it writes instead.
struct Swap {
    char16_t plain;
    char16_t scrambled;
};
constexpr Swap kSwaps[] = {
    {u'1', u'X'}, {u'2', u'K'}, {u'3', u'I'}, {u'5', u'Z'}, {u'6', u'R'},
    {u'9', u'Y'}, {u'A', u'S'}, {u'E', u'P'}, {u'=', u'|'}, {u'&', u'*'},
};

// The plain digit or separator of a scrambled character; 0 for a character the
// scrambler never writes (digits it swaps away and lower-case letters among them).
char16_t UnscrambleUnit(char16_t u)
{
    for (const Swap& s : kSwaps)
        if (s.scrambled == u)
            return s.plain;
    for (const Swap& s : kSwaps)
        if (s.plain == u)
            return 0;
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F'))
        return u;
    return 0;
}

int HexDigitValue(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A unit a person may have typed. The scrambler never hex-writes "&" or "=",
// so a reading that holds one is a misreading.
bool IsLikelyUnit(char16_t u)
{
    if (u == u'\t' || u == u'\n' || u == u'\r')
        return true;
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return false;
    if (u == u'&' || u == u'=')
        return false;
    return u != 0xFFFE && u != 0xFFFF;
}

// Work bounds of one search, so a long hostile run costs little: runs longer
// than this are only read as pairs (the search recurses once per unit).
constexpr int kMaxSearchSteps = 20000;
constexpr qsizetype kMaxSearchedRunDigits = 2048;
// Cyrillic letters: the units above 0xFF a user of this system types.
constexpr char16_t kFirstCyrillicUnit = 0x400;
constexpr char16_t kLastCyrillicUnit = 0x4FF;

// Depth-first search over the ways to cut a run into units of 2, 3 or 4
// digits. A unit up to 0xFF is always written with two digits, so a longer
// unit never starts with "0".
class RunReader {
public:
    RunReader(const QString& digits, int limit, bool likelyOnly, bool cyrillicOnly)
        : digits_(digits), limit_(limit), likelyOnly_(likelyOnly), cyrillicOnly_(cyrillicOnly)
    {
        // reachable_[i]: the digits from i on can be cut into units at all.
        const qsizetype n = digits_.size();
        reachable_.fill(false, n + 1);
        reachable_[n] = true;
        for (qsizetype i = n - 1; i >= 0; --i) {
            for (int len = 2; len <= 4 && !reachable_[i]; ++len)
                reachable_[i] = i + len <= n && reachable_[i + len] && (len == 2 || digits_[i] != u'0');
        }
    }

    void Run(QStringList& found)
    {
        found_ = &found;
        Walk(0, false);
    }

private:
    // Cut order: a Cyrillic unit, a pair, another three-digit unit, four digits.
    struct Cut {
        int length;
        bool cyrillic;
    };
    static constexpr Cut kCuts[] = {{3, true}, {2, false}, {3, false}, {4, false}};

    void Walk(qsizetype pos, bool afterHighSurrogate)
    {
        if (found_->size() >= limit_ || ++steps_ > kMaxSearchSteps)
            return;
        if (pos == digits_.size()) {
            if (!afterHighSurrogate && !found_->contains(current_))
                found_->append(current_);
            return;
        }
        for (const Cut& cut : kCuts) {
            const qsizetype next = pos + cut.length;
            if (next > digits_.size() || !reachable_[next])
                continue;
            if (cut.length > 2 && digits_[pos] == u'0')
                continue;
            if (cyrillicOnly_ && cut.length > 2 && !cut.cyrillic)
                continue;
            char16_t unit = 0;
            for (qsizetype i = pos; i < next; ++i)
                unit = static_cast<char16_t>(unit * 16 + HexDigitValue(digits_[i].unicode()));
            const bool cyrillic = unit >= kFirstCyrillicUnit && unit <= kLastCyrillicUnit;
            if (cut.length == 3 && cyrillic != cut.cyrillic)
                continue;
            bool high = false;
            if (likelyOnly_) {
                high = IsHighSurrogate(unit);
                if (afterHighSurrogate != IsLowSurrogate(unit) || !IsLikelyUnit(unit))
                    continue;
            }
            current_.append(QChar(unit));
            Walk(next, high);
            current_.chop(1);
        }
    }

    const QString& digits_;
    int limit_;
    bool likelyOnly_;
    bool cyrillicOnly_;
    QVector<bool> reachable_;
    QStringList* found_ = nullptr;
    QString current_;
    int steps_ = 0;
};

QString ReadPairs(const QString& digits)
{
    QString text;
    text.reserve(digits.size() / 2);
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(HexDigitValue(digits[i].unicode()) * 16 +
                                                HexDigitValue(digits[i + 1].unicode()))));
    return text;
}

}  // namespace

QString ScrambleRequestQuery(const QString& query)
{
    // Upper-case hex with 1->X 2->K 3->I 5->Z 6->R 9->Y A->S E->P, then
    // "=" -> "|" and "&" -> "*". No swapped-in character is swapped again, so
    // the swaps are one digit table.
    static constexpr char kQueryDigits[] = "0XKI4ZR78YSBCDPF";
    QString code(query.size() * 4, Qt::Uninitialized);
    QChar* end = code.data();
    for (const QChar c : query) {
        if (c == QLatin1Char('&'))
            *end++ = QLatin1Char('*');
        else if (c == QLatin1Char('='))
            *end++ = QLatin1Char('|');
        else
            end = WriteUnitHex(end, c.unicode(), kQueryDigits);
    }
    code.truncate(end - code.constData());
    return code;
}

QStringList ReadHexRun(const QString& digits, int limit, TRunUnits units)
{
    QStringList found;
    if (limit <= 0)
        return found;
    for (QChar c : digits)
        if (HexDigitValue(c.unicode()) < 0)
            return found;
    if (digits.isEmpty()) {
        found.append(QString());
        return found;
    }
    const bool even = digits.size() % 2 == 0;
    if (even)
        found.append(ReadPairs(digits));
    if (digits.size() > kMaxSearchedRunDigits)
        return found;
    RunReader(digits, limit, true, true).Run(found);
    if (units == TRunUnits::Any)
        RunReader(digits, limit, true, false).Run(found);
    if (found.isEmpty())
        RunReader(digits, 1, false, units == TRunUnits::Cyrillic).Run(found);
    return found;
}

QString TUnscrambledQuery::Text() const
{
    QString text;
    for (qsizetype i = 0; i < readings.size(); ++i) {
        if (i > 0 && i - 1 < separators.size())
            text.append(separators[i - 1]);
        text.append(readings[i]);
    }
    return text;
}

bool UnscrambleRequestQuery(const QString& code, TUnscrambledQuery& out, QString* error)
{
    out = TUnscrambledQuery();
    QString digits;
    auto closeRun = [&]() {
        const QStringList first = ReadHexRun(digits, 1);
        if (first.isEmpty()) {
            if (error)
                *error = QStringLiteral("no reading fits the digits \"") + digits + u'"';
            return false;
        }
        out.runs.append(digits);
        out.readings.append(first.first());
        digits.clear();
        return true;
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t plain = UnscrambleUnit(code[i].unicode());
        if (plain == 0) {
            if (error)
                *error = QStringLiteral("unexpected character at position ") + IntToStr(i + 1);
            out = TUnscrambledQuery();
            return false;
        }
        if (plain == u'&' || plain == u'=') {
            if (!closeRun()) {
                out = TUnscrambledQuery();
                return false;
            }
            out.separators.append(QChar(plain));
        } else {
            digits.append(QChar(plain));
        }
    }
    if (!closeRun()) {
        out = TUnscrambledQuery();
        return false;
    }
    return true;
}
