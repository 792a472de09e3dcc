/*
 * Builds the profile lines of the demo fleet. DemoThermometers turns the chamber thermometer ids
 * into the text the termoSensors token takes. DemoProfile fills a fresh ProfileLineBuilder with
 * the fleet-wide tokens, then adds the chosen equipment's tokens. The fuel and accumulator tokens
 * reuse the constants the demo history generator encodes with, so the client turns demo records
 * back into the values they were built from. The caller then adds the vehicle's own tokens to the
 * returned builder before reading its text.
 */
#include "core/records/DemoProfiles.h"

#include "core/records/DemoHistory.h"
#include "core/records/ProfileTokens.h"
#include "platform/Numbers.h"

namespace {

// The dashboard vehicles' CAN tank.
constexpr double kDashboardCanTankLitres = 400;

}  // namespace

// Each id is written as hex with kIdDigits digits and paired with its chamber label, e.g. 6661
// gives "1A05;Камера 1". A second pair follows a '|' only when thermometer2 is nonzero.
QString DemoThermometers(int thermometer1, int thermometer2)
{
    constexpr int kIdDigits = 4;
    QString text = IntToHex(static_cast<std::uint64_t>(thermometer1), kIdDigits) + QStringLiteral(";Камера 1");
    if (thermometer2 != 0)
        text += u'|' + IntToHex(static_cast<std::uint64_t>(thermometer2), kIdDigits) + QStringLiteral(";Камера 2");
    return text;
}

ProfileLineBuilder DemoProfile(const QString& thermometers, TDemoEquipment equipment)
{
    ProfileLineBuilder line;
    // The accumulator factor is the kDemoAccumulatorVoltsPerStep that DemoAccumulatorReading
    // scales by, so a reading built there shows the intended volts. The analog fuel readings and
    // tank size are the same constants the history's fuel values come from.
    line.Token(pt_ACC_FACTOR, FloatToStr(kDemoAccumulatorVoltsPerStep))
        .Token(pt_NEXT_ACC_FACTOR, FloatToStr(kDemoBatteryVoltsPerStep))
        .Token(pt_ENGINE_MIN, QStringLiteral("13.2"))
        .Token(pt_ENGINE_HIS, QStringLiteral("12.8"))
        .Token(pt_inPlaceSpeed, QStringLiteral("5"))
        .Token(pt_view_list, QStringLiteral("md|rn"))
        .Token(pt_termoSensors, thermometers)
        .Token(pt_termosensor_min, QStringLiteral("-30"))
        .Token(pt_termosensor_max, QStringLiteral("30"))
        .Token(pt_max_speed, QStringLiteral("300"))
        // The linear analog fuel sensor of the demo histories.
        .Token(pt_ANALOG_LABEL, QStringLiteral("Гориво"))
        .Token(pt_ANALOG_EMPTY, IntToStr(kDemoFuelEmptyReading))
        .Token(pt_ANALOG_MIDDLE, IntToStr(kDemoFuelMiddleReading))
        .Token(pt_ANALOG_FULL, IntToStr(kDemoFuelFullReading))
        .Token(pt_ANALOG_MAX, FloatToStr(kDemoTankLitres))
        .Token(pt_HAS_FUELSENSOR, QStringLiteral("1"))
        .Token(pt_fuel_type, QStringLiteral("1"));
    // Plain adds nothing. The two dashboard kinds share every token but the second tank field,
    // chosen at the end of the chain.
    switch (equipment) {
    case TDemoEquipment::Plain:
        break;
    case TDemoEquipment::Vt310:
        line.Token(pt_main_type, IntToStr(kDemoVt310MainType));
        break;
    case TDemoEquipment::DashboardTwoTanks:
    case TDemoEquipment::DashboardThermometer:
        // The CAN tank maximum is this file's 400 litres, kept apart from kDemoTankLitres of the
        // analog sensor, so the two tanks can show different sizes.
        line.Token(pt_HAS_CANBUS, QStringLiteral("1"))
            .Token(pt_canbus_ver, QStringLiteral("1"))
            .Token(pt_HAS_OBOROTI, QStringLiteral("1"))
            .Token(pt_cb_tank_max, FloatToStr(kDashboardCanTankLitres))
            .Token(pt_cb_tank_percent_over, QStringLiteral("95"))
            .Token(pt_cb_tank_label_over, QStringLiteral("Пълен"))
            .Token(pt_HAS_DRIVERS, QStringLiteral("1"))
            .Token(pt_speed_tablo, QStringLiteral("140/8"))
            .Token(pt_digIN1, QStringLiteral("Контакт|Включен|Изключен|00FF00|404040|0|0|1|0|0|0|0|3"))
            .Token(pt_digIN2, QStringLiteral("Врата камера|Отворена|Затворена|FF3030|404040|0|0|1|0|0|0|0|3"))
            .Token(pt_digIN3, QStringLiteral("Хладилен агрегат|Работи|Спрян|30A0FF|404040|0|0|1|0|0|0|0|3"))
            .Token(pt_tank_1_tablo_field, QStringLiteral("tnk_cb"))
            .Token(pt_tank_2_tablo_field, equipment == TDemoEquipment::DashboardTwoTanks ? QStringLiteral("tnk_1")
                                                                                          : QStringLiteral("avgtm1234"));
        break;
    }
    return line;
}
