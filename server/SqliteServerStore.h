#pragma once
// The server's store in one SQLite file (WAL mode, so readers do not wait for
// the writer). One object per connection: give each worker thread its own.

#include "server/ServerStore.h"
#include "server/SqliteDb.h"

#include <memory>

class TSqliteServerStore : public IServerStore {
public:
    // Opens the file and creates or upgrades its tables. Throws TStoreError
    // when the file cannot be opened or was written by a newer server.
    explicit TSqliteServerStore(const QString& path);

    std::optional<TAdminAccount> FindAdmin(const QString& username) override;
    bool SaveAdmin(TAdminAccount& account, QString* error = nullptr) override;
    TStoreTable ObjectsOf(std::int64_t adminId) override;
    TStoreTable CategoriesOf(std::int64_t adminId) override;
    TStoreTable OnlineAdmins(const TAdminAccount& viewer, TDateTime now) override;
    void RecordActivity(std::int64_t adminId, const QString& app, const QString& version,
                        const QString& action, TDateTime now) override;
    bool SaveCategory(const TCategory& category, QString* error = nullptr) override;
    void SaveObject(const TTrackedObject& object) override;
    void SetAdminObjects(std::int64_t adminId, const QList<std::int64_t>& objectIds) override;
    void RemoveObjects(const QList<std::int64_t>& objectIds) override;
    void InTransaction(const std::function<void()>& work) override;

private:
    void CreateSchema();
    // The statement in `slot`, prepared at its first use and kept for the
    // connection: seeding a large fleet saves thousands of objects in a row.
    TSqliteStatement& Kept(std::unique_ptr<TSqliteStatement>& slot, const char* sql);

    TSqliteDb db_;
    // Finalized before the connection closes (declared after it).
    std::unique_ptr<TSqliteStatement> saveObject_;
    std::unique_ptr<TSqliteStatement> saveObjectState_;
};
