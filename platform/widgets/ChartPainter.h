#pragma once
// Drawing a chart model with any QPainter: on screen, into an image, onto a
// printer page, into an SVG or a Windows metafile. The chart is laid out in a
// rectangle of the given size with its top-left corner at the painter's origin.

#include "platform/widgets/ChartModel.h"

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <vector>

class QPainter;
class QFontMetricsF;

// Where the parts of a chart go.
struct TChartLayout {
    QRectF bounds;  // the whole chart, from (0, 0)
    QRectF title;   // empty when no title is shown
    QRectF plot;
    QRectF legend;  // empty when no legend is shown
    std::vector<std::pair<int, QRectF>> legendItems;  // series index and its line in the legend
    TChartTicks xTicks, yTicks;
};

// What an overlay drawn after the series knows: the model, the mapping of the
// plot as drawn, and the layout. Coordinates are the chart's own, (0, 0) at its top-left.
struct TChartView {
    const TChartModel& model;
    TChartMapper map;
    const TChartLayout& layout;
};

// Called after the series and the legend are drawn, with the painter unclipped
// and in its state before the chart (the chart's cursor and value labels).
using TChartOverlay = std::function<void(QPainter&, const TChartView&)>;

TChartLayout LayoutChart(const TChartModel& model, const QSizeF& size, const QFontMetricsF& fm);

// Draws the chart with the painter's font; returns the layout it used.
TChartLayout PaintChart(QPainter& painter, const TChartModel& model, const QSizeF& size,
                        const TChartOverlay& overlay = {});
