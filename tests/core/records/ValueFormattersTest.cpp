/*
 * Checks the record value formatters (voltages, engine state, temperature, fuel and CAN tank
 * levels), the captions built for the object list, map, administrator list and reports, and the
 * reset of a print text element. Most tests are table-driven: each case fills a TUserInfo and a
 * TCarEvent, calls one formatter and compares the whole TColoredString or QString, with
 * SCOPED_TRACE naming the failing case. Colored and Plain build expected values so that completed
 * is always formatting plus value. Truck, StatusChange and LastEvent give the caption tests one
 * shared vehicle and two fixed moments. Caption tests that print a month set a Bulgarian locale
 * first and stop if it cannot be taken.
 */
#include "core/records/ValueFormatters.h"

#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScopedLocale.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

// Lets gtest print all four fields of a TColoredString when an EXPECT_EQ on one fails, instead of
// a byte dump.
static void PrintTo(const TColoredString& s, std::ostream* os)
{
    *os << "{formatting \"" << s.formatting.toStdString() << "\", value \"" << s.value.toStdString()
        << "\", completed \"" << s.completed.toStdString() << "\", value_only \""
        << s.value_only.toStdString() << "\"}";
}

namespace {

// Formatting prefix that the formatters put before a value shown in red.
const QString kRed = QStringLiteral("<fnt:FF0000>");

// Derives completed from the other two fields so an expectation cannot contradict itself, e.g.
// Colored(kRed, "3.5 V", "3.5") gets completed "<fnt:FF0000>3.5 V".
TColoredString Colored(const QString& formatting, const QString& value, const QString& valueOnly)
{
    TColoredString s;
    s.formatting = formatting;
    s.value = value;
    s.completed = formatting + value;
    s.value_only = valueOnly;
    return s;
}

// Uncoloured expectation: the formatting is empty, so completed equals value.
TColoredString Plain(const QString& value, const QString& valueOnly)
{
    return Colored(QString(), value, valueOnly);
}

// The refrigerated truck the captions describe.
TUserInfo Truck()
{
    // Every caption expectation below is spelled from these fields; max_speed_red 110 is the limit
    // the list captions compare the speed against.
    TUserInfo u;
    u.uid = QStringLiteral("358480081234567");
    u.gsm = QStringLiteral("359888123456");
    u.model = QStringLiteral("Хладилен камион");
    u.reg_number = QStringLiteral("СА 1234 ВХ");
    u.driver = QStringLiteral("Иван Петров");
    u.driver_phone = QStringLiteral("0888123456");
    u.user_label = QStringLiteral("Склад 2");
    u.max_speed_red = 110;
    return u;
}

TDateTime StatusChange()
{
    // Moment of the last status change; its day, month and time appear in offline captions as "2
    // юли в 10:20ч.".
    return EncodeDateTime(2015, 7, 2, 10, 20, 30, 0);
}

TDateTime LastEvent()
{
    // Moment of the last event; only its hour and minute appear in online captions, as "08:05ч.".
    return EncodeDateTime(2015, 7, 3, 8, 5, 0, 0);
}

// --- Voltages ----------------------------------------------------------------

TEST(ValueFormatters, VoltagesShowOneDecimalAndWarnInRed)
{
    // format is either the battery or the accumulator formatter; reading is written to both vbat
    // and vacc, so one case feeds whichever field the formatter reads.
    struct Case {
        const char* name;
        std::function<TColoredString(const TCarEvent&, const TUserInfo&)> format;
        QString reading;
        bool ignition;
        bool accConnected;
        double accMin;
        TColoredString expected;
    };
    const auto battery = FormatBatteryVoltage;
    const auto accumulator = FormatAccumulatorVoltage;
    // Readings are hex and scaled by 0.1: "23" is 35, 3.5 V and red, while "24" gives a plain 3.6
    // V. An empty battery reading is red and its value_only is "0" rather than "0.0". Accumulator
    // "78" is 12.0 V, plus 0.7 with the ignition on or 1.4 off. "64" gives 10.7 V, red only below
    // ACC_MIN when not connected. "6E" gives 12.4 V, which equals the minimum and stays plain.
    // "7G" counts as zero, leaving only the 0.7 V addition.
    const std::vector<Case> cases = {
        {"battery at the warning level", battery, "23", false, false, 0,
         Colored(kRed, "3.5 V", "3.5")},
        {"battery above it", battery, "24", false, false, 0, Plain("3.6 V", "3.6")},
        {"battery without a reading", battery, "", false, false, 0, Colored(kRed, "0.0 V", "0")},
        {"accumulator, ignition on", accumulator, "78", true, true, 11.5, Plain("12.7 V", "12.7")},
        {"accumulator, ignition off", accumulator, "78", false, true, 11.5,
         Plain("13.4 V", "13.4")},
        {"accumulator disconnected without a reading", accumulator, "00", false, false, 11.5,
         Plain("1.4 V", "1.4")},
        {"accumulator low, not connected", accumulator, "64", true, false, 11.5,
         Colored(kRed, "10.7 V", "10.7")},
        {"accumulator low but connected", accumulator, "64", true, true, 11.5,
         Plain("10.7 V", "10.7")},
        {"accumulator exactly at its minimum", accumulator, "6E", false, false, 12.4,
         Plain("12.4 V", "12.4")},
        {"unreadable accumulator text", accumulator, "7G", true, false, 11.5,
         Plain("0.7 V", "0.7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u;
        // Both factors get the same value so each case passes whichever factor the formatter uses.
        u.NEXT_ACC_FACTOR = 0.1;
        u.ACC_FACTOR = 0.1;
        u.ACC_MIN = c.accMin;
        TCarEvent e;
        e.vbat = c.reading;
        e.vacc = c.reading;
        e.ign = c.ignition;
        e.acc_connect = c.accConnected;
        EXPECT_EQ(c.format(e, u), c.expected);
    }
}

TEST(ValueFormatters, AccumulatorVoltsAllowForTheAlternator)
{
    // "78" is 120 × 0.1 = 12.0 V; the ignition adds 0.7 when on and 1.4 when off. With the third
    // argument set, the plain scaled 12.0 comes back in both ignition states.
    EXPECT_DOUBLE_EQ(AccumulatorVolts("78", true, false, 0.1), 12.7);
    EXPECT_DOUBLE_EQ(AccumulatorVolts("78", false, false, 0.1), 13.4);
    EXPECT_DOUBLE_EQ(AccumulatorVolts("78", true, true, 0.1), 12.0);
    EXPECT_DOUBLE_EQ(AccumulatorVolts("78", false, true, 0.1), 12.0);
}

TEST(ValueFormatters, EngineStateFollowsIgnitionOrAccumulator)
{
    struct Case {
        const char* name;
        bool ignOnEngOn;
        bool ignition;
        bool raw;
        double engineHis;
        bool expected;
    };
    // Reading "78" with factor 0.1: 12.0 V raw, 12.7 V with the ignition on, 13.4 V off.
    const std::vector<Case> cases = {
        {"ignition is the engine, on", true, true, false, 99, true},
        {"ignition is the engine, off", true, false, false, 0, false},
        {"charging voltage above the stop level", false, false, false, 12.9, true},
        {"raw voltage below the stop level", false, false, true, 12.9, false},
        {"exactly at the stop level is off", false, false, false, 13.4, false},
        {"ignition on adds less", false, true, false, 12.9, false},
    };
    // With ign_On_eng_On, the ignition alone decides, even against an ENGINE_HIS of 99. Otherwise
    // the voltage must be strictly above ENGINE_HIS: 13.4 against 13.4 is off, 12.7 with the
    // ignition on is below 12.9, and the raw 12.0 is too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u;
        u.ACC_FACTOR = 0.1;
        u.ENGINE_HIS = c.engineHis;
        u.ign_On_eng_On = c.ignOnEngOn;
        TCarEvent e;
        e.vacc = QStringLiteral("78");
        e.ign = c.ignition;
        EXPECT_EQ(IsEngineOn(e, u, c.raw), c.expected);
    }
    // A default TUserInfo still yields the fixed on and off texts.
    EXPECT_EQ(EngineOnOffText(TUserInfo{}, true), QStringLiteral("Включен"));
    EXPECT_EQ(EngineOnOffText(TUserInfo{}, false), QStringLiteral("Изключен"));
}

// --- Temperature -------------------------------------------------------------

TEST(ValueFormatters, TemperatureByStyle)
{
    struct Case {
        const char* name;
        QString style;
        double zero;
        double factor;
        QString temp;
        QString expected;  // the number; value is it + " C°"
    };
    // LINE computes (reading − zero) × factor: "3C" is 60, and (60 − 80) × 0.5 = −10. An empty
    // reading counts as 0, giving −40. Halves round to even: 2.5 → 2, 3.5 → 4. LIM adds 256 below
    // 20 ("05" → 261, "13" is 19 → 275) and shows 20 and up unchanged. DIG computes reading ×
    // factor − zero: 80 × 0.5 − 60 = −20. LOG treats readings 0 and 1 as 2, and shows "0" for
    // infinite or not-a-number results.
    const std::vector<Case> cases = {
        {"linear", "LINE", 80, 0.5, "3C", "-10"},
        {"linear, no reading", "LINE", 80, 0.5, "", "-40"},
        {"linear, half rounds to even down", "LINE", 0, 0.5, "05", "2"},
        {"linear, half rounds to even up", "LINE", 0, 0.5, "07", "4"},
        {"LIM reads a low value with a leading 1", "LIM", 0, 1, "05", "261"},
        {"LIM just below the limit", "LIM", 0, 1, "13", "275"},
        {"LIM at the limit reads as sent", "LIM", 0, 1, "14", "20"},
        {"DIG rounds the scaled reading first", "DIG", 0.5, 0.5, "53", "42"},
        {"DIG", "DIG", 60, 0.5, "50", "-20"},
        {"LOG", "LOG", 100, 20, "FF", "8"},
        {"LOG reads 0 as 2", "LOG", 1, 10, "00", "3"},
        {"LOG reads 1 as 2", "LOG", 1, 10, "01", "3"},
        {"LOG without a zero is not finite", "LOG", 0, 10, "FF", "0"},
        {"LOG with a negative zero is not a number", "LOG", -5, 10, "FF", "0"},
        {"LOG with no factor on an infinite logarithm", "LOG", 0, 0, "FF", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u;
        u.THEMPERATURE_STYLE = c.style;
        u.THEMPERATURE_ZERO = c.zero;
        u.THEMPERATURE_FACTOR = c.factor;
        TCarEvent e;
        e.temp = c.temp;
        // The expected value carries the " C°" suffix, while value_only holds the bare number.
        EXPECT_EQ(FormatTemperatureValue(e, u),
                  Plain(c.expected + QStringLiteral(" C°"), c.expected));
    }
}

// --- Fuel --------------------------------------------------------------------

TEST(ValueFormatters, AnalogFuelLevelByHalves)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double reading, capacity, full, middle, empty;
        double expected;
    };
    // At or below empty the level is 0. In the lower half it is (reading − empty) / (middle −
    // empty) × capacity / 2, rounded half to even: (65 − 10) / 110 × 150 = 75, and 2.5 → 2, 3.5 →
    // 4. Above middle, capacity / 2 is added to the unrounded upper share: 121 gives 150 + 150 /
    // 110. Exactly at full gives the whole tank, and above full or a NaN reading gives 0.
    const std::vector<Case> cases = {
        {"below empty", 5, 300, 230, 120, 10, 0},
        {"at empty", 10, 300, 230, 120, 10, 0},
        {"lower half, whole litres", 65, 300, 230, 120, 10, 75},
        {"lower half rounds", 11, 300, 230, 120, 10, 1},
        {"lower half, half to even down", 5, 100, 200, 100, 0, 2},
        {"lower half, half to even up", 7, 100, 200, 100, 0, 4},
        {"at middle", 120, 300, 230, 120, 10, 150},
        {"upper half is not rounded", 121, 300, 230, 120, 10, 150 + 150.0 / 110},
        {"exactly at full is a full tank", 230, 300, 230, 120, 10, 300},
        {"beyond full is out of range", 231, 300, 230, 120, 10, 0},
        {"no reading at all", nan, 300, 230, 120, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT_DOUBLE_EQ allows for the unrounded upper-half fraction, which a plain equality
        // might not match.
        EXPECT_DOUBLE_EQ(AnalogFuelLevel(c.reading, c.capacity, c.full, c.middle, c.empty),
                         c.expected);
    }
}

TEST(ValueFormatters, FuelLevelText)
{
    struct Case {
        const char* name;
        int fuelType;
        double empty, middle, full, capacity;
        QString calibration;
        QString analog;
        TColoredString expected;
    };
    const QString calculation = QStringLiteral("Калкулация");
    const QString notReported = QStringLiteral("Не се отчита");
    // "78" is 120, the middle mark, so the text is "150 от 300". With capacity 60, "6F" (111) is
    // 30 + 11/60 × 30 = 35.5 → 36, and "71" (113) is 36.5 → 36, both half to even. A sensor whose
    // full mark lies below its empty mark is measured from middle towards full: "64" is 100, and
    // 40 + (120 − 100) / 80 × 40 = 50. Type 2 drops the capacity but keeps a trailing blank, and
    // type 0 gives the not-reported text. An unknown type gives an empty result without a table
    // and the calculation text with one. A negative capacity also gives an empty result.
    const std::vector<Case> cases = {
        {"in units of the full tank", 1, 10, 120, 230, 300, "", "78", Plain("150 от 300", "150")},
        {"full mark", 1, 10, 120, 230, 300, "", "E6", Plain("300 от 300", "300")},
        {"below empty", 1, 10, 120, 230, 300, "", "05", Plain("0 от 300", "0")},
        {"35.5 rounds to 36", 1, 0, 100, 160, 60, "", "6F", Plain("36 от 60", "36")},
        {"36.5 rounds to 36", 1, 0, 100, 160, 60, "", "71", Plain("36 от 60", "36")},
        {"falling sensor is mirrored into the upper half", 1, 200, 120, 40, 80, "", "64",
         Plain("50 от 80", "50")},
        {"plain level keeps its trailing blank", 2, 10, 120, 230, 300, "", "78",
         Plain("150 ", "150")},
        {"not reported", 0, 10, 120, 230, 300, "", "78", Plain(notReported, notReported)},
        {"unknown type without a table", 3, 10, 120, 230, 300, "", "78", TColoredString{}},
        {"unknown type with a table", 3, 0, 0, 0, 200, "0,0;100,50;200,150", "96",
         Plain(calculation, calculation)},
        {"calibration blends the neighbouring slopes", 1, 0, 0, 0, 200, "0,0;100,50;200,150",
         "96", Plain("88 от 200", "88")},
        {"calibration, not reported", 0, 0, 0, 0, 200, "0,0;100,50;200,150", "96",
         Plain(notReported, notReported)},
        {"negative capacity", 1, 10, 120, 230, -1, "", "78", TColoredString{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u;
        u._fuel_type = c.fuelType;
        u.ANALOG_EMPTY = c.empty;
        u.ANALOG_MIDDLE = c.middle;
        u.ANALOG_FULL = c.full;
        u.ANALOG_MAX = c.capacity;
        // Fills both the forward and the reversed table from the text; cases without a table pass
        // an empty string.
        ParseCalibrationTable(c.calibration, u._fuel_data, u._fuel_data_reversed);
        TCarEvent e;
        e.analog = c.analog;
        EXPECT_EQ(FormatFuelValue(e, u), c.expected);
    }
}

TEST(ValueFormatters, SecondAnalogFuelLevel)
{
    struct Case {
        const char* name;
        int fuelType;
        int capacity;
        QString style;
        QString calibration;
        QString temp;
        TColoredString expected;
    };
    const QString calculation = QStringLiteral("Калкулация");
    // The reading comes from temp rather than analog: "32" is 50, giving "50 от 100". The LIM
    // style applies as for temperature, "05" → 261, and type 2 again ends in a blank. The same
    // calibration table maps "96" to 88.
    const std::vector<Case> cases = {
        {"reading is the level", 1, 100, "LINE", "", "32", Plain("50 от 100", "50")},
        {"LIM reading", 2, 100, "LIM", "", "05", Plain("261 ", "261")},
        {"calibrated", 1, 200, "LINE", "0,0;100,50;200,150", "96", Plain("88 от 200", "88")},
        {"unknown type, calibrated", 7, 200, "LINE", "0,0;100,50;200,150", "96",
         Plain(calculation, calculation)},
        {"negative capacity", 1, -1, "LINE", "", "32", TColoredString{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u;
        u._fuel_type = c.fuelType;
        u.analog2_full = c.capacity;
        u.THEMPERATURE_STYLE = c.style;
        ParseCalibrationTable(c.calibration, u._temp_data, u._temp_data_reversed);
        TCarEvent e;
        e.temp = c.temp;
        // Set to a full-scale value so that any use of the first input would show in the result.
        e.analog = QStringLiteral("FF");  // the first analog input plays no part
        EXPECT_EQ(FormatAnalog2FuelValue(e, u), c.expected);
    }
}

TEST(ValueFormatters, CanTankLiters)
{
    struct Case {
        const char* name;
        double tankMax;
        QString calibration;
        double tank;
        TColoredString expected;
    };
    // cb_tank is already in litres and only rounded half to even: 45.5 and 46.5 both give 46. The
    // calibration table maps 150 to 88 as it does for the analog inputs, and a negative capacity
    // gives an empty result.
    const std::vector<Case> cases = {
        {"whole litres, half to even up", 400, "", 45.5, Plain("46", "46")},
        {"whole litres, half to even down", 400, "", 46.5, Plain("46", "46")},
        {"calibrated", 400, "0,0;100,50;200,150", 150, Plain("88", "88")},
        {"negative capacity", -1, "", 45, TColoredString{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u;
        u.cb_tank_max = c.tankMax;
        ParseCalibrationTable(c.calibration, u.cb_fuel_data, u.cb_fuel_data_reversed);
        TCarEvent e;
        e.cb_tank = c.tank;
        EXPECT_EQ(FormatCanTankLiters(e, u), c.expected);
    }
}

// --- Captions ----------------------------------------------------------------

TEST(ValueFormatters, ObjectListCaption)
{
    struct Case {
        const char* name;
        // setUp changes the fresh truck of each case, usually its view flags, before the caption
        // is built.
        std::function<void(TUserInfo&)> setUp;
        int status;
        int speed;
        QString expected;
    };
    // Chosen fields appear in a fixed order: model, plate, driver, phone, user_label, SIM,
    // separated by ", ". Each _b flag bolds only its own field. After "<br>" comes the state:
    // status 0 Offline, 1 Online, 4 history download, 5 on place. Online is red at 110, the red
    // speed, and green at 109. list_lastactiv adds the status change moment when offline and the
    // last event time when online. During a history download, the speed and time flags add
    // nothing.
    const std::vector<Case> cases = {
        {"nothing chosen, offline", [](TUserInfo&) {}, 0, 0, "<br>Offline"},
        {"identity fields in their order, each bold by its own flag",
         [](TUserInfo& u) {
             TUserViewStyles& v = u.view;
             v.list_model = v.list_regnum = v.list_driver = v.list_driver_ph = true;
             v.list_specnam = v.list_sim = true;
             v.list_regnum_b = v.list_sim_b = true;
         },
         0, 0,
         QStringLiteral("Хладилен камион, <b>СА 1234 ВХ</b>, Иван Петров, 0888123456, Склад 2, "
                        "<b>359888123456</b><br>Offline")},
        {"an empty field adds neither a separator nor bold tags",
         [](TUserInfo& u) {
             u.model.clear();
             u.view.list_model = u.view.list_model_b = u.view.list_regnum = true;
         },
         0, 0, QStringLiteral("СА 1234 ВХ<br>Offline")},
        {"offline with the time the state changed",
         [](TUserInfo& u) { u.view.list_lastactiv = true; }, 0, 0,
         QStringLiteral("<br>Offline2 юли в 10:20ч.")},
        {"online at the red speed is red", [](TUserInfo&) {}, 1, 110,
         "<br><#FF0000><b>Online</b></#>"},
        {"online below the red speed is green", [](TUserInfo&) {}, 1, 109,
         "<br><#00CC00><b>Online</b></#>"},
        {"online with speed and last event time",
         [](TUserInfo& u) {
             u.view.list_speed = u.view.list_speed_b = u.view.list_lastactiv = true;
         },
         1, 50, QStringLiteral("<br><#00CC00><b>Online</b>, <b>50 km/h</b>, 08:05ч.</#>")},
        {"history download",
         [](TUserInfo& u) { u.view.list_speed = u.view.list_lastactiv = true; }, 4, 50,
         QStringLiteral("<br><#50CC50><b>Online</b> история</#>")},
        {"on place", [](TUserInfo& u) { u.view.list_model = true; }, 5, 0,
         QStringLiteral("Хладилен камион<br><#004000>на място</#>")},
    };
    // The month of the state change as the user's locale writes it.
    const ScopedLocale locale("bg_BG.UTF-8");
    // The month name depends on the locale, so a missing locale must stop the test rather than
    // fail every offline case.
    ASSERT_TRUE(locale.Took());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new Truck so flags set by an earlier setUp cannot leak into it.
        TUserInfo u = Truck();
        c.setUp(u);
        EXPECT_EQ(UserListCaption(u, c.status, c.speed, StatusChange(), LastEvent()), c.expected);
    }
}

TEST(ValueFormatters, MapCaption)
{
    struct Case {
        const char* name;
        int style;
        std::function<void(TUserViewStyles&)> setUp;
        int status;
        QString expected;
    };
    // Style 2 reads only the map_s_ flags, so map_x_ flags leave the uid fallback. It puts model
    // and plate on one line, the other fields on the next, and the speed last, but only while
    // status is 1. Styles 0 and 3 read the map_x_ flags and start a new line before each later
    // group. The speed passed in is always 50.
    const std::vector<Case> cases = {
        {"nothing chosen gives the uid", 1, [](TUserViewStyles&) {}, 1, "358480081234567"},
        {"small labels read only their own flags", 2,
         [](TUserViewStyles& v) { v.map_x_model = v.map_x_regnum = v.map_x_speed = true; }, 1,
         "358480081234567"},
        {"small labels: head on one line", 2,
         [](TUserViewStyles& v) { v.map_s_model = v.map_s_regnum = v.map_s_regnum_b = true; }, 1,
         QStringLiteral("Хладилен камион, <b>СА 1234 ВХ</b>")},
        {"small labels: head, tail and speed", 2,
         [](TUserViewStyles& v) {
             v.map_s_model = v.map_s_driver = v.map_s_specnam = true;
             v.map_s_speed = v.map_s_speed_b = true;
         },
         1, QStringLiteral("Хладилен камион<br>Иван Петров, Склад 2<br><b>50 km/h</b>")},
        {"small labels: speed only while online", 2,
         [](TUserViewStyles& v) { v.map_s_driver_ph = v.map_s_speed = true; }, 5,
         "0888123456"},
        {"small labels: speed alone", 2, [](TUserViewStyles& v) { v.map_s_speed = true; }, 1,
         "50 km/h"},
        {"map: model and plate on two lines", 0,
         [](TUserViewStyles& v) { v.map_x_model = v.map_x_model_b = v.map_x_regnum = true; }, 1,
         QStringLiteral("<b>Хладилен камион</b><br>СА 1234 ВХ")},
        {"map: plate alone starts no line", 0, [](TUserViewStyles& v) { v.map_x_regnum = true; },
         1, QStringLiteral("СА 1234 ВХ")},
        {"map: every field and the speed", 3,
         [](TUserViewStyles& v) {
             v.map_x_model = v.map_x_regnum = v.map_x_driver = v.map_x_driver_ph = true;
             v.map_x_specnam = v.map_x_speed = v.map_x_driver_b = true;
         },
         1,
         QStringLiteral("Хладилен камион<br>СА 1234 ВХ<br><b>Иван Петров</b>, 0888123456, "
                        "Склад 2<br>50 km/h")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u = Truck();
        c.setUp(u.view);
        EXPECT_EQ(UserMapCaption(c.style, u, c.status, 50), c.expected);
    }
}

TEST(ValueFormatters, AdministratorListCaption)
{
    struct Case {
        const char* name;
        int status;
        int speed;
        bool withPlateAndSim;
        QString expected;
    };
    // Shared start of the administrator caption: model and plate bold on the first line, then uid
    // and SIM.
    const QString head = QStringLiteral(
        "<b>Хладилен камион, СА 1234 ВХ</b><br>358480081234567, 359888123456");
    // Unlike the user list, red begins only above max_speed_red: 110 stays green and 111 turns
    // red. The speed is always shown while online, and on place uses its own colour. A cleared
    // plate and SIM drop out together with their separators.
    const std::vector<Case> cases = {
        {"online at the red speed stays green", 1, 110, true,
         head + ", <#00CC00><b>Online</b>, 110 km/h</#>"},
        {"online above the red speed", 1, 111, true,
         head + ", <#FF0000><b>Online</b>, 111 km/h</#>"},
        {"history download", 4, 0, true,
         head + QStringLiteral(", <#50CC50><b>Online</b>, история</#>")},
        {"on place", 5, 0, true, head + QStringLiteral(", <#006000>на място</#>")},
        {"offline", 0, 0, true, head + ", Offline"},
        {"no plate and no SIM", 0, 0, false,
         QStringLiteral("<b>Хладилен камион</b><br>358480081234567, Offline")},
    };
    TAdminOptions admin;
    // Type 1 selects the administrator layout; other types are checked in the next test.
    admin.adminTYPE = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u = Truck();
        // Setting these flags shows that the administrator layout does not read them.
        u.view.list_model = u.view.list_speed = true;  // the administrator's title ignores them
        if (!c.withPlateAndSim) {
            u.reg_number.clear();
            u.gsm.clear();
        }
        EXPECT_EQ(UserListCaptionForAdmin(admin, u, c.status, StatusChange(), LastEvent(), c.speed),
                  c.expected);
    }
}

TEST(ValueFormatters, OtherAdministratorsGetTheListCaption)
{
    TAdminOptions admin;
    // A type other than 1 falls back to the user list caption, with its red at 111 and the times
    // added by list_lastactiv.
    admin.adminTYPE = 4;
    TUserInfo u = Truck();
    u.view.list_lastactiv = true;
    const ScopedLocale locale("bg_BG.UTF-8");
    ASSERT_TRUE(locale.Took());
    EXPECT_EQ(UserListCaptionForAdmin(admin, u, 0, StatusChange(), LastEvent(), 0),
              QStringLiteral("<br>Offline2 юли в 10:20ч."));
    EXPECT_EQ(UserListCaptionForAdmin(admin, u, 1, StatusChange(), LastEvent(), 111),
              QStringLiteral("<br><#FF0000><b>Online</b>, 08:05ч.</#>"));
}

TEST(ValueFormatters, ReportsCaption)
{
    struct Case {
        const char* name;
        std::function<void(TUserInfo&)> setUp;
        QString expected;
    };
    // The plate comes before the model, and _b flags add no bold. The driver appears without any
    // flag. HAS_DRIVERS drops the profile's driver, and so does a driver text of exactly
    // "Unknown".
    const std::vector<Case> cases = {
        {"plate before model, never bold",
         [](TUserInfo& u) {
             u.view.list_model = u.view.list_regnum = u.view.list_specnam = true;
             u.view.list_model_b = u.view.list_regnum_b = true;
         },
         QStringLiteral("СА 1234 ВХ, Хладилен камион, Иван Петров, Склад 2")},
        {"the driver needs no flag", [](TUserInfo&) {}, QStringLiteral("Иван Петров")},
        {"identified drivers are not the profile's",
         [](TUserInfo& u) {
             u.HAS_DRIVERS = true;
             u.view.list_regnum = true;
         },
         QStringLiteral("СА 1234 ВХ")},
        {"an unknown driver is left out",
         [](TUserInfo& u) {
             u.driver = QStringLiteral("Unknown");
             u.view.list_specnam = true;
         },
         QStringLiteral("Склад 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo u = Truck();
        c.setUp(u);
        EXPECT_EQ(UserReportsCaption(u), c.expected);
    }
}

// --- Print texts -------------------------------------------------------------

TEST(ValueFormatters, ResettingPrintTextsKeepsThePrintTitle)
{
    // Aggregate-initialises all eleven fields with distinct texts, so any field the reset leaves
    // untouched would show up in the comparison.
    TEhPrintTextElement e{"title", "before", "after", "hc", "hl", "hr",
                          "fc",    "fl",     "fr",    "old", "print title"};
    // After the reset only PrintTitle keeps its text, ReportName becomes the given name and every
    // other field has its default.
    ResetPrintTextElement(e, QStringLiteral("TableForm"));
    TEhPrintTextElement expected;
    expected.ReportName = QStringLiteral("TableForm");
    expected.PrintTitle = QStringLiteral("print title");
    EXPECT_EQ(e, expected);
}

}  // namespace
