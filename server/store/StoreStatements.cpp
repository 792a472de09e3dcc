/*
 * Holds the SQL that either store runs, and the conversions between the server's records and
 * statement parameters or result rows. Make writes each statement once and passes it through the
 * dialect's Sql, Insert, Upsert or UpsertOne, so one text serves SQLite and PostgreSQL. Only a few
 * are written apart for PostgreSQL, where an array parameter lets one run take many ids. The
 * *Params functions add values in the order of a statement's columns, and the *FromRow functions
 * read rows back by position, so each pair must match its statements column for column.
 */
#include "server/store/StoreStatements.h"

#include "core/base/String_Routines.h"

namespace {

// The tables of layout 1, each of which a database of ours holds. Date-times
// are texts "yyyy-mm-dd hh:nn:ss" ordered by their code points.
const char* const kLayoutTables = R"sql(
CREATE TABLE IF NOT EXISTS admins(
    id {identity},
    username TEXT NOT NULL UNIQUE,
    pw_hash {hex} NOT NULL,
    pw_salt {hex} NOT NULL,
    pw_iterations INTEGER NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    type INTEGER NOT NULL DEFAULT 4,
    rights {int64} NOT NULL DEFAULT 0,
    limited INTEGER NOT NULL DEFAULT 0,
    limited_text TEXT NOT NULL DEFAULT '',
    depart_place TEXT NOT NULL DEFAULT '',
    arrive_place TEXT NOT NULL DEFAULT '',
    rights_text TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS categories(
    id {int64} PRIMARY KEY,
    parent_id {int64} NOT NULL DEFAULT 0,
    title TEXT NOT NULL DEFAULT '',
    tip INTEGER NOT NULL DEFAULT 0,
    send_to TEXT NOT NULL DEFAULT '',
    users_order TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS objects(
    id {int64} PRIMARY KEY CHECK (id > 0),
    uid TEXT NOT NULL UNIQUE,
    gsm TEXT NOT NULL DEFAULT '',
    category_id {int64} NOT NULL DEFAULT 0,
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
    object_id {int64} PRIMARY KEY REFERENCES objects(id) ON DELETE CASCADE,
    c_dt {text_c},
    c_status INTEGER NOT NULL DEFAULT 0,
    c_driver TEXT NOT NULL DEFAULT '',
    c_lat {real} NOT NULL DEFAULT 0,
    c_lon {real} NOT NULL DEFAULT 0,
    c_direction {real} NOT NULL DEFAULT 0,
    c_speed {real} NOT NULL DEFAULT 0,
    c_onoff_dt {text_c},
    last_record TEXT NOT NULL DEFAULT '',
    cb_fuel {real} NOT NULL DEFAULT 0,
    cb_total_fuel {real} NOT NULL DEFAULT 0,
    cb_temperature_1 {real} NOT NULL DEFAULT 0,
    cb_temperature_2 {real} NOT NULL DEFAULT 0,
    cb_kmmeter {real} NOT NULL DEFAULT 0,
    cb_total_engtime {real} NOT NULL DEFAULT 0,
    ce_drv_remote TEXT NOT NULL DEFAULT '',
    ce_drv_name TEXT NOT NULL DEFAULT '',
    ce_drv_phone TEXT NOT NULL DEFAULT '',
    ce_termosensor_1 {real} NOT NULL DEFAULT 0,
    ce_termosensor_2 {real} NOT NULL DEFAULT 0,
    ce_termosensor_3 {real} NOT NULL DEFAULT 0,
    ce_termosensor_4 {real} NOT NULL DEFAULT 0,
    ce_daily_work_sec {int64} NOT NULL DEFAULT 0,
    ce_laststart_work_sec {int64} NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS admin_objects(
    admin_id {int64} NOT NULL REFERENCES admins(id) ON DELETE CASCADE,
    object_id {int64} NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    PRIMARY KEY (admin_id, object_id));
CREATE INDEX IF NOT EXISTS admin_objects_object ON admin_objects(object_id);
CREATE TABLE IF NOT EXISTS routes(
    id {int64} PRIMARY KEY,
    title TEXT NOT NULL,
    report_mode INTEGER NOT NULL DEFAULT 2,
    speed_min {real} NOT NULL DEFAULT 0,
    speed_max {real} NOT NULL DEFAULT 200,
    speed_alert INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS route_items(
    id {int64} PRIMARY KEY,
    route_id {int64} NOT NULL REFERENCES routes(id) ON DELETE CASCADE,
    class TEXT NOT NULL,
    data TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS route_items_route ON route_items(route_id);
CREATE TABLE IF NOT EXISTS object_routes(
    object_id {int64} NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    route_id {int64} NOT NULL REFERENCES routes(id) ON DELETE CASCADE,
    PRIMARY KEY (object_id, route_id));
CREATE TABLE IF NOT EXISTS device_records(
    object_id {int64} NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    ts {text_c} NOT NULL,
    seq {int64} NOT NULL,
    raw TEXT NOT NULL,
    PRIMARY KEY (object_id, ts, seq)){without_rowid}{partitioned_by_ts};
CREATE TABLE IF NOT EXISTS online_admins(
    admin_id {int64} PRIMARY KEY REFERENCES admins(id) ON DELETE CASCADE,
    app_name TEXT NOT NULL DEFAULT '',
    app_ver TEXT NOT NULL DEFAULT '',
    last_action TEXT NOT NULL DEFAULT '',
    last_seen {text_c} NOT NULL);
CREATE TABLE IF NOT EXISTS track_views(
    admin_id {int64} NOT NULL REFERENCES admins(id) ON DELETE CASCADE,
    object_id {int64} NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    ts {text_c} NOT NULL);
CREATE INDEX IF NOT EXISTS track_views_object ON track_views(object_id, ts);
CREATE TABLE IF NOT EXISTS report_properties(
    id {int64} PRIMARY KEY,
    report_name TEXT NOT NULL UNIQUE,
    report_properties {bytes});
CREATE TABLE IF NOT EXISTS help_items(
    id {int64} PRIMARY KEY,
    page TEXT NOT NULL DEFAULT '',
    anchor TEXT NOT NULL DEFAULT '');
)sql";

// The tables of the monitoring windows' actions: the trackers' profiles, the
// command outbox, the objects' document fields and the route items'
// schedules. A database of layout 1 made by an earlier server gets them when
// a server starts on it; servers that do not know them leave them alone.
const char* const kMonitoringTables = R"sql(
CREATE TABLE IF NOT EXISTS tracker_profiles(
    object_id {int64} PRIMARY KEY REFERENCES objects(id) ON DELETE CASCADE,
    stack_size INTEGER NOT NULL,
    gprs_time INTEGER NOT NULL,
    gprs_stat INTEGER NOT NULL,
    gprs_confirm INTEGER NOT NULL,
    gprs_timeout INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS command_outbox(
    id {identity},
    object_id {int64} NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    admin_id {int64} NOT NULL,
    channel TEXT NOT NULL,
    command TEXT NOT NULL,
    argument TEXT NOT NULL DEFAULT '',
    queued {text_c} NOT NULL);
CREATE INDEX IF NOT EXISTS command_outbox_object ON command_outbox(object_id, id);
CREATE TABLE IF NOT EXISTS object_fields(
    object_id {int64} NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    doctype {int64} NOT NULL,
    name {text_c} NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (object_id, doctype, name)){without_rowid};
CREATE TABLE IF NOT EXISTS item_schedules(
    item_id {int64} PRIMARY KEY,
    days TEXT NOT NULL);
)sql";

// Report properties kept per account (the table report_properties keeps
// those saved for every administrator before). Its ids are BIGINT on either
// store: in SQLite they are not the table's row ids.
const char* const kAccountTables =
    "CREATE TABLE IF NOT EXISTS account_report_properties("
    "id BIGINT PRIMARY KEY, "
    "admin_id BIGINT NOT NULL REFERENCES admins(id) ON DELETE CASCADE, "
    "report_name TEXT NOT NULL, "
    "report_properties {bytes}, UNIQUE (admin_id, report_name))";

// Columns of the objects table under the names the client asks for. Texts
// are ordered by their code points on either store, so both list the same
// rows in the same order.
const char* const kObjectRows = R"sql(
SELECT o.id AS id, o.uid AS uid, o.gsm AS gsm, o.category_id AS category, o.model AS model,
       o.reg_number AS reg_number, o.has_gps AS has_gps, o.has_voice AS has_voice,
       o.has_data AS has_data, o.has_sms AS has_sms, o.has_display AS has_display,
       o.has_memory AS has_memory, o.has_gprs AS has_gprs, s.c_dt AS c_dt,
       s.c_status AS c_status, o.c_img AS c_img, s.c_driver AS c_driver, s.c_lat AS c_lat,
       s.c_lon AS c_lon, s.c_direction AS c_direction, s.c_speed AS c_speed,
       s.c_onoff_dt AS c_onoff_dt, o.profile_line AS spec_new,
       replace(s.last_record, {tab}, ';') AS c_last_gprs,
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
ORDER BY o.model{collate_c}, o.id
)sql";

// The columns of an object and its last state over "objects o LEFT JOIN
// object_state s", in the order ObjectFromRow reads them.
const char* const kObjectStateColumns =
    "o.id, o.uid, o.gsm, o.category_id, o.model, o.reg_number, o.has_gps, o.has_voice, o.has_data, o.has_sms, "
    "o.has_display, o.has_memory, o.has_gprs, o.main_type, o.cb_nav, o.c_img, o.profile_line, o.active_services, "
    "s.c_dt, s.c_status, s.c_driver, s.c_lat, s.c_lon, s.c_direction, s.c_speed, s.c_onoff_dt, s.last_record, "
    "s.cb_fuel, s.cb_total_fuel, s.cb_temperature_1, s.cb_temperature_2, s.cb_kmmeter, s.cb_total_engtime, "
    "s.ce_drv_remote, s.ce_drv_name, s.ce_drv_phone, s.ce_termosensor_1, s.ce_termosensor_2, "
    "s.ce_termosensor_3, s.ce_termosensor_4, s.ce_daily_work_sec, s.ce_laststart_work_sec";

// Of the properties kept under one name by administrators who oversee the
// viewer (?1), those of the one who sees the fewest objects; then those an
// earlier server kept for every administrator, under the names the account
// keeps none of.
const char* const kReportPropertyRows =
    "WITH mine AS (SELECT object_id FROM admin_objects WHERE admin_id = ?1), "
    "owners AS (SELECT DISTINCT admin_id AS owner FROM account_report_properties), "
    "overseers AS (SELECT w.owner AS owner, "
    "(SELECT count(*) FROM admin_objects c WHERE c.admin_id = w.owner) AS seen FROM owners w "
    "WHERE w.owner = ?1 OR (EXISTS (SELECT 1 FROM mine) AND NOT EXISTS (SELECT 1 FROM mine m "
    "WHERE NOT EXISTS (SELECT 1 FROM admin_objects y WHERE y.admin_id = w.owner "
    "AND y.object_id = m.object_id)))), "
    "kept AS (SELECT p.id AS id, p.report_name AS report_name, p.report_properties AS report_properties, "
    "row_number() OVER (PARTITION BY p.report_name ORDER BY p.admin_id <> ?1, s.seen, p.admin_id) "
    "AS place FROM account_report_properties p JOIN overseers s ON s.owner = p.admin_id) "
    "SELECT id, report_name, report_properties FROM kept WHERE place = 1 "
    "UNION ALL SELECT id, report_name, report_properties FROM report_properties "
    "WHERE report_name NOT IN (SELECT report_name FROM kept) "
    "ORDER BY id";

// The admins columns in the order AdminFromRow reads them, from id at position 0 to rights_text at
// 12.
const char* const kAdminSelect =
    "SELECT id, username, pw_hash, pw_salt, pw_iterations, name, type, rights, "
    "limited, limited_text, depart_place, arrive_place, rights_text FROM admins";
// In the order CategoryFromRow reads them and CategoryParams adds them, so the select and the
// upsert share one column layout.
const char* const kCategorySelect = "SELECT id, parent_id, title, tip, send_to, users_order FROM categories";
// The five profile values without object_id, so TrackerProfileFromRow reads stack_size from
// position 0.
const char* const kTrackerProfileSelect =
    "SELECT stack_size, gprs_time, gprs_stat, gprs_confirm, gprs_timeout FROM tracker_profiles";

// Builds every statement of one dialect; StoreStatements calls it once per dialect. pg picks the
// texts written apart for PostgreSQL, and in those the SQLite form binds one row per run.
TStoreStatements Make(const TSqlDialect& d)
{
    const bool pg = d.IsPostgres();
    // Texts are written once for both stores, with braced names such as {int64}, {collate_c} or
    // {lock_row} where the stores differ; the dialect's Sql turns a text into the form its store
    // runs.
    const auto sql = [&](const std::string& text) { return d.Sql(text); };
    TStoreStatements s;
    // Every CREATE in these sets carries IF NOT EXISTS, so running a set again on a database that
    // already has its tables and indexes changes nothing.
    s.layoutTables = sql(kLayoutTables);
    s.monitoringTables = sql(kMonitoringTables);
    s.accountTables = sql(kAccountTables);

    // ?1 is the username. Its UNIQUE constraint allows at most one row, read by AdminFromRow. The
    // next statement takes AdminParams, whose first value is null for a new account; in PostgreSQL
    // the COALESCE turns that null into the sequence's next value.
    s.findAdmin = sql(std::string(kAdminSelect) + " WHERE username = ?1");
    // A new account without an id: SQLite numbers it above the highest; in
    // PostgreSQL it takes the next of the column's sequence.
    // Columns are in the order of their parameters, with "::type" where
    // PostgreSQL must be told the type of the value.
    s.saveAdmin = d.Upsert("admins",
                           {"id", "username", "pw_hash", "pw_salt", "pw_iterations::int", "name", "type::int",
                            "rights::bigint", "limited::int", "limited_text", "depart_place", "arrive_place",
                            "rights_text"},
                           "username", "id",
                           pg ? "COALESCE(?1::bigint, nextval(pg_get_serial_sequence('admins', 'id')))" : "") +
                  " RETURNING id";

    // Each object that administrator ?1 sees, joined with its last state. The LEFT JOIN keeps
    // objects that have no state row, and their state columns come back null. last_record is
    // returned as c_last_gprs with {tab} replaced by ';'.
    s.objectRows = sql(kObjectRows);
    // Children are grouped under their parent and sorted by title in code-point order, with id
    // breaking ties between equal titles, so both stores give the same order.
    s.categoryRows = sql(std::string(kCategorySelect) + " ORDER BY parent_id, title{collate_c}, id");
    // ?1 is the time from which an administrator counts as online, ?2 a flag and ?3 the viewer.
    // The viewer is always listed. When ?2 is 1, so is every administrator who sees at least one
    // object, all of them also seen by the viewer. For example, with the viewer seeing objects 1,
    // 2 and 3, one seeing 1 and 2 is listed, one seeing 2 and 4 is not, and one seeing none is
    // not. Only administrators with an online_admins row appear, most recently seen first.
    s.onlineAdminRows = sql(
        "SELECT a.id AS id, a.username AS username, a.name AS full_name, 0 AS new, "
        "CAST(o.last_seen >= ?1 AS INTEGER) AS online, o.app_name AS app_name, "
        "o.app_ver AS app_ver, CAST('' AS TEXT) AS local_application, "
        "o.last_action AS last_action, CAST('' AS TEXT) AS selected "
        "FROM online_admins o JOIN admins a ON a.id = o.admin_id "
        "WHERE a.id = ?3 OR (?2::int = 1 AND EXISTS (SELECT 1 FROM admin_objects s WHERE s.admin_id = a.id) "
        "AND NOT EXISTS (SELECT 1 FROM admin_objects s WHERE s.admin_id = a.id AND NOT EXISTS "
        "(SELECT 1 FROM admin_objects v WHERE v.admin_id = ?3 AND v.object_id = s.object_id))) "
        "ORDER BY o.last_seen DESC, a.id");
    // Within one report name, the viewer's own row comes first, because p.admin_id <> ?1 is false
    // and false sorts before true. Next comes the overseer who sees the fewest objects, then the
    // lowest admin id. For example, viewer 7 sees objects 1 and 2, admin 3 sees 1, 2 and 5, and
    // admin 4 sees 1, 2, 5 and 6. If 3 and 4 both kept "Trips" and 7 did not, admin 3's row is
    // returned. A viewer who sees no objects gets only their own rows and the shared ones.
    s.reportPropertyRows = sql(kReportPropertyRows);
    // ?1 is the administrator; each object they see comes back once with its category, in no set
    // order.
    s.visibleObjectCategories = sql("SELECT o.id, o.category_id FROM admin_objects a "
                                    "JOIN objects o ON o.id = a.object_id WHERE a.admin_id = ?1");
    // Every category with its parent, in no set order, from which a caller can climb from any
    // category toward the top.
    s.categoryParents = sql("SELECT id, parent_id FROM categories");
    // The conflict on admin_id makes each call replace the previous activity, so the table keeps
    // only the latest app, version, action and time of each administrator.
    s.recordActivity =
        d.Upsert("online_admins", {"admin_id", "app_name", "app_ver", "last_action", "last_seen"}, "admin_id");

    // Counts all categories; with no rows it returns 0, not null.
    s.categoryCount = sql("SELECT count(*) FROM categories");
    // Returns no row when category ?1 does not exist.
    s.categoryParent = sql("SELECT parent_id FROM categories WHERE id = ?1");
    // tip is cast to int for PostgreSQL. The values arrive from CategoryParams in this column
    // order, and an existing id is overwritten.
    s.saveCategory =
        d.Upsert("categories", {"id", "parent_id", "title", "tip::int", "send_to", "users_order"}, "id");
    s.findCategory = sql(std::string(kCategorySelect) + " WHERE id = ?1");
    // The same select as findCategory with {lock_row} appended, for reading a category that a
    // transaction is about to change.
    s.lockCategory = sql(std::string(kCategorySelect) + " WHERE id = ?1{lock_row}");
    // ?1 is the category id and ?2 its new users_order text; other columns stay as they are.
    s.setCategoryOrder = sql("UPDATE categories SET users_order = ?2 WHERE id = ?1");
    // below starts at category ?2 and adds every descendant. UNION drops repeats, so a cycle in
    // the parent links still ends. For example, with 10 the parent of 11 and 11 the parent of 12,
    // an administrator who sees an object in 12 gets a row for ?2 = 10. With the object in 10
    // instead, asking about 12 gives none.
    s.isAccountCategory = sql("WITH RECURSIVE below(id) AS (SELECT id FROM categories WHERE id = ?2 "
                              "UNION SELECT c.id FROM categories c JOIN below b ON c.parent_id = b.id) "
                              "SELECT 1 FROM admin_objects a JOIN objects o ON o.id = a.object_id "
                              "WHERE a.admin_id = ?1 AND o.category_id IN (SELECT id FROM below) LIMIT 1");

    // Takes ObjectParams in this column order, with id as the conflict key, so saving an existing
    // id replaces every column listed.
    s.saveObject = d.Upsert("objects",
                            {"id", "uid", "gsm", "category_id", "model", "reg_number", "has_gps", "has_voice",
                             "has_data", "has_sms", "has_display", "has_memory", "has_gprs", "main_type::int",
                             "cb_nav::int", "c_img::int", "profile_line", "active_services"},
                            "id");
    // ObjectStateParams sends null for a zero c_dt or c_onoff_dt. Both columns allow null, so an
    // object without a fix keeps no time.
    s.saveObjectState =
        d.Upsert("object_state",
                 {"object_id", "c_dt", "c_status::int", "c_driver", "c_lat", "c_lon", "c_direction", "c_speed",
                  "c_onoff_dt", "last_record", "cb_fuel", "cb_total_fuel", "cb_temperature_1", "cb_temperature_2",
                  "cb_kmmeter", "cb_total_engtime", "ce_drv_remote", "ce_drv_name", "ce_drv_phone",
                  "ce_termosensor_1", "ce_termosensor_2", "ce_termosensor_3", "ce_termosensor_4",
                  "ce_daily_work_sec", "ce_laststart_work_sec"},
                 "object_id");
    // Together with addAdminObjects this replaces an administrator's object set. The clear must
    // run first, or objects dropped from the set would stay.
    s.clearAdminObjects = sql("DELETE FROM admin_objects WHERE admin_id = ?1");
    // In PostgreSQL, ?2 is an array of object ids that unnest spreads into one row per id. In
    // SQLite, each run adds one pair. ON CONFLICT DO NOTHING skips pairs that already exist, so an
    // array 5, 5, 9 adds two rows.
    s.addAdminObjects = pg ? sql("INSERT INTO admin_objects(admin_id, object_id) SELECT ?1, unnest(?2::bigint[]) "
                                 "ON CONFLICT DO NOTHING")
                           : d.Insert("admin_objects", {"admin_id", "object_id"}) + " ON CONFLICT DO NOTHING";
    // In PostgreSQL ?1 is an array of ids; in SQLite it is a single id per run. The tables that
    // reference objects declare ON DELETE CASCADE on that reference.
    s.removeObjects = sql(pg ? "DELETE FROM objects WHERE id = ANY(?1::bigint[])" : "DELETE FROM objects WHERE id = ?1");
    // The spaces at both ends keep the concatenated texts from running into the words before and
    // after.
    const std::string visible = " FROM admin_objects a JOIN objects o ON o.id = a.object_id ";
    // Returns no row when administrator ?1 does not see object ?2, so one query both checks access
    // and reads the object in ObjectFromRow's column order.
    s.visibleObject = sql(std::string("SELECT ") + kObjectStateColumns + visible +
                          "LEFT JOIN object_state s ON s.object_id = o.id "
                          "WHERE a.admin_id = ?1 AND a.object_id = ?2");
    s.visibleObjectProfile = sql("SELECT o.profile_line" + visible + "WHERE a.admin_id = ?1 AND a.object_id = ?2");
    // Finds an object by uid only among those administrator ?1 sees. uid is UNIQUE, so at most one
    // row comes back.
    s.visibleObjectIdByUid = sql("SELECT o.id" + visible + "WHERE a.admin_id = ?1 AND o.uid = ?2");
    s.setObjectCategory = sql("UPDATE objects SET category_id = ?2, profile_line = ?3 WHERE id = ?1");
    // Reads the two columns setObjectCategory writes, with {lock_row}, so a transaction can read
    // them and then write both.
    s.lockObjectPlace = sql("SELECT category_id, profile_line FROM objects WHERE id = ?1{lock_row}");

    // coalesce turns the null max of an object with no records into -1.
    s.lastRecordSeq = sql("SELECT coalesce(max(seq), -1) FROM device_records WHERE object_id = ?1");
    // In PostgreSQL, ?3 holds the timestamps and ?4 the raw texts, and WITH ORDINALITY numbers
    // their elements from 1. Element n therefore gets seq ?2 + n - 1: with ?2 = 5 and three
    // records, the seqs are 5, 6 and 7. If the arrays differ in length, unnest pads the shorter
    // with nulls, which the NOT NULL columns reject.
    s.addDeviceRecords = pg ? sql("INSERT INTO device_records(object_id, ts, seq, raw) "
                                  "SELECT ?1, u.t, ?2::bigint + u.n - 1, u.r "
                                  "FROM unnest(?3::text[], ?4::text[]) WITH ORDINALITY AS u(t, r, n)")
                            : d.Insert("device_records", {"object_id", "ts", "seq", "raw"});
    s.removeDeviceRecords = sql("DELETE FROM device_records WHERE object_id = ?1");
    // Both bounds are inclusive. ts is ISO text compared by code points, so a text range is also a
    // time range. Records with the same ts come in seq order.
    s.deviceRecords = sql("SELECT ts, raw FROM device_records WHERE object_id = ?1 "
                          "AND ts >= ?2 AND ts <= ?3 ORDER BY ts, seq");
    // The ?2 newest records of the object, newest first, with seq breaking ties within one ts.
    s.latestDeviceRecords =
        sql("SELECT ts, raw FROM device_records WHERE object_id = ?1 ORDER BY ts DESC, seq DESC LIMIT ?2::int");

    // Takes RouteParams in this column order, with id as the conflict key.
    s.saveRoute = d.Upsert(
        "routes", {"id", "title", "report_mode::int", "speed_min", "speed_max", "speed_alert::int"}, "id");
    // Together with saveRouteItem this replaces a route's items. Items saved under other routes
    // keep their ids, since id is the conflict key.
    s.clearRouteItems = sql("DELETE FROM route_items WHERE route_id = ?1");
    s.saveRouteItem = d.Upsert("route_items", {"id", "route_id", "class", "data"}, "id");
    // Ordered by id so a route's items come back in a stable order.
    s.routeItems = sql("SELECT id, class, data FROM route_items WHERE route_id = ?1 ORDER BY id");
    s.clearRouteObjects = sql("DELETE FROM object_routes WHERE route_id = ?1");
    // Unlike addAdminObjects, the array here is ?1, the objects, and ?2 is the single route.
    // Existing pairs are skipped.
    s.addRouteObjects = pg ? sql("INSERT INTO object_routes(object_id, route_id) SELECT unnest(?1::bigint[]), ?2 "
                                 "ON CONFLICT DO NOTHING")
                           : d.Insert("object_routes", {"object_id", "route_id"}) + " ON CONFLICT DO NOTHING";
    // Reads the same six columns in the order RouteFromRow expects, sorted by route id.
    s.routesOf = sql("SELECT r.id, r.title, r.report_mode, r.speed_min, r.speed_max, r.speed_alert "
                     "FROM object_routes o JOIN routes r ON r.id = o.route_id "
                     "WHERE o.object_id = ?1 ORDER BY r.id");
    // addTrackView appends a view with no key. trimTrackViews then keeps the ?2 newest views of an
    // object and deletes the rest: with ?2 = 50 and 53 views, the 3 oldest go. In SQLite, LIMIT -1
    // means no limit, so OFFSET alone skips the views that are kept.
    s.addTrackView = d.Insert("track_views", {"admin_id", "object_id", "ts"});
    // The table has no key: its rows are told apart by their place, which
    // SQLite also orders the views of one second by.
    s.trimTrackViews = sql(pg ? "DELETE FROM track_views WHERE ctid IN (SELECT ctid FROM track_views "
                                "WHERE object_id = ?1 ORDER BY ts DESC OFFSET ?2::int)"
                              : "DELETE FROM track_views WHERE rowid IN (SELECT rowid FROM track_views "
                                "WHERE object_id = ?1 ORDER BY ts DESC, rowid DESC LIMIT -1 OFFSET ?2)");
    // A new one takes the next id after those of both tables. The properties
    // are kept as the UTF-8 bytes of their text.
    s.saveReportProperties =
        sql(std::string("INSERT INTO account_report_properties(id, admin_id, report_name, report_properties) "
                        "VALUES({greatest}((SELECT coalesce(max(id), 0) FROM report_properties), "
                        "(SELECT coalesce(max(id), 0) FROM account_report_properties)) + 1, ?1, ?2, ") +
            (pg ? "convert_to(?3::text, 'UTF8')" : "?3") +
            ") ON CONFLICT(admin_id, report_name) DO UPDATE SET report_properties = excluded.report_properties");

    // Returns no row when the object has no stored profile.
    s.storedTrackerProfile = sql(std::string(kTrackerProfileSelect) + " WHERE object_id = ?1");
    // Shared by the whole-profile upsert and the single-value ones, so both bind the same
    // parameter positions, with object_id as ?1.
    const std::initializer_list<std::string_view> profileColumns = {
        "object_id", "stack_size::int", "gprs_time::int", "gprs_stat::int", "gprs_confirm::int", "gprs_timeout::int"};
    s.saveTrackerProfile = d.Upsert("tracker_profiles", profileColumns, "object_id");
    // One statement per field, stored at the field's enum value, each built by UpsertOne for the
    // column TrackerProfileColumn gives that field.
    for (const TTrackerProfileField field : {TTrackerProfileField::StackSize, TTrackerProfileField::GprsTime,
                                             TTrackerProfileField::GprsStat, TTrackerProfileField::GprsConfirm,
                                             TTrackerProfileField::GprsTimeout})
        s.setTrackerProfileValue[static_cast<int>(field)] = d.UpsertOne(
            "tracker_profiles", profileColumns, "object_id", TrackerProfileColumn(field));
    // The id comes from the identity column. The values come from CommandParams in this order.
    s.queueCommand =
        d.Insert("command_outbox", {"object_id", "admin_id", "channel", "command", "argument", "queued"});
    // Keeps the ?2 highest ids of object ?1 and deletes the rest: with ?2 = 3 and ids 4, 7, 9 and
    // 12, only 4 goes. With ?2 = 0 the inner list is empty, and every command of the object is
    // deleted.
    s.trimCommands = sql("DELETE FROM command_outbox WHERE object_id = ?1 AND id NOT IN (SELECT id FROM "
                         "command_outbox WHERE object_id = ?1 ORDER BY id DESC LIMIT ?2::int)");
    // Oldest first, in the column order CommandFromRow reads.
    s.queuedCommands = sql("SELECT id, object_id, admin_id, channel, command, argument, queued FROM command_outbox "
                           "WHERE object_id = ?1 ORDER BY id");
    // The conflict key is the table's whole primary key, so saving an existing name for an object
    // and document type replaces its value.
    s.saveObjectField = d.Upsert("object_fields", {"object_id", "doctype", "name", "value"}, "object_id, doctype, name");
    // One document type's fields of an object, sorted by name.
    s.objectFields = sql("SELECT name, value FROM object_fields WHERE object_id = ?1 AND doctype = ?2 ORDER BY name");
    s.removeItemSchedule = sql("DELETE FROM item_schedules WHERE item_id = ?1");
    // One row per item, so saving replaces the item's days.
    s.saveItemSchedule = d.Upsert("item_schedules", {"item_id", "days"}, "item_id");
    // The inner joins return only items of the object's routes that have a schedule, grouped by
    // route and then by item.
    s.scheduleOf = sql("SELECT i.route_id, i.id, d.days FROM object_routes r "
                       "JOIN route_items i ON i.route_id = r.route_id JOIN item_schedules d ON d.item_id = i.id "
                       "WHERE r.object_id = ?1 ORDER BY i.route_id, i.id");
    return s;
}

// toHex writes two lowercase hex digits per byte, so a 16-byte salt becomes 32 characters.
QString HexText(const QByteArray& bytes)
{
    // Salts and hashes are kept as hex texts.
    return QString::fromLatin1(bytes.toHex());
}

// The reverse of HexText, so hash and salt read back as the bytes that were saved.
QByteArray FromHex(const QString& text)
{
    return QByteArray::fromHex(text.toLatin1());
}

}  // namespace

// Each Add appends one value. The n-th value added is bound to ?n, so the call order must follow
// the statement's parameter order.
TStoreParams& TStoreParams::Add(std::int64_t value)
{
    values_.emplace_back(value);
    return *this;
}

TStoreParams& TStoreParams::Add(double value)
{
    values_.emplace_back(value);
    return *this;
}

TStoreParams& TStoreParams::Add(const QString& value)
{
    values_.emplace_back(value);
    return *this;
}

// An empty variant stands for a null value.
TStoreParams& TStoreParams::AddNull()
{
    values_.emplace_back(std::monostate{});
    return *this;
}

// A zero time means none and is stored as null. Any other time is stored as ISO text, whose
// code-point order is time order.
TStoreParams& TStoreParams::AddDateTime(TDateTime value)
{
    return value == 0 ? AddNull() : Add(DateTimeToIsoText(value));
}

// Both sets are built on the first call, whatever kind is asked for; C++ runs the initialization
// of a local static once even when threads race.
const TStoreStatements& StoreStatements(TSqlKind kind)
{
    static const TStoreStatements sqlite = Make(TSqlDialect(TSqlKind::Sqlite));
    static const TStoreStatements postgres = Make(TSqlDialect(TSqlKind::Postgres));
    return kind == TSqlKind::Postgres ? postgres : sqlite;
}

// An id of 0 or below is sent as null, so the store gives a new account an id. The values follow
// saveAdmin's column order.
TStoreParams AdminParams(const TAdminAccount& a)
{
    TStoreParams p;
    if (a.id > 0)
        p.Add(a.id);
    else
        p.AddNull();
    // rights is widened to int64, so every 32-bit value fits the bigint column without a sign
    // change. limited is stored as 1 or 0.
    p.Add(a.username)
        .Add(HexText(a.password.hash))
        .Add(HexText(a.password.salt))
        .Add(a.password.iterations)
        .Add(a.name)
        .Add(a.type)
        .Add(static_cast<std::int64_t>(a.rights))
        .Add(a.limited ? 1 : 0)
        .Add(a.limitedText)
        .Add(a.departPlace)
        .Add(a.arrivePlace)
        .Add(a.rightsText);
    return p;
}

// Reads the columns of kAdminSelect by position.
TAdminAccount AdminFromRow(const IStoreRow& r)
{
    TAdminAccount a;
    a.id = r.Integer(0);
    a.username = r.Text(1);
    a.password.hash = FromHex(r.Text(2));
    a.password.salt = FromHex(r.Text(3));
    a.password.iterations = static_cast<int>(r.Integer(4));
    a.name = r.Text(5);
    a.type = static_cast<int>(r.Integer(6));
    // The narrowing undoes AdminParams' widening: 4294967295 is stored as that int64 and read back
    // unchanged.
    a.rights = static_cast<std::uint32_t>(r.Integer(7));
    a.limited = r.Integer(8) != 0;
    a.limitedText = r.Text(9);
    a.departPlace = r.Text(10);
    a.arrivePlace = r.Text(11);
    a.rightsText = r.Text(12);
    return a;
}

// The values follow saveCategory's column order, with id as ?1.
TStoreParams CategoryParams(const TCategory& c)
{
    TStoreParams p;
    p.Add(c.id).Add(c.parentId).Add(c.title).Add(c.tip).Add(c.sendTo).Add(c.usersOrder);
    return p;
}

// Braced in TCategory's member order, the same order as kCategorySelect's columns.
TCategory CategoryFromRow(const IStoreRow& r)
{
    return TCategory{r.Integer(0), r.Integer(1), r.Text(2), static_cast<int>(r.Integer(3)), r.Text(4), r.Text(5)};
}

// Eighteen values in saveObject's column order, with id as ?1.
TStoreParams ObjectParams(const TTrackedObject& o)
{
    TStoreParams p;
    p.Add(o.id).Add(o.uid).Add(o.gsm).Add(o.categoryId).Add(o.model)
        .Add(o.regNumber).Add(o.hasGps).Add(o.hasVoice).Add(o.hasData)
        .Add(o.hasSms).Add(o.hasDisplay).Add(o.hasMemory).Add(o.hasGprs)
        .Add(o.mainType).Add(o.cbNav).Add(o.cImg).Add(o.profileLine)
        .Add(o.activeServices);
    return p;
}

// The object's id is added first, to fill object_id. Then come the state columns in
// saveObjectState's order, the four thermosensors taken by index.
TStoreParams ObjectStateParams(const TTrackedObject& o)
{
    TStoreParams p;
    p.Add(o.id).AddDateTime(o.cDt);
    p.Add(o.cStatus).Add(o.cDriver).Add(o.cLat).Add(o.cLon).Add(o.cDirection).Add(o.cSpeed);
    p.AddDateTime(o.cOnOffDt);
    p.Add(o.lastRecord).Add(o.cbFuel).Add(o.cbTotalFuel).Add(o.cbTemperature1)
        .Add(o.cbTemperature2).Add(o.cbKmmeter).Add(o.cbTotalEngtime).Add(o.ceDrvRemote)
        .Add(o.ceDrvName).Add(o.ceDrvPhone).Add(o.ceTermosensor[0]).Add(o.ceTermosensor[1])
        .Add(o.ceTermosensor[2]).Add(o.ceTermosensor[3]).Add(o.ceDailyWorkSec)
        .Add(o.ceLaststartWorkSec);
    return p;
}

// The values follow saveRoute's column order, with id as ?1.
TStoreParams RouteParams(const TRoute& route)
{
    TStoreParams p;
    p.Add(route.id).Add(route.title).Add(route.reportMode).Add(route.speedMin).Add(route.speedMax)
        .Add(route.speedAlert);
    return p;
}

// Reads the columns of routesOf by position.
TRoute RouteFromRow(const IStoreRow& r)
{
    TRoute route;
    route.id = r.Integer(0);
    route.title = r.Text(1);
    route.reportMode = static_cast<int>(r.Integer(2));
    route.speedMin = r.Real(3);
    route.speedMax = r.Real(4);
    route.speedAlert = static_cast<int>(r.Integer(5));
    return route;
}

// objectId is added first, since profileColumns begins with object_id.
TStoreParams TrackerProfileParams(std::int64_t objectId, const TTrackerProfile& profile)
{
    TStoreParams p;
    p.Add(objectId).Add(profile.stack_size).Add(profile.gprs_time).Add(profile.gprs_stat)
        .Add(profile.gprs_confirm).Add(profile.gprs_timeout);
    return p;
}

// Reads storedTrackerProfile by position, where object_id is not selected.
TTrackerProfile TrackerProfileFromRow(const IStoreRow& r)
{
    TTrackerProfile p;
    p.stack_size = static_cast<int>(r.Integer(0));
    p.gprs_time = static_cast<int>(r.Integer(1));
    p.gprs_stat = static_cast<int>(r.Integer(2));
    p.gprs_confirm = static_cast<int>(r.Integer(3));
    p.gprs_timeout = static_cast<int>(r.Integer(4));
    return p;
}

// No id is added; the identity column assigns it. The time goes through DateTimeToIsoText, not
// AddDateTime, so a zero time is stored as text rather than as a null that the NOT NULL queued
// column would refuse.
TStoreParams CommandParams(const TQueuedCommand& c)
{
    TStoreParams p;
    p.Add(c.objectId).Add(c.adminId).Add(c.channel).Add(c.command).Add(c.argument)
        .Add(DateTimeToIsoText(c.queued));
    return p;
}

// Braced in TQueuedCommand's member order, matching the column order of queuedCommands.
TQueuedCommand CommandFromRow(const IStoreRow& r)
{
    return {r.Integer(0), r.Integer(1), r.Integer(2), r.Text(3), r.Text(4), r.Text(5), IsoTextToDateTime(r.Text(6))};
}
