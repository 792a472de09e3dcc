// What the dashboard shows for an event, worked out without its window: the
// speedometer, odometer and engine-speed dial, the driver line, the lights and
// lamps, the tank and temperature panels with their values, and the
// clipboard texts.
#include "monitoring/dashboard/DashboardState.h"

#include "platform/TDateTime.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// An object with a profile, GPS, a CAN bus with engine speed, and the engine
// state taken from the ignition.
TUserInfo Profile()
{
    TUserInfo ui;
    ui.id = 5;
    ui.uid = QStringLiteral("1234567");
    ui.model = QStringLiteral("Iveco");
    ui.reg_number = QStringLiteral("CA1234AB");
    // Maximum of the speedometer scale for an object with a profile; the speedometer cases
    // override it.
    ui.max_speed_tablo = 200;
    ui.HAS_GPS = true;
    ui.HAS_CANBUS = true;
    ui.HAS_OBOROTI = true;
    // With this set the engine state follows ev.ign alone; the engine test clears it so that the
    // voltage decides.
    ui.ign_On_eng_On = true;
    ui.canbus_ver = 1;
    // Against this profile the accumulator cases read 11.04 V as low and the event's 12.6 V as
    // charged.
    ui.ACC_MIN = 11.5;
    // A CAN tank reading 85 or 90 of a 100 capacity shows the label below in place of its litres,
    // as the tank cases check.
    ui.cb_tank_percent_over = 85;
    ui.cb_tank_label_over = QStringLiteral("Пълен");
    return ui;
}

// A moving vehicle with the ignition on and a CAN odometer.
TCarEvent Event()
{
    TCarEvent ev;
    ev.ign = true;
    ev.r_speed = 30;
    // Keeps the accumulator light dark and feeds the voltage-based engine state when a case clears
    // ign_On_eng_On.
    ev.r_acc = 12.6;
    ev.r_battery = 4.1;
    ev.cb_engine = true;
    // A non-zero odometer makes the dashboard treat the bus as reporting; with it cleared and no
    // tank reading every CAN panel is hidden.
    ev.cb_kmmeter = 1234;
    // Fix status A counts as valid; the lights test sets V to lose the fix.
    ev.gps.valid = QStringLiteral("A");
    ev.gps.lat = QStringLiteral("42.68538");
    ev.gps.lon = QStringLiteral("23.32612");
    // The clipboard speed line takes its value from here, while the speedometer needle follows
    // r_speed.
    ev.gps.speed = QStringLiteral("45");
    return ev;
}

// Reorders the arguments so that cases can leave the mode, admin options, flags and distance
// caption at their defaults; an empty kmCapt keeps the km/h caption.
TDashboardState Compute(const TUserInfo& ui, const TCarEvent& ev, TShowMode mode = TShowMode::smGPRS,
                        const TAdminOptions& admin = {}, TShowEventFlags flags = {},
                        const QString& kmCapt = QString())
{
    return ComputeDashboard(ui, ev, kmCapt, flags, mode, admin);
}

}  // namespace

TEST(DashboardSpeedometer, ScaleCaptionAndNeedleFollowTheProfileAndTheEvent)
{
    struct Case {
        const char* name;
        int id;
        int maxSpeedTablo;
        int ticks;
        double speed;
        const char* kmCapt;
        int max, majorTicks, value;
        const char* caption;
    };
    // Id 5 uses the profile's maximum while ids 0 and -1 fall back to 160. A tick count of 0 gives
    // 9 major ticks and any other is taken as it stands. The needle is rounded half to even, 44.5
    // to 44 and 45.5 to 46, and capped at the maximum, so 200 on a 160 scale shows 160.
    const Case cases[] = {
        {"an object with a profile uses its own maximum", 5, 220, 0, 80, "", 220, 9, 80, "km/h"},
        {"id 0 has no profile: 160", 0, 220, 0, 80, "", 160, 9, 80, "km/h"},
        {"id -1 has no profile: 160", -1, 220, 0, 80, "", 160, 9, 80, "km/h"},
        {"a speed above the maximum shows the maximum", 0, 220, 0, 200, "", 160, 9, 160, "km/h"},
        {"the profile's ticks count from 1", 5, 120, 1, 60, "", 120, 1, 60, "km/h"},
        {"a half rounds to even, down", 5, 200, 6, 44.5, "", 200, 6, 44, "km/h"},
        {"a half rounds to even, up", 5, 200, 6, 45.5, "", 200, 6, 46, "km/h"},
        {"a distance replaces the unit", 5, 200, 0, 10, "12", 200, 9, 10, "12 km"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo ui = Profile();
        ui.id = c.id;
        ui.max_speed_tablo = c.maxSpeedTablo;
        ui.speed_count_thicks_tablo = c.ticks;
        TCarEvent ev = Event();
        ev.r_speed = c.speed;
        // A non-empty kmCapt such as 12 replaces the unit, giving the caption 12 km.
        const TDashboardState s = Compute(ui, ev, TShowMode::smGPRS, {}, {}, QString::fromUtf8(c.kmCapt));
        EXPECT_EQ(s.speedMax, c.max);
        EXPECT_EQ(s.speedMajorTicks, c.majorTicks);
        EXPECT_EQ(s.speedValue, c.value);
        EXPECT_EQ(s.speedCaption, QString::fromUtf8(c.caption));
    }
}

TEST(DashboardOdometer, ShowsTheRoundedKilometresWithAtLeastSixDigitsOnlyForACanObjectInGprsMode)
{
    struct Case {
        const char* name;
        std::function<void(TUserInfo&, TCarEvent&)> change;
        TShowMode mode;
        const char* text;
        bool canValues, visible;
    };
    // Kilometres are rounded half to even and padded with zeros to six digits: 12.5 shows 000012,
    // 13.5 shows 000014 and seven digits are not cut. The text is still computed when a field list
    // or SMS mode hides the odometer, and it is empty when the bus gives no values.
    const Case cases[] = {
        {"four digits get two zeros", [](TUserInfo&, TCarEvent& ev) { ev.cb_kmmeter = 1234; }, TShowMode::smGPRS,
         "001234", true, true},
        {"seven digits are shown whole", [](TUserInfo&, TCarEvent& ev) { ev.cb_kmmeter = 1234567; },
         TShowMode::smGPRS, "1234567", true, true},
        {"12.5 rounds to even", [](TUserInfo&, TCarEvent& ev) { ev.cb_kmmeter = 12.5; }, TShowMode::smGPRS,
         "000012", true, true},
        {"13.5 rounds to even", [](TUserInfo&, TCarEvent& ev) { ev.cb_kmmeter = 13.5; }, TShowMode::smGPRS,
         "000014", true, true},
        {"a tank reading alone shows the odometer too",
         [](TUserInfo&, TCarEvent& ev) {
             ev.cb_kmmeter = 0;
             ev.cb_tank = 40;
         },
         TShowMode::smGPRS, "000000", true, true},
        {"no odometer and no tank: nothing from the bus",
         [](TUserInfo&, TCarEvent& ev) { ev.cb_kmmeter = 0; }, TShowMode::smGPRS, "", false, false},
        {"a profile without a CAN bus", [](TUserInfo& ui, TCarEvent&) { ui.HAS_CANBUS = false; },
         TShowMode::smGPRS, "", false, false},
        {"a hidden odometer field",
         [](TUserInfo& ui, TCarEvent&) { ui.invisible_fields = QStringLiteral(",cb_fuel,cb_kmmeter_str,"); },
         TShowMode::smGPRS, "001234", true, false},
        {"SMS mode", [](TUserInfo&, TCarEvent&) {}, TShowMode::smSMS, "001234", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo ui = Profile();
        TCarEvent ev = Event();
        // Each case edits a fresh profile and event, so no change carries into the next case.
        c.change(ui, ev);
        const TDashboardState s = Compute(ui, ev, c.mode);
        EXPECT_EQ(s.canValues, c.canValues);
        EXPECT_EQ(s.odometerText, QString::fromUtf8(c.text));
        EXPECT_EQ(s.odometerVisible, c.visible);
    }
}

TEST(DashboardEngineSpeed, TheNeedleFollowsTheBusRestsAtIdleAndDropsWithTheEngine)
{
    struct Case {
        const char* name;
        int canbusVer;
        int oboroti;
        int oborotiCalc;
        bool ign;
        bool cbEngine;
        double speed;
        bool hasOboroti;
        TShowMode mode;
        int max, value;
        const char* hint;
        bool panel, dial;
    };
    // While moving with the engine on but without a speed from the bus, the needle rests at 4 with
    // the hint 600; with the ignition off it drops to 0. The dial maximum follows canbus_ver: 32
    // for version 1, 52 for 3 and 96 for 4. cb_oboroti 40 passes version 1's maximum and stops at
    // 32, and apart from idle the hint is cb_oboroti_calc, empty when that is 0.
    const Case cases[] = {
        {"no speed from the bus while moving with the engine on: idle", 1, 0, 0, true, true, 30, true,
         TShowMode::smGPRS, 32, 4, "600", true, true},
        {"the bus reports the engine off while standing", 1, 0, 0, true, false, 0, true, TShowMode::smGPRS, 32, 6, "",
         true, true},
        {"engine off (ignition off) shows 0", 1, 0, 0, false, true, 30, true, TShowMode::smGPRS, 32, 0, "", true,
         true},
        {"steps from the bus", 1, 10, 1500, true, true, 30, true, TShowMode::smGPRS, 32, 26, "1500", true, true},
        {"capped at the dial's maximum", 1, 40, 4300, true, true, 30, true, TShowMode::smGPRS, 32, 32, "4300", true,
         true},
        {"CAN version 3", 3, 40, 0, true, true, 30, true, TShowMode::smGPRS, 52, 52, "", true, true},
        {"CAN version 4", 4, 40, 0, true, true, 30, true, TShowMode::smGPRS, 96, 86, "", true, true},
        {"without engine speed the panel shows but not the dial", 1, 10, 0, true, true, 30, false,
         TShowMode::smGPRS, 32, 26, "", true, false},
        {"SMS mode hides the panel", 1, 10, 0, true, true, 30, true, TShowMode::smSMS, 32, 26, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo ui = Profile();
        ui.canbus_ver = c.canbusVer;
        // Without HAS_OBOROTI the panel stays but the dial is hidden, and SMS mode hides both.
        ui.HAS_OBOROTI = c.hasOboroti;
        TCarEvent ev = Event();
        ev.cb_oboroti = c.oboroti;
        ev.cb_oboroti_calc = c.oborotiCalc;
        ev.ign = c.ign;
        ev.cb_engine = c.cbEngine;
        ev.r_speed = c.speed;
        const TDashboardState s = Compute(ui, ev, c.mode);
        EXPECT_EQ(s.rpmMax, c.max);
        EXPECT_EQ(s.rpmValue, c.value);
        EXPECT_EQ(s.rpmHint, QString::fromUtf8(c.hint));
        EXPECT_EQ(s.rpmPanelVisible, c.panel);
        EXPECT_EQ(s.rpmDialVisible, c.dial);
    }
    // Without values from the bus the panel is hidden whatever the mode.
    TCarEvent quiet = Event();
    quiet.cb_kmmeter = 0;
    const TDashboardState s = Compute(Profile(), quiet);
    EXPECT_FALSE(s.rpmPanelVisible);
    EXPECT_FALSE(s.rpmDialVisible);
}

TEST(DashboardDriver, TheLineNamesTheDriverOrTellsAnUnknownCardWithItsColourByEngineState)
{
    // Expected line colours: white with the engine on and grey with it off for a named driver,
    // pink and pale for a name the server does not know, red and pink for an unknown card.
    const QColor white(255, 255, 255), pink(0xFF, 0xAE, 0xAE), red(255, 0, 0), grey(0x80, 0x80, 0x80),
        pale(0xCF, 0xCE, 0xCE);
    struct Case {
        const char* name;
        bool hasDrivers;
        const char* code;
        const char* driverName;
        int adminType;
        bool canEditUserView;
        bool engineOn;
        bool visible;
        const char* text;
        QColor colour;
    };
    // Codes 0000, empty and ... mean no driver, as does a profile without drivers, and the line is
    // then hidden. An administrator of type 1, or one allowed to edit the user view, sees the code
    // in parentheses after the name. Code 0101 gives the unknown-card line whichever name the
    // event carries.
    const Case cases[] = {
        {"code 0000 is no driver", true, "0000", "Ivan", 1, false, true, false, "", QColor()},
        {"an empty code is no driver", true, "", "Ivan", 1, false, true, false, "", QColor()},
        {"an unread code is no driver", true, "...", "Ivan", 1, false, true, false, "", QColor()},
        {"a profile without drivers", false, "1234", "Ivan", 1, false, true, false, "", QColor()},
        {"an ordinary administrator sees the name", true, "1234", "Ivan", 0, false, true, true, "  Водач: Ivan",
         white},
        {"an administrator of type 1 sees the code too", true, "1234", "Ivan", 1, false, true, true,
         "  Водач: Ivan (1234)", white},
        {"the right to edit the view shows the code too", true, "1234", "Ivan", 0, true, true, true,
         "  Водач: Ivan (1234)", white},
        {"a named driver is grey with the engine off", true, "1234", "Ivan", 1, false, false, true,
         "  Водач: Ivan (1234)", grey},
        {"a name the server does not know", true, "1234", "Unknown X", 0, false, true, true,
         " Недефиниран водач (1234)", pink},
        {"a name the server does not know, engine off", true, "1234", "Unknown X", 0, false, false, true,
         " Недефиниран водач (1234)", pale},
        {"an unknown card", true, "0101", "Ivan", 0, false, true, true, " Непознат водач (0101)", red},
        {"an unknown card, engine off", true, "0101", "Unknown", 1, false, false, true, " Непознат водач (0101)",
         pink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo ui = Profile();
        ui.HAS_DRIVERS = c.hasDrivers;
        TCarEvent ev = Event();
        ev.driverREMOTE = QString::fromUtf8(c.code);
        ev.driverNAME = QString::fromUtf8(c.driverName);
        // ign also sets the engine state here because Profile sets ign_On_eng_On, which is why
        // engineOn is checked against the same value.
        ev.ign = c.engineOn;
        TAdminOptions admin;
        admin.adminTYPE = c.adminType;
        admin.can_edit_user_view = c.canEditUserView;
        const TDashboardState s = Compute(ui, ev, TShowMode::smGPRS, admin);
        EXPECT_EQ(s.engineOn, c.engineOn);
        EXPECT_EQ(s.driverVisible, c.visible);
        // A hidden line's text, colour and hint are not checked.
        if (!c.visible)
            continue;
        EXPECT_EQ(s.driverText, QString::fromUtf8(c.text));
        EXPECT_EQ(s.driverColor, c.colour);
        // In every visible case the hint carries the raw card code.
        EXPECT_EQ(s.driverHint, QString::fromUtf8(c.code));
    }
}

TEST(DashboardEngine, TheEngineStateComesFromTheIgnitionTheVoltageOrTheFormatters)
{
    struct Case {
        const char* name;
        bool ignOnEngOn;
        bool ign;
        double rAcc;
        bool valuesPrecalc;
        bool engineOn;
    };
    // ENGINE_HIS 13; the accumulator reading 0x64 x 0.12 V + 0.7 V (ignition
    // on) gives 12.7 V through the formatter.
    const Case cases[] = {
        {"the ignition decides", true, true, 0, false, true},
        {"the ignition decides: off", true, false, 14, false, false},
        {"the recorded voltage above the limit", false, true, 13.5, false, true},
        {"the recorded voltage at the limit is off", false, true, 13, false, false},
        {"no ignition is off whatever the voltage", false, false, 14, false, false},
        {"the formatter's voltage below the limit", false, true, 14, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo ui = Profile();
        ui.ign_On_eng_On = c.ignOnEngOn;
        ui.ENGINE_HIS = 13;
        ui.ACC_FACTOR = 0.12;
        TCarEvent ev = Event();
        ev.ign = c.ign;
        ev.r_acc = c.rAcc;
        ev.vacc = QStringLiteral("64");
        TShowEventFlags flags;
        flags.values_precalc = c.valuesPrecalc;
        const TDashboardState s = Compute(ui, ev, TShowMode::smGPRS, {}, flags);
        EXPECT_EQ(s.engineOn, c.engineOn);
        // The engine light and its hint must agree with engineOn in every case.
        EXPECT_EQ(s.engine.active, c.engineOn);
        EXPECT_EQ(s.engine.hint, c.engineOn ? QStringLiteral("Двигател - Включен") : QStringLiteral("Двигател - Изключен"));
    }
}

TEST(DashboardLights, IgnitionGpsAccumulatorAndBatteryLightWithTheirHints)
{
    TUserInfo ui = Profile();
    ui.digIN[0].on_caption = QStringLiteral("Запалване вкл.");
    ui.digIN[0].off_caption = QStringLiteral("Запалване изкл.");
    ui.ACC_FACTOR = 0.12;
    ui.NEXT_ACC_FACTOR = 0.02;
    struct Case {
        const char* name;
        std::function<void(TUserInfo&, TCarEvent&, TShowEventFlags&)> change;
        std::function<void(const TDashboardState&)> check;
    };
    // Each case changes a copy of the shared profile, the event and the flags, then checks only
    // the light it names.
    const Case cases[] = {
        {"ignition on", [](TUserInfo&, TCarEvent&, TShowEventFlags&) {},
         [](const TDashboardState& s) {
             EXPECT_TRUE(s.ignition.active);
             EXPECT_EQ(s.ignition.hint, QStringLiteral("Запалване вкл."));
         }},
        {"ignition off", [](TUserInfo&, TCarEvent& ev, TShowEventFlags&) { ev.ign = false; },
         [](const TDashboardState& s) {
             EXPECT_FALSE(s.ignition.active);
             EXPECT_EQ(s.ignition.hint, QStringLiteral("Запалване изкл."));
         }},
        {"a valid fix", [](TUserInfo&, TCarEvent&, TShowEventFlags&) {},
         [](const TDashboardState& s) {
             EXPECT_TRUE(s.gps.active);
             EXPECT_EQ(s.gps.hint, QStringLiteral("Небе - Видимо\r42.68538/23.32612"));
         }},
        {"an invalid fix", [](TUserInfo&, TCarEvent& ev, TShowEventFlags&) { ev.gps.valid = QStringLiteral("V"); },
         [](const TDashboardState& s) {
             EXPECT_FALSE(s.gps.active);
             EXPECT_EQ(s.gps.hint, QStringLiteral("Небе - Невидимо"));
         }},
        {"an object without GPS", [](TUserInfo& ui, TCarEvent&, TShowEventFlags&) { ui.HAS_GPS = false; },
         [](const TDashboardState& s) { EXPECT_FALSE(s.gps.active); }},
        {"a disconnected accumulator lights", [](TUserInfo&, TCarEvent& ev, TShowEventFlags&) { ev.r_acc = 0; },
         [](const TDashboardState& s) {
             EXPECT_TRUE(s.acc.active);
             EXPECT_EQ(s.acc.hint, QStringLiteral("Акумулатор-Несвързан"));
         }},
        {"a low accumulator lights", [](TUserInfo&, TCarEvent& ev, TShowEventFlags&) { ev.r_acc = 11.04; },
         [](const TDashboardState& s) {
             EXPECT_TRUE(s.acc.active);
             // The hint shows the voltage with one decimal, so 11.04 reads 11.0.
             EXPECT_EQ(s.acc.hint, QStringLiteral("Акумулатор-11.0 V"));
         }},
        {"a charged accumulator is dark", [](TUserInfo&, TCarEvent&, TShowEventFlags&) {},
         [](const TDashboardState& s) {
             EXPECT_FALSE(s.acc.active);
             EXPECT_EQ(s.acc.hint, QStringLiteral("Акумулатор-12.6 V"));
         }},
        {"the accumulator from the formatter",
         [](TUserInfo&, TCarEvent& ev, TShowEventFlags& flags) {
             ev.vacc = QStringLiteral("50");  // 80 x 0.12 + 0.7 = 10.3
             ev.r_acc = 14;
             flags.values_precalc = true;
         },
         [](const TDashboardState& s) {
             EXPECT_TRUE(s.acc.active);
             EXPECT_EQ(s.acc.hint, QStringLiteral("Акумулатор-10.3 V"));
         }},
        {"a charged battery is dark", [](TUserInfo&, TCarEvent&, TShowEventFlags&) {},
         [](const TDashboardState& s) {
             EXPECT_TRUE(s.bat.visible);
             EXPECT_FALSE(s.bat.active);
             EXPECT_EQ(s.bat.hint, QStringLiteral("Батерия-4.1 V"));
         }},
        {"a low battery lights", [](TUserInfo&, TCarEvent& ev, TShowEventFlags&) { ev.r_battery = 3.45; },
         [](const TDashboardState& s) {
             EXPECT_TRUE(s.bat.active);
             // 3.45 is shown as 3.5 and counts as low, while the event's 4.1 stays dark.
             EXPECT_EQ(s.bat.hint, QStringLiteral("Батерия-3.5 V"));
         }},
        {"the battery from the formatter",
         [](TUserInfo&, TCarEvent& ev, TShowEventFlags& flags) {
             ev.vbat = QStringLiteral("AA");  // 170 x 0.02
             flags.values_precalc = true;
         },
         [](const TDashboardState& s) {
             EXPECT_TRUE(s.bat.active);
             EXPECT_EQ(s.bat.hint, QStringLiteral("Батерия-3.4 V"));
         }},
        {"an object of main type 100 has no battery lamp",
         [](TUserInfo& ui, TCarEvent&, TShowEventFlags&) { ui.main_type = 100; },
         [](const TDashboardState& s) { EXPECT_FALSE(s.bat.visible); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied so that a case's change to the profile cannot leak into the next case.
        TUserInfo profile = ui;
        TCarEvent ev = Event();
        TShowEventFlags flags;
        c.change(profile, ev, flags);
        c.check(Compute(profile, ev, TShowMode::smGPRS, {}, flags));
    }
}

TEST(DashboardLamps, PanelsPackFromTheLeftInGprsModeAndTakeTheInputsColoursWithAlpha)
{
    struct Case {
        const char* name;
        std::array<bool, 3> tablo;
        TShowMode mode;
        std::array<bool, 3> visible;
        std::array<int, 3> left;
    };
    // Visible lamps are packed from the left in steps of 26, so a hidden lamp gives its place to
    // the next one; a hidden lamp's left is not checked. SMS mode hides all three.
    const Case cases[] = {
        {"all three", {true, true, true}, TShowMode::smGPRS, {true, true, true}, {0, 26, 52}},
        {"the second missing", {true, false, true}, TShowMode::smGPRS, {true, false, true}, {0, 26, 26}},
        {"the first missing", {false, true, true}, TShowMode::smGPRS, {false, true, true}, {0, 0, 26}},
        {"only the third", {false, false, true}, TShowMode::smGPRS, {false, false, true}, {0, 0, 0}},
        {"SMS mode hides them all", {true, true, true}, TShowMode::smSMS, {false, false, false}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo ui = Profile();
        for (int i = 0; i < 3; ++i)
            ui.digIN[i].tablo = c.tablo[i];
        const TDashboardState s = Compute(ui, Event(), c.mode);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(s.lamps[i].visible, c.visible[i]);
            if (c.visible[i]) {
                EXPECT_EQ(s.lamps[i].left, c.left[i]);
            }
        }
    }

    // LampColor takes six hex digits in either case and gives them alpha 0xA0. Bad digits, a short
    // text or an empty text give fully transparent black.
    const std::pair<const char*, QColor> colours[] = {
        {"FF0000", QColor(255, 0, 0, 0xA0)},
        {"00ff80", QColor(0, 255, 128, 0xA0)},
        {"000000", QColor(0, 0, 0, 0xA0)},
        {"zz0000", QColor::fromRgba(0)},
        {"FF00", QColor::fromRgba(0)},
        {"", QColor::fromRgba(0)},
    };
    for (const auto& [text, colour] : colours) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LampColor(QString::fromUtf8(text)), colour);
    }

    TUserInfo ui = Profile();
    ui.digIN[1].on_color = QStringLiteral("00FF00");
    ui.digIN[1].off_color = QStringLiteral("400000");
    ui.digIN[1].on_caption = QStringLiteral("Врата отворена");
    TCarEvent ev = Event();
    // dig2 drives the second lamp, so only lamps[1] lights and takes its on caption as the hint;
    // both of its colours also get alpha 0xA0.
    ev.dig2 = true;
    const TDashboardState s = Compute(ui, ev);
    EXPECT_TRUE(s.lamps[1].active);
    EXPECT_FALSE(s.lamps[0].active);
    EXPECT_EQ(s.lamps[1].hint, QStringLiteral("Врата отворена"));
    EXPECT_EQ(s.lamps[1].onColor, QColor(0, 255, 0, 0xA0));
    EXPECT_EQ(s.lamps[1].offColor, QColor(0x40, 0, 0, 0xA0));
}

TEST(DashboardPanels, TheFieldsChooseTheTankAndTemperaturePanelsAndTheScale)
{
    struct Case {
        const char* name;
        const char* field1;
        const char* field2;
        TShowMode mode;
        bool tank1, tank2, temperature;
        int min, max;
    };
    // Only cb1 and cb2 widen the scale to -40..120, and every other case keeps -20..60. tnk_cb,
    // tnk_1 and tnk_2 fill a tank panel while an unknown field such as tnk or tm fills nothing. In
    // SMS mode a thermometer is hidden unless its field is dev.
    const Case cases[] = {
        {"a CAN thermometer", "", "cb1", TShowMode::smGPRS, false, false, true, -40, 120},
        {"the second CAN thermometer", "", "cb2", TShowMode::smGPRS, false, false, true, -40, 120},
        {"a second tank and no thermometer", "tnk_1", "tnk_2", TShowMode::smGPRS, true, true, false, -20, 60},
        {"the device's thermometer", "tnk_cb", "dev", TShowMode::smGPRS, true, false, true, -20, 60},
        {"a thermometer in SMS mode is hidden", "", "tm1", TShowMode::smSMS, false, false, false, -20, 60},
        {"the device's thermometer in SMS mode is shown", "", "dev", TShowMode::smSMS, false, false, true, -20, 60},
        {"the mean of the thermometers", "", "avgtm1234", TShowMode::smGPRS, false, false, true, -20, 60},
        {"a field no panel knows", "tnk", "tm", TShowMode::smGPRS, false, false, false, -20, 60},
        {"no fields", "", "", TShowMode::smGPRS, false, false, false, -20, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo ui = Profile();
        ui.tank_1_tablo_field = QString::fromUtf8(c.field1);
        ui.tank_2_tablo_field = QString::fromUtf8(c.field2);
        ui.ANALOG_MAX = 60;
        ui.analog2_full = 500;
        ui.cb_tank_max = 300;
        const TDashboardState s = Compute(ui, Event(), c.mode);
        EXPECT_EQ(s.tanks[0].filled, c.tank1);
        EXPECT_EQ(s.tanks[1].filled, c.tank2);
        EXPECT_EQ(s.tanks[0].visible, c.tank1);
        EXPECT_EQ(s.tanks[1].visible, c.tank2);
        EXPECT_EQ(s.temperatureVisible, c.temperature);
        EXPECT_EQ(s.temperatureScale.min, c.min);
        EXPECT_EQ(s.temperatureScale.max, c.max);
    }

    struct Scale {
        const char* field;
        QRgb border, background, fill;
        std::array<const char*, 5> labels;
        int tmp5Left;
        bool topMinus;
    };
    // CAN thermometers take blue colours, the -40..120 labels and tmp5Left 11 with no top minus
    // sign. dev and tm3 keep the -20..60 labels with tmp5Left 17 and show it. Colours are compared
    // as raw ARGB values, each with alpha 0xEE.
    const Scale scales[] = {
        {"dev", 0xEECC0202, 0xEE350F0F, 0xEEEE0505, {"60", "40", "20", "0", "-20"}, 17, true},
        {"cb1", 0xEE0202CC, 0xEE0F0F35, 0xEE0505EE, {"120", "80", "40", "0", "-40"}, 11, false},
        {"cb2", 0xEE0202CC, 0xEE0F0F35, 0xEE0505EE, {"120", "80", "40", "0", "-40"}, 11, false},
        {"tm3", 0xEE02A2CC, 0xEE0F1F35, 0xEE0595EE, {"60", "40", "20", "0", "-20"}, 17, true},
    };
    for (const Scale& c : scales) {
        SCOPED_TRACE(c.field);
        const TTemperatureScale s = TemperatureScale(QString::fromUtf8(c.field));
        EXPECT_EQ(s.border.rgba(), c.border);
        EXPECT_EQ(s.background.rgba(), c.background);
        EXPECT_EQ(s.fill.rgba(), c.fill);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(s.labels[i], QString::fromUtf8(c.labels[i]));
        EXPECT_EQ(s.tmp5Left, c.tmp5Left);
        EXPECT_EQ(s.topMinusVisible, c.topMinus);
    }
}

TEST(DashboardValues, TankAndTemperatureValuesComeFromTheFormattersOrTheEventByFlagTypeAndField)
{
    // Formatters: the analog tank reads 0x32 between empty 0 and full 100 of
    // 60 l (30 l); the second input reads 0x64 = 100 of 500 as a tank, and
    // (100 - 0) x 0.5 = 50 C as a thermometer.
    TUserInfo base = Profile();
    base.ANALOG_MAX = 60;
    base.ANALOG_EMPTY = 0;
    base.ANALOG_MIDDLE = 50;
    base.ANALOG_FULL = 100;
    base._fuel_type = 1;
    base.analog2_full = 500;
    base.THEMPERATURE_FACTOR = 0.5;
    TCarEvent ev = Event();
    ev.analog = QStringLiteral("32");
    ev.temp = QStringLiteral("64");
    ev.r_fuel = 41.5;
    ev.r_fuel_AN2 = 7.5;
    ev.r_temp = -3.4;
    ev.termometer = {4.5, 0, 0, 0};
    ev.cb_tmpr_1 = 12;
    ev.cb_tank_liters = 77.5;
    struct Case {
        const char* name;
        bool precalc;
        int analog2Type;
        const char* field;
        int fuel1, fuel2, temperature;
    };
    // Event values are rounded half to even: r_fuel 41.5 gives 42, r_fuel_AN2 7.5 gives 8, r_temp
    // -3.4 gives -3 and termometer 4.5 gives 4. With the formatters, a thermometer on the second
    // input leaves fuel2 at 0, and a tank on it with the field dev yields kNoTemperature. canTank
    // stays the unrounded 77.5 in every case.
    const Case cases[] = {
        {"formatters, a tank on the second input, its own field", true, 1, "dev", 30, 100, kNoTemperature},
        {"formatters, a tank on the second input, a thermometer", true, 1, "tm1", 30, 100, 4},
        {"formatters, a thermometer on the second input", true, 0, "dev", 30, 0, 50},
        {"formatters, another thermometer", true, 0, "tm1", 30, 0, 4},
        {"event, a tank on the second input, its own field", false, 1, "dev", 42, 8, kNoTemperature},
        {"event, a tank on the second input, a CAN thermometer", false, 1, "cb1", 42, 8, 12},
        {"event, a thermometer on the second input", false, 0, "dev", 42, 8, -3},
        {"event, another thermometer", false, 0, "tm1", 42, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo ui = base;
        ui.analog2_type = c.analog2Type;
        ui.tank_2_tablo_field = QString::fromUtf8(c.field);
        TShowEventFlags flags;
        flags.precalc_fuel = c.precalc;
        const TDashboardState s = Compute(ui, ev, TShowMode::smGPRS, {}, flags);
        EXPECT_EQ(s.values.fuel1, c.fuel1);
        EXPECT_EQ(s.values.fuel2, c.fuel2);
        EXPECT_EQ(s.values.temperature, c.temperature);
        EXPECT_EQ(s.values.canTank, 77.5);
    }
}

TEST(DashboardValues, TheChosenThermometerIsRoundedAndTheMeanCountsTheProfilesThermometers)
{
    TCarEvent ev = Event();
    ev.termometer = {1, 2, 4.5, 100};
    ev.cb_tmpr_1 = -7;
    ev.cb_tmpr_2 = 85;
    ev.r_temp = 18.5;
    struct Case {
        const char* field;
        int sensors;
        int temperature;
    };
    // The mean sums the first termoSensorsCount readings, 1 + 2 + 4.5 for a count of 3, and is 0
    // when the count is 0. An unknown field falls back to r_temp, so 18.5 rounds to even 18.
    const Case cases[] = {
        {"avgtm1234", 3, 2},  // 7.5 / 3 = 2.5, to even
        {"avgtm1234", 4, 27},  // 107.5 / 4 = 26.875
        {"avgtm1234", 0, 0},
        {"tm1", 0, 1},
        {"tm2", 0, 2},
        {"tm3", 0, 4},
        {"tm4", 0, 100},
        {"cb1", 0, -7},
        {"cb2", 0, 85},
        {"dev", 0, 18},
        {"anything", 0, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " of " << c.sensors);
        TUserInfo ui = Profile();
        ui.termoSensorsCount = std::uint8_t(c.sensors);
        EXPECT_EQ(chooseTemperature(ui, ev, QString::fromUtf8(c.field)), c.temperature);
    }
}

TEST(DashboardTanks, ACanTankShowsItsShareAndTheOverLabelOtherTanksTheirLitres)
{
    struct Case {
        const char* name;
        double max, value;
        bool can, engineOn;
        bool visible;
        const char* top;
        const char* middle;
        const char* caption;
        int barMax, barValue;
    };
    // A CAN tank shows labels 1 and 1/2 and its reading in litres, or the profile's over label
    // once 85 of a 100 capacity is reached, and keeps its reading with the engine off. Other tanks
    // show the capacity and its half, rounded to even so 75 halves to 38. An analog tank with the
    // engine off reads n/a with an empty bar, and a capacity of zero or less hides the panel.
    const Case cases[] = {
        {"a CAN tank over the profile's percentage", 100, 90, true, true, true, "1", "1/2", "Пълен", 100, 90},
        {"a CAN tank exactly at the percentage", 100, 85, true, true, true, "1", "1/2", "Пълен", 100, 85},
        {"a CAN tank below it", 100, 80, true, true, true, "1", "1/2", "80 л.", 100, 80},
        {"a CAN tank keeps its reading with the engine off", 100, 80, true, false, true, "1", "1/2", "80 л.", 100,
         80},
        {"an analog tank", 60, 41.5, false, true, true, "60", "30", "42 л.", 60, 42},
        {"an odd capacity halves to even", 75, 10, false, true, true, "75", "38", "10 л.", 75, 10},
        {"an analog tank with the engine off", 60, 41.5, false, false, true, "60", "30", "n/a", 60, 0},
        {"no capacity hides the panel", 0, 10, false, true, false, "0", "0", "10 л.", 0, 10},
        {"a negative capacity hides the panel", -1, 10, true, true, false, "1", "1/2", "Пълен", -1, 10},
    };
    const TUserInfo ui = Profile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDashboardTank t = showFuelInPanel(ui, c.max, c.value, c.can, c.engineOn);
        // filled is set for every tank built here, hidden ones included.
        EXPECT_TRUE(t.filled);
        EXPECT_EQ(t.visible, c.visible);
        EXPECT_EQ(t.canStyle, c.can);
        EXPECT_EQ(t.topLabel, QString::fromUtf8(c.top));
        EXPECT_EQ(t.middleLabel, QString::fromUtf8(c.middle));
        EXPECT_EQ(t.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(t.max, c.barMax);
        EXPECT_EQ(t.value, c.barValue);
    }

    // Each panel shows what its field names.
    TUserInfo both = Profile();
    both.tank_1_tablo_field = QStringLiteral("tnk_cb");
    both.tank_2_tablo_field = QStringLiteral("tnk_1");
    both.cb_tank_max = 400;
    both.ANALOG_MAX = 60;
    TCarEvent ev = Event();
    ev.cb_tank_liters = 200;
    ev.r_fuel = 20;
    // tank_1 shows the CAN tank and tank_2 the analog one, each from the reading its own field
    // names; 200 of 400 stays below the over label.
    const TDashboardState s = Compute(both, ev);
    EXPECT_TRUE(s.tanks[0].canStyle);
    EXPECT_EQ(s.tanks[0].caption, QStringLiteral("200 л."));
    EXPECT_FALSE(s.tanks[1].canStyle);
    EXPECT_EQ(s.tanks[1].caption, QStringLiteral("20 л."));
}

TEST(DashboardTemperature, ALabelInDegreesTheBarAtMostItsMaximumAndNoReadingShowsNotAvailable)
{
    struct Case {
        const char* name;
        int analog2Type;
        const char* field;
        double reading;
        const char* text;
        int bar;
    };
    // The text is the reading with °C. The bar stops at the scale top, 60 for tm1 and 120 for cb1.
    // With a fuel sensor on the second input the field dev has no temperature, so the text is n/a
    // and the bar sits at the scale minimum, -20.
    const Case cases[] = {
        {"a reading", 0, "tm1", -3, "-3°C", -3},
        {"above the scale the bar stops at its top", 0, "tm1", 70, "70°C", 60},
        {"the CAN scale goes higher", 0, "cb1", 70, "70°C", 70},
        {"a fuel sensor on the device's input has no temperature", 1, "dev", 0, "n/a", -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserInfo ui = Profile();
        ui.analog2_type = c.analog2Type;
        ui.tank_2_tablo_field = QString::fromUtf8(c.field);
        TCarEvent ev = Event();
        ev.termometer[0] = c.reading;
        // The CAN reading is set to the same value so that the cb1 case sees it too.
        ev.cb_tmpr_1 = int(c.reading);
        const TDashboardState s = Compute(ui, ev);
        EXPECT_EQ(s.temperatureText, QString::fromUtf8(c.text));
        EXPECT_EQ(s.temperatureBarValue, c.bar);
    }
}

TEST(DashboardTexts, CaptionSourceAndTimeOfTheEvent)
{
    TCarEvent ev = Event();
    // Tabs in the source become single spaces in sourceText.
    ev.rare.Edit().src = QStringLiteral("GPRS\t10.0.0.1\tport 5000");
    ev.addedDT = EncodeDateTime(2024, 1, 15, 13, 45, 1);
    const TDashboardState s = Compute(Profile(), ev);
    // The caption is the model and the registration number after a leading space, and the date
    // reads day.month.year with seconds.
    EXPECT_EQ(s.caption, QStringLiteral(" Iveco CA1234AB"));
    EXPECT_EQ(s.sourceText, QStringLiteral("GPRS 10.0.0.1 port 5000"));
    EXPECT_EQ(s.dateText, QStringLiteral("15.01.2024 13:45:01"));
}

TEST(DashboardClipboard, ThePositionAndTheEventLinesEndWithCrButTheLast)
{
    TCarEvent ev = Event();
    // The event clipboard quotes added as it stands rather than formatting addedDT.
    ev.added = QStringLiteral("15-01-2024 13:45:01");
    EXPECT_EQ(DashboardGpsClipboardText(ev), QStringLiteral("42.68538, 23.32612"));
    // Lines are joined with CR and none follows the last. Fuel and temperature take the texts
    // passed in, and the ignition and engine lines stay empty after their dash in this call.
    EXPECT_EQ(DashboardEventClipboardText(ev, QStringLiteral("42 л."), QStringLiteral("-3°C")),
              QStringLiteral("Време - 15-01-2024 13:45:01\r"
                             "Lat / Lon - 42.68538, 23.32612\r"
                             "Скорост - 45km/h\r"
                             "IGN: - \r"
                             "Двигател - \r"
                             "Гориво - 42 л.\r"
                             "Температура - -3°C"));
}
