/*
 * Tests of the objects cache built from the data module's objects table. Each test writes rows
 * into dbUsers (id, uid, a profile line in spec_new, a last record in c_last_gprs and optional row
 * values), builds the cache with doCreateUserCache or doCreateSingleUserCache, and reads it back
 * through getUserInfoID, getUserInfoUID, getCarEvent and UserByRegNumber. Many expected values
 * come from running the same texts through ParseUserInfoLine and ParseCarEventRecord, so the cache
 * is held to the parsers rather than to fixed numbers. Tests that expect logged warnings point
 * Process.SettingsStem at a scratch folder and read the ".err" file beside it.
 */
#include "app/data/UsersDataObject.h"

#include "app/data/uDataUnit.h"
#include "app/state/AppState.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/ProfileTokens.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ScratchFolder.h"

#include <gtest/gtest.h>
#include <functional>
#include <utility>

namespace {

using TValues = std::initializer_list<std::pair<const char*, TFieldValue>>;

// Builds a refrigerated-truck profile line with the given identity, plate, driver and HAS_DRIVERS
// tokens; as escaped text its separators are the two characters backslash and t, which the cache
// has to turn into real TABs.
QString Profile(int id, const QString& uid, const QString& model = QStringLiteral("Truck"),
                const QString& plate = QStringLiteral("CA 1234 AB"), const QString& driver = QStringLiteral("Y"),
                bool hasDrivers = true)
{
    return ProfileLineBuilder::ReeferTruck()
        .Token(pt_id, IntToStr(id))
        .Token(pt_uid, uid)
        .Token(pt_model, model)
        .Token(pt_reg_number, plate)
        .Token(pt_driver, driver)
        .Token(pt_driver_phone, QStringLiteral("PY"))
        .Token(pt_HAS_DRIVERS, hasDrivers ? QStringLiteral("1") : QStringLiteral("0"))
        .EscapedText();
}

// A record as the objects reply carries it: ";" in place of TAB.
QString LastRecord(double latitude = 42.5, double longitude = 23.4, double speed = 50)
{
    return FullRecordBuilder().Position(latitude, longitude).Speed(speed).Text().replace(u'\t', u';');
}

class ObjectsCache : public testing::Test {
protected:
    static constexpr int kOnlyId = 31;

    // Appends and posts one objects row; every field write is asserted, and a name from `more`
    // that the table lacks fails with that name streamed. An ASSERT here leaves only this helper,
    // not the test, and the row is then never posted.
    void Add(int id, const QString& uid, const QString& profileLine, const QString& last, TValues more = {})
    {
        users_.Append();
        ASSERT_TRUE(users_.FieldByName(QStringLiteral("id")).SetAsInteger(id));
        ASSERT_TRUE(users_.FieldByName(QStringLiteral("uid")).SetAsString(uid));
        ASSERT_TRUE(users_.FieldByName(QStringLiteral("spec_new")).SetAsString(profileLine));
        ASSERT_TRUE(users_.FieldByName(QStringLiteral("c_last_gprs")).SetAsString(last));
        for (const auto& [name, value] : more)
            ASSERT_TRUE(users_.FieldByName(QLatin1String(name)).SetValue(value)) << name;
        users_.Post();
    }
    // The table holds one object with a last record and these row values.
    void Only(TValues values, bool hasDrivers = true)
    {
        // Emptied first so the cache is built from this single row; kOnlyId serves as both the id
        // and, as text "31", the uid.
        users_.EmptyTable();
        const QString uid = IntToStr(kOnlyId);
        Add(kOnlyId, uid,
            Profile(kOnlyId, uid, QStringLiteral("Truck"), QStringLiteral("CA 1234 AB"), QStringLiteral("Y"),
                    hasDrivers),
            LastRecord(), values);
    }
    // Rebuilds the data module's cache from the rows as they are now, so a test that changes the
    // table must call this again to see the change.
    const TUsersDataObject& Cache()
    {
        dm_.doCreateUserCache();
        return *dm_.UsersCache;
    }

    TDM dm_;
    // A reference into dm_, declared after it so dm_ is already constructed when the reference is
    // bound.
    MemTable& users_ = *dm_.dbUsers;
};

TEST_F(ObjectsCache, ProfileAndRecordSeparatorsBecomeTabs)
{
    // "\t" in either letter case, ";" in the record.
    QString mixed = Profile(12, QStringLiteral("U12"));
    // Uppercases the letter of the "\t" escapes the search finds; the search is case-sensitive, so
    // a changed escape is not found again.
    for (qsizetype at = mixed.indexOf(QStringLiteral("\\t")); at >= 0; at = mixed.indexOf(QStringLiteral("\\t"), at + 4))
        mixed[at + 1] = u'T';
    Add(12, QStringLiteral("U12"), mixed, LastRecord(42.61, 23.27, 64));

    // The reference profile: the same line with its escapes turned into real TABs, parsed
    // directly.
    const TUserInfo expected = ParseUserInfoLine(QString(Profile(12, QStringLiteral("U12"))).replace(
        QStringLiteral("\\t"), QStringLiteral("\t")));
    const TUserInfo cached = Cache().getUserInfoUID(QStringLiteral("U12"));
    EXPECT_EQ(cached.id, 12);
    EXPECT_EQ(cached.uid, QStringLiteral("U12"));
    EXPECT_EQ(cached.model, expected.model);
    // The search form of the plate drops the spaces: "CA 1234 AB" gives "CA1234AB".
    EXPECT_EQ(cached.srch_reg_number, QStringLiteral("CA1234AB"));
    EXPECT_EQ(cached.termoSensorsCount, expected.termoSensorsCount);
    EXPECT_EQ(cached.ACC_FACTOR, expected.ACC_FACTOR);
    EXPECT_EQ(cached.max_speed, expected.max_speed);

    TCarEvent parsed;
    // The same record with its TABs restored, parsed against the reference profile with no
    // previous event; the cached event must agree with it field by field.
    ASSERT_TRUE(ParseCarEventRecord(LastRecord(42.61, 23.27, 64).replace(u';', u'\t'), expected, TCarEvent(), false,
                                    parsed));
    const TCarEvent record = Cache().getCarEvent(12);
    EXPECT_EQ(record.tip, QStringLiteral("gps"));
    EXPECT_EQ(record.added, parsed.added);
    EXPECT_EQ(record.gps, parsed.gps);
    EXPECT_EQ(record.r_speed, parsed.r_speed);
    EXPECT_EQ(record.generated_by, parsed.generated_by);
}

TEST_F(ObjectsCache, BackslashesThatAreNoSeparatorStayInTheProfile)
{
    // A model ending in a backslash: the separator after it still counts.
    const struct {
        const char* name;
        QString model;
    } cases[] = {
        {"trailing backslash", QStringLiteral("Van\\")},
        {"two backslashes", QStringLiteral("Van\\\\")},
        {"backslash and another letter", QStringLiteral("C:\\van")},
        {"line break escape", QStringLiteral("a\\nb")},
    };
    // Each case gets its own id, from 40 upward, so no row is mistaken for an earlier case's.
    int id = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        users_.EmptyTable();
        Add(id, QStringLiteral("U"), Profile(id, QStringLiteral("U"), c.model), QString());
        const TUserInfo cached = Cache().getUserInfoID(id);
        // The backslashes come back in the model unchanged, and the next field still parses, so
        // the separator after a trailing backslash was still read as one.
        EXPECT_EQ(cached.model, c.model);
        EXPECT_EQ(cached.reg_number, QStringLiteral("CA 1234 AB"));
        ++id;
    }
    // A line that ends in a backslash keeps it.
    users_.EmptyTable();
    // The backslash follows the whole line; server holds the cached profile line and keeps that
    // last character.
    Add(id, QStringLiteral("U"), Profile(id, QStringLiteral("U")) + u'\\', QString());
    EXPECT_TRUE(Cache().getUserInfoID(id).server.endsWith(u'\\'));
}

TEST_F(ObjectsCache, EveryProfileTakesTheSeasonalNormsOfTheDayTheCacheIsMade)
{
    // The refrigerated truck's city norm is 38 from April to October, else 42.
    Add(1, QStringLiteral("A"), Profile(1, QStringLiteral("A")), QString());
    // The cache object is constructed while the clock reads the last second of October.
    ScopedTestClock clock(EncodeDateTime(2024, 10, 30, 23, 59, 59));
    TUsersDataObject cache(1);
    clock.Set(EncodeDateTime(2024, 11, 15, 0, 0, 0));
    // The single-entry fill reads the table's current row, so the cursor is put on it first.
    users_.First();
    ASSERT_TRUE(cache.doCreateSingleUserCache(0, users_));
    // Filled in November yet still the October norm of 38, while parsing the stored line now gives
    // the November 42: the norm comes from when the cache object was made.
    EXPECT_EQ(cache.UI[0]._fuel_cons_gradsko, 38.0);
    EXPECT_EQ(ParseUserInfoLine(cache.UI[0].server)._fuel_cons_gradsko, 42.0);
}

TEST_F(ObjectsCache, RowValuesCompleteTheRecordWithTankAndFuelSwapped)
{
    Add(1, QStringLiteral("A"), Profile(1, QStringLiteral("A")), LastRecord(),
        {{"cb_fuel", 40.0},
         {"cb_total_fuel", 55.0},
         {"cb_kmmeter", 123456.7},
         {"cb_total_engtime", 789.5},
         {"ce_drv_remote", "R1"},
         {"ce_termosensor_1", -18.5},
         {"ce_termosensor_2", 4.0},
         {"ce_termosensor_4", 12.25}});
    // Without a last record the row's values are not used.
    Add(2, QStringLiteral("B"), Profile(2, QStringLiteral("B")), QString(), {{"cb_fuel", 40.0}, {"ce_drv_name", "X"}});

    const TCarEvent record = Cache().getCarEvent(1);
    EXPECT_EQ(record.cb_tank_liters, 40.0);  // the level column
    EXPECT_EQ(record.cb_fuel, 55.0);         // the total-used column
    EXPECT_EQ(record.cb_kmmeter, 123456.7);
    EXPECT_EQ(record.cb_total_time, 789.5);
    EXPECT_EQ(record.driverREMOTE, QStringLiteral("R1"));
    // Sensor 3 has no row value and reads 0.0; sensors 1, 2 and 4 take theirs in place.
    EXPECT_EQ(record.termometer, (std::array<double, 4>{-18.5, 4.0, 0.0, 12.25}));

    const TCarEvent none = Cache().getCarEvent(2);
    // Without a last record the event is the default one, and the row's driver "X" does not
    // replace the profile's "Y".
    EXPECT_EQ(none, TCarEvent());
    EXPECT_EQ(Cache().getUserInfoID(2).driver, QStringLiteral("Y"));
}

TEST_F(ObjectsCache, ARejectedLastRecordKeepsTheEntrysRecordMarkedNotValid)
{
    // Filling an entry twice logs its keys as taken.
    ScratchFolder folder;
    ScopedProcessState state;
    // Warnings of this test are written to the ".err" file under this stem in the scratch folder.
    Process.SettingsStem = folder.PathOf(QStringLiteral("halvetorn"));
    Add(5, QStringLiteral("E"), Profile(5, QStringLiteral("E")), LastRecord(42.61, 23.27),
        {{"cb_fuel", 40.0}, {"ce_drv_name", "X"}, {"ce_drv_phone", "P"}});
    TUsersDataObject cache(1);
    users_.First();
    ASSERT_TRUE(cache.doCreateSingleUserCache(0, users_));
    // A copy of the accepted event, taken before the entry is filled again.
    const TCarEvent accepted = cache.CE[0];
    ASSERT_EQ(accepted.tip, QStringLiteral("gps"));

    // The same entry filled again from a record of three parts: the record
    // the entry held stays, marked not valid, and the row's values still apply.
    users_.Edit();
    // A record of three ";" parts, which the fill does not accept as a last record.
    ASSERT_TRUE(users_.FieldByName(QStringLiteral("c_last_gprs")).SetAsString(QStringLiteral("GPS*80;01;00")));
    ASSERT_TRUE(users_.FieldByName(QStringLiteral("cb_fuel")).SetAsFloat(12.5));
    users_.Post();
    ASSERT_TRUE(cache.doCreateSingleUserCache(0, users_));
    // Expected: the earlier event with only its tip set to kNotValidTip and the tank taken from
    // the new cb_fuel value.
    TCarEvent expected = accepted;
    expected.tip = kNotValidTip;
    expected.cb_tank_liters = 12.5;
    EXPECT_EQ(cache.CE[0], expected);
    EXPECT_EQ(cache.UI[0].driver, QStringLiteral("X"));
}

TEST_F(ObjectsCache, TemperaturesRoundHalfToEven)
{
    const struct {
        double value;
        int rounded;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.51, 3}, {-0.5, 0}, {1e300, 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Both temperature columns get the same value, and Only empties the table for each case.
        Only({{"cb_temperature_1", c.value}, {"cb_temperature_2", c.value}});
        const TCarEvent record = Cache().getCarEvent(kOnlyId);
        EXPECT_EQ(record.cb_tmpr_1, c.rounded);
        EXPECT_EQ(record.cb_tmpr_2, c.rounded);
    }
}

TEST_F(ObjectsCache, TheRecordsDriverReplacesTheProfilesWhenTheObjectHasDrivers)
{
    // The record's driver and phone replace the profile's only when the object has drivers, the
    // record names a driver and that name differs from the profile's; with the same name the
    // profile's phone "PY" stays.
    const struct {
        const char* name;
        QString recordDriver;
        bool hasDrivers;
        QString driver;
        QString phone;
    } cases[] = {
        {"other driver", QStringLiteral("X"), true, QStringLiteral("X"), QStringLiteral("P")},
        {"no drivers", QStringLiteral("X"), false, QStringLiteral("Y"), QStringLiteral("PY")},
        {"no driver in the record", QString(), true, QStringLiteral("Y"), QStringLiteral("PY")},
        {"same driver", QStringLiteral("Y"), true, QStringLiteral("Y"), QStringLiteral("PY")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Only({{"ce_drv_name", c.recordDriver}, {"ce_drv_phone", "P"}}, c.hasDrivers);
        const TUserInfo profile = Cache().getUserInfoID(kOnlyId);
        EXPECT_EQ(profile.driver, c.driver);
        EXPECT_EQ(profile.driver_phone, c.phone);
    }
}

TEST_F(ObjectsCache, LookupsAndSettersOfKnownAndUnknownObjects)
{
    Add(7, QStringLiteral("U7"), Profile(7, QStringLiteral("U7"), QStringLiteral("Van")), LastRecord());
    // A copy of the data module's cache, so the setters below change this copy only.
    TUsersDataObject cache = Cache();

    // Id 8 is unknown and uid lookups match letter case, so "u7" misses too; a miss gives a
    // placeholder profile with HAS_GPS set and an empty uid.
    for (const TUserInfo& missing : {cache.getUserInfoID(8), cache.getUserInfoUID(QStringLiteral("u7"))}) {
        EXPECT_EQ(missing.model, QStringLiteral("Not found in database"));
        EXPECT_TRUE(missing.HAS_GPS);
        EXPECT_EQ(missing.uid, QString());
    }
    // An unknown object's event has an empty tip.
    EXPECT_EQ(cache.getCarEvent(8).tip, QString());
    EXPECT_EQ(cache.getUserInfoID(7).model, QStringLiteral("Van"));
    EXPECT_EQ(cache.getUserInfoUID(QStringLiteral("U7")).id, 7);
    EXPECT_EQ(cache.getCarEvent(7).tip, QStringLiteral("gps"));
    EXPECT_FALSE(dm_.WarningsNeeded());

    TUserInfo changed = cache.getUserInfoID(7);
    changed.model = QStringLiteral("Changed");
    EXPECT_TRUE(cache.setUserInfoID(7, changed));
    // Setting an unknown id fails and adds no entry.
    EXPECT_FALSE(cache.setUserInfoID(8, changed));
    // The change made by id shows through the uid lookup, so both lookups reach the same entry.
    EXPECT_EQ(cache.getUserInfoUID(QStringLiteral("U7")).model, QStringLiteral("Changed"));
    EXPECT_EQ(cache.getUserInfoID(8).model, QStringLiteral("Not found in database"));

    TCarEvent event;
    event.tip = QStringLiteral("cells");
    cache.setCarEvent(7, event);
    cache.setCarEvent(8, TCarEvent());
    EXPECT_EQ(cache.getCarEvent(7).tip, QStringLiteral("cells"));
    // Setting the event of unknown id 8 added nothing: one entry remains.
    EXPECT_EQ(cache.Count(), 1);

    // A rebuild forgets objects that are gone.
    users_.EmptyTable();
    // Cache() rebuilds the data module's cache from the now empty table; the local copy is not
    // involved.
    EXPECT_EQ(Cache().getUserInfoID(7).model, QStringLiteral("Not found in database"));
}

TEST_F(ObjectsCache, RegistrationNumberGivesTheProfileId)
{
    Add(501, QStringLiteral("A"), Profile(501, QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("PB 0001 XX")),
        QString());
    Add(77, QStringLiteral("B"), Profile(77, QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("CA1234AB")),
        QString());
    Add(90, QStringLiteral("C"), Profile(90, QStringLiteral("C"), QStringLiteral("c"), QString()), QString());
    const TUsersDataObject& cache = Cache();
    // Plates are matched with letter case, spaces and dashes ignored and Cyrillic letters that
    // look Latin taken as those letters; no match gives -1, and a plate that is empty or only
    // separators finds nothing, not even object 90 with no plate.
    const struct {
        QString plate;
        int id;
    } cases[] = {
        {QStringLiteral("ca 1234 ab"), 77},
        {QStringLiteral("СА 12-34 АВ"), 77},  // Cyrillic letters that look Latin
        {QStringLiteral("pb0001xx"), 501},
        {QStringLiteral("CA 9999"), -1},
        // An object without a plate is not found by an empty one.
        {QString(), -1},
        {QStringLiteral(" - "), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plate.toStdString());
        EXPECT_EQ(cache.UserByRegNumber(c.plate), c.id);
    }
}

TEST_F(ObjectsCache, LastPositionsAreMadeWhenFirstFilledAndCopiedWithTheCache)
{
    Add(1, QStringLiteral("A"), Profile(1, QStringLiteral("A")), LastRecord());
    Add(2, QStringLiteral("B"), Profile(2, QStringLiteral("B")), QString());
    TUsersDataObject cache = Cache();
    // There is one last-positions slot per cached object, filled or not.
    ASSERT_EQ(cache.LE.size(), 2u);

    TUser100Coord& filled = cache.LE.Fill(1);
    filled.coordinates[0] = TMapPoint{42.5, 23.4};
    filled.added_DT[0] = 45000.5;
    filled.count = 1;
    // Fill makes a slot's record on its first call and returns the same record afterwards.
    EXPECT_EQ(&cache.LE.Fill(1), &filled);  // made once, then the same record
    EXPECT_EQ(&cache.LE[1], &filled);
    // A slot never filled reads as a record with count 0.
    EXPECT_EQ(cache.LE[0].count, 0);

    // A copy of the cache owns copies of the filled records.
    TUsersDataObject copy = cache;
    // Changes to the copy, to a filled record or one it fills itself, do not reach the original
    // cache.
    copy.LE.Fill(1).count = 7;
    copy.LE.Fill(0).count = 3;
    EXPECT_EQ(cache.LE[1].count, 1);
    EXPECT_EQ(cache.LE[0].count, 0);
    EXPECT_EQ(copy.LE[1].coordinates[0], (TMapPoint{42.5, 23.4}));
    EXPECT_EQ(copy.LE[1].added_DT[0], 45000.5);
}

TEST_F(ObjectsCache, DuplicateKeysKeepTheFirstRowAndEveryRowIsCached)
{
    ScratchFolder folder;
    ScopedProcessState state;
    Process.SettingsStem = folder.PathOf(QStringLiteral("halvetorn"));

    // Two objects without a device uid, and an id given twice.
    Add(1, QString(), Profile(1, QString(), QStringLiteral("first")), LastRecord(42.1));
    Add(2, QString(), Profile(2, QString(), QStringLiteral("second")), LastRecord(42.2));
    Add(2, QStringLiteral("X"), Profile(2, QStringLiteral("X"), QStringLiteral("third")), LastRecord(42.3),
        {{"active_services", "1|Temp|3|x"}});
    Add(3, QStringLiteral("Y"), Profile(3, QStringLiteral("Y"), QStringLiteral("fourth")), LastRecord(42.4));
    const TUsersDataObject& cache = Cache();

    // No row is dropped: all four are cached in table order.
    ASSERT_EQ(cache.Count(), 4);
    const char* models[] = {"first", "second", "third", "fourth"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cache.UI[static_cast<size_t>(i)].model, QLatin1String(models[i]));
        EXPECT_EQ(cache.CE[static_cast<size_t>(i)].tip, QStringLiteral("gps"));
        EXPECT_EQ(cache.LE[static_cast<size_t>(i)].count, 0);
    }
    // A duplicated key finds the first row that holds it: the empty uid gives row 0, id 2 gives
    // row 1.
    EXPECT_EQ(cache.getUserInfoUID(QString()).model, QStringLiteral("first"));
    EXPECT_EQ(cache.getUserInfoID(2).model, QStringLiteral("second"));
    EXPECT_EQ(cache.getUserInfoUID(QStringLiteral("X")).model, QStringLiteral("third"));
    EXPECT_EQ(cache.getUserInfoID(3).model, QStringLiteral("fourth"));
    EXPECT_TRUE(dm_.WarningsNeeded());

    // The warnings log next to the settings stem; a missing file reads as empty and fails the
    // count below.
    const QStringList log =
        QString::fromUtf8(ScratchFolder::Contents(folder.PathOf(QStringLiteral("halvetorn.err"))).value_or(QByteArray()))
            .split(u'\n', Qt::SkipEmptyParts);
    // One line for each duplicated key, naming the key, its row and the row that holds it first.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(QStringLiteral("uid \"\" of row 1 is already that of row 0")));
    EXPECT_TRUE(log[1].contains(QStringLiteral("id \"2\" of row 2 is already that of row 1")));
}

}  // namespace

// A profile or record is made whole only for the object it is read for;
// lookups and searches keep none, while one written through the cache stays,
// in copies too, until its row is cached anew.
TEST_F(ObjectsCache, WholeEntriesAreKeptOnlyForTheObjectsTheyAreReadOrWrittenFor)
{
    Add(1, QStringLiteral("A"), Profile(1, QStringLiteral("A"), QStringLiteral("Van")), LastRecord());
    Add(2, QStringLiteral("B"), Profile(2, QStringLiteral("B"), QStringLiteral("Bus"), QStringLiteral("PB 1 X")),
        LastRecord());
    TUsersDataObject cache = Cache();
    // Counts the profile and event entries made whole, over every slot of the cache.
    const auto madeCount = [&cache] {
        int made = 0;
        for (size_t k = 0; k < cache.UI.size(); ++k)
            made += (cache.UI.IsMade(k) ? 1 : 0) + (cache.CE.IsMade(k) ? 1 : 0);
        return made;
    };
    EXPECT_EQ(madeCount(), 0);

    EXPECT_EQ(cache.getUserInfoID(2).model, QStringLiteral("Bus"));
    EXPECT_EQ(cache.getUserInfoUID(QStringLiteral("A")).model, QStringLiteral("Van"));
    EXPECT_EQ(cache.getCarEvent(1).tip, QStringLiteral("gps"));
    EXPECT_EQ(cache.UserByRegNumber(QStringLiteral("pb 1 x")), 2);
    // Lookups and the plate search return values and leave every entry unmade.
    EXPECT_EQ(madeCount(), 0);

    // Writing through the cache's indexing makes just that entry whole, and lookups then return
    // the written values.
    cache.UI[1].model = QStringLiteral("Changed");
    cache.CE[0].tip = QStringLiteral("cells");
    EXPECT_TRUE(cache.UI.IsMade(1));
    EXPECT_FALSE(cache.UI.IsMade(0));
    EXPECT_EQ(cache.getUserInfoID(2).model, QStringLiteral("Changed"));
    EXPECT_EQ(cache.getCarEvent(1).tip, QStringLiteral("cells"));
    EXPECT_EQ(cache.UI[0].model, QStringLiteral("Van"));

    // A copy carries the entries made so far and changes them independently of the original.
    TUsersDataObject copy = cache;
    copy.UI[1].model = QStringLiteral("Copy");
    EXPECT_EQ(copy.getCarEvent(1).tip, QStringLiteral("cells"));
    EXPECT_EQ(cache.getUserInfoID(2).model, QStringLiteral("Changed"));
    EXPECT_EQ(copy.getUserInfoID(2).model, QStringLiteral("Copy"));

    // The row cached anew gives its own profile again.
    users_.Last();
    // Re-caching row 1 from the last table row unmakes its entry, so the row's own profile is
    // given again.
    ASSERT_TRUE(cache.doCreateSingleUserCache(1, users_));
    EXPECT_FALSE(cache.UI.IsMade(1));
    EXPECT_EQ(cache.getUserInfoID(2).model, QStringLiteral("Bus"));
}

TEST_F(ObjectsCache, EntriesReadTheRowsOfTheirRebuildWhateverTheTableDoesAfter)
{
    // The cache reads its rows' texts where the objects table keeps them; a
    // table emptied and reloaded, or edited, before the next rebuild must
    // not change what the cache's entries are made from.
    const QString uid = IntToStr(kOnlyId);
    Add(kOnlyId, uid, Profile(kOnlyId, uid, QStringLiteral("Хладилен камион")), LastRecord(42.5),
        {{"ce_drv_name", "Иван"}});
    // Built once; neither change below is followed by a rebuild.
    const TUsersDataObject& cache = Cache();
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"edited",
         [this, &uid] {
             users_.First();
             users_.Edit();
             users_.FieldByName(QStringLiteral("spec_new")).SetAsString(Profile(kOnlyId, uid, QStringLiteral("Edit")));
             users_.FieldByName(QStringLiteral("ce_drv_name")).SetAsString(QStringLiteral("Edit"));
             users_.Post();
         }},
        {"reloaded",
         [this, &uid] {
             users_.EmptyTable();
             Add(kOnlyId, uid, Profile(kOnlyId, uid, QStringLiteral("Other")), LastRecord(10.5),
                 {{"ce_drv_name", "Other"}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run in order, so the reload happens on the table after the edit.
        c.change();
        EXPECT_EQ(cache.getUserInfoID(kOnlyId).model, QStringLiteral("Хладилен камион"));
        const TCarEvent record = cache.getCarEvent(kOnlyId);
        EXPECT_EQ(record.driverNAME, QStringLiteral("Иван"));
        // The last record's latitude from the rebuild, 42.5, not the reloaded 10.5.
        EXPECT_NEAR(record.r_lat, 42.5, 1e-6);
    }
}
