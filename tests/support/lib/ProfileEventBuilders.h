#pragma once
// Vehicle profiles (TUserInfo) and last events (TCarEvent) for the suites of
// the windows that show them: the object list's cards and the dashboard.
// A profile starts as the profile parser reads a line with only an id and a
// uid, so every value a test does not set holds the server's default; a
// builder then sets the fields a window reads (status icons and their voltage
// bands, digital inputs, engine rule, CAN, tanks, thermometers, drivers,
// speed scale). An event starts as a parked vehicle with a valid fix and
// everything off. Both take any other change through With().
// Header-only: core types only.

#include "core/records/CarEvent.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ProfileTokens.h"
#include "core/records/UserInfo.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

// The flag words of the list's status icons, as a profile line writes them.
inline const QString kAllListIcons = QStringLiteral("ign|eng|gps|acc|bat|d1|d2|d3");

class ProfileBuilder {
public:
    explicit ProfileBuilder(int id = 1, const QString& uid = QStringLiteral("358480000000001"))
        : profile_(ParseUserInfoLine(
              ProfileLineBuilder().Token(pt_id, QString::number(id)).Token(pt_uid, uid).Text()))
    {
    }

    // The profile the parser reads from a whole line (e.g. a
    // ProfileLineBuilder::ReeferTruck()); setters change it further.
    static ProfileBuilder FromLine(const ProfileLineBuilder& line)
    {
        ProfileBuilder b;
        b.profile_ = ParseUserInfoLine(line.Text());
        return b;
    }
    // The same for a line of only these tokens (TProfileToken, text).
    static ProfileBuilder FromTokens(std::initializer_list<std::pair<int, QString>> tokens)
    {
        ProfileLineBuilder line;
        for (const auto& [index, text] : tokens)
            line.Token(index, text);
        return FromLine(line);
    }

    ProfileBuilder& Identity(const QString& model, const QString& regNumber)
    {
        profile_.model = model;
        profile_.reg_number = regNumber;
        return *this;
    }

    // The status icons of the object list from a flag word of "ign", "eng",
    // "gps", "acc", "bat", "d1", "d2", "d3" joined by "|"; the others go off.
    ProfileBuilder& ListIcons(const QString& flagWord)
    {
        const QStringList codes = flagWord.split(QLatin1Char('|'));
        TUserViewStyles& v = profile_.view;
        v.list_ico_ign = codes.contains(QStringLiteral("ign"));
        v.list_ico_eng = codes.contains(QStringLiteral("eng"));
        v.list_ico_gps = codes.contains(QStringLiteral("gps"));
        v.list_ico_acc = codes.contains(QStringLiteral("acc"));
        v.list_ico_bat = codes.contains(QStringLiteral("bat"));
        v.list_ico_dig1 = codes.contains(QStringLiteral("d1"));
        v.list_ico_dig2 = codes.contains(QStringLiteral("d2"));
        v.list_ico_dig3 = codes.contains(QStringLiteral("d3"));
        return *this;
    }

    // The six voltage bands (lower, upper) of the status icons; bands not
    // given are (-1, -1), as the parser leaves them.
    ProfileBuilder& AccumulatorBands(std::initializer_list<std::pair<double, double>> bands)
    {
        SetBands(profile_.view.view_list_acc_intervals, bands);
        return *this;
    }
    ProfileBuilder& BatteryBands(std::initializer_list<std::pair<double, double>> bands)
    {
        SetBands(profile_.view.view_list_bat_intervals, bands);
        return *this;
    }

    // Digital input 1, 2 or 3. Colours are "RRGGBB"; `tablo` shows the
    // input's lamp on the dashboard.
    ProfileBuilder& DigitalInput(int number, const QString& caption, const QString& onCaption,
                                 const QString& offCaption, const QString& onColor,
                                 const QString& offColor = QString(), bool tablo = true)
    {
        TDigitalInput& input = profile_.digIN.at(size_t(number - 1));
        input.caption = caption;
        input.on_caption = onCaption;
        input.off_caption = offCaption;
        input.on_color = onColor;
        input.off_color = offColor;
        input.tablo = tablo;
        return *this;
    }

    // The engine's state is the ignition's.
    ProfileBuilder& EngineFromIgnition(bool on = true)
    {
        profile_.ign_On_eng_On = on;
        return *this;
    }
    // Engine running from `runningVolts`, stopped at or below `stoppedVolts`.
    ProfileBuilder& EngineVolts(double runningVolts, double stoppedVolts)
    {
        profile_.ENGINE_MIN = runningVolts;
        profile_.ENGINE_HIS = stoppedVolts;
        return *this;
    }

    // A CAN bus of engine-speed encoding `version` (1..4) with a tank of
    // `tankLitres` (below 0: not shown); `precalc` as cb_fuel_graph_precalc.
    ProfileBuilder& Can(int version, double tankLitres, int precalc = 0)
    {
        profile_.HAS_CANBUS = true;
        profile_.canbus_ver = version;
        profile_.cb_tank_max = tankLitres;
        profile_.cb_fuel_graph_precalc = precalc;
        return *this;
    }
    // The CAN tank's "full" level in percent and the text shown above it.
    ProfileBuilder& CanTankOver(double percent, const QString& label)
    {
        profile_.cb_tank_percent_over = percent;
        profile_.cb_tank_label_over = label;
        return *this;
    }
    // The dashboard's two tank panels: fields such as "tnk_1", "tnk_2",
    // "tnk_cb", or a temperature field ("dev", "cb1", "tm1", ...).
    ProfileBuilder& TankFields(const QString& tank1, const QString& tank2 = QString())
    {
        profile_.tank_1_tablo_field = tank1;
        profile_.tank_2_tablo_field = tank2;
        return *this;
    }
    // The analog fuel input: a tank of `capacity` litres read in fuel type
    // `fuelType` (1 units of the full tank, 2 raw), labelled `label`.
    ProfileBuilder& AnalogTank(double capacity, int fuelType = 1, const QString& label = QString())
    {
        profile_.ANALOG_MAX = capacity;
        profile_._fuel_type = fuelType;
        profile_.ANALOG_LABEL = label;
        profile_.HAS_FUELSENSOR = true;
        return *this;
    }
    // The second analog input: type 1 is a fuel sensor of capacity `full`.
    ProfileBuilder& Analog2(int type, int full, const QString& label = QString())
    {
        profile_.analog2_type = type;
        profile_.analog2_full = full;
        profile_.analog2_label = label;
        return *this;
    }
    // Thermometer slot 1..4 with its sensor ids ("28A1" or "28A1,28A2") and
    // caption; the slots up to it count as configured.
    ProfileBuilder& Thermometer(int slot, const QString& ids, const QString& caption)
    {
        TTermoRecord& record = profile_.termoSensor.at(size_t(slot - 1));
        record.ids = QLatin1Char(',') + ids.toUpper() + QLatin1Char(',');
        record.caption = caption;
        profile_.has_temperature_sensor = true;
        if (profile_.termoSensorsCount < slot)
            profile_.termoSensorsCount = std::uint8_t(slot);
        return *this;
    }
    ProfileBuilder& Drivers(bool on = true)
    {
        profile_.HAS_DRIVERS = on;
        return *this;
    }
    // The speedometer's maximum and number of major ticks.
    ProfileBuilder& SpeedScale(int maximum, int ticks)
    {
        profile_.max_speed_tablo = maximum;
        profile_.speed_count_thicks_tablo = ticks;
        return *this;
    }
    ProfileBuilder& MainType(int type)
    {
        profile_.main_type = type;
        return *this;
    }
    // Any other change.
    ProfileBuilder& With(const std::function<void(TUserInfo&)>& change)
    {
        change(profile_);
        return *this;
    }

    const TUserInfo& Build() const { return profile_; }
    operator const TUserInfo&() const { return profile_; }

private:
    static void SetBands(std::array<double, 12>& target,
                         std::initializer_list<std::pair<double, double>> bands)
    {
        target.fill(-1);
        size_t k = 0;
        for (const auto& [lower, upper] : bands) {
            if (k >= target.size())
                break;
            target[k++] = lower;
            target[k++] = upper;
        }
    }

    TUserInfo profile_;
};

class EventBuilder {
public:
    // Parked at 42.69590 N 23.32320 E on 2024-05-06 10:00:00, a valid fix,
    // ignition, engine and inputs off, no voltages.
    EventBuilder()
    {
        event_.tip = QStringLiteral("gps");
        event_.gps.valid = QStringLiteral("A");
        event_.fixed_gps = true;
        Position(42.6959, 23.3232);
        Time(EncodeDateTime(2024, 5, 6, 10, 0, 0, 0));
    }

    // The record time, as addedDT and the texts "dd-mm-yyyy hh:nn:ss" and
    // "yyyy-mm-dd hh:nn:ss".
    EventBuilder& Time(TDateTime moment)
    {
        const TDateTimeParts t = DecodeDateTime(moment);
        const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        const QString time =
            two(t.hour) + QLatin1Char(':') + two(t.minute) + QLatin1Char(':') + two(t.second);
        event_.addedDT = moment;
        event_.added = two(t.day) + QLatin1Char('-') + two(t.month) + QLatin1Char('-') +
                       QString::number(t.year) + QLatin1Char(' ') + time;
        event_.added_sql = QString::number(t.year) + QLatin1Char('-') + two(t.month) +
                           QLatin1Char('-') + two(t.day) + QLatin1Char(' ') + time;
        return *this;
    }
    EventBuilder& Position(double latitude, double longitude)
    {
        event_.r_lat = latitude;
        event_.r_lon = longitude;
        event_.gps.lat = FloatToStrF(latitude, 5);
        event_.gps.lon = FloatToStrF(longitude, 5);
        return *this;
    }
    // A valid ("A") or invalid ("V") fix.
    EventBuilder& Gps(bool valid)
    {
        event_.gps.valid = valid ? QStringLiteral("A") : QStringLiteral("V");
        event_.fixed_gps = valid;
        return *this;
    }
    EventBuilder& Speed(double kmh, double course = 0)
    {
        event_.r_speed = kmh;
        event_.r_direction = course;
        return *this;
    }
    EventBuilder& Ignition(bool on)
    {
        event_.ign = on;
        return *this;
    }
    EventBuilder& Inputs(bool dig1, bool dig2, bool dig3)
    {
        event_.dig1 = dig1;
        event_.dig2 = dig2;
        event_.dig3 = dig3;
        return *this;
    }
    // Volts as shown; `connected` is the record's accumulator flag.
    EventBuilder& Accumulator(double volts, bool connected = true)
    {
        event_.r_acc = volts;
        event_.acc_connect = connected;
        return *this;
    }
    EventBuilder& Battery(double volts)
    {
        event_.r_battery = volts;
        return *this;
    }
    // CAN values: the engine flag, the engine speed in encoded steps, the
    // odometer in km and the tank level (percent or litres by the profile).
    EventBuilder& Can(bool engine, int rpmSteps, double kmmeter, double tank, double tankLitres)
    {
        event_.cb_engine = engine;
        event_.cb_oboroti = rpmSteps;
        event_.cb_kmmeter = kmmeter;
        event_.cb_tank = tank;
        event_.cb_tank_liters = tankLitres;
        event_.cb_tank_liters_org = tankLitres;
        return *this;
    }
    // Thermometer slots 1 to 4, degrees C.
    EventBuilder& Thermometers(double t1, double t2 = 0, double t3 = 0, double t4 = 0)
    {
        event_.termometer = {t1, t2, t3, t4};
        return *this;
    }
    // Raw analog readings in hex: the fuel input and the second input.
    EventBuilder& Analog(const QString& fuelHex, const QString& analog2Hex = QString())
    {
        event_.analog = fuelHex;
        event_.fuel = fuelHex;
        event_.temp = analog2Hex;
        return *this;
    }
    // The driver's key code ("0101", "1234", ...) and name.
    EventBuilder& Driver(const QString& code, const QString& name, const QString& phone = QString())
    {
        event_.driverREMOTE = code;
        event_.driverNAME = name;
        event_.rare.Edit().driverPHONE = phone;
        return *this;
    }
    EventBuilder& Source(const QString& src)
    {
        event_.rare.Edit().src = src;
        return *this;
    }
    EventBuilder& With(const std::function<void(TCarEvent&)>& change)
    {
        change(event_);
        return *this;
    }

    const TCarEvent& Build() const { return event_; }
    operator const TCarEvent&() const { return event_; }

private:
    TCarEvent event_;
};

// One active service of an object as the objects table writes it.
struct TServiceText {
    int id = 0;
    QString title;
    int icon = 0;
    QString crit;
};

// The objects table's active-services text: "id|title|icon|crit" items
// joined by "::".
inline QString ServicesText(std::initializer_list<TServiceText> services)
{
    QStringList items;
    for (const TServiceText& s : services)
        items << QString::number(s.id) + QLatin1Char('|') + s.title + QLatin1Char('|') +
                     QString::number(s.icon) + QLatin1Char('|') + s.crit;
    return items.join(QStringLiteral("::"));
}
