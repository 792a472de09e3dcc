// halvetorn-monitor: opens one monitoring window for developers and tests.
// It lies beside the client and runs as the client would (the client's
// settings, data folder, language files and login dialog): the start-up from
// the basic settings to the objects cache, without the updater, the
// single-instance lock or the main window, then the window the command line
// names (monitoring/harness/MonitorCommandLine.h). The client's test hooks
// HALVETORN_TEST_AUTOLOGIN, HALVETORN_TEST_LOGIN_RETRY and
// HALVETORN_TEST_DIALOGS work here too; HALVETORN_TEST_SCREENSHOT pictures the
// opened window (monitoring/harness/TestScreenshot.h).
#include "app/data/uDataUnit.h"
#include "app/forms/uProgressForm.h"
#include "app/login/LoginBox.h"
#include "app/login/uOptionsWND.h"
#include "app/net/HttpTransport.h"
#include "app/shell/MainUnit.h"
#include "app/shell/ShellApplication.h"
#include "app/shell/StartupSequence.h"
#include "app/shell/TestHooks.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "monitoring/harness/MonitorCommandLine.h"
#include "monitoring/harness/MonitorWindows.h"
#include "monitoring/web/BrowserMonitorWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// The client whose settings, data folder and language files the harness uses.
const QString kClientFileName = QStringLiteral("halvetorn");

void Tell(const QString& text)
{
    std::fprintf(stderr, "halvetorn-monitor: %s\n", qUtf8Printable(text));
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    TMonitorCommandLine options;
    QString error;
    if (!ParseMonitorCommandLine(args, options, &error)) {
        Tell(error);
        std::fputs(qUtf8Printable(MonitorUsageText()), stderr);
        return kMonitorNotBuiltExitCode;
    }
    Process.ProgramArguments = options.clientArguments;
    InstallTerminateHandler();
    InitHttpLayer();

    // The browser window's web engine shares its drawing contexts with the
    // application's, which must be asked for before the application starts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TShellApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Halvetorn"));
    // Dialogs closing during the start-up must not end the run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Process.ProgramFile = QDir(QCoreApplication::applicationDirPath()).filePath(kClientFileName);

    const TDataFolderSetup setup = SetUpProcessFolders();
    // Numbers are read and written with "." whatever the desktop's locale.
    std::setlocale(LC_NUMERIC, "C");
    if (!setup.copyError.isEmpty())
        AppendExceptionLog(setup.copyError);
    TProgressForm progress;
    ProgressForm = &progress;
    TDM dm;
    dm.ExitProcess = [](int exitCode) { std::exit(exitCode); };
    OpenOptionsWindow = [](QWidget* owner) { mnuOptionsWNDOpen(owner); };
    InstallStartupDialogHooks(app);

    const TCommandLine client = ParseCommandLine(Process.ProgramArguments);
    TStartupSteps steps = WindowlessStartupSteps();
    steps.readParams = [&client] {
        Process.CmdLineUser = client.user.value_or(QString());
        Process.CmdLinePassword = client.password.value_or(QString());
    };
    Process.SkipUpdater = true;
    // Up to the objects cache: the main window's later loads are not needed.
    steps.loadOnlineAdmins = nullptr;
    steps.trimAlarmsFile = nullptr;
    int exitCode = 0;
    steps.endRun = [&exitCode](int code) { exitCode = code; };
    if (RunStartupSequence(steps) != TStartupOutcome::Loaded) {
        ProgressForm = nullptr;
        return exitCode;
    }

    TMonitorWindowOpeners openers = MonitorWindowOpeners();
    // The browser window lies in a library of its own with the web engine,
    // which the other windows and their tests do not link.
    openers.emplace(QStringLiteral("browser"), OpenBrowserWindow);
    TMonitorWindowOpening opening = OpenMonitorWindow(options, openers);
    if (!opening.window) {
        Tell(opening.message);
        ProgressForm = nullptr;
        return opening.exitCode;
    }
    QGuiApplication::setQuitOnLastWindowClosed(true);
    opening.window->show();
    exitCode = app.exec();
    opening.window.reset();
    ProgressForm = nullptr;
    return exitCode;
}
