#pragma once
// Reply tables as the server writes them: one record per line, values
// separated by TAB in the order of the field list the client sent with its
// request. Inside a value "#0x9" stands for TAB and "\n" (backslash, n) for a
// line break; the client's table reader turns them back.

#include "platform/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <utility>
#include <vector>

// TAB -> "#0x9"; CR LF, LF and CR -> "\n".
QString EscapeReplyValue(const QString& value);

// A value of a plain line of TAB-separated fields (the replies that are no
// reply table): TAB, CR and LF become blanks, so the value stays in its field
// and its line.
QString PlainFieldText(const QString& value);

// The client's reading of a value: "#0x9" -> TAB, then "\n" -> CR LF, each in
// any letter case of its letter (x or X, n or N; no other character
// upper-cases to either). Only a value holding "#" or "\" can change.
QString UnescapeReplyValue(QStringView value);
bool MayHoldReplyEscape(QStringView value);

// Values as the client's table reader reads them: decimal integers, reals
// with "." and no exponent ("" for a value that is no number), date-times
// "yyyy-mm-dd hh:nn:ss" ("" for 0, which the client reads as 2000-01-01),
// Booleans "1" and "0".
QString ReplyIntegerText(std::int64_t value);
QString ReplyRealText(double value);
QString ReplyDateTimeText(TDateTime value);
QString ReplyBooleanText(bool value);

// Reply values read as the client's table reader reads them, without a copy:
// a decimal integer has optional blanks before it, an optional sign and
// digits only, and overflow makes it unreadable; a real has "." and an
// optional exponent, blanks around it, and never reads as a non-finite value;
// a date-time is read piece by piece from "yyyy-mm-dd hh:nn:ss", a missing or
// unreadable piece taking its default (2000, 1, 1, 0, 0, 0), and a year,
// month or day of 0 or a date that does not exist gives 2000-01-01 00:00:00.
bool ReadReplyInteger(QStringView value, int& out);
bool ReadReplyInteger(QStringView value, std::int64_t& out);
bool ReadReplyReal(QStringView value, double& out);
TDateTime ReadReplyDateTime(QStringView value);

// Lines in a reply text: CR LF, LF and CR each end one, and a final break ends
// the last line rather than starting an empty one.
qsizetype CountReplyLines(QStringView text);

// Reads a reply text line by line and each line value by value, giving views
// into the text; nothing is copied. Each line is cut once, all its values at
// a time.
class TReplyReader {
public:
    explicit TReplyReader(QStringView text) : text_(text) {}

    // Moves to the next line; false after the last. An empty line gives
    // true with `empty` set, and no values.
    bool NextLine(bool& empty);
    // The line's next value, up to a TAB or the line's end; past the line's
    // last value every value is empty.
    inline QStringView NextValue();
    // Whether the value NextValue gave last holds an escape (MayHoldReplyEscape).
    bool LastMayHoldEscape() const { return lastMayHoldEscape_; }
    // How far into the text the reader has come: the start of the open
    // line's next value, or of the next line.
    qsizetype Position() const { return pos_; }

private:
    // Steps over the line break at pos_ (CR LF counts as one).
    void SkipBreak();
    // Finds the end of the line that starts at pos_, its TABs and the starts
    // of the escapes in it.
    void CutLine();

    QStringView text_;
    qsizetype pos_ = 0;  // the start of the next line, or of the open line's next value
    bool lineOpen_ = false;
    bool lastMayHoldEscape_ = false;
    qsizetype lineEnd_ = 0;
    std::vector<qsizetype> tabs_;
    std::vector<qsizetype> escapes_;
    size_t nextTab_ = 0;
    size_t nextEscape_ = 0;
};

inline QStringView TReplyReader::NextValue()
{
    lastMayHoldEscape_ = false;
    if (!lineOpen_)
        return QStringView();
    const qsizetype start = pos_;
    const bool last = nextTab_ == tabs_.size();
    const qsizetype end = last ? lineEnd_ : tabs_[nextTab_++];
    while (nextEscape_ < escapes_.size() && escapes_[nextEscape_] < end) {
        lastMayHoldEscape_ = true;
        ++nextEscape_;
    }
    if (last) {
        pos_ = lineEnd_;
        SkipBreak();
        lineOpen_ = false;
    } else {
        pos_ = end + 1;
    }
    return text_.sliced(start, end - start);
}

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

    // The text written so far, or since TakeText last took it.
    const QString& Text() const { return text_; }
    // Row by row: the text written since the last call, leaving none behind.
    // The pieces taken one after another are the whole text, row for row.
    QString TakeText() { return std::exchange(text_, QString()); }
    qsizetype RowCount() const { return rows_; }

private:
    QList<qsizetype> projection_;  // per written column: index into the row, -1 for empty
    QString text_;
    qsizetype rows_ = 0;
};
