/*
 * Turns cubic Bézier paths in fixed-point coordinates into polylines and paints them with
 * QPainter. DrawBezierPath rejects malformed paths and paths lying wholly off the device.
 * TBezierFlattener then subdivides each segment into its growable buffer, Polyline keeps every
 * third buffered point, and DrawFixedPath picks stroke or fill settings from the flags.
 * BalloonOutline builds a rounded-rectangle path, rotates it about its centre and sends it down
 * the same route. The flattener's buffer persists between calls, so Flatten must run before each
 * Polyline.
 */
#include "monitoring/map/G32_Interface.h"

#include "platform/Numbers.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// The corner control points lie this fraction of the radius from the corner.
constexpr double kBalloonControlFraction = 0.46956702032;
// Subdivision stops at this depth whatever the tolerance: a fixed-point
// segment is at most 2^35 units long in the L1 sense, so 40 halvings reach a
// single unit.
constexpr int kMaxSubdivisionDepth = 40;

TFixed ClampToFixed(std::int64_t value)
{
    // Saturates instead of wrapping: a value past TFixed's range becomes its minimum or maximum.
    return TFixed(std::clamp<std::int64_t>(value, std::numeric_limits<TFixed>::min(),
                                           std::numeric_limits<TFixed>::max()));
}

// Sums halved toward zero, as the fixed-point subdivision has always done.
TFixedPoint Mid(TFixedPoint a, TFixedPoint b)
{
    // The sums are taken in 64 bits so two large coordinates cannot overflow; (-3 + 0) / 2 gives
    // -1, not -2.
    return {TFixed((std::int64_t(a.X) + b.X) / 2), TFixed((std::int64_t(a.Y) + b.Y) / 2)};
}

std::int64_t L1(TFixedPoint a, TFixedPoint b)
{
    return std::llabs(std::int64_t(b.X) - a.X) + std::llabs(std::int64_t(b.Y) - a.Y);
}

// The L1 length of a segment's control polygon.
std::int64_t ControlLength(TFixedPoint p0, TFixedPoint p1, TFixedPoint p2, TFixedPoint p3)
{
    return L1(p0, p1) + L1(p1, p2) + L1(p2, p3);
}

QPointF ToPointF(TFixedPoint p)
{
    return {FixedToDouble(p.X), FixedToDouble(p.Y)};
}

// Whole-pixel lines pass through pixel centres.
QPointF ToPixelCentre(TFixedPoint p)
{
    // Each coordinate is rounded to a whole pixel, then moved to its centre, so 3.4 pixels becomes
    // 3.5.
    return {double(Round(FixedToDouble(p.X))) + 0.5, double(Round(FixedToDouble(p.Y))) + 0.5};
}

QPolygonF ToPolygon(const TArrayOfFixedPoint& polyline, bool pixelCentres)
{
    QPolygonF polygon;
    polygon.reserve(qsizetype(polyline.size()));
    for (const TFixedPoint& p : polyline)
        polygon << (pixelCentres ? ToPixelCentre(p) : ToPointF(p));
    return polygon;
}

void StrokePath(QPainter& painter, const QPolygonF& polygon, const QColor& color, bool antialiased,
                bool closed)
{
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    // A one-pixel cosmetic pen for plain lines; anti-aliased lines are the
    // exact one-pixel-wide outline of the line, so they cover no pixel that
    // lies more than half a pixel from it.
    QPen pen(color);
    if (antialiased) {
        pen.setWidthF(1.0);
        pen.setCosmetic(false);
        // Miter joins keep the corners of the one-pixel outline sharp.
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        // Width 0 is Qt's cosmetic pen, one device pixel wide whatever the painter's scale.
        pen.setWidth(0);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (closed)
        painter.drawPolygon(polygon);
    else
        painter.drawPolyline(polygon);
}

void FillPath(QPainter& painter, const QPolygonF& polygon, const QColor& color, bool antialiased,
              TFillRule rule)
{
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // EvenOdd maps to Qt's odd-even fill, and any other rule to winding.
    painter.drawPolygon(polygon, rule == TFillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
}

}  // namespace

TFixed ToFixed(double pixels)
{
    // Pixels are scaled by FixedOne, rounded and saturated, so 1.5 pixels becomes the rounded
    // value of 1.5 × FixedOne.
    return ClampToFixed(Round(pixels * FixedOne));
}

TFixedPoint FixedPoint(double x, double y)
{
    return {ToFixed(x), ToFixed(y)};
}

// The tests run right, bottom, left, top, so a point both right of and below the rectangle gets
// kClipRight only. A curve whose points lie beyond a corner in different regions is therefore not
// treated as wholly outside.
int ClipRegionCode(TFixedPoint p, const TFixedRect& clip)
{
    if (p.X > clip.Right)
        return kClipRight;
    if (p.Y > clip.Bottom)
        return kClipBottom;
    if (p.X < clip.Left)
        return kClipLeft;
    if (p.Y < clip.Top)
        return kClipTop;
    return kClipInside;
}

// Without kPathFill the result is a line, chosen by antialiasing and sub-pixel. A fill without
// antialiasing is plain. kPathEdged matters only for an antialiased sub-pixel fill, which becomes
// a plain fill plus an antialiased outline; every other antialiased fill stays an antialiased
// fill.
TPathKind PathKindOf(int flags)
{
    const bool antialiased = (flags & kPathAntialiased) != 0;
    const bool subPixel = (flags & kPathSubPixel) != 0;
    if ((flags & kPathFill) == 0) {
        if (!antialiased)
            return TPathKind::PlainLine;
        return subPixel ? TPathKind::SubPixelLine : TPathKind::AntialiasedLine;
    }
    if (!antialiased)
        return TPathKind::PlainFill;
    if (subPixel && (flags & kPathEdged) != 0)
        return TPathKind::PlainFillAndLine;
    return TPathKind::AntialiasedFill;
}

TBezierFlattener::TBezierFlattener(std::size_t maxLength) : maxLength_(maxLength)
{
    // A small maximum also caps the first allocation.
    buffer_.resize(std::min(kGrowBy, maxLength_));
}

void TBezierFlattener::Append(TFixedPoint p)
{
    // The subdivision keeps half the buffer spare, so this only grows when
    // growing has already failed and straight pieces keep coming.
    if (count_ >= buffer_.size())
        buffer_.resize(count_ + kGrowBy);
    buffer_[count_++] = p;
}

bool TBezierFlattener::Grow()
{
    // Refuses to pass maxLength_ or to survive a failed allocation; Step then keeps the segment's
    // control points unflattened.
    if (buffer_.size() + kGrowBy > maxLength_)
        return false;
    try {
        buffer_.resize(buffer_.size() + kGrowBy);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::size_t TBezierFlattener::Flatten(const TArrayOfFixedPoint& path, TFixed tolerance,
                                      const TFixedRect& clip)
{
    // Resetting the count reuses the buffer without reallocating.
    count_ = 0;
    if (path.empty())
        return 0;
    // A tolerance below one unit would subdivide a one-unit step for ever.
    tolerance_ = std::max<TFixed>(tolerance, 1);
    clip_ = clip;
    const bool useClip = !clip.IsNone();
    // The start point goes in once, and each segment adds three more, so the buffer holds 1 + 3k
    // points with every third one on the curve.
    Append(path[0]);
    // A 7-point path gives two segments, 0 to 3 and 3 to 6; trailing points that do not complete a
    // segment are ignored.
    for (std::size_t i = 0; i + 3 < path.size(); i += 3)
        Step(path[i], path[i + 1], path[i + 2], path[i + 3], useClip, 0);
    return count_;
}

void TBezierFlattener::Step(TFixedPoint p0, TFixedPoint p1, TFixedPoint p2, TFixedPoint p3, bool clip,
                            int depth)
{
    const auto appendControlsAndEnd = [&] {
        Append(p1);
        Append(p2);
        Append(p3);
    };
    // With each control on its end point the segment is straight, so it needs no subdivision.
    if (p0 == p1 && p2 == p3) {
        appendControlsAndEnd();
        return;
    }
    if (clip) {
        const int code = ClipRegionCode(p0, clip_);
        // A Bézier curve stays inside its control points' hull, so when all four share one outside
        // region the whole segment is off the device and is kept unflattened.
        if (code != kClipInside && ClipRegionCode(p1, clip_) == code && ClipRegionCode(p2, clip_) == code
            && ClipRegionCode(p3, clip_) == code) {
            appendControlsAndEnd();
            return;
        }
    }
    const std::size_t half = buffer_.size() / 2;
    // Subdivision keeps the count below half the buffer less 4: a 64-point buffer grows once the
    // count reaches 28.
    if (half < 4 || count_ >= half - 4) {
        if (!Grow()) {
            appendControlsAndEnd();
            return;
        }
    }
    if (depth >= kMaxSubdivisionDepth) {
        appendControlsAndEnd();
        return;
    }
    // A de Casteljau split at t = 1/2; m lies on the curve.
    const TFixedPoint m01 = Mid(p0, p1);
    const TFixedPoint m12 = Mid(p1, p2);
    const TFixedPoint m23 = Mid(p2, p3);
    const TFixedPoint m012 = Mid(m01, m12);
    const TFixedPoint m123 = Mid(m12, m23);
    const TFixedPoint m = Mid(m012, m123);
    // Each half, flat enough or recursed into, appends exactly three points ending at its own end
    // point, which keeps the every-third rule.
    if (ControlLength(p0, m01, m012, m) > tolerance_) {
        Step(p0, m01, m012, m, clip, depth + 1);
    } else {
        Append(m01);
        Append(m012);
        Append(m);
    }
    if (ControlLength(m, m123, m23, p3) > tolerance_) {
        Step(m, m123, m23, p3, clip, depth + 1);  // appends p3 itself
        return;
    }
    Append(m123);
    Append(m23);
    Append(p3);
}

TArrayOfFixedPoint TBezierFlattener::Polyline() const
{
    TArrayOfFixedPoint polyline;
    if (count_ == 0)
        return polyline;
    // A count of 7 reserves (7 - 1) / 3 + 1 = 3 points.
    polyline.reserve((count_ - 1) / 3 + 1);
    for (std::size_t i = 0; i < count_; i += 3)
        polyline.push_back(buffer_[i]);
    return polyline;
}

void RotateFixedPoints(TArrayOfFixedPoint& points, TFixedPoint centre, double angle)
{
    // With y pointing down, angle π/2 moves a point one unit right of the centre to one unit above
    // it.
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const double cx = centre.X;
    const double cy = centre.Y;
    for (TFixedPoint& p : points) {
        const double dx = p.X - cx;
        const double dy = p.Y - cy;
        p.X = ClampToFixed(Round(dx * c + dy * s + cx));
        p.Y = ClampToFixed(Round(dy * c - dx * s + cy));
    }
}

TArrayOfFixedPoint BalloonOutlinePoints(TFixedPoint centre, TFixed halfWidth, TFixed halfHeight,
                                        TFixed radius)
{
    const std::int64_t left = std::int64_t(centre.X) - halfWidth;
    const std::int64_t right = std::int64_t(centre.X) + halfWidth;
    const std::int64_t top = std::int64_t(centre.Y) - halfHeight;
    const std::int64_t bottom = std::int64_t(centre.Y) + halfHeight;
    const std::int64_t R = radius;
    // R is where each corner's curve leaves the straight edge, and r is where its control points
    // sit. The edges are cubics whose controls equal their ends, so Step passes them straight
    // through.
    const std::int64_t r = Round(double(radius) * kBalloonControlFraction);
    const auto pt = [](std::int64_t x, std::int64_t y) { return TFixedPoint{ClampToFixed(x), ClampToFixed(y)}; };
    // 22 points make seven segments: four corners and the right, bottom and left edges. The top
    // edge is the closing line of the closed polygon.
    return {
        pt(right - R, top),     pt(right - r, top),     pt(right, top + r),     pt(right, top + R),
        pt(right, top + R),     pt(right, bottom - R),  pt(right, bottom - R),  pt(right, bottom - r),
        pt(right - r, bottom),  pt(right - R, bottom),  pt(right - R, bottom),  pt(left + R, bottom),
        pt(left + R, bottom),   pt(left + r, bottom),   pt(left, bottom - r),   pt(left, bottom - R),
        pt(left, bottom - R),   pt(left, top + R),      pt(left, top + R),      pt(left, top + r),
        pt(left + r, top),      pt(left + R, top),
    };
}

void BalloonOutline(TBezierFlattener& flattener, QPainter& bitmap, TFixedPoint centre, TFixed halfWidth,
                    TFixed halfHeight, TFixed radius, double angle, TColor32 color, int flags)
{
    TArrayOfFixedPoint points = BalloonOutlinePoints(centre, halfWidth, halfHeight, radius);
    RotateFixedPoints(points, centre, angle);
    // Balloons are always drawn closed, with the even-odd rule.
    DrawBezierPath(flattener, bitmap, points, color, flags, true, TFillRule::EvenOdd);
}

void DrawBezierPath(TBezierFlattener& flattener, QPainter& bitmap, const TArrayOfFixedPoint& path,
                    TColor32 color, int flags, bool closed, TFillRule rule)
{
    const QPaintDevice* device = bitmap.device();
    // A path needs 1 + 3k points: 4 or 7 are accepted, while 5 draws nothing.
    if (device == nullptr || path.size() < 2 || (path.size() - 1) % 3 != 0)
        return;
    // The clip covers the whole device in fixed units, multiplied in 64 bits.
    const TFixedRect clip{0, 0, std::int64_t(device->width()) * FixedOne,
                          std::int64_t(device->height()) * FixedOne};
    const int first = ClipRegionCode(path.front(), clip);
    // A path whose every point lies in the first point's outside region is skipped before
    // flattening.
    if (first != kClipInside
        && std::all_of(path.begin(), path.end(),
                       [&](const TFixedPoint& p) { return ClipRegionCode(p, clip) == first; }))
        return;
    flattener.Flatten(path, kFlattenTolerance, clip);
    DrawFixedPath(bitmap, flattener.Polyline(), color, flags, closed, rule);
}

void DrawFixedPath(QPainter& bitmap, const TArrayOfFixedPoint& polyline, TColor32 color, int flags,
                   bool closed, TFillRule rule)
{
    if (polyline.empty() || !bitmap.isActive())
        return;
    const QColor qcolor = ToQColor(color);
    // save and restore keep the render hint, pen and brush set here from reaching the caller's
    // painter.
    bitmap.save();
    switch (PathKindOf(flags)) {
    case TPathKind::PlainLine:
        // Plain and antialiased lines snap to pixel centres, while sub-pixel lines and fills keep
        // exact positions.
        StrokePath(bitmap, ToPolygon(polyline, true), qcolor, false, closed);
        break;
    case TPathKind::AntialiasedLine:
        StrokePath(bitmap, ToPolygon(polyline, true), qcolor, true, closed);
        break;
    case TPathKind::SubPixelLine:
        StrokePath(bitmap, ToPolygon(polyline, false), qcolor, true, closed);
        break;
    case TPathKind::PlainFill:
        FillPath(bitmap, ToPolygon(polyline, false), qcolor, false, rule);
        break;
    case TPathKind::AntialiasedFill:
        FillPath(bitmap, ToPolygon(polyline, false), qcolor, true, rule);
        break;
    case TPathKind::PlainFillAndLine: {
        const QPolygonF polygon = ToPolygon(polyline, false);
        FillPath(bitmap, polygon, qcolor, false, rule);
        StrokePath(bitmap, polygon, qcolor, true, true);
        break;
    }
    }
    bitmap.restore();
}
