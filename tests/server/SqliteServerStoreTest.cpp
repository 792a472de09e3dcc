#include "server/SqliteServerStore.h"

#include "ServerTestData.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class SqliteServerStoreTest : public testing::Test {
protected:
    TTestDatabase db_;
    // Built from db_ when the fixture is constructed, so db_ must stay declared above store_;
    // members initialise in declaration order.
    std::unique_ptr<TSqliteServerStore> store_ = db_.Open();

    // Picks one column out of a table by its header name. If the name is not a header, every row
    // yields "?", so a wrong column name fails the comparison instead of indexing out of range. A
    // row shorter than the column index yields an empty string through QStringList::value.
    QStringList Column(const TStoreTable& table, const QString& name) const
    {
        const qsizetype c = table.columns.indexOf(name);
        QStringList values;
        for (const QStringList& row : table.rows)
            values.append(c >= 0 ? row.value(c) : QStringLiteral("?"));
        return values;
    }
};

TEST_F(SqliteServerStoreTest, AccountsAreSavedByUserNameAndRefusedWithSeparators)
{
    TAdminAccount a = TestAdmin(5, QStringLiteral("иван"), QStringLiteral("pw"));
    a.rights = 0x80001;
    a.rightsText = QStringLiteral("|admGRPReport=1|");
    // A non-zero id is kept as given and written back into a.
    ASSERT_TRUE(store_->SaveAdmin(a));
    EXPECT_EQ(a.id, 5);

    // Saving the same name again updates it and keeps its id.
    TAdminAccount again = TestAdmin(0, QStringLiteral("иван"), QStringLiteral("new"));
    // Saved with id 0 but an existing name, so the store matches the stored row and writes its id
    // 5 back into again. It does not add a second account.
    ASSERT_TRUE(store_->SaveAdmin(again));
    EXPECT_EQ(again.id, 5);
    const auto found = store_->FindAdmin(QStringLiteral("иван"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 5);
    EXPECT_EQ(found->password, again.password);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("new"), found->password));
    // Names are matched case-sensitively: the capitalised "Иван" is not the stored "иван".
    EXPECT_FALSE(store_->FindAdmin(QStringLiteral("Иван")));

    // A name containing '&' or '=', and an empty name, each fail with a non-empty error. Nothing
    // is stored under that name.
    for (const QString& bad : {QStringLiteral("a&b"), QStringLiteral("a=b"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        TAdminAccount refused = TestAdmin(0, bad, QStringLiteral("pw"));
        QString error;
        EXPECT_FALSE(store_->SaveAdmin(refused, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(store_->FindAdmin(bad));
    }
}

TEST_F(SqliteServerStoreTest, AnAdministratorSeesOnlyHisObjectsOrderedByModel)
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
    // Only a's linked objects are listed, sorted by model. "DAF" comes before "Volvo", so 12
    // precedes 11 even though 11 was saved first.
    EXPECT_EQ(Column(table, QStringLiteral("id")), (QStringList{"12", "11"}));
    EXPECT_EQ(Column(table, QStringLiteral("model")), (QStringList{"DAF", "Volvo"}));
    // An unset time comes back as an empty string, and a set one as "yyyy-MM-dd HH:mm:ss". An
    // unset latitude prints as "0".
    EXPECT_EQ(Column(table, QStringLiteral("c_dt")), (QStringList{"", "2026-12-12 08:30:00"}));
    EXPECT_EQ(Column(table, QStringLiteral("c_lat")), (QStringList{"0", "42.652"}));
    // The last record travels with ";" in place of TAB.
    EXPECT_EQ(Column(table, QStringLiteral("c_last_gprs")), (QStringList{"", "$GPRMC*80;01;00"}));
    EXPECT_EQ(Column(store_->ObjectsOf(b.id), QStringLiteral("id")), QStringList{"13"});
    // An administrator id with no links, such as 99, gives a table with no rows.
    EXPECT_TRUE(store_->ObjectsOf(99).rows.isEmpty());

    // Removing an object takes its links along.
    store_->RemoveObjects({11});
    // After object 11 is removed, a's list keeps only 12, so the link row for 11 went with it.
    EXPECT_EQ(Column(store_->ObjectsOf(a.id), QStringLiteral("id")), QStringList{"12"});
}

TEST_F(SqliteServerStoreTest, CategoriesComeSortedWithTheirAncestorsAndOnlyVisibleObjects)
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

    // a sees objects 21 and 23. Category 4 holds only 24, so it is dropped, and Root 1 is kept as
    // an ancestor of the listed categories. Siblings sort by title, putting "А" (3) before "Б"
    // (2). Each users_order is cut down to visible objects, so "21,22" becomes "21".
    const TStoreTable table = store_->CategoriesOf(a.id);
    EXPECT_EQ(table.columns, (QStringList{"id", "parent", "title", "tip", "send_to", "users_order"}));
    EXPECT_EQ(Column(table, QStringLiteral("id")), (QStringList{"1", "3", "2"}));
    EXPECT_EQ(Column(table, QStringLiteral("users_order")), (QStringList{"", "23", "21"}));
}

TEST_F(SqliteServerStoreTest, ACategoryCannotLieInsideItself)
{
    ASSERT_TRUE(store_->SaveCategory({1, 0, QStringLiteral("a"), 0, {}, {}}));
    ASSERT_TRUE(store_->SaveCategory({2, 1, QStringLiteral("b"), 0, {}, {}}));
    ASSERT_TRUE(store_->SaveCategory({3, 2, QStringLiteral("c"), 0, {}, {}}));
    QString error;
    // A category may not be its own parent. The save fails and the error text is filled.
    EXPECT_FALSE(store_->SaveCategory({3, 3, QStringLiteral("c"), 0, {}, {}}, &error));
    EXPECT_FALSE(error.isEmpty());
    // Putting 1 under 3 would close the loop 1 > 2 > 3 > 1, so it is refused.
    EXPECT_FALSE(store_->SaveCategory({1, 3, QStringLiteral("a"), 0, {}, {}}));
    // Moving a category elsewhere, or under a parent not stored yet, is fine.
    EXPECT_TRUE(store_->SaveCategory({3, 1, QStringLiteral("c"), 0, {}, {}}));
    // A parent id that is not stored, such as 77, is not checked for loops and is accepted.
    EXPECT_TRUE(store_->SaveCategory({2, 77, QStringLiteral("b"), 0, {}, {}}));
}

TEST_F(SqliteServerStoreTest, OnlineAdministratorsShowTheirLastActionAndWhoMaySeeThem)
{
    TAdminAccount main = TestAdmin(2, QStringLiteral("main"), QStringLiteral("pw"), kAdminTypeMain);
    TAdminAccount other = TestAdmin(3, QStringLiteral("other"), QStringLiteral("pw"));
    ASSERT_TRUE(store_->SaveAdmin(main));
    ASSERT_TRUE(store_->SaveAdmin(other));
    const TDateTime now = EncodeDateTime(2026, 12, 12, 12, 0, 0);
    store_->RecordActivity(main.id, QStringLiteral("halvetorn"), QStringLiteral("6.98"),
                           QStringLiteral("login"), now);
    store_->RecordActivity(other.id, QStringLiteral("brindleford"), QStringLiteral("5.1"),
                           QStringLiteral("ab_get_users"), IncSecond(now, -kOnlineWindowSeconds - 1));
    store_->RecordActivity(main.id, QStringLiteral("halvetorn"), QStringLiteral("6.98"),
                           QStringLiteral("ab_get_category"), now);

    // A main-type administrator gets a row for each administrator. Each row carries that
    // administrator's latest recorded action, so main's "ab_get_category" replaced its earlier
    // "login".
    const TStoreTable all = store_->OnlineAdmins(main, now);
    ASSERT_EQ(all.rows.size(), 2);
    EXPECT_EQ(all.rows[0], (QStringList{"2", "main", "Име main", "0", "1", "halvetorn", "6.98", "",
                                        "ab_get_category", ""}));
    EXPECT_EQ(all.rows[1], (QStringList{"3", "other", "Име other", "0", "0", "brindleford", "5.1",
                                        "", "ab_get_users", ""}));
    // An ordinary administrator gets only its own row.
    const TStoreTable own = store_->OnlineAdmins(other, now);
    ASSERT_EQ(own.rows.size(), 1);
    EXPECT_EQ(own.rows[0][0], QStringLiteral("3"));
}

TEST_F(SqliteServerStoreTest, TheFileIsInWalModeAndReopens)
{
    store_->SaveObject(TestObject(1, QStringLiteral("x")));
    // The store is released before the raw connection reads the file directly.
    store_.reset();
    TSqliteDb raw(db_.Path());
    TSqliteStatement mode(raw, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), QStringLiteral("wal"));
    TSqliteStatement version(raw, "PRAGMA user_version");
    ASSERT_TRUE(version.Step());
    // user_version 1 is the layout this store writes into a new file. A reopen at the end must not
    // throw.
    EXPECT_EQ(version.Integer(0), 1);
    EXPECT_NO_THROW(db_.Open());
}

TEST_F(SqliteServerStoreTest, AFileOfALaterLayoutOrNoDatabaseAtAllIsRefused)
{
    store_.reset();
    {
        TSqliteDb raw(db_.Path());
        // Stamping a higher layout number makes the next open refuse the file with TStoreError.
        raw.Exec("PRAGMA user_version = 99");
    }
    EXPECT_THROW(db_.Open(), TStoreError);
    // A path inside a folder that does not exist throws instead of producing a store.
    EXPECT_THROW(TSqliteServerStore(QStringLiteral("/nonexistent/folder/x.db")), TStoreError);
}

TEST_F(SqliteServerStoreTest, AFailedTransactionLeavesNothingBehind)
{
    // The second save reuses uid "U1", which the first object already holds, so InTransaction
    // rethrows TStoreError. The count of 0 read through the raw connection shows the first save
    // was rolled back too.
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

TEST_F(SqliteServerStoreTest, ASaveThatFailedLeavesTheNextSavesWhole)
{
    TAdminAccount a = TestAdmin(2, QStringLiteral("a"), QStringLiteral("pw"));
    ASSERT_TRUE(store_->SaveAdmin(a));
    store_->SaveObject(TestObject(1, QStringLiteral("A")));
    TTrackedObject clash = TestObject(2, QStringLiteral("B"));
    clash.uid = QStringLiteral("U1");  // uids are unique
    // The clashing save throws. The tests below then check that later saves and links work
    // normally and that the Cyrillic driver name comes back unchanged.
    EXPECT_THROW(store_->SaveObject(clash), TStoreError);
    TTrackedObject next = TestObject(3, QStringLiteral("C"));
    next.cDriver = QStringLiteral("Иван Петров");
    store_->SaveObject(next);
    store_->SetAdminObjects(a.id, {1, 3});

    const TStoreTable table = store_->ObjectsOf(a.id);
    EXPECT_EQ(Column(table, QStringLiteral("id")), (QStringList{"1", "3"}));
    // The uid column shows TestObject's own uids, U1 and U3. The failed object 2 left no row
    // behind.
    EXPECT_EQ(Column(table, QStringLiteral("uid")), (QStringList{"U1", "U3"}));
    EXPECT_EQ(Column(table, QStringLiteral("c_driver")), (QStringList{"", "Иван Петров"}));
}

}  // namespace
