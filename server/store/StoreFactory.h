#pragma once
// Which store a --db value names, and opening it: a postgresql:// or
// postgres:// connection URI is a PostgreSQL database, anything else the path
// of an SQLite file.

#include "server/store/ServerStore.h"

#include <QString>
#include <memory>

bool IsPostgresUri(const QString& database);

// One connection to the store `database` names. Throws TStoreError.
std::unique_ptr<IServerStore> OpenServerStore(const QString& database, TStoreOpening opening);
