/*
 * Walks a window's GPS points for the trip calculator, then derives the totals.
 * TPrecalculatePass::Point tests each position against the invalid-fix, jump and distance-filter
 * rules and adds its distance. It tracks the arm, digital 1 and tamper inputs, the town split and
 * the top speeds, and hands shown points to the listener and the route checker. For a point that
 * is not zipped it goes on to SecondPart, which does the per-event work: speed statistics,
 * temperature problems, level trackers, flow meter and refuels, drivers, charts, engine periods,
 * the day change and one path-book step. Close then ends the open periods and writes the final
 * path-book row. CalcForRegeon resets the results, runs the fuel-drop scans, the points and Close,
 * and computes the totals; CalcForRegeonOnlyTrack repeats only the position tests for the route
 * checker.
 */
#include "core/trip/PrecalculatePass.h"

#include "core/base/Geo.h"
#include "core/history/HistoryInterpretation.h"
#include "core/routes/TrackChecker.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <cstdlib>

using namespace precalc;

// State carried from point to point lives in the pass: lat0/lon0 hold the last kept position, and
// posFlag and speedFlag hold the verdicts of earlier points.
void TPrecalculatePass::Point(int p)
{
    // Non-const because the point's r_path_km is written below.
    TCarCoordinates& pt = bulk.gps[static_cast<std::size_t>(p)];
    const int ce = pt.ce_index;
    // A point naming no event of the history is skipped like any point that fails.
    if (ce < 0 || ce >= static_cast<int>(bulk.bss.size()))
        return;
    TBulkSubStructure& cur = ev(ce);
    // Event 0 is its own previous event, so its time gap to "prev" is 0.
    const TBulkSubStructure& prev = ev(ce > 0 ? ce - 1 : ce);
    THistoryEvent& e = cur.CarEvents;
    const THistoryEvent& ep = prev.CarEvents;
    const bool engine = cur.EngineStatus;

    // 1-3.
    double lat = pt.r_lat, lon = pt.r_lon;
    const double speed = pt.r_speed;
    double d = 0, dWrong = 0;
    bool distValid = false;
    std::int64_t s = 0;
    // posFlag turns true again only when the event time moves on. A later point with the same time
    // as a dropped one stays rejected.
    if (e.addedDT != prevTime)
        posFlag = true;
    if (c.mainViewInvalidGPS) {
        speedFlag = true;
    } else if (speed > ui.max_speed) {
        // Over-speed points alternate, so a run is never rejected whole. With max_speed 200,
        // speeds 50, 300, 300 give true, false, true. The note's text follows the new flag.
        speedFlag = !speedFlag;
        if (c.OnNotesAdd)
            c.OnNotesAdd(speedFlag ? e.added + QStringLiteral(" - скоростта е по-голяма, Коригирано")
                                   : e.added + QStringLiteral(" - Скоростта е по-висока от възможната (")
                                         + IntToStr(Round(speed)) + QLatin1Char(')'));
    } else {
        // One over-speed run must not reject every later point.
        speedFlag = true;
    }

    // The position and its distance; whether the position is good is known as
    // they go: a position kept past the jump test was found good there, a
    // dropped one is (0, 0).
    bool gpsOk = false;
    // Points before the window are not tested for jumps. They only set the starting position and
    // whether the point may be shown.
    if (ce < Y1) {
        // Points before the window only move the previous position.
        lat0 = lat;
        lon0 = lon;
        gpsOk = IsGoodGpsPoint(ui, lat, lon, e.r_speed);
    } else {
        // An invalid fix.
        if (TextIs(e.gps.valid, QLatin1String("V")) &&
            (c.CalcOnlyValidGPS || !OnlyTimer(e.generated_by))) {
            lat = lon = 0;
            posFlag = false;
        }
        // A good position allowed to jump here gives the distance.
        const bool good = IsGoodGpsPoint(ui, lat, lon, e.r_speed);
        // A distance needs a kept previous position (lat0/lon0 not 0) and an allowed jump. It is
        // counted only with the engine on or ViewEngineOff set; otherwise the position stays kept
        // with d at 0.
        if (good && lat0 != 0 && lon0 != 0 && JumpAllowed(e, ep)) {
            if (engine || c.ViewEngineOff) {
                d = c.StepKm(p, lat, lon, lat0, lon0);
                distValid = true;
            }
        } else {
            // The dropped position becomes (0, 0), which the later tests read as "no position".
            d = 0;
            lat = lon = 0;
            posFlag = false;
        }
        // The previous position moves on.
        if ((lat != 0 || lon != 0) && (engine || c.ViewEngineOff)) {
            lat0 = lat;
            lon0 = lon;
        }
        // The distance filter: faster than the profile allows is a wrong position.
        s = SecondsBetween(e.addedDT, ep.addedDT);
        // For example, d = 2 km in s = 10 s with max_speed_per_sec 0.05 allows only 0.5 km, so the
        // step is dropped as a GPS problem, provided 2 km also exceeds kJumpMinKm. CAN-bus version
        // 4, timer-only records on either side, and s of 0 are exempt.
        if (c.DistanceFilter && ui.canbus_ver != 4 && d > kJumpMinKm
            && d > static_cast<double>(s) * ui.max_speed_per_sec && s > 0
            && !OnlyTimer(ep.generated_by) && !OnlyTimer(e.generated_by)) {
            if (c.OnProblemEvent)
                c.OnProblemEvent(prGPS, ce,
                                 QStringLiteral("Грешни координати от GPS, изминати ") + FloatToStrF(d, 2)
                                     + QStringLiteral(" km за  ") + IntToStr(s)
                                     + QStringLiteral(" секунди"),
                                 d);
            // dWrong keeps the dropped km so that wrDistSum and the row's wrong distance still
            // count it.
            dWrong = d;
            d = 0;
            lat = lon = 0;
            distValid = false;
            posFlag = false;
        }
        gpsOk = good && (lat != 0 || lon != 0);
        // The time moves on.
        prevTime = e.addedDT;
        // The interval up to this event uses the previous event's rate.
        if (ui._fuel_type == 2)
            c.real_fuelOutCalc += static_cast<double>(s) * ep.r_fuel;  // kept without /3600: stored reports
    }

    // Distance counted only with the engine, or with the inputs that ask for it.
    if (ui.distance_calc_when_engine_on && !prev.EngineStatus)
        d = 0;
    // In the order of ui.digIN: digital 1, arm, tamper. An input with on_distance_calc that is off
    // zeroes the distance.
    const bool inputs[3] = {cur.Dig1Status, cur.ArmStatus, cur.TamperStat};
    for (int n = 0; n < 3; ++n)
        if (ui.digIN[static_cast<std::size_t>(n)].on_distance_calc && !inputs[n])
            d = 0;
    // The distance sums.
    c.DistSum += d;
    // dWrong escapes the engine and input rules above, so dropped jumps reach wrDistSum even when
    // d was zeroed.
    c.wrDistSum += dWrong + d;
    kmSinceTown += d;
    // Written for every walked point; points before the window get 0.
    pt.r_path_km = d;
    // Only the town polygons set this, so without a town checker every top speed counts as out of
    // town.
    bool townNow = false;
    // The arm input.
    if (cur.ArmStatus) {
        // An arm period opens: its start time, the counter and the listener. The row's arm km
        // (armDist) is reset at each written path-book row.
        if (!armOn) {
            armStart = e.addedDT;
            ++c.armCounter;
            armOn = true;
            if (c.OnDig2Status)
                c.OnDig2Status(true, e);
        }
        armDist += d;
        armDistWr += dWrong;
        c.totalPath_arm += d;
    } else if (armOn) {
        // The period's seconds are added now. armEnded asks SecondPart to chart it and stays set
        // until a SecondPart runs, since zipped points skip that step.
        armOn = false;
        AddSeconds(c.armMinutes, SecondsBetween(armStart, e.addedDT));
        ++c.disarmCounter;
        armEnded = true;
        if (c.OnDig2Status)
            c.OnDig2Status(false, e);
    }
    // Digital input 1.
    if (cur.Dig1Status && !dig1On) {
        dig1Start = e.addedDT;
        dig1On = true;
        if (c.OnDig1Status)
            c.OnDig1Status(true, e);
    } else if (!cur.Dig1Status && dig1On) {
        dig1On = false;
        dig1Ended = true;
        if (c.OnDig1Status)
            c.OnDig1Status(false, e);
    }
    // The tamper input.
    if (cur.TamperStat) {
        if (!haveTamperStart) {
            tamperStart = e.addedDT;
            haveTamperStart = true;
        }
        // Each new tamper period restarts tamperStart, counts an "on" and notifies OnDig3Status.
        if (!tamperOn) {
            tamperStart = e.addedDT;
            ++c.tamperOnCounter;
            tamperOn = true;
            if (c.OnDig3Status)
                c.OnDig3Status(true, e);
        }
        tamperDist += d;
        c.totalPath_tamper += d;
    } else if (tamperOn) {
        tamperOn = false;
        tamperEnded = true;
        AddSeconds(c.tamperMinutes, SecondsBetween(tamperStart, e.addedDT));
        ++c.tamperOffCounter;
        if (c.OnDig3Status)
            c.OnDig3Status(false, e);
    }
    // In town or out of town.
    if (distValid && posFlag) {
        if (c.InOutCityChecker) {
            townNow = c.InOutCityChecker->InCity(lat, lon);
            if (townNow) {
                e.inCity = true;
                const int obj = c.InOutCityChecker->CurrentObj;
                // The polygon index is range-checked before its title is read.
                if (obj >= 0 && obj < static_cast<int>(c.InOutCityChecker->Polygons.size()))
                    e.carried.SetTown(c.InOutCityChecker->Polygons[static_cast<std::size_t>(obj)].title,
                                      &prev.CarEvents.carried);
                ShareText(lastTownName, e.inCitySTR());
                c._path_gradsko += d;
            } else {
                c._path_izwangradsko += d;
            }
            // Fires when the in/out state flips. It reports the seconds and the corrected km since
            // the last flip; for example, kmSinceTown 10 with a factor of 0.05 reports 10.5.
            // prevTown, lastTownChange and kmSinceTown move on only here, so only while
            // OnCityEvent is assigned.
            if (c.OnCityEvent && e.inCity != prevTown) {
                const double km = kmSinceTown * (1 + c.distanceFactor());
                c.OnCityEvent(ce, SecondsField(SecondsBetween(lastTownChange, e.addedDT)), km);
                lastTownChange = e.addedDT;
                prevTown = e.inCity;
                ShareText(lastTownName, e.inCitySTR());
                kmSinceTown = 0;
            }
        } else if (e.r_speed < kTownSpeed) {
            // Slow driving counts as town driving for the event and its km;
            // the top speeds split by the town polygons alone, so without
            // them every top speed is out of town.
            e.inCity = true;
            c._path_gradsko += d;
        } else {
            c._path_izwangradsko += d;
        }
    } else {
        // Without a fresh town decision the event copies the last known state and town name.
        e.inCity = prevTown;
        e.carried.SetTown(lastTownName, &prev.CarEvents.carried);
    }
    // The fastest speeds in and out of town.
    if (e.r_speed < ui.max_speed && TextIs(e.gps.valid, QLatin1String("A"))) {
        if (townNow) {
            if (e.r_speed > c._speed_max_in_city)
                c._speed_max_in_city = e.r_speed;
            // The index stored is the event index, not the point index.
            if (e.r_speed > c.maxSPInCity) {
                c.maxSPInCity = e.r_speed;
                c.maxSPInCity_Index = ce;
            }
        } else {
            if (e.r_speed > c._speed_max)
                c._speed_max = e.r_speed;
            if (e.r_speed > c.maxSPOutCity) {
                c.maxSPOutCity = e.r_speed;
                c.maxSP_Index = ce;
            }
        }
    }
    // A point fit to show goes to the listener and the route checker.
    if (speedFlag && gpsOk && posFlag) {
        if (c.OnAddPointToObject)
            c.OnAddPointToObject(p);
        if (c.TrackChecker) {
            TPBGTrackEvent& re = route.Next(ce, e, lat, lon);
            re.cb_total_fuel = e.cb_fuel;
            re.cb_total_engtime = RoundToInt(e.cb_total_time);
            c.TrackChecker->checkStatus(ui, re, d, s);
        }
    } else {
        // The note is written only when the speed was acceptable, meaning the position failed.
        if (speedFlag && c.OnNotesAdd)
            c.OnNotesAdd(e.added + QStringLiteral(" - Проблем с разстоянието"));
        // With ViewInvalidSpeed set, rejected points are still handed to the listener.
        if (c.ViewInvalidSpeed && c.OnAddPointToObject)
            c.OnAddPointToObject(p);
    }

    // Zipped points stop after the position part; only unzipped points move lastTime and do the
    // per-event work.
    if (pt.zipped)
        return;
    lastTime = e.addedDT;
    SecondPart(ce, cur, prev, s);
}

// Runs the per-event work for event `ce`. `s` holds the seconds since the previous event, or 0 for
// events before the window.
void TPrecalculatePass::SecondPart(int ce, TBulkSubStructure& cur, const TBulkSubStructure& prev, std::int64_t s)
{
    THistoryEvent& e = cur.CarEvents;
    const THistoryEvent& ep = prev.CarEvents;
    // Read once, this gates every chart block below, so without a chart listener none of their
    // work is done.
    const bool charts = static_cast<bool>(c.OnChartAdd);
    // Speed statistics of shown records.
    if (c.OnNewEvent)
        c.OnNewEvent(ce);
    const double v = e.r_speed;
    // Only speeds above 0 and below max_speed count. minSP starts at a far sentinel, so the first
    // counted speed replaces it.
    if (v > 0 && v < ui.max_speed) {
        c.minSP = std::min(c.minSP, v);
        c.maxSP = std::max(c.maxSP, v);
        ++c.speedCNT;
        c.spSum += v;
    }
    // Temperature outside the working interval.
    if (ui.analog2_type == 0) {
        // Reported once per excursion: with a maximum of 30, readings 25, 32, 35, 28, 33 report at
        // 32 and at 33.
        if (e.r_temp > ui.temperature_max || e.r_temp < ui.temperature_min) {
            if (tempInRange) {
                if (c.OnProblemEvent)
                    c.OnProblemEvent(prTemperature, ce,
                                     QStringLiteral("Извън работния интервал ") + Num(e.r_temp)
                                         + QStringLiteral("C, интервал: [") + IntToStr(ui.temperature_min)
                                         + QStringLiteral("..") + IntToStr(ui.temperature_max) + QLatin1Char(']'),
                                     e.r_temp);
                tempInRange = false;
            }
        } else {
            tempInRange = true;
        }
    }
    // The level trackers.
    if (ui.HAS_CANBUS)
        cb.Track(e.cb_tank_liters, e.addedDT);
    if (ui.analog2_type == 1)
        an2.Track(e.r_fuel_AN2, e.addedDT);
    fuel.Track(e.r_fuel, e.addedDT);
    if (ui.connected_tanks) {
        // The sum of the connected tanks is written back into the history here.
        e.r_analog3 = TPrecalculate::getFuel3forEvent(ui, e);
        an3.Track(e.r_analog3, e.addedDT);
    }
    // Driving time.
    if (e.r_speed >= ui.inPlaceSpeed && cur.EngineStatus)
        AddSeconds(c.drivingSec, s);
    // The flow meter and its refuels.
    const bool flow = e.generated_by.Has(evr_mk2_Debitomer)
                      || (ce > 0 && e.generated_by.Has(evr_mk2_DebitomerMY));
    // Modes 1 and 2 add each record's in-minus-out delta to the row. Records below inPlaceSpeed
    // also count as standing use.
    if (flow && (ui.debitomer_who_inout == 1 || ui.debitomer_who_inout == 2)) {
        if (!haveFlowTime) {
            lastFlowTime = e.addedDT;
            haveFlowTime = true;
        }
        const double delta = e.d_fuel_IN - e.d_fuel_OUT;
        rowOut += delta;
        if (ui.inPlaceSpeed > e.r_speed) {
            rowInPlaceOut += delta;
            c.fuelOutInPlace += delta;
            c.fuelDebit.f_out_inplace = c.fuelOutInPlace;
        }
    } else if (flow && ui.debitomer_who_inout == 3 && ce > 0) {
        if (!haveFlowTime) {
            lastFlowTime = e.addedDT;
            haveFlowTime = true;
        }
        const std::int64_t gap = SecondsBetween(e.addedDT, lastFlowTime);
        const double m = static_cast<double>(gap) / 60;
        const double out = e.d_fuel_OUT_lm * m, in = e.d_fuel_IN_lm * m;
        const double cout = e.d_fuel_OUT_Correct_lm * m, cin = e.d_fuel_IN_Correct_lm * m;
        // A gap longer than kRefuelGapSec closes the open refuel. It is reported only if something
        // flowed, marked on its last flow event and charted from its start to the last flow time.
        if (refuelOpen && gap > kRefuelGapSec) {
            if (c.OnRefuelDebit && (refIn > 0 || refOut > 0))
                c.OnRefuelDebit(refuelStart, lastFlowIndex, refIn, refOut, refCorrIn, refCorrOut);
            ev(lastFlowIndex).CarEvents.generated_by.Include(evr_Debitomer_RefStop);
            if (charts)
                Chart(ct_Debit_Refuel, lastFlowIndex,
                      [&] { return Interval(ev(refuelStart).CarEvents.addedDT, lastFlowTime); });
            refuelOpen = false;
            refIn = refOut = refCorrIn = refCorrOut = 0;
        }
        // A refuel opens at the first record whose in and out rates sum above 0.
        if (!refuelOpen && e.d_fuel_OUT_lm + e.d_fuel_IN_lm > 0) {
            refuelOpen = true;
            refuelStart = ce;
            e.generated_by.Include(evr_Debitomer_RefStart);
        }
        // Row sums feed the path-book row and are reset at written rows; ref sums feed the refuel
        // report and are reset when it closes.
        rowOut += out;
        rowIn += in;
        rowCorrOut += cout;
        rowCorrIn += cin;
        refOut += out;
        refIn += in;
        refCorrOut += cout;
        refCorrIn += cin;
        lastFlowTime = e.addedDT;
        lastFlowIndex = ce;
    }
    // 22-26, each failure of which would skip only the rest of these.
    // Drivers.
    if (e.generated_by.Has(evr_mk2_NewDriver) && e.driverREMOTE() != lastDriverCode) {
        if (charts && haveDriverChange && engineOn) {
            DriverChart(ce, e, e.driverREMOTE(), e.driverNAME());
            periodOpen = true;
        }
        if (c.OnDriverPeriod && havePeriodStart && periodOpen) {
            c.OnDriverPeriod(periodStartIndex, ce, periodStart, e.addedDT);
            periodOpen = false;
        }
        lastDriverChange = e.addedDT;
        haveDriverChange = true;
        periodStart = e.addedDT;
        havePeriodStart = true;
        lastDriverCode = e.driverREMOTE();
        lastDriverName = e.driverNAME();
        if (c.OnNewDriver)
            c.OnNewDriver(ce);
    }
    // Periods follow the engine. Opening moves the period's start to this event only once a driver
    // change has been seen.
    if (c.OnDriverPeriod) {
        if (cur.EngineStatus && !periodOpen) {
            periodOpen = true;
            if (havePeriodStart) {
                periodStart = e.addedDT;
                periodStartIndex = ce;
            }
        } else if (!cur.EngineStatus && periodOpen && havePeriodStart) {
            c.OnDriverPeriod(periodStartIndex, ce, periodStart, e.addedDT);
            periodOpen = false;
        }
    }
    // The flow meter's corrections.
    if (e.generated_by.Has(evr_mk2_Debitomer)) {
        // Chart sums run for the whole pass, while the path-book sums are reset at each written
        // row.
        chartCorrIn += e.d_fuel_IN_Correct;
        chartCorrOut += e.d_fuel_OUT_Correct;
        pbCorrIn += e.d_fuel_IN_Correct;
        pbCorrOut += e.d_fuel_OUT_Correct;
    }
    // Chart texts.
    if (charts) {
        Chart(ct_Speed, ce, [&] { return Num(e.r_speed); });
        Chart(ct_Fuel, ce, [&] { return Num(e.r_fuel_org); });
        Chart(ct_Oboroti, ce, [&] { return IntToStr(cur.EngineStatus ? e.cb_oboroti_calc : 0); });
        if (ui._fuel_type == 1)
            Chart(ct_FuelAverage, ce, [&] { return IntToStr(Round(e.r_fuel)); });
        if (ui.analog2_type == 1) {
            Chart(ct_AN2_Tank_ORG, ce, [&] { return Num(e.r_fuel_org_AN2); });
            Chart(ct_AN2_Tank, ce, [&] { return IntToStr(Round(e.r_fuel_AN2)); });
        }
        if (ui.HAS_CANBUS) {
            Chart(ct_CB_Temp1, ce, [&] { return IntToStr(e.cb_tmpr_1); });
            Chart(ct_CB_Temp2, ce, [&] { return IntToStr(e.cb_tmpr_2); });
            Chart(ct_CB_Tank, ce, [&] { return IntToStr(Round(e.cb_tank_liters)); });
            Chart(ct_CB_Tank_ORG, ce, [&] { return IntToStr(Round(e.cb_tank_liters_org)); });
            // The CAN-bus fuel counter since the row start, held in cb.fuelStartValue.
            Chart(ct_CB_Consumption, ce,
                  [&] { return Num(std::max(0.0, e.cb_fuel - cb.fuelStartValue)); });
        }
        Chart(ct_Themperature, ce, [&] { return Num(e.r_temp); });
        Chart(ct_Accumilator, ce, [&] { return Num(e.r_acc); });
        if (ui.connected_tanks)
            Chart(ct_SumTanks, ce, [&] { return Num(e.r_analog3); });
        if (ui.HAS_DEBITOMER && (ui.debitomer_who_inout == 1 || ui.debitomer_who_inout == 2)) {
            Chart(ct_Debitomer_Consumption, ce,
                  [&] { return Num(std::max(0.0, e.d_fuel_IN - e.d_fuel_OUT)); });
            Chart(ct_Debitomer_In, ce, [&] { return Num(e.d_fuel_IN); });
            Chart(ct_Debitomer_Out, ce, [&] { return Num(e.d_fuel_OUT); });
            // rowOut runs since the last written row and is reset there.
            Chart(ct_Debitomer_Total, ce, [&] { return Num(rowOut); });
            Chart(ct_DebitTemperature_DIFF, ce,
                  [&] { return Num(std::max(0.0, e.d_fuel_TempOUT - e.d_fuel_TempIN)); });
            Chart(ct_DebitCorrectIN, ce, [&] { return Num(e.d_fuel_IN_Correct); });
            Chart(ct_DebitCorrectOUT, ce, [&] { return Num(e.d_fuel_OUT_Correct); });
            Chart(ct_DebitCorrectIN_SUM, ce, [&] { return Num(chartCorrIn); });
            Chart(ct_DebitCorrectOUT_SUM, ce, [&] { return Num(chartCorrOut); });
            Chart(ct_DebitTemperature_IN, ce, [&] { return Num(e.d_fuel_TempIN); });
            Chart(ct_DebitTemperature_OUT, ce, [&] { return Num(e.d_fuel_TempOUT); });
        } else if (ui.HAS_DEBITOMER && ui.debitomer_who_inout == 3) {
            Chart(ct_Debitomer_Consumption, ce,
                  [&] { return Num(std::max(0.0, e.d_fuel_IN_lm + e.d_fuel_OUT_lm)); });
            Chart(ct_Debitomer_In, ce, [&] { return Num(e.d_fuel_IN_lm); });
            Chart(ct_Debitomer_Out, ce, [&] { return Num(e.d_fuel_OUT_lm); });
            Chart(ct_Debitomer_Total, ce, [&] { return Num(rowIn + rowOut); });
            Chart(ct_DebitCorrectIN, ce, [&] { return Num(rowIn); });
            Chart(ct_DebitCorrectOUT, ce, [&] { return Num(rowOut); });
            Chart(ct_DebitTemperature_IN, ce, [&] { return Num(e.d_fuel_TempIN); });
            Chart(ct_DebitTemperature_OUT, ce, [&] { return Num(e.d_fuel_TempOUT); });
        }
        // At most kTermoSensorsMax thermometers. Series 0 is their mean: readings 20, 22 and 27
        // give 23.
        const int thermometers = std::min<int>(ui.termoSensorsCount, kTermoSensorsMax);
        if (thermometers > 0) {
            double sum = 0;
            for (int i = 0; i < thermometers; ++i) {
                const double t = e.termometer[static_cast<std::size_t>(i)];
                sum += t;
                TermoChart(ce, i + 1, t);
            }
            TermoChart(ce, 0, sum / thermometers);
        }
    }
    // Engine periods.
    if (cur.EngineStatus && !engineOn) {
        engineOnTime = e.addedDT;
        // When the previous event already had the engine on, as after a day change or at the
        // window start, the period starts at that event.
        enginePeriodStart = (prev.EngineStatus && ce > 0) ? ep.addedDT : e.addedDT;
        engineOn = true;
        if (!haveFirstStart) {
            firstStart = e.addedDT;
            haveFirstStart = true;
        }
        if (haveDriverChange)
            lastDriverChange = e.addedDT;
    } else if (!cur.EngineStatus) {
        if (charts && haveDriverChange && engineOn)
            DriverChart(ce, e, e.driverREMOTE(), e.driverNAME());
        if (engineOn) {
            if (charts)
                Chart(ct_Engine, ce, [&] {
                    return Interval(enginePeriodStart, e.addedDT) +
                           ApplicationTexts().label_track_Engine();
                });
            // The period's length minus half the gap between its start and the on event, both
            // rounded. A 600 s period whose on event came 60 s after its start counts 570 s; a
            // period started at its own on event counts in full.
            AddSeconds(
                c.engMinutes,
                SecondsBetween(e.addedDT, enginePeriodStart) -
                    std::llabs(Round(
                        static_cast<double>(SecondsBetween(enginePeriodStart, engineOnTime)) / 2)));
            engineOn = false;
            lastStop = e.addedDT;
            haveLastStop = true;
        }
    }
    // Input periods ended at this event.
    if (charts) {
        // Periods that ended at this event's point are charted here; each needs its input's graph
        // option.
        if (dig1Ended && ui.digIN[0].graph)
            Chart(ct_Dig1, ce, [&] {
                return Interval(dig1Start, e.addedDT) + GetDig1Caption(ui, false, false);
            });
        if (armEnded && ui.digIN[1].graph)
            Chart(ct_Arm, ce,
                  [&] { return Interval(armStart, e.addedDT) + GetDig2Caption(ui, false, false); });
        if (tamperEnded && ui.digIN[2].graph)
            Chart(ct_Tamper, ce, [&] {
                return Interval(tamperStart, e.addedDT) + GetDig3Caption(ui, false, false);
            });
    }
    // Cleared so that each ended period is charted only once.
    dig1Ended = armEnded = tamperEnded = false;
    // The day change. The history's last event has no next: no day change there.
    dayChanged = false;
    const int count = static_cast<int>(bulk.bss.size());
    // The day changes when the next event's day of month differs. Open engine and arm periods are
    // charted and counted whole, without halving, and the states are reset so the next event opens
    // new periods. The arm counter is not touched, and tamper stays open.
    if (ce + 1 < count && DayOfMonthDiffers(e.addedDT, ev(ce + 1).CarEvents.addedDT)) {
        if (engineOn) {
            if (charts)
                Chart(ct_Engine, ce, [&] {
                    return Interval(enginePeriodStart, e.addedDT) +
                           ApplicationTexts().label_track_Engine();
                });
            AddSeconds(c.engMinutes, SecondsBetween(e.addedDT, enginePeriodStart));
            lastStop = e.addedDT;
            haveLastStop = true;
        }
        if (haveFirstStart) {
            if (!haveLastStop) {
                lastStop = e.addedDT;
                haveLastStop = true;
            }
            // Assigned at every day change and again in Close, so the result holds the span of the
            // latest day that had a start.
            c.totalWorkTime_Sec = SecondsField(SecondsBetween(firstStart, lastStop));
        }
        if (armOn) {
            if (charts && ui.digIN[1].graph)
                Chart(ct_Arm, ce, [&] {
                    return Interval(armStart, e.addedDT) + GetDig2Caption(ui, false, false);
                });
            AddSeconds(c.armMinutes, SecondsBetween(armStart, e.addedDT));
        }
        engineOn = dig1On = armOn = false;
        haveFirstStart = false;
        dayChanged = true;
    }
    // The path book.
    TPathBookArgs& a = pbArgs;
    // pbArgs persists between events. PathBookStep must run first because its reasons decide the
    // row's kind; only then are the row's arguments filled and the row written.
    PathBookStepArgs(a, false);
    TSetLogreason reasons;
    const bool written = c.PathBookStep(bulk, ui, ce, a, reasons);
    if (written) {
        PathBookRowArgs(a);
        c.PathBookRow(bulk, ui, ce, a, reasons);
    }
    // The first row sets debitFuelOut to 0, which clears the running flow sum.
    rowOut = a.debitFuelOut;
    pbNewDay = a.newDay;
    firstRow = false;
    // A written row starts the next one: trackers restart at this event's levels, the CAN-bus
    // counters are kept as the row start, and the flow sums move into the pass totals.
    // c.drivingSec is reset too, so it holds only the time since the last row.
    if (written) {
        cb.Restart(e.cb_tank_liters, e.addedDT);
        an2.Restart(e.r_fuel_AN2, e.addedDT);
        fuel.Restart(e.r_fuel, e.addedDT);
        // Without connected tanks the tank-sum tracker restarts at 0.
        an3.Restart(ui.connected_tanks ? e.r_analog3 : 0, e.addedDT);
        cb.fuelStartValue = e.cb_fuel;
        cb.pathKmStartValue = e.cb_kmmeter;
        cb.engTime = e.cb_total_time;
        cb.tank_liters = e.cb_tank_liters;
        armDist = armDistWr = tamperDist = 0;
        totalFlowOut += rowOut;
        totalFlowIn += rowIn;
        rowOut = rowIn = rowCorrOut = rowCorrIn = rowInPlaceOut = 0;
        pbCorrIn = pbCorrOut = 0;
        c._path_gradsko = c._path_izwangradsko = 0;
        c.drivingSec = 0;
        c._drivingSec = 0;
        // At a new-day row an open arm period is timed from here for the next row.
        if (pbNewDay && armOn)
            armStart = e.addedDT;
    }
}

// Sends one thermometer point, for series 0 to kTermoSensorsMax, as a number or as a text
// according to termoAsNumber. A non-finite value is sent as 0 in number form.
void TPrecalculatePass::TermoChart(int index, int series, double value)
{
    if (!c.ChartKinds.test(ct_TermoSensor))
        return;
    const auto k = static_cast<std::size_t>(series);
    if (termoAsNumber[k])
        c.OnTermoSensorValue(index, series, termoTitle[k],
                             FloatToStrReadBack(std::isfinite(value) ? value : 0.0));
    else
        c.OnChartAdd(ct_TermoSensor, index, PrefixedNum(termoPrefix[k], value));
}

// Ends the window at event Y2 - 1, using lastTime from the last unzipped point. An open tamper
// period is charted but not added to tamperMinutes.
void TPrecalculatePass::Close()
{
    const bool charts = static_cast<bool>(c.OnChartAdd);
    const int lastEv = Y2 - 1;
    const TDateTime endTime = ev(lastEv).CarEvents.addedDT;
    if (tamperOn && ui.digIN[2].graph && charts)
        Chart(ct_Tamper, lastEv,
              [&] { return Interval(tamperStart, lastTime) + GetDig3Caption(ui, false, false); });
    // If the last walked event changed the day, its periods are already closed. This also skips
    // the final path-book step and the refuel close.
    if (dayChanged)
        return;
    if (engineOn) {
        if (charts)
            Chart(ct_Engine, lastEv, [&] {
                return Interval(enginePeriodStart, endTime) +
                       ApplicationTexts().label_track_Engine();
            });
        // Unlike a stop, the closing period counts from its start to lastTime without halving.
        AddSeconds(c.engMinutes, SecondsBetween(enginePeriodStart, lastTime));
        lastStop = lastTime;
        haveLastStop = true;
    }
    if (haveFirstStart) {
        if (!haveLastStop)
            lastStop = lastTime;
        c.totalWorkTime_Sec = SecondsField(SecondsBetween(firstStart, lastStop));
    }
    if (armOn) {
        if (charts && ui.digIN[1].graph)
            Chart(ct_Arm, lastEv,
                  [&] { return Interval(armStart, endTime) + GetDig2Caption(ui, false, false); });
        AddSeconds(c.armMinutes, SecondsBetween(armStart, lastTime));
    }
    // The final step is made with `last` set, through ParseForPathBook at the window's last event.
    TPathBookArgs a = PathBookArgs(true);
    c.ParseForPathBook(bulk, ui, lastEv, a);
    rowOut = a.debitFuelOut;
    // A refuel still open is reported up to the last event, and that event is marked as its stop.
    if (refuelOpen) {
        if (c.OnRefuelDebit)
            c.OnRefuelDebit(refuelStart, lastEv, refIn, refOut, refCorrIn, refCorrOut);
        ev(lastEv).CarEvents.generated_by.Include(evr_Debitomer_RefStop);
        if (charts)
            Chart(ct_Debit_Refuel, lastFlowIndex,
                  [&] { return Interval(ev(refuelStart).CarEvents.addedDT, endTime); });
    }
    // The last row's flow sums join the totals, since no written row has moved them yet.
    totalFlowOut += rowOut;
    totalFlowIn += rowIn;
}

// The calculator's two passes over a window of the history, written beside
// the pass they drive.

void TPrecalculate::CalcForRegeon(TBulkEventsStructure& bulk, TUserInfo& ui, int Y1, int Y2)
{
    // Every result starts afresh.
    totalPath_arm = totalPath_tamper = spSum = fuelOutInPlace = 0;
    speedCNT = 0;
    DistSum = cb_DistSum = wrDistSum = 0;
    engMinutes = 0;
    cb_engMinutes = 0;
    armMinutes = armCounter = disarmCounter = dig2OnCounter = dig2OffCounter = 0;
    tamperOnCounter = tamperOffCounter = 0;
    real_fuelOutCalc = 0;
    InPlaceSec = 0;
    cb_Total_tank_fuel_in = cb_Total_tank_fuel_out = 0;
    totalWorkTime_Sec = tamperMinutes = drivingSec = dig2Minutes = 0;
    _path_gradsko = _path_izwangradsko = 0;
    // The path book's sums feed the totals: a pass that writes no row must not show the last pass's.
    _sumFuelOutDebitomer = _sumFuelOut = _sumFuelIn = _sumFuelOutDistance = _sumFuelOutEngine = 0;
    // Sentinels let the first counted speed replace them. Untouched values are turned back into 0
    // after the walk.
    minSP = kFarSentinel;
    maxSP = maxSPInCity = maxSPOutCity = -kFarSentinel;
    maxSP_Index = maxSPInCity_Index = 0;
    for (TFuelRecord* f : {&fuelCalcAn2, &fuelCalcAn3, &fuelCalc, &fuelDebit, &fuelSensor, &fuelCompSensor, &fuelComp})
        zeroFuel(*f);
    aveSP = totalFuelOut = totalFuelIn = fuelOut100km = fuelOut100kmOnMove = 0;
    totalSelTime_Sec = 0;
    SetDistanceFactors(ui);

    const int count = static_cast<int>(bulk.bss.size());
    // An empty history skips the walk; speedCNT 1 matches what the totals do for a window without
    // speeds.
    if (count == 0) {
        // Nothing to walk: the totals read as those of a window without speeds.
        minSP = maxSP = 0;
        speedCNT = 1;
        return;
    }
    // With 100 events, Y1 0 becomes 1 and Y2 150 becomes 100; a Y2 below Y1 becomes Y1, an empty
    // window.
    Y1 = std::clamp(Y1, 1, count);
    Y2 = std::clamp(Y2, Y1, count);
    // The window's start as walked: an index of the history, whatever was asked.
    maxSP_Index = maxSPInCity_Index = Y1;

    TPrecalculatePass pass(*this, bulk, ui);
    pass.Y1 = Y1;
    pass.Y2 = Y2;
    // The pass starts from the event before the window, at the window's first point.
    pass.Start();
    const TPointRange range = findBedEnd(bulk, Y1, Y2);
    if (!range.empty()) {
        // The start position is the window's first point, so that point's step is measured from
        // itself and contributes no distance.
        pass.lat0 = bulk.gps[static_cast<std::size_t>(range.first)].r_lat;
        pass.lon0 = bulk.gps[static_cast<std::size_t>(range.first)].r_lon;
    }
    // Sudden fuel drops, before the points.
    DoAllFuelThieft(bulk, ui, Y1, Y2);
    // The points, then the closing; a window without points walks nothing and closes nothing.
    if (!range.empty()) {
        // The cache only grows. Its entries are checked against both positions before reuse in a
        // later pass.
        if (stepKm_.size() < bulk.gps.size())
            stepKm_.resize(bulk.gps.size());
        // Starts one past the first point because each step needs the point before it.
        PrepareStepKm(bulk, range.first + 1, range.last);
        const auto ahead = static_cast<int>(kPrefetchAhead);
        for (int p = range.first; p <= range.last; ++p) {
            // A point reads its event's numbers and texts up to the fix.
            if (p + ahead <= range.last) {
                const int next = bulk.gps[static_cast<std::size_t>(p + ahead)].ce_index;
                if (next >= 0 && next < static_cast<int>(bulk.bss.size())) {
                    const TBulkSubStructure& entry = bulk.bss[static_cast<std::size_t>(next)];
                    PrefetchBytes(&entry, &entry.CarEvents.gps.valid + 1);
                }
            }
            pass.Point(p);
        }
        pass.Close();
    }
    // The totals.
    const double kf = 1 + k_;
    // An empty window reports no distance and no speeds.
    if (Y2 == Y1)
        DistSum = wrDistSum = minSP = maxSP = spSum = aveSP = 0;
    if (speedCNT == 0)
        speedCNT = 1;
    // The correction, for example: 200 km with a factor of 0.05 becomes 210 km.
    DistSum *= kf;
    wrDistSum *= kf;
    if (std::fabs(maxSP) == kFarSentinel)
        maxSP = 0;
    if (std::fabs(minSP) == kFarSentinel)
        minSP = 0;
    aveSP = spSum / speedCNT;
    totalFuelOut = 0;
    zeroFuel(fuelCompSensor);
    totalFuelIn = _sumFuelIn;
    // The CAN-bus fuel counter at the window's last event minus its value at the event before the
    // window.
    fuelComp.f_out = bulk.bss[static_cast<std::size_t>(Y2 - 1)].CarEvents.cb_fuel
                     - bulk.bss[static_cast<std::size_t>(Y1 - 1)].CarEvents.cb_fuel;
    fuelDebit.f_out = pass.totalFlowOut;
    fuelDebit.f_in = pass.totalFlowIn;
    fuelSensor.f_in = totalFuelIn;
    fuelCompSensor.f_out = cb_Total_tank_fuel_out;
    fuelCompSensor.f_in = cb_Total_tank_fuel_in;
    // path_field and engine_field choose the divisors. Any other value gives 0, which skips the
    // rates that need it.
    const double p = ui.path_field == QLatin1String("gps") ? DistSum
                     : ui.path_field == QLatin1String("can") ? cb_DistSum : 0;
    const double t = ui.engine_field == QLatin1String("calc") ? engMinutes
                     : ui.engine_field == QLatin1String("can") ? cb_engMinutes : 0;
    totalSelTime_Sec = SecondsField(SecondsBetween(
        bulk.bss[static_cast<std::size_t>(Y1 - 1)].CarEvents.addedDT, pass.lastTime));
    TFuelRecord* others[] = {&fuelCalcAn2, &fuelCalcAn3, &fuelDebit, &fuelCompSensor, &fuelComp};
    if (p != 0) {
        // Fuel type 0 adds the distance and engine parts of the rows; other types take the rows'
        // summed use.
        totalFuelOut = ui._fuel_type == 0 ? _sumFuelOutDistance + _sumFuelOutEngine : _sumFuelOut;
        fuelSensor.f_out = fuelCalc.f_out = totalFuelOut;
        if (_path_gradsko != 0 || _path_izwangradsko != 0)
            fuelCalc.f_out = _path_gradsko / 100 * ui._fuel_cons_gradsko
                             + _path_izwangradsko / 100 * ui._fuel_cons_izwangrada;
        if (DistSum != 0) {
            // Each other source's use over the selected distance p, per 100 km.
            for (TFuelRecord* f : others)
                f->f_100km = f->f_out / p * 100;
            fuelCalc.f_100km = fuelCalc.f_out / p * 100;
            fuelSensor.f_100km = totalFuelOut / p * 100;
        }
    } else {
        fuelCalc.f_out = _sumFuelOutEngine;
    }
    if (t != 0) {
        fuelCalc.f_1h = engMinutes / 60.0 * ui._fuel_cons_dwigatel;
        // Per engine hour over t seconds: 20 over 7200 s gives 10.
        for (TFuelRecord* f : others)
            f->f_1h = f->f_out / t * kSecondsPerHour;
        fuelSensor.f_1h = totalFuelOut / t * kSecondsPerHour;
    }
    if (ui.HAS_DEBITOMER)
        totalFuelOut = fuelDebit.f_out;
    if (ui.HAS_GPS) {
        if (DistSum != 0) {
            fuelOut100km = totalFuelOut / DistSum * 100;
            fuelOut100kmOnMove = (totalFuelOut - fuelOutInPlace) / DistSum * 100;
        } else {
            fuelOut100km = 0;
        }
    } else {
        // Without GPS, fuelOut100km is a rate per engine hour instead.
        fuelOut100km = engMinutes != 0 ? totalFuelOut / engMinutes * kSecondsPerHour : 0;
    }
}

// Repeats only the position tests of the main pass (invalid fix, jump, distance filter) for the
// route checker, without notes, problems, events or the step cache. It adds uncorrected km to
// DistSum without resetting it first.
void TPrecalculate::CalcForRegeonOnlyTrack(TBulkEventsStructure& bulk, const TUserInfo& ui, int Y1, int Y2)
{
    const int count = static_cast<int>(bulk.bss.size());
    if (count == 0)
        return;
    Y1 = std::clamp(Y1, 1, count);
    Y2 = std::clamp(Y2, Y1, count);
    const TPointRange range = findBedEnd(bulk, Y1, Y2);
    if (range.empty())
        return;
    double lat0 = bulk.gps[static_cast<std::size_t>(range.first)].r_lat;
    double lon0 = bulk.gps[static_cast<std::size_t>(range.first)].r_lon;
    // Time starts at the event before the window, as in the main pass.
    TDateTime prevTime = bulk.bss[static_cast<std::size_t>(Y1 - 1)].CarEvents.addedDT;
    bool posFlag = true, speedFlag = true;
    TRouteEventSource route;
    for (int p = range.first; p <= range.last; ++p) {
        TCarCoordinates& pt = bulk.gps[static_cast<std::size_t>(p)];
        const int ce = pt.ce_index;
        if (ce < 0 || ce >= count)
            continue;  // names no event of the history
        const TBulkSubStructure& cur = bulk.bss[static_cast<std::size_t>(ce)];
        const THistoryEvent& e = cur.CarEvents;
        const THistoryEvent& ep = bulk.bss[static_cast<std::size_t>(ce > 0 ? ce - 1 : ce)].CarEvents;
        double lat = pt.r_lat, lon = pt.r_lon, d = 0;
        std::int64_t s = 0;
        if (e.addedDT != prevTime)
            posFlag = true;
        // Within max_speed (or with mainViewInvalidGPS) the flag is true; over it, the flag
        // alternates as in the main pass.
        if (mainViewInvalidGPS || pt.r_speed <= ui.max_speed)
            speedFlag = true;
        else
            speedFlag = !speedFlag;
        // The position's test before the route checker, as in the main pass.
        bool gpsOk = false;
        if (ce < Y1) {
            lat0 = lat;
            lon0 = lon;
            gpsOk = IsGoodGpsPoint(ui, lat, lon, e.r_speed);
        } else {
            if (TextIs(e.gps.valid, QLatin1String("V")) &&
                (CalcOnlyValidGPS || !OnlyTimer(e.generated_by))) {
                lat = lon = 0;
                posFlag = false;
            }
            const bool good = IsGoodGpsPoint(ui, lat, lon, e.r_speed);
            if (good && lat0 != 0 && lon0 != 0 && JumpAllowed(e, ep)) {
                if (cur.EngineStatus || ViewEngineOff)
                    d = DistanceKm(lat, lon, lat0, lon0);
            } else {
                lat = lon = 0;
                posFlag = false;
            }
            if ((lat != 0 || lon != 0) && (cur.EngineStatus || ViewEngineOff)) {
                lat0 = lat;
                lon0 = lon;
            }
            s = SecondsBetween(e.addedDT, ep.addedDT);
            if (DistanceFilter && ui.canbus_ver != 4 && d > kJumpMinKm
                && d > static_cast<double>(s) * ui.max_speed_per_sec && s > 0
                && !OnlyTimer(ep.generated_by) && !OnlyTimer(e.generated_by)) {
                // A filtered step is simply dropped here; no problem is reported and no wrong
                // distance is kept.
                d = 0;
                lat = lon = 0;
                posFlag = false;
            }
            gpsOk = good && (lat != 0 || lon != 0);
            prevTime = e.addedDT;
        }
        DistSum += d;
        pt.r_path_km = d;
        // The route record carries the CAN-bus odometer, not the fuel and engine time that the
        // main pass gives it.
        if (speedFlag && gpsOk && posFlag && TrackChecker) {
            TPBGTrackEvent& re = route.Next(ce, e, lat, lon);
            re.cb_kmmeter = e.cb_kmmeter;
            TrackChecker->checkStatus(ui, re, d, s);
        }
    }
}
