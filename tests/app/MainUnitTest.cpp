/*
 * Tests the program's start-up steps: command-line parsing into user, password, skip-updater flag
 * and unknown arguments; preparing the per-user data folder and copying a settings template into
 * it; the exception log and the removal of the previous run's logs; the single-instance lock
 * across processes; and what constructing TMainForm does before and after its start-up timer
 * fires. ShellPaths points the process-wide paths and the XDG variables at a scratch folder, and
 * its destructor resets every global the form may set, so each test starts from the same state.
 */
#include "app/MainUnit.h"

#include "app/AppState.h"
#include "app/ExceptionLog.h"
#include "app/SingleInstance.h"
#include "app/uDefForm.h"
#include "app/uProgressForm.h"
#include "platform/Clock.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Points the process-wide paths at a scratch folder for one test.
class ShellPaths {
public:
    // Only runtime gets owner-only permissions (0700); ProgramFile is set so that the settings
    // template is looked up in program/, and XDG_DATA_HOME is set so that the form's data folder
    // lands under scratch/data.
    explicit ShellPaths(const ScratchFolder& scratch)
    {
        QDir(scratch.Path()).mkpath(QStringLiteral("program"));
        QDir(scratch.Path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(scratch.PathOf(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ProgramFile = scratch.PathOf(QStringLiteral("program/halvetorn"));
        qputenv("XDG_DATA_HOME", scratch.PathOf(QStringLiteral("data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", scratch.PathOf(QStringLiteral("runtime")).toUtf8());
    }
    // Resets the globals a TMainForm or ReadParams may fill: paths, parsed login values, the
    // skip-updater flag, MainState and the exception handler. Without this, a later test in the
    // same process would see this test's folders and login.
    ~ShellPaths()
    {
        ProgramFile.clear();
        DataFolder.clear();
        OfflineFolder.clear();
        SettingsStem.clear();
        ProgramArguments.clear();
        CmdLineUser.clear();
        CmdLinePassword.clear();
        SkipUpdater = false;
        MainState = AppState();
        SetExceptionHandler({});
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
    }
};

// A missing file reads as an empty string, so a test can compare text without first checking that
// the file exists.
QString ReadText(const QString& path)
{
    return QString::fromUtf8(ScratchFolder::Contents(path).value_or(QByteArray()));
}

}  // namespace

// The cases show that options are matched without regard to letter case (-u/-U, -p/-P), that -d is
// found anywhere inside an argument ("x-Dy"), that a later -U replaces an earlier one, and that
// everything not recognised, Qt options included, goes to the unknown list in order.
TEST(ReadParams, ArgumentsAreTestedUpperCasedAndTakenAsTyped)
{
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    const std::optional<QString> none;
    struct Case {
        QStringList args;
        std::optional<QString> user;
        std::optional<QString> password;
        bool skip;
        QStringList unknown;
    };
    // An empty optional means the option was absent; an empty QString, as for a bare "-U", means
    // it was present with no value.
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
    // Unknown arguments are joined with ", " inside quotes; an empty list gives an empty text.
    EXPECT_EQ(UnknownParameterWarning({QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("Unknown parameter found \"a, b\""));
    EXPECT_EQ(UnknownParameterWarning({}), QString());
}

// With a writable home, PrepareDataFolder makes the application's folder and its offline_content
// subfolder, both 0700, and takes the template from beside the program file: the program is
// scratch/<name>, so the template is scratch/<name>.ini.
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
    // A missing template is not an error: copyError stays empty and simply no settings file is
    // made.
    EXPECT_FALSE(QFile::exists(setup.settingsStem + QStringLiteral(".ini")));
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
    // The template now differs, but the copy made above keeps its first contents.
    PrepareDataFolder(home, program);
    EXPECT_EQ(ScratchFolder::Contents(settings), QByteArray("[setup]\nlanguage=bg\n"));
}

// Here home is a plain file, so the folder under it cannot be made. created is false and
// failedFolder names the path that failed. Every path then moves to the program's own folder, and
// offline_content is still made there.
TEST(DataFolder, UnmakeableFolderFallsBackToTheProgramFolderWithItsOwnOfflineFolder)
{
    ScratchFolder scratch;
    scratch.Put(QStringLiteral("halvetorn.ini"), "[setup]\n");
    const QString blocker = scratch.Put(QStringLiteral("share"), "a file where a folder should be");
    const QString program = scratch.PathOf(QStringLiteral("halvetorn"));

    const TDataFolderSetup setup = PrepareDataFolder(blocker, program);
    EXPECT_FALSE(setup.created);
    EXPECT_EQ(setup.failedFolder, blocker + QStringLiteral("/Halvetorn/"));
    // The fallback keeps the trailing slash of the normal data folder, and the settings stem
    // becomes the program path itself.
    EXPECT_EQ(setup.dataFolder, scratch.Path() + QLatin1Char('/'));
    EXPECT_EQ(setup.offlineFolder, scratch.Path() + QStringLiteral("/offline_content/"));
    EXPECT_TRUE(QFileInfo(setup.offlineFolder).isDir());
    EXPECT_EQ(setup.settingsStem, scratch.Path() + QStringLiteral("/halvetorn"));
    // The stem plus ".ini" is the template's own path, so nothing needs copying and no error
    // arises.
    EXPECT_TRUE(setup.copyError.isEmpty());
}

// A directory cannot be copied as a file, so the copy fails. The failure comes back in copyError
// and names the template, while the folders are still created and no settings file is left behind.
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
    SettingsStem = scratch.PathOf(QStringLiteral("halvetorn"));
    ScopedTestClock clock(EncodeDateTime(2015, 7, 2, 14, 5, 9));

    EXPECT_FALSE(DeliverCatchingExceptions([]() -> bool { throw std::runtime_error("Access violation"); }));
    EXPECT_FALSE(DeliverCatchingExceptions([]() -> bool { throw 42; }));
    EXPECT_TRUE(DeliverCatchingExceptions([] { return true; }));
    const QString err = SettingsStem + QStringLiteral(".err");
    EXPECT_EQ(ReadText(err), QStringLiteral("02.07.2015 14:05:09=>Access violation\n"
                                            "02.07.2015 14:05:09=>unknown exception\n"));
    // The log is readable and writable by its owner alone.
    EXPECT_EQ(ScratchFolder::ModeOf(err), 0600u);

    // After DeletePreviousRunLogs, only the settings file remains: the .log, the .autodl.log and
    // the .err written above are all removed.
    scratch.Put(QStringLiteral("halvetorn.log"), "x");
    scratch.Put(QStringLiteral("halvetorn.autodl.log"), "x");
    scratch.Put(QStringLiteral("halvetorn.ini"), "x");
    DeletePreviousRunLogs(SettingsStem);
    EXPECT_EQ(scratch.Entries(), QStringList{QStringLiteral("halvetorn.ini")});
    // SettingsStem is process-wide; clearing it stops later tests from writing logs into this
    // scratch folder.
    SettingsStem.clear();
}

// The lock is checked from forked children because its holder is a process. The last step shows
// that a lock kept by this process also refuses this process's own later tries.
TEST(SingleInstance, LockIsHeldUntilTheHoldingProcessEnds)
{
    ScratchFolder scratch;
    const QByteArray path = QFile::encodeName(scratch.PathOf(QStringLiteral("halvetorn.instance.lock")));
    // A forked child tries the lock and says by its exit code whether it got it.
    const auto childGets = [&path](bool keep) {
        // The child leaves through _exit, which skips the atexit handlers and the test framework
        // teardown inherited from the parent.
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(AcquireInstanceLockFile(path, keep) ? 0 : 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that crashed or was killed counts as not having got the lock.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };

    // A probe without keeping leaves the lock free.
    EXPECT_TRUE(AcquireInstanceLockFile(path, false));
    EXPECT_TRUE(AcquireInstanceLockFile(path, false));
    // A child that kept it released it when it ended.
    EXPECT_TRUE(childGets(true));
    // The child that kept the lock has exited, so this process can now take and keep it.
    ASSERT_TRUE(AcquireInstanceLockFile(path, true));
    // Now a second process is told that the first one runs; so is this
    // process itself, as with the original's named mutex.
    EXPECT_FALSE(childGets(false));
    EXPECT_FALSE(AcquireInstanceLockFile(path, false));
}

// Constructing TMainForm does the start-up work in one pass: it picks the data folder under
// XDG_DATA_HOME, copies the template from program/, deletes the old .err, takes the
// single-instance lock, makes the hidden progress form, sets the log options and the default form
// rectangle, and arms a single-shot 100 ms timer that shows the window.
TEST(MainForm, CreationPreparesTheRunAndTheStartUpTimerShowsTheWindow)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    scratch.Put(QStringLiteral("program/halvetorn.ini"), "[webserver]\nremote_server=x\n");
    const QString data = scratch.PathOf(QStringLiteral("data/Halvetorn/"));
    // An .err left by a previous run must be gone once the form is constructed.
    QDir().mkpath(data);
    {
        QFile old(data + QStringLiteral("halvetorn.err"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("01.01.2015 00:00:00=>previous run\n");
    }
    // debug is set before construction and is still set after it. The constructor turns on modem,
    // exceptions and gprs logging without clearing debug, and leaves services, socket and web off.
    MainState.log_options.debug = true;

    TMainForm form;
    EXPECT_EQ(DataFolder, data);
    EXPECT_EQ(OfflineFolder, data + QStringLiteral("offline_content/"));
    EXPECT_EQ(SettingsStem, data + QStringLiteral("halvetorn"));
    EXPECT_EQ(ReadText(SettingsStem + QStringLiteral(".ini")),
              QStringLiteral("[webserver]\nremote_server=x\n"));
    EXPECT_FALSE(QFile::exists(SettingsStem + QStringLiteral(".err")));
    EXPECT_TRUE(SingleInstanceOwned);
    // The form holds the lock, so another try on the same name without keeping it fails.
    EXPECT_FALSE(AcquireSingleInstanceMutex(QStringLiteral("halvetorn"), false));
    ASSERT_NE(ProgressForm, nullptr);
    EXPECT_FALSE(ProgressForm->isVisible());

    const TLogOptions& log = MainState.log_options;
    EXPECT_TRUE(log.modem && log.exceptions && log.gprs && log.debug);
    EXPECT_FALSE(log.services || log.socket || log.web);
    EXPECT_EQ(form.DefForm->defRect.left, 10);
    EXPECT_EQ(form.DefForm->defRect.width, 700);
    EXPECT_EQ(form.DefForm->defRect.height, 500);

    // The installed handler writes this run's log.
    HandleUncaughtException(QStringLiteral("boom"));
    // The handler installed by the constructor writes into a fresh .err, after the old one was
    // deleted.
    EXPECT_TRUE(ReadText(SettingsStem + QStringLiteral(".err")).endsWith(QStringLiteral("=>boom\n")));

    EXPECT_FALSE(form.isVisible());
    // The constructor does not show the window; waiting up to 2000 ms runs the event loop, so the
    // 100 ms timer can fire and show it.
    EXPECT_TRUE(form.StartupTimer->isSingleShot());
    EXPECT_EQ(form.StartupTimer->interval(), 100);
    QSignalSpy fired(form.StartupTimer, &QTimer::timeout);
    ASSERT_TRUE(fired.wait(2000));
    EXPECT_TRUE(form.isVisible());
}

// A directory under the template's name in program/ makes the copy fail. The failure is written to
// this run's .err after the old log was cleared, so the file holds exactly one line.
TEST(MainForm, FailedSettingsCopyGoesToThisRunsExceptionLog)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    QDir(scratch.Path()).mkpath(QStringLiteral("program/halvetorn.ini"));
    TMainForm form;
    // Stopping the timer keeps the window from being shown during the rest of the test.
    form.StartupTimer->stop();
    const QString err = ReadText(SettingsStem + QStringLiteral(".err"));
    EXPECT_TRUE(err.contains(QStringLiteral("=>Cannot copy the settings file"))) << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1);
}

// ReadParams parses ProgramArguments into the globals CmdLineUser, CmdLinePassword and
// SkipUpdater. It shows a single warning that names every unknown argument; the dialog rule
// answers OK and records what was shown.
TEST(MainForm, ReadParamsFillsTheLoginFieldsAndWarnsOnceAboutTheRest)
{
    ScratchFolder scratch;
    ShellPaths paths(scratch);
    ScopedDialogRules rules("^Unknown parameter found\tOK\n");
    TMainForm form;
    form.StartupTimer->stop();

    ProgramArguments = {QStringLiteral("-Uadmin"), QStringLiteral("-PTaen"), QStringLiteral("-n"),
                        QStringLiteral("-d"), QStringLiteral("extra")};
    form.ReadParams();

    EXPECT_EQ(CmdLineUser, QStringLiteral("admin"));
    EXPECT_EQ(CmdLinePassword, QStringLiteral("Taen"));
    EXPECT_TRUE(SkipUpdater);
    // The logged line reads: kind, text, buttons offered, button chosen. "-n" and "extra" share
    // one warning instead of one each.
    EXPECT_EQ(rules.Log(), QStringLiteral("Warning\tUnknown parameter found \"-n, extra\"\tOK\tOK\n"));
}
