/*
 * Wraps the SQLite C library for the server's store. TSqliteDb owns one connection, and
 * TSqliteStatement prepares, binds and steps statements on it. TSqliteNoWait turns off the lock
 * wait while it lives, and TSqliteTransaction holds a write transaction that is rolled back unless
 * committed. Failures are thrown as TStoreError, and a busy or locked database during a step as
 * TStoreLocked, so callers can tell a lock apart. Statements, waiters and transactions keep the
 * TSqliteDb by reference, so it must outlive them.
 */
#include "server/store/SqliteDb.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The database and its -wal and -shm files: the owner's only.
constexpr mode_t kDatabaseFileMode = 0600;

// How long a writer waits for another connection's lock before it fails.
constexpr int kBusyTimeoutMs = 5000;

// Takes the text of the connection's last error; a null handle is reported as out of memory.
[[noreturn]] void Fail(sqlite3* db, const char* what)
{
    throw TStoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

TSqliteDb::TSqliteDb(const QString& path, bool create) : path_(path)
{
    const QByteArray file = path.toUtf8();
    // O_EXCL leaves an existing file untouched. If the open fails, the error is left to
    // sqlite3_open_v2, which, lacking SQLITE_OPEN_CREATE, refuses a missing file.
    if (create) {
        // Made here rather than by SQLite, which would give it mode 0644.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kDatabaseFileMode);
        if (fd >= 0)
            ::close(fd);
    }
    // NOMUTEX: SQLite does not serialize this connection, so only one thread may use it at a time.
    const int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // SQLite may hand back a handle even when opening fails, so it is closed here before the
    // throw.
    if (rc != SQLITE_OK) {
        const std::string message = "cannot open database " + file.toStdString() + ": " +
                                    (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw TStoreError(message);
    }
    // A writer waits up to 5 seconds for another connection's lock before the step fails as busy.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

TSqliteDb::~TSqliteDb()
{
    sqlite3_close(db_);
}

void TSqliteDb::Exec(const char* sql)
{
    char* message = nullptr;
    // The error text from sqlite3_exec is preferred and must be freed with sqlite3_free; without
    // one, the connection's last error is used.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw TStoreError("SQL failed: " + text);
    }
}

bool TSqliteDb::InTransaction() const
{
    // Autocommit is off only between a BEGIN and its COMMIT or ROLLBACK.
    return sqlite3_get_autocommit(db_) == 0;
}

TSqliteStatement::TSqliteStatement(TSqliteDb& db, const char* sql) : db_(db)
{
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
        Fail(db.Handle(), "cannot prepare statement");
}

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(stmt_);
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        Fail(db_.Handle(), "cannot bind");
    return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, double value)
{
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK)
        Fail(db_.Handle(), "cannot bind");
    return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone when Bind returns.
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(db_.Handle(), "cannot bind");
    return *this;
}

TSqliteStatement& TSqliteStatement::BindNull(int index)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        Fail(db_.Handle(), "cannot bind");
    return *this;
}

bool TSqliteStatement::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const std::string message = std::string("statement failed: ") + sqlite3_errmsg(db_.Handle());
    sqlite3_reset(stmt_);
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT (517) & 0xFF is
    // 5, SQLITE_BUSY. The statement was reset first, so it can be run again.
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
        throw TStoreLocked(message);
    throw TStoreError(message);
}

void TSqliteStatement::Run()
{
    while (Step()) {
    }
    // Clears the bindings too, so a reused statement never carries an old parameter.
    Reset();
}

void TSqliteStatement::Reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int TSqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString TSqliteStatement::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

bool TSqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool TSqliteStatement::IsInteger(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}

bool TSqliteStatement::IsReal(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_FLOAT;
}

std::int64_t TSqliteStatement::Integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double TSqliteStatement::Real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

QString TSqliteStatement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)) : QString();
}

QByteArrayView TSqliteStatement::Utf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The view points into SQLite's memory and is valid only until the next step, reset or
    // conversion of that column.
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

TSqliteNoWait::TSqliteNoWait(TSqliteDb& db) : db_(db)
{
    // With a zero timeout a held lock fails the step at once. The destructor sets 5000 back, not
    // whatever was set before.
    sqlite3_busy_timeout(db_.Handle(), 0);
}

TSqliteNoWait::~TSqliteNoWait()
{
    sqlite3_busy_timeout(db_.Handle(), kBusyTimeoutMs);
}

TSqliteTransaction::TSqliteTransaction(TSqliteDb& db) : db_(db)
{
    // Every statement still part way through its rows is reset, so no read begun earlier stays
    // open inside the transaction; such a reader loses its place. BEGIN IMMEDIATE then takes the
    // write lock at once.
    for (sqlite3_stmt* st = sqlite3_next_stmt(db_.Handle(), nullptr); st; st = sqlite3_next_stmt(db_.Handle(), st))
        if (sqlite3_stmt_busy(st))
            sqlite3_reset(st);
    db_.Exec("BEGIN IMMEDIATE");
}

TSqliteTransaction::~TSqliteTransaction()
{
    // Without Commit, as when the work threw, the transaction is undone here; the catch keeps the
    // destructor from throwing.
    if (open_) {
        try {
            db_.Exec("ROLLBACK");
        } catch (const TStoreError&) {
            // Nothing more to undo: the connection has already ended the transaction.
        }
    }
}

void TSqliteTransaction::Commit()
{
    db_.Exec("COMMIT");
    // Cleared only after COMMIT succeeds: a failed COMMIT still leaves the rollback to the
    // destructor.
    open_ = false;
}
