#pragma once
// The shell's process-wide state: where its files are, what the command line
// said, and the login state the main window holds for the data layer. Plain
// values without widgets, so the data layer and its tests need no window.
// The request layer's own state is app/net/ZelkNetLib.h's RequestContext.

#include "core/base/AdminOptions.h"

#include <QString>
#include <QStringList>

// Where the program's files are and what its command line said: set by the
// main window's creation and the start-up, read everywhere.
struct TProcessState {
    // The data folder with a trailing "/": the user's data directory +
    // "Halvetorn/", or the program's folder when that cannot be created.
    QString DataFolder;
    // DataFolder + "offline_content/".
    QString OfflineFolder;
    // DataFolder + the program file's name: the stem of the ".ini", ".wnd" and
    // ".err" files.
    QString SettingsStem;
    // User name and password given on the command line (empty when none).
    QString CmdLineUser;
    QString CmdLinePassword;
    // "-D" on the command line: the software updater is skipped.
    bool SkipUpdater = false;
    // This process holds the single-instance lock it took at start.
    bool SingleInstanceOwned = false;
    // The command-line arguments as typed (without the program), copied before
    // the application object removed the options it knows.
    QStringList ProgramArguments;
    // Full path of the program file; empty means the running executable. Tests
    // point it at a folder of their own.
    QString ProgramFile;
};
extern TProcessState Process;

QString ProgramFilePath();
// The program's folder with a trailing "/".
QString ProgramFolder();

// Which logs are kept; only `exceptions` is read.
struct TLogOptions {
    bool socket = false;
    bool services = false;
    bool exceptions = false;
    bool web = false;
    bool modem = false;
    bool gprs = false;
    bool debug = false;
    bool bg_tasks = false;
    bool nav_debug = false;
};

enum TUsersViewMode { vm_All, vm_Single, vm_SMS_Only, vm_Online_Only };

// The login state: what the main window holds after login and the data layer
// reads. Fields that nothing sets in this edition keep their zero values; the
// monitoring windows read some of them.
struct AppState {
    QString crusername;  // the user name through ScrambleToCode
    QString admCategory;
    QString maps_path;
    QString database_CachePath;  // DataFolder + "dbcache/"
    QString alarms_file;
    TLogOptions log_options;
    bool historyForm_upload = false;
    QString historyForm_upload_URL;
    bool historyForm_LocalSave = false;
    QString historyForm_LocalSave_Folder;
    QString event_SocketServer;
    int event_SocketCheckInterval = 0;
    int event_SocketCheckOffLineInterval = 0;
    int event_SocketPort = 0;
    bool loaded = false;  // start-up has shown the main window
    bool autodl_enabled = false;
    int autodl_hour = 0;
    int autodl_minute = 0;
    QString autodl_users;
    int dataForm_AutoSaveInterval = 0;
    QString dataForm_LocalAutoSaveFolder;
    bool dataForm_have_to_upload = false;
    QString dataForm_upload_url;
    QString lastTrackData;
    QString softwareUpdateURL;
    TUsersViewMode user_view_mode = vm_All;
    unsigned char small_labels = 0;
    bool autoDownloadStarted = false;
    bool limited = false;
    bool offline = false;  // the login dialog ended with "Ignore"
    bool Closing = false;
    bool workWithoutCache = false;
    bool inReLoadUsersProcedure = false;  // start-up is loading objects and categories
    bool LastSMSClick = false;
    bool phoneAvail = false;
    int cacheKeepTime = 0;  // days
    int OpenedNeedCenterForms = 0;
    bool vrAvail = false;
    QString vrUpload_url;
    bool vrTo_mp3 = false;
    bool vrHave_to_upload = false;
    QStringList connectionRecordsSTR;  // the connection profile lines
    QString activeConnection;          // id of the active profile
    bool inFilterUserProcess = false;
    bool useWinInet = false;
    TAdminOptions AdminOptions;  // the administrator of the last successful login
};

// The one login state of the run, held for the main window.
extern AppState MainState;
