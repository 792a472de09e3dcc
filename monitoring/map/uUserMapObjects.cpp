#include "monitoring/map/uUserMapObjects.h"

#include "platform/Numbers.h"

#include <cmath>

namespace {

// The reference rectangle's corners and size.
constexpr double kRefTopLat = 42.08433;
constexpr double kRefBottomLat = 42.06917;
constexpr double kRefLeftLon = 24.45567;
constexpr double kRefRightLon = 24.47617;
constexpr int kRefPixels = 3000;

}  // namespace

TMapRect RadiusReferenceRect()
{
    return TMapRect(kRefTopLat, kRefLeftLon, kRefTopLat, kRefRightLon, kRefBottomLat, kRefLeftLon,
                    kRefBottomLat, kRefRightLon, kRefPixels, kRefPixels);
}

TDegreeExtents MetresToDegreeExtents(const TMapPoint& coord, int metres)
{
    static const TMapRect reference = RadiusReferenceRect();
    const QPoint p = reference.LL2XY(coord);
    const double d = reference.DistanceToPixels(metres);
    const TMapPoint corner = reference.XY2LonLat(p.x() + d, p.y() + d);
    TDegreeExtents e;
    e.lon = std::abs(corner.longtuide - coord.longtuide);
    e.lat = std::abs(corner.latuide - coord.latuide);
    return e;
}

QString LinePathCaption(const TMapPointsArray& points)
{
    double km = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        km += PointsDistanceKm(points[i - 1], points[i]);
    return FloatToStrF(km, 2) + QStringLiteral(" km");
}
