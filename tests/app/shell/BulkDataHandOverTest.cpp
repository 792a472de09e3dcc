/*
 * Tests how a trip report request reaches a report window. It first checks the pure helpers:
 * splitting a request on bars, choosing the filter text, mapping a kind to a data type and a feed,
 * and splitting a history reply on double bars. It then drives
 * TMainForm::downloadAndPlayBulkData_Limited against a loopback HTTP server. The fixture seeds one
 * object with id 5 and uid U5, and replaces NewTripReportWindow with a factory that builds
 * FakeReport widgets. Each FakeReport writes every call into the shared FakeReportLog.
 * ScopedDialogRules answers dialogs by pattern and records them, so each case compares the
 * server's requests, the window's calls, the dialog log and the report widgets left in the work
 * area.
 */
#include "app/shell/BulkDataHandOver.h"

#include "app/data/uDataUnit.h"
#include "app/net/ZelkNetLib.h"
#include "app/shell/MainUnit.h"
#include "app/state/AppState.h"
#include "core/texts/uLabels.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QApplication>
#include <QGridLayout>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <stdexcept>

namespace {

// Turns each QStringView into an owned QString, so split results can be compared with QStringList
// expectations and joined into log text.
QStringList Texts(std::span<const QStringView> lines)
{
    QStringList texts;
    for (const QStringView line : lines)
        texts.append(line.toString());
    return texts;
}

TEST(HandOverDecisions, FilterTextRequestSplitKindsAndReplyLines)
{
    // The filter text is empty and date filtering is on only when the fourth part is exactly
    // "filtered" and no time filter is given. The "Filtered" row shows that the match is
    // case-sensitive.
    const struct {
        const char* name;
        QString userProp;
        bool timeFilter;
        QString filterText;
        bool dateFiltering;
    } filters[] = {
        {"a double click's request", QStringLiteral("GPRS_AND_PATHBOOK|a\tb|7|0|"), false,
         QStringLiteral("&wo_filter=1"), false},
        {"filtered", QStringLiteral("GPRS|a\tb|7|filtered|"), false, QString(), true},
        {"filtered with a time filter", QStringLiteral("GPRS|a\tb|7|filtered|"), true,
         QStringLiteral("&wo_filter=1"), false},
        {"the word in another letter case", QStringLiteral("GPRS|a\tb|7|Filtered|"), false,
         QStringLiteral("&wo_filter=1"), false},
    };
    for (const auto& c : filters) {
        SCOPED_TRACE(c.name);
        const THandOverFilter f = HandOverFilter(c.userProp, c.timeFilter);
        EXPECT_EQ(f.filterText, c.filterText);
        EXPECT_EQ(f.dateFiltering, c.dateFiltering);
    }

    // A request needs at least three bar-separated parts. The id is read from the third part and
    // is 0 when that part is no number, as "x7" shows, while idText keeps the text as written.
    const struct {
        const char* name;
        QString userProp;
        bool valid;
        QString kind, period, idText;
        int id;
    } requests[] = {
        {"a double click's request", QStringLiteral("GPRS_AND_PATHBOOK|2025-05-07 18:00:00\t2025-05-10 10:20:00|7|0|"),
         true, QStringLiteral("GPRS_AND_PATHBOOK"), QStringLiteral("2025-05-07 18:00:00\t2025-05-10 10:20:00"),
         QStringLiteral("7"), 7},
        {"three parts are enough", QStringLiteral("BULK_DATA1|p|12"), true, QStringLiteral("BULK_DATA1"),
         QStringLiteral("p"), QStringLiteral("12"), 12},
        {"an id that is no number", QStringLiteral("GPRS|p|x7|"), true, QStringLiteral("GPRS"), QStringLiteral("p"),
         QStringLiteral("x7"), 0},
        {"two parts", QStringLiteral("GPRS|p"), false, {}, {}, {}, 0},
        {"one part", QStringLiteral("GPRS"), false, {}, {}, {}, 0},
        {"empty", QString(), false, {}, {}, {}, 0},
    };
    for (const auto& c : requests) {
        SCOPED_TRACE(c.name);
        const std::optional<THandOverRequest> r = SplitHandOverRequest(c.userProp);
        ASSERT_EQ(r.has_value(), c.valid);
        if (!r)
            continue;
        EXPECT_EQ(r->kind, c.kind);
        EXPECT_EQ(r->period, c.period);
        EXPECT_EQ(r->idText, c.idText);
        EXPECT_EQ(r->id, c.id);
    }

    // Kind names match exactly, so "gprs" and the empty kind get neither a data type nor a feed.
    // PATHBOOK has a log feed but no data type, and BULK_DATA2 has neither.
    const struct {
        const char* kind;
        std::optional<int> dataType;
        THandOverFeed feed;
    } kinds[] = {
        {"GPRS_AND_PATHBOOK", 0, THandOverFeed::FromLog},
        {"BULK_DATA0", 0, THandOverFeed::FromData},
        {"BULK_DATA1", 1, THandOverFeed::FromLog},
        {"BULK_DATA3", 3, THandOverFeed::FromLog},
        {"GPRS", 3, THandOverFeed::FromLog},
        {"PATHBOOK", std::nullopt, THandOverFeed::FromLog},
        {"BULK_DATA2", std::nullopt, THandOverFeed::None},
        {"gprs", std::nullopt, THandOverFeed::None},
        {"", std::nullopt, THandOverFeed::None},
    };
    for (const auto& c : kinds) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(HandOverDataType(QString::fromLatin1(c.kind)), c.dataType);
        EXPECT_EQ(HandOverFeedOf(QString::fromLatin1(c.kind)), c.feed);
    }

    const struct {
        const char* name;
        QString reply;
        QStringList lines;
    } replies[] = {
        {"records and the start fuel", QStringLiteral("r1||r2||180"), {"r1", "r2", "180"}},
        {"a single bar stays in its line", QStringLiteral("a|b||c"), {"a|b", "c"}},
        {"one record", QStringLiteral("r1||180"), {"r1", "180"}},
        {"empty", QString(), {""}},
        {"bars at both ends", QStringLiteral("||a||"), {"", "a", ""}},
        {"three bars: the first two separate", QStringLiteral("a|||b"), {"a", "|b"}},
        {"four bars: an empty line", QStringLiteral("a||||b"), {"a", "", "b"}},
        {"five bars", QStringLiteral("a|||||b"), {"a", "", "|b"}},
        {"a bar at the end", QStringLiteral("a||b|"), {"a", "b|"}},
        {"only a bar", QStringLiteral("|"), {"|"}},
    };
    for (const auto& c : replies) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(SplitHistoryReply(c.reply).Lines()), c.lines);
        EXPECT_EQ(Texts(SplitHistoryReply(c.reply).Lines()), c.reply.split(QStringLiteral("||")));
    }
}

// What the hand-over did with a window that can fail on purpose.
struct FakeReportLog {
    // Every call the fake received, in order, as short texts such as "profile U5".
    QStringList calls;
    // Makes SetUserInfo throw after it has logged the call.
    bool refuseProfile = false;
    // Makes both event setters throw after they have logged their lines.
    bool refuseLines = false;
};

// The widget is parented to the work area, so Qt's parent-child ownership deletes it. The object
// name lets Reports find the windows that are still alive.
class FakeReport : public ITripReportWindow {
public:
    FakeReport(QWidget* workArea, FakeReportLog& log) : widget_(new QWidget(workArea)), log_(log)
    {
        widget_->setObjectName(QStringLiteral("FakeReport"));
    }
    QWidget* Widget() override { return widget_; }
    void SetUserInfo(const TUserInfo& profile) override
    {
        log_.calls << QStringLiteral("profile ") + profile.uid;
        // The call is logged before the throw, so a refused profile still appears in calls.
        if (log_.refuseProfile)
            throw std::runtime_error("no thermometers");
    }
    void SetDataType(int dataType) override { log_.calls << QStringLiteral("data_type %1").arg(dataType); }
    void SetInterval(TDateTime start, TDateTime end) override
    {
        // Two decimals make the numbers comparable: 45001.5 is logged as "45001.50".
        log_.calls << QStringLiteral("interval ") + QString::number(start, 'f', 2) + u' ' +
                          QString::number(end, 'f', 2);
    }
    void SetEvents_FromLog(THistoryLines lines, bool dateFiltering) override
    {
        log_.calls << QStringLiteral("log ") + Texts(lines.Lines()).join(u',') + (dateFiltering ? " dated" : " undated");
        if (log_.refuseLines)
            throw std::runtime_error("unreadable record");
    }
    void SetEvents_FromData(THistoryLines lines) override
    {
        log_.calls << QStringLiteral("data ") + Texts(lines.Lines()).join(u',');
        if (log_.refuseLines)
            throw std::runtime_error("unreadable record");
    }

private:
    QWidget* widget_;
    FakeReportLog& log_;
};

// The start and end of the period are separated by a tab, as in the request the list builds.
const QString kPeriod = QStringLiteral("2025-05-07 18:00:00\t2025-05-10 10:20:00");

// Request("GPRS", "5") gives "GPRS|<start>\t<end>|5|0|". The fourth part "0" is not "filtered", so
// the filter stays "&wo_filter=1".
QString Request(const char* kind, const QString& id)
{
    return QString::fromLatin1(kind) + u'|' + kPeriod + u'|' + id + QStringLiteral("|0|");
}

// The reports left in the work area once freed windows are gone.
QList<QWidget*> Reports(const TMainForm& form)
{
    // Windows released with deleteLater stay children until their deferred delete runs. Flushing
    // those events first means only live reports are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return form.WorkArea()->findChildren<QWidget*>(QStringLiteral("FakeReport"),
                                                   Qt::FindDirectChildrenOnly);
}

class TripReportHandOver : public testing::Test {
protected:
    void SetUp() override
    {
        // One object in the users table (id 5, uid U5), a server on a loopback port and caching
        // off, so every download goes to server_.
        RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), server_.Port());
        MainState.database_CachePath = Process.DataFolder + QStringLiteral("dbcache/");
        MainState.workWithoutCache = true;
        MemTable& users = *dm_.dbUsers;
        users.Append();
        users.FieldByName(QStringLiteral("id")).SetAsInteger(5);
        users.FieldByName(QStringLiteral("uid")).SetAsString(QStringLiteral("U5"));
        users.FieldByName(QStringLiteral("model")).SetAsString(QStringLiteral("Truck"));
        users.Post();
        // The users cache is built from the table, and then its first entry's uid is set to U5,
        // which the fake logs as "profile U5".
        dm_.doCreateUserCache();
        dm_.UsersCache->UI[0].uid = QStringLiteral("U5");

        form_ = std::make_unique<TMainForm>();
        // Stopping the start-up timer keeps the start-up steps from running during the tests.
        Named<QTimer>(*form_, "StartupTimer")->stop();
        form_->resize(900, 600);
        // Every report window the form makes is a FakeReport that logs into report_.
        form_->NewTripReportWindow = [this](QWidget* workArea) -> std::unique_ptr<ITripReportWindow> {
            return std::make_unique<FakeReport>(workArea, report_);
        };
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }

    // Queues one HTTP answer with the given body for the next request.
    void Reply(const std::string& body) { server_.Answer(TLoopbackAnswer{.body = body}); }

    // Builds one dialog log line from its kind, text, offered buttons and pressed button,
    // separated by tabs, for example "Error\t<text>\tAbort,Retry\tAbort".
    static QString Line(const char* kind, const QString& text, const char* buttons, const char* pressed)
    {
        return QString::fromLatin1(kind) + u'\t' + text + u'\t' + QString::fromLatin1(buttons) + u'\t' +
               QString::fromLatin1(pressed);
    }

    LoopbackHttpServer server_;
    ScratchFolder scratch_;
    // state_ is built from scratch_, so scratch_ must be declared first. Members are destroyed in
    // reverse order, so form_ goes before the data module and the server.
    ScopedProcessState state_{scratch_};
    TDM dm_;
    FakeReportLog report_;
    std::unique_ptr<TMainForm> form_;
};

}  // namespace

TEST_F(TripReportHandOver, ARequestWithoutItsPartsOrForAnUnknownObjectAsksNothingOfTheServer)
{
    const QString incorrect = ApplicationTexts().label_IncorrectInformationFromServer();
    const struct {
        const char* name;
        QString userProp;
        const char* buttons;
        const char* pressed;
    } cases[] = {
        {"two parts", QStringLiteral("GPRS_AND_PATHBOOK|") + kPeriod, "OK", "OK"},
        // Either answer to the missing object ends the attempt.
        {"an unknown object, abort", Request("GPRS_AND_PATHBOOK", QStringLiteral("99")), "Abort,Retry", "Abort"},
        {"an unknown object, retry", Request("GPRS_AND_PATHBOOK", QStringLiteral("99")), "Abort,Retry", "Retry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule matches the escaped message text and presses c.pressed. Any other dialog is not
        // covered by this rule.
        ScopedDialogRules rules(
            (QRegularExpression::escape(incorrect) + u'\t' + QString::fromLatin1(c.pressed)).toUtf8());
        EXPECT_EQ(form_->downloadAndPlayBulkData_Limited(c.userProp, false, 0, 0), nullptr);
        EXPECT_EQ(rules.Log(), Line("Error", incorrect, c.buttons, c.pressed) + u'\n');
    }
    // Neither the malformed request nor the unknown id 99 sends anything to the server.
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_TRUE(report_.calls.isEmpty());
    EXPECT_TRUE(Reports(*form_).isEmpty());
}

TEST_F(TripReportHandOver, AFailedDownloadThatTheUserAbandonsMakesNoWindow)
{
    // Every request gets status 500. The rule "." matches any dialog text and answers Abort.
    server_.Answer(TLoopbackAnswer{.status = 500, .body = "down"});
    ScopedDialogRules rules(QByteArray(".\tAbort\n"));
    EXPECT_EQ(form_->downloadAndPlayBulkData_Limited(Request("GPRS_AND_PATHBOOK", QStringLiteral("5")), false, 0, 0),
              nullptr);
    // Exactly one dialog was shown before the attempt ended.
    EXPECT_EQ(rules.Log().count(u'\n'), 1) << rules.Log().toStdString();
    EXPECT_TRUE(report_.calls.isEmpty());
    EXPECT_TRUE(Reports(*form_).isEmpty());
}

TEST_F(TripReportHandOver, WhatTheWindowCannotTakeIsToldAndOnlyAProfileProblemKeepsTheWindow)
{
    const TApplicationTexts& texts = ApplicationTexts();
    const struct {
        const char* name;
        std::string reply;
        const char* kind;
        bool refuseProfile, refuseLines;
        bool keepsWindow;
        QStringList calls;
        // Trailing bars in "r1||r2||180||||" yield two empty lines, but the window receives only
        // r1, r2 and 180. A reply of two lines ends with the empty-log warning and no calls. A
        // refused profile warns but keeps the window and goes on feeding it. Refused lines warn
        // and free the window. In the dialog log, "\\n" stands for a line break in the message.
        QString dialog;  // empty: none
    } cases[] = {
        {"a history", "r1||r2||180||||", "GPRS_AND_PATHBOOK", false, false, true,
         {"profile U5", "data_type 0", "log r1,r2,180 undated"}, QString()},
        {"a bulk history", "b1||b2||b3", "BULK_DATA0", false, false, true,
         {"profile U5", "data_type 0", "data b1,b2,b3"}, QString()},
        {"a kind the window has no feeding for", "r1||r2||180", "BULK_DATA2", false, false, true,
         {"profile U5"}, QString()},
        {"one record", "r1||180", "GPRS_AND_PATHBOOK", false, false, false, {},
         Line("Warning", texts.label_TheLogIsEmpty(), "OK", "OK")},
        {"a profile the window refuses", "r1||r2||180", "GPRS_AND_PATHBOOK", true, false, true,
         {"profile U5", "data_type 0", "log r1,r2,180 undated"},
         Line("Warning", texts.label_ProblemSettingUserProperties() + QStringLiteral("\\n\\nno thermometers"), "OK",
              "OK")},
        {"records the window refuses", "r1||r2||180", "GPRS", false, true, false,
         {"profile U5", "data_type 3", "log r1,r2,180 undated"},
         Line("Warning", texts.label_ProblemSettingData() + QStringLiteral("\\n\\nunreadable record"), "OK", "OK")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reply(c.reply);
        // The log is reset for each case, and the refuse flags are set from the case.
        report_ = FakeReportLog{{}, c.refuseProfile, c.refuseLines};
        ScopedDialogRules rules(QByteArray(".\tOK\n"));
        QWidget* created = nullptr;
        // Records the window as soon as it is made, even when the hand-over later frees it.
        const auto connection = QObject::connect(form_.get(), &TMainForm::TripReportWindowCreated,
                                                 [&created](QWidget* w) { created = w; });
        QWidget* handedOver = nullptr;
        bool announced = false;
        // The hand-over is announced in every case, carrying the returned window, which is nullptr
        // when the window was freed.
        const auto ended = QObject::connect(form_.get(), &TMainForm::TripReportHandedOver, [&](QWidget* w) {
            handedOver = w;
            announced = true;
        });
        QWidget* window = form_->downloadAndPlayBulkData_Limited(Request(c.kind, QStringLiteral("5")), false, 0, 0);
        QObject::disconnect(connection);
        QObject::disconnect(ended);

        EXPECT_EQ(report_.calls, c.calls);
        EXPECT_EQ(rules.Log(), c.dialog.isEmpty() ? QString() : c.dialog + u'\n');
        // Every case made a window; the ones that show nothing free it.
        ASSERT_NE(created, nullptr);
        EXPECT_TRUE(announced);
        EXPECT_EQ(handedOver, window);
        EXPECT_EQ(window != nullptr, c.keepsWindow);
        const QList<QWidget*> left = Reports(*form_);
        EXPECT_EQ(left.size(), c.keepsWindow ? 1 : 0);
        // The kept window is deleted so the next case starts with an empty work area.
        qDeleteAll(left);
    }
}

TEST_F(TripReportHandOver, TheWindowFillsTheWorkAreaWithoutABorderAndASecondOneLiesOnTop)
{
    Reply("r1||r2||180");
    ScopedDialogRules rules{QByteArray()};
    QWidget* first = form_->downloadAndPlayBulkData_Limited(Request("GPRS_AND_PATHBOOK", QStringLiteral("5")), false,
                                                            0, 0);
    // An interval given with both ends reaches the window before its lines.
    QWidget* second = form_->downloadAndPlayBulkData_Limited(Request("GPRS_AND_PATHBOOK", QStringLiteral("5")), false,
                                                             45000.25, 45001.5);
    ASSERT_TRUE(first && second);
    // The first call logged three entries. In the second call the interval, 45000.25 to 45001.5,
    // comes before the profile because both ends were given.
    EXPECT_EQ(report_.calls.mid(3), (QStringList{"interval 45000.25 45001.50", "profile U5", "data_type 0",
                                                 "log r1,r2,180 undated"}));
    // Lets pending layout and show events run before the geometry is read.
    QCoreApplication::processEvents();
    for (QWidget* w : {first, second}) {
        EXPECT_EQ(w->parentWidget(), form_->WorkArea());
        EXPECT_FALSE(w->isWindow());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->geometry(), form_->WorkArea()->rect());
    }
    const QPoint middle = form_->WorkArea()->rect().center();
    // Both windows cover the same rectangle, and the widget found at the centre is the second one,
    // so it lies on top.
    EXPECT_EQ(form_->WorkArea()->childAt(middle), second);

    // The window keeps filling the work area as the main window changes size.
    form_->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(second->geometry(), form_->WorkArea()->rect());
    EXPECT_EQ(rules.Log(), QString());
}
