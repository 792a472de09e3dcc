/*
 * Loads the settings file into the shared state (MainState, RequestContext), and writes single
 * values back through SetIniValue. ReadBasicIni reads the flat server, proxy, upload, event-server
 * and transport keys, then the stored profiles. It puts the active profile in force over those
 * flat values, or turns them into a new stored profile when none is active. ReadAdvancedIni
 * handles the cache, the local save folders and automatic download. CurrentConnectionRecord and
 * ApplyConnectionRecord move a profile between the live state and its record, and every read or
 * write opens the file named from Process.SettingsStem anew.
 */
#include "app/settings/uSettings.h"

#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettingsKeys.h"
#include "app/state/AppState.h"
#include "app/state/IProgress.h"
#include "core/history/GpsCorrection.h"
#include "core/texts/uLabels.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "platform/ProcessWide.h"
#include "platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <algorithm>

// Holds the key made from DefaultCipherKey() until ReadBasicIni replaces it with the key joined
// from the three Key settings.
TCipherKey FileCipherKey = ProcessWide(FileCipherKey, DefaultCipherKey());

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kHoursPerDay = 24;
// Folders the settings create hold the user's data: owner only.
constexpr QFileDevice::Permissions kPrivateFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString Read(const TSettingKey& k)
{
    return GetIniValue(k.section, k.key, QString(), k.def);
}

int ReadInt(const TIntSettingKey& k)
{
    // Reads from the main settings file (empty file name), falling back to the key's own default.
    return IniFile(SettingsFileName(QString())).ReadInteger(k.section, k.key, k.def);
}

bool Write(const TSettingKey& k, const QString& value)
{
    return SetIniValue(k.section, k.key, value, QString());
}

// The request deadline of the settings, in milliseconds; every request keeps
// one, so a value that would switch it off gives the default.
int RequestDeadlineMs(int seconds)
{
    using SettingsKeys::RequestTimeout;
    using SettingsKeys::RequestTimeoutMaxSeconds;
    constexpr int kMsPerSecond = 1000;
    if (seconds < 1)
        seconds = RequestTimeout.def;
    // A stored value below 1 takes RequestTimeout.def; a positive value is capped at
    // RequestTimeoutMaxSeconds before conversion, so 5 gives 5000 ms.
    return std::min(seconds, RequestTimeoutMaxSeconds) * kMsPerSecond;
}

QString ConnectionKey(int slot)
{
    return SettingsKeys::ConnectionKeyPrefix + IntToStr(slot);
}

QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Creates a missing folder (and its parents). Failures are not reported here:
// writing into the folder fails later where it happens.
void ForceFolder(const QString& folder)
{
    // cleanPath drops a trailing '/', so the folder is the last path element: its parents are made
    // with default rights and only the folder itself gets owner-only rights.
    const QString path = QDir::cleanPath(folder);
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    QDir().mkpath(QFileInfo(path).path());
    QDir().mkdir(path, kPrivateFolderPermissions);
}

// The profile lines by slot: a free slot below the highest used one is an
// empty entry.
QStringList ReadConnectionLines()
{
    QStringList lines;
    // The list index stays equal to the slot, e.g. only slots 0 and 2 used give ["a", "", "c"];
    // free slots after the last used one add no entries.
    for (int slot = 0; slot < kConnectionSlots; ++slot) {
        const QString line = GetIniValue(SettingsKeys::ConnectionSection, ConnectionKey(slot),
                                         QString(), QString());
        if (line.isEmpty())
            continue;
        while (lines.size() <= slot)
            lines.append(QString());
        lines[slot] = line;
    }
    return lines;
}

// No stored profile is active: the current settings become one, stored in the
// first free slot and made active. With every slot taken it is used for this
// run only, so no profile of the user is overwritten.
void UseDefaultConnection()
{
    QStringList& lines = MainState.connectionRecordsSTR;
    const QString line = CurrentConnectionToSTR();
    // The first empty or absent entry is the first free slot: ["a", "", "c"] gives slot 1, and 11
    // full entries give slot 11, where the line lives only in memory.
    int slot = 0;
    while (slot < kConnectionSlots && slot < lines.size() && !lines[slot].isEmpty())
        ++slot;
    const bool stored = slot < kConnectionSlots;
    if (stored) {
        while (lines.size() <= slot)
            lines.append(QString());
        lines[slot] = line;
    } else {
        lines.append(line);
    }
    // Applying the line sets MainState.activeConnection to the new profile's id, which is why that
    // value is written only afterwards.
    strToCurrentConnectionProfile(line);
    if (stored) {
        Write(SettingsKeys::ActiveConnection, MainState.activeConnection);
        SetIniValue(SettingsKeys::ConnectionSection, ConnectionKey(slot), line, QString());
    }
}

void ApplyIcon(const QString& icon)
{
    if (icon.isEmpty() || !QFileInfo::exists(icon))
        return;
    // The window icon is set only when the running application object is a GUI one, so a non-GUI
    // run skips it.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(QIcon(icon));
}

}  // namespace

QString SettingsFileName(const QString& fName)
{
    // With stem "/x/app", an empty name gives "/x/app.ini" and "user" gives "/x/app.user.ini".
    if (fName.isEmpty())
        return Process.SettingsStem + QStringLiteral(".ini");
    return Process.SettingsStem + u'.' + fName + QStringLiteral(".ini");
}

QString GetIniValue(const QString& section, const QString& key, const QString& fName,
                    const QString& def)
{
    return IniFile(SettingsFileName(fName)).ReadString(section, key, def);
}

bool SetIniValue(const QString& section, const QString& key, const QString& value,
                 const QString& fName)
{
    return IniFile(SettingsFileName(fName)).WriteString(section, key, value);
}

bool DoIniChange(const QString& section, const QString& key, const QString& value,
                 const QString& fName)
{
    return SetIniValue(section, key, value, fName);
}

bool IsYes(const QString& text)
{
    return SameTextAscii(text, QStringLiteral("YES"));
}

QString SettingsFolder(const QString& value, const QString& base)
{
    // Backslashes become '/', and a path not starting with '/' is taken relative to base:
    // "maps\eu" with base "/opt/p" gives "/opt/p/maps/eu/".
    QString folder = value;
    folder.replace(u'\\', u'/');
    if (!folder.startsWith(u'/'))
        folder = WithTrailingSlash(base) + folder;
    return WithTrailingSlash(folder);
}

void ReadBasicIni()
{
    using namespace SettingsKeys;

    ApplyIcon(Read(Icon));
    RequestContext.LoginRecord.lang = Read(Language);

    // These flat values hold only until the end of the function, where the active profile, or the
    // default profile built from them, is put in force.
    RequestContext.MyProxy.remote_server = Read(RemoteServer);
    RequestContext.MyProxy.remote_script =
        ScriptForServer(RequestContext.MyProxy.remote_server, Read(RemoteScript));
    RequestContext.MyProxy.remote_url =
        RequestContext.MyProxy.remote_server + RequestContext.MyProxy.remote_script;

    // The cipher key is rebuilt from three integer settings; a missing one takes its key's
    // default.
    FileCipherKey = JoinCipherKey(ReadInt(Key0), ReadInt(Key1), ReadInt(Key2));

    RequestContext.MyProxy.Address = Read(ProxyAddress);
    RequestContext.MyProxy.Port = Read(ProxyPort);
    RequestContext.MyProxy.Username = Read(ProxyUsername);
    RequestContext.MyProxy.Password = Read(ProxyPassword);

    MainState.vrUpload_url = Read(VoiceUploadUrl);
    MainState.vrHave_to_upload = IsYes(Read(VoiceUpload));
    MainState.dataForm_have_to_upload = IsYes(Read(DataUpload));
    MainState.dataForm_upload_url = Read(DataUploadUrl);
    MainState.historyForm_upload = IsYes(Read(HistoryUpload));
    MainState.historyForm_upload_URL = Read(HistoryUploadUrl);

    MainState.event_SocketServer = Read(EventServer);
    MainState.event_SocketPort = ReadInt(EventPort);
    MainState.event_SocketCheckInterval = ReadInt(EventCheckInterval);
    MainState.event_SocketCheckOffLineInterval = ReadInt(EventOffLineInterval);

    MainState.softwareUpdateURL = Read(UpdateUrl);
    MainState.useWinInet = IsYes(Read(WinInet));
    // The two transport switches are always set opposite to each other.
    RequestContext.IndyTransport = !MainState.useWinInet;
    RequestContext.CaFile = Read(SettingsKeys::CaFile);
    RequestContext.HttpTimeouts.deadlineMs = RequestDeadlineMs(ReadInt(RequestTimeout));
    MainState.maps_path = SettingsFolder(Read(MapsPath), ProgramFolder());

    // Profiles are read after the flat keys, because UseDefaultConnection builds its profile from
    // the values just read.
    MainState.connectionRecordsSTR = ReadConnectionLines();
    MainState.activeConnection = Read(ActiveConnection);
    const int active =
        FindConnectionLine(MainState.connectionRecordsSTR, MainState.activeConnection);
    if (active >= 0)
        strToCurrentConnectionProfile(MainState.connectionRecordsSTR[active]);
    else
        UseDefaultConnection();
}

void ReadAdvancedIni()
{
    using namespace SettingsKeys;

    FixInvalidGpsCoordinates = IsYes(Read(FixInvalidGps));

    MainState.database_CachePath =
        WithTrailingSlash(Process.DataFolder + QStringLiteral("dbcache"));
    ForceFolder(MainState.database_CachePath);
    MainState.workWithoutCache = IsYes(Read(WorkWithoutCache));
    MainState.cacheKeepTime = ReadInt(CacheKeepTime);
    // At each start, cache files older than cacheKeepTime days are removed, leaving newer files in
    // place.
    clearChache(MainState.database_CachePath, MainState.cacheKeepTime, false);

    MainState.historyForm_LocalSave = IsYes(Read(HistoryLocalSave));
    QString historyFolder = Read(HistoryLocalSaveFolder);
    // The folder is resolved and created only when local saving is on; otherwise the raw setting
    // is stored as it is.
    if (MainState.historyForm_LocalSave) {
        if (historyFolder.isEmpty())
            historyFolder = DefaultHistoryFolder;
        historyFolder = SettingsFolder(historyFolder, Process.DataFolder);
        ForceFolder(historyFolder);
    }
    MainState.historyForm_LocalSave_Folder = historyFolder;

    MainState.dataForm_AutoSaveInterval = ReadInt(DataAutoSave);
    QString autoSaveFolder = Read(DataLocalAutoSave);
    if (!autoSaveFolder.isEmpty()) {
        // Always inside the data folder, as it has always been.
        autoSaveFolder.replace(u'\\', u'/');
        // Stripping every leading '/' keeps the setting relative, so "/auto" gives DataFolder +
        // "auto/".
        while (autoSaveFolder.startsWith(u'/'))
            autoSaveFolder.remove(0, 1);
        autoSaveFolder = SettingsFolder(autoSaveFolder, Process.DataFolder);
        ForceFolder(autoSaveFolder);
    }
    MainState.dataForm_LocalAutoSaveFolder = autoSaveFolder;

    IProgress* progress = GlobalProgress();
    // The progress message surrounds only the VoicePhone read, and both calls are skipped when no
    // progress object exists.
    if (progress)
        progress->ShowMessageMy(ApplicationTexts().label_MainUnit_ModemInit(), 0, 0, false);
    MainState.phoneAvail = IsYes(Read(VoicePhone));
    if (progress)
        progress->Finish();

    MainState.autodl_enabled = IsYes(Read(AutoDownload));
    // A stored hour or minute that is not a number takes its fallback constant instead.
    MainState.autodl_hour = StrToIntDef(Read(AutoDownloadHour), AutoDownloadHourFallback);
    MainState.autodl_minute = StrToIntDef(Read(AutoDownloadMinute), AutoDownloadMinuteFallback);
    MainState.autodl_users = Read(AutoDownloadUsers);
    MainState.small_labels = 1;
}

void clearChache(const QString& fold, int days, bool all)
{
    if (fold.isEmpty())
        return;
    const TDateTime now = Now();
    // Days are turned into hours in 64 bits before the comparison below.
    const std::int64_t limitHours = static_cast<std::int64_t>(days) * kHoursPerDay;
    const QFileInfoList entries = QDir(fold).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            continue;
        // With all, every file goes; otherwise a file goes when its age in hours exceeds days * 24
        // (48 for 2 days). A file without a valid time is kept, and subfolders are never touched.
        bool old = all;
        if (!old) {
            const QDateTime time = entry.lastModified();
            old = time.isValid()
                && SecondsBetween(now, QDateTimeToDateTime(time)) / kSecondsPerHour > limitHours;
        }
        if (old)
            QFile::remove(entry.filePath());
    }
}

TConnectionRecord CurrentConnectionRecord(const AppState& state, const TMyProxy& proxy,
                                          TDateTime now)
{
    TConnectionRecord rec;
    rec.title = QStringLiteral("Default");
    rec.id = NewConnectionId(now);
    rec.event_SocketServer = state.event_SocketServer;
    rec.event_SocketPort = state.event_SocketPort;
    rec.event_SocketCheckInterval = state.event_SocketCheckInterval;
    rec.event_SocketCheckOffLineInterval = state.event_SocketCheckOffLineInterval;
    rec.proxy_remote_server = ProfileServerOfAddress(proxy.remote_server);
    rec.proxy_remote_script = proxy.remote_script;
    rec.proxy_Address = proxy.Address;
    rec.proxy_Port = StrToIntDef(proxy.Port, 0);
    rec.proxy_Username = proxy.Username;
    rec.proxy_Password = proxy.Password;
    rec.softwareUpdateURL = state.softwareUpdateURL;
    rec.vrHave_to_upload = state.vrHave_to_upload;
    rec.vrUpload_url = state.vrUpload_url;
    rec.historyForm_upload = state.historyForm_upload;
    rec.historyForm_upload_URL = state.historyForm_upload_URL;
    rec.basic_auth = proxy.basic_auth;
    return rec;
}

QString CurrentConnectionToSTR()
{
    return ConnectionRecordToSTR(CurrentConnectionRecord(MainState, RequestContext.MyProxy, Now()));
}

void ApplyConnectionRecord(const TConnectionRecord& rec, AppState& state, TMyProxy& proxy)
{
    // The profile's id becomes the active connection, so the live values and activeConnection
    // always name the same profile.
    state.activeConnection = rec.id;
    state.event_SocketServer = rec.event_SocketServer;
    state.event_SocketPort = rec.event_SocketPort;
    state.event_SocketCheckInterval = rec.event_SocketCheckInterval;
    state.event_SocketCheckOffLineInterval = rec.event_SocketCheckOffLineInterval;

    proxy.remote_server = ServerAddressOfProfile(rec.proxy_remote_server);
    proxy.remote_script = ScriptForServer(proxy.remote_server, rec.proxy_remote_script);
    proxy.remote_url = proxy.remote_server + proxy.remote_script;

    proxy.Address = rec.proxy_Address;
    // Port 0 means no port was given, so it becomes an empty text rather than "0".
    proxy.Port = rec.proxy_Port == 0 ? QString() : IntToStr(rec.proxy_Port);
    proxy.Username = rec.proxy_Username;
    proxy.Password = rec.proxy_Password;
    proxy.basic_auth = rec.basic_auth;

    state.softwareUpdateURL = CutAtQuery(rec.softwareUpdateURL);
    state.vrHave_to_upload = rec.vrHave_to_upload;
    state.vrUpload_url = rec.vrUpload_url;
    state.historyForm_upload = rec.historyForm_upload;
    state.historyForm_upload_URL = rec.historyForm_upload_URL;
}

void strToCurrentConnectionProfile(const QString& st)
{
    ApplyConnectionRecord(strToConnectionRecord(st), MainState, RequestContext.MyProxy);
}
