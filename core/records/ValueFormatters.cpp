#include "core/records/ValueFormatters.h"

#include "core/base/String_Routines.h"
#include "core/texts/uLabels.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const QString kRedValueFormatting = QStringLiteral("<fnt:FF0000>");

// Volts a running alternator adds to the accumulator reading.
constexpr double kAlternatorVoltsIgnitionOn = 0.7;
constexpr double kAlternatorVoltsIgnitionOff = 1.4;

// A battery at or below this is shown in red, volts.
constexpr double kBatteryLowVolts = 3.5;

// Temperature styles; any other style is linear.
const QString kStyleLog = QStringLiteral("LOG");
const QString kStyleDig = QStringLiteral("DIG");
const QString kStyleLim = QStringLiteral("LIM");
// The LIM style reads values below this with a leading "1" digit.
constexpr int kLimLowReading = 20;
// The LOG style reads values below this as this.
constexpr int kLogMinReading = 2;

// Analog fuel marks of a sensor that falls as the tank fills are mirrored on
// the byte range.
constexpr double kAnalogMirror = 255;
// Levels at or below this are empty.
constexpr double kEmptyLevel = 0.0001;

// How the analog fuel level is shown (the profile's _fuel_type).
constexpr int kFuelNotReported = 0;
constexpr int kFuelOfFullTank = 1;
constexpr int kFuelPlain = 2;

// Caption colours, six hex digits red, green, blue.
const QString kColorRed = QStringLiteral("FF0000");
const QString kColorGreen = QStringLiteral("00CC00");
const QString kColorLightGreen = QStringLiteral("50CC50");
const QString kColorDarkGreen = QStringLiteral("004000");
const QString kColorDarkerGreen = QStringLiteral("006000");

const QString kCaptionSeparator = QStringLiteral(", ");
const QString kLineBreak = QStringLiteral("<br>");

// The map caption style of the small labels.
constexpr int kMapStyleSmallLabels = 2;

// The administrator type whose list title is the administrator's own caption.
constexpr int kAdminTypeOwnTitle = 1;

// The driver name the server gives an unidentified driver.
const QString kUnknownDriver = QStringLiteral("Unknown");

// A number as text: the decimal text of the value rounded half to even.
QString NumberText(double value)
{
    return IntToStr(Round(value));
}

// Rounded half to even; a result that is not finite counts as 0.
double RoundFinite(double value)
{
    return std::isfinite(value) ? static_cast<double>(Round(value)) : 0;
}

double BatteryVolts(const TCarEvent& event, const TUserInfo& profile)
{
    return HexToIntDef(event.vbat, 0) * profile.NEXT_ACC_FACTOR;
}

// The accumulator volts as shown: with the alternator's allowance.
double AccumulatorVoltsShown(const TCarEvent& event, const TUserInfo& profile)
{
    return AccumulatorVolts(event.vacc, event.ign, false, profile.ACC_FACTOR);
}

// The CAN tank level, through the CAN calibration table when there is one.
double CanTankLevel(const TCarEvent& event, const TUserInfo& profile)
{
    if (profile.cb_fuel_data.empty())
        return event.cb_tank;
    return CalibratedValue(profile.cb_fuel_data, profile.cb_fuel_data_reversed, event.cb_tank);
}

// The number a voltage's value_only (FloatToStr of the volts) reads as.
double ShownNumber(double volts)
{
    return FloatToStrReadBack(volts);
}

TColoredString VoltageText(const QString& formatting, double volts)
{
    return MakeColoredString(formatting, FloatToStrF(volts, 1) + QStringLiteral(" V"),
                             FloatToStr(volts));
}

// The second analog input's reading, with the LIM style's reading of low values.
int SecondAnalogReading(const TCarEvent& event, const TUserInfo& profile)
{
    const int reading = HexToIntDef(event.temp, 0);
    if (profile.THEMPERATURE_STYLE == kStyleLim && reading < kLimLowReading)
        return HexToIntDef(QLatin1Char('1') + event.temp, 0);
    return reading;
}

// The fuel level as the profile's fuel type shows it. `calibrated` tells that a
// calibration table gave the level.
TColoredString FuelLevelText(double level, double capacity, bool calibrated, int fuelType)
{
    const TApplicationTexts& texts = ApplicationTexts();
    const QString n = NumberText(level);
    switch (fuelType) {
    case kFuelNotReported:
        return MakeColoredString({}, texts.label_uCarEvent_DoesntReport(), {});
    case kFuelOfFullTank:
        return MakeColoredString({}, n + QStringLiteral(" от ") + NumberText(capacity), n);
    case kFuelPlain:
        return MakeColoredString({}, n + QLatin1Char(' '), n);
    default:
        return calibrated ? MakeColoredString({}, texts.label_uCarEvent_Calculation(), {})
                          : TColoredString{};
    }
}

// Adds a chosen field to a caption, bold when asked. An empty field adds
// nothing, so a separator only ever stands between two texts.
void JoinField(QString& caption, bool chosen, const QString& field, bool bold,
               const QString& separator = kCaptionSeparator)
{
    if (chosen && !field.isEmpty())
        caption = JoinWithSeparator(caption, BoldIf(field, bold), separator);
}

QString Colored(const QString& color, const QString& text)
{
    return QStringLiteral("<#") + color + QLatin1Char('>') + text + QStringLiteral("</#>");
}

QString SpeedText(int speed)
{
    return IntToStr(speed) + QStringLiteral(" km/h");
}

// Whole degrees of the second analog input by the profile's temperature style.
double TemperatureDegrees(const TCarEvent& event, const TUserInfo& profile)
{
    const int reading = SecondAnalogReading(event, profile);
    const double zero = profile.THEMPERATURE_ZERO;
    const double factor = profile.THEMPERATURE_FACTOR;
    if (profile.THEMPERATURE_STYLE == kStyleLog) {
        const int t = std::max(reading, kLogMinReading);
        // A zero of 0 or below has no logarithm: the result is not finite and counts as 0.
        return RoundFinite((std::log10(static_cast<double>(t)) - std::log10(zero)) * factor);
    }
    if (profile.THEMPERATURE_STYLE == kStyleDig)
        return RoundFinite(RoundFinite(reading * factor) - zero);
    return RoundFinite((reading - zero) * factor);
}

// A fuel level and how it was found; not shown when the capacity is below 0.
struct TFuelLevel {
    bool shown = false;
    bool calibrated = false;  // a calibration table gave the level
    double level = 0;
};

TFuelLevel AnalogFuelLevelOf(const TCarEvent& event, const TUserInfo& profile)
{
    TFuelLevel f;
    const double capacity = profile.ANALOG_MAX;
    if (capacity < 0)
        return f;
    f.shown = true;
    double reading = HexToIntDef(event.analog, 0);
    f.calibrated = !profile._fuel_data.empty();
    if (f.calibrated) {
        f.level = CalibratedValue(profile._fuel_data, profile._fuel_data_reversed, reading);
        return f;
    }
    double empty = profile.ANALOG_EMPTY;
    double middle = profile.ANALOG_MIDDLE;
    double full = profile.ANALOG_FULL;
    if (empty > full) {
        empty = kAnalogMirror - empty;
        middle = kAnalogMirror - middle;
        full = kAnalogMirror - full;
        reading = kAnalogMirror - reading;
    }
    f.level = AnalogFuelLevel(reading, capacity, full, middle, empty);
    if (f.level <= kEmptyLevel)
        f.level = 0;
    return f;
}

TFuelLevel Analog2FuelLevelOf(const TCarEvent& event, const TUserInfo& profile)
{
    TFuelLevel f;
    if (profile.analog2_full < 0)
        return f;
    f.shown = true;
    const double reading = SecondAnalogReading(event, profile);
    f.calibrated = !profile._temp_data.empty();
    f.level = f.calibrated
                  ? CalibratedValue(profile._temp_data, profile._temp_data_reversed, reading)
                  : reading;
    return f;
}

// What NumberText's digits read back as.
double NumberTextNumber(double value)
{
    return static_cast<double>(Round(value));
}

// The number FuelLevelText's value begins with.
double FuelLevelNumber(double level, bool calibrated, int fuelType)
{
    const TApplicationTexts& texts = ApplicationTexts();
    switch (fuelType) {
    case kFuelNotReported: return ValueTextNumber(texts.label_uCarEvent_DoesntReport());
    case kFuelOfFullTank:
    case kFuelPlain: return NumberTextNumber(level);
    default: return calibrated ? ValueTextNumber(texts.label_uCarEvent_Calculation()) : 0;
    }
}

// Volts in tenths below this are exact enough for the quick road of
// VoltageValueNumber, and a tenth this close to a tie goes through the text.
constexpr double kQuickTenthsMax = 1e9;
constexpr double kTieMargin = 1e-6;

// The number VoltageText's value ("%.1f V") begins with. Away from a tie the
// text holds the tenths rounded to the nearest, which reads back as exactly
// tenths / 10 (a division by 10 is correctly rounded); a value near a tie is
// left to the text.
double VoltageValueNumber(double volts)
{
    const double tenths = volts * 10;
    if (std::fabs(tenths) < kQuickTenthsMax) {
        const double nearest = RoundHalfEven(tenths);
        // The text of a value that rounds to zero has no sign.
        if (std::fabs(tenths - nearest) < 0.5 - kTieMargin)
            return nearest == 0 ? 0.0 : nearest / 10;
    }
    TNumberChars text;
    FloatToStrF(volts, 1, text);
    return StrToFloatDef(text, 0);
}

}  // namespace

TColoredString MakeColoredString(const QString& formatting, const QString& value,
                                 const QString& value_only)
{
    TColoredString result;
    result.formatting = formatting;
    result.value = value;
    result.completed = formatting + value;
    result.value_only = value_only.isEmpty() ? value : value_only;
    return result;
}

double AccumulatorVolts(const QString& reading, bool ignition, bool raw, double factor)
{
    double volts = HexToIntDef(reading, 0) * factor;
    if (!raw)
        volts += ignition ? kAlternatorVoltsIgnitionOn : kAlternatorVoltsIgnitionOff;
    return volts;
}

TColoredString FormatBatteryVoltage(const TCarEvent& event, const TUserInfo& profile)
{
    const double volts = BatteryVolts(event, profile);
    return VoltageText(volts <= kBatteryLowVolts ? kRedValueFormatting : QString(), volts);
}

TColoredString FormatAccumulatorVoltage(const TCarEvent& event, const TUserInfo& profile)
{
    const double volts = AccumulatorVoltsShown(event, profile);
    const bool low =
        HexToIntDef(event.vacc, 0) > 0 && !event.acc_connect && volts < profile.ACC_MIN;
    return VoltageText(low ? kRedValueFormatting : QString(), volts);
}

TColoredString FormatTemperatureValue(const TCarEvent& event, const TUserInfo& profile)
{
    const QString n = NumberText(TemperatureDegrees(event, profile));
    return MakeColoredString({}, n + QStringLiteral(" C°"), n);
}

double AnalogFuelLevel(double reading, double capacity, double full, double middle,
                       double empty)
{
    const double half = capacity / 2;
    if (reading <= empty)
        return 0;
    if (reading == middle)
        return half;
    if (reading < middle)
        return RoundFinite((reading - empty) * half / (middle - empty));
    if (reading < full)
        return half + (reading - middle) * half / (full - middle);
    // A reading exactly at the full mark is a full tank; beyond it the sensor
    // reads out of range.
    return reading == full ? capacity : 0;
}

TColoredString FormatFuelValue(const TCarEvent& event, const TUserInfo& profile)
{
    const TFuelLevel f = AnalogFuelLevelOf(event, profile);
    return f.shown ? FuelLevelText(f.level, profile.ANALOG_MAX, f.calibrated, profile._fuel_type)
                   : TColoredString{};
}

TColoredString FormatAnalog2FuelValue(const TCarEvent& event, const TUserInfo& profile)
{
    const TFuelLevel f = Analog2FuelLevelOf(event, profile);
    return f.shown ? FuelLevelText(f.level, profile.analog2_full, f.calibrated, profile._fuel_type)
                   : TColoredString{};
}

TColoredString FormatCanTankLiters(const TCarEvent& event, const TUserInfo& profile)
{
    if (profile.cb_tank_max < 0)
        return {};
    const QString n = NumberText(CanTankLevel(event, profile));
    return MakeColoredString({}, n, n);
}

double AccumulatorVoltageNumber(const TCarEvent& event, const TUserInfo& profile)
{
    return ShownNumber(AccumulatorVoltsShown(event, profile));
}

double BatteryVoltageNumber(const TCarEvent& event, const TUserInfo& profile)
{
    return ShownNumber(BatteryVolts(event, profile));
}

double ValueTextNumber(QStringView value)
{
    const qsizetype blank = value.indexOf(u' ');
    return StrToFloatDef(blank < 0 ? value : value.first(blank), 0);
}

double AccumulatorVoltageValueNumber(const TCarEvent& event, const TUserInfo& profile)
{
    return VoltageValueNumber(AccumulatorVoltsShown(event, profile));
}

double BatteryVoltageValueNumber(const TCarEvent& event, const TUserInfo& profile)
{
    return VoltageValueNumber(BatteryVolts(event, profile));
}

double TemperatureValueNumber(const TCarEvent& event, const TUserInfo& profile)
{
    return NumberTextNumber(TemperatureDegrees(event, profile));
}

double FuelValueNumber(const TCarEvent& event, const TUserInfo& profile)
{
    const TFuelLevel f = AnalogFuelLevelOf(event, profile);
    return f.shown ? FuelLevelNumber(f.level, f.calibrated, profile._fuel_type) : 0;
}

double Analog2FuelValueNumber(const TCarEvent& event, const TUserInfo& profile)
{
    const TFuelLevel f = Analog2FuelLevelOf(event, profile);
    return f.shown ? FuelLevelNumber(f.level, f.calibrated, profile._fuel_type) : 0;
}

double CanTankLitersNumber(const TCarEvent& event, const TUserInfo& profile)
{
    if (profile.cb_tank_max < 0)
        return 0;  // no text, which reads as 0
    // NumberText's decimal digits, read back.
    char digits[24];
    const auto r =
        std::to_chars(digits, digits + sizeof digits, Round(CanTankLevel(event, profile)));
    TNumberChars text;
    text.append(digits, static_cast<qsizetype>(r.ptr - digits));
    return StrToFloatDef(text, 0);
}

bool IsEngineOn(const TCarEvent& event, const TUserInfo& profile, bool raw)
{
    if (profile.ign_On_eng_On)
        return event.ign;
    return AccumulatorVolts(event.vacc, event.ign, raw, profile.ACC_FACTOR) > profile.ENGINE_HIS;
}

QString EngineOnOffText(const TUserInfo& /*profile*/, bool on)
{
    const TApplicationTexts& texts = ApplicationTexts();
    return on ? texts.label_track_On() : texts.label_track_Off();
}

QString BoldIf(const QString& text, bool bold)
{
    return bold ? QStringLiteral("<b>") + text + QStringLiteral("</b>") : text;
}

QString UserListCaption(const TUserInfo& profile, int status, int speed,
                        TDateTime statusChangeTime, TDateTime lastEventTime)
{
    const TUserViewStyles& v = profile.view;
    const TApplicationTexts& texts = ApplicationTexts();

    QString identity;
    JoinField(identity, v.list_model, profile.model, v.list_model_b);
    JoinField(identity, v.list_regnum, profile.reg_number, v.list_regnum_b);
    JoinField(identity, v.list_driver, profile.driver, v.list_driver_b);
    JoinField(identity, v.list_driver_ph, profile.driver_phone, v.list_driver_ph_b);
    JoinField(identity, v.list_specnam, profile.user_label, v.list_specnam_b);
    JoinField(identity, v.list_sim, profile.gsm, v.list_sim_b);

    QString state;
    switch (status) {
    case kStatusOnline: {
        state = QStringLiteral("<b>") + texts.label_ULADM_Online() + QStringLiteral("</b>");
        JoinField(state, v.list_speed, SpeedText(speed), v.list_speed_b);
        JoinField(state, v.list_lastactiv, FormatDateTime(texts.label_ULADM_HHMM(), lastEventTime),
                  v.list_lastactiv_b);
        state = Colored(speed >= profile.max_speed_red ? kColorRed : kColorGreen, state);
        break;
    }
    case kStatusHistoryDownload:
        state = Colored(kColorLightGreen, QStringLiteral("<b>") + texts.label_ULADM_Online() +
                                              QStringLiteral("</b> ") +
                                              texts.label_ULADM_HistoryDownload());
        break;
    case kStatusOnPlace:
        state = Colored(kColorDarkGreen, texts.label_ULADM_OnPlace());
        break;
    default:
        state = texts.label_ULADM_Offline();
        if (v.list_lastactiv)
            state += FormatDateTime(texts.label_ULADM_DTatHHMM(), statusChangeTime);
        break;
    }
    return identity + kLineBreak + state;
}

QString UserMapCaption(int style, const TUserInfo& profile, int status, int speed)
{
    const TUserViewStyles& v = profile.view;
    const bool online = status == kStatusOnline;
    QString head;
    QString tail;
    if (style == kMapStyleSmallLabels) {
        JoinField(head, v.map_s_model, profile.model, v.map_s_model_b);
        JoinField(head, v.map_s_regnum, profile.reg_number, v.map_s_regnum_b);
        JoinField(tail, v.map_s_driver, profile.driver, v.map_s_driver_b);
        JoinField(tail, v.map_s_driver_ph, profile.driver_phone, v.map_s_driver_ph_b);
        JoinField(tail, v.map_s_specnam, profile.user_label, v.map_s_specnam_b);
        JoinField(tail, v.map_s_speed && online, SpeedText(speed), v.map_s_speed_b, kLineBreak);
    } else {
        JoinField(head, v.map_x_model, profile.model, v.map_x_model_b);
        JoinField(head, v.map_x_regnum, profile.reg_number, v.map_x_regnum_b, kLineBreak);
        JoinField(tail, v.map_x_driver, profile.driver, v.map_x_driver_b);
        JoinField(tail, v.map_x_driver_ph, profile.driver_phone, v.map_x_driver_ph_b);
        JoinField(tail, v.map_x_specnam, profile.user_label, v.map_x_specnam_b);
        JoinField(tail, v.map_x_speed && online, SpeedText(speed), v.map_x_speed_b, kLineBreak);
    }
    const QString caption = JoinWithSeparator(head, tail, kLineBreak);
    return caption.isEmpty() ? profile.uid : caption;
}

QString UserListCaptionForAdmin(const TAdminOptions& admin, const TUserInfo& profile, int status,
                                TDateTime statusChangeTime, TDateTime lastEventTime, int speed)
{
    if (admin.adminTYPE != kAdminTypeOwnTitle)
        return UserListCaption(profile, status, speed, statusChangeTime, lastEventTime);

    const TApplicationTexts& texts = ApplicationTexts();
    QString caption = JoinWithSeparator(profile.model, profile.reg_number, kCaptionSeparator);
    caption = QStringLiteral("<b>") + caption + QStringLiteral("</b><br>") +
              JoinWithSeparator(profile.uid, profile.gsm, kCaptionSeparator);
    // Red above the red speed, not at it as in the list title.
    const QString& color = speed > profile.max_speed_red ? kColorRed : kColorGreen;
    const QString online =
        QStringLiteral("<b>") + texts.label_ULADM_Online() + QStringLiteral("</b>, ");
    switch (status) {
    case kStatusOnline:
        caption += kCaptionSeparator + Colored(color, online + SpeedText(speed));
        break;
    case kStatusHistoryDownload:
        caption += kCaptionSeparator +
                   Colored(kColorLightGreen, online + texts.label_ULADM_HistoryDownload());
        break;
    case kStatusOnPlace:
        caption += kCaptionSeparator + Colored(kColorDarkerGreen, texts.label_ULADM_OnPlace());
        break;
    default:
        caption += kCaptionSeparator + texts.label_ULADM_Offline();
        break;
    }
    return caption;
}

QString UserReportsCaption(const TUserInfo& profile)
{
    const TUserViewStyles& v = profile.view;
    const bool driverShown = !profile.HAS_DRIVERS && profile.driver != kUnknownDriver;
    QString caption;
    JoinField(caption, v.list_regnum, profile.reg_number, false);
    JoinField(caption, v.list_model, profile.model, false);
    JoinField(caption, driverShown, profile.driver, false);
    JoinField(caption, v.list_specnam, profile.user_label, false);
    return caption;
}

void ResetPrintTextElement(TEhPrintTextElement& element, const QString& reportName)
{
    const QString printTitle = element.PrintTitle;
    element = TEhPrintTextElement{};
    element.ReportName = reportName;
    element.PrintTitle = printTitle;
}
