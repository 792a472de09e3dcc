#include "server/actions/EventTable.h"

#include "core/base/ReplyTable.h"
#include "core/base/String_Routines.h"
#include "core/records/CarEvent.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/UserInfo.h"
#include "core/records/ValueFormatters.h"
#include "core/texts/uLabels.h"
#include "platform/Numbers.h"

#include <QStringList>

namespace {

const QString kGroupMark = QStringLiteral("{N}");
const QString kValidFix = QStringLiteral("A");
const QString kLitres = QStringLiteral(" л.");
// Decimals of the shown position; the map payload carries the full value.
constexpr int kShownPositionDecimals = 5;
// Trackers of this main type report no voltages.
constexpr int kMainTypeTracker = 100;
// The client reads the last record strictly.
constexpr bool kStrictDate = true;

// A name or value of one row: no TAB, line break or brace, which would cut
// the row, end it or start a payload.
QString Cell(const QString& text)
{
    QString out = PlainFieldText(text);
    for (QChar& c : out) {
        if (c == u'{')
            c = u'(';
        else if (c == u'}')
            c = u')';
    }
    return out;
}

class TTableText {
public:
    void Group(const QString& title) { lines_.append(kGroupMark + Cell(title)); }
    void Row(const QString& name, const QString& value, const QString& payload = QString())
    {
        lines_.append(Cell(name) + u'\t' + Cell(value) + payload);
    }
    QString Text() const { return lines_.join(u'\n'); }

private:
    QStringList lines_;
};

// The last event as the client's objects cache makes it: the record read with
// the profile, then the values the server keeps beside it (the tank column is
// the level in litres, the fuel column the total used).
TCarEvent LastEvent(const TTrackedObject& object, const TUserInfo& profile, bool& haveRecord)
{
    TCarEvent event;
    haveRecord = !object.lastRecord.isEmpty() &&
                 ParseCarEventRecord(object.lastRecord, profile, TCarEvent(), kStrictDate, event);
    event.cb_tank_liters = object.cbFuel;
    event.cb_fuel = object.cbTotalFuel;
    event.cb_tmpr_1 = static_cast<int>(Round(object.cbTemperature1));
    event.cb_tmpr_2 = static_cast<int>(Round(object.cbTemperature2));
    event.cb_kmmeter = object.cbKmmeter;
    event.cb_total_time = object.cbTotalEngtime;
    event.driverREMOTE = object.ceDrvRemote;
    event.driverNAME = object.ceDrvName;
    event.rare.Edit().driverPHONE = object.ceDrvPhone;
    for (std::size_t k = 0; k < event.termometer.size(); ++k)
        event.termometer[k] = object.ceTermosensor[k];
    return event;
}

QString OnOff(bool on)
{
    const TApplicationTexts& texts = ApplicationTexts();
    return on ? texts.label_track_On() : texts.label_track_Off();
}

}  // namespace

QString EventTableText(const TTrackedObject& object)
{
    const TApplicationTexts& texts = ApplicationTexts();
    const TUserInfo profile =
        ParseUserInfoLine(QString(object.profileLine).replace(QStringLiteral("\\t"), QStringLiteral("\t")));
    bool haveRecord = false;
    const TCarEvent event = LastEvent(object, profile, haveRecord);

    TTableText table;
    table.Group(QStringLiteral("Обект"));
    table.Row(QStringLiteral("Модел"), object.model);
    table.Row(QStringLiteral("Рег. номер"), object.regNumber);
    table.Row(QStringLiteral("Устройство"), object.uid);

    table.Group(QStringLiteral("Последно събитие"));
    if (!haveRecord) {
        table.Row(texts.label_track_DataTime(), QStringLiteral("няма данни"));
        return table.Text();
    }
    table.Row(texts.label_track_DataTime(), DateTimeToIsoText(event.addedDT));
    if (event.gps.valid == kValidFix && event.r_lat != 0 && event.r_lon != 0) {
        table.Row(texts.label_track_LatLon(),
                  FloatToStrF(event.r_lat, kShownPositionDecimals) + QStringLiteral(", ") +
                      FloatToStrF(event.r_lon, kShownPositionDecimals),
                  QStringLiteral("{coord:") + FloatToStr(event.r_lat) + u'|' + FloatToStr(event.r_lon) +
                      QStringLiteral("|}"));
    } else {
        table.Row(texts.label_track_Sky(), QStringLiteral("няма позиция"));
    }
    table.Row(texts.label_track_Speed(), IntToStr(Round(event.r_speed)) + QStringLiteral(" km/h"));
    table.Row(QStringLiteral("Посока"), IntToStr(Round(event.r_direction)) + QStringLiteral("°"));
    table.Row(QStringLiteral("Запалване"), OnOff(event.ign));
    table.Row(texts.label_track_Engine(), EngineOnOffText(profile, IsEngineOn(event, profile, false)));
    if (profile.main_type != kMainTypeTracker)
        table.Row(texts.label_track_Acc(), FormatAccumulatorVoltage(event, profile).value);
    // Inputs the profile names, each with its caption of the state.
    const auto input = [&table](const QString& caption, const QString& state) {
        if (!caption.isEmpty())
            table.Row(caption, state);
    };
    input(GetDig1Caption(profile, false, false), GetDig1Caption(profile, true, event.dig1));
    input(GetDig2Caption(profile, false, false), GetDig2Caption(profile, true, event.dig2));
    input(GetDig3Caption(profile, false, false), GetDig3Caption(profile, true, event.dig3));

    if (!event.driverNAME.isEmpty() || !event.driverREMOTE.isEmpty()) {
        table.Group(texts.label_track_Driver());
        table.Row(QStringLiteral("Име"), event.driverNAME);
        table.Row(QStringLiteral("Код"), event.driverREMOTE);
        if (!event.driverPHONE().isEmpty())
            table.Row(QStringLiteral("Телефон"), event.driverPHONE());
    }

    table.Group(QStringLiteral("Сензори"));
    if (profile.ANALOG_MAX > 0)
        table.Row(texts.label_Fuel(), FormatFuelValue(event, profile).value);
    if (profile.HAS_CANBUS) {
        // The litres kept beside the record, as the dashboard's tank shows
        // them: cb_tank is the tank's own reading in the profile's scale (a
        // percent, litres or a calibration-table reading), which the objects
        // reply does not carry.
        if (profile.cb_tank_max >= 0)
            table.Row(QStringLiteral("Резервоар (CAN)"), IntToStr(Round(event.cb_tank_liters)) + kLitres);
        table.Row(QStringLiteral("Километраж"), IntToStr(Round(event.cb_kmmeter)) + QStringLiteral(" km"));
    }
    for (int k = 0; k < profile.termoSensorsCount; ++k) {
        const QString caption = profile.termoSensor[static_cast<std::size_t>(k)].caption;
        table.Row(caption.isEmpty() ? texts.label_track_Temper() + u' ' + IntToStr(k + 1) : caption,
                  FloatToStrF(event.termometer[static_cast<std::size_t>(k)], 1) + QStringLiteral(" °C"));
    }
    return table.Text();
}
