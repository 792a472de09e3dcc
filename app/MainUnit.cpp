/*
 * Creating the main window takes the single-instance lock, builds the progress window, prepares a
 * private data folder (falling back to the program's folder), pins the numeric locale, clears the
 * previous run's logs and installs the exception handler, in that order. The constructor then
 * starts a 100 ms single-shot timer, so StartupSequence runs only after construction returns and
 * the message loop is running. The free functions beside the class do the folder, log and
 * command-line work on plain values, and ReadParams copies the parsed command line into the form's
 * fields.
 */
#include "app/MainUnit.h"

#include "app/ExceptionLog.h"
#include "app/SingleInstance.h"
#include "app/StartupSequence.h"
#include "app/uAboutForm.h"
#include "app/uDefForm.h"
#include "app/uProgressForm.h"
#include "core/ui/Dialogs.h"
#include "core/uLabels.h"
#include "platform/SafeFile.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <clocale>
#include <sys/stat.h>

TMainForm* MainForm = nullptr;

namespace {

constexpr int kStartupDelayMs = 100;
const TDefRect kMainDefaultBounds{10, 10, 700, 500};

// Makes a folder for the user alone (its parents as the system makes them);
// true when it exists afterwards.
bool MakePrivateFolder(const QString& folder)
{
    // cleanPath drops a trailing "/", so for "/home/u/.local/share/Halvetorn/" absolutePath gives
    // the parent "/home/u/.local/share" and absoluteFilePath the folder itself.
    const QFileInfo info(QDir::cleanPath(folder));
    if (info.isDir())
        return true;
    // The parents get the system's default mode; only the last folder is made with 0700, less any
    // bits the umask clears.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // EEXIST is let through because the folder may appear between the isDir test and mkdir; a
    // plain file of that name also gives EEXIST, which the final isDir test catches.
    if (::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(info.absoluteFilePath()).isDir();
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

TDataFolderSetup PrepareDataFolder(const QString& dataHome, const QString& programFile)
{
    TDataFolderSetup setup;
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
    MakePrivateFolder(setup.offlineFolder);
    // For "/opt/app/bin/halvetorn" and the data folder "/home/u/.local/share/Halvetorn/" the stem
    // is "/home/u/.local/share/Halvetorn/halvetorn"; the settings file and the logs add their
    // suffixes to it.
    setup.settingsStem = setup.dataFolder + QFileInfo(programFile).fileName();

    const QString settings = setup.settingsStem + QStringLiteral(".ini");
    const QString firstStartTemplate = programFile + QStringLiteral(".ini");
    // Skipped in the fallback: with an absolute programFile the settings path is then the template
    // itself.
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

void DeletePreviousRunLogs(const QString& settingsStem)
{
    for (const char* suffix : {".err", ".log", ".autodl.log"})
        QFile::remove(settingsStem + QLatin1String(suffix));
}

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine line;
    // The tests run in this order on the upper-cased copy, so "-uadmin" gives the user "admin"
    // (mid(2) of the argument as typed), and "-D" matches anywhere: "--data" becomes "--DATA" and
    // sets skipUpdater.
    for (const QString& argument : arguments) {
        const QString test = AsciiUpperCase(argument);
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
    if (unknown.isEmpty())
        return QString();
    return QStringLiteral("Unknown parameter found \"") + unknown.join(QStringLiteral(", ")) +
           QLatin1Char('"');
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Halvetorn"));
    setCentralWidget(new QWidget(this));
    resize(kMainDefaultBounds.width, kMainDefaultBounds.height);
    DefForm = new TDefForm(this, QStringLiteral("TMainForm"));
    StartupTimer = new QTimer(this);
    StartupTimer->setSingleShot(true);
    StartupTimer->setInterval(kStartupDelayMs);
    connect(StartupTimer, &QTimer::timeout, this, &TMainForm::StartupTimerTimer);
    FormCreate();
    StartupTimer->start();
}

TMainForm::~TMainForm()
{
    // The installed handler captures this; clearing it first keeps a late exception from reaching
    // a destroyed form.
    SetExceptionHandler({});
    if (ProgressForm == progressForm_.get())
        ProgressForm = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate()
{
    DefForm->FormCreate();
    SingleInstanceOwned = AcquireSingleInstanceMutex(QFileInfo(ProgramFilePath()).fileName(), true);

    // The lambda reads AboutForm at each call, so it yields null once the splash window is gone.
    progressForm_ = std::make_unique<TProgressForm>([this] { return AboutForm.data(); });
    ProgressForm = progressForm_.get();

    MainState.LastSMSClick = false;
    MainState.inReLoadUsersProcedure = false;
    MainState.Closing = false;

    const TDataFolderSetup setup = PrepareDataFolder(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), ProgramFilePath());
    DataFolder = setup.dataFolder;
    OfflineFolder = setup.offlineFolder;
    if (!setup.created)
        MessageDlg(Format(ApplicationTexts().label_MainUnit_CannotCreateFolder(), {setup.failedFolder}),
                   mtInformation, {mbOK});
    SettingsStem = setup.settingsStem;

    // Numbers are read and written with "." whatever the desktop's locale;
    // the C library gets the same rule for anything that still asks it.
    std::setlocale(LC_NUMERIC, "C");

    // Deleting before the handler is installed means every entry written from here on belongs to
    // this run.
    DeletePreviousRunLogs(SettingsStem);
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

void TMainForm::ReadParams()
{
    const TCommandLine line = ParseCommandLine(ProgramArguments);
    if (line.user)
        CmdLineUser = *line.user;
    if (line.password)
        CmdLinePassword = *line.password;
    if (line.skipUpdater)
        SkipUpdater = true;
    if (!line.unknown.isEmpty())
        MessageDlg(UnknownParameterWarning(line.unknown), mtWarning, {mbOK});
}

void TMainForm::MainExceptHandler(const QString& message)
{
    AppendExceptionLog(message);
    AddLog(message, MainState.log_options.exceptions);
}

// Both arguments are ignored, so the lasting record of an exception is what AppendExceptionLog
// writes.
void TMainForm::AddLog(const QString& st, bool showit)
{
    Q_UNUSED(st);
    Q_UNUSED(showit);
}

// Runs once: the timer is single-shot and nothing here restarts it.
void TMainForm::StartupTimerTimer()
{
    StartupTimer->stop();
    StartupSequence(*this);
}
