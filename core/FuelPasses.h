#pragma once
// Fuel level smoothing over an interpreted history: the analog fuel level
// (and the second analog input when it is a fuel sensor) through a slow and a
// fast running average seeded by the start fuel, the flow meter's counters
// into litres, flows and temperature corrections, and the CAN bus tank level
// with the odometer and engine hours it carries. Works in place on bss.

#include "core/BulkEvents.h"
#include "core/UserInfo.h"

void FuelPasses(TBulkEventsStructure& bulk, const TUserInfo& profile);
