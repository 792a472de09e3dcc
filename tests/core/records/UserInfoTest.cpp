#include "core/records/UserInfo.h"

#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ProfileTokens.h"
#include "platform/Clock.h"
#include "tests/support/lib/QtPrinters.h"

#include <QStringList>
#include <QVariant>
#include <gmock/gmock.h>

#include <functional>
#include <map>

namespace {

// A profile line with the given tokens and every other token empty.
QString ProfileLine(const std::map<int, QString>& tokens)
{
    ProfileLineBuilder line;
    for (const auto& [index, text] : tokens)
        line.Token(index, text);
    return line.Text();
}

// A refrigerated truck with fuel, temperature and three digital inputs, as
// the record builder describes it.
QString ReeferTruckLine()
{
    return ProfileLineBuilder::ReeferTruck().Text();
}

// A field of the profile next to the value it should have.
struct FieldCase {
    const char* name;
    QVariant actual;
    QVariant expected;
};

void ExpectFields(const std::vector<FieldCase>& cases)
{
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TDateTime Time(int hour, int minute, int second = 0, int msec = 0)
{
    return EncodeTime(hour, minute, second, msec);
}

}  // namespace

TEST(VehicleProfile, EmptyLineGivesEveryDefault)
{
    const TUserInfo u = ParseUserInfoLine(QString());
    ExpectFields({
        {"id", u.id, -1},
        {"ignition_from", u.ignition_from, 1},
        {"_speed_factor", u._speed_factor, 1.0},
        {"max_speed", u.max_speed, 300.0},
        {"max_speed_per_sec", u.max_speed_per_sec, 300.0 / 3600},
        {"max_speed_red", u.max_speed_red, 140.0},
        {"THEMPERATURE_STYLE", u.THEMPERATURE_STYLE, "LINE"},
        {"HAS_GPS", u.HAS_GPS, true},
        {"max_speed_tablo", u.max_speed_tablo, 200},
        {"speed_count_thicks_tablo", u.speed_count_thicks_tablo, 0},
        {"_fuel_calc_min_in", u._fuel_calc_min_in, 3.0},
        {"alarm_min", u.alarm_min, 5.0},
        {"alarm_min_in_percents", u.alarm_min_in_percents, false},
        {"min_speedFuel", u.min_speedFuel, 20.0},
        {"av_sumFACTOR", u.av_sumFACTOR, 20.0},
        {"fast_sumFACTOR", u.fast_sumFACTOR, 7.0},
        {"diff_COUNTER_PLUS", u.diff_COUNTER_PLUS, 8},
        {"diff_COUNTER_MINUS", u.diff_COUNTER_MINUS, 8},
        {"_fuel_inplace_factor", u._fuel_inplace_factor, 1.0},
        {"min_min_speedFuel", u.min_min_speedFuel, 20.0},
        {"_fuel_movement_factor", u._fuel_movement_factor, 1.0},
        {"fast_counters_worktime", u.fast_counters_worktime, 30},
        {"_fuel_av_sumMoreThanKilometers", u._fuel_av_sumMoreThanKilometers, 20.0},
        {"_path_wrong_km_constant", u._path_wrong_km_constant, 4.0},
        {"_path_km_constant", u._path_km_constant, 10.0},
        {"debitomer_who_inout", u.debitomer_who_inout, 1},
        {"log_debit_FACT_IN", u.log_debit_FACT_IN, 1.0},
        {"log_debit_FACT_OUT", u.log_debit_FACT_OUT, 1.0},
        {"log_time_interval_compress", u.log_time_interval_compress, 2},
        {"log_time_interval_mnojitel", u.log_time_interval_mnojitel, 15},
        {"kmmeter_delta", u.kmmeter_delta, 2},
        {"fuel_field", u.fuel_field, "tank"},
        {"engine_field", u.engine_field, "calc"},
        {"path_field", u.path_field, "gps"},
        {"srrazh_field", u.srrazh_field, "path"},
        {"armortamper_field", u.armortamper_field, "none"},
        {"level_field", u.level_field, "fuel"},
        {"canbus_ver", u.canbus_ver, 1},
        {"inPlaceSpeed", u.inPlaceSpeed, 5},
        {"cb_tank_percent_over", u.cb_tank_percent_over, 90.0},
        {"cb_tank_percent_out_fuel", u.cb_tank_percent_out_fuel, 10.0},
        {"termoSensorsCount", int(u.termoSensorsCount), 0},
        {"termosensor_min", u.termosensor_min, -20},
        {"termosensor_max", u.termosensor_max, 40},
        {"fuel_in_place_factor", u.fuel_in_place_factor, 6.0},
        {"calc_inplace", u.calc_inplace, "speed"},
        {"inplace_obo_value", u.inplace_obo_value, 600},
        {"inplace_oboroti", u.inplace_oboroti, 4000},
        {"max_Oboroti_FUEL", u.max_Oboroti_FUEL, 10000},
        {"fuel_tank_mnojitel", u.fuel_tank_mnojitel, 1.0},
        {"max_VaccFuel", u.max_VaccFuel, 30.0},
        {"oboroti_step", u.oboroti_step, 4},
        {"can_distance_factor", u.can_distance_factor, 1.0},
        {"can_temperature_factor", u.can_temperature_factor, 0.5},
        {"can_temperature_add", u.can_temperature_add, -40.0},
        {"inplace_ign_off", u.inplace_ign_off, -1},
        {"has_temperature_sensor", u.has_temperature_sensor, false},
        {"HAS_MK2", u.HAS_MK2, false},
        {"_fuel_data", int(u._fuel_data.size()), 0},
        {"fuel_sensor_in_count", u.fuel_sensor_in_count, 0},
        {"map_x_model", u.view.map_x_model, false},
        {"list_model", u.view.list_model, false},
        {"view_list_acc_intervals[0]", u.view.view_list_acc_intervals[0], -1.0},
        {"view_list_bat_intervals[11]", u.view.view_list_bat_intervals[11], -1.0},
        {"workingTime[0].work_day", u.workingTime[0].work_day, false},
    });
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(u.digIN[k].value, 3);
        EXPECT_FALSE(u.digIN[k].inversed);
        EXPECT_TRUE(u.digIN[k].caption.isEmpty());
    }
    for (TColor colour : u.colors)
        EXPECT_EQ(colour, TColor{0x00E0E0E0});
}

TEST(VehicleProfile, ReadsARealisticProfileLine)
{
    const QString line = ReeferTruckLine();
    // Seasonal norms: 1 June lies inside the April to October season.
    ScopedTestClock clock(EncodeDateTime(2024, 6, 1, 12, 0, 0));
    const TUserInfo u = ParseUserInfoLine(line);
    ExpectFields({
        {"server", u.server, line},
        {"id", u.id, 1207},
        {"uid", u.uid, "358480081234567"},
        {"gsm", u.gsm, "359888123456"},
        {"model", u.model, QStringLiteral("Хладилен камион")},
        {"reg_number", u.reg_number, QStringLiteral("СА 1234 ВХ")},
        {"srch_reg_number", u.srch_reg_number, "CA1234BX"},
        {"color", u.color, QStringLiteral("бял")},
        {"driver", u.driver, QStringLiteral("Иван Петров")},
        {"def_driver", u.def_driver, QStringLiteral("Иван Петров")},
        {"dphone", u.dphone, "0888123456"},
        {"driver_phone", u.driver_phone, "0888123456"},
        {"company", u.company, 5},
        {"THEMPERATURE_FACTOR", u.THEMPERATURE_FACTOR, 0.5},
        {"THEMPERATURE_ZERO", u.THEMPERATURE_ZERO, 80.0},
        {"ACC_FACTOR", u.ACC_FACTOR, 0.1},
        {"ACC_MIN", u.ACC_MIN, 11.5},
        {"NEXT_ACC_FACTOR", u.NEXT_ACC_FACTOR, 0.1},
        {"ENGINE_MIN", u.ENGINE_MIN, 13.2},
        {"ENGINE_HIS", u.ENGINE_HIS, 12.9},
        {"HAS_MK2", u.HAS_MK2, true},
        {"HAS_ALARM", u.HAS_ALARM, false},
        {"ANALOG_LABEL", u.ANALOG_LABEL, QStringLiteral("Гориво")},
        {"ANALOG_EMPTY", u.ANALOG_EMPTY, 10.0},
        {"ANALOG_MIDDLE", u.ANALOG_MIDDLE, 120.0},
        {"ANALOG_FULL", u.ANALOG_FULL, 230.0},
        {"ANALOG_MAX", u.ANALOG_MAX, 300.0},
        {"cb_tank_max", u.cb_tank_max, 0.0},
        {"digIN[1].caption", u.digIN[1].caption, QStringLiteral("Врата")},
        {"digIN[1].off_caption", u.digIN[1].off_caption, QStringLiteral("Затворена")},
        {"digIN[1].tablo", u.digIN[1].tablo, true},
        {"digIN[2].graph", u.digIN[2].graph, false},
        {"ignition_from", u.ignition_from, 1},
        {"_speed_dimension", u._speed_dimension, "km/h"},
        {"max_speed_tablo", u.max_speed_tablo, 140},
        {"speed_count_thicks_tablo", u.speed_count_thicks_tablo, 7},
        {"_fuel_cons_izwangrada", u._fuel_cons_izwangrada, 30.0},
        {"_fuel_cons_gradsko", u._fuel_cons_gradsko, 38.0},
        {"_fuel_cons_dwigatel", u._fuel_cons_dwigatel, 3.0},
        {"_fuel_cons_bure", u._fuel_cons_bure, 0.0},
        {"_fuel_type", u._fuel_type, 1},
        {"alarm_min", u.alarm_min, 10.0},
        {"av_sumBeginFACTOR", u.av_sumBeginFACTOR, 3.0},
        {"ign_calc", u.ign_calc, true},
        {"temperature_min", u.temperature_min, -25},
        {"temperature_max", u.temperature_max, 5},
        {"has_temperature_sensor", u.has_temperature_sensor, true},
        {"HAS_FUELSENSOR", u.HAS_FUELSENSOR, true},
        {"fuel_field", u.fuel_field, "cb_tank"},
        {"map_x_model", u.view.map_x_model, true},
        {"map_x_regnum", u.view.map_x_regnum, true},
        {"map_x_speed", u.view.map_x_speed, false},
        {"map_s_regnum", u.view.map_s_regnum, true},
        {"map_s_model", u.view.map_s_model, false},
        {"list_lastactiv", u.view.list_lastactiv, true},
        {"list_speed", u.view.list_speed, true},
        {"list_sim", u.view.list_sim, false},
        {"termoSensorsCount", int(u.termoSensorsCount), 2},
        {"termoSensor[1].ids", u.termoSensor[1].ids, ",28A2,"},
        {"termoSensor[1].caption", u.termoSensor[1].caption, QStringLiteral("Камера отзад")},
        {"HAS_DRIVERS", u.HAS_DRIVERS, true},
        {"termosensor_min", u.termosensor_min, -40},
        {"termosensor_max", u.termosensor_max, 40},
        {"workingTime[4].work_day", u.workingTime[4].work_day, true},
        {"workingTime[4].end_time", u.workingTime[4].end_time, Time(17, 0)},
        {"workingTime[5].work_day", u.workingTime[5].work_day, false},
        {"oboroti_step", u.oboroti_step, 4},
        {"main_type", u.main_type, 0},
        {"max_speed", u.max_speed, 150.0},
        {"max_speed_red", u.max_speed_red, 110.0},
    });
}

// Each case sets one token and reads what it became.
TEST(VehicleProfile, TokenConversions)
{
    using Field = std::function<QVariant(const TUserInfo&)>;
    const struct {
        int token;
        QString text;
        Field field;
        QVariant expected;
    } cases[] = {
        {pt_ignition_from, "4", [](const TUserInfo& u) { return QVariant(u.ignition_from); }, 1},
        {pt_ignition_from, "3", [](const TUserInfo& u) { return QVariant(u.ignition_from); }, 3},
        {pt_ignition_from, "x", [](const TUserInfo& u) { return QVariant(u.ignition_from); }, 1},
        // s = 0 counts as 25; the step is 100 / s rounded half to even.
        {pt_oboroti_step, "0", [](const TUserInfo& u) { return QVariant(u.oboroti_step); }, 4},
        {pt_oboroti_step, "3", [](const TUserInfo& u) { return QVariant(u.oboroti_step); }, 33},
        {pt_oboroti_step, "8", [](const TUserInfo& u) { return QVariant(u.oboroti_step); }, 12},
        {pt_oboroti_step, "200", [](const TUserInfo& u) { return QVariant(u.oboroti_step); }, 0},
        {pt_alarm_min, "12 %", [](const TUserInfo& u) { return QVariant(u.alarm_min); }, 12.0},
        {pt_alarm_min, "12 %",
         [](const TUserInfo& u) { return QVariant(u.alarm_min_in_percents); }, true},
        {pt_alarm_min, "%", [](const TUserInfo& u) { return QVariant(u.alarm_min); }, 5.0},
        {pt_alarm_min, "7.5",
         [](const TUserInfo& u) { return QVariant(u.alarm_min_in_percents); }, false},
        // Flag0 (pt_HAS_MK2) and Flag (pt_calc_InFuel_by_time) differ on "0".
        {pt_HAS_MK2, "0", [](const TUserInfo& u) { return QVariant(u.HAS_MK2); }, false},
        {pt_HAS_MK2, "x", [](const TUserInfo& u) { return QVariant(u.HAS_MK2); }, true},
        {pt_calc_InFuel_by_time, "0",
         [](const TUserInfo& u) { return QVariant(u._calc_InFuel_by_time); }, true},
        {pt_HAS_DRIVERS, "0", [](const TUserInfo& u) { return QVariant(u.HAS_DRIVERS); }, false},
        // Yes (pt_has_temperature_sensor, pt_distance_calc_when_engine_on) takes 1 and "YES"
        // only; YesChecked (pt_connected_tanks, pt_cb_fuel_only_to_127, pt_ign_On_eng_On,
        // pt_can_temperature_0_filter) also "CHECKED"; TextToBoolean
        // (pt_has_fuel_temperature_correction) also "TRUE".
        {pt_has_temperature_sensor, "yes",
         [](const TUserInfo& u) { return QVariant(u.has_temperature_sensor); }, true},
        {pt_has_temperature_sensor, "1",
         [](const TUserInfo& u) { return QVariant(u.has_temperature_sensor); }, true},
        {pt_has_temperature_sensor, "true",
         [](const TUserInfo& u) { return QVariant(u.has_temperature_sensor); }, false},
        {pt_has_temperature_sensor, "Checked",
         [](const TUserInfo& u) { return QVariant(u.has_temperature_sensor); }, false},
        {pt_distance_calc_when_engine_on, "2",
         [](const TUserInfo& u) { return QVariant(u.distance_calc_when_engine_on); }, false},
        {pt_connected_tanks, "Checked",
         [](const TUserInfo& u) { return QVariant(u.connected_tanks); }, true},
        {pt_connected_tanks, "true",
         [](const TUserInfo& u) { return QVariant(u.connected_tanks); }, false},
        {pt_ign_On_eng_On, "YES",
         [](const TUserInfo& u) { return QVariant(u.ign_On_eng_On); }, true},
        {pt_has_fuel_temperature_correction, "true",
         [](const TUserInfo& u) { return QVariant(u.has_fuel_temperature_correction); }, true},
        {pt_has_fuel_temperature_correction, "0",
         [](const TUserInfo& u) { return QVariant(u.has_fuel_temperature_correction); }, false},
        {pt_max_speed, "360",
         [](const TUserInfo& u) { return QVariant(u.max_speed_per_sec); }, 0.1},
        {pt_max_speed, "nan", [](const TUserInfo& u) { return QVariant(u.max_speed); }, 300.0},
        {pt_speed_factor, "1.5e0",
         [](const TUserInfo& u) { return QVariant(u._speed_factor); }, 1.5},
        {pt_speed_factor, "1,5", [](const TUserInfo& u) { return QVariant(u._speed_factor); }, 1.0},
        {pt_id, "12x", [](const TUserInfo& u) { return QVariant(u.id); }, -1},
        {pt_id, "$1F", [](const TUserInfo& u) { return QVariant(u.id); }, -1},
        {pt_THEMPERATURE_STYLE, "log",
         [](const TUserInfo& u) { return QVariant(u.THEMPERATURE_STYLE); }, "LOG"},
        {pt_calc_inplace, "OBOROTI",
         [](const TUserInfo& u) { return QVariant(u.calc_inplace); }, "oboroti"},
        {pt_speed_tablo, "abc/9",
         [](const TUserInfo& u) { return QVariant(u.max_speed_tablo); }, 200},
        {pt_speed_tablo, "abc/9",
         [](const TUserInfo& u) { return QVariant(u.speed_count_thicks_tablo); }, 9},
        {pt_log_time_interval, "5",
         [](const TUserInfo& u) { return QVariant(u.log_time_interval_compress); }, 5},
        {pt_log_time_interval, "5",
         [](const TUserInfo& u) { return QVariant(u.log_time_interval_mnojitel); }, 15},
        {pt_log_time_interval, ",30",
         [](const TUserInfo& u) { return QVariant(u.log_time_interval_mnojitel); }, 30},
        {pt_object_type, "truck",
         [](const TUserInfo& u) { return QVariant(u.object_type); }, "truck"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "token " << c.token << " \"" << c.text.toStdString()
                                        << "\"");
        const TUserInfo u = ParseUserInfoLine(ProfileLine({{c.token, c.text}}));
        EXPECT_EQ(c.field(u), c.expected);
    }
}

// Every numeric token set to 1000 + its index and every text token to "t" +
// its index: a field read from a neighbouring token shows at once.
TEST(VehicleProfile, EveryTokenLandsInItsOwnField)
{
    std::map<int, QString> tokens;
    const std::vector<int> numeric = {
        pt_id, pt_company, pt_THEMPERATURE_FACTOR, pt_THEMPERATURE_ZERO, pt_ACC_FACTOR, pt_ACC_MIN,
        pt_NEXT_ACC_FACTOR, pt_ENGINE_MIN, pt_ENGINE_HIS, pt_ANALOG_EMPTY, pt_ANALOG_MIDDLE,
        pt_ANALOG_FULL, pt_ANALOG_MAX, pt_cb_tank_max, pt_speed_factor,
        pt_fuel_cons_izwangrada_season, pt_fuel_cons_izwangrada_rest, pt_fuel_cons_gradsko_season,
        pt_fuel_cons_gradsko_rest, pt_fuel_cons_dwigatel_season, pt_fuel_cons_dwigatel_rest,
        pt_fuel_type, pt_fuel_calc_min_in, pt_alarm_min, pt_min_speedFuel, pt_av_sumFACTOR,
        pt_fast_sumFACTOR, pt_diff_COUNTER_PLUS, pt_diff_COUNTER_MINUS, pt_category,
        pt_fuel_inplace_factor, pt_min_min_speedFuel, pt_fuel_movement_factor, pt_av_sumBeginFACTOR,
        pt_fuel_cons_bure_season, pt_fuel_cons_bure_rest, pt_fast_counters_worktime,
        pt_fuel_av_sumMoreThanKilometers, pt_path_wrong_km_constant, pt_path_km_constant,
        pt_debitomer_who_inout, pt_temperature_min, pt_temperature_max, pt_log_debit_FACT_IN,
        pt_log_debit_FACT_OUT, pt_kmmeter_delta, pt_analog2_full, pt_analog2_type, pt_canbus_ver,
        pt_inPlaceSpeed, pt_cb_tank_percent_over, pt_cb_tank_percent_out_fuel, pt_termosensor_min,
        pt_termosensor_max, pt_fuel_in_place_factor, pt_inplace_obo_value, pt_inplace_oboroti,
        pt_min_Oboroti_FUEL, pt_max_Oboroti_FUEL, pt_fuel_tank_def_sum, pt_fuel_tank_mnojitel,
        pt_min_VaccFuel, pt_max_VaccFuel, pt_min_fuel100km, pt_min_value_analog2, pt_main_type,
        pt_fuel3_1, pt_fuel3_2, pt_can_distance_factor, pt_cb_fuel_graph_precalc,
        pt_can_temperature_factor, pt_can_temperature_add, pt_kmdoc_type, pt_inplace_ign_off,
        pt_max_speed, pt_max_speed_red,
    };
    for (int k : numeric)
        tokens[k] = QString::number(1000 + k);
    const std::vector<int> texts = {
        pt_uid, pt_gsm, pt_model, pt_reg_number, pt_color, pt_driver, pt_driver_phone,
        pt_ANALOG_LABEL, pt_speed_dimension, pt_fuel_calc_filter, pt_THEMPERATURE_STYLE,
        pt_invisible_fields, pt_analog2_label, pt_cb_tank_label_over, pt_user_label,
        pt_calc_inplace, pt_protocol, pt_object_type, pt_tank_1_tablo_field, pt_tank_2_tablo_field,
    };
    for (int k : texts)
        tokens[k] = QStringLiteral("t%1").arg(k);
    tokens[pt_season_start] = "2024-04-01";
    tokens[pt_season_end] = "2024-10-31";
    tokens[pt_speed_tablo] = "1032/7";
    tokens[pt_log_time_interval] = "1078,9";
    ScopedTestClock clock(EncodeDateTime(2024, 6, 1, 12, 0, 0));  // inside the season
    const TUserInfo u = ParseUserInfoLine(ProfileLine(tokens));

    const struct {
        const char* name;
        double actual;
        int token;
    } numbers[] = {
        {"id", double(u.id), pt_id},
        {"company", double(u.company), pt_company},
        {"THEMPERATURE_FACTOR", u.THEMPERATURE_FACTOR, pt_THEMPERATURE_FACTOR},
        {"THEMPERATURE_ZERO", u.THEMPERATURE_ZERO, pt_THEMPERATURE_ZERO},
        {"ACC_FACTOR", u.ACC_FACTOR, pt_ACC_FACTOR},
        {"ACC_MIN", u.ACC_MIN, pt_ACC_MIN},
        {"NEXT_ACC_FACTOR", u.NEXT_ACC_FACTOR, pt_NEXT_ACC_FACTOR},
        {"ENGINE_MIN", u.ENGINE_MIN, pt_ENGINE_MIN},
        {"ENGINE_HIS", u.ENGINE_HIS, pt_ENGINE_HIS},
        {"ANALOG_EMPTY", u.ANALOG_EMPTY, pt_ANALOG_EMPTY},
        {"ANALOG_MIDDLE", u.ANALOG_MIDDLE, pt_ANALOG_MIDDLE},
        {"ANALOG_FULL", u.ANALOG_FULL, pt_ANALOG_FULL},
        {"ANALOG_MAX", u.ANALOG_MAX, pt_ANALOG_MAX},
        {"cb_tank_max", u.cb_tank_max, pt_cb_tank_max},
        {"_speed_factor", u._speed_factor, pt_speed_factor},
        {"max_speed_tablo", double(u.max_speed_tablo), pt_speed_tablo},
        {"_fuel_cons_izwangrada", u._fuel_cons_izwangrada, pt_fuel_cons_izwangrada_season},
        {"_fuel_cons_gradsko", u._fuel_cons_gradsko, pt_fuel_cons_gradsko_season},
        {"_fuel_cons_dwigatel", u._fuel_cons_dwigatel, pt_fuel_cons_dwigatel_season},
        {"_fuel_type", double(u._fuel_type), pt_fuel_type},
        {"_fuel_calc_min_in", u._fuel_calc_min_in, pt_fuel_calc_min_in},
        {"alarm_min", u.alarm_min, pt_alarm_min},
        {"min_speedFuel", u.min_speedFuel, pt_min_speedFuel},
        {"av_sumFACTOR", u.av_sumFACTOR, pt_av_sumFACTOR},
        {"fast_sumFACTOR", u.fast_sumFACTOR, pt_fast_sumFACTOR},
        {"diff_COUNTER_PLUS", double(u.diff_COUNTER_PLUS), pt_diff_COUNTER_PLUS},
        {"diff_COUNTER_MINUS", double(u.diff_COUNTER_MINUS), pt_diff_COUNTER_MINUS},
        {"category", double(u.category), pt_category},
        {"_fuel_inplace_factor", u._fuel_inplace_factor, pt_fuel_inplace_factor},
        {"min_min_speedFuel", u.min_min_speedFuel, pt_min_min_speedFuel},
        {"_fuel_movement_factor", u._fuel_movement_factor, pt_fuel_movement_factor},
        {"av_sumBeginFACTOR", u.av_sumBeginFACTOR, pt_av_sumBeginFACTOR},
        {"_fuel_cons_bure", u._fuel_cons_bure, pt_fuel_cons_bure_season},
        {"fast_counters_worktime", double(u.fast_counters_worktime), pt_fast_counters_worktime},
        {"_fuel_av_sumMoreThanKilometers", u._fuel_av_sumMoreThanKilometers,
         pt_fuel_av_sumMoreThanKilometers},
        {"_path_wrong_km_constant", u._path_wrong_km_constant, pt_path_wrong_km_constant},
        {"_path_km_constant", u._path_km_constant, pt_path_km_constant},
        {"debitomer_who_inout", double(u.debitomer_who_inout), pt_debitomer_who_inout},
        {"temperature_min", double(u.temperature_min), pt_temperature_min},
        {"temperature_max", double(u.temperature_max), pt_temperature_max},
        {"log_debit_FACT_IN", u.log_debit_FACT_IN, pt_log_debit_FACT_IN},
        {"log_debit_FACT_OUT", u.log_debit_FACT_OUT, pt_log_debit_FACT_OUT},
        {"log_time_interval_compress", double(u.log_time_interval_compress), pt_log_time_interval},
        {"kmmeter_delta", double(u.kmmeter_delta), pt_kmmeter_delta},
        {"analog2_full", double(u.analog2_full), pt_analog2_full},
        {"analog2_type", double(u.analog2_type), pt_analog2_type},
        {"canbus_ver", double(u.canbus_ver), pt_canbus_ver},
        {"inPlaceSpeed", double(u.inPlaceSpeed), pt_inPlaceSpeed},
        {"cb_tank_percent_over", u.cb_tank_percent_over, pt_cb_tank_percent_over},
        {"cb_tank_percent_out_fuel", u.cb_tank_percent_out_fuel, pt_cb_tank_percent_out_fuel},
        {"termosensor_min", double(u.termosensor_min), pt_termosensor_min},
        {"termosensor_max", double(u.termosensor_max), pt_termosensor_max},
        {"fuel_in_place_factor", u.fuel_in_place_factor, pt_fuel_in_place_factor},
        {"inplace_obo_value", double(u.inplace_obo_value), pt_inplace_obo_value},
        {"inplace_oboroti", double(u.inplace_oboroti), pt_inplace_oboroti},
        {"min_Oboroti_FUEL", double(u.min_Oboroti_FUEL), pt_min_Oboroti_FUEL},
        {"max_Oboroti_FUEL", double(u.max_Oboroti_FUEL), pt_max_Oboroti_FUEL},
        {"fuel_tank_def_sum", u.fuel_tank_def_sum, pt_fuel_tank_def_sum},
        {"fuel_tank_mnojitel", u.fuel_tank_mnojitel, pt_fuel_tank_mnojitel},
        {"min_VaccFuel", u.min_VaccFuel, pt_min_VaccFuel},
        {"max_VaccFuel", u.max_VaccFuel, pt_max_VaccFuel},
        {"min_fuel100km", u.min_fuel100km, pt_min_fuel100km},
        {"min_value_analog2", double(u.min_value_analog2), pt_min_value_analog2},
        {"main_type", double(u.main_type), pt_main_type},
        {"fuel3_1", double(u.fuel3_1), pt_fuel3_1},
        {"fuel3_2", double(u.fuel3_2), pt_fuel3_2},
        {"can_distance_factor", u.can_distance_factor, pt_can_distance_factor},
        {"cb_fuel_graph_precalc", double(u.cb_fuel_graph_precalc), pt_cb_fuel_graph_precalc},
        {"can_temperature_factor", u.can_temperature_factor, pt_can_temperature_factor},
        {"can_temperature_add", u.can_temperature_add, pt_can_temperature_add},
        {"kmdoc_type", double(u.kmdoc_type), pt_kmdoc_type},
        {"inplace_ign_off", double(u.inplace_ign_off), pt_inplace_ign_off},
        {"max_speed", u.max_speed, pt_max_speed},
        {"max_speed_red", u.max_speed_red, pt_max_speed_red},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, 1000 + c.token);
    }

    ExpectFields({
        {"uid", u.uid, "t1"},
        {"gsm", u.gsm, "t2"},
        {"model", u.model, "t3"},
        {"reg_number", u.reg_number, "t4"},
        {"color", u.color, "t5"},
        {"driver", u.driver, "t6"},
        {"def_driver", u.def_driver, "t6"},
        {"dphone", u.dphone, "t7"},
        {"driver_phone", u.driver_phone, "t7"},
        {"ANALOG_LABEL", u.ANALOG_LABEL, "t20"},
        {"_speed_dimension", u._speed_dimension, "t30"},
        {"_fuel_calc_filter", u._fuel_calc_filter, "t43"},
        {"THEMPERATURE_STYLE", u.THEMPERATURE_STYLE, "T68"},
        {"invisible_fields", u.invisible_fields, "t83"},
        {"analog2_label", u.analog2_label, "t87"},
        {"cb_tank_label_over", u.cb_tank_label_over, "t93"},
        {"user_label", u.user_label, "t97"},
        {"calc_inplace", u.calc_inplace, "t108"},
        {"protocol", u.protocol, "t121"},
        {"object_type", u.object_type, "t127"},
        {"tank_1_tablo_field", u.tank_1_tablo_field, "t134"},
        {"tank_2_tablo_field", u.tank_2_tablo_field, "t135"},
        {"speed_count_thicks_tablo", u.speed_count_thicks_tablo, pt_driver_phone},
        {"log_time_interval_mnojitel", u.log_time_interval_mnojitel, pt_THEMPERATURE_FACTOR},
    });
}

// "1" reads as true for every kind of flag: set in one token, it must turn on
// that token's flag and no other. The ignored tokens turn on none.
TEST(VehicleProfile, EachFlagTokenSetsOnlyItsOwnFlag)
{
    const auto flags = [](const TUserInfo& u) {
        return std::vector<bool>{u.HAS_MK2,
                                 u.HAS_ALARM,
                                 u.HAS_OBOROTI,
                                 u._calc_InFuel_by_time,
                                 u.HAS_BURE,
                                 u.add_default_if_no_movement,
                                 u.ign_calc,
                                 u.HAS_DEBITOMER,
                                 u.has_temperature_sensor,
                                 u.HAS_CANBUS,
                                 u.distance_calc_when_engine_on,
                                 u.HAS_FUELSENSOR,
                                 u.HAS_DRIVERS,
                                 u.has_fuel_temperature_correction,
                                 u.connected_tanks,
                                 u.cb_fuel_only_to_127,
                                 u.ign_On_eng_On,
                                 u.can_temperature_0_filter};
    };
    // Tokens in the order of the list above.
    const int flagTokens[] = {
        pt_HAS_MK2, pt_HAS_ALARM, pt_HAS_OBOROTI, pt_calc_InFuel_by_time, pt_HAS_BURE,
        pt_add_default_if_no_movement, pt_ign_calc, pt_HAS_DEBITOMER, pt_has_temperature_sensor,
        pt_HAS_CANBUS, pt_distance_calc_when_engine_on, pt_HAS_FUELSENSOR, pt_HAS_DRIVERS,
        pt_has_fuel_temperature_correction, pt_connected_tanks, pt_cb_fuel_only_to_127,
        pt_ign_On_eng_On, pt_can_temperature_0_filter,
    };
    const int ignored[] = {pt_unused_19, pt_unused_56, pt_unused_57, pt_unused_102};
    for (int k = 0; k < int(std::size(flagTokens)) + int(std::size(ignored)); ++k) {
        const bool isFlag = k < int(std::size(flagTokens));
        const int token = isFlag ? flagTokens[k] : ignored[k - std::size(flagTokens)];
        SCOPED_TRACE(token);
        std::vector<bool> expected(std::size(flagTokens), false);
        if (isFlag)
            expected[k] = true;
        EXPECT_EQ(flags(ParseUserInfoLine(ProfileLine({{token, "1"}}))), expected);
    }
}

TEST(VehicleProfile, SourceSelectorsFollowTheTokenOrderNotTheRecordOrder)
{
    const struct {
        const char* text;
        const char* fuel;
        const char* engine;
        const char* path;
        const char* srrazh;
        const char* armortamper;
        const char* level;
    } cases[] = {
        {"F,E,P,S,A,L", "F", "E", "P", "S", "A", "L"},
        {"cb_tank,can,can,path,none,fuel", "cb_tank", "can", "can", "path", "none", "fuel"},
        {"cb_fuel", "cb_fuel", "calc", "gps", "path", "none", "fuel"},
        {",,,,,", "tank", "calc", "gps", "path", "none", "fuel"},
        {",,,,,L,extra", "tank", "calc", "gps", "path", "none", "L"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TUserInfo u = ParseUserInfoLine(ProfileLine({{pt_fields, c.text}}));
        EXPECT_EQ(u.fuel_field, c.fuel);
        EXPECT_EQ(u.engine_field, c.engine);
        EXPECT_EQ(u.path_field, c.path);
        EXPECT_EQ(u.srrazh_field, c.srrazh);
        EXPECT_EQ(u.armortamper_field, c.armortamper);
        EXPECT_EQ(u.level_field, c.level);
    }
}

TEST(VehicleProfile, EntitiesAreDecodedButTheRawLineIsKept)
{
    const QString line =
        ProfileLine({{pt_model, "&QUOT;Bus&quot; &lt;B&Gt;"}, {pt_reg_number, "A&amp;B"}});
    const TUserInfo u = ParseUserInfoLine(line);
    EXPECT_EQ(u.model, "\"Bus\" <B>");
    EXPECT_EQ(u.reg_number, "A&amp;B");
    EXPECT_EQ(u.server, line);
}

TEST(VehicleProfile, MissingTokensTakeTheirDefaults)
{
    // The realistic line cut after the digital inputs: what follows is default.
    QStringList parts = ReeferTruckLine().split(QLatin1Char('\t'));
    const TUserInfo u = ParseUserInfoLine(parts.mid(0, pt_digIN3 + 1).join(QLatin1Char('\t')));
    const TUserInfo empty = ParseUserInfoLine(QString());
    EXPECT_EQ(u.id, 1207);
    EXPECT_EQ(u.digIN[2].caption, QStringLiteral("Тампер"));
    EXPECT_EQ(u.ignition_from, empty.ignition_from);
    EXPECT_EQ(u.max_speed, empty.max_speed);
    EXPECT_EQ(u.fuel_field, empty.fuel_field);
    EXPECT_EQ(u.termosensor_min, empty.termosensor_min);
    EXPECT_EQ(u.oboroti_step, empty.oboroti_step);
    EXPECT_EQ(u.colors, empty.colors);
}

TEST(VehicleProfile, MalformedLinesNeverCrash)
{
    const QString full = ReeferTruckLine();
    ScopedTestClock clock(EncodeDateTime(2024, 6, 1, 12, 0, 0));
    // Every prefix of a real line, cut anywhere (inside a token, a pair, a list).
    for (qsizetype n = 0; n <= full.size(); ++n) {
        const TUserInfo u = ParseUserInfoLine(full.left(n));
        ASSERT_EQ(u.server.size(), n);
        ASSERT_LE(u.termoSensorsCount, 4);
        ASSERT_LE(u.fuel_sensor_in_count, 8);
    }
    // Separators and junk in every token.
    const QString junk[] = {
        "|", ";", ",", "/", "-", ":", ";;;;", "|||||||||||||||||||", "/;/;/", "-:-", ":::",
        "99999999999999999999", "-2147483648", "nan", "inf", "1e308", "\r\n", QString(QChar(0)),
        QString(QChar(0xD800)), "&quot", "&lt;&gt;&quot;",
    };
    for (const QString& j : junk) {
        SCOPED_TRACE(j.toStdString());
        QStringList parts(pt_Count + 3, j);
        const TUserInfo u = ParseUserInfoLine(parts.join(QLatin1Char('\t')));
        EXPECT_LE(u.termoSensorsCount, 4);
        EXPECT_TRUE(std::isfinite(u.max_speed_per_sec));
    }
    const TUserInfo tabsOnly = ParseUserInfoLine(QString(1000, QLatin1Char('\t')));
    EXPECT_EQ(tabsOnly.id, -1);
}

TEST(ProfileReaders, TextToBoolean)
{
    const struct { const char* text; bool out; } cases[] = {
        {"TRUE", true}, {"true", true}, {"Yes", true}, {"checked", true}, {"1", true},
        {"0", false}, {"", false}, {"01", false}, {" 1", false}, {"y", false}, {"on", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToBoolean(QString::fromLatin1(c.text)), c.out);
    }
}

TEST(ProfileReaders, BinDigitsToInt)
{
    const struct { QString text; int out; } cases[] = {
        {"1011", 11}, {"1x1", 5}, {"", 0}, {"00000101", 5}, {"10000000", 128}, {"abc", 0},
        {QString(31, QLatin1Char('1')), 0x7FFFFFFF},
        {QString(32, QLatin1Char('1')), -1},  // 32 bits wrap like the device's Integer
        {"1" + QString(32, QLatin1Char('0')), 0},  // digits past the 32nd add nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(BinDigitsToInt(c.text), c.out);
    }
}

TEST(Calibration, TableTextGivesPointsSlopesAndDirection)
{
    const struct {
        const char* text;
        std::vector<double> facts;
        std::vector<int> readings;
        bool reversed;
    } cases[] = {
        {"0,0;100,50", {-0.5, -0.5}, {0, 100}, false},
        {"0,60;100,0", {0.6, 0.6}, {0, 100}, true},
        {"0,0;100,50;200,150", {-0.5, -0.5, -1}, {0, 100, 200}, false},
        // Empty items are skipped, not read as a (0, 0) point.
        {"0,0;100,50;", {-0.5, -0.5}, {0, 100}, false},
        {";0,0;;100,50; ;", {-0.5, -0.5}, {0, 100}, false},
        {"50,10", {-0.2}, {50}, false},
        {"", {}, {}, false},
        // A repeated reading has no slope.
        {"10,5;10,8", {0, 0}, {10, 10}, false},
        {"x,y", {0}, {0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TAnalogDiscretDataArr table{{1, 2, 3}};
        bool reversed = !c.reversed;
        ParseCalibrationTable(QString::fromLatin1(c.text), table, reversed);
        ASSERT_EQ(table.size(), c.facts.size());
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_DOUBLE_EQ(table[i].fact, c.facts[i]) << i;
            EXPECT_EQ(table[i].analog, c.readings[i]) << i;
        }
        EXPECT_EQ(reversed, c.reversed);
    }
}

TEST(Calibration, CurveBlendsNeighbouringSlopes)
{
    const struct {
        const char* table;
        double x;
        double out;
    } cases[] = {
        {"0,0;100,50", 50, 25},
        {"0,0;100,50", 150, 75},
        {"0,0;100,50", -10, 0},  // extrapolated below zero, clipped
        {"0,60;100,0", 50, 30},
        // Three points: not straight-line interpolation (that would give 100 at 150).
        {"0,0;100,50;200,150", 150, 87.5},
        {"0,0;100,50;200,150", 100, 50},
        {"0,0;100,50;200,150", 50, 25},
        {"0,0;100,50;200,150", 250, 200},
        {"0,0;100,50;200,150", 200, 150},
        {"0,0;100,50;200,150", 0, 0},
        {"10,0;60,20;110,60;210,90", 85, 35},
        {"", 42, 0},
        {"50,10", 80, 16},  // one point: its slope runs from reading 0
        // A trailing ";" does not bend the curve above the last point.
        {"0,0;100,50;200,150;", 150, 87.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << " at " << c.x);
        TAnalogDiscretDataArr table;
        bool reversed = false;
        ParseCalibrationTable(QString::fromLatin1(c.table), table, reversed);
        EXPECT_NEAR(CalibratedValue(table, reversed, c.x), c.out, 1e-9);
    }
}

TEST(DigitalInputs, ThirteenItemsInRecordOrder)
{
    TDigitalInput input;
    ParseDigitalInput(QStringLiteral("Врата|Отв.|Затв.|FF0000|00CC00|1|true|yes|checked|1|0|TRUE|1"),
                      input);
    EXPECT_EQ(input.caption, QStringLiteral("Врата"));
    EXPECT_EQ(input.on_caption, QStringLiteral("Отв."));
    EXPECT_EQ(input.off_caption, QStringLiteral("Затв."));
    EXPECT_EQ(input.on_color, "FF0000");
    EXPECT_EQ(input.off_color, "00CC00");
    EXPECT_TRUE(input.inversed);
    EXPECT_TRUE(input.on_distance_calc);
    EXPECT_TRUE(input.tablo);
    EXPECT_TRUE(input.graph);
    EXPECT_TRUE(input.on_only_when_dig1);
    EXPECT_FALSE(input.on_only_when_dig2);
    EXPECT_TRUE(input.on_only_when_dig3);
    EXPECT_EQ(input.value, 1);

    // A short text leaves the rest empty, false and "use the device's bit".
    ParseDigitalInput(QStringLiteral("Врата||"), input);
    EXPECT_EQ(input.caption, QStringLiteral("Врата"));
    EXPECT_TRUE(input.on_caption.isEmpty());
    EXPECT_FALSE(input.inversed);
    EXPECT_FALSE(input.on_only_when_dig3);
    EXPECT_EQ(input.value, 3);

    ParseDigitalInput(QStringLiteral("||||||||||||0"), input);
    EXPECT_EQ(input.value, 0);
}

TEST(DigitalInputs, EachCaptionReadsItsOwnInput)
{
    TUserInfo u = ParseUserInfoLine(ReeferTruckLine());
    using Getter = QString (*)(const TUserInfo&, bool, bool);
    const struct {
        Getter get;
        bool useState;
        bool state;
        QString out;
    } cases[] = {
        {GetDig1Caption, false, true, QStringLiteral("Запалване")},
        {GetDig1Caption, true, true, QStringLiteral("Вкл.")},
        {GetDig1Caption, true, false, QStringLiteral("Изкл.")},
        {GetDig2Caption, false, false, QStringLiteral("Врата")},
        {GetDig2Caption, true, true, QStringLiteral("Отворена")},
        {GetDig2Caption, true, false, QStringLiteral("Затворена")},
        {GetDig3Caption, false, true, QStringLiteral("Тампер")},
        {GetDig3Caption, true, true, QStringLiteral("Да")},
        {GetDig3Caption, true, false, QStringLiteral("Не")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        EXPECT_EQ(c.get(u, c.useState, c.state), c.out);
    }
}

TEST(ProfileLists, Colours)
{
    const TColor grey = 0x00E0E0E0;
    const struct {
        const char* text;
        TUserColorsArray out;
    } cases[] = {
        {"1:#00FF00", {grey, 0x0000FF00, grey, grey, grey}},
        {"0:red;4:0000FF", {0x000000FF, grey, grey, grey, 0x00FF0000}},
        {"7:FF0000;-1:FF0000;x:FF0000", {grey, grey, grey, grey, grey}},
        {"2:GG0000", {grey, grey, clBtnFace, grey, grey}},
        {"", {grey, grey, grey, grey, grey}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TUserColorsArray colors{};
        ParseUserColors(QString::fromLatin1(c.text), colors);
        EXPECT_EQ(colors, c.out);
    }
}

TEST(ProfileLists, ThermometersKeepAtMostFour)
{
    TUserInfo u;
    u.termoSensor[3].caption = "old";
    ParseThermometerList(u, QStringLiteral("28aa,28ab;Front|;||28b1;Back|x;3|y;4|z;5"));
    ASSERT_EQ(u.termoSensorsCount, 4);
    EXPECT_EQ(u.termoSensor[0].ids, ",28AA,28AB,");
    EXPECT_EQ(u.termoSensor[0].caption, "Front");
    EXPECT_EQ(u.termoSensor[1].ids, ",28B1,");
    EXPECT_EQ(u.termoSensor[3].ids, ",Y,");
    EXPECT_EQ(u.termoSensor[3].caption, "4");

    ParseThermometerList(u, QStringLiteral("28c1"));
    ASSERT_EQ(u.termoSensorsCount, 1);
    EXPECT_EQ(u.termoSensor[0].ids, ",28C1,");
    EXPECT_TRUE(u.termoSensor[0].caption.isEmpty());
    EXPECT_TRUE(u.termoSensor[3].ids.isEmpty());
    EXPECT_TRUE(u.termoSensor[3].caption.isEmpty());
}

TEST(ProfileLists, FuelSensorIntervalPairs)
{
    const struct {
        const char* text;
        std::vector<double> pairs;
    } cases[] = {
        {"1;2/10;20", {1, 10, 2, 20}},
        {"1;2", {1, 0, 2, 0}},
        {"1;2;3;4;5;6;7;8;9/1;2;3;4;5;6;7;8;9", {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8}},
        // ";;" is deleted outright, not collapsed to ";".
        {"1;;2/3;4", {12, 3}},
        {"1;2/3/4;5", {1, 3, 2, 0}},
        {"/1;2", {}},
        {"", {}},
        {"x;2;/a", {0, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TUserInfo u =
            ParseUserInfoLine(ProfileLine({{pt_fuel_sensor_in, c.text},
                                           {pt_fuel_sensor_out, QString::fromLatin1(c.text)}}));
        ASSERT_EQ(u.fuel_sensor_in_count, int(c.pairs.size() / 2));
        ASSERT_EQ(u.fuel_sensor_out_count, int(c.pairs.size() / 2));
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(u.fuel_sensor_in[i], c.pairs[i]) << i;
            EXPECT_EQ(u.fuel_sensor_out[i], c.pairs[i]) << i;
        }
    }
}

TEST(ProfileLists, VoltageBands)
{
    const TUserInfo u = ParseUserInfoLine(
        ProfileLine({{pt_view_list_acc_intervals, "11;12.5|12.5;14|x;15|16|||7;8|9;9"}}));
    const std::array<double, 12> acc = {11, 12.5, 12.5, 14, -1, 15, 16, -1, -1, -1, -1, -1};
    EXPECT_EQ(u.view.view_list_acc_intervals, acc);
    std::array<double, 12> none;
    none.fill(-1);
    EXPECT_EQ(u.view.view_list_bat_intervals, none);
}

TEST(ProfileLists, FlagWords)
{
    const TUserInfo u = ParseUserInfoLine(ProfileLine({
        {pt_view_map_x, "sp|dr|dp|lb"},
        {pt_view_map_x_b, "md"},
        {pt_view_map_s, ""},
        {pt_view_map_s_b, "rnx|xrn|md rn"},
        {pt_view_list, "la|sn"},
        {pt_view_list_b, "sp"},
        {pt_view_list_icons, "ign|d2|bat|d3"},
    }));
    const TUserViewStyles& v = u.view;
    ExpectFields({
        {"map_x_model", v.map_x_model, false},
        {"map_x_speed", v.map_x_speed, true},
        {"map_x_driver", v.map_x_driver, true},
        {"map_x_driver_ph", v.map_x_driver_ph, true},
        {"map_x_specnam", v.map_x_specnam, true},
        {"map_x_model_b", v.map_x_model_b, true},
        {"map_x_speed_b", v.map_x_speed_b, false},
        // An empty word selects no flag; codes match whole between "|" only.
        {"map_s_regnum", v.map_s_regnum, false},
        {"map_s_model", v.map_s_model, false},
        {"map_s_regnum_b", v.map_s_regnum_b, false},
        {"map_s_model_b", v.map_s_model_b, false},
        {"list_lastactiv", v.list_lastactiv, true},
        {"list_sim", v.list_sim, true},
        {"list_model", v.list_model, false},
        {"list_speed_b", v.list_speed_b, true},
        {"list_sim_b", v.list_sim_b, false},
        {"list_ico_ign", v.list_ico_ign, true},
        {"list_ico_eng", v.list_ico_eng, false},
        {"list_ico_bat", v.list_ico_bat, true},
        {"list_ico_dig1", v.list_ico_dig1, false},
        {"list_ico_dig2", v.list_ico_dig2, true},
        {"list_ico_dig3", v.list_ico_dig3, true},
    });
}

TEST(ProfileLists, WorkingDays)
{
    const TUserInfo u = ParseUserInfoLine(
        ProfileLine({{pt_workingTime,
                      "08:00-17:00|-||x-y|7:30-16:45:30|22:00|08:00 - 24:00|09:00-10:00"}}));
    const TDateTime wholeDayEnd = Time(23, 59, 59, 59);
    const struct {
        bool work_day;
        TDateTime start, end;
    } days[] = {
        {true, Time(8, 0), Time(17, 0)},
        {false, 0, 0},
        {false, 0, 0},
        {true, 0, wholeDayEnd},
        {true, Time(7, 30), Time(16, 45, 30)},
        {true, 0, wholeDayEnd},
        {true, 0, wholeDayEnd},  // Sunday; the eighth item is ignored
    };
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(u.workingTime[k].work_day, days[k].work_day);
        EXPECT_EQ(u.workingTime[k].start_time, days[k].start);
        EXPECT_EQ(u.workingTime[k].end_time, days[k].end);
    }
}

TEST(SeasonalNorms, InsideOnlyStrictlyBetweenStartAndEnd)
{
    const struct {
        int month, day;
        const char* start;
        const char* end;
        double out;
    } cases[] = {
        {6, 1, "2024-04-01", "2024-10-31", 30},
        {1, 15, "2024-04-01", "2024-10-31", 33},
        {4, 1, "2024-04-01", "2024-10-31", 33},  // the start day itself is outside
        {4, 2, "2024-04-01", "2024-10-31", 30},
        {10, 31, "2024-04-01", "2024-10-31", 33},
        {10, 30, "2024-04-01", "2024-10-31", 30},
        // The year is ignored: only month and day count.
        {6, 1, "1999-04-01", "2030-10-31", 30},
        // 29 February is a valid bound, whatever the year.
        {3, 1, "2023-02-29", "2023-10-31", 30},
        {2, 29, "2023-02-28", "2023-10-31", 30},
        // An invalid start means 1 April, an invalid end 1 December.
        {4, 1, "2024-13-01", "2024-10-31", 33},
        {4, 2, "2024-02-30", "2024-10-31", 30},
        {11, 30, "2024-04-01", "2024-04-31", 30},
        {12, 1, "2024-04-01", "2024-04-31", 33},
        // A missing month is March at the start and December at the end.
        {3, 2, "", "", 30},
        {3, 1, "", "", 33},
        {11, 30, "2024", "2024", 30},
        // A season across New Year never matches.
        {12, 15, "2024-11-01", "2025-03-31", 33},
        {1, 15, "2024-11-01", "2025-03-31", 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "-" << c.day << " in " << c.start << " .. "
                                        << c.end);
        ScopedTestClock clock(EncodeDateTime(2024, c.month, c.day, 10, 0, 0));
        EXPECT_EQ(SeasonalValue("30", "33", c.start, c.end), c.out);
    }
    ScopedTestClock clock(EncodeDateTime(2024, 6, 1, 10, 0, 0));
    EXPECT_EQ(SeasonalValue("x", "33", "2024-04-01", "2024-10-31"), 0);
}
