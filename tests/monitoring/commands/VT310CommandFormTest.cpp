/*
 * Checks the VT310 command window of a tracker and the helpers behind it. The pure helpers come
 * first: reading the five-field profile reply, turning a profile into edit values, mapping a
 * button tag to its field, value and command, building request strings, and the closing message
 * that quotes the last reply. Then come the window's fixed layout and controls. Last, the
 * TrackerServer fixture runs the window against a scripted server: Script() sets the next answers
 * and marks where Sent() begins, ScopedDialogRules answers the retry questions, and
 * RecordingProgress logs the progress window's calls.
 */
#include "monitoring/commands/uVT310CommandForm.h"

#include "monitoring/host/ServerRetry.h"
#include "monitoring/commands/TrackerProfile.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ActionResponder.h"
#include "tests/support/lib/DialogRules.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A dialog rule: the anchored pattern of the profile failure message, a tab, and then, added per
// case, the answer the rule gives ("Retry\n" or "Abort\n").
const QByteArray kProfileQuestion =
    "^Некоректно получена информация\\. Възможна загуба на връзката до сървъра\\.$\t";
// The same kind of rule for the message shown when a command could not be sent.
const QByteArray kCommandQuestion =
    "^Проблем при комуникация със сървъра\\. Командата не може да бъде изпратена\\.$\t";
// The message after the last of the ten sends shows the reply "still broken".
const QByteArray kLastReplyShown = "still broken\tOK\n";
// A good profile reply with its line end; it loads as the edits {30, 45, 5, 10, 20}.
const QString kProfileReply = QStringLiteral("5\t3\t45\t10\t20\r\n");

// Answers built from UTF-8 text, one per body, each with only its body set and so with no delay.
std::vector<TActionAnswer> Answers(std::initializer_list<const char*> bodies)
{
    std::vector<TActionAnswer> answers;
    for (const char* body : bodies)
        answers.push_back({QString::fromUtf8(body)});
    return answers;
}

// One newline-ended log line per dialog the rules answered.
int DialogCount(const ScopedDialogRules& rules)
{
    return static_cast<int>(rules.Log().count(u'\n'));
}

// The request layer pointed at a scripted server, with a recording progress window.
class TrackerServer : public ::testing::Test {
protected:
    // The body runs after the members are built, so the responder already listens on the port
    // handed to UseServer, and requests carry the "demo" login that the username check below
    // expects.
    TrackerServer()
    {
        RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"),
                                      QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), responder_.Port());
        SetGlobalProgress(&progress_);
    }

    // A window whose profile loaded from the first answer.
    TVT310CommandForm* LoadedForm(int id)
    {
        // The one profile answer makes setUserID succeed.
        Script({{kProfileReply}});
        auto* form = new TVT310CommandForm;
        form_ = form;
        EXPECT_TRUE(form->setUserID(id));
        return form;
    }

    // form_ is a QPointer, so a window that has already deleted itself leaves it null, and
    // deleting null does nothing.
    ~TrackerServer() override { delete form_.data(); }

    // New answers; Sent() then gives the requests that take them.
    void Script(std::vector<TActionAnswer> answers)
    {
        // Requests made before this call, such as the profile load, drop out of Sent().
        base_ = responder_.Requests().size();
        responder_.Script(std::move(answers));
    }
    std::vector<TActionRequest> Sent() const
    {
        std::vector<TActionRequest> all = responder_.Requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(base_), all.end()};
    }

    ScopedProcessState state_;
    ActionResponder responder_;
    RecordingProgress progress_;
    QPointer<TVT310CommandForm> form_;
    size_t base_ = 0;
};

}  // namespace

// Worked: "5\t3\r\n" loses its line end and fills the three missing values with 0, and
// "1\t2\r\n\t3" joins into three values. A bad field among tabs reads as 0, but a lone word, the
// failure reply, a web page or a control character refuses the whole reply.
TEST(TrackerProfile, ReplyIsReadIntoTheFiveFieldsOrRefused)
{
    const struct {
        const char* name;
        QString reply;
        std::optional<TTrackerProfile> expected;
    } cases[] = {
        {"the five fields in order", QStringLiteral("5\t3\t45\t10\t20"),
         TTrackerProfile{5, 3, 45, 10, 20}},
        {"line ends dropped, missing values 0", QStringLiteral("5\t3\r\n"),
         TTrackerProfile{5, 3, 0, 0, 0}},
        {"an unreadable value is 0", QStringLiteral("x\t3\t45\t10\t20"),
         TTrackerProfile{0, 3, 45, 10, 20}},
        {"a value beyond the integers is 0", QStringLiteral("99999999999\t-4\t\t7\t8"),
         TTrackerProfile{0, -4, 0, 7, 8}},
        {"values after the fifth are ignored", QStringLiteral("1\t2\t3\t4\t5\t6\t7"),
         TTrackerProfile{1, 2, 3, 4, 5}},
        {"a line break inside the reply joins its parts", QStringLiteral("1\t2\r\n\t3"),
         TTrackerProfile{1, 2, 3, 0, 0}},
        {"empty", QString(), std::nullopt},
        {"line ends only", QStringLiteral("\r\n"), std::nullopt},
        {"the failure reply", QStringLiteral("-error-"), std::nullopt},
        {"the failure reply with a line end", QStringLiteral("-error-\r\n"), std::nullopt},
        {"a web page", QStringLiteral("<html><body>\t502</body></html>"), std::nullopt},
        {"a single value, the others missing", QStringLiteral("5\r\n"),
         TTrackerProfile{5, 0, 0, 0, 0}},
        {"a single word is no profile", QStringLiteral("denied"), std::nullopt},
        {"binary bytes", QStringLiteral("5\t3\t") + QChar(0x01) + QStringLiteral("\t10\t20"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<TTrackerProfile> profile = ParseTrackerProfileReply(c.reply, &error);
        EXPECT_EQ(profile, c.expected);
        // The error is set exactly when no profile comes back.
        EXPECT_EQ(error.isEmpty(), c.expected.has_value()) << error.toStdString();
    }
}

// A profile holds sleep, interval, angle, ping-pong and timeout, in the order the profile request
// names its fields; the edits show interval, angle, sleep, ping-pong, timeout. The interval is
// stored in tens of seconds, so 3 shows as 30, and kMax times ten stays kMax instead of wrapping.
TEST(TrackerProfile, EditsShowTheIntervalInSecondsAndStayWithinTheirLimits)
{
    constexpr int kMax = 2147483647;
    const struct {
        const char* name;
        TTrackerProfile profile;
        TTrackerEdits expected;  // interval, angle, sleep, ping-pong, timeout
    } cases[] = {
        {"a stored interval of 3 shows 30 s", {5, 3, 45, 10, 20}, {30, 45, 5, 10, 20}},
        {"the largest interval does not overflow", {0, kMax, 0, 0, 0}, {kMax, 0, 0, 0, 0}},
        {"counts without limits take the whole range",
         {kMax, 0, 0, kMax, 0},
         {0, 0, kMax, kMax, 0}},
        {"angle and timeout at their limits", {0, 0, 400, 0, 999}, {0, 359, 0, 0, 360}},
        {"negative values are 0", {-1, -3, -45, -10, -20}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackerEditsFromProfile(c.profile), c.expected);
    }
}

// Tag n is button BitBtnn. The interval goes back to tens of seconds by cutting, so 35 becomes
// "3". A command with a field but no cmd (timeout) is sent, one with a cmd but no field (GPS
// reset) is not, and tags outside 1..6 give an empty command.
TEST(TrackerProfile, EachButtonSendsItsFieldValueAndCommand)
{
    const TTrackerEdits edits{35, 90, 20, 30, 15};
    const struct {
        const char* name;
        int tag;
        TTrackerCommand command;
        bool sent;
    } cases[] = {
        {"interval in tens of seconds, cut", 1, {"gprs_time", "3", "report_time"}, true},
        {"angle", 2, {"gprs_stat", "90", "angle_change"}, true},
        {"sleep", 3, {"stack_size", "20", "sleep_time"}, true},
        {"ping-pong", 4, {"gprs_confirm", "30", "heart_beat"}, true},
        {"server timeout without a command", 5, {"gprs_timeout", "15", ""}, true},
        {"GPS reset names no field", 6, {"", "", "gps_reset"}, false},
        {"no button", 0, {}, false},
        {"beyond the buttons", 7, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TTrackerCommand command = TrackerCommandFor(c.tag, edits);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(TrackerCommandIsSent(command), c.sent);
    }
    // Request strings start with "?" and keep an empty cmd= when there is no command.
    EXPECT_EQ(TrackerCommandRequest(7, TrackerCommandFor(1, edits)),
              QStringLiteral(
                  "?action=vt_update_gprs_profile&id=7&field=gprs_time&value=3&cmd=report_time"));
    EXPECT_EQ(
        TrackerCommandRequest(7, TrackerCommandFor(5, edits)),
        QStringLiteral("?action=vt_update_gprs_profile&id=7&field=gprs_timeout&value=15&cmd="));
    // The profile request lists the fields in the profile's own order.
    EXPECT_EQ(TrackerProfileRequest(7),
              QStringLiteral("?action=vt_gprs_profile&user_id=7"
                             "&fields=stack_size,gprs_time,gprs_stat,gprs_confirm,gprs_timeout"));
}

// The last reply follows the message after a blank line, with its line end dropped. Tabs and other
// control characters become blanks, and a reply over 300 characters keeps its first 300 plus
// "...", so 400 x's give 300 x's and the dots.
TEST(ServerRetry, ClosingMessageShowsTheStartOfTheLastReply)
{
    const QString text = QStringLiteral("Проблем.");
    const struct {
        const char* name;
        QString reply;
        QString expected;
    } cases[] = {
        {"a short reply", QStringLiteral("Busy\r\n"), text + QStringLiteral("\r\n\r\nBusy")},
        {"an empty reply adds nothing", QString(), text},
        {"control characters as blanks", QStringLiteral("a\tb") + QChar(0x07) + QStringLiteral("c"),
         text + QStringLiteral("\r\n\r\na b c")},
        {"a long reply is cut", QString(400, u'x'),
         text + QStringLiteral("\r\n\r\n") + QString(300, u'x') + QStringLiteral("...")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LastReplyMessage(text, c.reply), c.expected);
    }
}

TEST(VT310CommandForm, ShownItKeepsItsSizeWithEveryCaptionWhole)
{
    TVT310CommandForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Layout requests are posted events; sending them now lays the window out before sizes are
    // measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(form.size(), QSize(277, 210));
    for (QPushButton* button : form.Buttons()) {
        SCOPED_TRACE(button->text().toStdString());
        // Each button must be at least as wide as its caption's text and must lie inside the
        // window.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
        EXPECT_TRUE(form.rect().contains(button->geometry()));
    }
}

TEST(VT310CommandForm, ShowsTheButtonsEditsAndLimitsOfTheTracker)
{
    TVT310CommandForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Команди"));
    EXPECT_EQ(form.size(), QSize(277, 210));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(Named<QLabel>(form, "Panel6")->text(), QStringLiteral("Стойности"));
    EXPECT_EQ(Named<QLabel>(form, "Panel7")->text(), QStringLiteral("Изпрати команда"));
    const struct {
        QPushButton* button;
        QString caption;
        QSpinBox* edit;
        QString unit;
        int min, max, step;
    } rows[] = {
        {Named<QPushButton>(form, "BitBtn1"), QStringLiteral("Интервал за доклади"),
         Named<QSpinBox>(form, "edInterval"), QStringLiteral("секунди"), 0, 2147483647, 10},
        {Named<QPushButton>(form, "BitBtn2"), QStringLiteral("Доклад промяна на ъгъл"),
         Named<QSpinBox>(form, "edAngle"), QStringLiteral("градуса"), 0, 359, 1},
        {Named<QPushButton>(form, "BitBtn3"), QStringLiteral("Заспиване"), Named<QSpinBox>(form, "edSleep"),
         QStringLiteral("минути"), 0, 2147483647, 10},
        {Named<QPushButton>(form, "BitBtn4"), QStringLiteral("Ping-Pong"), Named<QSpinBox>(form, "edPingPong"),
         QStringLiteral("минути"), 0, 2147483647, 10},
        {Named<QPushButton>(form, "BitBtn5"), QStringLiteral("Server Timeout"), Named<QSpinBox>(form, "edTimeout"),
         QStringLiteral("минути"), 0, 360, 5},
        {Named<QPushButton>(form, "BitBtn6"), QStringLiteral("GPS Reset"), nullptr, QString(), 0, 0, 0},
    };
    // The unit labels are named Label1 to Label5 in row order, so the counter goes up before the
    // GPS Reset row, which has no edit, is skipped.
    int line = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption.toStdString());
        ++line;
        EXPECT_EQ(row.button->text(), row.caption);
        if (row.edit == nullptr)
            continue;
        EXPECT_EQ(row.edit->minimum(), row.min);
        EXPECT_EQ(row.edit->maximum(), row.max);
        EXPECT_EQ(row.edit->singleStep(), row.step);
        const auto* unit = form.findChild<QLabel*>(QStringLiteral("Label%1").arg(line));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->text(), row.unit);
    }
}

TEST_F(TrackerServer, SettingTheObjectLoadsItsProfileIntoTheEdits)
{
    // The profile is asked for once, by POST, with the user id, the fields in profile order and
    // the login's user name. Meanwhile the progress window shows with a 0..0 range and then
    // finishes.
    TVT310CommandForm* form = LoadedForm(7);
    EXPECT_EQ(form->userID(), 7);
    EXPECT_EQ(form->Edits(), (TTrackerEdits{30, 45, 5, 10, 20}));
    const std::vector<TActionRequest> requests = Sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Action(), QStringLiteral("vt_gprs_profile"));
    EXPECT_EQ(requests[0].Param(QStringLiteral("user_id")), QStringLiteral("7"));
    EXPECT_EQ(requests[0].Param(QStringLiteral("fields")),
              QStringLiteral("stack_size,gprs_time,gprs_stat,gprs_confirm,gprs_timeout"));
    EXPECT_EQ(requests[0].Param(QStringLiteral("username")), QStringLiteral("demo"));
    EXPECT_EQ(progress_.calls, (QStringList{QStringLiteral("show Взема актуалните данни... 0..0"),
                                            QStringLiteral("finish")}));
}

TEST_F(TrackerServer, ProfileIsAskedAgainOnRetryAndTheWindowGoesWhenTheUserGivesUp)
{
    // With the one answer "still broken", ten requests go out. The first nine failures ask the
    // question and get Retry; after the tenth, the closing message that quotes the reply takes its
    // OK instead of a question, ten dialogs in all.
    const struct {
        const char* name;
        std::vector<TActionAnswer> answers;
        QByteArray rules;
        bool loaded;
        size_t requests;
        int dialogs;
    } cases[] = {
        {"retry after the failure reply", Answers({"-error-", "5\t3\t45\t10\t20"}),
         kProfileQuestion + "Retry\n", true, 2, 1},
        {"abort after an empty reply", Answers({""}), kProfileQuestion + "Abort\n", false, 1, 1},
        {"a web page is no profile", Answers({"<html><body>Gateway\ttimeout</body></html>"}),
         kProfileQuestion + "Abort\n", false, 1, 1},
        {"ten sends at most, then the last reply is shown", Answers({"still broken"}),
         kLastReplyShown + kProfileQuestion + "Retry\n", false, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDialogRules rules(c.rules);
        Script(c.answers);
        // A QPointer, since a window whose profile fails to load deletes itself later.
        QPointer<TVT310CommandForm> form = new TVT310CommandForm;
        EXPECT_EQ(form->setUserID(3), c.loaded);
        EXPECT_EQ(Sent().size(), c.requests);
        EXPECT_EQ(DialogCount(rules), c.dialogs) << rules.Log().toStdString();
        if (c.loaded) {
            EXPECT_EQ(form->Edits(), (TTrackerEdits{30, 45, 5, 10, 20}));
            delete form.data();
            continue;
        }
        // Never shown, and gone once the event loop runs.
        EXPECT_FALSE(form->isVisible());
        // Runs the deferred deletes now, which removes the window the failed load scheduled for
        // deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
    }
    // The closing message of the last case.
    ScopedDialogRules rules(kLastReplyShown + kProfileQuestion + "Retry\n");
    Script(Answers({"still broken"}));
    auto* form = new TVT310CommandForm;
    // Held by form_ so that the fixture deletes it if the failed load has not already done so.
    form_ = form;
    EXPECT_FALSE(form->setUserID(3));
    const QStringList log = rules.Log().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 10);
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Error\tНекоректно получена информация.")))
        << log.last().toStdString();
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("still broken\tOK\tOK")))
        << log.last().toStdString();
}

TEST_F(TrackerServer, ButtonsSendTheirCommandWithTheEditsValues)
{
    TVT310CommandForm* form = LoadedForm(7);
    // The edit values the buttons send; 35 seconds goes out as "3".
    Named<QSpinBox>(form, "edInterval")->setValue(35);
    Named<QSpinBox>(form, "edAngle")->setValue(90);
    Named<QSpinBox>(form, "edSleep")->setValue(20);
    Named<QSpinBox>(form, "edPingPong")->setValue(30);
    Named<QSpinBox>(form, "edTimeout")->setValue(15);
    const struct {
        QPushButton* button;
        const char* field;
        const char* value;
        const char* cmd;
    } cases[] = {
        {Named<QPushButton>(form, "BitBtn1"), "gprs_time", "3", "report_time"},
        {Named<QPushButton>(form, "BitBtn2"), "gprs_stat", "90", "angle_change"},
        {Named<QPushButton>(form, "BitBtn3"), "stack_size", "20", "sleep_time"},
        {Named<QPushButton>(form, "BitBtn4"), "gprs_confirm", "30", "heart_beat"},
        {Named<QPushButton>(form, "BitBtn5"), "gprs_timeout", "15", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Each click gets a fresh answer and an empty progress log, so the checks see this click
        // alone.
        Script(Answers({"ok Done"}));
        progress_.calls.clear();
        QTest::mouseClick(c.button, Qt::LeftButton);
        const std::vector<TActionRequest> requests = Sent();
        ASSERT_EQ(requests.size(), 1u);
        const TActionRequest& sent = requests.back();
        EXPECT_EQ(sent.Action(), QStringLiteral("vt_update_gprs_profile"));
        // Other parameters follow cmd, hence the check covers the start of the query up to the
        // next "&".
        EXPECT_TRUE(
            sent.query.startsWith(QStringLiteral("action=vt_update_gprs_profile&id=7&field=") +
                                  c.field + QStringLiteral("&value=") + c.value +
                                  QStringLiteral("&cmd=") + c.cmd + QLatin1Char('&')))
            << sent.query.toStdString();
        EXPECT_EQ(progress_.calls,
                  (QStringList{QStringLiteral("show Изпращане на командата... 0..0"),
                               QStringLiteral("finish")}));
    }

    // GPS Reset and anything that is not a button send nothing.
    Script(Answers({"ok Done"}));
    // GPS Reset, another kind of control or null sends nothing and returns false.
    QTest::mouseClick(Named<QPushButton>(form, "BitBtn6"), Qt::LeftButton);
    EXPECT_FALSE(form->CommandButtonClick(Named<QPushButton>(form, "BitBtn6")));
    EXPECT_FALSE(form->CommandButtonClick(Named<QSpinBox>(form, "edInterval")));
    EXPECT_FALSE(form->CommandButtonClick(nullptr));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TrackerServer, CommandIsSentAgainUntilTheReplyHoldsDone)
{
    TVT310CommandForm* form = LoadedForm(7);
    const struct {
        const char* name;
        std::vector<TActionAnswer> answers;
        QByteArray rules;
        bool confirmed;
        size_t requests;
    } cases[] = {
        {"retry, then confirmed", Answers({"-error-", "ok Done"}), kCommandQuestion + "Retry\n",
         true, 2},
        {"the test is exact: done is no confirmation", Answers({"ok done", "Done."}),
         kCommandQuestion + "Retry\n", true, 2},
        {"abort ends the sending", Answers({"-error-"}), kCommandQuestion + "Abort\n", false, 1},
        {"ten sends at most", Answers({"still broken"}),
         kLastReplyShown + kCommandQuestion + "Retry\n", false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDialogRules rules(c.rules);
        Script(c.answers);
        EXPECT_EQ(form->CommandButtonClick(Named<QPushButton>(form, "BitBtn2")), c.confirmed);
        EXPECT_EQ(Sent().size(), c.requests);
        EXPECT_TRUE(form_);  // the command window stays
    }
}

TEST_F(TrackerServer, ClickWhileACommandIsRunningSendsNothing)
{
    TVT310CommandForm* form = LoadedForm(7);
    // The one answer is held back 300 ms, so the first click is still waiting when the hook runs.
    Script({{QStringLiteral("ok Done"), std::chrono::milliseconds(300)}});
    bool clicked = false;
    bool nested = true;
    // The request layer lets events through while it waits: a second click arrives.
    HttpWaitHook = [&] {
        if (clicked)
            return;
        clicked = true;
        nested = form->CommandButtonClick(Named<QPushButton>(form, "BitBtn3"));
    };
    EXPECT_TRUE(form->CommandButtonClick(Named<QPushButton>(form, "BitBtn2")));
    EXPECT_TRUE(clicked);
    // The nested click returns false, and only the first click's request goes out.
    EXPECT_FALSE(nested);
    EXPECT_EQ(Sent().size(), 1u);
}
