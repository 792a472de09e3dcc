#pragma once
// The server's store in a PostgreSQL database, for accounts that outgrow one
// machine: several server processes can serve the same database. One object
// per connection, as the SQLite store: each worker thread borrows its own.
//
// The tables are those of the SQLite store, with the same columns and keys,
// in the connection's current schema (the first of its search_path), and the
// one-row table store_layout names the program and the layout. Date-times are
// texts "yyyy-mm-dd hh:nn:ss" (collation "C"), as in the SQLite file.
//
// device_records is partitioned by month on its time: a partition for each
// month, made at start for the current and the next month, and a default one
// for records of any other month. A month's records that went to the default
// partition move into their own partition when it is made at a later start.
// Its key (object_id, ts, seq) is the index by object and time.

#include "server/store/PgDb.h"
#include "server/store/ServerStore.h"

class TPgServerStore : public IServerStore {
public:
    // Connects with a postgresql:// or postgres:// URI (see TStoreOpening).
    // Throws TStoreError when it cannot connect, when the schema holds
    // tables of another layout or program, or was written by a newer
    // server; nothing is written to such a database.
    TPgServerStore(const QString& uri, TStoreOpening opening = TStoreOpening::CreateIfEmpty);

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
    bool Usable() override;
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

    // The monthly partition of device records for the month of `when`, made
    // (with the records the default partition holds for it) unless it is there.
    void EnsureRecordPartition(TDateTime when);

private:
    void Open(TStoreOpening opening);
    // The category that `sql` selects by id ($1), its columns as FindCategory's.
    std::optional<TCategory> CategoryRow(std::int64_t categoryId, const std::string& sql);
    // Runs the work in a transaction of its own, or in the caller's.
    void Atomically(const std::function<void()>& work);

    TPgConnection db_;
    bool inTransaction_ = false;
};
