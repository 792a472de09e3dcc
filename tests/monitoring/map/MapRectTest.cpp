#include "monitoring/map/uMapRect.h"

#include "tests/support/lib/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One degree square from 43 N 23 E to 42 N 24 E on a 1000 x 800 image.
TMapRect DegreeSquare()
{
    return TMapRect(43, 23, 43, 24, 42, 23, 42, 24, 1000, 800);
}

TEST(MapRect, DegreeSquareConvertsBothWays)
{
    const TMapRect r = DegreeSquare();
    EXPECT_DOUBLE_EQ(r.scaleX, 1000);
    EXPECT_DOUBLE_EQ(r.scaleY, 800);
    // The top edge along 43 N is 81.3184 km by the program's distance.
    EXPECT_NEAR(r.PixPerMeter, 0.0122973f, 5e-8);
    EXPECT_EQ(r.Alpha, 0);

    struct Case {
        const char* name;
        double lat, lon;
        QPoint xy;
    };
    const Case cases[] = {
        {"centre", 42.5, 23.5, {500, 400}},
        {"top-left corner", 43, 23, {0, 0}},
        {"bottom-right corner", 42, 24, {1000, 800}},
        {"outside to the north-west", 43.5, 22.5, {-500, -400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.LL2XY(MapPoint(c.lat, c.lon)), c.xy);
        const TMapPoint back = r.XY2LonLat(c.xy.x(), c.xy.y());
        EXPECT_DOUBLE_EQ(back.latuide, c.lat);
        EXPECT_DOUBLE_EQ(back.longtuide, c.lon);
    }
}

TEST(MapRect, InsideCountsEveryEdgeAndOnlyThreeCorners)
{
    const TMapRect r = DegreeSquare();
    struct Case {
        const char* name;
        double lat, lon;
        bool inside;
    };
    const Case cases[] = {
        {"top-right corner", 43, 24, true},
        {"bottom-left corner", 42, 23, true},
        {"just north", 43.0001, 24, false},
        {"just east", 43, 24.0001, false},
        {"just south", 41.9999, 23.5, false},
        {"just west", 42.5, 22.9999, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.inrect(c.lat, c.lon), c.inside) << c.name;

    // The bottom-right corner takes no part: moving it changes nothing.
    TMapRect skewed = r;
    skewed.br_lat = 10;
    skewed.br_lon = 10;
    EXPECT_TRUE(skewed.inrect(42, 24));
}

TEST(MapRect, PixelsRoundHalfToEven)
{
    // Two pixels over one degree of longitude: a quarter degree is half a
    // pixel, which goes to the even neighbour (rounding away from zero would
    // give 1 for 0.25).
    const TMapRect r(1, 0, 1, 1, 0, 0, 0, 1, 2, 2);
    ASSERT_DOUBLE_EQ(r.scaleX, 2);
    struct Case {
        double lon;
        int x;
    };
    for (const Case& c : {Case{0.25, 0}, Case{0.75, 2}, Case{0.5, 1}, Case{-0.25, 0}, Case{-0.75, -2}})
        EXPECT_EQ(r.LL2XY(MapPoint(1, c.lon)).x(), c.x) << c.lon;
}

TEST(MapRect, PixelToPositionStartsFromTheEdgeMeansAndTheCorrections)
{
    // A skewed rectangle: the right edge's longitudes and the top edge's
    // latitudes differ, so XY2LonLat is not LL2XY's inverse.
    TMapRect r(43, 23, 43.2, 24, 42, 23, 42, 24.4, 1000, 800);
    r.errX = 10;
    r.errY = -20;
    const TMapPoint p = r.XY2LonLat(500, 400);
    EXPECT_DOUBLE_EQ(p.longtuide, (24 + 24.4) / 2 - (1000 + 10 - 500) / r.scaleX);
    EXPECT_DOUBLE_EQ(p.latuide, (43 + 43.2) / 2 + (-20 - 400) / r.scaleY);
}

TEST(MapRect, RecalculatedCopyKeepsCornersSizeAndCorrections)
{
    TMapRect source;
    source.tl_lat = 43;
    source.tl_lon = 23;
    source.tr_lat = 43.1;
    source.tr_lon = 24;
    source.bl_lat = 42;
    source.bl_lon = 23.1;
    source.br_lat = 42.1;
    source.br_lon = 24.2;
    source.width = 1000;
    source.height = 800;
    source.errX = 3;
    source.errY = -2;
    source.Alpha = 7;
    // Left as an empty rectangle leaves them: never recalculated.
    ASSERT_EQ(source.scaleX, 1.0);
    ASSERT_EQ(source.PixPerMeter, 0.0f);

    const TMapRect copy = TMapRect::CreateCopy(source);
    EXPECT_EQ(copy.tl_lat, 43);
    EXPECT_EQ(copy.tl_lon, 23);
    EXPECT_EQ(copy.tr_lat, 43.1);
    EXPECT_EQ(copy.tr_lon, 24);
    EXPECT_EQ(copy.bl_lat, 42);
    EXPECT_EQ(copy.bl_lon, 23.1);
    EXPECT_EQ(copy.br_lat, 42.1);
    EXPECT_EQ(copy.br_lon, 24.2);
    EXPECT_EQ(copy.width, 1000);
    EXPECT_EQ(copy.height, 800);
    EXPECT_EQ(copy.errX, 3);
    EXPECT_EQ(copy.errY, -2);
    EXPECT_EQ(copy.Alpha, 0);
    EXPECT_DOUBLE_EQ(copy.scaleX, (1000 / 1.0 + 1000 / (24.2 - 23.1)) / 2);
    EXPECT_DOUBLE_EQ(copy.scaleY, (800 / 1.0 + 800 / (43.1 - 42.1)) / 2);
    EXPECT_GT(copy.PixPerMeter, 0.012f);
    EXPECT_DOUBLE_EQ(copy.DistanceToPixels(1000), 1000 * double(copy.PixPerMeter));
}

TEST(MapRect, EmptyRectangleMeasuresNoPixels)
{
    const TMapRect r;
    EXPECT_EQ(r.scaleX, 1.0);
    EXPECT_EQ(r.scaleY, 1.0);
    EXPECT_EQ(r.DistanceToPixels(5000), 0);
}

TEST(MapRect, TextUsesAPointWhateverTheLocale)
{
    const ScopedLocale locale("bg_BG.UTF-8");
    ASSERT_TRUE(locale.Took());
    EXPECT_EQ(DegreeSquare().ToString(),
              QStringLiteral("MapRect -> TL:43.00000,23.00000 BR:42.00000,24.00000"));
    const TMapRect fine(42.123456, -23.5, 0, 0, 0, 0, -0.5, 24.999996, 1, 1);
    EXPECT_EQ(fine.ToString(), QStringLiteral("MapRect -> TL:42.12346,-23.50000 BR:-0.50000,25.00000"));
}

TEST(MapRect, DegenerateRectanglesGiveDefinedNumbers)
{
    // A set image without its calibration file keeps every corner at 0; as a
    // view's current map it is recalculated and converted all the same.
    struct Case {
        const char* name;
        TMapRect rect;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"all corners 0", TMapRect(0, 0, 0, 0, 0, 0, 0, 0, 256, 256)},
        {"one edge without extent", TMapRect(43, 23, 43, 23, 42, 23, 42, 24, 256, 256)},
        {"no size", TMapRect(43, 23, 43, 24, 42, 23, 42, 24, 0, 0)},
        {"corners beyond any number", TMapRect(nan, inf, nan, -inf, 1e308, -1e308, 0, 0, 256, 256)},
        {"tiny extent", TMapRect(1e-300, 0, 1e-300, 1e-300, 0, 0, 0, 1e-300, 1 << 30, 1 << 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(std::isfinite(c.rect.scaleX));
        EXPECT_TRUE(std::isfinite(c.rect.scaleY));
        EXPECT_TRUE(std::isfinite(c.rect.PixPerMeter));
        for (const TMapPoint p : {MapPoint(0, 0), MapPoint(42.5, 23.5), MapPoint(nan, inf), MapPoint(1e308, -1e308)})
            (void)c.rect.LL2XY(p);
        (void)c.rect.XY2LonLat(128, 128);
    }
    // Coinciding corners keep the scales at 1.0.
    const TMapRect zero(0, 0, 0, 0, 0, 0, 0, 0, 256, 256);
    EXPECT_EQ(zero.scaleX, 1.0);
    EXPECT_EQ(zero.scaleY, 1.0);
    EXPECT_EQ(zero.LL2XY(MapPoint(0.5, 0.5)), QPoint(256, 0));
    // A size of 0 gives scales of 0, and a pixel then lies on the edge means.
    const TMapRect flat(43, 23, 43, 24, 42, 23, 42, 24, 0, 0);
    EXPECT_EQ(flat.scaleX, 0);
    EXPECT_EQ(flat.XY2LonLat(10, 10), MapPoint(43, 24));
    // A correction near the end of the integer range adds up as a number.
    TMapRect corrected = DegreeSquare();
    corrected.errX = std::numeric_limits<int>::max();
    EXPECT_DOUBLE_EQ(corrected.XY2LonLat(0, 0).longtuide,
                     24 - (1000.0 + std::numeric_limits<int>::max()) / 1000);
}

}  // namespace
