#pragma once
// Small fixtures for the server's tests: a store in a temporary folder and
// accounts hashed with few iterations.

#include "core/cipher/RequestCodec.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"
#include "server/actions/RequestHandler.h"
#include "server/seed/DemoSeed.h"
#include "server/store/PgDb.h"
#include "server/store/SqliteServerStore.h"
#include "server/store/StoreFactory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>

// What the client puts after every query (its agent, language, version and
// the moment it asks), the server's answer to a write it made, and the moment
// the demo account's seed is dated.
inline const QString kClientTail = QStringLiteral(
    "&user_agent=HALVETORN1&lang=bg&app_ver=6.98/150527-KD4&app=halvetorn&text_only=yes"
    "&avoid_cache=12.12.2026%2016%3A20%3A00");
inline const QString kDone = QStringLiteral("Done.");
inline const TDateTime kSeededAt = EncodeDateTime(2026, 12, 12, 16, 20, 0);

// Few iterations: the tests check the scheme, not its cost.
inline constexpr int kTestIterations = 1000;

inline TAdminAccount TestAdmin(std::int64_t id, const QString& username, const QString& password,
                               int type = 4)
{
    TAdminAccount a;
    a.id = id;
    a.username = username;
    a.password = HashPassword(password, kTestIterations);
    a.name = QStringLiteral("Име ") + username;
    a.type = type;
    return a;
}

inline TTrackedObject TestObject(std::int64_t id, const QString& model, std::int64_t category = 0)
{
    TTrackedObject o;
    o.id = id;
    o.uid = QStringLiteral("U") + IntToStr(id);
    o.model = model;
    o.categoryId = category;
    return o;
}

// A reply's body as the client receives it: written whole, or piece by piece
// by its body writer (empty when the writer stopped early).
inline QByteArray WholeBody(const THttpReply& reply)
{
    if (!reply.bodyWriter)
        return reply.body;
    QByteArray body;
    const bool whole = reply.bodyWriter([&body](const char* data, std::size_t size) {
        body.append(data, static_cast<qsizetype>(size));
        return true;
    });
    return whole ? body : QByteArray();
}

class TTestDatabase {
public:
    TTestDatabase() : path_(dir_.filePath(QStringLiteral("server.db"))) {}
    const QString& Path() const { return path_; }
    std::unique_ptr<TSqliteServerStore> Open() const
    {
        return std::make_unique<TSqliteServerStore>(path_);
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Puts at `path` (an SQLite file no store has open) the demo account seeded
// at `at` with kTestIterations. The seed is written once per test process and
// moment and copied after that: it writes three days of history, seconds
// under the sanitizers, and every test that starts from it starts from the
// same rows.
inline testing::AssertionResult CopyDemoSeed(TDateTime at, const QString& path)
{
    static std::map<TDateTime, std::unique_ptr<TTestDatabase>> seeds;
    std::unique_ptr<TTestDatabase>& seeded = seeds[at];
    if (!seeded) {
        auto database = std::make_unique<TTestDatabase>();
        SeedDemoData(*database->Open(), at, kTestIterations);
        seeded = std::move(database);
    }
    // The database runs in WAL mode: its log goes along when one was left.
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        if (!QFile::exists(seeded->Path() + suffix))
            continue;
        if (!QFile::copy(seeded->Path() + suffix, path + suffix))
            return testing::AssertionFailure()
                   << "cannot copy the seeded demo database to " << path.toStdString();
    }
    return testing::AssertionSuccess();
}

// The PostgreSQL cluster of the store tests: a URI of a database the tests
// may make schemas in, from HALVETORN_TEST_PG_URI; empty when none is set.
inline QString TestPgUri()
{
    return QString::fromLocal8Bit(qgetenv("HALVETORN_TEST_PG_URI"));
}

inline const char* const kNoTestPgText =
    "HALVETORN_TEST_PG_URI is not set: the PostgreSQL cases need a PostgreSQL 15 database URI there "
    "(./scripts/test.sh starts a cluster of its own and sets it; by hand: "
    "scripts/pg-cluster.sh start DIR prints one)";

enum class TStoreKind { Sqlite, Postgres };

inline void PrintTo(TStoreKind kind, std::ostream* out)
{
    *out << (kind == TStoreKind::Sqlite ? "SQLite" : "PostgreSQL");
}

// The name a store kind gives the cases of a test run on each store.
inline std::string StoreKindName(const testing::TestParamInfo<TStoreKind>& info)
{
    return info.param == TStoreKind::Sqlite ? "SQLite" : "PostgreSQL";
}

// A request of an administrator as the client posts it: "m:" and the
// scrambled query, with the client's own parameters after the action's.
inline THttpRequest ClientPost(const QString& params, const QString& username, const QString& password)
{
    THttpRequest r;
    r.method = QStringLiteral("POST");
    r.target = QStringLiteral("/script.php");
    r.body = (QStringLiteral("m:") +
              ScrambleRequestQuery(params + QStringLiteral("&username=") + username + QStringLiteral("&password=") +
                                   password +
                                   QStringLiteral("&user_agent=HALVETORN1&lang=bg&app_ver=6.98&app=halvetorn"
                                                  "&text_only=yes")))
                 .toUtf8();
    return r;
}

// A database of its own for one test: an SQLite file in a temporary folder,
// or a fresh schema of the test cluster (its URI names the schema as its
// search_path), dropped at the end.
class TTestStoreDatabase {
public:
    explicit TTestStoreDatabase(TStoreKind kind) : kind_(kind)
    {
        if (kind_ == TStoreKind::Sqlite) {
            database_ = dir_.filePath(QStringLiteral("server.db"));
            return;
        }
        schema_ = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
        Admin().Exec("CREATE SCHEMA " + schema_.toStdString());
        const QString base = TestPgUri();
        database_ = base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("options=-csearch_path%3D") + schema_;
    }
    ~TTestStoreDatabase()
    {
        if (kind_ == TStoreKind::Postgres) {
            try {
                Admin().Exec("DROP SCHEMA " + schema_.toStdString() + " CASCADE");
            } catch (const TStoreError&) {
                // The cluster is gone; it takes the schema along.
            }
        }
    }
    TTestStoreDatabase(const TTestStoreDatabase&) = delete;
    TTestStoreDatabase& operator=(const TTestStoreDatabase&) = delete;

    // Seeds the demo account at `at` with kTestIterations into this database
    // before any store opened it: a copy of the process's seed for SQLite
    // (CopyDemoSeed), the seed itself in the PostgreSQL schema.
    testing::AssertionResult SeedDemo(TDateTime at) const
    {
        if (kind_ == TStoreKind::Sqlite)
            return CopyDemoSeed(at, database_);
        SeedDemoData(*Open(), at, kTestIterations);
        return testing::AssertionSuccess();
    }

    // The file's path or the schema's URI, as --db takes it.
    const QString& Database() const { return database_; }
    std::unique_ptr<IServerStore> Open(TStoreOpening opening = TStoreOpening::CreateIfEmpty) const
    {
        return OpenServerStore(database_, opening);
    }

private:
    TPgConnection& Admin()
    {
        if (!admin_)
            admin_ = std::make_unique<TPgConnection>(TestPgUri());
        return *admin_;
    }

    TStoreKind kind_;
    QTemporaryDir dir_;
    QString database_;
    QString schema_;
    std::unique_ptr<TPgConnection> admin_;
};

// A test run on each store with a fresh database of its own, open in
// `store_`: an SQLite file, and a schema of the PostgreSQL cluster
// HALVETORN_TEST_PG_URI names (without one those cases are skipped). A
// fixture's own SetUp calls this one first and returns when it skipped.
class TEachStoreTest : public testing::TestWithParam<TStoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == TStoreKind::Postgres && TestPgUri().isEmpty())
            GTEST_SKIP() << kNoTestPgText;
        db_ = std::make_unique<TTestStoreDatabase>(GetParam());
        store_ = db_->Open();
    }

    std::unique_ptr<TTestStoreDatabase> db_;
    std::unique_ptr<IServerStore> store_;
};
