#include "core/Precalculate.h"

#include "core/Geo.h"
#include "core/HistoryInterpretation.h"
#include "core/InOutCityChecker.h"
#include "core/TrackChecker.h"
#include "core/uLabels.h"
#include "platform/Numbers.h"

#include <algorithm>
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
    int first = -1;
    int last = -1;
    for (int i = 0; i < n; ++i) {
        const int ce = bulk.gps[static_cast<std::size_t>(i)].ce_index;
        if (first < 0 && ce >= Y1)
            first = i;
        if (ce <= lastEvent && ce >= 0)
            last = i;
    }
    if (first < 0 || last < first)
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

// ---------------------------------------------------------------------------
// The main pass.

namespace {

constexpr double kFarSentinel = 10000;  // start of the lowest and highest speeds
constexpr double kTownSpeed = 40;        // km/h: without town polygons, slower counts as in town
constexpr double kJumpMinKm = 0.01;      // shorter steps are never jumps
constexpr std::int64_t kRefuelGapSec = 50;  // a longer flow-meter gap closes a refuel
constexpr double kSecondsPerHour = 3600;

bool OnlyTimer(const TSetLogreason& r)
{
    return r == TSetLogreason{evr_Timer};
}

int DayOfMonthOf(TDateTime t)
{
    return DecodeDateTime(t).day;
}

QString Num(double v)
{
    return FloatToStr(std::isfinite(v) ? v : 0.0);
}

QString Interval(TDateTime a, TDateTime b)
{
    return ChartDateTimeText(a) + QLatin1Char('\t') + ChartDateTimeText(b) + QLatin1Char('\t');
}

// The state one pass keeps between its points.
struct TPass {
    TPass(TPrecalculate& calc, TBulkEventsStructure& b, TUserInfo& profile)
        : c(calc), bulk(b), ui(profile)
    {
    }
    TPrecalculate& c;
    TBulkEventsStructure& bulk;
    TUserInfo& ui;
    int Y1 = 1, Y2 = 1;

    double lat0 = 0, lon0 = 0;
    TDateTime prevTime = 0;
    bool posFlag = true, speedFlag = true, tempInRange = true;
    bool engineOn = false;
    TDateTime engineOnTime = 0, enginePeriodStart = 0;
    bool haveFirstStart = false, haveLastStop = false;
    TDateTime firstStart = 0, lastStop = 0;
    bool armOn = false;
    TDateTime armStart = 0;
    double armDist = 0, armDistWr = 0;
    bool dig1On = false;
    TDateTime dig1Start = 0;
    bool tamperOn = false, haveTamperStart = false;
    TDateTime tamperStart = 0;
    double tamperDist = 0;
    bool armEnded = false, dig1Ended = false, tamperEnded = false;
    bool prevTown = false;
    TDateTime lastTownChange = 0;
    double kmSinceTown = 0;
    QString lastTownName;
    TCANBUSItem cb;
    TFuelRecItem an2, fuel, an3;
    // Flow meter.
    bool haveFlowTime = false;
    TDateTime lastFlowTime = 0;
    int lastFlowIndex = 0;
    bool refuelOpen = false;
    int refuelStart = 0;
    double rowOut = 0, rowIn = 0, rowCorrOut = 0, rowCorrIn = 0, rowInPlaceOut = 0;
    double refIn = 0, refOut = 0, refCorrIn = 0, refCorrOut = 0;
    double chartCorrIn = 0, chartCorrOut = 0, pbCorrIn = 0, pbCorrOut = 0;
    double totalFlowOut = 0, totalFlowIn = 0;
    // Drivers.
    QString lastDriverCode, lastDriverName;
    bool haveDriverChange = false;
    TDateTime lastDriverChange = 0;
    bool havePeriodStart = false;
    TDateTime periodStart = 0;
    int periodStartIndex = 0;
    bool periodOpen = false;
    QStringList driverCodes;
    bool firstRow = true, pbNewDay = false, dayChanged = false;
    TDateTime lastTime = 0;  // time of the last processed event

    TBulkSubStructure& ev(int i) { return bulk.bss[static_cast<std::size_t>(i)]; }

    void Chart(TWhichChart k, int index, const QString& text)
    {
        c.OnChartAdd(k, index, text);
    }

    void Start()
    {
        const TBulkSubStructure& s = ev(Y1 - 1);
        const TCarEvent& se = s.CarEvents;
        prevTime = se.addedDT;
        engineOn = s.EngineStatus;
        engineOnTime = enginePeriodStart = se.addedDT;
        armOn = s.ArmStatus;
        armStart = dig1Start = se.addedDT;
        tamperOn = s.TamperStat;
        haveTamperStart = tamperOn;
        tamperStart = se.addedDT;
        lastTownChange = se.addedDT;
        cb.Restart(se.cb_tank_liters, se.addedDT);
        cb.fuelStartValue = se.cb_fuel;
        cb.pathKmStartValue = se.cb_kmmeter;
        cb.engTime = se.cb_total_time;
        cb.tank_liters = se.cb_tank_liters;
        an2.Restart(se.r_fuel_AN2, se.addedDT);
        fuel.Restart(se.r_fuel, se.addedDT);
        an3.Restart(ui.connected_tanks ? TPrecalculate::getFuel3forEvent(ui, se) : 0, se.addedDT);
        lastTime = se.addedDT;
    }

    void DriverChart(int index, const TCarEvent& e, const QString& code, const QString& rawName)
    {
        QString name = rawName.isEmpty() ? QLatin1Char('(') + code + QLatin1Char(')') : rawName;
        qsizetype pos = driverCodes.indexOf(code);
        if (pos < 0) {
            driverCodes << code;
            pos = driverCodes.size() - 1;
        } else {
            name.clear();
        }
        Chart(ct_DriversChart, index,
              Interval(lastDriverChange, e.addedDT) + IntToStr(pos) + QLatin1Char('|') + name);
    }

    TPathBookArgs PathBookArgs(bool last)
    {
        TPathBookArgs a;
        a.fDistance = c.DistSum;
        a.fDistanceWr = 0;
        a.fArmDistance = armDist;
        a.fArmDistanceWr = armDistWr;
        a.fTamperDistance = tamperDist;
        a.engineSec = c.engMinutes;
        a.armSec = c.armMinutes;
        a.dig2Sec = c.dig2Minutes;
        a.tamperSec = c.tamperMinutes;
        a.drivingSec = c.drivingSec;
        a.fuel = fuel;
        a.debitFuelOut = rowOut;
        a.debit_FuelOut_InPlace = rowInPlaceOut;
        a.debitFuelIN = rowIn;
        a.pb_d_fuel_IN_Correct = pbCorrIn;
        a.pb_d_fuel_OUT_Correct = pbCorrOut;
        a.debit_correct_FuelIn = rowCorrIn;
        a.debit_correct_FuelOut = rowCorrOut;
        a.cb = cb;
        a.an2 = an2;
        a.an3 = an3;
        a.isValid = true;
        a.first = firstRow;
        a.last = last;
        return a;
    }

    void Point(int p);
    void SecondPart(int ce, TBulkSubStructure& cur, const TBulkSubStructure& prev, std::int64_t s);
    void Close();
};

void TPass::Point(int p)
{
    TCarCoordinates& pt = bulk.gps[static_cast<std::size_t>(p)];
    const int ce = pt.ce_index;
    TBulkSubStructure& cur = ev(ce);
    const TBulkSubStructure& prev = ev(ce > 0 ? ce - 1 : ce);
    TCarEvent& e = cur.CarEvents;
    const TCarEvent& ep = prev.CarEvents;
    const bool engine = cur.EngineStatus;

    // 1-3.
    double lat = pt.r_lat, lon = pt.r_lon;
    const double speed = pt.r_speed;
    double d = 0, dWrong = 0;
    bool distValid = false;
    std::int64_t s = 0;
    if (e.addedDT != prevTime)
        posFlag = true;
    if (c.mainViewInvalidGPS) {
        speedFlag = true;
    } else if (speed > ui.max_speed) {
        speedFlag = !speedFlag;
        if (c.OnNotesAdd)
            c.OnNotesAdd(speedFlag ? e.added + QStringLiteral(" - скоростта е по-голяма, Коригирано")
                                   : e.added + QStringLiteral(" - Скоростта е по-висока от възможната (")
                                         + IntToStr(Round(speed)) + QLatin1Char(')'));
    } else {
        // One over-speed run must not reject every later point.
        speedFlag = true;
    }

    if (ce < Y1) {
        // 4.
        lat0 = lat;
        lon0 = lon;
    } else {
        // 5.1
        if (e.gps.valid == QLatin1String("V") && (c.CalcOnlyValidGPS || !OnlyTimer(e.generated_by))) {
            lat = lon = 0;
            posFlag = false;
        }
        // 5.2
        if (IsGoodGpsPoint(ui, lat, lon, e.r_speed) && lat0 != 0 && lon0 != 0 && JumpAllowed(e, ep)) {
            if (engine || c.ViewEngineOff) {
                d = DistanceKm(lat, lon, lat0, lon0);
                distValid = true;
            }
        } else {
            d = 0;
            lat = lon = 0;
            posFlag = false;
        }
        // 5.3
        if ((lat != 0 || lon != 0) && (engine || c.ViewEngineOff)) {
            lat0 = lat;
            lon0 = lon;
        }
        // 5.4, 5.5
        s = SecondsBetween(e.addedDT, ep.addedDT);
        if (c.DistanceFilter && ui.canbus_ver != 4 && d > kJumpMinKm
            && d > static_cast<double>(s) * ui.max_speed_per_sec && s > 0
            && !OnlyTimer(ep.generated_by) && !OnlyTimer(e.generated_by)) {
            if (c.OnProblemEvent)
                c.OnProblemEvent(prGPS, ce,
                                 QStringLiteral("Грешни координати от GPS, изминати ") + FloatToStrF(d, 2)
                                     + QStringLiteral(" km за  ") + IntToStr(s)
                                     + QStringLiteral(" секунди"),
                                 d);
            dWrong = d;
            d = 0;
            lat = lon = 0;
            distValid = false;
            posFlag = false;
        }
        // 5.6
        prevTime = e.addedDT;
        if (ui._fuel_type == 2)
            c.real_fuelOutCalc += static_cast<double>(s) * ep.r_fuel;  // kept without /3600: stored reports
    }

    // 6.
    if (ui.distance_calc_when_engine_on && !prev.EngineStatus)
        d = 0;
    const bool inputs[3] = {cur.Dig1Status, cur.ArmStatus, cur.TamperStat};
    for (int n = 0; n < 3; ++n)
        if (ui.digIN[static_cast<std::size_t>(n)].on_distance_calc && !inputs[n])
            d = 0;
    // 7.
    c.DistSum += d;
    c.wrDistSum += dWrong + d;
    kmSinceTown += d;
    pt.r_path_km = d;
    // 8.
    const bool gpsOk = IsGoodGpsPoint(ui, lat, lon, e.r_speed);
    bool townNow = false;
    // 9.
    if (cur.ArmStatus) {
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
        armOn = false;
        c.armMinutes += static_cast<int>(SecondsBetween(armStart, e.addedDT));
        ++c.disarmCounter;
        armEnded = true;
        if (c.OnDig2Status)
            c.OnDig2Status(false, e);
    }
    // 10.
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
    // 11.
    if (cur.TamperStat) {
        if (!haveTamperStart) {
            tamperStart = e.addedDT;
            haveTamperStart = true;
        }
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
        c.tamperMinutes += static_cast<int>(SecondsBetween(tamperStart, e.addedDT));
        ++c.tamperOffCounter;
        if (c.OnDig3Status)
            c.OnDig3Status(false, e);
    }
    // 12.
    if (distValid && posFlag) {
        if (c.InOutCityChecker) {
            townNow = c.InOutCityChecker->InCity(lat, lon);
            if (townNow) {
                e.inCity = true;
                const int obj = c.InOutCityChecker->CurrentObj;
                if (obj >= 0 && obj < static_cast<int>(c.InOutCityChecker->Polygons.size()))
                    e.inCitySTR = c.InOutCityChecker->Polygons[static_cast<std::size_t>(obj)].title;
                lastTownName = e.inCitySTR;
                c._path_gradsko += d;
            } else {
                c._path_izwangradsko += d;
            }
            if (c.OnCityEvent && e.inCity != prevTown) {
                const double km = kmSinceTown * (1 + c.distanceFactor());
                c.OnCityEvent(ce, static_cast<int>(SecondsBetween(lastTownChange, e.addedDT)), km);
                lastTownChange = e.addedDT;
                prevTown = e.inCity;
                lastTownName = e.inCitySTR;
                kmSinceTown = 0;
            }
        } else if (e.r_speed < kTownSpeed) {
            e.inCity = true;
            townNow = true;
            c._path_gradsko += d;
        } else {
            c._path_izwangradsko += d;
        }
    } else {
        e.inCity = prevTown;
        e.inCitySTR = lastTownName;
    }
    // 14.
    if (e.r_speed < ui.max_speed && e.gps.valid == QLatin1String("A")) {
        if (townNow) {
            if (e.r_speed > c._speed_max_in_city)
                c._speed_max_in_city = e.r_speed;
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
    // 13, 15.
    if (speedFlag && gpsOk && posFlag) {
        if (c.OnAddPointToObject)
            c.OnAddPointToObject(p);
        if (c.TrackChecker) {
            TPBGTrackEvent re;
            re.index = ce;
            re.lat = lat;
            re.lon = lon;
            re.speed = e.r_speed;
            re.happens = e.addedDT;
            re.driverRemote = e.driverREMOTE;
            re.driverName = e.driverNAME;
            re.driverDBDID = StrToIntDef(e.driverDBID, -1);
            re.path_km = 0;
            re.cb_kmmeter = 0;
            re.cb_path_km = 0;
            re.cb_total_fuel = e.cb_fuel;
            re.cb_total_engtime = RoundToInt(e.cb_total_time);
            c.TrackChecker->checkStatus(ui, re, d, s);
        }
    } else {
        if (speedFlag && c.OnNotesAdd)
            c.OnNotesAdd(e.added + QStringLiteral(" - Проблем с разстоянието"));
        if (c.ViewInvalidSpeed && c.OnAddPointToObject)
            c.OnAddPointToObject(p);
    }

    if (pt.zipped)
        return;
    lastTime = e.addedDT;
    SecondPart(ce, cur, prev, s);
}

void TPass::SecondPart(int ce, TBulkSubStructure& cur, const TBulkSubStructure& prev, std::int64_t s)
{
    TCarEvent& e = cur.CarEvents;
    const TCarEvent& ep = prev.CarEvents;
    const bool charts = static_cast<bool>(c.OnChartAdd);
    // 16, 17.
    if (c.OnNewEvent)
        c.OnNewEvent(ce);
    const double v = e.r_speed;
    if (v > 0 && v < ui.max_speed) {
        c.minSP = std::min(c.minSP, v);
        c.maxSP = std::max(c.maxSP, v);
        ++c.speedCNT;
        c.spSum += v;
    }
    // 18.
    if (ui.analog2_type == 0) {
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
    // 19.
    if (ui.HAS_CANBUS)
        cb.Track(e.cb_tank_liters, e.addedDT);
    if (ui.analog2_type == 1)
        an2.Track(e.r_fuel_AN2, e.addedDT);
    fuel.Track(e.r_fuel, e.addedDT);
    if (ui.connected_tanks) {
        e.r_analog3 = TPrecalculate::getFuel3forEvent(ui, e);
        an3.Track(e.r_analog3, e.addedDT);
    }
    // 20.
    if (e.r_speed >= ui.inPlaceSpeed && cur.EngineStatus)
        c.drivingSec += static_cast<int>(s);
    // 21.
    const bool flow = e.generated_by.Has(evr_mk2_Debitomer)
                      || (ce > 0 && e.generated_by.Has(evr_mk2_DebitomerMY));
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
        if (refuelOpen && gap > kRefuelGapSec) {
            if (c.OnRefuelDebit && (refIn > 0 || refOut > 0))
                c.OnRefuelDebit(refuelStart, lastFlowIndex, refIn, refOut, refCorrIn, refCorrOut);
            ev(lastFlowIndex).CarEvents.generated_by.Include(evr_Debitomer_RefStop);
            if (charts)
                Chart(ct_Debit_Refuel, lastFlowIndex,
                      Interval(ev(refuelStart).CarEvents.addedDT, lastFlowTime));
            refuelOpen = false;
            refIn = refOut = refCorrIn = refCorrOut = 0;
        }
        if (!refuelOpen && e.d_fuel_OUT_lm + e.d_fuel_IN_lm > 0) {
            refuelOpen = true;
            refuelStart = ce;
            e.generated_by.Include(evr_Debitomer_RefStart);
        }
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
    // 22.
    if (e.generated_by.Has(evr_mk2_NewDriver) && e.driverREMOTE != lastDriverCode) {
        if (charts && haveDriverChange && engineOn) {
            DriverChart(ce, e, e.driverREMOTE, e.driverNAME);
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
        lastDriverCode = e.driverREMOTE;
        lastDriverName = e.driverNAME;
        if (c.OnNewDriver)
            c.OnNewDriver(ce);
    }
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
    // 23.
    if (e.generated_by.Has(evr_mk2_Debitomer)) {
        chartCorrIn += e.d_fuel_IN_Correct;
        chartCorrOut += e.d_fuel_OUT_Correct;
        pbCorrIn += e.d_fuel_IN_Correct;
        pbCorrOut += e.d_fuel_OUT_Correct;
    }
    // 24.
    if (charts) {
        Chart(ct_Speed, ce, Num(e.r_speed));
        Chart(ct_Fuel, ce, Num(e.r_fuel_org));
        Chart(ct_Oboroti, ce, IntToStr(cur.EngineStatus ? e.cb_oboroti_calc : 0));
        if (ui._fuel_type == 1)
            Chart(ct_FuelAverage, ce, IntToStr(Round(e.r_fuel)));
        if (ui.analog2_type == 1) {
            Chart(ct_AN2_Tank_ORG, ce, Num(e.r_fuel_org_AN2));
            Chart(ct_AN2_Tank, ce, IntToStr(Round(e.r_fuel_AN2)));
        }
        if (ui.HAS_CANBUS) {
            Chart(ct_CB_Temp1, ce, IntToStr(e.cb_tmpr_1));
            Chart(ct_CB_Temp2, ce, IntToStr(e.cb_tmpr_2));
            Chart(ct_CB_Tank, ce, IntToStr(Round(e.cb_tank_liters)));
            Chart(ct_CB_Tank_ORG, ce, IntToStr(Round(e.cb_tank_liters_org)));
            Chart(ct_CB_Consumption, ce, Num(std::max(0.0, e.cb_fuel - cb.fuelStartValue)));
        }
        Chart(ct_Themperature, ce, Num(e.r_temp));
        Chart(ct_Accumilator, ce, Num(e.r_acc));
        if (ui.connected_tanks)
            Chart(ct_SumTanks, ce, Num(e.r_analog3));
        if (ui.HAS_DEBITOMER && (ui.debitomer_who_inout == 1 || ui.debitomer_who_inout == 2)) {
            Chart(ct_Debitomer_Consumption, ce, Num(std::max(0.0, e.d_fuel_IN - e.d_fuel_OUT)));
            Chart(ct_Debitomer_In, ce, Num(e.d_fuel_IN));
            Chart(ct_Debitomer_Out, ce, Num(e.d_fuel_OUT));
            Chart(ct_Debitomer_Total, ce, Num(rowOut));
            Chart(ct_DebitTemperature_DIFF, ce, Num(std::max(0.0, e.d_fuel_TempOUT - e.d_fuel_TempIN)));
            Chart(ct_DebitCorrectIN, ce, Num(e.d_fuel_IN_Correct));
            Chart(ct_DebitCorrectOUT, ce, Num(e.d_fuel_OUT_Correct));
            Chart(ct_DebitCorrectIN_SUM, ce, Num(chartCorrIn));
            Chart(ct_DebitCorrectOUT_SUM, ce, Num(chartCorrOut));
            Chart(ct_DebitTemperature_IN, ce, Num(e.d_fuel_TempIN));
            Chart(ct_DebitTemperature_OUT, ce, Num(e.d_fuel_TempOUT));
        } else if (ui.HAS_DEBITOMER && ui.debitomer_who_inout == 3) {
            Chart(ct_Debitomer_Consumption, ce, Num(std::max(0.0, e.d_fuel_IN_lm + e.d_fuel_OUT_lm)));
            Chart(ct_Debitomer_In, ce, Num(e.d_fuel_IN_lm));
            Chart(ct_Debitomer_Out, ce, Num(e.d_fuel_OUT_lm));
            Chart(ct_Debitomer_Total, ce, Num(rowIn + rowOut));
            Chart(ct_DebitCorrectIN, ce, Num(rowIn));
            Chart(ct_DebitCorrectOUT, ce, Num(rowOut));
            Chart(ct_DebitTemperature_IN, ce, Num(e.d_fuel_TempIN));
            Chart(ct_DebitTemperature_OUT, ce, Num(e.d_fuel_TempOUT));
        }
        const int thermometers = std::min<int>(ui.termoSensorsCount, kTermoSensorsMax);
        if (thermometers > 0) {
            double sum = 0;
            for (int i = 0; i < thermometers; ++i) {
                const double t = e.termometer[static_cast<std::size_t>(i)];
                sum += t;
                Chart(ct_TermoSensor, ce,
                      IntToStr(i + 1) + QLatin1Char('|') + ui.termoSensor[static_cast<std::size_t>(i)].caption
                          + QLatin1Char('|') + Num(t));
            }
            Chart(ct_TermoSensor, ce, QStringLiteral("0|Осреднено|") + Num(sum / thermometers));
        }
    }
    // 25.
    if (cur.EngineStatus && !engineOn) {
        engineOnTime = e.addedDT;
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
            DriverChart(ce, e, e.driverREMOTE, e.driverNAME);
        if (engineOn) {
            if (charts)
                Chart(ct_Engine, ce, Interval(enginePeriodStart, e.addedDT)
                                         + ApplicationTexts().label_track_Engine());
            c.engMinutes += static_cast<int>(SecondsBetween(e.addedDT, enginePeriodStart)
                                             - std::llabs(Round(static_cast<double>(SecondsBetween(
                                                                    enginePeriodStart, engineOnTime))
                                                                / 2)));
            engineOn = false;
            lastStop = e.addedDT;
            haveLastStop = true;
        }
    }
    // 26.
    if (charts) {
        if (dig1Ended && ui.digIN[0].graph)
            Chart(ct_Dig1, ce, Interval(dig1Start, e.addedDT) + GetDig1Caption(ui, false, false));
        if (armEnded && ui.digIN[1].graph)
            Chart(ct_Arm, ce, Interval(armStart, e.addedDT) + GetDig2Caption(ui, false, false));
        if (tamperEnded && ui.digIN[2].graph)
            Chart(ct_Tamper, ce, Interval(tamperStart, e.addedDT) + GetDig3Caption(ui, false, false));
    }
    dig1Ended = armEnded = tamperEnded = false;
    // 27. The history's last event has no next: no day change there.
    dayChanged = false;
    const int count = static_cast<int>(bulk.bss.size());
    if (ce + 1 < count && DayOfMonthOf(e.addedDT) != DayOfMonthOf(ev(ce + 1).CarEvents.addedDT)) {
        if (engineOn) {
            if (charts)
                Chart(ct_Engine, ce, Interval(enginePeriodStart, e.addedDT)
                                         + ApplicationTexts().label_track_Engine());
            c.engMinutes += static_cast<int>(SecondsBetween(e.addedDT, enginePeriodStart));
            lastStop = e.addedDT;
            haveLastStop = true;
        }
        if (haveFirstStart) {
            if (!haveLastStop) {
                lastStop = e.addedDT;
                haveLastStop = true;
            }
            c.totalWorkTime_Sec = static_cast<int>(SecondsBetween(firstStart, lastStop));
        }
        if (armOn) {
            if (charts && ui.digIN[1].graph)
                Chart(ct_Arm, ce, Interval(armStart, e.addedDT) + GetDig2Caption(ui, false, false));
            c.armMinutes += static_cast<int>(SecondsBetween(armStart, e.addedDT));
        }
        engineOn = dig1On = armOn = false;
        haveFirstStart = false;
        dayChanged = true;
    }
    // 28.
    TPathBookArgs a = PathBookArgs(false);
    const bool written = c.ParseForPathBook(bulk, ui, ce, a);
    rowOut = a.debitFuelOut;
    pbNewDay = a.newDay;
    firstRow = false;
    if (written) {
        cb.Restart(e.cb_tank_liters, e.addedDT);
        an2.Restart(e.r_fuel_AN2, e.addedDT);
        fuel.Restart(e.r_fuel, e.addedDT);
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
        if (pbNewDay && armOn)
            armStart = e.addedDT;
    }
}

void TPass::Close()
{
    const bool charts = static_cast<bool>(c.OnChartAdd);
    const int lastEv = Y2 - 1;
    const TDateTime endTime = ev(lastEv).CarEvents.addedDT;
    if (tamperOn && ui.digIN[2].graph && charts)
        Chart(ct_Tamper, lastEv, Interval(tamperStart, lastTime) + GetDig3Caption(ui, false, false));
    if (dayChanged)
        return;
    if (engineOn) {
        if (charts)
            Chart(ct_Engine, lastEv, Interval(enginePeriodStart, endTime) + ApplicationTexts().label_track_Engine());
        c.engMinutes += static_cast<int>(SecondsBetween(enginePeriodStart, lastTime));
        lastStop = lastTime;
        haveLastStop = true;
    }
    if (haveFirstStart) {
        if (!haveLastStop)
            lastStop = lastTime;
        c.totalWorkTime_Sec = static_cast<int>(SecondsBetween(firstStart, lastStop));
    }
    if (armOn) {
        if (charts && ui.digIN[1].graph)
            Chart(ct_Arm, lastEv, Interval(armStart, endTime) + GetDig2Caption(ui, false, false));
        c.armMinutes += static_cast<int>(SecondsBetween(armStart, lastTime));
    }
    TPathBookArgs a = PathBookArgs(true);
    c.ParseForPathBook(bulk, ui, lastEv, a);
    rowOut = a.debitFuelOut;
    if (refuelOpen) {
        if (c.OnRefuelDebit)
            c.OnRefuelDebit(refuelStart, lastEv, refIn, refOut, refCorrIn, refCorrOut);
        ev(lastEv).CarEvents.generated_by.Include(evr_Debitomer_RefStop);
        if (charts)
            Chart(ct_Debit_Refuel, lastFlowIndex, Interval(ev(refuelStart).CarEvents.addedDT, endTime));
    }
    totalFlowOut += rowOut;
    totalFlowIn += rowIn;
}

}  // namespace

void TPrecalculate::CalcForRegeon(TBulkEventsStructure& bulk, TUserInfo& ui, int Y1, int Y2)
{
    // 1.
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
    minSP = kFarSentinel;
    maxSP = maxSPInCity = maxSPOutCity = -kFarSentinel;
    maxSP_Index = maxSPInCity_Index = Y1;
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

    TPass pass(*this, bulk, ui);
    pass.Y1 = Y1;
    pass.Y2 = Y2;
    // 2, 3.
    pass.Start();
    const TPointRange range = findBedEnd(bulk, Y1, Y2);
    if (!range.empty()) {
        pass.lat0 = bulk.gps[static_cast<std::size_t>(range.first)].r_lat;
        pass.lon0 = bulk.gps[static_cast<std::size_t>(range.first)].r_lon;
    }
    // 4.
    DoAllFuelThieft(bulk, ui, Y1, Y2);
    // 5, 6: a window without points walks nothing and closes nothing.
    if (!range.empty()) {
        for (int p = range.first; p <= range.last; ++p)
            pass.Point(p);
        pass.Close();
    }
    // 7.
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
    totalSelTime_Sec = static_cast<int>(SecondsBetween(bulk.bss[static_cast<std::size_t>(Y1 - 1)].CarEvents.addedDT, pass.lastTime));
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
    for (int p = range.first; p <= range.last; ++p) {
        TCarCoordinates& pt = bulk.gps[static_cast<std::size_t>(p)];
        const int ce = pt.ce_index;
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
        if (ce < Y1) {
            lat0 = lat;
            lon0 = lon;
        } else {
            if (e.gps.valid == QLatin1String("V") && (CalcOnlyValidGPS || !OnlyTimer(e.generated_by))) {
                lat = lon = 0;
                posFlag = false;
            }
            if (IsGoodGpsPoint(ui, lat, lon, e.r_speed) && lat0 != 0 && lon0 != 0 && JumpAllowed(e, ep)) {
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
            prevTime = e.addedDT;
        }
        DistSum += d;
        pt.r_path_km = d;
        if (speedFlag && IsGoodGpsPoint(ui, lat, lon, e.r_speed) && posFlag && TrackChecker) {
            TPBGTrackEvent re;
            re.index = ce;
            re.lat = lat;
            re.lon = lon;
            re.speed = e.r_speed;
            re.happens = e.addedDT;
            re.driverRemote = e.driverREMOTE;
            re.driverName = e.driverNAME;
            re.driverDBDID = StrToIntDef(e.driverDBID, -1);
            re.cb_kmmeter = e.cb_kmmeter;
            TrackChecker->checkStatus(ui, re, d, s);
        }
    }
}
