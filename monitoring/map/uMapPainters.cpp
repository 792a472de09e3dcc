#include "monitoring/map/uMapPainters.h"

#include "monitoring/map/MapColors.h"
#include "monitoring/map/MapPixels.h"
#include "monitoring/map/uMapRect.h"
#include "platform/Numbers.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QHashFunctions>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_map>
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

// The circle of a painter: its outline's right and bottom edges stay inside
// the box x - r .. x + r - 1, as the canvas's ellipse draws it.
void DrawCircle(QPainter& canvas, int x, int y, int r, TColor fg, TColor bg)
{
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(TColorToQColor(fg), 1));
    canvas.setBrush(TColorToQColor(bg));
    canvas.drawEllipse(QRect(x - r, y - r, 2 * r - 1, 2 * r - 1));
}

}  // namespace

bool PaintsPlainly(const QPainter& painter)
{
    return painter.transform().isIdentity() && painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.device() != nullptr &&
           painter.device()->devicePixelRatio() == 1.0;
}

QImage CroppedToDrawn(const QImage& image, QPoint& topLeft)
{
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = y;
            }
    }
    if (x1 < 0) {
        topLeft = QPoint();
        return QImage();
    }
    topLeft = QPoint(x0, y0);
    return image.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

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
    const int r = CircleRadius(scale);
    if ((!paintmethod.main_flash || paintmethod.must_visible) && r >= kMinCircleRadius)
        DrawCircle(canvas, x, y, r, fgColor, bgColor);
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

int TPaintableObject::CircleRadius(float scale) const
{
    return ClampPixel(Round(double(size) * double(scale)));
}

QRect TPaintableObject::GetObjectRect(int x, int y) const
{
    return QRect(QPoint(x - kObjectRectReach, y - kObjectRectReach),
                 QPoint(x + kObjectRectReach - 1, y + kObjectRectReach - 1));
}

// --- TGPSPObject --------------------------------------------------------------

namespace {

// What a GPS glyph draws beside its circle.
enum class TGlyphMark : std::uint8_t { None, Cross, Arrow };

// Everything a GPS glyph's pixels depend on, its pixels relative to its point:
// glyphs alike in all of it are alike pixel for pixel wherever they stand.
struct TGlyphShape {
    int radius = 0;  // of the circle; 0: no circle
    TColor fg = 0;
    TColor bg = 0;
    TColor arrow = 0;
    TGlyphMark mark = TGlyphMark::None;
    // A cross reaches x1 each way; an arrow runs from (x1, y1) to its tip
    // (x2, y2), its head strokes back to the tip + (lx, ly) -/+ (wx, -wy).
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int lx = 0, ly = 0, wx = 0, wy = 0;

    bool operator==(const TGlyphShape&) const = default;
};

struct TGlyphShapeHash {
    std::size_t operator()(const TGlyphShape& g) const
    {
        return qHashMulti(0, g.radius, g.fg, g.bg, g.arrow, int(g.mark), g.x1, g.y1, g.x2, g.y2, g.lx, g.ly, g.wx,
                          g.wy);
    }
};

// A glyph reaching farther than this from its point is drawn directly rather
// than kept as a large picture (sizes and scales come from stored texts).
constexpr int kGlyphPictureReach = 64;
// Room around a glyph's picture for the anti-aliased strokes and their shadow.
constexpr int kGlyphPictureMargin = 3;
// The kept glyph pictures are dropped all at once when this many are kept.
constexpr std::size_t kMaxGlyphPictures = 2048;

// The cross or the arrow of a glyph whose point is (x, y), each stroke over
// its black shadow one pixel down and right.
void DrawMark(QPainter& canvas, int x, int y, const TGlyphShape& g)
{
    if (g.mark == TGlyphMark::None)
        return;
    const TPenBrushKeeper keeper(canvas);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    const QColor shadow(Qt::black);
    const QColor colour = TColorToQColor(g.arrow);
    if (g.mark == TGlyphMark::Cross) {
        const int a = g.x1;
        AntialiasedLines<2>(canvas,
                            {{{QPointF(x - a + 1, y + 1), QPointF(x + a + 1, y + 1)},
                              {QPointF(x + 1, y - a + 1), QPointF(x + 1, y + a + 1)}}},
                            shadow);
        AntialiasedLines<2>(canvas, {{{QPointF(x - a, y), QPointF(x + a, y)}, {QPointF(x, y - a), QPointF(x, y + a)}}},
                            colour);
        return;
    }
    const int x1 = x + g.x1, y1 = y + g.y1, x2 = x + g.x2, y2 = y + g.y2;
    auto strokes = [&](int shift, const QColor& color) {
        const QPointF s(shift, shift);
        const QPointF tip(x2, y2);
        AntialiasedLines<3>(canvas,
                            {{{QPointF(x1, y1) + s, tip + s},
                              {tip + s, QPointF(x2 + g.lx + g.wx, y2 + g.ly - g.wy) + s},
                              {tip + s, QPointF(x2 + g.lx - g.wx, y2 + g.ly + g.wy) + s}}},
                            color);
    };
    strokes(1, shadow);
    strokes(0, colour);
}

// How far from its point the glyph draws, its strokes' shadow included.
int GlyphReach(const TGlyphShape& g)
{
    int reach = g.radius;
    if (g.mark == TGlyphMark::Cross)
        reach = std::max(reach, g.x1 + 1);
    else if (g.mark == TGlyphMark::Arrow)
        for (const int v : {g.x1, g.y1, g.x2, g.y2, g.x2 + g.lx + g.wx, g.x2 + g.lx - g.wx, g.y2 + g.ly - g.wy,
                            g.y2 + g.ly + g.wy})
            reach = std::max(reach, std::abs(v) + 1);
    return reach;
}

// A glyph's picture and where its top-left lies from the glyph's point.
struct TGlyphPicture {
    QImage image;
    QPoint offset;
};

TGlyphPicture MakeGlyphPicture(const TGlyphShape& g)
{
    const int centre = GlyphReach(g) + kGlyphPictureMargin;
    QImage image(2 * centre + 1, 2 * centre + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (g.radius > 0)
            DrawCircle(painter, centre, centre, g.radius, g.fg, g.bg);
        DrawMark(painter, centre, centre, g);
    }
    TGlyphPicture picture;
    QPoint topLeft;
    picture.image = CroppedToDrawn(image, topLeft);
    picture.offset = topLeft - QPoint(centre, centre);
    return picture;
}

// The kept picture of a glyph, made at its first use. Paint passes run on
// one thread each; every thread keeps its own.
const TGlyphPicture& GlyphPicture(const TGlyphShape& g)
{
    thread_local std::unordered_map<TGlyphShape, TGlyphPicture, TGlyphShapeHash> pictures;
    const auto found = pictures.find(g);
    if (found != pictures.end())
        return found->second;
    if (pictures.size() >= kMaxGlyphPictures)
        pictures.clear();
    return pictures.emplace(g, MakeGlyphPicture(g)).first->second;
}

}  // namespace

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
    TGlyphShape g;
    g.fg = fgColor;
    g.bg = bgColor;
    g.arrow = arrowColor;
    if (draw_circles) {
        // The circle shows in every phase of a flash.
        const int r = CircleRadius(scale);
        if (r >= kMinCircleRadius)
            g.radius = r;
    }
    const int h = ClampPixel(Round(double(scale) * size / 2));
    if (draw_arrows && !(paintmethod.main_flash && !paintmethod.must_visible) &&
        (h > kMinArrowHalfSize || allways_draw_arrow)) {
        if (speed <= 0) {
            g.mark = TGlyphMark::Cross;
            g.x1 = ClampPixel(Round(size * double(scale) / 2));
        } else {
            const double t = (double(angle) - 90) * std::numbers::pi / 180;
            const double dx = double(scale) * std::cos(t) * (size - 2);
            const double dy = double(scale) * std::sin(t) * (size - 2);
            PlaceArrow(ClampPixel(Round(x - dx)), ClampPixel(Round(y - dy)), ClampPixel(Round(x + dx)),
                       ClampPixel(Round(y + dy)), h, h);
            const TArrowCache& c = arrow_;
            g.mark = TGlyphMark::Arrow;
            g.x1 = c.x1 - x;
            g.y1 = c.y1 - y;
            g.x2 = c.x2 - x;
            g.y2 = c.y2 - y;
            g.lx = c.lx;
            g.ly = c.ly;
            g.wx = c.wx;
            g.wy = c.wy;
        }
    }
    // The painter's own caption lies between the circle and the mark.
    if (caption_.isEmpty() && PaintsPlainly(canvas) && GlyphReach(g) <= kGlyphPictureReach) {
        const TGlyphPicture& picture = GlyphPicture(g);
        if (!picture.image.isNull())
            canvas.drawImage(QPoint(x, y) + picture.offset, picture.image);
        return;
    }
    if (draw_circles) {
        TPaintMethod steady = paintmethod;
        steady.must_visible = true;
        PaintCircleAndCaption(canvas, x, y, steady, scale);
    }
    DrawMark(canvas, x, y, g);
}

void TGPSPObject::PlaceArrow(int x1, int y1, int x2, int y2, int headLength, int headWidth)
{
    TArrowCache& c = arrow_;
    if (c.valid && c.x1 == x1 && c.y1 == y1 && c.x2 == x2 && c.y2 == y2 && c.headLength == headLength &&
        c.headWidth == headWidth)
        return;
    const int ddx = x1 == x2 ? 1 : x2 - x1;  // within 2 * kPixelReach
    const int ddy = y2 - y1;
    double a = std::atan(double(ddy) / ddx);
    if (ddx < 0)
        a += std::numbers::pi;
    c = TArrowCache{x1, y1, x2, y2, headLength, headWidth,
                    -RoundToInt(std::cos(a) * headLength), -RoundToInt(headLength * std::sin(a)),
                    RoundToInt(std::sin(a) * headWidth), RoundToInt(headWidth * std::cos(a)), true};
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

