// What the browser window decides without a page: the form post's split and
// body, the caption rule, the progress bar and the positions section.
#include "app/forms/uDefForm.h"
#include "monitoring/host/BrowserRules.h"
#include "platform/IniFile.h"

#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(BrowserPost, TheAddressIsSplitAtTheFirstQuestionMarkAndTheRestIsTheExactBody)
{
    // Each row names a case, gives the address as typed and the expected TPostSplit: the address
    // part, the body bytes and whether the request is a POST.
    struct Case {
        const char* name;
        QString url;
        TPostSplit expected;
    };
    // The rows fix the body rules: a question mark with nothing after it means GET; characters up
    // to 255 go as single bytes (é becomes 0xE9), higher ones as percent-encoded UTF-8 (ж becomes
    // %D0%B6), a surrogate pair as one four-byte sequence, and existing %XX escapes and plus signs
    // pass unchanged.
    const Case cases[] = {
        {"a form", QStringLiteral("http://h/a?x=1&y=2"), {QStringLiteral("http://h/a"), "x=1&y=2", true}},
        {"nothing after the mark is a GET", QStringLiteral("http://h/a?"), {QStringLiteral("http://h/a"), {}, false}},
        {"the first mark splits", QStringLiteral("http://h/a?b?c"), {QStringLiteral("http://h/a"), "b?c", true}},
        // Sent whole as a body to the whole address, such a call would post junk.
        {"no mark is a GET of the whole address", QStringLiteral("http://h/a"), {QStringLiteral("http://h/a"), {}, false}},
        {"no terminating zero byte", QStringLiteral("http://h/a?a=1&b=2"), {QStringLiteral("http://h/a"), "a=1&b=2", true}},
        {"characters up to 255 are one byte each", QStringLiteral("http://h/a?n=\u00E9\u00FF"),
         {QStringLiteral("http://h/a"), QByteArray("n=\xE9\xFF"), true}},
        {"Cyrillic goes percent-encoded as UTF-8", QStringLiteral("http://h/a?name=жк&x=1"),
         {QStringLiteral("http://h/a"), "name=%D0%B6%D0%BA&x=1", true}},
        {"a character beyond the first plane stays one character", QStringLiteral("http://h/a?e=\U0001F600"),
         {QStringLiteral("http://h/a"), "e=%F0%9F%98%80", true}},
        {"already encoded text stays as it is", QStringLiteral("http://h/a?q=%D0%B6+1"),
         {QStringLiteral("http://h/a"), "q=%D0%B6+1", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three parts are compared separately, so a failure shows which part differs under the
        // row's trace name.
        const TPostSplit split = SplitPostUrl(c.url);
        EXPECT_EQ(split.address, c.expected.address);
        EXPECT_EQ(split.body, c.expected.body);
        EXPECT_EQ(split.post, c.expected.post);
    }
}

TEST(BrowserCaption, TitlesThatStillShowAnAddressOrAnAppletReadAsLoading)
{
    // BrowserCaption returns this text in place of a title it rejects.
    const QString loading = QStringLiteral("Зареждане...");
    struct Case {
        const char* name;
        QString title;
        QString caption;
    };
    const Case cases[] = {
        {"a page's own title", QStringLiteral("Report"), QStringLiteral("Report")},
        {"an address", QStringLiteral("see http://x"), loading},
        {"an applet", QStringLiteral("Java Applet"), loading},
        {"a web site", QStringLiteral("Our Web site today"), loading},
        // The marks are matched letter case included, as pages write them.
        {"web site in lower case stays", QStringLiteral("our web site"), QStringLiteral("our web site")},
        {"HTTP:// in capitals stays", QStringLiteral("HTTP://x"), QStringLiteral("HTTP://x")},
        {"a secure address stays", QStringLiteral("https://x"), QStringLiteral("https://x")},
        {"an empty title stays empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowserCaption(c.title), c.caption);
    }
}

TEST(BrowserProgress, TheBarCountsHundredsAndShowsWhileTheLoadRuns)
{
    struct Case {
        const char* name;
        qint64 progress;
        qint64 progressMax;
        TBrowserProgress bar;
    };
    // With 100 units to a step, as these rows imply: 5000 of 10000 gives 50 of 100 and shows; 9950
    // drops the half step to 99 and still shows; 10050 and 10099 both come to 100, so the load
    // counts as done and the bar hides; 0 of 0 gives an empty, hidden bar; -1 keeps the maximum,
    // sets the position to 0 and shows.
    const Case cases[] = {
        {"half way", 5000, 10000, {100, 50, true}},
        {"done", 10000, 10000, {100, 100, false}},
        {"half a step short still shows", 9950, 10000, {100, 99, true}},
        {"within the same step counts as done", 10050, 10099, {100, 100, false}},
        {"nothing yet of nothing", 0, 0, {0, 0, false}},
        {"the engine's end mark", -1, 10000, {100, 0, true}},
        {"a percent of the engine", 37 * kProgressUnitsPerStep, 100 * kProgressUnitsPerStep, {100, 37, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowserProgress(c.progress, c.progressMax), c.bar);
    }
}

TEST(BrowserPositions, APagesWindowNameAndTheUserNameTheSectionOfItsBounds)
{
    // The name is the page's window name, a dash and the user name; an empty window name still
    // keeps the dash.
    EXPECT_EQ(BrowserPositionsName(QStringLiteral("report"), QStringLiteral("ivan")), QStringLiteral("report-ivan"));
    EXPECT_EQ(BrowserPositionsName(QString(), QStringLiteral("ivan")), QStringLiteral("-ivan"));

    // Through the base form: a browser window of "ivan" showing the page
    // window "report" takes the bounds of section "orv-report-ivan".
    ScratchFolder scratch;
    ScopedProcessState state(scratch);
    RequestContext.LoginRecord.username = QStringLiteral("ivan");
    {
        IniFile ini(WindowPositionsFileName());
        ASSERT_TRUE(ini.WriteInteger(QStringLiteral("orv-report-ivan"), QStringLiteral("top"), 40));
        ASSERT_TRUE(ini.WriteInteger(QStringLiteral("orv-report-ivan"), QStringLiteral("left"), 30));
        ASSERT_TRUE(ini.WriteInteger(QStringLiteral("orv-report-ivan"), QStringLiteral("width"), 320));
        ASSERT_TRUE(ini.WriteInteger(QStringLiteral("orv-report-ivan"), QStringLiteral("height"), 240));
    }
    QWidget window;
    window.setObjectName(QStringLiteral("browserForm"));
    TDefForm form(&window, QStringLiteral("TBrowserForm"));
    form.FormCreate();
    // Given "report-ivan", the base form reads section "orv-report-ivan", keeps that as its window
    // name and gives the window the stored 320 by 240.
    EXPECT_TRUE(form.ReadFormProperties(BrowserPositionsName(QStringLiteral("report"), QStringLiteral("ivan"))));
    EXPECT_EQ(form.wndName, QStringLiteral("orv-report-ivan"));
    EXPECT_EQ(window.size(), QSize(320, 240));
}

TEST(BrowserGrab, TheShotStartsTwoPixelsInsideAndStaysInsideThePicture)
{
    // The area starts at (2, 2) and reaches the far edges, so each side is two short: 652 by 572
    // gives 650 by 570, 3 by 3 leaves one pixel, and 2 by 2 or less leaves nothing.
    EXPECT_EQ(GrabArea(QSize(652, 572)), QRect(2, 2, 650, 570));
    EXPECT_EQ(GrabArea(QSize(3, 3)), QRect(2, 2, 1, 1));
    EXPECT_TRUE(GrabArea(QSize(2, 2)).isEmpty());
    EXPECT_TRUE(GrabArea(QSize(0, 0)).isEmpty());
}
