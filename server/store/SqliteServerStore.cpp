#include "server/store/SqliteServerStore.h"

#include "core/base/ReplyTable.h"
#include "core/base/String_Routines.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "server/store/StoreStatements.h"

#include <QSet>

#include <cstring>
#include <variant>

namespace {

// The layout this server writes; a file of a later layout is refused.
constexpr int kSqliteSchemaVersion = 1;

// Each connection's page cache: every worker holds one, and the system keeps
// the file's pages cached for all of them (SQLite's default is 2 MiB).
constexpr int kPageCacheKiB = 512;

// Integer and real cells go through the reply formatters, so a number reads the same in every
// reply. Any other cell, whatever its type, is read as text.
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
    // Column names are read from the prepared statement before any step. The caller binds
    // parameters afterwards through Statement(), before the first Next.
    TSqliteRows(TSqliteDb& db, const char* sql) : st_(db, sql)
    {
        for (int c = 0; c < st_.ColumnCount(); ++c)
            columns_.append(st_.ColumnName(c));
    }
    TSqliteStatement& Statement() { return st_; }
    const QStringList& Columns() const override { return columns_; }
    // values is cleared and refilled on each row, so a caller can reuse one list for the whole
    // result. Returns false once the statement has run to its end.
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
    TSqliteStatement st_;
    QStringList columns_;
};

// The copy is skipped for an empty view, whose data pointer may be null; memcpy must not be given
// a null pointer.
void SqliteAssignBytes(QByteArray& to, QByteArrayView from)
{
    // Keeps the array's room from one record to the next.
    to.resize(from.size());
    if (!from.isEmpty())
        std::memcpy(to.data(), from.data(), static_cast<size_t>(from.size()));
}

// The records of one object and period, in the order of the table's key.
class TSqliteDeviceRecordRows : public IDeviceRecordRows {
public:
    TSqliteDeviceRecordRows(TSqliteDb& db, const std::string& sql) : st_(db, sql.c_str()) {}
    TSqliteStatement& Statement() { return st_; }
    // Column 0 is the time and column 1 the text. Both views die at the next step, so they are
    // copied into the caller's arrays before Next returns.
    bool Next(QByteArray& time, QByteArray& text) override
    {
        if (!st_.Step())
            return false;
        SqliteAssignBytes(time, st_.Utf8(0));
        SqliteAssignBytes(text, st_.Utf8(1));
        return true;
    }

private:
    TSqliteStatement st_;
};

// The row a statement stands on.
class TSqliteRow : public IStoreRow {
public:
    // Holds a reference, not a copy: it is valid only while st stays on the same row, which is why
    // callers pass it straight into a *FromRow call.
    explicit TSqliteRow(const TSqliteStatement& st) : st_(st) {}
    std::int64_t Integer(int column) const override { return st_.Integer(column); }
    double Real(int column) const override { return st_.Real(column); }
    QString Text(int column) const override { return st_.Text(column); }

private:
    const TSqliteStatement& st_;
};

// Binds the values in their order, from ?1 upwards. For example, values {monostate, 5, "x"} bind
// ?1 to NULL, ?2 to 5 and ?3 to 'x'. Returns st so the caller can chain Run or Step.
TSqliteStatement& Bind(TSqliteStatement& st, const TStoreParams& params)
{
    int index = 0;
    for (const TStoreParams::TValue& value : params.Values()) {
        ++index;
        std::visit(TOverloaded{[&](std::monostate) { st.BindNull(index); },
                               [&](std::int64_t v) { st.Bind(index, v); }, [&](double v) { st.Bind(index, v); },
                               [&](const QString& v) { st.Bind(index, v); }},
                   value);
    }
    return st;
}

const TStoreStatements& SqliteSql()
{
    return StoreStatements(TSqlKind::Sqlite);
}

// The tables of layout 1, each of which a file of ours holds.
const char* const kSqliteLayoutTables[] = {
    "admins",      "categories",        "objects",       "object_state",   "admin_objects",
    "routes",      "route_items",       "object_routes", "device_records", "online_admins",
    "track_views", "report_properties", "help_items"};

// Builds error messages that name the file's path, for example "the database /x.db cannot be read:
// …".
std::string FileNamed(const TSqliteDb& db, const std::string& what)
{
    return "the database " + db.Path().toStdString() + " " + what;
}

// A refused file never shows up as a kind here, because ReadSqliteLayout throws for it instead.
struct TFileLayout {
    enum class Kind { Empty, Ours };
    Kind kind = Kind::Empty;
};

// What the file holds, read without writing a byte; throws TStoreError for a
// file this server must leave alone.
TFileLayout ReadSqliteLayout(TSqliteDb& db)
{
    // Reads three things: the application id, the layout from user_version, and every entry in
    // sqlite_schema. All entries are counted, whatever their type, but only tables are collected
    // by name.
    std::int64_t applicationId = 0;
    std::int64_t version = 0;
    QSet<QString> tables;
    std::int64_t objects = 0;
    try {
        TSqliteStatement id(db, "PRAGMA application_id");
        applicationId = id.Step() ? id.Integer(0) : 0;
        TSqliteStatement layout(db, "PRAGMA user_version");
        version = layout.Step() ? layout.Integer(0) : 0;
        TSqliteStatement names(db, "SELECT type, name FROM sqlite_schema");
        while (names.Step()) {
            ++objects;
            if (names.Text(0) == QLatin1String("table"))
                tables.insert(names.Text(1));
        }
    } catch (const TStoreError& e) {
        // A read failure is rethrown with the path in front, so the message names the file.
        throw TStoreError(FileNamed(db, "cannot be read: ") + e.what());
    }
    // An id of 0 is accepted, because files of an earlier server carry no id.
    if (applicationId != 0 && applicationId != kSqliteApplicationId)
        throw TStoreError(FileNamed(db, "belongs to another program (application id " +
                                            std::to_string(applicationId) + ")"));
    if (version > kSqliteSchemaVersion)
        throw TStoreError(FileNamed(db, "was written by a newer server (layout " + std::to_string(version) + ")"));
    // Layout 0 counts as empty only when the schema has no entries at all and no id is set. A file
    // with our id but layout 0 is refused here as another layout.
    if (version == 0) {
        if (objects > 0 || applicationId != 0)
            throw TStoreError(FileNamed(db, "holds tables of another layout"));
        return {TFileLayout::Kind::Empty};
    }
    // For a file of layout 1, every listed table must be present; extra tables are allowed. A file
    // with id 0, layout 1 and all the tables is taken as ours.
    for (const char* table : kSqliteLayoutTables)
        if (!tables.contains(QLatin1String(table)))
            throw TStoreError(FileNamed(db, std::string("holds tables of another layout (no table ") + table + ")"));
    return {TFileLayout::Kind::Ours};
}

}  // namespace

// The file is created only for CreateIfEmpty, so an Existing opening never makes a missing file.
TSqliteServerStore::TSqliteServerStore(const QString& path, TStoreOpening opening)
    : db_(path, opening == TStoreOpening::CreateIfEmpty)
{
    Open(opening);
}

void TSqliteServerStore::Open(TStoreOpening opening)
{
    // Only reads until the file is known to be ours or empty.
    const TFileLayout found = ReadSqliteLayout(db_);
    // An empty file is refused when only an existing store was asked for. This happens before the
    // journal mode changes, so nothing has been written to it.
    if (found.kind == TFileLayout::Kind::Empty && opening == TStoreOpening::Existing)
        throw TStoreError(FileNamed(db_, "has no tables of this server"));
    // Switching to WAL writes to the file, so it waits until the layout has been accepted.
    db_.Exec("PRAGMA journal_mode=WAL");
    if (found.kind == TFileLayout::Kind::Empty) {
        // BEGIN IMMEDIATE takes the write lock before the second look, so only one connection can
        // create the tables.
        TSqliteTransaction tx(db_);
        // Another connection may have made the tables since the look above.
        if (ReadSqliteLayout(db_).kind == TFileLayout::Kind::Empty) {
            // The layout marks are set in the same transaction as the tables, so other connections
            // see both or neither.
            db_.Exec(SqliteSql().layoutTables.c_str());
            db_.Exec(("PRAGMA user_version = " + std::to_string(kSqliteSchemaVersion) +
                      "; PRAGMA application_id = " + std::to_string(kSqliteApplicationId))
                         .c_str());
        }
        tx.Commit();
    }
    // These table statements run on every CreateIfEmpty opening, including one of a file that is
    // already ours; they are skipped for Existing.
    if (opening == TStoreOpening::CreateIfEmpty) {
        db_.Exec(SqliteSql().monitoringTables.c_str());
        db_.Exec(SqliteSql().accountTables.c_str());
    }
    // A negative cache_size counts kibibytes rather than pages, so -512 asks for 512 KiB.
    db_.Exec(("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-" +
              std::to_string(kPageCacheKiB))
                 .c_str());
}

std::optional<TAdminAccount> TSqliteServerStore::FindAdmin(const QString& username)
{
    // Only the first matching row is read.
    TSqliteStatement st(db_, SqliteSql().findAdmin.c_str());
    st.Bind(1, username);
    if (!st.Step())
        return std::nullopt;
    return AdminFromRow(TSqliteRow(st));
}

bool TSqliteServerStore::SaveAdmin(TAdminAccount& a, QString* error)
{
    // An invalid username is refused before any statement runs; IsValidUsername fills error.
    if (!IsValidUsername(a.username, error))
        return false;
    TSqliteStatement st(db_, SqliteSql().saveAdmin.c_str());
    // If the statement returns a row, column 0 becomes the account's id; with no row, a.id keeps
    // its value. Reset then ends the statement after that one row.
    if (Bind(st, AdminParams(a)).Step())
        a.id = st.Integer(0);
    st.Reset();
    return true;
}

std::unique_ptr<IStoreRows> TSqliteServerStore::ObjectRows(std::int64_t adminId)
{
    // The cursor is returned unstepped and refers to db_, so it must not outlive this store.
    auto rows = std::make_unique<TSqliteRows>(db_, SqliteSql().objectRows.c_str());
    rows->Statement().Bind(1, adminId);
    return rows;
}

std::unique_ptr<IStoreRows> TSqliteServerStore::CategoryRows(std::int64_t adminId)
{
    // First collects each visible object with its category, then every category with its parent.
    // Finish completes the visibility before the full category list is filtered through it.
    TCategoryVisibility visibility;
    {
        TSqliteStatement st(db_, SqliteSql().visibleObjectCategories.c_str());
        st.Bind(1, adminId);
        while (st.Step())
            visibility.AddVisibleObject(st.Integer(0), st.Integer(1));
    }
    {
        TSqliteStatement st(db_, SqliteSql().categoryParents.c_str());
        while (st.Step())
            visibility.AddCategory(st.Integer(0), st.Integer(1));
    }
    visibility.Finish();
    auto all = std::make_unique<TSqliteRows>(db_, SqliteSql().categoryRows.c_str());
    return VisibleCategoryRows(std::move(all), std::move(visibility));
}

std::unique_ptr<IStoreRows> TSqliteServerStore::OnlineAdminRows(const TAdminAccount& viewer, TDateTime now)
{
    auto rows = std::make_unique<TSqliteRows>(db_, SqliteSql().onlineAdminRows.c_str());
    // ?1 is the cutoff as ISO text: if the window were 300 seconds and now 12:10:00, the cutoff
    // would be 12:05:00. ?2 is 1 only for a main admin, and ?3 is the viewer's id.
    rows->Statement()
        .Bind(1, DateTimeToIsoText(IncSecond(now, -kOnlineWindowSeconds)))
        .Bind(2, viewer.type == kAdminTypeMain ? 1 : 0)
        .Bind(3, viewer.id);
    return rows;
}

void TSqliteServerStore::RecordActivity(std::int64_t adminId, const QString& app,
                                        const QString& version, const QString& action,
                                        TDateTime now)
{
    TSqliteStatement st(db_, SqliteSql().recordActivity.c_str());
    st.Bind(1, adminId).Bind(2, app).Bind(3, version).Bind(4, action).Bind(5, DateTimeToIsoText(now));
    st.Run();
}

void TSqliteServerStore::RecordActivityNoWait(std::int64_t adminId, const QString& app, const QString& version,
                                              const QString& action, TDateTime now)
{
    // If another connection holds a lock, the write throws TStoreError at once instead of waiting.
    // The no-wait setting ends when noWait is destroyed.
    const TSqliteNoWait noWait(db_);
    RecordActivity(adminId, app, version, action, now);
}

bool TSqliteServerStore::SaveCategory(const TCategory& c, QString* error)
{
    // The new parent must not lie below the category itself.
    std::int64_t ancestor = c.parentId;
    // Walks up from the new parent one level per step. Example: saving category 7 with parent 4,
    // where 4's parent is already 7. The first step moves from 4 to 7; the next finds 7 equal to
    // c.id and refuses.
    TSqliteStatement parent(db_, SqliteSql().categoryParent.c_str());
    TSqliteStatement count(db_, SqliteSql().categoryCount.c_str());
    const std::int64_t total = count.Step() ? count.Integer(0) : 0;
    // Stops at a category with no parent, or when the parent lookup finds no row (ancestor becomes
    // 0). The limit of total+1 steps ends the walk even when the stored parents already form a
    // loop that does not pass through c.
    for (std::int64_t steps = 0; ancestor != 0 && steps <= total; ++steps) {
        if (ancestor == c.id) {
            if (error)
                *error = QStringLiteral("a category cannot lie inside itself");
            return false;
        }
        parent.Bind(1, ancestor);
        ancestor = parent.Step() ? parent.Integer(0) : 0;
        // Reset lets the same prepared statement be bound again for the next ancestor.
        parent.Reset();
    }
    TSqliteStatement st(db_, SqliteSql().saveCategory.c_str());
    Bind(st, CategoryParams(c)).Run();
    return true;
}

void TSqliteServerStore::SaveObject(const TTrackedObject& o)
{
    // Both kept statements are reused across calls. The two writes are separate statements, so
    // only a caller's transaction makes them one change.
    Bind(Kept(saveObject_, SqliteSql().saveObject), ObjectParams(o)).Run();
    Bind(Kept(saveObjectState_, SqliteSql().saveObjectState), ObjectStateParams(o)).Run();
}

TSqliteStatement& TSqliteServerStore::Kept(std::unique_ptr<TSqliteStatement>& slot, const std::string& sql)
{
    if (slot)
        slot->Reset();  // a run that failed left it unreset
    else
        slot = std::make_unique<TSqliteStatement>(db_, sql.c_str());
    return *slot;
}

void TSqliteServerStore::SetAdminObjects(std::int64_t adminId, const QList<std::int64_t>& objectIds)
{
    // The delete and the inserts are separate statements; only a caller's transaction makes them
    // one change. An empty list leaves the admin with no objects.
    TSqliteStatement clear(db_, SqliteSql().clearAdminObjects.c_str());
    clear.Bind(1, adminId);
    clear.Run();
    TSqliteStatement add(db_, SqliteSql().addAdminObjects.c_str());
    for (std::int64_t objectId : objectIds) {
        add.Bind(1, adminId).Bind(2, objectId);
        add.Run();
    }
}

// An empty list runs nothing; each id is deleted by its own run.
void TSqliteServerStore::RemoveObjects(const QList<std::int64_t>& objectIds)
{
    TSqliteStatement remove(db_, SqliteSql().removeObjects.c_str());
    for (std::int64_t objectId : objectIds) {
        remove.Bind(1, objectId);
        remove.Run();
    }
}

void TSqliteServerStore::InTransaction(const std::function<void()>& work)
{
    // If work throws, Commit is skipped and the destructor of tx rolls the transaction back.
    TSqliteTransaction tx(db_);
    work();
    tx.Commit();
}

void TSqliteServerStore::Atomically(const std::function<void()>& work)
{
    // SQLite cannot nest BEGIN, so work joins an open transaction and commits or rolls back with
    // it.
    if (db_.InTransaction())
        work();
    else
        InTransaction(work);
}

std::optional<QString> TSqliteServerStore::VisibleObjectProfile(std::int64_t adminId, std::int64_t objectId)
{
    TSqliteStatement st(db_, SqliteSql().visibleObjectProfile.c_str());
    st.Bind(1, adminId).Bind(2, objectId);
    if (!st.Step())
        return std::nullopt;
    return st.Text(0);
}

// An empty list returns before any query runs.
void TSqliteServerStore::AddDeviceRecords(std::int64_t objectId, const QList<TStoredDeviceRecord>& records)
{
    if (records.isEmpty())
        return;
    TSqliteStatement last(db_, SqliteSql().lastRecordSeq.c_str());
    last.Bind(1, objectId);
    // Sequence numbers continue per object. If the last stored number is 41, three records get 42,
    // 43 and 44; with no row, seq starts at -1 so the first record gets 0.
    std::int64_t seq = last.Step() ? last.Integer(0) : -1;
    TSqliteStatement& add = Kept(addRecord_, SqliteSql().addDeviceRecords);
    for (const TStoredDeviceRecord& record : records) {
        add.Bind(1, objectId).Bind(2, DateTimeToIsoText(record.time)).Bind(3, ++seq).Bind(4, record.text);
        add.Run();
    }
}

void TSqliteServerStore::RemoveDeviceRecords(std::int64_t objectId)
{
    TSqliteStatement st(db_, SqliteSql().removeDeviceRecords.c_str());
    st.Bind(1, objectId);
    st.Run();
}

std::unique_ptr<IDeviceRecordRows> TSqliteServerStore::DeviceRecordRows(std::int64_t objectId, TDateTime from,
                                                                        TDateTime to)
{
    auto rows = std::make_unique<TSqliteDeviceRecordRows>(db_, SqliteSql().deviceRecords);
    // The time bounds are bound as ISO text, the same form AddDeviceRecords stores.
    rows->Statement().Bind(1, objectId).Bind(2, DateTimeToIsoText(from)).Bind(3, DateTimeToIsoText(to));
    return rows;
}

void TSqliteServerStore::SaveRoute(const TRoute& route)
{
    TSqliteStatement st(db_, SqliteSql().saveRoute.c_str());
    Bind(st, RouteParams(route)).Run();
    TSqliteStatement clear(db_, SqliteSql().clearRouteItems.c_str());
    clear.Bind(1, route.id);
    clear.Run();
    TSqliteStatement item(db_, SqliteSql().saveRouteItem.c_str());
    for (const TRouteItem& i : route.items) {
        item.Bind(1, i.id).Bind(2, route.id).Bind(3, i.className).Bind(4, i.data);
        item.Run();
    }
}

void TSqliteServerStore::SetRouteObjects(std::int64_t routeId, const QList<std::int64_t>& objectIds)
{
    TSqliteStatement clear(db_, SqliteSql().clearRouteObjects.c_str());
    clear.Bind(1, routeId);
    clear.Run();
    TSqliteStatement add(db_, SqliteSql().addRouteObjects.c_str());
    for (std::int64_t objectId : objectIds) {
        // Here the object is ?1 and the route ?2, the opposite order from SetAdminObjects.
        add.Bind(1, objectId).Bind(2, routeId);
        add.Run();
    }
}

QList<TRoute> TSqliteServerStore::RoutesOf(std::int64_t objectId)
{
    QList<TRoute> routes;
    TSqliteStatement st(db_, SqliteSql().routesOf.c_str());
    st.Bind(1, objectId);
    while (st.Step())
        routes.append(RouteFromRow(TSqliteRow(st)));
    // All the routes are read first; then one items statement is bound, stepped and reset once per
    // route.
    TSqliteStatement items(db_, SqliteSql().routeItems.c_str());
    for (TRoute& r : routes) {
        items.Bind(1, r.id);
        while (items.Step())
            r.items.append({items.Integer(0), items.Text(1), items.Text(2)});
        items.Reset();
    }
    return routes;
}

void TSqliteServerStore::RecordTrackView(std::int64_t adminId, std::int64_t objectId, TDateTime now)
{
    // The new view and the trim that keeps at most kMaxTrackViewsPerObject for the object commit
    // together.
    Atomically([&] {
        TSqliteStatement st(db_, SqliteSql().addTrackView.c_str());
        st.Bind(1, adminId).Bind(2, objectId).Bind(3, DateTimeToIsoText(now));
        st.Run();
        TSqliteStatement older(db_, SqliteSql().trimTrackViews.c_str());
        older.Bind(1, objectId).Bind(2, kMaxTrackViewsPerObject);
        older.Run();
    });
}

void TSqliteServerStore::SaveReportProperties(std::int64_t adminId, const QString& reportName,
                                              const QString& properties)
{
    // The statement holds the database for writing from its start, so the
    // id it takes is no other's.
    TSqliteStatement st(db_, SqliteSql().saveReportProperties.c_str());
    st.Bind(1, adminId).Bind(2, reportName).Bind(3, properties);
    st.Run();
}

std::unique_ptr<IStoreRows> TSqliteServerStore::ReportPropertyRows(std::int64_t adminId)
{
    auto rows = std::make_unique<TSqliteRows>(db_, SqliteSql().reportPropertyRows.c_str());
    rows->Statement().Bind(1, adminId);
    return rows;
}

std::optional<TTrackedObject> TSqliteServerStore::VisibleObject(std::int64_t adminId, std::int64_t objectId)
{
    // Read through TSqliteRows, so every column arrives as text formatted by CellText before
    // ObjectFromRow parses it.
    TSqliteRows rows(db_, SqliteSql().visibleObject.c_str());
    rows.Statement().Bind(1, adminId).Bind(2, objectId);
    QStringList values;
    if (!rows.Next(values))
        return std::nullopt;
    return ObjectFromRow(values);
}

std::optional<std::int64_t> TSqliteServerStore::VisibleObjectIdByUid(std::int64_t adminId, const QString& uid)
{
    TSqliteStatement st(db_, SqliteSql().visibleObjectIdByUid.c_str());
    st.Bind(1, adminId).Bind(2, uid);
    if (!st.Step())
        return std::nullopt;
    return st.Integer(0);
}

std::unique_ptr<IDeviceRecordRows> TSqliteServerStore::LatestDeviceRecordRows(std::int64_t objectId, int limit)
{
    auto rows = std::make_unique<TSqliteDeviceRecordRows>(db_, SqliteSql().latestDeviceRecords);
    rows->Statement().Bind(1, objectId).Bind(2, limit);
    return rows;
}

// Shared by FindCategory and LockCategory, whose SQL must select the same columns for
// CategoryFromRow.
std::optional<TCategory> TSqliteServerStore::CategoryRow(std::int64_t categoryId, const std::string& sql)
{
    TSqliteStatement st(db_, sql.c_str());
    st.Bind(1, categoryId);
    if (!st.Step())
        return std::nullopt;
    return CategoryFromRow(TSqliteRow(st));
}

std::optional<TCategory> TSqliteServerStore::FindCategory(std::int64_t categoryId)
{
    return CategoryRow(categoryId, SqliteSql().findCategory);
}

void TSqliteServerStore::SetObjectCategory(std::int64_t objectId, std::int64_t categoryId, const QString& profileLine)
{
    TSqliteStatement st(db_, SqliteSql().setObjectCategory.c_str());
    st.Bind(1, objectId).Bind(2, categoryId).Bind(3, profileLine);
    st.Run();
}

std::optional<TTrackerProfile> TSqliteServerStore::StoredTrackerProfile(std::int64_t objectId)
{
    TSqliteStatement st(db_, SqliteSql().storedTrackerProfile.c_str());
    st.Bind(1, objectId);
    if (!st.Step())
        return std::nullopt;
    return TrackerProfileFromRow(TSqliteRow(st));
}

void TSqliteServerStore::SaveTrackerProfile(std::int64_t objectId, const TTrackerProfile& p)
{
    TSqliteStatement st(db_, SqliteSql().saveTrackerProfile.c_str());
    Bind(st, TrackerProfileParams(objectId, p)).Run();
}

void TSqliteServerStore::SetTrackerProfileValue(std::int64_t objectId, TTrackerProfileField field, int value)
{
    // Only the chosen field is set; the rest of p keeps its defaults. The statement is picked by
    // the field's enum value, and the full parameter list is bound to it.
    TTrackerProfile p;
    TrackerProfileValue(p, field) = value;
    TSqliteStatement st(db_, SqliteSql().setTrackerProfileValue[static_cast<int>(field)].c_str());
    Bind(st, TrackerProfileParams(objectId, p)).Run();
}

void TSqliteServerStore::QueueCommand(const TQueuedCommand& c)
{
    // The insert and the trim to kMaxQueuedCommandsPerObject for the object commit together.
    Atomically([&] {
        TSqliteStatement st(db_, SqliteSql().queueCommand.c_str());
        Bind(st, CommandParams(c)).Run();
        TSqliteStatement older(db_, SqliteSql().trimCommands.c_str());
        older.Bind(1, c.objectId).Bind(2, kMaxQueuedCommandsPerObject);
        older.Run();
    });
}

QList<TQueuedCommand> TSqliteServerStore::QueuedCommands(std::int64_t objectId)
{
    TSqliteStatement st(db_, SqliteSql().queuedCommands.c_str());
    st.Bind(1, objectId);
    QList<TQueuedCommand> commands;
    while (st.Step())
        commands.append(CommandFromRow(TSqliteRow(st)));
    return commands;
}

void TSqliteServerStore::SaveObjectFields(std::int64_t objectId, std::int64_t doctype,
                                          const QList<TObjectField>& fields)
{
    // All the fields are saved in one transaction, in list order. An empty list still opens and
    // commits a transaction when none is open.
    Atomically([&] {
        TSqliteStatement st(db_, SqliteSql().saveObjectField.c_str());
        for (const TObjectField& field : fields) {
            st.Bind(1, objectId).Bind(2, doctype).Bind(3, field.first).Bind(4, field.second);
            st.Run();
        }
    });
}

QList<TObjectField> TSqliteServerStore::ObjectFields(std::int64_t objectId, std::int64_t doctype)
{
    TSqliteStatement st(db_, SqliteSql().objectFields.c_str());
    st.Bind(1, objectId).Bind(2, doctype);
    QList<TObjectField> fields;
    while (st.Step())
        fields.append({st.Text(0), st.Text(1)});
    return fields;
}

void TSqliteServerStore::SetItemSchedule(std::int64_t itemId, const QString& days)
{
    // Empty days delete the item's schedule instead of saving an empty one.
    if (days.isEmpty()) {
        TSqliteStatement st(db_, SqliteSql().removeItemSchedule.c_str());
        st.Bind(1, itemId);
        st.Run();
        return;
    }
    TSqliteStatement st(db_, SqliteSql().saveItemSchedule.c_str());
    st.Bind(1, itemId).Bind(2, days);
    st.Run();
}

QList<TScheduledItem> TSqliteServerStore::ScheduleOf(std::int64_t objectId)
{
    TSqliteStatement st(db_, SqliteSql().scheduleOf.c_str());
    st.Bind(1, objectId);
    QList<TScheduledItem> items;
    while (st.Step())
        items.append({st.Integer(0), st.Integer(1), st.Text(2)});
    return items;
}

bool TSqliteServerStore::IsAccountCategory(std::int64_t adminId, std::int64_t categoryId)
{
    TSqliteStatement st(db_, SqliteSql().isAccountCategory.c_str());
    st.Bind(1, adminId).Bind(2, categoryId);
    // True as soon as the query returns any row.
    return st.Step();
}

// SQLite's transactions hold the whole database for writing: a read inside
// one sees what no other connection can change until it ends, and the locking
// reads are plain ones.
std::optional<TObjectPlace> TSqliteServerStore::LockObjectPlace(std::int64_t objectId)
{
    // The row gives the object's category id in column 0 and its text in column 1.
    TSqliteStatement st(db_, SqliteSql().lockObjectPlace.c_str());
    st.Bind(1, objectId);
    if (!st.Step())
        return std::nullopt;
    return TObjectPlace{st.Integer(0), st.Text(1)};
}

std::optional<TCategory> TSqliteServerStore::LockCategory(std::int64_t categoryId)
{
    // Uses the lockCategory SQL; under SQLite this is a plain read, as explained above
    // LockObjectPlace.
    return CategoryRow(categoryId, SqliteSql().lockCategory);
}

void TSqliteServerStore::SetCategoryOrder(std::int64_t categoryId, const QString& usersOrder)
{
    // ?1 is the category and ?2 the users order.
    TSqliteStatement st(db_, SqliteSql().setCategoryOrder.c_str());
    st.Bind(1, categoryId).Bind(2, usersOrder);
    st.Run();
}
