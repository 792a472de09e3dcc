// The harness's browser window: its --url, and the picture of the loaded page
// the screenshot hook takes.
#include "monitoring/harness/MonitorCommandLine.h"
#include "monitoring/harness/TestScreenshot.h"
#include "monitoring/web/BrowserMonitorWindow.h"

#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Only a hang should meet this deadline, on a busy machine too.
constexpr int kPageWaitMs = 180000;

}  // namespace

TEST(BrowserHarness, TheBrowserWindowTakesItsAddressFromUrl)
{
    // The parse fills this object in place. The failing parse below reuses it, so it is reset
    // before OpenBrowserWindow is checked.
    TMonitorCommandLine c;
    QString error;
    // An argument the parser does not take as its own, here -Udemo, is kept in clientArguments
    // rather than refused.
    ASSERT_TRUE(ParseMonitorCommandLine({QStringLiteral("--window"), QStringLiteral("browser"), QStringLiteral("--url"),
                                         QStringLiteral("http://127.0.0.1:1/a?b=1"), QStringLiteral("-Udemo")},
                                        c, &error))
        << error.toStdString();
    EXPECT_EQ(c.url, QStringLiteral("http://127.0.0.1:1/a?b=1"));
    EXPECT_EQ(c.clientArguments, QStringList{QStringLiteral("-Udemo")});

    // A --url at the end of the arguments has nothing to take, so the parse fails with the message
    // checked next.
    EXPECT_FALSE(ParseMonitorCommandLine({QStringLiteral("--window"), QStringLiteral("browser"), QStringLiteral("--url")},
                                         c, &error));
    EXPECT_EQ(error, QStringLiteral("--url needs a value"));

    // A fresh object with a window but no url: opening it must fail with an error.
    c = TMonitorCommandLine();
    c.window = QStringLiteral("browser");
    EXPECT_EQ(OpenBrowserWindow(c, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("the browser window needs --url URL"));
}

TEST(BrowserHarness, TheScreenshotHookPicturesTheLoadedPage)
{
    ScratchFolder scratch;
    const QString shot = scratch.PathOf(QStringLiteral("browser.png"));
    // The hook takes its output path from this environment variable. It is set before the window
    // opens and cleared after the wait, so it does not reach later code in this process.
    qputenv(kTestScreenshotVariable, QFile::encodeName(shot));
    LoopbackHttpServer server;
    server.Answer("/green", {200, "<!DOCTYPE html><html><body style=\"background:#00ff00\"></body></html>",
                             std::chrono::milliseconds(0), "text/html"});
    TMonitorCommandLine options;
    options.window = QStringLiteral("browser");
    options.url = server.Url("/green");
    QString error;
    std::unique_ptr<QWidget> window = OpenBrowserWindow(options, &error);
    ASSERT_NE(window, nullptr) << error.toStdString();
    window->show();
    // The file appearing is the hook's one visible result, so the test waits on it rather than on
    // a load signal.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(shot); }, kPageWaitMs));
    qunsetenv(kTestScreenshotVariable);
    QImage picture;
    ASSERT_TRUE(picture.load(shot, "PNG"));
    EXPECT_EQ(picture.size(), window->size());
    // The page itself, not an empty view.
    EXPECT_EQ(picture.pixelColor(window->width() / 2, window->height() / 2), QColor(0, 255, 0));
    // Closed, the harness's window stays for the harness to delete.
    window->close();
    // Runs the deferred deletions now, before the checks below use the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window->isVisible());
}
