/*
 * Holds chart series and view state and turns them into pixels and axis ticks. Series collect
 * points or Gantt bars, and TChartModel derives each axis's home range either from the active
 * series' extent or from fixed axis bounds. Zoom and pan replace the home range with a stored view
 * per axis until UndoZoom clears the zoomed flags. A TChartMapper built from the current view over
 * a plot rectangle converts times and values to pixels, and DecimateForDrawing repeats that
 * arithmetic to reduce a series to at most four vertices per pixel column. ValueTicks and
 * TimeTicks choose round steps for an axis, and the two TickText functions format them.
 */
#include "platform/widgets/ChartModel.h"

#include "platform/DelphiFormat.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A single time with no extent is shown an hour either side; a single value ±1.
constexpr double kLoneTimeMargin = 1.0 / 24.0;
// A series whose values are all 5 therefore gets the range [4, 6].
constexpr double kLoneValueMargin = 1.0;
// Half the height of a Gantt bar's row, in left-axis units.
constexpr double kGanttHalfRow = 0.5;
// Pixels are kept within this distance of the plot, far beyond any device, so
// a deep zoom never hands the painter coordinates it cannot rasterise.
constexpr double kPixelLimit = 1.0e6;
// No axis gets more ticks than this, whatever it is asked.
constexpr int kMaxTicks = 1000;

// Rejects NaN and infinite bounds and any empty or inverted range, so an accepted range has a
// positive Span() and a mapper built on it never divides by zero.
bool Usable(TChartRange r)
{
    return std::isfinite(r.min) && std::isfinite(r.max) && r.max > r.min;
}

// lo > hi, which includes the untouched (+inf, -inf) start when no active series has data, fails
// the test and gives [0, 1]. A NaN bound fails it too. Equal bounds are widened by the margin on
// each side.
TChartRange WithMargin(double lo, double hi, double margin)
{
    if (!(lo <= hi))
        return {0, 1};
    if (lo == hi)
        return {lo - margin, hi + margin};
    return {lo, hi};
}

// A non-finite pixel, from an infinite input, becomes 0 instead of being clamped.
double ClampPixel(double p)
{
    if (!std::isfinite(p))
        return 0;
    return std::clamp(p, -kPixelLimit, kPixelLimit);
}

}  // namespace

// Keeps labels either empty or one per point. The first non-empty label pads the earlier points
// with empty strings, and once labels exist every later point appends one, even an empty one. For
// example, three unlabelled points followed by AddXY(t, v, "A") give labels ["", "", "", "A"].
void TChartSeries::AddXY(double x, double y, const QString& label)
{
    if (!label.isEmpty() && labels.size() < static_cast<qsizetype>(xs.size()))
        while (labels.size() < static_cast<qsizetype>(xs.size()))
            labels.append(QString());
    xs.push_back(x);
    ys.push_back(y);
    if (!labels.isEmpty() || !label.isEmpty())
        labels.append(label);
}

// Surplus elements of the longer span are dropped. When labels exist, each added point gets an
// empty label so there is still one label per point.
void TChartSeries::AddXYs(std::span<const double> xsToAdd, std::span<const double> ysToAdd)
{
    const size_t n = std::min(xsToAdd.size(), ysToAdd.size());
    xs.insert(xs.end(), xsToAdd.begin(), xsToAdd.begin() + static_cast<std::ptrdiff_t>(n));
    ys.insert(ys.end(), ysToAdd.begin(), ysToAdd.begin() + static_cast<std::ptrdiff_t>(n));
    if (!labels.isEmpty())
        for (size_t i = 0; i < n; ++i)
            labels.append(QString());
}

// Start and end are put in order, so every bar has start <= end. DataX reads the extent from start
// and end, and FirstPointAtOrAfter compares against start.
void TChartSeries::AddBar(double start, double end, double y, const QString& label)
{
    bars.push_back({std::min(start, end), std::max(start, end), y, label, QColor()});
}

int TChartSeries::Count() const
{
    return static_cast<int>(kind == TChartSeriesKind::Gantt ? bars.size() : xs.size());
}

void TChartSeries::Clear()
{
    xs.clear();
    ys.clear();
    labels.clear();
    bars.clear();
}

// Non-decreasing order, so repeated times still count as sorted. This is a linear scan on every
// call, so each FirstPointAtOrAfter and DecimateForDrawing call reads the whole time vector once.
bool TChartSeries::IsSorted() const
{
    return std::is_sorted(xs.begin(), xs.end());
}

TChartMapper::TChartMapper(const QRectF& plot, TChartRange x, TChartRange y) : plot_(plot), x_(x), y_(y) {}

// Linear mapping: x_.min lands on the plot's left edge and x_.max on its right. With plot left 10,
// width 100 and range [0, 2], t = 0.5 gives 10 + 0.5 * 100 / 2 = 35.
double TChartMapper::TimeToPixel(double t) const
{
    return plot_.left() + (t - x_.min) * plot_.width() / x_.Span();
}

double TChartMapper::PixelToTime(double px) const
{
    return x_.min + (px - plot_.left()) * x_.Span() / plot_.width();
}

double TChartMapper::ValueToPixel(double v) const
{
    // Inverted: y_.min lands on plot_.bottom() and y_.max on the top, so larger values appear
    // higher on screen. PixelToValue is the exact inverse.
    return plot_.bottom() - (v - y_.min) * plot_.height() / y_.Span();
}

double TChartMapper::PixelToValue(double py) const
{
    return y_.min + (plot_.bottom() - py) * y_.Span() / plot_.height();
}

// Names are not checked for duplicates; SeriesIndex returns the first match.
int TChartModel::AddSeries(const QString& name, const QString& title, TChartSeriesKind kind, const QColor& color)
{
    TChartSeries s;
    s.name = name;
    s.title = title;
    s.kind = kind;
    s.color = color;
    series.push_back(std::move(s));
    return static_cast<int>(series.size()) - 1;
}

int TChartModel::SeriesIndex(const QString& name) const
{
    for (size_t i = 0; i < series.size(); ++i)
        if (series[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void TChartModel::ClearSeries()
{
    for (TChartSeries& s : series)
        s.Clear();
}

// Starts from the empty range (+inf, -inf) so the first value sets both ends. Inactive series are
// ignored. A Gantt series contributes its bar extents; any other series contributes its minimum
// and maximum time.
TChartRange TChartModel::DataX() const
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const TChartSeries& s : series) {
        if (!s.active)
            continue;
        if (s.kind == TChartSeriesKind::Gantt) {
            for (const TChartGanttBar& b : s.bars) {
                lo = std::min(lo, b.start);
                hi = std::max(hi, b.end);
            }
        } else if (!s.xs.empty()) {
            const auto [mn, mx] = std::minmax_element(s.xs.begin(), s.xs.end());
            lo = std::min(lo, *mn);
            hi = std::max(hi, *mx);
        }
    }
    return WithMargin(lo, hi, kLoneTimeMargin);
}

// Non-finite values are skipped, so NaN gaps do not affect the range. Each Gantt bar reserves half
// a row above and below its y, so a single bar at row 2 gives [1.5, 2.5].
TChartRange TChartModel::DataY() const
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const TChartSeries& s : series) {
        if (!s.active)
            continue;
        if (s.kind == TChartSeriesKind::Gantt) {
            for (const TChartGanttBar& b : s.bars) {
                lo = std::min(lo, b.y - kGanttHalfRow);
                hi = std::max(hi, b.y + kGanttHalfRow);
            }
        } else {
            for (double y : s.ys)
                if (std::isfinite(y)) {
                    lo = std::min(lo, y);
                    hi = std::max(hi, y);
                }
        }
    }
    return WithMargin(lo, hi, kLoneValueMargin);
}

// Fixed bounds are used only when the axis is not automatic and the bounds are usable; otherwise
// the data extent is used.
TChartRange TChartModel::HomeX() const
{
    return bottomAxis.automatic || !Usable(bottomAxis.fixed) ? DataX() : bottomAxis.fixed;
}

TChartRange TChartModel::HomeY() const
{
    return leftAxis.automatic || !Usable(leftAxis.fixed) ? DataY() : leftAxis.fixed;
}

// The axes are independent: zooming only X leaves Y following the data.
TChartRange TChartModel::ViewX() const
{
    return zoomedX_ ? viewX_ : HomeX();
}

TChartRange TChartModel::ViewY() const
{
    return zoomedY_ ? viewY_ : HomeY();
}

// A refused range leaves both the previous view and the zoom flag unchanged.
bool TChartModel::SetViewX(TChartRange r)
{
    if (!Usable(r))
        return false;
    viewX_ = r;
    zoomedX_ = true;
    return true;
}

bool TChartModel::SetViewY(TChartRange r)
{
    if (!Usable(r))
        return false;
    viewY_ = r;
    zoomedY_ = true;
    return true;
}

// Each axis keeps its centre while its half span is scaled by 100/percent, so a view of [0, 10] at
// 200 becomes [2.5, 7.5]. A zero, negative, NaN or infinite percent does nothing. Both axes become
// zoomed, including one that was following the data.
void TChartModel::ZoomPercent(double percent)
{
    if (!(percent > 0) || !std::isfinite(percent))
        return;
    const auto scaled = [percent](TChartRange r) {
        const double centre = (r.min + r.max) / 2;
        const double half = r.Span() / 2 * 100.0 / percent;
        return TChartRange{centre - half, centre + half};
    };
    SetViewX(scaled(ViewX()));
    SetViewY(scaled(ViewY()));
}

// Normalising first lets a drag in any direction work. The rectangle's bottom edge gives the lower
// value because pixel y grows downwards.
bool TChartModel::ZoomRect(const TChartMapper& map, const QRectF& pixels)
{
    const QRectF r = pixels.normalized();
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    const TChartRange x{map.PixelToTime(r.left()), map.PixelToTime(r.right())};
    const TChartRange y{map.PixelToValue(r.bottom()), map.PixelToValue(r.top())};
    if (!Usable(x) || !Usable(y))
        return false;
    SetViewX(x);
    SetViewY(y);
    return true;
}

// On a plot 100 pixels wide showing [0, 10], dx = 10 gives [1, 9] and dx = -10 gives [-1, 11].
// When dx reaches half the width, the range becomes empty or inverted and is rejected, and then
// neither axis changes. The method returns false when both dx and dy are zero.
bool TChartModel::ZoomNarrowed(const TChartMapper& map, int dx, int dy)
{
    const QRectF plot = map.Plot();
    const TChartRange x{map.PixelToTime(plot.left() + dx), map.PixelToTime(plot.right() - dx)};
    const TChartRange y{map.PixelToValue(plot.bottom() - dy), map.PixelToValue(plot.top() + dy)};
    // An axis not narrowed keeps its view exactly (and keeps following the data).
    if ((dx != 0 && !Usable(x)) || (dy != 0 && !Usable(y)))
        return false;
    if (dx != 0)
        SetViewX(x);
    if (dy != 0)
        SetViewY(y);
    return dx != 0 || dy != 0;
}

// Only the flags are cleared. viewX_ and viewY_ are not read again until SetViewX or SetViewY
// overwrites them.
void TChartModel::UndoZoom()
{
    zoomedX_ = zoomedY_ = false;
}

// A pixel drag becomes axis units through span divided by plot size. The x shift is negated so
// that dragging right reveals earlier times: a view of [0, 10] over 100 pixels with dx = 20
// becomes [-2, 8]. Panning marks the axis zoomed, so it stops following the data.
void TChartModel::Pan(const TChartMapper& map, double dx, double dy)
{
    const QRectF plot = map.Plot();
    if (panMode != TChartPanMode::Vertical && dx != 0 && plot.width() > 0) {
        const TChartRange x = ViewX();
        const double shift = -dx * x.Span() / plot.width();
        SetViewX({x.min + shift, x.max + shift});
    }
    if (panMode != TChartPanMode::Horizontal && dy != 0 && plot.height() > 0) {
        const TChartRange y = ViewY();
        const double shift = dy * y.Span() / plot.height();
        SetViewY({y.min + shift, y.max + shift});
    }
}

// An out-of-range index or a NaN t gives -1. Gantt bars are scanned in their stored order for the
// first start at or after t. A sorted series uses binary search; an unsorted one returns the first
// matching point in storage order.
int TChartModel::FirstPointAtOrAfter(int seriesIndex, double t) const
{
    if (seriesIndex < 0 || seriesIndex >= static_cast<int>(series.size()) || std::isnan(t))
        return -1;
    const TChartSeries& s = series[seriesIndex];
    if (s.kind == TChartSeriesKind::Gantt) {
        for (size_t i = 0; i < s.bars.size(); ++i)
            if (s.bars[i].start >= t)
                return static_cast<int>(i);
        return -1;
    }
    if (s.IsSorted()) {
        const auto it = std::lower_bound(s.xs.begin(), s.xs.end(), t);
        return it == s.xs.end() ? -1 : static_cast<int>(it - s.xs.begin());
    }
    for (size_t i = 0; i < s.xs.size(); ++i)
        if (s.xs[i] >= t)
            return static_cast<int>(i);
    return -1;
}

namespace {

// Collects the vertices of one pixel column and writes its first, lowest,
// highest and last vertex (in the order they came) when the column changes.
// Written without branches on the values: the points of a column go up and
// down at random, and a mispredicted branch per point costs more than the rest.
class ColumnReducer {
public:
    // out_ is borrowed, so the reducer must not outlive that vector. Flush must be called after
    // the last Add, or the final column is never written.
    explicit ColumnReducer(std::vector<QPointF>& out) : out_(out) {}

    // The column is floor(x), taken by truncation and then a step down for negatives. For x =
    // -2.3, truncation gives -2, which is above x, so the column is -3.
    void Add(QPointF p)
    {
        const double x = p.x(), y = p.y();
        // floor, for the clamped pixels (within kPixelLimit), which fit a 64-bit integer.
        const auto whole = static_cast<double>(static_cast<std::int64_t>(x));
        const double column = whole > x ? whole - 1 : whole;
        // Columns are emitted in arrival order, not sorted: a point in a different column first
        // writes out the pending column.
        if (count_ > 0 && column != column_)
            Flush();
        if (count_ == 0) {
            column_ = column;
            firstX_ = lowX_ = highX_ = x;
            firstY_ = lowY_ = highY_ = y;
            lowAt_ = highAt_ = 0;
        } else {
            // Pixels grow downwards: the lowest value has the largest y.
            const bool lower = y > lowY_;
            // Ties keep the earlier point, because only a strictly larger or smaller y replaces
            // the current extreme.
            lowX_ = lower ? x : lowX_;
            lowY_ = lower ? y : lowY_;
            lowAt_ = lower ? count_ : lowAt_;
            const bool higher = y < highY_;
            highX_ = higher ? x : highX_;
            highY_ = higher ? y : highY_;
            highAt_ = higher ? count_ : highAt_;
        }
        lastX_ = x;
        lastY_ = y;
        ++count_;
    }

    // Writes up to four vertices, with the two extremes in the order they arrived. For a
    // single-point column, first, low, high and last are the same point, and Put keeps only one
    // copy.
    void Flush()
    {
        if (count_ == 0)
            return;
        Put({firstX_, firstY_});
        if (lowAt_ <= highAt_) {
            Put({lowX_, lowY_});
            Put({highX_, highY_});
        } else {
            Put({highX_, highY_});
            Put({lowX_, lowY_});
        }
        Put({lastX_, lastY_});
        count_ = 0;
    }

private:
    void Put(QPointF p)
    {
        // Only consecutive duplicates are dropped, including across column boundaries.
        if (out_.empty() || out_.back() != p)
            out_.push_back(p);
    }

    std::vector<QPointF>& out_;
    double column_ = 0;
    int count_ = 0;
    double firstX_ = 0, firstY_ = 0, lowX_ = 0, lowY_ = 0, highX_ = 0, highY_ = 0, lastX_ = 0, lastY_ = 0;
    int lowAt_ = 0, highAt_ = 0;
};

}  // namespace

// Only the first min(xs, ys) points are read. For a sorted series, the read range is widened by
// one point on each side so the line enters and leaves the plot from neighbours outside it. For
// example, with xs 0 to 9 and a view of [3.5, 6.5], points 3 to 7 are read.
std::vector<QPointF> DecimateForDrawing(const TChartSeries& s, const TChartMapper& map)
{
    std::vector<QPointF> out;
    const size_t n = std::min(s.xs.size(), s.ys.size());
    if (n == 0 || s.kind == TChartSeriesKind::Gantt)
        return out;
    size_t from = 0, to = n;
    if (s.IsSorted()) {
        const TChartRange x = map.X();
        const auto lo = std::lower_bound(s.xs.begin(), s.xs.begin() + n, x.min);
        const auto hi = std::upper_bound(s.xs.begin(), s.xs.begin() + n, x.max);
        from = static_cast<size_t>(std::max<std::ptrdiff_t>(0, (lo - s.xs.begin()) - 1));
        to = std::min(n, static_cast<size_t>(hi - s.xs.begin()) + 1);
    }
    ColumnReducer reducer(out);
    const bool stair = s.kind == TChartSeriesKind::Stair;
    double previousY = 0;
    bool havePrevious = false;
    // TimeToPixel and ValueToPixel, step for step, with the mapper's numbers
    // read once.
    const double left = map.Plot().left(), width = map.Plot().width(), xMin = map.X().min,
                 xSpan = map.X().Span();
    const double bottom = map.Plot().bottom(), height = map.Plot().height(), yMin = map.Y().min,
                 ySpan = map.Y().Span();
    const double* xs = s.xs.data();
    const double* ys = s.ys.data();
    for (size_t i = from; i < to; ++i) {
        // A point with a non-finite time or value is skipped, so the line joins its neighbours
        // directly.
        const double t = xs[i], v = ys[i];
        if (!std::isfinite(v) || !std::isfinite(t))
            continue;
        // The same arithmetic as TimeToPixel and ValueToPixel. Clamping pins points far off the
        // plot to ±kPixelLimit while keeping their side.
        const double px = ClampPixel(left + (t - xMin) * width / xSpan);
        const double py = ClampPixel(bottom - (v - yMin) * height / ySpan);
        // Levels 1 then 3 at times t1 and t2 give the vertices (t1, 1), (t2, 1), (t2, 3), in
        // pixels: a horizontal run followed by a vertical step.
        if (stair && havePrevious)
            reducer.Add({px, previousY});  // the level held until this point's time
        reducer.Add({px, py});
        previousY = py;
        havePrevious = true;
    }
    // The last column is written only here.
    reducer.Flush();
    return out;
}

// Picks the smallest of 1, 2, 5 or 10 times a power of ten that is at least the span covered by
// minPixels. For [0, 100] over 200 pixels with a 24-pixel minimum, raw is 12, magnitude 10 and
// step 20, giving ticks 0, 20, …, 100.
TChartTicks ValueTicks(TChartRange r, double pixels, double minPixels)
{
    TChartTicks t;
    if (!(r.max > r.min) || !std::isfinite(r.Span()) || !(pixels > 0) || !(minPixels > 0))
        return t;
    const double raw = r.Span() * minPixels / pixels;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 5.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    t.step = step;
    // The 1e-9 tolerances keep a bound that sits on a step, but is off by rounding, as a tick. No
    // more than kMaxTicks ticks are produced.
    const double first = std::ceil(r.min / step - 1e-9);
    for (int k = 0; k < kMaxTicks; ++k) {
        const double v = (first + k) * step;
        if (v > r.max + step * 1e-9)
            break;
        t.values.push_back(v);
    }
    return t;
}

// Works in days, like the range, and takes the first table step in seconds that is at least
// rawDays long. For one day over 700 pixels with a 70-pixel minimum, rawDays is 0.1 (8640 s), so
// the step is 10800 s, three hours.
TChartTicks TimeTicks(TChartRange r, double pixels, double minPixels)
{
    TChartTicks t;
    if (!(r.max > r.min) || !std::isfinite(r.Span()) || !(pixels > 0) || !(minPixels > 0))
        return t;
    static constexpr double kStepsSeconds[] = {
        1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200,
        86400, 2 * 86400, 7 * 86400, 14 * 86400, 28 * 86400,
    };
    const double rawDays = r.Span() * minPixels / pixels;
    double step = 0;
    for (double s : kStepsSeconds)
        if (s / kSecondsPerDay >= rawDays) {
            step = s / kSecondsPerDay;
            break;
        }
    if (step == 0)  // beyond four weeks: whole days at 1, 2 or 5 × 10^n
        step = std::max(28.0, ValueTicks(r, pixels, minPixels).step);
    t.step = step;
    const double first = std::ceil(r.min / step - 1e-9);
    for (int k = 0; k < kMaxTicks; ++k) {
        const double v = (first + k) * step;
        if (v > r.max + step * 1e-9)
            break;
        t.values.push_back(v);
    }
    return t;
}

// With a step of a day or more, the date is always shown. Below a day, the date replaces the time
// only when t is within half a millisecond of midnight on either side. Adding half a millisecond
// before floor makes a time just short of midnight count as that midnight.
QString TimeTickText(double t, double step)
{
    static const TDateNames names;
    if (step * kSecondsPerDay < 60 - 1e-6)
        return FormatDateTime(QStringLiteral("hh:nn:ss"), t, names);
    // Midnight names its day, so a report over several days shows where each begins.
    const double msOfDay = std::fabs(t - std::floor(t + 0.5 / kMSecsPerDay)) * kMSecsPerDay;
    if (step < 1 - 1e-9 && msOfDay >= 0.5)
        return FormatDateTime(QStringLiteral("hh:nn"), t, names);
    return FormatDateTime(QStringLiteral("dd.mm"), t, names);
}

// The decimals are the digits the step needs, up to 10: step 0.05 gives ceil(1.30) = 2. The 1e-9
// keeps step 0.1 at 1 decimal when log10 rounds slightly. A value that is zero except for rounding
// left by (first + k) * step is printed as 0.
QString ValueTickText(double v, double step)
{
    int decimals = 0;
    if (step > 0 && step < 1)
        decimals = std::min(10, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    if (std::fabs(v) < step * 1e-6)
        v = 0;
    return FloatToStrF(v, decimals);
}
