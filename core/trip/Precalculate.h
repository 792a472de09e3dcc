#pragma once
// The trip calculation over an interpreted history: for a window of the
// history's events it computes distances (GPS and CAN bus), speeds, town and
// out-of-town distances, fuel use by every fuel source the vehicle has,
// engine, arm and tamper times, flow-meter refuels, driver periods, route
// visits (through the route checker), sudden fuel drops and the path-book
// rows. It shows nothing: everything it finds goes out through its events,
// and the totals stay in its public result fields.
//
// Each event fires only when assigned, and the texts an event carries are
// only composed when it is assigned, so a pass with few listeners allocates
// few texts.

#include "core/history/BulkEvents.h"
#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"
#include "core/trip/PathBook.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>
#include <bitset>
#include <functional>
#include <vector>

class TMyTrackChecker;
class TInOutCityChecker;

// Problem kinds of OnProblemEvent; the order is fixed (peers store the number).
enum TProblem : int {
    prUnknown,
    prFuel,          // fuel drop on the main fuel sensor
    prGPS,           // impossible GPS jump
    prTemperature,   // temperature outside the vehicle's working interval
    prFuelCB,        // fuel drop on the CAN-bus tank level
    prFuelTemperat,  // fuel drop on the second analog input
    prLowSpeedInRoute,
    prHiSpeedInRoute,
    noprMinMaxSpeed,
    prFuelAnalog3,  // fuel drop on the sum of connected tanks
};

// Chart kinds of OnChartAdd; the order is fixed (the trip report reads it).
// Texts: numbers with "."; date-times (DT) as their decimal number of days;
// interval charts are "startDT TAB endDT TAB caption".
enum TWhichChart : int {
    ct_Speed,                  // km/h
    ct_Themperature,           // the temperature
    ct_Accumilator,            // accumulator volts
    ct_Fuel,                   // unsmoothed fuel level
    ct_FuelAverage,            // smoothed fuel level, whole number
    ct_Engine,                 // interval, label_track_Engine
    ct_Arm,                    // interval, caption of digital input 2
    ct_FuelTheft,              // interval, "Повишен разход"
    ct_FuelTheft_CANBUS,       // as ct_FuelTheft
    ct_FuelTheft_TEMPERATURE,  // as ct_FuelTheft
    ct_FuelTheft_ANALOG3,      // as ct_FuelTheft
    ct_Dig1,                   // interval, caption of digital input 1
    ct_Debitomer_In,
    ct_Debitomer_Out,
    ct_Debitomer_Consumption,  // never below 0
    ct_Debitomer_Total,
    ct_DebitTemperature_IN,
    ct_DebitTemperature_OUT,
    ct_DebitTemperature_DIFF,  // out minus in, never below 0
    ct_DebitCorrectIN,
    ct_DebitCorrectOUT,
    ct_DebitCorrectIN_SUM,
    ct_DebitCorrectOUT_SUM,
    ct_CB_Temp1,  // whole number
    ct_CB_Temp2,  // whole number
    ct_CB_Tank,   // litres, rounded
    ct_CB_FuelIn,   // never sent
    ct_CB_FuelOut,  // never sent
    ct_CB_Tank_ORG,     // unsmoothed litres, rounded
    ct_CB_Consumption,  // fuel counter since the path-book row start, never below 0
    ct_Tamper,          // interval, caption of digital input 3
    ct_AN2_Tank,        // rounded
    ct_AN2_Tank_ORG,
    ct_Oboroti,      // engine speed while the engine runs, else 0
    ct_TermoSensor,  // "i|caption|value" per thermometer, then "0|Осреднено|mean"
    ct_DriversChart,  // "startDT TAB endDT TAB position|name"
    ct_Debit_Refuel,  // "startDT TAB endDT TAB"
    ct_SumTanks,
    ct_Period,  // never sent
};
constexpr int kWhichChartCount = ct_Period + 1;

// Fuel by one source.
struct TFuelRecord {
    double f_in = 0;           // litres filled
    double f_out = 0;          // litres used
    double f_out_inplace = 0;  // litres used standing
    double f_100km = 0;        // litres per 100 km
    double f_1h = 0;           // litres per engine hour
};
void zeroFuel(TFuelRecord& f);

// The events.
using TCalcCallback_Event = std::function<void(int index)>;
using TCalcStatusChanged = std::function<void(bool status, const THistoryEvent& ce)>;
using TCalcCallbackCity_Event = std::function<void(int index, int time, double path_km)>;
using TCalcCallBack_DriverPeriod =
    std::function<void(int indexStart, int indexStop, TDateTime startDT, TDateTime endDT)>;
using TCalcCallBack_AddLog = std::function<void(const QString& st)>;
using TCalcCallback_Problem =
    std::function<void(TProblem problem, int index, const QString& text, double problemValue)>;
using TCalcCallback_AddChart =
    std::function<void(TWhichChart whichChart, int index, const QString& data)>;
// A thermometer chart point as a number: `series` 1 .. 4 a thermometer, 0
// their mean, `title` its caption ("Осреднено" for the mean) and `value` the
// number the point's ct_TermoSensor text reads back as.
using TCalcCallback_TermoSensorValue =
    std::function<void(int index, int series, const QString& title, double value)>;
using TPathBookAddEvent = std::function<void(int index, const TPBEvents& fields)>;
using TPathBookAddDebitRefill = std::function<void(int startIndex, int stopIndex, double fIN,
                                                   double fOUT, double cIN, double cOUT)>;

// One level series per event of the history (fuel-drop scans).
using TFuelArrData = std::vector<double>;

// The text of a date-time in chart texts: its decimal number of days.
QString ChartDateTimeText(TDateTime value);

// The trip calculator. Made once per trip report and reused for every pass;
// each pass resets its results. The route and town checkers belong to the caller.
class TPrecalculate {
public:
    // The main pass over events Y1 .. Y2 of bulk.bss (1 <= Y1; Y2 at most the
    // number of events): the points of those events are walked, Y2 included,
    // while the fuel-drop scan, the closing steps and the totals take Y2 - 1
    // as the window's last event. Writes r_path_km of the points, the town
    // flag and name, r_analog3 and the flow-meter refuel reasons into bulk.
    void CalcForRegeon(TBulkEventsStructure& bulk, TUserInfo& ui, int Y1, int Y2);
    // Route checking only: distances and the route checker, no events.
    void CalcForRegeonOnlyTrack(TBulkEventsStructure& bulk, const TUserInfo& ui, int Y1, int Y2);
    // Movement starts and stops to OnTahoEvent; always returns "".
    QString CalcForRegeonOnlyTaho(const TBulkEventsStructure& bulk, const TUserInfo& ui, int Y1,
                                  int Y2);

    // The points of events Y1 .. Y2: first and last index into bulk.gps, or
    // nothing (first > last) when no point belongs to the window.
    struct TPointRange {
        int first = 0;
        int last = -1;
        bool empty() const { return first > last; }
    };
    static TPointRange findBedEnd(const TBulkEventsStructure& bulk, int Y1, int Y2);
    // The level of the connected tanks: the two sources fuel3_1 and fuel3_2
    // (1 r_fuel, 2 r_fuel_AN2, 3 cb_tank_liters, other 0) added.
    static double getFuel3forEvent(const TUserInfo& ui, const TCarEventNumbers& ce);

    // Sudden fuel drops of every fuel source the profile has (core/trip/FuelTheft.cpp).
    bool DoAllFuelThieft(const TBulkEventsStructure& bulk, const TUserInfo& ui, int Y1, int Y2);
    // Step drops of one series over events Y1 .. Y2 - 1.
    bool FuelTheft(const TBulkEventsStructure& bulk, const TUserInfo& ui, int Y1, int Y2,
                   TProblem prbl, TWhichChart cha, const TFuelArrData& ft,
                   int fuelProblemMaxCounter);
    // Slow drops over at least fuelProblemMaxCounter falling records.
    bool FuelTheft_OK(const TBulkEventsStructure& bulk, const TUserInfo& ui, int Y1, int Y2,
                      TProblem prbl, TWhichChart cha, const TFuelArrData& ft,
                      int fuelProblemMaxCounter);

    // One path-book step at event `index` (core/trip/PrecalculatePathBook.cpp); true when a
    // row was written. May set ui.fuel_in_place_factor 0 to 1.
    bool ParseForPathBook(const TBulkEventsStructure& bulk, TUserInfo& ui, int index,
                          TPathBookArgs& args);

    // k = _path_km_constant / 100 and w = _path_wrong_km_constant / 100, set
    // by every pass from the profile; corrected distances are d x (1 + k).
    void SetDistanceFactors(const TUserInfo& ui);
    double distanceFactor() const { return k_; }
    double wrongDistanceFactor() const { return w_; }

    // Results.
    double spSum = 0;
    double minSP = 0, maxSP = 0;
    double maxSPInCity = 0, maxSPOutCity = 0;
    double aveSP = 0;
    double cb_DistSum = 0;  // CAN-bus km, the sum of the path-book rows
    double DistSum = 0;     // GPS km
    double wrDistSum = 0;   // GPS km including dropped jumps
    double cb_engMinutes = 0;  // CAN-bus engine time, the sum of the rows
    double real_fuelOutCalc = 0;
    double cb_Total_tank_fuel_in = 0, cb_Total_tank_fuel_out = 0;
    double totalFuelOut = 0, totalFuelIn = 0;
    double fuelOut100km = 0;  // per engine hour without GPS
    double fuelOutInPlace = 0;
    double fuelOut100kmOnMove = 0;
    double totalPath_arm = 0, totalPath_tamper = 0;
    TFuelRecord fuelCalcAn2, fuelCalcAn3, fuelCalc, fuelDebit, fuelSensor, fuelCompSensor, fuelComp;
    int maxSP_Index = 0, maxSPInCity_Index = 0;
    int totalSelTime_Sec = 0;
    int totalWorkTime_Sec = 0;
    int InPlaceSec = 0;
    int speedCNT = 0;
    // Seconds, despite the names.
    int engMinutes = 0, armMinutes = 0, dig2Minutes = 0, tamperMinutes = 0;
    int drivingSec = 0;
    int armCounter = 0, disarmCounter = 0, dig2OnCounter = 0, dig2OffCounter = 0;
    int tamperOnCounter = 0, tamperOffCounter = 0;

    // Options.
    bool ViewEngineOff = false;
    bool CalcOnlyValidGPS = true;
    bool DistanceFilter = true;
    bool ViewInvalidSpeed = false;
    bool mainViewInvalidGPS = false;

    // Events.
    TCalcCallback_Event OnNewEvent;
    TCalcCallback_Problem OnProblemEvent;
    TCalcCallBack_AddLog OnNotesAdd;
    TCalcCallback_AddChart OnChartAdd;
    // When set, a sink that reads the thermometer texts back into numbers
    // gets those numbers here instead of the ct_TermoSensor texts of
    // OnChartAdd, without a text made and read. A thermometer whose caption
    // holds a "|" still sends texts: its text reads back otherwise.
    TCalcCallback_TermoSensorValue OnTermoSensorValue;
    TCalcCallback_Event OnAddPointToObject;
    TPathBookAddEvent OnPBEvent;
    TPathBookAddEvent OnTahoEvent;
    TCalcCallbackCity_Event OnCityEvent;
    TCalcCallback_Event OnNewDriver;
    TCalcCallBack_DriverPeriod OnDriverPeriod;
    TPathBookAddDebitRefill OnRefuelDebit;
    TCalcStatusChanged OnDig1Status, OnDig2Status, OnDig3Status;

    // The chart kinds OnChartAdd takes (all unless the sink says less): the
    // texts of the other kinds are never composed.
    std::bitset<kWhichChartCount> ChartKinds = std::bitset<kWhichChartCount>().set();

    TMyTrackChecker* TrackChecker = nullptr;          // not owned
    TInOutCityChecker* InOutCityChecker = nullptr;    // not owned

    // The current path-book row (core/trip/PrecalculatePathBook.cpp).
    TDateTime _pb_startDT = 0, _pb_lastAddedDT = 0;
    double _speed_min = 0, _speed_max = 0, _speed_ave = 0, _speed_max_in_city = 0;
    double _temperature_min = 0, _temperature_max = 0;
    double _cb_temperat_1_min = 0, _cb_temperat_1_max = 0;
    double _cb_temperat_2_min = 0, _cb_temperat_2_max = 0;
    double _temperature_1_max = 0, _temperature_1_min = 0;
    double _temperature_2_max = 0, _temperature_2_min = 0;
    double _temperature_3_max = 0, _temperature_3_min = 0;
    double _temperature_4_max = 0, _temperature_4_min = 0;
    double _lastDistance = 0, _lastDistanceWrong = 0;
    int _validCNT = 0, _invalidCNT = 0;
    int _engineSec = 0, _armSec = 0;
    int _armCounter = 0, _disarmCounter = 0;
    int _dig2Sec = 0, _dig2OnCounter = 0, _dig2OffCounter = 0;
    int _tamperSec = 0, _drivingSec = 0;
    int _tamperOnCounter = 0, _tamperOffCounter = 0;
    int _inplaceEventsCount = 0, _allEventsCount = 0;
    int _inplaceSec = 0;
    double _fuelOut = 0, _fuelIN = 0;
    double _sumFuelOutDebitomer = 0, _sumFuelOut = 0, _sumFuelIn = 0, _sumFuelOutDistance = 0,
           _sumFuelOutEngine = 0;
    double _path_gradsko = 0, _path_izwangradsko = 0;

private:
    friend struct TPrecalculatePass;
    void ResetRowExtremes(const TUserInfo& ui);
    // ParseForPathBook in two: PathBookStep keeps the running row and says
    // whether it ends at `index` (with the reasons that decide its kind);
    // of `a` it reads only isValid, first, last and the four times, and sets
    // newDay (and debitFuelOut on the first row). PathBookRow writes the row
    // from all of `a`.
    bool PathBookStep(const TBulkEventsStructure& bulk, const TUserInfo& ui, int index,
                      TPathBookArgs& a, TSetLogreason& reasons);
    void PathBookRow(const TBulkEventsStructure& bulk, TUserInfo& ui, int index, TPathBookArgs& a,
                     TSetLogreason reasons);

    // The distance a point's step took, by point index, kept for the next
    // pass over the same points: a step between the same two positions
    // takes it instead of working it out again.
    struct TStepKm {
        double lat = 0, lon = 0, lat0 = 0, lon0 = 0, km = 0;
    };
    double StepKm(int p, double lat, double lon, double lat0, double lon0);
    // Works out ahead, on helper threads too, the steps of points
    // [first, last] from the point before each: where a pass takes each
    // point's step from the one before, as it mostly does, it finds the
    // distance done.
    void PrepareStepKm(const TBulkEventsStructure& bulk, int first, int last);

    double k_ = 0;
    double w_ = 0;
    TFuelArrData fuelSeries_;  // the shared series of the fuel-drop scan
    std::vector<TStepKm> stepKm_;
};
