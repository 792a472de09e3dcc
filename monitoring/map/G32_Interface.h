#pragma once
// Vector drawing of the map captions in 16.16 fixed-point coordinates: the
// rounded caption outline, rotation of a point list, and cubic Bezier paths
// flattened by integer midpoint subdivision and drawn as one polyline or
// polygon. Drawing goes through a QPainter on the picture being painted; the
// painter's device is the "bitmap" whose bounds clip the paths.

#include "monitoring/map/MapColors.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class QPainter;

// 16.16 fixed point: a pixel value v is stored as v * 65536.
using TFixed = std::int32_t;
constexpr TFixed FixedOne = 65536;

struct TFixedPoint {
    TFixed X = 0;
    TFixed Y = 0;
    bool operator==(const TFixedPoint&) const = default;
};
using TArrayOfFixedPoint = std::vector<TFixedPoint>;

// The fixed-point value of a pixel value, rounded half to even and clamped to
// the fixed-point range.
TFixed ToFixed(double pixels);
TFixedPoint FixedPoint(double x, double y);
// The pixel value of a fixed-point value.
constexpr double FixedToDouble(TFixed value) { return double(value) / FixedOne; }

// A clip rectangle in fixed point, wide enough for pictures past 32767 pixels.
// All zero means "no clipping".
struct TFixedRect {
    std::int64_t Left = 0;
    std::int64_t Top = 0;
    std::int64_t Right = 0;
    std::int64_t Bottom = 0;
    bool IsNone() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
};

// Which side of the clip rectangle a point lies beyond, the sides tested in
// this order: right 1, bottom 3, left 0, top 2; inside 4.
constexpr int kClipRight = 1;
constexpr int kClipBottom = 3;
constexpr int kClipLeft = 0;
constexpr int kClipTop = 2;
constexpr int kClipInside = 4;
int ClipRegionCode(TFixedPoint p, const TFixedRect& clip);

// Fill rules of the polygon kinds.
enum class TFillRule { EvenOdd, Winding };

// Flags of DrawFixedPath: bit 2 selects a filled polygon, bits 0 and 1 the
// kind of line, bit 3 (with the other three) a plain fill edged by a line.
constexpr int kPathAntialiased = 1;  // bit 0
constexpr int kPathSubPixel = 2;     // bit 1 (with bit 0)
constexpr int kPathFill = 4;         // bit 2
constexpr int kPathEdged = 8;        // bit 3 (with bits 0, 1 and 2)

// What DrawFixedPath does for a flags value (only the low four bits count).
enum class TPathKind {
    PlainLine,          // one-pixel line, alpha-blended, not anti-aliased
    AntialiasedLine,    // anti-aliased line on whole pixels
    SubPixelLine,       // anti-aliased line on the fixed-point coordinates
    PlainFill,          // polygon fill without anti-aliasing
    AntialiasedFill,    // anti-aliased polygon fill
    PlainFillAndLine,   // plain fill, then a closed sub-pixel line in the same colour
};
TPathKind PathKindOf(int flags);

// Flattening tolerance of DrawBezierPath: 8 pixels.
constexpr TFixed kFlattenTolerance = 8 * FixedOne;

// Turns a Bezier path into line pieces, keeping its buffer between calls so
// that steady painting allocates nothing. One flattener serves one thread;
// each painting owner (a view, a test) keeps its own.
class TBezierFlattener {
public:
    // Points the buffer starts with and grows by.
    static constexpr std::size_t kGrowBy = 512;
    // maxLength bounds the buffer (tests use it to make growing fail).
    explicit TBezierFlattener(std::size_t maxLength = std::numeric_limits<std::size_t>::max());

    // Flattens a path of 1 + 3k points (start point, then control, control
    // and end point of each segment). Segments lying wholly beyond one edge
    // of a clip rectangle that is not all zero are kept straight. The buffer
    // then holds 1 + 3j points: the start point and, per flattened piece, two
    // inner points and its end point. Answers the number of points buffered.
    std::size_t Flatten(const TArrayOfFixedPoint& path, TFixed tolerance, const TFixedRect& clip);

    // The buffered points: count() of them.
    const TFixedPoint* points() const { return buffer_.data(); }
    std::size_t count() const { return count_; }
    std::size_t length() const { return buffer_.size(); }
    // The start point and the end point of every flattened piece: the
    // polyline the path is drawn as.
    TArrayOfFixedPoint Polyline() const;

private:
    void Step(TFixedPoint p0, TFixedPoint p1, TFixedPoint p2, TFixedPoint p3, bool clip, int depth);
    void Append(TFixedPoint p);
    bool Grow();

    TArrayOfFixedPoint buffer_;
    std::size_t count_ = 0;
    std::size_t maxLength_;
    TFixed tolerance_ = kFlattenTolerance;
    TFixedRect clip_;
};

// Rotates every point about the centre by angle (radians): x' = dx cos + dy sin,
// y' = dy cos - dx sin, rounded half to even.
void RotateFixedPoints(TArrayOfFixedPoint& points, TFixedPoint centre, double angle);

// The 22 points of the caption outline: seven cubic segments, four corners
// whose control points lie r = Round(radius * 0.46956702032) from the corner
// and three straight edges; the top edge closes the figure.
TArrayOfFixedPoint BalloonOutlinePoints(TFixedPoint centre, TFixed halfWidth, TFixed halfHeight,
                                        TFixed radius);

// Draws the rounded caption outline, rotated about its centre, closed, with
// the even-odd rule.
void BalloonOutline(TBezierFlattener& flattener, QPainter& bitmap, TFixedPoint centre,
                    TFixed halfWidth, TFixed halfHeight, TFixed radius, double angle,
                    TColor32 color, int flags);

// Flattens and draws a Bezier path. A path of fewer than 2 points, or whose
// count less one is not a multiple of 3, is not drawn; neither is one whose
// first point lies outside the bitmap while every point shares its side.
void DrawBezierPath(TBezierFlattener& flattener, QPainter& bitmap, const TArrayOfFixedPoint& path,
                    TColor32 color, int flags, bool closed, TFillRule rule);

// Draws a polyline or polygon of the kind the flags select.
void DrawFixedPath(QPainter& bitmap, const TArrayOfFixedPoint& polyline, TColor32 color, int flags,
                   bool closed, TFillRule rule);
