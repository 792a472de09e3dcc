/*
 * Builds the main window with its users list and work area, runs the program's start-up, and hands
 * downloaded histories to trip report windows. The constructor builds the widgets, fills the hooks
 * the window calls through (start-up steps, options window, trip report request, report window
 * factory) and starts a single-shot timer whose timeout runs StartupSequence. DefaultStartupSteps
 * wires each start-up step to a member of this window. Typing in the search box restarts a short
 * timer that refills FoundUsersMem from the data module's users table and keeps the current
 * object. A double click or Enter on a row sends a request through TripReportRequest into
 * HandOverTripReport, which places the report in the work area.
 */
#include "app/shell/MainUnit.h"

#include "app/data/HistoryDownload.h"
#include "app/data/uDataUnit.h"
#include "app/forms/uAboutForm.h"
#include "app/forms/uDefForm.h"
#include "app/forms/uProgressForm.h"
#include "app/login/LoginBox.h"
#include "app/login/uOptionsWND.h"
#include "app/net/ZelkNetLib.h"
#include "app/report/PlayDataHistoryUnit.h"
#include "app/shell/MainPictures.h"
#include "app/shell/MainUsersList.h"
#include "app/shell/StartupSequence.h"
#include "app/state/ExceptionLog.h"
#include "app/state/SingleInstance.h"
#include "app/update/SoftwareUpdaterUnit.h"
#include "core/ui/Dialogs.h"
#include "core/texts/uLabels.h"
#include "core/records/ValueFormatters.h"
#include "platform/Clock.h"
#include "platform/ProcessWide.h"
#include "platform/SafeFile.h"
#include "platform/Text.h"
#include "platform/widgets/MemTableModel.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <QVBoxLayout>
#include <cerrno>
#include <clocale>
#include <sys/stat.h>

// Process-wide pointer to the main window; the destructor resets it only while it still names the
// window being destroyed.
TMainForm* MainForm = ProcessWide(MainForm, nullptr);

namespace {

// The start-up runs from the event loop this long after the constructor has started the timer.
constexpr int kStartupDelayMs = 100;
// The search waits this long after the last keystroke before it refills the list, so a word typed
// quickly refills the list once.
constexpr int kCopyUsersDelayMs = 300;
// The constructor's size, the fallback that DefForm is given, and the basis of the splitter's
// first split.
const TDefRect kMainDefaultBounds{10, 10, 700, 500};
// Where the window opens at start-up when no bounds are stored.
const TDefRect kStartupBounds{300, 10, 700, 500};
// The window's name in the window-positions file.
const QString kMainWindowName = QStringLiteral("MainForm");

constexpr int kListPanelWidth = 305;
constexpr int kModelColumnWidth = 162;
constexpr int kRegNumberColumnWidth = 125;
constexpr int kTopLabelPixels = 16;
constexpr int kSearchPixels = 20;
constexpr int kSearchPictureSide = 24;
constexpr int kTruckWidth = 260;
constexpr int kSplitterHandleWidth = 6;
const QColor kSearchColor(0, 0, 128);  // navy
const QColor kLimitedColor(Qt::red);
const QColor kLimitedTextColor(Qt::yellow);

// The profile of an object for its list title; an unknown one as the cache
// gives it.
TUserInfo ProfileOf(int id)
{
    if (DM && DM->UsersCache)
        return DM->UsersCache->getUserInfoID(id);
    // A temporary TUsersDataObject answers when the data module or its cache is missing.
    return TUsersDataObject(0).getUserInfoID(id);
}

// The character a key event types: CR for Enter, else its single unit.
QChar TypedCharacter(const QKeyEvent& event)
{
    // Both the main Enter key and the keypad Enter give CR, which UsersTBLKeyPress treats as a
    // double click.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return QChar(u'\r');
    const QString text = event.text();
    // A key that types no text or more than one unit gives a null character, and eventFilter
    // passes that key on unhandled.
    return text.size() == 1 ? text.at(0) : QChar();
}

// Makes a folder for the user alone (its parents as the system makes them);
// true when it exists afterwards.
bool MakePrivateFolder(const QString& folder)
{
    // cleanPath drops a trailing "/", so absolutePath is the parent and absoluteFilePath is the
    // folder itself.
    const QFileInfo info(QDir::cleanPath(folder));
    if (info.isDir())
        return true;
    // Only the parents go through mkpath with the system's default mode; the last level is made
    // below with mode 0700.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // EEXIST is not taken as a failure here; the isDir check below decides, so an existing plain
    // file of that name still gives false.
    if (::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(info.absoluteFilePath()).isDir();
}

QString WithSlash(const QString& folder)
{
    // Appends "/" only when it is missing: "a/" stays "a/" and "a" becomes "a/".
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

TDataFolderSetup PrepareDataFolder(const QString& dataHome, const QString& programFile)
{
    TDataFolderSetup setup;
    // An empty data home skips the private folder and goes straight to the fallback, with an empty
    // failedFolder.
    const QString wanted =
        dataHome.isEmpty() ? QString() : WithSlash(dataHome) + QStringLiteral("Halvetorn/");
    if (!wanted.isEmpty() && MakePrivateFolder(wanted)) {
        setup.dataFolder = wanted;
    } else {
        setup.created = false;
        setup.failedFolder = wanted;
        setup.dataFolder = WithSlash(QFileInfo(programFile).absolutePath());
    }
    // In the fallback too the offline copies go beside the data they belong to.
    setup.offlineFolder = setup.dataFolder + QStringLiteral("offline_content/");
    // The result is ignored, so a missing offline folder does not stop the start-up.
    MakePrivateFolder(setup.offlineFolder);
    // The stem is the data folder plus the program's file name: data folder D/ and program
    // /opt/bin/app give stem D/app and settings D/app.ini.
    setup.settingsStem = setup.dataFolder + QFileInfo(programFile).fileName();

    const QString settings = setup.settingsStem + QStringLiteral(".ini");
    const QString firstStartTemplate = programFile + QStringLiteral(".ini");
    // A template beside the program, named after the program plus ".ini", is copied only into a
    // private folder that was used (created still set) and has no settings file yet. A failure is
    // kept in copyError instead of being shown.
    if (setup.created && !QFile::exists(settings) && QFile::exists(firstStartTemplate)) {
        QByteArray bytes;
        QString error;
        if (!ReadWholeFile(firstStartTemplate, bytes, &error) ||
            !WriteFileAtomically(settings, bytes, kPrivateFilePermissions, &error))
            setup.copyError = QStringLiteral("Cannot copy the settings file \"") + firstStartTemplate +
                              QStringLiteral("\" to \"") + settings + QStringLiteral("\": ") + error;
    }
    return setup;
}

TDataFolderSetup SetUpProcessFolders()
{
    const TDataFolderSetup setup = PrepareDataFolder(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), ProgramFilePath());
    Process.DataFolder = setup.dataFolder;
    Process.OfflineFolder = setup.offlineFolder;
    if (!setup.created)
        MessageDlg(Format(ApplicationTexts().label_MainUnit_CannotCreateFolder(), {setup.failedFolder}),
                   mtInformation, {mbOK});
    Process.SettingsStem = setup.settingsStem;
    return setup;
}

void DeletePreviousRunLogs(const QString& settingsStem)
{
    // Removes the previous run's error log, general log and automatic-download log; a file that is
    // missing is skipped without error.
    for (const char* suffix : {".err", ".log", ".autodl.log"})
        QFile::remove(settingsStem + QLatin1String(suffix));
}

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine line;
    for (const QString& argument : arguments) {
        // Only the prefix test ignores letter case, and the value keeps its own case: "-uAdmin"
        // gives user "Admin".
        const QString test = AsciiUpperCase(argument);
        // The tests run in order: -U and -P must begin the argument, while -D may stand anywhere
        // in it, so "x-d" also skips the updater and "-P-D" sets only the password "-D".
        if (test.startsWith(QStringLiteral("-U")))
            line.user = argument.mid(2);
        else if (test.startsWith(QStringLiteral("-P")))
            line.password = argument.mid(2);
        else if (test.contains(QStringLiteral("-D")))
            line.skipUpdater = true;
        else
            line.unknown << argument;
    }
    return line;
}

QString UnknownParameterWarning(const QStringList& unknown)
{
    // An empty list gives an empty text; the unknowns "a" and "b" give: Unknown parameter found
    // "a, b".
    if (unknown.isEmpty())
        return QString();
    return QStringLiteral("Unknown parameter found \"") + unknown.join(QStringLiteral(", ")) +
           QLatin1Char('"');
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    // The run ends only where the program says so (closing this window, the
    // start-up's endings), never because a dialog closed while this window
    // was hidden.
    quitOnLastWindowClosed_ = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    setObjectName(kMainWindowName);
    setWindowTitle(QStringLiteral("Halvetorn"));
    // The widgets come first: the start-up steps set below later write to TopLabel and
    // LimitedText.
    BuildWidgets();
    resize(kMainDefaultBounds.width, kMainDefaultBounds.height);
    DefForm = new TDefForm(this, QStringLiteral("TMainForm"));
    StartupTimer = new QTimer(this);
    StartupTimer->setObjectName(QStringLiteral("StartupTimer"));
    StartupTimer->setSingleShot(true);
    StartupTimer->setInterval(kStartupDelayMs);
    // The timer fires only once the event loop runs, so the start-up sequence begins after the
    // constructor and its caller have returned.
    connect(StartupTimer, &QTimer::timeout, this, &TMainForm::StartupTimerTimer);
    // The start-up and the list call through these members, so each can be replaced with another
    // callable before it is used.
    StartupSteps = DefaultStartupSteps(*this);
    OpenOptionsWindow = [](QWidget* owner) { mnuOptionsWNDOpen(owner); };
    // A request from the list asks for no time filter, and its 0 start and end leave the window's
    // interval as it is.
    TripReportRequest = [this](const QString& userProp) { downloadAndPlayBulkData_Limited(userProp, false, 0, 0); };
    // HandOverTripReport drops the adapter when the hand-over ends, while the window widget stays
    // a child of the work area.
    NewTripReportWindow = [](QWidget* workArea) -> std::unique_ptr<ITripReportWindow> {
        return std::make_unique<TTripReportWindow>(workArea);
    };
    FormCreate();
    StartupTimer->start();
}

void TMainForm::BuildWidgets()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainPanel"));
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The column stacks the title, the red bar (hidden at first) and the splitter; the splitter
    // alone takes the spare height.
    BuildTopPanel(central);
    column->addWidget(TopPanel);
    BuildLimitedPanel(central);
    column->addWidget(LimitedPanel);
    BuildSplitter(central);
    column->addWidget(ListSplitter, 1);
    // BuildListTimer must run before the connects below, which need CopyUsersTimer; the grid's
    // selection model exists once its model is set.
    BuildStatusBar();
    BuildListTimer();

    connect(srchUsr, &QLineEdit::textChanged, this, &TMainForm::srchUsrChange);
    connect(CopyUsersTimer, &QTimer::timeout, this, &TMainForm::CopyUsersTimerTimer);
    // A double click on a row asks for that row's trip report, and the current-row signal keeps
    // the memory table's record in step with the grid.
    connect(UsersTBL, &QTableView::doubleClicked, this, &TMainForm::UsersTBLDblClick);
    connect(UsersTBL->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TMainForm::UsersTBLCurrentChanged);
}

void TMainForm::BuildTopPanel(QWidget* parent)
{
    TopPanel = new QFrame(parent);
    TopPanel->setObjectName(QStringLiteral("Panel3"));
    TopPanel->setFrameShape(QFrame::StyledPanel);
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(4, 3, 4, 3);
    TopLabel = new QLabel(TopPanel);
    TopLabel->setObjectName(QStringLiteral("TopLabel"));
    TopLabel->setAlignment(Qt::AlignCenter);
    QFont topFont = TopLabel->font();
    topFont.setPixelSize(kTopLabelPixels);
    topFont.setBold(true);
    TopLabel->setFont(topFont);
    top->addWidget(TopLabel);
}

void TMainForm::BuildLimitedPanel(QWidget* parent)
{
    LimitedPanel = new QFrame(parent);
    LimitedPanel->setObjectName(QStringLiteral("LimitedPanel"));
    // The red fill needs autoFillBackground; without it the palette's window colour is not painted
    // behind the label.
    LimitedPanel->setAutoFillBackground(true);
    QPalette limitedPalette = LimitedPanel->palette();
    limitedPalette.setColor(QPalette::Window, kLimitedColor);
    limitedPalette.setColor(QPalette::WindowText, kLimitedTextColor);
    LimitedPanel->setPalette(limitedPalette);
    auto* limited = new QHBoxLayout(LimitedPanel);
    LimitedText = new QLabel(LimitedPanel);
    LimitedText->setObjectName(QStringLiteral("LimitedText"));
    QFont limitedFont = LimitedText->font();
    limitedFont.setBold(true);
    LimitedText->setFont(limitedFont);
    LimitedText->setWordWrap(true);
    limited->addWidget(LimitedText);
    LimitedPanel->hide();
}

void TMainForm::BuildSplitter(QWidget* parent)
{
    ListSplitter = new QSplitter(Qt::Horizontal, parent);
    ListSplitter->setObjectName(QStringLiteral("dfsSplitter1"));
    ListSplitter->setHandleWidth(kSplitterHandleWidth);
    ListSplitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: #c4ccd6; }"));
    // Neither side can be dragged down to nothing.
    ListSplitter->setChildrenCollapsible(false);

    BuildListPanel(ListSplitter);
    BuildWorkArea(ListSplitter);
    ListSplitter->addWidget(ListPanel);
    ListSplitter->addWidget(ActionPanel);
    // On resize only the work area grows or shrinks; the list keeps its width, starting at 305 of
    // the 700 pixels.
    ListSplitter->setStretchFactor(0, 0);
    ListSplitter->setStretchFactor(1, 1);
    ListSplitter->setSizes({kListPanelWidth, kMainDefaultBounds.width - kListPanelWidth});
}

void TMainForm::BuildListPanel(QWidget* parent)
{
    ListPanel = new QWidget(parent);
    ListPanel->setObjectName(QStringLiteral("Panel1"));
    auto* list = new QVBoxLayout(ListPanel);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);

    BuildSearchPanel(ListPanel);
    list->addWidget(SearchPanel);
    // The model chain is built before the grid that shows it: the memory table, then its table
    // model, then the sorting proxy.
    BuildFoundUsers();
    BuildUsersGrid(ListPanel);
    list->addWidget(UsersTBL, 1);
}

void TMainForm::BuildSearchPanel(QWidget* parent)
{
    SearchPanel = new QFrame(parent);
    SearchPanel->setObjectName(QStringLiteral("Panel2"));
    SearchPanel->setFrameShape(QFrame::StyledPanel);
    auto* search = new QHBoxLayout(SearchPanel);
    search->setContentsMargins(4, 3, 4, 3);
    SearchImage = new QLabel(SearchPanel);
    SearchImage->setObjectName(QStringLiteral("Image1"));
    SearchImage->setPixmap(SearchPicture(kSearchPictureSide));
    srchUsr = new QLineEdit(SearchPanel);
    srchUsr->setObjectName(QStringLiteral("srchUsr"));
    QFont searchFont = srchUsr->font();
    searchFont.setPixelSize(kSearchPixels);
    srchUsr->setFont(searchFont);
    QPalette searchPalette = srchUsr->palette();
    searchPalette.setColor(QPalette::Text, kSearchColor);
    srchUsr->setPalette(searchPalette);
    search->addWidget(SearchImage);
    search->addWidget(srchUsr, 1);
}

void TMainForm::BuildFoundUsers()
{
    FoundUsersMem = new MemTable(QStringLiteral("FoundUsersMem"), FoundUsersFields(), this);
    FoundUsersModel = new MemTableModel(FoundUsersMem, FoundUsersGridFields(), this);
    FoundUsersSort = new QSortFilterProxyModel(this);
    FoundUsersSort->setSourceModel(FoundUsersModel);
    // Sorting uses the model's sort role and the locale's collation instead of the shown text.
    FoundUsersSort->setSortRole(MemTableModel::SortRole);
    FoundUsersSort->setSortLocaleAware(true);
}

void TMainForm::BuildUsersGrid(QWidget* parent)
{
    UsersTBL = new QTableView(parent);
    UsersTBL->setObjectName(QStringLiteral("UsersTBL"));
    UsersTBL->setModel(FoundUsersSort);
    UsersTBL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UsersTBL->setSelectionBehavior(QAbstractItemView::SelectRows);
    UsersTBL->setSelectionMode(QAbstractItemView::SingleSelection);
    // There is no horizontal scroll bar: FitUsersColumns shares the viewport's width between the
    // two columns instead.
    UsersTBL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UsersTBL->setWordWrap(false);
    // A narrow face, as the list was designed for: more of a long model fits.
    QFont gridFont = UsersTBL->font();
    gridFont.setStretch(QFont::SemiCondensed);
    UsersTBL->setFont(gridFont);
    UsersTBL->verticalHeader()->hide();
    // Each row is the font's height plus 6 pixels.
    UsersTBL->verticalHeader()->setDefaultSectionSize(UsersTBL->fontMetrics().height() + 6);
    QHeaderView* titles = UsersTBL->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    // No column is sorted until its title is clicked: the list keeps the
    // objects table's order.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    UsersTBL->setSortingEnabled(true);
    // The designed widths; FitUsersColumns replaces them in proportion at every resize of the
    // viewport.
    UsersTBL->setColumnWidth(0, kModelColumnWidth);
    UsersTBL->setColumnWidth(1, kRegNumberColumnWidth);
    // Key presses on the grid and resizes of its viewport both go through eventFilter.
    UsersTBL->installEventFilter(this);
    UsersTBL->viewport()->installEventFilter(this);
}

void TMainForm::BuildWorkArea(QWidget* parent)
{
    ActionPanel = new QWidget(parent);
    ActionPanel->setObjectName(QStringLiteral("ActionPanel"));
    auto* work = new QGridLayout(ActionPanel);
    work->setContentsMargins(0, 0, 0, 0);
    WorkAreaImage = new QLabel(ActionPanel);
    WorkAreaImage->setObjectName(QStringLiteral("Image2"));
    WorkAreaImage->setMinimumSize(1, 1);
    // With an Ignored size policy the background neither sets nor limits the work area's size, so
    // the window can shrink. eventFilter redraws the picture at the panel's size.
    WorkAreaImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    TruckImage = new QLabel(ActionPanel);
    TruckImage->setObjectName(QStringLiteral("TruckImage"));
    TruckImage->setPixmap(TruckPicture(kTruckWidth));
    TruckImage->setAttribute(Qt::WA_TranslucentBackground);
    // This grid is never placed in the layout here and stays hidden.
    WorkAreaGrid = new QTableView(ActionPanel);
    WorkAreaGrid->setObjectName(QStringLiteral("DBGrid1"));
    WorkAreaGrid->hide();
    work->addWidget(WorkAreaImage, 0, 0);
    // The truck lies over the background in the same cell, centred; trip report windows are later
    // added to this cell too.
    work->addWidget(TruckImage, 0, 0, Qt::AlignCenter);
    ActionPanel->installEventFilter(this);
}

void TMainForm::BuildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar);
}

void TMainForm::BuildListTimer()
{
    CopyUsersTimer = new QTimer(this);
    CopyUsersTimer->setObjectName(QStringLiteral("CopyUsersTimer"));
    CopyUsersTimer->setSingleShot(true);
    CopyUsersTimer->setInterval(kCopyUsersDelayMs);
}

TMainForm::~TMainForm()
{
    // Restores the application's quit rule that the constructor saved.
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
    // The handler captures this window, so it is removed before the window goes away.
    SetExceptionHandler({});
    // Each process-wide pointer is cleared only while it still points at this window's objects, so
    // a pointer another window has since set is kept.
    if (ProgressForm == progressForm_.get())
        ProgressForm = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate()
{
    DefForm->FormCreate();
    // Only the ownership of the single-instance mutex is recorded here; this call does not end the
    // run.
    Process.SingleInstanceOwned =
        AcquireSingleInstanceMutex(QFileInfo(ProgramFilePath()).fileName(), true);

    // The progress window asks for the splash on each use instead of keeping a pointer, so it gets
    // the current splash, or null when there is none.
    progressForm_ = std::make_unique<TProgressForm>([this] { return AboutForm.data(); });
    ProgressForm = progressForm_.get();

    MainState.LastSMSClick = false;
    MainState.inReLoadUsersProcedure = false;
    MainState.Closing = false;

    // The folders come first: the log cleanup below takes its settings stem from Process.
    const TDataFolderSetup setup = SetUpProcessFolders();

    // Numbers are read and written with "." whatever the desktop's locale;
    // the C library gets the same rule for anything that still asks it.
    std::setlocale(LC_NUMERIC, "C");

    DeletePreviousRunLogs(Process.SettingsStem);
    SetExceptionHandler([this](const QString& message) { MainExceptHandler(message); });
    // Noted only now: the previous run's log is gone and this one is open.
    if (!setup.copyError.isEmpty())
        MainExceptHandler(setup.copyError);

    MainState.loaded = false;
    DefForm->defRect = kMainDefaultBounds;

    MainState.log_options.modem = true;
    MainState.log_options.services = false;
    MainState.log_options.exceptions = true;
    MainState.log_options.socket = false;
    MainState.log_options.web = false;
    MainState.log_options.gprs = true;
    MainState.autoDownloadStarted = false;
}

void TMainForm::EndRun(int exitCode)
{
    // Stored so that closeEvent, which also exits, passes the same code.
    exitCode_ = exitCode;
    close();
    // A window that was never shown may get no close event.
    QCoreApplication::exit(exitCode);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Ends the event loop with the stored code; EndRun's own exit call afterwards repeats the same
    // code.
    QCoreApplication::exit(exitCode_);
}

void TMainForm::ReadParams()
{
    // Only the options present on the line change Process; values set earlier stay when an option
    // is absent.
    const TCommandLine line = ParseCommandLine(Process.ProgramArguments);
    if (line.user)
        Process.CmdLineUser = *line.user;
    if (line.password)
        Process.CmdLinePassword = *line.password;
    if (line.skipUpdater)
        Process.SkipUpdater = true;
    if (!line.unknown.isEmpty())
        MessageDlg(UnknownParameterWarning(line.unknown), mtWarning, {mbOK});
}

void TMainForm::MainExceptHandler(const QString& message)
{
    AppendExceptionLog(message);
}

void TMainForm::StartupTimerTimer()
{
    StartupSequence(*this);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // A key is swallowed only when UsersTBLKeyPress handles it; keys such as arrows type no text
    // and go on to the grid.
    if (watched == UsersTBL && event->type() == QEvent::KeyPress) {
        const QChar typed = TypedCharacter(*static_cast<QKeyEvent*>(event));
        if (!typed.isNull() && UsersTBLKeyPress(typed))
            return true;
    } else if (watched == UsersTBL->viewport() && event->type() == QEvent::Resize) {
        FitUsersColumns();
    } else if (watched == ActionPanel && event->type() == QEvent::Resize) {
        // The ground picture is drawn anew at the panel's size on every resize.
        WorkAreaImage->setPixmap(WorkAreaPicture(ActionPanel->size()));
    }
    // Every event also goes on to the base class's filter.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FitUsersColumns()
{
    // The two columns share the grid's width in the proportion of their
    // designed widths.
    const int available = UsersTBL->viewport()->width();
    if (available <= 0)
        return;
    // Integer share: a 300 pixel viewport gives 300 x 162 / 287 = 169 for the model column and 131
    // for the number column, so the two always add up to the width.
    const int model = available * kModelColumnWidth / (kModelColumnWidth + kRegNumberColumnWidth);
    UsersTBL->setColumnWidth(0, model);
    UsersTBL->setColumnWidth(1, available - model);
}

void TMainForm::srchUsrChange()
{
    // Stopping and then starting restarts the single-shot delay from this keystroke.
    CopyUsersTimer->stop();
    CopyUsersTimer->start();
}

void TMainForm::CopyUsersTimerTimer()
{
    CopyUsersTimer->stop();
    CopyUsersFromDMTable();
}

TAboutForm* TMainForm::SplashWindow() const
{
    return AboutForm.data();
}

int TMainForm::ListedRecordAt(int row) const
{
    // The row of the sorted view, mapped back to the memory table's record.
    return FoundUsersSort->mapToSource(FoundUsersSort->index(row, 0)).row();
}

int TMainForm::CurrentUserId() const
{
    const QModelIndex current = UsersTBL->currentIndex();
    if (!current.isValid())
        return 0;
    // The grid's index belongs to the sorted proxy; mapping it to the source gives the memory
    // table's record.
    const int record = FoundUsersSort->mapToSource(current).row();
    const TField* id = FoundUsersMem->FindField(QStringLiteral("id"));
    // 0 when there is no current row or the table has no id field.
    return id ? FoundUsersMem->Value(record, id->Index()).AsInteger() : 0;
}

void TMainForm::UsersTBLCurrentChanged()
{
    const QModelIndex current = UsersTBL->currentIndex();
    // Keeps the memory table's current record on the grid's row, the record that
    // ChangeCurrentUserLabel edits.
    if (current.isValid())
        FoundUsersMem->SetRecIndex(FoundUsersSort->mapToSource(current).row());
}

void TMainForm::CopyUsersFromDMTable()
{
    // The current object's id is read before the refill, so it can be found again afterwards.
    const bool hadCurrent = UsersTBL->currentIndex().isValid();
    const int keptId = CurrentUserId();

    // Painting and the table's change notices are held off during the refill, so the grid redraws
    // once at the end.
    UsersTBL->setUpdatesEnabled(false);
    FoundUsersMem->DisableControls();
    // Without a data module the list is only emptied.
    if (DM)
        FillUsersList(*DM->dbUsers, *FoundUsersMem, UsersFilterText(srchUsr->text()), MainState.AdminOptions,
                      ProfileOf);
    else
        FoundUsersMem->EmptyTable();
    FoundUsersMem->EnableControls();

    QModelIndex current;
    // The previous object if it is still listed, otherwise the first row; an empty list leaves no
    // current row.
    if (hadCurrent && FoundUsersMem->Locate(QStringLiteral("id"), TFieldValue(keptId)))
        current = FoundUsersSort->mapFromSource(FoundUsersModel->index(FoundUsersMem->RecIndex(), 0));
    if (!current.isValid())
        current = FoundUsersSort->index(0, 0);
    if (current.isValid()) {
        UsersTBL->selectionModel()->setCurrentIndex(
            current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        UsersTBL->scrollTo(current);
    }
    UsersTBL->setUpdatesEnabled(true);
    // Sent after every refill, whether or not the previous object was found.
    emit UsersListFilled();
}

void TMainForm::UpdateCurrenRecordFromDMUsers(int record)
{
    if (DM)
        ::UpdateCurrenRecordFromDMUsers(*DM->dbUsers, record, *FoundUsersMem);
}

void TMainForm::ChangeCurrentUserLabel()
{
    // The row must be in an edit state before its title is set; a row already in edit or insert
    // state is left as it is.
    if (FoundUsersMem->State() == TDataSetState::Browse)
        FoundUsersMem->Edit();
    const TAdminOptions& admin = MainState.AdminOptions;
    // The profile is fetched only when the admin options' title needs it.
    const TUserInfo profile = ListTitleNeedsProfile(admin)
                                  ? ProfileOf(FoundUsersMem->FieldByName(QStringLiteral("id")).AsInteger())
                                  : TUserInfo();
    FoundUsersMem->FieldByName(QStringLiteral("c_title"))
        .SetAsString(ListRowTitle(admin, ListTitleRowOf(*FoundUsersMem), profile));
    FoundUsersMem->Post();
}

bool TMainForm::UsersTBLKeyPress(QChar key)
{
    if (key == QChar(u'\r')) {
        UsersTBLDblClick();
        return true;
    }
    // Other keys go into the search box while it is visible, and the text change starts the
    // delayed refill.
    if (!srchUsr->isVisible() || !IsSearchKey(key))
        return false;
    srchUsr->setFocus();
    srchUsr->setText(srchUsr->text() + key);
    // Puts the cursor at the end, so the next key follows the one just typed.
    srchUsr->setCursorPosition(static_cast<int>(srchUsr->text().size()));
    return true;
}

void TMainForm::UsersTBLDblClick()
{
    // The request blocks with events let through, and a report calculates
    // with events let through; a double click meanwhile is ignored.
    if (TripReportBusy())
        return;
    // An empty request text ends the double click here.
    const QString userProp = TripReportRequestText(CurrentUserId(), Now());
    if (userProp.isEmpty())
        return;
    // The guard's destructor clears the flag however the request returns, a thrown exception
    // included.
    requestRunning_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{requestRunning_};
    if (TripReportRequest)
        TripReportRequest(userProp);
}

bool TMainForm::TripReportBusy() const
{
    if (requestRunning_)
        return true;
    // A report window that is still calculating also counts; only windows placed directly in the
    // work area are checked.
    const auto windows = ActionPanel->findChildren<TDataHistoryForm*>(Qt::FindDirectChildrenOnly);
    return std::any_of(windows.begin(), windows.end(), [](const TDataHistoryForm* w) { return w->Busy(); });
}

QWidget* TMainForm::downloadAndPlayBulkData_Limited(const QString& userProp, bool timeFilter, TDateTime startDate,
                                                    TDateTime endDate)
{
    // The window, or null when the hand-over failed, is sent out in TripReportHandedOver.
    QWidget* window = HandOverTripReport(userProp, timeFilter, startDate, endDate);
    emit TripReportHandedOver(window);
    return window;
}

QWidget* TMainForm::HandOverTripReport(const QString& userProp, bool timeFilter, TDateTime startDate,
                                       TDateTime endDate)
{
    const TApplicationTexts& texts = ApplicationTexts();
    // The filter depends only on the request text, so it is worked out before the text is checked.
    const THandOverFilter filter = HandOverFilter(userProp, timeFilter);
    const std::optional<THandOverRequest> request = SplitHandOverRequest(userProp);
    if (!request) {
        MessageDlg(texts.label_IncorrectInformationFromServer(), mtError, {mbOK});
        return nullptr;
    }

    TUserInfo profile;
    if (DM)
        FindUserInfoByKey(QStringLiteral("id"), request->idText, *DM->dbUsers, DM->UsersCache.get(), profile);
    // A profile without a uid means the id named no known object.
    if (profile.uid.isEmpty()) {
        // Either answer ends the attempt: the objects were loaded at the
        // login, and looking again would find the same.
        MessageDlg(texts.label_IncorrectInformationFromServer(), mtError, {mbAbort, mbRetry});
        return nullptr;
    }

    QString cacheFile;
    QString reply;
    // The history's cache file is enciphered and written on the cache's
    // helper thread while the report is built.
    TCachedServer server = CurrentCachedServer();
    server.storeOnHelper = true;
    DownloadHistoryData(server, cacheFile, request->kind, filter.filterText, request->id, request->period, reply);
    // This marker reply means the download failed; the hand-over ends here without a window or a
    // message of its own.
    if (reply == QLatin1String("-error-"))
        return nullptr;

    // The window is made before the lines are checked, so each later failure must free it with
    // freeWindow.
    std::unique_ptr<ITripReportWindow> report = NewTripReportWindow(ActionPanel);
    QWidget* window = report->Widget();
    // A child of the work area without a border, filling it; a later one
    // lies in the same cell on top.
    window->setWindowFlags(Qt::Widget);
    if (auto* work = qobject_cast<QGridLayout*>(ActionPanel->layout()))
        work->addWidget(window, 0, 0);
    window->raise();
    window->show();
    emit TripReportWindowCreated(window);
    // Hides the window at once and deletes it from the event loop, so a window still inside a call
    // is not destroyed under it.
    const auto freeWindow = [window] {
        window->hide();
        window->deleteLater();
    };

    // Only a full interval is passed on; when either bound is 0 the window keeps its own interval.
    if (startDate != 0 && endDate != 0)
        report->SetInterval(startDate, endDate);

    THistoryLines lines = SplitHistoryReply(reply);
    // The lines hold the reply's text now; the window lets go of it once read.
    reply = QString();
    // For example, a reply "a||b" gives two lines and counts as an empty log.
    if (lines.size() <= kEmptyHistoryLines) {
        MessageDlg(texts.label_TheLogIsEmpty(), mtWarning, {mbOK});
        freeWindow();
        return nullptr;
    }
    // A failure to set the profile only warns, and the report is still fed.
    try {
        report->SetUserInfo(profile);
    } catch (const std::exception& e) {
        MessageDlg(texts.label_ProblemSettingUserProperties() + QStringLiteral("\r\r") + QString::fromUtf8(e.what()),
                   mtWarning, {mbOK});
    }
    // A failure while setting the data type or feeding the lines warns, frees the window and
    // returns null.
    try {
        if (const std::optional<int> dataType = HandOverDataType(request->kind))
            report->SetDataType(*dataType);
        switch (HandOverFeedOf(request->kind)) {
        case THandOverFeed::FromLog:
            report->SetEvents_FromLog(std::move(lines), filter.dateFiltering);
            break;
        case THandOverFeed::FromData:
            report->SetEvents_FromData(std::move(lines));
            break;
        // An unknown kind feeds no lines, but the window stays open and is returned.
        case THandOverFeed::None:
            break;
        }
    } catch (const std::exception& e) {
        MessageDlg(texts.label_ProblemSettingData() + QStringLiteral("\r\r") + QString::fromUtf8(e.what()),
                   mtWarning, {mbOK});
        freeWindow();
        return nullptr;
    }
    return window;
}

QString TMainForm::getUserReportsCaptionID(int id) const
{
    return UserReportsCaption(ProfileOf(id));
}

void TMainForm::RestoreMainBounds()
{
    // Stored bounds win; without them the window opens at the start-up position instead of the
    // constructor's.
    if (DefForm->ReadFormProperties(kMainWindowName))
        return;
    move(kStartupBounds.left, kStartupBounds.top);
    resize(kStartupBounds.width, kStartupBounds.height);
}

void TMainForm::LoadHTMLFunctions()
{
    // Nothing reads the page: a slow or stalled server holds the start-up
    // only this long.
    constexpr int kFunctionsPageDeadlineMs = 2000;
    // A plain GET as a browser would send it, the values encoded so a "&" or
    // "#" in the password cannot break the address.
    const auto encoded = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    THttpExchange exchange;
    exchange.url = (RequestContext.MyProxy.remote_url +
                    QStringLiteral("?action=ab_functions_shell&username=") +
                    encoded(RequestContext.LoginRecord.username) + QStringLiteral("&password=") +
                    encoded(RequestContext.LoginRecord.password))
                       .toUtf8();
    ConfigureHttpClient(exchange, RequestContext.MyProxy);
    exchange.caFile = RequestContext.CaFile;
    exchange.timeouts = RequestContext.HttpTimeouts;
    // Only the overall deadline is shortened; the other timeouts stay as the request layer set
    // them.
    exchange.timeouts.deadlineMs = kFunctionsPageDeadlineMs;
    PerformHttpExchange(exchange, HttpWaitHook);
}

TStartupSteps DefaultStartupSteps(TMainForm& form)
{
    // Starts from the windowless steps and replaces only the steps tied to this window.
    TStartupSteps s = WindowlessStartupSteps();
    s.readParams = [&form] { form.ReadParams(); };
    // The updater's result decides whether the start-up goes on.
    s.runUpdater = [&form] { return UpdaterLetsRunGoOn(RunSoftwareUpdater(&form)); };
    s.login = [&form] {
        return RunLoginDialog(&form, [&form](const QString& limitedText) {
            // The login passes its text to the red bar's label.
            form.LimitedText->setText(limitedText);
        });
    };
    s.showSplash = [&form] {
        // No owner: the splash is a window of its own; the main window is only
        // the one its double click enables again.
        form.AboutForm = new TAboutForm(&form);
        form.AboutForm->show();
        // The top title shows the admin name held in MainState.
        form.TopLabel->setText(MainState.AdminOptions.adminNAME);
    };
    s.freeSplash = [&form] {
        // Deleting null is harmless, so this also holds when the splash is already gone.
        delete form.AboutForm.data();
        form.AboutForm = nullptr;
    };
    s.restoreBounds = [&form] { form.RestoreMainBounds(); };
    s.loadHTMLFunctions = [&form] { form.LoadHTMLFunctions(); };
    s.showMainWindow = [&form] { form.show(); };
    s.startListTimer = [&form] { form.CopyUsersTimer->start(); };
    s.endRun = [&form](int exitCode) { form.EndRun(exitCode); };
    return s;
}

void StartupSequence(TMainForm& form)
{
    form.StartupTimer->stop();
    // Begins with no splash, so the progress window and freeSplash see none until showSplash makes
    // one.
    form.AboutForm = nullptr;
    // The main window stays hidden until the showMainWindow step shows it.
    form.hide();
    RunStartupSequence(form.StartupSteps);
}
