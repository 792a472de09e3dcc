#include "core/trip/Precalculate.h"

#include "core/base/Geo.h"
#include "core/base/HelperThreads.h"
#include "core/history/HistoryInterpretation.h"
#include "core/routes/TrackChecker.h"
#include "core/trip/PrecalculatePass.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

void zeroFuel(TFuelRecord& f)
{
    f = TFuelRecord{};
}

QString ChartDateTimeText(TDateTime value)
{
    return FloatToStr(value);
}

TPrecalculate::TPointRange TPrecalculate::findBedEnd(const TBulkEventsStructure& bulk, int Y1, int Y2)
{
    // Trailing packed points may name the event after the last: they never
    // belong to a window.
    const int lastEvent = std::min(Y2, static_cast<int>(bulk.bss.size()) - 1);
    TPointRange r;
    const int n = static_cast<int>(bulk.gps.size());
    const auto eventOf = [&](int i) { return bulk.gps[static_cast<std::size_t>(i)].ce_index; };
    // The first point from the start and the last from the end: a window
    // need not walk the points between.
    int first = 0;
    while (first < n && eventOf(first) < Y1)
        ++first;
    int last = n - 1;
    while (last >= 0 && !(eventOf(last) <= lastEvent && eventOf(last) >= 0))
        --last;
    if (first == n || last < first)
        return r;  // empty
    r.first = first;
    r.last = last;
    return r;
}

double TPrecalculate::getFuel3forEvent(const TUserInfo& ui, const TCarEvent& ce)
{
    const auto source = [&](int which) {
        switch (which) {
        case 1:
            return ce.r_fuel;
        case 2:
            return ce.r_fuel_AN2;
        case 3:
            return ce.cb_tank_liters;
        default:
            return 0.0;
        }
    };
    return source(ui.fuel3_1) + source(ui.fuel3_2);
}

using namespace precalc;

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
    minSP = kFarSentinel;
    maxSP = maxSPInCity = maxSPOutCity = -kFarSentinel;
    maxSP_Index = maxSPInCity_Index = 0;
    for (TFuelRecord* f : {&fuelCalcAn2, &fuelCalcAn3, &fuelCalc, &fuelDebit, &fuelSensor, &fuelCompSensor, &fuelComp})
        zeroFuel(*f);
    aveSP = totalFuelOut = totalFuelIn = fuelOut100km = fuelOut100kmOnMove = 0;
    totalSelTime_Sec = 0;
    SetDistanceFactors(ui);

    const int count = static_cast<int>(bulk.bss.size());
    if (count == 0) {
        // Nothing to walk: the totals read as those of a window without speeds.
        minSP = maxSP = 0;
        speedCNT = 1;
        return;
    }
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
        pass.lat0 = bulk.gps[static_cast<std::size_t>(range.first)].r_lat;
        pass.lon0 = bulk.gps[static_cast<std::size_t>(range.first)].r_lon;
    }
    // Sudden fuel drops, before the points.
    DoAllFuelThieft(bulk, ui, Y1, Y2);
    // The points, then the closing; a window without points walks nothing and closes nothing.
    if (!range.empty()) {
        if (stepKm_.size() < bulk.gps.size())
            stepKm_.resize(bulk.gps.size());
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
    if (Y2 == Y1)
        DistSum = wrDistSum = minSP = maxSP = spSum = aveSP = 0;
    if (speedCNT == 0)
        speedCNT = 1;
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
    fuelComp.f_out = bulk.bss[static_cast<std::size_t>(Y2 - 1)].CarEvents.cb_fuel
                     - bulk.bss[static_cast<std::size_t>(Y1 - 1)].CarEvents.cb_fuel;
    fuelDebit.f_out = pass.totalFlowOut;
    fuelDebit.f_in = pass.totalFlowIn;
    fuelSensor.f_in = totalFuelIn;
    fuelCompSensor.f_out = cb_Total_tank_fuel_out;
    fuelCompSensor.f_in = cb_Total_tank_fuel_in;
    const double p = ui.path_field == QLatin1String("gps") ? DistSum
                     : ui.path_field == QLatin1String("can") ? cb_DistSum : 0;
    const double t = ui.engine_field == QLatin1String("calc") ? engMinutes
                     : ui.engine_field == QLatin1String("can") ? cb_engMinutes : 0;
    totalSelTime_Sec = SecondsField(SecondsBetween(
        bulk.bss[static_cast<std::size_t>(Y1 - 1)].CarEvents.addedDT, pass.lastTime));
    TFuelRecord* others[] = {&fuelCalcAn2, &fuelCalcAn3, &fuelDebit, &fuelCompSensor, &fuelComp};
    if (p != 0) {
        totalFuelOut = ui._fuel_type == 0 ? _sumFuelOutDistance + _sumFuelOutEngine : _sumFuelOut;
        fuelSensor.f_out = fuelCalc.f_out = totalFuelOut;
        if (_path_gradsko != 0 || _path_izwangradsko != 0)
            fuelCalc.f_out = _path_gradsko / 100 * ui._fuel_cons_gradsko
                             + _path_izwangradsko / 100 * ui._fuel_cons_izwangrada;
        if (DistSum != 0) {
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
        fuelOut100km = engMinutes != 0 ? totalFuelOut / engMinutes * kSecondsPerHour : 0;
    }
}

double TPrecalculate::StepKm(int p, double lat, double lon, double lat0, double lon0)
{
    if (p < 0 || static_cast<std::size_t>(p) >= stepKm_.size())
        return DistanceKm(lat, lon, lat0, lon0);
    TStepKm& step = stepKm_[static_cast<std::size_t>(p)];
    if (step.lat != lat || step.lon != lon || step.lat0 != lat0 || step.lon0 != lon0)
        step = {lat, lon, lat0, lon0, DistanceKm(lat, lon, lat0, lon0)};
    return step.km;
}

void TPrecalculate::PrepareStepKm(const TBulkEventsStructure& bulk, int first, int last)
{
    // The distances are the greater part of a pass over a long history; a
    // share of points per helper at a time keeps them all busy to the end.
    constexpr int kShare = 512;
    // A short pass, or one no helper is free for, works each step out as
    // it comes to it.
    if (last - first < kShare)
        return;
    std::atomic<int> next{first};
    const auto work = [&] {
        for (;;) {
            const int from = next.fetch_add(kShare);
            if (from > last)
                return;
            const int to = std::min(last, from + kShare - 1);
            for (int p = from; p <= to; ++p) {
                const TCarCoordinates& at = bulk.gps[static_cast<std::size_t>(p)];
                const TCarCoordinates& before = bulk.gps[static_cast<std::size_t>(p - 1)];
                if (at.r_lat != 0 && at.r_lon != 0 && before.r_lat != 0 && before.r_lon != 0)
                    StepKm(p, at.r_lat, at.r_lon, before.r_lat, before.r_lon);
            }
        }
    };
    const THelperJob helpers(work, THelperJob::HelpersOfThisMachine());
    if (helpers.Helped())
        work();
}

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
    TDateTime prevTime = bulk.bss[static_cast<std::size_t>(Y1 - 1)].CarEvents.addedDT;
    bool posFlag = true, speedFlag = true;
    TRouteEventSource route;
    for (int p = range.first; p <= range.last; ++p) {
        TCarCoordinates& pt = bulk.gps[static_cast<std::size_t>(p)];
        const int ce = pt.ce_index;
        if (ce < 0 || ce >= count)
            continue;  // names no event of the history
        const TBulkSubStructure& cur = bulk.bss[static_cast<std::size_t>(ce)];
        const TCarEvent& e = cur.CarEvents;
        const TCarEvent& ep = bulk.bss[static_cast<std::size_t>(ce > 0 ? ce - 1 : ce)].CarEvents;
        double lat = pt.r_lat, lon = pt.r_lon, d = 0;
        std::int64_t s = 0;
        if (e.addedDT != prevTime)
            posFlag = true;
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
                d = 0;
                lat = lon = 0;
                posFlag = false;
            }
            gpsOk = good && (lat != 0 || lon != 0);
            prevTime = e.addedDT;
        }
        DistSum += d;
        pt.r_path_km = d;
        if (speedFlag && gpsOk && posFlag && TrackChecker) {
            TPBGTrackEvent& re = route.Next(ce, e, lat, lon);
            re.cb_kmmeter = e.cb_kmmeter;
            TrackChecker->checkStatus(ui, re, d, s);
        }
    }
}
