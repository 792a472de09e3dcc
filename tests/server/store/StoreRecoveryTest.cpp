// Stores that recover: a pooled store whose database went away is let go and
// opened anew, and requests are answered again once the database is back,
// without restarting the server.

#include "server/store/StorePool.h"

#include "PgTestCluster.h"
#include "platform/Clock.h"
#include "tests/server/ServerTestData.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

THttpRequest ObjectsRequest()
{
    return ClientPost(QStringLiteral("action=ab_get_users&fields=id,model"), QStringLiteral("demo"),
                      QStringLiteral("demo"));
}

void SeedAccount(IServerStore& store)
{
    TAdminAccount demo = TestAdmin(7, QStringLiteral("demo"), QStringLiteral("demo"), kAdminTypeMain);
    ASSERT_TRUE(store.SaveAdmin(demo));
    store.SaveObject(TestObject(1001, QStringLiteral("Volvo")));
    store.SetAdminObjects(demo.id, {1001});
}

// A store whose connection the test can cut.
class TCuttableStore : public TSqliteServerStore {
public:
    TCuttableStore(const QString& path, std::shared_ptr<bool> connected)
        : TSqliteServerStore(path, TStoreOpening::Existing), connected_(std::move(connected))
    {
    }
    bool Usable() override { return *connected_; }

private:
    std::shared_ptr<bool> connected_;
};

class StorePoolTest : public testing::Test {
protected:
    StorePoolTest() { SeedAccount(*db_.Open()); }

    TStorePool::Factory Factory()
    {
        return [this]() -> std::unique_ptr<IServerStore> {
            ++tries_;
            if (!reachable_)
                throw TStoreError("could not connect to server: Connection refused");
            connections_.push_back(std::make_shared<bool>(true));
            return std::make_unique<TCuttableStore>(db_.Path(), connections_.back());
        };
    }
    TStoreRecovery Recovery()
    {
        TStoreRecovery recovery;
        recovery.report = [this](const QString& text) { reports_.append(text); };
        recovery.clock = [this] { return now_; };
        return recovery;
    }
    // True when a store was lent; a refusal must be TStoreUnavailable.
    bool Lent(TStorePool& pool)
    {
        try {
            pool.Borrow();
            return true;
        } catch (const TStoreUnavailable&) {
            return false;
        }
    }

    TTestDatabase db_;
    bool reachable_ = true;
    int tries_ = 0;
    std::vector<std::shared_ptr<bool>> connections_;
    QStringList reports_;
    std::chrono::steady_clock::time_point now_{};
};

}  // namespace

TEST_F(StorePoolTest, AStoreThatLostItsConnectionIsLetGoAndAnotherLentInItsPlace)
{
    TStorePool pool(Factory(), Recovery());
    pool.Borrow();
    pool.Borrow();
    EXPECT_EQ(tries_, 1) << "an idle store is lent again";

    *connections_[0] = false;  // lost while idle
    EXPECT_EQ(pool.Borrow()->ObjectsOf(7).rows.size(), 1);
    EXPECT_EQ(tries_, 2);
    {
        TStorePool::Lease lease = pool.Borrow();
        *connections_[1] = false;  // lost while lent
    }
    pool.Borrow();
    EXPECT_EQ(tries_, 3);
    EXPECT_TRUE(reports_.isEmpty()) << "a lost connection opened again is no outage";
}

TEST_F(StorePoolTest, AnOutageIsTriedAgainAfterAGrowingWaitAndReportedOnceAtEachEnd)
{
    TStoreRecovery recovery = Recovery();
    TStorePool pool(Factory(), recovery);
    reachable_ = false;
    EXPECT_FALSE(Lent(pool));
    ASSERT_EQ(reports_.size(), 1);
    EXPECT_TRUE(reports_[0].contains(QStringLiteral("Connection refused"))) << reports_[0].toStdString();

    // Refused at once until the wait is over, which doubles up to its cap.
    int refused = 0;
    const std::chrono::milliseconds waits[] = {recovery.firstWait, 2 * recovery.firstWait, 4 * recovery.firstWait,
                                               recovery.maxWait, recovery.maxWait};
    for (const std::chrono::milliseconds wait : waits) {
        SCOPED_TRACE(wait.count());
        const int tried = tries_;
        now_ += wait - std::chrono::milliseconds(1);
        for (int i = 0; i < 3; ++i, ++refused)
            EXPECT_FALSE(Lent(pool));
        EXPECT_EQ(tries_, tried);
        now_ += std::chrono::milliseconds(1);
        EXPECT_FALSE(Lent(pool));
        EXPECT_EQ(tries_, tried + 1);
    }
    EXPECT_EQ(reports_.size(), 1);

    reachable_ = true;
    now_ += recovery.maxWait;
    EXPECT_TRUE(Lent(pool));
    ASSERT_EQ(reports_.size(), 2);
    EXPECT_TRUE(reports_[1].contains(QStringLiteral("reached again"))) << reports_[1].toStdString();
    EXPECT_TRUE(reports_[1].contains(IntToStr(refused) + QStringLiteral(" requests"))) << reports_[1].toStdString();
    EXPECT_EQ(pool.RefusedDuringOutages(), refused);
    EXPECT_TRUE(Lent(pool));
    EXPECT_EQ(reports_.size(), 2);
}

// The database restarts, and later stops for a while, under a running
// server: the stores the pool holds lost their connections; every request
// after the restart is answered, requests during the outage get the server
// failure at once and one report between them, and requests are answered
// again once the database is back.
TEST(StoreRecovery, RequestsAreAnsweredAgainAfterTheDatabaseRestartsOrComesBack)
{
    if (TestPgUri().isEmpty())
        GTEST_SKIP() << kNoTestPgText;
    TPgTestCluster cluster;
    ASSERT_FALSE(cluster.Uri().isEmpty()) << cluster.Error().toStdString();
    SeedAccount(*OpenServerStore(cluster.Uri(), TStoreOpening::CreateIfEmpty));

    std::mutex mutex;
    QStringList reports;
    const auto report = [&](const QString& text) {
        std::lock_guard lock(mutex);
        reports.append(text);
    };
    TStoreRecovery recovery;
    recovery.report = report;
    TStorePool stores([&] { return OpenServerStore(cluster.Uri(), TStoreOpening::Existing); }, recovery);
    TCredentialCache credentials;
    THandlerSettings settings;
    settings.dummyIterations = kTestIterations;
    settings.report = report;
    TRequestHandler handler(stores, credentials, nullptr, nullptr, settings);
    const auto answered = [&] {
        const THttpReply reply = handler.Handle(ObjectsRequest());
        return reply.status == 200 && WholeBody(reply) == "1001\tVolvo\n";
    };

    // Several stores wait in the pool, each with its own connection.
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&] {
            for (int k = 0; k < 20; ++k)
                EXPECT_TRUE(answered());
        });
    for (std::thread& t : clients)
        t.join();

    ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(answered());
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();

    ASSERT_TRUE(cluster.Stop()) << cluster.Error().toStdString();
    for (int i = 0; i < 20; ++i) {
        const THttpReply reply = handler.Handle(ObjectsRequest());
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(QString::fromUtf8(reply.body), Refusal::ServerFailure());
    }
    ASSERT_EQ(reports.size(), 1) << reports.join(u'\n').toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("cannot be reached"))) << reports[0].toStdString();

    ASSERT_TRUE(cluster.Restart()) << cluster.Error().toStdString();
    // Back within the pool's longest wait; the guard only stops a hang.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!answered() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(answered());
    ASSERT_EQ(reports.size(), 2) << reports.join(u'\n').toStdString();
    EXPECT_TRUE(reports[1].contains(QStringLiteral("reached again"))) << reports[1].toStdString();
}

namespace {

// A server on a store of each kind with the demo administrator and one object.
class StoreLocksTest : public testing::TestWithParam<TStoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == TStoreKind::Postgres && TestPgUri().isEmpty())
            GTEST_SKIP() << kNoTestPgText;
        db_ = std::make_unique<TTestStoreDatabase>(GetParam());
        SeedAccount(*db_->Open());
        stores_ = std::make_unique<TStorePool>([this] { return db_->Open(TStoreOpening::Existing); });
        THandlerSettings settings;
        settings.dummyIterations = kTestIterations;
        settings.report = [this](const QString& text) {
            std::lock_guard lock(mutex_);
            reports_.append(text);
        };
        handler_ = std::make_unique<TRequestHandler>(*stores_, credentials_, nullptr, nullptr, settings);
    }

    // The reply to the objects request, sent while `hold` holds its lock; the
    // lock is let go at the latest when the guard against a hang runs out.
    THttpReply WhileHeld(const std::function<void(std::function<void()>&)>& hold)
    {
        std::function<void()> release;
        hold(release);
        auto reply = std::async(std::launch::async, [this] { return handler_->Handle(ObjectsRequest()); });
        const bool answered = reply.wait_for(std::chrono::minutes(3)) == std::future_status::ready;
        release();
        EXPECT_TRUE(answered) << "the request waited for the lock";
        return reply.get();
    }

    std::unique_ptr<TTestStoreDatabase> db_;
    std::unique_ptr<TStorePool> stores_;
    TCredentialCache credentials_;
    std::unique_ptr<TRequestHandler> handler_;
    std::mutex mutex_;
    QStringList reports_;
};

INSTANTIATE_TEST_SUITE_P(Stores, StoreLocksTest, testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         StoreKindName);

}  // namespace

// Another session holds a lock on the online administrators (a migration, a
// VACUUM FULL, a stuck second server): requests are answered meanwhile, only
// without noting their administrator as online.
TEST_P(StoreLocksTest, ALockOnTheOnlineAdministratorsDoesNotHoldUpRequests)
{
    ASSERT_EQ(handler_->Handle(ObjectsRequest()).status, 200);
    // The locks below are taken on the administrator's row. The request above
    // notes it only if nothing made it wait a millisecond for a lock, which a
    // busy machine does not promise, so the row is written here as well.
    db_->Open(TStoreOpening::Existing)
        ->RecordActivity(7, QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("objects"), Now());
    struct Case {
        const char* what;
        const char* sql;  // run by the other session, in a transaction it keeps open
    };
    const std::vector<Case> cases = GetParam() == TStoreKind::Sqlite
                             ? std::vector<Case>{{"the database's write lock",
                                                  "UPDATE online_admins SET app_name = 'x'"}}
                             : std::vector<Case>{
                                   {"a row lock", "SELECT * FROM online_admins FOR UPDATE"},
                                   {"a table lock", "LOCK TABLE online_admins IN ACCESS EXCLUSIVE MODE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t skipped = handler_->ActivitySkipped();
        const THttpReply reply = WhileHeld([&](std::function<void()>& release) {
            if (GetParam() == TStoreKind::Sqlite) {
                auto other = std::make_shared<TSqliteDb>(db_->Database(), false);
                other->Exec("BEGIN IMMEDIATE");
                other->Exec(c.sql);
                release = [other] { other->Exec("ROLLBACK"); };
            } else {
                auto other = std::make_shared<TPgConnection>(db_->Database());
                other->Exec("BEGIN");
                other->Exec(c.sql);
                release = [other] { other->Exec("ROLLBACK"); };
            }
        });
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(WholeBody(reply), "1001\tVolvo\n");
        EXPECT_EQ(handler_->ActivitySkipped(), skipped + 1);
    }
    // A lock is no failure of the store: nothing is reported.
    EXPECT_TRUE(reports_.isEmpty()) << reports_.join(u'\n').toStdString();
}

// A statement that would wait long for a lock is ended by the database's lock
// timeout: the request is answered as a server failure, and the worker is
// free again, instead of waiting for as long as the lock is held.
TEST_P(StoreLocksTest, ALockOnTheObjectsEndsTheRequestInsteadOfHoldingItsWorker)
{
    if (GetParam() == TStoreKind::Sqlite)
        GTEST_SKIP() << "SQLite readers never wait for a writer";
    const THttpReply reply = WhileHeld([&](std::function<void()>& release) {
        auto other = std::make_shared<TPgConnection>(db_->Database());
        other->Exec("BEGIN; LOCK TABLE objects IN ACCESS EXCLUSIVE MODE");
        release = [other] { other->Exec("ROLLBACK"); };
    });
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(QString::fromUtf8(reply.body), Refusal::ServerFailure());
    // The worker's store is fine for the next request.
    EXPECT_EQ(WholeBody(handler_->Handle(ObjectsRequest())), "1001\tVolvo\n");
}
