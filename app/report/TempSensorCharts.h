#pragma once
// The thermometer readings the trip calculation hands the report as chart
// texts, put onto the report's temperature chart and its four sensor charts.

#include "core/history/BulkEvents.h"
#include "core/records/UserInfo.h"
#include "platform/widgets/ChartModel.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

// One thermometer chart text of the trip calculation: "series|title|value".
// Series 0 is the mean of the thermometers, 1 .. 4 the thermometers.
struct TTermoSensorChartText {
    int series = -1;
    QString title;
    double value = 0;  // degrees C; 0 when the text is not a number
};

// Reads a chart text; empty when the series is not a number or below 0. The
// value is read with "." as the decimal separator.
std::optional<TTermoSensorChartText> ParseTermoSensorChartText(const QString& data);

// The charts the readings go to: the temperature chart, whose series 0 .. 4
// are the mean and the four thermometers, and the four sensor charts of one
// series each. A null chart is left out.
struct TTempSensorCharts {
    TChartModel* temperature = nullptr;
    std::array<TChartModel*, kTermoSensorsMax> sensors{};
};

// Puts one chart text of event `index` (into bulk.bss) onto the charts: the
// temperature chart's series of that number takes the title and a point at
// the event's time; thermometers 1 .. 4 also get the point on their sensor
// chart. Returns false, changing nothing, for an unreadable text, a series
// above the thermometers or an event the history does not hold.
bool AddTermoSensorChartText(const TTempSensorCharts& charts, const TBulkEventsStructure& bulk,
                             int index, const QString& data);

// The same for a reading the calculation hands over as a number
// (TPrecalculate::OnTermoSensorValue): its series, title and value as
// its text would give them.
bool AddTermoSensorChartValue(const TTempSensorCharts& charts, const TBulkEventsStructure& bulk,
                              int index, int series, const QString& title, double value);

// Readings gathered away from the charts (the calculation may run on another
// thread than the charts'), then put onto them at once: AddTo leaves the
// charts as the same AddTermoSensorChartText and AddTermoSensorChartValue
// calls, in the order they were gathered, would.
class TTempSensorReadings {
public:
    // As AddTermoSensorChartText and AddTermoSensorChartValue, kept for
    // later; `bulk` gives the event's time now.
    bool AddText(const TBulkEventsStructure& bulk, int index, const QString& data);
    bool AddValue(const TBulkEventsStructure& bulk, int index, int series, const QString& title, double value);

    void AddTo(const TTempSensorCharts& charts) const;

private:
    bool Add(const TBulkEventsStructure& bulk, int index, int series, QStringView title, double value);

    struct TSeriesReadings {
        QString title;  // the last reading's
        std::vector<double> xs, ys;
    };
    // The temperature chart's series that take readings: the mean and the thermometers.
    std::array<TSeriesReadings, kTermoSensorsMax + 1> series_;
};
