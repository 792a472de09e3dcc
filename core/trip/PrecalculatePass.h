#pragma once
// The state of one main pass of the trip calculator between its points, and
// the per-point steps. Used only by TPrecalculate, whose two passes over a
// window (CalcForRegeon, CalcForRegeonOnlyTrack) are written beside them in
// PrecalculatePass.cpp.

#include "core/routes/InOutCityChecker.h"
#include "core/routes/TrackChecker.h"
#include "core/texts/uLabels.h"
#include "core/trip/Precalculate.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace precalc {

constexpr double kFarSentinel = 10000;  // start of the lowest and highest speeds
constexpr double kTownSpeed = 40;        // km/h: without town polygons, slower counts as town km
constexpr double kJumpMinKm = 0.01;      // shorter steps are never jumps
constexpr std::int64_t kRefuelGapSec = 50;  // a longer flow-meter gap closes a refuel
constexpr double kSecondsPerHour = 3600;

// Seconds as the result fields and path-book rows hold them (int): a history
// whose clock jumps by decades, or runs backwards, saturates them instead of
// overflowing.
inline int SecondsField(std::int64_t seconds)
{
    return static_cast<int>(std::clamp<std::int64_t>(seconds, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}
inline void AddSeconds(int& total, std::int64_t seconds)
{
    total = SecondsField(std::int64_t{total} + seconds);
}

inline bool OnlyTimer(const TSetLogreason& r)
{
    return r == TSetLogreason{evr_Timer};
}

// Whether two times fall on different days of the month. Times of one date
// (the same whole number of days) are not decoded: most points share their
// neighbour's date.
inline bool DayOfMonthDiffers(TDateTime a, TDateTime b)
{
    return std::trunc(a) != std::trunc(b) && DecodeDateTime(a).day != DecodeDateTime(b).day;
}

inline QString Num(double v)
{
    return FloatToStr(std::isfinite(v) ? v : 0.0);
}

// `prefix` followed by Num(v), made in one allocation: the chart texts sent
// for every point.
inline QString PrefixedNum(const QString& prefix, double v)
{
    TNumberChars digits;
    FloatToStr(std::isfinite(v) ? v : 0.0, digits);
    QString text(prefix.size() + digits.size(), Qt::Uninitialized);
    QChar* out = std::copy(prefix.cbegin(), prefix.cend(), text.data());
    for (const char ch : digits)
        *out++ = QLatin1Char(ch);
    return text;
}

// The title of the thermometers' mean on the temperature chart.
inline const QString kMeanTermoTitle = QStringLiteral("Осреднено");

inline QString Interval(TDateTime a, TDateTime b)
{
    return ChartDateTimeText(a) + QLatin1Char('\t') + ChartDateTimeText(b) + QLatin1Char('\t');
}

// text == latin1, without a call: the pass compares the fix's validity and
// the profile's choices at every point.
inline bool TextIs(const QString& text, QLatin1StringView latin1)
{
    if (text.size() != latin1.size())
        return false;
    for (qsizetype i = 0; i < latin1.size(); ++i)
        if (text.at(i) != latin1.at(i))
            return false;
    return true;
}

// Gives `to` the text of `from`. A text it holds already (the history's
// events mostly repeat their driver's and town's texts) is left as it is,
// without touching the shared count.
inline void ShareText(QString& to, const QString& from)
{
    if (to.isSharedWith(from) || (to.isNull() == from.isNull() && to == from))
        return;
    to = from;
}

// The route checker's event of each point, one kept for the whole pass: it is
// set as a new event would be, but the driver texts are copied, and the
// driver's database id read, only when the point's event holds other ones.
struct TRouteEventSource {
    TPBGTrackEvent re;
    QString dbidText;  // the text driverDBDID was read from
    int dbid = -1;     // StrToIntDef(dbidText, -1)

    TPBGTrackEvent& Next(int ce, const THistoryEvent& e, double lat, double lon)
    {
        re.index = ce;
        re.generated = re.route_id = re.obj_id = 0;
        re.time_in_sec = 0;
        re.happens = e.addedDT;
        re.lat = lat;
        re.lon = lon;
        re.speed = e.r_speed;
        re.path_km = re.cb_kmmeter = re.cb_path_km = re.cb_total_fuel = 0;
        re.cb_total_engtime = 0;
        re.driving_time = 0;
        if (!re.obj_name.isNull())
            re.obj_name = QString();
        ShareText(re.driverRemote, e.driverREMOTE());
        ShareText(re.driverName, e.driverNAME());
        if (!(dbidText.isSharedWith(e.driverDBID()) ||
              (dbidText.isNull() == e.driverDBID().isNull() && dbidText == e.driverDBID()))) {
            dbidText = e.driverDBID();
            dbid = StrToIntDef(dbidText, -1);
        }
        re.driverDBDID = dbid;
        return re;
    }
};

}  // namespace precalc

struct TPrecalculatePass {
    TPrecalculatePass(TPrecalculate& calc, TBulkEventsStructure& b, TUserInfo& profile)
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
    precalc::TRouteEventSource route;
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
    // The arguments of the path-book step of every point, kept so that a
    // point whose row goes on fills only what the step reads.
    TPathBookArgs pbArgs;
    // By thermometer chart series (0 the mean, then the thermometers), filled
    // when the chart sink takes ct_TermoSensor: the text's "series|title|",
    // the title, and whether the point goes to OnTermoSensorValue.
    std::array<QString, kTermoSensorsMax + 1> termoPrefix;
    std::array<QString, kTermoSensorsMax + 1> termoTitle;
    std::array<bool, kTermoSensorsMax + 1> termoAsNumber{};
    bool firstRow = true, pbNewDay = false, dayChanged = false;
    TDateTime lastTime = 0;  // time of the last processed event

    TBulkSubStructure& ev(int i) { return bulk.bss[static_cast<std::size_t>(i)]; }

    // Sends a chart text when the chart sink takes its kind: `text` makes
    // it, and is only called then.
    template <typename Text>
    void Chart(TWhichChart k, int index, Text&& text)
    {
        if (c.ChartKinds.test(static_cast<std::size_t>(k)))
            c.OnChartAdd(k, index, text());
    }

    void Start()
    {
        const TBulkSubStructure& s = ev(Y1 - 1);
        const THistoryEvent& se = s.CarEvents;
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
        if (c.OnChartAdd && c.ChartKinds.test(ct_TermoSensor)) {
            termoTitle[0] = precalc::kMeanTermoTitle;
            for (int i = 0; i < std::min<int>(ui.termoSensorsCount, kTermoSensorsMax); ++i)
                termoTitle[static_cast<std::size_t>(i + 1)] =
                    ui.termoSensor[static_cast<std::size_t>(i)].caption;
            for (std::size_t k = 0; k < termoTitle.size(); ++k) {
                termoPrefix[k] = IntToStr(static_cast<int>(k)) + QLatin1Char('|') + termoTitle[k] +
                                 QLatin1Char('|');
                termoAsNumber[k] = c.OnTermoSensorValue && !termoTitle[k].contains(QLatin1Char('|'));
            }
        }
    }

    // A thermometer chart point of series `series` (0 the mean).
    void TermoChart(int index, int series, double value);

    void DriverChart(int index, const THistoryEvent& e, const QString& code, const QString& rawName)
    {
        QString name = rawName.isEmpty() ? QLatin1Char('(') + code + QLatin1Char(')') : rawName;
        qsizetype pos = driverCodes.indexOf(code);
        if (pos < 0) {
            driverCodes << code;
            pos = driverCodes.size() - 1;
        } else {
            name.clear();
        }
        Chart(ct_DriversChart, index, [&] {
            return precalc::Interval(lastDriverChange, e.addedDT) + IntToStr(pos) +
                   QLatin1Char('|') + name;
        });
    }

    // What a path-book step reads of its arguments.
    void PathBookStepArgs(TPathBookArgs& a, bool last) const
    {
        a.engineSec = c.engMinutes;
        a.armSec = c.armMinutes;
        a.dig2Sec = c.dig2Minutes;
        a.tamperSec = c.tamperMinutes;
        a.debitFuelOut = rowOut;
        a.isValid = true;
        a.first = firstRow;
        a.last = last;
    }
    // The rest, which only writing a row reads.
    void PathBookRowArgs(TPathBookArgs& a) const
    {
        a.fDistance = c.DistSum;
        a.fDistanceWr = 0;
        a.fArmDistance = armDist;
        a.fArmDistanceWr = armDistWr;
        a.fTamperDistance = tamperDist;
        a.drivingSec = c.drivingSec;
        a.fuel = fuel;
        a.debit_FuelOut_InPlace = rowInPlaceOut;
        a.debitFuelIN = rowIn;
        a.pb_d_fuel_IN_Correct = pbCorrIn;
        a.pb_d_fuel_OUT_Correct = pbCorrOut;
        a.debit_correct_FuelIn = rowCorrIn;
        a.debit_correct_FuelOut = rowCorrOut;
        a.cb = cb;
        a.an2 = an2;
        a.an3 = an3;
    }
    TPathBookArgs PathBookArgs(bool last) const
    {
        TPathBookArgs a;
        PathBookStepArgs(a, last);
        PathBookRowArgs(a);
        return a;
    }

    void Point(int p);
    void SecondPart(int ce, TBulkSubStructure& cur, const TBulkSubStructure& prev, std::int64_t s);
    void Close();
};
