#include "server/SqliteMonitoringStore.h"

#include "core/String_Routines.h"
#include "server/SqliteServerStore.h"

// The tables of the monitoring windows' actions. A file of layout 1 made by
// an earlier server gets them when a server opens it at start; servers that
// do not know them leave them alone.
const char* const kSqliteMonitoringTables = R"sql(
CREATE TABLE IF NOT EXISTS tracker_profiles(
    object_id INTEGER PRIMARY KEY REFERENCES objects(id) ON DELETE CASCADE,
    stack_size INTEGER NOT NULL,
    gprs_time INTEGER NOT NULL,
    gprs_stat INTEGER NOT NULL,
    gprs_confirm INTEGER NOT NULL,
    gprs_timeout INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS command_outbox(
    id INTEGER PRIMARY KEY,
    object_id INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    admin_id INTEGER NOT NULL,
    channel TEXT NOT NULL,
    command TEXT NOT NULL,
    argument TEXT NOT NULL DEFAULT '',
    queued TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS command_outbox_object ON command_outbox(object_id, id);
CREATE TABLE IF NOT EXISTS object_fields(
    object_id INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    doctype INTEGER NOT NULL,
    name TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (object_id, doctype, name)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS item_schedules(
    item_id INTEGER PRIMARY KEY,
    days TEXT NOT NULL);
)sql";

std::optional<TTrackerProfile> TSqliteServerStore::StoredTrackerProfile(std::int64_t objectId)
{
    TSqliteStatement st(db_,
                        "SELECT stack_size, gprs_time, gprs_stat, gprs_confirm, gprs_timeout "
                        "FROM tracker_profiles WHERE object_id = ?1");
    st.Bind(1, objectId);
    if (!st.Step())
        return std::nullopt;
    TTrackerProfile p;
    p.stack_size = static_cast<int>(st.Integer(0));
    p.gprs_time = static_cast<int>(st.Integer(1));
    p.gprs_stat = static_cast<int>(st.Integer(2));
    p.gprs_confirm = static_cast<int>(st.Integer(3));
    p.gprs_timeout = static_cast<int>(st.Integer(4));
    return p;
}

void TSqliteServerStore::SaveTrackerProfile(std::int64_t objectId, const TTrackerProfile& p)
{
    TSqliteStatement st(db_,
                        "INSERT INTO tracker_profiles(object_id, stack_size, gprs_time, gprs_stat, gprs_confirm, "
                        "gprs_timeout) VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(object_id) DO UPDATE SET "
                        "stack_size = excluded.stack_size, gprs_time = excluded.gprs_time, "
                        "gprs_stat = excluded.gprs_stat, gprs_confirm = excluded.gprs_confirm, "
                        "gprs_timeout = excluded.gprs_timeout");
    st.Bind(1, objectId).Bind(2, p.stack_size).Bind(3, p.gprs_time).Bind(4, p.gprs_stat).Bind(5, p.gprs_confirm)
        .Bind(6, p.gprs_timeout);
    st.Run();
}

void TSqliteServerStore::SetTrackerProfileValue(std::int64_t objectId, TTrackerProfileField field, int value)
{
    TTrackerProfile p;
    TrackerProfileValue(p, field) = value;
    const std::string column = TrackerProfileColumn(field);
    const std::string sql = "INSERT INTO tracker_profiles(object_id, stack_size, gprs_time, gprs_stat, gprs_confirm, "
                            "gprs_timeout) VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(object_id) DO UPDATE SET " +
                            column + " = excluded." + column;
    TSqliteStatement st(db_, sql.c_str());
    st.Bind(1, objectId).Bind(2, p.stack_size).Bind(3, p.gprs_time).Bind(4, p.gprs_stat).Bind(5, p.gprs_confirm)
        .Bind(6, p.gprs_timeout);
    st.Run();
}

void TSqliteServerStore::QueueCommand(const TQueuedCommand& c)
{
    Atomically([&] {
        TSqliteStatement st(db_,
                            "INSERT INTO command_outbox(object_id, admin_id, channel, command, argument, queued) "
                            "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        st.Bind(1, c.objectId).Bind(2, c.adminId).Bind(3, c.channel).Bind(4, c.command).Bind(5, c.argument)
            .Bind(6, DateTimeToIsoText(c.queued));
        st.Run();
        TSqliteStatement older(db_,
                               "DELETE FROM command_outbox WHERE object_id = ?1 AND id NOT IN (SELECT id FROM "
                               "command_outbox WHERE object_id = ?1 ORDER BY id DESC LIMIT ?2)");
        older.Bind(1, c.objectId).Bind(2, kMaxQueuedCommandsPerObject);
        older.Run();
    });
}

QList<TQueuedCommand> TSqliteServerStore::QueuedCommands(std::int64_t objectId)
{
    TSqliteStatement st(db_,
                        "SELECT id, object_id, admin_id, channel, command, argument, queued FROM command_outbox "
                        "WHERE object_id = ?1 ORDER BY id");
    st.Bind(1, objectId);
    QList<TQueuedCommand> commands;
    while (st.Step())
        commands.append({st.Integer(0), st.Integer(1), st.Integer(2), st.Text(3), st.Text(4), st.Text(5),
                         IsoTextToDateTime(st.Text(6))});
    return commands;
}

void TSqliteServerStore::SaveObjectFields(std::int64_t objectId, std::int64_t doctype,
                                          const QList<TObjectField>& fields)
{
    Atomically([&] {
        TSqliteStatement st(db_,
                            "INSERT INTO object_fields(object_id, doctype, name, value) VALUES(?1, ?2, ?3, ?4) "
                            "ON CONFLICT(object_id, doctype, name) DO UPDATE SET value = excluded.value");
        for (const TObjectField& field : fields) {
            st.Bind(1, objectId).Bind(2, doctype).Bind(3, field.first).Bind(4, field.second);
            st.Run();
        }
    });
}

QList<TObjectField> TSqliteServerStore::ObjectFields(std::int64_t objectId, std::int64_t doctype)
{
    TSqliteStatement st(db_,
                        "SELECT name, value FROM object_fields WHERE object_id = ?1 AND doctype = ?2 ORDER BY name");
    st.Bind(1, objectId).Bind(2, doctype);
    QList<TObjectField> fields;
    while (st.Step())
        fields.append({st.Text(0), st.Text(1)});
    return fields;
}

void TSqliteServerStore::SetItemSchedule(std::int64_t itemId, const QString& days)
{
    if (days.isEmpty()) {
        TSqliteStatement st(db_, "DELETE FROM item_schedules WHERE item_id = ?1");
        st.Bind(1, itemId);
        st.Run();
        return;
    }
    TSqliteStatement st(db_,
                        "INSERT INTO item_schedules(item_id, days) VALUES(?1, ?2) "
                        "ON CONFLICT(item_id) DO UPDATE SET days = excluded.days");
    st.Bind(1, itemId).Bind(2, days);
    st.Run();
}

QList<TScheduledItem> TSqliteServerStore::ScheduleOf(std::int64_t objectId)
{
    TSqliteStatement st(db_,
                        "SELECT i.route_id, i.id, d.days FROM object_routes r "
                        "JOIN route_items i ON i.route_id = r.route_id JOIN item_schedules d ON d.item_id = i.id "
                        "WHERE r.object_id = ?1 ORDER BY i.route_id, i.id");
    st.Bind(1, objectId);
    QList<TScheduledItem> items;
    while (st.Step())
        items.append({st.Integer(0), st.Integer(1), st.Text(2)});
    return items;
}

bool TSqliteServerStore::IsAccountCategory(std::int64_t adminId, std::int64_t categoryId)
{
    TSqliteStatement st(db_,
                        "WITH RECURSIVE below(id) AS (SELECT id FROM categories WHERE id = ?2 "
                        "UNION SELECT c.id FROM categories c JOIN below b ON c.parent_id = b.id) "
                        "SELECT 1 FROM admin_objects a JOIN objects o ON o.id = a.object_id "
                        "WHERE a.admin_id = ?1 AND o.category_id IN (SELECT id FROM below) LIMIT 1");
    st.Bind(1, adminId).Bind(2, categoryId);
    return st.Step();
}

// SQLite's transactions hold the whole database for writing: a read inside
// one sees what no other connection can change until it ends.
std::optional<TObjectPlace> TSqliteServerStore::LockObjectPlace(std::int64_t objectId)
{
    TSqliteStatement st(db_, "SELECT category_id, profile_line FROM objects WHERE id = ?1");
    st.Bind(1, objectId);
    if (!st.Step())
        return std::nullopt;
    return TObjectPlace{st.Integer(0), st.Text(1)};
}

std::optional<TCategory> TSqliteServerStore::LockCategory(std::int64_t categoryId)
{
    return FindCategory(categoryId);
}

void TSqliteServerStore::SetCategoryOrder(std::int64_t categoryId, const QString& usersOrder)
{
    TSqliteStatement st(db_, "UPDATE categories SET users_order = ?2 WHERE id = ?1");
    st.Bind(1, categoryId).Bind(2, usersOrder);
    st.Run();
}
