#include "core/ExtensionDecoders.h"

#include "platform/Numbers.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdint>

namespace {

// Engine speed in rpm per step of the versions 1 and 2 encodings, and the
// highest plausible values.
constexpr int kRpmPerStep = 300;
constexpr int kRpmMaxVersion4 = 4800;
constexpr int kRpmMax = 3500;

const QString kNoReading = QStringLiteral("FF");
const QString kNoTemperature = QStringLiteral("00");

// The payload byte of part k. A part that is missing, unreadable or larger
// than a byte counts as 0 before inversion, so it reads as byte 255.
int PayloadByte(const QStringList& parts, int k)
{
    std::int64_t v = HexToInt64Def(parts.value(k), 0);
    if (v < 0 || v > 0xFF)
        v = 0;
    return 0xFF - static_cast<int>(v);
}

QString HexByte(int value)
{
    return IntToHex(static_cast<std::uint64_t>(value & 0xFF), 2);
}

// Payload bytes of parts first..first+count-1, most significant first.
std::uint32_t PayloadValue(const QStringList& parts, int first, int count)
{
    std::uint32_t v = 0;
    for (int k = first; k < first + count; ++k)
        v = (v << 8) | static_cast<std::uint32_t>(PayloadByte(parts, k));
    return v;
}

constexpr std::uint32_t kLow23Bits = 0x7FFFFF;

void EngineSpeed(int f, TCarEvent& n, const TCarEvent& p, const TUserInfo& u)
{
    n.cb_engine = (f & 0x01) != 0;
    // Versions 1 to 3 keep only some bits of the status byte: version 1 bits
    // 2..1 as bits 3..2, versions 2 and 3 bits 4..1 as bits 3..0.
    int steps = f & 0xFF;
    if (u.canbus_ver == 1)
        steps = ((f >> 1) & 0x03) << 2;
    else if (u.canbus_ver == 2 || u.canbus_ver == 3)
        steps = (f >> 1) & 0x0F;
    n.cb_oboroti = steps;

    if (u.canbus_ver == 1 || u.canbus_ver == 2) {
        n.cb_oboroti_calc = (n.cb_oboroti + (n.cb_engine ? 1 : 0)) * kRpmPerStep;
    } else if (u.canbus_ver == 3) {
        // A step of 0 comes from a profile whose scale rounds to nothing.
        n.cb_oboroti_calc =
            u.oboroti_step == 0
                ? 0
                : RoundToInt(static_cast<double>(n.cb_oboroti) * u.inplace_obo_value /
                                 u.oboroti_step +
                             u.inplace_obo_value);
    } else {
        n.cb_oboroti_calc = 0;
    }
    const int ceiling = u.canbus_ver == 4 ? kRpmMaxVersion4 : kRpmMax;
    if (n.cb_oboroti_calc > ceiling)
        n.cb_oboroti_calc = p.cb_oboroti_calc;
}

void TankLevel(double x, TCarEvent& n, const TCarEvent& p, const TUserInfo& u)
{
    n.cb_tank = u.fuel_tank_mnojitel * std::fabs(u.fuel_tank_def_sum - x);
    if (u.cb_fuel_graph_precalc == 0)
        n.cb_tank_liters = n.cb_tank < 102 ? u.cb_tank_max * n.cb_tank / 100 : p.cb_tank_liters;
    else if (u.cb_fuel_graph_precalc == 1)
        n.cb_tank_liters = n.cb_tank;
    n.cb_tank_liters_org = n.cb_tank_liters;
}

// The scaled odometer; false when neither the record nor the previous event
// holds a plausible value.
bool Odometer(double km, TCarEvent& n, const TCarEvent& p, const TUserInfo& u)
{
    if (km < kOdometerMin) {
        // The previous value is already scaled: scaling it again would
        // inflate the odometer with every such record.
        n.cb_kmmeter = p.cb_kmmeter;
        return p.cb_kmmeter >= kPreviousOdometerMin;
    }
    n.cb_kmmeter = km * u.can_distance_factor + u.kmmeter_delta;
    if (n.cb_kmmeter > kOdometerWrap)
        n.cb_kmmeter -= kOdometerWrap;
    return true;
}

bool EngineHours(double hours, TCarEvent& n, const TCarEvent& p, const TUserInfo& u)
{
    if (u.engine_field == QLatin1String("can") && hours < kEngineHoursMin) {
        if (p.cb_total_time == 0)
            return false;
        hours = p.cb_total_time;
    }
    n.cb_total_time = hours;
    return true;
}

bool CanTemperatureInRange(int t)
{
    return t >= kCanTemperatureMin && t <= kCanTemperatureMax;
}

// Type 1: the key code travels as sent in the extension header and flags
// parts, which then take the previous event's extension header and flags.
bool DecodeDriverKey(QStringList& parts, TCarEvent& n, const TCarEvent& p, TSetLogreason& r,
                     const TUserInfo& u, int& flags)
{
    r.Include(evr_mk2_NewDriver);
    if (u.HAS_DRIVERS)
        n.driverREMOTE = parts.value(rp_ExtensionHeader) + parts.value(rp_ExtensionFlags);
    if (n.driverREMOTE == QLatin1String("0000"))
        return false;
    while (parts.size() < rp_Count)
        parts.append(QString());
    parts[rp_ExtensionHeader] = p.mk2header;
    parts[rp_ExtensionFlags] = p.mk2flags;
    n.mk2header = parts[rp_ExtensionHeader];
    n.mk2flags = parts[rp_ExtensionFlags];
    flags = HexToIntDef(n.mk2flags, 0);
    return true;
}

// Types 20 and 21: the key code in payload bytes 11 and 12.
bool DecodeDriverCode(const QStringList& parts, TCarEvent& n, TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_NewDriver);
    const QString code = HexByte(PayloadByte(parts, 11)) + HexByte(PayloadByte(parts, 12));
    if (code == QLatin1String("0000"))
        return false;
    if (u.HAS_DRIVERS)
        n.driverREMOTE = code;
    return true;
}

// Types 10, 11 and 12: flow-meter counters and fuel temperatures.
bool DecodeFlowMeter(int type, const QStringList& parts, TCarEvent& n, TSetLogreason& r,
                     const TUserInfo& u, int& flags)
{
    if (!u.HAS_DEBITOMER)
        return true;
    r.Include(evr_mk2_Debitomer);
    if (type == 11 || type == 12) {
        n.d_sensor1_org = HexByte(PayloadByte(parts, 10)) + HexByte(PayloadByte(parts, 11)) +
                          HexByte(PayloadByte(parts, 12));
        // A counter text beginning with "A" marks a temperature below zero,
        // sent as it stands (not inverted).
        if (u.debitomer_who_inout == 1 || u.debitomer_who_inout == 2) {
            n.d_fuel_TempIN = n.d_sensor1_org.startsWith(QLatin1Char('A'))
                                  ? -static_cast<double>(HexToIntDef(parts.value(13), 0)) / 2
                                  : PayloadByte(parts, 13) / 2.0;
        } else if (u.debitomer_who_inout == 3) {
            n.d_fuel_TempIN = PayloadByte(parts, 13) - 40;
        }
        n.d_sensor1_org.remove(0, 1);

        n.d_sensor2_org = HexByte(PayloadByte(parts, 14)) + HexByte(PayloadByte(parts, 15)) +
                          HexByte(PayloadByte(parts, 16));
        n.d_fuel_TempOUT = n.d_sensor2_org.startsWith(QLatin1Char('A'))
                               ? -static_cast<double>(HexToIntDef(parts.value(17), 0)) / 2
                               : PayloadByte(parts, 17) / 2.0;
        if (n.d_fuel_TempOUT < 0)
            n.d_fuel_TempOUT = 1;
        n.d_sensor2_org.remove(0, 1);
    }
    if (u.debitomer_who_inout == 2)
        n.d_sensor1_org.swap(n.d_sensor2_org);
    // The counters are five digits here, so these marks never match; kept as
    // the device family defines them.
    const QString allZero = QStringLiteral("0000000");
    const QString allOnes = QStringLiteral("FFFFFFF");
    if (n.d_sensor1_org == allZero || n.d_sensor1_org == allOnes || n.d_sensor2_org == allZero ||
        n.d_sensor2_org == allOnes)
        return false;
    if (type == 12) {
        n.d_sensor2_org = allZero;
        n.d_fuel_TempOUT = 255;
    }
    flags = HexToIntDef(n.mk2flags, 0);
    return true;
}

// Type 16: two thermometers, each an id of two bytes and a value of one.
bool DecodeThermometers(const QStringList& parts, TCarEvent& n, const TCarEvent& p,
                        TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_TERMOSENSORS);
    n.termo_ID1 = HexByte(PayloadByte(parts, 10)) + HexByte(PayloadByte(parts, 11));
    n.termo_VAL1 = HexByte(PayloadByte(parts, 12));
    n.termo_ID2 = HexByte(PayloadByte(parts, 13)) + HexByte(PayloadByte(parts, 14));
    n.termo_VAL2 = HexByte(PayloadByte(parts, 15));

    const int kept = std::min<int>(u.termoSensorsCount, kTermoSensorsMax);
    for (int i = 0; i < kept; ++i)
        n.termometer[static_cast<size_t>(i)] = p.termometer[static_cast<size_t>(i)];

    const auto store = [&](const QString& id, const QString& value) {
        // "F5" and "FA" are the thermometer's own marks for no reading.
        if (value == QLatin1String("F5") || value == QLatin1String("FA"))
            return;
        const int slot = ThermometerSlot(u, id);
        if (slot <= 0)
            return;
        const double t = HexToIntDef(value, 0) / 2.0 - 40;
        if (t >= u.termosensor_min && t <= u.termosensor_max)
            n.termometer[static_cast<size_t>(slot - 1)] = t;
    };
    store(n.termo_ID1, n.termo_VAL1);
    store(n.termo_ID2, n.termo_VAL2);
    return true;
}

// Type 30: CAN fuel total, tank level, two temperatures and engine speed.
bool DecodeCanFuel(const QStringList& parts, TCarEvent& n, const TCarEvent& p, TSetLogreason& r,
                   const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_FUEL);
    n.cb_fuel = PayloadValue(parts, 10, 4) / 2.0;
    if (n.cb_fuel < kCanFuelTotalMin)
        n.cb_fuel = p.cb_fuel;
    TankLevel(PayloadByte(parts, 14) * 0.4, n, p, u);
    n.cb_tmpr_1 = PayloadByte(parts, 15) - 40;
    if (!CanTemperatureInRange(n.cb_tmpr_1))
        n.cb_tmpr_1 = p.cb_tmpr_1;
    n.cb_tmpr_2 = PayloadByte(parts, 16) - 40;
    if (!CanTemperatureInRange(n.cb_tmpr_2))
        n.cb_tmpr_2 = p.cb_tmpr_2;
    EngineSpeed(PayloadByte(parts, 17), n, p, u);
    return true;
}

// Type 35: the second kind of CAN fuel record.
bool DecodeCanFuel2(const QStringList& parts, TCarEvent& n, const TCarEvent& p, TSetLogreason& r,
                    const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_FUEL);
    n.cb_fuel = (PayloadValue(parts, 10, 4) & kLow23Bits) / 8.0 * 3.784;
    if (n.cb_fuel < kCanFuelTotalMin)
        n.cb_fuel = p.cb_fuel;
    TankLevel(PayloadByte(parts, 15) / 2.0, n, p, u);
    const int b16 = PayloadByte(parts, 16);
    n.cb_tmpr_1 = RoundToInt((b16 - 32) / 1.8);
    if (!CanTemperatureInRange(n.cb_tmpr_1) || b16 == 0)
        n.cb_tmpr_1 = p.cb_tmpr_1;
    n.cb_tmpr_2 = 0;
    EngineSpeed(PayloadByte(parts, 17), n, p, u);
    return true;
}

// Type 31: CAN odometer (km x 200) and engine hours (x 20).
bool DecodeCanOdometer(const QStringList& parts, TCarEvent& n, const TCarEvent& p,
                       TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_KILOMETERS);
    if (!EngineHours(PayloadValue(parts, 14, 4) / 20.0, n, p, u))
        return false;
    const std::uint32_t km = PayloadValue(parts, 10, 4);
    n.cb_kmmeter_str = IntToHex(km, 8);
    return Odometer(km / 200.0, n, p, u);
}

// Type 36: the second kind of CAN odometer record: tenths of a mile and hours
// x 20, 23 bits each.
bool DecodeCanOdometer2(const QStringList& parts, TCarEvent& n, const TCarEvent& p,
                        TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_KILOMETERS);
    const double hours = static_cast<double>(Round((PayloadValue(parts, 14, 4) & kLow23Bits) * 0.05));
    if (!EngineHours(hours, n, p, u))
        return false;
    const std::uint32_t km = PayloadValue(parts, 10, 4);
    n.cb_kmmeter_str = IntToHex(km, 8);
    const double decoded = static_cast<double>(Round((km & kLow23Bits) / 6.21371192237334));
    return Odometer(decoded, n, p, u);
}

// Type 33: on-board diagnostics: odometer, temperatures, tank and engine speed.
bool DecodeDiagnostics(const QStringList& parts, TCarEvent& n, const TCarEvent& p,
                       TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_FUEL);
    r.Include(evr_mk2_CANBUS_KILOMETERS);
    r.Include(evr_mk2_ODB2);

    const QString odometer = HexByte(PayloadByte(parts, 11)) + HexByte(PayloadByte(parts, 12)) +
                             HexByte(PayloadByte(parts, 13));
    n.cb_kmmeter_str = odometer;
    if (odometer == QLatin1String("FFFFFF")) {
        n.cb_kmmeter = p.cb_kmmeter;
    } else {
        const double v = HexToIntDef(odometer, 0) * u.can_distance_factor;
        // This family's floor: more than 50, so 50 itself falls back.
        if (v > kOdometerMin) {
            n.cb_kmmeter = v;
        } else {
            n.cb_kmmeter = p.cb_kmmeter;
            if (n.cb_kmmeter < kPreviousOdometerMin)
                return false;
        }
    }

    CanTemperature(2, n, p, HexByte(PayloadByte(parts, 14)), u);
    if (!CanTemperature(1, n, p, HexByte(PayloadByte(parts, 15)), u) &&
        u.can_temperature_0_filter)
        return false;

    n.cb_tank_str = HexByte(PayloadByte(parts, 16));
    if (n.cb_tank_str == kNoReading) {
        n.cb_tank = p.cb_tank;
        n.cb_tank_liters = p.cb_tank_liters;
        n.cb_tank_liters_org = p.cb_tank_liters_org;
    } else {
        int x = PayloadByte(parts, 16);
        if (u.cb_fuel_only_to_127)
            x &= 0x7F;
        TankLevel(x, n, p, u);
    }
    n.cb_load_perc = 0;

    n.cb_oboroti_str = HexByte(PayloadByte(parts, 17));
    if (n.cb_oboroti_str == kNoReading) {
        n.cb_oboroti = p.cb_oboroti;
        n.cb_oboroti_calc = p.cb_oboroti_calc;
        n.cb_oboroti_str = p.cb_oboroti_str;
        n.cb_engine = p.cb_engine;
    } else {
        const int v = PayloadByte(parts, 17);
        n.cb_engine = (v & 0x01) != 0;
        n.cb_oboroti = (v & 0x7F) - 1;
        // Integer division toward zero: a step of -1 gives 0.
        n.cb_oboroti_calc = (((v & 0x7F) - 1) / 2) * kRpmPerStep + kRpmPerStep;
    }
    return true;
}

}  // namespace

bool IsRefillType(int type)
{
    switch (type) {
    case 1: case 10: case 11: case 12: case 16: case 18: case 20: case 21:
    case 30: case 31: case 33: case 35: case 36:
        return true;
    default:
        return false;
    }
}

bool DecodeExtensionRecord(int type, QStringList& parts, TCarEvent& event,
                           const TCarEvent& previous, TSetLogreason& reasons,
                           const TUserInfo& profile, int& flags)
{
    switch (type) {
    case 1:
        return DecodeDriverKey(parts, event, previous, reasons, profile, flags);
    case 10: case 11: case 12:
        return DecodeFlowMeter(type, parts, event, reasons, profile, flags);
    case 16:
        return DecodeThermometers(parts, event, previous, reasons, profile);
    case 20: case 21:
        return DecodeDriverCode(parts, event, reasons, profile);
    case 30:
        return DecodeCanFuel(parts, event, previous, reasons, profile);
    case 31:
        return DecodeCanOdometer(parts, event, previous, reasons, profile);
    case 33:
        return DecodeDiagnostics(parts, event, previous, reasons, profile);
    case 35:
        return DecodeCanFuel2(parts, event, previous, reasons, profile);
    case 36:
        return DecodeCanOdometer2(parts, event, previous, reasons, profile);
    default:
        // Type 18 is known but always rejected; other types are unknown.
        return false;
    }
}

bool CanTemperature(int slot, TCarEvent& event, const TCarEvent& previous, const QString& text,
                    const TUserInfo& profile)
{
    const bool valid = text != kNoReading && text != kNoTemperature;
    const int t = valid ? RoundToInt(HexToIntDef(text, 0) * profile.can_temperature_factor +
                                     profile.can_temperature_add)
                        : 0;
    int& value = slot == 1 ? event.cb_tmpr_1 : event.cb_tmpr_2;
    QString& source = slot == 1 ? event.cb_tmpr_1_str : event.cb_tmpr_2_str;
    source = text;
    value = valid ? t : (slot == 1 ? previous.cb_tmpr_1 : previous.cb_tmpr_2);
    return valid || value != 0;
}

int ThermometerSlot(const TUserInfo& profile, const QString& id)
{
    const QString needle = QLatin1Char(',') + UpperCaseUnits(id) + QLatin1Char(',');
    for (int i = 0; i < kTermoSensorsMax; ++i)
        if (profile.termoSensor[static_cast<size_t>(i)].ids.contains(needle))
            return i + 1;
    return -1;
}
