#pragma once
// Histories as the server sends them, made with the record builder, for tests,
// benchmarks and the server's demo data: N records at a chosen interval along
// a straight drive, with packed lines between them and the cases the history
// interpretation must get right (a packed line after the last record, one
// without its count part, records without a fix, temperature gaps, a history
// without timer records), and what was put in, so a test compares the
// interpretation with known values.

#include "core/history/BulkEvents.h"
#include "core/records/DeviceRecordBuilder.h"
#include "platform/TDateTime.h"

#include <QStringList>
#include <vector>

struct THistoryFixtureOptions {
    int records = 100;
    int secondsPerRecord = 10;
    TDateTime start = EncodeDateTime(2024, 5, 6, 8, 0, 0);
    double latitude = 42.6959;  // the first record's position, degrees
    double longitude = 23.3232;
    double speed = 54;  // km/h, heading north-east
    // Every n-th record (from the first) is a timer record, the others
    // position records; 0 makes a history without timer records.
    int timerEvery = 1;
    // A packed line of five points after every n-th record; 0 for none.
    int packedEvery = 0;
    // A packed line after the last record: its points belong to no event.
    bool trailingPacked = false;
    // A packed line without its count part after the first record: no points.
    bool packedWithoutCount = false;
    // The first n records have no fix (position 0, speed 0).
    int withoutFixFirst = 0;
    // The second analog input cycles through 3C, 00 (no reading) and FF
    // (sensor fault); otherwise it reads 3C throughout.
    bool temperatureGaps = false;
    // A last line "start_fuel=<startFuel>" carries the fuel at the start.
    bool startFuelTrailer = false;
    double startFuel = 0;
};

struct THistoryFixture {
    QStringList lines;
    int records = 0;      // device records; each is an event with the fixture's profile
    int packedLines = 0;  // packed lines, the trailing one and the one without count included
    // The track the interpretation must give: one point per record and per
    // packed point that belongs to an event. Record points hold the position
    // the record was written with (1/1000 minute), which the record format
    // reads back to five decimals; packed points hold exactly base - delta.
    std::vector<TCarCoordinates> track;
    std::vector<int> timerRecords;  // indices of the timer records among the records
};

THistoryFixture MakeHistoryFixture(const THistoryFixtureOptions& options);

// The profile whose settings the fixture's values are chosen for: ignition
// on input 1, accumulator 13.8 V with the ignition on (engine on at 13.2 V,
// off at 12.9 V), temperature = (reading - 80) x 0.5, a 300 l analog tank,
// packed points every 2 s, main type 0, highest speed 250 km/h.
ProfileLineBuilder HistoryFixtureProfile();

// The position after `seconds` of the fixture's drive from (latitude, longitude).
void HistoryFixturePosition(const THistoryFixtureOptions& options, double seconds, double& latitude,
                            double& longitude);
