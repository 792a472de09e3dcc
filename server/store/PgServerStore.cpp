/*
 * Keeps the server's store in the current schema of a PostgreSQL connection. The constructor runs
 * Open, which sets session time limits and uses ReadPgLayout to check whether the schema is empty
 * or holds this program's layout. When the schema is empty and creation is allowed, Open makes the
 * tables under an advisory lock, then makes device-record partitions for this month and the next.
 * Most other methods run one or a few statements from the shared Postgres statement set. They
 * convert parameters with PgParams and wrap result rows in TPgRow for the common row converters.
 * InTransaction and Atomically share the inTransaction_ flag, so nested work joins the caller's
 * transaction instead of opening a second one.
 */
#include "server/store/PgServerStore.h"

#include "core/base/String_Routines.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "server/store/StoreStatements.h"

#include <QSet>

#include <cstring>
#include <variant>

namespace {

// The layout this server writes, as the SQLite store's user_version.
constexpr int kPgSchemaVersion = 1;
// The application text store_layout must hold for ReadPgLayout to take a schema as ours; Open
// writes it into each schema it fills.
const QString kApplication = QStringLiteral("halvetorn");
// pg_advisory_xact_lock's first key: making the tables of a schema, or a
// partition, is done by one server process at a time.
constexpr int kLayoutLockKey = 0x4856544E;
// Its first key for saving report properties, one server process at a time per schema.
constexpr int kReportPropertiesLockKey = kLayoutLockKey + 1;
// Takes the lock of a key ($1) in the current schema until the transaction ends.
const char* const kAdvisoryLock = "SELECT pg_advisory_xact_lock($1::int, hashtext(current_schema()))";

// The longest a statement of a request runs: the largest replies, streamed to
// a slow client, end well within it, and a statement stuck past it frees its
// worker.
constexpr int kStatementTimeoutMs = 120000;
// The longest a statement waits for a lock another session holds (a
// migration, VACUUM FULL, a stuck second server): the request then fails
// instead of holding its worker for as long as the lock is held.
constexpr int kLockTimeoutMs = 5000;
// Noting an administrator as online waits for no lock at all (the least
// wait PostgreSQL takes; 0 would mean no limit): it is skipped instead.
constexpr int kActivityLockTimeoutMs = 1;
// Making the tables and partitions at start waits and runs as long as it takes.
const char* const kNoTimeoutsInThisTransaction = "SET LOCAL lock_timeout = 0; SET LOCAL statement_timeout = 0";

// What names the program and the layout of a schema (SQLite keeps them in
// the file's header).
const char* const kStoreLayoutTable =
    "CREATE TABLE store_layout(application TEXT NOT NULL, version INTEGER NOT NULL)";
// Where device records of a month without a partition of its own go.
const char* const kDefaultRecordPartition = "CREATE TABLE device_records_default PARTITION OF device_records DEFAULT";

// The tables of layout 1, each of which a schema of ours holds.
const char* const kPgLayoutTables[] = {
    "store_layout",  "admins",      "categories",        "objects",       "object_state",
    "admin_objects", "routes",      "route_items",       "object_routes", "device_records",
    "online_admins", "track_views", "report_properties", "help_items"};

// Prefixes a message so it reads as about the schema, e.g. Named("s belongs to another program")
// gives "the database schema s belongs to another program".
std::string Named(const std::string& what)
{
    return "the database schema " + what;
}

// Empty means the schema holds no relation of the listed kinds. Ours means store_layout names this
// program at a layout no newer than ours and every table of kPgLayoutTables exists. Any other
// state throws instead of returning.
enum class TSchemaLayout { Empty, Ours };

// What the connection's schema holds, read without writing; throws
// TStoreError for a schema this server must leave alone.
TSchemaLayout ReadPgLayout(TPgConnection& db)
{
    // current_schema() is null when no schema of the search_path exists; the tables would then
    // have nowhere to go.
    const TPgResult schema = db.Run("SELECT current_schema()::text");
    if (schema.RowCount() != 1 || schema.IsNull(0, 0))
        throw TStoreError("the database has no schema to keep the tables in (see its search_path)");
    const std::string name = schema.Text(0, 0).toStdString();
    // Counts tables, partitioned tables, views, materialized views, foreign tables and sequences,
    // so a schema holding only a stray view or sequence is not taken as empty.
    const TPgResult relations = db.Run(
        "SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')");
    QSet<QString> tables;
    for (int r = 0; r < relations.RowCount(); ++r)
        tables.insert(relations.Text(r, 0));
    // Only a schema with none of these relations may be filled by Open; any single foreign
    // relation blocks creation.
    if (tables.isEmpty())
        return TSchemaLayout::Empty;
    if (!tables.contains(QStringLiteral("store_layout")))
        throw TStoreError(Named(name + " holds tables of another layout"));
    const TPgResult layout = db.Run("SELECT application, version::bigint FROM store_layout");
    // Zero rows, several rows or another application name all count as another program's schema.
    if (layout.RowCount() != 1 || layout.Text(0, 0) != kApplication)
        throw TStoreError(Named(name + " belongs to another program"));
    const std::int64_t version = layout.Integer(0, 1);
    // A layout equal to or older than ours is accepted; only a newer one is refused.
    if (version > kPgSchemaVersion)
        throw TStoreError(Named(name + " was written by a newer server (layout " + std::to_string(version) + ")"));
    // Checked after the layout row, so a schema of ours missing a table throws here instead of
    // failing later on a query.
    for (const char* table : kPgLayoutTables)
        if (!tables.contains(QLatin1String(table)))
            throw TStoreError(Named(name + " holds tables of another layout (no table " + table + ")"));
    return TSchemaLayout::Ours;
}

// Records go to the database in batches of this many, one statement each.
constexpr qsizetype kRecordBatch = 2000;

// Copies a view's bytes into an array the caller reuses for each row; an empty view just empties
// the array and skips memcpy.
void PgAssignBytes(QByteArray& to, QByteArrayView from)
{
    // Keeps the array's room from one record to the next.
    to.resize(from.size());
    if (!from.isEmpty())
        std::memcpy(to.data(), from.data(), static_cast<size_t>(from.size()));
}

// Streams device-record rows one result at a time through TPgRowStream instead of loading them
// all. Each result is read at row 0: column 0 is the time and column 1 the text, both as raw
// bytes.
class TPgDeviceRecordRows : public IDeviceRecordRows {
public:
    TPgDeviceRecordRows(TPgConnection& db, const std::string& sql, const TPgParams& params)
        : stream_(db, sql.c_str(), params)
    {
    }
    bool Next(QByteArray& time, QByteArray& text) override
    {
        // A null result ends the stream, and false tells the caller no rows remain.
        const TPgResult* row = stream_.Next();
        if (!row)
            return false;
        PgAssignBytes(time, row->Bytes(0, 0));
        PgAssignBytes(text, row->Bytes(0, 1));
        return true;
    }

private:
    TPgRowStream stream_;
};

// One row of a result.
class TPgRow : public IStoreRow {
public:
    // Holds a reference to the result, so it must not outlive it; each use here hands it straight
    // to a FromRow converter.
    TPgRow(const TPgResult& result, int row) : result_(result), row_(row) {}
    std::int64_t Integer(int column) const override { return result_.Integer(row_, column); }
    double Real(int column) const override { return result_.Real(row_, column); }
    QString Text(int column) const override { return result_.Text(row_, column); }

private:
    const TPgResult& result_;
    int row_;
};

// Converts the store-neutral parameters in order: monostate becomes NULL and each other
// alternative goes to the matching typed Add, so $1, $2 ... keep the positions the *Params
// builders gave them.
TPgParams PgParams(const TStoreParams& params)
{
    TPgParams pg;
    for (const TStoreParams::TValue& value : params.Values())
        std::visit(TOverloaded{[&](std::monostate) { pg.AddNull(); }, [&](std::int64_t v) { pg.Add(v); },
                               [&](double v) { pg.Add(v); }, [&](const QString& v) { pg.Add(v); }},
                   value);
    return pg;
}

// The PostgreSQL forms of the shared statements; every query text below comes from here except the
// layout, lock and sequence statements written in this file.
const TStoreStatements& PgSql()
{
    return StoreStatements(TSqlKind::Postgres);
}

}  // namespace

// db_ connects before Open runs; a throw from either leaves no object behind.
TPgServerStore::TPgServerStore(const QString& uri, TStoreOpening opening) : db_(uri)
{
    Open(opening);
}

void TPgServerStore::Open(TStoreOpening opening)
{
    // Session-wide limits for every later statement on this connection; a transaction's SET LOCAL
    // overrides them only until it ends.
    db_.Exec("SET statement_timeout = " + std::to_string(kStatementTimeoutMs) +
             "; SET lock_timeout = " + std::to_string(kLockTimeoutMs));
    const TSchemaLayout found = ReadPgLayout(db_);
    // An Existing opening never writes: it only requires our tables to be there already.
    if (opening == TStoreOpening::Existing) {
        if (found == TSchemaLayout::Empty)
            throw TStoreError("the database schema has no tables of this server");
        return;
    }
    if (found == TSchemaLayout::Empty) {
        // Creation may wait on another server making the same tables, so this transaction has no
        // time limits.
        TPgTransaction tx(db_, kNoTimeoutsInThisTransaction);
        // The lock pairs kLayoutLockKey with a hash of the current schema, so servers on different
        // schemas do not wait for each other; it is released when the transaction ends.
        db_.Run(kAdvisoryLock,
                TPgParams().Add(kLayoutLockKey));
        // Another server may have made the tables since the look above.
        if (ReadPgLayout(db_) == TSchemaLayout::Empty) {
            // store_layout comes first, then the main tables, then the default partition, which
            // needs device_records to exist; the layout row is written last.
            db_.Exec(kStoreLayoutTable);
            db_.Exec(PgSql().layoutTables);
            db_.Exec(kDefaultRecordPartition);
            db_.Run("INSERT INTO store_layout(application, version) VALUES($1, $2::int)",
                    TPgParams().Add(kApplication).Add(kPgSchemaVersion));
        }
        tx.Commit();
    }
    {
        // Runs on every CreateIfEmpty open, also over a schema that already holds these tables,
        // under the same layout lock as creation.
        TPgTransaction tx(db_, kNoTimeoutsInThisTransaction);
        db_.Run(kAdvisoryLock,
                TPgParams().Add(kLayoutLockKey));
        db_.Exec(PgSql().monitoringTables);
        db_.Exec(PgSql().accountTables);
        tx.Commit();
    }
    // Making this month's and next month's partitions means records written before the next start
    // seldom land in the default partition.
    const TDateTime now = Now();
    EnsureRecordPartition(now);
    int year = 0, month = 0, day = 0;
    DecodeDate(now, year, month, day);
    // Month 12 of year Y moves to month 1 of year Y+1; any other month moves to day 1 of month+1,
    // e.g. month 5 gives month 6 of the same year.
    EnsureRecordPartition(month == 12 ? EncodeDate(year + 1, 1, 1) : EncodeDate(year, month + 1, 1));
}

// The name is device_records_y plus a four-digit year and m plus a two-digit month, e.g. year 1
// month 3 gives device_records_y0001m03. The bounds run from day 1 of the month, inclusive, to day
// 1 of the next month, exclusive, as a range partition takes them.
void TPgServerStore::EnsureRecordPartition(TDateTime when)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(when, year, month, day);
    const int nextYear = month == 12 ? year + 1 : year;
    const int nextMonth = month == 12 ? 1 : month + 1;
    const QString from = DateTimeToIsoText(EncodeDate(year, month, 1));
    const QString to = DateTimeToIsoText(EncodeDate(nextYear, nextMonth, 1));
    const std::string name = QStringLiteral("device_records_y%1m%2")
                                 .arg(year, 4, 10, QLatin1Char('0'))
                                 .arg(month, 2, 10, QLatin1Char('0'))
                                 .toStdString();
    // The layout lock serializes the existence check and the creation against other servers, so
    // two of them cannot both decide to make the same partition.
    TPgTransaction tx(db_, kNoTimeoutsInThisTransaction);
    db_.Run(kAdvisoryLock,
            TPgParams().Add(kLayoutLockKey));
    // to_regclass returns null instead of raising for an absent name, so the test reads false, or
    // 0, when the partition is missing.
    const TPgResult there = db_.Run("SELECT to_regclass(quote_ident($1)) IS NOT NULL",
                                    TPgParams().Add(QString::fromStdString(name)));
    if (there.Integer(0, 0) == 0) {
        // The bounds are our own digits: safe to write into the statement.
        const std::string bounds = "'" + from.toStdString() + "' AND ts < '" + to.toStdString() + "'";
        // Creates a table shaped like device_records, moves the month's rows out of the default
        // partition into it, then attaches it. PostgreSQL refuses to attach a range that the
        // default partition still holds rows for, so the move must come first.
        db_.Exec("CREATE TABLE " + name + " (LIKE device_records INCLUDING DEFAULTS INCLUDING CONSTRAINTS);"
                 "WITH moved AS (DELETE FROM device_records_default WHERE ts >= " + bounds +
                 " RETURNING *) INSERT INTO " + name + " SELECT * FROM moved;"
                 "ALTER TABLE device_records ATTACH PARTITION " + name + " FOR VALUES FROM ('" +
                 from.toStdString() + "') TO ('" + to.toStdString() + "')");
    }
    // The table, the moved rows and the attachment commit together.
    tx.Commit();
}

std::optional<TAdminAccount> TPgServerStore::FindAdmin(const QString& username)
{
    // No row means no account by that name; otherwise the first row is converted.
    const TPgResult r = db_.Run(PgSql().findAdmin.c_str(), TPgParams().Add(username));
    if (r.RowCount() == 0)
        return std::nullopt;
    return AdminFromRow(TPgRow(r, 0));
}

bool TPgServerStore::SaveAdmin(TAdminAccount& a, QString* error)
{
    // An invalid username is refused before any statement runs, with the reason left in *error.
    if (!IsValidUsername(a.username, error))
        return false;
    // A new account without an id takes the next of the column's sequence,
    // which an account saved with its own id moves past that id, so ids stay
    // above the highest as SQLite's INTEGER PRIMARY KEY keeps them.
    const bool ownId = a.id > 0;
    const TPgResult r = db_.Run(PgSql().saveAdmin.c_str(), PgParams(AdminParams(a)));
    // A returned row carries the account's stored id, which is written back into `a`.
    if (r.RowCount() == 1)
        a.id = r.Integer(0, 0);
    // GREATEST never moves the sequence back: with a last value of 10, a saved id of 25 sets it to
    // 25 so the next new account gets 26, while a saved id of 5 leaves it at 10. COALESCE covers a
    // sequence never used, whose last value is null.
    if (ownId)
        db_.Run("SELECT setval(s, GREATEST($1::bigint, COALESCE(pg_sequence_last_value(s), 0))) "
                "FROM (SELECT pg_get_serial_sequence('admins', 'id')::regclass AS s) q",
                TPgParams().Add(a.id));
    return true;
}

std::unique_ptr<IStoreRows> TPgServerStore::ObjectRows(std::int64_t adminId)
{
    return db_.Rows(PgSql().objectRows.c_str(), TPgParams().Add(adminId));
}

// Builds the visibility in memory from two queries: the administrator's visible objects with their
// categories, and each category's parent. Finish must run after both are loaded and before the
// full category listing is filtered through it.
std::unique_ptr<IStoreRows> TPgServerStore::CategoryRows(std::int64_t adminId)
{
    TCategoryVisibility visibility;
    {
        const TPgResult r =
            db_.Run(PgSql().visibleObjectCategories.c_str(), TPgParams().Add(adminId));
        for (int i = 0; i < r.RowCount(); ++i)
            visibility.AddVisibleObject(r.Integer(i, 0), r.Integer(i, 1));
    }
    {
        const TPgResult r = db_.Run(PgSql().categoryParents.c_str());
        for (int i = 0; i < r.RowCount(); ++i)
            visibility.AddCategory(r.Integer(i, 0), r.Integer(i, 1));
    }
    visibility.Finish();
    return VisibleCategoryRows(db_.Rows(PgSql().categoryRows.c_str()), std::move(visibility));
}

std::unique_ptr<IStoreRows> TPgServerStore::OnlineAdminRows(const TAdminAccount& viewer, TDateTime now)
{
    // The parameters are the start of the online window (now minus kOnlineWindowSeconds, as text),
    // 1 for a main administrator or 0 otherwise, and the viewer's id.
    return db_.Rows(PgSql().onlineAdminRows.c_str(),
                    TPgParams()
                        .Add(DateTimeToIsoText(IncSecond(now, -kOnlineWindowSeconds)))
                        .Add(viewer.type == kAdminTypeMain ? 1 : 0)
                        .Add(viewer.id));
}

void TPgServerStore::RecordActivity(std::int64_t adminId, const QString& app, const QString& version,
                                    const QString& action, TDateTime now)
{
    db_.Run(PgSql().recordActivity.c_str(),
            TPgParams().Add(adminId).Add(app).Add(version).Add(action).Add(DateTimeToIsoText(now)));
}

void TPgServerStore::RecordActivityNoWait(std::int64_t adminId, const QString& app, const QString& version,
                                          const QString& action, TDateTime now)
{
    // The SET LOCAL needs a transaction of its own; inside another it would change the lock wait
    // for the rest of the caller's transaction.
    if (inTransaction_)
        throw TStoreError("administrators are noted as online outside other transactions");
    // With a 1 ms lock wait, a locked row makes the statement fail almost at once instead of
    // holding the worker.
    TPgTransaction tx(db_, "SET LOCAL lock_timeout = " + std::to_string(kActivityLockTimeoutMs));
    RecordActivity(adminId, app, version, action, now);
    tx.Commit();
}

// Walks up from the new parent through the stored parents. Meeting c.id means the category would
// become its own ancestor. Example: c.id 4 with parentId 7, whose parent is 4, is refused on the
// second step.
bool TPgServerStore::SaveCategory(const TCategory& c, QString* error)
{
    // The new parent must not lie below the category itself.
    std::int64_t ancestor = c.parentId;
    const TPgResult count = db_.Run(PgSql().categoryCount.c_str());
    const std::int64_t total = count.Integer(0, 0);
    // Stops at parent 0, or after total+1 steps, so a loop already stored in the table cannot trap
    // the walk.
    for (std::int64_t steps = 0; ancestor != 0 && steps <= total; ++steps) {
        if (ancestor == c.id) {
            if (error)
                *error = QStringLiteral("a category cannot lie inside itself");
            return false;
        }
        const TPgResult parent = db_.Run(PgSql().categoryParent.c_str(), TPgParams().Add(ancestor));
        // A parent missing from the table ends the walk as if it were the root.
        ancestor = parent.RowCount() > 0 ? parent.Integer(0, 0) : 0;
    }
    // The category is written only once the walk finds no loop.
    db_.Run(PgSql().saveCategory.c_str(), PgParams(CategoryParams(c)));
    return true;
}

void TPgServerStore::SaveObject(const TTrackedObject& o)
{
    // Writes the object row and then its state row without a transaction of its own; the two are
    // joint only inside a caller's InTransaction.
    db_.Run(PgSql().saveObject.c_str(), PgParams(ObjectParams(o)));
    db_.Run(PgSql().saveObjectState.c_str(), PgParams(ObjectStateParams(o)));
}

void TPgServerStore::SetAdminObjects(std::int64_t adminId, const QList<std::int64_t>& objectIds)
{
    // Replaces the whole set: clears the administrator's links, then adds the list as one array
    // parameter.
    db_.Run(PgSql().clearAdminObjects.c_str(), TPgParams().Add(adminId));
    db_.Run(PgSql().addAdminObjects.c_str(), TPgParams().Add(adminId).Add(objectIds));
}

void TPgServerStore::RemoveObjects(const QList<std::int64_t>& objectIds)
{
    db_.Run(PgSql().removeObjects.c_str(), TPgParams().Add(objectIds));
}

// Refuses nesting. The flag is cleared on both the normal and the throwing path, so a failed piece
// of work does not leave the store marked as mid-transaction.
void TPgServerStore::InTransaction(const std::function<void()>& work)
{
    if (inTransaction_)
        throw TStoreError("a store transaction cannot hold another");
    inTransaction_ = true;
    try {
        TPgTransaction tx(db_);
        work();
        tx.Commit();
    } catch (...) {
        inTransaction_ = false;
        throw;
    }
    inTransaction_ = false;
}

// Inside an open InTransaction the work joins it; otherwise it gets a transaction of its own.
void TPgServerStore::Atomically(const std::function<void()>& work)
{
    if (inTransaction_)
        work();
    else
        InTransaction(work);
}

// A store in the middle of a transaction counts as unusable, as does a connection db_ reports
// unusable.
bool TPgServerStore::Usable()
{
    return !inTransaction_ && db_.Usable();
}

std::optional<QString> TPgServerStore::VisibleObjectProfile(std::int64_t adminId, std::int64_t objectId)
{
    const TPgResult r =
        db_.Run(PgSql().visibleObjectProfile.c_str(), TPgParams().Add(adminId).Add(objectId));
    if (r.RowCount() == 0)
        return std::nullopt;
    return r.Text(0, 0);
}

void TPgServerStore::AddDeviceRecords(std::int64_t objectId, const QList<TStoredDeviceRecord>& records)
{
    if (records.isEmpty())
        return;
    const TPgResult last = db_.Run(PgSql().lastRecordSeq.c_str(), TPgParams().Add(objectId));
    // Sequence numbers continue from the object's last. Example: a last seq of 41 and 4500 records
    // give batches of 2000, 2000 and 500, starting at 42, 2042 and 4042.
    std::int64_t seq = last.Integer(0, 0) + 1;
    for (qsizetype first = 0; first < records.size(); first += kRecordBatch) {
        QStringList times;
        QStringList texts;
        for (qsizetype i = first; i < qMin(first + kRecordBatch, records.size()); ++i) {
            times.append(DateTimeToIsoText(records[i].time));
            texts.append(records[i].text);
        }
        // Each batch is one statement, with the times and texts sent as two parallel arrays.
        db_.Run(PgSql().addDeviceRecords.c_str(),
                TPgParams().Add(objectId).Add(seq).Add(times).Add(texts));
        seq += times.size();
    }
}

void TPgServerStore::RemoveDeviceRecords(std::int64_t objectId)
{
    db_.Run(PgSql().removeDeviceRecords.c_str(), TPgParams().Add(objectId));
}

// The bounds go as date-time text, which in collation "C" sorts like the times themselves.
std::unique_ptr<IDeviceRecordRows> TPgServerStore::DeviceRecordRows(std::int64_t objectId, TDateTime from,
                                                                    TDateTime to)
{
    return std::make_unique<TPgDeviceRecordRows>(
        db_, PgSql().deviceRecords,
        TPgParams().Add(objectId).Add(DateTimeToIsoText(from)).Add(DateTimeToIsoText(to)));
}

// Rewrites the items: clears them all, then writes each item with its own id, one statement per
// item.
void TPgServerStore::SaveRoute(const TRoute& route)
{
    db_.Run(PgSql().saveRoute.c_str(), PgParams(RouteParams(route)));
    db_.Run(PgSql().clearRouteItems.c_str(), TPgParams().Add(route.id));
    for (const TRouteItem& i : route.items)
        db_.Run(PgSql().saveRouteItem.c_str(),
                TPgParams().Add(i.id).Add(route.id).Add(i.className).Add(i.data));
}

void TPgServerStore::SetRouteObjects(std::int64_t routeId, const QList<std::int64_t>& objectIds)
{
    db_.Run(PgSql().clearRouteObjects.c_str(), TPgParams().Add(routeId));
    // The object ids come first and the route id second, the opposite of SetAdminObjects.
    db_.Run(PgSql().addRouteObjects.c_str(), TPgParams().Add(objectIds).Add(routeId));
}

// One query gives the routes, then one more query per route loads its items, appended in the
// statement's order.
QList<TRoute> TPgServerStore::RoutesOf(std::int64_t objectId)
{
    QList<TRoute> routes;
    const TPgResult r = db_.Run(PgSql().routesOf.c_str(), TPgParams().Add(objectId));
    for (int i = 0; i < r.RowCount(); ++i) {
        TRoute route = RouteFromRow(TPgRow(r, i));
        const TPgResult items = db_.Run(PgSql().routeItems.c_str(), TPgParams().Add(route.id));
        for (int k = 0; k < items.RowCount(); ++k)
            route.items.append({items.Integer(k, 0), items.Text(k, 1), items.Text(k, 2)});
        routes.append(route);
    }
    return routes;
}

void TPgServerStore::RecordTrackView(std::int64_t adminId, std::int64_t objectId, TDateTime now)
{
    // The insert and the trim share one transaction, so after commit an object keeps at most
    // kMaxTrackViewsPerObject views.
    Atomically([&] {
        db_.Run(PgSql().addTrackView.c_str(),
                TPgParams().Add(adminId).Add(objectId).Add(DateTimeToIsoText(now)));
        db_.Run(PgSql().trimTrackViews.c_str(),
                TPgParams().Add(objectId).Add(kMaxTrackViewsPerObject));
    });
}

void TPgServerStore::SaveReportProperties(std::int64_t adminId, const QString& reportName,
                                          const QString& properties)
{
    // A new one takes the next id after those of both tables, as the SQLite
    // store gives it; the lock keeps two servers saving new ones at once from
    // taking the same.
    Atomically([&] {
        // The lock is taken inside the saving transaction, so it is held until commit and the next
        // saver's id choice sees this row.
        db_.Run(kAdvisoryLock,
                TPgParams().Add(kReportPropertiesLockKey));
        db_.Run(PgSql().saveReportProperties.c_str(),
                TPgParams().Add(adminId).Add(reportName).Add(properties));
    });
}

std::unique_ptr<IStoreRows> TPgServerStore::ReportPropertyRows(std::int64_t adminId)
{
    // The properties are kept as UTF-8 bytes and sent as the text they are.
    return db_.Rows(PgSql().reportPropertyRows.c_str(), TPgParams().Add(adminId));
}

// Reads every column of the row as reply text for ObjectFromRow, whose order of reads must match
// the statement's column order.
std::optional<TTrackedObject> TPgServerStore::VisibleObject(std::int64_t adminId, std::int64_t objectId)
{
    const TPgResult r =
        db_.Run(PgSql().visibleObject.c_str(), TPgParams().Add(adminId).Add(objectId));
    if (r.RowCount() == 0)
        return std::nullopt;
    QStringList values;
    for (int c = 0; c < r.ColumnCount(); ++c)
        values.append(r.ReplyText(0, c));
    return ObjectFromRow(values);
}

std::optional<std::int64_t> TPgServerStore::VisibleObjectIdByUid(std::int64_t adminId, const QString& uid)
{
    const TPgResult r =
        db_.Run(PgSql().visibleObjectIdByUid.c_str(), TPgParams().Add(adminId).Add(uid));
    if (r.RowCount() == 0)
        return std::nullopt;
    return r.Integer(0, 0);
}

std::unique_ptr<IDeviceRecordRows> TPgServerStore::LatestDeviceRecordRows(std::int64_t objectId, int limit)
{
    return std::make_unique<TPgDeviceRecordRows>(db_, PgSql().latestDeviceRecords,
                                                 TPgParams().Add(objectId).Add(limit));
}

std::optional<TCategory> TPgServerStore::FindCategory(std::int64_t categoryId)
{
    return CategoryRow(categoryId, PgSql().findCategory);
}

// Shared by FindCategory and LockCategory; only the statement differs.
std::optional<TCategory> TPgServerStore::CategoryRow(std::int64_t categoryId, const std::string& sql)
{
    const TPgResult r = db_.Run(sql.c_str(), TPgParams().Add(categoryId));
    if (r.RowCount() == 0)
        return std::nullopt;
    return CategoryFromRow(TPgRow(r, 0));
}

void TPgServerStore::SetObjectCategory(std::int64_t objectId, std::int64_t categoryId, const QString& profileLine)
{
    db_.Run(PgSql().setObjectCategory.c_str(),
            TPgParams().Add(objectId).Add(categoryId).Add(profileLine));
}

std::optional<TTrackerProfile> TPgServerStore::StoredTrackerProfile(std::int64_t objectId)
{
    const TPgResult r = db_.Run(PgSql().storedTrackerProfile.c_str(), TPgParams().Add(objectId));
    if (r.RowCount() == 0)
        return std::nullopt;
    return TrackerProfileFromRow(TPgRow(r, 0));
}

void TPgServerStore::SaveTrackerProfile(std::int64_t objectId, const TTrackerProfile& p)
{
    db_.Run(PgSql().saveTrackerProfile.c_str(), PgParams(TrackerProfileParams(objectId, p)));
}

// Builds a default profile with just this field set and sends the full parameter list. The
// statement is picked by the field's enum value, so setTrackerProfileValue must be indexed in the
// enum's order.
void TPgServerStore::SetTrackerProfileValue(std::int64_t objectId, TTrackerProfileField field, int value)
{
    TTrackerProfile p;
    TrackerProfileValue(p, field) = value;
    db_.Run(PgSql().setTrackerProfileValue[static_cast<int>(field)].c_str(),
            PgParams(TrackerProfileParams(objectId, p)));
}

void TPgServerStore::QueueCommand(const TQueuedCommand& c)
{
    // The insert and the trim share one transaction, capping an object's queue at
    // kMaxQueuedCommandsPerObject.
    Atomically([&] {
        db_.Run(PgSql().queueCommand.c_str(), PgParams(CommandParams(c)));
        db_.Run(PgSql().trimCommands.c_str(),
                TPgParams().Add(c.objectId).Add(kMaxQueuedCommandsPerObject));
    });
}

QList<TQueuedCommand> TPgServerStore::QueuedCommands(std::int64_t objectId)
{
    const TPgResult r = db_.Run(PgSql().queuedCommands.c_str(), TPgParams().Add(objectId));
    QList<TQueuedCommand> commands;
    for (int i = 0; i < r.RowCount(); ++i)
        commands.append(CommandFromRow(TPgRow(r, i)));
    return commands;
}

void TPgServerStore::SaveObjectFields(std::int64_t objectId, std::int64_t doctype, const QList<TObjectField>& fields)
{
    // One statement per field, all saved together or not at all.
    Atomically([&] {
        for (const TObjectField& field : fields)
            db_.Run(PgSql().saveObjectField.c_str(),
                    TPgParams().Add(objectId).Add(doctype).Add(field.first).Add(field.second));
    });
}

QList<TObjectField> TPgServerStore::ObjectFields(std::int64_t objectId, std::int64_t doctype)
{
    const TPgResult r =
        db_.Run(PgSql().objectFields.c_str(), TPgParams().Add(objectId).Add(doctype));
    QList<TObjectField> fields;
    for (int i = 0; i < r.RowCount(); ++i)
        fields.append({r.Text(i, 0), r.Text(i, 1)});
    return fields;
}

void TPgServerStore::SetItemSchedule(std::int64_t itemId, const QString& days)
{
    // An empty day list removes the item's schedule instead of storing empty text.
    if (days.isEmpty()) {
        db_.Run(PgSql().removeItemSchedule.c_str(), TPgParams().Add(itemId));
        return;
    }
    db_.Run(PgSql().saveItemSchedule.c_str(), TPgParams().Add(itemId).Add(days));
}

QList<TScheduledItem> TPgServerStore::ScheduleOf(std::int64_t objectId)
{
    const TPgResult r = db_.Run(PgSql().scheduleOf.c_str(), TPgParams().Add(objectId));
    QList<TScheduledItem> items;
    for (int i = 0; i < r.RowCount(); ++i)
        items.append({r.Integer(i, 0), r.Integer(i, 1), r.Text(i, 2)});
    return items;
}

bool TPgServerStore::IsAccountCategory(std::int64_t adminId, std::int64_t categoryId)
{
    // True when the statement returns any row.
    return db_.Run(PgSql().isAccountCategory.c_str(), TPgParams().Add(adminId).Add(categoryId))
               .RowCount() > 0;
}

// The rows are locked against other writers only (FOR NO KEY UPDATE): rows
// that refer to the object may still be added meanwhile.
std::optional<TObjectPlace> TPgServerStore::LockObjectPlace(std::int64_t objectId)
{
    const TPgResult r = db_.Run(PgSql().lockObjectPlace.c_str(), TPgParams().Add(objectId));
    // No row means the object is absent; otherwise its first two columns form the place.
    if (r.RowCount() == 0)
        return std::nullopt;
    return TObjectPlace{r.Integer(0, 0), r.Text(0, 1)};
}

// A row lock taken by lockCategory lasts only until the transaction ends, so it holds across
// statements only inside InTransaction.
std::optional<TCategory> TPgServerStore::LockCategory(std::int64_t categoryId)
{
    return CategoryRow(categoryId, PgSql().lockCategory);
}

void TPgServerStore::SetCategoryOrder(std::int64_t categoryId, const QString& usersOrder)
{
    db_.Run(PgSql().setCategoryOrder.c_str(), TPgParams().Add(categoryId).Add(usersOrder));
}
