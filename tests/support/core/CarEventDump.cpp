#include "tests/support/core/CarEventDump.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// A new field of TCarEvent needs its line in CarEventFields.
static_assert(sizeof(void*) != 8 || sizeof(TCarEvent) == 1232,
              "TCarEvent changed: add its new field to CarEventFields");
static_assert(sizeof(void*) != 8 || sizeof(TCarEventRareTexts) == 720,
              "TCarEventRareTexts changed: add its new field to CarEventFields");

QString Escaped(const QString& text)
{
    // Most texts are printable ASCII already: those are their own escape.
    const auto plain = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E && c != u'\\'; };
    if (std::all_of(text.cbegin(), text.cend(), plain))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u >= 0x20 && u <= 0x7E)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString Real(double value)
{
    if (std::isnan(value)) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return QStringLiteral("nan:%1").arg(bits, 16, 16, QLatin1Char('0'));
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

QString Integer(std::int64_t value)
{
    return QString::number(value);
}

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

void AddGps(TEventFields& f, const char* const names[8], const TGPSinfo& g)
{
    const QString* values[] = {&g.lat, &g.lon, &g.speed, &g.direction,
                               &g.ns,  &g.ew,  &g.valid, &g.utc};
    for (int i = 0; i < 8; ++i)
        f.push_back({names[i], Escaped(*values[i])});
}

}  // namespace

TEventFields CarEventFields(const TCarEvent& e)
{
    TEventFields f;
    f.reserve(140);
    const auto text = [&f](const char* name, const QString& value) {
        f.push_back({name, Escaped(value)});
    };
    const auto real = [&f](const char* name, double value) { f.push_back({name, Real(value)}); };
    const auto integer = [&f](const char* name, std::int64_t value) {
        f.push_back({name, Integer(value)});
    };
    const auto flag = [&f](const char* name, bool value) { f.push_back({name, Flag(value)}); };

    f.push_back({"generated_by", QString::number(e.generated_by.Bits(), 16)});
    integer("string_index", e.string_index);
    text("tip", e.tip);
    text("added", e.added);
    text("added_sql", e.added_sql);
    text("statbyte", e.statbyte);
    text("protocol", e.protocol());
    text("cryptedID", e.cryptedID());
    text("inType", e.inType());
    text("gsmSRC", e.gsmSRC());
    text("MK2Info", e.MK2Info());
    text("AXValues", e.AXValues());
    text("GPS0", e.GPS0());
    text("GPS1", e.GPS1());
    text("CHKSUM", e.CHKSUM());
    text("mk2header", e.mk2header);
    text("mk2flags", e.mk2flags);
    text("ax_status", e.ax_status);
    text("vbat", e.vbat);
    text("vacc", e.vacc);
    text("temp", e.temp);
    text("analog", e.analog);
    text("fuel", e.fuel);
    text("msg_type", e.msg_type);
    text("msg_reason", e.msg_reason);
    text("compSTR", e.compSTR());
    text("allCELLS", e.allCELLS());
    text("driverREMOTE", e.driverREMOTE);
    text("driverDBID", e.driverDBID);
    text("driverNAME", e.driverNAME);
    text("driverPHONE", e.driverPHONE());
    text("inCitySTR", e.inCitySTR);
    text("d_sensor1_org", e.d_sensor1_org);
    text("d_sensor2_org", e.d_sensor2_org);
    text("nearPlace", e.nearPlace());
    flag("acc_connect", e.acc_connect);
    flag("ign", e.ign);
    flag("dig1", e.dig1);
    flag("dig2", e.dig2);
    flag("dig3", e.dig3);
    integer("i_ax_status", e.i_ax_status);
    text("gsm_info.TIMESTAMP", e.gsm_info().TIMESTAMP);
    text("gsm_info.NETINFO", e.gsm_info().NETINFO);
    text("gsm_info.AZIMUTH", e.gsm_info().AZIMUTH);
    text("gsm_info.CELLID", e.gsm_info().CELLID);
    text("gsm_info.OPERATORINFO", e.gsm_info().OPERATORINFO);
    text("gsm_info.NET_REG_STAT", e.gsm_info().NET_REG_STAT);
    text("gsm_info.RSSI", e.gsm_info().RSSI);
    text("gsm_info.BER", e.gsm_info().BER);
    static const char* const gps[8] = {"gps.lat", "gps.lon", "gps.speed", "gps.direction",
                                       "gps.ns",  "gps.ew",  "gps.valid", "gps.utc"};
    AddGps(f, gps, e.gps);
    static const char* const lastGps[8] = {"last_gps.lat",       "last_gps.lon", "last_gps.speed",
                                           "last_gps.direction", "last_gps.ns",  "last_gps.ew",
                                           "last_gps.valid",     "last_gps.utc"};
    AddGps(f, lastGps, e.last_gps());
    real("addedDT", e.addedDT);
    real("r_fuel", e.r_fuel);
    real("r_fuel_org", e.r_fuel_org);
    real("r_fuel_smallAv", e.r_fuel_smallAv);
    real("r_lat", e.r_lat);
    real("r_lon", e.r_lon);
    real("r_speed", e.r_speed);
    real("r_direction", e.r_direction);
    real("r_battery", e.r_battery);
    real("r_acc", e.r_acc);
    real("r_temp", e.r_temp);
    real("d_fuel_IN", e.d_fuel_IN);
    real("d_fuel_OUT", e.d_fuel_OUT);
    real("d_fuel_IN_lm", e.d_fuel_IN_lm);
    real("d_fuel_OUT_lm", e.d_fuel_OUT_lm);
    real("d_fuel_TempIN", e.d_fuel_TempIN);
    real("d_fuel_TempOUT", e.d_fuel_TempOUT);
    real("d_fuel_IN_Correct", e.d_fuel_IN_Correct);
    real("d_fuel_OUT_Correct", e.d_fuel_OUT_Correct);
    real("d_fuel_IN_Correct_lm", e.d_fuel_IN_Correct_lm);
    real("d_fuel_OUT_Correct_lm", e.d_fuel_OUT_Correct_lm);
    real("r_analog3", e.r_analog3);
    real("r_fuel_org_AN2", e.r_fuel_org_AN2);
    real("r_fuel_AN2", e.r_fuel_AN2);
    real("cb_fuel", e.cb_fuel);
    real("cb_tank", e.cb_tank);
    real("cb_fuel_IN", e.cb_fuel_IN);
    real("cb_fuel_OUT", e.cb_fuel_OUT);
    real("cb_tank_liters", e.cb_tank_liters);
    real("cb_tank_liters_org", e.cb_tank_liters_org);
    real("cb_kmmeter", e.cb_kmmeter);
    real("cb_total_time", e.cb_total_time);
    flag("cb_engine", e.cb_engine);
    integer("cb_tmpr_1", e.cb_tmpr_1);
    integer("cb_tmpr_2", e.cb_tmpr_2);
    integer("cb_oboroti_calc", e.cb_oboroti_calc);
    integer("cb_oboroti", e.cb_oboroti);
    integer("cb_load_perc", e.cb_load_perc);
    text("cb_kmmeter_str", e.cb_kmmeter_str);
    text("cb_tank_str", e.cb_tank_str);
    text("cb_tmpr_1_str", e.cb_tmpr_1_str);
    text("cb_tmpr_2_str", e.cb_tmpr_2_str);
    text("cb_oboroti_str", e.cb_oboroti_str);
    flag("fixed_gps", e.fixed_gps);
    flag("inCity", e.inCity);
    text("termo_ID1", e.termo_ID1);
    text("termo_ID2", e.termo_ID2);
    text("termo_VAL1", e.termo_VAL1);
    text("termo_VAL2", e.termo_VAL2);
    static const char* const termometer[] = {"termometer[0]", "termometer[1]", "termometer[2]",
                                             "termometer[3]"};
    for (size_t i = 0; i < e.termometer.size(); ++i)
        real(termometer[i], e.termometer[i]);
    text("src", e.src());
    return f;
}

QString CarEventLine(const TEventFields& event, const TEventFields& base)
{
    QString line;
    for (size_t i = 0; i < event.size(); ++i) {
        if (i < base.size() && event[i].value == base[i].value)
            continue;
        if (!line.isEmpty())
            line += QLatin1Char('\t');
        line += QLatin1String(event[i].name);
        line += QLatin1Char('=');
        line += event[i].value;
    }
    return line;
}

QString CarEventLine(const TCarEvent& event, const TCarEvent& base)
{
    return CarEventLine(CarEventFields(event), CarEventFields(base));
}

QString CarEventLine(const TCarEvent& event)
{
    static const TEventFields fresh = CarEventFields(TCarEvent{});
    return CarEventLine(CarEventFields(event), fresh);
}

bool ApplyCarEventLine(const QString& line, TEventFields& fields)
{
    if (line.isEmpty())
        return true;
    for (const QString& pair : line.split(QLatin1Char('\t'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            return false;
        const QString name = pair.left(eq);
        bool known = false;
        for (TEventField& field : fields) {
            if (name == QLatin1String(field.name)) {
                field.value = pair.mid(eq + 1);
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

std::string FirstDifference(const TEventFields& expected, const TEventFields& actual)
{
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
        if (expected[i].value != actual[i].value)
            return std::string(expected[i].name) + ": " + expected[i].value.toStdString() +
                   " != " + actual[i].value.toStdString();
    if (expected.size() != actual.size())
        return "field count: " + std::to_string(expected.size()) +
               " != " + std::to_string(actual.size());
    return {};
}

std::string Differences(const TEventFields& expected, const TEventFields& actual, int limit)
{
    if (expected.size() != actual.size())
        return FirstDifference(expected, actual);
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].value == actual[i].value)
            continue;
        if (shown++ == limit)
            return out + "...";
        out += std::string(expected[i].name) + ": " + expected[i].value.toStdString() +
               " != " + actual[i].value.toStdString() + '\n';
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

QString TextHash(const QString& text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return QStringLiteral("%1").arg(h, 16, 16, QLatin1Char('0'));
}
