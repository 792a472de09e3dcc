#pragma once
// The profile lines of our server's demo fleet, written once for the seed and
// for the tests that read the demo histories as the client does. Every demo
// tracker reports its accumulator and battery with the same factors, the
// engine thresholds, stop speed, object-list columns and limits are the
// fleet's own, and its linear analog fuel sensor reads the tank of
// core/records/DemoHistory.h; the monitoring windows' vehicles add their equipment.
// Every token not written keeps the client's default.

#include "core/records/DeviceRecordBuilder.h"

#include <QString>

// Volts per step of a demo tracker's own battery reading, as the profile
// tells the client.
inline constexpr double kDemoBatteryVoltsPerStep = 0.02;
// The main type of the VT310 trackers.
inline constexpr int kDemoVt310MainType = 100;

// What a demo vehicle carries besides its chambers' thermometers and fuel
// sensor, for the monitoring windows.
enum class TDemoEquipment {
    Plain,
    // A VT310 tracker (main_type 100) with a stored GPRS profile.
    Vt310,
    // Everything the dashboard shows: CAN bus with odometer, engine speed and
    // tank, driver identification, three input lamps on the dashboard; the
    // second tank field names the analog tank, so two tanks show.
    DashboardTwoTanks,
    // The same with the chambers' mean temperature as the second field, so
    // the thermometer shows beside the CAN tank.
    DashboardThermometer,
};

// The chambers' thermometers as a profile names them, by their ids:
// "1A05;Камера 1|3C05;Камера 2", or only the first chamber when the second
// id is 0.
QString DemoThermometers(int thermometer1, int thermometer2 = 0);

// A demo vehicle's profile with its chambers' thermometers (DemoThermometers)
// and its equipment; the vehicle's own tokens (id, uid, phone, model, plate,
// driver, category) are left to the caller.
ProfileLineBuilder DemoProfile(const QString& thermometers, TDemoEquipment equipment = TDemoEquipment::Plain);
