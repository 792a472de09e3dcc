/*
 * Drives a shown TChart with mouse events and rendering to check what the widget adds to its
 * model. A right drag pans the time axis and emits scrolled, a click emits its pixel for the
 * caller to hit test, and legend clicks toggle series. The tests also cover an overlay callback
 * that paints after the series, an optional title that takes room from the plot, zoom and bounds
 * calls, and rendering into images of any size. The fixture builds two series over two hours on a
 * fixed value axis and waits for the window to be exposed, so layout and painting use its real
 * size.
 */
#include "platform/widgets/Chart.h"

#include "platform/TDateTime.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const double kChartStart = EncodeDateTime(2024, 3, 5, 8, 0, 0);
constexpr double kChartMinute = 1.0 / 1440.0;

// A shown chart of two stair series over two hours, as the sensor charts hold them.
class ChartWidget : public testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(600, 240);
        TChartModel& m = chart.Model();
        // A fixed value axis puts value 5, where series a lies, at the same pixel row whatever the
        // data.
        m.leftAxis.automatic = false;
        m.leftAxis.fixed = {-10, 10};
        const int a = m.AddSeries(QStringLiteral("tsch1"), QStringLiteral("1"), TChartSeriesKind::Stair, Qt::blue);
        const int b = m.AddSeries(QStringLiteral("tsch2"), QStringLiteral("2"), TChartSeriesKind::Line, Qt::magenta);
        // 121 points a minute apart, two hours with both ends: a holds 5, and b runs from -5 up to
        // 4 and restarts every ten minutes.
        for (int i = 0; i <= 120; ++i) {
            m.series[a].AddXY(kChartStart + i * kChartMinute, 5);
            m.series[b].AddXY(kChartStart + i * kChartMinute, -5 + (i % 10));
        }
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    }

    // Mouse events as the window system delivers them, with the buttons held during a move.
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // The global position comes from the widget's own mapping of the local point.
        QMouseEvent e(type, at, chart.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&chart, &e);
    }
    void Drag(Qt::MouseButton button, QPointF from, QPointF to, int steps)
    {
        Mouse(QEvent::MouseButtonPress, from, button, button);
        for (int i = 1; i <= steps; ++i)
            Mouse(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, button);
        Mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }

    TChart chart;
};

TEST_F(ChartWidget, RightDragScrollsTheTimeAxisAndSaysSo)
{
    QSignalSpy scrolled(&chart, &TChart::scrolled);
    const TChartMapper before = chart.Mapper();
    const QPointF from = before.Plot().center();
    Drag(Qt::RightButton, from, from + QPointF(100, 0), 4);
    EXPECT_EQ(scrolled.count(), 4) << "once per move";
    // The time under the cursor at the press is under the cursor at the release.
    EXPECT_NEAR(chart.Mapper().PixelToTime(from.x() + 100), before.PixelToTime(from.x()), 1e-9);
    // A pan leaves the model zoomed, away from its home view.
    EXPECT_TRUE(chart.Model().Zoomed());

    scrolled.clear();
    Drag(Qt::LeftButton, from, from + QPointF(100, 0), 4);
    EXPECT_EQ(scrolled.count(), 0) << "the left button does not scroll";
}

TEST_F(ChartWidget, ClickGivesAPixelThatHitTestsToATime)
{
    QSignalSpy clicked(&chart, &TChart::clicked);
    const TChartMapper map = chart.Mapper();
    // The plot width over 120 minutes is one point spacing, so the click lands half a spacing left
    // of point 30, between points 29 and 30, and the first point at or after it is 30.
    const double x = map.TimeToPixel(kChartStart + 30 * kChartMinute) - 0.5 * map.Plot().width() / 120;
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, QPointF(x, map.Plot().center().y()).toPoint());
    ASSERT_EQ(clicked.count(), 1);
    // The signal's first argument is the clicked pixel.
    const QPointF at = clicked.at(0).at(0).toPointF();
    EXPECT_EQ(chart.Model().FirstPointAtOrAfter(0, chart.PixelToTime(at.x())), 30);

    // Right of the last point nothing is found, even inside the plot after zooming out.
    chart.ZoomPercent(50);
    clicked.clear();
    const QPointF right(chart.Mapper().Plot().right() - 2, chart.Mapper().Plot().center().y());
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, right.toPoint());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(chart.Model().FirstPointAtOrAfter(0, chart.PixelToTime(clicked.at(0).at(0).toPointF().x())), -1);
}

TEST_F(ChartWidget, LegendLineSwitchesItsSeries)
{
    QSignalSpy changed(&chart, &TChart::seriesVisibilityChanged);
    QSignalSpy clicked(&chart, &TChart::clicked);
    const TChartLayout l = chart.Layout();
    ASSERT_EQ(l.legendItems.size(), 2u);
    // Each legend item pairs with its rectangle; a click at the centre of the second one toggles
    // series 1.
    const QPoint second = l.legendItems[1].second.center().toPoint();
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_FALSE(chart.Model().series[1].active);
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_TRUE(chart.Model().series[1].active);
    ASSERT_EQ(changed.count(), 2);
    // Each change carries the series index and its new state.
    EXPECT_EQ(changed.at(0), (QList<QVariant>{1, false}));
    EXPECT_EQ(changed.at(1), (QList<QVariant>{1, true}));
    EXPECT_EQ(clicked.count(), 0) << "a legend click is not a chart click";

    // A hidden series is not drawn.
    chart.SetSeriesActive(0, false);
    const QImage image = chart.ToImage();
    const TChartMapper map = chart.Mapper();
    const QPoint onLine = map.Map(kChartStart + 61 * kChartMinute, 5).toPoint();
    // At 61 minutes series a would be blue at value 5; once hidden, that pixel is another colour.
    EXPECT_NE(image.pixelColor(onLine), QColor(Qt::blue));
}

TEST_F(ChartWidget, OverlayIsDrawnAfterTheSeries)
{
    const double cursorTime = kChartStart + 60.5 * kChartMinute;
    QColor underCursorWhenCalled;
    int calls = 0;
    // ToImage paints into a QImage, so the callback can read the pixel under the cursor line
    // before drawing over it; blue there shows the series were painted first.
    chart.SetOverlay([&](QPainter& p, const TChartView& view) {
        ++calls;
        const QPoint onLine = view.map.Map(cursorTime, 5).toPoint();
        if (auto* image = dynamic_cast<QImage*>(p.device()))
            underCursorWhenCalled = image->pixelColor(onLine);
        const int x = static_cast<int>(view.map.TimeToPixel(cursorTime));
        p.setPen(Qt::red);
        // The line runs from the top of the widget's bounds, outside the plot.
        p.drawLine(x, 0, x, static_cast<int>(view.layout.bounds.height()));
    });
    const QImage image = chart.ToImage();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(underCursorWhenCalled, QColor(Qt::blue)) << "the series is already drawn when the overlay runs";
    const TChartMapper map = chart.Mapper();
    EXPECT_EQ(image.pixelColor(map.Map(cursorTime, 5).toPoint()), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(static_cast<int>(map.TimeToPixel(cursorTime)), 1), QColor(Qt::red))
        << "the overlay may draw outside the plot";
}

TEST_F(ChartWidget, TitleIsShownOnDemand)
{
    chart.SetTitle(QStringLiteral("-1- - Хладилен фургон"));
    // Setting the title text alone leaves the layout unchanged; only SetTitleVisible gives the
    // title a rectangle.
    const double plotTop = chart.Layout().plot.top();
    EXPECT_TRUE(chart.Layout().title.isEmpty());
    chart.SetTitleVisible(true);
    const TChartLayout l = chart.Layout();
    ASSERT_FALSE(l.title.isEmpty());
    EXPECT_GT(l.plot.top(), plotTop) << "the plot makes room";
    const QImage image = chart.ToImage();
    int dark = 0;
    // Dark pixels, gray below 100, across the title band show that text was painted there.
    for (int y = static_cast<int>(l.title.top()); y < l.title.bottom(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20) << "the title is drawn";
}

TEST_F(ChartWidget, ZoomNarrowedByPixelsAndBoundsFromAnotherChart)
{
    const TChartMapper before = chart.Mapper();
    // 60 pixels come off the left and right of the time axis only: the new edges are the old times
    // 60 pixels in, and the value axis is unchanged.
    chart.ZoomNarrowed(60, 0);
    const TChartMapper after = chart.Mapper();
    EXPECT_NEAR(after.PixelToTime(after.Plot().left()), before.PixelToTime(before.Plot().left() + 60), 1e-9);
    EXPECT_NEAR(after.PixelToTime(after.Plot().right()), before.PixelToTime(before.Plot().right() - 60), 1e-9);
    EXPECT_EQ(after.Y(), before.Y());

    // A second chart follows the first's time axis; setting it is no scroll.
    TChart other;
    // The second chart is never shown; it only needs the same size.
    other.resize(chart.size());
    other.Model().AddSeries(QStringLiteral("s"), QString(), TChartSeriesKind::Line, Qt::red);
    other.Series(0).AddXY(kChartStart - 1, 0);
    other.Series(0).AddXY(kChartStart + 1, 0);
    QSignalSpy scrolled(&other, &TChart::scrolled);
    const TChartRange x = chart.Model().ViewX();
    // Bounds are given as min and max: a reversed pair is refused, and neither call emits
    // scrolled.
    ASSERT_TRUE(other.SetBottomAxisBounds(x.min, x.max));
    EXPECT_EQ(other.Model().ViewX(), x);
    EXPECT_FALSE(other.SetBottomAxisBounds(x.max, x.min));
    EXPECT_EQ(scrolled.count(), 0);

    // UndoZoom returns the time axis to its range before the narrowing.
    chart.UndoZoom();
    EXPECT_EQ(chart.Mapper().X(), before.X());
}

TEST_F(ChartWidget, RendersIntoImagesOfAnySize)
{
    const QImage small = chart.ToImage();
    const QImage large = chart.ToImage(QSize(1200, 480));
    EXPECT_EQ(small.size(), chart.size());
    EXPECT_EQ(large.size(), QSize(1200, 480));
    // The same point lands proportionally further right on the larger picture.
    TChartModel& m = chart.Model();
    QFontMetricsF fm(chart.font());
    // LayoutChart lays the model out for the larger size with the widget's font, giving the plot
    // rectangle ToImage drew into; the stair's point mapped through it must land on a blue pixel.
    const TChartLayout big = LayoutChart(m, QSizeF(1200, 480), fm);
    const QPoint onLine = m.Mapper(big.plot).Map(kChartStart + 60.5 * kChartMinute, 5).toPoint();
    EXPECT_EQ(large.pixelColor(onLine), QColor(Qt::blue));
}

}  // namespace
