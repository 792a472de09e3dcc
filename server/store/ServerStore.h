#pragma once
// What our application server keeps: administrators, categories, tracked
// objects with their last state, routes, device records, the online
// administrators and the views of track data. The request handler reaches it
// only through IServerStore, so another database can stand behind it.

#include "server/store/Accounts.h"
#include "server/store/StoreError.h"
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Rights of an administrator, one bit per flag field of the login reply.
namespace AdminRight {
inline constexpr std::uint32_t RequestHistory = 1u << 0;
inline constexpr std::uint32_t RemoveUser = 1u << 1;
inline constexpr std::uint32_t EditUser = 1u << 2;
inline constexpr std::uint32_t AddUser = 1u << 3;
inline constexpr std::uint32_t AddAdmins = 1u << 4;
inline constexpr std::uint32_t UploadFile = 1u << 5;
inline constexpr std::uint32_t EditEvent = 1u << 6;
inline constexpr std::uint32_t RemoveEvent = 1u << 7;
inline constexpr std::uint32_t EditLogProfile = 1u << 8;
inline constexpr std::uint32_t PrecalcPathbook = 1u << 9;
inline constexpr std::uint32_t EditPhonesSms = 1u << 10;
inline constexpr std::uint32_t HiddenFunctions = 1u << 11;
inline constexpr std::uint32_t OnlyGprsView = 1u << 12;
inline constexpr std::uint32_t EditUserView = 1u << 13;
inline constexpr std::uint32_t SendSms = 1u << 14;
inline constexpr std::uint32_t ViewFacturi = 1u << 15;
inline constexpr std::uint32_t GprsManipulate = 1u << 16;
inline constexpr std::uint32_t UploadGrpFuel = 1u << 17;
inline constexpr std::uint32_t OnlyVisitedObjects = 1u << 18;
inline constexpr std::uint32_t EditFuel = 1u << 19;
}  // namespace AdminRight

// The administrator type of an account's main administrators: they see the
// account's online administrators and save its report properties.
inline constexpr int kAdminTypeMain = 1;

// Accounts are told apart by the objects their administrators see, since
// every object belongs to one account: administrator B is of the account of
// A (A oversees B) when B is A, or when B sees at least one object and A sees
// every object B sees. An account's main administrator sees all of its
// objects and so oversees its other administrators; another account's
// administrators see none of them, and an administrator who sees no object is
// overseen by none but itself.

struct TAdminAccount {
    std::int64_t id = 0;  // 1 is the super-user: the client grants it every right
    QString username;
    TPasswordHash password;
    QString name;
    int type = 4;
    std::uint32_t rights = 0;  // AdminRight bits
    bool limited = false;
    QString limitedText;
    QString departPlace;  // "<route title>|<route object title>"
    QString arrivePlace;
    QString rightsText;   // "|admGRPReport=1|...|"
};

struct TCategory {
    std::int64_t id = 0;
    std::int64_t parentId = 0;  // 0: top level
    QString title;
    int tip = 0;
    QString sendTo;
    QString usersOrder;  // object ids joined by ","
};

// Where an object stands: its category and its profile line, which names the
// category too.
struct TObjectPlace {
    std::int64_t categoryId = 0;
    QString profileLine;
};

// One tracked object with its equipment, profile line and last known state.
struct TTrackedObject {
    std::int64_t id = 0;  // positive
    QString uid;          // device uid, unique
    QString gsm;
    std::int64_t categoryId = 0;
    QString model;
    QString regNumber;
    QString hasGps, hasVoice, hasData, hasSms, hasDisplay, hasMemory, hasGprs;
    int mainType = 0;
    int cbNav = 0;
    int cImg = 0;
    QString profileLine;     // tokens joined by the two characters "\t"
    QString activeServices;  // "id|title|icon|crit" items joined by "::"
    // Last state
    TDateTime cDt = 0;
    int cStatus = 0;  // 1 online, 4 online sending history, else offline
    QString cDriver;
    double cLat = 0, cLon = 0, cDirection = 0, cSpeed = 0;
    TDateTime cOnOffDt = 0;
    QString lastRecord;  // the last device record, parts joined by TAB
    double cbFuel = 0, cbTotalFuel = 0, cbTemperature1 = 0, cbTemperature2 = 0;
    double cbKmmeter = 0, cbTotalEngtime = 0;
    QString ceDrvRemote, ceDrvName, ceDrvPhone;
    double ceTermosensor[4] = {0, 0, 0, 0};
    std::int64_t ceDailyWorkSec = 0, ceLaststartWorkSec = 0;
};

// Rows as the client's tables name their columns, every value already a
// reply text (integers, reals with ".", "yyyy-mm-dd hh:nn:ss").
struct TStoreTable {
    QStringList columns;
    QList<QStringList> rows;
};

// The rows of a store table read one at a time, so a reply of any size is
// never held whole. It reads through the store that made it: the store must
// outlive it and run nothing else until it is gone.
class IStoreRows {
public:
    virtual ~IStoreRows() = default;
    // The column names, known before the first row.
    virtual const QStringList& Columns() const = 0;
    // The next row's values in column order (reply texts, as TStoreTable's);
    // false after the last. Throws TStoreError.
    virtual bool Next(QStringList& values) = 0;
};

// Every row left in `rows`.
TStoreTable ReadAllRows(IStoreRows& rows);

// One device record as an object's tracker sent it.
struct TStoredDeviceRecord {
    TDateTime time = 0;  // whole seconds, local time
    QString text;        // the record's parts joined by TAB
};

// An object's device records of a period read one at a time, in time order
// (records of the same second in the order they were added), so a history of
// any length is never held whole. Each comes as its stored bytes (UTF-8),
// which a history reply passes on unchanged. Like IStoreRows it reads through
// the store that made it.
class IDeviceRecordRows {
public:
    virtual ~IDeviceRecordRows() = default;
    // The next record's time ("yyyy-mm-dd hh:nn:ss") and text; false after
    // the last. Throws TStoreError.
    virtual bool Next(QByteArray& time, QByteArray& text) = 0;
};

// One route object of a route: its id (the client's pnt_id), its class as
// the route list names it ("PNT", "TUserRegionMapObject", ...) and its data.
struct TRouteItem {
    std::int64_t id = 0;
    QString className;
    QString data;
};

// A route with its speed band and its objects. The report mode tells which
// crossings the client reports: 0 entering, 1 leaving, 2 both.
struct TRoute {
    std::int64_t id = 0;
    QString title;
    int reportMode = 2;
    double speedMin = 0, speedMax = 200;  // km/h
    int speedAlert = 0;                   // 1: report speeds outside the band
    QList<TRouteItem> items;              // by id
};

// The GPRS reporting profile of a VT310 tracker (an object of main_type 100)
// as the server keeps it, in the units the tracker takes; an object without a
// stored profile has these factory settings.
struct TTrackerProfile {
    int stack_size = 0;     // minutes asleep between reports; 0 never sleeps
    int gprs_time = 3;      // report interval, tens of seconds
    int gprs_stat = 30;     // degrees of course change that send a report
    int gprs_confirm = 10;  // minutes between heart beats
    int gprs_timeout = 30;  // minutes without the server before the tracker reconnects

    bool operator==(const TTrackerProfile&) const = default;
};

// One value of the tracker profile.
enum class TTrackerProfileField { StackSize, GprsTime, GprsStat, GprsConfirm, GprsTimeout };
// Its column in the stores, which is also its name in the client's requests.
const char* TrackerProfileColumn(TTrackerProfileField field);
int& TrackerProfileValue(TTrackerProfile& profile, TTrackerProfileField field);

// A command waiting for a tracker. Nothing delivers it in this edition: the
// outbox only keeps what was accepted.
struct TQueuedCommand {
    std::int64_t id = 0;  // given by the store, in the order of queueing
    std::int64_t objectId = 0;
    std::int64_t adminId = 0;
    QString channel;   // "gprs" or "sms"
    QString command;   // the tracker's command text ("report_time", "setapn", ...)
    QString argument;  // its value, empty for none
    TDateTime queued = 0;

    bool operator==(const TQueuedCommand&) const = default;
};

// A point object of a route on the weekly schedule: the days it is to be
// visited, seven "1"/"0" characters, Monday first.
struct TScheduledItem {
    std::int64_t routeId = 0;
    std::int64_t itemId = 0;
    QString days;

    bool operator==(const TScheduledItem&) const = default;
};

// An object's custom field: a name and its text, kept per document type.
using TObjectField = QPair<QString, QString>;

// How a store treats its database when it opens it.
enum class TStoreOpening {
    // At start: an empty database gets the tables; one of another layout or
    // program is refused before anything is written to it.
    CreateIfEmpty,
    // A further connection once the start has passed: the tables must be there.
    Existing,
};

class IServerStore {
public:
    virtual ~IServerStore() = default;

    virtual std::optional<TAdminAccount> FindAdmin(const QString& username) = 0;
    // Adds the account, or updates the one of the same user name (keeping its
    // id). A new account takes `account.id` when it is positive. False, with
    // `error` set, for a user name IsValidUsername refuses.
    virtual bool SaveAdmin(TAdminAccount& account, QString* error = nullptr) = 0;

    // The objects the administrator may see, ordered by model.
    virtual std::unique_ptr<IStoreRows> ObjectRows(std::int64_t adminId) = 0;
    // The categories holding objects the administrator may see, with their
    // ancestors, ordered by parent and title; users_order lists only objects
    // the administrator may see.
    virtual std::unique_ptr<IStoreRows> CategoryRows(std::int64_t adminId) = 0;
    // Online administrators by position: id, username, full_name, new, online,
    // app_name, app_ver, "", last_action, "". The main type sees the
    // administrators of its account, the others only themselves (the
    // administrators it oversees, above).
    virtual std::unique_ptr<IStoreRows> OnlineAdminRows(const TAdminAccount& viewer, TDateTime now) = 0;
    virtual void RecordActivity(std::int64_t adminId, const QString& app, const QString& version,
                                const QString& action, TDateTime now) = 0;
    // As RecordActivity, but a lock another session holds on what it writes is
    // never waited for: TStoreLocked at once.
    virtual void RecordActivityNoWait(std::int64_t adminId, const QString& app, const QString& version,
                                      const QString& action, TDateTime now) = 0;

    // The same rows, all at once.
    TStoreTable ObjectsOf(std::int64_t adminId) { return ReadAllRows(*ObjectRows(adminId)); }
    TStoreTable CategoriesOf(std::int64_t adminId) { return ReadAllRows(*CategoryRows(adminId)); }
    TStoreTable OnlineAdmins(const TAdminAccount& viewer, TDateTime now)
    {
        return ReadAllRows(*OnlineAdminRows(viewer, now));
    }

    // False, with `error` set, for a category that would be its own ancestor.
    virtual bool SaveCategory(const TCategory& category, QString* error = nullptr) = 0;
    virtual void SaveObject(const TTrackedObject& object) = 0;
    virtual void SetAdminObjects(std::int64_t adminId, const QList<std::int64_t>& objectIds) = 0;
    // Removes objects and all that hangs on them (state, links, records).
    virtual void RemoveObjects(const QList<std::int64_t>& objectIds) = 0;
    // Runs the work as one transaction: all of it is kept, or none.
    virtual void InTransaction(const std::function<void()>& work) = 0;
    // False once the store's connection is known to be lost, or is left
    // inside a transaction: the pool then lets the store go. Looks without
    // waiting at what the database sent meanwhile (a database that shut down
    // has said so and closed the connection).
    virtual bool Usable() { return true; }

    // The object's profile line when the administrator may see the object.
    virtual std::optional<QString> VisibleObjectProfile(std::int64_t adminId, std::int64_t objectId) = 0;
    // Adds records to the object's, in their order (a transaction around many
    // calls is the caller's choice).
    virtual void AddDeviceRecords(std::int64_t objectId, const QList<TStoredDeviceRecord>& records) = 0;
    virtual void RemoveDeviceRecords(std::int64_t objectId) = 0;
    // The object's records from `from` to `to`, both included.
    virtual std::unique_ptr<IDeviceRecordRows> DeviceRecordRows(std::int64_t objectId, TDateTime from,
                                                                TDateTime to) = 0;

    // Adds the route, or replaces the one of the same id with its items.
    virtual void SaveRoute(const TRoute& route) = 0;
    // The objects the route applies to, replacing the ones before.
    virtual void SetRouteObjects(std::int64_t routeId, const QList<std::int64_t>& objectIds) = 0;
    // The routes of the object by id, each with its items.
    virtual QList<TRoute> RoutesOf(std::int64_t objectId) = 0;
    // Notes that the administrator looked at the object's track data; the
    // object's views past the latest kMaxTrackViewsPerObject go.
    virtual void RecordTrackView(std::int64_t adminId, std::int64_t objectId, TDateTime now) = 0;

    // Keeps a report's printing properties under its name for the
    // administrators the saving one oversees, replacing what it kept under
    // that name (which keeps its id); a new one gets the next id.
    virtual void SaveReportProperties(std::int64_t adminId, const QString& reportName,
                                      const QString& properties) = 0;
    // The report properties of the administrator's account by id: id,
    // report_name, report_properties. Of the properties kept under one name
    // by administrators who oversee it, those of the one who sees the fewest
    // objects (its account's main administrator before the service's own);
    // then the properties an earlier server kept for every administrator, under
    // the names its account keeps none of.
    virtual std::unique_ptr<IStoreRows> ReportPropertyRows(std::int64_t adminId) = 0;
    TStoreTable ReportProperties(std::int64_t adminId) { return ReadAllRows(*ReportPropertyRows(adminId)); }

    // The object with its profile line and last state when the administrator
    // may see it.
    virtual std::optional<TTrackedObject> VisibleObject(std::int64_t adminId, std::int64_t objectId) = 0;
    // The id of the object of that device uid when the administrator may see it.
    virtual std::optional<std::int64_t> VisibleObjectIdByUid(std::int64_t adminId, const QString& uid) = 0;
    // The object's latest `limit` records, the latest first (records of the
    // same second in the reverse order they were added).
    virtual std::unique_ptr<IDeviceRecordRows> LatestDeviceRecordRows(std::int64_t objectId, int limit) = 0;

    virtual std::optional<TCategory> FindCategory(std::int64_t categoryId) = 0;
    // Sets the object's category and its profile line (which names the
    // category too); the categories' users_order is the caller's.
    virtual void SetObjectCategory(std::int64_t objectId, std::int64_t categoryId, const QString& profileLine) = 0;
    // Whether the category is one of the administrator's account: it, or a
    // category below it, holds an object the administrator sees (as the
    // categories listed to the administrator).
    virtual bool IsAccountCategory(std::int64_t adminId, std::int64_t categoryId) = 0;
    // Inside InTransaction: the object's category and profile line as they
    // are now, its row locked until the transaction ends; none when there is
    // no such object.
    virtual std::optional<TObjectPlace> LockObjectPlace(std::int64_t objectId) = 0;
    // Inside InTransaction: the category as it is now, its row locked until
    // the transaction ends. Whoever locks two takes them in the order of their ids.
    virtual std::optional<TCategory> LockCategory(std::int64_t categoryId) = 0;
    virtual void SetCategoryOrder(std::int64_t categoryId, const QString& usersOrder) = 0;

    // The tracker profile kept for the object, none when it was never saved.
    virtual std::optional<TTrackerProfile> StoredTrackerProfile(std::int64_t objectId) = 0;
    virtual void SaveTrackerProfile(std::int64_t objectId, const TTrackerProfile& profile) = 0;
    // Sets one value of the object's tracker profile and keeps the others as
    // they are stored (the factory settings when none was saved), in one
    // statement: writers of different values at once never undo each other.
    virtual void SetTrackerProfileValue(std::int64_t objectId, TTrackerProfileField field, int value) = 0;

    // Adds the command to the outbox (its id as given is ignored: the store
    // numbers it, `queued` is kept); the object's commands past the latest
    // kMaxQueuedCommandsPerObject go.
    virtual void QueueCommand(const TQueuedCommand& command) = 0;
    // The object's queued commands in the order they were queued.
    virtual QList<TQueuedCommand> QueuedCommands(std::int64_t objectId) = 0;

    // Saves the fields under the object and document type, replacing the
    // values of the names given and keeping the others: all of them or, when
    // it fails or the server stops on the way, none.
    virtual void SaveObjectFields(std::int64_t objectId, std::int64_t doctype, const QList<TObjectField>& fields) = 0;
    // The object's fields of the document type, by name.
    virtual QList<TObjectField> ObjectFields(std::int64_t objectId, std::int64_t doctype) = 0;

    // Puts the route item on the weekly schedule with its days ("1111100"),
    // replacing its days before; empty days take it off.
    virtual void SetItemSchedule(std::int64_t itemId, const QString& days) = 0;
    // The scheduled items of the object's routes, by route and item.
    virtual QList<TScheduledItem> ScheduleOf(std::int64_t objectId) = 0;
};

// The categories an administrator sees, shared by the stores: a category is
// shown when it or one of its descendants holds a visible object, and its
// users_order keeps only the visible objects. Holds ids only, never a row.
class TCategoryVisibility {
public:
    void AddVisibleObject(std::int64_t objectId, std::int64_t categoryId);
    // Every stored category with its parent, for the walk up to the top.
    void AddCategory(std::int64_t id, std::int64_t parentId);
    // Once every object and category is in.
    void Finish();
    // The reply row of a stored one (id, parent, title, tip, send_to,
    // users_order as stored), or false when it is not shown.
    bool VisibleRow(const QStringList& stored, QStringList& row) const;
    static const QStringList& Columns();

private:
    QSet<std::int64_t> visibleObjects_;
    QSet<std::int64_t> objectCategories_;
    QHash<std::int64_t, std::int64_t> parentOf_;
    QSet<std::int64_t> shown_;
};

// The visible categories among `all` (every category, in reply order).
std::unique_ptr<IStoreRows> VisibleCategoryRows(std::unique_ptr<IStoreRows> all,
                                                TCategoryVisibility visibility);

// The object of a row of the statement visibleObject (StoreStatements.h), its
// values as reply texts (NULL as "").
TTrackedObject ObjectFromRow(const QStringList& values);

// An administrator counts as online this long after the last request.
inline constexpr int kOnlineWindowSeconds = 300;

// The commands the outbox keeps per object, the latest: nothing delivers
// them in this edition, and a tracker takes its settings from the latest
// command of a kind anyway. A client that keeps sending cannot grow the table.
inline constexpr int kMaxQueuedCommandsPerObject = 100;
// The views of an object's track data kept, the latest: the trip report notes
// one each time it opens, and nothing reads more than the recent ones.
inline constexpr int kMaxTrackViewsPerObject = 100;
