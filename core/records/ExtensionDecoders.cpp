#include "core/records/ExtensionDecoders.h"

#include "platform/Numbers.h"

#include <QVarLengthArray>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Engine speed in rpm per step of the versions 1 and 2 encodings, and the
// highest plausible values.
constexpr int kRpmPerStep = 300;
constexpr int kRpmMaxVersion4 = 4800;
constexpr int kRpmMax = 3500;

const QString kNoReading = QStringLiteral("FF");
const QString kNoTemperature = QStringLiteral("00");
// A payload byte meaning "no reading" and the thermometer's own marks for it.
constexpr int kNoReadingByte = 0xFF;
constexpr int kThermometerMarkF5 = 0xF5;
constexpr int kThermometerMarkFA = 0xFA;

// Units below it are ASCII: only "a" to "z" of them have an upper case.
constexpr char16_t kFirstNonAscii = 0x80;

// The type of the driver key record, which hands its key parts over.
constexpr int kDriverKeyType = 1;

// The payload byte of part k. A part that is missing, unreadable or larger
// than a byte counts as 0 before inversion, so it reads as byte 255.
int PayloadByte(const TRecordPartViews& parts, int k)
{
    std::int64_t v = HexToInt64Def(parts[static_cast<size_t>(k)], 0);
    if (v < 0 || v > 0xFF)
        v = 0;
    return 0xFF - static_cast<int>(v);
}

// The upper-case hex digits of the payload bytes of parts first..first+count-1.
struct PayloadDigits {
    static constexpr int kMaxBytes = 4;
    char16_t units[2 * kMaxBytes];
    qsizetype size = 0;

    QStringView View() const { return QStringView(units, size); }
    QString Text() const { return View().toString(); }
};

PayloadDigits PayloadHex(const TRecordPartViews& parts, int first, int count)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    PayloadDigits d;
    for (int k = first; k < first + count && d.size + 2 <= 2 * PayloadDigits::kMaxBytes; ++k) {
        const int b = PayloadByte(parts, k);
        d.units[d.size++] = kDigits[b >> 4];
        d.units[d.size++] = kDigits[b & 0x0F];
    }
    return d;
}

// Payload bytes of parts first..first+count-1, most significant first.
std::uint32_t PayloadValue(const TRecordPartViews& parts, int first, int count)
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
bool DecodeDriverKey(TRecordPartViews& parts, TCarEvent& n, const TCarEvent& p, TSetLogreason& r,
                     const TUserInfo& u, int& flags)
{
    r.Include(evr_mk2_NewDriver);
    if (u.HAS_DRIVERS) {
        const QStringView header = parts[rp_ExtensionHeader];
        const QStringView flagsPart = parts[rp_ExtensionFlags];
        QString key;
        key.reserve(header.size() + flagsPart.size());
        key.append(header).append(flagsPart);
        n.driverREMOTE = std::move(key);
    }
    if (n.driverREMOTE == QLatin1String("0000"))
        return false;
    parts[rp_ExtensionHeader] = p.mk2header;
    parts[rp_ExtensionFlags] = p.mk2flags;
    n.mk2header = p.mk2header;
    n.mk2flags = p.mk2flags;
    flags = HexToIntDef(n.mk2flags, 0);
    return true;
}

// Types 20 and 21: the key code in payload bytes 11 and 12.
bool DecodeDriverCode(const TRecordPartViews& parts, TCarEvent& n, TSetLogreason& r,
                      const TUserInfo& u)
{
    r.Include(evr_mk2_NewDriver);
    const PayloadDigits code = PayloadHex(parts, 11, 2);
    if (code.View() == QLatin1String("0000"))
        return false;
    if (u.HAS_DRIVERS)
        n.driverREMOTE = code.Text();
    return true;
}

// Types 10, 11 and 12: flow-meter counters and fuel temperatures.
bool DecodeFlowMeter(int type, const TRecordPartViews& parts, TCarEvent& n, TSetLogreason& r,
                     const TUserInfo& u, int& flags)
{
    if (!u.HAS_DEBITOMER)
        return true;
    r.Include(evr_mk2_Debitomer);
    if (type == 11 || type == 12) {
        // A counter text beginning with "A" marks a temperature below zero,
        // sent as it stands (not inverted); the counter keeps the digits after it.
        const PayloadDigits in = PayloadHex(parts, 10, 3);
        if (u.debitomer_who_inout == 1 || u.debitomer_who_inout == 2) {
            n.d_fuel_TempIN = in.units[0] == u'A'
                                  ? -static_cast<double>(HexToIntDef(parts[13], 0)) / 2
                                  : PayloadByte(parts, 13) / 2.0;
        } else if (u.debitomer_who_inout == 3) {
            n.d_fuel_TempIN = PayloadByte(parts, 13) - 40;
        }
        n.d_sensor1_org = in.View().sliced(1).toString();

        const PayloadDigits out = PayloadHex(parts, 14, 3);
        n.d_fuel_TempOUT = out.units[0] == u'A'
                               ? -static_cast<double>(HexToIntDef(parts[17], 0)) / 2
                               : PayloadByte(parts, 17) / 2.0;
        if (n.d_fuel_TempOUT < 0)
            n.d_fuel_TempOUT = 1;
        n.d_sensor2_org = out.View().sliced(1).toString();
    }
    if (u.debitomer_who_inout == 2)
        n.d_sensor1_org.swap(n.d_sensor2_org);
    // The counters are five digits here, so these marks never match; kept as
    // the device family defines them.
    static const QString allZero = QStringLiteral("0000000");
    static const QString allOnes = QStringLiteral("FFFFFFF");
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

// The text of a thermometer's id, sharing `previous`'s when they are equal:
// a thermometer sends its id record after record.
QString IdText(const PayloadDigits& id, const QString& previous)
{
    const QStringView digits = id.View();
    if (digits.size() == previous.size() &&
        std::memcmp(digits.utf16(), previous.utf16(),
                    static_cast<size_t>(digits.size()) * sizeof(char16_t)) == 0)
        return previous;
    return id.Text();
}

// Type 16: two thermometers, each an id of two bytes and a value of one.
bool DecodeThermometers(const TRecordPartViews& parts, TCarEvent& n, const TCarEvent& p,
                        TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_TERMOSENSORS);
    const PayloadDigits id1 = PayloadHex(parts, 10, 2);
    const int value1 = PayloadByte(parts, 12);
    const PayloadDigits id2 = PayloadHex(parts, 13, 2);
    const int value2 = PayloadByte(parts, 15);
    n.termo_ID1 = IdText(id1, p.termo_ID1);
    n.termo_VAL1 = HexByteText(value1);
    n.termo_ID2 = IdText(id2, p.termo_ID2);
    n.termo_VAL2 = HexByteText(value2);

    const int kept = std::min<int>(u.termoSensorsCount, kTermoSensorsMax);
    for (int i = 0; i < kept; ++i)
        n.termometer[static_cast<size_t>(i)] = p.termometer[static_cast<size_t>(i)];

    const auto store = [&](QStringView id, int value) {
        if (value == kThermometerMarkF5 || value == kThermometerMarkFA)
            return;
        const int slot = ThermometerSlot(u, id);
        if (slot <= 0)
            return;
        const double t = value / 2.0 - 40;
        if (t >= u.termosensor_min && t <= u.termosensor_max)
            n.termometer[static_cast<size_t>(slot - 1)] = t;
    };
    store(id1.View(), value1);
    store(id2.View(), value2);
    return true;
}

// Type 30: CAN fuel total, tank level, two temperatures and engine speed.
bool DecodeCanFuel(const TRecordPartViews& parts, TCarEvent& n, const TCarEvent& p,
                   TSetLogreason& r, const TUserInfo& u)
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
bool DecodeCanFuel2(const TRecordPartViews& parts, TCarEvent& n, const TCarEvent& p,
                    TSetLogreason& r, const TUserInfo& u)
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
bool DecodeCanOdometer(const TRecordPartViews& parts, TCarEvent& n, const TCarEvent& p,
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
bool DecodeCanOdometer2(const TRecordPartViews& parts, TCarEvent& n, const TCarEvent& p,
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
bool DecodeDiagnostics(const TRecordPartViews& parts, TCarEvent& n, const TCarEvent& p,
                       TSetLogreason& r, const TUserInfo& u)
{
    r.Include(evr_mk2_CANBUS_FUEL);
    r.Include(evr_mk2_CANBUS_KILOMETERS);
    r.Include(evr_mk2_ODB2);

    const PayloadDigits odometer = PayloadHex(parts, 11, 3);
    n.cb_kmmeter_str = odometer.Text();
    if (odometer.View() == QLatin1String("FFFFFF")) {
        n.cb_kmmeter = p.cb_kmmeter;
    } else {
        const double v = HexToIntDef(odometer.View(), 0) * u.can_distance_factor;
        // This family's floor: more than 50, so 50 itself falls back.
        if (v > kOdometerMin) {
            n.cb_kmmeter = v;
        } else {
            n.cb_kmmeter = p.cb_kmmeter;
            if (n.cb_kmmeter < kPreviousOdometerMin)
                return false;
        }
    }

    CanTemperature(2, n, p, HexByteText(PayloadByte(parts, 14)), u);
    if (!CanTemperature(1, n, p, HexByteText(PayloadByte(parts, 15)), u) &&
        u.can_temperature_0_filter)
        return false;

    const int tank = PayloadByte(parts, 16);
    n.cb_tank_str = HexByteText(tank);
    if (tank == kNoReadingByte) {
        n.cb_tank = p.cb_tank;
        n.cb_tank_liters = p.cb_tank_liters;
        n.cb_tank_liters_org = p.cb_tank_liters_org;
    } else {
        int x = tank;
        if (u.cb_fuel_only_to_127)
            x &= 0x7F;
        TankLevel(x, n, p, u);
    }
    n.cb_load_perc = 0;

    const int engine = PayloadByte(parts, 17);
    n.cb_oboroti_str = HexByteText(engine);
    if (engine == kNoReadingByte) {
        n.cb_oboroti = p.cb_oboroti;
        n.cb_oboroti_calc = p.cb_oboroti_calc;
        n.cb_oboroti_str = p.cb_oboroti_str;
        n.cb_engine = p.cb_engine;
    } else {
        n.cb_engine = (engine & 0x01) != 0;
        n.cb_oboroti = (engine & 0x7F) - 1;
        // Integer division toward zero: a step of -1 gives 0.
        n.cb_oboroti_calc = (((engine & 0x7F) - 1) / 2) * kRpmPerStep + kRpmPerStep;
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

bool DecodeExtensionRecord(int type, TRecordPartViews& parts, TCarEvent& event,
                           const TCarEvent& previous, TSetLogreason& reasons,
                           const TUserInfo& profile, int& flags)
{
    switch (type) {
    case kDriverKeyType:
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

bool DecodeExtensionRecord(int type, QStringList& parts, TCarEvent& event,
                           const TCarEvent& previous, TSetLogreason& reasons,
                           const TUserInfo& profile, int& flags)
{
    TRecordPartViews views;
    for (qsizetype k = 0; k < std::min<qsizetype>(parts.size(), rp_Count); ++k)
        views[static_cast<size_t>(k)] = parts[k];
    const bool ok = DecodeExtensionRecord(type, views, event, previous, reasons, profile, flags);
    if (ok && type == kDriverKeyType) {
        while (parts.size() < rp_Count)
            parts.append(QString());
        parts[rp_ExtensionHeader] = previous.mk2header;
        parts[rp_ExtensionFlags] = previous.mk2flags;
    }
    return ok;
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

int ThermometerSlot(const TUserInfo& profile, QStringView id)
{
    // "," + the id upper-cased unit by unit + ","; every record of a
    // thermometer history asks this twice, so ASCII letters are upper-cased
    // here and the lists searched by hand, without the library's calls.
    QVarLengthArray<char16_t, 16> needle;
    needle.append(u',');
    for (QChar c : id) {
        const char16_t unit = c.unicode();
        if (unit >= u'a' && unit <= u'z')
            needle.append(static_cast<char16_t>(unit - u'a' + u'A'));
        else if (unit < kFirstNonAscii)
            needle.append(unit);
        else
            needle.append(c.toUpper().unicode());
    }
    needle.append(u',');
    const qsizetype m = needle.size();
    const auto bytes = static_cast<size_t>(m) * sizeof(char16_t);
    for (int i = 0; i < kTermoSensorsMax; ++i) {
        const QString& ids = profile.termoSensor[static_cast<size_t>(i)].ids;
        const auto* h = reinterpret_cast<const char16_t*>(ids.constData());
        for (qsizetype at = 0; at + m <= ids.size(); ++at)
            if (h[at] == u',' && std::memcmp(h + at, needle.constData(), bytes) == 0)
                return i + 1;
    }
    return -1;
}
