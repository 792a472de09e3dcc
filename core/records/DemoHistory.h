#pragma once
// Three days of a demo vehicle's device records, ending at a chosen moment,
// built with the shared record builder: parked at the departure place, a
// drive to the arrival place at road speeds with a stop on the way (where the
// tank is filled), parked there overnight (when fuel suddenly goes missing),
// a second short trip to a customer nearby, parked there until the end. A
// position record every minute while driving or stopped on the way, every ten
// minutes while parked, and a thermometer record every five minutes.
//
// Our server seeds its demo objects' histories from here; besides the records
// the history tells what it put in them (trips, distances, temperatures, the
// refuel and the drop), so tests can hold an interpreted history against it.

#include "platform/TDateTime.h"

#include <QList>
#include <QString>

// How the demo trackers are set up; the demo objects' profiles carry the same
// values, so the client decodes what was put in.
inline constexpr double kDemoAccumulatorVoltsPerStep = 0.06;
inline constexpr double kDemoAccumulatorRunning = 14.1;  // volts
inline constexpr double kDemoAccumulatorParked = 12.6;
// The accumulator reading a demo tracker sends so that the client shows
// `volts`: the client adds the alternator's share, which depends on the
// ignition, to the reading times kDemoAccumulatorVoltsPerStep.
int DemoAccumulatorReading(double volts, bool ignition);
// Readings of the linear analog fuel sensor at an empty, half full and full
// tank of kDemoTankLitres.
inline constexpr int kDemoFuelEmptyReading = 10;
inline constexpr int kDemoFuelMiddleReading = 120;
inline constexpr int kDemoFuelFullReading = 230;
inline constexpr double kDemoTankLitres = 300;
// What a demo vehicle burns on the road.
inline constexpr double kDemoLitresPerKm = 0.31;

// One history's plan.
struct TDemoHistoryPlan {
    TDateTime end = 0;  // the last moment the history may hold ("now")
    double departLatitude = 0, departLongitude = 0;  // degrees
    double arriveLatitude = 0, arriveLongitude = 0;
    // Shifts times, fuel and temperatures a little, so vehicles differ.
    int variant = 0;
    // Ids of the chamber thermometers; 0 for a second one means there is none.
    int thermometer1 = 0, thermometer2 = 0;
    double chamber1 = 0, chamber2 = 0;  // set temperatures, degrees C
};

struct TDemoHistoryRecord {
    TDateTime time = 0;  // whole seconds
    QString text;        // the record's parts joined by TAB
};

// From the first move away from a place to the stand at the next one.
struct TDemoTrip {
    TDateTime start = 0;  // the ignition record at departure
    TDateTime end = 0;    // the ignition record at arrival
    // DistanceKm summed over the positions written, as the client reads them
    // back (five decimals of a degree).
    double distanceKm = 0;
};

struct TDemoStop {
    TDateTime start = 0, end = 0;  // ignition off, ignition on again
    double latitude = 0, longitude = 0;
};

struct TDemoThermometerReading {
    TDateTime time = 0;
    double chamber1 = 0, chamber2 = 0;  // degrees C as the records carry them (steps of 0.5)
};

// A jump of the fuel level between two records.
struct TDemoFuelChange {
    TDateTime time = 0;  // the first record with the new level
    double litres = 0;   // new level minus the level before, as the profile decodes them
};

// The vehicle at the history's last record: its moment, and the place,
// motion, ignition and fuel reading of the position it stands at (a
// thermometer record carries the position before it).
struct TDemoHistoryEnd {
    TDateTime time = 0;               // the last record's
    double latitude = 0, longitude = 0;  // degrees, before the records' NMEA rounding
    double speed = 0, course = 0;     // km/h, degrees
    bool ignition = false;
    int fuel = 0;                     // sensor reading
    TDateTime ignitionChanged = 0;    // the last switch of the ignition, or the first record
};

struct TDemoHistory {
    QList<TDemoHistoryRecord> records;  // in time order
    TDemoHistoryEnd end;
    // What the records hold, for tests.
    QList<TDemoTrip> trips;  // to the arrival place (with the stop), then to the customer
    TDemoStop stop;          // on the way of the first trip
    QList<TDemoThermometerReading> thermometers;
    TDemoFuelChange refuel;  // during the stop
    TDemoFuelChange drop;    // parked at the arrival place, engine off
    double startFuel = 0;    // litres of the first record, as the profile decodes them
};

TDemoHistory MakeDemoHistory(const TDemoHistoryPlan& plan);

// The litres a fuel reading of the demo sensor stands for.
double DemoFuelLitres(int reading);
