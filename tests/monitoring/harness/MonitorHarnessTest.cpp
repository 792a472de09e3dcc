// The monitoring harness's own parts: its command line beside the client's,
// the window table, and the screenshot hook every window opener calls.
#include "monitoring/harness/MonitorCommandLine.h"
#include "monitoring/harness/MonitorWindows.h"
#include "monitoring/harness/TestScreenshot.h"
#include "monitoring/dashboard/uEventTableForm.h"
#include "monitoring/dashboard/uProgressFrame.h"
#include "monitoring/dashboard/uTabloForm.h"

#include "app/data/UsersDataObject.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ActionResponder.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/ProfileEventBuilders.h"
#include "tests/support/lib/RecordingMonitoringHost.h"
#include "tests/support/lib/ScratchFolder.h"
#include "tests/support/lib/WaitForFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Splits on single spaces and drops empty parts, so "" gives an empty list and repeated spaces add
// nothing.
QStringList Args(const char* text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// The screenshot hook's variable for the life of the object.
class ScopedScreenshotHook {
public:
    // An empty file name leaves the variable unset, which is the "no hook" case.
    explicit ScopedScreenshotHook(const QString& file)
    {
        if (!file.isEmpty())
            qputenv(kTestScreenshotVariable, QFile::encodeName(file));
    }
    // Unsets the variable in every case, so no hook outlives the object.
    ~ScopedScreenshotHook() { qunsetenv(kTestScreenshotVariable); }
    // Copying is deleted, so only one object unsets the variable.
    ScopedScreenshotHook(const ScopedScreenshotHook&) = delete;
    ScopedScreenshotHook& operator=(const ScopedScreenshotHook&) = delete;
};

}  // namespace

TEST(MonitorCommandLine, TheHarnessTakesItsSwitchesAndLeavesTheClientsArguments)
{
    // The harness takes --window and --maps with their values, and passes the other arguments to
    // the client in their order.
    TMonitorCommandLine c;
    QString error;
    ASSERT_TRUE(ParseMonitorCommandLine(Args("-Udemo --window map --maps /srv/maps -Pdemo -D"), c, &error))
        << error.toStdString();
    EXPECT_EQ(c.window, QStringLiteral("map"));
    EXPECT_EQ(c.mapsFolder, QStringLiteral("/srv/maps"));
    EXPECT_EQ(c.clientArguments, Args("-Udemo -Pdemo -D"));

    // Reuses c: the parse resets fields left by the previous one, so the maps folder and the
    // client arguments come back empty.
    ASSERT_TRUE(ParseMonitorCommandLine(Args("--window dashboard"), c, &error)) << error.toStdString();
    EXPECT_EQ(c.window, QStringLiteral("dashboard"));
    EXPECT_TRUE(c.mapsFolder.isEmpty());
    EXPECT_TRUE(c.clientArguments.isEmpty());
    EXPECT_FALSE(c.objectId.has_value());
    EXPECT_FALSE(c.tableView);

    // --view table sets tableView, and --object takes an integer.
    ASSERT_TRUE(ParseMonitorCommandLine(Args("--window dashboard --object 17 -Udemo --view table"), c, &error))
        << error.toStdString();
    EXPECT_EQ(c.objectId, 17);
    EXPECT_TRUE(c.tableView);
    EXPECT_EQ(c.clientArguments, Args("-Udemo"));
    // Switches may come in any order. A negative id parses, and "panel" leaves tableView false.
    ASSERT_TRUE(ParseMonitorCommandLine(Args("--view panel --window dashboard --object -3"), c, &error))
        << error.toStdString();
    EXPECT_EQ(c.objectId, -3);
    EXPECT_FALSE(c.tableView);
}

TEST(MonitorCommandLine, BadCommandLinesAreRefusedWithAReason)
{
    const std::pair<const char*, const char*> bad[] = {
        {"", "--window NAME is required"},
        {"-Udemo -Pdemo", "--window NAME is required"},
        {"--window", "--window needs a value"},
        {"--window --maps x", "--window needs a value"},
        {"--window map --maps", "--maps needs a value"},
        {"--window map --window list", "--window is given twice"},
        // Anything of the harness's own form that it does not know is refused,
        // never handed to the client, which would read "--debug" as "-D".
        {"--window map --debug", "unknown option --debug"},
        {"--window=map", "unknown option --window=map"},
        {"--window map extra", "unknown argument extra"},
        {"--window dashboard --object", "--object needs a value"},
        {"--window dashboard --object 12a", "--object needs an object id, not 12a"},
        {"--window dashboard --object 1 --object 2", "--object is given twice"},
        {"--window dashboard --view list", "--view is table or panel, not list"},
        {"--window dashboard --view", "--view needs a value"},
    };
    // Each line gets a fresh command line and must be refused with exactly the listed reason.
    for (const auto& [line, reason] : bad) {
        SCOPED_TRACE(line);
        TMonitorCommandLine c;
        QString error;
        EXPECT_FALSE(ParseMonitorCommandLine(Args(line), c, &error));
        EXPECT_EQ(error, QString::fromUtf8(reason));
    }
    // The usage text opens with the program name and the required --window switch.
    EXPECT_TRUE(MonitorUsageText().startsWith(QStringLiteral("usage: halvetorn-monitor --window NAME")));
}

TEST(MonitorWindows, ANameOpensItsWindowAndAnyOtherIsNotBuiltYet)
{
    int opened = 0;
    TMonitorCommandLine seen;
    const TMonitorWindowOpeners openers{
        {QStringLiteral("plain"),
         [&](const TMonitorCommandLine& options, QString*) -> std::unique_ptr<QWidget> {
             ++opened;
             seen = options;
             return std::make_unique<QWidget>();
         }},
        {QStringLiteral("broken"),
         [](const TMonitorCommandLine&, QString* error) -> std::unique_ptr<QWidget> {
             *error = QStringLiteral("no maps in /x");
             // Fails with a reason; the opening reports it inside its message with the open-failed
             // exit code.
             return nullptr;
         }},
    };
    struct Case {
        const char* window;
        int exitCode;
        const char* message;
        bool windowMade;
    };
    // Names are matched exactly: "Plain" differs from "plain" in case and is reported as not
    // built.
    const Case cases[] = {
        {"plain", 0, "", true},
        {"broken", kMonitorOpenFailedExitCode, "the window \"broken\" could not be opened: no maps in /x", false},
        {"map", kMonitorNotBuiltExitCode, "the window \"map\" is not built yet", false},
        {"Plain", kMonitorNotBuiltExitCode, "the window \"Plain\" is not built yet", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        TMonitorCommandLine options;
        options.window = QString::fromUtf8(c.window);
        options.mapsFolder = QStringLiteral("/srv/maps");
        const TMonitorWindowOpening opening = OpenMonitorWindow(options, openers);
        EXPECT_EQ(opening.exitCode, c.exitCode);
        EXPECT_EQ(opening.message, QString::fromUtf8(c.message));
        EXPECT_EQ(opening.window != nullptr, c.windowMade);
    }
    // Only the "plain" case reached a real opener, and it received the options unchanged.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen.mapsFolder, QStringLiteral("/srv/maps"));
}

TEST(TestScreenshot, TheHookSavesTheWindowWholeAndEndsTheRunWithWhetherItCould)
{
    ScratchFolder scratch;
    QLabel window;
    // A fixed 40x30 red window, so its size and centre colour can be checked in the saved picture.
    window.setFixedSize(40, 30);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 40));
    window.setPalette(palette);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        const char* name;
        QString file;
        bool hooked;
        std::optional<int> exitCode;
    };
    // nullopt means the quit callback is not called at all. 0 means the picture was saved, and 1
    // means it could not be written.
    const Case cases[] = {
        {"no hook", QString(), false, std::nullopt},
        {"a writable file", scratch.PathOf(QStringLiteral("shot.png")), true, 0},
        {"a file in a folder that does not exist", scratch.PathOf(QStringLiteral("no/such/shot.png")), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScreenshotHook hook(c.file);
        std::optional<int> exitCode;
        // The return value says whether the hook was set; the callback receives the exit code only
        // when it was.
        EXPECT_EQ(SaveTestScreenshotAndQuit(window, [&](int code) { exitCode = code; }), c.hooked);
        EXPECT_EQ(exitCode, c.exitCode);
        // Skips the picture checks both when nothing was written and when no hook was set.
        if (c.exitCode != 0)
            continue;
        QImage picture;
        ASSERT_TRUE(picture.load(c.file, "PNG"));
        // The picture is taken at device pixels, so its size is the logical size scaled by
        // devicePixelRatio.
        EXPECT_EQ(picture.size(), QSize(40, 30) * window.devicePixelRatio());
        EXPECT_EQ(picture.pixelColor(20, 15), QColor(200, 30, 40));
        // Written whole: nothing but the picture lies beside it.
        EXPECT_EQ(QDir(scratch.Path()).entryList(QDir::Files), QStringList{QStringLiteral("shot.png")});
    }
}

namespace {

// Three objects with ids 21, 22 and 23, each with its own last speed.
std::unique_ptr<TUsersDataObject> ThreeObjects()
{
    // Index i holds object 21 + i. USR_IDind maps the id's text to the index, and UIDind maps the
    // uid to the index.
    auto cache = std::make_unique<TUsersDataObject>(3);
    for (int i = 0; i < 3; ++i) {
        const int id = 21 + i;
        cache->UI[i] = ProfileBuilder(id, QStringLiteral("35848000000000%1").arg(i))
                           .Identity(QStringLiteral("Van"), QStringLiteral("CA%1").arg(id))
                           .Build();
        // Speeds 10, 20 and 30 km/h, so each object's dial value shows which one was opened.
        cache->CE[i] = EventBuilder().Speed(10.0 * (i + 1)).Ignition(true).Build();
        cache->USR_IDind.insert(QString::number(id), i);
        cache->UIDind.insert(cache->UI[i].uid, i);
    }
    return cache;
}

}  // namespace

TEST(MonitorWindows, TheDashboardShowsTheNamedObjectOrTheFirstOfTheCache)
{
    const std::unique_ptr<TUsersDataObject> cache = ThreeObjects();
    // A cache of zero objects: with no id it gives -1 and the same error as no cache.
    const TUsersDataObject empty(0);
    struct Case {
        const char* name;
        const TUsersDataObject* cache;
        std::optional<int> id;
        int index;
        const char* error;
    };
    // The index follows the id: 23 gives 21 + 2, so index 2. A missing id gives -1 and names the
    // id.
    const Case cases[] = {
        {"no id: the first object", cache.get(), std::nullopt, 0, ""},
        {"the object of the id", cache.get(), 23, 2, ""},
        {"an id the account lacks", cache.get(), 99, -1, "the account has no object 99"},
        {"an empty cache", &empty, std::nullopt, -1, "the account has no objects"},
        {"no cache", nullptr, 21, -1, "the account has no objects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(DashboardObjectIndex(c.cache, c.id, &error), c.index);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }

    RecordingMonitoringHost host;
    host.cache = cache.get();
    TMonitorCommandLine options;
    options.window = QStringLiteral("dashboard");
    options.objectId = 22;
    QString error;
    // Builds a dashboard registered with the host and showing object 22: "Van CA22" at 10 × 2 = 20
    // km/h.
    std::unique_ptr<QWidget> window = OpenDashboardWindow(options, &error, host);
    ASSERT_TRUE(window) << error.toStdString();
    auto* tablo = qobject_cast<TTabloForm*>(window.get());
    ASSERT_NE(tablo, nullptr);
    EXPECT_EQ(host.TabloForm(), tablo);
    EXPECT_EQ(tablo->windowTitle(), QStringLiteral(" Van CA22"));
    EXPECT_EQ(tablo->State().speedValue, 20);
    EXPECT_EQ(tablo->State().speedCaption, QStringLiteral("km/h"));
    EXPECT_EQ(tablo->ShowMode(), TShowMode::smGPRS);
    EXPECT_FALSE(tablo->TableView());
    // Destroying the window unregisters it from the host.
    window.reset();
    EXPECT_EQ(host.TabloForm(), nullptr);

    // The table view is the SMS mode's.
    options.tableView = true;
    window = OpenDashboardWindow(options, &error, host);
    ASSERT_TRUE(window) << error.toStdString();
    tablo = qobject_cast<TTabloForm*>(window.get());
    EXPECT_EQ(tablo->ShowMode(), TShowMode::smSMS);
    EXPECT_TRUE(tablo->TableView());
    EXPECT_EQ(tablo->EventTableForm()->lastEvent, 22);
    EXPECT_TRUE(tablo->EventTableForm()->LoadEventTimer->isActive());
    // No server here: the load is the next test's.
    tablo->EventTableForm()->LoadEventTimer->stop();

    // An id missing from the cache gives no window and the same error that DashboardObjectIndex
    // reports.
    options.objectId = 5;
    EXPECT_EQ(OpenDashboardWindow(options, &error, host), nullptr);
    EXPECT_EQ(error, QStringLiteral("the account has no object 5"));
}

TEST(MonitorWindows, TheDashboardIsPicturedOnceItHasPaintedWithItsBarsAtRest)
{
    ScratchFolder scratch;
    const QString file = scratch.PathOf(QStringLiteral("dashboard.png"));
    ScopedScreenshotHook hook(file);
    // One object with a CAN tank three-quarters full: its bar walks there in
    // ten steps after the event is shown.
    auto cache = std::make_unique<TUsersDataObject>(1);
    // Object 31 has a 400-litre CAN tank; the event puts 300 litres in it.
    cache->UI[0] = ProfileBuilder(31, QStringLiteral("358480000000031"))
                       .Identity(QStringLiteral("Truck"), QStringLiteral("CA31"))
                       .Can(1, 400)
                       .TankFields(QStringLiteral("tnk_cb"))
                       .Build();
    cache->CE[0] = EventBuilder().Ignition(true).Can(true, 4, 1000, 300, 300).Build();
    cache->USR_IDind.insert(QStringLiteral("31"), 0);
    cache->UIDind.insert(cache->UI[0].uid, 0);
    RecordingMonitoringHost host;
    host.cache = cache.get();
    TMonitorCommandLine options;
    options.window = QStringLiteral("dashboard");
    QString error;
    std::optional<int> exitCode;
    // The quit callback receives the exit code that the screenshot hook passes when it ends the
    // run.
    std::unique_ptr<QWidget> window =
        OpenDashboardWindow(options, &error, host, [&exitCode](int code) { exitCode = code; });
    ASSERT_TRUE(window) << error.toStdString();
    window->show();
    // Waits up to ten seconds for the hook to write the picture.
    ASSERT_TRUE(WaitForFile(file, std::chrono::seconds(10)));
    EXPECT_EQ(exitCode, 0);
    const QList<TProgressFrame*> bars = window->findChildren<TProgressFrame*>();
    ASSERT_FALSE(bars.isEmpty());
    // Every bar has stopped, so the picture was taken with the bars at rest.
    for (const TProgressFrame* bar : bars)
        EXPECT_FALSE(bar->Running());
    // The picture is the window as it stays.
    QImage picture;
    ASSERT_TRUE(picture.load(file, "PNG"));
    EXPECT_EQ(picture.size(), window->size() * window->devicePixelRatio());
    // Grabs the window again in the saved picture's format, so the two images compare pixel by
    // pixel.
    const QImage now = window->grab().toImage().convertToFormat(picture.format());
    EXPECT_EQ(picture, now);
}

TEST(MonitorWindows, TheDashboardsTableViewIsPicturedOnceItsTableIsLoaded)
{
    ScratchFolder scratch;
    ScopedProcessState state{scratch};
    ScopedDialogRules rules{QByteArray()};
    // The responder serves one event-table group, so the built table has one panel.
    ActionResponder responder({{QStringLiteral("{N}Събитие\r\nВреме\t2024-05-06 10:00:00\r\n")}});
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
    ScopedProcessState::UseServer(QStringLiteral("http"), responder.Port());
    const QString file = scratch.PathOf(QStringLiteral("table.png"));
    ScopedScreenshotHook hook(file);
    const std::unique_ptr<TUsersDataObject> cache = ThreeObjects();
    RecordingMonitoringHost host;
    host.cache = cache.get();
    TMonitorCommandLine options;
    options.window = QStringLiteral("dashboard");
    // Opens object 23 straight into the table view.
    options.objectId = 23;
    options.tableView = true;
    QString error;
    std::optional<int> exitCode;
    std::unique_ptr<QWidget> window =
        OpenDashboardWindow(options, &error, host, [&exitCode](int code) { exitCode = code; });
    ASSERT_TRUE(window) << error.toStdString();
    auto* tablo = qobject_cast<TTabloForm*>(window.get());
    window->show();
    ASSERT_TRUE(WaitForFile(file, std::chrono::seconds(10)));
    EXPECT_EQ(exitCode, 0);
    // The picture was taken with the table built.
    EXPECT_EQ(tablo->EventTableForm()->Panels().size(), 1);
    const std::vector<TActionRequest> requests = responder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Action(), QStringLiteral("ab_get_event_table"));
    EXPECT_EQ(requests[0].Param(QStringLiteral("id")), QStringLiteral("23"));
    QImage picture;
    ASSERT_TRUE(picture.load(file, "PNG"));
    // The picture height is the table view's height scaled by devicePixelRatio.
    EXPECT_EQ(picture.height(), TTabloForm::kTableViewHeight * window->devicePixelRatio());
}

TEST(MonitorCommandLine, TheVisitedReportTakesItsObjectFromTheCommandLine)
{
    // --object parses for the visited report as for the dashboard, with the same refusals.
    const struct {
        const char* line;
        std::optional<int> objectId;
        const char* error;
    } cases[] = {
        {"--window visited", std::nullopt, ""},
        {"--window visited --object 42", 42, ""},
        {"--object 7 --window visited -Udemo", 7, ""},
        {"--window visited --object CA1234", std::nullopt, "--object needs an object id, not CA1234"},
        {"--window visited --object", std::nullopt, "--object needs a value"},
        {"--window visited --object 1 --object 2", std::nullopt, "--object is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TMonitorCommandLine options;
        QString error;
        const bool good = *c.error == 0;
        EXPECT_EQ(ParseMonitorCommandLine(Args(c.line), options, &error), good);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        // The object id is compared only for lines that parse.
        if (good) {
            EXPECT_EQ(options.objectId, c.objectId);
        }
    }
}
