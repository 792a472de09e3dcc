#pragma once
// A thin owner of libpq's handles: one connection with the statements it has
// prepared, results, rows streamed one at a time and transactions. Failures
// throw TStoreError with libpq's message; the password of the connection URI
// never appears in one.
//
// Results come in libpq's binary format, so numbers reach the reply exactly
// as stored (a real is never rounded through a text of PostgreSQL's own).

#include "server/store/ServerStore.h"
#include "server/store/StoreError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

// The URI with its password (in the user part or a password= parameter)
// replaced by "***".
QString RedactedPgUri(const QString& uri);

// The parameters of one statement, $1 first, each sent as text.
class TPgParams {
public:
    TPgParams& Add(std::int64_t value);
    TPgParams& Add(int value) { return Add(static_cast<std::int64_t>(value)); }
    TPgParams& Add(double value);
    TPgParams& Add(const QString& value);
    // An array of bigint, for "= ANY($n::bigint[])".
    TPgParams& Add(const QList<std::int64_t>& values);
    // An array of text, for "unnest($n::text[])".
    TPgParams& Add(const QStringList& values);
    TPgParams& AddNull();

    int Count() const { return static_cast<int>(values_.size()); }
    // Pointers into the values, NULL for a NULL; valid while this lives.
    std::vector<const char*> Pointers() const;

private:
    std::vector<QByteArray> values_;
    std::vector<bool> null_;
};

// The rows of a statement that has run, read by row and column from 0.
class TPgResult {
public:
    explicit TPgResult(pg_result* result) : result_(result) {}
    ~TPgResult();
    TPgResult(TPgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    TPgResult(const TPgResult&) = delete;
    TPgResult& operator=(const TPgResult&) = delete;
    TPgResult& operator=(TPgResult&&) = delete;

    pg_result* Handle() const { return result_; }
    int RowCount() const;
    int ColumnCount() const;
    QString ColumnName(int column) const;
    bool IsNull(int row, int column) const;
    // A column of an integer type (or Boolean).
    std::int64_t Integer(int row, int column) const;
    // A column of a real or integer type.
    double Real(int row, int column) const;
    // A column of a text type.
    QString Text(int row, int column) const;
    // A column's bytes as the result holds them (UTF-8 for a text type).
    QByteArrayView Bytes(int row, int column) const;
    // The value as a reply writes it (as TStoreTable's values): integers in
    // decimal, reals with ".", texts as they are, NULL as "".
    QString ReplyText(int row, int column) const;

private:
    pg_result* result_;
};

class TPgConnection {
public:
    // Connects with the URI (client encoding UTF-8). Throws TStoreError.
    explicit TPgConnection(const QString& uri);
    ~TPgConnection();
    TPgConnection(const TPgConnection&) = delete;
    TPgConnection& operator=(const TPgConnection&) = delete;

    // Runs one or more statements that take no parameters.
    void Exec(const std::string& sql);
    // Runs a statement, prepared on this connection at its first use.
    TPgResult Run(const char* sql, const TPgParams& params = {});
    // The statement's rows one at a time (libpq's single-row mode): only the
    // row being read is held. Nothing else runs on the connection until the
    // rows are gone; rows left unread are cancelled then.
    std::unique_ptr<IStoreRows> Rows(const char* sql, const TPgParams& params = {});

    // False once the connection is lost, is busy or inside a transaction, or
    // the server sent something while it was idle (as a server does when it
    // ends the session), so a database that restarted is noticed before the
    // next statement. Looks without waiting.
    bool Usable();

    // Message texts with the URI's password taken out.
    std::string Hidden(const std::string& text) const;

private:
    friend class TPgRowStream;
    // The name of the statement prepared for `sql`.
    const std::string& Prepared(const char* sql);
    void CheckIdle() const;
    // Throws TStoreLocked for a lock the statement gave up waiting for.
    [[noreturn]] void Fail(const std::string& what, const char* message, const pg_result* result = nullptr) const;

    pg_conn* conn_ = nullptr;
    std::vector<std::string> secrets_;  // the password as written in the URI and decoded
    std::unordered_map<std::string, std::string> prepared_;
    bool streaming_ = false;
};

// A statement's rows one at a time (libpq's single-row mode): only the row
// being read is held. Nothing else runs on the connection until the stream is
// gone; rows left unread are cancelled then. Throws TStoreError.
class TPgRowStream {
public:
    TPgRowStream(TPgConnection& db, const char* sql, const TPgParams& params = {});
    ~TPgRowStream();
    TPgRowStream(const TPgRowStream&) = delete;
    TPgRowStream& operator=(const TPgRowStream&) = delete;

    const QStringList& Columns() const { return columns_; }
    // The next row (row 0 of the result), valid until the next call; null
    // after the last.
    const TPgResult* Next();

private:
    // The next result into pending_; throws for a failure.
    void Fetch();
    // Reads what is left of the statement's results, cancelling it first when
    // rows are still coming, so the connection is ready for the next one.
    void Finish(bool cancel);

    TPgConnection& db_;
    QStringList columns_;
    pg_result* pending_ = nullptr;
    std::optional<TPgResult> row_;
    bool done_ = false;
};

// BEGIN now, ROLLBACK in the destructor unless Commit ran. `settings`, SET
// LOCAL statements, go with the BEGIN and hold until the transaction ends.
class TPgTransaction {
public:
    explicit TPgTransaction(TPgConnection& db, const std::string& settings = {});
    ~TPgTransaction();
    TPgTransaction(const TPgTransaction&) = delete;
    TPgTransaction& operator=(const TPgTransaction&) = delete;
    void Commit();

private:
    TPgConnection& db_;
    bool open_ = true;
};
