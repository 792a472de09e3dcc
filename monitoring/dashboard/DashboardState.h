#pragma once
// What the dashboard shows for one event of an object, worked out without a
// window: the speedometer and its odometer, the engine-speed dial, the
// warning lights and their hints, the three input lamps, the tank and
// temperature panels, the driver line, the time, source and caption. The
// dashboard window (TTabloForm) only applies a TDashboardState to its
// widgets; the clipboard texts are built here too.

#include "core/base/AdminOptions.h"
#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"
#include "monitoring/dashboard/uTabloInterface.h"

#include <QColor>
#include <QString>
#include <array>

// A temperature that has no reading: the second analog input is a fuel
// sensor and the panel's field is the device's own thermometer.
constexpr int kNoTemperature = -999;
// The speedometer's scale for an object without a profile (id 0 or -1), km/h.
constexpr int kDefaultSpeedMax = 160;
constexpr int kDefaultSpeedMajorTicks = 9;
// The battery lamp lights below this many volts.
constexpr double kBatteryLowVolts = 3.5;
// Objects of this main type carry no battery: their battery lamp is hidden.
constexpr int kNoBatteryMainType = 100;
// Width of one input lamp's panel; visible panels are packed from the left.
constexpr int kLampPanelWidth = 26;
// The engine-speed dial's needle when the CAN bus reports no engine speed
// while the engine runs, and the hint shown then (rpm).
constexpr int kRpmIdleNeedle = 4;
inline const QString kRpmIdleHint = QStringLiteral("600");

// The two flags of ShowEvent that choose where values come from.
struct TShowEventFlags {
    bool precalc_fuel = false;    // fuel and temperature from the value formatters
    bool values_precalc = false;  // voltages and engine state from the value formatters
};

// One warning light.
struct TDashboardLed {
    bool visible = true;
    bool active = false;  // lit
    QString hint;
};

// One input lamp and its panel.
struct TDashboardLamp {
    bool visible = false;  // the panel
    int left = 0;          // the panel's x inside the lamp strip
    bool active = false;
    QString hint;
    QColor onColor;   // alpha 0xA0
    QColor offColor;  // the inactive colour, alpha 0xA0
};

// The temperature bar's colours and scale, chosen by the panel's field.
struct TTemperatureScale {
    QColor border;
    QColor background;
    QColor fill;
    int min = -20;
    int max = 60;
    std::array<QString, 5> labels;  // top to bottom
    int tmp5Left = 17;              // x of the lowest label
    bool topMinusVisible = true;    // the "-" beside the top label
};

// One tank panel as showFuelInPanel fills it.
struct TDashboardTank {
    bool filled = false;  // the panel's field names a tank, so the panel shows it when it has a capacity
    bool visible = false;
    // The CAN tank's style: the scale reads "1" and "1/2", the bar's maximum
    // is set before its value; other tanks set the value first.
    bool canStyle = false;
    QString topLabel;
    QString middleLabel;
    QString caption;
    int max = 0;    // litres, rounded
    int value = 0;  // litres, rounded
};

// The values of the tank and temperature panels, rounded to whole numbers.
struct TDashboardValues {
    int fuel1 = 0;        // the first analog tank, litres
    int fuel2 = 0;        // the second analog input as a tank
    int temperature = 0;  // degrees C; kNoTemperature when there is none
    double canTank = 0;   // litres in the CAN tank
};

struct TDashboardState {
    QString caption;  // the window's: " " + model + " " + plate
    QString sourceText;
    QString dateText;

    int speedMax = kDefaultSpeedMax;
    int speedMajorTicks = kDefaultSpeedMajorTicks;
    QString speedCaption;
    int speedValue = 0;

    // CAN odometer and engine speed: shown only when the profile has a CAN
    // bus and the event reports an odometer or a tank.
    bool canValues = false;
    QString odometerText;
    bool odometerVisible = false;
    int rpmMax = 32;
    int rpmValue = 0;
    QString rpmHint;
    bool rpmPanelVisible = false;
    bool rpmDialVisible = false;

    bool driverVisible = false;
    QString driverText;
    QColor driverColor;
    QString driverHint;  // the driver's code

    bool engineOn = false;
    TDashboardLed ignition;
    TDashboardLed engine;
    TDashboardLed gps;
    TDashboardLed acc;
    TDashboardLed bat;
    std::array<TDashboardLamp, 3> lamps;

    TDashboardValues values;
    TTemperatureScale temperatureScale;
    bool temperatureVisible = false;
    QString temperatureText;
    int temperatureBarValue = 0;
    // [0] the first tank panel (tank_1_tablo_field), [1] the second
    // (tank_2_tablo_field).
    std::array<TDashboardTank, 2> tanks;
};

// Everything ShowEvent shows for `ev` of the object `ui` in mode `mode`, for
// the administrator `admin`.
TDashboardState ComputeDashboard(const TUserInfo& ui, const TCarEvent& ev, const QString& kmCapt,
                                 TShowEventFlags flags, TShowMode mode, const TAdminOptions& admin);

// The temperature of the sensor the field names: "avgtm1234" the mean of the
// object's thermometers, "tm1".."tm4" one of them, "cb1", "cb2" the CAN
// temperatures, anything else r_temp; rounded.
int chooseTemperature(const TUserInfo& ui, const TCarEvent& ev, const QString& field);
// The mean of the first termoSensorsCount thermometers (at most four); 0 without any.
double calcAverageTemperature(const TUserInfo& ui, const TCarEvent& ev);
// The temperature bar's colours and scale for the field.
TTemperatureScale TemperatureScale(const QString& field);
// The input lamps' panels: hidden in SMS mode, else those whose input has
// its `tablo` flag, packed from the left. Colours and states are not set.
std::array<TDashboardLamp, 3> LampPanels(const TUserInfo& ui, TShowMode mode);
// A lamp colour from the profile's "RRGGBB" with alpha 0xA0; a text that is
// not six hex digits gives transparent black.
QColor LampColor(const QString& rrggbb);
// A tank panel: capacity `max` and level `value` (both rounded), the CAN
// style, the engine state and the profile's over-level label.
TDashboardTank showFuelInPanel(const TUserInfo& ui, double max, double value, bool can, bool engineOn);

// The clipboard texts: the event's position "lat, lon", and the event in
// lines ending with CR but the last, with the tank and temperature captions
// as the dashboard shows them.
QString DashboardGpsClipboardText(const TCarEvent& ev);
QString DashboardEventClipboardText(const TCarEvent& ev, const QString& fuelCaption, const QString& temperatureCaption);
