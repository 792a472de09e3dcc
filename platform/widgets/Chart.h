#pragma once
// The chart widget of the reports: a chart model drawn with QPainter, with a
// legend whose lines switch series on and off, right-drag scrolling, zoom, a
// hook for overlays drawn after the series, and rendering into any paint device.

#include "platform/widgets/ChartModel.h"
#include "platform/widgets/ChartPainter.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

class QPaintDevice;

class TChart : public QWidget {
    Q_OBJECT

public:
    explicit TChart(QWidget* parent = nullptr);

    // The content. After changing it directly, call update() (or Changed()).
    TChartModel& Model() { return model_; }
    const TChartModel& Model() const { return model_; }
    TChartSeries& Series(int index) { return model_.series.at(static_cast<size_t>(index)); }
    void Changed() { update(); }

    void SetTitle(const QString& title);
    void SetTitleVisible(bool visible);
    void SetSeriesActive(int index, bool active);  // emits seriesVisibilityChanged when it changes

    void SetOverlay(TChartOverlay overlay);

    // The layout and the mapping at the widget's current size.
    TChartLayout Layout() const;
    TChartMapper Mapper() const;
    double TimeToPixel(double t) const { return Mapper().TimeToPixel(t); }
    double PixelToTime(double px) const { return Mapper().PixelToTime(px); }

    void ZoomPercent(double percent);
    // Zooms to the plot narrowed by dx pixels left and right and dy top and bottom.
    void ZoomNarrowed(int dx, int dy);
    void UndoZoom();
    // Sets the shown time range from outside (another chart's), without "scrolled".
    bool SetBottomAxisBounds(double min, double max);

    // Draws the chart at the widget's size (or `size`) into a device or a painter's rectangle.
    void Render(QPainter& painter, const QRectF& target) const;
    void RenderTo(QPaintDevice& device) const;
    QImage ToImage(QSize size = QSize()) const;

signals:
    // The user dragged the view with the right button (once per mouse move).
    void scrolled();
    // A left click on the chart outside the legend, in widget coordinates.
    void clicked(QPointF position);
    void seriesVisibilityChanged(int index, bool active);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TChartModel model_;
    TChartOverlay overlay_;
    bool panning_ = false;
    QPointF panFrom_;
    bool leftDown_ = false;
    QPointF leftFrom_;
};
