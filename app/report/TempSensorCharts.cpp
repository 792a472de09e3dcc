#include "app/report/TempSensorCharts.h"

#include "platform/Numbers.h"

namespace {

constexpr int kMeanSeries = 0;
// The temperature chart's series after the thermometers hold the interval
// marks: a chart text never reaches them.
constexpr int kLastReadingSeries = kTermoSensorsMax;

}  // namespace

std::optional<TTermoSensorChartText> ParseTermoSensorChartText(const QString& data)
{
    const qsizetype firstBar = data.indexOf(u'|');
    const QStringView text(data);
    TTermoSensorChartText out;
    out.series = StrToIntDef(firstBar < 0 ? text : text.left(firstBar), -1);
    if (out.series < 0)
        return std::nullopt;
    if (firstBar < 0)
        return out;
    const qsizetype secondBar = data.indexOf(u'|', firstBar + 1);
    if (secondBar < 0) {
        out.title = data.mid(firstBar + 1);
        return out;
    }
    out.title = data.mid(firstBar + 1, secondBar - firstBar - 1);
    out.value = StrToFloatDef(text.mid(secondBar + 1), 0);
    return out;
}

bool AddTermoSensorChartText(const TTempSensorCharts& charts, const TBulkEventsStructure& bulk,
                             int index, const QString& data)
{
    const std::optional<TTermoSensorChartText> reading = ParseTermoSensorChartText(data);
    if (!reading || reading->series > kLastReadingSeries)
        return false;
    if (index < 0 || static_cast<size_t>(index) >= bulk.bss.size())
        return false;
    const double x = bulk.bss[static_cast<size_t>(index)].CarEvents.addedDT;
    bool added = false;
    if (charts.temperature != nullptr &&
        reading->series < static_cast<int>(charts.temperature->series.size())) {
        TChartSeries& s = charts.temperature->series[static_cast<size_t>(reading->series)];
        s.title = reading->title;
        s.AddXY(x, reading->value);
        added = true;
    }
    if (reading->series != kMeanSeries) {
        TChartModel* sensor = charts.sensors[static_cast<size_t>(reading->series - 1)];
        if (sensor != nullptr && !sensor->series.empty()) {
            sensor->series.front().AddXY(x, reading->value);
            added = true;
        }
    }
    return added;
}
