/*
 * Tests the shell's start-up parts and the main window. These cover command-line parsing, the
 * per-user data folder and the copy of its settings template, the exception log, the
 * single-instance lock file, the start-up timer with its replaceable steps, dialogs shown during
 * login inside a real event loop, how a run ends, language-file hints, and the object list grid.
 * ShellPaths points the process paths and the XDG folders at a scratch folder, so constructing a
 * TMainForm writes only there. Most tests stop the StartupTimer right after construction, so
 * start-up steps run only when a test calls them. RunInEventLoop and WhenModalOpens drive nested
 * modal loops: they poll for the active modal widget and click it, as a user would.
 */
#include "app/shell/MainUnit.h"

#include "app/data/uDataUnit.h"
#include "app/forms/uAboutForm.h"
#include "app/forms/uDefForm.h"
#include "app/forms/uProgressForm.h"
#include "app/login/LoginBox.h"
#include "app/net/ZelkNetLib.h"
#include "app/shell/TestHooks.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "app/state/SingleInstance.h"
#include "core/dialogs/DialogTestHook.h"
#include "core/texts/uLabels.h"
#include "core/ui/LangForms.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/widgets/MemTableModel.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Points the process-wide paths and the user's folders at a scratch folder
// for one test.
class ShellPaths {
public:
    // state_ is a member, so it is constructed before this body runs. The XDG runtime folder gets
    // mode 0700, the owner-only mode that the XDG base directory rules expect.
    explicit ShellPaths(const ScratchFolder& scratch)
    {
        QDir(scratch.Path()).mkpath(QStringLiteral("program"));
        QDir(scratch.Path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(scratch.PathOf(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The program file sits in "program", so a template placed at program/halvetorn.ini lies
        // next to it.
        Process.ProgramFile = scratch.PathOf(QStringLiteral("program/halvetorn"));
        qputenv("XDG_DATA_HOME", scratch.PathOf(QStringLiteral("data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", scratch.PathOf(QStringLiteral("runtime")).toUtf8());
    }
    ~ShellPaths()
    {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    ScopedProcessState state_;
};

// A missing file reads as an empty string, so "no file" and "an empty file" compare alike.
QString ReadText(const QString& path)
{
    return QString::fromUtf8(ScratchFolder::Contents(path).value_or(QByteArray()));
}

}  // namespace

TEST(ReadParams, ArgumentsAreTestedUpperCasedAndTakenAsTyped)
{
    // Flags are matched without regard to case, but their values are kept as typed. "-D" anywhere
    // in an argument, as in "x-Dy", sets skipUpdater unless the argument is a "-U" one. The last
    // "-U" wins, and a bare "-U" gives an empty user rather than none. Arguments that are not
    // recognised keep their order.
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    const std::optional<QString> none;
    struct Case {
        QStringList args;
        std::optional<QString> user;
        std::optional<QString> password;
        bool skip;
        QStringList unknown;
    };
    const Case cases[] = {
        {{u("-Uadmin"), u("-PSecret")}, u("admin"), u("Secret"), false, {}},
        {{u("-uIvan"), u("-pпарола")}, u("Ivan"), u("парола"), false, {}},
        {{u("-d")}, none, none, true, {}},
        {{u("x-Dy")}, none, none, true, {}},
        // "-U" comes before "-D": a user name holding "-d" is a user name.
        {{u("-Ua-d")}, u("a-d"), none, false, {}},
        {{u("-Ufirst"), u("-Usecond")}, u("second"), none, false, {}},
        {{u("-U")}, QString(), none, false, {}},
        // The updater's own "-n" is not known here.
        {{u("-n"), u("-D")}, none, none, true, {u("-n")}},
        // Qt's own options are the program's unknown arguments too.
        {{u("a"), u("-style"), u("b")}, none, none, false, {u("a"), u("-style"), u("b")}},
        {{}, none, none, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const TCommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.user, c.user);
        EXPECT_EQ(line.password, c.password);
        EXPECT_EQ(line.skipUpdater, c.skip);
        EXPECT_EQ(line.unknown, c.unknown);
    }
    // Unknown arguments are joined with ", " inside quotes. An empty list gives no warning text at
    // all.
    EXPECT_EQ(UnknownParameterWarning({QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("Unknown parameter found \"a, b\""));
    EXPECT_EQ(UnknownParameterWarning({}), QString());
}

TEST(DataFolder, FirstStartCopiesTheTemplateOnlyWhenItExists)
{
    ScratchFolder scratch;
    const QString program = scratch.PathOf(QStringLiteral("halvetorn"));
    const QString home = scratch.PathOf(QStringLiteral("share"));

    // Without a template: the folders and nothing else, and no error.
    TDataFolderSetup setup = PrepareDataFolder(home, program);
    EXPECT_TRUE(setup.created);
    EXPECT_EQ(setup.dataFolder, home + QStringLiteral("/Halvetorn/"));
    EXPECT_EQ(setup.offlineFolder, home + QStringLiteral("/Halvetorn/offline_content/"));
    EXPECT_EQ(setup.settingsStem, home + QStringLiteral("/Halvetorn/halvetorn"));
    EXPECT_TRUE(setup.copyError.isEmpty());
    EXPECT_FALSE(QFile::exists(setup.settingsStem + QStringLiteral(".ini")));
    // Both folders are made for the owner alone, with mode 0700.
    EXPECT_EQ(ScratchFolder::ModeOf(setup.dataFolder), 0700u);
    EXPECT_EQ(ScratchFolder::ModeOf(setup.offlineFolder), 0700u);

    // With one: copied, for the user alone.
    scratch.Put(QStringLiteral("halvetorn.ini"), "[setup]\nlanguage=bg\n");
    setup = PrepareDataFolder(home, program);
    const QString settings = setup.settingsStem + QStringLiteral(".ini");
    EXPECT_EQ(ScratchFolder::Contents(settings), QByteArray("[setup]\nlanguage=bg\n"));
    EXPECT_EQ(ScratchFolder::ModeOf(settings), 0600u);

    // An existing settings file is never replaced.
    scratch.Put(QStringLiteral("halvetorn.ini"), "[setup]\nlanguage=en\n");
    PrepareDataFolder(home, program);
    EXPECT_EQ(ScratchFolder::Contents(settings), QByteArray("[setup]\nlanguage=bg\n"));
}

TEST(DataFolder, UnmakeableFolderFallsBackToTheProgramFolderWithItsOwnOfflineFolder)
{
    ScratchFolder scratch;
    scratch.Put(QStringLiteral("halvetorn.ini"), "[setup]\n");
    // A plain file named "share" makes creating share/Halvetorn fail.
    const QString blocker = scratch.Put(QStringLiteral("share"), "a file where a folder should be");
    const QString program = scratch.PathOf(QStringLiteral("halvetorn"));

    const TDataFolderSetup setup = PrepareDataFolder(blocker, program);
    EXPECT_FALSE(setup.created);
    EXPECT_EQ(setup.failedFolder, blocker + QStringLiteral("/Halvetorn/"));
    EXPECT_EQ(setup.dataFolder, scratch.Path() + QLatin1Char('/'));
    EXPECT_EQ(setup.offlineFolder, scratch.Path() + QStringLiteral("/offline_content/"));
    EXPECT_TRUE(QFileInfo(setup.offlineFolder).isDir());
    EXPECT_EQ(setup.settingsStem, scratch.Path() + QStringLiteral("/halvetorn"));
    EXPECT_TRUE(setup.copyError.isEmpty());
}

TEST(DataFolder, FailedTemplateCopyIsReportedNotThrown)
{
    ScratchFolder scratch;
    // A template that cannot be read: a folder under the template's name.
    QDir(scratch.Path()).mkpath(QStringLiteral("halvetorn.ini"));
    const TDataFolderSetup setup = PrepareDataFolder(scratch.PathOf(QStringLiteral("share")),
                                                     scratch.PathOf(QStringLiteral("halvetorn")));
    EXPECT_TRUE(setup.created);
    EXPECT_TRUE(setup.copyError.contains(QStringLiteral("halvetorn.ini"))) << setup.copyError.toStdString();
    EXPECT_FALSE(QFile::exists(setup.settingsStem + QStringLiteral(".ini")));
}

TEST(ExceptionLog, LinesAreAppendedAndTheNextStartDeletesThePreviousRunsLogs)
{
    ScratchFolder scratch;
    ScopedProcessState state;
    Process.SettingsStem = scratch.PathOf(QStringLiteral("halvetorn"));
    // A fixed clock makes each log line start with "02.07.2015 14:05:09".
    ScopedTestClock clock(EncodeDateTime(2015, 7, 2, 14, 5, 9));

    // A thrown std::exception is logged with its what() text, and any other thrown value as
    // "unknown exception". Both calls return false, while a call that returns normally passes its
    // result on.
    EXPECT_FALSE(DeliverCatchingExceptions([]() -> bool { throw std::runtime_error("Access violation"); }));
    EXPECT_FALSE(DeliverCatchingExceptions([]() -> bool { throw 42; }));
    EXPECT_TRUE(DeliverCatchingExceptions([] { return true; }));
    const QString err = Process.SettingsStem + QStringLiteral(".err");
    EXPECT_EQ(ReadText(err), QStringLiteral("02.07.2015 14:05:09=>Access violation\n"
                                            "02.07.2015 14:05:09=>unknown exception\n"));
    // The exception log is readable by its owner alone.
    EXPECT_EQ(ScratchFolder::ModeOf(err), 0600u);

    scratch.Put(QStringLiteral("halvetorn.log"), "x");
    scratch.Put(QStringLiteral("halvetorn.autodl.log"), "x");
    scratch.Put(QStringLiteral("halvetorn.ini"), "x");
    // The previous run's .log and .autodl.log files are deleted, and the settings file stays.
    DeletePreviousRunLogs(Process.SettingsStem);
    EXPECT_EQ(scratch.Entries(), QStringList{QStringLiteral("halvetorn.ini")});
}

TEST(SingleInstance, LockIsHeldUntilTheHoldingProcessEnds)
{
    ScratchFolder scratch;
    const QByteArray path = QFile::encodeName(scratch.PathOf(QStringLiteral("halvetorn.instance.lock")));
    // A forked child tries the lock and says by its exit code whether it got it.
    const auto childGets = [&path](bool keep) {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(AcquireInstanceLockFile(path, keep) ? 0 : 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // True only when the child ran to its end and exited with 0, meaning it acquired the lock.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };

    // A probe without keeping leaves the lock free.
    EXPECT_TRUE(AcquireInstanceLockFile(path, false));
    EXPECT_TRUE(AcquireInstanceLockFile(path, false));
    // A child that kept it released it when it ended.
    EXPECT_TRUE(childGets(true));
    ASSERT_TRUE(AcquireInstanceLockFile(path, true));
    // Now a second process is told that the first one runs; so is this
    // process itself: the lock file answers a probe alike whoever keeps it.
    EXPECT_FALSE(childGets(false));
    EXPECT_FALSE(AcquireInstanceLockFile(path, false));
}

TEST(MainForm, CreationPreparesTheRunAndTheStartUpTimerShowsTheWindow)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    scratch.Put(QStringLiteral("program/halvetorn.ini"), "[webserver]\nremote_server=x\n");
    const QString data = scratch.PathOf(QStringLiteral("data/Halvetorn/"));
    QDir().mkpath(data);
    {
        QFile old(data + QStringLiteral("halvetorn.err"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("01.01.2015 00:00:00=>previous run\n");
    }
    // debug is set before construction, and the checks below expect it to be still on afterwards.
    MainState.log_options.debug = true;

    TMainForm form;
    EXPECT_EQ(Process.DataFolder, data);
    EXPECT_EQ(Process.OfflineFolder, data + QStringLiteral("offline_content/"));
    EXPECT_EQ(Process.SettingsStem, data + QStringLiteral("halvetorn"));
    EXPECT_EQ(ReadText(Process.SettingsStem + QStringLiteral(".ini")),
              QStringLiteral("[webserver]\nremote_server=x\n"));
    EXPECT_FALSE(QFile::exists(Process.SettingsStem + QStringLiteral(".err")));
    EXPECT_TRUE(Process.SingleInstanceOwned);
    // The form holds the single-instance lock, so a further probe fails.
    EXPECT_FALSE(AcquireSingleInstanceMutex(QStringLiteral("halvetorn"), false));
    ASSERT_NE(ProgressForm, nullptr);
    EXPECT_FALSE(ProgressForm->isVisible());

    const TLogOptions& log = MainState.log_options;
    EXPECT_TRUE(log.modem && log.exceptions && log.gprs && log.debug);
    EXPECT_FALSE(log.services || log.socket || log.web);
    // The window's base form, its child.
    const TDefForm& base = *Named<TDefForm>(form, "");
    EXPECT_EQ(base.defRect.left, 10);
    EXPECT_EQ(base.defRect.width, 700);
    EXPECT_EQ(base.defRect.height, 500);

    // The installed handler writes this run's log.
    HandleUncaughtException(QStringLiteral("boom"));
    EXPECT_TRUE(ReadText(Process.SettingsStem + QStringLiteral(".err"))
                    .endsWith(QStringLiteral("=>boom\n")));

    EXPECT_FALSE(form.isVisible());
    // A single shot of 100 ms, so the start-up runs once, after the window's creation has
    // returned.
    EXPECT_TRUE(Named<QTimer>(form, "StartupTimer")->isSingleShot());
    EXPECT_EQ(Named<QTimer>(form, "StartupTimer")->interval(), 100);
    // The timer runs the start-up steps once; here only the last one is real.
    int runs = 0;
    // A default TStartupSteps replaces the real steps, so only the two lambdas set below do
    // anything.
    form.StartupSteps = TStartupSteps{};
    form.StartupSteps.readParams = [&runs] { ++runs; };
    form.StartupSteps.showMainWindow = [&form] { form.show(); };
    QSignalSpy fired(Named<QTimer>(form, "StartupTimer"), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(2000));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(runs, 1);
    // After firing once, the single-shot timer is no longer active.
    EXPECT_FALSE(Named<QTimer>(form, "StartupTimer")->isActive());
}

TEST(MainForm, StartUpCleansTheReplyCacheAfterTheSettingsAndShortensTheAlarmsFile)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    TMainForm form;
    Named<QTimer>(form, "StartupTimer")->stop();
    const TDateTime now = EncodeDateTime(2025, 5, 10, 12, 0, 0, 0);
    const ScopedTestClock clock(now);

    form.StartupSteps.readAdvancedIni();  // the cache folder and a keep time of 3 days
    const QString server = MainState.database_CachePath + QStringLiteral("SRV/");
    ASSERT_TRUE(QDir().mkpath(server));
    // Makes an empty cache file whose modification time lies hoursOld hours before the test
    // clock's now.
    const auto cacheFile = [&](const QString& name, double hoursOld) {
        const QString path = server + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.setFileTime(DateTimeToQDateTime(now - hoursOld / 24.0),
                                     QFileDevice::FileModificationTime));
        return path;
    };
    // The cut-off is the 3-day keep time, which is 72 hours. The 73-hour file is removed and the
    // 71-hour file stays.
    const QString old = cacheFile(QStringLiteral("OLD"), 73);
    const QString fresh = cacheFile(QStringLiteral("FRESH"), 71);
    form.StartupSteps.clearReplyCache();
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(fresh));

    QByteArray alarms;
    // 520 lines are trimmed to the last 500, so the file now starts at "alarm 21".
    for (int i = 1; i <= 520; ++i)
        alarms += "alarm " + QByteArray::number(i) + "\n";
    MainState.alarms_file = scratch.Put(QStringLiteral("alarms.txt"), alarms);
    form.StartupSteps.trimAlarmsFile();
    EXPECT_EQ(ScratchFolder::Contents(MainState.alarms_file), alarms.mid(alarms.indexOf("alarm 21\n")));
    // None is named in this edition: nothing is made.
    MainState.alarms_file.clear();
    form.StartupSteps.trimAlarmsFile();
    EXPECT_EQ(ReadText(Process.SettingsStem + QStringLiteral(".err")), QString());
}

TEST(MainForm, FailedSettingsCopyGoesToThisRunsExceptionLog)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    // A folder under the template's name makes the copy fail during construction. The failure
    // becomes exactly one line in this run's error log.
    QDir(scratch.Path()).mkpath(QStringLiteral("program/halvetorn.ini"));
    TMainForm form;
    Named<QTimer>(form, "StartupTimer")->stop();
    const QString err = ReadText(Process.SettingsStem + QStringLiteral(".err"));
    EXPECT_TRUE(err.contains(QStringLiteral("=>Cannot copy the settings file"))) << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1);
}

TEST(MainForm, ReadParamsFillsTheLoginFieldsAndWarnsOnceAboutTheRest)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    ScopedDialogRules rules("^Unknown parameter found\tOK\n");
    TMainForm form;
    Named<QTimer>(form, "StartupTimer")->stop();

    // "-n" is unknown here and "-d" skips the updater. One warning lists "-n" and "extra" in the
    // order given.
    Process.ProgramArguments = {QStringLiteral("-Uadmin"), QStringLiteral("-PTaen"),
                                QStringLiteral("-n"), QStringLiteral("-d"),
                                QStringLiteral("extra")};
    form.ReadParams();

    EXPECT_EQ(Process.CmdLineUser, QStringLiteral("admin"));
    EXPECT_EQ(Process.CmdLinePassword, QStringLiteral("Taen"));
    EXPECT_TRUE(Process.SkipUpdater);
    EXPECT_EQ(rules.Log(), QStringLiteral("Warning\tUnknown parameter found \"-n, extra\"\tOK\tOK\n"));
}

namespace {

// The exit codes a scenario's run ends with.
constexpr int kScenarioDone = 41;
// Both codes differ from 0 and from kStartupFailedExitCode, so a run that a scenario ended itself
// can be told apart from the scenario returning or timing out.
constexpr int kScenarioStuck = 42;
// A scenario that has not ended by then is stuck in a window nobody answers.
constexpr int kScenarioLimitMs = 120000;

// How the run of a scenario ended.
struct TScenarioEnd {
    // Stays -1 until exec has returned.
    int exitCode = -1;
    // Times the application was asked to quit on its own, as Qt does when the
    // last window closes.
    int quitRequests = 0;
};

// Counts the quit requests that reach the application.
class TQuitWatch : public QObject {
public:
    // Filters every event sent to the application object, for as long as this watcher lives.
    TQuitWatch() { qApp->installEventFilter(this); }
    int requests = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            ++requests;
        // Returning false lets the quit request go on as usual; it is only counted.
        return false;
    }
};

// Runs `scenario` inside the application's event loop, as the program runs;
// the run ends with kScenarioDone once the scenario has returned.
TScenarioEnd RunInEventLoop(const std::function<void()>& scenario)
{
    TQuitWatch watch;
    // The zero-time shot runs the scenario once exec has started, so modal dialogs opened by the
    // scenario nest inside the real loop.
    QTimer::singleShot(0, [scenario] {
        scenario();
        // Queued behind whatever the scenario posted: a quit it asked for
        // arrives first.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(kScenarioDone); }, Qt::QueuedConnection);
    });
    // If no window is answered within kScenarioLimitMs, the run ends with kScenarioStuck instead
    // of hanging the test.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kScenarioStuck); });
    limit.start(kScenarioLimitMs);
    TScenarioEnd end;
    end.exitCode = QApplication::exec();
    end.quitRequests = watch.requests;
    // A scenario that ended the run itself leaves the queued end behind.
    QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
    return end;
}

// Calls `act` with the modal window as soon as one that `wanted` accepts is
// open, polling on a timer of its own.
void WhenModalOpens(const std::function<bool(QWidget*)>& wanted, const std::function<void(QWidget*)>& act)
{
    // The timer has no parent and deletes itself with deleteLater once it has acted. Its timeouts
    // also fire inside nested modal loops, which is what lets it answer a dialog that blocks the
    // scenario.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, wanted, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // The modal widget can exist before it is shown, so polling goes on until it is both
        // visible and accepted.
        if (!modal || !modal->isVisible() || !wanted(modal))
            return;
        // The timer is stopped before act runs, since act may block in a nested loop while further
        // timeouts would arrive.
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

bool IsMessageBox(QWidget* modal)
{
    return qobject_cast<QMessageBox*>(modal) != nullptr;
}

// Presses `button` of the open message box while no window is active, as on a
// desktop where nothing took the focus; notes the box's text.
std::function<void(QWidget*)> AnswerBox(QMessageBox::StandardButton button, QStringList& events)
{
    return [button, &events](QWidget* modal) {
        auto* box = static_cast<QMessageBox*>(modal);
        events << QStringLiteral("box: ") + box->text();
        // Clearing the active window reproduces a desktop where nothing has the focus before the
        // button is clicked.
        QApplication::setActiveWindow(nullptr);
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    };
}

}  // namespace

TEST(MainForm, AMessageBoxOverTheLoginDialogLeavesTheUserInTheDialog)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    // Real boxes, answered by clicks.
    qunsetenv(kTestDialogsVariable);
    DemoServer demo;
    ASSERT_TRUE(demo.Start());
    // Answers every login with 404: no connection to the server.
    LoopbackHttpServer unreachable;
    // Created, never shown: hidden as during the start-up.
    TMainForm form;
    Named<QTimer>(form, "StartupTimer")->stop();

    const TApplicationTexts& texts = ApplicationTexts();
    const struct {
        const char* what;
        QString url;
        const char* password;
        QString box;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"no password typed", demo.Address() + QStringLiteral("/cgi-bin/s.cgi"), "",
         texts.label_PleaseEnterPassword(), QMessageBox::Ok},
        {"wrong password", demo.Address() + QStringLiteral("/cgi-bin/s.cgi"), "wrong",
         texts.label_WrongUsernameOrPassword(), QMessageBox::Ok},
        {"no connection, abort", unreachable.Url("/cgi-bin/s.cgi"), "demo",
         texts.label_NoConnectionToTheServer(), QMessageBox::Abort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RequestContext.MyProxy.remote_url = c.url;
        Process.CmdLineUser = QStringLiteral("demo");
        Process.CmdLinePassword = QString::fromUtf8(c.password);
        QStringList events;
        QWidget* boxParent = nullptr;
        QWidget* loginDialog = nullptr;

        // The login dialog's loop opens first. Clicking LogBtn opens a box inside it, which the
        // inner poll answers. The click returns only after that box has closed. The queued shot
        // then records whether the dialog is still open and closes it with XiButton2, so login()
        // returns false.
        const TScenarioEnd end = RunInEventLoop([&] {
            WhenModalOpens(
                [](QWidget* modal) { return qobject_cast<TLoginForm*>(modal) != nullptr; },
                [&](QWidget* modal) {
                    auto* login = static_cast<TLoginForm*>(modal);
                    loginDialog = login;
                    WhenModalOpens(IsMessageBox, [&](QWidget* box) {
                        boxParent = box->parentWidget();
                        AnswerBox(c.answer, events)(box);
                    });
                    QApplication::setActiveWindow(nullptr);
                    QTest::mouseClick(Named<QPushButton>(login, "LogBtn"), Qt::LeftButton);
                    // Runs only while the dialog's own loop still runs.
                    QTimer::singleShot(0, login, [&events, login] {
                        events << QStringLiteral("dialog open: %1").arg(login->isVisible());
                        QTest::mouseClick(Named<QPushButton>(login, "XiButton2"), Qt::LeftButton);
                    });
                });
            const bool loggedIn = form.StartupSteps.login();
            events << QStringLiteral("login: %1").arg(loggedIn);
        });

        EXPECT_EQ(end.exitCode, kScenarioDone);
        // No quit request was made, so closing the box over the dialog did not end the
        // application.
        EXPECT_EQ(end.quitRequests, 0);
        // In every case the box comes first, then the dialog is found still open, then login
        // reports failure.
        EXPECT_EQ(events, (QStringList{QStringLiteral("box: ") + c.box, QStringLiteral("dialog open: 1"),
                                       QStringLiteral("login: 0")}));
        // The box belonged to the dialog it was asked over.
        EXPECT_EQ(boxParent, loginDialog);
    }
}

TEST(MainForm, AWarningWhileNoWindowIsShownDoesNotEndTheRun)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    qunsetenv(kTestDialogsVariable);
    TMainForm form;
    Named<QTimer>(form, "StartupTimer")->stop();
    // The unknown argument makes ReadParams show a warning while the form stays hidden.
    Process.ProgramArguments = {QStringLiteral("extra")};

    QStringList events;
    const TScenarioEnd end = RunInEventLoop([&] {
        WhenModalOpens(IsMessageBox, AnswerBox(QMessageBox::Ok, events));
        form.ReadParams();
    });

    EXPECT_EQ(events, QStringList{QStringLiteral("box: Unknown parameter found \"extra\"")});
    EXPECT_EQ(end.exitCode, kScenarioDone);
    // Closing the box while no other window was shown must not ask the application to quit.
    EXPECT_EQ(end.quitRequests, 0);
}

TEST(MainForm, TheRunEndsWhereTheProgramSaysWithItsExitCode)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    const struct {
        const char* what;
        bool shown;
        std::function<void(TMainForm&)> end;
        int exitCode;
    } cases[] = {
        {"the user closes the main window", true, [](TMainForm& form) { form.close(); }, 0},
        {"the start-up stops: updater or login", false,
         [](TMainForm& form) { form.StartupSteps.endRun(0); }, 0},
        {"the start-up failed", false, [](TMainForm& form) { form.StartupSteps.endRun(kStartupFailedExitCode); },
         kStartupFailedExitCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMainForm form;
        Named<QTimer>(form, "StartupTimer")->stop();
        if (c.shown)
            form.show();
        // The case's action runs inside the loop. Its exit code, rather than kScenarioDone, must
        // be what exec returns.
        const TScenarioEnd end = RunInEventLoop([&] { c.end(form); });
        EXPECT_EQ(end.exitCode, c.exitCode);
        // Ended by the program, not by Qt because its last window closed.
        EXPECT_EQ(end.quitRequests, 0);
        // Each ending leaves the main window hidden.
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(MainForm, LanguageFilesReachTheWindowsPartsByTheirComponentNames)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    TMainForm main;
    Named<QTimer>(main, "StartupTimer")->stop();
    TLoginForm login;
    const struct {
        const char* section;
        const char* name;
        QWidget* window;
        QWidget* part;
    } cases[] = {
        {"TMainForm", "Panel3", &main, Named<QFrame>(main, "Panel3")},
        {"TMainForm", "Panel1", &main, Named<QWidget>(main, "Panel1")},
        {"TMainForm", "Panel2", &main, Named<QFrame>(main, "Panel2")},
        {"TMainForm", "Image1", &main, Named<QLabel>(main, "Image1")},
        {"TMainForm", "dfsSplitter1", &main, Named<QSplitter>(main, "dfsSplitter1")},
        {"TMainForm", "Image2", &main, Named<QLabel>(main, "Image2")},
        {"TMainForm", "DBGrid1", &main, Named<QTableView>(main, "DBGrid1")},
        {"TMainForm", "StatusBar1", &main, Named<QStatusBar>(main, "StatusBar1")},
        {"TLoginForm", "SpeedButton1", &login, Named<QToolButton>(login, "SpeedButton1")},
        {"TLoginForm", "XiButton2", &login, Named<QPushButton>(login, "XiButton2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A Cyrillic hint checks that the language file is read as UTF-8.
        const QString hint = QStringLiteral("подсказка за ") + QLatin1String(c.name);
        const QString text = QStringLiteral("[%1]\n%2.Hint=%3\n")
                                 .arg(QLatin1String(c.section), QLatin1String(c.name), hint);
        // Each case writes a fresh language file holding one "<name>.Hint" entry under the
        // window's section.
        IniFile ini(scratch.Put(QStringLiteral("lang.ini"), text.toUtf8()));
        // The walk finds the part by its component name inside c.window and applies the hint as
        // its tool tip.
        LangWalkComponents(ini, QLatin1String(c.section), QString(), false, LangReadComponent, c.window);
        EXPECT_EQ(c.part->toolTip(), hint);
    }
}

namespace {

// The main window over a data module whose objects table the test fills; the
// start-up sequence does not run.
class MainWindowList : public testing::Test {
protected:
    void SetUp() override
    {
        form_ = std::make_unique<TMainForm>();
        Named<QTimer>(*form_, "StartupTimer")->stop();
        // An admin option the grid tests run with.
        MainState.AdminOptions.adminTYPE = 1;
    }

    void Add(int id, const QString& model, const QString& reg)
    {
        MemTable& users = *dm_.dbUsers;
        users.Append();
        users.FieldByName(QStringLiteral("id")).SetAsInteger(id);
        users.FieldByName(QStringLiteral("uid")).SetAsString(QStringLiteral("U") + QString::number(id));
        users.FieldByName(QStringLiteral("model")).SetAsString(model);
        users.FieldByName(QStringLiteral("reg_number")).SetAsString(reg);
        users.FieldByName(QStringLiteral("c_status")).SetAsInteger(0);
        users.Post();
    }
    void AddFleet()
    {
        Add(3, QStringLiteral("Actros"), QStringLiteral("CA1111AA"));
        Add(7, QStringLiteral("DAF XF"), QStringLiteral("CB2222BB"));
        Add(9, QStringLiteral("Volvo FH"), QStringLiteral("CA3333CC"));
    }

    // The listed ids in the order the grid shows them.
    QList<int> ShownIds() const
    {
        QList<int> ids;
        const QAbstractItemModel* shown = form_->ListGrid()->model();
        for (int row = 0; row < shown->rowCount(); ++row) {
            ids.append(form_->ListedObjects().Value(form_->ListedRecordAt(row), 0).AsInteger());
        }
        return ids;
    }
    // Refills right away instead of waiting for the search timer.
    void Search(const QString& text)
    {
        Named<QLineEdit>(*form_, "srchUsr")->setText(text);
        form_->CopyUsersFromDMTable();
    }
    // An id that is not shown gives indexOf -1 and an invalid index, and the assertion below then
    // fails.
    void MakeCurrent(int id)
    {
        const QList<int> ids = ShownIds();
        form_->ListGrid()->setCurrentIndex(
            form_->ListGrid()->model()->index(static_cast<int>(ids.indexOf(id)), 0));
        ASSERT_EQ(form_->CurrentUserId(), id);
    }

    ScratchFolder scratch_;
    // paths_ is built from scratch_, so it must follow it in the declarations. dm_ precedes form_,
    // so it is created before the form and destroyed after it.
    ShellPaths paths_{scratch_};
    TDM dm_;
    std::unique_ptr<TMainForm> form_;
};

}  // namespace

TEST_F(MainWindowList, TheGridShowsModelAndPlateInTheObjectsTablesOrderWithTitles)
{
    AddFleet();
    form_->CopyUsersFromDMTable();
    EXPECT_EQ(ShownIds(), (QList<int>{3, 7, 9}));
    const QAbstractItemModel* shown = form_->ListGrid()->model();
    ASSERT_EQ(shown->columnCount(), 2);
    // The column titles, "Model" and "Reg. number", come in Bulgarian.
    EXPECT_EQ(shown->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Модел"));
    EXPECT_EQ(shown->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Рег.номер"));
    EXPECT_EQ(shown->index(1, 1).data().toString(), QStringLiteral("CB2222BB"));
    // The title field holds HTML: model and plate in bold, then the uid and the connection state.
    EXPECT_EQ(form_->ListedObjects()
                  .Value(1, form_->ListedObjects().FieldByName(QStringLiteral("c_title")).Index())
                  .AsString(),
              QStringLiteral("<b>DAF XF, CB2222BB</b><br>U7, Offline"));
    // The first row is current and the table's cursor is on it.
    EXPECT_EQ(form_->CurrentUserId(), 3);
    EXPECT_EQ(form_->ListedObjects().RecIndex(), 0);
    // An id with no object gives an empty caption.
    EXPECT_EQ(form_->getUserReportsCaptionID(12345), QString());
}

// A click on a column's title sorts the list by that column; a second click
// turns the order round.
TEST_F(MainWindowList, AClickOnAColumnTitleSortsTheListByIt)
{
    AddFleet();  // plates: 3 CA1111AA, 7 CB2222BB, 9 CA3333CC
    form_->CopyUsersFromDMTable();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    QHeaderView* titles = form_->ListGrid()->horizontalHeader();
    // The click point is the middle of the plate column's title, in the header viewport's
    // coordinates.
    const QPoint plate(titles->sectionViewportPosition(1) + titles->sectionSize(1) / 2, titles->height() / 2);
    const QList<int> byPlate{3, 9, 7};
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, plate);
    const QList<int> first = ShownIds();
    // Either direction is accepted for the first click: by plate it is 3, 9, 7 or the reverse. On
    // failure the number of rows is printed.
    EXPECT_TRUE(first == byPlate || first == QList<int>(byPlate.rbegin(), byPlate.rend())) << first.size();
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, plate);
    EXPECT_EQ(ShownIds(), QList<int>(first.rbegin(), first.rend()));
}

TEST_F(MainWindowList, TheSelectionFollowsTheObjectThroughARefill)
{
    AddFleet();
    form_->CopyUsersFromDMTable();
    MakeCurrent(7);
    EXPECT_EQ(form_->ListedObjects().RecIndex(), 1);

    // The search matches without regard to case: "cb" finds the plate CB2222BB and nothing else.
    Search(QStringLiteral("cb"));  // only 7
    EXPECT_EQ(ShownIds(), QList<int>{7});
    EXPECT_EQ(form_->CurrentUserId(), 7);
    Search(QString());
    EXPECT_EQ(form_->CurrentUserId(), 7);

    // Filtered out: the first row shown becomes current.
    Search(QStringLiteral("ca"));
    EXPECT_EQ(ShownIds(), (QList<int>{3, 9}));
    EXPECT_EQ(form_->CurrentUserId(), 3);

    // A title click sorts; a refill keeps the sort and the object.
    form_->ListGrid()->sortByColumn(0, Qt::DescendingOrder);
    Search(QString());
    // A descending sort by model (Volvo FH, DAF XF, Actros) survives the refill, and object 3
    // stays current.
    EXPECT_EQ(ShownIds(), (QList<int>{9, 7, 3}));
    EXPECT_EQ(form_->CurrentUserId(), 3);
    Search(QStringLiteral("zz"));
    EXPECT_EQ(ShownIds(), QList<int>{});
    // An empty list has no current object, reported as id 0.
    EXPECT_EQ(form_->CurrentUserId(), 0);
    // From an empty list the first row is taken, not an object that had id 0.
    Search(QString());
    EXPECT_EQ(form_->CurrentUserId(), 9);
}

TEST_F(MainWindowList, TypingInTheGridSearchesAndEnterAsksForTheTripReport)
{
    AddFleet();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    form_->CopyUsersFromDMTable();
    QStringList requests;
    form_->TripReportRequest = [&requests](const QString& text) { requests.append(text); };
    // A fixed clock makes the report period asked for by Enter predictable.
    ScopedTestClock clock(EncodeDateTime(2025, 5, 10, 10, 0, 0));

    form_->ListGrid()->setFocus();
    // A letter typed in the grid moves into the search box, with the focus and the cursor placed
    // after it.
    QTest::keyClick(form_->ListGrid(), Qt::Key_V);
    EXPECT_EQ(Named<QLineEdit>(*form_, "srchUsr")->text(), QStringLiteral("v"));
    EXPECT_EQ(QApplication::focusWidget(), Named<QLineEdit>(*form_, "srchUsr"));
    EXPECT_EQ(Named<QLineEdit>(*form_, "srchUsr")->cursorPosition(), 1);
    EXPECT_TRUE(Named<QTimer>(*form_, "CopyUsersTimer")->isActive());
    EXPECT_EQ(Named<QTimer>(*form_, "CopyUsersTimer")->interval(), 300);
    QSignalSpy filled(form_.get(), &TMainForm::UsersListFilled);
    // The search waits for the 300 ms timer. Only "Volvo FH" holds a "v", so only 9 is left.
    ASSERT_TRUE(filled.wait(2000));
    EXPECT_EQ(ShownIds(), QList<int>{9});

    // Cyrillic goes on too; a blank and a dash stay in the grid.
    form_->ListGrid()->setFocus();
    // The key carries only text, so forwarding goes by the typed text and not by the key code.
    QKeyEvent cyrillic(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
    QApplication::sendEvent(form_->ListGrid(), &cyrillic);
    EXPECT_EQ(Named<QLineEdit>(*form_, "srchUsr")->text(), QStringLiteral("vж"));
    form_->ListGrid()->setFocus();
    QTest::keyClick(form_->ListGrid(), Qt::Key_Space);
    QTest::keyClick(form_->ListGrid(), Qt::Key_Minus);
    EXPECT_EQ(Named<QLineEdit>(*form_, "srchUsr")->text(), QStringLiteral("vж"));

    // Enter on the current row asks for its report.
    Search(QString());
    MakeCurrent(7);
    form_->ListGrid()->setFocus();
    QTest::keyClick(form_->ListGrid(), Qt::Key_Return);
    EXPECT_EQ(requests,
              QStringList{QStringLiteral("GPRS_AND_PATHBOOK|2025-05-07 18:00:00\t2025-05-10 10:20:00|7|0|")});
    // Asking for a report also clears the search box.
    EXPECT_EQ(Named<QLineEdit>(*form_, "srchUsr")->text(), QString());
}

TEST_F(MainWindowList, TheRowsReadTheObjectsTableAndTheDumpListsThemAsShown)
{
    AddFleet();
    form_->CopyUsersFromDMTable();
    // The listed rows are linked to the data module's table instead of holding copies of its
    // fields.
    EXPECT_EQ(form_->ListedObjects().LinkedSource(), dm_.dbUsers);
    EXPECT_TRUE(form_->ListedObjects().FieldByName(QStringLiteral("model")).IsLinked());
    // Descending by plate: CB2222BB, CA3333CC, CA1111AA, that is 7, 9, 3. The dump follows this
    // shown order.
    form_->ListGrid()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(ObjectListDumpText(*form_), QStringLiteral("7\tDAF XF\tCB2222BB\n"
                                                         "9\tVolvo FH\tCA3333CC\n"
                                                         "3\tActros\tCA1111AA\n"));

    // Objects loaded anew take the rows that stood for the old ones with
    // them; the next refill lists the new ones.
    dm_.dbUsers->EmptyTable();
    // Emptying the source empties the listed rows and the grid before any refill.
    EXPECT_EQ(form_->ListedObjects().RecordCount(), 0);
    EXPECT_EQ(form_->ListGrid()->model()->rowCount(), 0);
    Add(11, QStringLiteral("Sprinter"), QStringLiteral("CA4444DD"));
    form_->CopyUsersFromDMTable();
    EXPECT_EQ(ShownIds(), QList<int>{11});
    EXPECT_EQ(form_->CurrentUserId(), 11);
}

TEST_F(MainWindowList, ADoubleClickAsksOnlyForARealObjectAndOnlyOnceAtATime)
{
    // An object with id 0 is listed but does not count as a real object for a report.
    Add(0, QStringLiteral("Without id"), QString());
    Add(5, QStringLiteral("Truck"), QString());
    int requests = 0;
    // The nested double click runs while the request is still in progress and must not add a
    // second request.
    form_->TripReportRequest = [this, &requests](const QString&) {
        ++requests;
        // A second double click while the first request runs is ignored.
        form_->UsersTBLDblClick();
    };
    // An empty list has no current row.
    form_->UsersTBLDblClick();
    EXPECT_EQ(requests, 0);

    form_->CopyUsersFromDMTable();
    MakeCurrent(0);
    form_->UsersTBLDblClick();
    EXPECT_EQ(requests, 0);
    MakeCurrent(5);
    form_->UsersTBLDblClick();
    EXPECT_EQ(requests, 1);
    // Once the first request has returned, a new double click is allowed again.
    form_->UsersTBLDblClick();
    EXPECT_EQ(requests, 2);
}

TEST_F(MainWindowList, StartUpBoundsAreTheStoredOnesOrLeft300Top10)
{
    // The stored bounds are looked up under a section that contains the user name. The default is
    // position 300, 10 with size 700 by 500.
    RequestContext.LoginRecord.username = QStringLiteral("demo");
    form_->RestoreMainBounds();
    EXPECT_EQ(form_->pos(), QPoint(300, 10));
    EXPECT_EQ(form_->size(), QSize(700, 500));

    // The bounds file lives in the data folder, and a newly made form reads it.
    scratch_.Put(QStringLiteral("data/Halvetorn/halvetorn.wnd"),
                 "[orv-MainForm-demo]\ntop=20\nleft=30\nwidth=640\nheight=480\n");
    TMainForm second;
    Named<QTimer>(second, "StartupTimer")->stop();
    second.RestoreMainBounds();
    EXPECT_EQ(second.pos(), QPoint(30, 20));
    EXPECT_EQ(second.size(), QSize(640, 480));
}

TEST_F(MainWindowList, TheFunctionsPageIsAPlainGetWithEncodedValues)
{
    LoopbackHttpServer server;
    server.Answer("/s.cgi", {200, "<html></html>", {}});
    RequestContext.MyProxy.remote_url = server.Url("/s.cgi");
    RequestContext.LoginRecord.username = QStringLiteral("ив&ан");
    RequestContext.LoginRecord.password = QStringLiteral("a&b#c d");
    form_->LoadHTMLFunctions();
    // Both values are sent in UTF-8 and percent-encoded: "&" becomes %26, "#" becomes %23, a space
    // becomes %20, and each Cyrillic letter becomes two encoded bytes, so "и" is %D0%B8.
    EXPECT_EQ(server.Targets(), std::vector<std::string>{"/s.cgi?action=ab_functions_shell&username="
                                                         "%D0%B8%D0%B2%26%D0%B0%D0%BD&password=a%26b%23c%20d"});
}

TEST_F(MainWindowList, AStalledFunctionsPageHoldsTheStartUpOnlyBriefly)
{
    // Ten bytes a second for three seconds: within the requests' deadline and
    // the low-speed rule, yet the page is given up before it ends.
    LoopbackHttpServer server;
    server.Answer("/s.cgi", {.body = std::string(30, 'x'), .trickle = std::chrono::milliseconds(100)});
    RequestContext.MyProxy.remote_url = server.Url("/s.cgi");
    form_->LoadHTMLFunctions();
    // Waits up to 20 s for the server to record how the trickled answer ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.TricklesCut().empty(); }, 20000));
    // One trickle was recorded, and it was cut before all 30 bytes had been sent.
    EXPECT_EQ(server.TricklesCut(), std::vector<bool>{true});
}

TEST_F(MainWindowList, StartUpFillsTheListOnTheFirstTimerTickAfterTheSplashIsGone)
{
    // Every step except filling the list is stubbed, so the test sees only the order in which the
    // start-up sequence runs them.
    TStartupSteps steps = DefaultStartupSteps(*form_);
    steps.readParams = [] {};
    steps.readBasicIni = [] {};
    steps.runUpdater = [] { return true; };
    steps.login = [] {
        MainState.AdminOptions.adminNAME = QStringLiteral("Демо диспечер");
        return true;
    };
    steps.readAdvancedIni = [] {};
    steps.loadHTMLFunctions = [] {};
    bool splashDuringLoads = false;
    // Records whether the splash was visible while the objects loaded, then adds the three
    // objects.
    steps.loadUsers = [this, &splashDuringLoads] {
        splashDuringLoads = form_->SplashWindow() && form_->SplashWindow()->isVisible();
        AddFleet();
        return true;
    };
    steps.loadCategories = [] { return true; };
    steps.loadOnlineAdmins = [] {};
    int listedWhenShown = -1;
    steps.showMainWindow = [this, &listedWhenShown] {
        // Counts the listed rows just before the window is shown. A count of 0 shows that the list
        // is filled later, on a timer tick.
        listedWhenShown = form_->ListedObjects().RecordCount();
        form_->show();
    };
    QList<int> ended;
    // Records any code the run would end with. An empty list means the start-up did not stop the
    // run.
    steps.endRun = [&ended](int code) { ended.append(code); };
    form_->StartupSteps = steps;

    QSignalSpy filled(form_.get(), &TMainForm::UsersListFilled);
    Named<QTimer>(*form_, "StartupTimer")->start();
    ASSERT_TRUE(filled.wait(3000));
    EXPECT_TRUE(splashDuringLoads);
    EXPECT_EQ(listedWhenShown, 0);
    // After the fill the splash window is gone and the pointer to it is null.
    EXPECT_EQ(form_->SplashWindow(), nullptr);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(MainState.loaded);
    // The top label shows the dispatcher name that the login step stored.
    EXPECT_EQ(Named<QLabel>(*form_, "TopLabel")->text(), QStringLiteral("Демо диспечер"));
    EXPECT_EQ(ShownIds(), (QList<int>{3, 7, 9}));
    ASSERT_TRUE(dm_.UsersCache);
    // The fill also built the users cache, with one entry for each of the three objects.
    EXPECT_EQ(dm_.UsersCache->Count(), 3);
    EXPECT_TRUE(ended.isEmpty());
}
