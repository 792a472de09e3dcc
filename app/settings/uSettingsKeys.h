#pragma once
// Sections, keys and defaults of the settings file "<stem>.ini". A switch is
// on when its text is "YES" in any letter case; numbers are decimal.

#include "app/net/HttpTransport.h"
#include "core/cipher/EZCrypt.h"

#include <QLatin1StringView>

struct TSettingKey {
    QLatin1StringView section;
    QLatin1StringView key;
    QLatin1StringView def;
};

struct TIntSettingKey {
    QLatin1StringView section;
    QLatin1StringView key;
    int def;
};

// Our own application server and update script, used wherever a setting or a
// profile field names none.
inline constexpr QLatin1StringView kMakerServerHost{"gps.brindleford.example"};
inline constexpr QLatin1StringView kMakerServerAddress{"http://gps.brindleford.example/"};
inline constexpr QLatin1StringView kMakerUpdateUrl{
    "http://gps.brindleford.example/cgi-bin/software_updater.cgi"};
inline constexpr QLatin1StringView kDefaultRemoteScript{"cgi-bin/s.cgi"};
// The maker's own domain: a few requests and reply rules skip its servers.
inline constexpr QLatin1StringView kDefaultMakerDomain{"brindleford.example"};
inline constexpr int kDefaultEventPort = 9146;
inline constexpr int kDefaultEventCheckInterval = 3;
inline constexpr int kDefaultEventOffLineInterval = 20;

namespace SettingsKeys {

using L1 = QLatin1StringView;

inline constexpr TSettingKey Icon{L1("setup"), L1("icon"), L1("")};
inline constexpr TSettingKey Language{L1("setup"), L1("language"), L1("bg")};
inline constexpr TSettingKey MapsPath{L1("setup"), L1("maps_path"), L1("data_maps/google/")};
// Written "YES" or empty by the options window: present and empty is off.
inline constexpr TSettingKey FixInvalidGps{L1("setup"), L1("fix_invalid_gps_coordinates"),
                                           L1("yes")};
inline constexpr TSettingKey WorkWithoutCache{L1("setup"), L1("work_without_cache"), L1("")};
inline constexpr TIntSettingKey CacheKeepTime{L1("setup"), L1("cache_keep_time"), 3};  // days
// Read by the web-tile source of the map windows only.
inline constexpr TSettingKey IndyDownloadMaps{L1("setup"), L1("indy_download_maps"), L1("NO")};
// Addresses of the web tiles of each map style, read by the web-tile source:
// "{z}", "{x}" and "{y}" stand for the tile's zoom, column and row, "{s}" for
// a mirror 0..2 chosen at random. Empty: that style's tiles are not fetched.
inline constexpr TSettingKey TileUrlMap{L1("setup"), L1("tile_url_m"), L1("")};
inline constexpr TSettingKey TileUrlHybrid{L1("setup"), L1("tile_url_y"), L1("")};
inline constexpr TSettingKey TileUrlRelief{L1("setup"), L1("tile_url_p"), L1("")};
inline constexpr TSettingKey TileUrlOpenStreet{L1("setup"), L1("tile_url_opstr"), L1("")};

inline constexpr TSettingKey RemoteServer{L1("webserver"), L1("remote_server"),
                                          kMakerServerAddress};
inline constexpr TSettingKey RemoteScript{L1("webserver"), L1("remote_script"),
                                          kDefaultRemoteScript};
// The file cipher's key words: multiplier, increment, initial state.
inline constexpr TIntSettingKey Key0{L1("webserver"), L1("Key0"), kDefaultKey0};
inline constexpr TIntSettingKey Key1{L1("webserver"), L1("Key1"), kDefaultKey1};
inline constexpr TIntSettingKey Key2{L1("webserver"), L1("Key2"), kDefaultKey2};
inline constexpr TSettingKey ProxyAddress{L1("webserver"), L1("proxy_Address"), L1("")};
inline constexpr TSettingKey ProxyPort{L1("webserver"), L1("proxy_Port"), L1("")};
inline constexpr TSettingKey ProxyUsername{L1("webserver"), L1("proxy_Username"), L1("")};
inline constexpr TSettingKey ProxyPassword{L1("webserver"), L1("proxy_Password"), L1("")};
// Profile lines live under this prefix followed by 0 .. kConnectionSlots - 1.
inline constexpr QLatin1StringView ConnectionSection{"webserver"};
inline constexpr QLatin1StringView ConnectionKeyPrefix{"connection_"};
inline constexpr TSettingKey ActiveConnection{L1("webserver"), L1("active_connection"), L1("")};
// Empty: no server is the maker's.
inline constexpr TSettingKey MakerDomain{L1("webserver"), L1("maker_domain"), kDefaultMakerDomain};

inline constexpr TSettingKey VoiceUploadUrl{L1("voice_recorder"), L1("upload_url"), L1("")};
inline constexpr TSettingKey VoiceUpload{L1("voice_recorder"), L1("upload"), L1("yes")};

inline constexpr TSettingKey DataUpload{L1("data_recorder"), L1("upload"), L1("yes")};
inline constexpr TSettingKey DataUploadUrl{L1("data_recorder"), L1("upload_url"), L1("")};
inline constexpr TIntSettingKey DataAutoSave{L1("data_recorder"), L1("autosave"), 100};
inline constexpr TSettingKey DataLocalAutoSave{L1("data_recorder"), L1("local_autosave"), L1("")};

inline constexpr TSettingKey HistoryUpload{L1("history"), L1("upload"), L1("yes")};
inline constexpr TSettingKey HistoryUploadUrl{L1("history"), L1("upload_url"), L1("")};
inline constexpr TSettingKey HistoryLocalSave{L1("history"), L1("local_save"), L1("yes")};
inline constexpr TSettingKey HistoryLocalSaveFolder{L1("history"), L1("local_save_folder"),
                                                    L1("")};
// The history folder used when local saving is on and none is named.
inline constexpr QLatin1StringView DefaultHistoryFolder{"history"};

inline constexpr TSettingKey EventServer{L1("eventserver"), L1("server"), kMakerServerHost};
inline constexpr TIntSettingKey EventPort{L1("eventserver"), L1("port"), kDefaultEventPort};
inline constexpr TIntSettingKey EventCheckInterval{L1("eventserver"), L1("connected_interval"),
                                                   kDefaultEventCheckInterval};
inline constexpr TIntSettingKey EventOffLineInterval{
    L1("eventserver"), L1("disconnected_interval"), kDefaultEventOffLineInterval};

inline constexpr TSettingKey UpdateUrl{L1("software"), L1("update_url"), kMakerUpdateUrl};
// A path nothing in this edition uses.
inline constexpr TSettingKey GoogleEarth{
    L1("software"), L1("google_earth"),
    L1("C:\\Program Files\\Google\\Google Earth\\googleearth.exe")};

inline constexpr TSettingKey WinInet{L1("connection"), L1("wininet"), L1("NO")};
// Extra CA certificates for servers with a CA of their own.
inline constexpr TSettingKey CaFile{L1("connection"), L1("ca_file"), L1("")};
// The overall deadline of a request to the server, in seconds: a value below
// 1 gives the default, one above a day is a day.
inline constexpr TIntSettingKey RequestTimeout{L1("connection"), L1("request_timeout"),
                                               kDefaultRequestDeadlineSeconds};
inline constexpr int RequestTimeoutMaxSeconds = 24 * 60 * 60;

inline constexpr TSettingKey VoicePhone{L1("plugins"), L1("voice_phone"), L1("yes")};

inline constexpr TSettingKey AutoDownload{L1("autodownload"), L1("enabled"), L1("yes")};
// Hour and minute are read as texts; one that is not a number gives the
// fallback.
inline constexpr TSettingKey AutoDownloadHour{L1("autodownload"), L1("hour"), L1("20")};
inline constexpr int AutoDownloadHourFallback = 20;
inline constexpr TSettingKey AutoDownloadMinute{L1("autodownload"), L1("minute"), L1("00")};
inline constexpr int AutoDownloadMinuteFallback = 0;
inline constexpr TSettingKey AutoDownloadUsers{L1("autodownload"), L1("users"), L1("")};

}  // namespace SettingsKeys
