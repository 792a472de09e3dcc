#pragma once
// What the trip report's calculation road (core/TripReportRoad) hands over
// in each of its two passes, kept for a test to read: every chart text and
// problem of each pass, the path-book rows of the second pass and the route
// events of the first. The road is the report's own; this only listens, and
// asks for the chart texts of every kind (the report itself asks only for
// the thermometer texts of the second pass).

#include "core/trip/TripReportRoad.h"
#include "core/base/Geo.h"
#include "core/records/DemoHistory.h"
#include "core/routes/TrackChecker.h"
#include "core/trip/Precalculate.h"
#include "core/trip/TripSearch.h"

#include <QString>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

struct TripReportRun {
    struct Chart {
        TWhichChart kind;
        int index;
        QString text;
    };
    struct Problem {
        TProblem kind;
        int index;
        QString text;
    };

    TTripReportRoad road;
    TPrecalculate& calc = road.Calculator();
    const TTripSearch& search = road.Search();
    std::array<std::vector<Chart>, 2> charts;  // per pass
    std::array<std::vector<Problem>, 2> problems;
    std::vector<TPBGTrackEvent> routeEvents;  // of the first pass
    std::vector<TPBEvents> rows;              // path-book rows of the second pass
    double firstPassDistSum = 0;
    bool secondPassRan = false;
    int pass = 0;  // the pass running: 0 the search, 1 the trip

    // The road's passes for the administrator's departure and arrival places.
    void Run(TBulkEventsStructure& bulk, TUserInfo& ui, TMyTrackChecker& checker,
             const QString& adminOBJ1, const QString& adminOBJ2)
    {
        pass = 0;
        road.firstPassCharts.set();
        road.secondPassCharts.set();
        calc.OnChartAdd = [this](TWhichChart kind, int index, const QString& text) {
            charts[static_cast<std::size_t>(pass)].push_back({kind, index, text});
        };
        calc.OnProblemEvent = [this](TProblem kind, int index, const QString& text, double) {
            problems[static_cast<std::size_t>(pass)].push_back({kind, index, text});
        };
        calc.OnPBEvent = [this](int, const TPBEvents& row) {
            if (pass == 1)
                rows.push_back(row);
        };
        road.OnRouteEvent = [this](const TPBGTrackEvent& re) { routeEvents.push_back(re); };
        road.FirstPass(bulk, ui, checker, adminOBJ1, adminOBJ2);
        firstPassDistSum = calc.DistSum;
        if (!road.Found())
            return;
        pass = 1;
        secondPassRan = road.SecondPass(bulk, ui);
    }

    // The chart texts of one kind in the second pass.
    std::vector<Chart> SecondPass(TWhichChart kind) const
    {
        std::vector<Chart> out;
        for (const Chart& c : charts[1])
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
};

// What the generator of the demo histories says about the first trip, held
// against the trip the passes found over the history interpreted from its
// records: the search's departure is the last event inside the departure
// place's box within the first minutes of the trip, its arrival the first
// event inside the arrival place's box within its last minutes, and the
// second pass's distance is the generator's less the parts driven inside
// those boxes before the departure and after the arrival, corrected by the
// profile's factor, within 1 %.
struct DemoPlaceBox {
    double latitude, longitude;  // centre, degrees
    double halfLatitude, halfLongitude;
    bool Holds(const THistoryEvent& e) const
    {
        return std::fabs(e.r_lat - latitude) < halfLatitude &&
               std::fabs(e.r_lon - longitude) < halfLongitude;
    }
};

inline void ExpectTheDemoTrip(const TBulkEventsStructure& bulk, const TUserInfo& ui,
                              const TripReportRun& passes, const TDemoHistory& truth,
                              const DemoPlaceBox& depart, const DemoPlaceBox& arrive)
{
    constexpr std::int64_t kPlaceMinutes = 5 * 60;  // a place's box is left or reached within this
    ASSERT_TRUE(passes.search.Found());
    ASSERT_TRUE(passes.secondPassRan);
    const int begin = passes.search.beginInterval;
    const int end = passes.search.endInterval;
    ASSERT_GT(begin, 0);
    ASSERT_LT(end, static_cast<int>(bulk.bss.size()) - 1);
    const TDemoTrip& trip = truth.trips.first();
    const auto ev = [&](int i) -> const THistoryEvent& {
        return bulk.bss[static_cast<std::size_t>(i)].CarEvents;
    };

    EXPECT_TRUE(depart.Holds(ev(begin)));
    EXPECT_FALSE(depart.Holds(ev(begin + 1)));
    EXPECT_LE(ev(begin).addedDT, IncSecond(trip.start, kPlaceMinutes));
    EXPECT_GE(ev(begin).addedDT, trip.start);
    EXPECT_TRUE(arrive.Holds(ev(end)));
    EXPECT_FALSE(arrive.Holds(ev(end - 1)));
    EXPECT_LE(ev(end).addedDT, trip.end);
    EXPECT_GE(ev(end).addedDT, IncSecond(trip.end, -kPlaceMinutes));

    // Where the trip began and ended: the events at the generator's times.
    const THistoryEvent* started = nullptr;
    const THistoryEvent* ended = nullptr;
    for (const TBulkSubStructure& b : bulk.bss) {
        if (!started && b.CarEvents.addedDT == trip.start)
            started = &b.CarEvents;
        if (b.CarEvents.addedDT == trip.end)
            ended = &b.CarEvents;
    }
    ASSERT_TRUE(started && ended);
    const double km = trip.distanceKm -
                      DistanceKm(started->r_lat, started->r_lon, ev(begin).r_lat, ev(begin).r_lon) -
                      DistanceKm(ev(end).r_lat, ev(end).r_lon, ended->r_lat, ended->r_lon);
    const double corrected = km * (1 + ui._path_km_constant / 100);
    EXPECT_NEAR(passes.calc.DistSum, corrected, corrected / 100);
}
