/*
 * Checks the demo account that SeedDemoData writes into a store: the administrator, the object
 * rows with their profile and last-record text, the record history, the routes and the category
 * tree. It also checks what reseeding at a later time or with another object count does. The
 * fixture opens an empty test database at a fixed now_. Tests that only read the standard seed
 * first call UseDemoSeed to switch store_ to a copy of it, while the others seed store_
 * themselves. ExpectRealisticRow checks a row's stored text, and ExpectTheClientReadsRow parses
 * that same text as the client does, so a row must pass both.
 */
#include "server/seed/DemoSeed.h"

#include "core/base/String_Routines.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/RecordParts.h"
#include "core/records/UserInfo.h"
#include "core/records/ValueFormatters.h"
#include "tests/server/ServerTestData.h"
#include "platform/Numbers.h"
#include "tests/support/lib/QtPrinters.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

class DemoSeedTest : public testing::Test {
protected:
    // A fixed now_ lets the tests compare record times against it exactly.
    const TDateTime now_ = EncodeDateTime(2026, 12, 12, 16, 20, 0);
    TTestDatabase db_;
    // store_ is initialised from db_, which is declared just above and so is built first.
    std::unique_ptr<TSqliteServerStore> store_ = db_.Open();

    // Makes store_ the demo account seeded at now_ with the demo fleet: a copy
    // of the one seed this process wrote so, for the cases that only read
    // what that seed wrote.
    void UseDemoSeed()
    {
        // A failed ASSERT here returns from UseDemoSeed only, and the calling test goes on with
        // the empty store_.
        ASSERT_TRUE(CopyDemoSeed(now_, seeded_.Path()));
        store_ = seeded_.Open();
    }

    // A column missing from t gives indexOf -1, and QStringList::value then returns an empty
    // string instead of failing; the row index is not checked.
    QString Value(const TStoreTable& t, qsizetype row, const char* column) const
    {
        return t.rows[row].value(t.columns.indexOf(QString::fromLatin1(column)));
    }

    // A row of the objects reply as a refrigerated vehicle of the demo fleet.
    void ExpectRealisticRow(const TStoreTable& objects, qsizetype i) const
    {
        // The plate is one or two capitals, four digits and two capitals, separated by single
        // spaces.
        const QRegularExpression plate(QStringLiteral("^[A-Z]{1,2} \\d{4} [A-Z]{2}$"));
        // StrToInt64Def falls back to 0, so an id that is not a number fails this check.
        EXPECT_GT(StrToInt64Def(Value(objects, i, "id"), 0), 0);
        EXPECT_TRUE(plate.match(Value(objects, i, "reg_number")).hasMatch());
        EXPECT_TRUE(Value(objects, i, "model").contains(QStringLiteral("хладилен")));

        // Profile line: positional tokens joined by backslash-t.
        const QStringList tokens = Value(objects, i, "spec_new").split(QStringLiteral("\\t"));
        // The split is on the two characters backslash and t, not on a TAB.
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
        EXPECT_LE(SecondsBetween(recordTime, now_), 6 * 3600);
        const QString date = parts[rp_Date];
        const QString time = parts[rp_Time];
        // c_dt is rebuilt from the record's date as YYMMDD and its time as HHMMSS: date 261212 and
        // time 162000 give 2026-12-12 16:20:00.
        EXPECT_EQ(QStringLiteral("20") + date.mid(0, 2) + u'-' + date.mid(2, 2) + u'-' +
                      date.mid(4, 2) + u' ' + time.mid(0, 2) + u':' + time.mid(2, 2) + u':' +
                      time.mid(4, 2),
                  Value(objects, i, "c_dt"));
        // The 0 defaults make an unreadable latitude or longitude fail the range checks below.
        const double lat = StrToFloatDef(Value(objects, i, "c_lat"), 0);
        const double lon = StrToFloatDef(Value(objects, i, "c_lon"), 0);
        EXPECT_GT(lat, 42.0);
        EXPECT_LT(lat, 42.8);
        EXPECT_GT(lon, 23.2);
        EXPECT_LT(lon, 24.9);
    }

    // The row's profile line and last record as the client reads them.
    void ExpectTheClientReadsRow(const TStoreTable& objects, qsizetype i) const
    {
        // As the objects cache does: "\t" back to TAB, ";" back to TAB.
        const TUserInfo profile = ParseUserInfoLine(
            Value(objects, i, "spec_new").replace(QStringLiteral("\\t"), QStringLiteral("\t")));
        // The parsed profile must give back the row's id and model, at least one temperature
        // sensor, and the maximum speed of 300 that token 143 also holds.
        EXPECT_EQ(IntToStr(profile.id), Value(objects, i, "id"));
        EXPECT_EQ(profile.model, Value(objects, i, "model"));
        EXPECT_GE(profile.termoSensorsCount, 1);
        EXPECT_EQ(profile.max_speed, 300);
        TCarEvent event;
        // Parsing must succeed for every row; a failure returns from this helper only.
        ASSERT_TRUE(ParseCarEventRecord(Value(objects, i, "c_last_gprs").replace(u';', u'\t'),
                                        profile, TCarEvent(), true, event));
        EXPECT_NEAR(event.r_lat, StrToFloatDef(Value(objects, i, "c_lat"), 0), 0.0001);
        EXPECT_NEAR(event.r_lon, StrToFloatDef(Value(objects, i, "c_lon"), 0), 0.0001);
        // With the -1 default, a c_speed that does not parse matches only an event speed of -1.
        EXPECT_EQ(event.r_speed, StrToFloatDef(Value(objects, i, "c_speed"), -1));
        // Ignition must be on exactly when the record shows the vehicle moving.
        EXPECT_EQ(event.ign, event.r_speed > 0);
    }

private:
    // seeded_ holds the copy of the shared seed that UseDemoSeed opens as store_.
    TTestDatabase seeded_;
};

TEST_F(DemoSeedTest, TheDemoAdministratorLogsInWithDemoAndHasTheTripPlaces)
{
    UseDemoSeed();
    const auto admin = store_->FindAdmin(QStringLiteral("demo"));
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->id, kDemoAdminId);
    EXPECT_NE(admin->id, 1);  // not the super-user: the rights come from the account
    EXPECT_TRUE(VerifyPassword(QStringLiteral("demo"), admin->password));
    EXPECT_EQ(admin->type, 1);
    EXPECT_EQ(admin->departPlace, QStringLiteral("База|Склад"));
    EXPECT_EQ(admin->arrivePlace, QStringLiteral("База|Магазин"));
    EXPECT_TRUE(admin->rightsText.contains(QStringLiteral("|admGRPReport=1|")));
}

TEST_F(DemoSeedTest, TheFleetIsARealisticSetOfRefrigeratedVehicles)
{
    // This test seeds the empty store itself with the default count, so summary.objects must equal
    // the rows listed for the administrator.
    const TDemoSeedSummary summary = SeedDemoData(*store_, now_, kTestIterations);
    const TStoreTable objects = store_->ObjectsOf(kDemoAdminId);
    ASSERT_EQ(objects.rows.size(), summary.objects);
    EXPECT_GE(summary.objects, 10);
    EXPECT_LE(summary.objects, 20);
    QSet<QString> uids;
    for (qsizetype i = 0; i < objects.rows.size(); ++i) {
        SCOPED_TRACE(Value(objects, i, "model").toStdString());
        uids.insert(Value(objects, i, "uid"));
        ExpectRealisticRow(objects, i);
    }
    // A QSet keeps one of each uid, so equal sizes mean no two rows share one.
    EXPECT_EQ(uids.size(), objects.rows.size());
}

TEST_F(DemoSeedTest, TheClientReadsEveryProfileAndAcceptsEveryLastRecord)
{
    UseDemoSeed();
    const TStoreTable objects = store_->ObjectsOf(kDemoAdminId);
    for (qsizetype i = 0; i < objects.rows.size(); ++i) {
        SCOPED_TRACE(Value(objects, i, "model").toStdString());
        ExpectTheClientReadsRow(objects, i);
    }
}

// The dashboard lights its battery warning below 3.5 V and fills its analog
// tank from the fuel reading: every last record, of the demo fleet and of a
// grown one, reads a charged battery and a tank neither empty nor full.
TEST_F(DemoSeedTest, EveryLastRecordReadsAChargedBatteryAndSomeFuel)
{
    constexpr double kBatteryWarningVolts = 3.5;
    constexpr double kBatteryFullVolts = 4.2;
    // 0 reads the default demo seed; in the second round, 40 seeds a grown fleet over that copy.
    const int counts[] = {0, 40};
    for (int count : counts) {
        SCOPED_TRACE(count);
        // The demo fleet is the process's one seed; the grown one is seeded over it.
        if (count == 0)
            UseDemoSeed();
        else
            SeedDemoData(*store_, now_, kTestIterations, count);
        const TStoreTable objects = store_->ObjectsOf(kDemoAdminId);
        QSet<double> litres;
        for (qsizetype i = 0; i < objects.rows.size(); ++i) {
            SCOPED_TRACE(Value(objects, i, "model").toStdString());
            const TUserInfo profile = ParseUserInfoLine(
                Value(objects, i, "spec_new").replace(QStringLiteral("\\t"), QStringLiteral("\t")));
            TCarEvent event;
            ASSERT_TRUE(ParseCarEventRecord(Value(objects, i, "c_last_gprs").replace(u';', u'\t'), profile,
                                            TCarEvent(), true, event));
            EXPECT_GE(event.r_battery, kBatteryWarningVolts);
            EXPECT_LE(event.r_battery, kBatteryFullVolts);
            // BatteryVoltageNumber must report the parsed battery value unchanged.
            EXPECT_EQ(BatteryVoltageNumber(event, profile), event.r_battery);
            const double fuel = FuelValueNumber(event, profile);
            // Fuel must be at least a quarter of ANALOG_MAX and below ANALOG_MAX itself.
            EXPECT_GE(fuel, profile.ANALOG_MAX / 4);
            EXPECT_LT(fuel, profile.ANALOG_MAX);
            litres.insert(fuel);
        }
        // Not one level for the whole fleet.
        EXPECT_GT(litres.size(), 3);
    }
}

// An object with a history stands where its last record is: the list, the
// dashboard and the track of its last positions tell the same moment, place
// and motion, and its current readings are the last ones the history holds.
TEST_F(DemoSeedTest, AnObjectWithAHistoryIsInTheStateOfItsLastRecord)
{
    UseDemoSeed();
    const TStoreTable objects = store_->ObjectsOf(kDemoAdminId);
    const QList<TDemoVehicle> fleet = DemoFleet();
    ASSERT_EQ(objects.rows.size(), fleet.size());
    for (qsizetype i = 0; i < objects.rows.size(); ++i) {
        SCOPED_TRACE(Value(objects, i, "reg_number").toStdString());
        const std::int64_t id = StrToInt64Def(Value(objects, i, "id"), 0);
        QByteArray time, text, lastTime, lastText;
        // Ten days either side of now_ is the window searched; the loop keeps only the last time
        // and text returned.
        const std::unique_ptr<IDeviceRecordRows> rows =
            store_->DeviceRecordRows(id, IncDay(now_, -10), IncDay(now_, 10));
        while (rows->Next(time, text)) {
            lastTime = time;
            lastText = text;
        }
        // Every object of the demo seed must have at least one record in that window.
        ASSERT_FALSE(lastText.isEmpty());
        EXPECT_EQ(Value(objects, i, "c_dt"), QString::fromUtf8(lastTime));
        const QStringList history = QString::fromUtf8(lastText).split(u'\t');
        const QStringList current = Value(objects, i, "c_last_gprs").split(u';');
        ASSERT_EQ(current.size(), rp_Count);
        // The stored record is split on TAB and may hold one part fewer than the ';'-separated
        // last record.
        ASSERT_GE(history.size(), rp_Count - 1);
        for (const int part : {rp_Date, rp_Time, rp_Latitude, rp_Longitude, rp_Speed, rp_Course}) {
            SCOPED_TRACE(part);
            EXPECT_EQ(current[part], history[part]);
        }
        // NmeaToDegreesText turns the history's NMEA position into degrees, which must agree with
        // c_lat and c_lon to within 0.00002.
        EXPECT_NEAR(StrToFloatDef(Value(objects, i, "c_lat"), 0),
                    StrToFloatDef(NmeaToDegreesText(history[rp_Latitude], true), 0), 0.00002);
        EXPECT_NEAR(StrToFloatDef(Value(objects, i, "c_lon"), 0),
                    StrToFloatDef(NmeaToDegreesText(history[rp_Longitude], true), 0), 0.00002);
        // The different defaults, -1 and -2, keep two unreadable speeds from matching each other.
        EXPECT_EQ(StrToFloatDef(Value(objects, i, "c_speed"), -1), StrToFloatDef(history[rp_Speed], -2));

        // The vehicle's index n in DemoFleet is found by id, because the history plan is built
        // from both the vehicle and its index.
        int n = 0;
        while (n < fleet.size() && fleet[n].id != id)
            ++n;
        ASSERT_LT(n, fleet.size());
        // The history is made again from the same plan, and the row's first chamber temperature
        // must equal the last thermometer reading; the 999 default keeps an unreadable value from
        // passing.
        const TDemoHistory truth = MakeDemoHistory(DemoHistoryPlanOf(fleet[n], n, now_));
        EXPECT_EQ(StrToFloatDef(Value(objects, i, "ce_termosensor_1"), 999), truth.thermometers.last().chamber1);
    }
}

TEST_F(DemoSeedTest, SeedingAgainRefreshesTheSameRowsRelativeToTheNewNow)
{
    UseDemoSeed();
    const TStoreTable first = store_->ObjectsOf(kDemoAdminId);
    const TDateTime later = IncDay(now_, 3);
    SeedDemoData(*store_, later, kTestIterations);
    const TStoreTable second = store_->ObjectsOf(kDemoAdminId);
    ASSERT_EQ(first.rows.size(), second.rows.size());
    for (qsizetype i = 0; i < first.rows.size(); ++i) {
        EXPECT_EQ(Value(first, i, "id"), Value(second, i, "id"));
        EXPECT_EQ(Value(first, i, "spec_new"), Value(second, i, "spec_new"));
        // Each row keeps its id and profile text, while its record time moves by exactly 3 × 86400
        // = 259200 seconds.
        EXPECT_EQ(SecondsBetween(IsoTextToDateTime(Value(first, i, "c_dt")),
                                 IsoTextToDateTime(Value(second, i, "c_dt"))),
                  3 * 86400);
    }
    // The category count still equals DemoCategories, so seeding again adds no second set.
    EXPECT_EQ(store_->CategoriesOf(kDemoAdminId).rows.size(), DemoCategories().size());
}

TEST_F(DemoSeedTest, CategoriesFormATreeSortedByParentAndTitle)
{
    UseDemoSeed();
    const TStoreTable categories = store_->CategoriesOf(kDemoAdminId);
    QSet<QString> ids;
    QSet<QString> listed;
    QString previousKey;
    for (qsizetype i = 0; i < categories.rows.size(); ++i) {
        const QString id = Value(categories, i, "id");
        const QString parent = Value(categories, i, "parent");
        EXPECT_NE(id, parent);
        ids.insert(id);
        // Padding the parent to ten digits makes text order follow number order: parent 7 becomes
        // 0000000007 and sorts before 0000000012. The title then orders siblings under the same
        // parent.
        const QString key = parent.rightJustified(10, u'0') + Value(categories, i, "title");
        EXPECT_LE(previousKey, key);
        previousKey = key;
        for (const QString& object : Value(categories, i, "users_order").split(u',', Qt::SkipEmptyParts))
            listed.insert(object);
    }
    for (qsizetype i = 0; i < categories.rows.size(); ++i) {
        const QString parent = Value(categories, i, "parent");
        // Parents are checked in a second pass, once every id is known, so a parent may stand
        // later in the list; "0" marks a top-level category.
        EXPECT_TRUE(parent == QStringLiteral("0") || ids.contains(parent));
    }
    // Every object stands in the list of its category.
    EXPECT_EQ(listed.size(), store_->ObjectsOf(kDemoAdminId).rows.size());
}

TEST_F(DemoSeedTest, AGrownFleetListsEveryObjectForTheDemoAdministratorWithRealisticRows)
{
    // Three times past the demo fleet: every model, category and place.
    constexpr int kObjects = 45;
    // Seeds 45 objects into the empty store; the summary must report all 45 and the full category
    // list.
    const TDemoSeedSummary summary = SeedDemoData(*store_, now_, kTestIterations, kObjects);
    EXPECT_EQ(summary.objects, kObjects);
    EXPECT_EQ(summary.categories, DemoCategories().size());
    const TStoreTable objects = store_->ObjectsOf(kDemoAdminId);
    ASSERT_EQ(objects.rows.size(), kObjects);
    QSet<QString> ids;
    QSet<QString> uids;
    QSet<QString> plates;
    QSet<QString> categories;
    int driving = 0;
    for (qsizetype i = 0; i < objects.rows.size(); ++i) {
        SCOPED_TRACE(Value(objects, i, "reg_number").toStdString());
        ids.insert(Value(objects, i, "id"));
        uids.insert(Value(objects, i, "uid"));
        plates.insert(Value(objects, i, "reg_number"));
        categories.insert(Value(objects, i, "category"));
        // A row counts as driving when its speed parses above 0; the fleet must hold some vehicles
        // that move and some that stand.
        driving += StrToFloatDef(Value(objects, i, "c_speed"), 0) > 0 ? 1 : 0;
        ExpectRealisticRow(objects, i);
        ExpectTheClientReadsRow(objects, i);
    }
    QSet<QString> expectedIds;
    // The grown fleet's ids run from 1001, so 45 objects are 1001 through 1045.
    for (int n = 0; n < kObjects; ++n)
        expectedIds.insert(IntToStr(1001 + n));
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(uids.size(), kObjects);
    EXPECT_EQ(plates.size(), kObjects);
    EXPECT_EQ(categories.size(), 3);
    EXPECT_GT(driving, 0);
    EXPECT_LT(driving, kObjects);

    // Every object stands in the list of its category.
    QSet<QString> listed;
    const TStoreTable tree = store_->CategoriesOf(kDemoAdminId);
    for (qsizetype i = 0; i < tree.rows.size(); ++i)
        for (const QString& id : Value(tree, i, "users_order").split(u',', Qt::SkipEmptyParts))
            listed.insert(id);
    // Here the listed ids must be exactly those ids, not merely as many of them.
    EXPECT_EQ(listed, expectedIds);
}

TEST_F(DemoSeedTest, TheGrownFleetBeginsWithTheDemoFleetAndSeedingFewerListsOnlyThose)
{
    const QList<TDemoVehicle> demo = DemoFleet();
    const QList<TDemoVehicle> grown = DemoFleet(40);
    ASSERT_EQ(grown.size(), 40);
    ASSERT_EQ(DemoFleet(5).size(), 5);
    // The first demo.size() vehicles of the grown fleet keep the demo ids, plates and drivers.
    for (qsizetype i = 0; i < demo.size(); ++i) {
        EXPECT_EQ(grown[i].id, demo[i].id);
        EXPECT_EQ(grown[i].regNumber, demo[i].regNumber);
        EXPECT_EQ(grown[i].driver, demo[i].driver);
    }

    SeedDemoData(*store_, now_, kTestIterations, 40);
    // Seeding with the default count after 40 must bring the listed objects back to the demo
    // fleet's size, and seeding 5 must bring them to five.
    SeedDemoData(*store_, now_, kTestIterations);
    EXPECT_EQ(store_->ObjectsOf(kDemoAdminId).rows.size(), demo.size());
    SeedDemoData(*store_, now_, kTestIterations, 5);
    const TStoreTable five = store_->ObjectsOf(kDemoAdminId);
    ASSERT_EQ(five.rows.size(), 5);
    const TStoreTable tree = store_->CategoriesOf(kDemoAdminId);
    // No category list may still name an id above the fifth demo vehicle's, so the lists drop
    // objects that are no longer seeded.
    for (qsizetype i = 0; i < tree.rows.size(); ++i)
        for (const QString& id : Value(tree, i, "users_order").split(u',', Qt::SkipEmptyParts))
            EXPECT_LE(StrToInt64Def(id, 0), demo[4].id);
}

TEST_F(DemoSeedTest, PlatesAndDeviceUidsStayDistinctUpToTheLargestAccount)
{
    // Both sets must reach kMaxDemoObjects, so no plate or uid repeats in the largest fleet
    // DemoFleet builds here.
    const QList<TDemoVehicle> fleet = DemoFleet(kMaxDemoObjects);
    ASSERT_EQ(fleet.size(), kMaxDemoObjects);
    QSet<QString> plates;
    QSet<QString> uids;
    for (const TDemoVehicle& v : fleet) {
        plates.insert(v.regNumber);
        uids.insert(v.uid);
    }
    EXPECT_EQ(plates.size(), kMaxDemoObjects);
    EXPECT_EQ(uids.size(), kMaxDemoObjects);
}

}  // namespace

// The demo fleet's three days end at the seed's "now"; seeding again replaces
// them; grown vehicles get the route but no records.
TEST_F(DemoSeedTest, TheDemoFleetHasThreeDaysOfRecordsEndingNowAndEveryObjectTheRoute)
{
    // Two objects past kDemoHistoryObjects give vehicles that get the route but no records.
    const int objects = kDemoHistoryObjects + 2;
    const QList<TDemoVehicle> fleet = DemoFleet(objects);
    // Returns how many records an object has within ten days of now_ and the time of the last one,
    // which is empty when there are none.
    const auto count = [&](std::int64_t id) {
        int n = 0;
        QByteArray time, text, last;
        const std::unique_ptr<IDeviceRecordRows> rows =
            store_->DeviceRecordRows(id, IncDay(now_, -10), IncDay(now_, 10));
        while (rows->Next(time, text)) {
            ++n;
            last = time;
        }
        return std::pair{n, QString::fromUtf8(last)};
    };
    // Seeding a day earlier and then at now_ checks replacement: each count must match a history
    // planned for now_ alone.
    SeedDemoData(*store_, IncDay(now_, -1), kTestIterations, objects);
    const TDemoSeedSummary summary = SeedDemoData(*store_, now_, kTestIterations, objects);
    int total = 0;
    for (int i = 0; i < objects; ++i) {
        SCOPED_TRACE(i);
        const auto [n, last] = count(fleet[i].id);
        if (i < kDemoHistoryObjects) {
            const TDemoHistory h = MakeDemoHistory(DemoHistoryPlanOf(fleet[i], i, now_));
            EXPECT_EQ(n, h.records.size());
            EXPECT_EQ(last, DateTimeToIsoText(h.records.last().time));
            // The last record must lie within 600 seconds of now_.
            EXPECT_LE(SecondsBetween(IsoTextToDateTime(last), now_), 600);
        } else {
            EXPECT_EQ(n, 0);
        }
        total += n;
        const QList<TRoute> routes = store_->RoutesOf(fleet[i].id);
        ASSERT_EQ(routes.size(), 1);
        EXPECT_EQ(routes[0].title, kDemoRouteTitle);
    }
    // summary.records must equal the records counted over all objects.
    EXPECT_EQ(summary.records, total);
}
