#pragma once
// The data and geometry of our charts, without a widget: series over a
// date-time bottom axis and a value left axis, the mapping between times,
// values and pixels, zoom, pan and the min/max decimation that keeps drawing
// cost proportional to the plot width. Times are TDateTime (days).

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

enum class TChartSeriesKind {
    Line,   // straight segments between points
    Stair,  // each value holds until the next point's time, then steps
    Gantt,  // bars from a start to an end time at a row height
};

// One bar of a Gantt series: [start, end] in time, centred on `y` of the left axis.
struct TChartGanttBar {
    double start = 0;
    double end = 0;
    double y = 0;
    QString label;
    QColor color;  // invalid: the series' colour
};

// One series. Points are expected in time order (the trip report adds them so);
// out-of-order points are still drawn, only without the visible-range search.
struct TChartSeries {
    QString name;   // the programmatic name (settings keys use it)
    QString title;  // what the legend shows
    TChartSeriesKind kind = TChartSeriesKind::Line;
    QColor color = Qt::red;
    bool active = true;
    bool showPoints = false;  // a small mark at every point
    bool showLabels = false;  // the point's label beside its mark
    int lineWidth = 1;
    std::vector<double> xs;
    std::vector<double> ys;
    QStringList labels;  // empty, or one per point
    std::vector<TChartGanttBar> bars;  // Gantt only

    void AddXY(double x, double y, const QString& label = QString());
    // AddXY of each pair in turn, without labels; `xsToAdd` and `ysToAdd`
    // are as long as each other.
    void AddXYs(std::span<const double> xsToAdd, std::span<const double> ysToAdd);
    void AddBar(double start, double end, double y, const QString& label = QString());
    int Count() const;  // points, or bars of a Gantt series
    void Clear();
    bool IsSorted() const;
};

// A closed range of axis values; Span() never returns 0 for a usable range.
struct TChartRange {
    double min = 0;
    double max = 1;
    double Span() const { return max - min; }
    bool operator==(const TChartRange&) const = default;
};

// An axis as the owner sets it up: automatic bounds follow the data, fixed
// bounds stay. Zoom and pan never change this; they move the view.
struct TChartAxis {
    bool automatic = true;
    TChartRange fixed;
    bool visible = true;
    // The value axis: its labels take at least as much room left of the plot
    // as this text, so charts stacked one above the other keep their plots
    // at one x whatever their values.
    QString labelsSample;
    // Hidden, the axis still keeps the room its labels take beside the plot
    // (not below it), so a chart without its time axis lines up with those
    // that show theirs.
    bool keepsRoom = false;
};

// Which axes a right-drag pan moves.
enum class TChartPanMode { Horizontal, Vertical, Both };

// Time/value <-> pixel mapping over one plot rectangle. Pixels grow to the
// right and downwards; values grow upwards.
class TChartMapper {
public:
    TChartMapper() = default;
    TChartMapper(const QRectF& plot, TChartRange x, TChartRange y);

    double TimeToPixel(double t) const;
    double PixelToTime(double px) const;
    double ValueToPixel(double v) const;
    double PixelToValue(double py) const;
    QPointF Map(double t, double v) const { return {TimeToPixel(t), ValueToPixel(v)}; }

    const QRectF& Plot() const { return plot_; }
    const TChartRange& X() const { return x_; }
    const TChartRange& Y() const { return y_; }

private:
    QRectF plot_;
    TChartRange x_, y_;
};

// The chart's content and view state.
class TChartModel {
public:
    std::vector<TChartSeries> series;
    TChartAxis bottomAxis;
    TChartAxis leftAxis;
    QString title;
    bool titleVisible = false;
    bool legendVisible = true;
    TChartPanMode panMode = TChartPanMode::Both;

    // Adds a series and returns its index.
    int AddSeries(const QString& name, const QString& title, TChartSeriesKind kind, const QColor& color);
    int SeriesIndex(const QString& name) const;  // -1 when there is none
    void ClearSeries();                            // every series emptied, none removed

    // The axis bounds without zoom: the fixed ones, or the data's extent over
    // the active series (a single value gets ±1 around it, no data [0, 1]).
    TChartRange HomeX() const;
    TChartRange HomeY() const;
    // What is shown now: the zoomed or panned view, else the home bounds.
    TChartRange ViewX() const;
    TChartRange ViewY() const;
    bool Zoomed() const { return zoomedX_ || zoomedY_; }

    // Sets the shown range of one axis, as zoom does (synchronising several
    // charts). A range whose max is not above its min, or is not finite, is refused.
    bool SetViewX(TChartRange r);
    bool SetViewY(TChartRange r);

    // Zoom about the centre of the view: 110 shows 100/110 of the range, 90 shows more.
    void ZoomPercent(double percent);
    // Zoom to the part of the plot under `pixels` (both axes); refused when empty.
    bool ZoomRect(const TChartMapper& map, const QRectF& pixels);
    // Zoom to the plot rectangle narrowed by dx pixels on the left and the right
    // and dy on the top and the bottom; negative values widen it (zoom out).
    bool ZoomNarrowed(const TChartMapper& map, int dx, int dy);
    // Back to the home bounds.
    void UndoZoom();
    // Moves the view by a drag of (dx, dy) pixels: dragging right shows earlier times.
    void Pan(const TChartMapper& map, double dx, double dy);

    TChartMapper Mapper(const QRectF& plot) const { return TChartMapper(plot, ViewX(), ViewY()); }

    // The first point of a series whose time is not before t; -1 when there is
    // none (t right of the last point) or the series has no such index.
    int FirstPointAtOrAfter(int seriesIndex, double t) const;

private:
    TChartRange DataX() const;
    TChartRange DataY() const;

    bool zoomedX_ = false, zoomedY_ = false;
    TChartRange viewX_, viewY_;
};

// Decimation of a line or stair series for drawing: points that fall on the
// same pixel column are reduced to the column's first, lowest, highest and last
// points (in the order they occur), so the outline is the same as drawing
// every point. Only the visible time range (plus one point either side) is
// read when the series is in time order. Output is in pixels.
std::vector<QPointF> DecimateForDrawing(const TChartSeries& s, const TChartMapper& map);

// Axis ticks: values in order, inside the range.
struct TChartTicks {
    std::vector<double> values;
    double step = 0;
};
// Value ticks at 1, 2 or 5 × 10^n, at least minPixels apart for the given pixel length.
TChartTicks ValueTicks(TChartRange r, double pixels, double minPixels);
// Time ticks at whole seconds, minutes, hours or days, at least minPixels apart.
TChartTicks TimeTicks(TChartRange r, double pixels, double minPixels);
// The label of a time tick: "hh:nn:ss" below a minute's step, "hh:nn" below a
// day's, else (and at midnight) "dd.mm".
QString TimeTickText(double t, double step);
// The label of a value tick with as many decimals as the step needs.
QString ValueTickText(double v, double step);
