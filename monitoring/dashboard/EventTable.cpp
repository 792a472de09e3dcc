/*
 * Reads the server's event text into titled groups of rows, and turns a clicked row's position
 * payload into a map event. ParseEventTable walks the text line by line: a "{N}" line opens a
 * group, and tab-split rows are appended to the latest group, within the character, group and row
 * limits. CoordPayloadEvent works on one parsed row whose payload has already been split off its
 * value.
 */
#include "monitoring/dashboard/EventTable.h"

#include "platform/Numbers.h"

#include <QStringTokenizer>
#include <QStringView>

namespace {

const QString kGroupMark = QStringLiteral("{N}");
const QString kBreakMark = QStringLiteral("{br}");

}  // namespace

TEventTable ParseEventTable(const QString& text)
{
    TEventTable table;
    table.cut = text.size() > kMaxEventTableChars;
    const QStringView kept = QStringView(text).left(kMaxEventTableChars);
    // A text containing any LF is split on LF; a text with only CRs is split on CR.
    const QChar separator = kept.contains(u'\n') ? QChar(u'\n') : QChar(u'\r');
    for (QStringView line : kept.tokenize(separator)) {
        // A reply with CR LF line ends leaves a CR on every line.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.startsWith(kGroupMark)) {
            if (table.groups.size() == std::size_t(kMaxEventTableGroups)) {
                // The rest of the text belongs to groups that are not kept.
                table.cut = true;
                break;
            }
            table.groups.push_back({line.mid(kGroupMark.size()).toString(), {}});
            continue;
        }
        if (table.groups.empty() || !line.contains(u'\t'))
            continue;
        if (table.groups.back().rows.size() == std::size_t(kMaxEventTableRows)) {
            table.cut = true;
            // Scanning continues because a later "{N}" line can still open a new group.
            continue;
        }
        QString row = line.toString();
        row.replace(kBreakMark, QStringLiteral(" "));
        // The tab checked above splits the row: the name is everything before the first tab and
        // the value everything after it, so any later tabs stay in the value.
        const qsizetype tab = row.indexOf(u'\t');
        TEventTableRow out;
        out.name = row.left(tab);
        out.value = row.mid(tab + 1);
        const qsizetype brace = out.value.indexOf(u'{');
        if (brace >= 0) {
            // "Stop{coord:42.1|23.3|Office}" gives the value "Stop" and the payload
            // "coord:42.1|23.3|Office"; chop drops the last character whatever it is.
            out.payload = out.value.mid(brace + 1);
            out.payload.chop(1);
            out.value.truncate(brace);
        }
        table.groups.back().rows.push_back(std::move(out));
    }
    return table;
}

bool CoordPayloadEvent(const TEventTableRow& row, int group, int rowIndex, int lastEvent,
                       TEventMapRecord& event)
{
    const qsizetype colon = row.payload.indexOf(u':');
    if (colon < 0 || QStringView(row.payload).left(colon) != QLatin1StringView(kCoordPayloadKind))
        return false;
    const QStringView rest = QStringView(row.payload).mid(colon + 1);
    const qsizetype bar1 = rest.indexOf(u'|');
    const qsizetype bar2 = bar1 < 0 ? -1 : rest.indexOf(u'|', bar1 + 1);
    const QStringView lat = bar1 < 0 ? rest : rest.left(bar1);
    // "coord:1.5" on its own gives latitude 1.5 and an empty longitude, which reads as 0. A
    // missing or empty caption falls back to the row's value.
    const QStringView lon = bar1 < 0 ? QStringView() : rest.mid(bar1 + 1, bar2 < 0 ? -1 : bar2 - bar1 - 1);
    const QStringView caption = bar2 < 0 ? QStringView() : rest.mid(bar2 + 1);

    event = TEventMapRecord();
    event.id = lastEvent;
    event.name = IntToStr(group) + u'_' + IntToStr(rowIndex) + u'_' + IntToStr(lastEvent);
    event.gps_lat = StrToFloatDef(lat, 0);
    event.gps_lon = StrToFloatDef(lon, 0);
    event.caption = caption.isEmpty() ? row.value : caption.toString();
    event.onmapcenter = true;
    event.show_as = QString::fromLatin1(kEventMapShowAs);
    return true;
}
