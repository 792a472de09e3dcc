// The built server killed (SIGKILL) while clients keep writing, then started
// again on the same database, cycle after cycle: every write answered "Done."
// is still there, and no save is found half made. On either store.

#include "ServerTestData.h"
#include "core/records/ProfileTokens.h"
#include "server/seed/DemoSeed.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// Only a guard against a hang: a write may wait behind the others' on a busy machine.
constexpr time_t kWriteReplyTimeoutSeconds = 120;
constexpr int kCycles = 6;
constexpr int kFields = 100;
// The move writer's object, and the categories it moves it between.
constexpr std::int64_t kMovedObject = 1002;

// What one writer sent and what it was answered: values rise from save to
// save, across the cycles too.
struct TWrites {
    int lastSent = 0;
    int lastDone = 0;
};

class KilledServerTest : public testing::TestWithParam<TStoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == TStoreKind::Postgres && TestPgUri().isEmpty())
            GTEST_SKIP() << kNoTestPgText;
        db_ = std::make_unique<TTestStoreDatabase>(GetParam());
        // The demo password hashed with few iterations: each run's first
        // request checks it, and what this test checks is the writes.
        ASSERT_TRUE(db_->SeedDemo(kSeededAt));
        for (const TCategory& c : DemoCategories())
            if (!c.usersOrder.isEmpty())
                categories_.append(c.id);
        ASSERT_GE(categories_.size(), 2);
    }

    // "Done." or what went wrong, for a write of the demo administrator.
    static std::string Send(httplib::Client& client, const QString& action, const QString& params)
    {
        const QByteArray body =
            ClientPost(QStringLiteral("action=") + action + u'&' + params, kDemoUsername, kDemoPassword).body;
        const auto reply = client.Post("/script.php", body.toStdString(), "application/x-www-form-urlencoded");
        return reply ? reply->body : std::string("no reply");
    }

    std::unique_ptr<TTestStoreDatabase> db_;
    QList<std::int64_t> categories_;
};

INSTANTIATE_TEST_SUITE_P(Stores, KilledServerTest, testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         StoreKindName);

}  // namespace

TEST_P(KilledServerTest, EveryDoneWriteIsKeptAndNoSaveIsFoundHalfMade)
{
    // Writers: all custom fields of an object; one tracker profile value;
    // moves of an object between the account's categories.
    TWrites fields, profile, moves;
    std::mt19937 random(12345);
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        // Ending the process object kills the server (SIGKILL) and waits for it.
        auto server = std::make_unique<TServerProcess>();
        ASSERT_TRUE(server->Start({QStringLiteral("--db"), db_->Database(), QStringLiteral("--port"), QStringLiteral("0")}));
        const int port = server->Port();

        std::mutex mutex;
        std::condition_variable answered;
        int doneThisCycle = 0;
        std::atomic<bool> killed{false};
        const auto writer = [&](TWrites& writes, const std::function<QPair<QString, QString>(int)>& request) {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(kWriteReplyTimeoutSeconds);
            while (!killed) {
                const int value = writes.lastSent + 1;
                writes.lastSent = value;
                const auto [action, params] = request(value);
                if (Send(client, action, params).find("Done") == std::string::npos)
                    return;  // the server is gone
                std::lock_guard lock(mutex);
                writes.lastDone = value;
                ++doneThisCycle;
                answered.notify_all();
            }
        };
        std::vector<std::thread> writers;
        writers.emplace_back(writer, std::ref(fields), [](int value) {
            QString params = QStringLiteral("user_id=1001&doctype=1");
            for (int f = 0; f < kFields; ++f)
                params += QStringLiteral("&f") + IntToStr(f) + u'=' + IntToStr(value);
            return qMakePair(QStringLiteral("abf_save_users_fields"), params);
        });
        writers.emplace_back(writer, std::ref(profile), [](int value) {
            return qMakePair(QStringLiteral("vt_update_gprs_profile"),
                             QStringLiteral("id=") + IntToStr(kDemoVt310Id) +
                                 QStringLiteral("&field=gprs_confirm&value=") + IntToStr(value) +
                                 QStringLiteral("&cmd=heart_beat"));
        });
        writers.emplace_back(writer, std::ref(moves), [this](int value) {
            return qMakePair(QStringLiteral("ab_move_user_in_category"),
                             QStringLiteral("id=") + IntToStr(kMovedObject) + QStringLiteral("&category=") +
                                 IntToStr(categories_[value % categories_.size()]));
        });
        // Killed once a number of writes were done, the writers in the middle of theirs.
        const int target = std::uniform_int_distribution<int>(10, 60)(random);
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(answered.wait_for(lock, std::chrono::minutes(5), [&] { return doneThisCycle >= target; }));
        }
        killed = true;
        server.reset();
        for (std::thread& t : writers)
            t.join();

        const std::unique_ptr<IServerStore> store = db_->Open(TStoreOpening::Existing);
        const QList<TObjectField> saved = store->ObjectFields(1001, 1);
        ASSERT_EQ(saved.size(), kFields);
        const int kept = StrToIntDef(saved.first().second, -1);
        for (const TObjectField& field : saved)
            EXPECT_EQ(field.second, saved.first().second) << "a save half made: " << field.first.toStdString();
        EXPECT_GE(kept, fields.lastDone);
        EXPECT_LE(kept, fields.lastSent);

        const int confirm = store->StoredTrackerProfile(kDemoVt310Id).value_or(TTrackerProfile()).gprs_confirm;
        EXPECT_GE(confirm, profile.lastDone);
        EXPECT_LE(confirm, profile.lastSent);
        EXPECT_EQ(store->QueuedCommands(kDemoVt310Id).last().argument, IntToStr(confirm));

        const TTrackedObject moved = *store->VisibleObject(kDemoAdminId, kMovedObject);
        EXPECT_TRUE(moved.categoryId == categories_[moves.lastDone % categories_.size()] ||
                    moved.categoryId == categories_[moves.lastSent % categories_.size()]);
        EXPECT_EQ(moved.profileLine.split(QStringLiteral("\\t")).value(pt_category), IntToStr(moved.categoryId));
        for (const TCategory& c : DemoCategories()) {
            const bool listed =
                store->FindCategory(c.id)->usersOrder.split(u',').contains(IntToStr(kMovedObject));
            EXPECT_EQ(listed, c.id == moved.categoryId) << c.id;
        }
    }
}
