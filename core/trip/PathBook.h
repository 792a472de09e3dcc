#pragma once
// The path book: a history cut into rows, one per engine run and day part,
// each summing distance, times, fuel by every source, speeds and
// temperatures. The trip calculator (core/trip/Precalculate.h) keeps the running
// row in its fields whose names begin with "_" and writes the rows through
// its OnPBEvent (core/trip/PrecalculatePathBook.cpp); this unit holds the
// row and tracker records, the step's arguments and the working-hours test.

#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QString>

// TPBEvents::generated: why a row ends.
constexpr int kRowOpening = 0;
constexpr int kRowEngineStart = 1;
constexpr int kRowEngineStop = 2;
constexpr int kRowHistoryEnd = 3;
constexpr int kRowNewDay = 4;
constexpr int kRowEndDay = 5;

// A level tracker: the peak, the lowest level before the last rise and the
// lowest after it, with their times.
struct TFuelRecItem {
    double fuelMaxValue = 0;
    double fuelMinBeforeValue = 0;
    double fuelMinAfterValue = 0;
    TDateTime fuelMaxValue_DT = 0;
    TDateTime fuelMinBeforeValue_DT = 0;
    TDateTime fuelMinAfterValue_DT = 0;

    // All three values at `level`, all three times at `time`.
    void Restart(double level, TDateTime time);
    // One record: a new peak first moves a lower "after" low to "before";
    // then a lower level becomes the "after" low.
    void Track(double level, TDateTime time);
};

// The CAN-bus tank tracker with the row's starting counter values.
struct TCANBUSItem {
    double tankMinBeforeValue = 0;
    double tankMaxValue = 0;
    double tankMinAfterValue = 0;
    double fuelStartValue = 0;    // fuel counter at the row start, litres
    double pathKmStartValue = 0;  // odometer at the row start, km
    double engTime = 0;           // engine hours counter at the row start
    double tank_liters = 0;       // tank litres at the row start
    TDateTime tankMinBeforeValue_DT = 0;
    TDateTime tankMinAfterValue_DT = 0;
    TDateTime tankMaxValue_DT = 0;

    void Restart(double level, TDateTime time);
    void Track(double level, TDateTime time);
};

// One path-book row.
struct TPBEvents {
    int index = 0;      // event index at which the row ends
    int generated = 0;  // kRow...
    int valid_count = 0, invalid_count = 0;
    int driving_time = 0;  // seconds; only for rows ending with an engine stop or a day's end
    int total_time = 0;    // seconds since the previous row
    int engine_time = 0;
    int arm_time = 0;  // never negative
    int arm_counter = 0, disarm_counter = 0;
    int dig2_time = 0, dig2_on_counter = 0, dig2_off_counter = 0;
    int tamper_time = 0, tamper_on_counter = 0, tamper_off_counter = 0;
    int temperature_1_max = 0, temperature_1_min = 0;
    int temperature_2_max = 0, temperature_2_min = 0;
    int temperature_3_max = 0, temperature_3_min = 0;
    int temperature_4_max = 0, temperature_4_min = 0;
    int inplace_time = 0;  // seconds standing with the engine on
    double path_km = 0;    // corrected GPS km; 0 when at most 0.01 in magnitude
    double path_wrong = 0;  // corrected km including dropped jumps
    double path_gradsko = 0, path_izwangradsko = 0;
    double path_arm = 0, path_arm_wrong = 0, path_tamper = 0;
    double fuel = 0;  // level at the row end
    double fuel_in = 0, fuel_out = 0, inplace_fuel_out = 0;
    double fuel100km = 0;  // per 100 km, or per engine hour
    double speed_max = 0, speed_min = 0, speed_ave = 0, speed_max_in_city = 0;
    double temperature_min = 0, temperature_max = 0;
    double fuel_out_calc_total = 0, fuel_out_calc_engine = 0, fuel_out_calc_distance = 0;
    double debit_fuel_out = 0, debit_fuel_in = 0, debit_correct_fuel_out = 0,
           debit_correct_fuel_in = 0, inplace_debit_fuel_out = 0;
    double pb_d_fuel_IN_Correct = 0, pb_d_fuel_OUT_Correct = 0;
    double inplace_fuel = 0;
    double cb_fuel_in_tank = 0, cb_fuel_out_fuel = 0, cb_fuel_out_tank = 0,
           cb_inplace_fuel_out_fuel = 0, cb_inplace_fuel_out_tank = 0;
    double cb_eng_time = 0, cb_tank_liters = 0, cb_kilometer = 0, cb_totaltime = 0,
           cb_total_fuel = 0, cb_path_km = 0;
    double cb_temperat_1_min = 0, cb_temperat_1_max = 0, cb_temperat_2_min = 0,
           cb_temperat_2_max = 0;
    double an2_fuel_in = 0, an2_fuel_out = 0, an2_inplace_fuel_out = 0;
    double an3_fuel_in = 0, an3_fuel_out = 0, an3_inplace_fuel_out = 0;
    TDateTime start_dt = 0, added = 0;
    QString driverRemote, driverName, place;  // place stays empty
    bool working_time = false;
};

// What the pass hands to one path-book step: its running totals (km
// uncorrected, seconds), the trackers and the flow-meter sums of the row.
struct TPathBookArgs {
    double fDistance = 0, fDistanceWr = 0;
    double fArmDistance = 0, fArmDistanceWr = 0, fTamperDistance = 0;
    int engineSec = 0, armSec = 0, dig2Sec = 0, tamperSec = 0, drivingSec = 0;
    TFuelRecItem fuel;  // the main fuel tracker
    double debitFuelOut = 0;  // in and out: the first row sets it to 0
    double debit_FuelOut_InPlace = 0, debitFuelIN = 0;
    double pb_d_fuel_IN_Correct = 0, pb_d_fuel_OUT_Correct = 0;
    double debit_correct_FuelIn = 0, debit_correct_FuelOut = 0;
    TCANBUSItem cb;
    TFuelRecItem an2, an3;
    bool isValid = true;
    bool first = false;
    bool last = false;
    bool newDay = false;  // out: the row ended because a new day began
};

// Whether `added` falls into the working hours of its weekday (Monday first
// in `wa`), both ends included. A window that crosses midnight matches nothing.
bool IsWorkingTime(TDateTime added, const TWorkingDayArray& wa);
