/*
 * Turns values into reply-table text. Each kind of value has its own text form, and
 * EscapeReplyValue hides TAB and line breaks inside a value. TReplyTableWriter maps the client's
 * field names to column indexes once, then writes every row through that map as TAB-separated
 * values ending in a line feed.
 */
#include "core/ReplyTable.h"

#include "core/String_Routines.h"
#include "platform/Numbers.h"

#include <cmath>

namespace {

const QString kEscapedTab = QStringLiteral("#0x9");
const QString kEscapedLineBreak = QStringLiteral("\\n");
const QString kEmptyColumnName = QStringLiteral("\"\"");

}  // namespace

QString EscapeReplyValue(const QString& value)
{
    // Scans for the first character that needs escaping; a value without one is returned as it is,
    // and the copy below starts with the clean prefix.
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
            // CR LF gives one "\n", not two: the LF after a CR is skipped, so "a\r\nb" becomes
            // "a\nb" with the two-character escape.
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
        // A TAB goes before every column but the first, so three columns always give two TABs,
        // even when all values are empty.
        if (i > 0)
            text_.append(u'\t');
        const qsizetype column = projection_[i];
        // A row shorter than the table writes nothing for the missing columns, keeping the later
        // positions in place.
        if (column >= 0 && column < values.size())
            text_.append(EscapeReplyValue(values[column]));
    }
    text_.append(u'\n');
    ++rows_;
}
