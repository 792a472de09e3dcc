/*
 * Checks TTripSearch against sequences of route events. Each test names a departure and an arrival
 * place with SetPlaces, then feeds events one by one through track_OnTrackEvent. It then compares
 * two intervals: the trip found so far (beginInterval, endInterval) and the search still in
 * progress (tmp_beginInterval, tmp_endInterval), where -1 means unset. The last test builds a
 * TMyTrackChecker from a reply text, to show that the titles the route reader produces match the
 * name the administrator passes to SetPlaces.
 */
#include "core/trip/TripSearch.h"

#include "core/routes/TrackChecker.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The departure and arrival places, in SetPlaces order; they are written without blanks, so they
// equal what SetPlaces stores.
const QString kDepot = QStringLiteral("База|Склад");
const QString kShop = QStringLiteral("База|Магазин");

// An event reduced to what the cases vary: generated holds kLeft or kIn, and index is the value
// the search reports as an interval bound.
struct RouteEvent {
    int generated;
    QString name;
    int index;
};

// Only the three fields the cases vary are set on the event.
TPBGTrackEvent Event(const RouteEvent& e)
{
    TPBGTrackEvent re;
    re.generated = e.generated;
    re.obj_name = e.name;
    re.index = e.index;
    return re;
}

// Short aliases keep the case table readable.
constexpr int kLeft = kRouteLeft;
constexpr int kIn = kRouteEntered;

TEST(TripSearch, FindsTheLastDepartureFollowedByAnArrivalAndItsLastArrival)
{
    struct Case {
        const char* name;
        std::vector<RouteEvent> events;
        int begin, end;        // the trip found
        int tmpBegin, tmpEnd;  // the search state after the events
    };
    // A worked row, "a new departure without an arrival keeps the trip found": leaving at 3 and
    // entering at 10 find trip 3..10. Leaving again at 22 restarts the search at 22 with no end
    // yet (tmp 22, -1), while the found trip stays 3..10.
    const Case cases[] = {
        {"no events", {}, -1, -1, -1, -1},
        {"an arrival without a departure before it is ignored", {{kIn, kShop, 5}}, -1, -1, -1, 5},
        {"a departure, then an arrival", {{kLeft, kDepot, 3}, {kIn, kShop, 10}}, 3, 10, 3, 10},
        {"a departure without an arrival is no trip", {{kLeft, kDepot, 3}}, -1, -1, 3, -1},
        {"leaving the arrival place is no arrival",
         {{kLeft, kDepot, 3}, {kLeft, kShop, 8}},
         -1,
         -1,
         3,
         -1},
        {"a later arrival without a new departure moves the end",
         {{kLeft, kDepot, 3}, {kIn, kShop, 10}, {kLeft, kShop, 12}, {kIn, kShop, 15}},
         3,
         15,
         3,
         15},
        {"the second of two departures starts the trip",
         {{kLeft, kDepot, 3}, {kLeft, kDepot, 7}, {kIn, kShop, 10}},
         7,
         10,
         7,
         10},
        {"a new departure resets the end; its arrival makes the next trip",
         {{kLeft, kDepot, 3}, {kIn, kShop, 10}, {kLeft, kDepot, 22}, {kIn, kShop, 30}},
         22,
         30,
         22,
         30},
        {"a new departure without an arrival keeps the trip found",
         {{kLeft, kDepot, 3}, {kIn, kShop, 10}, {kLeft, kDepot, 22}},
         3,
         10,
         22,
         -1},
        {"other places are not looked at",
         {{kLeft, kDepot, 3},
          {kIn, QStringLiteral("База|Клиент"), 6},
          {kLeft, QStringLiteral("Път|Склад"), 7},
          {kIn, kShop, 10}},
         3,
         10,
         3,
         10},
        {"names are compared without blanks",
         {{kLeft, QStringLiteral(" База | Склад"), 3}, {kIn, QStringLiteral("База|Мага зин "), 10}},
         3,
         10,
         3,
         10},
        {"names are compared with their letter case",
         {{kLeft, QStringLiteral("база|склад"), 3},
          {kLeft, kDepot, 4},
          {kIn, QStringLiteral("База|МАГАЗИН"), 10}},
         -1,
         -1,
         4,
         -1},
    };
    // A fresh TTripSearch per case, so no state from one case reaches the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTripSearch search;
        // The places must be set before any event; the first is where the trip starts and the
        // second where it ends.
        search.SetPlaces(kDepot, kShop);
        for (const RouteEvent& e : c.events)
            search.track_OnTrackEvent(Event(e));
        EXPECT_EQ(search.beginInterval, c.begin);
        EXPECT_EQ(search.endInterval, c.end);
        EXPECT_EQ(search.tmp_beginInterval, c.tmpBegin);
        EXPECT_EQ(search.tmp_endInterval, c.tmpEnd);
        // Found() is expected to be true exactly when a trip start has been recorded.
        EXPECT_EQ(search.Found(), c.begin != -1);
    }
}

// SetPlaces strips blanks from the administrator's names and keeps the results in the _woSpaces
// fields, which event names are then matched against.
TEST(TripSearch, TheAdministratorsPlacesLoseTheirBlanks)
{
    TTripSearch search;
    search.SetPlaces(QStringLiteral("База | Склад "), QStringLiteral(" База|Магазин"));
    EXPECT_EQ(search.myAdmOBJ1_woSpaces, kDepot);
    EXPECT_EQ(search.myAdmOBJ2_woSpaces, kShop);
    search.track_OnTrackEvent(Event({kLeft, kDepot, 2}));
    search.track_OnTrackEvent(Event({kIn, kShop, 9}));
    EXPECT_TRUE(search.Found());
    EXPECT_EQ(search.beginInterval, 2);
    EXPECT_EQ(search.endInterval, 9);
}

// A drawn area's caption is stored with "|" written "<SEP>"; the route
// reader gives it back readable, and the trip search finds the place by the
// name the administrator reads.
TEST(TripSearch, APlaceWhoseCaptionHoldsABarIsFoundByItsReadableName)
{
    // A drawn area with three corners, whose caption holds the <SEP> marker where the readable
    // name has a bar.
    const QString area = QStringLiteral(
        "|objectsCount=3|lbl.capt=Склад<SEP>Юг|coord.0.lat=42|coord.0.lon=23|coord.1.lat=42|coord.1.lon=24|"
        "coord.2.lat=43|coord.2.lon=23|");
    // One tab-separated reply line: a group named "База" holding the area and a point. The title
    // assertions show the checker joins the group name and each object's caption with a bar.
    const std::unique_ptr<TMyTrackChecker> checker = TrackCheckerFromReply(
        QStringLiteral("1\t2\tБаза\t0\t200\t0::8|TUserRegionMapObject|") + area +
            QStringLiteral("\t9|PNT|42.15|24.75|0.01|0.01|Магазин|0|200|0\n"),
        QString());
    ASSERT_EQ(checker->objects.size(), 2u);
    // <SEP> comes back as a bar, so this title is the name the administrator types.
    EXPECT_EQ(checker->objects[0]->title, QStringLiteral("База|Склад|Юг"));
    TTripSearch search;
    search.SetPlaces(QStringLiteral("База|Склад|Юг"), kShop);
    search.track_OnTrackEvent(Event({kLeft, checker->objects[0]->title, 2}));
    // The point's title is expected to match kShop, since the trip is found.
    search.track_OnTrackEvent(Event({kIn, checker->objects[1]->title, 9}));
    EXPECT_TRUE(search.Found());
    EXPECT_EQ(search.beginInterval, 2);
    EXPECT_EQ(search.endInterval, 9);
}

}  // namespace
