/*
 * Runs the same monitoring tests on an SQLite file and on a PostgreSQL schema, chosen by the test
 * parameter. SetUp saves one administrator who sees object 11, filled with last-state values, and
 * an object 12 he does not see. The tests cover visibility and lookup by uid, newest-first device
 * records, per-object profiles, outbox, fields and route schedules, category changes, adding the
 * monitoring tables to an older database, and the per-object caps on the outbox and track views.
 */
#include "server/store/PgServerStore.h"
#include "server/store/SqliteServerStore.h"

#include "tests/server/ServerTestData.h"
#include "core/base/String_Routines.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The monitoring tables of each store: an SQLite file, and a schema of the
// PostgreSQL cluster HALVETORN_TEST_PG_URI names.
class MonitoringStoreTest : public TEachStoreTest {
protected:
    void SetUp() override
    {
        TEachStoreTest::SetUp();
        // After a skip in the base fixture there is nothing to seed, so SetUp returns early.
        if (IsSkipped())
            return;
        admin_ = TestAdmin(2, QStringLiteral("a"), QStringLiteral("pw"));
        ASSERT_TRUE(store_->SaveAdmin(admin_));
        TTrackedObject o = TestObject(11, QStringLiteral("Тракер"), 3);
        o.mainType = 100;
        // The doubled backslash makes a literal backslash and 't', not a tab; the store must keep
        // it as written.
        o.profileLine = QStringLiteral("11\\tU11");
        o.cDt = EncodeDateTime(2026, 12, 12, 8, 30, 0);
        o.cLat = 42.652;
        o.cLon = -23.326;
        // Unlike profileLine, this holds a real tab character, which must survive the round trip.
        o.lastRecord = QStringLiteral("GPS*80\t01");
        o.cbKmmeter = 184532.5;
        o.ceDrvRemote = QStringLiteral("4711");
        o.ceTermosensor[3] = -18.5;
        o.ceLaststartWorkSec = 3600;
        store_->SaveObject(o);
        object_ = o;
        store_->SaveObject(TestObject(12, QStringLiteral("Чужд")));
        // Only object 11 is granted to the administrator; object 12 exists but stays invisible to
        // him.
        store_->SetAdminObjects(admin_.id, {11});
    }

    // The times of the object's track views, oldest first, read past the store.
    QStringList TrackViews(std::int64_t objectId)
    {
        QStringList times;
        const std::string sql = "SELECT ts FROM track_views WHERE object_id = " + std::to_string(objectId) +
                                " ORDER BY ts";
        if (GetParam() == TStoreKind::Sqlite) {
            TSqliteDb raw(db_->Database(), false);
            TSqliteStatement st(raw, sql.c_str());
            while (st.Step())
                times.append(st.Text(0));
        } else {
            TPgConnection raw(db_->Database());
            const TPgResult r = raw.Run(sql.c_str());
            for (int i = 0; i < r.RowCount(); ++i)
                times.append(r.Text(i, 0));
        }
        return times;
    }

    TAdminAccount admin_;
    TTrackedObject object_;
};

INSTANTIATE_TEST_SUITE_P(Stores, MonitoringStoreTest, testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         StoreKindName);

}  // namespace

TEST_P(MonitoringStoreTest, AVisibleObjectComesWithItsLastStateAndIsFoundByItsUid)
{
    const std::optional<TTrackedObject> read = store_->VisibleObject(admin_.id, 11);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->uid, object_.uid);
    EXPECT_EQ(read->categoryId, 3);
    EXPECT_EQ(read->mainType, 100);
    EXPECT_EQ(read->profileLine, object_.profileLine);
    EXPECT_EQ(read->cDt, object_.cDt);
    // cOnOffDt was never set, so it reads back as 0.
    EXPECT_EQ(read->cOnOffDt, 0);
    EXPECT_EQ(read->cLon, -23.326);
    EXPECT_EQ(read->lastRecord, object_.lastRecord);
    EXPECT_EQ(read->cbKmmeter, 184532.5);
    EXPECT_EQ(read->ceDrvRemote, QStringLiteral("4711"));
    EXPECT_EQ(read->ceTermosensor[3], -18.5);
    EXPECT_EQ(read->ceLaststartWorkSec, 3600);
    EXPECT_FALSE(store_->VisibleObject(admin_.id, 12));
    // Lookup by uid only finds visible objects and is case-sensitive: U12 belongs to the unseen
    // object 12, and u11 differs only in case.
    EXPECT_EQ(store_->VisibleObjectIdByUid(admin_.id, QStringLiteral("U11")), std::optional<std::int64_t>(11));
    EXPECT_FALSE(store_->VisibleObjectIdByUid(admin_.id, QStringLiteral("U12")));
    EXPECT_FALSE(store_->VisibleObjectIdByUid(admin_.id, QStringLiteral("u11")));
}

TEST_P(MonitoringStoreTest, TheLatestRecordsComeNewestFirstUpToTheLimit)
{
    const TDateTime t = EncodeDateTime(2026, 12, 12, 8, 0, 0);
    // Two records share t+60; "c", added later, comes before "b" in the expected order, so ties go
    // newest-added first.
    store_->AddDeviceRecords(11, {{t, QStringLiteral("a")}, {IncSecond(t, 60), QStringLiteral("b")},
                                  {IncSecond(t, 60), QStringLiteral("c")}, {IncSecond(t, 120), QStringLiteral("d")}});
    const auto read = [&](int limit) {
        QStringList texts;
        QByteArray time, text;
        const std::unique_ptr<IDeviceRecordRows> rows = store_->LatestDeviceRecordRows(11, limit);
        // Next fills time and text with the following row and returns false once the rows run out.
        while (rows->Next(time, text))
            texts.append(QString::fromUtf8(text));
        return texts;
    };
    EXPECT_EQ(read(10), (QStringList{"d", "c", "b", "a"}));
    // A limit of 2 keeps the two newest, not the first two added.
    EXPECT_EQ(read(2), (QStringList{"d", "c"}));
    QByteArray time, text;
    EXPECT_FALSE(store_->LatestDeviceRecordRows(12, 10)->Next(time, text));
}

TEST_P(MonitoringStoreTest, ProfilesOutboxFieldsAndSchedulesAreKeptPerObject)
{
    EXPECT_FALSE(store_->StoredTrackerProfile(11));
    TTrackerProfile p;
    p.gprs_stat = 90;
    store_->SaveTrackerProfile(11, p);
    p.stack_size = 7;
    // A second save for the same object replaces its profile rather than adding another.
    store_->SaveTrackerProfile(11, p);
    EXPECT_EQ(store_->StoredTrackerProfile(11), std::optional<TTrackerProfile>(p));
    // One value set alone keeps the others; a profile never saved starts
    // from the factory settings.
    store_->SetTrackerProfileValue(11, TTrackerProfileField::GprsConfirm, 25);
    p.gprs_confirm = 25;
    EXPECT_EQ(store_->StoredTrackerProfile(11), std::optional<TTrackerProfile>(p));
    store_->SetTrackerProfileValue(12, TTrackerProfileField::GprsTimeout, 45);
    TTrackerProfile factory;
    factory.gprs_timeout = 45;
    EXPECT_EQ(store_->StoredTrackerProfile(12), std::optional<TTrackerProfile>(factory));

    const TDateTime at = EncodeDateTime(2026, 12, 12, 9, 0, 0);
    // The ids come back rising in queue order, whatever id is passed in here.
    store_->QueueCommand({0, 11, admin_.id, QStringLiteral("sms"), QStringLiteral("setapn"), QString(), at});
    store_->QueueCommand({0, 11, admin_.id, QStringLiteral("gprs"), QStringLiteral("report_time"), QStringLiteral("3"), at});
    const QList<TQueuedCommand> queued = store_->QueuedCommands(11);
    ASSERT_EQ(queued.size(), 2);
    EXPECT_LT(queued[0].id, queued[1].id);
    EXPECT_EQ(queued[1].command, QStringLiteral("report_time"));
    EXPECT_EQ(queued[1].argument, QStringLiteral("3"));
    EXPECT_EQ(queued[0].queued, at);
    EXPECT_TRUE(store_->QueuedCommands(12).isEmpty());

    store_->SaveObjectFields(11, 1, {{QStringLiteral("б"), QStringLiteral("1")}, {QStringLiteral("a"), QStringLiteral("2")}});
    // Saving an existing field name overwrites its value and leaves the set's other fields alone.
    store_->SaveObjectFields(11, 1, {{QStringLiteral("a"), QStringLiteral("3")}});
    // Fields come back sorted by name, Latin "a" before Cyrillic "б", not in the order saved.
    EXPECT_EQ(store_->ObjectFields(11, 1), (QList<TObjectField>{{QStringLiteral("a"), QStringLiteral("3")},
                                                                 {QStringLiteral("б"), QStringLiteral("1")}}));
    EXPECT_TRUE(store_->ObjectFields(11, 2).isEmpty());

    TRoute route;
    route.id = 5;
    route.title = QStringLiteral("R");
    route.items = {{51, QStringLiteral("PNT"), QStringLiteral("x")}, {52, QStringLiteral("PNT"), QStringLiteral("y")}};
    store_->SaveRoute(route);
    store_->SetRouteObjects(5, {11});
    // Saved out of item order and with 51 written twice, the schedule comes back by item, holding
    // only 51's latest pattern.
    store_->SetItemSchedule(52, QStringLiteral("0000011"));
    store_->SetItemSchedule(51, QStringLiteral("1000000"));
    store_->SetItemSchedule(51, QStringLiteral("1100000"));
    EXPECT_EQ(store_->ScheduleOf(11), (QList<TScheduledItem>{{5, 51, QStringLiteral("1100000")},
                                                              {5, 52, QStringLiteral("0000011")}}));
    // An empty pattern removes the item's schedule instead of storing blank text.
    store_->SetItemSchedule(52, QString());
    EXPECT_EQ(store_->ScheduleOf(11).size(), 1);
    EXPECT_TRUE(store_->ScheduleOf(12).isEmpty());

    // Removing the object takes its profile, commands and fields along.
    store_->RemoveObjects({11});
    EXPECT_FALSE(store_->StoredTrackerProfile(11));
    EXPECT_TRUE(store_->QueuedCommands(11).isEmpty());
    EXPECT_TRUE(store_->ObjectFields(11, 1).isEmpty());
}

TEST_P(MonitoringStoreTest, ACategoryIsFoundAndAnObjectSetIntoIt)
{
    ASSERT_TRUE(store_->SaveCategory({3, 0, QStringLiteral("Камиони"), 100, QStringLiteral("x"), QStringLiteral("11")}));
    const std::optional<TCategory> found = store_->FindCategory(3);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, QStringLiteral("Камиони"));
    EXPECT_EQ(found->tip, 100);
    EXPECT_EQ(found->usersOrder, QStringLiteral("11"));
    EXPECT_FALSE(store_->FindCategory(4));
    // Category 4 was never saved, yet the store accepts moving the object into it along with its
    // new profile line.
    store_->SetObjectCategory(11, 4, QStringLiteral("11\\tU11\\t4"));
    EXPECT_EQ(store_->VisibleObject(admin_.id, 11)->categoryId, 4);
    EXPECT_EQ(store_->VisibleObject(admin_.id, 11)->profileLine, QStringLiteral("11\\tU11\\t4"));
}

// A database an earlier server made, without the monitoring tables, gets them
// when a server starts on it, and keeps what it held.
TEST_P(MonitoringStoreTest, AStartAddsTheMonitoringTablesToAnEarlierDatabase)
{
    // The store is released before the tables are dropped and opened again after, so the reopening
    // runs what a server start does on an older database.
    store_.reset();
    const char* drop = "DROP TABLE tracker_profiles; DROP TABLE command_outbox; DROP TABLE object_fields; "
                       "DROP TABLE item_schedules";
    if (GetParam() == TStoreKind::Sqlite) {
        TSqliteDb raw(db_->Database());
        raw.Exec(drop);
    } else {
        TPgConnection raw(db_->Database());
        raw.Exec(drop);
    }
    store_ = db_->Open();
    // Data saved before the drop, the object and its grant, is still there after the reopen.
    EXPECT_TRUE(store_->VisibleObject(admin_.id, 11));
    store_->SaveTrackerProfile(11, TTrackerProfile());
    EXPECT_TRUE(store_->StoredTrackerProfile(11));
}

// An object's outbox and track views keep its latest entries up to their
// limits: at the limit every one is kept, one past it the oldest goes, and
// another object's are untouched.
TEST_P(MonitoringStoreTest, TheOutboxAndTheTrackViewsKeepAnObjectsLatestUpToTheirLimits)
{
    const TDateTime at = EncodeDateTime(2026, 12, 12, 9, 0, 0);
    store_->QueueCommand({0, 12, admin_.id, QStringLiteral("gprs"), QStringLiteral("gps_reset"), QString(), at});
    store_->RecordTrackView(admin_.id, 12, at);
    // Filling object 11 exactly to each limit, one second apart, keeps every entry, argument 0 and
    // time at being the oldest.
    for (int i = 0; i < kMaxQueuedCommandsPerObject; ++i)
        store_->QueueCommand({0, 11, admin_.id, QStringLiteral("gprs"), QStringLiteral("report_time"),
                              IntToStr(i), IncSecond(at, i)});
    for (int i = 0; i < kMaxTrackViewsPerObject; ++i)
        store_->RecordTrackView(admin_.id, 11, IncSecond(at, i));
    QList<TQueuedCommand> queued = store_->QueuedCommands(11);
    ASSERT_EQ(queued.size(), kMaxQueuedCommandsPerObject);
    EXPECT_EQ(queued.first().argument, QStringLiteral("0"));
    QStringList views = TrackViews(11);
    ASSERT_EQ(views.size(), kMaxTrackViewsPerObject);
    EXPECT_EQ(views.first(), DateTimeToIsoText(at));

    // One more command and one more view push out only the oldest of each: the first becomes
    // argument 1 and time at+1s.
    store_->QueueCommand({0, 11, admin_.id, QStringLiteral("gprs"), QStringLiteral("report_time"),
                          IntToStr(kMaxQueuedCommandsPerObject), IncSecond(at, kMaxQueuedCommandsPerObject)});
    store_->RecordTrackView(admin_.id, 11, IncSecond(at, kMaxTrackViewsPerObject));
    queued = store_->QueuedCommands(11);
    ASSERT_EQ(queued.size(), kMaxQueuedCommandsPerObject);
    EXPECT_EQ(queued.first().argument, QStringLiteral("1"));
    EXPECT_EQ(queued.last().argument, IntToStr(kMaxQueuedCommandsPerObject));
    views = TrackViews(11);
    ASSERT_EQ(views.size(), kMaxTrackViewsPerObject);
    EXPECT_EQ(views.first(), DateTimeToIsoText(IncSecond(at, 1)));
    EXPECT_EQ(views.last(), DateTimeToIsoText(IncSecond(at, kMaxTrackViewsPerObject)));

    // Object 12's single command and view, added before the filling, are left untouched by 11's
    // trimming.
    EXPECT_EQ(store_->QueuedCommands(12).size(), 1);
    EXPECT_EQ(TrackViews(12).size(), 1);
}
