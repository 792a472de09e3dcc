#include "server/seed/DemoSeed.h"
#include "server/store/PgServerStore.h"
#include "server/store/SqliteServerStore.h"

#include "tests/server/ServerTestData.h"
#include "core/base/ReplyTable.h"
#include "core/cipher/RequestCodec.h"
#include "platform/Clock.h"
#include "tests/support/lib/QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

QStringList Column(const TStoreTable& table, const QString& name)
{
    const qsizetype c = table.columns.indexOf(name);
    QStringList values;
    for (const QStringList& row : table.rows)
        values.append(c >= 0 ? row.value(c) : QStringLiteral("?"));
    return values;
}

// Every store test runs against each store: an SQLite file, and a schema of
// the PostgreSQL cluster HALVETORN_TEST_PG_URI names.
class StoreTest : public TEachStoreTest {};

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         StoreKindName);

class SqliteServerStoreTest : public testing::Test {
protected:
    TTestDatabase db_;
    std::unique_ptr<TSqliteServerStore> store_ = db_.Open();
};

TEST_P(StoreTest, AccountsAreSavedByUserNameAndRefusedWithSeparators)
{
    TAdminAccount a = TestAdmin(5, QStringLiteral("иван"), QStringLiteral("pw"));
    a.rights = 0x80001;
    a.rightsText = QStringLiteral("|admGRPReport=1|");
    ASSERT_TRUE(store_->SaveAdmin(a));
    EXPECT_EQ(a.id, 5);

    // Saving the same name again updates it and keeps its id.
    TAdminAccount again = TestAdmin(0, QStringLiteral("иван"), QStringLiteral("new"));
    ASSERT_TRUE(store_->SaveAdmin(again));
    EXPECT_EQ(again.id, 5);
    const auto found = store_->FindAdmin(QStringLiteral("иван"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 5);
    EXPECT_EQ(found->password, again.password);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("new"), found->password));
    EXPECT_FALSE(store_->FindAdmin(QStringLiteral("Иван")));

    for (const QString& bad : {QStringLiteral("a&b"), QStringLiteral("a=b"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        TAdminAccount refused = TestAdmin(0, bad, QStringLiteral("pw"));
        QString error;
        EXPECT_FALSE(store_->SaveAdmin(refused, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(store_->FindAdmin(bad));
    }
}

TEST_P(StoreTest, AnAdministratorSeesOnlyHisObjectsOrderedByModel)
{
    TAdminAccount a = TestAdmin(2, QStringLiteral("a"), QStringLiteral("pw"));
    TAdminAccount b = TestAdmin(3, QStringLiteral("b"), QStringLiteral("pw"));
    ASSERT_TRUE(store_->SaveAdmin(a));
    ASSERT_TRUE(store_->SaveAdmin(b));
    TTrackedObject volvo = TestObject(11, QStringLiteral("Volvo"));
    volvo.cDt = EncodeDateTime(2026, 12, 12, 8, 30, 0);
    volvo.cLat = 42.652;
    volvo.lastRecord = QStringLiteral("$GPRMC*80\t01\t00");
    store_->SaveObject(volvo);
    store_->SaveObject(TestObject(12, QStringLiteral("DAF")));
    store_->SaveObject(TestObject(13, QStringLiteral("MAN")));
    store_->SetAdminObjects(a.id, {11, 12});
    store_->SetAdminObjects(b.id, {13});

    const TStoreTable table = store_->ObjectsOf(a.id);
    EXPECT_EQ(Column(table, QStringLiteral("id")), (QStringList{"12", "11"}));
    EXPECT_EQ(Column(table, QStringLiteral("model")), (QStringList{"DAF", "Volvo"}));
    EXPECT_EQ(Column(table, QStringLiteral("c_dt")), (QStringList{"", "2026-12-12 08:30:00"}));
    EXPECT_EQ(Column(table, QStringLiteral("c_lat")), (QStringList{"0", "42.652"}));
    // The last record travels with ";" in place of TAB.
    EXPECT_EQ(Column(table, QStringLiteral("c_last_gprs")), (QStringList{"", "$GPRMC*80;01;00"}));
    EXPECT_EQ(Column(store_->ObjectsOf(b.id), QStringLiteral("id")), QStringList{"13"});
    EXPECT_TRUE(store_->ObjectsOf(99).rows.isEmpty());

    // Removing an object takes its links along.
    store_->RemoveObjects({11});
    EXPECT_EQ(Column(store_->ObjectsOf(a.id), QStringLiteral("id")), QStringList{"12"});
}

TEST_P(StoreTest, CategoriesComeSortedWithTheirAncestorsAndOnlyVisibleObjects)
{
    TAdminAccount a = TestAdmin(2, QStringLiteral("a"), QStringLiteral("pw"));
    ASSERT_TRUE(store_->SaveAdmin(a));
    // 1 "Root" > 2 "Б" > 3 "А"; 4 "Other" holds nothing of a's.
    ASSERT_TRUE(store_->SaveCategory({1, 0, QStringLiteral("Root"), 0, {}, {}}));
    ASSERT_TRUE(store_->SaveCategory({2, 1, QStringLiteral("Б"), 0, {}, QStringLiteral("21,22")}));
    ASSERT_TRUE(store_->SaveCategory({3, 1, QStringLiteral("А"), 0, {}, QStringLiteral("23")}));
    ASSERT_TRUE(store_->SaveCategory({4, 0, QStringLiteral("Other"), 0, {}, QStringLiteral("24")}));
    store_->SaveObject(TestObject(21, QStringLiteral("x"), 2));
    store_->SaveObject(TestObject(22, QStringLiteral("y"), 2));
    store_->SaveObject(TestObject(23, QStringLiteral("z"), 3));
    store_->SaveObject(TestObject(24, QStringLiteral("w"), 4));
    store_->SetAdminObjects(a.id, {21, 23});

    const TStoreTable table = store_->CategoriesOf(a.id);
    EXPECT_EQ(table.columns, (QStringList{"id", "parent", "title", "tip", "send_to", "users_order"}));
    EXPECT_EQ(Column(table, QStringLiteral("id")), (QStringList{"1", "3", "2"}));
    EXPECT_EQ(Column(table, QStringLiteral("users_order")), (QStringList{"", "23", "21"}));
}

TEST_P(StoreTest, ACategoryCannotLieInsideItself)
{
    ASSERT_TRUE(store_->SaveCategory({1, 0, QStringLiteral("a"), 0, {}, {}}));
    ASSERT_TRUE(store_->SaveCategory({2, 1, QStringLiteral("b"), 0, {}, {}}));
    ASSERT_TRUE(store_->SaveCategory({3, 2, QStringLiteral("c"), 0, {}, {}}));
    QString error;
    EXPECT_FALSE(store_->SaveCategory({3, 3, QStringLiteral("c"), 0, {}, {}}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(store_->SaveCategory({1, 3, QStringLiteral("a"), 0, {}, {}}));
    // Moving a category elsewhere, or under a parent not stored yet, is fine.
    EXPECT_TRUE(store_->SaveCategory({3, 1, QStringLiteral("c"), 0, {}, {}}));
    EXPECT_TRUE(store_->SaveCategory({2, 77, QStringLiteral("b"), 0, {}, {}}));
}

TEST_P(StoreTest, OnlineAdministratorsShowTheirLastActionAndWhoMaySeeThem)
{
    TAdminAccount main = TestAdmin(2, QStringLiteral("main"), QStringLiteral("pw"), kAdminTypeMain);
    TAdminAccount other = TestAdmin(3, QStringLiteral("other"), QStringLiteral("pw"));
    ASSERT_TRUE(store_->SaveAdmin(main));
    ASSERT_TRUE(store_->SaveAdmin(other));
    // One account: its main administrator sees both objects, the other one of them.
    store_->SaveObject(TestObject(11, QStringLiteral("a")));
    store_->SaveObject(TestObject(12, QStringLiteral("b")));
    store_->SetAdminObjects(main.id, {11, 12});
    store_->SetAdminObjects(other.id, {12});
    const TDateTime now = EncodeDateTime(2026, 12, 12, 12, 0, 0);
    store_->RecordActivity(main.id, QStringLiteral("halvetorn"), QStringLiteral("6.98"),
                           QStringLiteral("login"), now);
    store_->RecordActivity(other.id, QStringLiteral("brindleford"), QStringLiteral("5.1"),
                           QStringLiteral("ab_get_users"), IncSecond(now, -kOnlineWindowSeconds - 1));
    store_->RecordActivity(main.id, QStringLiteral("halvetorn"), QStringLiteral("6.98"),
                           QStringLiteral("ab_get_category"), now);

    const TStoreTable all = store_->OnlineAdmins(main, now);
    ASSERT_EQ(all.rows.size(), 2);
    EXPECT_EQ(all.rows[0], (QStringList{"2", "main", "Име main", "0", "1", "halvetorn", "6.98", "",
                                        "ab_get_category", ""}));
    EXPECT_EQ(all.rows[1], (QStringList{"3", "other", "Име other", "0", "0", "brindleford", "5.1",
                                        "", "ab_get_users", ""}));
    const TStoreTable own = store_->OnlineAdmins(other, now);
    ASSERT_EQ(own.rows.size(), 1);
    EXPECT_EQ(own.rows[0][0], QStringLiteral("3"));
}

TEST_F(SqliteServerStoreTest, TheFileIsInWalModeAndReopens)
{
    store_->SaveObject(TestObject(1, QStringLiteral("x")));
    store_.reset();
    TSqliteDb raw(db_.Path());
    TSqliteStatement mode(raw, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), QStringLiteral("wal"));
    TSqliteStatement version(raw, "PRAGMA user_version");
    ASSERT_TRUE(version.Step());
    EXPECT_EQ(version.Integer(0), 1);
    EXPECT_NO_THROW(db_.Open());
}

TEST_F(SqliteServerStoreTest, AFileOfALaterLayoutOrNoDatabaseAtAllIsRefused)
{
    store_.reset();
    {
        TSqliteDb raw(db_.Path());
        raw.Exec("PRAGMA user_version = 99");
    }
    EXPECT_THROW(db_.Open(), TStoreError);
    EXPECT_THROW(TSqliteServerStore(QStringLiteral("/nonexistent/folder/x.db")), TStoreError);
}

TEST_F(SqliteServerStoreTest, AFailedTransactionLeavesNothingBehind)
{
    EXPECT_THROW(store_->InTransaction([&] {
        store_->SaveObject(TestObject(1, QStringLiteral("x")));
        TTrackedObject clash = TestObject(2, QStringLiteral("y"));
        clash.uid = QStringLiteral("U1");  // uids are unique
        store_->SaveObject(clash);
    }),
                 TStoreError);
    TSqliteDb raw(db_.Path());
    TSqliteStatement count(raw, "SELECT count(*) FROM objects");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Integer(0), 0);
}

TEST_P(StoreTest, ASaveThatFailedLeavesTheNextSavesWhole)
{
    TAdminAccount a = TestAdmin(2, QStringLiteral("a"), QStringLiteral("pw"));
    ASSERT_TRUE(store_->SaveAdmin(a));
    store_->SaveObject(TestObject(1, QStringLiteral("A")));
    TTrackedObject clash = TestObject(2, QStringLiteral("B"));
    clash.uid = QStringLiteral("U1");  // uids are unique
    EXPECT_THROW(store_->SaveObject(clash), TStoreError);
    TTrackedObject next = TestObject(3, QStringLiteral("C"));
    next.cDriver = QStringLiteral("Иван Петров");
    store_->SaveObject(next);
    store_->SetAdminObjects(a.id, {1, 3});

    const TStoreTable table = store_->ObjectsOf(a.id);
    EXPECT_EQ(Column(table, QStringLiteral("id")), (QStringList{"1", "3"}));
    EXPECT_EQ(Column(table, QStringLiteral("uid")), (QStringList{"U1", "U3"}));
    EXPECT_EQ(Column(table, QStringLiteral("c_driver")), (QStringList{"", "Иван Петров"}));
}

TEST_P(StoreTest, ATransactionThatFailedLeavesNothingBehind)
{
    EXPECT_THROW(store_->InTransaction([&] {
        store_->SaveObject(TestObject(1, QStringLiteral("x")));
        TTrackedObject clash = TestObject(2, QStringLiteral("y"));
        clash.uid = QStringLiteral("U1");  // uids are unique
        store_->SaveObject(clash);
    }),
                 TStoreError);
    // Object 1 is gone with its uid: another object may take it.
    TTrackedObject other = TestObject(2, QStringLiteral("y"));
    other.uid = QStringLiteral("U1");
    EXPECT_NO_THROW(store_->SaveObject(other));
    TAdminAccount a = TestAdmin(2, QStringLiteral("a"), QStringLiteral("pw"));
    ASSERT_TRUE(store_->SaveAdmin(a));
    EXPECT_THROW(store_->SetAdminObjects(a.id, {1}), TStoreError);  // no such object
}

TEST_P(StoreTest, AConnectionAfterTheStartNeverMakesTheTables)
{
    TTestStoreDatabase fresh(GetParam());
    EXPECT_THROW(fresh.Open(TStoreOpening::Existing), TStoreError);
    fresh.Open(TStoreOpening::CreateIfEmpty);
    const std::unique_ptr<IServerStore> later = fresh.Open(TStoreOpening::Existing);
    TAdminAccount a = TestAdmin(2, QStringLiteral("a"), QStringLiteral("pw"));
    EXPECT_TRUE(later->SaveAdmin(a));
    EXPECT_TRUE(fresh.Open(TStoreOpening::CreateIfEmpty)->FindAdmin(QStringLiteral("a")));
}

// The first requests of a freshly started server: each worker opens its own
// connection on a new database and writes at once, while another connection
// writes all along.
TEST_P(StoreTest, ConnectionsOpeningAFreshDatabaseTogetherWhileAnotherWritesAllSucceed)
{
    constexpr int kRounds = 4;
    constexpr int kOpeners = 8;
    const TAdminAccount templateAdmin = TestAdmin(0, QStringLiteral("x"), QStringLiteral("pw"));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TTestStoreDatabase fresh(GetParam());
        std::atomic<int> failures{0};
        std::atomic<bool> openersDone{false};
        std::mutex messagesMutex;
        QStringList messages;
        const auto note = [&](const std::exception& e) {
            ++failures;
            std::lock_guard lock(messagesMutex);
            messages.append(QString::fromLocal8Bit(e.what()));
        };
        std::latch start(kOpeners + 1);
        std::thread writer([&] {
            try {
                start.arrive_and_wait();
                const std::unique_ptr<IServerStore> store = fresh.Open();
                TAdminAccount admin = templateAdmin;
                admin.username = QStringLiteral("writer");
                store->SaveAdmin(admin);
                for (int i = 1; !openersDone.load() || i < 20; ++i) {
                    store->SaveObject(TestObject(i, QStringLiteral("w")));
                    store->RecordActivity(admin.id, QStringLiteral("a"), QStringLiteral("1"),
                                          QStringLiteral("login"), Now());
                }
            } catch (const std::exception& e) {
                note(e);
            }
        });
        std::vector<std::thread> openers;
        for (int t = 0; t < kOpeners; ++t) {
            openers.emplace_back([&, t] {
                try {
                    start.arrive_and_wait();
                    const std::unique_ptr<IServerStore> store = fresh.Open();
                    TAdminAccount admin = templateAdmin;
                    admin.username = QStringLiteral("opener") + IntToStr(t);
                    store->SaveAdmin(admin);
                    store->RecordActivity(admin.id, QStringLiteral("a"), QStringLiteral("1"),
                                          QStringLiteral("login"), Now());
                    store->ObjectsOf(admin.id);
                } catch (const std::exception& e) {
                    note(e);
                }
            });
        }
        for (std::thread& opener : openers)
            opener.join();
        openersDone.store(true);
        writer.join();
        EXPECT_EQ(failures.load(), 0) << messages.join(QStringLiteral("\n")).toStdString();
        // Every administrator was saved and noted as online.
        const std::unique_ptr<IServerStore> check = fresh.Open();
        for (int t = 0; t < kOpeners; ++t) {
            const std::optional<TAdminAccount> opener = check->FindAdmin(QStringLiteral("opener") + IntToStr(t));
            ASSERT_TRUE(opener);
            EXPECT_EQ(check->OnlineAdmins(*opener, Now()).rows.size(), 1);
        }
        EXPECT_EQ(check->OnlineAdmins(*check->FindAdmin(QStringLiteral("writer")), Now()).rows.size(), 1);
    }
}

// A request as the client sends it, for the demo administrator (the
// password runs up to user_agent).
THttpRequest DemoRequest(const QString& params)
{
    THttpRequest r;
    r.method = QStringLiteral("POST");
    r.target = QStringLiteral("/script.php");
    r.body = (QStringLiteral("m:") +
              ScrambleRequestQuery(params + QStringLiteral("&username=demo&password=demo&user_agent=HALVETORN1"
                                                           "&app_ver=6.98&app=halvetorn&text_only=yes")))
                 .toUtf8();
    return r;
}

const QString kAllObjectFields = QStringLiteral(
    "id,uid,gsm,category,model,reg_number,has_gps,has_voice,has_data,has_sms,has_display,"
    "has_memory,has_gprs,c_dt,c_status,c_img,c_driver,c_lat,c_lon,c_direction,c_speed,"
    "c_onoff_dt,spec_new,c_last_gprs,active_services,\"\",cb_fuel,cb_total_fuel,"
    "cb_temperature_1,cb_temperature_2,cb_kmmeter,cb_total_engtime,ce_drv_remote,ce_drv_name,"
    "ce_drv_phone,ce_termosensor_1,ce_termosensor_2,ce_termosensor_3,ce_termosensor_4,"
    "main_type,ce_daily_work_sec,ce_laststart_work_sec,cb_nav");

// The table replies the client asks for, each as the handler sends it.
struct TTableReplies {
    QByteArray objects, categories, online;
};

TTableReplies ReadTableReplies(TRequestHandler& handler)
{
    TTableReplies replies;
    replies.objects = WholeBody(handler.Handle(
        DemoRequest(QStringLiteral("action=ab_get_users&orderby=model&fields=") + kAllObjectFields)));
    replies.categories = WholeBody(handler.Handle(DemoRequest(
        QStringLiteral("action=ab_get_category&fields=id,parent,title,tip,send_to,users_order,\"\""))));
    replies.online = WholeBody(handler.Handle(DemoRequest(QStringLiteral("action=am_get_online_admins"))));
    return replies;
}

QByteArray WholeText(const TStoreTable& table, const QString& fields)
{
    TReplyTableWriter writer(ParseFieldList(fields), table.columns);
    for (const QStringList& row : table.rows)
        writer.AddRow(row);
    return writer.Text().toUtf8();
}

// Values the reply must escape, and letters outside the first plane, in
// objects of category 900 added to the demo administrator's `demoObjects`.
void SaveAwkwardObjects(IServerStore& store, int demoObjects)
{
    const QString values[] = {QStringLiteral("a\tb"), QStringLiteral("c\r\nd"), QStringLiteral("e\rf\ng"),
                              QStringLiteral("\t"), QStringLiteral("Иван 🚚 #0x9 \\n")};
    QList<std::int64_t> ids;
    std::int64_t id = 500000;
    for (const QString& value : values) {
        TTrackedObject o = TestObject(++id, value, 900);
        o.cDriver = value;
        o.profileLine = value + QStringLiteral("\\t") + value;
        o.lastRecord = value;
        store.SaveObject(o);
        ids.append(id);
    }
    TCategory c{900, 0, QStringLiteral("x\ty\nz"), 0, QStringLiteral("a\r\n"), QString()};
    for (std::int64_t objectId : ids)
        c.usersOrder += IntToStr(objectId) + u',';
    QString error;
    ASSERT_TRUE(store.SaveCategory(c, &error)) << error.toStdString();
    for (const TDemoVehicle& v : DemoFleet(demoObjects))
        ids.append(v.id);
    store.SetAdminObjects(kDemoAdminId, ids);
}

TEST_P(StoreTest, StreamedTablesAreTheBytesOfTheWholeOnes)
{
    ScopedTestClock clock(EncodeDateTime(2026, 12, 12, 16, 20, 0));
    constexpr int kObjects = 300;  // many pieces of a streamed body
    SeedDemoData(*store_, Now(), kTestIterations, kObjects);
    SaveAwkwardObjects(*store_, kObjects);

    TStorePool stores([this]() { return db_->Open(TStoreOpening::Existing); });
    TCredentialCache credentials;
    TRequestHandler handler(stores, credentials);
    const TTableReplies replies = ReadTableReplies(handler);

    TAdminAccount viewer = *store_->FindAdmin(kDemoUsername);
    EXPECT_EQ(replies.objects, WholeText(store_->ObjectsOf(kDemoAdminId), kAllObjectFields));
    EXPECT_EQ(replies.categories, WholeText(store_->CategoriesOf(kDemoAdminId),
                                            QStringLiteral("id,parent,title,tip,send_to,users_order,\"\"")));
    EXPECT_EQ(replies.online, WholeText(store_->OnlineAdmins(viewer, Now()), QString()));
    EXPECT_EQ(replies.objects.count('\n'), kObjects + 5);
    EXPECT_TRUE(replies.objects.contains("a#0x9b"));
    EXPECT_TRUE(replies.objects.contains("c\\nd"));
    EXPECT_TRUE(replies.categories.contains("x#0x9y\\nz"));
}

// The client gets the same bytes whichever store the server runs on.
TEST(StoreKinds, TheDemoAccountsRepliesAreTheSameOnEitherStore)
{
    if (TestPgUri().isEmpty())
        GTEST_SKIP() << kNoTestPgText;
    ScopedTestClock clock(EncodeDateTime(2026, 12, 12, 16, 20, 0));
    std::vector<TTableReplies> replies;
    for (const TStoreKind kind : {TStoreKind::Sqlite, TStoreKind::Postgres}) {
        TTestStoreDatabase db(kind);
        {
            const std::unique_ptr<IServerStore> store = db.Open();
            SeedDemoData(*store, Now(), kTestIterations, 120);
            SaveAwkwardObjects(*store, 120);
        }
        TStorePool stores([&db]() { return db.Open(TStoreOpening::Existing); });
        TCredentialCache credentials;
        TRequestHandler handler(stores, credentials);
        replies.push_back(ReadTableReplies(handler));
    }
    EXPECT_EQ(replies[0].objects, replies[1].objects);
    EXPECT_EQ(replies[0].categories, replies[1].categories);
    EXPECT_EQ(replies[0].online, replies[1].online);
    EXPECT_EQ(replies[0].objects.count('\n'), 125);
}

TEST_P(StoreTest, AStreamedTableKeepsItsConnectionUntilItIsSent)
{
    SeedDemoData(*store_, Now(), kTestIterations);
    int opened = 0;
    TStorePool stores([&]() {
        ++opened;
        return db_->Open(TStoreOpening::Existing);
    });
    TCredentialCache credentials;
    TRequestHandler handler(stores, credentials);
    const THttpRequest objects = DemoRequest(QStringLiteral("action=ab_get_users&fields=id,model"));
    {
        const THttpReply first = handler.Handle(objects);
        ASSERT_TRUE(first.bodyWriter);
        // The first reply's connection is still reading its rows.
        const THttpReply second = handler.Handle(objects);
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(WholeBody(second), WholeBody(first));
    }
    // Both went back once their replies were gone.
    const QByteArray whole = WholeBody(handler.Handle(objects));
    WholeBody(handler.Handle(objects));
    EXPECT_EQ(opened, 2);
    // A reply dropped before its rows were sent leaves its connection ready.
    handler.Handle(objects);
    EXPECT_EQ(WholeBody(handler.Handle(objects)), whole);
    EXPECT_EQ(opened, 2);
}

// Rows that fail after the first, as a connection lost halfway would.
class TBreakingRows : public IStoreRows {
public:
    explicit TBreakingRows(std::unique_ptr<IStoreRows> rows) : rows_(std::move(rows)) {}
    const QStringList& Columns() const override { return rows_->Columns(); }
    bool Next(QStringList& values) override
    {
        if (++read_ > 1)
            throw TStoreError("connection lost");
        return rows_->Next(values);
    }

private:
    std::unique_ptr<IStoreRows> rows_;
    int read_ = 0;
};

class TBreakingStore : public TSqliteServerStore {
public:
    using TSqliteServerStore::TSqliteServerStore;
    std::unique_ptr<IStoreRows> ObjectRows(std::int64_t adminId) override
    {
        return std::make_unique<TBreakingRows>(TSqliteServerStore::ObjectRows(adminId));
    }
};

TEST(TableReplies, AStoreFailureAfterTheFirstRowCutsTheReplyShort)
{
    TTestDatabase db;
    SeedDemoData(*db.Open(), Now(), kTestIterations);
    TStorePool stores([&db]() { return std::make_unique<TBreakingStore>(db.Path()); });
    TCredentialCache credentials;
    TRequestHandler handler(stores, credentials);
    const THttpReply reply = handler.Handle(DemoRequest(QStringLiteral("action=ab_get_users&fields=id")));
    EXPECT_EQ(reply.status, 200);
    ASSERT_TRUE(reply.bodyWriter);
    EXPECT_FALSE(reply.bodyWriter([](const char*, std::size_t) { return true; }));
}

struct TFileSnapshot {
    QByteArray bytes;
    struct timespec modified {};
};

TFileSnapshot Snapshot(const QString& path)
{
    TFileSnapshot s;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        s.bytes = file.readAll();
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) == 0)
        s.modified = info.st_mtim;
    return s;
}

TEST(SqliteStoreFiles, AFileOfAnotherLayoutOrProgramIsRefusedUntouched)
{
    struct Case {
        const char* name;
        const char* sql;  // nullptr: not an SQLite file at all
    };
    const Case cases[] = {
        {"not an SQLite file", nullptr},
        {"tables without a layout", "CREATE TABLE people(name TEXT); INSERT INTO people VALUES('x');"},
        {"a view without a layout", "CREATE VIEW v AS SELECT 1;"},
        {"another program's id", "PRAGMA application_id = 1234; CREATE TABLE t(x);"},
        {"another program's id, no tables", "PRAGMA application_id = 1234;"},
        {"a newer layout of ours", "PRAGMA application_id = 1213617230; PRAGMA user_version = 99; CREATE TABLE t(x);"},
        {"layout 1 without our tables", "PRAGMA user_version = 1; CREATE TABLE admins(x);"},
    };
    for (const Case& c : cases) {
        for (const TStoreOpening opening : {TStoreOpening::CreateIfEmpty, TStoreOpening::Existing}) {
            SCOPED_TRACE(std::string(c.name) + (opening == TStoreOpening::Existing ? ", existing" : ", at start"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("foreign.db"));
            if (c.sql) {
                TSqliteDb raw(path);
                raw.Exec(c.sql);
            } else {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray("name,phone\nIvan,0888\n").repeated(300));
            }
            // An old time, which any write would change.
            const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), old, 0), 0);
            const TFileSnapshot before = Snapshot(path);
            try {
                TSqliteServerStore store(path, opening);
                ADD_FAILURE() << "opened";
            } catch (const TStoreError& e) {
                EXPECT_TRUE(QString::fromLocal8Bit(e.what()).contains(path)) << e.what();
            }
            const TFileSnapshot after = Snapshot(path);
            EXPECT_EQ(after.bytes, before.bytes);
            EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
            EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
            for (const char* suffix : {"-wal", "-shm", "-journal"})
                EXPECT_FALSE(QFile::exists(path + QLatin1String(suffix))) << suffix;
        }
    }
}

TEST(SqliteStoreFiles, TheDatabaseAndItsLogAreTheOwnersOnly)
{
    TTestDatabase db;
    const std::unique_ptr<TSqliteServerStore> store = db.Open();
    TAdminAccount a = TestAdmin(2, QStringLiteral("a"), QStringLiteral("pw"));
    ASSERT_TRUE(store->SaveAdmin(a));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        struct stat info {};
        ASSERT_EQ(::stat((db.Path() + QLatin1String(suffix)).toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST(PgStore, ASchemaOfAnotherLayoutOrProgramIsRefusedUntouched)
{
    if (TestPgUri().isEmpty())
        GTEST_SKIP() << kNoTestPgText;
    struct Case {
        const char* name;
        const char* sql;
        const char* rows;  // what the foreign tables hold
    };
    const Case cases[] = {
        {"tables without a layout", "CREATE TABLE people(name TEXT); INSERT INTO people VALUES('x');",
         "SELECT string_agg(name, ',') FROM people"},
        {"a sequence only", "CREATE SEQUENCE counter;", "SELECT last_value::text FROM counter"},
        {"another program's layout",
         "CREATE TABLE store_layout(application TEXT, version INTEGER); INSERT INTO store_layout VALUES('other', 1);",
         "SELECT string_agg(application || version, ',') FROM store_layout"},
        {"a newer layout of ours",
         "CREATE TABLE store_layout(application TEXT, version INTEGER); "
         "INSERT INTO store_layout VALUES('halvetorn', 99);",
         "SELECT string_agg(application || version, ',') FROM store_layout"},
        {"layout 1 without our tables",
         "CREATE TABLE store_layout(application TEXT, version INTEGER); "
         "INSERT INTO store_layout VALUES('halvetorn', 1);",
         "SELECT string_agg(application || version, ',') FROM store_layout"},
    };
    const char* const relations =
        "SELECT string_agg(c.relname || ':' || c.relkind::text, ',' ORDER BY c.relname) FROM pg_class c "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema()";
    for (const Case& c : cases) {
        for (const TStoreOpening opening : {TStoreOpening::CreateIfEmpty, TStoreOpening::Existing}) {
            SCOPED_TRACE(std::string(c.name) + (opening == TStoreOpening::Existing ? ", existing" : ", at start"));
            TTestStoreDatabase db(TStoreKind::Postgres);
            TPgConnection raw(db.Database());
            raw.Exec(c.sql);
            const QString relationsBefore = raw.Run(relations).Text(0, 0);
            const QString rowsBefore = raw.Run(c.rows).Text(0, 0);
            EXPECT_THROW(TPgServerStore(db.Database(), opening), TStoreError);
            EXPECT_EQ(raw.Run(relations).Text(0, 0), relationsBefore);
            EXPECT_EQ(raw.Run(c.rows).Text(0, 0), rowsBefore);
        }
    }
}

TEST(PgStore, DeviceRecordsGoToTheirMonthsPartition)
{
    if (TestPgUri().isEmpty())
        GTEST_SKIP() << kNoTestPgText;
    TTestStoreDatabase db(TStoreKind::Postgres);
    ScopedTestClock clock(EncodeDateTime(2026, 12, 12, 16, 20, 0));
    TPgServerStore store(db.Database());
    store.SaveObject(TestObject(1, QStringLiteral("x")));
    TPgConnection raw(db.Database());
    raw.Exec("INSERT INTO device_records VALUES(1, '2026-12-31 23:59:59', 1, 'a'), "
             "(1, '2027-01-01 00:00:00', 1, 'b'), (1, '2027-05-02 10:00:00', 1, 'c')");
    const char* const where = "SELECT string_agg(raw || '@' || tableoid::regclass::text, ',' ORDER BY raw) FROM device_records";
    EXPECT_EQ(raw.Run(where).Text(0, 0),
              QStringLiteral("a@device_records_y2026m12,b@device_records_y2027m01,c@device_records_default"));
    // A later start in May makes May's partition and moves its records there.
    clock.Set(EncodeDateTime(2027, 5, 20, 8, 0, 0));
    TPgServerStore later(db.Database());
    EXPECT_EQ(raw.Run(where).Text(0, 0),
              QStringLiteral("a@device_records_y2026m12,b@device_records_y2027m01,c@device_records_y2027m05"));
    // Removing the object takes its records along, from every partition.
    later.RemoveObjects({1});
    EXPECT_EQ(raw.Run("SELECT count(*) FROM device_records").Integer(0, 0), 0);
}

TEST(PgStore, FailuresCarryLibpqsMessageButNeverThePassword)
{
    struct Case {
        const char* name;
        const char* uri;
        const char* secret;
    };
    // Port 1 of the loopback: nothing listens there.
    const Case cases[] = {
        {"in the user part", "postgresql://halvetorn:s3cretPW@127.0.0.1:1/fleet", "s3cretPW"},
        {"percent-encoded", "postgres://halvetorn:s3cret%50W@127.0.0.1:1/fleet", "s3cretPW"},
        {"as a parameter", "postgresql://halvetorn@127.0.0.1:1/fleet?password=s3cretPW", "s3cretPW"},
        {"in a bad parameter", "postgresql://halvetorn:s3cretPW@127.0.0.1:1/fleet?nosuch=s3cretPW", "s3cretPW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            OpenServerStore(QString::fromLatin1(c.uri), TStoreOpening::CreateIfEmpty);
            ADD_FAILURE() << "connected";
        } catch (const TStoreError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find(c.secret), std::string::npos) << message;
            EXPECT_EQ(message.find("s3cret%50W"), std::string::npos) << message;
            EXPECT_NE(message.find("halvetorn"), std::string::npos) << message;
        }
    }
}

TEST(StoreKinds, DbChoosesPostgresqlByItsUriAndSqliteOtherwise)
{
    const struct {
        const char* database;
        bool postgres;
    } cases[] = {
        {"postgresql://u@db.example/fleet", true}, {"postgres://u@db.example/fleet", true},
        {"fleet.db", false}, {"/var/lib/halvetorn/postgresql.db", false}, {"postgresql.db", false},
        {"./postgres://x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        EXPECT_EQ(IsPostgresUri(QString::fromLatin1(c.database)), c.postgres);
    }
}


}  // namespace

TEST_P(StoreTest, AnObjectsRecordsOfAPeriodComeInTimeOrderOneAtATime)
{
    store_->SaveObject(TestObject(1, QStringLiteral("a")));
    store_->SaveObject(TestObject(2, QStringLiteral("b")));
    const TDateTime t = EncodeDateTime(2026, 12, 12, 10, 0, 0);
    // Added out of order, two in the same second, Cyrillic and TABs kept.
    store_->AddDeviceRecords(1, {{IncSecond(t, 20), QStringLiteral("c\tтри")},
                                 {t, QStringLiteral("a")},
                                 {IncSecond(t, 10), QStringLiteral("b1")}});
    store_->AddDeviceRecords(1, {{IncSecond(t, 10), QStringLiteral("b2")}, {IncSecond(t, 30), QStringLiteral("d")}});
    store_->AddDeviceRecords(2, {{IncSecond(t, 10), QStringLiteral("other")}});
    const auto read = [&](std::int64_t object, TDateTime from, TDateTime to) {
        QStringList out;
        QByteArray time, text;
        const std::unique_ptr<IDeviceRecordRows> rows = store_->DeviceRecordRows(object, from, to);
        while (rows->Next(time, text))
            out.append(QString::fromUtf8(time) + u'=' + QString::fromUtf8(text));
        return out;
    };
    EXPECT_EQ(read(1, t, IncSecond(t, 20)),
              (QStringList{QStringLiteral("2026-12-12 10:00:00=a"), QStringLiteral("2026-12-12 10:00:10=b1"),
                           QStringLiteral("2026-12-12 10:00:10=b2"), QStringLiteral("2026-12-12 10:00:20=c\tтри")}));
    EXPECT_EQ(read(1, IncSecond(t, 11), IncSecond(t, 40)).size(), 2);
    EXPECT_TRUE(read(1, IncSecond(t, 31), IncDay(t, 1)).isEmpty());
    EXPECT_EQ(read(2, t, IncDay(t, 1)), QStringList{QStringLiteral("2026-12-12 10:00:10=other")});

    // A cursor left half read gives the connection back for the next statement.
    {
        QByteArray time, text;
        const std::unique_ptr<IDeviceRecordRows> rows = store_->DeviceRecordRows(1, t, IncDay(t, 1));
        ASSERT_TRUE(rows->Next(time, text));
    }
    store_->RemoveDeviceRecords(1);
    EXPECT_TRUE(read(1, t, IncDay(t, 1)).isEmpty());
    EXPECT_EQ(read(2, t, IncDay(t, 1)).size(), 1);
}

TEST_P(StoreTest, RoutesComeWithTheirItemsForTheObjectsTheyApplyTo)
{
    for (std::int64_t id : {1, 2, 3})
        store_->SaveObject(TestObject(id, QStringLiteral("o")));
    TRoute a{5, QStringLiteral("База"), 1, 10, 90, 1,
             {{12, QStringLiteral("PNT"), QStringLiteral("1|2|3|4|Склад|0|200|0")},
              {11, QStringLiteral("TUserRegionMapObject"), QStringLiteral("|objectsCount=0|")}}};
    TRoute b{3, QStringLiteral("Друг"), 2, 0, 200, 0, {}};
    store_->SaveRoute(a);
    store_->SaveRoute(b);
    store_->SetRouteObjects(5, {1, 2});
    store_->SetRouteObjects(3, {1});
    QList<TRoute> routes = store_->RoutesOf(1);
    ASSERT_EQ(routes.size(), 2);
    EXPECT_EQ(routes[0].id, 3);
    EXPECT_EQ(routes[1].title, QStringLiteral("База"));
    EXPECT_EQ(routes[1].reportMode, 1);
    EXPECT_EQ(routes[1].speedMin, 10);
    EXPECT_EQ(routes[1].speedMax, 90);
    EXPECT_EQ(routes[1].speedAlert, 1);
    ASSERT_EQ(routes[1].items.size(), 2);
    EXPECT_EQ(routes[1].items[0].id, 11);
    EXPECT_EQ(routes[1].items[1].data, QStringLiteral("1|2|3|4|Склад|0|200|0"));
    EXPECT_TRUE(store_->RoutesOf(3).isEmpty());

    // Saving again replaces the items; setting the objects again replaces them.
    a.items = {{12, QStringLiteral("PNT"), QStringLiteral("5|6|7|8|Магазин|0|200|0")}};
    store_->SaveRoute(a);
    store_->SetRouteObjects(5, {3});
    EXPECT_EQ(store_->RoutesOf(1).size(), 1);
    routes = store_->RoutesOf(3);
    ASSERT_EQ(routes.size(), 1);
    ASSERT_EQ(routes[0].items.size(), 1);
    EXPECT_EQ(routes[0].items[0].data, QStringLiteral("5|6|7|8|Магазин|0|200|0"));
}

TEST_P(StoreTest, AnObjectsProfileIsFoundOnlyForAnAdministratorWhoSeesIt)
{
    TAdminAccount a = TestAdmin(5, QStringLiteral("a"), QStringLiteral("a"));
    TAdminAccount b = TestAdmin(6, QStringLiteral("b"), QStringLiteral("b"));
    ASSERT_TRUE(store_->SaveAdmin(a));
    ASSERT_TRUE(store_->SaveAdmin(b));
    TTrackedObject o = TestObject(1, QStringLiteral("o"));
    o.profileLine = QStringLiteral("1\\tU1");
    store_->SaveObject(o);
    store_->SetAdminObjects(a.id, {1});
    EXPECT_EQ(store_->VisibleObjectProfile(a.id, 1), std::optional<QString>(QStringLiteral("1\\tU1")));
    EXPECT_FALSE(store_->VisibleObjectProfile(b.id, 1));
    EXPECT_FALSE(store_->VisibleObjectProfile(a.id, 2));
}
