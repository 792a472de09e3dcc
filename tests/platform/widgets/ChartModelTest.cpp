/*
 * Checks the chart model without a widget: TChartMapper's linear mapping between times or values
 * and plot pixels, and how the model derives home bounds from its active series. It also covers
 * how zooming, narrowing, rectangle zoom, panning and bounds set from outside hold the view until
 * UndoZoom. The rest checks the hit test on a series, the decimation that turns a series into the
 * points to draw, and the steps and labels of axis ticks. Times are day counts as EncodeDateTime
 * gives them, so an hour is 1/24.
 */
#include "platform/widgets/ChartModel.h"

#include "platform/TDateTime.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace {

const double kModelStart = EncodeDateTime(2024, 3, 5, 8, 0, 0);
constexpr double kHour = 1.0 / 24.0;
constexpr double kModelMinute = kHour / 60.0;
// Left 100, top 10, 400 × 200: the plot spans x 100 to 500 and y 10 to 210, with pixel y growing
// downward.
const QRectF kPlot(100, 10, 400, 200);

// A stair series of one reading a minute for a day, as a thermometer gives them.
TChartModel DayOfReadings()
{
    TChartModel m;
    const int s = m.AddSeries(QStringLiteral("tsch1"), QStringLiteral("1"), TChartSeriesKind::Stair, Qt::green);
    // 1441 points, both ends of the day included; each hour the value climbs from -5 to 9.75 in
    // quarter steps and drops back.
    for (int i = 0; i <= 24 * 60; ++i)
        m.series[s].AddXY(kModelStart + i * kModelMinute, -5.0 + (i % 60) / 4.0);
    return m;
}

TEST(ChartGeometry, TimesAndValuesMapToPixelsAndBack)
{
    // An hour over 400 pixels and 20 value units over 200 pixels: 30 minutes land at 100 + 200 =
    // 300, and value 0 at 210 - 100 = 110.
    const TChartMapper map(kPlot, {kModelStart, kModelStart + kHour}, {-10, 10});
    struct Case {
        const char* name;
        double t, v;
        QPointF pixel;
    } cases[] = {
        {"left bottom corner", kModelStart, -10, {100, 210}},
        {"right top corner", kModelStart + kHour, 10, {500, 10}},
        {"centre", kModelStart + 30 * kModelMinute, 0, {300, 110}},
        {"left of the plot", kModelStart - 15 * kModelMinute, 20, {0, -90}},
    };
    // The mapping is linear and not clamped to the plot: 15 minutes before the start is 400 ×
    // -0.25 = -100 px from the left edge, x 0, and value 20 is 300 px above the bottom, y -90;
    // every pixel is also mapped back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(map.TimeToPixel(c.t), c.pixel.x(), 1e-6);
        EXPECT_NEAR(map.ValueToPixel(c.v), c.pixel.y(), 1e-6);
        EXPECT_NEAR(map.PixelToTime(c.pixel.x()), c.t, 1e-9);
        EXPECT_NEAR(map.PixelToValue(c.pixel.y()), c.v, 1e-9);
    }
}

TEST(ChartGeometry, HomeBoundsFollowActiveDataOrStayFixed)
{
    TChartModel m;
    const int a = m.AddSeries(QStringLiteral("a"), QStringLiteral("A"), TChartSeriesKind::Line, Qt::red);
    const int b = m.AddSeries(QStringLiteral("b"), QStringLiteral("B"), TChartSeriesKind::Line, Qt::blue);
    // With no points the home time range falls back to 0..1.
    EXPECT_EQ(m.HomeX(), (TChartRange{0, 1})) << "no data";
    m.series[a].AddXY(kModelStart, 4);
    // A lone value 4 gets one unit either side, and a lone time one hour either side.
    EXPECT_EQ(m.HomeY(), (TChartRange{3, 5})) << "a single value gets room around it";
    EXPECT_EQ(m.HomeX(), (TChartRange{kModelStart - kHour, kModelStart + kHour}));
    m.series[a].AddXY(kModelStart + kHour, 7);
    m.series[b].AddXY(kModelStart + 2 * kHour, -20);
    // Home bounds span the points of all active series: a's first time to b's later time, and b's
    // -20 to a's 7.
    EXPECT_EQ(m.HomeX(), (TChartRange{kModelStart, kModelStart + 2 * kHour}));
    EXPECT_EQ(m.HomeY(), (TChartRange{-20, 7}));
    m.series[b].active = false;
    EXPECT_EQ(m.HomeY(), (TChartRange{4, 7})) << "a hidden series does not stretch the axes";
    // Once the left axis is not automatic, its fixed range is both the home and the shown value
    // range, whatever the data.
    m.leftAxis.automatic = false;
    m.leftAxis.fixed = {-30, 30};
    EXPECT_EQ(m.HomeY(), (TChartRange{-30, 30}));
    EXPECT_EQ(m.ViewY(), (TChartRange{-30, 30}));
}

TEST(ChartGeometry, GanttBarsSetTheTimeRangeAndTheirRows)
{
    TChartModel m;
    const int g = m.AddSeries(QStringLiteral("Series2"), QStringLiteral("Интервал"), TChartSeriesKind::Gantt, Qt::red);
    // AddBar takes start and end in either order and stores the earlier as start; the bar's row 0
    // gives the value range -0.5..0.5, centring the row.
    m.series[g].AddBar(kModelStart + 3 * kHour, kModelStart + kHour, 0, QStringLiteral("Интервал"));
    EXPECT_EQ(m.series[g].bars[0].start, kModelStart + kHour) << "a bar given end first is turned round";
    EXPECT_EQ(m.HomeX(), (TChartRange{kModelStart + kHour, kModelStart + 3 * kHour}));
    EXPECT_EQ(m.HomeY(), (TChartRange{-0.5, 0.5}));
}

TEST(ChartGeometry, ZoomPercentKeepsTheCentreAndUndoReturnsHome)
{
    TChartModel m = DayOfReadings();
    // Home bounds of the data: the whole day in time, and -5 to 9.75 in value.
    const TChartRange homeX = m.HomeX(), homeY = m.HomeY();
    struct Case {
        const char* name;
        double percent;
        double spanFactor;
    } cases[] = {
        {"zoom in", 110, 1 / 1.1},
        {"zoom out", 90, 1 / 0.9},
        {"the start of the report", 80, 1 / 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from home, so spans compare with the home spans: 110 percent divides
        // the span by 1.1, and 90 percent widens it by 1/0.9. The sum min + max checks that the
        // centre stays put.
        m.UndoZoom();
        m.ZoomPercent(c.percent);
        EXPECT_TRUE(m.Zoomed());
        EXPECT_NEAR(m.ViewX().Span(), homeX.Span() * c.spanFactor, 1e-9);
        EXPECT_NEAR(m.ViewY().Span(), homeY.Span() * c.spanFactor, 1e-9);
        EXPECT_NEAR(m.ViewX().min + m.ViewX().max, homeX.min + homeX.max, 1e-9);
        EXPECT_NEAR(m.ViewY().min + m.ViewY().max, homeY.min + homeY.max, 1e-9);
    }
    // Zero and NaN percent leave the view as the last case, 80 percent, left it.
    m.ZoomPercent(0);
    m.ZoomPercent(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(m.ViewX().Span(), homeX.Span() / 0.8, 1e-9) << "no zoom by nothing";
    m.UndoZoom();
    EXPECT_FALSE(m.Zoomed());
    EXPECT_EQ(m.ViewX(), homeX);
    EXPECT_EQ(m.ViewY(), homeY);
}

TEST(ChartGeometry, ZoomByNarrowingThePlotByPixels)
{
    struct Case {
        const char* name;
        int dx, dy;
        TChartRange x, y;  // expected, for a view of [0, 400] × [0, 200] on the 400 × 200 plot
    } cases[] = {
        {"narrow left and right by 40", 40, 0, {40, 360}, {0, 200}},
        {"widen by 40 (zoom out)", -40, 0, {-40, 440}, {0, 200}},
        {"narrow top and bottom by 10", 0, 10, {0, 400}, {10, 190}},
    };
    // Two points make the view 0..400 by 0..200 on a 400 × 200 plot, one unit a pixel; dx moves
    // the left and right edges in by dx pixels each, dy the top and bottom, and a negative count
    // widens.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChartModel m;
        const int s = m.AddSeries(QStringLiteral("s"), QString(), TChartSeriesKind::Line, Qt::red);
        m.series[s].AddXY(0, 0);
        m.series[s].AddXY(400, 200);
        ASSERT_TRUE(m.ZoomNarrowed(m.Mapper(kPlot), c.dx, c.dy));
        EXPECT_NEAR(m.ViewX().min, c.x.min, 1e-9);
        EXPECT_NEAR(m.ViewX().max, c.x.max, 1e-9);
        EXPECT_NEAR(m.ViewY().min, c.y.min, 1e-9);
        EXPECT_NEAR(m.ViewY().max, c.y.max, 1e-9);
        // The axis that was not narrowed keeps following the data.
        m.series[s].AddXY(800, 400);
        // After (800, 400) is added, the axis left alone widens to 0..800 or 0..400 with the data.
        if (c.dy == 0) {
            EXPECT_EQ(m.ViewY(), (TChartRange{0, 400}));
        }
        if (c.dx == 0) {
            EXPECT_EQ(m.ViewX(), (TChartRange{0, 800}));
        }
    }
    TChartModel m = DayOfReadings();
    // 200 pixels off each side of a 400-pixel plot leaves no width, so the call fails and the view
    // stays home.
    EXPECT_FALSE(m.ZoomNarrowed(m.Mapper(kPlot), 200, 0)) << "narrowed to nothing";
    EXPECT_FALSE(m.ZoomNarrowed(m.Mapper(kPlot), 0, 0));
    EXPECT_FALSE(m.Zoomed());
}

TEST(ChartGeometry, ZoomToADraggedRectangle)
{
    TChartModel m;
    m.AddSeries(QStringLiteral("s"), QString(), TChartSeriesKind::Line, Qt::red);
    m.series[0].AddXY(0, 0);
    m.series[0].AddXY(400, 200);
    EXPECT_FALSE(m.ZoomRect(m.Mapper(kPlot), QRectF(150, 50, 0, 30))) << "a line is no rectangle";
    // A negative width and height are taken as the pixel rectangle x 200..300, y 60..110. Pixel x
    // 200 is time 100, and pixel y 60 is value 200 - 50 = 150, so the view becomes 100..200 by
    // 100..150.
    ASSERT_TRUE(m.ZoomRect(m.Mapper(kPlot), QRectF(300, 110, -100, -50)));
    EXPECT_NEAR(m.ViewX().min, 100, 1e-9);
    EXPECT_NEAR(m.ViewX().max, 200, 1e-9);
    EXPECT_NEAR(m.ViewY().min, 100, 1e-9);
    EXPECT_NEAR(m.ViewY().max, 150, 1e-9);
}

TEST(ChartGeometry, PanMovesTheViewAgainstTheDrag)
{
    struct Case {
        const char* name;
        TChartPanMode mode;
        double dx, dy;
        TChartRange x, y;
    } cases[] = {
        {"drag right shows earlier times", TChartPanMode::Both, 100, 0, {-100, 300}, {0, 200}},
        {"drag down shows higher values", TChartPanMode::Both, 0, 50, {0, 400}, {50, 250}},
        {"horizontal only", TChartPanMode::Horizontal, -100, 50, {100, 500}, {0, 200}},
        {"vertical only", TChartPanMode::Vertical, -100, 50, {0, 400}, {50, 250}},
    };
    // One pixel is one unit here, and the view moves opposite the drag: dragging right by 100
    // shows -100..300. Because pixel y grows downward, dragging down by 50 raises the value range
    // to 50..250. A one-axis pan mode drops the motion along the other axis.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChartModel m;
        m.panMode = c.mode;
        m.AddSeries(QStringLiteral("s"), QString(), TChartSeriesKind::Line, Qt::red);
        m.series[0].AddXY(0, 0);
        m.series[0].AddXY(400, 200);
        m.Pan(m.Mapper(kPlot), c.dx, c.dy);
        EXPECT_NEAR(m.ViewX().min, c.x.min, 1e-9);
        EXPECT_NEAR(m.ViewX().max, c.x.max, 1e-9);
        EXPECT_NEAR(m.ViewY().min, c.y.min, 1e-9);
        EXPECT_NEAR(m.ViewY().max, c.y.max, 1e-9);
    }
}

TEST(ChartGeometry, BoundsSetFromOutsideAreKeptUntilUndo)
{
    TChartModel m = DayOfReadings();
    const TChartRange wanted{kModelStart + kHour, kModelStart + 2 * kHour};
    // SetViewX changes only the time view, and it is kept until UndoZoom.
    ASSERT_TRUE(m.SetViewX(wanted));
    EXPECT_EQ(m.ViewX(), wanted);
    EXPECT_EQ(m.ViewY(), m.HomeY()) << "the other axis is untouched";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty, reversed, NaN or infinite range is refused, and the earlier view stays.
    for (TChartRange bad : {TChartRange{5, 5}, TChartRange{6, 5}, TChartRange{nan, 5},
                            TChartRange{0, std::numeric_limits<double>::infinity()}}) {
        EXPECT_FALSE(m.SetViewX(bad));
        EXPECT_EQ(m.ViewX(), wanted);
    }
    m.UndoZoom();
    EXPECT_EQ(m.ViewX(), m.HomeX());
}

TEST(ChartGeometry, HitTestFindsTheFirstPointNotBeforeATime)
{
    TChartModel m;
    m.AddSeries(QStringLiteral("sorted"), QString(), TChartSeriesKind::Stair, Qt::red);
    m.AddSeries(QStringLiteral("unsorted"), QString(), TChartSeriesKind::Line, Qt::red);
    m.AddSeries(QStringLiteral("bars"), QString(), TChartSeriesKind::Gantt, Qt::red);
    // Series 0 is sorted by time, series 1 holds the same times out of order, and series 2 holds
    // one bar from 10 to 15.
    for (double x : {10.0, 20.0, 30.0})
        m.series[0].AddXY(x, 1);
    for (double x : {30.0, 10.0, 20.0})
        m.series[1].AddXY(x, 1);
    m.series[2].AddBar(10, 15, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int series;
        double t;
        int index;
    } cases[] = {
        {"left of the first point", 0, 5, 0},
        {"on a point", 0, 20, 1},
        {"between points", 0, 20.5, 2},
        {"on the last point", 0, 30, 2},
        {"right of the last point", 0, 30.001, -1},
        {"not a time", 0, nan, -1},
        {"no such series", 3, 5, -1},
        {"unsorted: the first in stored order", 1, 15, 0},
        {"a bar's start", 2, 10, 0},
        {"right of the bar's start", 2, 11, -1},
    };
    // For a sorted series the result is the index of the first point not before t. It is -1 past
    // the last point, for NaN, or for a series index that does not exist. The unsorted series
    // gives its first stored point at or after 15, the 30 at index 0, and a bar is found only by
    // its start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.FirstPointAtOrAfter(c.series, c.t), c.index);
    }
    // Through the pixels, as a click is handled: a click right of the last point finds nothing.
    const TChartMapper map(kPlot, {0, 40}, {0, 2});
    EXPECT_EQ(m.FirstPointAtOrAfter(0, map.PixelToTime(450)), -1);
    EXPECT_EQ(m.FirstPointAtOrAfter(0, map.PixelToTime(250)), 1);
}

// The lowest and highest pixel of every column, from every vertex of the drawn outline.
std::map<int, std::pair<double, double>> ColumnExtremes(const std::vector<QPointF>& points)
{
    std::map<int, std::pair<double, double>> out;
    for (QPointF p : points) {
        // Floor rather than truncation, so a pixel at -0.5 falls in column -1 instead of sharing
        // column 0 with pixels from 0 to 1.
        const int column = static_cast<int>(std::floor(p.x()));
        // The first vertex of a column seeds both ends, and later ones widen them.
        auto [it, fresh] = out.try_emplace(column, p.y(), p.y());
        it->second.first = std::min(it->second.first, p.y());
        it->second.second = std::max(it->second.second, p.y());
    }
    return out;
}

std::vector<QPointF> EveryVertex(const TChartSeries& s, const TChartMapper& map)
{
    std::vector<QPointF> out;
    for (size_t i = 0; i < s.xs.size(); ++i) {
        const QPointF p = map.Map(s.xs[i], s.ys[i]);
        // A stair reaches each new time at the previous level first, so that corner is a vertex
        // too.
        if (s.kind == TChartSeriesKind::Stair && i > 0)
            out.emplace_back(p.x(), map.ValueToPixel(s.ys[i - 1]));
        out.push_back(p);
    }
    return out;
}

// Also where the plot lies left of the paint device's origin: the columns of
// negative pixels are whole too.
TEST(ChartDecimation, KeepsEveryColumnsExtremesWithFourPointsAtMost)
{
    for (TChartSeriesKind kind : {TChartSeriesKind::Line, TChartSeriesKind::Stair})
        for (const QRectF& plot : {QRectF(0, 0, 100, 100), QRectF(-50.5, 0, 100, 100)}) {
            SCOPED_TRACE(kind == TChartSeriesKind::Line ? "line" : "stair");
            SCOPED_TRACE(plot.left());
            TChartSeries s;
            s.kind = kind;
            // 26000 points over about 100 columns: a sine of amplitude 20 with a spike of 15 on
            // every 97th point, so single extremes must survive.
            for (int i = 0; i < 26000; ++i)
                s.AddXY(i, std::sin(i * 0.37) * 20 + (i % 97 == 0 ? 15 : 0));
            const TChartMapper map(plot, {0, 25999}, {-40, 40});
            const std::vector<QPointF> drawn = DecimateForDrawing(s, map);
            // Four points a column at most, over up to 102 columns to allow for part columns at
            // both ends.
            EXPECT_LE(drawn.size(), 4u * 102u);
            // Every column keeps the lowest and highest pixel of the full outline, stair corners
            // included, and the ends drawn are the series' own first and last points.
            EXPECT_EQ(ColumnExtremes(drawn), ColumnExtremes(EveryVertex(s, map)));
            EXPECT_EQ(drawn.front(), map.Map(0, s.ys.front()));
            EXPECT_EQ(drawn.back(), map.Map(25999, s.ys.back()));
        }
}

TEST(ChartDecimation, ReadsOnlyTheVisibleRangeAndOnePointEitherSide)
{
    TChartSeries s;
    for (int i = 0; i < 1000; ++i)
        s.AddXY(i, i % 2);
    // Times 100.5..110.5 over 1000 pixels, 100 pixels a unit: points 101 to 110 lie inside, and
    // 100 and 111 are read for the segments crossing the edges, 12 in all.
    const TChartMapper map(QRectF(0, 0, 1000, 100), {100.5, 110.5}, {0, 1});
    const std::vector<QPointF> drawn = DecimateForDrawing(s, map);
    ASSERT_FALSE(drawn.empty());
    EXPECT_DOUBLE_EQ(drawn.front().x(), map.TimeToPixel(100)) << "the segment entering the plot";
    EXPECT_DOUBLE_EQ(drawn.back().x(), map.TimeToPixel(111)) << "the segment leaving it";
    EXPECT_EQ(drawn.size(), 12u) << "sparse points are all kept";
}

TEST(ChartDecimation, StairHoldsEachLevelUntilTheNextPoint)
{
    TChartSeries s;
    s.kind = TChartSeriesKind::Stair;
    s.AddXY(0, 0);
    s.AddXY(10, 10);
    s.AddXY(20, 5);
    // 20 × 10 pixels for 0..20 by 0..10, so x equals the time and pixel y is 10 minus the value;
    // each level is held to the next point's time before the vertical step.
    const TChartMapper map(QRectF(0, 0, 20, 10), {0, 20}, {0, 10});
    const std::vector<QPointF> expected = {{0, 10}, {10, 10}, {10, 0}, {20, 0}, {20, 5}};
    EXPECT_EQ(DecimateForDrawing(s, map), expected);
}

TEST(ChartAxisTicks, StepsAndLabelsFitTheRange)
{
    // Three days over 1600 pixels come out with a 3-hour step, so the first tick after the 08:00
    // start is 09:00.
    const TChartTicks days = TimeTicks({kModelStart, kModelStart + 3}, 1600, 60);
    EXPECT_NEAR(days.step, 3 * kHour, 1e-12);
    ASSERT_FALSE(days.values.empty());
    EXPECT_EQ(TimeTickText(days.values.front(), days.step), QStringLiteral("09:00"));
    // The label's detail follows the step: seconds for a step under a minute, day and month for a
    // step of days, hours and minutes otherwise, and a tick at midnight shows its date.
    EXPECT_EQ(TimeTickText(kModelStart + 30.0 / kSecondsPerDay, 10.0 / kSecondsPerDay), QStringLiteral("08:00:30"));
    EXPECT_EQ(TimeTickText(kModelStart, 2), QStringLiteral("05.03"));
    EXPECT_EQ(TimeTickText(EncodeDate(2024, 3, 6), 3 * kHour), QStringLiteral("06.03")) << "midnight names its day";
    EXPECT_EQ(TimeTickText(EncodeDateTime(2024, 3, 6, 0, 1, 0), kModelMinute), QStringLiteral("00:01"));

    // From -5 to 12 with step 2, the ticks start at the first multiple of the step inside the
    // range, -4, and end at 12.
    const TChartTicks values = ValueTicks({-5, 12}, 200, 20);
    EXPECT_EQ(values.step, 2);
    EXPECT_EQ(values.values, (std::vector<double>{-4, -2, 0, 2, 4, 6, 8, 10, 12}));
    struct Case {
        const char* name;
        double v, step;
        const char* text;
    } cases[] = {
        {"whole step", 10, 2, "10"},
        {"tenths", -0.3, 0.1, "-0.3"},
        {"half", 2.5, 0.5, "2.5"},
        {"zero from a sum of steps", 0.1 + 0.2 - 0.3, 0.1, "0.0"},
    };
    // Decimals follow the step: none for 2, one for 0.1 or 0.5; the rounding remainder of 0.1 +
    // 0.2 - 0.3 still prints as 0.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueTickText(c.v, c.step), QString::fromUtf8(c.text));
    }
    // A range of no width, or no pixels to place ticks on, yields no ticks.
    EXPECT_TRUE(ValueTicks({1, 1}, 200, 20).values.empty());
    EXPECT_TRUE(TimeTicks({0, 1}, 0, 20).values.empty());
}

}  // namespace
