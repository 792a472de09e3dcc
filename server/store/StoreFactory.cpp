/*
 * Opens one store connection, choosing the backend from the prefix of the --db value alone.
 */
#include "server/store/StoreFactory.h"

#include "server/store/PgServerStore.h"
#include "server/store/SqliteServerStore.h"

bool IsPostgresUri(const QString& database)
{
    return database.startsWith(QLatin1String("postgresql://")) || database.startsWith(QLatin1String("postgres://"));
}

std::unique_ptr<IServerStore> OpenServerStore(const QString& database, TStoreOpening opening)
{
    if (IsPostgresUri(database))
        return std::make_unique<TPgServerStore>(database, opening);
    return std::make_unique<TSqliteServerStore>(database, opening);
}
