// The monitoring harness's own parts: its command line beside the client's,
// the window table, and the screenshot hook every window opener calls.
#include "monitoring/MonitorCommandLine.h"
#include "monitoring/MonitorWindows.h"
#include "monitoring/TestScreenshot.h"

#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Splits a command line at single spaces and drops empty parts, so "" gives an empty list and no
// argument can hold a space; it builds both the input and the expected client arguments.
QStringList Args(const char* text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// The screenshot hook's variable for the life of the object.
class ScopedScreenshotHook {
public:
    // An empty file name leaves the variable unset, which is how the "no hook" case runs with no
    // hook at all.
    explicit ScopedScreenshotHook(const QString& file)
    {
        if (!file.isEmpty())
            qputenv(kTestScreenshotVariable, QFile::encodeName(file));
    }
    // Unset on every exit, so each loop case in the screenshot test starts without the variable
    // set by the case before.
    ~ScopedScreenshotHook() { qunsetenv(kTestScreenshotVariable); }
    // Not copyable, so the destructor's unset runs once per hook object.
    ScopedScreenshotHook(const ScopedScreenshotHook&) = delete;
    ScopedScreenshotHook& operator=(const ScopedScreenshotHook&) = delete;
};

}  // namespace

// The harness takes --window and --maps with their values wherever they stand and hands on
// everything else in its order: "-Udemo ... -D" leaves "-Udemo -Pdemo -D" for the client.
TEST(MonitorCommandLine, TheHarnessTakesItsSwitchesAndLeavesTheClientsArguments)
{
    TMonitorCommandLine c;
    QString error;
    ASSERT_TRUE(ParseMonitorCommandLine(Args("-Udemo --window map --maps /srv/maps -Pdemo -D"), c, &error))
        << error.toStdString();
    EXPECT_EQ(c.window, QStringLiteral("map"));
    EXPECT_EQ(c.mapsFolder, QStringLiteral("/srv/maps"));
    EXPECT_EQ(c.clientArguments, Args("-Udemo -Pdemo -D"));

    // The same object is parsed again; the empty maps folder and client arguments show that a
    // parse keeps nothing of the previous line.
    ASSERT_TRUE(ParseMonitorCommandLine(Args("--window dashboard"), c, &error)) << error.toStdString();
    EXPECT_EQ(c.window, QStringLiteral("dashboard"));
    EXPECT_TRUE(c.mapsFolder.isEmpty());
    EXPECT_TRUE(c.clientArguments.isEmpty());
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
    };
    // A fresh object per line, so one bad line's partial result cannot pass for the next one's.
    for (const auto& [line, reason] : bad) {
        SCOPED_TRACE(line);
        TMonitorCommandLine c;
        QString error;
        EXPECT_FALSE(ParseMonitorCommandLine(Args(line), c, &error));
        EXPECT_EQ(error, QString::fromUtf8(reason));
    }
    EXPECT_TRUE(MonitorUsageText().startsWith(QStringLiteral("usage: halvetorn-monitor --window NAME")));
}

TEST(MonitorWindows, ANameOpensItsWindowAndAnyOtherIsNotBuiltYet)
{
    int opened = 0;
    TMonitorCommandLine seen;
    // Two openers: "plain" counts its calls and keeps the options it got; "broken" reports an
    // error and makes no window.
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
             return nullptr;
         }},
    };
    struct Case {
        const char* window;
        int exitCode;
        const char* message;
        bool windowMade;
    };
    // Names are matched exactly, so "Plain" does not find "plain". A known window whose opener
    // fails gets its own exit code, with the opener's error inside the message.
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
    // Over all four cases only "plain" ran its opener, once, and it got the options as given, maps
    // folder included.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen.mapsFolder, QStringLiteral("/srv/maps"));
}

TEST(TestScreenshot, TheHookSavesTheWindowWholeAndEndsTheRunWithWhetherItCould)
{
    ScratchFolder scratch;
    QLabel window;
    // A fixed 40x30 window filled with one color, so the saved picture's size and any of its
    // pixels can be checked.
    window.setFixedSize(40, 30);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 40));
    window.setPalette(palette);
    window.show();
    // Waits until the window is shown on screen, so there is something drawn to save.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        const char* name;
        QString file;
        bool hooked;
        std::optional<int> exitCode;
    };
    const Case cases[] = {
        {"no hook", QString(), false, std::nullopt},
        {"a writable file", scratch.PathOf(QStringLiteral("shot.png")), true, 0},
        {"a file in a folder that does not exist", scratch.PathOf(QStringLiteral("no/such/shot.png")), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScreenshotHook hook(c.file);
        std::optional<int> exitCode;
        // The quit callback records the code instead of ending the run; the hook's return says
        // whether the variable was set at all.
        EXPECT_EQ(SaveTestScreenshotAndQuit(window, [&](int code) { exitCode = code; }), c.hooked);
        EXPECT_EQ(exitCode, c.exitCode);
        // Without a hook (no code) or when saving failed (code 1), there is no file to read back.
        if (c.exitCode != 0)
            continue;
        QImage picture;
        ASSERT_TRUE(picture.load(c.file, "PNG"));
        // The picture is in device pixels, so at a ratio of 2 it is 80x60.
        EXPECT_EQ(picture.size(), QSize(40, 30) * window.devicePixelRatio());
        EXPECT_EQ(picture.pixelColor(20, 15), QColor(200, 30, 40));
        // Written whole: nothing but the picture lies beside it.
        EXPECT_EQ(QDir(scratch.Path()).entryList(QDir::Files), QStringList{QStringLiteral("shot.png")});
    }
}

TEST(MonitorCommandLine, TheObjectOfAWindowIsAPositiveId)
{
    const struct {
        const char* line;
        int objectId;
        const char* error;
    } cases[] = {
        {"--window visited", 0, ""},
        {"--window visited --object 42", 42, ""},
        {"--object 7 --window visited -Udemo", 7, ""},
        {"--window visited --object 0", 0, "--object needs an object id, not 0"},
        {"--window visited --object -3", 0, "--object needs an object id, not -3"},
        {"--window visited --object CA1234", 0, "--object needs an object id, not CA1234"},
        {"--window visited --object", 0, "--object needs a value"},
        {"--window visited --object 1 --object 2", 0, "--object is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TMonitorCommandLine options;
        QString error;
        // An empty expected error marks a line that must parse.
        const bool good = *c.error == 0;
        EXPECT_EQ(ParseMonitorCommandLine(Args(c.line), options, &error), good);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        if (good) {
            // An absent --object leaves 0, and the switch may come before --window and among
            // client switches, as in "--object 7 --window visited -Udemo".
            EXPECT_EQ(options.objectId, c.objectId);
        }
    }
}
