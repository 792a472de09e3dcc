#pragma once
// The connection profiles as the options window edits them: an in-memory
// table with one row per profile, the defaults of a new row, the carrying of
// a changed server into the other addresses, and the store of the rows into
// the settings (`connection_0` .. `connection_10` and the flat keys of the
// profile in force). Nothing here shows a window.
//
// The table's field names are the ones the options window has always bound
// its edits to; they differ from the profile record's ("events_new" is the
// check interval, "events_reconnect" the reconnect interval). Ports and
// intervals are texts while edited, so a wrong entry can be shown back to the
// user instead of being lost.

#include "app/settings/uConnectionProfiles.h"
#include "platform/IniFile.h"
#include "platform/MemTable.h"
#include "platform/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

struct AppState;
struct TMyProxy;

// The rows start-up reads back: one per slot.
constexpr int kMaxConnectionRows = kConnectionSlots;

namespace ConnectionFields {
inline const QString description = QStringLiteral("description");
inline const QString main_server = QStringLiteral("main_server");
inline const QString main_script = QStringLiteral("main_script");
inline const QString proxy_port = QStringLiteral("proxy_port");
inline const QString proxy_address = QStringLiteral("proxy_address");
inline const QString proxy_un = QStringLiteral("proxy_un");
inline const QString proxy_pw = QStringLiteral("proxy_pw");
inline const QString events_server = QStringLiteral("events_server");
inline const QString events_port = QStringLiteral("events_port");
inline const QString events_new = QStringLiteral("events_new");
inline const QString events_reconnect = QStringLiteral("events_reconnect");
inline const QString software_url = QStringLiteral("software_url");
inline const QString voice_upl_url = QStringLiteral("voice_upl_url");
inline const QString hist_upl_url = QStringLiteral("hist_upl_url");
inline const QString voice_upl = QStringLiteral("voice_upl");
inline const QString hist_upl = QStringLiteral("hist_upl");
inline const QString id = QStringLiteral("id");
inline const QString basic_auth = QStringLiteral("basic_auth");
}  // namespace ConnectionFields

// The 18 fields of the profile table. The sizes describe the fields only:
// stored values of any length pass through unchanged.
QList<TFieldDef> ConnectionTableFields();

// Appends a row for a profile; the table is left browsing the new row.
void newRecordToConnectionRecords(MemTable& table, const TConnectionRecord& rec);
// Empties the table and appends a row for every profile line, in list order
// (free slots skipped); with no line at all, `current` (the settings in force
// as a profile titled "Default") becomes the only row.
void FillConnectionTable(MemTable& table, const QStringList& lines,
                         const TConnectionRecord& current);

// Removes a row (the table's records keep their order); the cursor goes to
// the row that took its place, else the one before. Out of range: nothing.
void DeleteConnectionRow(MemTable& table, int record);

// The defaults of a row just inserted (the table appending): titled
// "Connection " + its number counting itself, the server and proxy in force,
// the server's host with its port for the event server, the event server's
// port and intervals and the upload addresses of the login state, the id
// the minute `now` as "ddmmyyyyhhmm", made unique among the table's rows.
// A server with a scheme other than "http://" keeps it.
void kbmConnectionsAfterInsert(MemTable& table, const AppState& state, const TMyProxy& proxy,
                               TDateTime now);
// `base`, or when a row already has it `base` + "-2", "-3", ... : the first
// that no id of `taken` is.
QString UniqueConnectionId(const QString& base, const QStringList& taken);

// The host part of a server text: without its scheme and without anything
// from its first "/", "?" or "#" ("https://h:8443/x" gives "h:8443").
QString ServerHostOfProfile(const QString& server);
// `st` with its host part replaced by `srvr`: the scheme (up to and with a
// "://" that comes before any "/") and the rest from the first "/", "?" or
// "#" stay, so a port of the old host goes with it. An empty `st` stays empty.
QString replaceSrvr(const QString& st, const QString& srvr);
// Carries the current row's server, its host with its port, into its event
// server and the host part of its update, voice and history addresses; empty
// addresses stay empty. The table must be editing the row.
void CarryServerEverywhere(MemTable& table);

// What storing the table comes to: one profile line per row, in table order,
// or the first row that cannot be stored and why.
struct TConnectionStorePlan {
    QStringList lines;
    QString error;  // names the row; empty when every row can be stored
};
// Every row is checked before anything is written: a server is present, the
// ports and intervals are decimal integers (an empty proxy port is none), and
// there are no more rows than start-up reads back.
TConnectionStorePlan PlanConnectionStore(const MemTable& table);

// The settings values an accepted plan writes, in order: the GPS-correction
// switch ("YES" or empty), the profile slots (each line in its slot, the rest
// empty), then the flat keys of `state` and `proxy` (which must already hold
// the profile put in force).
QList<TIniValue> ConnectionStoreValues(const QStringList& lines, bool fixInvalidGps,
                                       const AppState& state, const TMyProxy& proxy);

// Stores the lines into the settings file in one replacement and puts the
// profile whose id is the active one in force; the process's profile list
// becomes `lines`, so the login dialog lists them at once. False with `error`
// naming the file when it cannot be written: then nothing is changed.
bool StoreConnectionProfiles(const QStringList& lines, QString& error);

// The transport switch: the alternative transport when `useWinInet`, written
// as `wininet` "YES" or "NO" and put in force. False with `error` naming the
// file when it cannot be written (the choice is in force for this run still).
bool ApplyTransportChoice(bool useWinInet, QString& error);
