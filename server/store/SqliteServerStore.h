#pragma once
// The server's store in one SQLite file (WAL mode, so readers do not wait for
// the writer). One object per connection: give each worker thread its own.
// Our files carry kSqliteApplicationId and the layout in user_version; a file
// of an earlier server of ours has no application id and layout 1.

#include "server/store/ServerStore.h"
#include "server/store/SqliteDb.h"

#include <memory>

// "HVTN": what marks an SQLite file as this server's.
inline constexpr std::int32_t kSqliteApplicationId = 0x4856544E;

class TSqliteServerStore : public IServerStore {
public:
    // Opens the file (see TStoreOpening). Throws TStoreError when it cannot
    // be opened, is no SQLite database, belongs to another program, holds
    // tables of another layout or was written by a newer server; nothing is
    // written to such a file.
    explicit TSqliteServerStore(const QString& path, TStoreOpening opening = TStoreOpening::CreateIfEmpty);

    std::optional<TAdminAccount> FindAdmin(const QString& username) override;
    bool SaveAdmin(TAdminAccount& account, QString* error = nullptr) override;
    std::unique_ptr<IStoreRows> ObjectRows(std::int64_t adminId) override;
    std::unique_ptr<IStoreRows> CategoryRows(std::int64_t adminId) override;
    std::unique_ptr<IStoreRows> OnlineAdminRows(const TAdminAccount& viewer, TDateTime now) override;
    void RecordActivity(std::int64_t adminId, const QString& app, const QString& version,
                        const QString& action, TDateTime now) override;
    void RecordActivityNoWait(std::int64_t adminId, const QString& app, const QString& version,
                              const QString& action, TDateTime now) override;
    bool SaveCategory(const TCategory& category, QString* error = nullptr) override;
    void SaveObject(const TTrackedObject& object) override;
    void SetAdminObjects(std::int64_t adminId, const QList<std::int64_t>& objectIds) override;
    void RemoveObjects(const QList<std::int64_t>& objectIds) override;
    void InTransaction(const std::function<void()>& work) override;
    std::optional<QString> VisibleObjectProfile(std::int64_t adminId, std::int64_t objectId) override;
    void AddDeviceRecords(std::int64_t objectId, const QList<TStoredDeviceRecord>& records) override;
    void RemoveDeviceRecords(std::int64_t objectId) override;
    std::unique_ptr<IDeviceRecordRows> DeviceRecordRows(std::int64_t objectId, TDateTime from,
                                                        TDateTime to) override;
    void SaveRoute(const TRoute& route) override;
    void SetRouteObjects(std::int64_t routeId, const QList<std::int64_t>& objectIds) override;
    QList<TRoute> RoutesOf(std::int64_t objectId) override;
    void RecordTrackView(std::int64_t adminId, std::int64_t objectId, TDateTime now) override;
    void SaveReportProperties(std::int64_t adminId, const QString& reportName, const QString& properties) override;
    std::unique_ptr<IStoreRows> ReportPropertyRows(std::int64_t adminId) override;
    std::optional<TTrackedObject> VisibleObject(std::int64_t adminId, std::int64_t objectId) override;
    std::optional<std::int64_t> VisibleObjectIdByUid(std::int64_t adminId, const QString& uid) override;
    std::unique_ptr<IDeviceRecordRows> LatestDeviceRecordRows(std::int64_t objectId, int limit) override;
    std::optional<TCategory> FindCategory(std::int64_t categoryId) override;
    void SetObjectCategory(std::int64_t objectId, std::int64_t categoryId, const QString& profileLine) override;
    bool IsAccountCategory(std::int64_t adminId, std::int64_t categoryId) override;
    std::optional<TObjectPlace> LockObjectPlace(std::int64_t objectId) override;
    std::optional<TCategory> LockCategory(std::int64_t categoryId) override;
    void SetCategoryOrder(std::int64_t categoryId, const QString& usersOrder) override;
    std::optional<TTrackerProfile> StoredTrackerProfile(std::int64_t objectId) override;
    void SaveTrackerProfile(std::int64_t objectId, const TTrackerProfile& profile) override;
    void SetTrackerProfileValue(std::int64_t objectId, TTrackerProfileField field, int value) override;
    void QueueCommand(const TQueuedCommand& command) override;
    QList<TQueuedCommand> QueuedCommands(std::int64_t objectId) override;
    void SaveObjectFields(std::int64_t objectId, std::int64_t doctype, const QList<TObjectField>& fields) override;
    QList<TObjectField> ObjectFields(std::int64_t objectId, std::int64_t doctype) override;
    void SetItemSchedule(std::int64_t itemId, const QString& days) override;
    QList<TScheduledItem> ScheduleOf(std::int64_t objectId) override;

private:
    void Open(TStoreOpening opening);
    // Runs the work in a transaction of its own, or in the caller's.
    void Atomically(const std::function<void()>& work);
    // The statement in `slot`, prepared at its first use and kept for the
    // connection: seeding a large fleet saves thousands of objects in a row.
    TSqliteStatement& Kept(std::unique_ptr<TSqliteStatement>& slot, const std::string& sql);
    // The category that `sql` selects by id (?1), its columns as FindCategory's.
    std::optional<TCategory> CategoryRow(std::int64_t categoryId, const std::string& sql);

    TSqliteDb db_;
    // Finalized before the connection closes (declared after it).
    std::unique_ptr<TSqliteStatement> saveObject_;
    std::unique_ptr<TSqliteStatement> saveObjectState_;
    std::unique_ptr<TSqliteStatement> addRecord_;
};
