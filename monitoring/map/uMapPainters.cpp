#include "monitoring/map/uMapPainters.h"

#include "monitoring/map/MapColors.h"
#include "monitoring/map/MapPixels.h"
#include "monitoring/map/uMapRect.h"
#include "platform/Numbers.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// A glyph smaller than this radius in pixels draws no circle.
constexpr int kMinCircleRadius = 2;
// The hit box reaches this far from the glyph's point.
constexpr int kObjectRectReach = 10;
// Arrows and crosses are drawn only when half the scaled glyph exceeds this.
constexpr int kMinArrowHalfSize = 2;

// One-pixel anti-aliased lines without their last pixels, each from the
// first point of its pair to the second, drawn one after another.
template <std::size_t N>
void AntialiasedLines(QPainter& canvas, const std::array<std::pair<QPointF, QPointF>, N>& ends, const QColor& color)
{
    QPen pen(color);
    pen.setWidth(1);
    pen.setCapStyle(Qt::FlatCap);
    canvas.setPen(pen);
    const QPointF half(0.5, 0.5);
    std::array<QLineF, N> lines;
    for (std::size_t i = 0; i < N; ++i)
        lines[i] = QLineF(ends[i].first + half, ends[i].second + half);
    canvas.drawLines(lines.data(), int(N));
}

}  // namespace

// --- TPaintableObject -------------------------------------------------------

void TPaintableObject::setCaption(const QString& caption)
{
    caption_ = caption;
    FlblSize = QPoint();
}

void TPaintableObject::Paint(QPainter& canvas, int x, int y, const TPaintMethod& paintmethod, float scale)
{
    PaintCircleAndCaption(canvas, x, y, paintmethod, scale);
}

void TPaintableObject::PaintCircleAndCaption(QPainter& canvas, int x, int y, const TPaintMethod& paintmethod,
                                             float scale)
{
    const TPenBrushKeeper keeper(canvas);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    const int r = ClampPixel(Round(double(size) * double(scale)));
    if ((!paintmethod.main_flash || paintmethod.must_visible) && r >= kMinCircleRadius) {
        // The ellipse covers x - r .. x + r - 1 like the canvas's ellipse: the
        // outline's right and bottom edges stay inside the box.
        canvas.setPen(QPen(TColorToQColor(fgColor), 1));
        canvas.setBrush(TColorToQColor(bgColor));
        canvas.drawEllipse(QRect(x - r, y - r, 2 * r - 1, 2 * r - 1));
    }
    if (!caption_.isEmpty()) {
        const QFontMetrics metrics(canvas.font());
        if (FlblSize.x() == 0)
            FlblSize = QPoint(metrics.horizontalAdvance(caption_), metrics.height());
        const int left = ClampPixel(std::int64_t{x} + r + FcaptDiff.x());
        const int top = ClampPixel(std::int64_t{y} + r + FcaptDiff.y());
        const int right = ClampPixel(std::int64_t{left} + FlblSize.x() + 4);
        const int bottom = ClampPixel(std::int64_t{top} + FlblSize.y() + 2);
        canvas.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(kPainterCaptionFill));
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(TColorToQColor(fgColor), 1));
        canvas.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
        canvas.setPen(QColor(Qt::black));
        canvas.drawText(left + 2, top + 1 + metrics.ascent(), caption_);
    }
}

QRect TPaintableObject::GetObjectRect(int x, int y) const
{
    return QRect(QPoint(x - kObjectRectReach, y - kObjectRectReach),
                 QPoint(x + kObjectRectReach - 1, y + kObjectRectReach - 1));
}

// --- TGPSPObject --------------------------------------------------------------

TGPSPObject::TGPSPObject()
{
    fgColor = 128;
    bgColor = 255;
}

void TGPSPObject::Paint(QPainter& canvas, int x, int y, const TPaintMethod& paintmethod, float scale)
{
    // (0, 0) stands for "no position".
    if (std::abs(x) > kMaxDrawX || std::abs(y) > kMaxDrawY || (x == 0 && y == 0))
        return;
    if (draw_circles) {
        TPaintMethod steady = paintmethod;
        steady.must_visible = true;
        PaintCircleAndCaption(canvas, x, y, steady, scale);
    }
    if (!draw_arrows || (paintmethod.main_flash && !paintmethod.must_visible))
        return;

    const int h = ClampPixel(Round(double(scale) * size / 2));
    if (h <= kMinArrowHalfSize && !allways_draw_arrow)
        return;
    if (speed <= 0) {
        const int a = ClampPixel(Round(size * double(scale) / 2));
        const TPenBrushKeeper keeper(canvas);
        canvas.setRenderHint(QPainter::Antialiasing, true);
        const QColor shadow(Qt::black);
        AntialiasedLines<2>(canvas,
                            {{{QPointF(x - a + 1, y + 1), QPointF(x + a + 1, y + 1)},
                              {QPointF(x + 1, y - a + 1), QPointF(x + 1, y + a + 1)}}},
                            shadow);
        AntialiasedLines<2>(canvas, {{{QPointF(x - a, y), QPointF(x + a, y)}, {QPointF(x, y - a), QPointF(x, y + a)}}},
                            TColorToQColor(arrowColor));
        return;
    }
    const double t = (double(angle) - 90) * std::numbers::pi / 180;
    const double dx = double(scale) * std::cos(t) * (size - 2);
    const double dy = double(scale) * std::sin(t) * (size - 2);
    drawArrow(canvas, ClampPixel(Round(x - dx)), ClampPixel(Round(y - dy)), ClampPixel(Round(x + dx)),
              ClampPixel(Round(y + dy)), h, h, scale);
}

void TGPSPObject::drawArrow(QPainter& canvas, int x1, int y1, int x2, int y2, int headLength, int headWidth,
                            float /*scale*/)
{
    TArrowCache& c = arrow_;
    if (!c.valid || c.x1 != x1 || c.y1 != y1 || c.x2 != x2 || c.y2 != y2 || c.headLength != headLength ||
        c.headWidth != headWidth) {
        const int ddx = x1 == x2 ? 1 : x2 - x1;  // within 2 * kPixelReach
        const int ddy = y2 - y1;
        double a = std::atan(double(ddy) / ddx);
        if (ddx < 0)
            a += std::numbers::pi;
        c = TArrowCache{x1, y1, x2, y2, headLength, headWidth,
                        -RoundToInt(std::cos(a) * headLength), -RoundToInt(headLength * std::sin(a)),
                        RoundToInt(std::sin(a) * headWidth), RoundToInt(headWidth * std::cos(a)), true};
    }
    const TPenBrushKeeper keeper(canvas);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    auto strokes = [&](int shift, const QColor& color) {
        const QPointF s(shift, shift);
        const QPointF tip(x2, y2);
        AntialiasedLines<3>(canvas,
                            {{{QPointF(x1, y1) + s, tip + s},
                              {tip + s, QPointF(x2 + c.lx + c.wx, y2 + c.ly - c.wy) + s},
                              {tip + s, QPointF(x2 + c.lx - c.wx, y2 + c.ly + c.wy) + s}}},
                            color);
    };
    strokes(1, QColor(Qt::black));
    strokes(0, TColorToQColor(arrowColor));
}

// --- TSectorPObject -------------------------------------------------------------

TSectorPObject::TSectorPObject()
{
    bgColor = 0x00FF00;
    fgColor = 0x008000;
}

void TSectorPObject::SetAngles(float startA, float endA, float dist)
{
    startAngle = startA;
    endAngle = endA;
    distance = dist;
    needRepaint_ = true;
}

void TSectorPObject::buildSector(int x, int y, float scale, const TMapRect* mapRect)
{
    if (x == builtX_ && y == builtY_ && scale == builtScale_ && startAngle == builtStart_ && endAngle == builtEnd_ &&
        !needRepaint_ && !polygon_.empty())
        return;
    needRepaint_ = false;
    const double metres = mapRect ? mapRect->DistanceToPixels(RoundToInt(double(distance))) : 0.0;
    radius_ = ClampPixel(Round(metres + 1));
    if (radius_ < kMinimalRadius && drawMinimal)
        radius_ = kMinimalRadius;
    // Whole degrees of the span, one step each, at most kMaxArcSteps (also
    // for spans that are no number).
    const double span = std::abs(RoundHalfEven(double(startAngle) - double(endAngle)));
    const int count = span < kMaxArcSteps ? int(span) + 1 : kMaxArcSteps;
    polygon_.clear();
    polygon_.reserve(std::size_t(count) + 2);
    polygon_.emplace_back(x, y);
    // The arc runs from one step past startAngle away from endAngle, with
    // (sin, cos) on a y axis pointing down: the angle convention of the cell
    // data the server sends.
    const double reach = double(scale) * radius_;
    for (int k = 1; k <= count + 1; ++k) {
        const double degrees = double(startAngle) + k * (double(startAngle) - double(endAngle)) / count;
        const double a = degrees * std::numbers::pi / 180;
        polygon_.emplace_back(x + reach * std::sin(a), y + reach * std::cos(a));
    }
    builtX_ = x;
    builtY_ = y;
    builtScale_ = scale;
    builtStart_ = startAngle;
    builtEnd_ = endAngle;
}

void TSectorPObject::Paint(QPainter& canvas, int x, int y, const TPaintMethod& paintmethod, float scale)
{
    buildSector(x, y, scale, paintmethod.mapRect);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(TColorToQColor(fgColor, transpStatus));
    canvas.drawPolygon(polygon_.data(), int(polygon_.size()), Qt::OddEvenFill);
    canvas.restore();

    const int savedSize = size;
    size = ClampPixel(std::int64_t{size} + paintmethod.ten_counter / 2);
    PaintCircleAndCaption(canvas, x, y, paintmethod, scale);
    size = savedSize;
}

