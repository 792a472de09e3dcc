/*
 * Runs the pre-login update as a modal frameless dialog whose pages share one stack. A timer
 * started in the constructor fires once the event loop runs, fetches and plans the list, and shows
 * the files; Continue downloads them with progress on the bar; Ok hands the downloads to the swap.
 * Network calls block but pump events through whileWaiting, so clicks and closing can arrive
 * mid-request, and finished_ and downloading_ guard against that. Finish records the first outcome
 * and ends exec, and RunSoftwareUpdater returns it. The changes page loads on its own thread and
 * posts its HTML back to the dialog.
 */
#include "app/update/SoftwareUpdaterUnit.h"

#include "app/state/AppState.h"
#include "app/state/SingleInstance.h"
#include "core/ui/Dialogs.h"
#include "platform/DelphiFormat.h"
#include "platform/Numbers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

constexpr int kWidth = 587;
constexpr int kHeight = 323;
// The timer fires from the event loop, so the check starts only after exec has begun.
constexpr int kStartDelayMs = 200;

QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Each page joins the stack as it is built, but navigation always picks pages by pointer, so the
// build order does not matter for it.
QWidget* NamedPage(const char* name, QStackedWidget* stack)
{
    auto* page = new QWidget(stack);
    page->setObjectName(QLatin1String(name));
    stack->addWidget(page);
    return page;
}

}  // namespace

// GoOn and Declined close the dialog with mrOk; Restart and Failed close it with mrCancel.
bool UpdaterLetsRunGoOn(TUpdaterOutcome outcome)
{
    return outcome == TUpdaterOutcome::GoOn || outcome == TUpdaterOutcome::Declined;
}

// Values are gathered once, except instanceOwned, which reads the single-instance flag each time
// it is called.
TSoftwareUpdaterSetup CurrentSoftwareUpdaterSetup()
{
    TSoftwareUpdaterSetup setup;
    setup.updateUrl = MainState.softwareUpdateURL;
    setup.connection = CurrentUpdaterConnection();
    setup.arguments = Process.ProgramArguments;
    setup.programFolder = ProgramFolder();
    setup.programPath = ProgramFilePath();
    // programFolder ends with "/", so the helper name is appended directly.
    setup.helperPath = setup.programFolder + QLatin1String(kUpdateHelperName);
    setup.pid = QCoreApplication::applicationPid();
    setup.instanceOwned = [] { return Process.SingleInstanceOwned; };
    const QString programName = QFileInfo(setup.programPath).fileName();
    setup.tryInstanceLock = [programName] {
        return AcquireSingleInstanceMutex(programName, false);
    };
    // The lambda holds its own copies of the folder, paths and pid, so it does not reach back into
    // the setup.
    setup.startSwap = [folder = setup.programFolder, path = setup.programPath,
                       helper = setup.helperPath,
                       pid = setup.pid](const QList<TDownloadedFile>& files, QString& error) {
        return StartUpdateSwap(files, folder, path, helper, pid, error);
    };
    return setup;
}

TSoftwareUpdater::TSoftwareUpdater(QWidget* owner, TSoftwareUpdaterSetup setup)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), setup_(std::move(setup))
{
    // Without a waiting hook, blocking requests would freeze the window; pumping events keeps it
    // painting but lets clicks and close arrive in the middle of a request.
    if (!setup_.connection.whileWaiting)
        setup_.connection.whileWaiting = [] { QCoreApplication::processEvents(); };
    setObjectName(QStringLiteral("SoftwareUpdater"));
    setWindowTitle(QStringLiteral("Актуализация на софтуера"));
    setFixedSize(kWidth, kHeight);
    BuildWidgets();
    // Centres the fixed-size window in the available area of its screen, when it has one.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    StepControl->setCurrentWidget(StartPage);
    StartupTimer = new QTimer(this);
    StartupTimer->setObjectName(QStringLiteral("StartupTimer"));
    StartupTimer->setSingleShot(true);
    StartupTimer->setInterval(kStartDelayMs);
    connect(StartupTimer, &QTimer::timeout, this, &TSoftwareUpdater::StartupTimerTimer);
    StartupTimer->start();
}

TSoftwareUpdater::~TSoftwareUpdater()
{
    // The changes page is fetched on its own thread, bounded by the request
    // time-outs; its answer is posted to this window, so wait for it here.
    if (changesThread_.joinable())
        changesThread_.join();
}

// The stack must exist before the pages add themselves to it, and ConnectButtons needs every
// button already built.
void TSoftwareUpdater::BuildWidgets()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(BuildCloseButton());
    StepControl = new QStackedWidget(this);
    StepControl->setObjectName(QStringLiteral("StepControl"));
    outer->addWidget(StepControl);
    BuildStartPage();
    BuildInfoTab();
    BuildFinishedPage();
    BuildWhatIsNewTab();
    ConnectButtons();
}

// autoDefault is off so that focusing the close button does not make Enter close the dialog.
QHBoxLayout* TSoftwareUpdater::BuildCloseButton()
{
    auto* top = new QHBoxLayout;
    top->addStretch();
    closeBTN = NamedButton("closeBTN", QStringLiteral("X"), this);
    closeBTN->setFixedSize(22, 22);
    closeBTN->setAutoDefault(false);
    top->addWidget(closeBTN);
    return top;
}

// Checking and downloading.
void TSoftwareUpdater::BuildStartPage()
{
    StartPage = NamedPage("StartPage", StepControl);
    auto* start = new QVBoxLayout(StartPage);
    auto* redLabel = NamedLabel("RedLBL", QStringLiteral("Brindleford"), StartPage);
    redLabel->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    Status = NamedLabel("Status", QStringLiteral("..."), StartPage);
    Status->setFrameShape(QFrame::Panel);
    XiProgressBar = new QProgressBar(StartPage);
    XiProgressBar->setObjectName(QStringLiteral("XiProgressBar"));
    // Range 0..1 at value 0 draws an empty determinate bar; 0..0 would draw the busy animation.
    XiProgressBar->setRange(0, 1);
    XiProgressBar->setValue(0);
    start->addWidget(redLabel);
    start->addStretch();
    start->addWidget(Status);
    start->addWidget(XiProgressBar);
}

// The list of files to update.
void TSoftwareUpdater::BuildInfoTab()
{
    InfoTab = NamedPage("InfoTab", StepControl);
    auto* info = new QVBoxLayout(InfoTab);
    auto* infoLabel =
        NamedLabel("InfoLbl",
                   QStringLiteral("Публикувана е по-нова версия на софтуера, който ползвате. "
                                  "Следните файлове ще бъдат актуализирани."),
                   InfoTab);
    auto* attention = NamedLabel("Label1", QStringLiteral("ВНИМАНИЕ !!!"), InfoTab);
    auto* fileGroup = new QGroupBox(InfoTab);
    fileGroup->setObjectName(QStringLiteral("GroupBox1"));
    auto* group = new QVBoxLayout(fileGroup);
    // One row a file, all of one height: the view lays out only the rows it shows.
    FilesToUpdate = new QListView(fileGroup);
    FilesToUpdate->setObjectName(QStringLiteral("FilesToUpdate"));
    filesToUpdateRows_ = new QStringListModel(FilesToUpdate);
    FilesToUpdate->setModel(filesToUpdateRows_);
    FilesToUpdate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FilesToUpdate->setUniformItemSizes(true);
    group->addWidget(FilesToUpdate);
    auto* infoButtons = new QHBoxLayout;
    WhatIsNew = NamedButton("WhatIsNew", QStringLiteral("Списък с промени..."), InfoTab);
    CancelBtn = NamedButton("CancelBtn", QStringLiteral("Откажи"), InfoTab);
    CancelBtn->hide();
    UpdateButton = NamedButton("UpdateButton", QStringLiteral("Продължи"), InfoTab);
    infoButtons->addWidget(WhatIsNew);
    infoButtons->addStretch();
    infoButtons->addWidget(CancelBtn);
    infoButtons->addWidget(UpdateButton);
    info->addWidget(attention);
    info->addWidget(infoLabel);
    info->addWidget(fileGroup);
    info->addLayout(infoButtons);
}

// End of the downloads.
void TSoftwareUpdater::BuildFinishedPage()
{
    FinishedPage = NamedPage("FinishedPage", StepControl);
    auto* finished = new QVBoxLayout(FinishedPage);
    auto* finishLabel = NamedLabel("FinishLBL",
                                   QStringLiteral("Процеса завърши. Моля натиснете [Ok] и "
                                                  "изчакайте стартиране на приложението."),
                                   FinishedPage);
    StartApp = NamedButton("StartApp", QStringLiteral("Ok"), FinishedPage);
    finished->addStretch();
    finished->addWidget(finishLabel);
    finished->addStretch();
    finished->addWidget(StartApp, 0, Qt::AlignRight);
}

// The page of changes.
void TSoftwareUpdater::BuildWhatIsNewTab()
{
    WhatIsNewTab = NamedPage("WhatIsNewTab", StepControl);
    auto* changes = new QVBoxLayout(WhatIsNewTab);
    htmlLoading = new QWidget(WhatIsNewTab);
    htmlLoading->setObjectName(QStringLiteral("htmlLoading"));
    auto* loading = new QVBoxLayout(htmlLoading);
    loading->addWidget(NamedLabel("htmlLoadingLabel",
                                  QStringLiteral("Зареждане на информация за промените..."),
                                  htmlLoading));
    htmlLoadingProgress = new QProgressBar(htmlLoading);
    htmlLoadingProgress->setObjectName(QStringLiteral("htmlLoadingProgress"));
    loading->addWidget(htmlLoadingProgress);
    WebBrowser = new QTextBrowser(WhatIsNewTab);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // The page is shown, never followed: its links and resources stay unloaded.
    WebBrowser->setOpenLinks(false);
    WhatIsNewOK = NamedButton("WhatIsNewOK", QStringLiteral("Ok"), WhatIsNewTab);
    changes->addWidget(htmlLoading);
    changes->addWidget(WebBrowser);
    changes->addWidget(WhatIsNewOK, 0, Qt::AlignRight);
}

void TSoftwareUpdater::ConnectButtons()
{
    connect(closeBTN, &QPushButton::clicked, this, &TSoftwareUpdater::closeBTNClick);
    connect(UpdateButton, &QPushButton::clicked, this, &TSoftwareUpdater::UpdateButtonClick);
    connect(WhatIsNew, &QPushButton::clicked, this, &TSoftwareUpdater::WhatIsNewClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TSoftwareUpdater::CancelBtnClick);
    connect(StartApp, &QPushButton::clicked, this, &TSoftwareUpdater::StartAppClick);
    connect(WhatIsNewOK, &QPushButton::clicked, this, &TSoftwareUpdater::WhatIsNewOKClick);
}

void TSoftwareUpdater::Finish(TUpdaterOutcome outcome)
{
    // Only the first call counts: later ones, such as a reject after a failure, change neither the
    // outcome nor the result.
    if (finished_)
        return;
    finished_ = true;
    outcome_ = outcome;
    done(UpdaterLetsRunGoOn(outcome) ? mrOk : mrCancel);
}

void TSoftwareUpdater::StartupTimerTimer()
{
    StartupTimer->stop();
    if (finished_)
        return;
    // A first argument of "-n" skips the check and goes straight on.
    if (setup_.arguments.value(0) == QLatin1String("-n")) {
        Finish(TUpdaterOutcome::GoOn);
        return;
    }
    sometingUpdated_ = false;
    NeedRestart_ = false;
    Status->setText(QStringLiteral("Проверка за нова версия."));

    // The current-time stamp goes into the list address, so consecutive checks send different
    // addresses.
    const THttpResponse response =
        UpdaterGet(setup_.connection, UpdateListUrl(setup_.updateUrl, UpdateCacheStamp()));
    if (finished_)  // the user left while the list was on its way
        return;
    if (!response.ok) {
        CheckFailed(response.error);
        return;
    }
    // The plan keeps only listed files that are missing, older or of another size locally.
    plan_ = PlanUpdate(setup_.programFolder, UpdaterReplyText(setup_.connection, response));
    // A too-long list is handled like a failed check: the user is told, and the dialog closes with
    // OK.
    if (plan_.tooLong) {
        CheckFailed(QStringLiteral("Списъкът с файлове за обновяване съдържа повече от ") +
                    IntToStr(kMaxUpdateListEntries) + QStringLiteral(" файла."));
        return;
    }
    for (const QString& note : plan_.skipped)
        qWarning("Update list: %s", qUtf8Printable(note));
    // Nothing to fetch: the dialog closes with OK without showing the list.
    if (plan_.files.isEmpty()) {
        Finish(TUpdaterOutcome::GoOn);
        return;
    }
    filesToUpdateRows_->setStringList(FilesToUpdateLines(plan_));
    // The list page appears only when this process is the sole instance; otherwise the user is
    // asked to retry or skip.
    ShowInfoTabWhenAlone();
}

// why fills the %s slot of the message; the outcome is GoOn, so the dialog closes with OK.
void TSoftwareUpdater::CheckFailed(const QString& why)
{
    GuardedShowMessage(Format(QStringLiteral("Проблем при изискване на промените. Грешка:\r%s\r"
                                             "Моля свържете се с Tessaland. Благодарим Ви."),
                              {why}));
    Finish(TUpdaterOutcome::GoOn);
}

// A process already holding the lock goes straight to the list. Otherwise each Yes retries the
// lock without keeping it, and the question repeats until the lock is free or the user answers No,
// which ends with Declined. A missing instanceOwned counts as not owning; a missing
// tryInstanceLock makes every retry fail.
void TSoftwareUpdater::ShowInfoTabWhenAlone()
{
    if (setup_.instanceOwned && setup_.instanceOwned()) {
        StepControl->setCurrentWidget(InfoTab);
        return;
    }
    for (;;) {
        const TModalResult answer = GuardedMessageDlg(
            QStringLiteral("ВНИМАНИЕ!!!\rПубликувана e нова версия на софтуера, който ползвате, но "
                           "тя не може да бъде инсталирана, тъй като в момента приложението е "
                           "стартирано няколко пъти на този компютър.\rЖелаете ли нов опит за "
                           "обновяване?"),
            mtConfirmation, {mbYes, mbNo});
        if (answer != mrYes) {
            Finish(TUpdaterOutcome::Declined);
            return;
        }
        if (setup_.tryInstanceLock && setup_.tryInstanceLock()) {
            StepControl->setCurrentWidget(InfoTab);
            return;
        }
    }
}

void TSoftwareUpdater::UpdateButtonClick()
{
    // Events are pumped during downloads, so a second click can arrive here; it and clicks on a
    // finished dialog are ignored.
    if (downloading_ || finished_)
        return;
    downloading_ = true;
    // Close stays disabled for the whole loop, and reject also ignores Esc while downloading_ is
    // set.
    closeBTN->setEnabled(false);
    StepControl->setCurrentWidget(StartPage);
    // downloaded_ collects what UpdateFile fetched, for the swap in StartAppClick.
    downloaded_.clear();
    bool failed = false;
    // A failed file ends the run, but the others are still fetched, as before.
    for (const TFileToUpdate& file : plan_.files) {
        // One executable, library or ini file anywhere in the plan is enough to need a restart.
        if (NeedsRestartFor(file.localPath))
            NeedRestart_ = true;
        // Set for every planned file, so reaching this loop at all marks the run as having updated
        // something.
        sometingUpdated_ = true;
        Status->setText(QStringLiteral("Моля изчакайте. Зареждане на промените.") +
                        QFileInfo(file.localPath).fileName());
        // The bar stays busy until the download announces a size; processEvents paints the new
        // status text first.
        IdHTTPWorkBegin(-1);
        QCoreApplication::processEvents();
        // A per-file copy of the connection, so the progress hook never lands in setup_.
        TUpdaterConnection connection = setup_.connection;
        qint64 announced = -1;
        // The range restarts whenever the announced size changes: going from -1 to 5000 switches
        // the bar from busy to 0..5001, and each later report only sets the value.
        connection.onProgress = [this, &announced](qint64 expected, qint64 received) {
            if (expected != announced) {
                announced = expected;
                IdHTTPWorkBegin(expected);
            }
            IdHTTPWork(received);
        };
        TUpdateFileError error;
        if (!UpdateFile(file, connection, setup_.programFolder, setup_.programPath, downloaded_,
                        error)) {
            failed = true;
            // plainMessage picks a plain message box; otherwise an error dialog with an OK button
            // is shown.
            if (error.plainMessage)
                GuardedShowMessage(error.message);
            else
                GuardedMessageDlg(error.message, mtError, {mbOK});
        }
        IdHTTPWorkEnd();
    }
    downloading_ = false;
    closeBTN->setEnabled(true);
    // Any failed file ends the run with Failed, and nothing is swapped, since only StartAppClick
    // calls startSwap.
    if (failed) {
        Finish(TUpdaterOutcome::Failed);
        return;
    }
    // All files were fetched; the finished page's Ok button leads to StartAppClick.
    StepControl->setCurrentWidget(FinishedPage);
}

void TSoftwareUpdater::IdHTTPWorkBegin(qint64 workCountMax)
{
    if (workCountMax < 0) {
        XiProgressBar->setRange(0, 0);  // busy: the size is not known yet
        return;
    }
    // The +1 keeps a zero-byte announcement from giving 0..0, the busy range; 1000 bytes gives
    // 0..1001. The cap keeps sizes above the int maximum within the bar's int range.
    const qint64 maximum = std::min<qint64>(workCountMax + 1, std::numeric_limits<int>::max());
    XiProgressBar->setRange(0, static_cast<int>(maximum));
    XiProgressBar->setValue(0);
}

void TSoftwareUpdater::IdHTTPWork(qint64 workCount)
{
    // Only a determinate bar takes a value, capped at its maximum; events are pumped either way so
    // the window stays responsive.
    if (XiProgressBar->maximum() > 0)
        XiProgressBar->setValue(static_cast<int>(std::min<qint64>(workCount, XiProgressBar->maximum())));
    QCoreApplication::processEvents();
}

void TSoftwareUpdater::IdHTTPWorkEnd()
{
    // A bar that is still busy switches to 0..1 so it can show as full.
    if (XiProgressBar->maximum() == 0)
        XiProgressBar->setRange(0, 1);
    XiProgressBar->setValue(XiProgressBar->maximum());
}

void TSoftwareUpdater::StartAppClick()
{
    // Nothing was fetched: go on to the login without a swap.
    if (!NeedRestart_ && !sometingUpdated_) {
        Finish(TUpdaterOutcome::GoOn);
        return;
    }
    QString error;
    // A missing startSwap counts as a failure; the error is logged and shown, and the outcome is
    // Failed.
    if (!setup_.startSwap || !setup_.startSwap(downloaded_, error)) {
        qWarning("Update: %s", qUtf8Printable(error));
        GuardedShowMessage(error);
        Finish(TUpdaterOutcome::Failed);
        return;
    }
    // Restart closes the dialog with Cancel.
    Finish(TUpdaterOutcome::Restart);
}

void TSoftwareUpdater::WhatIsNewClick()
{
    // The page is shown at once; if a fetch is already under way, it simply keeps loading.
    StepControl->setCurrentWidget(WhatIsNewTab);
    if (changesLoading_)
        return;
    // Assigning to a std::thread that is still joinable calls std::terminate, so the previous,
    // already answered thread is joined first.
    if (changesThread_.joinable())
        changesThread_.join();
    htmlLoading->show();
    htmlLoadingProgress->setRange(0, 0);
    changesLoading_ = true;
    TUpdaterConnection connection = setup_.connection;
    connection.whileWaiting = nullptr;  // not on the GUI thread
    const QString url = ChangesPageUrl(setup_.updateUrl);
    changesThread_ = std::thread([this, connection, url] {
        const THttpResponse response = UpdaterGet(connection, url);
        // A failed fetch shows its error text, escaped so the browser displays it literally.
        const QString html = response.ok ? UpdaterReplyText(connection, response)
                                         : response.error.toHtmlEscaped();
        // The call is queued with this as its context, so ShowChanges runs on the GUI thread.
        QMetaObject::invokeMethod(this, [this, html] { ShowChanges(html); }, Qt::QueuedConnection);
    });
}

// Each completed fetch replaces the page; clearing the flag lets the next click reload it.
void TSoftwareUpdater::ShowChanges(const QString& html)
{
    WebBrowser->setHtml(html);
    htmlLoading->hide();
    changesLoading_ = false;
}

void TSoftwareUpdater::WhatIsNewOKClick()
{
    StepControl->setCurrentWidget(InfoTab);
}

void TSoftwareUpdater::CancelBtnClick()
{
    reject();
}

void TSoftwareUpdater::closeBTNClick()
{
    reject();
}

void TSoftwareUpdater::reject()
{
    // Downloads let events through; leaving then would cut a swap in half.
    if (downloading_)
        return;
    // Declined closes with OK, so the run goes on without updating.
    Finish(TUpdaterOutcome::Declined);
}

// The dialog lives on the stack for the exec; the title set here replaces the constructor's, and
// the outcome is read before the dialog is destroyed.
TUpdaterOutcome RunSoftwareUpdater(QWidget* owner, TSoftwareUpdaterSetup setup)
{
    TSoftwareUpdater updater(owner, std::move(setup));
    updater.setWindowTitle(QStringLiteral("Halvetorn актуализация"));
    updater.exec();
    return updater.Outcome();
}
