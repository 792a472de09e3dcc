/*
 * Tests of the VT310 command helpers and of the visited-report opener, run against a scripted
 * action server. The code tables decide which codes each sender accepts and what command text it
 * sends. The senders post with the login and send again until a reply holds "Done.".
 * OpenVisitedObjectsReport sets the previous week's period and makes its requests. Each test
 * scripts the replies with Script before it calls the function, then reads Sent or SentQueries and
 * the fixture's progress_ record. ScopedDialogRules answers the dialogs and writes one log line
 * per dialog shown.
 */
#include "monitoring/objectlist/MonitoringServices.h"

#include "app/data/HistoryDownload.h"
#include "monitoring/visited/uVisNonVisTracks.h"
#include "platform/Clock.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/monitoring/ScriptedActionServer.h"
#include "tests/support/lib/DialogRules.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QPointer>

namespace {

// These patterns, anchored with ^, match the start of the send-again question and of the closing
// message. Each case appends the server's reply and the pattern's end, then a tab and the button
// the rules press.
const QByteArray kSendAgainQuestion = "^Проблем\\. Желаната операция не може да бъде направена\\.\\\\nСървър:\"";
const QByteArray kClosingMessage = "^Проблем при комуникация със сървъра\\. Командата не може да бъде изпратена\\.";

using TrackerCommands = ScriptedActionServer;

}  // namespace

// Codes 1 to 6 are GPRS commands and 10 to 15 are SMS commands. Codes 0, 7, 9 and 16 and negative
// codes give no text to either sender.
TEST(TrackerCommandCodes, EachSenderKnowsOnlyItsOwnCodes)
{
    const struct {
        int code;
        const char* sms;
        const char* gprs;
    } cases[] = {
        {0, nullptr, nullptr},           {1, nullptr, "factory_def"},     {2, nullptr, "sleep_time"},
        {3, nullptr, "report_time"},     {4, nullptr, "angle_change"},    {5, nullptr, "heart_beat"},
        {6, nullptr, "gps_reset"},       {7, nullptr, nullptr},           {9, nullptr, nullptr},
        {10, "setid", nullptr},          {11, "setapn", nullptr},         {12, "setserver", nullptr},
        {13, "setinterval", nullptr},    {14, "gprson", nullptr},         {15, "gprsoff", nullptr},
        {16, nullptr, nullptr},          {-10, nullptr, nullptr},
    };
    // A nullptr in the table stands for an empty optional, so the comparison also checks that the
    // sender has no text for that code.
    const auto text = [](const char* command) {
        return command == nullptr ? std::optional<QString>() : QString::fromLatin1(command);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(VT310SmsCommandText(c.code), text(c.sms));
        EXPECT_EQ(VT310GprsCommandText(c.code), text(c.gprs));
    }
    // The request builders put in the id as given, even a negative one, and take the command text
    // as it is, without checking it against the table.
    EXPECT_EQ(VT310SmsCommandRequest(7, QStringLiteral("setid")),
              QStringLiteral("?action=send_sms_to_user&vt310=yes&id=7&sms=setid"));
    EXPECT_EQ(VT310GprsCommandRequest(-3, QStringLiteral("gps_reset")),
              QStringLiteral("?action=vt_gprs_command&id=-3&cmd=gps_reset"));
}

// Each sender posts once when the reply holds "Done.". The username is among the parameters after
// the action's own, and the wait is wrapped in one progress show and one finish.
TEST_F(TrackerCommands, ACommandIsSentWithTheLoginAndConfirmedByDone)
{
    const struct {
        const char* name;
        bool (*send)(int code, int id);
        int code;
        QString query;
    } cases[] = {
        {"SMS", SendVT310SmsCommand, 14, QStringLiteral("action=send_sms_to_user&vt310=yes&id=7&sms=gprson&")},
        {"GPRS", SendVT310GprsCommand, 6, QStringLiteral("action=vt_gprs_command&id=7&cmd=gps_reset&")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script(Answers({QStringLiteral("queued. Done.")}));
        EXPECT_TRUE(c.send(c.code, 7));
        const std::vector<TActionRequest> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_TRUE(sent[0].query.startsWith(c.query)) << sent[0].query.toStdString();
        EXPECT_EQ(sent[0].Param(QStringLiteral("username")), QStringLiteral("demo"));
        EXPECT_EQ(progress_.calls, (QStringList{QStringLiteral("show Изпращане на командата... 0..0"),
                                                QStringLiteral("finish")}));
    }
}

// Code 1 is GPRS-only and code 10 is SMS-only, so each call fails before any request, progress
// call or dialog.
TEST_F(TrackerCommands, ACodeOutsideTheTableSendsNothing)
{
    // No dialog may open: any would end the run.
    ScopedDialogRules rules("");
    Script(Answers({QStringLiteral("Done.")}));
    EXPECT_FALSE(SendVT310SmsCommand(1, 7));
    EXPECT_FALSE(SendVT310GprsCommand(10, 7));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(progress_.calls.isEmpty());
    EXPECT_TRUE(rules.Log().isEmpty());
}

// A reply without "Done." raises the send-again question. Yes sends again and No returns false.
// "Done" alone fails but "ok Done." passes, so the check is for the text with its dot anywhere in
// the reply. In the last case the ten dialogs are the questions answered Yes plus the closing
// message that shows the last reply.
TEST_F(TrackerCommands, AnUnconfirmedCommandIsSentAgainWhileTheUserSaysYesAtMostTenTimes)
{
    const struct {
        const char* name;
        std::vector<TActionAnswer> answers;
        QByteArray rules;
        bool confirmed;
        size_t requests;
        int dialogs;
    } cases[] = {
        {"yes, then confirmed", Answers({QStringLiteral("-error-"), QStringLiteral("Done.")}),
         kSendAgainQuestion + "-error-\"\\\\nЖелаете ли нов опит\\?$\tYes\n", true, 2, 1},
        {"no ends the sending", Answers({QStringLiteral("busy")}), kSendAgainQuestion + "busy\"\tNo\n", false, 1, 1},
        {"Done without its dot is no confirmation", Answers({QStringLiteral("Done"), QStringLiteral("ok Done.")}),
         kSendAgainQuestion + "Done\"\tYes\n", true, 2, 1},
        {"ten sends, then the last reply is shown and the answer is no", Answers({QStringLiteral("busy")}),
         kClosingMessage + "\\\\n\\\\nbusy$\tOK\n" + kSendAgainQuestion + "\tYes\n", false, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDialogRules rules(c.rules);
        Script(c.answers);
        EXPECT_EQ(SendVT310GprsCommand(2, 5), c.confirmed);
        EXPECT_EQ(Sent().size(), c.requests);
        // The rules log has one line per dialog shown.
        EXPECT_EQ(rules.Log().count(u'\n'), c.dialogs) << rules.Log().toStdString();
        for (const TActionRequest& request : Sent())
            EXPECT_TRUE(request.query.startsWith(QStringLiteral("action=vt_gprs_command&id=5&cmd=sleep_time&")));
    }
}

// The clock is set to Monday 8 January 2024, 00:30, so the period runs from Monday the 1st through
// Sunday the 7th. The three empty scripted replies answer the report's three requests, and the
// history request comes before the schedule request.
TEST_F(TrackerCommands, TheVisitedReportOpensForTheWeekUpToYesterday)
{
    const ScopedTestClock clock(EncodeDateTime(2024, 1, 8, 0, 30, 0));
    Script(Answers({QString(), QString(), QString()}));
    QPointer<TVisNonVisTracks> report = OpenVisitedObjectsReport(42, QStringLiteral("0888"), QStringLiteral("CA1234"));
    ASSERT_FALSE(report.isNull());
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Справка посетени/непосетени обекти CA1234"));
    EXPECT_EQ(report->userID(), 42);
    EXPECT_EQ(Named<QDateEdit>(report, "StartDate")->date(), QDate(2024, 1, 1));
    EXPECT_EQ(Named<QDateEdit>(report, "EndDate")->date(), QDate(2024, 1, 7));
    const QStringList queries = SentQueries();
    ASSERT_EQ(queries.size(), 3);
    EXPECT_TRUE(queries[0].startsWith(QStringLiteral(
        "action=ab_get_track_history&user_id=42&start=2024-01-01%2000%3A00%3A00&end=2024-01-07%2023%3A59%3A59&")))
        << queries[0].toStdString();
    EXPECT_TRUE(queries[1].startsWith(QStringLiteral("action=ab_get_schedule_objects&user=42&")));
    EXPECT_EQ(report->Report().days.size(), 7u);
    // HistoryDefaultPeriod is shared state, and after the report opens its start date reads 3
    // January.
    EXPECT_EQ(DateOf(HistoryDefaultPeriod.startDate), EncodeDate(2024, 1, 3));
    report->close();
    // close() lets the window delete itself later, and delivering the deferred deletes here lets
    // the QPointer show that it was deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(report.isNull());
}
