#pragma once
// The settings file and its two start-up passes. The first pass, before the
// updater, reads the language, the server, proxy and cipher key, the upload,
// event-server and update addresses, the transport and the connection
// profiles, and applies the active profile; the second, after login, reads
// the GPS-correction switch, the reply-cache, history and recorder folders,
// the plug-in and the automatic download settings. Every access opens the
// file anew; every write replaces it whole (mode 0600 for a new file).

#include "app/settings/uConnectionProfiles.h"
#include "core/cipher/EZCrypt.h"
#include "platform/TDateTime.h"

#include <QString>

struct AppState;
struct TMyProxy;

// The file cipher's key for the offline copies and the reply cache: the
// built-in words until the first pass reads Key0..Key2.
extern TCipherKey FileCipherKey;

// SettingsStem + ".ini", or SettingsStem + "." + fName + ".ini" when a
// caller names a variant file.
QString SettingsFileName(const QString& fName);
// The key's value, `def` when the file, the section or the key is missing.
QString GetIniValue(const QString& section, const QString& key, const QString& fName,
                    const QString& def);
// Writes one value; false (the file as it was) when it cannot be written.
bool SetIniValue(const QString& section, const QString& key, const QString& value,
                 const QString& fName);
bool DoIniChange(const QString& section, const QString& key, const QString& value,
                 const QString& fName);

// A settings switch: "YES" in any letter case.
bool IsYes(const QString& text);

// A folder setting read the Linux way: "\" stands for "/", a path that does
// not begin with "/" lies in `base`, and the result ends with "/".
QString SettingsFolder(const QString& value, const QString& base);

// The first start-up pass. When `active_connection` names no stored profile
// line, the current settings become a new profile titled "Default": it goes
// into the first free slot of connection_0 .. connection_10 and becomes the
// active one; the stored lines stay as they are.
void ReadBasicIni();
// The second start-up pass; also run before the options window opens.
void ReadAdvancedIni();

// Deletes the files of `fold` whose time lies more than `days` x 24 whole
// hours from now (either way), or all of them when `all` is set. Sub-folders
// are left alone.
void clearChache(const QString& fold, int days, bool all);

// The current settings as a profile titled "Default", its id the minute `now`.
TConnectionRecord CurrentConnectionRecord(const AppState& state, const TMyProxy& proxy,
                                          TDateTime now);
// The same as a profile line, from the process's settings and clock.
QString CurrentConnectionToSTR();

// Puts a profile in force: its id becomes the active one; server, script and
// proxy go to the request layer (a proxy port of 0 as an empty port, so the
// layer's port 80 applies), the event-server, update and upload values to the
// login state.
void ApplyConnectionRecord(const TConnectionRecord& rec, AppState& state, TMyProxy& proxy);
void strToCurrentConnectionProfile(const QString& st);
