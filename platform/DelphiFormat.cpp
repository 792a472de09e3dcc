/*
 * Implements the two pattern formatters. Format scans its pattern once, copying plain text and
 * giving each recognised placeholder the next FormatArg, which converts whatever it holds to the
 * text, integer or real that the placeholder asks for. FormatDateTime decodes the value into parts
 * once and lets a DateTimeWriter scan the pattern: a run of one letter chooses the field and its
 * width. The t, c, ddddd and dddddd tokens write formats held in TDateNames through recursive
 * Write calls, at most two levels deep.
 */
#include "platform/DelphiFormat.h"

#include "platform/Numbers.h"
#include "platform/Text.h"

QString FormatArg::AsText() const
{
    if (const auto* s = std::get_if<QString>(&value_))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value_))
        return IntToStr(*i);
    return FloatToStr(std::get<double>(value_));
}

std::int64_t FormatArg::AsInteger() const
{
    if (const auto* i = std::get_if<std::int64_t>(&value_))
        return *i;
    // Reals go through Round; text that StrToInt64Def cannot read gives 0.
    if (const auto* d = std::get_if<double>(&value_))
        return Round(*d);
    return StrToInt64Def(std::get<QString>(value_), 0);
}

double FormatArg::AsReal() const
{
    if (const auto* d = std::get_if<double>(&value_))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value_))
        return static_cast<double>(*i);
    return StrToFloatDef(std::get<QString>(value_), 0.0);
}

QString Format(const QString& pattern, std::initializer_list<FormatArg> args)
{
    QString out;
    out.reserve(pattern.size() + 16);
    const FormatArg* next = args.begin();
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        // Any other character, and a '%' that is the last character, is copied as it stands.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out.append(c);
            continue;
        }
        qsizetype j = i + 1;
        if (pattern.at(j) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            i = j;
            continue;
        }
        int precision = -1;
        if (pattern.at(j) == QLatin1Char('.')) {
            qsizetype k = j + 1;
            int p = 0;
            // Digits are read only while the value so far is below 100: "%.1234f" stops at 123,
            // meets '4', which is no kind letter, and is copied as it stands. "%." with no digit
            // copies only the '%', and the scan resumes at the '.'.
            while (k < n && pattern.at(k).isDigit() && p < 100) {
                p = p * 10 + pattern.at(k).digitValue();
                ++k;
            }
            if (k == j + 1) {
                out.append(c);
                continue;
            }
            precision = p;
            j = k;
        }
        // The pattern ended right after the precision, as in "%.2": the rest from '%' is copied.
        if (j >= n) {
            out.append(pattern.mid(i));
            break;
        }
        // Kind letters are case-insensitive, so "%S" and "%D" work.
        const QChar kind = pattern.at(j).toLower();
        if (kind != QLatin1Char('s') && kind != QLatin1Char('d') && kind != QLatin1Char('f') &&
            kind != QLatin1Char('x')) {
            out.append(c);
            continue;
        }
        // Only a recognised kind consumes an argument; once the arguments run out, the placeholder
        // writes nothing.
        const FormatArg* arg = next != args.end() ? next++ : nullptr;
        if (arg) {
            // %x passes a negative integer as its 64-bit unsigned bit pattern; %f without a
            // precision uses 2 decimals.
            if (kind == QLatin1Char('s'))
                out.append(arg->AsText());
            else if (kind == QLatin1Char('d'))
                out.append(IntToStr(arg->AsInteger()));
            else if (kind == QLatin1Char('x'))
                out.append(IntToHex(static_cast<std::uint64_t>(arg->AsInteger()), 1));
            else
                out.append(FloatToStrF(arg->AsReal(), precision < 0 ? 2 : precision));
        }
        // Leaves i on the kind letter; the loop's ++i steps past it.
        i = j;
    }
    return out;
}

namespace {

QString Pad2(int v)
{
    // Pads to two digits but never cuts: 7 gives "07" and 123 stays "123".
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString NameOrNumber(const QStringList& names, int index)
{
    // An index the list does not reach gives its number, e.g. month 3 with an empty list gives
    // "3".
    if (index >= 0 && index < names.size())
        return names.at(index);
    return QString::number(index);
}

// Writes one value's parts for a pattern and for the formats it refers to. names_ is a reference,
// so the TDateNames must outlive the writer; lastToken_ is shared by nested Write calls.
class DateTimeWriter {
public:
    DateTimeWriter(TDateTime value, const TDateNames& names)
        : p_(DecodeDateTime(value)), value_(value), names_(names)
    {
    }

    void Write(const QString& pattern, QString& out, int depth)
    {
        const qsizetype n = pattern.size();
        qsizetype i = 0;
        // Whether the pattern shows am/pm decides 12- or 24-hour hours.
        const QString upper = AsciiUpperCase(pattern);
        // Decided on each call from that call's pattern alone, so a nested format, such as the one
        // "t" expands, chooses 12- or 24-hour hours for itself.
        const bool twelveHour = upper.contains(QStringLiteral("AM/PM")) ||
                                upper.contains(QStringLiteral("A/P")) ||
                                upper.contains(QStringLiteral("AMPM"));
        while (i < n) {
            const QChar c = pattern.at(i);
            QChar token = c;
            const char16_t u = c.unicode();
            // Only ASCII letters are folded to upper case and remembered in lastToken_, and other
            // characters leave it as it is; so in "hh:mm" the ':' keeps the 'H' and "mm" writes
            // minutes.
            if (u >= 'a' && u <= 'z')
                token = QChar(u - 32);
            if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
                if (token == QLatin1Char('M') && lastToken_ == QLatin1Char('H'))
                    token = QLatin1Char('N');
                lastToken_ = token;
            }
            const auto count = [&] {
                qsizetype k = i;
                while (k < n && pattern.at(k).toUpper() == c.toUpper())
                    ++k;
                return k - i;
            };
            switch (token.unicode()) {
            case 'Y': {
                const qsizetype k = count();
                // Up to two letters give the year modulo 100, three or more the four-digit year:
                // 2024 with "y" gives "24", with "yyy" "2024".
                out += k <= 2 ? Pad2(p_.year % 100) : QStringLiteral("%1").arg(p_.year, 4, 10, QLatin1Char('0'));
                i += k;
                break;
            }
            case 'M': {
                const qsizetype k = count();
                // Four or more letters give the long name; three give the short name, or the long
                // one when no short names are set.
                if (k == 1)
                    out += QString::number(p_.month);
                else if (k == 2)
                    out += Pad2(p_.month);
                else if (k == 3)
                    out += NameOrNumber(names_.shortMonths.isEmpty() ? names_.longMonths : names_.shortMonths, p_.month);
                else
                    out += NameOrNumber(names_.longMonths, p_.month);
                i += k;
                break;
            }
            case 'D': {
                const qsizetype k = count();
                // Five letters nest the short date format, and six or more nest the long one.
                const int dow = DayOfWeek(value_);
                if (k == 1)
                    out += QString::number(p_.day);
                else if (k == 2)
                    out += Pad2(p_.day);
                else if (k == 3)
                    out += NameOrNumber(names_.shortDays.isEmpty() ? names_.longDays : names_.shortDays, dow);
                else if (k == 4)
                    out += NameOrNumber(names_.longDays, dow);
                else if (k == 5)
                    Nested(names_.shortDateFormat, out, depth);
                else
                    Nested(names_.longDateFormat, out, depth);
                i += k;
                break;
            }
            case 'H': {
                const qsizetype k = count();
                int h = p_.hour;
                // The 12-hour form maps hour 0 to 12 and hour 13 to 1.
                if (twelveHour) {
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                out += k == 1 ? QString::number(h) : Pad2(h);
                i += k;
                break;
            }
            case 'N': {
                const qsizetype k = count();
                out += k == 1 ? QString::number(p_.minute) : Pad2(p_.minute);
                i += k;
                break;
            }
            case 'S': {
                const qsizetype k = count();
                out += k == 1 ? QString::number(p_.second) : Pad2(p_.second);
                i += k;
                break;
            }
            case 'Z': {
                const qsizetype k = count();
                // One letter writes milliseconds unpadded, and two or more pad them to three
                // digits: 5 gives "5" or "005".
                out += k == 1 ? QString::number(p_.msec)
                              : QStringLiteral("%1").arg(p_.msec, 3, 10, QLatin1Char('0'));
                i += k;
                break;
            }
            case 'T': {
                const qsizetype k = count();
                Nested(k == 1 ? names_.shortTimeFormat : names_.longTimeFormat, out, depth);
                i += k;
                break;
            }
            case 'C': {
                Nested(names_.shortDateFormat, out, depth);
                // The time is added only when some part of it is non-zero, so a value at midnight
                // writes the date alone.
                if (p_.hour || p_.minute || p_.second || p_.msec) {
                    out += QLatin1Char(' ');
                    Nested(names_.longTimeFormat, out, depth);
                }
                i += 1;
                break;
            }
            case 'A': {
                const QString rest = pattern.mid(i);
                const QString restUpper = AsciiUpperCase(rest);
                const bool pm = p_.hour >= 12;
                if (restUpper.startsWith(QStringLiteral("AM/PM"))) {
                    // The am/pm text is copied from the pattern, keeping its letter case: "am/pm"
                    // writes "am" or "pm" and "A/P" writes "A" or "P"; only "ampm" always writes
                    // upper case.
                    const QString part = pm ? rest.mid(3, 2) : rest.mid(0, 2);
                    out += part;
                    i += 5;
                } else if (restUpper.startsWith(QStringLiteral("A/P"))) {
                    out += pm ? rest.mid(2, 1) : rest.mid(0, 1);
                    i += 3;
                } else if (restUpper.startsWith(QStringLiteral("AMPM"))) {
                    out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
                    i += 4;
                } else {
                    out += c;
                    i += 1;
                }
                break;
            }
            case '\'':
            case '"': {
                qsizetype k = i + 1;
                // A quote without its closing twin copies the rest of the pattern.
                while (k < n && pattern.at(k) != c)
                    ++k;
                out += pattern.mid(i + 1, k - i - 1);
                i = k < n ? k + 1 : n;
                break;
            }
            case '/':
                out += names_.dateSeparator;
                i += 1;
                break;
            case ':':
                out += names_.timeSeparator;
                i += 1;
                break;
            default:
                out += c;
                i += 1;
                break;
            }
        }
    }

private:
    void Nested(const QString& pattern, QString& out, int depth)
    {
        // Formats nest at most two levels below the caller's pattern; at the deepest level t, c,
        // ddddd and dddddd expand no format, so a format that names itself still ends.
        if (depth < 2)
            Write(pattern, out, depth + 1);
    }

    TDateTimeParts p_;
    TDateTime value_;
    const TDateNames& names_;
    QChar lastToken_;
};

}  // namespace

QString FormatDateTime(const QString& pattern, TDateTime value, const TDateNames& names)
{
    QString out;
    DateTimeWriter writer(value, names);
    writer.Write(pattern, out, 0);
    return out;
}
