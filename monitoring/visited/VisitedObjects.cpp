/*
 * Turns two tab-separated server replies into visits and schedule objects, builds one day row per
 * date of a period, and computes the visited report. A point name holds a route title, then
 * kPointNameSeparator, then an object title. Schedule lookups compare whole point names, while day
 * cells and the period lists compare object titles. Weekdays (dow) run from 1 for Sunday to 7 for
 * Saturday, and DayNumberFromMonday converts them to 1 for Monday through 7 for Sunday. The
 * parsers give nothing for a failure reply, for text without a tab, or for too many lines. The
 * report is refused before any cell is filled when its cells could grow past kMaxReportChars.
 */
#include "monitoring/visited/VisitedObjects.h"

#include "core/texts/uLabels.h"
#include "platform/Numbers.h"

#include <QHash>
#include <QSet>
#include <QStringView>

namespace {

// Compared against the reply after trimming.
const QString kFailureReply = QStringLiteral("-error-");
constexpr QChar kFieldSeparator = u'\t';

// Fields of a track history line.
constexpr int kVisitTitle = 0;
constexpr int kVisitTime1 = 1;
constexpr int kVisitTime2 = 2;
constexpr int kVisitDriver = 3;
constexpr int kVisitRouteId = 4;
constexpr std::size_t kVisitFields = 5;
// Fields of a schedule line.
constexpr int kScheduleRouteId = 0;
constexpr int kSchedulePointName = 1;
constexpr int kScheduleFirstDay = 2;
// The route id and point name are followed by one flag field per weekday, Monday first.
constexpr std::size_t kScheduleFields = kScheduleFirstDay + kDaysPerWeek;

// Hands each non-empty line of a reply to `take` (CR and LF each end one);
// false, after `maxLines` lines, when there is one more.
template <typename Take>
bool ForEachReplyLine(const QString& reply, int maxLines, Take take)
{
    // The loop runs up to size() inclusive, so a last line without a line break is still handed
    // over. For "a\r\nb", "a" is taken at the \r, the \n ends an empty line that is skipped and
    // not counted, and "b" is taken at the end. Lines already handed over stay taken when the
    // limit stops the loop.
    const QStringView all(reply);
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != u'\r' && all[i] != u'\n')
            continue;
        if (i > start) {
            if (++count > maxLines)
                return false;
            take(all.mid(start, i - start));
        }
        start = i + 1;
    }
    return true;
}

// False, with `refusal` set, for the failure reply and a text without a table.
bool ReplyHoldsTable(const QString& reply, QString* refusal)
{
    // The failure reply gives false with an empty refusal. Empty or blank text counts as an empty
    // table. Any other text without a tab gives false, with the trimmed text as the refusal.
    const QString trimmed = reply.trimmed();
    const bool failed = trimmed == kFailureReply;
    if (!failed && (trimmed.isEmpty() || reply.contains(kFieldSeparator)))
        return true;
    if (refusal != nullptr)
        *refusal = failed ? QString() : trimmed;
    return false;
}

// The first N TAB-separated fields of a line (those it lacks empty), found
// without cutting the rest of it; `found` is how many it has, N at most.
template <std::size_t N>
std::array<QStringView, N> FirstFields(QStringView line, std::size_t& found)
{
    // For "a\tb" with N = 5: fields a, b and three empty ones, found = 2. For a line with seven
    // fields, found = 5 and the fifth view ends at its tab, so the rest of the line is ignored.
    std::array<QStringView, N> fields{};
    found = 0;
    qsizetype start = 0;
    while (found < N) {
        const qsizetype tab = line.indexOf(kFieldSeparator, start);
        fields[found++] = line.mid(start, tab < 0 ? -1 : tab - start);
        if (tab < 0)
            break;
        start = tab + 1;
    }
    return fields;
}

// Reads `minDigits` to `maxDigits` decimal digits at `pos`.
bool ReadDigits(QStringView text, qsizetype& pos, int minDigits, int maxDigits, int& value)
{
    // Digits are read greedily up to maxDigits. pos has already moved when too few are found, and
    // the caller then gives up on the text. At most four digits are read, so value cannot
    // overflow.
    value = 0;
    int count = 0;
    while (pos < text.size() && count < maxDigits && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++count;
    }
    return count >= minDigits;
}

bool ReadChar(QStringView text, qsizetype& pos, QChar c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

std::optional<TDateTime> ReadDateTime(QStringView text)
{
    // The text is trimmed, then read as YYYY-M-D with an optional " H:M" and an optional ":S".
    // One- or two-digit month, day and time parts are taken, and any text left over fails.
    // TryEncodeDateTime rejects values out of range, such as month 13.
    text = text.trimmed();
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, pos, 4, 4, year) || !ReadChar(text, pos, u'-') || !ReadDigits(text, pos, 1, 2, month) ||
        !ReadChar(text, pos, u'-') || !ReadDigits(text, pos, 1, 2, day))
        return std::nullopt;
    if (pos < text.size()) {
        if (!ReadChar(text, pos, u' ') || !ReadDigits(text, pos, 1, 2, hour) || !ReadChar(text, pos, u':') ||
            !ReadDigits(text, pos, 1, 2, minute))
            return std::nullopt;
        if (pos < text.size() && (!ReadChar(text, pos, u':') || !ReadDigits(text, pos, 1, 2, second)))
            return std::nullopt;
        if (pos < text.size())
            return std::nullopt;
    }
    TDateTime value = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, 0, value))
        return std::nullopt;
    return value;
}

QDate DateOfDateTime(TDateTime value)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    return QDate(year, month, day);
}

QString DisplayDate(const QDate& date)
{
    // Day and month are padded to two digits and the year to four, as dd.mm.yyyy.
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year(), 4, 10, QChar(u'0'));
}

QString IsoDate(const QDate& date)
{
    // Padded the same way, in year-month-day order.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

QString LongDayName(int dow)
{
    return ApplicationTexts().dow_longnames().value(dow);
}

// Whether a schedule object is due on the weekday `dow` (1 Sunday .. 7 Saturday).
bool ScheduledOn(const TScheduleObject& object, int dow)
{
    // The Monday-based number indexes `days`, so Monday is days[0]. For example, dow 1 (Sunday)
    // gives day 7 and reads days[6]; a dow outside 1..7 gives 0 and false.
    const int day = DayNumberFromMonday(dow);
    return day > 0 && object.days[static_cast<size_t>(day - 1)];
}

// The length of a point name's object title (ObjectTitleOf), without making it.
qsizetype ObjectTitleLength(const QString& pointName)
{
    // The result is always the length of ObjectTitleOf's result. For a name of 10 characters with
    // the separator at position 3, it is 6.
    const qsizetype bar = pointName.indexOf(kPointNameSeparator);
    return bar < 0 ? pointName.size() : pointName.size() - bar - 1;
}

// A report cell with the set of its lines, so that adding a line does not
// read the whole cell again; the text is what AppendUniqueLine gives.
class TCellLines {
public:
    // Holds a reference to the row's string, so the cell must not outlive the row or survive the
    // rows vector reallocating. The set is seeded from the lines the text already has.
    explicit TCellLines(QString& text) : text_(text)
    {
        if (!text.isEmpty()) {
            for (const QString& line : text.split(kReportLineSeparator))
                lines_.insert(line);
        }
    }
    // Behaves like AppendUniqueLine. Empty text takes the line as it is; a line already present is
    // not added again; otherwise it is appended after a separator. An empty line is never put in
    // the set.
    void Append(const QString& line)
    {
        if (text_.isEmpty()) {
            text_ = line;
            if (!line.isEmpty())
                lines_.insert(line);
            return;
        }
        if (lines_.contains(line))
            return;
        lines_.insert(line);
        text_ += kReportLineSeparator;
        text_ += line;
    }
    bool Contains(const QString& line) const { return lines_.contains(line); }

private:
    QString& text_;
    QSet<QString> lines_;
};

// Ties a day row's visited, visited-without-need and not-visited strings to a cell each.
struct TDayCells {
    TCellLines visited;
    TCellLines outside;
    TCellLines missed;
    explicit TDayCells(TDowRow& row)
        : visited(row.visited_title), outside(row.visited_wo_need_title), missed(row.no_visited)
    {
    }
};

}  // namespace

// Returns the text before the first separator, or an empty string when the name has none.
QString RouteTitleOf(const QString& pointName)
{
    const qsizetype bar = pointName.indexOf(kPointNameSeparator);
    return bar < 0 ? QString() : pointName.left(bar);
}

// Returns the text after the first separator, or the whole name when it has none.
QString ObjectTitleOf(const QString& pointName)
{
    const qsizetype bar = pointName.indexOf(kPointNameSeparator);
    return bar < 0 ? pointName : pointName.mid(bar + 1);
}

// For example, dow 2 (Monday) gives 1 and dow 1 (Sunday) gives 7. Anything outside 1..7 gives 0.
int DayNumberFromMonday(int dow)
{
    if (dow < 1 || dow > kDaysPerWeek)
        return 0;
    return dow == 1 ? kDaysPerWeek : dow - 1;
}

// QDate counts Monday as 1 and Sunday as 7. Monday becomes 1 % 7 + 1 = 2 and Sunday becomes 7 % 7
// + 1 = 1. An invalid date gives 0.
int DowOfDate(const QDate& date)
{
    if (!date.isValid())
        return 0;
    return date.dayOfWeek() % kDaysPerWeek + 1;
}

// Splits the whole list on each call and matches whole lines only. TCellLines keeps a set so that
// it avoids this repeated split.
QString AppendUniqueLine(const QString& list, const QString& line)
{
    if (list.isEmpty())
        return line;
    if (list.split(kReportLineSeparator).contains(line))
        return list;
    return list + kReportLineSeparator + line;
}

// Drops everything up to the first '-', then cuts at the first " (". For example "2-Name (x)"
// gives "Name", and text with neither is returned as it is.
QString DayGroupTitle(const QString& dowDisplay)
{
    QString title = dowDisplay;
    const qsizetype dash = title.indexOf(u'-');
    if (dash >= 0)
        title.remove(0, dash + 1);
    const qsizetype note = title.indexOf(QStringLiteral(" ("));
    if (note >= 0)
        title.truncate(note);
    return title;
}

// Together with PeriodEndText, covers the whole of the first and last days.
QString PeriodStartText(const QDate& start)
{
    return IsoDate(start) + QStringLiteral(" 00:00:00");
}

QString PeriodEndText(const QDate& end)
{
    return IsoDate(end) + QStringLiteral(" 23:59:59");
}

std::optional<TDateTime> ReadReportDateTime(const QString& text)
{
    return ReadDateTime(QStringView(text));
}

// tooLong is cleared first, so it is true only when the line limit stopped the read. Every
// non-empty line counts toward kMaxVisits, including lines later dropped for having no readable
// time.
std::optional<std::vector<TVisit>> ParseTrackHistoryReply(const QString& reply, QString* refusal, bool* tooLong)
{
    if (tooLong != nullptr)
        *tooLong = false;
    if (!ReplyHoldsTable(reply, refusal))
        return std::nullopt;
    std::vector<TVisit> visits;
    const bool whole = ForEachReplyLine(reply, kMaxVisits, [&visits](QStringView line) {
        std::size_t found = 0;
        const auto fields = FirstFields<kVisitFields>(line, found);
        const QStringView time1 = fields[kVisitTime1];
        // The second time is tried only when the first is empty. A first time that is present but
        // unreadable drops the line.
        const std::optional<TDateTime> happens = ReadDateTime(time1.isEmpty() ? fields[kVisitTime2] : time1);
        if (!happens)
            return;
        TVisit visit;
        visit.happens = *happens;
        visit.title = fields[kVisitTitle].toString();
        visit.dow = DayOfWeek(*happens);
        visit.driver_name = fields[kVisitDriver].toString();
        int routeId = 0;
        // A route id that is not a number gives 0.
        visit.route_id = TryStrToInt(fields[kVisitRouteId], routeId) ? routeId : 0;
        visits.push_back(std::move(visit));
    });
    if (!whole) {
        if (tooLong != nullptr)
            *tooLong = true;
        return std::nullopt;
    }
    return visits;
}

// A line needs at least the route id and point name fields. A missing day flag counts as not due,
// and only an exact "1" counts as due. For example "5\t<route><sep><object>\t1\t0" gives route 5,
// due on Monday only.
std::optional<std::vector<TScheduleObject>> ParseScheduleObjectsReply(const QString& reply, QString* refusal,
                                                                      bool* tooLong)
{
    if (tooLong != nullptr)
        *tooLong = false;
    if (!ReplyHoldsTable(reply, refusal))
        return std::nullopt;
    std::vector<TScheduleObject> schedule;
    const bool whole = ForEachReplyLine(reply, kMaxScheduleObjects, [&schedule](QStringView line) {
        std::size_t found = 0;
        const auto fields = FirstFields<kScheduleFields>(line, found);
        if (found <= kSchedulePointName)
            return;
        TScheduleObject object;
        int routeId = 0;
        object.route_id = TryStrToInt(fields[kScheduleRouteId], routeId) ? routeId : 0;
        object.point_name = fields[kSchedulePointName].toString();
        for (int day = 0; day < kDaysPerWeek; ++day)
            object.days[static_cast<size_t>(day)] = fields[kScheduleFirstDay + day] == u"1";
        schedule.push_back(std::move(object));
    });
    if (!whole) {
        if (tooLong != nullptr)
            *tooLong = true;
        return std::nullopt;
    }
    return schedule;
}

// Gives one row per date from start through end inclusive, so start == end gives one row. Invalid
// dates, or an end before the start, give no rows.
std::vector<TDowRow> BuildDayRows(const QDate& start, const QDate& end)
{
    std::vector<TDowRow> rows;
    if (!start.isValid() || !end.isValid() || end < start)
        return rows;
    rows.reserve(static_cast<size_t>(start.daysTo(end) + 1));
    for (QDate day = start; day <= end; day = day.addDays(1)) {
        TDowRow row;
        row.dow = DowOfDate(day);
        // The label is the Monday-based number, a dash and the long weekday name, which
        // DayGroupTitle splits apart again.
        row.dow_display = QString::number(DayNumberFromMonday(row.dow)) + u'-' + LongDayName(row.dow);
        row.happens = EncodeDate(day.year(), day.month(), day.day());
        row.happens_display = DisplayDate(day);
        rows.push_back(std::move(row));
    }
    return rows;
}

// For each point name, only its first schedule object's days count. A date that appears in two
// rows maps to the first of them.
TVisitedReport ComputeVisitedReport(const std::vector<TVisit>& visits, const std::vector<TScheduleObject>& schedule,
                                    std::vector<TDowRow> days)
{
    TVisitedReport report;
    report.days = std::move(days);

    // Per day: the visits. Rows a visit adds come after the period's.
    QHash<QString, int> scheduleOf;  // point name -> its first schedule object
    for (int k = 0; k < static_cast<int>(schedule.size()); ++k) {
        if (!scheduleOf.contains(schedule[static_cast<size_t>(k)].point_name))
            scheduleOf.insert(schedule[static_cast<size_t>(k)].point_name, k);
    }
    QHash<qint64, int> rowOfDay;  // Julian day -> row
    for (int k = 0; k < static_cast<int>(report.days.size()); ++k) {
        const qint64 day = DateOfDateTime(report.days[static_cast<size_t>(k)].happens).toJulianDay();
        if (!rowOfDay.contains(day))
            rowOfDay.insert(day, k);
    }
    std::vector<int> visitRows;  // the row of each visit
    visitRows.reserve(visits.size());
    // A visit dated outside the period gets a new row appended after the period's rows; its label
    // is the long name without the number prefix. Later visits on the same date reuse that row,
    // because its Julian day is added to rowOfDay.
    for (const TVisit& visit : visits) {
        const QDate date = DateOfDateTime(visit.happens);
        auto found = rowOfDay.constFind(date.toJulianDay());
        if (found == rowOfDay.constEnd()) {
            TDowRow row;
            row.dow = visit.dow;
            row.dow_display = LongDayName(visit.dow);
            row.happens = EncodeDate(date.year(), date.month(), date.day());
            row.happens_display = DisplayDate(date);
            report.days.push_back(std::move(row));
            found = rowOfDay.insert(date.toJulianDay(), static_cast<int>(report.days.size()) - 1);
        }
        visitRows.push_back(*found);
    }
    // What the day cells could hold at most, known before they are filled:
    // each row the titles due on its weekday, and each visit's title once.
    // Lines are counted with their separator.
    std::array<qsizetype, kDaysPerWeek + 1> dueChars{};  // by dow
    // Each schedule object adds its title length + 1 to every weekday it is due on. For example, a
    // 4-character title due Monday and Tuesday adds 5 to dueChars[2] and 5 to dueChars[3].
    for (const TScheduleObject& object : schedule) {
        const qsizetype chars = ObjectTitleLength(object.point_name) + 1;
        for (int dow = 1; dow <= kDaysPerWeek; ++dow) {
            if (ScheduledOn(object, dow))
                dueChars[static_cast<size_t>(dow)] += chars;
        }
    }
    qsizetype mostChars = 0;
    for (const TVisit& visit : visits)
        mostChars += ObjectTitleLength(visit.title) + 1;
    for (const TDowRow& row : report.days) {
        if (row.dow >= 1 && row.dow <= kDaysPerWeek)
            mostChars += dueChars[static_cast<size_t>(row.dow)];
    }
    // The total is an upper bound, since the cells later drop duplicate lines. A refused report
    // carries only tooLarge and no days.
    if (mostChars > kMaxReportChars) {
        TVisitedReport refused;
        refused.tooLarge = true;
        return refused;
    }

    // The whole period.
    QSet<QString> visitedPoints;
    for (const TVisit& visit : visits)
        visitedPoints.insert(visit.title);
    QSet<QString> visitedTitles;
    QSet<QString> missedTitles;
    // Whether a schedule object counts as visited depends on its whole point name. Duplicates are
    // dropped by object title, separately in each list, so a title with two point names can appear
    // in both lists.
    for (const TScheduleObject& object : schedule) {
        const bool visited = visitedPoints.contains(object.point_name);
        QSet<QString>& titles = visited ? visitedTitles : missedTitles;
        const QString title = ObjectTitleOf(object.point_name);
        if (titles.contains(title))
            continue;
        titles.insert(title);
        (visited ? report.visitedList : report.NonVisitedList)
            .push_back({title, 0, RouteTitleOf(object.point_name)});
    }

    // The cells hold references into the rows: made once every row exists.
    std::vector<TDayCells> cells;
    cells.reserve(report.days.size());
    for (TDowRow& row : report.days)
        cells.emplace_back(row);
    // A visit goes to the visited cell of its row when its point name's first schedule object is
    // due on the visit's weekday. Otherwise, including when the point is not on the schedule, it
    // goes to the outside cell. Only the object title is written.
    for (size_t k = 0; k < visits.size(); ++k) {
        const TVisit& visit = visits[k];
        const auto object = scheduleOf.constFind(visit.title);
        const bool onSchedule =
            object != scheduleOf.constEnd() && ScheduledOn(schedule[static_cast<size_t>(*object)], visit.dow);
        TDayCells& day = cells[static_cast<size_t>(visitRows[k])];
        (onSchedule ? day.visited : day.outside).Append(ObjectTitleOf(visit.title));
    }

    // Per day: what was due and not visited. The objects due on each weekday
    // are found once.
    std::array<QStringList, kDaysPerWeek + 1> dueOn;  // by dow; 0 for rows without a weekday
    for (const TScheduleObject& object : schedule) {
        const QString title = ObjectTitleOf(object.point_name);
        for (int dow = 1; dow <= kDaysPerWeek; ++dow) {
            if (ScheduledOn(object, dow))
                dueOn[static_cast<size_t>(dow)].append(title);
        }
    }
    // Rows without a weekday are skipped. A title counts as missed when it is due that weekday and
    // absent from the day's visited cell; a visit filed under outside does not count. For example,
    // an object due only on Tuesday but visited on a Monday is outside on Monday and still missed
    // on Tuesday.
    for (size_t k = 0; k < report.days.size(); ++k) {
        const int dow = report.days[k].dow;
        if (dow < 1 || dow > kDaysPerWeek)
            continue;
        TDayCells& day = cells[k];
        for (const QString& title : dueOn[static_cast<size_t>(dow)]) {
            if (!day.visited.Contains(title))
                day.missed.Append(title);
        }
    }
    return report;
}
