// Writes that cannot lose or tear: the monitoring windows' writes sent by
// several clients at once, on either store, keep every value answered
// "Done." and leave no half-made change.

#include "server/MonitoringActions.h"

#include "ServerTestData.h"
#include "core/RequestCodec.h"
#include "server/DemoSeed.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

// A write counts as done only when the reply text is exactly this.
const QString kDone = QStringLiteral("Done.");
const TDateTime kSeededAt = EncodeDateTime(2026, 12, 12, 16, 20, 0);

struct TReply {
    int status = 0;
    QString text;
};

// The instantiation below runs every test once on SQLite and once on PostgreSQL.
class ConcurrentWritesTest : public testing::TestWithParam<TStoreKind> {
protected:
    void SetUp() override
    {
        // The PostgreSQL runs need a test URI and are skipped with a message when it is empty.
        if (GetParam() == TStoreKind::Postgres && TestPgUri().isEmpty())
            GTEST_SKIP() << kNoTestPgText;
        db_ = std::make_unique<TTestStoreDatabase>(GetParam());
        // The database is seeded first. The pool then opens further connections to it with
        // TStoreOpening::Existing.
        SeedDemoData(*db_->Open(), kSeededAt, kTestIterations);
        stores_ = std::make_unique<TStorePool>([this] { return db_->Open(TStoreOpening::Existing); });
        THandlerSettings settings;
        settings.dummyIterations = kTestIterations;
        handler_ = std::make_unique<TRequestHandler>(*stores_, credentials_, nullptr, nullptr, settings);
    }

    // Builds a POST the way the client does: the query, with demo credentials appended, is
    // scrambled by ScrambleRequestQuery, prefixed with "m:", and sent to /script.php. It returns
    // the status and the whole body as text.
    TReply Ask(const QString& action, const QString& params)
    {
        THttpRequest r;
        r.method = QStringLiteral("POST");
        r.target = QStringLiteral("/script.php");
        r.body = (QStringLiteral("m:") +
                  ScrambleRequestQuery(QStringLiteral("action=") + action + u'&' + params +
                                       QStringLiteral("&username=demo&password=demo&user_agent=HALVETORN1&lang=bg"
                                                      "&app_ver=6.98&app=halvetorn&text_only=yes")))
                     .toUtf8();
        const THttpReply reply = handler_->Handle(r);
        return {reply.status, QString::fromUtf8(WholeBody(reply))};
    }

    // Runs `work(writer)` on each of `writers` threads, all starting at once.
    static void Together(int writers, const std::function<void(int)>& work)
    {
        // The latch is counted down once by each thread, and arrive_and_wait holds every thread
        // until all have arrived, so the writes overlap as much as possible.
        std::latch start(writers);
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                start.arrive_and_wait();
                work(w);
            });
        for (std::thread& t : threads)
            t.join();
    }

    std::unique_ptr<TTestStoreDatabase> db_;
    std::unique_ptr<TStorePool> stores_;
    TCredentialCache credentials_;
    std::unique_ptr<TRequestHandler> handler_;
};

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentWritesTest, testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         [](const testing::TestParamInfo<TStoreKind>& info) {
                             return info.param == TStoreKind::Sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace

// Each writer changes its own field of one tracker's profile over and over;
// every field ends with the last value its writer was answered "Done." for.
TEST_P(ConcurrentWritesTest, TrackerProfileChangesOfDifferentFieldsAreAllKept)
{
    struct Field {
        const char* name;
        // A pointer to member lets the check below read each writer's own field of the stored
        // profile.
        int TTrackerProfile::*value;
    };
    const Field fields[] = {{"stack_size", &TTrackerProfile::stack_size},
                            {"gprs_time", &TTrackerProfile::gprs_time},
                            {"gprs_stat", &TTrackerProfile::gprs_stat},
                            {"gprs_confirm", &TTrackerProfile::gprs_confirm},
                            {"gprs_timeout", &TTrackerProfile::gprs_timeout}};
    constexpr int kWrites = 40;
    // There is one slot per writer, with -1 meaning nothing was done. Each thread writes only its
    // own slot, and the slots are read only after the join.
    std::vector<int> lastDone(std::size(fields), -1);
    // Atomic because every writer may increment it at once.
    std::atomic<int> failed{0};
    Together(static_cast<int>(std::size(fields)), [&](int w) {
        // Values rise from 1 to 40, so when every write succeeds each field should end at 40.
        for (int value = 1; value <= kWrites; ++value) {
            const TReply reply =
                Ask(QStringLiteral("vt_update_gprs_profile"),
                    QStringLiteral("id=") + IntToStr(kDemoVt310Id) + QStringLiteral("&field=") +
                        QLatin1String(fields[w].name) + QStringLiteral("&value=") + IntToStr(value) +
                        QStringLiteral("&cmd="));
            if (reply.text == kDone)
                lastDone[static_cast<size_t>(w)] = value;
            else
                ++failed;
        }
    });
    EXPECT_EQ(failed.load(), 0);
    // A missing profile falls back to a default one, whose fields then fail the comparison below.
    const TTrackerProfile stored = db_->Open()->StoredTrackerProfile(kDemoVt310Id).value_or(TTrackerProfile());
    for (size_t w = 0; w < std::size(fields); ++w) {
        SCOPED_TRACE(fields[w].name);
        // Each field must hold its writer's last done value; a write that put a stale value back
        // into another writer's field would show here.
        EXPECT_EQ(stored.*(fields[w].value), lastDone[w]);
    }
}
