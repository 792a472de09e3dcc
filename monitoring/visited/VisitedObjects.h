#pragma once
// The visited-objects report without its window: the server's track history
// (which scheduled objects an object passed, and when) and schedule objects
// (which of them it should pass on which weekday) read into rows, and the
// report computed from them, once for the whole period and once per day.
//
// Point names: a schedule object's `point_name` and a visit's `title` hold the
// route title, "|" and the object title (the route title is the part before
// the first "|"; without one it is empty and the whole text is the object's).
// Lines of a report cell are joined by CR, as the day table stores them.
//
// Weekdays come in three numberings: `dow` is 1 = Sunday .. 7 = Saturday (the
// date-time routines' and the stored table's), the schedule's flags and the
// shown day number count from Monday (Monday 1 .. Sunday 7), and QDate counts
// Monday 1 .. Sunday 7 as well.

#include "platform/TDateTime.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

constexpr int kDaysPerWeek = 7;
// Separates the route title from the object title in a point name.
constexpr QChar kPointNameSeparator = u'|';
// Separates the lines of a report cell.
constexpr QChar kReportLineSeparator = u'\r';

// One visit of the track history.
struct TVisit {
    TDateTime happens = 0;  // when the object was there
    int route_id = 0;       // 0 when the server's text was no number
    QString title;          // point name
    int dow = 0;            // weekday of `happens`, 1 Sunday .. 7 Saturday
    QString driver_name;

    bool operator==(const TVisit&) const = default;
};

// One scheduled object.
struct TScheduleObject {
    int route_id = 0;  // 0 when the server's text was no number
    QString point_name;
    std::array<bool, kDaysPerWeek> days{};  // day_1 .. day_7: Monday .. Sunday

    bool operator==(const TScheduleObject&) const = default;
};

// One row of the whole-period lists.
struct TVisitedListRow {
    QString title;        // object title
    int route_id = 0;     // always 0: the lists are grouped by route title
    QString route_title;

    bool operator==(const TVisitedListRow&) const = default;
};

// One row of the day table.
struct TDowRow {
    int dow = 0;                    // 1 Sunday .. 7 Saturday
    QString dow_display;            // "5-Петък"; the plain day name for a day outside the period
    TDateTime happens = 0;          // midnight of the day
    QString happens_display;        // "dd.mm.yyyy"
    QString no_visited;             // scheduled that day and not visited
    QString visited_title;          // visited on schedule
    QString visited_wo_need_title;  // visited outside the schedule

    bool operator==(const TDowRow&) const = default;
};

// The most lines of a schedule reply: an object's routes hold a few hundred
// scheduled points; twenty times the 500 of a large set.
constexpr int kMaxScheduleObjects = 10000;
// The most lines of a track history reply: twenty months of a large set's
// 5,000 visits a month.
constexpr int kMaxVisits = 100000;
// The most characters the day table's cells may hold together: a year of a
// large set (500 points of some 20 characters, due every day) is under 4 M.
constexpr qsizetype kMaxReportChars = 16'000'000;

struct TVisitedReport {
    std::vector<TVisitedListRow> visitedList;
    std::vector<TVisitedListRow> NonVisitedList;
    std::vector<TDowRow> days;
    // The day cells would hold more than kMaxReportChars characters: the
    // report is empty then.
    bool tooLarge = false;
};

// The route title and the object title of a point name.
QString RouteTitleOf(const QString& pointName);
QString ObjectTitleOf(const QString& pointName);

// The day's number counted from Monday (Sunday 7) of a `dow` (1 Sunday .. 7
// Saturday); 0 for anything else.
int DayNumberFromMonday(int dow);
// The `dow` (1 Sunday .. 7 Saturday) of a date; 0 for an invalid date.
int DowOfDate(const QDate& date);

// The list with the line added after a CR, unless it is already one of its
// lines (an empty list becomes the line itself).
QString AppendUniqueLine(const QString& list, const QString& line);

// The text of a group row of the day grid: the day name of `dow_display`,
// without what comes up to and including the first "-" and from " (" on.
QString DayGroupTitle(const QString& dowDisplay);

// The period's texts of the requests: "yyyy-mm-dd 00:00:00" and "yyyy-mm-dd 23:59:59".
QString PeriodStartText(const QDate& start);
QString PeriodEndText(const QDate& end);

// A reply's lines: LF and CR both end a line; empty lines are skipped.
// Both readers give nothing when the reply is the failure reply "-error-" or
// holds no table (text without a TAB: the server's refusal), and then set
// `refusal` to the reply's own text (empty for the failure reply). An empty
// reply is an empty table. A reply of more lines than its limit
// (kMaxVisits, kMaxScheduleObjects) gives nothing either, read no further
// than the line past it, and sets `tooLong` when given.
//
// Track history, one visit per line: title, time 1, time 2, driver name,
// route id (TAB-separated). The time is time 1, or time 2 when time 1 is
// empty, "yyyy-mm-dd hh:nn:ss" (the seconds, or the whole time of day, may be
// left out); a line without a readable time is skipped.
std::optional<std::vector<TVisit>> ParseTrackHistoryReply(const QString& reply, QString* refusal = nullptr,
                                                          bool* tooLong = nullptr);
// Schedule objects, one per line: route id, point name, then seven day flags
// Monday .. Sunday, each set exactly when it is "1" (a missing one is not); a
// line without a point name field is skipped.
std::optional<std::vector<TScheduleObject>> ParseScheduleObjectsReply(const QString& reply,
                                                                      QString* refusal = nullptr,
                                                                      bool* tooLong = nullptr);

// A date-time text "yyyy-mm-dd hh:nn:ss" (also "yyyy-mm-dd hh:nn" and
// "yyyy-mm-dd"), strictly; nothing for anything else.
std::optional<TDateTime> ReadReportDateTime(const QString& text);

// One row per calendar day from `start` to `end`, both included; none when
// either date is invalid or `end` lies before `start`.
std::vector<TDowRow> BuildDayRows(const QDate& start, const QDate& end);

// The report over the visits and the schedule, on the day rows of the period:
// - whole period: each schedule object in order goes to `visitedList` when a
//   visit's title equals its point name, else to `NonVisitedList`, unless
//   that list already has its object title;
// - per day, each visit's object title goes to `visited_title` of its day
//   when its point is scheduled on that weekday, else (also when it has no
//   schedule entry) to `visited_wo_need_title`; a visit on a day without a row
//   adds one after the others, titled with the plain day name;
// - per day, each object scheduled on the row's weekday that is not a line of
//   its `visited_title` goes to `no_visited`.
// When the day cells could hold more than kMaxReportChars characters
// together, the report is empty and `tooLarge`: that is known before they
// are filled.
TVisitedReport ComputeVisitedReport(const std::vector<TVisit>& visits, const std::vector<TScheduleObject>& schedule,
                                    std::vector<TDowRow> days);
