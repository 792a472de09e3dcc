/*
 * Checks BuildTrackRuns, which turns placed track points into three things: the indices it uses,
 * runs of one colour holding polylines of point indices, and the indices that get dots. Also
 * checks CorridorQuad and CorridorHalfWidth, which shape a thick segment. TTrackRunOptions turns
 * painting every point, dot thinning by distance, dots and lines on or off. P builds a point at a
 * pixel with a colour and a visibility.
 */
#include "monitoring/map/uMultiMapObjects.h"
#include "tests/support/lib/MapColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using Indices = std::vector<int>;
using RunLines = std::vector<std::vector<int>>;


TPlacedTrackPoint P(int x, int y, TColor color = kRed, bool visible = true)
{
    TPlacedTrackPoint p;
    p.x = x;
    p.y = y;
    p.color = color;
    p.visible = visible;
    return p;
}

TEST(TrackRuns, PointsCloserThanTenPixelsAreSkippedUnlessEveryPointMustBePainted)
{
    const std::vector<TPlacedTrackPoint> points = {P(100, 100), P(103, 102), P(106, 104), P(108, 107), P(110, 110)};
    // Points 1 to 3 lie within 10 pixels of point 0 on both axes and are skipped. Point 4 is
    // exactly 10, 10 away, which the next test shows is still close, yet it is used, so the last
    // point is kept.
    const TTrackLayout thin = BuildTrackRuns(points, {});
    EXPECT_EQ(thin.used, (Indices{0, 4}));
    ASSERT_EQ(thin.runs.size(), 1u);
    EXPECT_EQ(thin.runs[0].lines, (RunLines{{0, 4}}));

    TTrackRunOptions all;
    all.mustPaintAll = true;
    const TTrackLayout full = BuildTrackRuns(points, all);
    EXPECT_EQ(full.used, (Indices{0, 1, 2, 3, 4}));
    EXPECT_EQ(full.runs.at(0).lines, (RunLines{{0, 1, 2, 3, 4}}));
}

TEST(TrackRuns, EleventhPixelOnOneAxisIsFarEnough)
{
    // 10 pixels on both axes is still close; 11 on one axis is not.
    const TTrackLayout layout = BuildTrackRuns({P(0, 0), P(10, -10), P(11, 0), P(21, 10), P(30, 30)}, {});
    // (10, -10) is close to (0, 0) and skipped; (11, 0) is used; (21, 10) is 10, 10 from it and
    // skipped; (30, 30) is used.
    EXPECT_EQ(layout.used, (Indices{0, 2, 4}));
}

TEST(TrackRuns, AColourChangeStartsANewRunAtThePreviousPoint)
{
    const TTrackLayout layout =
        BuildTrackRuns({P(0, 0, kRed), P(20, 0, kRed), P(40, 0, kGreen), P(60, 0, kGreen)}, {});
    ASSERT_EQ(layout.runs.size(), 2u);
    EXPECT_EQ(layout.runs[0].color, kRed);
    EXPECT_EQ(layout.runs[0].lines, (RunLines{{0, 1}}));
    EXPECT_EQ(layout.runs[1].color, kGreen);
    // The green run repeats point 1, the last red point, so the two runs join at the change.
    EXPECT_EQ(layout.runs[1].lines, (RunLines{{1, 2, 3}}));
}

TEST(TrackRuns, AHiddenPointBreaksTheLine)
{
    struct Case {
        const char* name;
        std::vector<TPlacedTrackPoint> points;
        std::vector<RunLines> runs;  // lines per run
        int hidden;
    };
    // In the second case the green run starts at point 3, so no segment crosses the gap back to
    // point 1.
    const Case cases[] = {
        {"same colour after the hidden point: one run, two lines",
         {P(0, 0), P(20, 0), P(40, 0, kRed, false), P(60, 0), P(80, 0)},
         {{{0, 1}, {3, 4}}},
         2},
        {"new colour after the hidden point: no segment back to the last drawn point",
         {P(0, 0), P(20, 0), P(40, 0, kRed, false), P(60, 0, kGreen), P(80, 0, kGreen)},
         {{{0, 1}}, {{3, 4}}},
         2},
        {"hidden first point",
         {P(0, 0, kRed, false), P(20, 0), P(40, 0)},
         {{{1, 2}}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTrackLayout layout = BuildTrackRuns(c.points, {});
        ASSERT_EQ(layout.runs.size(), c.runs.size());
        for (std::size_t r = 0; r < c.runs.size(); ++r)
            EXPECT_EQ(layout.runs[r].lines, c.runs[r]) << "run " << r;
        // The hidden point is used (it carries the highlight) but joins no line.
        EXPECT_NE(std::find(layout.used.begin(), layout.used.end(), c.hidden), layout.used.end());
    }
}

TEST(TrackRuns, AHiddenPointThatMustBePaintedKeepsItsDotButNotItsSegments)
{
    TTrackRunOptions all;
    all.mustPaintAll = true;
    const TTrackLayout layout = BuildTrackRuns({P(0, 0), P(20, 0, kRed, false), P(40, 0)}, all);
    ASSERT_EQ(layout.runs.size(), 1u);
    // Each side of the hidden point becomes a line of a single point, while the dots list keeps
    // all three points.
    EXPECT_EQ(layout.runs[0].lines, (RunLines{{0}, {2}}));
    EXPECT_EQ(layout.dots, (Indices{0, 1, 2}));
}

TEST(TrackRuns, PointsBeyondTheDrawingBoundsAreLeftOutWithTheirSegments)
{
    const TTrackLayout layout = BuildTrackRuns({P(0, 0), P(100, 0), P(5000, 0), P(200, 0), P(300, 3073), P(400, 0)}, {});
    // x 5000 and y 3073 lie outside the bounds, so points 2 and 4 are dropped and the line joins 1
    // to 3 and 3 to 5.
    EXPECT_EQ(layout.used, (Indices{0, 1, 3, 5}));
    ASSERT_EQ(layout.runs.size(), 1u);
    EXPECT_EQ(layout.runs[0].lines, (RunLines{{0, 1, 3, 5}}));

    // The bounds themselves are inside; far-off ints do not overflow.
    const TTrackLayout edge =
        BuildTrackRuns({P(-4872, 3072), P(4872, -3072), P(INT_MIN, INT_MAX), P(0, 0)}, {});
    // ±4872 on x and ±3072 on y count as inside; the INT_MIN, INT_MAX point is dropped.
    EXPECT_EQ(edge.used, (Indices{0, 1, 3}));
}

TEST(TrackRuns, DotsAreThinnedAndKeptInsideTheVisibleArea)
{
    std::vector<TPlacedTrackPoint> points;
    for (int i = 0; i < 6; ++i)
        points.push_back(P(i * 20, 0));
    points[4].dotAllowed = false;

    TTrackRunOptions options;
    // Point 4 has dotAllowed false and never gets a dot. With pointsDistance 30: point 0 is at x
    // 0, then point 2 at x 40; point 3 at 60 is only 20 from it, and point 5 at 100 is kept.
    EXPECT_EQ(BuildTrackRuns(points, options).dots, (Indices{0, 1, 2, 3, 5}));
    options.pointsDistance = 30;
    EXPECT_EQ(BuildTrackRuns(points, options).dots, (Indices{0, 2, 5}));
    options.dotsShow = false;
    EXPECT_TRUE(BuildTrackRuns(points, options).dots.empty());
}

TEST(TrackRuns, WithoutLinesNoRunsAreBuilt)
{
    TTrackRunOptions options;
    options.linesShow = false;
    const TTrackLayout layout = BuildTrackRuns({P(0, 0), P(20, 0), P(40, 0)}, options);
    EXPECT_TRUE(layout.runs.empty());
    // With lines off, every point is still used and dotted; an empty input gives no used points.
    EXPECT_EQ(layout.used, (Indices{0, 1, 2}));
    EXPECT_EQ(layout.dots, (Indices{0, 1, 2}));
    EXPECT_TRUE(BuildTrackRuns({}, {}).used.empty());
}

TEST(CorridorQuad, LengthensTheSegmentAndWidensItByTheHalfWidth)
{
    struct Case {
        const char* name;
        QPointF a, b;
        double w;
        std::array<QPointF, 4> corners;
    };
    // The corners, in order, are A' - v, B' - v, B' + v and A' + v, where A' = A - u and B' = B +
    // u. For the diagonal case, A' = (-3, -4) and B' = (6, 8), so A' - v = (-7, -1). A zero length
    // puts all four corners at the point.
    const Case cases[] = {
        // Eastward: u = (5, 0), v = perp(B' - A') = (0, -5).
        {"east", {10, 10}, {30, 10}, 5, {{{5, 15}, {35, 15}, {35, 5}, {5, 5}}}},
        // Southward (y grows): u = (0, 2), v = (2, 0).
        {"south", {0, 0}, {0, 10}, 2, {{{-2, -2}, {-2, 12}, {2, 12}, {2, -2}}}},
        // Diagonal 3-4-5: u = (3, 4) for w 5, v = (4, -3).
        {"diagonal", {0, 0}, {3, 4}, 5, {{{-7, -1}, {2, 11}, {10, 5}, {1, -7}}}},
        {"zero length", {7, 7}, {7, 7}, 5, {{{7, 7}, {7, 7}, {7, 7}, {7, 7}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<QPointF, 4> q = CorridorQuad(c.a, c.b, c.w);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(q[k].x(), c.corners[k].x(), 1e-9) << k;
            EXPECT_NEAR(q[k].y(), c.corners[k].y(), 1e-9) << k;
        }
    }
}

TEST(CorridorQuad, HalfWidthRoundsTheScaledWidthHalfToEven)
{
    EXPECT_EQ(CorridorHalfWidth(5, 1), 2);    // 2.5 -> 2
    EXPECT_EQ(CorridorHalfWidth(7, 1), 4);    // 3.5 -> 4
    EXPECT_EQ(CorridorHalfWidth(10, 0.5), 2);  // 2.5 -> 2
    // The half width is width × scale / 2, rounded half to even: 9 × 2 / 2 = 9. A NaN width gives
    // 0.
    EXPECT_EQ(CorridorHalfWidth(9, 2), 9);
    EXPECT_EQ(CorridorHalfWidth(std::nan(""), 1), 0);
}

}  // namespace
