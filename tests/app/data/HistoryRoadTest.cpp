// The history road end to end: a demo object's three days downloaded from our
// server through the request layer and the reply cache, interpreted, and held
// against what the server's demo generator says it put in.

#include "core/base/Geo.h"
#include "core/history/BulkEvents.h"
#include "core/history/HistoryInterpretation.h"
#include "tests/support/app/DemoHistoryDownload.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

constexpr int kObjectIndex = 0;  // the first vehicle of the demo fleet

TEST(HistoryRoad, ADemoObjectsThreeDaysComeBackAsTheGeneratorMadeThem)
{
    DemoHistoryDownload demo;
    ASSERT_TRUE(demo.Start());
    DemoHistoryDownload::Object object;
    ASSERT_TRUE(demo.Download(kObjectIndex, object));
    EXPECT_EQ(demo.rules.Log(), QString());
    const TUserInfo& profile = object.profile;
    const QStringList& lines = object.lines;
    const TDemoHistory& truth = object.truth;

    TBulkEventsStructure bulk;
    InterpretEvents(1, profile, bulk, lines, false, {}, {});
    EXPECT_DOUBLE_EQ(bulk.startFUEL, truth.startFuel);
    ASSERT_FALSE(bulk.bss.empty());

    // Each trip: the engine starts at its departure, and the track between
    // departure and arrival is as long as the generator's, within 1 %.
    for (qsizetype t = 0; t < truth.trips.size(); ++t) {
        SCOPED_TRACE(t);
        const TDemoTrip& trip = truth.trips[t];
        bool started = false;
        for (size_t i = 1; i < bulk.bss.size(); ++i) {
            const TDateTime at = bulk.bss[i].CarEvents.addedDT;
            if (!bulk.bss[i - 1].EngineStatus && bulk.bss[i].EngineStatus &&
                std::abs(SecondsBetween(at, trip.start)) <= 60)
                started = true;
        }
        EXPECT_TRUE(started) << "no engine start at the trip's departure";
        double km = 0;
        const TCarCoordinates* last = nullptr;
        for (const TCarCoordinates& point : bulk.gps) {
            const TDateTime at = bulk.bss[static_cast<size_t>(point.ce_index)].CarEvents.addedDT;
            if (last && at > trip.start && at <= trip.end)
                km += DistanceKm(last->r_lat, last->r_lon, point.r_lat, point.r_lon);
            last = &point;
        }
        EXPECT_NEAR(km, trip.distanceKm, trip.distanceKm / 100);
    }

    // Every thermometer reading the generator wrote is an event with its values.
    QHash<qint64, const THistoryEvent*> byTime;
    for (const TBulkSubStructure& entry : bulk.bss)
        if (entry.CarEvents.termometer[0] != 0 || entry.CarEvents.termometer[1] != 0)
            byTime.insert(static_cast<qint64>(std::llround(entry.CarEvents.addedDT * 86400)), &entry.CarEvents);
    int found = 0;
    for (const TDemoThermometerReading& reading : truth.thermometers) {
        const THistoryEvent* e = byTime.value(static_cast<qint64>(std::llround(reading.time * 86400)));
        if (!e)
            continue;
        ++found;
        EXPECT_EQ(e->termometer[0], reading.chamber1);
        EXPECT_EQ(e->termometer[1], reading.chamber2);
    }
    EXPECT_EQ(found, truth.thermometers.size());
}

}  // namespace
