#include "app/data/TableReply.h"

#include "platform/Numbers.h"

#include <utility>

namespace {

// Tables separate their fields with TAB and their lines with CR or LF and
// hold no other control character. U+FFFD is what the request layer puts for
// bytes the reply's charset cannot read (a reply announced as UTF-8 that is
// not); no table of the server holds it either.
bool IsControl(char16_t u)
{
    // The control characters are U+0000 to U+001F and U+007F to U+009F, for
    // good: told by their numbers, a whole objects reply is looked through
    // without asking each character for its category.
    constexpr char16_t kLastC0 = 0x1F;
    constexpr char16_t kFirstC1 = 0x7F;
    constexpr char16_t kC1Span = 0x9F - kFirstC1;
    return (u <= kLastC0 && u != u'\t' && u != u'\r' && u != u'\n') ||
           static_cast<char16_t>(u - kFirstC1) <= kC1Span;
}

bool IsUnreadMark(char16_t u)
{
    return u == QChar::ReplacementCharacter;
}

// Control characters and U+FFFD in the text.
qsizetype CountNonText(QStringView text)
{
    qsizetype found = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        found += IsControl(u) || IsUnreadMark(u) ? 1 : 0;
    }
    return found;
}

// The first non-blank line of a table reply: neither a web page's ("<") nor,
// when two or more fields were asked for, a line without a TAB.
bool StartsLikeTable(QStringView text, int fieldCount)
{
    constexpr int kFieldsThatNeedATab = 2;
    // Lines end at CR, LF or both, as the table reader reads them.
    const auto endsLine = [](QChar c) { return c == u'\r' || c == u'\n'; };
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = from;
        while (to < text.size() && !endsLine(text[to]))
            ++to;
        const QStringView line = text.mid(from, to - from);
        from = to + 1;
        // Blanks and a byte-order mark before a web page's "<" count for nothing.
        qsizetype start = 0;
        while (start < line.size() && (line[start].isSpace() || line[start] == QChar(0xFEFF)))
            ++start;
        if (start == line.size())
            continue;
        if (line[start] == u'<')
            return false;
        return fieldCount < kFieldsThatNeedATab || line.contains(u'\t');
    }
    return true;
}

// What a row lost, or kept unread, for the log.
QString RowNote(qsizetype row, QStringView line, qsizetype controls, qsizetype marks)
{
    // The first value names the row: the objects' and the categories' id.
    constexpr qsizetype kShownValue = 40;
    const qsizetype tab = line.indexOf(u'\t');
    QStringList what;
    if (controls > 0)
        what << IntToStr(controls) + (controls == 1 ? QStringLiteral(" control character removed")
                                                     : QStringLiteral(" control characters removed"));
    if (marks > 0)
        what << IntToStr(marks) + (marks == 1 ? QStringLiteral(" character that could not be read kept as U+FFFD")
                                               : QStringLiteral(" characters that could not be read kept as U+FFFD"));
    return QStringLiteral("row ") + IntToStr(row) + QStringLiteral(" (\"") +
           (tab < 0 ? line : line.first(tab)).left(kShownValue).toString() + QStringLiteral("\"): ") +
           what.join(QStringLiteral("; "));
}

}  // namespace

bool CleanTableReply(QString& reply, int fieldCount, QStringList& cleaned)
{
    cleaned.clear();
    if (!StartsLikeTable(reply, fieldCount))
        return false;
    const qsizetype marks = CountNonText(reply);
    if (marks == 0)
        return true;
    if (marks > kGarbageMarks && marks > reply.size() / kGarbageShare)
        return false;
    const auto endsLine = [](QChar c) { return c == u'\r' || c == u'\n'; };
    QString out;
    out.reserve(reply.size());
    qsizetype row = 0;
    qsizetype unlogged = 0;
    const QStringView text(reply);
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = from;
        while (to < text.size() && !endsLine(text[to]))
            ++to;
        const QStringView line = text.sliced(from, to - from);
        if (!line.isEmpty())
            ++row;
        qsizetype controls = 0;
        qsizetype unread = 0;
        const qsizetype kept = out.size();
        for (const QChar c : line) {
            if (IsControl(c.unicode())) {
                ++controls;
                continue;
            }
            unread += IsUnreadMark(c.unicode()) ? 1 : 0;
            out += c;
        }
        if (controls > 0 || unread > 0) {
            if (cleaned.size() < kCleanedRowsLogged)
                cleaned << RowNote(row, QStringView(out).sliced(kept), controls, unread);
            else
                ++unlogged;
        }
        // The line's break as it stood.
        if (to < text.size())
            out += text[to];
        from = to + 1;
    }
    if (unlogged > 0)
        cleaned << QStringLiteral("and ") + IntToStr(unlogged) + QStringLiteral(" more rows");
    reply = std::move(out);
    return true;
}

bool IsTableReply(const QString& reply, int fieldCount)
{
    return CountNonText(reply) == 0 && StartsLikeTable(reply, fieldCount);
}
