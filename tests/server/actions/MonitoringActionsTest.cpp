/*
 * Drives the monitoring actions on a demo-seeded store, posting scrambled queries through the
 * request handler either as the demo account or as clerks that each hold one right or none. The
 * checks cover the last positions, the event table, the tracker profile with its updates and
 * commands, SMS, custom fields, category moves, visits and the schedule. A refused request must
 * answer one line starting "Refused: " without a TAB or "Done", and Written() snapshots what the
 * writes change, before and after, to prove a refusal changed nothing. A few tests call
 * EventTableText, LastPositionText and ProfileLineWithToken directly for formatting edge cases.
 */
#include "server/actions/MonitoringActions.h"

#include "core/base/String_Routines.h"
#include "core/cipher/RequestCodec.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/ProfileTokens.h"
#include "core/records/RecordParts.h"
#include "tests/server/ServerTestData.h"
#include "tests/server/actions/ActionsTestData.h"
#include "platform/Numbers.h"
#include "server/seed/DemoSeed.h"
#include "server/actions/EventTable.h"
#include "tests/support/lib/QtPrinters.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Accounts of the fixture besides "demo" (type 1, every write allowed): each
// sees the demo fleet with one right or none.
struct TClerk {
    const char* name;
    std::uint32_t rights;
};
// Accounts with ids from 20 upward, in this order; "clerk" holds no right, and each other one
// holds exactly one write right.
const TClerk kClerks[] = {
    {"clerk", 0},
    {"mover", AdminRight::EditUserView},
    {"tracker", AdminRight::GprsManipulate},
    {"texter", AdminRight::SendSms},
    {"editor", AdminRight::EditUser},
};

// A period value as the client sends it: percent-encoded, the blank as "+".
QString Encoded(TDateTime t)
{
    // Blanks become "+" and each colon "%3A", so "10:00:00" is sent as "10%3A00%3A00".
    return Moment(t).replace(u' ', u'+').replace(QStringLiteral(":"), QStringLiteral("%3A"));
}

bool IsOneLineRefusal(const QString& reply)
{
    // Also rejects a reply holding "Done", so a text that is part refusal and part success does
    // not pass.
    return reply.startsWith(QLatin1String("Refused: ")) && !reply.contains(u'\t') && !reply.contains(u'\n') &&
           !reply.contains(QLatin1String("Done"));
}

class MonitoringActionsTest : public testing::Test {
protected:
    // The demo seed is written once per process and copied for each test.
    void SetUp() override
    {
        ASSERT_TRUE(CopyDemoSeed(kSeededAt, db_.Path()));
        auto store = db_.Open();
        // Every clerk sees the whole demo fleet, so a clerk's refusal comes from a missing right,
        // never from a missing object.
        QList<std::int64_t> fleet;
        for (const TDemoVehicle& v : DemoFleet())
            fleet.append(v.id);
        std::int64_t id = 20;
        for (const TClerk& c : kClerks) {
            TAdminAccount a = TestAdmin(id++, QString::fromLatin1(c.name), QStringLiteral("pw"));
            a.rights = c.rights;
            ASSERT_TRUE(store->SaveAdmin(a));
            store->SetAdminObjects(a.id, fleet);
        }
        // Account 9 is of the main type and holds a VT310 tracker, so profile and command actions
        // on it get past the tracker-type check and are refused only because the object belongs to
        // another account.
        TAdminAccount other = TestAdmin(9, QStringLiteral("other"), QStringLiteral("other"), kAdminTypeMain);
        ASSERT_TRUE(store->SaveAdmin(other));
        TTrackedObject foreign = TestObject(kForeignTruck, QStringLiteral("Чужд тракер"));
        foreign.mainType = kMainTypeVt310;
        store->SaveObject(foreign);
        store->SetAdminObjects(other.id, {kForeignTruck});
        // An extra category with no objects in it.
        ASSERT_TRUE(store->SaveCategory({kEmptyCategory, 0, QStringLiteral("Празна"), 0, {}, {}}));
    }

    // Like a client login: action and parameters first, then the given credentials and the client
    // tail, all scrambled together behind "m:".
    QString As(const QString& user, const QString& password, const QString& action, const QString& params)
    {
        THttpRequest r;
        r.method = QStringLiteral("POST");
        r.target = QStringLiteral("/script.php");
        r.body = (QStringLiteral("m:") + ScrambleRequestQuery(QStringLiteral("action=") + action + u'&' + params +
                                                              QStringLiteral("&username=") + user +
                                                              QStringLiteral("&password=") + password + kClientTail))
                     .toUtf8();
        const THttpReply reply = handler_.Handle(r);
        EXPECT_EQ(reply.status, 200);
        return QString::fromUtf8(WholeBody(reply));
    }
    QString Action(const QString& action, const QString& params)
    {
        return As(QStringLiteral("demo"), QStringLiteral("demo"), action, params);
    }
    // Each call opens a new connection to the test's database file.
    std::unique_ptr<TSqliteServerStore> Store() { return db_.Open(); }
    // Everything the writes change, to prove a refusal changed nothing.
    QString Written()
    {
        auto store = Store();
        QString text;
        for (const TDemoVehicle& v : DemoFleet()) {
            for (const TQueuedCommand& c : store->QueuedCommands(v.id))
                text += c.command + u'=' + c.argument + u';';
            for (std::int64_t doctype : {-1, 0, 1, 7})
                for (const TObjectField& f : store->ObjectFields(v.id, doctype))
                    text += f.first + u'=' + f.second + u';';
            // Dereferences the lookup, so every fleet vehicle must stay visible to the demo admin.
            text += IntToStr(store->VisibleObject(kDemoAdminId, v.id)->categoryId) + u';';
        }
        // A tracker without a stored profile reads as the default profile.
        const TTrackerProfile p = store->StoredTrackerProfile(kDemoVt310Id).value_or(TTrackerProfile());
        text += IntToStr(p.gprs_time) + u',' + IntToStr(p.gprs_stat);
        return text;
    }

    const TDateTime now_ = kSeededAt;
    TTestDatabase db_;
    TStorePool stores_{[this]() -> std::unique_ptr<IServerStore> { return db_.Open(); }};
    TCredentialCache credentials_;
    TRequestHandler handler_{stores_, credentials_};
};

}  // namespace

// Bad and foreign ids, counts, dates, fields, values and commands are refused
// with one line that holds neither a TAB nor "Done", and change nothing.
TEST_F(MonitoringActionsTest, BadParametersAndForeignObjectsAreRefusedAndChangeNothing)
{
    const QString vt = IntToStr(kDemoVt310Id);
    const QString start = Encoded(IncDay(now_, -3));
    const QString end = Encoded(now_);
    struct Case {
        const char* what;
        QString action;
        QString params;
        QString mustContain;
    };
    const QString history = QStringLiteral("ab_get_track_history");
    const QString last = QStringLiteral("gprs_get_last_100");
    const QString update = QStringLiteral("vt_update_gprs_profile");
    const QString move = QStringLiteral("ab_move_user_in_category");
    const QString fields = QStringLiteral("abf_save_users_fields");
    // The count must be a positive decimal without a leading zero, so "05" is refused; an id with
    // a trailing blank is no object; the angle stops at 359; the visits period may span at most 31
    // days; each refusal holds a word that points at the bad parameter.
    const Case cases[] = {
        {"positions without uid", last, QStringLiteral("count=50"), QStringLiteral("uid")},
        {"positions of an unknown uid", last, QStringLiteral("uid=NOPE&count=50"), QStringLiteral("uid")},
        {"positions of a foreign uid", last, QStringLiteral("uid=U5001&count=50"), QStringLiteral("uid")},
        {"positions without count", last, QStringLiteral("uid=HV861001"), QStringLiteral("count")},
        {"positions, count 0", last, QStringLiteral("uid=HV861001&count=0"), QStringLiteral("count")},
        {"positions, count -3", last, QStringLiteral("uid=HV861001&count=-3"), QStringLiteral("count")},
        {"positions, count words", last, QStringLiteral("uid=HV861001&count=fifty"), QStringLiteral("count")},
        {"positions, count 05", last, QStringLiteral("uid=HV861001&count=05"), QStringLiteral("count")},
        {"event table without id", QStringLiteral("ab_get_event_table"), QString(), QStringLiteral("no object")},
        {"event table, id -999", QStringLiteral("ab_get_event_table"), QStringLiteral("id=-999"),
         QStringLiteral("no object")},
        {"event table, foreign", QStringLiteral("ab_get_event_table"), QStringLiteral("id=5001"),
         QStringLiteral("5001")},
        {"event table, id with a blank", QStringLiteral("ab_get_event_table"), QStringLiteral("id=1001%20"),
         QStringLiteral("no object")},
        {"profile of a plain truck", QStringLiteral("vt_gprs_profile"),
         QStringLiteral("user_id=1001&fields=gprs_time"), QStringLiteral("VT310")},
        {"profile of a foreign tracker", QStringLiteral("vt_gprs_profile"),
         QStringLiteral("user_id=5001&fields=gprs_time"), QStringLiteral("5001")},
        {"profile, unknown field", QStringLiteral("vt_gprs_profile"),
         QStringLiteral("user_id=") + vt + QStringLiteral("&fields=gprs_time,password"), QStringLiteral("fields")},
        {"profile, no fields", QStringLiteral("vt_gprs_profile"), QStringLiteral("user_id=") + vt,
         QStringLiteral("fields")},
        {"update, unknown field", update, QStringLiteral("id=") + vt + QStringLiteral("&field=speed&value=3&cmd="),
         QStringLiteral("field")},
        {"update, value words", update,
         QStringLiteral("id=") + vt + QStringLiteral("&field=gprs_time&value=ten&cmd=report_time"),
         QStringLiteral("value")},
        {"update, angle 360", update,
         QStringLiteral("id=") + vt + QStringLiteral("&field=gprs_stat&value=360&cmd=angle_change"),
         QStringLiteral("359")},
        {"update, negative", update,
         QStringLiteral("id=") + vt + QStringLiteral("&field=stack_size&value=-1&cmd=sleep_time"),
         QStringLiteral("value")},
        {"update, another field's command", update,
         QStringLiteral("id=") + vt + QStringLiteral("&field=gprs_time&value=3&cmd=gps_reset"),
         QStringLiteral("command")},
        {"update, plain truck", update, QStringLiteral("id=1001&field=gprs_time&value=3&cmd=report_time"),
         QStringLiteral("VT310")},
        {"gprs command unknown", QStringLiteral("vt_gprs_command"),
         QStringLiteral("id=") + vt + QStringLiteral("&cmd=self_destruct"), QStringLiteral("factory_def")},
        {"gprs command empty", QStringLiteral("vt_gprs_command"), QStringLiteral("id=") + vt + QStringLiteral("&cmd="),
         QStringLiteral("command")},
        {"sms of another set", QStringLiteral("send_sms_to_user"),
         QStringLiteral("vt310=yes&id=") + vt + QStringLiteral("&sms=gps_reset"), QStringLiteral("setapn")},
        {"sms without vt310", QStringLiteral("send_sms_to_user"),
         QStringLiteral("id=") + vt + QStringLiteral("&sms=setapn"), QStringLiteral("vt310")},
        {"sms to a foreign tracker", QStringLiteral("send_sms_to_user"),
         QStringLiteral("vt310=yes&id=5001&sms=setapn"), QStringLiteral("5001")},
        {"fields without any", fields, QStringLiteral("user_id=1001&doctype=1"), QStringLiteral("no fields")},
        {"fields, doctype words", fields, QStringLiteral("user_id=1001&doctype=x&note=a"), QStringLiteral("document")},
        {"fields, no object", fields, QStringLiteral("doctype=1&note=a"), QStringLiteral("no object")},
        {"fields, NUL", fields, QStringLiteral("user_id=1001&doctype=1&note=a%00b"), QStringLiteral("NUL")},
        {"move to a missing category", move, QStringLiteral("id=1001&category=4242"), QStringLiteral("4242")},
        {"move to a category holding no account's objects", move, QStringLiteral("id=1001&category=777"),
         QStringLiteral("777")},
        {"move to category words", move, QStringLiteral("id=1001&category=vans"), QStringLiteral("category")},
        {"move to a negative category", move, QStringLiteral("id=1001&category=-1"), QStringLiteral("category")},
        {"move a foreign object", move, QStringLiteral("id=5001&category=102"), QStringLiteral("5001")},
        {"visits without a start", history, QStringLiteral("user_id=1001&end=") + end, QStringLiteral("start")},
        {"visits, a date only", history, QStringLiteral("user_id=1001&start=2026-12-01&end=") + end,
         QStringLiteral("start")},
        {"visits, no such day", history,
         QStringLiteral("user_id=1001&start=2026-02-30+00%3A00%3A00&end=") + end, QStringLiteral("start")},
        {"visits, end before start", history, QStringLiteral("user_id=1001&start=") + end + QStringLiteral("&end=") + start,
         QStringLiteral("ends before")},
        {"visits, 31 days and a second", history,
         QStringLiteral("user_id=1001&start=") + Encoded(IncSecond(IncDay(now_, -31), -1)) + QStringLiteral("&end=") +
             end,
         QStringLiteral("31 days")},
        {"visits of a foreign object", history,
         QStringLiteral("user_id=5001&start=") + start + QStringLiteral("&end=") + end, QStringLiteral("5001")},
        {"schedule without object", QStringLiteral("ab_get_schedule_objects"), QStringLiteral("user="),
         QStringLiteral("no object")},
        {"schedule of a foreign object", QStringLiteral("ab_get_schedule_objects"), QStringLiteral("user=5001"),
         QStringLiteral("5001")},
    };
    // One snapshot before all the cases and one after, so a write made by any case shows up.
    const QString before = Written();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString reply = Action(c.action, c.params);
        EXPECT_TRUE(IsOneLineRefusal(reply)) << reply.toStdString();
        EXPECT_TRUE(reply.contains(c.mustContain)) << reply.toStdString();
    }
    EXPECT_EQ(Written(), before);
    // Exactly 31 days is a period.
    EXPECT_FALSE(IsOneLineRefusal(Action(history, QStringLiteral("user_id=1001&start=") + Encoded(IncDay(now_, -31)) +
                                               QStringLiteral("&end=") + end)));
}

// Each write is allowed to the main type and to the holder of its right, and
// refused, without a change, to anyone else.
TEST_F(MonitoringActionsTest, WritesNeedTheMainTypeOrTheirRight)
{
    const QString vt = IntToStr(kDemoVt310Id);
    struct Case {
        const char* what;
        QString action;
        QString params;
        const char* allowed;  // the clerk whose right it takes
    };
    // Each write with the clerk whose single right it takes.
    const Case cases[] = {
        {"move", QStringLiteral("ab_move_user_in_category"), QStringLiteral("id=1002&category=103"), "mover"},
        {"profile update", QStringLiteral("vt_update_gprs_profile"),
         QStringLiteral("id=") + vt + QStringLiteral("&field=gprs_timeout&value=90&cmd="), "tracker"},
        {"gprs command", QStringLiteral("vt_gprs_command"), QStringLiteral("id=") + vt + QStringLiteral("&cmd=gps_reset"),
         "tracker"},
        {"sms", QStringLiteral("send_sms_to_user"), QStringLiteral("vt310=yes&id=") + vt + QStringLiteral("&sms=gprson"),
         "texter"},
        {"fields", QStringLiteral("abf_save_users_fields"), QStringLiteral("user_id=1002&doctype=1&note=x"), "editor"},
    };
    for (const Case& c : cases) {
        // Every clerk tries every write: only the named one is answered "Done.", and every other
        // one is refused with "may not" while the snapshot taken just before that clerk's try
        // stays the same.
        for (const TClerk& clerk : kClerks) {
            const QString name = QString::fromLatin1(clerk.name);
            SCOPED_TRACE(std::string(c.what) + " as " + clerk.name);
            const QString before = Written();
            const QString reply = As(name, QStringLiteral("pw"), c.action, c.params);
            if (name == QLatin1String(c.allowed)) {
                EXPECT_EQ(reply, kDone);
            } else {
                EXPECT_TRUE(IsOneLineRefusal(reply)) << reply.toStdString();
                EXPECT_TRUE(reply.contains(QLatin1String("may not"))) << reply.toStdString();
                EXPECT_EQ(Written(), before);
            }
        }
        // The demo account, of the main type, repeats each write after the clerk, so every write
        // must also be done a second time over the state the clerk left.
        SCOPED_TRACE(std::string(c.what) + " as demo");
        EXPECT_EQ(Action(c.action, c.params), kDone);
    }
    // Reads need no right, only the object.
    EXPECT_FALSE(IsOneLineRefusal(As(QStringLiteral("clerk"), QStringLiteral("pw"), QStringLiteral("ab_get_event_table"),
                              QStringLiteral("id=1001"))));
}

// The latest positions, oldest first, are the records' own dates, times and
// NMEA positions, which the client reads back to the same moments and degrees.
TEST_F(MonitoringActionsTest, LastPositionsAreTheLatestRecordsPositionsOldestFirst)
{
    const TDemoHistory h = MakeDemoHistory(DemoHistoryPlanOf(DemoFleet().first(), 0, now_));
    // Date yymmdd, time hhmmss, latitude ddmm.mmm and longitude dddmm.mmm; no sign is allowed,
    // which the northern and eastern seeded positions need none of.
    const QRegularExpression shape(QStringLiteral("^\\d{6},\\d{6},\\d{4}\\.\\d{3},\\d{5}\\.\\d{3}$"));
    struct Case {
        const char* what;
        QString count;
        qsizetype expected;
    };
    // Asking for a hundred answers fifty, so fifty is the most one request gets.
    const Case cases[] = {{"fifty", QStringLiteral("50"), 50}, {"five", QStringLiteral("5"), 5},
                          {"more than fifty", QStringLiteral("100"), 50}, {"one", QStringLiteral("1"), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList items =
            Action(QStringLiteral("gprs_get_last_100"), QStringLiteral("uid=HV861001&count=") + c.count).split(u'|');
        ASSERT_EQ(items.size(), c.expected);
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The items line up with the generator's last items.size() records, oldest first.
            const QStringList parts = h.records[h.records.size() - items.size() + i].text.split(u'\t');
            EXPECT_TRUE(shape.match(items[i]).hasMatch()) << items[i].toStdString();
            EXPECT_EQ(items[i], parts[rp_Date] + u',' + parts[rp_Time] + u',' + parts[rp_Latitude] + u',' +
                                    parts[rp_Longitude]);
        }
        const QStringList latest = items.last().split(u',');
        // The newest item's date and time read back to the last record's own moment.
        EXPECT_EQ(DateTimeFromYymmddHhmmss(latest[0], latest[1], true), h.records.last().time);
    }
    // A south-western position keeps its sign, and the client reads it back.
    const QString text = LastPositionText(EncodeDateTime(2026, 1, 2, 3, 4, 5), -33.8688, -70.5);
    // -33.8688 degrees is 33 degrees and 0.8688 * 60 = 52.128 minutes, so "-3352.128"; -70.5 is 70
    // degrees and 30 minutes, padded to three degree digits as "-07030.000".
    EXPECT_EQ(text, QStringLiteral("260102,030405,-3352.128,-07030.000"));
    // Reading the latitude text back as NMEA gives -33.8688 again.
    EXPECT_EQ(StrToFloatDef(NmeaToDegreesText(text.section(u',', 2, 2), true), 0), -33.8688);
    // An object without records answers no positions.
    Store()->RemoveDeviceRecords(1002);
    EXPECT_EQ(Action(QStringLiteral("gprs_get_last_100"), QStringLiteral("uid=HV861002&count=50")), QString());
}

// The dashboard object's table: groups and rows as the client's parser reads
// them, the position row carrying the map payload, the CAN, driver and input
// values of the seed.
TEST_F(MonitoringActionsTest, TheEventTableDescribesTheLastRecordInGroupsWithAMapRow)
{
    const QString reply = Action(QStringLiteral("ab_get_event_table"), QStringLiteral("id=") + IntToStr(kDemoDashboardId));
    EXPECT_FALSE(reply.contains(u'\r'));
    // Lines end with LF alone; no CR is allowed.
    const QStringList lines = reply.split(u'\n');
    ASSERT_TRUE(lines.first().startsWith(QLatin1String("{N}")));
    QStringList groups;
    QHash<QString, QString> rows;
    QString payload;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        // A line starting "{N}" opens a group, whose name is the rest of the line and holds no
        // TAB.
        if (line.startsWith(QLatin1String("{N}"))) {
            groups.append(line.mid(3));
            EXPECT_FALSE(line.contains(u'\t'));
            continue;
        }
        // Every other line is a row: name, one TAB, value.
        ASSERT_EQ(line.count(u'\t'), 1);
        const QString name = line.section(u'\t', 0, 0);
        QString value = line.section(u'\t', 1);
        EXPECT_FALSE(name.contains(u'{'));
        // A value may end in a "{...}" map payload; the payload lies inside the braces and the
        // shown value before the opening one.
        if (value.contains(u'{')) {
            EXPECT_TRUE(value.endsWith(u'}'));
            payload = value.mid(value.indexOf(u'{') + 1).chopped(1);
            value = value.left(value.indexOf(u'{'));
        }
        rows.insert(name, value);
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Обект"), QStringLiteral("Последно събитие"),
                                   QStringLiteral("Водач"), QStringLiteral("Сензори")}));
    const std::optional<TTrackedObject> object = Store()->VisibleObject(kDemoAdminId, kDemoDashboardId);
    ASSERT_TRUE(object);
    // The payload is "coord:" with the latitude, then the longitude and an empty third field,
    // split by "|".
    const QStringList coord = payload.split(u'|');
    ASSERT_EQ(coord.size(), 3) << payload.toStdString();
    EXPECT_TRUE(coord[0].startsWith(QLatin1String("coord:")));
    EXPECT_NEAR(StrToFloatDef(coord[0].mid(6), 0), object->cLat, 0.00001);
    EXPECT_NEAR(StrToFloatDef(coord[1], 0), object->cLon, 0.00001);
    EXPECT_EQ(coord[2], QString());
    EXPECT_EQ(rows.value(QStringLiteral("Рег. номер")), object->regNumber);
    EXPECT_EQ(rows.value(QStringLiteral("Код")), QStringLiteral("4711"));
    EXPECT_EQ(rows.value(QStringLiteral("Километраж")), QStringLiteral("184532 km"));
    // The litres the server keeps for the CAN tank, as the dashboard's tank shows them.
    EXPECT_EQ(rows.value(QStringLiteral("Резервоар (CAN)")), QStringLiteral("312 л."));
    // The object stands where its history ends: parked, the ignition off and the door shut.
    EXPECT_EQ(rows.value(QStringLiteral("Врата камера")), QStringLiteral("Затворена"));
    EXPECT_EQ(rows.value(QStringLiteral("Хладилен агрегат")), QStringLiteral("Спрян"));
    EXPECT_EQ(rows.value(QStringLiteral("Запалване")), QStringLiteral("Изключен"));

    // An object whose texts hold the table's marks keeps its rows whole.
    TTrackedObject odd = TestObject(6001, QStringLiteral("Модел {N}\tс\nзнаци}"));
    odd.lastRecord = FullRecordBuilder().Text();
    const QString table = EventTableText(odd);
    for (const QString& line : table.split(u'\n'))
        EXPECT_TRUE(line.startsWith(QLatin1String("{N}")) ? !line.contains(u'\t') : line.count(u'\t') == 1)
            << line.toStdString();
    // Braces become parentheses and the TAB and LF become blanks, so the row keeps one TAB and no
    // group line is made.
    EXPECT_TRUE(table.contains(QStringLiteral("Модел\tМодел (N) с знаци)")));
    // An object without a last record ends its table with the no-data text.
    EXPECT_TRUE(EventTableText(TestObject(6002, QStringLiteral("x"))).endsWith(QStringLiteral("няма данни")));
}

// The CAN tank row shows the litres the server keeps beside the last record,
// however the profile scales the tank's own reading, and no row when the
// profile hides the CAN tank.
TEST(EventTable, TheCanTankRowShowsTheKeptLitres)
{
    struct Case {
        const char* what;
        const char* tankMax;
        const char* scale;  // cb_fuel_graph_precalc
        double litres;
        QString row;  // empty: no row
    };
    // The scale setting 0, 1 or 2 does not change the row, which shows the kept litres; 120.5
    // rounds half to even to 120; a tank maximum of -1 hides the row.
    const Case cases[] = {
        {"a percent reading", "400", "0", 250, QStringLiteral("250 л.")},
        {"a reading in litres", "400", "1", 250, QStringLiteral("250 л.")},
        {"a reading through the calibration table", "400", "2", 250, QStringLiteral("250 л.")},
        {"rounded half to even", "400", "0", 120.5, QStringLiteral("120 л.")},
        {"a hidden CAN tank", "-1", "0", 250, QString()},
    };
    const QString rowName = QStringLiteral("Резервоар (CAN)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTrackedObject object = TestObject(6003, QStringLiteral("Влекач"));
        // The CAN truck's profile line with its tank maximum and fuel scale tokens replaced.
        object.profileLine = ProfileLineBuilder::CanBusTruck()
                                 .Token(pt_cb_tank_max, QString::fromLatin1(c.tankMax))
                                 .Token(pt_cb_fuel_graph_precalc, QString::fromLatin1(c.scale))
                                 .EscapedText();
        object.lastRecord = FullRecordBuilder().Text();
        // The litres kept beside the last record, which the row shows.
        object.cbFuel = c.litres;
        const QStringList lines = EventTableText(object).split(u'\n');
        QStringList rows;
        // Collects every row named exactly like the CAN tank row, so a duplicate row would be
        // counted.
        for (const QString& line : lines)
            if (line.startsWith(rowName + u'\t'))
                rows.append(line);
        if (c.row.isEmpty()) {
            EXPECT_TRUE(rows.isEmpty()) << rows.join(u'|').toStdString();
        } else {
            ASSERT_EQ(rows.size(), 1) << lines.join(u'|').toStdString();
            EXPECT_EQ(rows.first(), rowName + u'\t' + c.row);
        }
    }
}

// The profile answers the fields in the order asked; an update changes one
// field and queues its command, which the profile then shows.
TEST_F(MonitoringActionsTest, TheTrackerProfileAnswersAskedFieldsAndUpdatesQueueTheirCommand)
{
    const QString vt = IntToStr(kDemoVt310Id);
    const QString all = QStringLiteral("&fields=stack_size,gprs_time,gprs_stat,gprs_confirm,gprs_timeout");
    // The values come in the order the fields were asked.
    EXPECT_EQ(Action(QStringLiteral("vt_gprs_profile"), QStringLiteral("user_id=") + vt + all),
              QStringLiteral("20\t6\t45\t15\t60"));
    // A field asked twice is answered twice, each in its place.
    EXPECT_EQ(Action(QStringLiteral("vt_gprs_profile"), QStringLiteral("user_id=") + vt +
                                                            QStringLiteral("&fields=gprs_timeout,stack_size,gprs_timeout")),
              QStringLiteral("60\t20\t60"));

    // An update with a command changes the field and queues that gprs command with the value as
    // its argument.
    EXPECT_EQ(Action(QStringLiteral("vt_update_gprs_profile"),
                     QStringLiteral("id=") + vt + QStringLiteral("&field=gprs_time&value=3&cmd=report_time")),
              kDone);
    // An empty cmd changes the field and queues nothing, so this update adds no command.
    EXPECT_EQ(Action(QStringLiteral("vt_update_gprs_profile"),
                     QStringLiteral("id=") + vt + QStringLiteral("&field=gprs_timeout&value=0&cmd=")),
              kDone);
    // gprs_time now reads 3 and gprs_timeout 0; the three other fields are as before.
    EXPECT_EQ(Action(QStringLiteral("vt_gprs_profile"), QStringLiteral("user_id=") + vt + all),
              QStringLiteral("20\t3\t45\t15\t0"));
    EXPECT_EQ(Action(QStringLiteral("vt_gprs_command"), QStringLiteral("id=") + vt + QStringLiteral("&cmd=gps_reset")),
              kDone);
    EXPECT_EQ(Action(QStringLiteral("send_sms_to_user"),
                     QStringLiteral("vt310=yes&id=") + vt + QStringLiteral("&sms=setinterval")),
              kDone);
    // Three commands: report_time, gps_reset and the SMS; the profile update with an empty command
    // added none.
    const QList<TQueuedCommand> queued = Store()->QueuedCommands(kDemoVt310Id);
    ASSERT_EQ(queued.size(), 3);
    // The ids and queue times come from the store, so the expected list copies them and checks
    // every other field.
    const QList<TQueuedCommand> expected{
        {queued[0].id, kDemoVt310Id, kDemoAdminId, QStringLiteral("gprs"), QStringLiteral("report_time"),
         QStringLiteral("3"), queued[0].queued},
        {queued[1].id, kDemoVt310Id, kDemoAdminId, QStringLiteral("gprs"), QStringLiteral("gps_reset"), QString(),
         queued[1].queued},
        {queued[2].id, kDemoVt310Id, kDemoAdminId, QStringLiteral("sms"), QStringLiteral("setinterval"), QString(),
         queued[2].queued},
    };
    EXPECT_EQ(queued, expected);
    // Command ids rise in the order the commands were queued.
    EXPECT_LT(queued[0].id, queued[2].id);
}

TEST_F(MonitoringActionsTest, CustomFieldsAreKeptPerObjectAndDocumentType)
{
    // "Иван" percent-encoded over Windows-1251, as the client sends it.
    EXPECT_EQ(Action(QStringLiteral("abf_save_users_fields"),
                     QStringLiteral("user_id=1002&doctype=3&driver=%C8%E2%E0%ED&note=first")),
              kDone);
    // Saving doctype 3 again replaces "note" and keeps "driver": a save changes only the fields it
    // names.
    EXPECT_EQ(Action(QStringLiteral("abf_save_users_fields"), QStringLiteral("user_id=1002&doctype=3&note=second")),
              kDone);
    // Doctype -1 is a list of its own, kept apart from doctype 3.
    EXPECT_EQ(Action(QStringLiteral("abf_save_users_fields"), QStringLiteral("user_id=1002&doctype=-1&note=other")),
              kDone);
    auto store = Store();
    // Fields come back in name order, as "avoid_cashe" before "text_ony" in the next test shows.
    EXPECT_EQ(store->ObjectFields(1002, 3), (QList<TObjectField>{{QStringLiteral("driver"), QStringLiteral("Иван")},
                                                                  {QStringLiteral("note"), QStringLiteral("second")}}));
    EXPECT_EQ(store->ObjectFields(1002, -1), (QList<TObjectField>{{QStringLiteral("note"), QStringLiteral("other")}}));
    // Another object has no fields of this doctype.
    EXPECT_TRUE(store->ObjectFields(1003, 3).isEmpty());
}

// The client sends as fields every name its request layer does not use: a
// field named like a parameter only the login sends is kept, not dropped
// behind a "Done.".
TEST_F(MonitoringActionsTest, CustomFieldsNamedLikeTheLoginsParametersAreKept)
{
    // These names are kept as fields, and the reply is "Done." only after they are saved.
    EXPECT_EQ(Action(QStringLiteral("abf_save_users_fields"),
                     QStringLiteral("user_id=1002&doctype=4&text_ony=yes&avoid_cashe=1")),
              kDone);
    EXPECT_EQ(Store()->ObjectFields(1002, 4),
              (QList<TObjectField>{{QStringLiteral("avoid_cashe"), QStringLiteral("1")},
                                   {QStringLiteral("text_ony"), QStringLiteral("yes")}}));
}

// A move changes the object's category, both categories' orders and the
// category its profile line names; the tree then shows it in its new place.
TEST_F(MonitoringActionsTest, AMoveTakesTheObjectIntoTheCategoryWithItsOrderAndProfile)
{
    // Moves object 1002 from category 102 into 103.
    EXPECT_EQ(Action(QStringLiteral("ab_move_user_in_category"), QStringLiteral("id=1002&category=103")), kDone);
    auto store = Store();
    const std::optional<TTrackedObject> moved = store->VisibleObject(kDemoAdminId, 1002);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->categoryId, 103);
    // Profile tokens are separated by a literal backslash and t, and the token at pt_category
    // names the new category.
    EXPECT_EQ(moved->profileLine.split(QStringLiteral("\\t")).value(pt_category), QStringLiteral("103"));
    EXPECT_FALSE(store->FindCategory(102)->usersOrder.split(u',').contains(QStringLiteral("1002")));
    // The object leaves the old category's order and is appended at the end of the new one's.
    EXPECT_TRUE(store->FindCategory(103)->usersOrder.endsWith(QStringLiteral(",1002")));
    // Into a category of the account that held no object itself (the group
    // above its categories), then out of every category.
    EXPECT_TRUE(store->FindCategory(kDemoTipGroupId)->usersOrder.isEmpty());
    EXPECT_EQ(Action(QStringLiteral("ab_move_user_in_category"),
                     QStringLiteral("id=1002&category=") + IntToStr(kDemoTipGroupId)),
              kDone);
    // Into an empty order the id goes alone, without a leading comma.
    EXPECT_EQ(store->FindCategory(kDemoTipGroupId)->usersOrder, QStringLiteral("1002"));
    // Category 0 takes the object out of every category and out of the group's order.
    EXPECT_EQ(Action(QStringLiteral("ab_move_user_in_category"), QStringLiteral("id=1002&category=0")), kDone);
    EXPECT_EQ(store->FindCategory(kDemoTipGroupId)->usersOrder, QString());
    EXPECT_EQ(store->VisibleObject(kDemoAdminId, 1002)->categoryId, 0);
    // Moving where it is already changes nothing and is done.
    EXPECT_EQ(Action(QStringLiteral("ab_move_user_in_category"), QStringLiteral("id=1002&category=0")), kDone);
}

// The visits the server finds in the three seeded days are the generator's:
// the depot until the first departure, the shop from the arrival until the
// trip to the customer (who lies in no point object).
TEST_F(MonitoringActionsTest, TheVisitsOfTheSeededDaysAreTheGeneratorsTrips)
{
    const TDemoHistory h = MakeDemoHistory(DemoHistoryPlanOf(DemoFleet().first(), 0, now_));
    // The server sees a departure by position, so a visit may end up to ten minutes after the
    // generator's departure.
    constexpr std::int64_t kMostSecondsInsideAfterDeparture = 10 * 60;
    // Asks for the visits of object 1001 over the period; each LF line is one visit and its fields
    // are TAB-separated; empty lines are skipped.
    const auto visits = [&](TDateTime from, TDateTime to) {
        const QString reply = Action(QStringLiteral("ab_get_track_history"),
                                     QStringLiteral("user_id=1001&start=") + Encoded(from) + QStringLiteral("&end=") +
                                         Encoded(to));
        EXPECT_FALSE(reply.contains(u'\r'));
        QList<QStringList> lines;
        for (const QString& line : reply.split(u'\n', Qt::SkipEmptyParts))
            lines.append(line.split(u'\t'));
        return lines;
    };
    // Over the whole seeded span there are exactly two visits; the stop at the customer lies in no
    // point object.
    const QList<QStringList> all = visits(h.records.first().time, now_);
    ASSERT_EQ(all.size(), 2);
    for (const QStringList& v : all) {
        // Five fields: "route|point", start, end, the vehicle's driver and "1".
        ASSERT_EQ(v.size(), 5);
        EXPECT_EQ(v[3], DemoFleet().first().driver);
        EXPECT_EQ(v[4], QStringLiteral("1"));
    }
    EXPECT_EQ(all[0][0], QStringLiteral("База|Склад"));
    // The first visit begins with the first record, since the truck starts at the depot.
    EXPECT_EQ(all[0][1], Moment(h.records.first().time));
    const TDateTime leftDepot = IsoTextToDateTime(all[0][2]);
    EXPECT_GE(leftDepot, h.trips[0].start);
    EXPECT_LE(SecondsBetween(leftDepot, h.trips[0].start), kMostSecondsInsideAfterDeparture);
    EXPECT_EQ(all[1][0], QStringLiteral("База|Магазин"));
    const TDateTime atShop = IsoTextToDateTime(all[1][1]);
    // The shop visit starts no later than the generator's arrival and at most ten minutes before
    // it.
    EXPECT_LE(atShop, h.trips[0].end);
    EXPECT_LE(SecondsBetween(atShop, h.trips[0].end), kMostSecondsInsideAfterDeparture);
    const TDateTime leftShop = IsoTextToDateTime(all[1][2]);
    EXPECT_GE(leftShop, h.trips[1].start);
    EXPECT_LE(SecondsBetween(leftShop, h.trips[1].start), kMostSecondsInsideAfterDeparture);

    // A period from the stop on the way to the arrival: the shop, still visited at its end.
    const QList<QStringList> arrival = visits(h.stop.start, IncSecond(h.trips[0].end, 3600));
    ASSERT_EQ(arrival.size(), 1);
    EXPECT_EQ(arrival[0][1], all[1][1]);
    EXPECT_EQ(arrival[0][2], QString());
    // A period on the road sees no visit.
    EXPECT_TRUE(visits(h.stop.start, h.stop.end).isEmpty());
}

TEST_F(MonitoringActionsTest, TheScheduleListsTheRoutesPointsWithTheirWeekdaysMondayFirst)
{
    // One line per point of route 1: route id, "route|point", then seven weekday flags from
    // Monday; the depot is visited Monday to Saturday and the shop Monday to Friday.
    EXPECT_EQ(Action(QStringLiteral("ab_get_schedule_objects"), QStringLiteral("user=1001")),
              QStringLiteral("1\tБаза|Склад\t1\t1\t1\t1\t1\t1\t0\n1\tБаза|Магазин\t1\t1\t1\t1\t1\t0\t0"));
}

// Every value the tracker command window's edits can send is taken and read
// back as sent; one beyond them is refused and changes nothing.
TEST_F(MonitoringActionsTest, TheTrackerProfileTakesEveryValueTheCommandWindowCanSend)
{
    const QString vt = IntToStr(kDemoVt310Id);
    // The limits: stack_size up to 2147483647, the largest 32-bit signed value; gprs_time up to
    // 214748364, because 214748364 * 10 = 2147483640 fits while 214748365 * 10 = 2147483650 does
    // not; gprs_timeout up to 360; gprs_stat up to 359.
    const struct {
        const char* what;
        const char* field;
        const char* value;
        bool taken;
    } cases[] = {
        {"sleep of several days", "stack_size", "5000", true},
        {"the largest sleep", "stack_size", "2147483647", true},
        {"sleep beyond a 32-bit count", "stack_size", "2147483648", false},
        {"an interval of more than a day", "gprs_time", "10000", true},
        {"the largest interval, in tens of seconds", "gprs_time", "214748364", true},
        {"an interval the window cannot show", "gprs_time", "214748365", false},
        {"the largest ping-pong", "gprs_confirm", "2147483647", true},
        {"the largest angle", "gprs_stat", "359", true},
        {"the longest time-out", "gprs_timeout", "360", true},
        {"a time-out beyond six hours", "gprs_timeout", "361", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString field = QString::fromLatin1(c.field);
        // Read before the update, so a refused value can be shown to leave the field as it was.
        const QString before = Action(QStringLiteral("vt_gprs_profile"), QStringLiteral("user_id=") + vt +
                                                                             QStringLiteral("&fields=") + field);
        const QString reply =
            Action(QStringLiteral("vt_update_gprs_profile"), QStringLiteral("id=") + vt + QStringLiteral("&field=") +
                                                                 field + QStringLiteral("&value=") +
                                                                 QString::fromLatin1(c.value) + QStringLiteral("&cmd="));
        // A taken value is answered "Done." and reads back as sent; a refused one is a one-line
        // refusal and the field keeps its earlier value.
        EXPECT_EQ(reply == kDone, c.taken) << reply.toStdString();
        EXPECT_TRUE(c.taken || IsOneLineRefusal(reply)) << reply.toStdString();
        EXPECT_EQ(Action(QStringLiteral("vt_gprs_profile"),
                         QStringLiteral("user_id=") + vt + QStringLiteral("&fields=") + field),
                  c.taken ? QString::fromLatin1(c.value) : before);
    }
}

TEST(ProfileLineWithToken, ReplacesOneTokenAndGrowsAShortLine)
{
    // Tokens are separated by a literal backslash and t; index 1 replaces the middle token alone.
    EXPECT_EQ(ProfileLineWithToken(QStringLiteral("a\\tb\\tc"), 1, QStringLiteral("x")), QStringLiteral("a\\tx\\tc"));
    // An index past the end pads with empty tokens: "a" with index 2 gives "a", an empty token,
    // then "x".
    EXPECT_EQ(ProfileLineWithToken(QStringLiteral("a"), 2, QStringLiteral("x")), QStringLiteral("a\\t\\tx"));
    // An empty line with index 0 becomes the token alone.
    EXPECT_EQ(ProfileLineWithToken(QString(), 0, QStringLiteral("x")), QStringLiteral("x"));
}
