#pragma once
// Fuel level smoothing over an interpreted history: the analog fuel level
// (and the second analog input when it is a fuel sensor) through a slow and a
// fast running average seeded by the start fuel, the flow meter's counters
// into litres, flows and temperature corrections, and the CAN bus tank level
// with the odometer and engine hours it carries. Works in place on bss.

#include "core/history/BulkEvents.h"
#include "core/records/UserInfo.h"

// Runs the passes the profile asks for, in this order: the analog fuel level
// (unless `_fuel_type` is 0 or 2), the second analog input (`analog2_type` 1),
// the flow meter (`HAS_DEBITOMER`) and the CAN tank (`HAS_CANBUS`).
void FuelPasses(TBulkEventsStructure& bulk, const TUserInfo& profile);

// Smooths one fuel source's series, an entry per event of bulk.bss: `r_fuel`
// gets the slow average, `r_fuel_smallAv` the fast one, and `r_fuel_org` the
// reading after the temperature correction and the speed factors. Both
// averages start at `initial` unless bulk.startFUEL is set. `source` 1 reads
// thermometer slot 1 for the temperature correction, 2 slot 2. Events sent as
// packed points are passed over. A negative weight in the profile counts as 0:
// the average then follows the reading.
void SmoothFuelSeries(TOnlyFuelCarEventArray& series, const TBulkEventsStructure& bulk,
                      const TUserInfo& profile, double initial, int source);

// The flow meter's counters: extends the 20-bit counter texts by their wrap
// count, turns them into litres, flows per minute and temperature corrections,
// clears the flows of stretches without flow records and smooths jumps of the
// fuel temperatures.
void FlowMeterPass(TBulkEventsStructure& bulk, const TUserInfo& profile);

// The CAN tank: spreads the first valid tank reading backwards, smooths the
// tank litres, carries the last valid reading's CAN values to the events
// after it and derives odometer and engine hours of every event from the CAN
// odometer references.
void CanTankPass(TBulkEventsStructure& bulk, const TUserInfo& profile);
