#pragma once
// Decoders of the extension records: a record whose reason byte has bit 5 set
// carries, in parts rp_PayloadFirst to rp_PayloadLast (10 to 17), the payload
// of the extension its type byte names (driver key, flow meter, thermometers,
// CAN bus, on-board diagnostics). Payload bytes travel inverted: byte = 255 -
// the part read as hex, and a payload byte is numbered by its part.

#include "core/records/CarEvent.h"
#include "core/records/RecordParts.h"
#include "core/records/UserInfo.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// Fixed plausibility limits of the decoded values.
constexpr double kCanFuelTotalMin = 50;          // litres
constexpr double kEngineHoursMin = 10;           // hours
constexpr double kOdometerMin = 50;              // km
constexpr double kPreviousOdometerMin = 100;     // km
constexpr double kOdometerWrap = 1000000;        // km
constexpr int kCanTemperatureMin = -20;          // degrees C
constexpr int kCanTemperatureMax = 130;

// Extension types whose payload parts are refilled from the previous event
// after decoding, so inputs and voltages continue across them.
bool IsRefillType(int type);

// Decodes the payload of extension type `type` into `event`, adding its
// reasons to `reasons`. `parts` are the record's parts (missing ones empty);
// the driver record makes its extension header and flags parts views of
// `previous`'s texts. `flags` is the record's extension flag byte. Returns
// false when the record must be rejected, and for types without a decoder.
bool DecodeExtensionRecord(int type, TRecordPartViews& parts, TCarEvent& event,
                           const TCarEvent& previous, TSetLogreason& reasons,
                           const TUserInfo& profile, int& flags);
// The same over a list of parts (missing ones read as empty); the driver
// record fills the list up to rp_Count and rewrites its extension header and
// flags parts.
bool DecodeExtensionRecord(int type, QStringList& parts, TCarEvent& event,
                           const TCarEvent& previous, TSetLogreason& reasons,
                           const TUserInfo& profile, int& flags);

// A CAN temperature from its hex text into slot 1 or 2 (any other slot counts
// as 2): "FF" and "00" are no reading and keep the previous value. False only
// when there was no reading and the temperature is 0.
bool CanTemperature(int slot, TCarEvent& event, const TCarEvent& previous, const QString& text,
                    const TUserInfo& profile);

// The thermometer slot (1 to 4) whose id list holds `id`; -1 when none does.
int ThermometerSlot(const TUserInfo& profile, QStringView id);
