#include "core/history/HistoryLines.h"

namespace {

// A record of a history is some 85 units long.
constexpr qsizetype kLineUnitsAtLeast = 64;

// Calls `separator(at)` at each "||" of `text`, leftmost separators first
// (as QString::split cuts), and returns how many there were. A separator's
// first bar is found with the one-character search: one comes every 150
// characters or so.
template <typename OnSeparator>
qsizetype EachSeparator(QStringView text, OnSeparator&& separator)
{
    qsizetype count = 0;
    qsizetype bar = text.indexOf(u'|');
    while (bar >= 0 && bar + 1 < text.size()) {
        if (text[bar + 1] == u'|') {
            separator(bar);
            ++count;
            bar = text.indexOf(u'|', bar + 2);
        } else {
            bar = text.indexOf(u'|', bar + 1);
        }
    }
    return count;
}

}  // namespace

THistoryLines THistoryLines::SplitReply(const QString& reply)
{
    THistoryLines split;
    split.text_ = reply;
    const QStringView text(split.text_);
    // One pass over the text: the list is made for lines of kLineUnitsAtLeast
    // units, and grows on the rare reply of shorter ones.
    split.lines_.reserve(static_cast<size_t>(text.size() / kLineUnitsAtLeast + 1));
    qsizetype start = 0;
    EachSeparator(text, [&](qsizetype at) {
        split.lines_.push_back(text.sliced(start, at - start));
        start = at + 2;
    });
    split.lines_.push_back(text.sliced(start));
    return split;
}

THistoryLines::THistoryLines(const QStringList& lines) : list_(lines), lines_(list_.cbegin(), list_.cend()) {}
