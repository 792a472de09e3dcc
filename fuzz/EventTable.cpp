// The event-table reader of the dashboard on arbitrary text, then the map
// event of every row: each output character comes from the input, no field
// keeps a line break of the kind the text was split at, and a position row
// gives finite degrees; no more groups and rows are kept than the limits.
#include "FuzzSupport.h"

#include "monitoring/dashboard/EventTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString text = FuzzText(data + 1, size - 1, (data[0] & 0x01) != 0);
    const TEventTable table = ParseEventTable(text);
    const bool byLf = text.contains(u'\n');
    const QString brk = QStringLiteral("{br}");

    FuzzCheck(table.groups.size() <= static_cast<std::size_t>(kMaxEventTableGroups));
    qsizetype used = 0;
    int group = 0;
    for (const TEventTableGroup& g : table.groups) {
        ++group;
        used += g.title.size();
        FuzzCheck(!g.title.contains(u'\n') && (byLf || !g.title.contains(u'\r')));
        FuzzCheck(g.rows.size() <= static_cast<std::size_t>(kMaxEventTableRows));
        int rowIndex = 0;
        for (const TEventTableRow& r : g.rows) {
            used += r.name.size() + r.value.size() + r.payload.size();
            for (const QString* field : {&r.name, &r.value, &r.payload})
                FuzzCheck(!field->contains(u'\n') && (byLf || !field->contains(u'\r')) && !field->contains(brk));
            FuzzCheck(!r.name.contains(u'\t') && !r.value.contains(u'{'));

            TEventMapRecord event;
            if (CoordPayloadEvent(r, group, rowIndex, 7, event)) {
                FuzzCheck(r.payload.startsWith(QStringLiteral("coord:")));
                FuzzCheck(std::isfinite(event.gps_lat) && std::isfinite(event.gps_lon));
                FuzzCheck(event.id == 7 && event.onmapcenter && event.show_as == QStringLiteral("sot"));
                FuzzCheck(event.name == QStringLiteral("%1_%2_7").arg(group).arg(rowIndex));
                FuzzCheck(!event.caption.isEmpty() || r.value.isEmpty());
            }
            ++rowIndex;
        }
    }
    FuzzCheck(used <= text.size());
    return 0;
}
