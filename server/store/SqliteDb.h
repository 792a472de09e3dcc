#pragma once
// A thin owner of SQLite's C handles: a database connection, prepared
// statements and transactions, each closed by its destructor. Failures throw
// TStoreError, which the request handler turns into a server failure reply.

#include "server/store/StoreError.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

class TSqliteDb {
public:
    // Opens the file with a busy timeout and nothing else set, so a caller can
    // look at a file before anything is written to it. `create` makes a
    // missing file, empty and readable by its owner only (the database holds
    // password hashes; SQLite gives its -wal and -shm files the same mode).
    explicit TSqliteDb(const QString& path, bool create = true);
    ~TSqliteDb();
    TSqliteDb(const TSqliteDb&) = delete;
    TSqliteDb& operator=(const TSqliteDb&) = delete;

    // Runs one or more statements that take no parameters.
    void Exec(const char* sql);
    sqlite3* Handle() const { return db_; }
    // Whether a transaction is open on the connection.
    bool InTransaction() const;
    const QString& Path() const { return path_; }

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

class TSqliteStatement {
public:
    TSqliteStatement(TSqliteDb& db, const char* sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Parameters count from 1, as in SQL.
    TSqliteStatement& Bind(int index, std::int64_t value);
    TSqliteStatement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    TSqliteStatement& Bind(int index, double value);
    TSqliteStatement& Bind(int index, const QString& value);
    TSqliteStatement& BindNull(int index);

    // True when a row is ready, false when the statement has run to its end.
    // A failure resets the statement before it throws.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    // Ready to run again with new parameters.
    void Reset();

    // Columns count from 0.
    int ColumnCount() const;
    QString ColumnName(int column) const;
    bool IsNull(int column) const;
    bool IsInteger(int column) const;
    bool IsReal(int column) const;
    std::int64_t Integer(int column) const;
    double Real(int column) const;
    QString Text(int column) const;
    // A text column's UTF-8 bytes, valid until the statement steps again.
    QByteArrayView Utf8(int column) const;

private:
    TSqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// While it lives, a lock another connection holds fails the connection's
// statements at once ("database is locked") instead of being waited for.
class TSqliteNoWait {
public:
    explicit TSqliteNoWait(TSqliteDb& db);
    ~TSqliteNoWait();
    TSqliteNoWait(const TSqliteNoWait&) = delete;
    TSqliteNoWait& operator=(const TSqliteNoWait&) = delete;

private:
    TSqliteDb& db_;
};

// BEGIN IMMEDIATE now, ROLLBACK in the destructor unless Commit ran. Every
// statement of the connection still running is reset first: with a read
// open, SQLite answers a lock held by another connection at once with
// "database is locked" instead of waiting for it.
class TSqliteTransaction {
public:
    explicit TSqliteTransaction(TSqliteDb& db);
    ~TSqliteTransaction();
    TSqliteTransaction(const TSqliteTransaction&) = delete;
    TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;
    void Commit();

private:
    TSqliteDb& db_;
    bool open_ = true;
};
