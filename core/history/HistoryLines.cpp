#include "core/history/HistoryLines.h"

THistoryLines THistoryLines::SplitReply(const QString& reply)
{
    THistoryLines split;
    split.text_ = reply;
    // Leftmost separators first, but a separator's first bar is found with
    // the one-character search: a separator comes every 150 characters or so.
    const QStringView text(split.text_);
    qsizetype start = 0;
    qsizetype bar = text.indexOf(u'|');
    while (bar >= 0 && bar + 1 < text.size()) {
        if (text[bar + 1] == u'|') {
            split.lines_.push_back(text.sliced(start, bar - start));
            start = bar + 2;
            bar = text.indexOf(u'|', start);
        } else {
            bar = text.indexOf(u'|', bar + 1);
        }
    }
    split.lines_.push_back(text.sliced(start));
    return split;
}

THistoryLines::THistoryLines(const QStringList& lines) : list_(lines), lines_(list_.cbegin(), list_.cend()) {}
