#pragma once
// Every statement of the server's stores, written once and given to each
// store in its own dialect (SqlDialect.h), with the parameters each takes and
// the records its rows make. A new column is one edit here: its table, the
// statements that write and read it and the order of their values. The
// stores keep only what is their own: the connection, transactions, how a
// value is bound and how a list of values is sent.

#include "server/store/ServerStore.h"
#include "server/store/SqlDialect.h"

#include <QString>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The parameters of one statement, ?1 first.
class TStoreParams {
public:
    // NULL, an integer, a real or a text.
    using TValue = std::variant<std::monostate, std::int64_t, double, QString>;

    TStoreParams& Add(std::int64_t value);
    TStoreParams& Add(int value) { return Add(static_cast<std::int64_t>(value)); }
    TStoreParams& Add(double value);
    TStoreParams& Add(const QString& value);
    TStoreParams& AddNull();
    // "yyyy-mm-dd hh:nn:ss" (local time), NULL for 0: how date-times are kept.
    TStoreParams& AddDateTime(TDateTime value);

    const std::vector<TValue>& Values() const { return values_; }

private:
    std::vector<TValue> values_;
};

// A visitor of a parameter's value made of one lambda per kind, for the
// stores' binding: std::visit(TOverloaded{[](std::monostate) {...}, ...}, value).
template <class... F>
struct TOverloaded : F... {
    using F::operator()...;
};
template <class... F>
TOverloaded(F...) -> TOverloaded<F...>;

// One row of a statement's result, read by column from 0.
class IStoreRow {
public:
    virtual ~IStoreRow() = default;
    virtual std::int64_t Integer(int column) const = 0;
    virtual double Real(int column) const = 0;
    virtual QString Text(int column) const = 0;
};

// The statements in one dialect. Those marked "list" take a list of values:
// PostgreSQL sends it whole as an array parameter, SQLite runs the statement
// once for each value.
struct TStoreStatements {
    // The tables: those of layout 1, then those a database an earlier server
    // made gets when a server starts on it (the monitoring windows' actions,
    // report properties kept per account). Each made only when missing.
    std::string layoutTables;
    std::string monitoringTables;
    std::string accountTables;

    // Administrators. saveAdmin (AdminParams) returns the account's id.
    std::string findAdmin;
    std::string saveAdmin;
    // The tables the client reads, with the columns it asks for by name.
    std::string objectRows;          // ?1 the administrator
    std::string categoryRows;        // every category in reply order
    std::string onlineAdminRows;     // ?1 online since, ?2 viewer is main (1/0), ?3 viewer
    std::string reportPropertyRows;  // ?1 the administrator
    std::string visibleObjectCategories;  // ?1 the administrator: object id, its category
    std::string categoryParents;          // every category: id, parent
    std::string recordActivity;      // ?1 admin, ?2 app, ?3 version, ?4 action, ?5 now
    // Categories (CategoryFromRow reads findCategory and lockCategory).
    std::string categoryCount;
    std::string categoryParent;   // ?1 the category
    std::string saveCategory;     // CategoryParams
    std::string findCategory;     // ?1
    std::string lockCategory;     // ?1
    std::string setCategoryOrder;  // ?1 category, ?2 order
    std::string isAccountCategory;  // ?1 admin, ?2 category
    // Objects (ObjectParams, ObjectStateParams; ObjectFromRow reads visibleObject).
    std::string saveObject;
    std::string saveObjectState;
    std::string clearAdminObjects;  // ?1 admin
    std::string addAdminObjects;    // ?1 admin, ?2 list of objects
    std::string removeObjects;      // ?1 list of objects
    std::string visibleObject;         // ?1 admin, ?2 object
    std::string visibleObjectProfile;  // ?1 admin, ?2 object
    std::string visibleObjectIdByUid;  // ?1 admin, ?2 uid
    std::string setObjectCategory;     // ?1 object, ?2 category, ?3 profile line
    std::string lockObjectPlace;       // ?1 object: category, profile line
    // Device records: rows of time and record text.
    std::string lastRecordSeq;        // ?1 object
    std::string addDeviceRecords;     // ?1 object; SQLite: ?2 time, ?3 seq, ?4 text, once per record;
                                      // PostgreSQL: ?2 first seq, ?3 times, ?4 texts (arrays)
    std::string removeDeviceRecords;  // ?1 object
    std::string deviceRecords;        // ?1 object, ?2 from, ?3 to
    std::string latestDeviceRecords;  // ?1 object, ?2 how many
    // Routes (RouteFromRow reads routesOf).
    std::string saveRoute;          // RouteParams
    std::string clearRouteItems;    // ?1 route
    std::string saveRouteItem;      // ?1 item, ?2 route, ?3 class, ?4 data
    std::string routeItems;         // ?1 route: id, class, data
    std::string clearRouteObjects;  // ?1 route
    std::string addRouteObjects;    // ?1 list of objects, ?2 route
    std::string routesOf;           // ?1 object
    std::string addTrackView;       // ?1 admin, ?2 object, ?3 now
    std::string trimTrackViews;     // ?1 object, ?2 views kept
    std::string saveReportProperties;  // ?1 admin, ?2 report name, ?3 properties
    // The monitoring windows' tables.
    std::string storedTrackerProfile;  // ?1 object (TrackerProfileFromRow)
    std::string saveTrackerProfile;    // TrackerProfileParams
    std::string setTrackerProfileValue[5];  // by TTrackerProfileField: TrackerProfileParams
    std::string queueCommand;     // CommandParams
    std::string trimCommands;     // ?1 object, ?2 commands kept
    std::string queuedCommands;   // ?1 object (CommandFromRow)
    std::string saveObjectField;  // ?1 object, ?2 doctype, ?3 name, ?4 value
    std::string objectFields;     // ?1 object, ?2 doctype: name, value
    std::string removeItemSchedule;  // ?1 item
    std::string saveItemSchedule;    // ?1 item, ?2 days
    std::string scheduleOf;          // ?1 object: route, item, days
};

// The statements of that kind of store, made once.
const TStoreStatements& StoreStatements(TSqlKind kind);

// The parameters of the statements above, in their order, and the records
// their rows make.
TStoreParams AdminParams(const TAdminAccount& account);
TAdminAccount AdminFromRow(const IStoreRow& row);
TStoreParams CategoryParams(const TCategory& category);
TCategory CategoryFromRow(const IStoreRow& row);
TStoreParams ObjectParams(const TTrackedObject& object);
TStoreParams ObjectStateParams(const TTrackedObject& object);
TStoreParams RouteParams(const TRoute& route);
TRoute RouteFromRow(const IStoreRow& row);
TStoreParams TrackerProfileParams(std::int64_t objectId, const TTrackerProfile& profile);
TTrackerProfile TrackerProfileFromRow(const IStoreRow& row);
TStoreParams CommandParams(const TQueuedCommand& command);
TQueuedCommand CommandFromRow(const IStoreRow& row);
