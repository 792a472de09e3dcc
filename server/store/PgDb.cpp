/*
 * Wraps libpq for the store. TPgParams renders values as text parameters, and TPgConnection
 * prepares each SQL text once and runs it with binary results. TPgResult decodes those binary
 * values by column type oid, TPgRowStream reads rows in single-row mode, and TPgTransaction
 * brackets work in BEGIN and ROLLBACK. The connection's streaming_ flag makes Exec, Run and new
 * streams throw until the stream has drained its statement. Every error passes through Fail, which
 * hides the URI's password and raises TStoreLocked for SQLSTATE 55P03.
 */
#include "server/store/PgDb.h"

#include "core/base/ReplyTable.h"

#include <QUrl>
#include <QtEndian>
#include <libpq-fe.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <poll.h>

namespace {

// Type oids of the columns our statements return (pg_type.dat).
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kNameOid = 19;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kUnknownOid = 705;
constexpr Oid kBpcharOid = 1042;
constexpr Oid kVarcharOid = 1043;

// Results in libpq's binary format.
constexpr int kBinaryResults = 1;

// The error state of a statement that gave up waiting for a lock (lock_timeout).
const char* const kLockNotAvailable = "55P03";

// Percent-decodes the password, so the form libpq uses is hidden too: "p%40ss" becomes "p@ss".
QString Secret(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The password as written in the URI: in "user:password@" or password=.
QStringList PasswordsIn(const QString& uri)
{
    QStringList found;
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const qsizetype start = scheme + 3;
        qsizetype end = uri.size();
        for (const QChar stop : {u'/', u'?'}) {
            const qsizetype at = uri.indexOf(stop, start);
            if (at >= 0 && at < end)
                end = at;
        }
        const qsizetype at = uri.lastIndexOf(u'@', end - 1);
        if (at >= start) {
            const qsizetype colon = uri.indexOf(u':', start);
            if (colon >= 0 && colon < at)
                found.append(uri.mid(colon + 1, at - colon - 1));
        }
    }
    // Each password= item is taken as written, still percent-encoded.
    const qsizetype query = uri.indexOf(u'?');
    if (query >= 0) {
        for (const QString& item : uri.mid(query + 1).split(u'&')) {
            if (item.startsWith(QLatin1String("password=")))
                found.append(item.mid(9));
        }
    }
    // Empty passwords are dropped so none becomes a string to replace.
    found.removeAll(QString());
    return found;
}

std::string Trimmed(const char* message)
{
    std::string text = message ? message : "";
    // Strips libpq's trailing newline and spaces. A null or empty message becomes a fixed text, so
    // errors never end in ": ".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? std::string("no message from the database") : text;
}

template <typename T>
T BigEndian(const char* data)
{
    // Binary-format values arrive in network byte order.
    return qFromBigEndian<T>(data);
}

}  // namespace

QString RedactedPgUri(const QString& uri)
{
    QString out = uri;
    // Only the passwords as written are replaced here, not their decoded forms.
    for (const QString& password : PasswordsIn(uri))
        out.replace(password, QStringLiteral("***"));
    return out;
}

TPgParams& TPgParams::Add(std::int64_t value)
{
    values_.push_back(QByteArray::number(static_cast<qlonglong>(value)));
    null_.push_back(false);
    return *this;
}

TPgParams& TPgParams::Add(double value)
{
    // The shortest text that reads back as the same double.
    char text[64];
    // Without a precision, to_chars gives the shortest round-trip text, for example 0.1 as "0.1".
    // 64 bytes always hold a double.
    const auto written = std::to_chars(text, text + sizeof(text), value);
    values_.emplace_back(text, static_cast<qsizetype>(written.ptr - text));
    null_.push_back(false);
    return *this;
}

TPgParams& TPgParams::Add(const QString& value)
{
    values_.push_back(value.toUtf8());
    null_.push_back(false);
    return *this;
}

TPgParams& TPgParams::Add(const QList<std::int64_t>& values)
{
    // Builds an array literal such as "{1,2,3}"; an empty list gives "{}".
    QByteArray array = "{";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            array += ',';
        array += QByteArray::number(static_cast<qlonglong>(values[i]));
    }
    array += '}';
    values_.push_back(array);
    null_.push_back(false);
    return *this;
}

TPgParams& TPgParams::Add(const QStringList& values)
{
    // Each element quoted, with its backslashes and double quotes escaped.
    QByteArray array = "{";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            array += ',';
        array += '"';
        // Escaping works on UTF-8 bytes: multi-byte sequences never contain '"' or '\\'. For
        // example, a"b is written as "a\"b". Quoting every element keeps texts like NULL or ones
        // with commas as plain strings.
        for (const char c : values[i].toUtf8()) {
            if (c == '"' || c == '\\')
                array += '\\';
            array += c;
        }
        array += '"';
    }
    array += '}';
    values_.push_back(array);
    null_.push_back(false);
    return *this;
}

TPgParams& TPgParams::AddNull()
{
    // The empty placeholder keeps values_ and null_ aligned by index.
    values_.emplace_back();
    null_.push_back(true);
    return *this;
}

std::vector<const char*> TPgParams::Pointers() const
{
    std::vector<const char*> pointers;
    pointers.reserve(values_.size());
    for (size_t i = 0; i < values_.size(); ++i)
        pointers.push_back(null_[i] ? nullptr : values_[i].constData());
    return pointers;
}

TPgResult::~TPgResult()
{
    PQclear(result_);
}

int TPgResult::RowCount() const
{
    return PQntuples(result_);
}

int TPgResult::ColumnCount() const
{
    return PQnfields(result_);
}

QString TPgResult::ColumnName(int column) const
{
    return QString::fromUtf8(PQfname(result_, column));
}

bool TPgResult::IsNull(int row, int column) const
{
    return PQgetisnull(result_, row, column) != 0;
}

std::int64_t TPgResult::Integer(int row, int column) const
{
    // NULL reads as 0, so callers that must tell them apart check IsNull first.
    if (IsNull(row, column))
        return 0;
    const char* data = PQgetvalue(result_, row, column);
    switch (PQftype(result_, column)) {
    case kInt8Oid:
        // The byte width follows the column type: 8, 4 or 2 bytes, and 1 for a Boolean.
        return BigEndian<std::int64_t>(data);
    case kInt4Oid:
        return BigEndian<std::int32_t>(data);
    case kInt2Oid:
        return BigEndian<std::int16_t>(data);
    case kBoolOid:
        return data[0] != 0 ? 1 : 0;
    default:
        throw TStoreError("the database gave column " + ColumnName(column).toStdString() +
                          " a type that is no integer");
    }
}

double TPgResult::Real(int row, int column) const
{
    if (IsNull(row, column))
        return 0;
    const char* data = PQgetvalue(result_, row, column);
    switch (PQftype(result_, column)) {
    case kFloat8Oid:
        // The float8 bits are reassembled as an integer and then bit-cast. A float4 widens to
        // double exactly.
        return std::bit_cast<double>(BigEndian<std::uint64_t>(data));
    case kFloat4Oid:
        return std::bit_cast<float>(BigEndian<std::uint32_t>(data));
    default:
        // Integer columns go through Integer, which throws for any other type.
        return static_cast<double>(Integer(row, column));
    }
}

QByteArrayView TPgResult::Bytes(int row, int column) const
{
    // There is no NULL check: libpq gives an empty value for NULL, so it reads as empty.
    return QByteArrayView(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

QString TPgResult::Text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

QString TPgResult::ReplyText(int row, int column) const
{
    if (IsNull(row, column))
        return QString();
    const char* data = PQgetvalue(result_, row, column);
    switch (PQftype(result_, column)) {
    case kInt8Oid:
    case kInt4Oid:
    case kInt2Oid:
    case kBoolOid:
        return ReplyIntegerText(Integer(row, column));
    case kFloat8Oid:
        return ReplyRealText(std::bit_cast<double>(BigEndian<std::uint64_t>(data)));
    case kFloat4Oid:
        return ReplyRealText(std::bit_cast<float>(BigEndian<std::uint32_t>(data)));
    case kTextOid:
    case kVarcharOid:
    case kBpcharOid:
    case kNameOid:
    case kUnknownOid:
    case kByteaOid:
        // A bytea column arrives binary, so its raw bytes are read as UTF-8.
        return Text(row, column);
    default:
        // Types such as numeric or timestamp end here, with their oid in the message.
        throw TStoreError("the database gave column " + ColumnName(column).toStdString() +
                          " a type the server does not read (oid " +
                          std::to_string(PQftype(result_, column)) + ")");
    }
}

TPgConnection::TPgConnection(const QString& uri)
{
    // Both forms are kept so Hidden masks either one in libpq's messages.
    for (const QString& password : PasswordsIn(uri)) {
        secrets_.push_back(password.toStdString());
        secrets_.push_back(Secret(password).toStdString());
    }
    const QByteArray conninfo = uri.toUtf8();
    // With expand_dbname set, the URI in dbname is parsed as a connection string. The keywords
    // after it take precedence over the same settings in the URI.
    const char* const keywords[] = {"dbname", "client_encoding", "application_name", nullptr};
    const char* const values[] = {conninfo.constData(), "UTF8", "halvetorn-server", nullptr};
    // PQconnectdbParams returns null only when out of memory.
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!conn_)
        throw TStoreError("cannot connect to the database: out of memory");
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = "cannot connect to the database " +
                                    RedactedPgUri(uri).toStdString() + ": " +
                                    Hidden(Trimmed(PQerrorMessage(conn_)));
        // A failed connection still owns memory that PQfinish frees.
        PQfinish(conn_);
        conn_ = nullptr;
        throw TStoreError(message);
    }
    // IF NOT EXISTS and the like speak up on stderr otherwise.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
}

TPgConnection::~TPgConnection()
{
    PQfinish(conn_);
}

std::string TPgConnection::Hidden(const std::string& text) const
{
    std::string out = text;
    for (const std::string& secret : secrets_) {
        if (secret.empty())
            continue;
        // The search resumes after the inserted "***", so a secret such as "*" cannot make it
        // loop.
        for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3))
            out.replace(at, secret.size(), "***");
    }
    return out;
}

bool TPgConnection::Usable()
{
    // A streaming connection, or one inside a transaction, is never offered for reuse.
    if (!conn_ || streaming_ || PQstatus(conn_) != CONNECTION_OK ||
        PQtransactionStatus(conn_) != PQTRANS_IDLE)
        return false;
    // An idle connection has nothing to read: whatever came is the server
    // ending the session (its notice, or the end of the stream) or a message
    // nobody asked for, and the connection is not trusted with a request.
    pollfd socket{PQsocket(conn_), POLLIN, 0};
    // With a timeout of 0 the call returns at once. Anything readable, or an error (-1), gives
    // false.
    return ::poll(&socket, 1, 0) == 0;
}

void TPgConnection::Fail(const std::string& what, const char* message, const pg_result* result) const
{
    // The given message is preferred over the connection's, and the whole text is passed through
    // Hidden.
    const std::string text = Hidden(what + ": " + Trimmed(message ? message : PQerrorMessage(conn_)));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // SQLSTATE is read only when a result is passed, so failures reported without one always throw
    // TStoreError.
    if (state && std::strcmp(state, kLockNotAvailable) == 0)
        throw TStoreLocked(text);
    throw TStoreError(text);
}

void TPgConnection::CheckIdle() const
{
    if (streaming_)
        throw TStoreError("the database connection is still reading the rows of another statement");
}

void TPgConnection::Exec(const std::string& sql)
{
    CheckIdle();
    // PQexec returns the last statement's result. TPgResult clears it on every path, including a
    // throw.
    const TPgResult result(PQexec(conn_, sql.c_str()));
    PGresult* const raw = result.Handle();
    // A null result counts as fatal, and Fail then takes the connection's message.
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail("SQL failed", raw ? PQresultErrorMessage(raw) : nullptr, raw);
}

const std::string& TPgConnection::Prepared(const char* sql)
{
    const auto found = prepared_.find(sql);
    if (found != prepared_.end())
        return found->second;
    // Statements are keyed by SQL text and named s1, s2 and so on. A failed prepare caches
    // nothing, so the same name is tried again later.
    const std::string name = "s" + std::to_string(prepared_.size() + 1);
    const TPgResult result(PQprepare(conn_, name.c_str(), sql, 0, nullptr));
    PGresult* const raw = result.Handle();
    if (!raw || PQresultStatus(raw) != PGRES_COMMAND_OK)
        Fail("cannot prepare statement", raw ? PQresultErrorMessage(raw) : nullptr, raw);
    // unordered_map keeps references to values valid across rehashing.
    return prepared_.emplace(sql, name).first->second;
}

TPgResult TPgConnection::Run(const char* sql, const TPgParams& params)
{
    CheckIdle();
    const std::string& name = Prepared(sql);
    const std::vector<const char*> values = params.Pointers();
    // Null lengths and formats send every parameter as text, while results come back binary.
    TPgResult result(PQexecPrepared(conn_, name.c_str(), params.Count(), values.data(), nullptr,
                                    nullptr, kBinaryResults));
    PGresult* const raw = result.Handle();
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail("statement failed", raw ? PQresultErrorMessage(raw) : nullptr, raw);
    return result;
}

// Rows read one at a time in libpq's single-row mode. The first result is
// fetched at once, so the columns are known and a failing statement throws
// before any row is used.
TPgRowStream::TPgRowStream(TPgConnection& db, const char* sql, const TPgParams& params) : db_(db)
{
    db_.CheckIdle();
    const std::string& name = db_.Prepared(sql);
    const std::vector<const char*> values = params.Pointers();
    // streaming_ is set only after a successful send, so this failure needs no Finish.
    if (!PQsendQueryPrepared(db_.conn_, name.c_str(), params.Count(), values.data(), nullptr, nullptr,
                             kBinaryResults))
        db_.Fail("statement failed", nullptr);
    db_.streaming_ = true;
    // Single-row mode must be set straight after the send, before any result is read.
    PQsetSingleRowMode(db_.conn_);
    try {
        Fetch();
    } catch (...) {
        // If Fetch already finished the stream, this Finish returns at once.
        Finish(false);
        throw;
    }
    // A statement with no rows still yields a TUPLES_OK result with field names, so Columns is
    // filled. It stays empty only when no result came.
    if (pending_)
        for (int c = 0; c < PQnfields(pending_); ++c)
            columns_.append(QString::fromUtf8(PQfname(pending_, c)));
}

TPgRowStream::~TPgRowStream()
{
    PQclear(pending_);
    // Cancels only when the end was not reached.
    Finish(!done_);
}

const TPgResult* TPgRowStream::Next()
{
    row_.reset();
    // The constructor leaves the first result in pending_, so the first Next uses it without
    // fetching.
    if (!pending_ && !done_)
        Fetch();
    // TUPLES_OK, the zero-row end marker, or no result ends the stream. Finish then reads the
    // final null.
    if (done_ || !pending_ || PQresultStatus(pending_) != PGRES_SINGLE_TUPLE) {
        done_ = true;
        PQclear(pending_);
        pending_ = nullptr;
        Finish(false);
        return nullptr;
    }
    // row_ takes ownership and clears the result on the next call.
    row_.emplace(std::exchange(pending_, nullptr));
    return &*row_;
}

void TPgRowStream::Fetch()
{
    pending_ = PQgetResult(db_.conn_);
    if (!pending_) {
        done_ = true;
        return;
    }
    const ExecStatusType status = PQresultStatus(pending_);
    if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK)
        return;
    // The message is copied before PQclear frees it. Finish runs before Fail, so the connection is
    // drained and streaming_ is cleared before the exception.
    const std::string message = PQresultErrorMessage(pending_);
    PQclear(pending_);
    pending_ = nullptr;
    done_ = true;
    Finish(false);
    db_.Fail("statement failed", message.c_str());
}

void TPgRowStream::Finish(bool cancel)
{
    if (!db_.streaming_)
        return;
    if (cancel) {
        // The cancel is best effort and its error text is ignored. Results are then read until
        // none are left, so the connection is ready for the next statement.
        if (PGcancel* request = PQgetCancel(db_.conn_)) {
            char error[256];
            PQcancel(request, error, sizeof(error));
            PQfreeCancel(request);
        }
    }
    while (PGresult* rest = PQgetResult(db_.conn_))
        PQclear(rest);
    db_.streaming_ = false;
}

namespace {

// A stream's rows as reply texts.
class TPgRows : public IStoreRows {
public:
    // The stream is a member, so the connection stays blocked while the TPgRows object lives.
    TPgRows(TPgConnection& db, const char* sql, const TPgParams& params) : stream_(db, sql, params) {}

    const QStringList& Columns() const override { return stream_.Columns(); }

    bool Next(QStringList& values) override
    {
        const TPgResult* row = stream_.Next();
        if (!row)
            return false;
        values.clear();
        values.reserve(stream_.Columns().size());
        for (int c = 0; c < stream_.Columns().size(); ++c)
            values.append(row->ReplyText(0, c));
        return true;
    }

private:
    TPgRowStream stream_;
};

}  // namespace

std::unique_ptr<IStoreRows> TPgConnection::Rows(const char* sql, const TPgParams& params)
{
    return std::make_unique<TPgRows>(*this, sql, params);
}

TPgTransaction::TPgTransaction(TPgConnection& db, const std::string& settings) : db_(db)
{
    // Settings go in the same Exec as BEGIN, as several statements.
    db_.Exec(settings.empty() ? std::string("BEGIN") : "BEGIN; " + settings);
}

TPgTransaction::~TPgTransaction()
{
    if (open_) {
        try {
            db_.Exec("ROLLBACK");
        } catch (const TStoreError&) {
            // The connection is gone: the server has ended the transaction.
        }
    }
}

void TPgTransaction::Commit()
{
    // open_ is cleared first, so the destructor never sends ROLLBACK after a COMMIT that threw.
    open_ = false;
    db_.Exec("COMMIT");
}
