#pragma once
// The vehicle profile: one tracked object's settings as the server sends them
// in a single TAB-separated line (identity, input scales, equipment, fuel
// calibration and smoothing, display choices, thermometers, working hours,
// colours, digital inputs, CAN factors, speed limits), and the small readers
// of the device formats that go with it.

#include "core/base/Colors.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One point of a calibration table: a raw sensor reading and its calibrated
// value (e.g. litres).
struct TAnalogDiscretData {
    double fact = 0;   // slope term of the segment that ends at this point (negated slope)
    int analog = 0;    // raw sensor reading
    double value = 0;  // calibrated value
};
// Points in the order the table text gives them; readings are expected to ascend.
using TAnalogDiscretDataArr = std::vector<TAnalogDiscretData>;

// One configured thermometer.
struct TTermoRecord {
    QString ids;  // upper-case ids, each followed by ",", with "," before the first: ",28A1,28A2,"
    QString caption;
};

// Working hours of one day of the week.
struct TWorkingDay {
    bool work_day = false;
    TDateTime start_time = 0;  // time of day
    TDateTime end_time = 0;    // time of day
};
// Monday first, Sunday seventh.
using TWorkingDayArray = std::array<TWorkingDay, 7>;

using TUserColorsArray = std::array<TColor, 5>;

// Settings of one digital input of the tracker.
struct TDigitalInput {
    QString caption;
    QString on_caption;
    QString off_caption;
    QString on_color;
    QString off_color;
    bool inversed = false;
    bool on_distance_calc = false;
    bool tablo = false;
    bool graph = false;
    bool on_only_when_dig1 = false;
    bool on_only_when_dig2 = false;
    bool on_only_when_dig3 = false;
    // 0 forces the input off, 1 forces it on, any other value uses the device's bit.
    int value = 3;
};

// What the map captions, small map labels and the object list show, and which
// parts are bold.
struct TUserViewStyles {
    bool map_x_model = false;
    bool map_x_speed = false;
    bool map_x_regnum = false;
    bool map_x_driver = false;
    bool map_x_driver_ph = false;
    bool map_x_specnam = false;
    bool map_x_model_b = false;
    bool map_x_speed_b = false;
    bool map_x_regnum_b = false;
    bool map_x_driver_b = false;
    bool map_x_driver_ph_b = false;
    bool map_x_specnam_b = false;

    bool map_s_model = false;
    bool map_s_speed = false;
    bool map_s_regnum = false;
    bool map_s_driver = false;
    bool map_s_driver_ph = false;
    bool map_s_specnam = false;
    bool map_s_model_b = false;
    bool map_s_speed_b = false;
    bool map_s_regnum_b = false;
    bool map_s_driver_b = false;
    bool map_s_driver_ph_b = false;
    bool map_s_specnam_b = false;

    bool list_model = false;
    bool list_speed = false;
    bool list_regnum = false;
    bool list_driver = false;
    bool list_driver_ph = false;
    bool list_specnam = false;
    bool list_lastactiv = false;
    bool list_sim = false;
    bool list_model_b = false;
    bool list_speed_b = false;
    bool list_regnum_b = false;
    bool list_driver_b = false;
    bool list_driver_ph_b = false;
    bool list_specnam_b = false;
    bool list_lastactiv_b = false;
    bool list_sim_b = false;

    bool list_ico_ign = false;
    bool list_ico_eng = false;
    bool list_ico_gps = false;
    bool list_ico_acc = false;
    bool list_ico_bat = false;
    bool list_ico_dig1 = false;
    bool list_ico_dig2 = false;
    bool list_ico_dig3 = false;

    // Six voltage bands of the list icons as (low, high) pairs: band k (0..5)
    // is [2k] .. [2k + 1]; -1 where the profile gives none.
    std::array<double, 12> view_list_acc_intervals{};
    std::array<double, 12> view_list_bat_intervals{};
};

constexpr int kFuelSensorPairsMax = 8;
constexpr int kTermoSensorsMax = 4;

// One tracked object's profile. A fresh record is empty (zero, false, empty
// texts; its digital inputs follow the device's bits); ParseUserInfoLine
// gives every missing value its default.
struct TUserInfo {
    QString server;  // the profile line as received, before unescaping
    int main_type = 0;  // 0: the timer rule applies; 100: events without voltages are kept
    QString object_type;
    int id = 0;  // object id; -1 when its token is not a number
    QString uid;
    QString gsm;
    QString model;
    QString reg_number;
    QString srch_reg_number;  // NormalizePlate of reg_number
    QString color;
    QString def_driver;
    QString driver;
    QString driver_phone;
    QString dphone;
    QString ANALOG_LABEL;
    QString analog_data;
    QString analog2_data;
    QString cb_analog_data;
    QString orgBER;  // never filled
    int ignition_from = 0;  // the digital input (1..3) that carries the ignition
    int company = 0;  // company number as the server gives it; no code reads it yet
    // Degrees C of the second analog input's raw reading r, by THEMPERATURE_STYLE:
    // (r - ZERO) x FACTOR, LOG (lg r - lg ZERO) x FACTOR, DIG Round(r x FACTOR) - ZERO.
    double THEMPERATURE_FACTOR = 0;
    double THEMPERATURE_ZERO = 0;
    double ACC_FACTOR = 0;        // volts per accumulator step
    double ACC_MIN = 0;           // low accumulator warning level, V
    double NEXT_ACC_FACTOR = 0;   // volts per battery step
    double ENGINE_MIN = 0;        // engine runs at or above this accumulator voltage
    double ENGINE_HIS = 0;        // engine stopped at or below this accumulator voltage
    // Raw analog fuel readings (the hex reading as a number) of an empty, a
    // half-full and a full tank; empty above full means the sensor falls as
    // the tank fills.
    double ANALOG_EMPTY = 0;
    double ANALOG_MIDDLE = 0;
    double ANALOG_FULL = 0;
    double cb_tank_max = 0;  // CAN tank capacity, litres; below 0 the CAN tank is not shown
    double ANALOG_MAX = 0;   // tank capacity of the analog fuel input, litres; below 0 not shown
    bool ign_calc = false;   // no ignition means engine off
    bool HAS_MK2 = false;
    bool HAS_ALARM = false;
    bool HAS_OBOROTI = false;
    bool HAS_GPS = false;
    bool HAS_DEBITOMER = false;
    bool HAS_CANBUS = false;
    bool HAS_DRIVERS = false;
    QString _speed_dimension;
    double _speed_factor = 0;  // the record's speed part times this is km/h
    // Fuel norms of today's season (SeasonalValue of their two tokens), as the
    // server gives them; no code reads them yet.
    double _fuel_cons_gradsko = 0;
    double _fuel_cons_izwangrada = 0;
    double _fuel_cons_dwigatel = 0;
    double _fuel_calc_min_in = 0;  // read as a number from its token; no code reads it yet
    double _fuel_cons_bure = 0;
    int _fuel_type = 0;  // 0 not reported, 1 in units of the full tank, 2 raw
    TAnalogDiscretDataArr _fuel_data;
    bool _fuel_data_reversed = false;
    bool _temp_data_reversed = false;
    TAnalogDiscretDataArr _temp_data;
    TAnalogDiscretDataArr cb_fuel_data;
    bool cb_fuel_data_reversed = false;
    bool _calc_InFuel_by_time = false;
    QString _fuel_calc_filter;
    double alarm_min = 0;  // a percent when alarm_min_in_percents; no code reads it yet
    // Fuel-analysis settings read as numbers from their tokens, as the server
    // gives them; no code reads them yet.
    double min_speedFuel = 0;
    double min_min_speedFuel = 0;
    double av_sumFACTOR = 0;
    double av_sumBeginFACTOR = 0;
    double fast_sumFACTOR = 0;
    double _fuel_inplace_factor = 0;
    double _fuel_movement_factor = 0;
    int diff_COUNTER_PLUS = 0;
    int diff_COUNTER_MINUS = 0;
    int fast_counters_worktime = 0;  // minutes
    int min_Oboroti_FUEL = 0;
    int max_Oboroti_FUEL = 0;
    int category = 0;  // id of the object's category in the server's category list
    bool has_fuel_temperature_correction = false;
    bool HAS_BURE = false;
    bool add_default_if_no_movement = false;
    // Distance-analysis settings read as numbers from their tokens; no code
    // reads them yet.
    double _fuel_av_sumMoreThanKilometers = 0;
    double _path_km_constant = 0;
    double _path_wrong_km_constant = 0;
    QString THEMPERATURE_STYLE;  // "LOG", "DIG", "LIM" or any other
    // Up to eight (low, high) pairs each: pair k is [2k] .. [2k + 1]; numbers
    // as the token gives them, no code reads them yet.
    std::array<double, 2 * kFuelSensorPairsMax> fuel_sensor_in{};
    std::array<double, 2 * kFuelSensorPairsMax> fuel_sensor_out{};
    int fuel_sensor_out_count = 0;  // pairs read, 0..8
    int fuel_sensor_in_count = 0;   // pairs read, 0..8
    // Flow-meter layout: 1 and 2 send temperatures in half degrees, 3 as
    // degrees + 40; 2 swaps the two counters.
    int debitomer_who_inout = 0;
    // Read as numbers from their tokens; no code reads them yet.
    int temperature_min = 0;
    int temperature_max = 0;
    bool has_temperature_sensor = false;
    bool ignitoion_off_engine_off = false;  // never filled
    bool distance_calc_when_engine_on = false;
    bool HAS_FUELSENSOR = false;
    double log_debit_FACT_IN = 0;   // flow-meter pulses per litre
    double log_debit_FACT_OUT = 0;  // the same for the second sensor
    int log_time_interval_compress = 0;  // read as a number from its token; no code reads it yet
    int log_time_interval_mnojitel = 0;  // seconds between packed points
    int kmmeter_delta = 0;  // km added to CAN odometers
    QString invisible_fields;
    QString fuel_field;
    QString level_field;
    QString engine_field;
    QString path_field;
    QString srrazh_field;
    QString armortamper_field;
    QString analog2_label;
    // Capacity of the second analog input as a fuel sensor, in the unit of its
    // level (the calibration table's values, else raw readings); below 0 not shown.
    int analog2_full = 0;
    int analog2_type = 0;  // 1: the second analog input is a fuel sensor
    int canbus_ver = 0;    // CAN engine-speed encoding 1..4
    int inPlaceSpeed = 0;  // km/h below which the vehicle stands
    // Read as numbers from their tokens; no code reads them yet.
    double cb_tank_percent_over = 0;
    double cb_tank_percent_out_fuel = 0;
    QString cb_tank_label_over;
    QString user_label;
    TUserViewStyles view;
    std::uint8_t termoSensorsCount = 0;  // 0..4
    std::array<TTermoRecord, kTermoSensorsMax> termoSensor;
    int termosensor_min = 0;  // plausible thermometer range, degrees C
    int termosensor_max = 0;
    double fuel_in_place_factor = 0;  // read as a number from its token; no code reads it yet
    // CAN tank level = fuel_tank_mnojitel x |fuel_tank_def_sum - the decoded level|.
    double fuel_tank_mnojitel = 0;
    double fuel_tank_def_sum = 0;
    TWorkingDayArray workingTime;
    QString calc_inplace;  // lower case
    // CAN version 3 engine speed, rpm = steps x inplace_obo_value / oboroti_step
    // + inplace_obo_value; oboroti_step is 100 / the token's step, and 0 gives 0 rpm.
    int inplace_obo_value = 0;
    int oboroti_step = 0;
    // Read as numbers from their tokens; no code reads them yet.
    int inplace_oboroti = 0;
    double min_VaccFuel = 0;
    double max_VaccFuel = 0;
    double min_fuel100km = 0;
    TUserColorsArray colors{};
    // Raw second analog reading (hex as a number) below which a fuel sensor's
    // reading is dropped for the previous one.
    int min_value_analog2 = 0;
    bool alarm_min_in_percents = false;
    QString protocol;
    // Speedometer scale: read as numbers from their token; no code reads them yet.
    int max_speed_tablo = 0;
    int speed_count_thicks_tablo = 0;
    bool connected_tanks = false;
    int set_kmmeter = 0;             // never filled: 0
    int set_kmmeter_diff = 0;        // never filled: 0
    TDateTime set_kmmeter_date = 0;  // never filled: 0 (days since 1899-12-30)
    double can_distance_factor = 0;  // multiplies the decoded CAN odometer, km
    // CAN tank: 0 cb_tank is a percent of cb_tank_max, 1 cb_tank is litres,
    // 2 the litres come through the CAN calibration table.
    int cb_fuel_graph_precalc = 0;
    std::array<TDigitalInput, 3> digIN;
    // Read as numbers from their tokens; no code reads them yet.
    int fuel3_1 = 0;
    int fuel3_2 = 0;
    bool cb_fuel_only_to_127 = false;
    // Diagnostics temperature, degrees C = raw byte x factor + add.
    double can_temperature_factor = 0;
    double can_temperature_add = 0;
    QString tank_1_tablo_field;
    QString tank_2_tablo_field;
    int kmdoc_type = 0;  // read as a number from its token; no code reads it yet
    bool ign_On_eng_On = false;  // the engine state is the ignition state
    // Minutes standing with the engine on before it counts as off; -1 off.
    int inplace_ign_off = 0;
    bool can_temperature_0_filter = false;
    double max_speed_per_sec = 0;  // km per second
    double max_speed = 0;          // highest plausible speed, km/h
    double max_speed_red = 0;      // speed shown in red from, km/h
};

// Reads a profile line; every missing or unreadable value takes its default.
// The seasonal fuel norms are those of today.
TUserInfo ParseUserInfoLine(const QString& line);
// The same on the given day, for a caller that reads many lines at one time
// and the clock once.
TUserInfo ParseUserInfoLine(const QString& line, TDateTime today);

// True for "TRUE", "YES", "CHECKED" and "1" in any letter case.
bool TextToBoolean(const QString& text);
// The sum of 2^k for every "1" at position k from the right (from 0); other
// characters count as 0. Digits beyond the 32nd from the right add nothing.
int BinDigitsToInt(const QString& text);

// Reads "reading,value;reading,value;..." into a table; empty items are
// skipped. `reversed` tells that the values fall as the readings rise.
void ParseCalibrationTable(const QString& text, TAnalogDiscretDataArr& table, bool& reversed);
// The calibrated value of reading x: between two points the slopes of the
// neighbouring segments are blended, outside the table the end slopes
// extrapolate; never negative. An empty table gives 0.
double CalibratedValue(const TAnalogDiscretDataArr& table, bool reversed, double x);

// Thirteen "|"-separated items: five texts, seven flags, then the value.
void ParseDigitalInput(const QString& text, TDigitalInput& input);
// "index:colour;..." over five colours that start as E0E0E0.
void ParseUserColors(const QString& text, TUserColorsArray& colors);
// "ids;caption|ids;caption|..." into at most four thermometers.
void ParseThermometerList(TUserInfo& profile, const QString& text);
// `inside` as a number while today lies strictly between the period's start
// and end ("yyyy-mm-dd", month and day only), else `outside`.
double SeasonalValue(const QString& inside, const QString& outside, const QString& periodStart,
                     const QString& periodEnd);
// The same on the given day.
double SeasonalValue(const QString& inside, const QString& outside, const QString& periodStart,
                     const QString& periodEnd, TDateTime date);

// The caption of digital input 1, 2 or 3: without state its caption, with
// state its on or off caption.
QString GetDig1Caption(const TUserInfo& profile, bool useState, bool state);
QString GetDig2Caption(const TUserInfo& profile, bool useState, bool state);
QString GetDig3Caption(const TUserInfo& profile, bool useState, bool state);
