/*
 * Works out every value the dashboard shows for one event of an object, from the event and the
 * object's profile, without any widget. ComputeDashboard fills a TDashboardState in order: lamp
 * panels and scales from the profile, then the driver line, the warning lights, the CAN odometer
 * and engine-speed dial, the speed, and last the tank and temperature panels through PanelValues,
 * TankForField and showFuelInPanel. The order matters where a later step overrides an earlier one:
 * the engine state greys the driver line and zeroes the needle after both have been set. The
 * clipboard helpers build plain texts from the same event.
 */
#include "monitoring/dashboard/DashboardState.h"

#include "core/records/ValueFormatters.h"
#include "core/texts/uLabels.h"
#include "platform/Numbers.h"
#include "platform/ProcessDateTime.h"

#include <QStringList>
#include <algorithm>

namespace {

// The fields a tank panel can show, and those the temperature panel can, each
// between commas as the membership tests read them.
const QString kTankFields = QStringLiteral(",tnk_1,tnk_2,tnk_cb,");
// Each field sits between commas, so a bare "tnk" or "tm" can never match a longer name such as
// "tnk_1" or "tm1".
const QString kTemperatureFields = QStringLiteral(",dev,cb1,cb2,tm1,tm2,tm3,tm4,avgtm1234,");
// The device's own thermometer on the second analog input.
const QString kDeviceField = QStringLiteral("dev");

// Driver codes that mean no driver, and the code of a card the server does not know.
const QString kNoDriverCode = QStringLiteral("0000");
const QString kUnreadDriverCode = QStringLiteral("...");
const QString kUnknownCardCode = QStringLiteral("0101");
// A driver name with this in it is one the server has no record of.
const QString kUndefinedDriverMark = QStringLiteral("Unknown");

const QColor kDriverColor = QColor(255, 255, 255);
const QColor kUndefinedDriverColor = QColor(0xFF, 0xAE, 0xAE);
const QColor kUnknownCardColor = QColor(255, 0, 0);
// The driver line with the engine off.
const QColor kDriverOffColor = QColor(0x80, 0x80, 0x80);
const QColor kUndefinedDriverOffColor = QColor(0xCF, 0xCE, 0xCE);

// The engine-speed dial's maximum (in dial steps) by the profile's CAN version.
constexpr int kRpmMaxCanV3 = 52;
// The dial's maximum is 52 steps for CAN version 3, 96 for version 4 and 32 for any other;
// ComputeDashboard caps the needle at this value.
constexpr int kRpmMaxCanV4 = 96;
constexpr int kRpmMaxOther = 32;
// Digits the odometer shows at least.
constexpr int kOdometerDigits = 6;
// Alpha of the input lamps' colours.
constexpr int kLampAlpha = 0xA0;

// Wraps the field as ",field,". For example, "tnk_2" becomes ",tnk_2,", which is found in
// ",tnk_1,tnk_2,tnk_cb,". An empty field becomes ",,", which is never found.
bool InList(const QString& list, const QString& field)
{
    return list.contains(QLatin1Char(',') + field + QLatin1Char(','));
}

// Rounds the value, pads its magnitude to at least six digits and puts any minus sign in front:
// 1234 gives "001234" and -42 gives "-000042"; seven or more digits are shown in full.
QString OdometerText(double km)
{
    const std::int64_t whole = Round(km);
    const QString digits = IntToStr(whole < 0 ? -whole : whole).rightJustified(kOdometerDigits, QLatin1Char('0'));
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

QString VoltsText(double volts)
{
    return FloatToStrF(volts, 1) + QStringLiteral(" V");
}

// The driver line (its text, colour and hint) of an event, before the
// engine state greys it.
void SetDriverLine(const TUserInfo& ui, const TCarEvent& ev, const TAdminOptions& admin, TDashboardState& s)
{
    const QString& code = ev.driverREMOTE;
    // There is no driver line when the profile has no drivers or the code means no driver ("0000",
    // empty, or "..."). driverVisible then stays false, so the later greying is skipped.
    if (!ui.HAS_DRIVERS || code == kNoDriverCode || code.isEmpty() || code == kUnreadDriverCode)
        return;
    s.driverText = QStringLiteral("  ") + ApplicationTexts().label_track_Driver() + QStringLiteral(": ") + ev.driverNAME;
    // Administrators of type 1, and those allowed to edit the user view, see the driver code after
    // the name.
    if (admin.adminTYPE == 1 || admin.can_edit_user_view)
        s.driverText += QStringLiteral(" (") + code + QLatin1Char(')');
    if (code != kUnknownCardCode) {
        s.driverColor = kDriverColor;
        // A name the server has no record of replaces the whole text with a fixed one plus the
        // code, which drops the administrator suffix added above.
        if (ev.driverNAME.contains(kUndefinedDriverMark)) {
            s.driverText = QStringLiteral(" Недефиниран водач (") + code + QLatin1Char(')');
            s.driverColor = kUndefinedDriverColor;
        }
    } else {
        // The unknown-card code gets its own text and red colour, whatever the name says.
        s.driverColor = kUnknownCardColor;
        s.driverText = QStringLiteral(" Непознат водач (") + code + QLatin1Char(')');
    }
    s.driverHint = code;
    s.driverVisible = true;
}

// Called only when the engine is off. Each driver kind moves to a paler colour; the unknown card
// takes the undefined-driver colour.
void GreyDriverLine(const TCarEvent& ev, TDashboardState& s)
{
    if (ev.driverREMOTE == kUnknownCardCode)
        s.driverColor = kUndefinedDriverColor;
    else if (ev.driverNAME.contains(kUndefinedDriverMark))
        s.driverColor = kUndefinedDriverOffColor;
    else
        s.driverColor = kDriverOffColor;
}

bool EngineState(const TUserInfo& ui, const TCarEvent& ev, TShowEventFlags flags)
{
    // With this profile flag, the engine counts as running exactly while the ignition is on.
    if (ui.ign_On_eng_On)
        return ev.ign;
    if (!ev.ign)
        return false;
    // With the ignition on, either IsEngineOn from the value formatters decides, or the raw r_acc
    // voltage must exceed the profile's ENGINE_HIS threshold.
    return flags.values_precalc ? IsEngineOn(ev, ui, false) : ev.r_acc > ui.ENGINE_HIS;
}

// precalc_fuel chooses between the value formatters and the event's raw readings. The second
// analog input is either a fuel sensor (analog2_type 1) or a thermometer, so only one of fuel2 and
// the device temperature carries a reading.
TDashboardValues PanelValues(const TUserInfo& ui, const TCarEvent& ev, TShowEventFlags flags)
{
    const QString& field = ui.tank_2_tablo_field;
    const bool deviceField = field == kDeviceField;
    TDashboardValues v;
    if (flags.precalc_fuel) {
        if (ui.analog2_type == 1) {
            v.fuel2 = RoundToInt(Analog2FuelValueNumber(ev, ui));
            // A fuel sensor on the second input leaves the device field without a thermometer, so
            // it gets kNoTemperature, which ComputeDashboard shows as "n/a".
            v.temperature = deviceField ? kNoTemperature : chooseTemperature(ui, ev, field);
        } else {
            v.temperature =
                deviceField ? RoundToInt(TemperatureValueNumber(ev, ui)) : chooseTemperature(ui, ev, field);
            v.fuel2 = 0;
        }
        v.fuel1 = RoundToInt(FuelValueNumber(ev, ui));
    } else {
        v.fuel2 = RoundToInt(ev.r_fuel_AN2);
        v.temperature = ui.analog2_type == 1 ? kNoTemperature : RoundToInt(ev.r_temp);
        // Any field other than the device's overrides the raw choice made above, so kNoTemperature
        // can only remain for the device field.
        if (!deviceField)
            v.temperature = chooseTemperature(ui, ev, field);
        v.fuel1 = RoundToInt(ev.r_fuel);
    }
    v.canTank = ev.cb_tank_liters;
    return v;
}

TDashboardTank TankForField(const TUserInfo& ui, const QString& field, const TDashboardValues& values, bool engineOn)
{
    if (field == QLatin1String("tnk_1"))
        return showFuelInPanel(ui, ui.ANALOG_MAX, values.fuel1, false, engineOn);
    if (field == QLatin1String("tnk_2"))
        return showFuelInPanel(ui, ui.analog2_full, values.fuel2, false, engineOn);
    // Every other field is the CAN tank; ComputeDashboard calls this only for fields in
    // kTankFields, so here that means "tnk_cb".
    return showFuelInPanel(ui, ui.cb_tank_max, values.canTank, true, engineOn);
}

}  // namespace

double calcAverageTemperature(const TUserInfo& ui, const TCarEvent& ev)
{
    // The count is clamped to kTermoSensorsMax so a larger profile value cannot read past the
    // array. For example, a count of 3 with readings 20, 22 and 24 gives 22.
    const int count = std::min<int>(ui.termoSensorsCount, kTermoSensorsMax);
    if (count <= 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += ev.termometer[i];
    return sum / count;
}

int chooseTemperature(const TUserInfo& ui, const TCarEvent& ev, const QString& field)
{
    // r_temp stays the value for "dev" and for any field not listed below.
    double t = ev.r_temp;
    if (field == QLatin1String("avgtm1234"))
        t = calcAverageTemperature(ui, ev);
    else if (field == QLatin1String("tm1"))
        t = ev.termometer[0];
    else if (field == QLatin1String("tm2"))
        t = ev.termometer[1];
    else if (field == QLatin1String("tm3"))
        t = ev.termometer[2];
    else if (field == QLatin1String("tm4"))
        t = ev.termometer[3];
    else if (field == QLatin1String("cb1"))
        t = ev.cb_tmpr_1;
    else if (field == QLatin1String("cb2"))
        t = ev.cb_tmpr_2;
    return RoundToInt(t);
}

TTemperatureScale TemperatureScale(const QString& field)
{
    TTemperatureScale s;
    // The colours depend on the field: the device thermometer, the two CAN temperatures and all
    // other fields each get their own set. The CAN scale runs from -40 to 120 with labels 40
    // apart; the others run from -20 to 60 with labels 20 apart.
    const bool can = field == QLatin1String("cb1") || field == QLatin1String("cb2");
    if (field == kDeviceField) {
        s.border = QColor::fromRgba(0xEECC0202);
        s.background = QColor::fromRgba(0xEE350F0F);
        s.fill = QColor::fromRgba(0xEEEE0505);
    } else if (can) {
        s.border = QColor::fromRgba(0xEE0202CC);
        s.background = QColor::fromRgba(0xEE0F0F35);
        s.fill = QColor::fromRgba(0xEE0505EE);
    } else {
        s.border = QColor::fromRgba(0xEE02A2CC);
        s.background = QColor::fromRgba(0xEE0F1F35);
        s.fill = QColor::fromRgba(0xEE0595EE);
    }
    if (can) {
        s.min = -40;
        s.max = 120;
        s.labels = {QStringLiteral("120"), QStringLiteral("80"), QStringLiteral("40"), QStringLiteral("0"),
                    QStringLiteral("-40")};
        s.tmp5Left = 11;
        s.topMinusVisible = false;
    } else {
        s.min = -20;
        s.max = 60;
        s.labels = {QStringLiteral("60"), QStringLiteral("40"), QStringLiteral("20"), QStringLiteral("0"),
                    QStringLiteral("-20")};
        s.tmp5Left = 17;
        s.topMinusVisible = true;
    }
    return s;
}

std::array<TDashboardLamp, 3> LampPanels(const TUserInfo& ui, TShowMode mode)
{
    std::array<TDashboardLamp, 3> lamps;
    int left = 0;
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        // In SMS mode every panel is hidden. In GPRS mode with tablo flags off, on, on, the lefts
        // are 0, 0 and 26: a hidden panel takes no width and keeps the left where the next panel
        // starts.
        lamps[i].visible = mode == TShowMode::smGPRS && ui.digIN[i].tablo;
        lamps[i].left = left;
        if (lamps[i].visible)
            left += kLampPanelWidth;
    }
    return lamps;
}

QColor LampColor(const QString& rrggbb)
{
    const auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // Anything other than exactly six hex digits, such as "#FF8000" or an empty text, gives fully
    // transparent black.
    if (rrggbb.size() != 6 || !std::all_of(rrggbb.begin(), rrggbb.end(), isHex))
        return QColor::fromRgba(0);
    const int rgb = HexToIntDef(rrggbb, 0);
    // The number is split high to low into red, green and blue bytes; "FF8000" gives 255, 128 and
    // 0 with alpha 0xA0.
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, kLampAlpha);
}

TDashboardTank showFuelInPanel(const TUserInfo& ui, double max, double value, bool can, bool engineOn)
{
    TDashboardTank t;
    t.canStyle = can;
    t.max = RoundToInt(max);
    t.value = RoundToInt(value);
    if (can) {
        t.topLabel = QStringLiteral("1");
        t.middleLabel = QStringLiteral("1/2");
        // The CAN caption switches to the profile's over-level label at cb_tank_percent_over
        // percent of capacity. With max 400 and 90 percent the threshold is 360, so 370 litres
        // shows the label and 350 shows "350 л.".
        t.caption = t.value >= t.max * ui.cb_tank_percent_over / 100 ? ui.cb_tank_label_over
                                                                      : IntToStr(t.value) + QStringLiteral(" л.");
    } else {
        t.topLabel = IntToStr(t.max);
        t.middleLabel = IntToStr(RoundToInt(t.max / 2.0));
        t.caption = IntToStr(t.value) + QStringLiteral(" л.");
        // With the engine off, an analog tank's bar drops to 0 and its caption reads "n/a"; the
        // CAN tank keeps its level.
        if (!engineOn) {
            t.value = 0;
            t.caption = QStringLiteral("n/a");
        }
    }
    t.filled = true;
    // A tank whose rounded capacity is 0 or less stays hidden even though filled is set.
    t.visible = t.max > 0;
    return t;
}

TDashboardState ComputeDashboard(const TUserInfo& ui, const TCarEvent& ev, const QString& kmCapt,
                                 TShowEventFlags flags, TShowMode mode, const TAdminOptions& admin)
{
    const TApplicationTexts& texts = ApplicationTexts();
    const bool gprs = mode == TShowMode::smGPRS;
    TDashboardState s;

    s.lamps = LampPanels(ui, mode);
    s.bat.visible = ui.main_type != kNoBatteryMainType;

    // Objects without a profile (id 0 or -1) get the 160 km/h default scale; a tick count below 1
    // falls back to 9.
    s.speedMax = ui.id != 0 && ui.id != -1 ? ui.max_speed_tablo : kDefaultSpeedMax;
    s.speedMajorTicks = ui.speed_count_thicks_tablo >= 1 ? ui.speed_count_thicks_tablo : kDefaultSpeedMajorTicks;
    s.rpmMax = ui.canbus_ver == 3 ? kRpmMaxCanV3 : ui.canbus_ver == 4 ? kRpmMaxCanV4 : kRpmMaxOther;

    // The driver line is built before the engine state is known, so GreyDriverLine can change its
    // colour further down.
    SetDriverLine(ui, ev, admin, s);

    for (std::size_t i = 0; i < s.lamps.size(); ++i) {
        s.lamps[i].onColor = LampColor(ui.digIN[i].on_color);
        s.lamps[i].offColor = LampColor(ui.digIN[i].off_color);
    }

    s.sourceText = ev.src();
    s.sourceText.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.dateText = ProcessDateTimeText(ev.addedDT);
    s.caption = QLatin1Char(' ') + ui.model + QLatin1Char(' ') + ui.reg_number;

    s.temperatureScale = TemperatureScale(ui.tank_2_tablo_field);

    s.ignition.active = ev.ign;
    s.ignition.hint = GetDig1Caption(ui, true, ev.ign);

    s.engineOn = EngineState(ui, ev, flags);
    s.engine.active = s.engineOn;
    s.engine.hint = texts.label_track_Engine() + QStringLiteral(" - ") + EngineOnOffText(ui, s.engineOn);
    // Only a visible driver line is greyed; without one, driverColor is left unset.
    if (!s.engineOn && s.driverVisible)
        GreyDriverLine(ev, s);

    s.gps.active = ui.HAS_GPS && ev.gps.valid == QLatin1String("A");
    // A line break (CR, as the hints' texts have it) between the state and the position.
    s.gps.hint = s.gps.active ? texts.label_track_Sky() + QStringLiteral(" - ") +
                                    texts.label_frameMapHistory_Visible() + QLatin1Char('\r') +
                                    ev.gps.lat + QLatin1Char('/') + ev.gps.lon
                              : texts.label_track_Sky() + QStringLiteral(" - ") +
                                    texts.label_frameMapHistory_Hidden();

    const double acc = flags.values_precalc ? AccumulatorVoltageNumber(ev, ui) : ev.r_acc;
    // A voltage of 0 or less means the accumulator is not connected. The lamp then lights and the
    // hint shows that fixed text instead of a voltage.
    if (acc <= 0) {
        s.acc.active = true;
        s.acc.hint = QStringLiteral("Несвързан");
    } else {
        // A connected accumulator lights the lamp only when its voltage is below the profile's
        // ACC_MIN.
        s.acc.active = acc < ui.ACC_MIN;
        s.acc.hint = VoltsText(acc);
    }
    s.acc.hint = texts.label_track_Acc() + QLatin1Char('-') + s.acc.hint;

    const double bat = flags.values_precalc ? BatteryVoltageNumber(ev, ui) : ev.r_battery;
    s.bat.active = bat < kBatteryLowVolts;
    s.bat.hint = texts.label_track_Bat() + QLatin1Char('-') + VoltsText(bat);

    const std::array<bool, 3> inputs = {ev.dig1, ev.dig2, ev.dig3};
    const std::array<QString, 3> inputHints = {GetDig1Caption(ui, true, ev.dig1), GetDig2Caption(ui, true, ev.dig2),
                                               GetDig3Caption(ui, true, ev.dig3)};
    for (std::size_t i = 0; i < s.lamps.size(); ++i) {
        s.lamps[i].active = inputs[i];
        s.lamps[i].hint = inputHints[i];
    }

    // CAN values count only when the bus reports an odometer or a tank level. Otherwise the
    // odometer and dial stay hidden and the needle stays at 0.
    s.canValues = ui.HAS_CANBUS && (ev.cb_kmmeter != 0 || ev.cb_tank != 0);
    if (s.canValues) {
        s.odometerText = OdometerText(ev.cb_kmmeter);
        // The bus gives the engine speed, or the engine is known to stand;
        // otherwise the needle rests at idle.
        const bool reported = ev.cb_oboroti != 0 || (!ev.cb_engine && ev.r_speed <= 0) || !ev.ign;
        if (reported) {
            // Each unit of cb_oboroti is two dial steps, with an offset of 3 units, capped at
            // rpmMax. A reading of 10 gives 26; a reading of 20 gives 46, capped at 32 outside CAN
            // versions 3 and 4.
            s.rpmValue = std::min((ev.cb_oboroti + 3) * 2, s.rpmMax);
            s.rpmHint = ev.cb_oboroti_calc != 0 ? IntToStr(ev.cb_oboroti_calc) : QString();
        } else {
            s.rpmValue = kRpmIdleNeedle;
            s.rpmHint = kRpmIdleHint;
        }
        s.rpmPanelVisible = gprs;
        s.odometerVisible = gprs && !ui.invisible_fields.contains(QLatin1String("cb_kmmeter_str"));
        s.rpmDialVisible = s.rpmPanelVisible && ui.HAS_OBOROTI;
    }
    // An engine that is off always shows 0, whatever the CAN branch set. With the ignition off the
    // engine counts as off in both EngineState paths, so the (0 + 3) * 2 = 6 from a zero reading
    // never shows.
    if (!s.engineOn)
        s.rpmValue = 0;

    // An empty kmCapt gives "km/h"; a kmCapt of "12" gives "12 km".
    s.speedCaption = kmCapt.isEmpty() ? QStringLiteral("km/h") : kmCapt + QStringLiteral(" km");
    // The speed is capped at the scale: 180 on a 160 scale shows 160.
    s.speedValue = ev.r_speed > s.speedMax ? s.speedMax : RoundToInt(ev.r_speed);

    const bool tank1 = InList(kTankFields, ui.tank_1_tablo_field);
    const bool tank2 = InList(kTankFields, ui.tank_2_tablo_field);
    // In SMS mode only the device thermometer's panel can be shown.
    s.temperatureVisible = InList(kTemperatureFields, ui.tank_2_tablo_field) &&
                           !(mode == TShowMode::smSMS && ui.tank_2_tablo_field != kDeviceField);

    s.values = PanelValues(ui, ev, flags);
    // A tank panel that is never assigned keeps filled false, which marks a field that names no
    // tank.
    if (tank1)
        s.tanks[0] = TankForField(ui, ui.tank_1_tablo_field, s.values, s.engineOn);
    if (tank2)
        s.tanks[1] = TankForField(ui, ui.tank_2_tablo_field, s.values, s.engineOn);

    const int d = s.values.temperature;
    if (d == kNoTemperature) {
        // The sensor is a fuel sensor: there is no temperature to show.
        s.temperatureText = QStringLiteral("n/a");
        // With no reading, the bar rests at the scale's minimum.
        s.temperatureBarValue = s.temperatureScale.min;
    } else {
        s.temperatureText = IntToStr(d) + QStringLiteral("°C");
        // The bar is capped only at the scale's maximum, while the text keeps the unclamped value.
        s.temperatureBarValue = std::min(d, s.temperatureScale.max);
    }
    return s;
}

QString DashboardGpsClipboardText(const TCarEvent& ev)
{
    return ev.gps.lat + QStringLiteral(", ") + ev.gps.lon;
}

QString DashboardEventClipboardText(const TCarEvent& ev, const QString& fuelCaption, const QString& temperatureCaption)
{
    const TApplicationTexts& texts = ApplicationTexts();
    const QString dash = QStringLiteral(" - ");
    // The ignition and engine values have no text of their own yet: their
    // lines end at the dash.
    const QStringList lines = {
        texts.label_track_DataTime() + dash + ev.added,
        texts.label_track_LatLon() + dash + ev.gps.lat + QStringLiteral(", ") + ev.gps.lon,
        texts.label_track_Speed() + dash + ev.gps.speed + QStringLiteral("km/h"),
        QStringLiteral("IGN:") + dash,
        texts.label_track_Engine() + dash,
        texts.label_Fuel() + dash + fuelCaption,
        texts.label_track_Temper() + dash + temperatureCaption,
    };
    // The lines are joined with CR, so the last line has no line end.
    return lines.join(QLatin1Char('\r'));
}
