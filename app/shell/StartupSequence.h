#pragma once
// The start-up sequence the main window's start-up timer runs once after the
// message loop has started: the command line, the basic settings, the
// software updater, the login, the splash window, the remaining settings, the
// reply-cache clean-up, the window's bounds, the hidden functions page, the
// loads of objects, categories and online administrators, the alarms-file
// trim, and the shown window whose list timer fills the object list. Each step is a function of its own, so tests
// can put recorders in their place and check the order.

#include <QString>
#include <functional>

// Exit code of a run that a failure inside the start-up ended.
constexpr int kStartupFailedExitCode = 1;

struct TStartupSteps {
    std::function<void()> readParams;
    std::function<void()> readBasicIni;
    // The software updater; true when it closed with OK (the run goes on).
    std::function<bool()> runUpdater;
    // The login dialog; true when the user logged in (OK, or Ignore for an
    // offline start, which the dialog sets in the login state).
    std::function<bool()> login;
    // Shows the splash window and puts the administrator's name on top.
    std::function<void()> showSplash;
    // Frees the splash window; runs however the steps after showSplash end.
    std::function<void()> freeSplash;
    std::function<void()> readAdvancedIni;
    // Deletes the reply-cache files older than the keep time the second
    // settings pass read, in the cache folder and its server folders.
    std::function<void()> clearReplyCache;
    std::function<void()> restoreBounds;
    // Lets pending events through once.
    std::function<void()> processMessages;
    std::function<void()> loadHTMLFunctions;
    // The object and category loads; false when the user aborted a failed
    // load, which ends the run.
    std::function<bool()> loadUsers;
    std::function<bool()> loadCategories;
    std::function<void()> createUserCache;
    std::function<void()> loadOnlineAdmins;
    // Keeps the last lines of the alarms file, when one is named.
    std::function<void()> trimAlarmsFile;
    std::function<void()> showMainWindow;
    // Starts the list timer, whose first tick fills the object list.
    std::function<void()> startListTimer;
    // Ends the run with the exit code.
    std::function<void(int exitCode)> endRun;
    // Logs a failure and shows it to the user.
    std::function<void(const QString& message)> reportFailure;
};

// The steps that need no main window: the settings passes, the login dialog
// (without owner, the limitation text shown nowhere), the reply-cache clean-up,
// letting events through, the data module's loads and the objects cache, the
// online administrators, the alarms-file trim, and the failure report. The
// updater, the splash, the window's steps and endRun are left empty.
TStartupSteps WindowlessStartupSteps();

// How a start-up ended.
enum class TStartupOutcome {
    Loaded,   // the window is shown and its list timer runs
    Stopped,  // the updater, the login or an aborted load ended the run
    Failed,   // an error ended the run; it was logged and shown
};

// Runs the steps in their order from the command line on. The updater is
// skipped when the command line said so (SkipUpdater). A stopped run ends with
// exit code 0; an exception out of any step is reported and ends the run with
// kStartupFailedExitCode, the splash freed and no hidden window left behind.
// Sets the login state's inReLoadUsersProcedure around the loads and loaded
// once the window is shown.
TStartupOutcome RunStartupSequence(const TStartupSteps& steps);
