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

// The GPS texts a history keeps of an event: the fix's validity and its
// position as sent.
struct THistoryGpsTexts {
    QString valid;      // "A" valid fix, "V" invalid
    QString lat;        // decimal degrees, five decimals
    QString lon;
    QString direction;  // course, as sent

    bool operator==(const THistoryGpsTexts&) const = default;
};

// An event as a history keeps it: every number of its record and the texts
// the passes over a history, the trip calculation and the report read.
// The record's other texts (the rest of its raw parts, the fix's time and
// speed as sent, the reason and type bytes, the fuel inputs, the CAN and
// thermometer parts as sent, the rare texts) are no part of it, so
// thousands of entries hold no memory for them.
struct THistoryEvent : TCarEventNumbers {
    QString tip;  // "gps" full record, "cells" short record with cells, "-NOT VALID-" rejected
    QString added;  // "dd-mm-20yy hh:nn:ss" ("dd-mm-yyyy hh:nn:ss" for packed points)
    QString driverREMOTE;
    QString driverDBID;
    QString driverNAME;
    QString inCitySTR;
    QString d_sensor1_org;
    QString d_sensor2_org;
    THistoryGpsTexts gps;
    // Raw readings as the record sends them, in hex.
    QString ax_status;  // input byte
    QString vbat;       // battery
    QString vacc;       // accumulator
    QString temp;       // second analog input (temperature or a fuel sensor)
    QString cb_tank_str;

    THistoryEvent() = default;
    // The record's numbers and the texts a history keeps of it.
    THistoryEvent(const TCarEvent& event);
    THistoryEvent(TCarEvent&& event);
    // An event record with this event's numbers and texts; the texts a
    // history does not keep are empty.
    TCarEvent ToCarEvent() const;

    bool operator==(const THistoryEvent&) const = default;
};

// The states come before the event, beside its numbers, which the passes
// over a history read with them.
struct TBulkSubStructure {
    bool EngineStatus = false;  // the engine runs, as the interpretation decided
    bool ArmStatus = false;     // digital input 2
    bool Dig1Status = false;    // digital input 1
    bool TamperStat = false;    // digital input 3
    THistoryEvent CarEvents;
};

struct TCarCoordinates {
    int ce_index = 0;     // index into bss of the event the point belongs to
    bool zipped = false;  // the point came from a packed line
    double r_lat = 0, r_lon = 0;  // degrees
    double r_speed = 0;           // km/h
    double r_direction = 0;       // degrees
    double r_path_km = 0;         // filled by the trip calculation
};

// The event entries of a history, filled once in order: three days of
// records are tens of megabytes of fresh memory.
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
