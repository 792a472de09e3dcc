#pragma once
// An object's interpreted history: one entry per accepted event with the
// states the interpretation decided for it, one coordinate entry per position
// of the track (packed lines add positions but no events), and the fuel level
// at the start of the history. The history interpretation fills it, the fuel
// passes and the trip calculation work on it in place.

#include "core/records/CarEvent.h"
#include "platform/LargeBlockAllocator.h"
#include "platform/TDateTime.h"

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <array>
#include <cstdint>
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

// The texts of a history's entry that most histories leave empty, or that
// stay the same from one entry to the next: the driver, carried from the
// last key read, the flow-meter counters, carried from the last flow
// reading, the CAN tank reading, and the town the trip calculation found.
struct THistoryCarriedTexts {
    QString driverREMOTE;
    QString driverDBID;
    QString driverNAME;
    QString d_sensor1_org;
    QString d_sensor2_org;
    QString cb_tank_str;
    QString inCitySTR;  // the town polygon's title

    bool operator==(const THistoryCarriedTexts&) const = default;
};

// Where an entry holds its carried texts: nothing while they are all null,
// otherwise a block that entries with equal texts may share (a history with
// one driver throughout holds one block); a change unshares it. Equal when
// the texts are.
class THistoryCarriedPart {
public:
    const THistoryCarriedTexts& Get() const { return d_ ? *d_ : Empty(); }
    // The texts to change: created when there are none, unshared when shared.
    THistoryCarriedTexts& Edit();
    // Holds `texts`: no block when they are all null, a block of their own otherwise.
    void Take(THistoryCarriedTexts&& texts);
    // Shares `neighbour`'s block when its texts are those of `event`; false otherwise.
    bool ShareIfSameAs(const THistoryCarriedPart* neighbour, const TCarEvent& event);
    // Sets the flow-meter counters, sharing `neighbour`'s block when the
    // texts then equal its texts.
    void SetFlowCounters(const QString& sensor1, const QString& sensor2,
                         const THistoryCarriedPart* neighbour = nullptr);
    // Sets the town, sharing `neighbour`'s block when the texts then equal its texts.
    void SetTown(const QString& town, const THistoryCarriedPart* neighbour = nullptr);
    bool SharesBlockWith(const THistoryCarriedPart& other) const { return d_ && d_ == other.d_; }

    bool operator==(const THistoryCarriedPart& other) const
    {
        return d_ == other.d_ || Get() == other.Get();
    }

private:
    struct Block : QSharedData, THistoryCarriedTexts {};
    static const THistoryCarriedTexts& Empty();
    QSharedDataPointer<Block> d_;
};

// An entry's four raw readings, in hex as the record sends them: a few
// characters each, held in the entry itself while each is at most
// kInlineChars Latin-1 characters, otherwise all four in a block of their
// own. A text reads back as it was set, null or empty alike. Equal when the
// texts are.
class THistoryReadings {
public:
    enum TWhich { AxStatus, Battery, Accumulator, Analog2, kCount };

    THistoryReadings() = default;
    QString Get(TWhich which) const;
    void Set(TWhich which, const QString& text);

    bool operator==(const THistoryReadings& other) const;

private:
    static constexpr int kInlineChars = 4;
    static constexpr std::uint8_t kNullSize = 0xFF;  // the size held for a null text
    struct Block : QSharedData {
        std::array<QString, kCount> texts;
    };
    void MoveToBlock();

    std::array<char, kCount * kInlineChars> chars_{};
    std::array<std::uint8_t, kCount> sizes_{kNullSize, kNullSize, kNullSize, kNullSize};
    QSharedDataPointer<Block> block_;  // all four, once one does not fit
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
    THistoryGpsTexts gps;
    // Raw readings as the record sends them, in hex; set them through readings.Set().
    THistoryReadings readings;
    QString ax_status() const { return readings.Get(THistoryReadings::AxStatus); }  // input byte
    QString vbat() const { return readings.Get(THistoryReadings::Battery); }
    QString vacc() const { return readings.Get(THistoryReadings::Accumulator); }
    // Second analog input (temperature or a fuel sensor).
    QString temp() const { return readings.Get(THistoryReadings::Analog2); }
    // Change them through carried.Edit(), SetFlowCounters() or SetTown().
    THistoryCarriedPart carried;
    const QString& driverREMOTE() const { return carried.Get().driverREMOTE; }
    const QString& driverDBID() const { return carried.Get().driverDBID; }
    const QString& driverNAME() const { return carried.Get().driverNAME; }
    const QString& d_sensor1_org() const { return carried.Get().d_sensor1_org; }
    const QString& d_sensor2_org() const { return carried.Get().d_sensor2_org; }
    const QString& cb_tank_str() const { return carried.Get().cb_tank_str; }
    const QString& inCitySTR() const { return carried.Get().inCitySTR; }

    THistoryEvent() = default;
    // The record's numbers and the texts a history keeps of it; the carried
    // texts share `neighbour`'s block when they equal its texts.
    THistoryEvent(const TCarEvent& event, const THistoryEvent* neighbour = nullptr);
    THistoryEvent(TCarEvent&& event, const THistoryEvent* neighbour = nullptr);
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
