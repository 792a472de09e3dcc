#include "app/report/TempSensorCharts.h"

#include "platform/Numbers.h"

#include <span>

namespace {

constexpr int kMeanSeries = 0;
// The temperature chart's series after the thermometers hold the interval
// marks: a chart text never reaches them.
constexpr int kLastReadingSeries = kTermoSensorsMax;

// A chart text's parts as views into it, read as ParseTermoSensorChartText
// reads them.
struct TChartTextParts {
    int series = -1;
    QStringView title;
    double value = 0;
};

std::optional<TChartTextParts> ReadChartText(QStringView text)
{
    const qsizetype firstBar = text.indexOf(u'|');
    TChartTextParts out;
    out.series = StrToIntDef(firstBar < 0 ? text : text.left(firstBar), -1);
    if (out.series < 0)
        return std::nullopt;
    if (firstBar < 0)
        return out;
    const qsizetype secondBar = text.indexOf(u'|', firstBar + 1);
    if (secondBar < 0) {
        out.title = text.sliced(firstBar + 1);
        return out;
    }
    out.title = text.sliced(firstBar + 1, secondBar - firstBar - 1);
    out.value = StrToFloatDef(text.sliced(secondBar + 1), 0);
    return out;
}

// A reading's time: its event's, when its series takes readings and the
// event is one of the history's.
std::optional<double> ReadingTime(const TBulkEventsStructure& bulk, int index, int series)
{
    if (series < 0 || series > kLastReadingSeries)
        return std::nullopt;
    if (index < 0 || static_cast<size_t>(index) >= bulk.bss.size())
        return std::nullopt;
    return bulk.bss[static_cast<size_t>(index)].CarEvents.addedDT;
}

// Puts readings of one series onto the charts: the temperature chart's
// series, titled `title`, and the thermometer's own chart. False when
// neither takes them.
bool PutReadings(const TTempSensorCharts& charts, int series, QStringView title, std::span<const double> xs,
                 std::span<const double> ys)
{
    bool added = false;
    if (charts.temperature != nullptr &&
        series < static_cast<int>(charts.temperature->series.size())) {
        TChartSeries& s = charts.temperature->series[static_cast<size_t>(series)];
        if (s.title != title || s.title.isNull() != title.isNull())
            s.title = title.toString();
        s.AddXYs(xs, ys);
        added = true;
    }
    if (series != kMeanSeries) {
        TChartModel* sensor = charts.sensors[static_cast<size_t>(series - 1)];
        if (sensor != nullptr && !sensor->series.empty()) {
            sensor->series.front().AddXYs(xs, ys);
            added = true;
        }
    }
    return added;
}

bool AddReading(const TTempSensorCharts& charts, const TBulkEventsStructure& bulk, int index,
                int series, QStringView title, double value)
{
    const std::optional<double> x = ReadingTime(bulk, index, series);
    return x && PutReadings(charts, series, title, {&*x, 1}, {&value, 1});
}

}  // namespace

std::optional<TTermoSensorChartText> ParseTermoSensorChartText(const QString& data)
{
    const std::optional<TChartTextParts> parts = ReadChartText(data);
    if (!parts)
        return std::nullopt;
    return TTermoSensorChartText{parts->series, parts->title.toString(), parts->value};
}

bool AddTermoSensorChartText(const TTempSensorCharts& charts, const TBulkEventsStructure& bulk,
                             int index, const QString& data)
{
    // A pass hands over some 80,000 texts, each series' with the same title:
    // the title is read in place and copied only when it changes.
    const std::optional<TChartTextParts> reading = ReadChartText(data);
    if (!reading)
        return false;
    return AddReading(charts, bulk, index, reading->series, reading->title, reading->value);
}

bool AddTermoSensorChartValue(const TTempSensorCharts& charts, const TBulkEventsStructure& bulk,
                              int index, int series, const QString& title, double value)
{
    // A title read from a text is never null, an empty one included.
    return AddReading(charts, bulk, index, series,
                      title.isNull() ? QStringView(u"") : QStringView(title), value);
}

bool TTempSensorReadings::AddText(const TBulkEventsStructure& bulk, int index, const QString& data)
{
    const std::optional<TChartTextParts> reading = ReadChartText(data);
    return reading && Add(bulk, index, reading->series, reading->title, reading->value);
}

bool TTempSensorReadings::AddValue(const TBulkEventsStructure& bulk, int index, int series, const QString& title,
                                   double value)
{
    return Add(bulk, index, series, title.isNull() ? QStringView(u"") : QStringView(title), value);
}

bool TTempSensorReadings::Add(const TBulkEventsStructure& bulk, int index, int series, QStringView title,
                              double value)
{
    const std::optional<double> x = ReadingTime(bulk, index, series);
    if (!x)
        return false;
    TSeriesReadings& r = series_[static_cast<size_t>(series)];
    if (r.title != title || r.title.isNull() != title.isNull())
        r.title = title.toString();
    r.xs.push_back(*x);
    r.ys.push_back(value);
    return true;
}

void TTempSensorReadings::AddTo(const TTempSensorCharts& charts) const
{
    for (int series = 0; series <= kLastReadingSeries; ++series) {
        const TSeriesReadings& r = series_[static_cast<size_t>(series)];
        if (!r.xs.empty())
            PutReadings(charts, series, r.title, r.xs, r.ys);
    }
}
