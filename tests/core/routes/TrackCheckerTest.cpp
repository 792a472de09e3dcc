/*
 * Builds route checkers from reply text with TrackCheckerFromReply, then feeds them point by point
 * through checkStatus and checks the enter, leave and speed-alert events they raise. RunTrack
 * turns a list of TStep values into points on one fixed latitude and passes each step's km and
 * seconds as the stretch since the previous point. It collects the callback events and the
 * per-point results in a TTrackRun, and ExpectEvents compares those events field by field with a
 * table. The checker keeps each object's in_status and its sums between calls, so a second track
 * fed to the same checker continues from where the first one ended.
 */
#include "core/routes/TrackChecker.h"

#include "core/records/DeviceRecordBuilder.h"
#include "core/records/UserInfo.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <iterator>
#include <typeinfo>
#include <vector>

namespace {

// Rectangles on the latitude 42.0 - 42.1: A spans 23.0 - 23.1 east, B 23.2 - 23.3.
const QString kRectA = QStringLiteral("3|TUserRectObject|42.0|23.0|42.1|23.1|A");
const QString kRectB = QStringLiteral("4|TUserRectObject|42.0|23.2|42.1|23.3|B");
// The track runs along this latitude, which lies inside the 42.0 - 42.1 band of both rectangles,
// so only a point's longitude decides which rectangle it is in.
constexpr double kTrackLat = 42.05;
// West of A, so outside both rectangles.
constexpr double kOutWest = 22.95;
constexpr double kInA = 23.05;
// East of A and west of B, so again outside both.
constexpr double kBetween = 23.15;
constexpr double kInB = 23.25;

// One route line: id 1, the report mode, title "Route", the speed band.
QString RouteLine(const QString& items, const QString& mode = QStringLiteral("2"),
                  const QString& band = QStringLiteral("0\t200\t0"))
{
    // Gives "1<TAB>mode<TAB>Route<TAB>band::items". The band is three tab-separated fields: the
    // minimum speed, the maximum speed and the alert flag, so the default is 0 to 200 with alerts
    // off. Items are tab-separated as well, as kRectA + '\t' + kRectB shows further down.
    return QStringLiteral("1\t") + mode + QStringLiteral("\tRoute\t") + band + QStringLiteral("::") + items;
}

// One track point as RunTrack sees it. A braced list such as {kInA} takes every default, giving 1
// km and 60 s per step at speed 50.
struct TStep {
    double lon;
    double km = 1;                  // since the previous point
    std::int64_t seconds = 60;      // since the previous point
    double speed = 50;
    std::int64_t at = -1;           // seconds since the track's start; -1: 60 per step
    // Passed on as the point's cb_kmmeter, the odometer reading from which the events' cb_path_km
    // is worked out.
    double odometer = 0;
};

const TDateTime kStart = EncodeDateTime(2024, 3, 1, 8, 0, 0);

// Feeds the steps as points 0, 1, ... and records what the checker raises.
struct TTrackRun {
    // Events raised through OnRouteEvent, in the order they were raised.
    std::vector<TPBGTrackEvent> events;
    // Speed alerts, filled only when RunTrack is called with withAlerts set.
    std::vector<TPBGTrackEvent> alerts;
    // The checkStatus return value for each point, in the order the points were fed.
    std::vector<bool> results;
};

// Feeds steps[k] as point k. When withAlerts is false, OnRouteSpeedAlertEvent is not assigned
// here, so run.alerts stays empty.
TTrackRun RunTrack(TMyTrackChecker& checker, const std::vector<TStep>& steps, bool withAlerts = false)
{
    TTrackRun run;
    checker.OnRouteEvent = [&run](TPBGTrackEvent& e) { run.events.push_back(e); };
    if (withAlerts)
        checker.OnRouteSpeedAlertEvent = [&run](TPBGTrackEvent& e) { run.alerts.push_back(e); };
    TUserInfo ui;
    // Speeds below this count as standing; the driving-time test marks its speeds of 2 and 3 as
    // standing.
    ui.inPlaceSpeed = 5;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const TStep& s = steps[k];
        TPBGTrackEvent point;
        point.index = static_cast<int>(k);
        // With at left at -1, point k falls 60*k seconds after kStart, which matches the default
        // 60 s stretch. Steps that set at choose the time directly, for example at 240 twice for
        // two points at the same moment.
        point.happens = IncSecond(kStart, s.at >= 0 ? s.at : 60 * static_cast<std::int64_t>(k));
        point.lat = kTrackLat;
        point.lon = s.lon;
        point.speed = s.speed;
        point.cb_kmmeter = s.odometer;
        // The point goes in by reference; the check after the call shows that its index comes back
        // unchanged.
        run.results.push_back(checker.checkStatus(ui, point, s.km, s.seconds));
        EXPECT_EQ(point.index, static_cast<int>(k)) << "the caller's point keeps its index";
    }
    return run;
}

struct TExpectedEvent {
    int generated;
    int index;
    double path_km;
    // A negative expected value skips the driving_time check, for tables that test only the sums.
    std::int64_t driving_time;
    std::int64_t time_in_sec;
    const char* obj_name;
};

void ExpectEvents(const std::vector<TPBGTrackEvent>& events, const std::vector<TExpectedEvent>& expected)
{
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "event " << k);
        const TExpectedEvent& x = expected[k];
        EXPECT_EQ(events[k].generated, x.generated);
        EXPECT_EQ(events[k].index, x.index);
        // Compared exactly; the tracks use whole km, so the sums come out exact.
        EXPECT_EQ(events[k].path_km, x.path_km);
        if (x.driving_time >= 0) {
            EXPECT_EQ(events[k].driving_time, x.driving_time);
        }
        EXPECT_EQ(events[k].time_in_sec, x.time_in_sec);
        EXPECT_EQ(events[k].obj_name, QString::fromUtf8(x.obj_name));
    }
}

// Each reply line is "id, report mode, title, min, max, alert::items". An item of an unknown class
// (the TUserCircleObject) is dropped, and a line with no items or with no "::" adds nothing. Each
// kept item becomes an object titled "route title|item title". Empty speed fields read as 0, 200
// and alert on. A line whose leading fields are all empty gives route_id -1 and report mode 2.
TEST(TrackCheckerFromReply, ReadsRoutesAndTheirItems)
{
    // A region item carries key=value fields, with its three corners given as coord.N.lat and
    // coord.N.lon.
    const QString region = QStringLiteral(
        "|objectsCount=3|lbl.capt=Yard|coord.0.lat=42|coord.0.lon=23|coord.1.lat=42|coord.1.lon=24|"
        "coord.2.lat=43|coord.2.lon=23|");
    const QString line = QStringLiteral(
        "|objectsCount=2|lbl.capt=Road|coord.0.lat=42.5|coord.0.lon=23|coord.1.lat=42.5|coord.1.lon=23.1|"
        "sizeLX=0.01|sizeLY=0.01|");
    const QString reply =
        // Empty speed fields, an item of an unknown class between two good ones.
        QStringLiteral("12\t1\tSofia\t\t\t::5|PNT|42.5|23.5|0.01|0.01|Depot|10|90|0\t"
                       "6|TUserCircleObject|42|23\t7|TUserRectObject|42.0|23.0|42.1|23.2|Gate\n") +
        QStringLiteral("13\t0\tVarna\t20\t80\t0::8|TUserRegionMapObject|") + region +
        QStringLiteral("\t9|TUserLineObject|") + line + QStringLiteral("\r\n\r\n") +
        // No items; items without "::" are none.
        QStringLiteral("14\t2\tNoItems\t0\t1\t1\n"
                       "15\t2\tNoSeparator\t0\t100\t1\t16|PNT|42|23|1|1|P|0|0|0\r") +
        // Every leading field empty.
        QStringLiteral("\t\t\t\t\t::10|TUserCarObject||name=Truck|user_id=77|\t");

    struct Expected {
        const std::type_info& kind;
        const char* title;
        int route_id, pnt_id, reports, speedMin, speedMax, speedAlert;
    };
    // The class name picks the object type: PNT makes a point object, TUserRectObject a rect,
    // TUserRegionMapObject a polygon, TUserLineObject a line and TUserCarObject a car object.
    const Expected lineModes[] = {
        {typeid(TTrUserPointMapObject), "Sofia|Depot", 12, 5, 1, 0, 200, 1},
        {typeid(TTrUserRectObject), "Sofia|Gate", 12, 7, 1, 0, 200, 1},
        {typeid(TTrUserPolygonObject), "Varna|Yard", 13, 8, 0, 20, 80, 0},
        {typeid(TTrUserLineObject), "Varna|Road", 13, 9, 0, 20, 80, 0},
        {typeid(TTrCarObject), "|Truck", -1, 10, 2, 0, 200, 1},
    };
    struct Case {
        QString reports;
        int forced;  // -1: each line's own mode
    };
    // A numeric second argument overrides every line's report mode. An empty one keeps each line's
    // own mode, and the non-numeric "x" yields 2.
    for (const Case& c : {Case{QString(), -1}, Case{QStringLiteral("2"), 2}, Case{QStringLiteral("0"), 0},
                          Case{QStringLiteral("x"), 2}}) {
        SCOPED_TRACE(c.reports.toStdString());
        const auto checker = TrackCheckerFromReply(reply, c.reports);
        ASSERT_EQ(checker->objects.size(), std::size(lineModes));
        for (std::size_t k = 0; k < std::size(lineModes); ++k) {
            SCOPED_TRACE(lineModes[k].title);
            const TTrUserPointMapObject& o = *checker->objects[k];
            const Expected& x = lineModes[k];
            EXPECT_TRUE(typeid(o) == x.kind) << typeid(o).name();
            EXPECT_EQ(o.title, QString::fromUtf8(x.title));
            EXPECT_EQ(o.route_id, x.route_id);
            EXPECT_EQ(o.pnt_id, x.pnt_id);
            EXPECT_EQ(o.reports, c.forced < 0 ? x.reports : c.forced);
            EXPECT_EQ(o.rSpeedMin, x.speedMin);
            EXPECT_EQ(o.rSpeedMax, x.speedMax);
            EXPECT_EQ(o.rSpeedAlert, x.speedAlert);
            // Every object starts outside.
            EXPECT_EQ(o.in_status, 0);
        }
    }
}

// An error text, an empty reply, blank lines and a route whose "::" is followed by nothing all
// yield no objects. Feeding points then returns false at each one, and isInObject reports route_id
// -1.
TEST(TrackCheckerFromReply, NoRoutesMakeAnEmptyCheckerThatFindsNothing)
{
    for (const QString& reply : {QStringLiteral("-error-"), QString(), QStringLiteral("\r\n\n"),
                                 QStringLiteral("1\t2\tRoute\t0\t200\t1::")}) {
        SCOPED_TRACE(reply.toStdString());
        auto checker = TrackCheckerFromReply(reply, QStringLiteral("2"));
        EXPECT_TRUE(checker->objects.empty());
        const TTrackRun run = RunTrack(*checker, {{kInA}, {kOutWest}});
        EXPECT_EQ(run.results, (std::vector<bool>{false, false}));
        EXPECT_EQ(checker->isInObject(kTrackLat, kInA, 0).route_id, -1);
    }
}

TEST(TrackChecker, EnteringAndLeavingCarryTheDistanceAndTimeOfTheStretch)
{
    // An empty second argument keeps mode 2 from RouteLine, so both directions are reported.
    auto checker = TrackCheckerFromReply(RouteLine(kRectA), QString());
    const TTrackRun run = RunTrack(*checker, {{kOutWest}, {kOutWest}, {kInA}, {kInA}, {kOutWest}, {kOutWest},
                                              {kInA}, {kInA}, {kOutWest}});
    // The first point after a leave (points 4 and 8) still returns true, because the leave is
    // charged to the point before it. With 1 km and 60 s per step, the first entry carries 2 km
    // and 120 s outside, and the second leave carries 4 km, the 2 km of each visit.
    EXPECT_EQ(run.results, (std::vector<bool>{false, false, true, true, true, false, true, true, true}));
    // A leave is reported at the last point inside. The km inside count over
    // the whole track; the km and time outside from the last change.
    ExpectEvents(run.events, {
                                 {kRouteEntered, 2, 2, 120, 120, "Route|A"},
                                 {kRouteLeft, 3, 2, 60, 120, "Route|A"},
                                 {kRouteEntered, 6, 2, 60, 120, "Route|A"},
                                 {kRouteLeft, 7, 4, 60, 120, "Route|A"},
                             });
    // route_id is the line's id 1, and obj_id is the item's id 3.
    EXPECT_EQ(run.events[0].route_id, 1);
    EXPECT_EQ(run.events[0].obj_id, 3);
    // getKmIn gives A's inside sum of 4 km, and 0 for object id 4, which this route lacks.
    EXPECT_EQ(checker->getKmIn(1, 3, 0), 4);
    EXPECT_EQ(checker->getKmIn(1, 4, 0), 0);
}

TEST(TrackChecker, DrivingTimeSkipsStandingAndInsideRepeatedTimes)
{
    auto checker = TrackCheckerFromReply(RouteLine(kRectA), QString());
    // The fields are lon, km, seconds, speed and at, in that order. The five events are the
    // entries at points 3, 9 and 12 and the leaves charged to points 6 and 9.
    const TTrackRun run = RunTrack(*checker, {
                                                 {kOutWest, 1, 60, 50, 0},
                                                 {kOutWest, 1, 60, 2, 60},  // standing
                                                 {kOutWest, 1, 60, 50, 120},
                                                 {kInA, 1, 60, 50, 180},
                                                 {kInA, 1, 60, 50, 240},
                                                 {kInA, 1, 30, 50, 240},  // same time inside: no driving
                                                 {kInA, 1, 60, 3, 300},   // standing
                                                 {kOutWest, 1, 60, 50, 360},
                                                 {kOutWest, 1, 30, 50, 360},  // same time outside: driving
                                                 {kInA, 1, 60, 50, 420},
                                                 {kOutWest, 1, 60, 50, 480},
                                                 {kOutWest, 1, -100, 50, 540},  // a record out of order
                                                 {kInA, 1, 60, 50, 600},
                                             });
    ASSERT_EQ(run.events.size(), 5u);
    // The expected driving_time of each event, in the order enter, leave, enter, leave, enter.
    const std::int64_t driving[] = {120, 60, 30, 0, 0};
    for (std::size_t k = 0; k < run.events.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "event " << k);
        EXPECT_EQ(run.events[k].driving_time, driving[k]);
    }
}

TEST(TrackChecker, ALeaveAtTheFirstPointIsSilent)
{
    auto checker = TrackCheckerFromReply(RouteLine(kRectA), QString());
    // The status text is tab-separated "title|status" entries. A's entry sets its in_status to 1;
    // B names no object in this route.
    checker->StrToTrackStatus(QStringLiteral("Route|B|0\tRoute|A|1"));
    ASSERT_EQ(checker->objects[0]->in_status, 1);
    // Point 0 is outside while the status says inside: it returns true but raises no leave. The
    // only events are the entry and the leave, both at point 1.
    const TTrackRun run = RunTrack(*checker, {{kOutWest}, {kInA}, {kOutWest}});
    EXPECT_EQ(run.results, (std::vector<bool>{true, true, true}));
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0].generated, kRouteEntered);
    EXPECT_EQ(run.events[0].index, 1);
    EXPECT_EQ(run.events[1].generated, kRouteLeft);
    EXPECT_EQ(run.events[1].index, 1);
}

TEST(TrackChecker, TheCanOdometerWrapsAtAMillionKm)
{
    struct Case {
        double reference, atChange, expected;
    };
    // The expected cb_path_km is the reading at the change minus the reference, plus 1,000,000
    // once the counter has wrapped. So 5 + 1,000,000 - 999,990 = 15 and 50,000 + 1,000,000 -
    // 900,000 = 150,000, while the drops from 1,000 to 500 and from 800,000 to 0 stay negative.
    const Case cases[] = {
        {999990, 5, 15},
        {1000, 1250, 250},
        {1000, 500, -500},
        {800000, 0, -800000},
        {900000, 50000, 150000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reference << " -> " << c.atChange);
        // A new checker for each case, so no sums carry over between cases.
        auto checker = TrackCheckerFromReply(RouteLine(kRectA), QString());
        const TTrackRun run = RunTrack(*checker, {{.lon = kOutWest, .odometer = c.reference},
                                                  {.lon = kInA, .odometer = c.atChange}});
        ASSERT_EQ(run.events.size(), 1u);
        EXPECT_EQ(run.events[0].cb_path_km, c.expected);
    }
}

TEST(TrackChecker, AChangeOfAnyObjectRestartsTheOutsideSumsOfObjectsOutside)
{
    // One route with two items: A with id 3 and B with id 4.
    auto checker = TrackCheckerFromReply(RouteLine(kRectA + u'\t' + kRectB), QString());
    std::vector<TStep> steps;
    const double lons[] = {kOutWest, kInA, kBetween, kInB, kBetween, kInA, kOutWest};
    for (std::size_t k = 0; k < std::size(lons); ++k)
        steps.push_back({.lon = lons[k], .km = static_cast<double>(k + 1)});
    const TTrackRun run = RunTrack(*checker, steps);
    // Entering B counts from A's leave, entering A again from B's leave.
    ExpectEvents(run.events, {
                                 {kRouteEntered, 1, 1, -1, 60, "Route|A"},
                                 {kRouteLeft, 1, 2, -1, 60, "Route|A"},
                                 {kRouteEntered, 3, 3, -1, 60, "Route|B"},
                                 {kRouteLeft, 3, 4, -1, 60, "Route|B"},
                                 {kRouteEntered, 5, 0, -1, 60, "Route|A"},
                                 {kRouteLeft, 5, 8, -1, 60, "Route|A"},
                             });
}

TEST(TrackChecker, ReportModeChoosesTheDirections)
{
    struct Case {
        const char* mode;
        std::vector<int> generated;
    };
    // Mode "0" reports only entries, "1" only leaves, "2" and the empty mode both, and "7"
    // nothing.
    const Case cases[] = {
        {"2", {kRouteEntered, kRouteLeft, kRouteEntered, kRouteLeft}},
        {"0", {kRouteEntered, kRouteEntered}},
        {"1", {kRouteLeft, kRouteLeft}},
        {"", {kRouteEntered, kRouteLeft, kRouteEntered, kRouteLeft}},
        {"7", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto checker = TrackCheckerFromReply(RouteLine(kRectA, QString::fromUtf8(c.mode)), QString());
        const TTrackRun run = RunTrack(*checker, {{kOutWest}, {kInA}, {kOutWest}, {kInA}, {kOutWest}});
        std::vector<int> generated;
        for (const TPBGTrackEvent& e : run.events)
            generated.push_back(e.generated);
        EXPECT_EQ(generated, c.generated);
        // The status follows the track whether reported or not.
        EXPECT_EQ(run.results, (std::vector<bool>{false, true, true, true, true}));
    }
}

TEST(TrackChecker, SpeedAlertsFireAtEveryPointAfterOneInside)
{
    struct Case {
        const char* band;
        std::vector<std::pair<int, int>> alerts;  // index, generated
    };
    // "20\t90\t1" means a minimum of 20, a maximum of 90 and alerts on. Inside, 100 is above, 10
    // is below and 50 is within. An alert flag of 0, or the wide band of 0 to 200, leaves no
    // alerts at all.
    const Case cases[] = {
        {"20\t90\t1",
         {{2, kRouteAboveMaxSpeed}, {3, kRouteBelowMinSpeed}, {4, kRouteAboveMaxSpeed}, {6, kRouteAboveMaxSpeed}}},
        {"20\t90\t0", {}},
        {"0\t200\t1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        auto checker = TrackCheckerFromReply(RouteLine(kRectA, QStringLiteral("2"), QString::fromUtf8(c.band)),
                                             QString());
        // The first point inside judges by the status before it; so does
        // the first point outside.
        const TTrackRun run = RunTrack(*checker, {{.lon = kOutWest, .speed = 100},
                                                  {.lon = kInA, .speed = 100},
                                                  {.lon = kInA, .speed = 100},
                                                  {.lon = kInA, .speed = 10},
                                                  {.lon = kInA, .speed = 100},
                                                  {.lon = kInA, .speed = 50},
                                                  {.lon = kOutWest, .speed = 100},
                                                  {.lon = kOutWest, .speed = 100}},
                                       true);
        std::vector<std::pair<int, int>> alerts;
        for (const TPBGTrackEvent& e : run.alerts) {
            alerts.emplace_back(e.index, e.generated);
            EXPECT_EQ(e.obj_name, QStringLiteral("Route|A"));
            EXPECT_EQ(e.obj_id, 3);
        }
        EXPECT_EQ(alerts, c.alerts);
        // Alerts come through their own callback; the single entry and leave still arrive through
        // OnRouteEvent.
        EXPECT_EQ(run.events.size(), 2u);
    }
}

TEST(TrackChecker, AVehicleObjectIsFollowedInTime)
{
    // Another vehicle at the track's point at 08:00 and 0.1 degree east at 08:05.
    const QString points = QStringLiteral("240301,080000,%1,%2;240301,080500,%1,%3")
                               .arg(NmeaLatitudeText(kTrackLat), NmeaLongitudeText(kInA),
                                    NmeaLongitudeText(kInA + 0.1));
    // The car item lists its samples in points= as "date,time,lat,lon" entries split by ';', with
    // radius 100 and user_id 7.
    auto checker = TrackCheckerFromReply(
        RouteLine(QStringLiteral("20|TUserCarObject||name=Truck|radius=100|user_id=7|points=") + points + u'|'),
        QString());
    ASSERT_EQ(checker->objects.size(), 1u);
    // Standing where the other vehicle was at 08:00.
    const TTrackRun run = RunTrack(*checker, {{.lon = kInA, .at = 0}, {.lon = kInA, .at = 120},
                                              {.lon = kInA, .at = 300}});
    // At 08:02 it is compared with the sample of 08:05, where the halving stops.
    EXPECT_EQ(run.results, (std::vector<bool>{true, true, false}));
    // The entry comes at point 0 with 0 s. The leave is charged to point 0 with 120 s, the stretch
    // up to point 1.
    ExpectEvents(run.events, {{kRouteEntered, 0, 0, -1, 0, "Route|Truck"}, {kRouteLeft, 0, 1, -1, 120, "Route|Truck"}});

    // At 400 s after kStart, past the last sample, isInObject finds the vehicle at its 08:05
    // place, 0.1 degree east, with route 1, item 20 and both titles, and no longer at the starting
    // place.
    const TInObject found = checker->isInObject(kTrackLat, kInA + 0.1, IncSecond(kStart, 400));
    EXPECT_EQ(found.route_id, 1);
    EXPECT_EQ(found.point_id, 20);
    EXPECT_EQ(found.route_title, QStringLiteral("Route"));
    EXPECT_EQ(found.object_title, QStringLiteral("Truck"));
    EXPECT_EQ(checker->isInObject(kTrackLat, kInA, IncSecond(kStart, 400)).route_id, -1);
}

TEST(TrackChecker, SetOutOfAllObjectsStartsTheCountAgain)
{
    auto checker = TrackCheckerFromReply(RouteLine(kRectA), QString());
    // Two points inside give 2 km in A, as getKmIn shows next.
    RunTrack(*checker, {{kOutWest}, {kInA}, {kInA}});
    EXPECT_EQ(checker->getKmIn(1, 3, 0), 2);
    // SetOutOfAllObjects clears in_status and the km inside, so the next point fed to the same
    // checker raises a fresh entry.
    checker->SetOutOfAllObjects();
    EXPECT_EQ(checker->objects[0]->in_status, 0);
    EXPECT_EQ(checker->getKmIn(1, 3, 0), 0);
    // The next point inside enters again.
    const TTrackRun run = RunTrack(*checker, {{kInA}});
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].generated, kRouteEntered);
}

}  // namespace
