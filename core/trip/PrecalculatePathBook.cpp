// The trip calculator's path-book step (declared with TPrecalculate in
// core/trip/Precalculate.h): the running row in its "_" fields and the rows
// it writes through OnPBEvent, over the records of core/trip/PathBook.h.
#include "core/trip/PathBook.h"
#include "core/trip/Precalculate.h"
#include "core/trip/PrecalculatePass.h"
#include "platform/Numbers.h"

#include <cmath>

namespace {

// Starting extremes lie outside any real reading, so the first value of a row replaces them;
// speeds still at their start are written as 0 when the row is built.
constexpr double kSpeedMinStart = 10000;
constexpr double kSpeedMaxStart = -10000;
constexpr double kTemperatureMinStart = 100000;
constexpr double kTemperatureMaxStart = -100000;
// A row shorter than this (km, corrected) counts as no movement.
constexpr double kRowPathEpsilonKm = 0.01;
// Outside the step's own time the engine counts as running for standing time
// when the records are closer than this (seconds).
constexpr std::int64_t kInPlaceGapSec = 300;
// Standing by engine speed: below this the vehicle does not move (km/h).
constexpr double kInPlaceNoSpeed = 0.1;
// A CAN odometer that falls by more than this has wrapped at kOdometerWrapKm.
constexpr double kOdometerWrapDrop = 800000;
// Example of the wrap: a start of 999,990 km and a current reading of 20 give 20 - 999,990, a drop
// past kOdometerWrapDrop, so the row counts 1,000,000 - 999,990 + 20 = 30 km.
constexpr double kOdometerWrapKm = 1000000;
// Fuel out below this is replaced by the norm's total when the profile asks for a default.
constexpr double kDefaultFuelThreshold = 0.5;

// Whether two times fall on different days of the month; times of one date
// are not decoded.
bool DayOfMonthDiffers(TDateTime a, TDateTime b)
{
    // The cheap whole-day comparison runs first, so times of one date never reach DecodeDateTime;
    // two dates a month apart with the same day number count as the same day.
    return std::trunc(a) != std::trunc(b) && DecodeDateTime(a).day != DecodeDateTime(b).day;
}

// In and out of a level tracker as the main fuel sensor counts them.
void LevelInOut(const TFuelRecItem& f, double minIn, double& in, double& out)
{
    // Out is rounded to tenths and in to whole units, and an in below minIn is dropped. Example:
    // max 50, min after 47.26 and min before 20.6 give out = RoundHalfEven(27.4) / 10 = 2.7 and in
    // = RoundHalfEven(29.4) = 29, kept when minIn is 5.
    out = RoundHalfEven((f.fuelMaxValue - f.fuelMinAfterValue) * 10) / 10;
    in = RoundHalfEven(f.fuelMaxValue - f.fuelMinBeforeValue);
    if (in < minIn)
        in = 0;
}

int RoundedInt(double v)
{
    return RoundToInt(v);
}

}  // namespace

void TPrecalculate::SetDistanceFactors(const TUserInfo& ui)
{
    // Profile percentages become fractions: a constant of 3 gives k_ 0.03, which the row turns
    // into the factor 1.03 on every distance.
    k_ = ui._path_km_constant / 100;
    w_ = ui._path_wrong_km_constant / 100;
}

// Called on the first call of a pass and after every written row, so the extremes cover one row
// only. Thermometers past the profile's count, and the CAN temperatures without a CAN bus, keep
// whatever they held.
void TPrecalculate::ResetRowExtremes(const TUserInfo& ui)
{
    _speed_min = kSpeedMinStart;
    _speed_max = _speed_max_in_city = kSpeedMaxStart;
    _speed_ave = 0;
    _temperature_min = kTemperatureMinStart;
    _temperature_max = kTemperatureMaxStart;
    const int thermometers = ui.termoSensorsCount;
    double* maxes[kTermoSensorsMax] = {&_temperature_1_max, &_temperature_2_max,
                                       &_temperature_3_max, &_temperature_4_max};
    double* mins[kTermoSensorsMax] = {&_temperature_1_min, &_temperature_2_min,
                                      &_temperature_3_min, &_temperature_4_min};
    for (int i = 0; i < thermometers && i < kTermoSensorsMax; ++i) {
        *maxes[i] = kTemperatureMaxStart;
        *mins[i] = kTemperatureMinStart;
    }
    if (ui.HAS_CANBUS) {
        _cb_temperat_1_min = _cb_temperat_2_min = kTemperatureMinStart;
        _cb_temperat_1_max = _cb_temperat_2_max = kTemperatureMaxStart;
    }
}

// Runs once per event in order; a row is written only at events where the step reports a row end,
// using the reason set the step filled in.
bool TPrecalculate::ParseForPathBook(const TBulkEventsStructure& bulk, TUserInfo& ui, int index,
                                     TPathBookArgs& a)
{
    TSetLogreason reasons;
    if (!PathBookStep(bulk, ui, index, a, reasons))
        return false;
    PathBookRow(bulk, ui, index, a, reasons);
    return true;
}

bool TPrecalculate::PathBookStep(const TBulkEventsStructure& bulk, const TUserInfo& ui, int index,
                                 TPathBookArgs& a, TSetLogreason& reasons)
{
    const int count = static_cast<int>(bulk.bss.size());
    // An index out of range writes nothing; at index 0 the previous event is the event itself, so
    // the gap in seconds is 0.
    if (index < 0 || index >= count)
        return false;
    const TBulkSubStructure& cur = bulk.bss[static_cast<std::size_t>(index)];
    const TBulkSubStructure& prev = bulk.bss[static_cast<std::size_t>(index > 0 ? index - 1 : 0)];
    // Reasons added here decide the row kind only; the history keeps its own.
    reasons = cur.CarEvents.generated_by;
    const THistoryEvent& e = cur.CarEvents;
    const THistoryEvent& ep = prev.CarEvents;

    // Whether the engine runs through this event, and the valid count.
    const bool runs = index == 0 ? cur.EngineStatus : (prev.EngineStatus && cur.EngineStatus);
    // newDay is cleared on each call and set only when this event starts a new day.
    a.newDay = false;
    if (a.isValid)
        ++_validCNT;
    else
        ++_invalidCNT;

    // Where a row ends: the first call, an engine change, the end of a day, a new day, the last call.
    bool rowEnds = false;
    // The checks run in this order, so an engine start or stop on a day change makes an engine row
    // without the day reasons. The first call snapshots the running seconds counters, clears every
    // sum and ends a row at once, which becomes the opening row with zero deltas.
    if (a.first) {
        _engineSec = a.engineSec;
        _armSec = a.armSec;
        _dig2Sec = a.dig2Sec;
        _tamperSec = a.tamperSec;
        ResetRowExtremes(ui);
        _validCNT = _invalidCNT = 0;
        _lastDistance = _lastDistanceWrong = 0;
        _fuelOut = _fuelIN = 0;
        _sumFuelOutDebitomer = _sumFuelOut = _sumFuelIn = _sumFuelOutDistance =
            _sumFuelOutEngine = 0;
        _inplaceSec = 0;
        _armCounter = _disarmCounter = _dig2OnCounter = _dig2OffCounter = _tamperOnCounter =
            _tamperOffCounter = 0;
        _inplaceEventsCount = _allEventsCount = 0;
        _drivingSec = 0;
        _pb_startDT = _pb_lastAddedDT = e.addedDT;
        a.debitFuelOut = 0;
        rowEnds = true;
    } else if (a.last) {
        rowEnds = true;
    } else if (reasons.Has(evr_stat_MyEngineStart) || reasons.Has(evr_stat_MyEngineStop)) {
        rowEnds = true;
    } else if (index + 1 < count &&
               DayOfMonthDiffers(e.addedDT,
                                 bulk.bss[static_cast<std::size_t>(index + 1)].CarEvents.addedDT)) {
        // At the last event of the history there is no next day to end.
        reasons.Include(evr_EndDay);
        // Added when the next event falls on another day, so this event closes the current day.
        rowEnds = true;
    } else if (DayOfMonthDiffers(e.addedDT, ep.addedDT)) {
        reasons.Include(evr_NewDay);
        a.newDay = true;
        rowEnds = true;
    }

    // Seconds since the event before.
    const std::int64_t s = SecondsBetween(ep.addedDT, e.addedDT);

    // The row's speeds and temperatures.
    if (e.r_speed > 0 && e.r_speed < _speed_min)
        _speed_min = e.r_speed;
    // Temperatures come from timer events only, and a reading counts only when it equals the one
    // before (the first event excepted), so a value that differs from its predecessor is left out
    // of the extremes.
    if (reasons.Has(evr_Timer)) {
        if (index == 0 || e.r_temp == ep.r_temp) {
            if (e.r_temp > _temperature_max)
                _temperature_max = e.r_temp;
            if (e.r_temp < _temperature_min)
                _temperature_min = e.r_temp;
        }
        if (ui.HAS_CANBUS) {
            _cb_temperat_1_max = std::max(_cb_temperat_1_max, double(e.cb_tmpr_1));
            _cb_temperat_1_min = std::min(_cb_temperat_1_min, double(e.cb_tmpr_1));
            _cb_temperat_2_max = std::max(_cb_temperat_2_max, double(e.cb_tmpr_2));
            _cb_temperat_2_min = std::min(_cb_temperat_2_min, double(e.cb_tmpr_2));
        }
    }
    double* maxes[kTermoSensorsMax] = {&_temperature_1_max, &_temperature_2_max,
                                       &_temperature_3_max, &_temperature_4_max};
    double* mins[kTermoSensorsMax] = {&_temperature_1_min, &_temperature_2_min,
                                      &_temperature_3_min, &_temperature_4_min};
    // Each profile thermometer widens its row range on every event, timer or not.
    for (int i = 0; i < ui.termoSensorsCount && i < kTermoSensorsMax; ++i) {
        const double v = e.termometer[static_cast<std::size_t>(i)];
        *maxes[i] = std::max(*maxes[i], v);
        *mins[i] = std::min(*mins[i], v);
    }

    // Standing time, by speed or by engine as the profile says.
    if (cur.EngineStatus) {
        if (precalc::TextIs(ui.calc_inplace, QLatin1String("speed"))) {
            // Speed mode counts the gap when the engine ran through it or it is under 300 s, and
            // the speed is below the profile's standing speed or the vehicle has no GPS.
            if ((runs || s < kInPlaceGapSec) && (e.r_speed < ui.inPlaceSpeed || !ui.HAS_GPS))
                precalc::AddSeconds(_inplaceSec, s);
        } else if (precalc::TextIs(ui.calc_inplace, QLatin1String("oboroti"))) {
            // Engine-speed mode counts the gap under the same time rule when cb_oboroti_calc is at
            // most the profile's inplace_oboroti and the speed is under 0.1 km/h.
            if ((runs || s < kInPlaceGapSec) && ui.inplace_oboroti >= e.cb_oboroti_calc
                && e.r_speed < kInPlaceNoSpeed)
                precalc::AddSeconds(_inplaceSec, s);
        } else {
            // Any other calc_inplace value keeps standing time at zero for events with the engine
            // on.
            _inplaceSec = 0;
        }
    }
    // Fuel used by a sensor that reports its rate (fuel kind 2).
    if (ui._fuel_type == 2 && !a.first)
        _fuelOut += static_cast<double>(s) * e.r_fuel_org / 3600;
    // Events counted standing and in all, for the standing share.
    if (ui.inPlaceSpeed >= e.r_speed)
        ++_inplaceEventsCount;
    // These counts feed the standing share q when the row is written.
    ++_allEventsCount;

    return rowEnds;
}

// Builds the row that ends at this event from the running "_" fields, adds it to the pass totals,
// hands it to OnPBEvent and resets those fields for the next row. The reasons come by value from
// the step, which has already added the day reasons.
void TPrecalculate::PathBookRow(const TBulkEventsStructure& bulk, TUserInfo& ui, int index,
                                TPathBookArgs& a, TSetLogreason reasons)
{
    const THistoryEvent& e = bulk.bss[static_cast<std::size_t>(index)].CarEvents;

    // Writing the row. A profile without the standing factor stores 1, which
    // the standing share divides by.
    if (ui.fuel_in_place_factor == 0)
        ui.fuel_in_place_factor = 1;

    TPBEvents row;
    const double kf = 1 + k_;
    double out = 0, in = 0, an2In = 0, an2Out = 0, an3In = 0, an3Out = 0;
    double dRow = 0, dWr = 0;
    int totalTime = 0, engineDelta = 0, armDelta = 0, dig2Delta = 0, tamperDelta = 0,
        drivingDelta = 0;
    // The opening kind stays only on the first call, where every delta, fuel and distance below
    // stays zero.
    int generated = kRowOpening;
    if (!a.first) {
        // Fuel in and out by the profile's fuel kind.
        switch (ui._fuel_type) {
        // Fuel kind 1 reads a level tracker; kind 2 takes the fuel the step summed from the rate
        // sensor; other kinds leave fuel at zero.
        case 1:
            LevelInOut(a.fuel, ui._fuel_calc_min_in, in, out);
            break;
        case 2:
            out = _fuelOut;
            in = 0;
            break;
        default:
            break;
        }
        if (ui.analog2_type == 1)
            LevelInOut(a.an2, ui._fuel_calc_min_in, an2In, an2Out);
        if (ui.connected_tanks)
            LevelInOut(a.an3, ui._fuel_calc_min_in, an3In, an3Out);
        if (reasons.Has(evr_stat_MyEngineStart))
            out = 0;
        // Distance since the last row times 1 + k_: 10 km at k_ 0.03 gives 10.3 km. The
        // wrong-distance path then adds w_ times its gap from the right one: corrected values 11
        // and 10.3 with w_ 0.5 give 11 + 0.35 = 11.35.
        dRow = (a.fDistance - _lastDistance) * kf;
        dWr = (a.fDistanceWr - _lastDistanceWrong) * kf;
        dWr += std::fabs(dWr - dRow) * w_;
        // Total time runs from the last written row's event, not from the row's start time.
        totalTime = precalc::SecondsField(SecondsBetween(_pb_lastAddedDT, e.addedDT));
        // Each delta is the growth of a running seconds counter since the last row; the snapshots
        // that follow make the next row start from here.
        engineDelta = precalc::SecondsField(std::int64_t{a.engineSec} - _engineSec);
        armDelta = precalc::SecondsField(std::int64_t{a.armSec} - _armSec);
        dig2Delta = precalc::SecondsField(std::int64_t{a.dig2Sec} - _dig2Sec);
        tamperDelta = precalc::SecondsField(std::int64_t{a.tamperSec} - _tamperSec);
        drivingDelta = precalc::SecondsField(std::int64_t{a.drivingSec} - _drivingSec);
        _engineSec = a.engineSec;
        _armSec = a.armSec;
        _dig2Sec = a.dig2Sec;
        _tamperSec = a.tamperSec;
        _drivingSec = a.drivingSec;
        // Kinds by priority: new day, end of day, engine stop, engine start, end of history.
        if (reasons.Has(evr_NewDay))
            generated = kRowNewDay;
        else if (reasons.Has(evr_EndDay))
            generated = kRowEndDay;
        else if (reasons.Has(evr_stat_MyEngineStop))
            generated = kRowEngineStop;
        else if (reasons.Has(evr_stat_MyEngineStart))
            generated = kRowEngineStart;
        else if (a.last)
            generated = kRowHistoryEnd;
    }

    // Speeds never raised read 0.
    if (_speed_max == kSpeedMaxStart)
        _speed_max = 0;
    if (_speed_max_in_city == kSpeedMaxStart)
        _speed_max_in_city = 0;
    if (_speed_min == kSpeedMinStart)
        _speed_min = 0;

    // The row's identity, distances and times.
    row.index = index;
    row.generated = generated;
    // Movement of 0.01 km or less is stored as 0; the wrong-distance path is stored unfiltered.
    row.path_km = std::fabs(dRow) > kRowPathEpsilonKm ? dRow : 0;
    row.path_wrong = dWr;
    row.valid_count = _validCNT;
    row.invalid_count = _invalidCNT;
    row.fuel = e.r_fuel;
    row.fuel_in = in;
    row.fuel_out = out;
    row.speed_max = RoundHalfEven(_speed_max);
    row.speed_max_in_city = RoundHalfEven(_speed_max_in_city);
    row.speed_min = RoundHalfEven(_speed_min);
    // The average is the midpoint of the extremes, not a mean over events: max 80 and min 20 give
    // 50.
    row.speed_ave = RoundHalfEven((_speed_max + _speed_min) / 2);
    row.temperature_max = _temperature_max;
    row.temperature_min = _temperature_min;
    row.total_time = totalTime;
    row.engine_time = engineDelta;
    // Driving time goes only into engine-stop and end-of-day rows, and only when positive.
    row.driving_time = (drivingDelta > 0 && (generated == kRowEngineStop || generated == kRowEndDay))
                           ? drivingDelta
                           : 0;
    row.arm_time = armDelta > 0 ? armDelta : 0;
    row.inplace_time = _inplaceSec;
    row.added = e.addedDT;
    row.start_dt = _pb_startDT;
    row.driverRemote = e.driverREMOTE();
    row.driverName = e.driverNAME();
    // Event counters are pass-wide totals; a row stores their growth since the snapshot taken
    // after the last row.
    row.arm_counter = armCounter - _armCounter;
    row.disarm_counter = disarmCounter - _disarmCounter;
    row.dig2_on_counter = dig2OnCounter - _dig2OnCounter;
    row.dig2_off_counter = dig2OffCounter - _dig2OffCounter;
    row.tamper_on_counter = tamperOnCounter - _tamperOnCounter;
    row.tamper_off_counter = tamperOffCounter - _tamperOffCounter;
    row.path_arm = a.fArmDistance * kf;
    row.path_arm_wrong = a.fArmDistanceWr * kf;
    row.path_tamper = a.fTamperDistance * kf;
    row.debit_fuel_out = a.debitFuelOut;
    row.debit_fuel_in = a.debitFuelIN;
    row.debit_correct_fuel_out = a.debit_correct_FuelOut;
    row.debit_correct_fuel_in = a.debit_correct_FuelIn;
    row.dig2_time = dig2Delta;
    row.tamper_time = tamperDelta;
    row.cb_kilometer = e.cb_kmmeter;
    row.cb_path_km = e.cb_kmmeter - a.cb.pathKmStartValue;
    if (row.cb_path_km < 0 && std::fabs(row.cb_path_km) > kOdometerWrapDrop)
        row.cb_path_km = kOdometerWrapKm - a.cb.pathKmStartValue + e.cb_kmmeter;

    // Fuel by the norms.
    if (ui.calc_inplace == QLatin1String("speed")) {
        // In speed mode the norm is the two distance fields times their rates, per 100 km.
        row.fuel_out_calc_distance = (_path_izwangradsko * ui._fuel_cons_izwangrada
                                      + _path_gradsko * ui._fuel_cons_gradsko)
                                     / 100;
    } else {
        // Otherwise engine seconds, from the CAN total time or the engine delta as engine_field
        // says, less standing seconds, are charged at _fuel_cons_bure per hour.
        const double t = ui.engine_field == QLatin1String("can") ? e.cb_total_time - a.cb.engTime
                                                                  : double(engineDelta);
        row.fuel_out_calc_distance = (t - _inplaceSec) * ui._fuel_cons_bure / 3600;
    }
    row.path_gradsko = _path_gradsko * kf;
    row.path_izwangradsko = _path_izwangradsko * kf;
    // Standing seconds are charged at _fuel_cons_dwigatel per hour: 1800 s at 2 per hour gives 1.
    row.fuel_out_calc_engine = _inplaceSec * ui._fuel_cons_dwigatel / 3600;
    row.fuel_out_calc_total = row.fuel_out_calc_engine + row.fuel_out_calc_distance;

    // The flow meter's fuel.
    row.pb_d_fuel_IN_Correct = a.pb_d_fuel_IN_Correct;
    row.pb_d_fuel_OUT_Correct = a.pb_d_fuel_OUT_Correct;
    row.inplace_fuel = a.debit_FuelOut_InPlace;
    _sumFuelOutDebitomer += a.debitFuelOut;
    // The next row's total time is measured from here.
    _pb_lastAddedDT = e.addedDT;

    // The CAN-bus tank, counter and odometer.
    row.cb_fuel_in_tank = a.cb.tankMaxValue - a.cb.tankMinBeforeValue;
    // A CAN tank rise below the profile's minimum refill counts as none, as for the level tracker.
    if (row.cb_fuel_in_tank < ui._fuel_calc_min_in)
        row.cb_fuel_in_tank = 0;
    row.cb_fuel_out_tank = a.cb.tankMaxValue - a.cb.tankMinAfterValue;
    // The cb_ totals grow over the whole pass and are not reset per row.
    cb_Total_tank_fuel_in += row.cb_fuel_in_tank;
    cb_Total_tank_fuel_out += row.cb_fuel_out_tank;
    row.cb_fuel_out_fuel = e.cb_fuel - a.cb.fuelStartValue;
    if (row.cb_fuel_out_fuel < 0)
        row.cb_fuel_out_fuel = 1;  // a reset counter reads as one litre in stored reports
    row.cb_totaltime = e.cb_total_time;
    row.cb_eng_time = e.cb_total_time - a.cb.engTime;
    row.cb_tank_liters = a.cb.tank_liters;
    row.cb_total_fuel = e.cb_fuel;
    row.cb_temperat_1_min = _cb_temperat_1_min;
    row.cb_temperat_1_max = _cb_temperat_1_max;
    row.cb_temperat_2_min = _cb_temperat_2_min;
    row.cb_temperat_2_max = _cb_temperat_2_max;
    row.temperature_1_max = RoundedInt(_temperature_1_max);
    row.temperature_1_min = RoundedInt(_temperature_1_min);
    row.temperature_2_max = RoundedInt(_temperature_2_max);
    row.temperature_2_min = RoundedInt(_temperature_2_min);
    row.temperature_3_max = RoundedInt(_temperature_3_max);
    row.temperature_3_min = RoundedInt(_temperature_3_min);
    row.temperature_4_max = RoundedInt(_temperature_4_max);
    row.temperature_4_min = RoundedInt(_temperature_4_min);
    row.an2_fuel_in = an2In;
    row.an2_fuel_out = an2Out;
    row.an3_fuel_in = an3In;
    row.an3_fuel_out = an3Out;
    cb_DistSum += row.cb_path_km;
    cb_engMinutes += row.cb_eng_time;

    // The norm in place of a fuel reading too small to count.
    if (ui.add_default_if_no_movement && row.fuel_out_calc_total > 0) {
        // This swap comes before consumption and standing share, so both use the norm value; out
        // and the CAN tank figure are replaced separately.
        if (out < kDefaultFuelThreshold) {
            out = row.fuel_out_calc_total;
            row.fuel_out = out;
        }
        if (row.cb_fuel_out_tank < kDefaultFuelThreshold)
            row.cb_fuel_out_tank = row.fuel_out_calc_total;
    }

    // Consumption per 100 km or per hour.
    row.fuel100km = 0;
    // Path mode: 5 litres over 50 km give 10 per 100 km; time mode: 5 litres over 1800 s give 10
    // per hour. A zero divisor leaves 0.
    if (ui.srrazh_field == QLatin1String("path")) {
        const double p = ui.path_field == QLatin1String("can") ? row.cb_path_km : dRow;
        if (p != 0)
            row.fuel100km = out / p * 100;
    } else {
        const double t = ui.engine_field == QLatin1String("can") ? row.cb_eng_time
                                                                  : double(engineDelta);
        if (t != 0)
            row.fuel100km = out / t * 3600;
    }

    // The standing share of the fuel.
    double q = 1;
    // Standing events are divided by the profile's factor before taking their share: 10 events
    // with 6 standing and factor 2 give 3 / (4 + 3) = 3/7. With no events the share stays 1.
    if (_allEventsCount != 0) {
        const double standing = _inplaceEventsCount / ui.fuel_in_place_factor;
        const double moving = _allEventsCount - _inplaceEventsCount;
        q = (moving + standing) != 0 ? standing / (moving + standing) : 0;
    }
    row.inplace_fuel_out = out * q;
    row.cb_inplace_fuel_out_fuel = row.cb_fuel_out_fuel * q;
    row.cb_inplace_fuel_out_tank = row.cb_fuel_out_tank * q;
    row.an2_inplace_fuel_out = an2Out * q;
    row.an3_inplace_fuel_out = an3Out * q;
    row.inplace_debit_fuel_out = a.debit_FuelOut_InPlace;

    // Working hours.
    row.working_time = IsWorkingTime(e.addedDT, ui.workingTime);

    // The totals of the pass.
    fuelSensor.f_out_inplace += row.inplace_fuel_out;
    // Pass totals keep adding across rows; this method never clears them.
    fuelCompSensor.f_out_inplace += row.cb_inplace_fuel_out_fuel;
    fuelComp.f_out_inplace += row.cb_inplace_fuel_out_tank;
    fuelDebit.f_out_inplace += a.debit_FuelOut_InPlace;
    fuelCalcAn2.f_out_inplace += row.an2_inplace_fuel_out;
    fuelCalcAn2.f_out += an2Out;
    fuelCalcAn2.f_in += an2In;
    fuelCalcAn3.f_out_inplace += row.an3_inplace_fuel_out;
    fuelCalcAn3.f_out += an3Out;
    fuelCalcAn3.f_in += an3In;

    // The row goes out.
    if (OnPBEvent)
        OnPBEvent(index, row);

    // A new row starts.
    precalc::AddSeconds(InPlaceSec, _inplaceSec);
    // Reset for the next row; the distance and counter baselines move to this event so the next
    // row's deltas start here.
    ResetRowExtremes(ui);
    _validCNT = _invalidCNT = 0;
    _fuelOut = 0;
    _inplaceSec = 0;
    _drivingSec = 0;
    _inplaceEventsCount = _allEventsCount = 0;
    _lastDistance = a.fDistance;
    _lastDistanceWrong = a.fDistanceWr;
    // Fuel sums keep growing across rows.
    _sumFuelOut += out;
    _sumFuelIn += in;
    _sumFuelOutDistance += row.fuel_out_calc_distance;
    _sumFuelOutEngine += row.fuel_out_calc_engine;
    _armCounter = armCounter;
    _disarmCounter = disarmCounter;
    _dig2OnCounter = dig2OnCounter;
    _dig2OffCounter = dig2OffCounter;
    _tamperOnCounter = tamperOnCounter;
    _tamperOffCounter = tamperOffCounter;
    // After the last row the start time keeps the last row's start.
    if (!a.last)
        _pb_startDT = e.addedDT;
}

// Writes only engine start and stop rows through OnTahoEvent over the GPS points findBedEnd picks
// in Y1..Y2, and returns an empty string on every path.
QString TPrecalculate::CalcForRegeonOnlyTaho(const TBulkEventsStructure& bulk, const TUserInfo&,
                                             int Y1, int Y2)
{
    constexpr double kMovingSpeed = 3;  // km/h
    if (!OnTahoEvent)
        return {};
    const TPointRange r = findBedEnd(bulk, Y1, Y2);
    if (r.empty())
        return {};
    const auto report = [&](int ce, int generated) {
        TPBEvents row;
        row.index = ce;
        row.generated = generated;
        row.added = bulk.bss[static_cast<std::size_t>(ce)].CarEvents.addedDT;
        OnTahoEvent(ce, row);
    };
    // Maps a GPS point to the index of its history event.
    const auto eventOf = [&](int p) { return bulk.gps[static_cast<std::size_t>(p)].ce_index; };
    const auto& first = bulk.gps[static_cast<std::size_t>(r.first)];
    // The range opens with a row whose kind is the state at its first point.
    bool moving = bulk.bss[static_cast<std::size_t>(first.ce_index)].EngineStatus
                  && first.r_speed > kMovingSpeed;
    report(first.ce_index, moving ? kRowEngineStart : kRowEngineStop);
    for (int p = r.first; p <= r.last; ++p) {
        const int ce = eventOf(p);
        const TBulkSubStructure& ev = bulk.bss[static_cast<std::size_t>(ce)];
        const double speed = bulk.gps[static_cast<std::size_t>(p)].r_speed;
        // A start needs the engine on and more than 3 km/h; a stop needs only the engine off, so
        // slowing with the engine running keeps the moving state.
        if (!moving && ev.EngineStatus && speed > kMovingSpeed) {
            moving = true;
            report(ce, kRowEngineStart);
        } else if (moving && !ev.EngineStatus) {
            moving = false;
            report(ce, kRowEngineStop);
        }
    }
    return {};
}
