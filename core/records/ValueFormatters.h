#pragma once
// The texts an event and its object's profile are shown with: voltages,
// temperature, fuel levels, the engine state, and the captions of an object in
// the object list, on the map, in the administrator's list and in reports.
// The record parser and the history interpretation read their numbers back out
// of the same texts, so a value on screen and a value in a calculation agree:
// the texts ("12.7 V", "-10 C°", "36 от 60") are a data format, not only a display.
//
// Caption markup: "<b>" ... "</b>" bold, "<br>" line break,
// "<#RRGGBB>" ... "</#>" coloured text; a value's colour prefix is "<fnt:RRGGBB>".

#include "core/base/AdminOptions.h"
#include "core/base/EhPrintTextElement.h"
#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QStringView>

// A formatted value with its colour markup. A fresh one has all four texts empty.
struct TColoredString {
    QString formatting;  // colour prefix: empty or "<fnt:FF0000>"
    QString value;       // the text shown, with its unit
    QString completed;   // formatting followed by value
    QString value_only;  // the number alone, or value when there is no number

    bool operator==(const TColoredString&) const = default;
};

// An empty value_only takes value; completed is formatting + value.
TColoredString MakeColoredString(const QString& formatting, const QString& value,
                                 const QString& value_only);

// Volts of an accumulator reading (hex text) times factor. A running alternator
// is allowed for unless raw: 0.7 V is added with the ignition on, 1.4 V with it off.
double AccumulatorVolts(const QString& reading, bool ignition, bool raw, double factor);

// "3.6 V"; red at 3.5 V and below. value_only holds the volts in full.
TColoredString FormatBatteryVoltage(const TCarEvent& event, const TUserInfo& profile);
// "12.7 V"; red when a reading is present, the accumulator is not reported
// connected and the volts are below ACC_MIN. value_only holds the volts in full.
TColoredString FormatAccumulatorVoltage(const TCarEvent& event, const TUserInfo& profile);
// Whole degrees as "-10 C°" by the profile's temperature style; value_only is
// the number. A result that is not finite (a LOG scale with no zero) is 0.
TColoredString FormatTemperatureValue(const TCarEvent& event, const TUserInfo& profile);
// The fuel level of the second analog input, by the profile's fuel type.
TColoredString FormatAnalog2FuelValue(const TCarEvent& event, const TUserInfo& profile);
// The fuel level of the analog fuel input: "36 от 60" in units of the full
// tank (fuel type 1), "36 " raw (type 2), "Не се отчита" when not reported (type 0).
TColoredString FormatFuelValue(const TCarEvent& event, const TUserInfo& profile);
// Litres in the CAN tank, through the CAN calibration table when there is one.
TColoredString FormatCanTankLiters(const TCarEvent& event, const TUserInfo& profile);

// The numbers those texts read as (StrToFloatDef(text, 0)): the value_only of
// the two voltages and the value of the CAN tank, to the last bit, without
// building the texts as QStrings.
double AccumulatorVoltageNumber(const TCarEvent& event, const TUserInfo& profile);
double BatteryVoltageNumber(const TCarEvent& event, const TUserInfo& profile);
double CanTankLitersNumber(const TCarEvent& event, const TUserInfo& profile);

// The number a value text begins with: the text before its first blank read
// as a number, 0 when it is none ("12.7 V" gives 12.7, "36 от 60" 36).
double ValueTextNumber(QStringView value);
// ValueTextNumber of the `value` of FormatAccumulatorVoltage, FormatBatteryVoltage,
// FormatTemperatureValue, FormatFuelValue and FormatAnalog2FuelValue, to the
// last bit, without building the texts: the history interpretation stores
// these for every event.
double AccumulatorVoltageValueNumber(const TCarEvent& event, const TUserInfo& profile);
double BatteryVoltageValueNumber(const TCarEvent& event, const TUserInfo& profile);
double TemperatureValueNumber(const TCarEvent& event, const TUserInfo& profile);
double FuelValueNumber(const TCarEvent& event, const TUserInfo& profile);
double Analog2FuelValueNumber(const TCarEvent& event, const TUserInfo& profile);

// With ign_On_eng_On the ignition; otherwise the accumulator volts above ENGINE_HIS.
bool IsEngineOn(const TCarEvent& event, const TUserInfo& profile, bool raw);
// The engine's on or off text; the profile is not read.
QString EngineOnOffText(const TUserInfo& profile, bool on);

// Litres of an analog fuel reading between the empty, middle and full marks:
// the lower half rounded to whole litres, the upper half not. Readings at or
// below empty give 0, exactly at full the capacity, above full 0.
double AnalogFuelLevel(double reading, double capacity, double full, double middle,
                       double empty);

// "<b>" + text + "</b>" when bold, else text.
QString BoldIf(const QString& text, bool bold);

// Status codes of the captions (the object list's status column); any other
// value is offline.
constexpr int kStatusOnline = 1;
constexpr int kStatusHistoryDownload = 4;
constexpr int kStatusOnPlace = 5;

// The object list title: the chosen identity fields, "<br>", then the state
// line (online with speed and last event time, history download, on place,
// or offline with the time the state changed).
QString UserListCaption(const TUserInfo& profile, int status, int speed,
                        TDateTime statusChangeTime, TDateTime lastEventTime);
// The caption of an object on the map; style 2 is the small labels. Without
// any chosen field the device uid.
QString UserMapCaption(int style, const TUserInfo& profile, int status, int speed);
// The object list title for an administrator of type 1 (model, plate, uid,
// SIM and state); any other administrator gets UserListCaption.
QString UserListCaptionForAdmin(const TAdminOptions& admin, const TUserInfo& profile, int status,
                                TDateTime statusChangeTime, TDateTime lastEventTime, int speed);
// Plate, model, the profile's driver and label for report titles; no markup.
QString UserReportsCaption(const TUserInfo& profile);

// Keeps PrintTitle, sets ReportName and empties every other text.
void ResetPrintTextElement(TEhPrintTextElement& element, const QString& reportName);
