/*
 * Checks two geometry helpers: MetresToDegreeExtents against the same conversion done here by hand
 * through a fixed reference TMapRect, for points inside it, far from it, south-west of the origin
 * and for zero metres, and LinePathCaption as the sum of segment distances in kilometres.
 */
#include "monitoring/map/uUserMapObjects.h"

#include "platform/Numbers.h"

#include <gtest/gtest.h>

namespace {

// The reference rectangle written out here from its corners, apart from the
// code under test.
TDegreeExtents ExtentsThroughTheReferenceRectangle(const TMapPoint& c, int metres)
{
    // Moves metres times PixPerMeter pixels right and down from the point in the reference
    // rectangle and converts back; the absolute degree differences, longitude first, are the
    // extents.
    const TMapRect ref(42.08433, 24.45567, 42.08433, 24.47617, 42.06917, 24.45567, 42.06917, 24.47617,
                       3000, 3000);
    const QPoint p = ref.LL2XY(c);
    const double d = metres * double(ref.PixPerMeter);
    const TMapPoint q = ref.XY2LonLat(p.x() + d, p.y() + d);
    return {std::abs(q.longtuide - c.longtuide), std::abs(q.latuide - c.latuide)};
}

TEST(UserObjectGeometry, MetresBecomeDegreesThroughTheReferenceRectangle)
{
    struct Case {
        const char* name;
        TMapPoint coord;
        int metres;
    };
    const Case cases[] = {
        {"inside the rectangle", MapPoint(42.075, 24.465), 1000},
        {"far from it", MapPoint(55.75, 37.62), 250},
        {"south-west of the origin", MapPoint(-33.9, -18.4), 5000},
        {"nothing", MapPoint(42.075, 24.465), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDegreeExtents want = ExtentsThroughTheReferenceRectangle(c.coord, c.metres);
        const TDegreeExtents got = MetresToDegreeExtents(c.coord, c.metres);
        EXPECT_NEAR(got.lon, want.lon, 1e-9);
        EXPECT_NEAR(got.lat, want.lat, 1e-9);
    }
    // A kilometre is about 1/111 of a degree of latitude there, and more of
    // a degree of longitude.
    const TDegreeExtents km = MetresToDegreeExtents(MapPoint(42.075, 24.465), 1000);
    // One kilometre is about 1/111.19 degree of latitude, and longitude divides further by the
    // cosine of the latitude.
    EXPECT_NEAR(km.lat, 1.0 / 111.19, 0.0002);
    EXPECT_NEAR(km.lon, 1.0 / (111.19 * std::cos(DegToRad(42.08))), 0.0002);
}

TEST(UserObjectGeometry, LineCaptionIsTheSumOfTheSegmentsInKilometres)
{
    const TMapPoint a = MapPoint(42.0, 23.0), b = MapPoint(42.1, 23.2), c = MapPoint(42.3, 23.1);
    const double km = PointsDistanceKm(a, b) + PointsDistanceKm(b, c);
    EXPECT_EQ(LinePathCaption({a, b, c}), FloatToStrF(km, 2) + QStringLiteral(" km"));
    // A repeated point gives 0.00 km, and one degree of longitude on the equator gives 111.19 km.
    EXPECT_EQ(LinePathCaption({a, a}), QStringLiteral("0.00 km"));
    EXPECT_EQ(LinePathCaption({MapPoint(0, 0), MapPoint(0, 1)}), QStringLiteral("111.19 km"));
}

}  // namespace
