#pragma once
// The software updater window: before login it asks the update script which
// program files should be replaced, shows the list, downloads each file beside
// its target as name + ".new", and hands the swap to the update helper (or a
// generated script), which replaces them once the program has ended and starts
// it again with "-d".

#include "app/update/UpdateCheck.h"
#include "app/update/UpdateDownload.h"
#include "app/update/UpdateRestart.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class QHBoxLayout;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class QTextBrowser;
class QTimer;
class QWidget;

// How an updater run ended, for the start-up sequence.
enum class TUpdaterOutcome {
    GoOn,      // nothing to update, "-n", or the check failed: go on to the login
    Declined,  // the user left without updating: go on to the login
    Restart,   // the swap has started: end the run so it can replace the files
    Failed,    // a download or the start of the swap failed: end the run
};

// True for the outcomes after which the start-up goes on to the login (the
// window closed with OK).
bool UpdaterLetsRunGoOn(TUpdaterOutcome outcome);

// Everything the updater takes from the process; tests give their own.
struct TSoftwareUpdaterSetup {
    QString updateUrl;                 // the software-update address of the active profile
    TUpdaterConnection connection;     // transport and request settings
    QStringList arguments;             // the command line, without the program
    QString programFolder;             // with a trailing "/"
    QString programPath;
    QString helperPath;                // halvetorn-update beside the program
    std::int64_t pid = 0;              // this process, which the swap waits for
    std::function<bool()> instanceOwned;    // this process holds the single-instance lock
    std::function<bool()> tryInstanceLock;  // no other instance holds it (not kept)
    // Starts the swap of the downloaded files; false with a reason.
    std::function<bool(const QList<TDownloadedFile>&, QString&)> startSwap;
};

// The setup of this process: the main state's update address, the request
// layer's transport, the program's own folder, path, helper and lock.
TSoftwareUpdaterSetup CurrentSoftwareUpdaterSetup();

class TSoftwareUpdater : public QDialog {
    Q_OBJECT
public:
    explicit TSoftwareUpdater(QWidget* owner, TSoftwareUpdaterSetup setup);
    ~TSoftwareUpdater() override;

    TUpdaterOutcome Outcome() const { return outcome_; }
    bool NeedRestart() const { return NeedRestart_; }

    // Close button and Esc: OK, except while downloading.
    void reject() override;

public slots:
    void StartupTimerTimer();
    void UpdateButtonClick();
    void WhatIsNewClick();
    void WhatIsNewOKClick();
    void StartAppClick();
    void CancelBtnClick();
    void closeBTNClick();

    // Progress of a download on the bar: its range from the announced size
    // (busy while none is announced), the bytes so far, and full at the end.
    void IdHTTPWorkBegin(qint64 workCountMax);
    void IdHTTPWork(qint64 workCount);
    void IdHTTPWorkEnd();

private:
    void BuildWidgets();
    QHBoxLayout* BuildCloseButton();
    void BuildStartPage();
    void BuildInfoTab();
    void BuildFinishedPage();
    void BuildWhatIsNewTab();
    void ConnectButtons();
    void ShowInfoTabWhenAlone();
    // The check failed: the user is told why, and the run goes on to the login.
    void CheckFailed(const QString& why);
    void Finish(TUpdaterOutcome outcome);
    void ShowChanges(const QString& html);

    TSoftwareUpdaterSetup setup_;
    TUpdatePlan plan_;
    QList<TDownloadedFile> downloaded_;
    TUpdaterOutcome outcome_ = TUpdaterOutcome::Declined;
    bool finished_ = false;
    bool downloading_ = false;
    bool sometingUpdated_ = false;
    bool NeedRestart_ = false;

    std::thread changesThread_;
    std::atomic<bool> changesLoading_{false};

    QStackedWidget* StepControl = nullptr;
    QWidget* StartPage = nullptr;
    QLabel* Status = nullptr;
    QProgressBar* XiProgressBar = nullptr;
    QWidget* InfoTab = nullptr;
    QPushButton* UpdateButton = nullptr;
    QPushButton* WhatIsNew = nullptr;
    QPushButton* CancelBtn = nullptr;
    QListView* FilesToUpdate = nullptr;
    QStringListModel* filesToUpdateRows_ = nullptr;
    QWidget* FinishedPage = nullptr;
    QPushButton* StartApp = nullptr;
    QWidget* WhatIsNewTab = nullptr;
    QPushButton* WhatIsNewOK = nullptr;
    QTextBrowser* WebBrowser = nullptr;
    QWidget* htmlLoading = nullptr;
    QProgressBar* htmlLoadingProgress = nullptr;
    QPushButton* closeBTN = nullptr;
    QTimer* StartupTimer = nullptr;
};

// The start-up's call: shows the updater modally with the caption
// "Halvetorn актуализация" and tells how it ended.
TUpdaterOutcome RunSoftwareUpdater(QWidget* owner,
                                   TSoftwareUpdaterSetup setup = CurrentSoftwareUpdaterSetup());
