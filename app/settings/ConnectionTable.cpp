/*
 * Moves connection profiles between three forms: rows of an in-memory table that the user edits,
 * with ports and intervals kept as text; TConnectionRecord values; and lines kept in numbered
 * slots of the settings file. FillConnectionTable loads lines into rows, kbmConnectionsAfterInsert
 * fills a new row, and CarryServerEverywhere spreads a row's server host to its other addresses.
 * PlanConnectionStore checks every row and turns each into a line. StoreConnectionProfiles writes
 * the slots with the active profile's values and, only after the write succeeds, replaces
 * MainState and RequestContext.MyProxy. ApplyTransportChoice stores the transport choice on its
 * own.
 */
#include "app/settings/ConnectionTable.h"

#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettings.h"
#include "app/settings/uSettingsKeys.h"
#include "app/state/AppState.h"
#include "core/history/GpsCorrection.h"
#include "platform/DelphiFormat.h"
#include "platform/Numbers.h"

#include <limits>
#include <utility>
#include <vector>

namespace {

namespace F = ConnectionFields;

constexpr QLatin1StringView kSchemeMark{"://"};
constexpr int kMaxPort = 65535;
// The first running number a repeated id gets.
constexpr int kFirstRepeat = 2;

// These readers tolerate a table without the field, returning empty text, 0 or false.
QString Text(const MemTable& table, int record, const QString& field)
{
    const TField* f = table.FindField(field);
    return f ? table.Value(record, f->Index()).AsString() : QString();
}

int Number(const MemTable& table, int record, const QString& field)
{
    const TField* f = table.FindField(field);
    return f ? table.Value(record, f->Index()).AsInteger() : 0;
}

bool Flag(const MemTable& table, int record, const QString& field)
{
    const TField* f = table.FindField(field);
    return f && table.Value(record, f->Index()).AsBoolean();
}

void Set(MemTable& table, const QString& field, const TFieldValue& value)
{
    table.FieldByName(field).SetValue(value);
}

// Where a scheme ends (just after its "://"), or 0 when the text has none
// before its first "/".
qsizetype SchemeEnd(const QString& st)
{
    const qsizetype mark = st.indexOf(kSchemeMark);
    if (mark < 0)
        return 0;
    const qsizetype slash = st.indexOf(u'/');
    return slash < mark ? 0 : mark + kSchemeMark.size();
}

// Where the host part of `st` ends, searching from `from`.
qsizetype HostEnd(const QString& st, qsizetype from)
{
    for (qsizetype i = from; i < st.size(); ++i) {
        const QChar c = st.at(i);
        if (c == u'/' || c == u'?' || c == u'#')
            return i;
    }
    return st.size();
}

QString RowName(const MemTable& table, int record)
{
    // Rows are numbered from 1 in messages.
    return QStringLiteral("Ред %1 („%2“)")
        .arg(IntToStr(record + 1), Text(table, record, F::description));
}

// Reads a port or interval of a row; `error` says which and why when it
// cannot be stored.
bool ReadRowNumber(const MemTable& table, int record, const QString& field, const QString& what,
                   int max, bool emptyIsZero, int& out, QString& error)
{
    const QString text = Text(table, record, field);
    if (emptyIsZero && text.trimmed().isEmpty()) {
        out = 0;
        return true;
    }
    if (!TryStrToInt(text, out)) {
        error = QStringLiteral("%1: %2 не е цяло число: „%3“.")
                    .arg(RowName(table, record), what, text);
        return false;
    }
    // A port of "70000" is a whole number but above 65535, so the range message names the limit.
    if (out < 0 || out > max) {
        error = QStringLiteral("%1: %2 трябва да е между 0 и %3: „%4“.")
                    .arg(RowName(table, record), what, IntToStr(max), text);
        return false;
    }
    return true;
}

bool RowToRecord(const MemTable& table, int record, TConnectionRecord& rec, QString& error)
{
    // rec is reset first, so no field of an earlier row carries over.
    rec = TConnectionRecord{};
    rec.title = Text(table, record, F::description);
    rec.id = Text(table, record, F::id);
    rec.proxy_remote_server = Text(table, record, F::main_server);
    // A blank server is checked before any number, and the numbers stop at the first that fails,
    // so error holds only that one message.
    if (rec.proxy_remote_server.trimmed().isEmpty()) {
        error = RowName(table, record) + QStringLiteral(": липсва сървър.");
        return false;
    }
    constexpr int kNoLimit = std::numeric_limits<int>::max();
    // Only the proxy port may be blank, meaning 0; the intervals are limited only by the largest
    // int.
    if (!ReadRowNumber(table, record, F::proxy_port, QStringLiteral("портът на прокси сървъра"),
                       kMaxPort, true, rec.proxy_Port, error)
        || !ReadRowNumber(table, record, F::events_port,
                          QStringLiteral("портът на сървъра за събития"), kMaxPort, false,
                          rec.event_SocketPort, error)
        || !ReadRowNumber(table, record, F::events_new, QStringLiteral("интервалът за проверка"),
                          kNoLimit, false, rec.event_SocketCheckInterval, error)
        || !ReadRowNumber(table, record, F::events_reconnect,
                          QStringLiteral("интервалът за повторно свързване"), kNoLimit, false,
                          rec.event_SocketCheckOffLineInterval, error))
        return false;
    rec.event_SocketServer = Text(table, record, F::events_server);
    rec.proxy_remote_script = Text(table, record, F::main_script);
    rec.proxy_Address = Text(table, record, F::proxy_address);
    rec.proxy_Username = Text(table, record, F::proxy_un);
    rec.proxy_Password = Text(table, record, F::proxy_pw);
    rec.softwareUpdateURL = Text(table, record, F::software_url);
    // The upload flags are stored as integers, and any non-zero value counts as on.
    rec.vrHave_to_upload = Number(table, record, F::voice_upl) != 0;
    rec.vrUpload_url = Text(table, record, F::voice_upl_url);
    rec.historyForm_upload = Number(table, record, F::hist_upl) != 0;
    rec.historyForm_upload_URL = Text(table, record, F::hist_upl_url);
    rec.basic_auth = Flag(table, record, F::basic_auth);
    // Named, never shown: the text may be a password.
    const std::pair<const QString&, const char*> texts[] = {
        {rec.title, "наименованието"},
        {rec.id, "идентификаторът"},
        {rec.event_SocketServer, "сървърът за събития"},
        {rec.proxy_remote_server, "сървърът"},
        {rec.proxy_remote_script, "скриптът"},
        {rec.proxy_Address, "адресът на прокси сървъра"},
        {rec.proxy_Username, "потребителят на прокси сървъра"},
        {rec.proxy_Password, "паролата на прокси сървъра"},
        {rec.softwareUpdateURL, "адресът за обновяване"},
        {rec.vrUpload_url, "адресът за качване на гласови записи"},
        {rec.historyForm_upload_URL, "адресът за качване на историята"},
    };
    // Each text is tested for kConnectionFieldEnd; the first one found fails the row with a
    // message naming that field.
    for (const auto& [text, what] : texts) {
        if (text.contains(kConnectionFieldEnd)) {
            error = QStringLiteral("%1: %2 съдържа „%3“, който профилът на свързаност не може да запише.")
                        .arg(RowName(table, record), QString::fromUtf8(what), QString(kConnectionFieldEnd));
            return false;
        }
    }
    return true;
}

QString ConnectionKey(int slot)
{
    // Slot 0 is the prefix followed by "0".
    return SettingsKeys::ConnectionKeyPrefix + IntToStr(slot);
}

TIniValue Value(const TSettingKey& key, const QString& value)
{
    return {key.section, key.key, value};
}

TIniValue Value(const TIntSettingKey& key, int value)
{
    // Numbers are written as decimal text.
    return {key.section, key.key, IntToStr(value)};
}

}  // namespace

QList<TFieldDef> ConnectionTableFields()
{
    using T = TFieldType;
    // Ports and intervals are string columns, so the table keeps whatever the user typed, and
    // ReadRowNumber checks it only when the profiles are stored.
    return {
        {F::description, T::String, 20},     {F::main_server, T::String, 100},
        {F::main_script, T::String, 100},     {F::proxy_port, T::String, 10},
        {F::proxy_address, T::String, 50},    {F::proxy_un, T::String, 20},
        {F::proxy_pw, T::String, 20},         {F::events_server, T::String, 50},
        {F::events_port, T::String, 10},      {F::events_new, T::String, 10},
        {F::events_reconnect, T::String, 10}, {F::software_url, T::String, 100},
        {F::voice_upl_url, T::String, 100},   {F::hist_upl_url, T::String, 100},
        {F::voice_upl, T::Integer},           {F::hist_upl, T::Integer},
        {F::id, T::String, 20},               {F::basic_auth, T::Boolean},
    };
}

void newRecordToConnectionRecords(MemTable& table, const TConnectionRecord& rec)
{
    // Append opens a new row and Post commits it once all fields are set; the two upload flags go
    // in as 1 or 0.
    table.Append();
    Set(table, F::description, rec.title);
    Set(table, F::id, rec.id);
    Set(table, F::main_server, rec.proxy_remote_server);
    Set(table, F::main_script, rec.proxy_remote_script);
    Set(table, F::proxy_address, rec.proxy_Address);
    Set(table, F::proxy_port, IntToStr(rec.proxy_Port));
    Set(table, F::proxy_un, rec.proxy_Username);
    Set(table, F::proxy_pw, rec.proxy_Password);
    Set(table, F::events_server, rec.event_SocketServer);
    Set(table, F::events_port, IntToStr(rec.event_SocketPort));
    Set(table, F::events_new, IntToStr(rec.event_SocketCheckInterval));
    Set(table, F::events_reconnect, IntToStr(rec.event_SocketCheckOffLineInterval));
    Set(table, F::software_url, rec.softwareUpdateURL);
    Set(table, F::voice_upl, rec.vrHave_to_upload ? 1 : 0);
    Set(table, F::voice_upl_url, rec.vrUpload_url);
    Set(table, F::hist_upl, rec.historyForm_upload ? 1 : 0);
    Set(table, F::hist_upl_url, rec.historyForm_upload_URL);
    Set(table, F::basic_auth, rec.basic_auth);
    table.Post();
}

void FillConnectionTable(MemTable& table, const QStringList& lines,
                         const TConnectionRecord& current)
{
    // DisableControls and EnableControls bracket the whole rebuild.
    table.DisableControls();
    table.EmptyTable();
    bool any = false;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        newRecordToConnectionRecords(table, strToConnectionRecord(line));
        any = true;
    }
    // When no line has text, the current profile becomes the only row, so the table is never left
    // empty.
    if (!any)
        newRecordToConnectionRecords(table, current);
    // The cursor ends on the first row.
    table.First();
    table.EnableControls();
}

void DeleteConnectionRow(MemTable& table, int record)
{
    // An index outside the table is ignored.
    if (record < 0 || record >= table.RecordCount())
        return;
    table.CheckBrowseMode();
    // The table has no removal of its own; a profile table is small, so the
    // other rows are laid in again.
    std::vector<std::vector<TFieldValue>> kept;
    for (int r = 0; r < table.RecordCount(); ++r) {
        if (r == record)
            continue;
        std::vector<TFieldValue> values;
        // Every field of each kept row is copied by index, so the values go back into the same
        // columns.
        for (int f = 0; f < table.FieldCount(); ++f)
            values.push_back(table.Value(r, f));
        kept.push_back(std::move(values));
    }
    table.DisableControls();
    table.EmptyTable();
    for (std::vector<TFieldValue>& values : kept) {
        table.Append();
        for (int f = 0; f < table.FieldCount(); ++f)
            table.SetFieldValue(f, std::move(values[static_cast<size_t>(f)]));
        table.Post();
    }
    // The cursor goes to the same index, which now holds the row after the deleted one: deleting
    // row 1 of rows 0, 1 and 2 leaves the old row 2 there.
    table.SetRecIndex(record);
    table.EnableControls();
}

QString UniqueConnectionId(const QString& base, const QStringList& taken)
{
    QString id = base;
    // Numbers start at 2: with "abc" and "abc-2" taken the result is "abc-3", and a base not taken
    // is returned unchanged.
    for (int n = kFirstRepeat; taken.contains(id); ++n)
        id = base + u'-' + IntToStr(n);
    return id;
}

void kbmConnectionsAfterInsert(MemTable& table, const AppState& state, const TMyProxy& proxy,
                               TDateTime now)
{
    // Every row's id is collected, so the new id differs from all of them.
    QStringList ids;
    for (int record = 0; record < table.RecordCount(); ++record)
        ids.append(Text(table, record, F::id));
    const QString server = ProfileServerOfAddress(proxy.remote_server);

    Set(table, F::description, QStringLiteral("Connection ") + IntToStr(table.RecordCount() + 1));
    Set(table, F::id, UniqueConnectionId(NewConnectionId(now), ids));
    // The new row starts from the proxy settings in force. Its events server is the host part of
    // its main server, and basic authentication starts on.
    Set(table, F::main_server, server);
    Set(table, F::events_server, ServerHostOfProfile(server));
    Set(table, F::main_script, proxy.remote_script);
    Set(table, F::proxy_address, proxy.Address);
    Set(table, F::proxy_port, proxy.Port);
    Set(table, F::proxy_un, proxy.Username);
    Set(table, F::proxy_pw, proxy.Password);
    Set(table, F::events_port, IntToStr(state.event_SocketPort));
    Set(table, F::events_new, IntToStr(state.event_SocketCheckInterval));
    Set(table, F::events_reconnect, IntToStr(state.event_SocketCheckOffLineInterval));
    Set(table, F::software_url, state.softwareUpdateURL);
    Set(table, F::voice_upl, state.vrHave_to_upload ? 1 : 0);
    Set(table, F::voice_upl_url, state.vrUpload_url);
    Set(table, F::hist_upl, state.historyForm_upload ? 1 : 0);
    Set(table, F::hist_upl_url, state.historyForm_upload_URL);
    Set(table, F::basic_auth, true);
}

QString ServerHostOfProfile(const QString& server)
{
    // Without a scheme the host starts at 0: "a.b/x" gives "a.b".
    const qsizetype start = SchemeEnd(server);
    return server.mid(start, HostEnd(server, start) - start);
}

QString replaceSrvr(const QString& st, const QString& srvr)
{
    // An empty address stays empty, so an unset URL does not become a bare host.
    if (st.isEmpty())
        return st;
    const qsizetype start = SchemeEnd(st);
    return st.left(start) + srvr + st.mid(HostEnd(st, start));
}

void CarryServerEverywhere(MemTable& table)
{
    // Works on the current row. The events server and the three URLs take the main server's host,
    // and each URL keeps its own scheme and path.
    const QString server = table.FieldByName(F::main_server).AsString();
    const QString host = ServerHostOfProfile(server);
    Set(table, F::events_server, host);
    for (const QString& field : {F::software_url, F::voice_upl_url, F::hist_upl_url})
        Set(table, field, replaceSrvr(table.FieldByName(field).AsString(), host));
}

TConnectionStorePlan PlanConnectionStore(const MemTable& table)
{
    TConnectionStorePlan plan;
    // Too many rows are refused before any row is checked.
    if (table.RecordCount() > kMaxConnectionRows) {
        plan.error = QStringLiteral("Профилите на свързаност са най-много %1.")
                         .arg(IntToStr(kMaxConnectionRows));
        return plan;
    }
    for (int record = 0; record < table.RecordCount(); ++record) {
        TConnectionRecord rec;
        if (!RowToRecord(table, record, rec, plan.error)) {
            // On a bad row the lines gathered so far are dropped, so a plan holds either lines or
            // an error.
            plan.lines.clear();
            return plan;
        }
        // Lines follow row order, and ConnectionStoreValues puts line n into slot n.
        plan.lines.append(ConnectionRecordToSTR(rec));
    }
    return plan;
}

QList<TIniValue> ConnectionStoreValues(const QStringList& lines, bool fixInvalidGps,
                                       const AppState& state, const TMyProxy& proxy)
{
    using namespace SettingsKeys;
    QList<TIniValue> values;
    // The flag is written as "YES" or as an empty value.
    values.append(Value(FixInvalidGps, fixInvalidGps ? QStringLiteral("YES") : QString()));
    // Every slot is written, and slots past the last line get an empty value, so profiles from an
    // earlier, longer save do not linger.
    for (int slot = 0; slot < kConnectionSlots; ++slot)
        values.append({ConnectionSection, ConnectionKey(slot),
                       slot < lines.size() ? lines.at(slot) : QString()});
    // The active profile's values follow the slots, taken from the state and proxy passed in.
    values.append(Value(EventServer, state.event_SocketServer));
    values.append(Value(EventPort, state.event_SocketPort));
    values.append(Value(EventCheckInterval, state.event_SocketCheckInterval));
    values.append(Value(EventOffLineInterval, state.event_SocketCheckOffLineInterval));
    values.append(Value(RemoteServer, proxy.remote_server));
    values.append(Value(RemoteScript, proxy.remote_script));
    values.append(Value(ProxyAddress, proxy.Address));
    values.append(Value(ProxyPort, proxy.Port));
    values.append(Value(ProxyUsername, proxy.Username));
    values.append(Value(ProxyPassword, proxy.Password));
    values.append(Value(UpdateUrl, state.softwareUpdateURL));
    return values;
}

bool StoreConnectionProfiles(const QStringList& lines, QString& error)
{
    // Only copies are changed, so the running state stays as it was if the write fails.
    AppState state = MainState;
    TMyProxy proxy = RequestContext.MyProxy;
    // The active profile is found by id among the lines; when none matches, the copies keep the
    // current values.
    const int active = FindConnectionLine(lines, state.activeConnection);
    if (active >= 0)
        ApplyConnectionRecord(strToConnectionRecord(lines.at(active)), state, proxy);

    IniFile ini(SettingsFileName(QString()));
    if (!ini.WriteStrings(ConnectionStoreValues(lines, FixInvalidGpsCoordinates, state, proxy))) {
        error = ini.LastError();
        return false;
    }
    // Only after a successful write do the copies, holding the new lines, replace the globals.
    state.connectionRecordsSTR = lines;
    MainState = std::move(state);
    RequestContext.MyProxy = std::move(proxy);
    return true;
}

bool ApplyTransportChoice(bool useWinInet, QString& error)
{
    // The globals change before the write, so they hold the new choice even when it could not be
    // saved; IndyTransport is always set to the opposite of useWinInet.
    MainState.useWinInet = useWinInet;
    RequestContext.IndyTransport = !useWinInet;
    IniFile ini(SettingsFileName(QString()));
    if (!ini.WriteString(SettingsKeys::WinInet.section, SettingsKeys::WinInet.key,
                         useWinInet ? QStringLiteral("YES") : QStringLiteral("NO"))) {
        error = ini.LastError();
        return false;
    }
    return true;
}
