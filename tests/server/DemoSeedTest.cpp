/*
 * Tests SeedDemoData on a fresh SQLite test store. It covers the demo administrator and its
 * password and the object rows: their count, plates, models, the positional profile line and the
 * last record. It also checks that the client's parsers accept those rows, that seeding again
 * keeps the rows but shifts their times to the new now, and that the categories form a sorted tree
 * listing every object. Value reads a cell by its column name.
 */
#include "server/DemoSeed.h"

#include "ServerTestData.h"
#include "core/DeviceRecordParser.h"
#include "core/RecordParts.h"
#include "core/String_Routines.h"
#include "core/UserInfo.h"
#include "platform/Numbers.h"
#include "tests/support/lib/QtPrinters.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

class DemoSeedTest : public testing::Test {
protected:
    const TDateTime now_ = EncodeDateTime(2026, 12, 12, 16, 20, 0);
    TTestDatabase db_;
    // Members are initialised in declaration order, so db_ already exists when it is opened here.
    std::unique_ptr<TSqliteServerStore> store_ = db_.Open();

    QString Value(const TStoreTable& t, qsizetype row, const char* column) const
    {
        // An unknown column gives index -1, and QList::value then returns an empty string.
        return t.rows[row].value(t.columns.indexOf(QString::fromLatin1(column)));
    }
};

TEST_F(DemoSeedTest, TheDemoAdministratorLogsInWithDemoAndHasTheTripPlaces)
{
    SeedDemoData(*store_, now_, kTestIterations);
    const auto admin = store_->FindAdmin(QStringLiteral("demo"));
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->id, kDemoAdminId);
    EXPECT_NE(admin->id, 1);  // not the super-user: the rights come from the account
    EXPECT_TRUE(VerifyPassword(QStringLiteral("demo"), admin->password));
    EXPECT_EQ(admin->type, 1);
    EXPECT_EQ(admin->departPlace, QStringLiteral("База|Склад"));
    EXPECT_EQ(admin->arrivePlace, QStringLiteral("База|Магазин"));
    // The pipes on both sides keep a longer key that merely contains this one from matching.
    EXPECT_TRUE(admin->rightsText.contains(QStringLiteral("|admGRPReport=1|")));
}

TEST_F(DemoSeedTest, TheFleetIsARealisticSetOfRefrigeratedVehicles)
{
    const TDemoSeedSummary summary = SeedDemoData(*store_, now_, kTestIterations);
    const TStoreTable objects = store_->ObjectsOf(kDemoAdminId);
    // The summary's object count must equal the rows listed for the demo administrator.
    ASSERT_EQ(objects.rows.size(), summary.objects);
    EXPECT_GE(summary.objects, 10);
    EXPECT_LE(summary.objects, 20);
    // One or two capital Latin letters, four digits, then two letters, separated by single spaces.
    const QRegularExpression plate(QStringLiteral("^[A-Z]{1,2} \\d{4} [A-Z]{2}$"));
    QSet<QString> uids;
    for (qsizetype i = 0; i < objects.rows.size(); ++i) {
        SCOPED_TRACE(Value(objects, i, "model").toStdString());
        EXPECT_GT(StrToInt64Def(Value(objects, i, "id"), 0), 0);
        uids.insert(Value(objects, i, "uid"));
        EXPECT_TRUE(plate.match(Value(objects, i, "reg_number")).hasMatch());
        EXPECT_TRUE(Value(objects, i, "model").contains(QStringLiteral("хладилен")));

        // Profile line: positional tokens joined by backslash-t.
        const QStringList tokens = Value(objects, i, "spec_new").split(QStringLiteral("\\t"));
        // Exactly 145 tokens. The first and second tokens and the fourth must repeat the row's id,
        // uid and model columns.
        ASSERT_EQ(tokens.size(), 145);
        EXPECT_EQ(tokens[0], Value(objects, i, "id"));
        EXPECT_EQ(tokens[1], Value(objects, i, "uid"));
        EXPECT_EQ(tokens[3], Value(objects, i, "model"));
        EXPECT_EQ(tokens[11], QStringLiteral("0.06"));
        EXPECT_TRUE(tokens[101].contains(QStringLiteral(";Камера 1")));
        EXPECT_EQ(tokens[75], QString());
        EXPECT_EQ(tokens[143], QStringLiteral("300"));

        // Last record: 18 parts with ";" for TAB, a valid fix, NMEA widths and
        // the position and time of the row.
        const QStringList parts = Value(objects, i, "c_last_gprs").split(u';');
        ASSERT_EQ(parts.size(), rp_Count);
        EXPECT_TRUE(parts[rp_Gps].endsWith(QStringLiteral("*80")));  // a valid fix
        EXPECT_EQ(parts[rp_Latitude].size(), 8);
        EXPECT_EQ(parts[rp_Longitude].size(), 9);
        const TDateTime recordTime = IsoTextToDateTime(Value(objects, i, "c_dt"));
        EXPECT_LE(recordTime, now_);
        // The record is at most 6 hours (21600 seconds) before now.
        EXPECT_LE(SecondsBetween(recordTime, now_), 6 * 3600);
        const QString date = parts[rp_Date];
        const QString time = parts[rp_Time];
        // The date part is two-digit year, month, day and the time part is hours, minutes,
        // seconds. Rebuilt with the century prefix and separators, they must match the c_dt text
        // exactly.
        EXPECT_EQ(QStringLiteral("20") + date.mid(0, 2) + u'-' + date.mid(2, 2) + u'-' +
                      date.mid(4, 2) + u' ' + time.mid(0, 2) + u':' + time.mid(2, 2) + u':' +
                      time.mid(4, 2),
                  Value(objects, i, "c_dt"));
        const double lat = StrToFloatDef(Value(objects, i, "c_lat"), 0);
        const double lon = StrToFloatDef(Value(objects, i, "c_lon"), 0);
        // Every position must fall inside this latitude and longitude box.
        EXPECT_GT(lat, 42.0);
        EXPECT_LT(lat, 42.8);
        EXPECT_GT(lon, 23.2);
        EXPECT_LT(lon, 24.9);
    }
    // Each uid is distinct, since the set is as large as the row count.
    EXPECT_EQ(uids.size(), objects.rows.size());
}

TEST_F(DemoSeedTest, TheClientReadsEveryProfileAndAcceptsEveryLastRecord)
{
    SeedDemoData(*store_, now_, kTestIterations);
    const TStoreTable objects = store_->ObjectsOf(kDemoAdminId);
    for (qsizetype i = 0; i < objects.rows.size(); ++i) {
        SCOPED_TRACE(Value(objects, i, "model").toStdString());
        // As the objects cache does: "\t" back to TAB, ";" back to TAB.
        const TUserInfo profile =
            ParseUserInfoLine(Value(objects, i, "spec_new").replace(QStringLiteral("\\t"), QStringLiteral("\t")));
        EXPECT_EQ(IntToStr(profile.id), Value(objects, i, "id"));
        EXPECT_EQ(profile.model, Value(objects, i, "model"));
        EXPECT_GE(profile.termoSensorsCount, 1);
        EXPECT_EQ(profile.max_speed, 300);
        TCarEvent event;
        // The record must parse with the row's own profile; the parsed position and speed are then
        // compared with the row's columns.
        ASSERT_TRUE(ParseCarEventRecord(Value(objects, i, "c_last_gprs").replace(u';', u'\t'), profile,
                                        TCarEvent(), true, event));
        // A tolerance of 0.0001 degrees allows for the text conversion of the coordinates.
        EXPECT_NEAR(event.r_lat, StrToFloatDef(Value(objects, i, "c_lat"), 0), 0.0001);
        EXPECT_NEAR(event.r_lon, StrToFloatDef(Value(objects, i, "c_lon"), 0), 0.0001);
        EXPECT_EQ(event.r_speed, StrToFloatDef(Value(objects, i, "c_speed"), -1));
        // Ignition is on exactly when the speed is above zero.
        EXPECT_EQ(event.ign, event.r_speed > 0);
    }
}

TEST_F(DemoSeedTest, SeedingAgainRefreshesTheSameRowsRelativeToTheNewNow)
{
    SeedDemoData(*store_, now_, kTestIterations);
    const TStoreTable first = store_->ObjectsOf(kDemoAdminId);
    const TDateTime later = IncDay(now_, 3);
    // Seeding a second time, 3 days later, must keep the same ids and profile lines and move every
    // record time by exactly 3 * 86400 seconds.
    SeedDemoData(*store_, later, kTestIterations);
    const TStoreTable second = store_->ObjectsOf(kDemoAdminId);
    ASSERT_EQ(first.rows.size(), second.rows.size());
    for (qsizetype i = 0; i < first.rows.size(); ++i) {
        EXPECT_EQ(Value(first, i, "id"), Value(second, i, "id"));
        EXPECT_EQ(Value(first, i, "spec_new"), Value(second, i, "spec_new"));
        EXPECT_EQ(SecondsBetween(IsoTextToDateTime(Value(first, i, "c_dt")),
                                 IsoTextToDateTime(Value(second, i, "c_dt"))),
                  3 * 86400);
    }
    // The category count still equals DemoCategories, so seeding again added none.
    EXPECT_EQ(store_->CategoriesOf(kDemoAdminId).rows.size(), DemoCategories().size());
}

TEST_F(DemoSeedTest, CategoriesFormATreeSortedByParentAndTitle)
{
    SeedDemoData(*store_, now_, kTestIterations);
    const TStoreTable categories = store_->CategoriesOf(kDemoAdminId);
    QSet<QString> ids;
    QSet<QString> listed;
    QString previousKey;
    for (qsizetype i = 0; i < categories.rows.size(); ++i) {
        const QString id = Value(categories, i, "id");
        const QString parent = Value(categories, i, "parent");
        // No category is its own parent.
        EXPECT_NE(id, parent);
        ids.insert(id);
        // The parent is zero-padded to 10 characters so that text order follows numeric order, for
        // example "0000000007" before "0000000012". The title then breaks ties, and the keys must
        // never decrease.
        const QString key = parent.rightJustified(10, u'0') + Value(categories, i, "title");
        EXPECT_LE(previousKey, key);
        previousKey = key;
        // users_order is a comma-separated list of object ids, and empty parts are skipped.
        for (const QString& object : Value(categories, i, "users_order").split(u',', Qt::SkipEmptyParts))
            listed.insert(object);
    }
    for (qsizetype i = 0; i < categories.rows.size(); ++i) {
        const QString parent = Value(categories, i, "parent");
        // A parent of "0" marks a root; any other parent must be the id of a listed category.
        EXPECT_TRUE(parent == QStringLiteral("0") || ids.contains(parent));
    }
    // Every object stands in the list of its category.
    EXPECT_EQ(listed.size(), store_->ObjectsOf(kDemoAdminId).rows.size());
}

}  // namespace
