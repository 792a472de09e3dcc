// Writes that cannot lose or tear: the monitoring windows' writes sent by
// several clients at once, on either store, keep every value answered
// "Done." and leave no half-made change.

#include "server/actions/MonitoringActions.h"

#include "core/records/ProfileTokens.h"
#include "server/seed/DemoSeed.h"
#include "tests/server/ServerTestData.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <QHash>
#include <atomic>
#include <latch>
#include <random>
#include <thread>
#include <vector>

namespace {

struct TReply {
    int status = 0;
    QString text;
};

class ConcurrentWritesTest : public testing::TestWithParam<TStoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == TStoreKind::Postgres && TestPgUri().isEmpty())
            GTEST_SKIP() << kNoTestPgText;
        db_ = std::make_unique<TTestStoreDatabase>(GetParam());
        ASSERT_TRUE(db_->SeedDemo(kSeededAt));
        stores_ = std::make_unique<TStorePool>([this] { return db_->Open(TStoreOpening::Existing); });
        THandlerSettings settings;
        settings.dummyIterations = kTestIterations;
        handler_ = std::make_unique<TRequestHandler>(*stores_, credentials_, nullptr, nullptr, settings);
    }

    TReply Ask(const QString& action, const QString& params)
    {
        const THttpReply reply =
            handler_->Handle(ClientPost(QStringLiteral("action=") + action + u'&' + params, kDemoUsername, kDemoPassword));
        return {reply.status, QString::fromUtf8(WholeBody(reply))};
    }

    // Runs `work(writer)` on each of `writers` threads, all starting at once.
    static void Together(int writers, const std::function<void(int)>& work)
    {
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
                         StoreKindName);

}  // namespace

// Each writer changes its own field of one tracker's profile over and over;
// every field ends with the last value its writer was answered "Done." for.
TEST_P(ConcurrentWritesTest, TrackerProfileChangesOfDifferentFieldsAreAllKept)
{
    struct Field {
        const char* name;
        int TTrackerProfile::*value;
    };
    const Field fields[] = {{"stack_size", &TTrackerProfile::stack_size},
                            {"gprs_time", &TTrackerProfile::gprs_time},
                            {"gprs_stat", &TTrackerProfile::gprs_stat},
                            {"gprs_confirm", &TTrackerProfile::gprs_confirm},
                            {"gprs_timeout", &TTrackerProfile::gprs_timeout}};
    constexpr int kWrites = 40;
    std::vector<int> lastDone(std::size(fields), -1);
    std::atomic<int> failed{0};
    Together(static_cast<int>(std::size(fields)), [&](int w) {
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
    const TTrackerProfile stored = db_->Open()->StoredTrackerProfile(kDemoVt310Id).value_or(TTrackerProfile());
    for (size_t w = 0; w < std::size(fields); ++w) {
        SCOPED_TRACE(fields[w].name);
        EXPECT_EQ(stored.*(fields[w].value), lastDone[w]);
    }
}

// Writers move a few objects between a few categories at once, often the
// same object or into the same category: every move is done, and afterwards
// each object is listed in the order of exactly its own category.
TEST_P(ConcurrentWritesTest, ConcurrentMovesLeaveEachObjectInExactlyOneCategory)
{
    const QList<std::int64_t> objects{1001, 1002, 1003, 1004};
    QList<std::int64_t> categories{0};
    for (const TCategory& c : DemoCategories())
        categories.append(c.id);
    constexpr int kWriters = 6;
    constexpr int kMoves = 40;
    std::atomic<int> failed{0};
    Together(kWriters, [&](int w) {
        std::mt19937 random(static_cast<unsigned>(w) + 1);
        for (int m = 0; m < kMoves; ++m) {
            const std::int64_t object = objects[static_cast<qsizetype>(random() % objects.size())];
            const std::int64_t category = categories[static_cast<qsizetype>(random() % categories.size())];
            const TReply reply = Ask(QStringLiteral("ab_move_user_in_category"),
                                     QStringLiteral("id=") + IntToStr(object) + QStringLiteral("&category=") +
                                         IntToStr(category));
            if (reply.status != 200 || reply.text != kDone)
                ++failed;
        }
    });
    EXPECT_EQ(failed.load(), 0);

    auto store = db_->Open();
    QHash<std::int64_t, QList<std::int64_t>> listedIn;  // object -> the categories listing it
    for (const TCategory& c : DemoCategories())
        for (const QString& item : store->FindCategory(c.id)->usersOrder.split(u',', Qt::SkipEmptyParts))
            listedIn[StrToInt64Def(item, 0)].append(c.id);
    for (const TDemoVehicle& v : DemoFleet()) {
        SCOPED_TRACE(v.id);
        const std::int64_t category = store->VisibleObject(kDemoAdminId, v.id)->categoryId;
        EXPECT_EQ(listedIn.value(v.id), category == 0 ? QList<std::int64_t>{} : QList<std::int64_t>{category});
        EXPECT_EQ(store->VisibleObject(kDemoAdminId, v.id)->profileLine.split(QStringLiteral("\\t")).value(pt_category),
                  IntToStr(category));
    }
}

// A writer saves all of an object's fields over and over, each save with its
// own value in every field, while a reader looks at them: the reader only
// ever finds the fields as one whole save left them.
TEST_P(ConcurrentWritesTest, AFieldSaveIsSeenWholeOrNotAtAll)
{
    constexpr int kFields = 100;
    constexpr int kSaves = 20;
    std::atomic<bool> saving{true};
    std::atomic<int> failed{0}, mixed{0}, looks{0};
    Together(2, [&](int w) {
        if (w == 0) {
            for (int s = 0; s < kSaves; ++s) {
                QString params = QStringLiteral("user_id=1001&doctype=1");
                for (int f = 0; f < kFields; ++f)
                    params += QStringLiteral("&f") + IntToStr(f) + u'=' + IntToStr(s);
                if (Ask(QStringLiteral("abf_save_users_fields"), params).text != kDone)
                    ++failed;
            }
            saving = false;
            return;
        }
        const std::unique_ptr<IServerStore> reader = db_->Open(TStoreOpening::Existing);
        while (saving) {
            const QList<TObjectField> seen = reader->ObjectFields(1001, 1);
            ++looks;
            for (const TObjectField& field : seen)
                if (field.second != seen.first().second || seen.size() != kFields) {
                    ++mixed;
                    break;
                }
        }
    });
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(mixed.load(), 0) << "of " << looks.load() << " looks";
    const QList<TObjectField> stored = db_->Open()->ObjectFields(1001, 1);
    ASSERT_EQ(stored.size(), kFields);
    for (const TObjectField& field : stored)
        EXPECT_EQ(field.second, IntToStr(kSaves - 1)) << field.first.toStdString();
}
