/*
 * Tests TDefForm, which a window gets to restore and store its bounds in a section of the
 * window-positions ini file and to apply a language file to its captions. Open sets the login user
 * first, because the section name is built from the window name and the user, as in
 * "orv-MainForm-A". It then gives the window default bounds, which ReadFormProperties applies when
 * no stored top is found. ReadFormProperties returns true only when stored bounds were used.
 * Saving happens on ticks of SaveSizeTimer, so the tests wait for a tick rather than for a direct
 * call.
 */
#include "app/forms/uDefForm.h"

#include "app/net/ZelkNetLib.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "platform/IniFile.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DefForm : public testing::Test {
protected:
    DefForm()
    {
        // Both process paths point into the scratch folder, which is where the positions file
        // named by WindowPositionsFileName is looked for in these tests.
        Process.SettingsStem = scratch_.PathOf(QStringLiteral("halvetorn"));
        Process.ProgramFile = scratch_.PathOf(QStringLiteral("halvetorn"));
    }

    // A window as the program makes one: named, with its behaviour attached.
    struct Window {
        QWidget widget;
        TDefForm* def;
        explicit Window(const QString& name)
        {
            widget.setObjectName(name);
            widget.resize(400, 300);
            // The class name passed here is the section a language file is read from, as the last
            // test shows with TLoginForm; FormCreate is the step that applies it.
            def = new TDefForm(&widget, QStringLiteral("TMainForm"));
            def->FormCreate();
        }
    };

    std::unique_ptr<Window> Open(const QString& user, const QString& name = QStringLiteral("MainForm"))
    {
        // The user has to be set before the window exists, since the user is part of the section
        // name the window reads and writes.
        RequestContext.LoginRecord.username = user;
        auto window = std::make_unique<Window>(name);
        // defRect is set after FormCreate and is only consulted by ReadFormProperties, which falls
        // back to it when nothing is stored: (10, 10, 700, 500) here.
        window->def->defRect = {10, 10, 700, 500};
        return window;
    }

    static QRect Bounds(const Window& w) { return QRect(w.widget.pos(), w.widget.size()); }

    static bool WaitForSave(const Window& w)
    {
        // The spy is connected before waiting, so a tick that fires during the wait is counted;
        // false means no tick came within 2 s.
        QSignalSpy tick(w.def->SaveSizeTimer, &QTimer::timeout);
        return tick.wait(2000);
    }

    QString Positions() const { return WindowPositionsFileName(); }

    ScopedProcessState state_;
    ScratchFolder scratch_;
};

}  // namespace

TEST_F(DefForm, BoundsAreKeptPerWindowAndUser)
{
    auto a = Open(QStringLiteral("A"));
    // No file exists yet, so the read reports false and the window takes defRect.
    EXPECT_FALSE(a->def->ReadFormProperties(QString()));
    EXPECT_EQ(Bounds(*a), QRect(10, 10, 700, 500));
    a->widget.move(50, 60);
    ASSERT_TRUE(WaitForSave(*a));

    IniFile ini(Positions());
    // Exactly one section was written, and its name joins the window name and the user.
    EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("orv-MainForm-A")});
    const QString section = QStringLiteral("orv-MainForm-A");
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("left"), 0), 50);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("top"), 0), 60);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("width"), 0), 700);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("height"), 0), 500);
    // The first window is destroyed before the next one is opened under another user.
    a.reset();

    // User B finds no section of its own even though A's exists, so it falls back to the defaults.
    auto b = Open(QStringLiteral("B"));
    EXPECT_FALSE(b->def->ReadFormProperties(QString()));
    EXPECT_EQ(Bounds(*b), QRect(10, 10, 700, 500));
    b.reset();

    auto again = Open(QStringLiteral("A"));
    EXPECT_TRUE(again->def->ReadFormProperties(QString()));
    EXPECT_EQ(Bounds(*again), QRect(50, 60, 700, 500));
    // Bounds are read once per window.
    again->widget.move(0, 0);
    // A second read on the same window returns false and leaves the moved position alone.
    EXPECT_FALSE(again->def->ReadFormProperties(QString()));
    EXPECT_EQ(again->widget.pos(), QPoint(0, 0));
}

TEST_F(DefForm, OnlyChangedBoundsAreWritten)
{
    auto w = Open(QStringLiteral("A"));
    w->def->ReadFormProperties(QString());
    w->widget.move(70, 80);
    ASSERT_TRUE(WaitForSave(*w));
    // With the file gone, any further write would make it reappear, which is how the next two
    // ticks are checked.
    ASSERT_TRUE(QFile::remove(Positions()));
    // A window that stays put writes nothing.
    ASSERT_TRUE(WaitForSave(*w));
    ASSERT_TRUE(WaitForSave(*w));
    EXPECT_FALSE(QFile::exists(Positions()));
    // A size change counts as a change too, and the next tick writes it.
    w->widget.resize(640, 480);
    ASSERT_TRUE(WaitForSave(*w));
    EXPECT_EQ(IniFile(Positions()).ReadInteger(QStringLiteral("orv-MainForm-A"), QStringLiteral("width"), 0),
              640);
}

TEST_F(DefForm, FailedWriteIsReportedOnceUntilTheBoundsChangeAgain)
{
    // A directory at the file's path makes every write fail.
    QDir().mkpath(Positions());  // a folder where the file should be
    QStringList reported;
    SetExceptionHandler([&](const QString& message) { reported << message; });
    auto w = Open(QStringLiteral("A"));
    w->def->ReadFormProperties(QString());
    w->widget.move(70, 80);
    // Two direct writes and a timer tick, all with the same bounds, must produce a single report.
    w->def->WriteFormProperties(QString());
    w->def->WriteFormProperties(QString());
    ASSERT_TRUE(WaitForSave(*w));
    EXPECT_EQ(reported.size(), 1);
    // New bounds allow the next failure to be reported again.
    w->widget.move(90, 80);
    w->def->WriteFormProperties(QString());
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(DefForm, StoredTopTellsWhetherBoundsWereFound)
{
    IniFile ini(Positions());
    // Only width is stored, so top is missing: the read returns false. The stored width of 500 is
    // still used, and the rest comes from defRect, giving (10, 10, 500, 500).
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("orv-MainForm-A"), QStringLiteral("width"), 500));
    auto w = Open(QStringLiteral("A"));
    EXPECT_FALSE(w->def->ReadFormProperties(QString()));
    EXPECT_EQ(Bounds(*w), QRect(10, 10, 500, 500));
}

TEST_F(DefForm, BrowserWindowsMayNameTheirOwnSection)
{
    IniFile ini(Positions());
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("orv-page1"), QStringLiteral("top"), 33));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("orv-browserForm1-A"), QStringLiteral("top"), 44));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("orv-MainForm-A"), QStringLiteral("top"), 55));
    struct Case {
        const char* window;
        const char* nam;
        int top;
    };
    // A browser window given "page1" reads "orv-page1". With an empty name it reads its usual
    // "orv-browserForm1-A". MainForm ignores the name and reads "orv-MainForm-A", giving 55.
    const Case cases[] = {
        {"browserForm1", "page1", 33},
        {"browserForm1", "", 44},
        {"MainForm", "page1", 55},  // only browser windows use the given name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window + std::string("/") + c.nam);
        auto w = Open(QStringLiteral("A"), QString::fromLatin1(c.window));
        EXPECT_TRUE(w->def->ReadFormProperties(QString::fromLatin1(c.nam)));
        EXPECT_EQ(w->widget.pos().y(), c.top);
    }
}

TEST_F(DefForm, WithoutDefaultsTheWindowIsCentred)
{
    struct Case {
        int w, h, screenW, screenH, left, top;
    };
    // Left is (screenW - w) / 2 in integer division: (1920 - 401) / 2 = 1519 / 2 = 759, and (1920
    // - 2001) / 2 = -81 / 2 = -40.
    const Case cases[] = {
        {400, 300, 1920, 1080, 760, 390},
        {401, 301, 1920, 1080, 759, 389},
        {2001, 300, 1920, 1080, -40, 390},  // halves round toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const TDefRect r = CenteredRect(c.w, c.h, c.screenW, c.screenH);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.width, c.w);
        EXPECT_EQ(r.height, c.h);
    }

    RequestContext.LoginRecord.username = QStringLiteral("A");
    // No defRect is set here, so the read centres the 400 by 300 widget on the primary screen.
    Window w(QStringLiteral("SomeForm"));  // no defaults of its own
    w.def->ReadFormProperties(QString());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(w.widget.pos(), QPoint((screen.width() - 400) / 2, (screen.height() - 300) / 2));
    EXPECT_EQ(w.widget.size(), QSize(400, 300));
}

TEST_F(DefForm, LanguageFileIsAppliedForOtherLanguagesOrWhenForced)
{
    QDir(scratch_.Path()).mkpath(QStringLiteral("lang"));
    // Keys are the form's caption and "child object name.Caption", under a section named after the
    // class passed to TDefForm.
    scratch_.Put(QStringLiteral("lang/bg.ini"), "[TLoginForm]\nCaption=Вход\nLogBtn.Caption=Влез\n");
    scratch_.Put(QStringLiteral("lang/en.ini"), "[TLoginForm]\nCaption=Login\nLogBtn.Caption=Log in\n");
    struct Case {
        const char* lang;
        bool force;
        const char* caption;
        const char* button;
    };
    // Without force, a "bg" file is not applied and the design captions stay. An "en" file is
    // applied by FormCreate. A missing file or an empty language changes nothing.
    const Case cases[] = {
        {"bg", false, "design", "design button"},
        {"bg", true, "Вход", "Влез"},
        {"en", false, "Login", "Log in"},
        {"ge", false, "design", "design button"},  // no file
        {"", false, "design", "design button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        RequestContext.LoginRecord.lang = QString::fromUtf8(c.lang);
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("LoginForm"));
        dialog.setWindowTitle(QStringLiteral("design"));
        // The button is found through its object name, LogBtn, which matches the key in the
        // language file.
        auto* button = new QPushButton(QStringLiteral("design button"), &dialog);
        button->setObjectName(QStringLiteral("LogBtn"));
        TDefForm def(&dialog, QStringLiteral("TLoginForm"));
        if (c.force)
            def.ReadFormLanguage(QString(), true);
        else
            def.FormCreate();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(button->text(), QString::fromUtf8(c.button));
    }
}
