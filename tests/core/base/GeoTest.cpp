#include "core/base/Geo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DistanceKm, OneDegreeOfLatitudeIsTheProgramsDegreeOfArc)
{
    struct Case {
        double lat1, lon1, lat2, lon2, km, tolerance;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 111.18957696, 1e-9},
        {42.6959, 23.3232, 43.6959, 23.3232, 111.18957696, 1e-9},
        {43.6959, 23.3232, 42.6959, 23.3232, 111.18957696, 1e-9},
        // One degree of longitude shrinks with the cosine of the latitude.
        {42.6959, 23.3232, 42.6959, 24.3232, 81.71976159, 1e-7},
        {0, 0, 0, 180, 180 * 111.18957696, 1e-6},
        {90, 0, -90, 0, 180 * 111.18957696, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << ","
                                        << c.lon2);
        EXPECT_NEAR(DistanceKm(c.lat1, c.lon1, c.lat2, c.lon2), c.km, c.tolerance);
    }
}

// A parked vehicle sends the same position again and again; its distance is
// added to the odometer, so it must be exactly 0 and never NaN. Computed by the
// formula alone, a few percent of such positions come out as NaN and about one
// in nine as 0.1 m.
TEST(DistanceKm, IdenticalPointsGiveExactlyZeroEverywhere)
{
    int nonZero = 0;
    for (double lat = 41.0; lat <= 44.5; lat += 0.0037) {
        for (double lon = 22.0; lon <= 29.0; lon += 0.0037) {
            const double d = DistanceKm(lat, lon, lat, lon);
            if (d != 0) {
                ++nonZero;
                ADD_FAILURE() << lat << "," << lon << " gives " << d;
                if (nonZero > 5)
                    return;
            }
        }
    }
}

TEST(DistanceKm, NearlyIdenticalPointsStayFinite)
{
    for (double lat = 41.0; lat <= 44.5; lat += 0.0137) {
        const double d = DistanceKm(lat, 23.3232, lat + 1e-9, 23.3232 + 1e-9);
        ASSERT_TRUE(std::isfinite(d)) << lat;
        EXPECT_LT(d, 0.001) << lat;
    }
}

// A damaged record can carry any number as a coordinate; its distance must
// not turn the odometer into NaN.
TEST(DistanceKm, ImpossibleCoordinatesGiveNoDistance)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const double cases[][4] = {
        {42.7, 23.3, 0.17, 6.0205e307},
        {6.0205e307, 23.3, 42.7, 23.3},
        {nan, 23.3, 42.7, 23.3},
        {42.7, inf, 42.7, 23.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " -> " << c[2] << "," << c[3]);
        EXPECT_EQ(DistanceKm(c[0], c[1], c[2], c[3]), 0);
    }
}

TEST(ArcCos, EndsAndMiddle)
{
    EXPECT_EQ(ArcCos(1), 0);
    EXPECT_EQ(ArcCos(-1), 3.1415926535897931);
    EXPECT_DOUBLE_EQ(ArcCos(0), 3.1415926535897931 / 2);
    EXPECT_NEAR(ArcCos(0.5), std::acos(0.5), 1e-15);
    EXPECT_NEAR(ArcCos(-0.5), std::acos(-0.5), 1e-15);
}

TEST(PolygonAreaKm2, FanAroundTheCentroid)
{
    struct Case {
        const char* name;
        TMapPointsArray points;
        double km2;
        double tolerance;
    };
    const Case cases[] = {
        {"square of 0.1 degree", {{0, 0}, {0, 0.1}, {0.1, 0.1}, {0.1, 0}}, 123.631, 0.001},
        {"same square, other way round", {{0, 0}, {0.1, 0}, {0.1, 0.1}, {0, 0.1}}, 123.631, 0.001},
        {"no points", {}, 0, 0},
        {"one point", {{42, 23}}, 0, 0},
        {"two points", {{42, 23}, {43, 24}}, 0, 0},
        // Points on one great circle enclose nothing. Heron's formula is
        // ill-conditioned there: its rounding alone would leave up to thousands
        // of square metres.
        {"three points on the equator", {{0, 0}, {0, 0.1}, {0, 0.2}}, 0, 0},
        {"three points on a meridian", {{42.0, 23.3}, {42.1, 23.3}, {42.2, 23.3}}, 0, 0},
        {"three points on a longer meridian line", {{42.0, 23.3}, {42.5, 23.3}, {43.0, 23.3}}, 0,
         0},
        {"four points on a meridian", {{42.0, 23.3}, {42.1, 23.3}, {42.2, 23.3}, {42.3, 23.3}}, 0,
         0},
        {"four points on the equator", {{0, 10}, {0, 10.5}, {0, 11}, {0, 11.5}}, 0, 0},
        // 1.1 km long and 8 m wide: thin, but no rounding.
        {"a thin triangle keeps its area", {{42.0, 23.3}, {42.005, 23.3001}, {42.01, 23.3}},
         0.004594, 0.000001},
        {"three identical points", {{42.7, 23.3}, {42.7, 23.3}, {42.7, 23.3}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double area = PolygonAreaKm2(c.points);
        ASSERT_TRUE(std::isfinite(area));
        EXPECT_NEAR(area, c.km2, c.tolerance);
    }
}

TEST(PolygonCentroid, MeanOfTheVerticesAndOriginForNone)
{
    EXPECT_EQ(PolygonCentroid({}), MapPoint(0, 0));
    EXPECT_EQ(PolygonCentroid({{1, 2}, {3, 6}, {5, 1}}), MapPoint(3, 3));
}

TEST(HeronArea, TrianglesFromTheirSides)
{
    struct Case {
        double a, b, c, area;
    };
    const Case cases[] = {
        {3, 4, 5, 6},
        {5, 3, 4, 6},
        {1, 1, 2, 0},      // degenerate
        {1, 1, 3, 0},      // impossible
        {0, 0, 0, 0},
        {2, 2, 2, std::sqrt(3.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        EXPECT_DOUBLE_EQ(HeronArea(c.a, c.b, c.c), c.area);
    }
}

TEST(DegMinToDecimal, MinutesBecomeTheFraction)
{
    struct Case {
        const char* text;
        const char* decimal;
    };
    const Case cases[] = {
        {"42.30", "42.49999999998"},
        {"42", "42.0"},
        {"-42.30", "-42.49999999998"},
        // Minutes of 60 or more lose the whole degree the scaling makes.
        {"42.61", "42.016666666626"},
        {"23.1959", "23.32649999998694"},
        // Tiny minutes stay in fixed notation.
        {"42.000001", "42.0000016666666666"},
        {"42.0000001", "42.00000016666666666"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString result = DegMinToDecimal(QString::fromLatin1(c.text));
        EXPECT_EQ(result, QString::fromLatin1(c.decimal));
        EXPECT_FALSE(result.contains(QLatin1Char('e'), Qt::CaseInsensitive));
    }
}

}  // namespace
