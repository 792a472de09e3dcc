/*
 * Checks how temperature readings are put on the report's charts. A reading names a series, a
 * title and a value, either as the text "series|title|value" for AddTermoSensorChartText or as
 * separate arguments for AddTermoSensorChartValue. Its x is the time of the event at the given
 * index in the bulk history. Series 0, the mean, goes only to the temperature chart, while each
 * thermometer series goes to its own series there and to its sensor chart. TTempSensorReadings
 * gathers readings without any charts, and AddTo puts them on later, which must leave the same
 * charts as adding them one by one.
 */
#include "app/report/TempSensorCharts.h"

#include "platform/Numbers.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Three events give the valid indices 0 to 2, and index kEvents is the first one past the history.
constexpr int kEvents = 3;

TDateTime EventTime(int index)
{
    // Event i is at i minutes past ten on one fixed day, so each index has its own x value.
    return EncodeDateTime(2024, 5, 13, 10, index, 0, 0);
}

TBulkEventsStructure History()
{
    // Only the event's addedDT is set, and it becomes the x of any reading placed at that index.
    TBulkEventsStructure bulk;
    for (int i = 0; i < kEvents; ++i) {
        TBulkSubStructure e;
        e.CarEvents.addedDT = EventTime(i);
        bulk.bss.push_back(e);
    }
    return bulk;
}

// The report's charts: the temperature chart with the mean, the four
// thermometers and the interval strip, and four sensor charts.
struct ReportCharts {
    TChartModel temperature;
    std::array<TChartModel, kTermoSensorsMax> sensors;
    // The series order on the temperature chart is fixed: index 0 is the mean, 1 to
    // kTermoSensorsMax are the thermometers, and the interval strip comes last. A reading's series
    // number is therefore its index here, and the number one past the thermometers names the
    // strip.
    ReportCharts()
    {
        temperature.AddSeries(QStringLiteral("tsch_avg"), QStringLiteral("Avg"),
                              TChartSeriesKind::Stair, Qt::red);
        for (int i = 1; i <= kTermoSensorsMax; ++i)
            temperature.AddSeries(QStringLiteral("tsch%1").arg(i), QString::number(i),
                                  TChartSeriesKind::Stair, Qt::blue);
        temperature.AddSeries(QStringLiteral("tp1"), QStringLiteral("Интервал"),
                              TChartSeriesKind::Line, Qt::green);
        for (TChartModel& s : sensors)
            s.AddSeries(QStringLiteral("Series1"), QString(), TChartSeriesKind::Stair, Qt::green);
    }
    // The pointers refer into this object, so the targets are usable only while it lives.
    TTempSensorCharts Targets()
    {
        TTempSensorCharts t;
        t.temperature = &temperature;
        for (int i = 0; i < kTermoSensorsMax; ++i)
            t.sensors[static_cast<size_t>(i)] = &sensors[static_cast<size_t>(i)];
        return t;
    }
};

// The two report charts hold the same series: titles (null or not), points
// and labels.
void ExpectSameCharts(const ReportCharts& expected, const ReportCharts& actual)
{
    // The loops run over the expected chart's series, so the actual chart must have at least as
    // many.
    for (size_t s = 0; s < expected.temperature.series.size(); ++s) {
        SCOPED_TRACE(s);
        const TChartSeries& a = expected.temperature.series[s];
        const TChartSeries& b = actual.temperature.series[s];
        EXPECT_EQ(b.title, a.title);
        // QString compares a null and an empty string as equal, so null-ness is checked
        // separately.
        EXPECT_EQ(b.title.isNull(), a.title.isNull());
        EXPECT_EQ(b.xs, a.xs);
        EXPECT_EQ(b.ys, a.ys);
        EXPECT_EQ(b.labels, a.labels);
    }
    for (size_t k = 0; k < expected.sensors.size(); ++k) {
        SCOPED_TRACE(k);
        // Each sensor chart holds a single series, so only front is compared.
        const TChartSeries& a = expected.sensors[k].series.front();
        const TChartSeries& b = actual.sensors[k].series.front();
        EXPECT_EQ(b.xs, a.xs);
        EXPECT_EQ(b.ys, a.ys);
        EXPECT_EQ(b.labels, a.labels);
    }
}

}  // namespace

TEST(TempSensorCharts, ReadingGoesToItsSeriesAndSensorChart)
{
    // Series k from 1 to 4 goes to temperature series k and to sensor chart k-1, and series 0 goes
    // only to the mean. A value that is not a number, uses a decimal comma or is absent still adds
    // a point with value 0. A negative, non-numeric or empty series, the strip's 5, or an index
    // outside 0 to 2 adds nothing and returns false.
    struct Case {
        const char* name;
        const char* data;
        int index;
        int series;  // -1: nothing is added anywhere
        const char* title;
        double value;
    } cases[] = {
        {"thermometer", "2|Камера 2|4.5", 1, 2, "Камера 2", 4.5},
        {"mean", "0|Осреднено|3.25", 2, 0, "Осреднено", 3.25},
        {"last thermometer below zero", "4|Камера 4|-18.75", 0, 4, "Камера 4", -18.75},
        {"value not a number", "1|Камера 1|abc", 1, 1, "Камера 1", 0},
        {"decimal comma is not read", "1|Камера 1|4,5", 1, 1, "Камера 1", 0},
        {"value missing", "3|Камера 3", 1, 3, "Камера 3", 0},
        {"series below 0", "-1|x|3", 1, -1, "", 0},
        {"series not a number", "x|y|3", 1, -1, "", 0},
        {"empty text", "", 1, -1, "", 0},
        {"series of the interval strip", "5|x|3", 1, -1, "", 0},
        {"event before the history", "2|Камера 2|4.5", -1, -1, "", 0},
        {"event past the history", "2|Камера 2|4.5", kEvents, -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportCharts charts;
        const TBulkEventsStructure bulk = History();
        // The call returns true exactly when a point was added somewhere.
        EXPECT_EQ(
            AddTermoSensorChartText(charts.Targets(), bulk, c.index, QString::fromUtf8(c.data)),
            c.series >= 0);
        for (int s = 0; s < static_cast<int>(charts.temperature.series.size()); ++s) {
            SCOPED_TRACE(s);
            const TChartSeries& series = charts.temperature.series[static_cast<size_t>(s)];
            // Every series other than the named one, the strip included, must stay empty.
            if (s != c.series) {
                EXPECT_EQ(series.Count(), 0);
                continue;
            }
            EXPECT_EQ(series.title, QString::fromUtf8(c.title));
            ASSERT_EQ(series.Count(), 1);
            EXPECT_EQ(series.xs[0], EventTime(c.index));
            EXPECT_EQ(series.ys[0], c.value);
        }
        for (int k = 1; k <= kTermoSensorsMax; ++k) {
            SCOPED_TRACE(k);
            const TChartSeries& series = charts.sensors[static_cast<size_t>(k - 1)].series.front();
            if (k != c.series) {
                EXPECT_EQ(series.Count(), 0);
                continue;
            }
            ASSERT_EQ(series.Count(), 1);
            EXPECT_EQ(series.xs[0], EventTime(c.index));
            EXPECT_EQ(series.ys[0], c.value);
        }
    }
}

TEST(TempSensorCharts, ReadingsOfOneSeriesFollowEachOther)
{
    ReportCharts charts;
    const TBulkEventsStructure bulk = History();
    // The second reading's title replaces the first one's, and both points stay in order, on the
    // series and on sensor chart 0.
    AddTermoSensorChartText(charts.Targets(), bulk, 0, QStringLiteral("1|Т1|2"));
    AddTermoSensorChartText(charts.Targets(), bulk, 2, QStringLiteral("1|Камера 1|3.5"));
    const TChartSeries& s = charts.temperature.series[1];
    EXPECT_EQ(s.title, QStringLiteral("Камера 1"));
    EXPECT_EQ(s.xs, (std::vector<double>{EventTime(0), EventTime(2)}));
    EXPECT_EQ(s.ys, (std::vector<double>{2, 3.5}));
    EXPECT_EQ(charts.sensors[0].series.front().ys, (std::vector<double>{2, 3.5}));
}

TEST(TempSensorCharts, MissingChartsAreLeftOut)
{
    ReportCharts charts;
    const TBulkEventsStructure bulk = History();
    TTempSensorCharts onlySensors = charts.Targets();
    // Without the temperature chart, a thermometer reading still reaches its sensor chart and
    // counts as added. The mean has nowhere to go and is refused, as is any reading when no chart
    // is given at all.
    onlySensors.temperature = nullptr;
    EXPECT_TRUE(AddTermoSensorChartText(onlySensors, bulk, 1, QStringLiteral("2|Камера 2|4.5")));
    EXPECT_EQ(charts.sensors[1].series.front().Count(), 1);
    EXPECT_FALSE(AddTermoSensorChartText(onlySensors, bulk, 1, QStringLiteral("0|Осреднено|4.5")));
    EXPECT_FALSE(
        AddTermoSensorChartText(TTempSensorCharts{}, bulk, 1, QStringLiteral("2|Камера 2|4.5")));
}

// A reading the calculation hands over as a number fills the charts as its
// text "series|title|value" does: titles (an empty one not null), points and
// what is refused alike.
TEST(TempSensorCharts, AReadingAsANumberFillsTheChartsAsItsText)
{
    struct Case {
        const char* name;
        int index;
        int series;
        const char* title;
        bool nullTitle;
        double value;
    } cases[] = {
        {"thermometer", 1, 2, "Камера 2", false, 4.5},
        {"mean", 2, 0, "Осреднено", false, -3.25},
        {"empty title", 0, 3, "", false, 1},
        {"null title", 0, 3, "", true, 1},
        {"series below 0", 1, -1, "x", false, 3},
        {"series of the interval strip", 1, 5, "x", false, 3},
        {"event past the history", kEvents, 1, "x", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = c.nullTitle ? QString() : QString::fromUtf8(c.title);
        const TBulkEventsStructure bulk = History();
        ReportCharts fromText;
        ReportCharts fromNumber;
        // A null title cannot be told apart from an empty one once it is inside the text, so the
        // null-title case checks that the number path treats both alike.
        const QString text = IntToStr(c.series) + u'|' + title + u'|' + FloatToStr(c.value);
        EXPECT_EQ(
            AddTermoSensorChartValue(fromNumber.Targets(), bulk, c.index, c.series, title, c.value),
            AddTermoSensorChartText(fromText.Targets(), bulk, c.index, text));
        ExpectSameCharts(fromText, fromNumber);
    }
}

// Readings gathered away from the charts and put on at once leave them as
// the same readings put on one by one: titles changing within a series,
// readings refused, points already on the charts, a labelled series.
TEST(TempSensorCharts, ReadingsGatheredApartFillTheChartsAsOneByOne)
{
    // series, title and value are read only for a number reading.
    struct Reading {
        const char* text;  // a chart text; null for a reading as a number
        int index;
        int series;
        const char* title;
        bool nullTitle;
        double value;
    } readings[] = {
        {"1|Т1|2", 0, 0, "", false, 0},
        {nullptr, 1, 1, "Камера 1", false, 3.5},
        {"2|Камера 2|4.5", 2, 0, "", false, 0},
        {nullptr, 0, 0, "Осреднено", false, 1.25},
        {nullptr, 2, 3, "", true, 7},
        {"-1|x|3", 1, 0, "", false, 0},
        {"5|x|3", 1, 0, "", false, 0},
        {nullptr, kEvents, 2, "x", false, 1},
        {nullptr, 1, 2, "Камера 2", false, -4},
        {"3|Камера 3", 1, 0, "", false, 0},
        {nullptr, 2, 0, "Средна", false, 2},
    };
    const TBulkEventsStructure bulk = History();
    ReportCharts oneByOne;
    ReportCharts gathered;
    // Both charts start with the same points already present, one of them labelled. The added
    // readings must therefore follow those points, and the label must survive.
    for (ReportCharts* charts : {&oneByOne, &gathered}) {
        charts->temperature.series[1].AddXY(EventTime(0), 9);
        charts->sensors[1].series.front().AddXY(EventTime(0), 8, QStringLiteral("mark"));
    }
    // Each gathered reading must report the same acceptance as the immediate call, before anything
    // reaches the gathered charts.
    TTempSensorReadings apart;
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.text ? r.text : r.title);
        if (r.text != nullptr) {
            const QString text = QString::fromUtf8(r.text);
            EXPECT_EQ(apart.AddText(bulk, r.index, text),
                      AddTermoSensorChartText(oneByOne.Targets(), bulk, r.index, text));
        } else {
            const QString title = r.nullTitle ? QString() : QString::fromUtf8(r.title);
            EXPECT_EQ(apart.AddValue(bulk, r.index, r.series, title, r.value),
                      AddTermoSensorChartValue(oneByOne.Targets(), bulk, r.index, r.series, title, r.value));
        }
    }
    // All gathered readings go on in one call. The changing titles of series 0 and the refused
    // readings must come out as they did one by one.
    apart.AddTo(gathered.Targets());
    ExpectSameCharts(oneByOne, gathered);
}
