/*
 * Checks the fixed-point Bezier path code. TBezierFlattener halves cubic segments, given as 3n+1
 * points, into a point buffer until pieces are within tolerance or the segment lies beyond one
 * clip edge, and Polyline gives the segment end points back. ClipRegionCode, PathKindOf and
 * RotateFixedPoints are checked on their own. The drawing tests paint through a QPainter onto a
 * white 100 by 60 picture and judge the result pixel by pixel: whether anything was drawn, fill
 * colour, fill rules and blended edges. Each test builds its own flattener and picture.
 */
#include "monitoring/map/G32_Interface.h"

#include "core/base/Colors.h"

#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Converts pixel coordinates to the fixed-point units the path code uses.
TFixedPoint Px(double x, double y)
{
    return FixedPoint(x, y);
}

// A premultiplied ARGB picture filled white, the background the drawing checks compare against.
QImage WhiteImage(int width = 100, int height = 60)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

TEST(FixedPointPaths, AStraightSegmentFlattensToItsEndPoints)
{
    // Control points lying on the end points make the segment straight, so it stays as its four
    // points and the polyline keeps only the two ends.
    const TArrayOfFixedPoint path{Px(10, 10), Px(10, 10), Px(90, 40), Px(90, 40)};
    TBezierFlattener flattener;
    EXPECT_EQ(flattener.Flatten(path, kFlattenTolerance, TFixedRect{}), 4u);
    EXPECT_EQ(flattener.Polyline(), (TArrayOfFixedPoint{Px(10, 10), Px(90, 40)}));
}

TEST(FixedPointPaths, AQuarterCircleFlattensIntoPiecesOnTheCurve)
{
    // The usual cubic approximation of a quarter circle of radius 100 about (200, 200).
    constexpr double kR = 100;
    constexpr double kHandle = 0.5522847498 * kR;
    constexpr double kC = 200;
    const TArrayOfFixedPoint path{Px(kC + kR, kC), Px(kC + kR, kC + kHandle), Px(kC + kHandle, kC + kR),
                                  Px(kC, kC + kR)};
    TBezierFlattener flattener;
    const std::size_t count = flattener.Flatten(path, kFlattenTolerance, TFixedRect{});
    // The flattened buffer keeps the 3n+1 shape of a cubic path.
    EXPECT_EQ(count % 3, 1u);
    const TArrayOfFixedPoint polyline = flattener.Polyline();
    // The control polygon is 200 px long in the L1 sense: five halvings bring
    // every piece under 8 px, so 32 pieces.
    EXPECT_EQ(polyline.size(), 33u);
    EXPECT_EQ(polyline.front(), path.front());
    EXPECT_EQ(polyline.back(), path.back());
    for (std::size_t i = 0; i < polyline.size(); ++i) {
        SCOPED_TRACE(i);
        const double x = FixedToDouble(polyline[i].X) - kC;
        const double y = FixedToDouble(polyline[i].Y) - kC;
        // Each vertex lies within 0.05 px of the circle, halving and fixed-point rounding
        // included.
        EXPECT_NEAR(std::hypot(x, y), kR, 0.05);
        if (i > 0) {
            // Every piece is shorter than the tolerance, so no vertex is
            // farther than that from the curve between its neighbours.
            const double dx = FixedToDouble(polyline[i].X - polyline[i - 1].X);
            const double dy = FixedToDouble(polyline[i].Y - polyline[i - 1].Y);
            EXPECT_LE(std::abs(dx) + std::abs(dy), 8.0);
            // The lower bound rules out halving further than the tolerance needs.
            EXPECT_GT(std::abs(dx) + std::abs(dy), 2.0);
        }
    }
}

TEST(FixedPointPaths, MidpointsRoundTowardZero)
{
    // Negative odd sums: halving toward zero gives -1 where a shift gives -2,
    // and the point in the middle of the curve lands at x -2 instead of -3.
    const TArrayOfFixedPoint path{{0, 0}, {-3, 1 << 21}, {-3, 1 << 21}, {0, 0}};
    TBezierFlattener flattener;
    flattener.Flatten(path, kFlattenTolerance, TFixedRect{});
    const TArrayOfFixedPoint polyline = flattener.Polyline();
    ASSERT_EQ(polyline.size() % 2, 1u);
    // 1572864 is three quarters of 1 << 21, the cubic's y at its middle.
    EXPECT_EQ(polyline[polyline.size() / 2], (TFixedPoint{-2, 1572864}));
}

TEST(FixedPointPaths, ASegmentBeyondOneEdgeStaysStraight)
{
    const TArrayOfFixedPoint path{Px(200, 0), Px(300, 50), Px(250, 100), Px(400, 10)};
    // A 100 px square; all four points have an x of 200 or more, so all lie beyond its right edge.
    const TFixedRect clip{0, 0, 100LL * FixedOne, 100LL * FixedOne};
    TBezierFlattener flattener;
    EXPECT_EQ(flattener.Flatten(path, kFlattenTolerance, clip), 4u);
    // Without a clip rectangle the same segment is subdivided.
    EXPECT_GT(flattener.Flatten(path, kFlattenTolerance, TFixedRect{}), 4u);
}

TEST(FixedPointPaths, WhenTheBufferCannotGrowTheRestIsDrawnStraight)
{
    // Twenty wide arcs need far more than the buffer's first 512 points.
    TArrayOfFixedPoint path{Px(0, 0)};
    for (int i = 0; i < 20; ++i) {
        const double x = 100.0 * i;
        path.push_back(Px(x + 10, 300));
        path.push_back(Px(x + 90, -300));
        path.push_back(Px(x + 100, 0));
    }
    TBezierFlattener unlimited;
    // Built with kGrowBy, this flattener's buffer stays at its first size, while the other may
    // grow.
    TBezierFlattener limited(TBezierFlattener::kGrowBy);
    const std::size_t full = unlimited.Flatten(path, kFlattenTolerance, TFixedRect{});
    const std::size_t cut = limited.Flatten(path, kFlattenTolerance, TFixedRect{});
    // Shows the full result really needs more room than the limited buffer has.
    EXPECT_GT(unlimited.length(), TBezierFlattener::kGrowBy);
    EXPECT_LT(cut, full);
    EXPECT_EQ(cut % 3, 1u);
    EXPECT_EQ(limited.Polyline().back(), path.back());
    // Every segment still ends where it should: straight pieces end at the path's end points.
    const TArrayOfFixedPoint polyline = limited.Polyline();
    // Indexes 3, 6 up to 60 are the twenty segments' end points, each of which must appear in the
    // cut polyline.
    for (std::size_t k = 3; k < path.size(); k += 3)
        EXPECT_NE(std::find(polyline.begin(), polyline.end(), path[k]), polyline.end()) << k;
}

TEST(FixedPointPaths, ClipCodesTestTheSidesInOrder)
{
    // The edges are inclusive: a coordinate of 0 or 100 is inside.
    const TFixedRect clip{0, 0, 100, 100};
    struct Case {
        const char* name;
        TFixedPoint p;
        int code;
    };
    // A point outside two sides gets one code, taken in the order right, bottom, left, top.
    const Case cases[] = {
        {"right and below: right", {101, 101}, kClipRight},
        {"below and left: below", {-1, 101}, kClipBottom},
        {"left and above: left", {-1, -1}, kClipLeft},
        {"above", {50, -1}, kClipTop},
        {"on the right edge: inside", {100, 100}, kClipInside},
        {"on the top-left corner: inside", {0, 0}, kClipInside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipRegionCode(c.p, clip), c.code);
    }
}

TEST(FixedPointPaths, FlagsSelectTheKindOfDrawing)
{
    // Bit 0 gives anti-aliasing and bit 2 filling; bits 0 and 1 together give a sub-pixel line;
    // bit 1 alone changes nothing; bit 3 matters only at 15, which becomes fill and line. So 7 is
    // an anti-aliased fill and 11 a sub-pixel line.
    const TPathKind expected[16] = {
        TPathKind::PlainLine,       TPathKind::AntialiasedLine, TPathKind::PlainLine,   TPathKind::SubPixelLine,
        TPathKind::PlainFill,       TPathKind::AntialiasedFill, TPathKind::PlainFill,   TPathKind::AntialiasedFill,
        TPathKind::PlainLine,       TPathKind::AntialiasedLine, TPathKind::PlainLine,   TPathKind::SubPixelLine,
        TPathKind::PlainFill,       TPathKind::AntialiasedFill, TPathKind::PlainFill,   TPathKind::PlainFillAndLine,
    };
    for (int flags = 0; flags < 16; ++flags) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(PathKindOf(flags), expected[flags]);
        EXPECT_EQ(PathKindOf(flags | 0x70), expected[flags]);  // higher bits do not count
    }
}

TEST(FixedPointPaths, RotationTurnsAboutTheCentreAndRoundsToFixedUnits)
{
    const TFixedPoint centre = Px(50, 50);
    struct Case {
        const char* name;
        double angle;
        TFixedPoint expected;
    };
    // A positive angle moves (60, 50) to (50, 40), toward smaller y on the picture; exact equality
    // holds because results are rounded to whole fixed units, which removes the remainder of
    // cos(pi/2).
    const Case cases[] = {
        {"no turn", 0, Px(60, 50)},
        {"a quarter turn lifts a point right of the centre", std::numbers::pi / 2, Px(50, 40)},
        {"a half turn", std::numbers::pi, Px(40, 50)},
        {"a quarter turn back", -std::numbers::pi / 2, Px(50, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TArrayOfFixedPoint points{Px(60, 50), centre};
        RotateFixedPoints(points, centre, c.angle);
        EXPECT_EQ(points[0], c.expected);
        EXPECT_EQ(points[1], centre);
    }
}

// True when the picture still equals a fresh white one of its size.
bool Unchanged(const QImage& image)
{
    return image == WhiteImage(image.width(), image.height());
}

// Draws with a new flattener, in red, under the even-odd rule; the painter ends on return, before
// the caller reads pixels.
void Draw(QImage& image, const TArrayOfFixedPoint& path, int flags, bool closed = false)
{
    QPainter painter(&image);
    TBezierFlattener flattener;
    DrawBezierPath(flattener, painter, path, Color32(clRed), flags, closed, TFillRule::EvenOdd);
}

TEST(FixedPointPaths, InvalidOrHiddenPathsDrawNothing)
{
    struct Case {
        const char* name;
        TArrayOfFixedPoint path;
        bool drawn;
    };
    // Point counts not of the form 3n+1 draw nothing, as do paths with all points beyond one side
    // of the picture; one point inside, or a path crossing the picture, is enough to draw. Flags 3
    // make a sub-pixel line.
    const Case cases[] = {
        {"one point", {Px(10, 10)}, false},
        {"three points", {Px(10, 10), Px(20, 20), Px(30, 10)}, false},
        {"five points", {Px(10, 10), Px(20, 20), Px(30, 10), Px(40, 40), Px(50, 10)}, false},
        {"wholly right of the picture", {Px(150, 10), Px(160, 50), Px(170, 10), Px(180, 40)}, false},
        {"wholly below the picture", {Px(10, 70), Px(20, 80), Px(30, 90), Px(40, 70)}, false},
        {"first point inside", {Px(90, 30), Px(160, 50), Px(170, 10), Px(180, 40)}, true},
        {"from the left to the right", {Px(-10, 30), Px(40, 20), Px(60, 40), Px(150, 30)}, true},
        {"four points inside", {Px(10, 10), Px(30, 50), Px(60, 50), Px(90, 10)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = WhiteImage();
        Draw(image, c.path, 3);
        EXPECT_EQ(!Unchanged(image), c.drawn);
    }
}

TEST(FixedPointPaths, TheCaptionOutlineFillsBlendedInsideItsChamferedCorners)
{
    // A 60 x 30 caption box about (50, 30) with the captions' 3 px corners:
    // each corner is halved once and no more, so it is cut by two straight
    // pieces instead of rounded.
    const QPoint corners[] = {QPoint(20, 15), QPoint(79, 15), QPoint(20, 44), QPoint(79, 44)};
    {
        QImage image = WhiteImage();
        {
            QPainter painter(&image);
            TBezierFlattener flattener;
            // Half-width 30, half-height 15, 3 px corners, no turn, red at alpha 230 and flags 15,
            // a plain fill with a line.
            BalloonOutline(flattener, painter, Px(50, 30), ToFixed(30), ToFixed(15), ToFixed(3), 0,
                           Color32(clRed, 230), 15);
        }
        const QRgb centre = image.pixel(50, 30);
        EXPECT_EQ(qRed(centre), 255);
        EXPECT_NEAR(qGreen(centre), 25, 1);  // 230 of red over white
        EXPECT_NEAR(qBlue(centre), 25, 1);
        // The corner pixels lie outside the fill; only the edge line's
        // anti-aliasing reaches them, faintly.
        for (const QPoint corner : corners)
            EXPECT_GE(qGreen(image.pixel(corner)), 225) << corner.x() << "," << corner.y();
        EXPECT_NE(image.pixel(50, 15), qRgb(255, 255, 255));  // the top edge
        // Three pixels above the edge nothing is drawn.
        EXPECT_EQ(image.pixel(50, 12), qRgb(255, 255, 255));
    }
    {
        QImage image = WhiteImage();
        {
            QPainter painter(&image);
            TBezierFlattener flattener;
            // Flags 4 fill without blending: the corner pixels stay white, while the pixel one
            // step inside each corner is solid red.
            BalloonOutline(flattener, painter, Px(50, 30), ToFixed(30), ToFixed(15), ToFixed(3), 0,
                           Color32(clRed), 4);
        }
        for (const QPoint corner : corners)
            EXPECT_EQ(image.pixel(corner), qRgb(255, 255, 255)) << corner.x() << "," << corner.y();
        for (const QPoint inside : {QPoint(21, 16), QPoint(78, 16), QPoint(21, 43), QPoint(78, 43)})
            EXPECT_EQ(image.pixel(inside), qRgb(255, 0, 0)) << inside.x() << "," << inside.y();
    }
}

TEST(FixedPointPaths, AnOutlineWithoutFillLeavesItsInside)
{
    QImage image = WhiteImage();
    {
        QPainter painter(&image);
        TBezierFlattener flattener;
        // Flags 3 draw only the line, so the middle stays white while the top and left edges are
        // marked.
        BalloonOutline(flattener, painter, Px(50, 30), ToFixed(30), ToFixed(15), ToFixed(3), 0,
                       Color32(clRed, 230), 3);
    }
    EXPECT_EQ(image.pixel(50, 30), qRgb(255, 255, 255));
    EXPECT_NE(image.pixel(50, 15), qRgb(255, 255, 255));
    EXPECT_NE(image.pixel(20, 30), qRgb(255, 255, 255));
}

TEST(FixedPointPaths, TheOutlineTurnsWithItsAngle)
{
    QImage image = WhiteImage();
    {
        QPainter painter(&image);
        TBezierFlattener flattener;
        // A quarter turn stands the box up, 30 wide and 60 tall about (50, 30), so (50, 5) falls
        // inside and (25, 30) outside.
        BalloonOutline(flattener, painter, Px(50, 30), ToFixed(30), ToFixed(15), ToFixed(3),
                       std::numbers::pi / 2, Color32(clRed), 4);
    }
    EXPECT_EQ(image.pixel(50, 5), qRgb(255, 0, 0));       // inside only when upright
    EXPECT_EQ(image.pixel(25, 30), qRgb(255, 255, 255));  // inside only when lying
}

// Stepping 4π/5 visits every second corner of a regular pentagon of radius 25 about (50, 30),
// starting at the top point (50, 5), so the edges cross and the middle pentagon is enclosed twice.
TArrayOfFixedPoint Pentagram()
{
    TArrayOfFixedPoint points;
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        points.push_back(Px(50 + 25 * std::cos(a), 30 + 25 * std::sin(a)));
    }
    return points;
}

TEST(FixedPointPaths, FillRulesDecideTheStarsMiddle)
{
    for (const TFillRule rule : {TFillRule::EvenOdd, TFillRule::Winding}) {
        QImage image = WhiteImage();
        {
            QPainter painter(&image);
            DrawFixedPath(painter, Pentagram(), Color32(clRed), 4, true, rule);
        }
        // Enclosed twice, the middle stays white under even-odd and is filled under winding; the
        // tip near (50, 5) is enclosed once and is filled under both.
        EXPECT_EQ(image.pixel(50, 30) == qRgb(255, 0, 0), rule == TFillRule::Winding);
        EXPECT_EQ(image.pixel(50, 8), qRgb(255, 0, 0));  // a point of the star
    }
}

// Counts distinct pixel values, which tells blended edges from two-colour drawing.
int DistinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST(FixedPointPaths, OnlyTheAntialiasedKindsBlendTheirEdges)
{
    const TArrayOfFixedPoint triangle{Px(10, 5), Px(90, 20), Px(30, 55)};
    struct Case {
        const char* name;
        int flags;
        bool blended;
    };
    const Case cases[] = {
        {"plain line", 0, false},
        {"anti-aliased line", 1, true},
        {"sub-pixel line", 3, true},
        {"plain fill", 4, false},
        {"anti-aliased fill", 5, true},
        {"anti-aliased fill, second form", 7, true},
        {"plain fill edged", 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = WhiteImage();
        {
            QPainter painter(&image);
            DrawFixedPath(painter, triangle, Color32(clRed), c.flags, true, TFillRule::EvenOdd);
        }
        // White and red give two colours, and blended edges add more. Flags 15 count as blended
        // because their edge line is anti-aliased, as the caption test's faint corners also show.
        EXPECT_EQ(DistinctColours(image) > 2, c.blended);
        EXPECT_GE(DistinctColours(image), 2);
    }
}

}  // namespace
