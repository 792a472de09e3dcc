#pragma once
// A history's lines as the interpretation reads them: views into the text
// they were cut from, which this holds (shared, never copied), so the lines
// stay valid as long as this does, whatever becomes of the caller's text. A
// three-day reply is some 22,000 lines: views cost 16 bytes a line, where a
// text of its own for each line would cost a copy of the whole reply.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>
#include <vector>

class THistoryLines {
public:
    THistoryLines() = default;
    // The reply cut at every "||", as reply.split("||") cuts it. (A text
    // made with QString::fromRawData is not held: its owner must outlive this.)
    static THistoryLines SplitReply(const QString& reply);
    // The lines of a list, which this holds.
    explicit THistoryLines(const QStringList& lines);

    std::span<const QStringView> Lines() const { return lines_; }
    qsizetype size() const { return static_cast<qsizetype>(lines_.size()); }

private:
    QString text_;
    QStringList list_;
    std::vector<QStringView> lines_;
};
