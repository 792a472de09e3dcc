// The trip calculation on arbitrary histories, profiles and city files, the
// way the trip report runs it: a history reply through the interpretation,
// then the main pass over a window with the route and town checkers, a
// second pass over a part of it without the route checker, the route-only
// pass and the movement pass. Every event has a listener that checks what
// it is given: every number finite, every event index inside the history,
// every point index inside the track. After each pass the result fields and
// what the passes wrote into the history must be finite too.
//
// Input: kOptionBytes of settings (the profile's options, the calculator's
// options, the windows), then the city files up to the first NUL byte, then
// the history reply ("||" between lines). City files are separated by a form
// feed; each is its name (without ".dta") up to the first line break, then
// its body.
#include "FuzzSupport.h"

#include "core/base/String_Routines.h"
#include "core/fixtures/HistoryFixture.h"
#include "core/history/GpsCorrection.h"
#include "core/history/HistoryInterpretation.h"
#include "core/routes/InOutCityChecker.h"
#include "core/routes/TrackChecker.h"
#include "core/trip/Precalculate.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kOptionBytes = 32;
constexpr int kMostCityFiles = 3;
constexpr qsizetype kMostCityNameBytes = 80;
constexpr qsizetype kMostCityBytes = 4096;
// A window bound of at least this counts back from the history's end.
constexpr int kFromEnd = 0x4000;

// Routes around the positions the seeds drive through: a point object at the
// start, a rectangle on the way and a region holding the whole area with a
// speed band, so the route checker enters, leaves and alerts.
const QString& RouteReply()
{
    static const QString reply = QStringLiteral(
        "21\t2\tSofia\t10\t60\t1::22|PNT|42.6959|23.3232|0.005|0.005|Depot|0|0|0\t"
        "23|TUserRectObject|42.70|23.33|42.72|23.36|Gate\n"
        "24\t0\tArea\t0\t90\t1::25|TUserRegionMapObject||objectsCount=4|lbl.capt=Region|"
        "coord.0.lat=42.5|coord.0.lon=23.0|coord.1.lat=42.5|coord.1.lon=23.6|"
        "coord.2.lat=42.9|coord.2.lon=23.6|coord.3.lat=42.9|coord.3.lon=23.0|\n");
    return reply;
}

const TDriversRemoteList& Drivers()
{
    static const TDriversRemoteList drivers = {
        {1, QStringLiteral("A"), QStringLiteral("A1B2"), 0, 2e6},
        {2, QStringLiteral("B"), QStringLiteral("9ABC"), 0, 0},
    };
    return drivers;
}

const std::vector<TUserInfo>& BaseProfiles()
{
    static const std::vector<TUserInfo> profiles = [] {
        std::vector<TUserInfo> v = FuzzProfiles();
        v.push_back(ParseUserInfoLine(HistoryFixtureProfile().Text()));
        return v;
    }();
    return profiles;
}

// The input's option bytes; past the input's end every byte reads 0.
class Options {
public:
    Options(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte(std::size_t i) const { return i < size_ ? data_[i] : 0; }
    bool Bit(std::size_t i, int bit) const { return ((Byte(i) >> bit) & 1) != 0; }
    int Signed(std::size_t i) const { return static_cast<std::int8_t>(Byte(i)); }
    int Word(std::size_t i) const
    {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(Byte(i) | Byte(i + 1) << 8));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

QString Pick(int which, std::initializer_list<const char*> texts)
{
    const auto* it = texts.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(which) % texts.size());
    return QString::fromLatin1(*it);
}

TUserInfo MakeProfile(const Options& o)
{
    TUserInfo ui = BaseProfiles()[o.Byte(2) % BaseProfiles().size()];
    ui.HAS_GPS = o.Bit(1, 1);
    ui.HAS_CANBUS = o.Bit(1, 2);
    ui.HAS_DEBITOMER = o.Bit(1, 3);
    ui.HAS_FUELSENSOR = o.Bit(1, 4);
    ui.connected_tanks = o.Bit(1, 5);
    ui.alarm_min_in_percents = o.Bit(1, 6);
    ui.add_default_if_no_movement = o.Bit(1, 7);
    ui.distance_calc_when_engine_on = o.Bit(2, 3);
    for (int n = 0; n < 3; ++n) {
        ui.digIN[static_cast<std::size_t>(n)].on_distance_calc = o.Bit(2, 4 + n);
        ui.digIN[static_cast<std::size_t>(n)].graph = o.Bit(25, n);
    }
    ui.canbus_ver = o.Byte(3) % 6;
    ui.debitomer_who_inout = (o.Byte(3) >> 3) % 5;
    ui._fuel_type = o.Byte(4) % 4;
    ui.analog2_type = (o.Byte(4) >> 2) % 3;
    ui.termoSensorsCount = static_cast<std::uint8_t>((o.Byte(4) >> 4) % (kTermoSensorsMax + 1));
    static const std::array<const char*, kTermoSensorsMax> ids = {",28A1,", ",28A2,", ",28A3,", ",28A4,"};
    for (int i = 0; i < ui.termoSensorsCount; ++i) {
        TTermoRecord& t = ui.termoSensor[static_cast<std::size_t>(i)];
        if (t.ids.isEmpty())
            t.ids = QString::fromLatin1(ids[static_cast<std::size_t>(i)]);
        if (t.caption.isEmpty())
            t.caption = QStringLiteral("T%1").arg(i + 1);
    }
    ui.fuel3_1 = o.Byte(5) % 5;
    ui.fuel3_2 = (o.Byte(5) >> 3) % 5;
    ui.max_speed = o.Byte(6);
    ui.max_speed_per_sec = o.Byte(7) / 100.0;
    ui.inPlaceSpeed = o.Byte(8) % 32;
    ui.path_field = Pick(o.Byte(9), {"gps", "can", "x", ""});
    ui.engine_field = Pick(o.Byte(9) >> 2, {"calc", "can", "x", ""});
    ui.srrazh_field = Pick(o.Byte(9) >> 4, {"path", "time"});
    ui.calc_inplace = Pick(o.Byte(9) >> 5, {"speed", "oboroti", "", "other"});
    ui._path_km_constant = o.Signed(10);
    ui._path_wrong_km_constant = o.Signed(11);
    ui.alarm_min = o.Byte(12) % 64;
    ui._fuel_calc_min_in = o.Byte(13) % 32;
    ui.fuel_in_place_factor = o.Signed(14) / 10.0;
    ui.temperature_min = o.Signed(15);
    ui.temperature_max = o.Signed(16);
    ui._fuel_cons_gradsko = o.Byte(17) / 4.0;
    ui._fuel_cons_izwangrada = o.Byte(18) / 4.0;
    ui._fuel_cons_dwigatel = o.Byte(19) / 4.0;
    ui._fuel_cons_bure = o.Byte(20) / 4.0;
    ui.inplace_oboroti = o.Byte(21) * 20;
    for (int d = 0; d < 7; ++d) {
        TWorkingDay& day = ui.workingTime[static_cast<std::size_t>(d)];
        day.work_day = o.Bit(22, d);
        // Quarter hours; an end before the start crosses midnight.
        day.start_time = (o.Byte(23) % 96) / 96.0;
        day.end_time = (o.Byte(24) % 96) / 96.0;
    }
    return ui;
}

// A window bound: as given, or counted back from the end of `count` events.
int Bound(int raw, int count)
{
    return raw >= kFromEnd ? count - (raw - kFromEnd) : raw;
}

// Writes the city files of `part` into the folder, unless they are those of
// the last input, which are still there.
void WriteCityFiles(const QTemporaryDir& folder, QByteArrayView part)
{
    static QByteArray last;
    static QStringList written;
    if (part == QByteArrayView(last) && !last.isNull())
        return;
    for (const QString& name : written)
        QFile::remove(folder.filePath(name));
    written.clear();
    last = part.toByteArray();
    const QList<QByteArray> files = last.left(kMostCityBytes).split('\f');
    for (qsizetype f = 0; f < files.size() && f < kMostCityFiles; ++f) {
        const QByteArray& file = files[f];
        const qsizetype newline = file.indexOf('\n');
        QByteArray name = (newline < 0 ? file : file.left(newline)).left(kMostCityNameBytes);
        name.replace('/', '_');
        name.replace('\0', '_');
        name += ".dta";
        const QString fileName = QFile::decodeName(name);
        QFile out(folder.filePath(fileName));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        if (newline >= 0)
            out.write(file.mid(newline + 1));
        written << fileName;
    }
}

bool Finite(double v)
{
    return std::isfinite(v);
}

// A chart text's numbers: the date-times of interval texts, the value of a
// thermometer text, or the whole text as a number.
void CheckChartText(TWhichChart kind, const QString& text)
{
    double v = 0;
    switch (kind) {
    case ct_Engine:
    case ct_Arm:
    case ct_FuelTheft:
    case ct_FuelTheft_CANBUS:
    case ct_FuelTheft_TEMPERATURE:
    case ct_FuelTheft_ANALOG3:
    case ct_Dig1:
    case ct_Tamper:
    case ct_DriversChart:
    case ct_Debit_Refuel: {
        const QStringList parts = text.split(QLatin1Char('\t'));
        FuzzCheck(parts.size() >= 3);
        for (int i = 0; i < 2; ++i)
            FuzzCheck(TryStrToFloat(parts[i], v) && Finite(v));
        return;
    }
    case ct_TermoSensor: {
        const qsizetype bar = text.lastIndexOf(QLatin1Char('|'));
        FuzzCheck(bar > 0);
        FuzzCheck(TryStrToFloat(QStringView(text).mid(bar + 1), v) && Finite(v));
        return;
    }
    default:
        FuzzCheck(TryStrToFloat(text, v) && Finite(v));
    }
}

void CheckRow(const TPBEvents& r, int count)
{
    FuzzCheck(r.index >= 0 && r.index < count);
    for (double v : {r.path_km, r.path_wrong, r.path_gradsko, r.path_izwangradsko, r.path_arm,
                     r.path_arm_wrong, r.path_tamper, r.fuel, r.fuel_in, r.fuel_out,
                     r.inplace_fuel_out, r.fuel100km, r.speed_max, r.speed_min, r.speed_ave,
                     r.speed_max_in_city, r.temperature_min, r.temperature_max,
                     r.fuel_out_calc_total, r.fuel_out_calc_engine, r.fuel_out_calc_distance,
                     r.debit_fuel_out, r.debit_fuel_in, r.debit_correct_fuel_out,
                     r.debit_correct_fuel_in, r.inplace_debit_fuel_out, r.pb_d_fuel_IN_Correct,
                     r.pb_d_fuel_OUT_Correct, r.inplace_fuel, r.cb_fuel_in_tank,
                     r.cb_fuel_out_fuel, r.cb_fuel_out_tank, r.cb_inplace_fuel_out_fuel,
                     r.cb_inplace_fuel_out_tank, r.cb_eng_time, r.cb_tank_liters, r.cb_kilometer,
                     r.cb_totaltime, r.cb_total_fuel, r.cb_path_km, r.cb_temperat_1_min,
                     r.cb_temperat_1_max, r.cb_temperat_2_min, r.cb_temperat_2_max,
                     r.an2_fuel_in, r.an2_fuel_out, r.an2_inplace_fuel_out, r.an3_fuel_in,
                     r.an3_fuel_out, r.an3_inplace_fuel_out, r.start_dt, r.added})
        FuzzCheck(Finite(v));
}

void CheckRouteEvent(const TPBGTrackEvent& e, int count)
{
    FuzzCheck(e.index >= 0 && e.index < count);
    for (double v : {e.happens, e.lat, e.lon, e.speed, e.path_km, e.cb_kmmeter, e.cb_path_km,
                     e.cb_total_fuel})
        FuzzCheck(Finite(v));
}

// Listeners on every event of the calculator, checking what they are given.
void Attach(TPrecalculate& calc, const TBulkEventsStructure& bulk)
{
    const int count = static_cast<int>(bulk.bss.size());
    const int points = static_cast<int>(bulk.gps.size());
    const auto event = [count](int index) { FuzzCheck(index >= 0 && index < count); };
    calc.OnNewEvent = event;
    calc.OnNewDriver = event;
    calc.OnAddPointToObject = [points](int p) { FuzzCheck(p >= 0 && p < points); };
    calc.OnProblemEvent = [event](TProblem problem, int index, const QString&, double value) {
        FuzzCheck(problem >= prUnknown && problem <= prFuelAnalog3);
        event(index);
        FuzzCheck(Finite(value));
    };
    calc.OnNotesAdd = [](const QString& text) { FuzzCheck(!text.isEmpty()); };
    calc.OnChartAdd = [event](TWhichChart kind, int index, const QString& text) {
        FuzzCheck(kind >= 0 && kind < kWhichChartCount);
        event(index);
        CheckChartText(kind, text);
    };
    calc.OnPBEvent = [event, count](int index, const TPBEvents& row) {
        event(index);
        CheckRow(row, count);
    };
    calc.OnTahoEvent = [event, count](int index, const TPBEvents& row) {
        event(index);
        CheckRow(row, count);
    };
    calc.OnCityEvent = [event](int index, int, double km) {
        event(index);
        FuzzCheck(Finite(km));
    };
    calc.OnDriverPeriod = [event](int a, int b, TDateTime from, TDateTime to) {
        event(a);
        event(b);
        FuzzCheck(Finite(from) && Finite(to));
    };
    calc.OnRefuelDebit = [event](int a, int b, double fin, double fout, double cin, double cout) {
        event(a);
        event(b);
        FuzzCheck(Finite(fin) && Finite(fout) && Finite(cin) && Finite(cout));
    };
    const auto status = [](bool, const THistoryEvent& e) { FuzzCheck(Finite(e.addedDT)); };
    calc.OnDig1Status = status;
    calc.OnDig2Status = status;
    calc.OnDig3Status = status;
}

void CheckFuel(const TFuelRecord& f)
{
    for (double v : {f.f_in, f.f_out, f.f_out_inplace, f.f_100km, f.f_1h})
        FuzzCheck(Finite(v));
}

// The result fields of a main pass over the window that starts at Y1 (as
// the pass takes it) of `count` events.
void CheckResults(const TPrecalculate& c, int count, int Y1)
{
    for (double v : {c.spSum, c.minSP, c.maxSP, c.maxSPInCity, c.maxSPOutCity, c.aveSP,
                     c.cb_DistSum, c.DistSum, c.wrDistSum, c.cb_engMinutes, c.real_fuelOutCalc,
                     c.cb_Total_tank_fuel_in, c.cb_Total_tank_fuel_out, c.totalFuelOut,
                     c.totalFuelIn, c.fuelOut100km, c.fuelOutInPlace, c.fuelOut100kmOnMove,
                     c.totalPath_arm, c.totalPath_tamper})
        FuzzCheck(Finite(v));
    for (const TFuelRecord* f : {&c.fuelCalcAn2, &c.fuelCalcAn3, &c.fuelCalc, &c.fuelDebit,
                                 &c.fuelSensor, &c.fuelCompSensor, &c.fuelComp})
        CheckFuel(*f);
    FuzzCheck(c.speedCNT >= 1);
    if (count > 0) {
        // An event of the history, or the window's start when nothing was counted.
        const int highest = std::max(count - 1, Y1);
        FuzzCheck(c.maxSP_Index >= 0 && c.maxSP_Index <= highest);
        FuzzCheck(c.maxSPInCity_Index >= 0 && c.maxSPInCity_Index <= highest);
    }
}

// What the passes wrote into the history.
void CheckBulk(const TBulkEventsStructure& bulk)
{
    for (const TCarCoordinates& p : bulk.gps)
        FuzzCheck(Finite(p.r_path_km));
    for (const TBulkSubStructure& e : bulk.bss)
        FuzzCheck(Finite(e.CarEvents.r_analog3));
}

int ClampedStart(int Y1, int count)
{
    return count == 0 ? Y1 : std::clamp(Y1, 1, count);
}

// The folder the city files of each input are written to.
const QTemporaryDir& CityFolder()
{
    static const QTemporaryDir cities;
    return cities;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The interpretation writes its log into the current folder: the runs go
    // on in a folder that is gone, so every write fails quickly.
    static QTemporaryDir folder;
    if (folder.isValid() && QDir::setCurrent(folder.path()))
        folder.remove();
    CityFolder();
    RouteReply();
    Drivers();
    BaseProfiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QTemporaryDir& cities = CityFolder();
    if (size < kOptionBytes || !cities.isValid())
        return 0;
    const Options o(data, kOptionBytes);
    const auto* rest = reinterpret_cast<const char*>(data + kOptionBytes);
    const std::size_t restSize = size - kOptionBytes;
    const void* nul = std::memchr(rest, '\0', restSize);
    const std::size_t cityBytes = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - rest) : 0;
    const std::size_t historyStart = nul ? cityBytes + 1 : 0;
    WriteCityFiles(cities, QByteArrayView(rest, static_cast<qsizetype>(cityBytes)));

    // The history.
    const QString text = FuzzText(data + kOptionBytes + historyStart, restSize - historyStart, o.Bit(0, 0));
    FixInvalidGpsCoordinates = o.Bit(0, 3);
    TUserInfo ui = MakeProfile(o);
    TBulkEventsStructure bulk;
    InterpretEvents(o.Bit(0, 2) ? 2 : 1, ui, bulk, SplitByDelimiter(text, QStringLiteral("||")),
                    o.Bit(0, 1), {}, Drivers());
    const int count = static_cast<int>(bulk.bss.size());

    TPrecalculate calc;
    calc.ViewEngineOff = o.Bit(0, 4);
    calc.CalcOnlyValidGPS = !o.Bit(0, 5);
    calc.DistanceFilter = !o.Bit(0, 6);
    calc.ViewInvalidSpeed = o.Bit(0, 7);
    calc.mainViewInvalidGPS = o.Bit(1, 0);
    Attach(calc, bulk);
    TInOutCityChecker towns(cities.path());
    calc.InOutCityChecker = o.Bit(25, 3) ? nullptr : &towns;
    const auto routes = TrackCheckerFromReply(RouteReply(), QString());
    routes->OnRouteEvent = [count](TPBGTrackEvent& e) { CheckRouteEvent(e, count); };
    routes->OnRouteSpeedAlertEvent = routes->OnRouteEvent;

    // The main pass with the route checker, then a part of the window without it.
    const int Y1 = Bound(o.Word(26), count);
    const int Y2 = Bound(o.Word(28), count);
    calc.TrackChecker = routes.get();
    calc.CalcForRegeon(bulk, ui, Y1, Y2);
    CheckResults(calc, count, ClampedStart(Y1, count));
    CheckBulk(bulk);
    calc.TrackChecker = nullptr;
    const int subY1 = Y1 + (o.Byte(30) & 0x0F);
    const int subY2 = Y2 - (o.Byte(30) >> 4) + static_cast<int>(o.Signed(31) / 64);
    calc.CalcForRegeon(bulk, ui, subY1, subY2);
    CheckResults(calc, count, ClampedStart(subY1, count));
    CheckBulk(bulk);

    // Route checking alone, with a checker of its own, and the movement pass.
    const auto onlyRoutes = TrackCheckerFromReply(RouteReply(), QStringLiteral("2"));
    onlyRoutes->OnRouteEvent = routes->OnRouteEvent;
    onlyRoutes->OnRouteSpeedAlertEvent = routes->OnRouteEvent;
    calc.TrackChecker = onlyRoutes.get();
    calc.DistSum = 0;
    calc.CalcForRegeonOnlyTrack(bulk, ui, Y1, Y2);
    FuzzCheck(Finite(calc.DistSum));
    CheckBulk(bulk);
    FuzzCheck(calc.CalcForRegeonOnlyTaho(bulk, ui, Y1, Y2).isEmpty());
    return 0;
}
