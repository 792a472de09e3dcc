// The visited-objects report's readers on arbitrary track-history and
// schedule replies (the input split at its first NUL byte), then the report
// over a period the first byte chooses: no field keeps a line or field
// separator, a reply gives no table exactly when it is the failure reply or
// text without a TAB, and the report keeps its rules (each object title once
// per list, every line of a cell once, nothing both visited and missed on a
// day, every visit on its day's row); a reply of more lines than its limit
// is refused, and so is a report larger than its limit.
#include "FuzzSupport.h"

#include "monitoring/visited/VisitedObjects.h"

#include <QSet>

namespace {

bool NoSeparators(const QString& field)
{
    return !field.contains(u'\r') && !field.contains(u'\n') && !field.contains(u'\t');
}

bool ExpectsTable(const QString& reply)
{
    const QString trimmed = reply.trimmed();
    return trimmed != QStringLiteral("-error-") && (trimmed.isEmpty() || reply.contains(u'\t'));
}

// The non-empty lines of a reply, CR and LF each ending one.
int ReplyLineCount(const QString& reply)
{
    int count = 0;
    bool inLine = false;
    for (const QChar c : reply) {
        const bool end = c == u'\r' || c == u'\n';
        if (!end && !inLine)
            ++count;
        inLine = !end;
    }
    return count;
}

QStringList CellLines(const QString& cell)
{
    return cell.isEmpty() ? QStringList() : cell.split(kReportLineSeparator);
}

bool UniqueTitles(const std::vector<TVisitedListRow>& rows)
{
    QSet<QString> seen;
    for (const TVisitedListRow& row : rows) {
        if (seen.contains(row.title) || row.route_id != 0)
            return false;
        seen.insert(row.title);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t flags = data[0];
    const std::uint8_t* rest = data + 1;
    std::size_t restSize = size - 1;
    std::size_t cut = 0;
    while (cut < restSize && rest[cut] != 0)
        ++cut;
    const bool latin1 = (flags & 0x01) != 0;
    const QString visitsText = FuzzText(rest, cut, latin1);
    const QString scheduleText =
        cut < restSize ? FuzzText(rest + cut + 1, restSize - cut - 1, latin1) : QString();

    QString refusal;
    bool visitsTooLong = false;
    const std::optional<std::vector<TVisit>> visits = ParseTrackHistoryReply(visitsText, &refusal, &visitsTooLong);
    FuzzCheck(visits.has_value() == (ExpectsTable(visitsText) && !visitsTooLong));
    FuzzCheck(!visitsTooLong || ReplyLineCount(visitsText) > kMaxVisits);
    if (!visits)
        FuzzCheck(refusal.isEmpty() || refusal == visitsText.trimmed());
    bool scheduleTooLong = false;
    const std::optional<std::vector<TScheduleObject>> schedule =
        ParseScheduleObjectsReply(scheduleText, &refusal, &scheduleTooLong);
    FuzzCheck(schedule.has_value() == (ExpectsTable(scheduleText) && !scheduleTooLong));
    FuzzCheck(!scheduleTooLong || ReplyLineCount(scheduleText) > kMaxScheduleObjects);
    if (!visits || !schedule)
        return 0;
    FuzzCheck(visits->size() <= static_cast<std::size_t>(kMaxVisits) &&
              schedule->size() <= static_cast<std::size_t>(kMaxScheduleObjects));

    for (const TVisit& visit : *visits) {
        FuzzCheck(NoSeparators(visit.title) && NoSeparators(visit.driver_name));
        FuzzCheck(visit.dow >= 1 && visit.dow <= kDaysPerWeek && visit.dow == DayOfWeek(visit.happens));
    }
    for (const TScheduleObject& object : *schedule)
        FuzzCheck(NoSeparators(object.point_name));

    // A period of 1 to 32 days around the turn of a year.
    const QDate start(2023, 12, 20);
    const int days = (flags >> 1) & 0x1F;
    const std::vector<TDowRow> period = BuildDayRows(start, start.addDays(days));
    FuzzCheck(period.size() == static_cast<std::size_t>(days) + 1);
    const TVisitedReport report = ComputeVisitedReport(*visits, *schedule, period);
    if (report.tooLarge) {
        FuzzCheck(report.days.empty() && report.visitedList.empty() && report.NonVisitedList.empty());
        return 0;
    }

    FuzzCheck(UniqueTitles(report.visitedList) && UniqueTitles(report.NonVisitedList));
    FuzzCheck(report.visitedList.size() + report.NonVisitedList.size() <= schedule->size());
    FuzzCheck(report.days.size() >= period.size());
    QSet<QString> dates;
    for (std::size_t k = 0; k < report.days.size(); ++k) {
        const TDowRow& row = report.days[k];
        if (k < period.size())
            FuzzCheck(row.dow_display == period[k].dow_display && row.happens == period[k].happens);
        FuzzCheck(!dates.contains(row.happens_display));
        dates.insert(row.happens_display);
        const QStringList visited = CellLines(row.visited_title);
        for (const QString& cell : {row.visited_title, row.no_visited, row.visited_wo_need_title}) {
            const QStringList lines = CellLines(cell);
            FuzzCheck(QSet<QString>(lines.begin(), lines.end()).size() == lines.size());
        }
        for (const QString& missed : CellLines(row.no_visited))
            FuzzCheck(!visited.contains(missed));
    }
    for (const TVisit& visit : *visits) {
        const QString title = ObjectTitleOf(visit.title);
        if (title.isEmpty())
            continue;
        bool found = false;
        for (const TDowRow& row : report.days) {
            if (row.happens == DateOf(visit.happens))
                found = CellLines(row.visited_title).contains(title) ||
                        CellLines(row.visited_wo_need_title).contains(title);
        }
        FuzzCheck(found);
    }
    return 0;
}
