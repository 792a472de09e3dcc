#pragma once
// The main window and what its creation prepares for the run: the single
// instance lock, the progress window, the data folder with its settings file,
// the logs and the exception handler. The start-up sequence runs from its
// start-up timer (app/shell/StartupSequence.h); the login state it holds is
// MainState (app/state/AppState.h). On its left the window lists the account's
// objects under a search box; a double click or Enter on one asks for its
// trip report, which is shown in the work area on the right.

#include "app/shell/BulkDataHandOver.h"
#include "app/shell/StartupSequence.h"
#include "app/state/AppState.h"
#include "platform/TDateTime.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class MemTable;
class MemTableModel;
class QFrame;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QSplitter;
class QStatusBar;
class QTableView;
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

// Prepares the data folder of ProgramFilePath() in the user's data directory
// (PrepareDataFolder), puts its folders into Process, and tells the user when
// the data folder could not be made. Every program that runs the client's
// start-up begins with it; the copy error, if any, is for the caller to log.
TDataFolderSetup SetUpProcessFolders();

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

    // Ends the run with `exitCode`: the window closes and the event loop ends,
    // whether the window was ever shown or not.
    void EndRun(int exitCode);

    // Reads the command line into CmdLineUser, CmdLinePassword and
    // SkipUpdater; unknown arguments give one warning.
    void ReadParams();
    // Logs an exception nobody caught; shows nothing.
    void MainExceptHandler(const QString& message);

    // Refills the object list from the data module's objects table under the
    // search text; the current row keeps its object when it is still listed,
    // else the first row becomes current. The list's rows read the objects'
    // values from the objects table (FillUsersList).
    void CopyUsersFromDMTable();
    // Copies record `record` of the objects table into the list row being added.
    void UpdateCurrenRecordFromDMUsers(int record);
    // Computes the current list row's title and posts the row.
    void ChangeCurrentUserLabel();
    // Restarts the list timer: the list is refilled 300 ms after the last change.
    void srchUsrChange();
    void CopyUsersTimerTimer();
    // A character typed in the grid: Enter acts as a double click; digits and
    // letters go on into the search box. True when the key was taken.
    bool UsersTBLKeyPress(QChar key);
    // Asks for the current object's trip report of the last days.
    void UsersTBLDblClick();
    // The report caption of the object with that id in the objects cache.
    QString getUserReportsCaptionID(int id) const;

    // Start-up: the stored bounds under "MainForm", or left 300, top 10,
    // 700 by 500 when none are stored.
    void RestoreMainBounds();
    // Start-up: the hidden page of server functions, fetched once; nothing
    // reads it.
    void LoadHTMLFunctions();

    // The id of the list's current row; 0 when the list has none.
    int CurrentUserId() const;

    // The splash window while start-up loads run; null otherwise.
    TAboutForm* SplashWindow() const;
    // The object list's grid ("UsersTBL") and the work area the trip report
    // is placed in ("ActionPanel").
    QTableView* ListGrid() const { return UsersTBL; }
    QWidget* WorkArea() const { return ActionPanel; }
    // The listed objects, and the record of the grid's row `row` among them
    // (the grid shows them in the order its title clicks chose).
    const MemTable& ListedObjects() const { return *FoundUsersMem; }
    int ListedRecordAt(int row) const;

    // The steps the start-up sequence runs; tests replace them.
    TStartupSteps StartupSteps;

    // Where a trip-report request goes: downloadAndPlayBulkData_Limited (with
    // no time filter and no interval) unless a test puts something else here.
    std::function<void(const QString& userProp)> TripReportRequest;

    // The hand-over of a trip-report request ("kind|period|id|..."): the
    // object's profile and its history of that kind and period are
    // downloaded, and a new trip report window, placed without a border over
    // the whole work area (on top of any report already there), is fed with
    // them. Gives the window, or null when there is nothing to show: a
    // message said why, and no window is left behind. With startDate and
    // endDate both not 0 they become the window's interval.
    QWidget* downloadAndPlayBulkData_Limited(const QString& userProp, bool timeFilter, TDateTime startDate,
                                             TDateTime endDate);
    // Makes the window the hand-over fills, as a child of the work area.
    std::function<std::unique_ptr<ITripReportWindow>(QWidget* workArea)> NewTripReportWindow;
    // A trip-report request is running, or a report window in the work area
    // is calculating: the list then ignores double clicks and Enter.
    bool TripReportBusy() const;

signals:
    // The object list was refilled.
    void UsersListFilled();
    // The hand-over made a trip report window; it is fed next.
    void TripReportWindowCreated(QWidget* window);
    // The hand-over ended with this window, or with none (null).
    void TripReportHandedOver(QWidget* window);

protected:
    // Closing the window ends the run.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The start-up's steps and sequence show and free the splash, fill the
    // top label and the limitation text, and start and stop the timers.
    friend TStartupSteps DefaultStartupSteps(TMainForm& form);
    friend void StartupSequence(TMainForm& form);

    // The window's parts, built top to bottom and left to right.
    void BuildWidgets();
    void BuildTopPanel(QWidget* parent);
    void BuildLimitedPanel(QWidget* parent);
    // The object list on the left, the work area on the right.
    void BuildSplitter(QWidget* parent);
    void BuildListPanel(QWidget* parent);
    void BuildSearchPanel(QWidget* parent);
    // The list table and the models the grid shows it through.
    void BuildFoundUsers();
    void BuildUsersGrid(QWidget* parent);
    void BuildWorkArea(QWidget* parent);
    void BuildStatusBar();
    void BuildListTimer();
    void FormCreate();
    void StartupTimerTimer();
    void FitUsersColumns();
    void UsersTBLCurrentChanged();
    // The hand-over's steps; downloadAndPlayBulkData_Limited announces the outcome.
    QWidget* HandOverTripReport(const QString& userProp, bool timeFilter, TDateTime startDate,
                                TDateTime endDate);

    // The splash window while start-up loads run; null otherwise.
    QPointer<TAboutForm> AboutForm;
    TDefForm* DefForm;
    // 100 ms, one shot, started at creation: runs the start-up sequence.
    QTimer* StartupTimer;

    // The window's parts. Their object names are the names language files
    // address them by (the top panel is "Panel3", the list panel "Panel1",
    // the search strip "Panel2" with "Image1", the splitter "dfsSplitter1",
    // the work area's picture "Image2" and grid "DBGrid1", the status bar
    // "StatusBar1").
    QFrame* TopPanel;
    QLabel* TopLabel;      // the administrator's name
    QFrame* LimitedPanel;  // the account's limitation; not shown in this edition
    QLabel* LimitedText;
    QWidget* ListPanel;  // the search strip over the object list
    QFrame* SearchPanel;
    QLineEdit* srchUsr;
    QLabel* SearchImage;  // the magnifier
    QTableView* UsersTBL;
    QSplitter* ListSplitter;  // between the object list and the work area
    QWidget* ActionPanel;     // the work area: the trip report is placed here
    QLabel* WorkAreaImage;    // the work area's background
    QLabel* TruckImage;
    QTableView* WorkAreaGrid;  // hidden and empty in this edition
    QStatusBar* StatusBar;     // empty
    // 300 ms, one shot: refills the object list.
    QTimer* CopyUsersTimer;
    // The listed objects: linked to the objects table from the first fill on,
    // holding only each row's status text and title.
    MemTable* FoundUsersMem;
    MemTableModel* FoundUsersModel;
    QSortFilterProxyModel* FoundUsersSort;  // title clicks sort the grid

    std::unique_ptr<TProgressForm> progressForm_;
    // The exit code closing the window ends the run with.
    int exitCode_ = 0;
    // The application's rule before this window took the ending of the run
    // in hand; put back when the window goes.
    bool quitOnLastWindowClosed_ = true;
    // A trip-report request is running: further double clicks wait.
    bool requestRunning_ = false;
};

// The steps of the program: the windowless ones (WindowlessStartupSteps) with
// the main window's own, the updater, and the login dialog over the window.
TStartupSteps DefaultStartupSteps(TMainForm& form);

// The timer's handler: switches the start-up timer off, forgets the splash,
// hides the window, then runs the window's StartupSteps.
void StartupSequence(TMainForm& form);

// The main window of the run.
extern TMainForm* MainForm;
