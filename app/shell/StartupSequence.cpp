/*
 * Runs the start-up steps in a fixed order and turns how they end into a TStartupOutcome. RunSteps
 * calls each step through Call or Ask, which treat an empty step as done or as a yes. It returns
 * false as soon as the updater, the login or a load says no. A SplashGuard armed before showSplash
 * frees the splash on every way out of RunSteps, exceptions included, so the failure report
 * appears without it. RunStartupSequence clears inReLoadUsersProcedure on every path that leaves
 * early and hands endRun the matching exit code.
 */
#include "app/shell/StartupSequence.h"

#include "app/data/uDataUnit.h"
#include "app/login/LoginBox.h"
#include "app/net/netCommunication.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "core/ui/Dialogs.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <exception>

namespace {

constexpr int kStoppedExitCode = 0;

// Runs `free` when it goes out of scope, once `armed`.
class SplashGuard {
public:
    explicit SplashGuard(const std::function<void()>& free) : free_(free) {}
    ~SplashGuard()
    {
        if (armed_ && free_)
            free_();
    }
    SplashGuard(const SplashGuard&) = delete;
    SplashGuard& operator=(const SplashGuard&) = delete;
    void Arm() { armed_ = true; }
    // Frees now; the guard then has nothing left to do.
    void FreeNow()
    {
        if (armed_ && free_)
            free_();
        armed_ = false;
    }

private:
    // Refers to the caller's function, which must outlive the guard; RunSteps passes a member of
    // its steps.
    const std::function<void()>& free_;
    bool armed_ = false;
};

void Call(const std::function<void()>& step)
{
    if (step)
        step();
}

bool Ask(const std::function<bool()>& step)
{
    // An empty step counts as yes, so a steps set without an updater or login goes on.
    return !step || step();
}

// The steps from the command line to the list timer; false when the run was
// stopped on the way.
bool RunSteps(const TStartupSteps& s)
{
    Call(s.readParams);
    Call(s.readBasicIni);
    // The updater is not called at all when the command line asked to skip it.
    if (!Process.SkipUpdater && !Ask(s.runUpdater))
        return false;
    if (!Ask(s.login))
        return false;

    // Armed only after the login, so a refusal by the updater or the login has no splash to free.
    SplashGuard splash(s.freeSplash);
    splash.Arm();
    Call(s.showSplash);
    Call(s.readAdvancedIni);
    Call(s.clearReplyCache);
    Call(s.restoreBounds);
    Call(s.processMessages);
    Call(s.loadHTMLFunctions);
    MainState.inReLoadUsersProcedure = true;
    // A false load returns with inReLoadUsersProcedure still set; RunStartupSequence clears it.
    if (!Ask(s.loadUsers) || !Ask(s.loadCategories))
        return false;
    Call(s.createUserCache);
    Call(s.loadOnlineAdmins);
    MainState.inReLoadUsersProcedure = false;
    Call(s.trimAlarmsFile);
    Call(s.showMainWindow);
    MainState.loaded = true;
    // The splash is freed before the list timer starts, and the guard then does nothing at scope
    // end.
    splash.FreeNow();
    Call(s.startListTimer);
    return true;
}

QString ExceptionText(const std::exception& e)
{
    const QString what = QString::fromLocal8Bit(e.what());
    // An empty what() text is reported the same way as an exception of unknown type.
    return what.isEmpty() ? QStringLiteral("unknown exception") : what;
}

}  // namespace

TStartupOutcome RunStartupSequence(const TStartupSteps& steps)
{
    QString failure;
    try {
        if (RunSteps(steps))
            return TStartupOutcome::Loaded;
        MainState.inReLoadUsersProcedure = false;
        if (steps.endRun)
            steps.endRun(kStoppedExitCode);
        return TStartupOutcome::Stopped;
    } catch (const std::exception& e) {
        failure = ExceptionText(e);
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    MainState.inReLoadUsersProcedure = false;
    // Reported outside the handler: the report shows a dialog.
    if (steps.reportFailure)
        steps.reportFailure(QStringLiteral("Start-up failed: ") + failure);
    if (steps.endRun)
        steps.endRun(kStartupFailedExitCode);
    return TStartupOutcome::Failed;
}

TStartupSteps WindowlessStartupSteps()
{
    TStartupSteps s;
    s.readBasicIni = [] { ReadBasicIni(); };
    s.login = [] { return RunLoginDialog(nullptr); };
    s.readAdvancedIni = [] { ReadAdvancedIni(); };
    s.processMessages = [] { QCoreApplication::processEvents(); };
    s.loadUsers = [] { return DM && DM->GetAvailableUsers(); };
    s.loadCategories = [] { return DM && DM->GetAvailableCategory(); };
    s.createUserCache = [] {
        if (DM)
            DM->doCreateUserCache();
    };
    s.loadOnlineAdmins = [] {
        if (DM)
            DM->GetOnlineAdmins();
    };
    s.clearReplyCache = [] {
        ClearReplyCache(MainState.database_CachePath, MainState.cacheKeepTime, Now());
    };
    // No setting names an alarms file yet: with none named this does nothing.
    s.trimAlarmsFile = [] {
        if (!TrimAlarmsFile(MainState.alarms_file))
            AppendExceptionLog(QStringLiteral("Cannot shorten the alarms file ") +
                               MainState.alarms_file);
    };
    s.reportFailure = [](const QString& message) {
        HandleUncaughtException(message);
        MessageDlg(message, mtError, {mbOK});
    };
    return s;
}
