/*
 * Tests the visited/non-visited report window against a scripted action server. Each test scripts
 * the answers in the order the window asks for them (visits, schedule, routes), then drives the
 * window through buttons, tabs, keys and menus. It checks the requests sent, the progress calls,
 * the grids built, and the dialogs that scripted rules answer. VisitedReport creates the window
 * over a TActM with the print setup hook cleared, for user 42 over a three-day period. kVisits and
 * kSchedule are the shared answers most tests start from.
 */
#include "monitoring/visited/uVisNonVisTracks.h"

#include "app/report/ActM.h"
#include "core/routes/TrackChecker.h"
#include "monitoring/harness/MonitorWindows.h"
#include "monitoring/harness/TestScreenshot.h"
#include "monitoring/visited/VisitedObjects.h"
#include "platform/Clock.h"
#include "platform/widgets/GridPreview.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/monitoring/MenuDriver.h"
#include "tests/monitoring/ScriptedActionServer.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/ScratchFolder.h"
#include "tests/support/lib/TreePaths.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <functional>
#include <set>

namespace {

// Three tab-separated visit rows. The second has no end time and the third has no start time, and
// the third names a point absent from kSchedule.
const QString kVisits = QStringLiteral(
    "R|P\t2024-01-05 09:00:00\t2024-01-05 09:20:00\tИван\t5\n"
    "R|Q\t2024-01-05 11:00:00\t\tИван\t5\n"
    "X|Z\t\t2024-01-06 10:00:00\tИван\t0\n");
// P due on Friday and Saturday, Q on Friday, S on Sunday.
const QString kSchedule = QStringLiteral(
    "5\tR|P\t0\t0\t0\t0\t1\t1\t0\n"
    "5\tR|Q\t0\t0\t0\t0\t1\t0\t0\n"
    "6\tT|S\t0\t0\t0\t0\t0\t0\t1\n");
// The start of the message shown for a reply the window cannot read, written as an anchored
// pattern. Each case appends either "$" or the server's own text.
const QByteArray kWrongReply = "^Некоректно получена информация\\. Възможна загуба на връзката до сървъра\\.";

// The texts of a grouped grid: "group: row cells / row cells; group: ...".
QStringList GridTexts(const QTreeView* grid)
{
    const QAbstractItemModel* model = grid->model();
    QStringList groups;
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex head = model->index(g, 0);
        QStringList rows;
        for (int r = 0; r < model->rowCount(head); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(head); ++c)
                cells << model->index(r, c, head).data().toString().replace(u'\n', u'/');
            rows << cells.join(u',');
        }
        groups << head.data().toString() + QStringLiteral(": ") + rows.join(QStringLiteral(" ; "));
    }
    return groups;
}

class VisitedReport : public ScriptedActionServer {
protected:
    // The hook is cleared, and the user and period are set, before any test calls FillData.
    VisitedReport()
    {
        actm_.ShowGridPrintSetupHook = nullptr;
        form_ = new TVisNonVisTracks(&actm_);
        form_->setUserID(42);
        form_->SetPeriod(QDate(2024, 1, 5), QDate(2024, 1, 7));
    }
    // form_ is a QPointer, so a window that closed and deleted itself is not deleted twice.
    ~VisitedReport() override { delete form_.data(); }

    // Clicks the tab's centre on the bar, so the page change goes through the same path as a
    // user's click.
    void ClickTab(QWidget* page)
    {
        auto* pages = Named<QTabWidget>(form_, "PageControl");
        QTabBar* bar = pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pages->indexOf(page)).center());
    }

    TActM actm_;
    QPointer<TVisNonVisTracks> form_;
};

}  // namespace

// One click on btnShowData sends three requests in order under a single progress show. The period
// is sent as whole days, from 00:00:00 of the first to 23:59:59 of the last.
TEST_F(VisitedReport, ShowAsksForTheVisitsTheScheduleAndTheRoutesAndBuildsBothPages)
{
    Script(Answers({kVisits, kSchedule, QString()}));
    form_->show();
    QTest::mouseClick(Named<QPushButton>(form_, "btnShowData"), Qt::LeftButton);

    // All three requests carry the login as their username parameter.
    EXPECT_EQ(SentQueries().mid(0, 3).join(u'\n').count(QStringLiteral("&username=demo&")), 3);
    const std::vector<TActionRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].query.startsWith(QStringLiteral(
        "action=ab_get_track_history&user_id=42&start=2024-01-05%2000%3A00%3A00&end=2024-01-07%2023%3A59%3A59&")))
        << sent[0].query.toStdString();
    EXPECT_TRUE(sent[1].query.startsWith(QStringLiteral("action=ab_get_schedule_objects&user=42&")))
        << sent[1].query.toStdString();
    EXPECT_EQ(sent[2].Action(), QStringLiteral("ab_get_user_tracks"));
    EXPECT_EQ(sent[2].Param(QStringLiteral("user")), QStringLiteral("42"));
    // An empty routes answer still yields a track checker.
    EXPECT_NE(form_->TrackChecker(), nullptr);
    EXPECT_EQ(progress_.calls, (QStringList{QStringLiteral("show Изпращане на команда към сървъра. 0..0"),
                                            QStringLiteral("finish")}));

    // Traced from the data: P and Q are visited under R, and S under T is due but never visited.
    // By day, Friday has P and Q visited, Saturday has P due but not visited and Z in the last
    // column, and Sunday has S not visited.
    EXPECT_EQ(GridTexts(Named<QTreeView>(form_, "VisitedGrid")), (QStringList{QStringLiteral("R: P ; Q")}));
    EXPECT_EQ(GridTexts(Named<QTreeView>(form_, "NonVisitedGrid")), (QStringList{QStringLiteral("T: S")}));
    EXPECT_EQ(GridTexts(Named<QTreeView>(form_, "VisInvisGrid")), (QStringList{
                                                  QStringLiteral("Петък: 05.01.2024,P/Q,,"),
                                                  QStringLiteral("Събота: 06.01.2024,,P,Z"),
                                                  QStringLiteral("Неделя: 07.01.2024,,S,"),
                                              }));
    // The day table as printed: the day in the first column.
    const QAbstractItemModel* table = Named<QTableView>(form_, "VisInvisTable")->model();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Ден"));
    // The day column of the printable table reads day-of-month, a dash, then the weekday name.
    EXPECT_EQ(table->index(2, 0).data().toString(), QStringLiteral("7-Неделя"));
    // The debug tables as loaded.
    EXPECT_EQ(Named<QTableView>(form_, "DBGridEh1")->model()->rowCount(), 3);
    EXPECT_EQ(Named<QTableView>(form_, "DBGridEh2")->model()->rowCount(), 3);
    EXPECT_EQ(Named<QTableView>(form_, "DBGridEh2")->model()->index(2, 0).data().toString(),
              QStringLiteral("2024-01-06 10:00:00"));

    // A cell of two lines is drawn two lines high.
    ClickTab(Named<QWidget>(form_, "pgByDays"));
    const QTreeView* days = Named<QTreeView>(form_, "VisInvisGrid");
    const QModelIndex friday = days->model()->index(0, 0);
    const QModelIndex saturday = days->model()->index(1, 0);
    // Friday's visited cell holds two lines ("P/Q") while Saturday's holds none, so Friday's row
    // must be taller.
    EXPECT_GT(days->visualRect(days->model()->index(0, 1, friday)).height(),
              days->visualRect(days->model()->index(0, 1, saturday)).height());
}

// Each column must be at least as wide as its title plus two average characters. Together the
// columns reach to within 2 pixels of the viewport's right edge without passing it.
TEST_F(VisitedReport, TheDayGridShowsItsTitlesWholeAndCentresTheDatesAtTheWindowsSize)
{
    Script(Answers({kVisits, kSchedule, QString()}));
    form_->show();
    // FillData returns true when all three answers were read.
    ASSERT_TRUE(form_->FillData());
    ClickTab(Named<QWidget>(form_, "pgByDays"));
    ASSERT_EQ(form_->size(), QSize(TVisNonVisTracks::kWidth, TVisNonVisTracks::kHeight));

    const QTreeView* days = Named<QTreeView>(form_, "VisInvisGrid");
    const QHeaderView* header = days->header();
    const QFontMetrics metrics(header->font());
    int right = 0;
    for (int column = 0; column < header->count(); ++column) {
        const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(title) + 2 * metrics.averageCharWidth());
        right = header->sectionViewportPosition(column) + header->sectionSize(column);
    }
    // The columns fill the grid, none beyond it.
    EXPECT_LE(right, days->viewport()->width());
    EXPECT_GE(right, days->viewport()->width() - 2);

    const QModelIndex friday = days->model()->index(0, 0);
    // Cells of the day column are centred.
    EXPECT_EQ(days->model()->index(0, 0, friday).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignCenter));
}

// Each case first fills successfully, so the checks show that a failure also clears a report built
// earlier. requests is how many were sent before the window stopped. The last case uses one point
// title a third of kMaxReportChars long, due on all three days, which brings the report to the
// limit before any other text is counted.
TEST_F(VisitedReport, AFailedOrRefusedReplyIsToldAndLeavesEveryTableEmpty)
{
    const struct {
        const char* name;
        std::vector<TActionAnswer> answers;
        QByteArray rules;
        size_t requests;
        QString shown;  // in the message, beside the text of a wrong reply
    } cases[] = {
        {"the visits fail", Answers({QStringLiteral("-error-")}), kWrongReply + "$\tOK\n", 1, QString()},
        {"the schedule fails", Answers({kVisits, QStringLiteral("-error-\r\n")}), kWrongReply + "$\tOK\n", 2,
         QString()},
        {"the server refuses the period", Answers({QStringLiteral("Периодът е над 31 дни")}),
         kWrongReply + "\\\\n\\\\nПериодът е над 31 дни$\tOK\n", 1, QStringLiteral("Периодът е над 31 дни")},
        {"the server refuses the schedule", Answers({kVisits, QStringLiteral("Нямате права")}),
         kWrongReply + "\\\\n\\\\nНямате права$\tOK\n", 2, QStringLiteral("Нямате права")},
        {"more visits than the report takes", Answers({QStringLiteral("R|P\t2024-01-05\t\t\t1\n").repeated(kMaxVisits + 1)}),
         "^Посещенията за избрания период са повече от 100000\\. Изберете по-кратък период\\.$\tOK\n", 1,
         QString()},
        {"a longer schedule than the report takes",
         Answers({kVisits, QStringLiteral("5\tR|P\t1\n").repeated(kMaxScheduleObjects + 1)}),
         "^Графикът на обекта съдържа повече от 10000 точки и не може да бъде показан\\.$\tOK\n", 2, QString()},
        // Three days of one point due every day, whose title takes a third of the limit.
        {"a report larger than the window takes",
         Answers({kVisits, QStringLiteral("5\tR|") + QString(kMaxReportChars / 3, u'x') + QStringLiteral("\t1\t1\t1\t1\t1\t1\t1\n")}),
         "^Справката за избрания период е твърде голяма\\. Изберете по-кратък период\\.$\tOK\n", 2, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A report from before must not stay behind.
        Script(Answers({kVisits, kSchedule, QString()}));
        ASSERT_TRUE(form_->FillData());
        ScopedDialogRules rules(c.rules);
        Script(c.answers);
        EXPECT_FALSE(form_->FillData());
        EXPECT_EQ(Sent().size(), c.requests);
        // Exactly one dialog per failure, and it carries the server's text when the server gave
        // one.
        EXPECT_EQ(rules.Log().count(u'\n'), 1) << rules.Log().toStdString();
        EXPECT_TRUE(rules.Log().contains(c.shown));
        EXPECT_EQ(progress_.calls.last(), QStringLiteral("finish"));
        for (const QAbstractItemView* grid : std::initializer_list<const QAbstractItemView*>{
                 Named<QTreeView>(form_, "VisitedGrid"), Named<QTreeView>(form_, "NonVisitedGrid"),
                 Named<QTreeView>(form_, "VisInvisGrid"), Named<QTableView>(form_, "VisInvisTable"),
                 Named<QTableView>(form_, "DBGridEh1"), Named<QTableView>(form_, "DBGridEh2")}) {
            SCOPED_TRACE(grid->objectName().toStdString());
            EXPECT_EQ(grid->model()->rowCount(), 0);
        }
        EXPECT_TRUE(form_->Report().days.empty());
        EXPECT_EQ(form_->TrackChecker(), nullptr);
    }
}

// The first answer is delayed so HttpWaitHook runs while the window waits on the server. At that
// point the button is disabled, a nested FillData returns false and sends nothing, and close is
// refused.
TEST_F(VisitedReport, WhileTheServerIsAskedTheReportNeitherStartsAgainNorCloses)
{
    form_->show();
    std::vector<TActionAnswer> answers = Answers({kVisits, kSchedule, QString()});
    answers[0].delay = std::chrono::milliseconds(200);
    Script(answers);
    bool nested = true;
    bool waited = false;
    bool enabled = true;
    // The request layer lets events through while it waits.
    HttpWaitHook = [&] {
        // The hook is called on each wait, so this guard lets it act only on the first one.
        if (waited)
            return;
        waited = true;
        enabled = Named<QPushButton>(form_, "btnShowData")->isEnabled();
        nested = form_->FillData();
        form_->close();
    };
    EXPECT_TRUE(form_->FillData());
    HttpWaitHook = nullptr;
    EXPECT_TRUE(waited);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(nested);
    // Only the outer fill's three requests went out.
    EXPECT_EQ(Sent().size(), 3u);
    EXPECT_EQ(GridTexts(Named<QTreeView>(form_, "VisitedGrid")), (QStringList{QStringLiteral("R: P ; Q")}));
    // Flushes deferred deletions, so a close that had been accepted would have destroyed the
    // window by now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form_.isNull());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(Named<QPushButton>(form_, "btnShowData")->isEnabled());
}

// Save and print follow the day page, in both directions of tab change, while btnOpenExcel stays
// enabled on every page.
TEST_F(VisitedReport, SaveAndPrintWorkOnlyOnTheDayPage)
{
    form_->show();
    const struct {
        QWidget* page;
        bool enabled;
    } pages[] = {
        {Named<QWidget>(form_, "pgPeriod"), false},
        {Named<QWidget>(form_, "pgByDays"), true},
        {Named<QWidget>(form_, "pgPeriod"), false}};
    EXPECT_FALSE(Named<QPushButton>(form_, "btnSave")->isEnabled());
    EXPECT_FALSE(Named<QPushButton>(form_, "btnPrint")->isEnabled());
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page->objectName().toStdString());
        ClickTab(p.page);
        EXPECT_EQ(Named<QTabWidget>(form_, "PageControl")->currentWidget(), p.page);
        EXPECT_EQ(Named<QPushButton>(form_, "btnSave")->isEnabled(), p.enabled);
        EXPECT_EQ(Named<QPushButton>(form_, "btnPrint")->isEnabled(), p.enabled);
        EXPECT_TRUE(Named<QPushButton>(form_, "btnOpenExcel")->isEnabled());
    }
}

// The debug tab is shown only for the two logins listed, with case-sensitive matching, so "Admin"
// and an empty login hide it. Every window opens on pgPeriod.
TEST_F(VisitedReport, TheDebugPageIsOnlyForTheServicesLogins)
{
    const struct {
        const char* login;
        bool shown;
    } cases[] = {{"admin", true}, {"zelk", true}, {"demo", false}, {"Admin", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        RequestContext.LoginRecord.username = QString::fromUtf8(c.login);
        TVisNonVisTracks form(&actm_);
        auto* pages = Named<QTabWidget>(form, "PageControl");
        EXPECT_EQ(pages->isTabVisible(pages->indexOf(Named<QWidget>(form, "dbgPage"))), c.shown);
        EXPECT_EQ(pages->currentWidget(), Named<QWidget>(form, "pgPeriod"));
    }
}

// N1 is enabled only while the current row is an object row, not a group row. showObjectOnMap
// returns the object's route|point id, for example "R|Q" for the second child of R.
TEST_F(VisitedReport, ShowOnTheMapIsOfferedOnlyForAnObjectRow)
{
    Script(Answers({kVisits, kSchedule, QString()}));
    ASSERT_TRUE(form_->FillData());
    form_->show();
    QTreeView* list = Named<QTreeView>(form_, "VisitedGrid");
    EXPECT_FALSE(Named<QAction>(form_, "N1")->isEnabled());
    EXPECT_EQ(form_->showObjectOnMap(list), QString());

    const QModelIndex group = list->model()->index(0, 0);
    list->setCurrentIndex(group);
    EXPECT_FALSE(Named<QAction>(form_, "N1")->isEnabled());
    EXPECT_EQ(form_->showObjectOnMap(list), QString());

    list->setCurrentIndex(list->model()->index(1, 0, group));
    EXPECT_TRUE(Named<QAction>(form_, "N1")->isEnabled());
    EXPECT_EQ(form_->showObjectOnMap(list), QStringLiteral("R|Q"));
    // N2 belongs to the non-visited list's menu and stays disabled.
    EXPECT_FALSE(Named<QAction>(form_, "N2")->isEnabled());
    // Nothing to show it on: the menu item and a double click do nothing.
    Named<QAction>(form_, "N1")->trigger();
    // With no map to show on, both the menu item and a double click leave the window alive.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->currentIndex()).center());
    EXPECT_TRUE(form_);
}

// Saving writes HTML to the chosen .xls path. Printing opens a modal preview, and the report name
// and centre page header are read while that preview is up.
TEST_F(VisitedReport, PrintAndSaveTheDayGridUnderTheReportsNameAndPeriod)
{
    Script(Answers({kVisits, kSchedule, QString()}));
    ASSERT_TRUE(form_->FillData());
    form_->show();
    ClickTab(Named<QWidget>(form_, "pgByDays"));

    ScratchFolder scratch;
    const QString file = scratch.PathOf(QStringLiteral("days.xls"));
    actm_.ChooseSaveFile = [&](const QString&, const QString&) { return file; };
    QTest::mouseClick(Named<QPushButton>(form_, "btnSave"), Qt::LeftButton);
    const QString html = QString::fromUtf8(ScratchFolder::Contents(file).value_or(QByteArray()));
    for (const char* text : {"Ден", "Посетени извън графика", "6-Събота", "06.01.2024"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(text))) << text;

    QString reportName;
    QString header;
    // The print click blocks inside the preview's modal loop, so this callback polls on zero-delay
    // timers, up to kTurns turns, for the preview to become the active modal widget. It is a
    // std::function so the lambda can call itself.
    std::function<void(int)> whenShown = [&](int turnsLeft) {
        auto* preview = qobject_cast<TGridPreview*>(QApplication::activeModalWidget());
        if (preview == nullptr) {
            if (turnsLeft > 0)
                QTimer::singleShot(0, [&, turnsLeft] { whenShown(turnsLeft - 1); });
            return;
        }
        reportName = actm_.CurrentReportName;
        header = actm_.PrintDBGrid.pageHeader.center;
        QTest::mouseClick(preview->CloseBtn, Qt::LeftButton);
    };
    constexpr int kTurns = 1000;
    QTimer::singleShot(0, [&] { whenShown(kTurns); });
    QTest::mouseClick(Named<QPushButton>(form_, "btnPrint"), Qt::LeftButton);
    EXPECT_EQ(reportName, QStringLiteral("uVisNonVisTracks"));
    // The header puts "\r" between the title and the period, with the dates written as
    // day-month-year.
    EXPECT_EQ(header, QStringLiteral("Справка посетени/непосетени обекти\rот 05-01-2024 до 07-01-2024"));
}

// A table of every button. A row without check asserts that the button exists and is disabled.
// Otherwise before runs, the button is clicked, and check verifies the effect. Every button the
// window has must appear in a row or be Button1, which the test clicks at the end.
TEST_F(VisitedReport, EveryButtonAndListMenuOfTheReportIsReachedThroughTheWindow)
{
    form_->show();
    ScratchFolder scratch;
    const QString saved = scratch.PathOf(QStringLiteral("days.xls"));
    actm_.ChooseSaveFile = [&](const QString&, const QString&) { return saved; };
    QList<QUrl> opened;
    actm_.OpenUrl = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };
    bool previewed = false;
    const auto closePreviewWhenShown = [&previewed] {
        WhenModalShows<TGridPreview>([&previewed](TGridPreview* preview) {
            previewed = true;
            QTest::mouseClick(preview->CloseBtn, Qt::LeftButton);
        });
    };
    const struct {
        const char* button;
        QWidget* page;  // the page shown first
        std::function<void()> before;
        std::function<void()> check;  // null: there and disabled in this edition
    } rows[] = {
        {"btnShowData", Named<QWidget>(form_, "pgPeriod"), [this] { Script(Answers({kVisits, kSchedule, QString()})); },
         [this] {
             EXPECT_EQ(Sent().size(), 3u);
             EXPECT_EQ(GridTexts(Named<QTreeView>(form_, "VisitedGrid")), (QStringList{QStringLiteral("R: P ; Q")}));
         }},
        {"btnSave", Named<QWidget>(form_, "pgByDays"), nullptr,
         [&] {
             EXPECT_TRUE(QString::fromUtf8(ScratchFolder::Contents(saved).value_or(QByteArray()))
                             .contains(u"6-Събота"));
         }},
        {"btnPrint", Named<QWidget>(form_, "pgByDays"), closePreviewWhenShown, [&] { EXPECT_TRUE(previewed); }},
        {"btnOpenExcel", Named<QWidget>(form_, "pgByDays"), nullptr,
         [&] {
             // btnOpenExcel writes a file and opens its local URL. The file is removed afterwards
             // and must exist to be removed.
             ASSERT_EQ(opened.size(), 1);
             EXPECT_TRUE(QFile::remove(opened[0].toLocalFile()));
         }},
        {"BitBtn3", Named<QWidget>(form_, "pgByDays"), nullptr, nullptr},
    };
    // Button1 is named up front because it closes the window and is clicked last.
    std::set<QString> named = {QStringLiteral("Button1")};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        const QString name = QLatin1String(row.button);
        named.insert(name);
        ClickTab(row.page);
        if (!row.check) {
            auto* button = form_->findChild<QAbstractButton*>(name);
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->isEnabled());
            continue;
        }
        if (row.before)
            row.before();
        ASSERT_TRUE(ClickButton(*form_, name));
        row.check();
    }
    for (QAbstractButton* button : WindowButtons(*form_))
        EXPECT_TRUE(named.count(button->objectName()))
            << "no row for the button " << button->objectName().toStdString();

    // "Покажи върху картата" of either list, over an object row: there is no
    // map to show it on, so it asks nothing and the report stays.
    ClickTab(Named<QWidget>(form_, "pgPeriod"));
    const struct {
        QTreeView* list;
        QMenu* menu;
        const char* item;
    } menus[] = {{Named<QTreeView>(form_, "VisitedGrid"), Named<QMenu>(form_, "VisRouteMenu"), "N1"},
                 {Named<QTreeView>(form_, "NonVisitedGrid"), Named<QMenu>(form_, "NotVisRouteMenu"), "N2"}};
    for (const auto& m : menus) {
        SCOPED_TRACE(m.item);
        const QModelIndex group = m.list->model()->index(0, 0);
        m.list->expand(group);
        const QRect object = m.list->visualRect(m.list->model()->index(0, 0, group));
        // The click makes the object row current before the context menu asks for it.
        QTest::mouseClick(m.list->viewport(), Qt::LeftButton, Qt::NoModifier, object.center());
        const size_t sent = Sent().size();
        RequestContextMenu(m.list->viewport(), object.center());
        ASSERT_TRUE(m.menu->isVisible());
        ASSERT_TRUE(ChooseMenuItem(*m.menu, QLatin1String(m.item)));
        // No request is sent, since there is no map to show the object on.
        EXPECT_EQ(Sent().size(), sent);
        EXPECT_TRUE(form_->isVisible());
    }

    // "Затвори" closes and destroys the report.
    ASSERT_TRUE(ClickButton(*form_, QStringLiteral("Button1")));
    // After deferred deletes run, the QPointer is null, meaning the close destroyed the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form_.isNull());
}

// The window must be active for the Escape key sent to a child grid to close it.
TEST_F(VisitedReport, EscapeClosesAndDestroysTheWindow)
{
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_));
    QTest::keyClick(Named<QTreeView>(form_, "VisInvisGrid"), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form_.isNull());
}

// With the clock fixed, the harness opens the report for object 42, picks the period checked
// below, and fills it at once. Setting kTestScreenshotVariable makes the harness save a picture of
// the shown window and end the event loop.
TEST_F(VisitedReport, TheHarnessOpensTheReportOfTheNamedObjectAndPicturesItOnceFilled)
{
    const ScopedTestClock clock(EncodeDateTime(2024, 1, 8, 12, 0, 0));
    ScratchFolder scratch;
    const QString shot = scratch.PathOf(QStringLiteral("visited.png"));
    qputenv(kTestScreenshotVariable, QFile::encodeName(shot));
    Script(Answers({kVisits, kSchedule, QString()}));
    TMonitorCommandLine options;
    options.window = QStringLiteral("visited");
    options.objectId = 42;
    TMonitorWindowOpening opening = OpenMonitorWindow(options, MonitorWindowOpeners());
    ASSERT_NE(opening.window, nullptr) << opening.message.toStdString();
    auto* report = qobject_cast<TVisNonVisTracks*>(opening.window.get());
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->testAttribute(Qt::WA_DeleteOnClose));  // the harness owns it
    EXPECT_EQ(report->userID(), 42);
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Справка посетени/непосетени обекти 42"));
    EXPECT_EQ(Named<QDateEdit>(report, "StartDate")->date(), QDate(2024, 1, 1));
    EXPECT_EQ(Named<QDateEdit>(report, "EndDate")->date(), QDate(2024, 1, 7));
    EXPECT_EQ(Sent().size(), 3u);
    // As in the harness: the window is shown and the application runs until
    // the picture ends the run.
    report->show();
    constexpr int kStuck = 99;
    QTimer limit;
    limit.setSingleShot(true);
    // If no picture ends the run within 30 seconds, exec returns kStuck and the expectation fails
    // instead of the test hanging.
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kStuck); });
    limit.start(std::chrono::seconds(30));
    EXPECT_EQ(QApplication::exec(), 0);
    qunsetenv(kTestScreenshotVariable);
    QImage picture;
    ASSERT_TRUE(picture.load(shot, "PNG"));
    // The picture is the window's size in device pixels.
    EXPECT_EQ(picture.size(), report->size() * report->devicePixelRatio());
    // For a person to look at.
    picture.save(BinaryPath(u"visited-window.png"));

    // Without an object and without objects there is nothing to report on.
    options.objectId = std::nullopt;
    opening = OpenMonitorWindow(options, MonitorWindowOpeners());
    EXPECT_EQ(opening.window, nullptr);
    EXPECT_EQ(opening.exitCode, kMonitorOpenFailedExitCode);
    EXPECT_EQ(opening.message, QStringLiteral("the window \"visited\" could not be opened: the account has no "
                                              "objects; name one with --object ID"));
}
