/*
 * Keeps the server's data in one SQLite file: it checks and creates the file's tables, then reads
 * and writes administrators, categories, tracked objects with their state, routes, device records,
 * activity, track views and report properties. The constructor opens the connection, and Open
 * reads the file's layout before it writes anything. Queries that return many rows hand back an
 * IStoreRows or IDeviceRecordRows object that owns its prepared statement, so the caller binds
 * nothing more and pulls rows one by one. Statements used for frequent writes are prepared once
 * and kept in the store's slots through Kept. Multi-statement changes become one change through
 * InTransaction or Atomically.
 */
#include "server/SqliteServerStore.h"

#include "core/ReplyTable.h"
#include "core/String_Routines.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "server/SqliteMonitoringStore.h"

#include <QSet>

#include <cstring>

namespace {

// The layout this server writes; a file of a later layout is refused.
constexpr int kSchemaVersion = 1;

// Each connection's page cache: every worker holds one, and the system keeps
// the file's pages cached for all of them (SQLite's default is 2 MiB).
constexpr int kPageCacheKiB = 512;

// Layout 1, run as one script. Every statement is IF NOT EXISTS, so running it over a file that
// already has some of these tables skips them. The ON DELETE CASCADE clauses take effect only
// because Open turns foreign_keys on. device_records is keyed by (object_id, ts, seq), so records
// of the same second differ by seq. Date-times are stored as text.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS admins(
    id INTEGER PRIMARY KEY,
    username TEXT NOT NULL UNIQUE,
    pw_hash BLOB NOT NULL,
    pw_salt BLOB NOT NULL,
    pw_iterations INTEGER NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    type INTEGER NOT NULL DEFAULT 4,
    rights INTEGER NOT NULL DEFAULT 0,
    limited INTEGER NOT NULL DEFAULT 0,
    limited_text TEXT NOT NULL DEFAULT '',
    depart_place TEXT NOT NULL DEFAULT '',
    arrive_place TEXT NOT NULL DEFAULT '',
    rights_text TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS categories(
    id INTEGER PRIMARY KEY,
    parent_id INTEGER NOT NULL DEFAULT 0,
    title TEXT NOT NULL DEFAULT '',
    tip INTEGER NOT NULL DEFAULT 0,
    send_to TEXT NOT NULL DEFAULT '',
    users_order TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS objects(
    id INTEGER PRIMARY KEY CHECK (id > 0),
    uid TEXT NOT NULL UNIQUE,
    gsm TEXT NOT NULL DEFAULT '',
    category_id INTEGER NOT NULL DEFAULT 0,
    model TEXT NOT NULL DEFAULT '',
    reg_number TEXT NOT NULL DEFAULT '',
    has_gps TEXT NOT NULL DEFAULT '',
    has_voice TEXT NOT NULL DEFAULT '',
    has_data TEXT NOT NULL DEFAULT '',
    has_sms TEXT NOT NULL DEFAULT '',
    has_display TEXT NOT NULL DEFAULT '',
    has_memory TEXT NOT NULL DEFAULT '',
    has_gprs TEXT NOT NULL DEFAULT '',
    main_type INTEGER NOT NULL DEFAULT 0,
    cb_nav INTEGER NOT NULL DEFAULT 0,
    c_img INTEGER NOT NULL DEFAULT 0,
    profile_line TEXT NOT NULL DEFAULT '',
    active_services TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS object_state(
    object_id INTEGER PRIMARY KEY REFERENCES objects(id) ON DELETE CASCADE,
    c_dt TEXT,
    c_status INTEGER NOT NULL DEFAULT 0,
    c_driver TEXT NOT NULL DEFAULT '',
    c_lat REAL NOT NULL DEFAULT 0,
    c_lon REAL NOT NULL DEFAULT 0,
    c_direction REAL NOT NULL DEFAULT 0,
    c_speed REAL NOT NULL DEFAULT 0,
    c_onoff_dt TEXT,
    last_record TEXT NOT NULL DEFAULT '',
    cb_fuel REAL NOT NULL DEFAULT 0,
    cb_total_fuel REAL NOT NULL DEFAULT 0,
    cb_temperature_1 REAL NOT NULL DEFAULT 0,
    cb_temperature_2 REAL NOT NULL DEFAULT 0,
    cb_kmmeter REAL NOT NULL DEFAULT 0,
    cb_total_engtime REAL NOT NULL DEFAULT 0,
    ce_drv_remote TEXT NOT NULL DEFAULT '',
    ce_drv_name TEXT NOT NULL DEFAULT '',
    ce_drv_phone TEXT NOT NULL DEFAULT '',
    ce_termosensor_1 REAL NOT NULL DEFAULT 0,
    ce_termosensor_2 REAL NOT NULL DEFAULT 0,
    ce_termosensor_3 REAL NOT NULL DEFAULT 0,
    ce_termosensor_4 REAL NOT NULL DEFAULT 0,
    ce_daily_work_sec INTEGER NOT NULL DEFAULT 0,
    ce_laststart_work_sec INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS admin_objects(
    admin_id INTEGER NOT NULL REFERENCES admins(id) ON DELETE CASCADE,
    object_id INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    PRIMARY KEY (admin_id, object_id));
CREATE INDEX IF NOT EXISTS admin_objects_object ON admin_objects(object_id);
CREATE TABLE IF NOT EXISTS routes(
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    report_mode INTEGER NOT NULL DEFAULT 2,
    speed_min REAL NOT NULL DEFAULT 0,
    speed_max REAL NOT NULL DEFAULT 200,
    speed_alert INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS route_items(
    id INTEGER PRIMARY KEY,
    route_id INTEGER NOT NULL REFERENCES routes(id) ON DELETE CASCADE,
    class TEXT NOT NULL,
    data TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS route_items_route ON route_items(route_id);
CREATE TABLE IF NOT EXISTS object_routes(
    object_id INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    route_id INTEGER NOT NULL REFERENCES routes(id) ON DELETE CASCADE,
    PRIMARY KEY (object_id, route_id));
CREATE TABLE IF NOT EXISTS device_records(
    object_id INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    ts TEXT NOT NULL,
    seq INTEGER NOT NULL,
    raw TEXT NOT NULL,
    PRIMARY KEY (object_id, ts, seq)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS online_admins(
    admin_id INTEGER PRIMARY KEY REFERENCES admins(id) ON DELETE CASCADE,
    app_name TEXT NOT NULL DEFAULT '',
    app_ver TEXT NOT NULL DEFAULT '',
    last_action TEXT NOT NULL DEFAULT '',
    last_seen TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS track_views(
    admin_id INTEGER NOT NULL REFERENCES admins(id) ON DELETE CASCADE,
    object_id INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    ts TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS track_views_object ON track_views(object_id, ts);
CREATE TABLE IF NOT EXISTS report_properties(
    id INTEGER PRIMARY KEY,
    report_name TEXT NOT NULL UNIQUE,
    report_properties BLOB);
CREATE TABLE IF NOT EXISTS help_items(
    id INTEGER PRIMARY KEY,
    page TEXT NOT NULL DEFAULT '',
    anchor TEXT NOT NULL DEFAULT '');
)sql";


// Columns of the objects table under the names the client asks for.
const char* const kObjectsQuery = R"sql(
SELECT o.id AS id, o.uid AS uid, o.gsm AS gsm, o.category_id AS category, o.model AS model,
       o.reg_number AS reg_number, o.has_gps AS has_gps, o.has_voice AS has_voice,
       o.has_data AS has_data, o.has_sms AS has_sms, o.has_display AS has_display,
       o.has_memory AS has_memory, o.has_gprs AS has_gprs, s.c_dt AS c_dt,
       s.c_status AS c_status, o.c_img AS c_img, s.c_driver AS c_driver, s.c_lat AS c_lat,
       s.c_lon AS c_lon, s.c_direction AS c_direction, s.c_speed AS c_speed,
       s.c_onoff_dt AS c_onoff_dt, o.profile_line AS spec_new,
       replace(s.last_record, char(9), ';') AS c_last_gprs,
       o.active_services AS active_services, s.cb_fuel AS cb_fuel,
       s.cb_total_fuel AS cb_total_fuel, s.cb_temperature_1 AS cb_temperature_1,
       s.cb_temperature_2 AS cb_temperature_2, s.cb_kmmeter AS cb_kmmeter,
       s.cb_total_engtime AS cb_total_engtime, s.ce_drv_remote AS ce_drv_remote,
       s.ce_drv_name AS ce_drv_name, s.ce_drv_phone AS ce_drv_phone,
       s.ce_termosensor_1 AS ce_termosensor_1, s.ce_termosensor_2 AS ce_termosensor_2,
       s.ce_termosensor_3 AS ce_termosensor_3, s.ce_termosensor_4 AS ce_termosensor_4,
       o.main_type AS main_type, s.ce_daily_work_sec AS ce_daily_work_sec,
       s.ce_laststart_work_sec AS ce_laststart_work_sec, o.cb_nav AS cb_nav
FROM admin_objects a
JOIN objects o ON o.id = a.object_id
LEFT JOIN object_state s ON s.object_id = o.id
WHERE a.admin_id = ?1
ORDER BY o.model, o.id
)sql";

// Renders one cell as text by the type stored in it. Integers and reals go through
// ReplyIntegerText and ReplyRealText, so numbers take the reply's formatting. Every other value is
// read with Text.
QString CellText(const TSqliteStatement& st, int column)
{
    if (st.IsInteger(column))
        return ReplyIntegerText(st.Integer(column));
    if (st.IsReal(column))
        return ReplyRealText(st.Real(column));
    return st.Text(column);
}

// The rows of a query, columns under their SQL names, read as they are asked for.
class TSqliteRows : public IStoreRows {
public:
    // Prepares the statement and reads its column names once, so Columns is filled before the
    // first Next. The names are the SQL aliases, e.g. "category" for o.category_id in
    // kObjectsQuery.
    TSqliteRows(TSqliteDb& db, const char* sql) : st_(db, sql)
    {
        for (int c = 0; c < st_.ColumnCount(); ++c)
            columns_.append(st_.ColumnName(c));
    }
    // Lets the creator bind the statement's parameters before handing the rows out.
    TSqliteStatement& Statement() { return st_; }
    const QStringList& Columns() const override { return columns_; }
    // Steps one row and returns false when Step does. The caller's list is cleared and refilled,
    // so one QStringList can be reused across all rows.
    bool Next(QStringList& values) override
    {
        if (!st_.Step())
            return false;
        values.clear();
        values.reserve(columns_.size());
        for (int c = 0; c < columns_.size(); ++c)
            values.append(CellText(st_, c));
        return true;
    }

private:
    // The rows object owns the prepared statement, so the statement lives exactly as long as the
    // caller keeps reading.
    TSqliteStatement st_;
    QStringList columns_;
};

// Copies the view into the array. memcpy is skipped for an empty view because its data pointer
// need not point anywhere.
void AssignBytes(QByteArray& to, QByteArrayView from)
{
    // Keeps the array's room from one record to the next.
    to.resize(from.size());
    if (!from.isEmpty())
        std::memcpy(to.data(), from.data(), static_cast<size_t>(from.size()));
}

// The records of one object and period, in the order of the table's key.
class TSqliteDeviceRecordRows : public IDeviceRecordRows {
public:
    // The default query takes one object's records with from <= ts <= to, both ends included.
    // Because ts is "yyyy-mm-dd hh:nn:ss" text, string order matches time order.
    // LatestDeviceRecordRows passes its own query instead.
    explicit TSqliteDeviceRecordRows(TSqliteDb& db,
                                     const char* sql = "SELECT ts, raw FROM device_records WHERE object_id = ?1 "
                                                       "AND ts >= ?2 AND ts <= ?3 ORDER BY ts, seq")
        : st_(db, sql)
    {
    }
    TSqliteStatement& Statement() { return st_; }
    // Fills time from column 0 and text from column 1 as UTF-8 bytes, reusing the caller's
    // buffers.
    bool Next(QByteArray& time, QByteArray& text) override
    {
        if (!st_.Step())
            return false;
        AssignBytes(time, st_.Utf8(0));
        AssignBytes(text, st_.Utf8(1));
        return true;
    }

private:
    TSqliteStatement st_;
};

// Date-times are stored as "yyyy-mm-dd hh:nn:ss" (local time), NULL for none.
void BindDateTime(TSqliteStatement& st, int index, TDateTime value)
{
    // A zero TDateTime means "none" and becomes NULL. For example, an object with cDt 0 gets a
    // NULL c_dt, which the schema allows.
    if (value == 0)
        st.BindNull(index);
    else
        st.Bind(index, DateTimeToIsoText(value));
}

// Decodes the hex text written by HexText back to bytes, for password hash and salt.
QByteArray Blob(const TSqliteStatement& st, int column)
{
    // Salts and hashes are stored as hex texts.
    return QByteArray::fromHex(st.Text(column).toLatin1());
}

QString HexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// The tables of layout 1, each of which a file of ours holds.
const char* const kLayoutTables[] = {
    "admins",         "categories", "objects",       "object_state",  "admin_objects",     "routes",
    "route_items",    "object_routes", "device_records", "online_admins", "track_views", "report_properties",
    "help_items"};

// Prefix for error messages: "the database " followed by the path and the given text.
std::string FileNamed(const TSqliteDb& db, const std::string& what)
{
    return "the database " + db.Path().toStdString() + " " + what;
}

// Empty: the file has no layout yet and may be given one. Ours: the file has layout 1 with all of
// kLayoutTables.
struct TFileLayout {
    enum class Kind { Empty, Ours };
    Kind kind = Kind::Empty;
};

// What the file holds, read without writing a byte; throws TStoreError for a
// file this server must leave alone.
TFileLayout ReadLayout(TSqliteDb& db)
{
    std::int64_t applicationId = 0;
    std::int64_t version = 0;
    QSet<QString> tables;
    std::int64_t objects = 0;
    try {
        TSqliteStatement id(db, "PRAGMA application_id");
        applicationId = id.Step() ? id.Integer(0) : 0;
        TSqliteStatement layout(db, "PRAGMA user_version");
        version = layout.Step() ? layout.Integer(0) : 0;
        // Counts every schema object, including tables, indexes and any other entry. Only the
        // names of tables go into the set.
        TSqliteStatement names(db, "SELECT type, name FROM sqlite_schema");
        while (names.Step()) {
            ++objects;
            if (names.Text(0) == QLatin1String("table"))
                tables.insert(names.Text(1));
        }
    } catch (const TStoreError& e) {
        // Wraps the read error with the file's path.
        throw TStoreError(FileNamed(db, "cannot be read: ") + e.what());
    }
    // A nonzero id other than this server's means the file belongs to another program.
    if (applicationId != 0 && applicationId != kSqliteApplicationId)
        throw TStoreError(FileNamed(db, "belongs to another program (application id " +
                                            std::to_string(applicationId) + ")"));
    if (version > kSchemaVersion)
        throw TStoreError(FileNamed(db, "was written by a newer server (layout " + std::to_string(version) + ")"));
    // Layout 0 counts as empty only when the file has no schema objects and no application id. For
    // example, a file holding one unrelated table has objects = 1 and is refused, while a
    // brand-new file returns Empty.
    if (version == 0) {
        if (objects > 0 || applicationId != 0)
            throw TStoreError(FileNamed(db, "holds tables of another layout"));
        return {TFileLayout::Kind::Empty};
    }
    // For a known layout, every table of kLayoutTables must exist. Extra tables, such as the
    // monitoring and account tables, are allowed.
    for (const char* table : kLayoutTables)
        if (!tables.contains(QLatin1String(table)))
            throw TStoreError(FileNamed(db, std::string("holds tables of another layout (no table ") + table + ")"));
    return {TFileLayout::Kind::Ours};
}

}  // namespace

// The file is created only when the caller asks for CreateIfEmpty. Open then validates the file or
// creates the layout.
TSqliteServerStore::TSqliteServerStore(const QString& path, TStoreOpening opening)
    : db_(path, opening == TStoreOpening::CreateIfEmpty)
{
    Open(opening);
}

void TSqliteServerStore::Open(TStoreOpening opening)
{
    // Only reads until the file is known to be ours or empty.
    const TFileLayout found = ReadLayout(db_);
    // A caller that asks for Existing never gets an empty file turned into a server file.
    if (found.kind == TFileLayout::Kind::Empty && opening == TStoreOpening::Existing)
        throw TStoreError(FileNamed(db_, "has no tables of this server"));
    // Runs only after ReadLayout has accepted the file, because switching to WAL writes to the
    // file.
    db_.Exec("PRAGMA journal_mode=WAL");
    if (found.kind == TFileLayout::Kind::Empty) {
        TSqliteTransaction tx(db_);
        // Another connection may have made the tables since the look above.
        if (ReadLayout(db_).kind == TFileLayout::Kind::Empty) {
            db_.Exec(kSchema);
            // Sets the version and application id, so later calls to ReadLayout report Ours.
            db_.Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion) +
                      "; PRAGMA application_id = " + std::to_string(kSqliteApplicationId))
                         .c_str());
        }
        tx.Commit();
    }
    // The monitoring and account tables are made on each CreateIfEmpty open, also for a file that
    // is already ours, since their definitions create only what is missing.
    if (opening == TStoreOpening::CreateIfEmpty) {
        db_.Exec(kSqliteMonitoringTables);
        db_.Exec(AccountTablesSql("BLOB").c_str());
    }
    // Applied on every open, because these are connection settings. foreign_keys makes the
    // schema's cascades work. A negative cache_size is in KiB, so this sets 512 KiB.
    db_.Exec(("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-" +
              std::to_string(kPageCacheKiB))
                 .c_str());
}

// Finds the account by exact username and returns nullopt when there is none. The stored hex hash
// and salt are decoded back to bytes.
std::optional<TAdminAccount> TSqliteServerStore::FindAdmin(const QString& username)
{
    TSqliteStatement st(db_,
                        "SELECT id, username, pw_hash, pw_salt, pw_iterations, name, type, rights, "
                        "limited, limited_text, depart_place, arrive_place, rights_text "
                        "FROM admins WHERE username = ?1");
    st.Bind(1, username);
    if (!st.Step())
        return std::nullopt;
    TAdminAccount a;
    a.id = st.Integer(0);
    a.username = st.Text(1);
    a.password.hash = Blob(st, 2);
    a.password.salt = Blob(st, 3);
    a.password.iterations = static_cast<int>(st.Integer(4));
    a.name = st.Text(5);
    a.type = static_cast<int>(st.Integer(6));
    // rights is stored as a 64-bit integer and narrowed back to 32 bits.
    a.rights = static_cast<std::uint32_t>(st.Integer(7));
    a.limited = st.Integer(8) != 0;
    a.limitedText = st.Text(9);
    a.departPlace = st.Text(10);
    a.arrivePlace = st.Text(11);
    a.rightsText = st.Text(12);
    return a;
}

// Upserts an account by username after validating it. A positive id is inserted as given;
// otherwise NULL lets SQLite choose the rowid. When the username already exists, every column
// except id is overwritten and the existing id stays. A positive id that another username already
// holds makes the insert fail, since only username conflicts are turned into updates.
bool TSqliteServerStore::SaveAdmin(TAdminAccount& a, QString* error)
{
    if (!IsValidUsername(a.username, error))
        return false;
    TSqliteStatement st(db_,
                        "INSERT INTO admins(id, username, pw_hash, pw_salt, pw_iterations, name, "
                        "type, rights, limited, limited_text, depart_place, arrive_place, "
                        "rights_text) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13) "
                        "ON CONFLICT(username) DO UPDATE SET pw_hash = excluded.pw_hash, "
                        "pw_salt = excluded.pw_salt, pw_iterations = excluded.pw_iterations, "
                        "name = excluded.name, type = excluded.type, rights = excluded.rights, "
                        "limited = excluded.limited, limited_text = excluded.limited_text, "
                        "depart_place = excluded.depart_place, arrive_place = excluded.arrive_place, "
                        "rights_text = excluded.rights_text");
    if (a.id > 0)
        st.Bind(1, a.id);
    else
        st.BindNull(1);
    st.Bind(2, a.username)
        .Bind(3, HexText(a.password.hash))
        .Bind(4, HexText(a.password.salt))
        .Bind(5, a.password.iterations)
        .Bind(6, a.name)
        .Bind(7, a.type)
        .Bind(8, static_cast<std::int64_t>(a.rights))
        .Bind(9, a.limited ? 1 : 0)
        .Bind(10, a.limitedText)
        .Bind(11, a.departPlace)
        .Bind(12, a.arrivePlace)
        .Bind(13, a.rightsText);
    st.Run();
    // Reads the id back, because a new row's id was chosen by SQLite and an updated row keeps its
    // old id. In both cases a.id then matches the stored row.
    TSqliteStatement id(db_, "SELECT id FROM admins WHERE username = ?1");
    id.Bind(1, a.username);
    if (id.Step())
        a.id = id.Integer(0);
    return true;
}

// The admin's assigned objects, with their state left-joined, so an object without a state row
// still appears, its state columns empty. Rows are sorted by model, then id.
std::unique_ptr<IStoreRows> TSqliteServerStore::ObjectRows(std::int64_t adminId)
{
    auto rows = std::make_unique<TSqliteRows>(db_, kObjectsQuery);
    rows->Statement().Bind(1, adminId);
    return rows;
}

// First collects the admin's visible objects with their categories, then the whole category tree,
// and calls Finish. Only then does it wrap the query of all categories in VisibleCategoryRows,
// which filters them by that visibility. The inner scopes end each statement before the next one
// is prepared.
std::unique_ptr<IStoreRows> TSqliteServerStore::CategoryRows(std::int64_t adminId)
{
    TCategoryVisibility visibility;
    {
        TSqliteStatement st(db_,
                            "SELECT o.id, o.category_id FROM admin_objects a "
                            "JOIN objects o ON o.id = a.object_id WHERE a.admin_id = ?1");
        st.Bind(1, adminId);
        while (st.Step())
            visibility.AddVisibleObject(st.Integer(0), st.Integer(1));
    }
    {
        TSqliteStatement st(db_, "SELECT id, parent_id FROM categories");
        while (st.Step())
            visibility.AddCategory(st.Integer(0), st.Integer(1));
    }
    visibility.Finish();
    auto all = std::make_unique<TSqliteRows>(
        db_, "SELECT id, parent_id, title, tip, send_to, users_order FROM categories "
             "ORDER BY parent_id, title, id");
    return VisibleCategoryRows(std::move(all), std::move(visibility));
}

// The viewer always sees their own row (a.id = ?3). A main-type viewer (?2 = 1) also sees each
// admin who has at least one object, all of whose objects the viewer also has. The double NOT
// EXISTS tests that subset, and an admin with no objects is left out. online compares ISO text:
// with now 12:00:00 and a 60 s window, rows seen at 11:59:00 or later give 1. Newest activity
// comes first.
std::unique_ptr<IStoreRows> TSqliteServerStore::OnlineAdminRows(const TAdminAccount& viewer, TDateTime now)
{
    auto rows = std::make_unique<TSqliteRows>(
        db_,
        "SELECT a.id AS id, a.username AS username, a.name AS full_name, 0 AS new, "
        "(o.last_seen >= ?1) AS online, o.app_name AS app_name, "
        "o.app_ver AS app_ver, '' AS local_application, "
        "o.last_action AS last_action, '' AS selected "
        "FROM online_admins o JOIN admins a ON a.id = o.admin_id "
        "WHERE a.id = ?3 OR (?2 AND EXISTS (SELECT 1 FROM admin_objects s WHERE s.admin_id = a.id) "
        "AND NOT EXISTS (SELECT 1 FROM admin_objects s WHERE s.admin_id = a.id AND NOT EXISTS "
        "(SELECT 1 FROM admin_objects v WHERE v.admin_id = ?3 AND v.object_id = s.object_id))) "
        "ORDER BY o.last_seen DESC, a.id");
    rows->Statement()
        .Bind(1, DateTimeToIsoText(IncSecond(now, -kOnlineWindowSeconds)))
        .Bind(2, viewer.type == kAdminTypeMain ? 1 : 0)
        .Bind(3, viewer.id);
    return rows;
}

// One row per admin. Each call overwrites the application, version, action and last-seen time.
void TSqliteServerStore::RecordActivity(std::int64_t adminId, const QString& app,
                                        const QString& version, const QString& action,
                                        TDateTime now)
{
    TSqliteStatement st(db_,
                        "INSERT INTO online_admins(admin_id, app_name, app_ver, last_action, "
                        "last_seen) VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(admin_id) DO UPDATE "
                        "SET app_name = excluded.app_name, app_ver = excluded.app_ver, "
                        "last_action = excluded.last_action, last_seen = excluded.last_seen");
    st.Bind(1, adminId).Bind(2, app).Bind(3, version).Bind(4, action).Bind(5, DateTimeToIsoText(now));
    st.Run();
}

// Holds a TSqliteNoWait on the connection for the length of the call.
void TSqliteServerStore::RecordActivityNoWait(std::int64_t adminId, const QString& app, const QString& version,
                                              const QString& action, TDateTime now)
{
    const TSqliteNoWait noWait(db_);
    RecordActivity(adminId, app, version, action, now);
}

// Refuses a parent that lies under the category itself by walking up from the new parent. Example:
// 3's parent is 2 and 2's parent is 1; saving 1 with parent 3 walks 3 → 2 → 1, meets c.id and
// fails. An unknown parent ends the walk with 0. The cap of count+1 steps ends the walk even if
// the table already holds a loop.
bool TSqliteServerStore::SaveCategory(const TCategory& c, QString* error)
{
    // The new parent must not lie below the category itself.
    std::int64_t ancestor = c.parentId;
    TSqliteStatement parent(db_, "SELECT parent_id FROM categories WHERE id = ?1");
    TSqliteStatement count(db_, "SELECT count(*) FROM categories");
    const std::int64_t total = count.Step() ? count.Integer(0) : 0;
    for (std::int64_t steps = 0; ancestor != 0 && steps <= total; ++steps) {
        if (ancestor == c.id) {
            if (error)
                *error = QStringLiteral("a category cannot lie inside itself");
            return false;
        }
        parent.Bind(1, ancestor);
        ancestor = parent.Step() ? parent.Integer(0) : 0;
        // Reset so the statement can be bound and stepped again for the next ancestor.
        parent.Reset();
    }
    // Upsert by id, so saving an existing category replaces all of its fields.
    TSqliteStatement st(db_,
                        "INSERT INTO categories(id, parent_id, title, tip, send_to, users_order) "
                        "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(id) DO UPDATE SET "
                        "parent_id = excluded.parent_id, title = excluded.title, tip = excluded.tip, "
                        "send_to = excluded.send_to, users_order = excluded.users_order");
    st.Bind(1, c.id).Bind(2, c.parentId).Bind(3, c.title).Bind(4, c.tip).Bind(5, c.sendTo).Bind(6, c.usersOrder);
    st.Run();
    return true;
}

// Upserts the objects row by id, then writes the whole object_state row. Both statements are kept
// in member slots, so repeated saves reuse their preparation. A uid already held by another id
// makes the first insert fail, because only id conflicts are turned into updates.
void TSqliteServerStore::SaveObject(const TTrackedObject& o)
{
    TSqliteStatement& obj =
        Kept(saveObject_,
             "INSERT INTO objects(id, uid, gsm, category_id, model, reg_number, has_gps, "
             "has_voice, has_data, has_sms, has_display, has_memory, has_gprs, main_type, "
             "cb_nav, c_img, profile_line, active_services) VALUES(?1, ?2, ?3, ?4, ?5, "
             "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18) "
             "ON CONFLICT(id) DO UPDATE SET uid = excluded.uid, gsm = excluded.gsm, "
             "category_id = excluded.category_id, model = excluded.model, "
             "reg_number = excluded.reg_number, has_gps = excluded.has_gps, "
             "has_voice = excluded.has_voice, has_data = excluded.has_data, "
             "has_sms = excluded.has_sms, has_display = excluded.has_display, "
             "has_memory = excluded.has_memory, has_gprs = excluded.has_gprs, "
             "main_type = excluded.main_type, cb_nav = excluded.cb_nav, "
             "c_img = excluded.c_img, profile_line = excluded.profile_line, "
             "active_services = excluded.active_services");
    obj.Bind(1, o.id).Bind(2, o.uid).Bind(3, o.gsm).Bind(4, o.categoryId).Bind(5, o.model)
        .Bind(6, o.regNumber).Bind(7, o.hasGps).Bind(8, o.hasVoice).Bind(9, o.hasData)
        .Bind(10, o.hasSms).Bind(11, o.hasDisplay).Bind(12, o.hasMemory).Bind(13, o.hasGprs)
        .Bind(14, o.mainType).Bind(15, o.cbNav).Bind(16, o.cImg).Bind(17, o.profileLine)
        .Bind(18, o.activeServices);
    obj.Run();

    // INSERT OR REPLACE replaces every state column of the object at once. A zero date-time
    // becomes NULL through BindDateTime.
    TSqliteStatement& state =
        Kept(saveObjectState_,
             "INSERT OR REPLACE INTO object_state(object_id, c_dt, c_status, c_driver, "
             "c_lat, c_lon, c_direction, c_speed, c_onoff_dt, last_record, cb_fuel, "
             "cb_total_fuel, cb_temperature_1, cb_temperature_2, cb_kmmeter, "
             "cb_total_engtime, ce_drv_remote, ce_drv_name, ce_drv_phone, "
             "ce_termosensor_1, ce_termosensor_2, ce_termosensor_3, ce_termosensor_4, "
             "ce_daily_work_sec, ce_laststart_work_sec) VALUES(?1, ?2, ?3, ?4, ?5, ?6, "
             "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, "
             "?22, ?23, ?24, ?25)");
    state.Bind(1, o.id);
    BindDateTime(state, 2, o.cDt);
    state.Bind(3, o.cStatus).Bind(4, o.cDriver).Bind(5, o.cLat).Bind(6, o.cLon)
        .Bind(7, o.cDirection).Bind(8, o.cSpeed);
    BindDateTime(state, 9, o.cOnOffDt);
    state.Bind(10, o.lastRecord).Bind(11, o.cbFuel).Bind(12, o.cbTotalFuel)
        .Bind(13, o.cbTemperature1).Bind(14, o.cbTemperature2).Bind(15, o.cbKmmeter)
        .Bind(16, o.cbTotalEngtime).Bind(17, o.ceDrvRemote).Bind(18, o.ceDrvName)
        .Bind(19, o.ceDrvPhone).Bind(20, o.ceTermosensor[0]).Bind(21, o.ceTermosensor[1])
        .Bind(22, o.ceTermosensor[2]).Bind(23, o.ceTermosensor[3]).Bind(24, o.ceDailyWorkSec)
        .Bind(25, o.ceLaststartWorkSec);
    state.Run();
}

// Prepares the statement on first use, then reuses it. The slot owns it, so the returned reference
// stays valid while the slot keeps it.
TSqliteStatement& TSqliteServerStore::Kept(std::unique_ptr<TSqliteStatement>& slot, const char* sql)
{
    if (slot)
        slot->Reset();  // a run that failed left it unreset
    else
        slot = std::make_unique<TSqliteStatement>(db_, sql);
    return *slot;
}

// Replaces the admin's object set: deletes all links, then inserts the list. OR IGNORE drops
// duplicate ids in the list. The method opens no transaction of its own.
void TSqliteServerStore::SetAdminObjects(std::int64_t adminId, const QList<std::int64_t>& objectIds)
{
    TSqliteStatement clear(db_, "DELETE FROM admin_objects WHERE admin_id = ?1");
    clear.Bind(1, adminId);
    clear.Run();
    TSqliteStatement add(db_, "INSERT OR IGNORE INTO admin_objects(admin_id, object_id) VALUES(?1, ?2)");
    for (std::int64_t objectId : objectIds) {
        add.Bind(1, adminId).Bind(2, objectId);
        add.Run();
    }
}

// With foreign_keys on, deleting an object also removes its state, admin and route links, device
// records and track views through the schema's cascades.
void TSqliteServerStore::RemoveObjects(const QList<std::int64_t>& objectIds)
{
    TSqliteStatement remove(db_, "DELETE FROM objects WHERE id = ?1");
    for (std::int64_t objectId : objectIds) {
        remove.Bind(1, objectId);
        remove.Run();
    }
}

// Commit is reached only if work returns. If work throws, the transaction is left uncommitted.
void TSqliteServerStore::InTransaction(const std::function<void()>& work)
{
    TSqliteTransaction tx(db_);
    work();
    tx.Commit();
}

// Joins a transaction that is already open instead of starting another, because SQLite cannot nest
// BEGIN.
void TSqliteServerStore::Atomically(const std::function<void()>& work)
{
    if (db_.InTransaction())
        work();
    else
        InTransaction(work);
}

// Returns the profile line only when the object is assigned to the admin. It returns nullopt
// otherwise, including for an object that does not exist.
std::optional<QString> TSqliteServerStore::VisibleObjectProfile(std::int64_t adminId, std::int64_t objectId)
{
    TSqliteStatement st(db_,
                        "SELECT o.profile_line FROM admin_objects a JOIN objects o ON o.id = a.object_id "
                        "WHERE a.admin_id = ?1 AND a.object_id = ?2");
    st.Bind(1, adminId).Bind(2, objectId);
    if (!st.Step())
        return std::nullopt;
    return st.Text(0);
}

// seq continues from the object's highest stored seq, or -1 when it has none, so the first record
// gets 0. For example, with a stored maximum of 41, three records get 42, 43 and 44. Records of
// the same second thus keep distinct keys and their list order. An empty list returns before any
// query.
void TSqliteServerStore::AddDeviceRecords(std::int64_t objectId, const QList<TStoredDeviceRecord>& records)
{
    if (records.isEmpty())
        return;
    TSqliteStatement last(db_, "SELECT coalesce(max(seq), -1) FROM device_records WHERE object_id = ?1");
    last.Bind(1, objectId);
    std::int64_t seq = last.Step() ? last.Integer(0) : -1;
    TSqliteStatement& add =
        Kept(addRecord_, "INSERT INTO device_records(object_id, ts, seq, raw) VALUES(?1, ?2, ?3, ?4)");
    for (const TStoredDeviceRecord& record : records) {
        add.Bind(1, objectId).Bind(2, DateTimeToIsoText(record.time)).Bind(3, ++seq).Bind(4, record.text);
        add.Run();
    }
}

void TSqliteServerStore::RemoveDeviceRecords(std::int64_t objectId)
{
    TSqliteStatement st(db_, "DELETE FROM device_records WHERE object_id = ?1");
    st.Bind(1, objectId);
    st.Run();
}

// Both range bounds are included and compared as ISO text.
std::unique_ptr<IDeviceRecordRows> TSqliteServerStore::DeviceRecordRows(std::int64_t objectId, TDateTime from,
                                                                        TDateTime to)
{
    auto rows = std::make_unique<TSqliteDeviceRecordRows>(db_);
    rows->Statement().Bind(1, objectId).Bind(2, DateTimeToIsoText(from)).Bind(3, DateTimeToIsoText(to));
    return rows;
}

// Upserts the route, deletes all of its items, then inserts the given ones. Items missing from
// route.items are gone afterwards. The item upsert on id also moves an item whose id belonged to
// another route over to this one.
void TSqliteServerStore::SaveRoute(const TRoute& route)
{
    TSqliteStatement st(db_,
                        "INSERT INTO routes(id, title, report_mode, speed_min, speed_max, speed_alert) "
                        "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(id) DO UPDATE SET "
                        "title = excluded.title, report_mode = excluded.report_mode, "
                        "speed_min = excluded.speed_min, speed_max = excluded.speed_max, "
                        "speed_alert = excluded.speed_alert");
    st.Bind(1, route.id).Bind(2, route.title).Bind(3, route.reportMode).Bind(4, route.speedMin)
        .Bind(5, route.speedMax).Bind(6, route.speedAlert);
    st.Run();
    TSqliteStatement clear(db_, "DELETE FROM route_items WHERE route_id = ?1");
    clear.Bind(1, route.id);
    clear.Run();
    TSqliteStatement item(db_,
                          "INSERT INTO route_items(id, route_id, class, data) VALUES(?1, ?2, ?3, ?4) "
                          "ON CONFLICT(id) DO UPDATE SET route_id = excluded.route_id, "
                          "class = excluded.class, data = excluded.data");
    for (const TRouteItem& i : route.items) {
        item.Bind(1, i.id).Bind(2, route.id).Bind(3, i.className).Bind(4, i.data);
        item.Run();
    }
}

// Replaces the route's object links the same way SetAdminObjects replaces an admin's objects.
void TSqliteServerStore::SetRouteObjects(std::int64_t routeId, const QList<std::int64_t>& objectIds)
{
    TSqliteStatement clear(db_, "DELETE FROM object_routes WHERE route_id = ?1");
    clear.Bind(1, routeId);
    clear.Run();
    TSqliteStatement add(db_, "INSERT OR IGNORE INTO object_routes(object_id, route_id) VALUES(?1, ?2)");
    for (std::int64_t objectId : objectIds) {
        add.Bind(1, objectId).Bind(2, routeId);
        add.Run();
    }
}

// First reads the object's routes ordered by id. Then it fills each route's items, ordered by id,
// with one statement that is rebound and reset for each route.
QList<TRoute> TSqliteServerStore::RoutesOf(std::int64_t objectId)
{
    QList<TRoute> routes;
    TSqliteStatement st(db_,
                        "SELECT r.id, r.title, r.report_mode, r.speed_min, r.speed_max, r.speed_alert "
                        "FROM object_routes o JOIN routes r ON r.id = o.route_id "
                        "WHERE o.object_id = ?1 ORDER BY r.id");
    st.Bind(1, objectId);
    while (st.Step()) {
        TRoute r;
        r.id = st.Integer(0);
        r.title = st.Text(1);
        r.reportMode = static_cast<int>(st.Integer(2));
        r.speedMin = st.Real(3);
        r.speedMax = st.Real(4);
        r.speedAlert = static_cast<int>(st.Integer(5));
        routes.append(r);
    }
    TSqliteStatement items(db_, "SELECT id, class, data FROM route_items WHERE route_id = ?1 ORDER BY id");
    for (TRoute& r : routes) {
        items.Bind(1, r.id);
        while (items.Step())
            r.items.append({items.Integer(0), items.Text(1), items.Text(2)});
        items.Reset();
    }
    return routes;
}

// Inserts the view, then keeps only the newest kMaxTrackViewsPerObject views of the object across
// all admins. LIMIT -1 OFFSET n selects every row after the first n, newest first. With a limit of
// 3 and 4 views, the oldest one is deleted. Atomically makes the insert and the prune one change.
void TSqliteServerStore::RecordTrackView(std::int64_t adminId, std::int64_t objectId, TDateTime now)
{
    Atomically([&] {
        TSqliteStatement st(db_, "INSERT INTO track_views(admin_id, object_id, ts) VALUES(?1, ?2, ?3)");
        st.Bind(1, adminId).Bind(2, objectId).Bind(3, DateTimeToIsoText(now));
        st.Run();
        TSqliteStatement older(db_,
                               "DELETE FROM track_views WHERE rowid IN (SELECT rowid FROM track_views "
                               "WHERE object_id = ?1 ORDER BY ts DESC, rowid DESC LIMIT -1 OFFSET ?2)");
        older.Bind(1, objectId).Bind(2, kMaxTrackViewsPerObject);
        older.Run();
    });
}

// Example of the id: a highest report_properties id of 7 and a highest account id of 12 give a new
// row id 13. When the admin already has a row for the report name, only its properties change and
// its id stays.
void TSqliteServerStore::SaveReportProperties(std::int64_t adminId, const QString& reportName,
                                              const QString& properties)
{
    // A new one takes the next id after those of both tables; the statement
    // holds the database for writing from its start.
    TSqliteStatement st(db_,
                        "INSERT INTO account_report_properties(id, admin_id, report_name, report_properties) "
                        "VALUES((SELECT max(n) FROM (SELECT coalesce(max(id), 0) AS n FROM report_properties "
                        "UNION ALL SELECT coalesce(max(id), 0) FROM account_report_properties)) + 1, ?1, ?2, ?3) "
                        "ON CONFLICT(admin_id, report_name) DO UPDATE SET report_properties = excluded.report_properties");
    st.Bind(1, adminId).Bind(2, reportName).Bind(3, properties);
    st.Run();
}

// ReportPropertiesQuery builds the SQL around the placeholder "?1", to which the admin id is
// bound.
std::unique_ptr<IStoreRows> TSqliteServerStore::ReportPropertyRows(std::int64_t adminId)
{
    const std::string sql = ReportPropertiesQuery("?1");
    auto rows = std::make_unique<TSqliteRows>(db_, sql.c_str());
    rows->Statement().Bind(1, adminId);
    return rows;
}

// Uses the same visibility join as ObjectRows, reads the columns of kObjectStateColumns, and
// converts the first row with ObjectFromRow. It returns nullopt when the object is not assigned to
// the admin.
std::optional<TTrackedObject> TSqliteServerStore::VisibleObject(std::int64_t adminId, std::int64_t objectId)
{
    const std::string sql = std::string("SELECT ") + kObjectStateColumns +
                            " FROM admin_objects a JOIN objects o ON o.id = a.object_id "
                            "LEFT JOIN object_state s ON s.object_id = o.id "
                            "WHERE a.admin_id = ?1 AND a.object_id = ?2";
    TSqliteRows rows(db_, sql.c_str());
    rows.Statement().Bind(1, adminId).Bind(2, objectId);
    QStringList values;
    if (!rows.Next(values))
        return std::nullopt;
    return ObjectFromRow(values);
}

// uid is unique in objects, so at most one row matches. The row matches only if the admin has that
// object.
std::optional<std::int64_t> TSqliteServerStore::VisibleObjectIdByUid(std::int64_t adminId, const QString& uid)
{
    TSqliteStatement st(db_,
                        "SELECT o.id FROM admin_objects a JOIN objects o ON o.id = a.object_id "
                        "WHERE a.admin_id = ?1 AND o.uid = ?2");
    st.Bind(1, adminId).Bind(2, uid);
    if (!st.Step())
        return std::nullopt;
    return st.Integer(0);
}

// Newest records first, at most limit of them. A negative limit means no limit in SQLite.
std::unique_ptr<IDeviceRecordRows> TSqliteServerStore::LatestDeviceRecordRows(std::int64_t objectId, int limit)
{
    auto rows = std::make_unique<TSqliteDeviceRecordRows>(
        db_, "SELECT ts, raw FROM device_records WHERE object_id = ?1 ORDER BY ts DESC, seq DESC LIMIT ?2");
    rows->Statement().Bind(1, objectId).Bind(2, limit);
    return rows;
}

// Returns nullopt for an unknown id.
std::optional<TCategory> TSqliteServerStore::FindCategory(std::int64_t categoryId)
{
    TSqliteStatement st(db_,
                        "SELECT id, parent_id, title, tip, send_to, users_order FROM categories WHERE id = ?1");
    st.Bind(1, categoryId);
    if (!st.Step())
        return std::nullopt;
    return TCategory{st.Integer(0), st.Integer(1), st.Text(2), static_cast<int>(st.Integer(3)), st.Text(4),
                     st.Text(5)};
}

// Sets category and profile line together. An unknown object id updates no row.
void TSqliteServerStore::SetObjectCategory(std::int64_t objectId, std::int64_t categoryId, const QString& profileLine)
{
    TSqliteStatement st(db_, "UPDATE objects SET category_id = ?2, profile_line = ?3 WHERE id = ?1");
    st.Bind(1, objectId).Bind(2, categoryId).Bind(3, profileLine);
    st.Run();
}
