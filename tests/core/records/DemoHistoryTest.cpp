/*
 * Tests the demo history generator by reading its records back the way the client does. A plan
 * gives fixed departure and arrival points, chamber temperatures and a variant. Each generated
 * record is parsed with ParseCarEventRecord against a profile built from DemoProfile. The parsed
 * events are then compared with the generator's own summary of trips, stop, refuel, drop and
 * thermometer readings. Records whose third tab-separated part is "10" are matched to thermometer
 * readings by their seconds to the plan's end. Every other record feeds the fuel and distance
 * checks.
 */
#include "core/records/DemoHistory.h"

#include "core/base/Geo.h"
#include "core/records/DemoProfiles.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/UserInfo.h"
#include "core/records/ValueFormatters.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// The same two ids go both into the plan and into the DemoTruck profile.
constexpr int kThermometer1 = 0x1A05;
constexpr int kThermometer2 = 0x3C05;

TDemoHistoryPlan Plan(int variant, bool twoChambers)
{
    TDemoHistoryPlan plan;
    plan.end = EncodeDateTime(2026, 3, 29, 2, 37, 41);
    plan.departLatitude = 42.652;
    plan.departLongitude = 23.326;
    plan.arriveLatitude = 42.15;
    plan.arriveLongitude = 24.75;
    plan.variant = variant;
    plan.thermometer1 = kThermometer1;
    // A zero second id makes a one-chamber plan, and the test then checks only termometer[0].
    plan.thermometer2 = twoChambers ? kThermometer2 : 0;
    plan.chamber1 = 3.5;
    plan.chamber2 = -18.5;
    return plan;
}

// The demo trucks' profile as our server writes it, with two chambers.
TUserInfo DemoTruck()
{
    // Renders the demo profile line with pt_id set to "1001" and reads it back with the same
    // parser as any profile line.
    return ParseUserInfoLine(
        DemoProfile(DemoThermometers(kThermometer1, kThermometer2)).Token(pt_id, QStringLiteral("1001")).Text());
}

double FuelOf(const TCarEvent& event, const TUserInfo& profile)
{
    // Takes the first space-separated word of the formatted fuel text as a number. It gives -1
    // when the word does not parse, which is also fuelBefore's starting value.
    return StrToFloatDef(FormatFuelValue(event, profile).value.section(u' ', 0, 0), -1);
}

}  // namespace

// Every record is read back as the client reads it, and what the generator
// says it put in is found there: the times, the trips' distances over the
// positions read, the temperatures, the refuel and the drop.
TEST(DemoHistory, WhatItSaysItPutInIsWhatTheClientReadsBack)
{
    const TUserInfo profile = DemoTruck();
    // Two plans: variant 0 with two chambers, and variant 13 with one.
    for (const auto& [variant, twoChambers] : {std::pair{0, true}, std::pair{13, false}}) {
        SCOPED_TRACE(variant);
        const TDemoHistoryPlan plan = Plan(variant, twoChambers);
        const TDemoHistory h = MakeDemoHistory(plan);
        ASSERT_EQ(h.trips.size(), 2);
        ASSERT_FALSE(h.records.isEmpty());
        EXPECT_LE(h.records.last().time, plan.end);
        // Three days back from the last whole minute.
        EXPECT_LE(h.records.first().time, IncDay(plan.end, -3));
        // The first record lies at most a minute before the point three days back from end, and
        // not after it.
        EXPECT_LT(SecondsBetween(h.records.first().time, IncDay(plan.end, -3)), 60);
        EXPECT_GE(SecondsBetween(h.records.last().time, plan.end), 0);
        EXPECT_LT(SecondsBetween(h.records.last().time, plan.end), 600);

        QHash<qint64, TDemoThermometerReading> readings;
        for (const TDemoThermometerReading& r : h.thermometers)
            readings.insert(SecondsBetween(r.time, plan.end), r);
        double distance[2] = {0, 0};
        TCarEvent previous;
        TCarEvent lastPosition;
        bool havePosition = false;
        double fuelBefore = -1;
        int thermometersRead = 0;
        for (qsizetype i = 0; i < h.records.size(); ++i) {
            const TDemoHistoryRecord& r = h.records[i];
            if (i > 0) {
                ASSERT_GT(r.time, h.records[i - 1].time) << i;
            }
            TCarEvent e;
            ASSERT_TRUE(ParseCarEventRecord(r.text, profile, previous, true, e)) << r.text.toStdString();
            EXPECT_EQ(e.addedDT, r.time);
            // previous carries each parsed event into the next parse, as a client reading in order
            // would.
            previous = e;
            if (r.text.split(u'\t').value(2) == QLatin1String("10")) {
                ++thermometersRead;
                const TDemoThermometerReading want = readings.value(SecondsBetween(r.time, plan.end));
                EXPECT_EQ(want.time, r.time);
                EXPECT_EQ(e.termometer[0], want.chamber1);
                if (twoChambers) {
                    EXPECT_EQ(e.termometer[1], want.chamber2);
                }
                continue;
            }
            const double fuel = FuelOf(e, profile);
            if (i == 0) {
                EXPECT_EQ(fuel, h.startFuel);
            }
            if (r.time == h.refuel.time) {
                // fuelBefore is the fuel of the last record that is not a thermometer record. The
                // step in fuel at the refuel time must equal the litres the generator reports.
                EXPECT_DOUBLE_EQ(fuel - fuelBefore, h.refuel.litres);
            }
            if (r.time == h.drop.time) {
                EXPECT_DOUBLE_EQ(fuel - fuelBefore, h.drop.litres);
            }
            fuelBefore = fuel;
            // A record counts toward a trip if it is strictly after the trip's start and at or
            // before its end. Its leg is measured from the last position record, which for the
            // first record of a trip lies at or before the start.
            for (int t = 0; t < 2; ++t)
                if (havePosition && r.time > h.trips[t].start && r.time <= h.trips[t].end)
                    distance[t] += DistanceKm(lastPosition.r_lat, lastPosition.r_lon, e.r_lat, e.r_lon);
            lastPosition = e;
            havePosition = true;
        }
        EXPECT_EQ(thermometersRead, h.thermometers.size());
        // 72 * 12 = 864 readings over the three days.
        EXPECT_EQ(h.thermometers.size(), 72 * 12);
        for (int t = 0; t < 2; ++t)
            EXPECT_NEAR(distance[t], h.trips[t].distanceKm, 1e-9) << t;
        // A realistic day: a long drive with a stop, then a short one.
        EXPECT_GT(h.trips[0].distanceKm, 120);
        EXPECT_LT(h.trips[0].distanceKm, 200);
        EXPECT_GT(h.trips[1].distanceKm, 5);
        EXPECT_LT(h.trips[1].distanceKm, 20);
        EXPECT_GT(h.stop.start, h.trips[0].start);
        EXPECT_LT(h.stop.end, h.trips[0].end);
        EXPECT_GT(h.refuel.time, h.stop.start);
        EXPECT_LT(h.refuel.time, h.stop.end);
        EXPECT_GT(h.refuel.litres, 100);
        EXPECT_LT(h.drop.litres, -35);
        EXPECT_GT(h.drop.time, h.trips[0].end);
        EXPECT_LT(h.drop.time, h.trips[1].start);
    }
}

// While driving a position record comes every minute, and the average speed
// of a trip is a road's.
TEST(DemoHistory, DrivesRecordEveryMinuteAtRoadSpeeds)
{
    // A single plan, variant 4 with two chambers, serves this test.
    const TDemoHistory h = MakeDemoHistory(Plan(4, true));
    const TUserInfo profile = DemoTruck();
    for (const TDemoTrip& trip : h.trips) {
        TDateTime last = trip.start;
        double fastest = 0;
        for (const TDemoHistoryRecord& r : h.records) {
            // Only position records inside the trip are looked at; thermometer records are
            // skipped.
            if (r.time <= trip.start || r.time > trip.end || r.text.split(u'\t').value(2) == QLatin1String("10"))
                continue;
            // The one-minute spacing is required only outside the stop.
            if (r.time < h.stop.start || r.time > h.stop.end) {
                EXPECT_EQ(SecondsBetween(last, r.time), 60);
            }
            TCarEvent e;
            // Each record is parsed with an empty previous event, since only its speed is used.
            ASSERT_TRUE(ParseCarEventRecord(r.text, profile, TCarEvent(), true, e));
            fastest = std::max(fastest, e.r_speed);
            last = r.time;
        }
        EXPECT_GT(fastest, 40);
        EXPECT_LT(fastest, 100);
    }
    // The hours are the first trip's length minus the stop's, since the stop lies within that
    // trip.
    const double hours = SecondsBetween(h.trips[0].start, h.trips[0].end) / 3600.0 -
                         SecondsBetween(h.stop.start, h.stop.end) / 3600.0;
    EXPECT_GT(h.trips[0].distanceKm / hours, 60);
    EXPECT_LT(h.trips[0].distanceKm / hours, 90);
}
