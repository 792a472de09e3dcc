/*
 * Lays out and paints a TChartModel with a QPainter. LayoutChart divides the given size into
 * title, legend, left-axis and plot rectangles, and computes ticks from the model's current view.
 * PaintChart calls LayoutChart with font metrics for the painter's device and builds a mapper over
 * the plot. It then draws, in order: background, grid, ticks and labels, frame, the active series
 * clipped to the plot, the legend and the title. Finally it hands the painter, model, mapper and
 * layout to an optional overlay and returns the layout.
 */
#include "platform/widgets/ChartPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 4;        // around the whole chart
constexpr double kTickLength = 4;    // axis ticks outside the plot
constexpr double kLabelGap = 2;      // between a tick and its label
constexpr double kMinTickGapX = 70;  // time labels at least this far apart
constexpr double kMinTickGapY = 24;  // value labels at least this far apart
constexpr double kSwatch = 14;       // the legend's colour line
constexpr double kLegendPadding = 4;
constexpr double kPointMark = 3;     // half the side of a point's mark
// This is smaller than the model's half row of 0.5, so bars on rows one unit apart leave a
// 0.4-unit gap between them.
constexpr double kGanttBarHalf = 0.3;  // half a Gantt bar's height, in left-axis units
const QColor kGridColor(225, 225, 225);
const QColor kFrameColor(128, 128, 128);
const QColor kInactiveText(160, 160, 160);

QFont TitleFont(const QFont& font)
{
    QFont f = font;
    f.setBold(true);
    return f;
}

void DrawSeries(QPainter& p, const TChartSeries& s, const TChartMapper& map, const QFontMetricsF& fm)
{
    // A cosmetic pen keeps the line width in device pixels under any painter transform.
    QPen pen(s.color, s.lineWidth);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (s.kind == TChartSeriesKind::Gantt) {
        for (const TChartGanttBar& b : s.bars) {
            const QColor c = b.color.isValid() ? b.color : s.color;
            QRectF r(QPointF(map.TimeToPixel(b.start), map.ValueToPixel(b.y + kGanttBarHalf)),
                     QPointF(map.TimeToPixel(b.end), map.ValueToPixel(b.y - kGanttBarHalf)));
            // Bars are cut to the plot plus 2 pixels, so their edges fall outside the clip and a
            // bar on a deeply zoomed axis does not pass far-off coordinates to the painter. A bar
            // wholly outside the plot is skipped.
            r = r.normalized().intersected(map.Plot().adjusted(-2, -2, 2, 2));
            if (r.isEmpty())
                continue;
            p.setPen(QPen(c.darker(150), 1));
            p.setBrush(c);
            p.drawRect(r);
            // A label is drawn only when it fits inside the bar with 4 pixels to spare.
            if (!b.label.isEmpty() && fm.horizontalAdvance(b.label) + 4 < r.width()) {
                p.setPen(Qt::black);
                p.drawText(r, Qt::AlignCenter, b.label);
            }
        }
        return;
    }
    // The line is decimated in pixels, so drawing cost follows the plot width rather than the
    // point count. A single vertex draws nothing.
    const std::vector<QPointF> line = DecimateForDrawing(s, map);
    if (line.size() >= 2)
        p.drawPolyline(line.data(), static_cast<int>(line.size()));
    if (!s.showPoints && !s.showLabels)
        return;
    // Marks and labels only where few points are in view; a crowded series shows its line.
    const QRectF visible = map.Plot().adjusted(-kPointMark, -kPointMark, kPointMark, kPointMark);
    int shown = 0;
    // The scan ends after width + 1 visible points, which bounds the work. Every point up to that
    // limit is mapped directly, without decimation.
    for (size_t i = 0; i < s.xs.size() && shown <= map.Plot().width(); ++i) {
        const QPointF pt = map.Map(s.xs[i], s.ys[i]);
        if (!visible.contains(pt))
            continue;
        ++shown;
        if (s.showPoints) {
            p.setPen(QPen(s.color.darker(150), 1));
            p.setBrush(s.color);
            p.drawRect(QRectF(pt.x() - kPointMark, pt.y() - kPointMark, 2 * kPointMark, 2 * kPointMark));
        }
        // labels may be empty, and then the point has no label.
        const QString label = i < static_cast<size_t>(s.labels.size()) ? s.labels[static_cast<qsizetype>(i)] : QString();
        if (s.showLabels && !label.isEmpty()) {
            const double w = fm.horizontalAdvance(label) + 6;
            const double h = fm.height() + 2;
            // The box sits above the mark, or below it when it would cross the plot's top.
            QRectF box(pt.x() - w / 2, pt.y() - kPointMark - 4 - h, w, h);
            if (box.top() < map.Plot().top())
                box.moveTop(pt.y() + kPointMark + 4);
            // A mark at the edge of the plot keeps its whole label inside it.
            box.moveLeft(std::max(map.Plot().left() + 1, std::min(box.left(), map.Plot().right() - w - 1)));
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(QColor(255, 255, 225));
            p.drawRect(box);
            p.drawText(box, Qt::AlignCenter, label);
        }
    }
}

}  // namespace

// Space is taken from the edges inward: margin, title, bottom-axis height, half a label above the
// plot, left axis width and legend. The y ticks are computed from the plot height before the left
// width is known, because that width depends on their label text. The x ticks need the final plot
// width, so they come last.
TChartLayout LayoutChart(const TChartModel& model, const QSizeF& size, const QFontMetricsF& fm)
{
    TChartLayout l;
    l.bounds = QRectF(QPointF(0, 0), size);
    const QRectF inner = l.bounds.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    double top = inner.top();
    if (model.titleVisible && !model.title.isEmpty()) {
        const double h = std::ceil(fm.height() * 1.3) + 4;
        l.title = QRectF(inner.left(), top, inner.width(), h);
        top += h;
    }
    const double bottomAxisHeight = model.bottomAxis.visible ? kTickLength + kLabelGap + fm.height() : 0;
    double bottom = inner.bottom() - bottomAxisHeight;
    // Half a label's height above the plot so the top value label is not cut.
    if (model.leftAxis.visible)
        top += fm.height() / 2;
    // At least one pixel, so ValueTicks receives a positive length.
    const double plotHeight = std::max(1.0, bottom - top);
    const TChartRange y = model.ViewY();
    if (model.leftAxis.visible)
        l.yTicks = ValueTicks(y, plotHeight, kMinTickGapY);
    double leftAxisWidth = 0;
    // A hidden axis that keeps its room has no ticks, so its width comes from labelsSample alone,
    // or is just the tick length and gap.
    if (model.leftAxis.visible || model.leftAxis.keepsRoom) {
        double widest = model.leftAxis.labelsSample.isEmpty() ? 0 : fm.horizontalAdvance(model.leftAxis.labelsSample);
        for (double v : l.yTicks.values)
            widest = std::max(widest, fm.horizontalAdvance(ValueTickText(v, l.yTicks.step)));
        leftAxisWidth = std::ceil(widest) + kTickLength + kLabelGap;
    }
    // The legend lists every series that has a title, active or not, one row each. legendItems
    // records each row's series index.
    double right = inner.right();
    if (model.legendVisible) {
        double widest = 0;
        int items = 0;
        for (const TChartSeries& s : model.series)
            if (!s.title.isEmpty()) {
                widest = std::max(widest, fm.horizontalAdvance(s.title));
                ++items;
            }
        if (items > 0) {
            const double w = std::ceil(kSwatch + 3 * kLegendPadding + widest);
            const double rowH = std::ceil(fm.height()) + 2;
            l.legend = QRectF(inner.right() - w, top, w, rowH * items + 2 * kLegendPadding);
            right = l.legend.left() - kLegendPadding;
            double rowTop = top + kLegendPadding;
            for (size_t i = 0; i < model.series.size(); ++i)
                if (!model.series[i].title.isEmpty()) {
                    l.legendItems.push_back({static_cast<int>(i), QRectF(l.legend.left(), rowTop, w, rowH)});
                    rowTop += rowH;
                }
        }
    }
    // Half a time label's width right of the plot so the last one is not cut.
    if ((model.bottomAxis.visible || model.bottomAxis.keepsRoom) && l.legend.isEmpty())
        right -= fm.horizontalAdvance(QStringLiteral("00:00")) / 2;
    const double left = inner.left() + leftAxisWidth;
    // The max calls keep the plot at least one pixel wide and high on a tiny chart, so the mapper
    // never divides by zero.
    l.plot = QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
    if (model.bottomAxis.visible)
        l.xTicks = TimeTicks(model.ViewX(), l.plot.width(), kMinTickGapX);
    return l;
}

TChartLayout PaintChart(QPainter& painter, const TChartModel& model, const QSizeF& size, const TChartOverlay& overlay)
{
    const QFont font = painter.font();
    // Metrics come from the painter's device, so measured text matches the text that is drawn.
    const QFontMetricsF fm(font, painter.device());
    const TChartLayout l = LayoutChart(model, size, fm);
    const TChartMapper map = model.Mapper(l.plot);

    // The outer save and restore return pen, brush, font and clip to their original state before
    // the overlay runs in its own save.
    painter.save();
    painter.fillRect(l.bounds, Qt::white);

    // Grid and axes.
    painter.setPen(QPen(kGridColor, 0));
    for (double v : l.yTicks.values) {
        // Rounding and then adding 0.5 puts a one-pixel line on a pixel centre, so it is drawn
        // sharp instead of spread over two rows.
        const double y = std::round(map.ValueToPixel(v)) + 0.5;
        painter.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
    }
    for (double t : l.xTicks.values) {
        const double x = std::round(map.TimeToPixel(t)) + 0.5;
        painter.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
    }
    painter.setPen(QPen(Qt::black, 0));
    for (double v : l.yTicks.values) {
        const double y = std::round(map.ValueToPixel(v)) + 0.5;
        painter.drawLine(QPointF(l.plot.left() - kTickLength, y), QPointF(l.plot.left(), y));
        const QString text = ValueTickText(v, l.yTicks.step);
        // Each label is right-aligned in a box that ends a gap left of its tick, and is vertically
        // centred on the tick.
        const QRectF box(l.bounds.left(), y - fm.height() / 2, l.plot.left() - kTickLength - kLabelGap, fm.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
    }
    for (double t : l.xTicks.values) {
        const double x = std::round(map.TimeToPixel(t)) + 0.5;
        painter.drawLine(QPointF(x, l.plot.bottom()), QPointF(x, l.plot.bottom() + kTickLength));
        const QString text = TimeTickText(t, l.xTicks.step);
        const double w = fm.horizontalAdvance(text) + 2;
        painter.drawText(QRectF(x - w / 2, l.plot.bottom() + kTickLength + kLabelGap, w, fm.height()),
                         Qt::AlignCenter, text);
    }
    painter.setPen(QPen(kFrameColor, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(l.plot);

    // Series, inside the plot.
    painter.save();
    // The nested save limits the clip to the series, so the legend and title drawn afterwards are
    // not cut by it.
    painter.setClipRect(l.plot);
    for (const TChartSeries& s : model.series)
        if (s.active)
            DrawSeries(painter, s, map, fm);
    painter.restore();

    // Legend: a line in the series' colour and its title, greyed while hidden.
    if (!l.legend.isEmpty()) {
        painter.setPen(QPen(kFrameColor, 0));
        painter.setBrush(Qt::white);
        painter.drawRect(l.legend);
        for (const auto& [index, row] : l.legendItems) {
            const TChartSeries& s = model.series[index];
            const double midY = row.center().y();
            const double x0 = row.left() + kLegendPadding;
            // An inactive series still has its row, drawn in grey both for the swatch and for the
            // text.
            painter.setPen(QPen(s.active ? s.color : kInactiveText, 3));
            painter.drawLine(QPointF(x0, midY), QPointF(x0 + kSwatch, midY));
            painter.setPen(s.active ? Qt::black : kInactiveText);
            painter.drawText(QRectF(x0 + kSwatch + kLegendPadding, row.top(), row.width(), row.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, s.title);
        }
    }

    if (!l.title.isEmpty()) {
        // Only the title is bold; the caller's font is put back straight after.
        painter.setFont(TitleFont(font));
        painter.setPen(Qt::black);
        painter.drawText(l.title, Qt::AlignCenter, model.title);
        painter.setFont(font);
    }
    painter.restore();

    if (overlay) {
        painter.save();
        overlay(painter, TChartView{model, map, l});
        painter.restore();
    }
    return l;
}
