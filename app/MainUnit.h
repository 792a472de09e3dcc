#pragma once
// The main window and what its creation prepares for the run: the single
// instance lock, the progress window, the data folder with its settings file,
// the logs and the exception handler. The start-up sequence runs from its
// start-up timer; the login state it holds is MainState (app/AppState.h).

#include "app/AppState.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QTimer;
class TAboutForm;
class TDefForm;
class TProgressForm;

// What preparing the data folder found.
struct TDataFolderSetup {
    QString dataFolder;     // with a trailing "/"
    QString offlineFolder;  // dataFolder + "offline_content/"
    QString settingsStem;   // dataFolder + the program file's name
    // False when the data folder could not be made and the program's folder
    // stands in; failedFolder names the one that could not be made.
    bool created = true;
    QString failedFolder;
    // Why the first-start copy of the settings template failed; empty when it
    // was made or not needed.
    QString copyError;
};

// Makes `dataHome` + "/Halvetorn/" and its "offline_content/" (mode 0700),
// falling back to the program's folder. In the data folder, when it has no
// settings file yet and the program has its template beside it
// (programFile + ".ini"), the template is copied (mode 0600); an existing
// settings file is never replaced.
TDataFolderSetup PrepareDataFolder(const QString& dataHome, const QString& programFile);

// Removes the previous run's ".err", ".log" and ".autodl.log".
void DeletePreviousRunLogs(const QString& settingsStem);

// The command line, each argument tested upper-cased: "-U<user>",
// "-P<password>" (the rest as typed), anything containing "-D" skips the
// updater, everything else is unknown. The last of repeated switches wins.
struct TCommandLine {
    std::optional<QString> user;
    std::optional<QString> password;
    bool skipUpdater = false;
    QStringList unknown;  // as typed
};
TCommandLine ParseCommandLine(const QStringList& arguments);
// `Unknown parameter found "a, b"`; empty when nothing is unknown.
QString UnknownParameterWarning(const QStringList& unknown);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Reads the command line into CmdLineUser, CmdLinePassword and
    // SkipUpdater; unknown arguments give one warning.
    void ReadParams();
    // Logs an exception nobody caught; shows nothing.
    void MainExceptHandler(const QString& message);
    // The program's own log; empty in this edition.
    void AddLog(const QString& st, bool showit);

    // The splash window while start-up loads run; null otherwise.
    QPointer<TAboutForm> AboutForm;
    TDefForm* DefForm;
    // 100 ms, one shot, started at creation: runs the start-up sequence.
    QTimer* StartupTimer;

private:
    void FormCreate();
    void StartupTimerTimer();

    std::unique_ptr<TProgressForm> progressForm_;
};

// The main window of the run.
extern TMainForm* MainForm;
