/*
 * Tests for the visited-objects report, from reply text to the finished table. Track-history and
 * schedule replies are parsed into visit and scheduled-point vectors. BuildDayRows makes one row
 * per calendar day, and ComputeVisitedReport fills the visited and missed lists and each day's
 * visited, missed and outside cells. Helpers flatten rows and lists into strings so each case
 * compares whole tables at once. Other tests pin the line limits, the report size limit, the
 * strict date-time reader and the small title helpers.
 */
#include "monitoring/visited/VisitedObjects.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A day row as "dow_display date | visited | missed | outside", the lines of a
// cell joined by "/".
QString DayText(const TDowRow& row)
{
    // QString(text) copies the cell because replace works in place and text is const; turning each
    // kReportLineSeparator into '/' lets a multi-line cell compare as one string.
    const auto cell = [](const QString& text) {
        return QString(text).replace(kReportLineSeparator, u'/');
    };
    // For example, a Monday with P visited and nothing else gives "1-Понеделник 01.01.2024 | P |
    // | ", where each empty cell leaves two spaces between bars.
    return row.dow_display + u' ' + row.happens_display + QStringLiteral(" | ") + cell(row.visited_title) +
           QStringLiteral(" | ") + cell(row.no_visited) + QStringLiteral(" | ") + cell(row.visited_wo_need_title);
}

QStringList DayTexts(const std::vector<TDowRow>& rows)
{
    QStringList texts;
    for (const TDowRow& row : rows)
        texts << DayText(row);
    return texts;
}

// A list as "route|object" entries.
QStringList ListTexts(const std::vector<TVisitedListRow>& rows)
{
    // Each list row is also expected to carry route_id 0, so every report test that lists rows
    // checks this too.
    QStringList texts;
    for (const TVisitedListRow& row : rows) {
        EXPECT_EQ(row.route_id, 0);
        texts << row.route_title + u'|' + row.title;
    }
    return texts;
}

// Builds one schedule reply line: the route id, the point, then one tab-separated flag per
// character of monToSun, Monday first. For example, Schedule(5, "R|P", "1000000") gives
// "5\tR|P\t1\t0\t0\t0\t0\t0\t0\n".
QString Schedule(int routeId, const char* point, const char* monToSun)
{
    QString line = QString::number(routeId) + u'\t' + QString::fromUtf8(point);
    // The loop stops at the terminating NUL, so the number of flags follows the string's length.
    for (const char* c = monToSun; *c != 0; ++c)
        line += u'\t' + QChar::fromLatin1(*c);
    return line + QStringLiteral("\n");
}

}  // namespace

// 2024-01-05 is a Friday, so the display prefix counts from Monday (5) while dow gives 6. Saturday
// gets 7 and Sunday 1, so dow counts from Sunday. happens is the day at midnight.
TEST(VisitedObjects, DayRowsCountFromMondayAndNameTheDay)
{
    // Both ends of the period are included: the 5th to the 7th gives three rows.
    const std::vector<TDowRow> rows = BuildDayRows(QDate(2024, 1, 5), QDate(2024, 1, 7));
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char* display;
        const char* date;
        int dow;
        TDateTime happens;
    } expected[] = {
        {"5-Петък", "05.01.2024", 6, EncodeDate(2024, 1, 5)},
        {"6-Събота", "06.01.2024", 7, EncodeDate(2024, 1, 6)},
        {"7-Неделя", "07.01.2024", 1, EncodeDate(2024, 1, 7)},
    };
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(expected[k].display);
        EXPECT_EQ(rows[k].dow_display, QString::fromUtf8(expected[k].display));
        EXPECT_EQ(rows[k].happens_display, QString::fromUtf8(expected[k].date));
        EXPECT_EQ(rows[k].dow, expected[k].dow);
        EXPECT_EQ(rows[k].happens, expected[k].happens);
    }
    // Monday is 1, and every calendar day appears once, across a month end and
    // the spring clock change.
    const std::vector<TDowRow> march = BuildDayRows(QDate(2024, 3, 25), QDate(2024, 4, 2));
    // 25 March (a Monday) to 2 April inclusive is 7 + 2 = 9 days, so index 6 is 31 March and index
    // 8 is Tuesday 2 April.
    ASSERT_EQ(march.size(), 9u);
    EXPECT_EQ(march[0].dow_display, QStringLiteral("1-Понеделник"));
    EXPECT_EQ(march[6].happens_display, QStringLiteral("31.03.2024"));
    EXPECT_EQ(march[7].happens_display, QStringLiteral("01.04.2024"));
    EXPECT_EQ(march[8].dow_display, QStringLiteral("2-Вторник"));
    // A one-day period gives one row; a start after the end, or an invalid start, gives none.
    EXPECT_EQ(BuildDayRows(QDate(2024, 1, 1), QDate(2024, 1, 1)).size(), 1u);
    EXPECT_TRUE(BuildDayRows(QDate(2024, 1, 2), QDate(2024, 1, 1)).empty());
    EXPECT_TRUE(BuildDayRows(QDate(), QDate(2024, 1, 1)).empty());
}

// Each case runs two reply texts and a period through the parsers and the report. The visited list
// holds points with any visit, even on an unscheduled day. The missed list holds scheduled points
// with none. Each day's cells hold visited-on-schedule, missed and outside-schedule object titles.
TEST(VisitedObjects, ReportListsVisitedAndMissedObjectsForThePeriodAndPerDay)
{
    // In the case "lines that do not convert", the visits with the date "yesterday" and with a
    // bare title are dropped, as are the blank lines and the schedule line "5". The last visit
    // still counts even though its route field is "x".
    const struct {
        const char* name;
        QString visits;
        QString schedule;
        QDate start, end;
        QStringList visited;
        QStringList missed;
        QStringList days;
    } cases[] = {
        {"scheduled on Monday, visited on Tuesday",
         QStringLiteral("R|P\t2024-01-02 10:00:00\t\tdrv\t5\n"), Schedule(5, "R|P", "1000000"), QDate(2024, 1, 1),
         QDate(2024, 1, 2), {QStringLiteral("R|P")}, {},
         {QStringLiteral("1-Понеделник 01.01.2024 |  | P | "), QStringLiteral("2-Вторник 02.01.2024 |  |  | P")}},
        {"visited on its day",
         QStringLiteral("R|P\t2024-01-01 08:00:00\t2024-01-01 08:10:00\tdrv\t5\r\n"), Schedule(5, "R|P", "1000000"),
         QDate(2024, 1, 1), QDate(2024, 1, 2), {QStringLiteral("R|P")}, {},
         {QStringLiteral("1-Понеделник 01.01.2024 | P |  | "), QStringLiteral("2-Вторник 02.01.2024 |  |  | ")}},
        {"a point without a schedule entry is outside the schedule",
         QStringLiteral("R|Q\t2024-01-01 09:00:00\t\t\t0\n"), Schedule(5, "R|P", "1000000"), QDate(2024, 1, 1),
         QDate(2024, 1, 1), {}, {QStringLiteral("R|P")},
         {QStringLiteral("1-Понеделник 01.01.2024 |  | P | Q")}},
        {"one object title under two routes is listed once in each list",
         QStringLiteral("R1|P\t2024-01-01 09:00:00\t\t\t1\n"),
         Schedule(1, "R1|P", "1111111") + Schedule(2, "R2|P", "1111111"), QDate(2024, 1, 1), QDate(2024, 1, 2),
         {QStringLiteral("R1|P")}, {QStringLiteral("R2|P")},
         // Visited under one route, the title counts as visited that day.
         {QStringLiteral("1-Понеделник 01.01.2024 | P |  | "), QStringLiteral("2-Вторник 02.01.2024 |  | P | ")}},
        {"a visit's empty first time takes the second",
         QStringLiteral("R|P\t\t2024-01-02 10:00:00\tdrv\t5\n"), Schedule(5, "R|P", "0100000"), QDate(2024, 1, 1),
         QDate(2024, 1, 2), {QStringLiteral("R|P")}, {},
         {QStringLiteral("1-Понеделник 01.01.2024 |  |  | "), QStringLiteral("2-Вторник 02.01.2024 | P |  | ")}},
        {"a visit outside the period adds a row with the plain day name",
         QStringLiteral("R|P\t2024-02-01 10:00:00\t\t\t5\n"), Schedule(5, "R|P", "0001000"), QDate(2024, 1, 1),
         QDate(2024, 1, 1), {QStringLiteral("R|P")}, {},
         {QStringLiteral("1-Понеделник 01.01.2024 |  |  | "), QStringLiteral("Четвъртък 01.02.2024 | P |  | ")}},
        {"Sunday is the schedule's seventh flag",
         QStringLiteral("R|P\t2024-01-07 10:00:00\t\t\t5\n"), Schedule(5, "R|P", "0000001"), QDate(2024, 1, 6),
         QDate(2024, 1, 7), {QStringLiteral("R|P")}, {},
         {QStringLiteral("6-Събота 06.01.2024 |  |  | "), QStringLiteral("7-Неделя 07.01.2024 | P |  | ")}},
        {"lines of a cell are unique and in the order of the visits",
         QStringLiteral("R|B\t2024-01-01 11:00:00\t\t\t5\nR|A\t2024-01-01 10:00:00\t\t\t5\n"
                        "R|B\t2024-01-01 12:00:00\t\t\t5\nX|A\t2024-01-01 13:00:00\t\t\t5\n"),
         Schedule(5, "R|A", "1000000") + Schedule(5, "R|B", "1000000") + Schedule(5, "R|C", "1000000"),
         QDate(2024, 1, 1), QDate(2024, 1, 1), {QStringLiteral("R|A"), QStringLiteral("R|B")},
         {QStringLiteral("R|C")}, {QStringLiteral("1-Понеделник 01.01.2024 | B/A | C | A")}},
        {"an empty reply gives empty lists and days without objects", QString(), QString(), QDate(2024, 1, 1),
         QDate(2024, 1, 2), {}, {},
         {QStringLiteral("1-Понеделник 01.01.2024 |  |  | "), QStringLiteral("2-Вторник 02.01.2024 |  |  | ")}},
        {"lines that do not convert are skipped",
         QStringLiteral("R|P\tyesterday\t\t\t5\nR|P\n\n\nR|P\t2024-01-01 10:00\t\t\tx\n"),
         QStringLiteral("5\n") + Schedule(5, "R|P", "1000000"), QDate(2024, 1, 1), QDate(2024, 1, 1),
         {QStringLiteral("R|P")}, {}, {QStringLiteral("1-Понеделник 01.01.2024 | P |  | ")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reply must parse as a table; only then is the report built from both.
        const std::optional<std::vector<TVisit>> visits = ParseTrackHistoryReply(c.visits);
        const std::optional<std::vector<TScheduleObject>> schedule = ParseScheduleObjectsReply(c.schedule);
        ASSERT_TRUE(visits && schedule);
        const TVisitedReport report = ComputeVisitedReport(*visits, *schedule, BuildDayRows(c.start, c.end));
        EXPECT_EQ(ListTexts(report.visitedList), c.visited);
        EXPECT_EQ(ListTexts(report.NonVisitedList), c.missed);
        EXPECT_EQ(DayTexts(report.days), c.days);
    }
}

// A visit line reads as title, first time, second time, driver, route id. An empty first time
// takes the second, and an empty route id reads as 0. dow is 3 for Tuesday and 7 for Saturday,
// counting from Sunday.
TEST(VisitedObjects, RepliesAreReadFieldByField)
{
    const std::optional<std::vector<TVisit>> visits = ParseTrackHistoryReply(
        QStringLiteral("Път 1|Склад\t\t2024-01-02 10:00:00\tИван\t5\r\nНяма|маршрут\t2024-01-06 23:59:59\t\t\t\r\n"));
    ASSERT_TRUE(visits);
    EXPECT_EQ(*visits, (std::vector<TVisit>{
                           {EncodeDateTime(2024, 1, 2, 10, 0, 0), 5, QStringLiteral("Път 1|Склад"), 3,
                            QStringLiteral("Иван")},
                           {EncodeDateTime(2024, 1, 6, 23, 59, 59), 0, QStringLiteral("Няма|маршрут"), 7, QString()},
                       }));
    // A schedule line reads as id, title and seven flags. Of "1 0 1 2 true 1 1" only the "1"s read
    // as set, so "2" and "true" are clear. An id of "x" reads as 0, and missing flags read as
    // clear.
    const std::optional<std::vector<TScheduleObject>> schedule =
        ParseScheduleObjectsReply(QStringLiteral("12\tПът 1|Склад\t1\t0\t1\t2\ttrue\t1\t1\nx\tP\t1\n"));
    ASSERT_TRUE(schedule);
    EXPECT_EQ(*schedule, (std::vector<TScheduleObject>{
                             {12, QStringLiteral("Път 1|Склад"), {true, false, true, false, false, true, true}},
                             {0, QStringLiteral("P"), {true, false, false, false, false, false, false}},
                         }));
}

// "-error-", with or without a line end, gives no table and an empty refusal. Other text without a
// TAB gives no table, and that text, less its line end, becomes the refusal. An empty reply or one
// of line ends alone is an empty table.
TEST(VisitedObjects, AFailedOrRefusedReplyGivesNoTable)
{
    const struct {
        const char* name;
        QString reply;
        bool table;
        QString refusal;
    } cases[] = {
        {"the failure reply", QStringLiteral("-error-"), false, QString()},
        {"the failure reply with a line end", QStringLiteral("-error-\r\n"), false, QString()},
        {"a refusal is text without a TAB", QStringLiteral("Нямате права\n"), false, QStringLiteral("Нямате права")},
        {"an empty reply is an empty table", QString(), true, QString()},
        {"line ends only", QStringLiteral("\r\n\r\n"), true, QString()},
        {"a table", QStringLiteral("R|P\t2024-01-01\t\t\t1"), true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString visitsRefusal = QStringLiteral("unset");
        QString scheduleRefusal = QStringLiteral("unset");
        EXPECT_EQ(ParseTrackHistoryReply(c.reply, &visitsRefusal).has_value(), c.table);
        EXPECT_EQ(ParseScheduleObjectsReply(c.reply, &scheduleRefusal).has_value(), c.table);
        // The refusal text is checked only when no table comes back.
        if (!c.table) {
            EXPECT_EQ(visitsRefusal, c.refusal);
            EXPECT_EQ(scheduleRefusal, c.refusal);
        }
    }
}

// The limits kMaxVisits and kMaxScheduleObjects count lines: exactly the limit parses in full, and
// one line more refuses the whole reply.
TEST(VisitedObjects, RepliesOfMoreLinesThanTheirLimitAreRefusedWhole)
{
    const auto lines = [](const QString& line, int count) {
        QString reply;
        reply.reserve(line.size() * count);
        for (int i = 0; i < count; ++i)
            reply += line;
        return reply;
    };
    const QString visit = QStringLiteral("R|P\t2024-01-01\t\t\t1\n");
    const QString scheduled = QStringLiteral("1\tR|P\t1\n");
    const struct {
        const char* name;
        bool visits;  // else the schedule
        int lines;
        bool refused;
    } cases[] = {
        {"visits at the limit", true, kMaxVisits, false},
        {"one visit past it", true, kMaxVisits + 1, true},
        {"schedule at the limit", false, kMaxScheduleObjects, false},
        {"one scheduled point past it", false, kMaxScheduleObjects + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // tooLong starts opposite to the expected value, so the test passes only if the parser
        // writes the flag on both outcomes.
        bool tooLong = !c.refused;
        QString refusal = QStringLiteral("unset");
        std::optional<std::size_t> read;
        if (c.visits) {
            if (const auto visits = ParseTrackHistoryReply(lines(visit, c.lines), &refusal, &tooLong))
                read = visits->size();
        } else if (const auto schedule = ParseScheduleObjectsReply(lines(scheduled, c.lines), &refusal, &tooLong)) {
            read = schedule->size();
        }
        EXPECT_EQ(tooLong, c.refused);
        EXPECT_EQ(read, c.refused ? std::nullopt : std::optional<std::size_t>(c.lines));
        // A reply refused for length leaves the refusal text untouched.
        EXPECT_EQ(refusal, QStringLiteral("unset"));
    }
}

TEST(VisitedObjects, AReportLargerThanItsLimitIsRefusedBeforeItsCellsAreFilled)
{
    // One point due every day whose title and line separator take a
    // thousandth of the limit, over a thousand days: the limit exactly. A
    // visit adds its title and separator, one character more.
    const QDate start(2024, 1, 1);
    const std::vector<TDowRow> days = BuildDayRows(start, start.addDays(999));
    const QString title(kMaxReportChars / 1000 - 1, u'x');
    const std::vector<TScheduleObject> schedule{{1, QStringLiteral("R|") + title, {true, true, true, true, true, true, true}}};
    TVisit visit;
    visit.happens = EncodeDateTime(2024, 1, 1, 10, 0, 0);
    visit.dow = DayOfWeek(visit.happens);
    // The object part of "R|" is empty, so this visit adds a separator and no title characters to
    // its day.
    visit.title = QStringLiteral("R|");

    // With no visits, each of the 1000 days holds the title in its missed cell, which fills the
    // limit exactly without exceeding it.
    const TVisitedReport atLimit = ComputeVisitedReport({}, schedule, days);
    EXPECT_FALSE(atLimit.tooLarge);
    ASSERT_EQ(atLimit.days.size(), 1000u);
    EXPECT_EQ(atLimit.days.back().no_visited, title);
    EXPECT_EQ(atLimit.NonVisitedList.size(), 1u);

    // With one character over the limit, the whole report is refused: no days and both lists
    // empty, not a partly filled table.
    const TVisitedReport past = ComputeVisitedReport({visit}, schedule, days);
    EXPECT_TRUE(past.tooLarge);
    EXPECT_TRUE(past.days.empty());
    EXPECT_TRUE(past.visitedList.empty() && past.NonVisitedList.empty());
}

// Accepted forms: unpadded fields, minutes without seconds, a date alone (midnight), and
// surrounding spaces. Rejected forms: 30 February, hour 24, an hour alone, a 'T' separator,
// trailing characters, a two-digit year and empty text.
TEST(VisitedObjects, DateTimesOfTheRepliesAreReadStrictly)
{
    const struct {
        const char* text;
        std::optional<TDateTime> expected;
    } cases[] = {
        {"2024-01-02 10:20:30", EncodeDateTime(2024, 1, 2, 10, 20, 30)},
        {"2024-1-2 7:05", EncodeDateTime(2024, 1, 2, 7, 5, 0)},
        {"2024-01-02", EncodeDate(2024, 1, 2)},
        {" 2024-01-02 10:20:30 ", EncodeDateTime(2024, 1, 2, 10, 20, 30)},
        {"2024-02-30 10:00:00", std::nullopt},
        {"2024-01-02 24:00:00", std::nullopt},
        {"2024-01-02 10", std::nullopt},
        {"2024-01-02T10:20:30", std::nullopt},
        {"2024-01-02 10:20:30x", std::nullopt},
        {"24-01-02", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadReportDateTime(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(VisitedObjects, CellLinesAndNamesFollowTheirRules)
{
    const struct {
        const char* name;
        QString list, line, expected;
    } lines[] = {
        {"an empty list becomes the line", QString(), QStringLiteral("P"), QStringLiteral("P")},
        {"a new line after a CR", QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("P\rQ")},
        {"a line already there", QStringLiteral("P\rQ"), QStringLiteral("Q"), QStringLiteral("P\rQ")},
        {"a part of a line is no line", QStringLiteral("PQ"), QStringLiteral("P"), QStringLiteral("PQ\rP")},
    };
    // AppendUniqueLine joins lines with '\r' and skips a line already present as a whole line. "P"
    // is still added to "PQ" because only whole lines match.
    for (const auto& c : lines) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppendUniqueLine(c.list, c.line), c.expected);
    }
    // DayGroupTitle drops a leading "N-" and a trailing " (n)", and keeps a plain day name as it
    // is.
    EXPECT_EQ(DayGroupTitle(QStringLiteral("5-Петък")), QStringLiteral("Петък"));
    EXPECT_EQ(DayGroupTitle(QStringLiteral("Четвъртък")), QStringLiteral("Четвъртък"));
    EXPECT_EQ(DayGroupTitle(QStringLiteral("7-Неделя (3)")), QStringLiteral("Неделя"));
    // The route is the text before the first '|', and the object is everything after it. Without a
    // '|', the route is empty and the object is the whole text.
    EXPECT_EQ(RouteTitleOf(QStringLiteral("R|P|x")), QStringLiteral("R"));
    EXPECT_EQ(ObjectTitleOf(QStringLiteral("R|P|x")), QStringLiteral("P|x"));
    EXPECT_EQ(RouteTitleOf(QStringLiteral("P")), QString());
    EXPECT_EQ(ObjectTitleOf(QStringLiteral("P")), QStringLiteral("P"));
    // The period texts cover whole days, from 00:00:00 on the first day to 23:59:59 on the last.
    EXPECT_EQ(PeriodStartText(QDate(2024, 1, 5)), QStringLiteral("2024-01-05 00:00:00"));
    EXPECT_EQ(PeriodEndText(QDate(2024, 1, 7)), QStringLiteral("2024-01-07 23:59:59"));
}
