/*
 * Implements the 1-based text helpers on QString: each clamps its positions to the text before
 * indexing, and the case helpers change units in place so lengths stay equal.
 */
#include "platform/Text.h"

QString Copy1(const QString& text, qsizetype pos, qsizetype count)
{
    if (pos < 1)
        pos = 1;
    if (count <= 0 || pos > text.size())
        return QString();
    // The units left from pos to the end: for "abcdef", pos 5 and count 10 give 2, so the result
    // is "ef".
    const qsizetype available = text.size() - (pos - 1);
    return text.mid(pos - 1, count < available ? count : available);
}

qsizetype Pos1(const QString& sub, const QString& text)
{
    if (sub.isEmpty())
        return 0;
    // indexOf gives -1 when sub is absent, which the +1 turns into 0.
    return text.indexOf(sub) + 1;
}

QChar CharAt1(const QString& text, qsizetype pos)
{
    if (pos < 1 || pos > text.size())
        return QChar();
    return text.at(pos - 1);
}

QString UpperCaseUnits(const QString& text)
{
    QString out(text);
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

QString AsciiUpperCase(const QString& text)
{
    QString out(text);
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString AsciiLowerCase(const QString& text)
{
    QString out(text);
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

bool SameTextAscii(const QString& a, const QString& b)
{
    // Upper-casing a to z keeps lengths, so texts of different sizes can never match; the size
    // check settles them without making either copy.
    return a.size() == b.size() && AsciiUpperCase(a) == AsciiUpperCase(b);
}

QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}
