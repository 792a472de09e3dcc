#pragma once
// Connection profiles: one server connection with its proxy, event server,
// update and upload addresses, stored in the settings as one line of 18
// fields, each followed by "|":
//   title|id|event server|event port|check interval|reconnect interval|
//   server|script|proxy address|proxy port|proxy user|proxy password|
//   update address|voice upload|voice address|history upload|history address|
//   basic authentication|
// Flags are written "1"/"0" and read as true for "1", "TRUE" or "YES" in any
// letter case. The server is stored without "http://"; any other scheme
// ("https://") is stored as it is.

#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>

// One connection profile.
struct TConnectionRecord {
    QString id;  // by default the creation time as "ddmmyyyyhhmm"
    QString title;
    QString event_SocketServer;
    int event_SocketPort = 0;
    int event_SocketCheckInterval = 0;
    int event_SocketCheckOffLineInterval = 0;
    QString proxy_remote_server;  // the application server, without "http://"
    QString proxy_remote_script;
    QString proxy_Address;
    int proxy_Port = 0;  // 0: none given
    QString proxy_Username;
    QString proxy_Password;
    bool proxy_basic_auth = false;  // not stored in the line
    QString softwareUpdateURL;
    bool vrHave_to_upload = false;
    QString vrUpload_url;
    bool historyForm_upload = false;
    QString historyForm_upload_URL;
    bool basic_auth = false;  // proxy basic authentication

    bool operator==(const TConnectionRecord&) const = default;
};

// The settings keep profile lines under "connection_0" .. "connection_10".
constexpr int kConnectionSlots = 11;
constexpr int kConnectionFieldCount = 18;
// Ends every field of a profile line. The line has no escape for it, so no
// field may hold it: the fields after it would shift at the next start.
constexpr QChar kConnectionFieldEnd = u'|';

// Reads a profile line. Missing fields are empty and take their defaults
// (our own servers, port 9146, intervals 3 and 20, proxy port 0); numbers
// that cannot be read take them too. The update address loses everything
// from its first "?".
TConnectionRecord strToConnectionRecord(const QString& st);
// The profile line of a record (the proxy's own authentication flag is not
// stored).
QString ConnectionRecordToSTR(const TConnectionRecord& rec);

// A profile flag: "1", or "TRUE" or "YES" in any letter case.
bool ConnectionFlag(const QString& text);
QString ConnectionFlagText(bool value);

// The id field of a profile line ("" when it has none).
QString ConnectionLineId(const QString& line);
// Index of the first line whose id is exactly `id`; -1 when none is, or when
// `id` is empty.
int FindConnectionLine(const QStringList& lines, const QString& id);

// A new profile's id: the local time as "ddmmyyyyhhmm".
QString NewConnectionId(TDateTime now);

// The request address of a stored server text: "http://" is put in front of
// a text without a scheme ("://").
QString ServerAddressOfProfile(const QString& stored);
// The stored form of a server address: without a leading "http://" (any
// letter case) and without trailing "/". "https://" and paths stay.
QString ProfileServerOfAddress(const QString& address);
// The script as it is joined to the server: "/" is put in front when neither
// the server ends nor the script begins with one.
QString ScriptForServer(const QString& server, const QString& script);
// The text before its first "?".
QString CutAtQuery(const QString& url);
