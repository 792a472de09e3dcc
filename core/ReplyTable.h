#pragma once
// Reply tables as the server writes them: one record per line, values
// separated by TAB in the order of the field list the client sent with its
// request. Inside a value "#0x9" stands for TAB and "\n" (backslash, n) for a
// line break; the client's table reader turns them back.

#include "platform/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// TAB -> "#0x9"; CR LF, LF and CR -> "\n".
QString EscapeReplyValue(const QString& value);

// Values as the client's table reader reads them: decimal integers, reals
// with "." and no exponent ("" for a value that is no number), date-times
// "yyyy-mm-dd hh:nn:ss" ("" for 0, which the client reads as 2000-01-01),
// Booleans "1" and "0".
QString ReplyIntegerText(std::int64_t value);
QString ReplyRealText(double value);
QString ReplyDateTimeText(TDateTime value);
QString ReplyBooleanText(bool value);

// The names of a "fields=" list, cut at ",". The two characters `""` stand for
// a column the client keeps for itself and give an empty name, as does an
// empty item.
QStringList ParseFieldList(const QString& list);

// Writes a table's rows in the column order the client asked for. Names the
// table lacks and empty names give empty values, so the positions stay where
// the client expects them.
class TReplyTableWriter {
public:
    // `requested`: the client's field list; empty means every column in
    // table order. `columns`: the table's own column names.
    TReplyTableWriter(const QStringList& requested, const QStringList& columns);

    // One record; `values` in the order of the table's columns (missing
    // trailing values count as empty). Values are escaped here.
    void AddRow(const QStringList& values);

    const QString& Text() const { return text_; }
    qsizetype RowCount() const { return rows_; }

private:
    QList<qsizetype> projection_;  // per written column: index into the row, -1 for empty
    QString text_;
    qsizetype rows_ = 0;
};
