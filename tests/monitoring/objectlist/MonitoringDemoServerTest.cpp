// The monitoring windows and services against our own server with its demo
// data, through the real request layer: the VT310 tracker's profile and
// commands, the visited-objects report over the seeded trips and the weekly
// schedule, and the save of custom fields. Needs the server built.

#include "app/net/ZelkNetLib.h"
#include "core/records/DemoHistory.h"
#include "monitoring/commands/uVT310CommandForm.h"
#include "monitoring/objectlist/MonitoringServices.h"
#include "monitoring/objectlist/uCustomFieldEditForm.h"
#include "monitoring/visited/uVisNonVisTracks.h"
#include "platform/Clock.h"
#include "platform/TDateTime.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDateEdit>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// The seeded VT310 tracker and its stored profile, and a plain truck.
constexpr int kTracker = 1015;
constexpr int kTruck = 1001;
const TTrackerEdits kSeededTrackerEdits{60, 45, 20, 15, 60};  // interval 6 x 10 s

// The demo route's places and their weekly schedule (Monday first), as
// seeded; the truck is the fleet's first vehicle (history variant 0).
const QString kDepot = QStringLiteral("База|Склад");
const QString kShop = QStringLiteral("База|Магазин");
constexpr double kDepotLatitude = 42.6520, kDepotLongitude = 23.3260;
constexpr double kShopLatitude = 42.1500, kShopLongitude = 24.7500;
const std::map<QString, QString> kWeekly = {{kDepot, QStringLiteral("1111110")}, {kShop, QStringLiteral("1111100")}};
const QString kTruckDriver = QStringLiteral("Иван Петров");
constexpr std::int64_t kDemoHistorySeconds = 72 * 3600;
// A visit ends at the last position inside its place: at most one record
// interval after the trip left it.
constexpr std::int64_t kMostSecondsInsideAfterDeparture = 10 * 60;

// Every dialog is answered and written to the log; a test says what it expects.
const QByteArray kAnswerEverything = "no VT310 tracker\tNo\nRefused: the period\tOK\n.\tAbort\n";

class MonitoringDemoServer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Start());
        RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), server_.Port());
        SetGlobalProgress(&progress_);
    }

    // The parameters of the logged requests of `action`, in order.
    QList<QJsonObject> Logged(const QString& action) const
    {
        QList<QJsonObject> params;
        for (const QJsonObject& line : server_.LoggedRequests()) {
            const QJsonObject p = line.value(QStringLiteral("params")).toObject();
            if (p.value(QStringLiteral("action")).toString() == action)
                params << p;
        }
        return params;
    }

    DemoServer server_;
    ScopedDialogRules rules_{kAnswerEverything};
    ScratchFolder scratch_;
    ScopedProcessState state_{scratch_};
    RecordingProgress progress_;
};

TEST_F(MonitoringDemoServer, TheTrackerWindowReadsTheStoredProfileAndEachButtonChangesItOnTheServer)
{
    QPointer<TVT310CommandForm> form = new TVT310CommandForm;
    ASSERT_TRUE(form->setUserID(kTracker)) << rules_.Log().toStdString();
    EXPECT_EQ(form->Edits(), kSeededTrackerEdits);

    // One button after the other, each with a new value in its edit.
    const struct {
        const char* name;
        QPushButton* button;
        QSpinBox* edit;
        int value;
    } rows[] = {
        {"interval 90 s goes as 9", Named<QPushButton>(form, "BitBtn1"), Named<QSpinBox>(form, "edInterval"), 90},
        {"angle", Named<QPushButton>(form, "BitBtn2"), Named<QSpinBox>(form, "edAngle"), 90},
        {"sleep", Named<QPushButton>(form, "BitBtn3"), Named<QSpinBox>(form, "edSleep"), 30},
        {"ping-pong", Named<QPushButton>(form, "BitBtn4"), Named<QSpinBox>(form, "edPingPong"), 25},
        {"server timeout", Named<QPushButton>(form, "BitBtn5"), Named<QSpinBox>(form, "edTimeout"), 120},
        // The edits without limits: counts beyond a day are the user's to choose.
        {"sleep of several days", Named<QPushButton>(form, "BitBtn3"), Named<QSpinBox>(form, "edSleep"), 5000},
        {"interval of more than a day", Named<QPushButton>(form, "BitBtn1"), Named<QSpinBox>(form, "edInterval"),
         100000},
        {"the largest interval the edit takes", Named<QPushButton>(form, "BitBtn1"),
         Named<QSpinBox>(form, "edInterval"), 2147483647},
        {"the largest ping-pong", Named<QPushButton>(form, "BitBtn4"), Named<QSpinBox>(form, "edPingPong"),
         2147483647},
    };
    TTrackerEdits expected = kSeededTrackerEdits;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.edit->setValue(row.value);
        QTest::mouseClick(row.button, Qt::LeftButton);
        EXPECT_EQ(rules_.Log(), QString());
        // A second window reads what the server now keeps: the interval in
        // whole tens of seconds.
        expected = form->Edits();
        expected.interval -= expected.interval % 10;
        auto* second = new TVT310CommandForm;
        ASSERT_TRUE(second->setUserID(kTracker));
        EXPECT_EQ(second->Edits(), expected);
        delete second;
    }
    // The interval is kept in tens of seconds.
    EXPECT_EQ(expected, (TTrackerEdits{2147483640, 90, 5000, 2147483647, 120}));

    // The changes reached the server as the buttons' commands.
    QStringList sent;
    for (const QJsonObject& p : Logged(QStringLiteral("vt_update_gprs_profile")))
        sent << p.value(QStringLiteral("field")).toString() + u'=' + p.value(QStringLiteral("value")).toString() +
                    u' ' + p.value(QStringLiteral("cmd")).toString();
    EXPECT_EQ(sent, (QStringList{QStringLiteral("gprs_time=9 report_time"), QStringLiteral("gprs_stat=90 angle_change"),
                                 QStringLiteral("stack_size=30 sleep_time"),
                                 QStringLiteral("gprs_confirm=25 heart_beat"), QStringLiteral("gprs_timeout=120 "),
                                 QStringLiteral("stack_size=5000 sleep_time"), QStringLiteral("gprs_time=10000 report_time"),
                                 QStringLiteral("gprs_time=214748364 report_time"),
                                 QStringLiteral("gprs_confirm=2147483647 heart_beat")}));

    // "GPS Reset" sends nothing from this window.
    const qsizetype before = server_.LoggedRequests().size();
    QTest::mouseClick(Named<QPushButton>(form, "BitBtn6"), Qt::LeftButton);
    EXPECT_EQ(server_.LoggedRequests().size(), before);
    delete form.data();
}

TEST_F(MonitoringDemoServer, TheTrackerWindowOfAnObjectThatIsNoTrackerIsNotShown)
{
    // The server refuses the profile of a plain truck; the user gives up.
    QPointer<TVT310CommandForm> form = new TVT310CommandForm;
    EXPECT_FALSE(form->setUserID(kTruck));
    EXPECT_TRUE(rules_.Log().contains(QStringLiteral("Некоректно получена информация"))) << rules_.Log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }));
    EXPECT_EQ(Logged(QStringLiteral("vt_gprs_profile")).size(), 1);
}

TEST_F(MonitoringDemoServer, TrackerCommandsGoToTheTrackerAndATruckGetsTheServersRefusalShown)
{
    const struct {
        const char* name;
        bool (*send)(int code, int id);
        int code;
        const char* action;
    } senders[] = {
        {"GPRS reset", SendVT310GprsCommand, 6, "vt_gprs_command"},
        {"GPRS report time", SendVT310GprsCommand, 3, "vt_gprs_command"},
        {"SMS GPRS on", SendVT310SmsCommand, 14, "send_sms_to_user"},
        {"SMS set interval", SendVT310SmsCommand, 13, "send_sms_to_user"},
    };
    for (const auto& s : senders) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.send(s.code, kTracker));
        EXPECT_EQ(rules_.Log(), QString());

        // A truck is no tracker: the question shows the server's words, No ends it.
        EXPECT_FALSE(s.send(s.code, kTruck));
        const QString log = rules_.Log();
        EXPECT_TRUE(log.contains(QStringLiteral("Refused: object 1001 is no VT310 tracker"))) << log.toStdString();
        EXPECT_TRUE(log.endsWith(QStringLiteral("\tNo\n"))) << log.toStdString();
        EXPECT_EQ(log.count(u'\n'), 1);
        QFile::remove(rules_.LogPath());
    }
    // Each sender's parameters as the server read them.
    const QList<QJsonObject> gprs = Logged(QStringLiteral("vt_gprs_command"));
    ASSERT_EQ(gprs.size(), 4);
    EXPECT_EQ(gprs[0].value(QStringLiteral("id")).toString(), QStringLiteral("1015"));
    EXPECT_EQ(gprs[0].value(QStringLiteral("cmd")).toString(), QStringLiteral("gps_reset"));
    const QList<QJsonObject> sms = Logged(QStringLiteral("send_sms_to_user"));
    ASSERT_EQ(sms.size(), 4);
    EXPECT_EQ(sms[0].value(QStringLiteral("vt310")).toString(), QStringLiteral("yes"));
    EXPECT_EQ(sms[0].value(QStringLiteral("sms")).toString(), QStringLiteral("gprson"));
}

QDate CalendarDate(TDateTime value)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    return QDate(year, month, day);
}

// The truck's seeded history, from the moment its records begin.
TDemoHistory TruckHistoryFrom(TDateTime first)
{
    TDemoHistoryPlan plan;
    plan.end = IncSecond(first, kDemoHistorySeconds);
    plan.departLatitude = kDepotLatitude;
    plan.departLongitude = kDepotLongitude;
    plan.arriveLatitude = kShopLatitude;
    plan.arriveLongitude = kShopLongitude;
    plan.variant = 0;
    return MakeDemoHistory(plan);
}

TEST_F(MonitoringDemoServer, TheVisitedReportOverTheSeededDaysFollowsTheTripsAndTheWeeklySchedule)
{
    TVisNonVisTracks report;
    report.setUserID(kTruck);
    const QDate today = CalendarDate(Now());
    report.SetPeriod(today.addDays(-4), today);
    ASSERT_TRUE(report.FillData()) << rules_.Log().toStdString();
    EXPECT_EQ(rules_.Log(), QString());

    // The schedule as seeded.
    ASSERT_EQ(report.Schedule().size(), 2u);
    for (const TScheduleObject& object : report.Schedule()) {
        SCOPED_TRACE(object.point_name.toStdString());
        ASSERT_EQ(kWeekly.count(object.point_name), 1u);
        QString days;
        for (bool day : object.days)
            days += day ? u'1' : u'0';
        EXPECT_EQ(days, kWeekly.at(object.point_name));
        EXPECT_EQ(object.route_id, 1);
    }

    // The visits are the generator's: the depot from the first record until
    // the departure, the shop from the arrival until the trip to the
    // customer, who lies in no place of the route.
    const std::vector<TVisit>& visits = report.Visits();
    ASSERT_EQ(visits.size(), 2u);
    const TDemoHistory truth = TruckHistoryFrom(visits[0].happens);
    ASSERT_EQ(truth.trips.size(), 2);
    EXPECT_EQ(visits[0].title, kDepot);
    EXPECT_EQ(visits[0].happens, truth.records.first().time);
    EXPECT_EQ(visits[1].title, kShop);
    EXPECT_LE(visits[1].happens, truth.trips[0].end);
    EXPECT_LE(SecondsBetween(visits[1].happens, truth.trips[0].end), kMostSecondsInsideAfterDeparture);
    for (const TVisit& visit : visits) {
        SCOPED_TRACE(visit.title.toStdString());
        EXPECT_EQ(visit.route_id, 1);
        EXPECT_EQ(visit.driver_name, kTruckDriver);
        EXPECT_EQ(visit.dow, DayOfWeek(visit.happens));
    }

    // Both places were visited in the period.
    const std::vector<TVisitedListRow> both{{QStringLiteral("Склад"), 0, QStringLiteral("База")},
                                            {QStringLiteral("Магазин"), 0, QStringLiteral("База")}};
    EXPECT_EQ(report.Report().visitedList, both);
    EXPECT_TRUE(report.Report().NonVisitedList.empty());

    // Per day: a visit counts on schedule on a weekday its place is due, and
    // every place due that day and not visited is missed.
    const std::vector<TDowRow>& days = report.Report().days;
    ASSERT_EQ(days.size(), 5u);
    for (const TDowRow& row : days) {
        SCOPED_TRACE(row.happens_display.toStdString());
        const QDate date = CalendarDate(row.happens);
        const int fromMonday = date.dayOfWeek();
        QStringList onSchedule, outside, missed;
        for (const TVisit& visit : visits) {
            if (CalendarDate(visit.happens) != date)
                continue;
            (kWeekly.at(visit.title)[fromMonday - 1] == u'1' ? onSchedule : outside)
                << visit.title.section(u'|', 1);
        }
        for (const QString& place : {kDepot, kShop}) {
            const QString title = place.section(u'|', 1);
            if (kWeekly.at(place)[fromMonday - 1] == u'1' && !onSchedule.contains(title))
                missed << title;
        }
        EXPECT_EQ(row.visited_title, onSchedule.join(u'\r'));
        EXPECT_EQ(row.visited_wo_need_title, outside.join(u'\r'));
        EXPECT_EQ(row.no_visited, missed.join(u'\r'));
    }

    // The period went as the server reads it.
    const QList<QJsonObject> asked = Logged(QStringLiteral("ab_get_track_history"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].value(QStringLiteral("user_id")).toString(), QStringLiteral("1001"));
    ASSERT_NE(report.TrackChecker(), nullptr);
}

TEST_F(MonitoringDemoServer, AVisitedReportOverALongerPeriodThanTheServerAllowsShowsItsRefusal)
{
    TVisNonVisTracks report;
    report.setUserID(kTruck);
    const QDate today = CalendarDate(Now());
    report.SetPeriod(today.addDays(-40), today);
    EXPECT_FALSE(report.FillData());
    const QString log = rules_.Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Некоректно получена информация"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Refused: the period is longer than 31"))) << log.toStdString();
    EXPECT_TRUE(report.Report().days.empty());
    EXPECT_TRUE(report.Report().NonVisitedList.empty());
}

TEST_F(MonitoringDemoServer, SavedCustomFieldsAreStoredOnTheServer)
{
    TCustomFieldEditForm form;
    form.user_id = kTruck;
    form.doctype = 2;
    const QString data = QStringLiteral("note=") + UrlEncode(QStringLiteral("Проверка на хладилника & вратата")) +
                         QStringLiteral("&km=") + UrlEncode(QStringLiteral("184 532"));
    EXPECT_TRUE(form.doSaveData(data));
    EXPECT_EQ(rules_.Log(), QString());
    ASSERT_EQ(Logged(QStringLiteral("abf_save_users_fields")).size(), 1);

    // What the server keeps, read from its database.
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "the sqlite3 shell is missing: the stored fields are not read back";
    QProcess query;
    query.start(sqlite, {server_.Database(), QStringLiteral("SELECT object_id, doctype, name, value FROM "
                                                            "object_fields ORDER BY name;")});
    ASSERT_TRUE(query.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()),
              QStringLiteral("1001|2|km|184 532\n1001|2|note|Проверка на хладилника & вратата\n"));
}

}  // namespace
