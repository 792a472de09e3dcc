#pragma once
// An object's interpreted history: one entry per accepted event with the
// states the interpretation decided for it, one coordinate entry per position
// of the track (packed lines add positions but no events), and the fuel level
// at the start of the history. The history interpretation fills it, the fuel
// passes and the trip calculation work on it in place.

#include "core/records/CarEvent.h"
#include "platform/LargeBlockAllocator.h"
#include "platform/TDateTime.h"

#include <QString>
#include <vector>

// The states come before the event, beside its numbers, which the passes
// over a history read with them.
struct TBulkSubStructure {
    bool EngineStatus = false;  // the engine runs, as the interpretation decided
    bool ArmStatus = false;     // digital input 2
    bool Dig1Status = false;    // digital input 1
    bool TamperStat = false;    // digital input 3
    TCarEvent CarEvents;
};

struct TCarCoordinates {
    int ce_index = 0;     // index into bss of the event the point belongs to
    bool zipped = false;  // the point came from a packed line
    double r_lat = 0, r_lon = 0;  // degrees
    double r_speed = 0;           // km/h
    double r_direction = 0;       // degrees
    double r_path_km = 0;         // filled by the trip calculation
};

// The event entries of a history, about 1.2 KB each: three days of records are
// some 32 MB of fresh memory, filled once in order.
using TBulkSubStructures = std::vector<TBulkSubStructure, TLargeBlockAllocator<TBulkSubStructure>>;

// The trip report creates and owns it; it has no behaviour of its own.
struct TBulkEventsStructure {
    std::vector<TCarCoordinates> gps;
    TBulkSubStructures bss;
    double startFUEL = 0;  // fuel level at the start of the history
};

// A driver's key as the account's driver list gives it.
struct TDriverItem {
    int id = 0;  // the driver's database id
    QString name;
    QString remote;  // key code
    TDateTime startDT = 0, endDT = 0;  // validity period of the key
};
using TDriversRemoteList = std::vector<TDriverItem>;

// One fuel source's series while it is smoothed: an entry per event of bss.
struct TOnlyFuelCarEvent {
    double r_fuel = 0;          // smoothed level
    double r_fuel_org = 0;      // reading after temperature correction and speed factors
    double r_fuel_smallAv = 0;  // fast average
};
using TOnlyFuelCarEventArray = std::vector<TOnlyFuelCarEvent>;
