#include "core/base/Geo.h"

#include "core/base/String_Routines.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// The program's own constants: pi as written in the conversions, and one
// degree of arc = 60 nautical miles of 1.1515 statute miles of 1.609344 km.
constexpr double kPi = 3.1415926535897931;
constexpr double kMinutesPerDegree = 60;
constexpr double kMilesPerNauticalMile = 1.1515;
constexpr double kKmPerMile = 1.609344;

// A triangle whose smallest slack (two sides' sum minus the third) is below
// this share of its perimeter has its points on one line.
constexpr double kDegenerateSlack = 1e-9;

// 100/60 with ten decimals: the stored map coordinates were written with it.
constexpr double kMinutesToFraction = 1.6666666666;

}  // namespace

TMapPoint MapPoint(double latitude, double longitude)
{
    return TMapPoint{latitude, longitude};
}

double DegToRad(double degrees)
{
    return degrees * kPi / 180;
}

double RadToDeg(double radians)
{
    return radians * 180 / kPi;
}

double ArcCos(double x)
{
    if (x == 1)
        return 0;
    if (x == -1)
        return kPi;
    return kPi / 2 - std::atan(x / std::sqrt(1 - x * x));
}

double DistanceKm(double lat1, double lon1, double lat2, double lon2)
{
    // A parked vehicle repeats its position in every record. For about one
    // position in nine the cosine sum of a point with itself rounds to just
    // below 1, which the formula turns into 0.1 m per record on the odometer.
    if (lat1 == lat2 && lon1 == lon2)
        return 0;
    const double phi1 = DegToRad(lat1);
    const double phi2 = DegToRad(lat2);
    double c = std::sin(phi1) * std::sin(phi2) +
               std::cos(phi1) * std::cos(phi2) * std::cos(DegToRad(lon1 - lon2));
    // Coordinates that are no numbers, or so large that their angle overflows,
    // give no distance rather than a NaN that would spoil every later sum.
    if (std::isnan(c))
        return 0;
    // For identical or nearly identical points the sum can round to just above
    // 1, where the arc cosine has no value; the distance there tends to 0.
    if (c > 1)
        c = 1;
    else if (c < -1)
        c = -1;
    const double a = RadToDeg(ArcCos(c));
    const double miles = a * kMinutesPerDegree * kMilesPerNauticalMile;
    return miles * kKmPerMile;
}

double PointsDistanceKm(const TMapPoint& a, const TMapPoint& b)
{
    return DistanceKm(a.latuide, a.longtuide, b.latuide, b.longtuide);
}

TMapPoint PolygonCentroid(const TMapPointsArray& points)
{
    if (points.empty())
        return TMapPoint{};
    double lat = 0;
    double lon = 0;
    for (const TMapPoint& p : points) {
        lat += p.latuide;
        lon += p.longtuide;
    }
    const double n = static_cast<double>(points.size());
    return TMapPoint{lat / n, lon / n};
}

double HeronArea(double a, double b, double c)
{
    if (!(a < b + c && b < a + c && c < a + b))
        return 0;
    // Sides of points on one great circle add up only to rounding, and Heron's
    // product turns that rounding into square metres of area: such a triangle
    // is degenerate.
    const double slack = std::min({b + c - a, a + c - b, a + b - c});
    if (slack < kDegenerateSlack * (a + b + c))
        return 0;
    const double s = (a + b + c) / 2;
    // The product of a near-degenerate triangle is mostly rounding: never take
    // the root of a negative one.
    const double product = s * (s - a) * (s - b) * (s - c);
    return product > 0 ? std::sqrt(product) : 0;
}

double PolygonAreaKm2(const TMapPointsArray& points)
{
    if (points.size() < 3)
        return 0;
    const TMapPoint centre = PolygonCentroid(points);
    const auto triangle = [&centre](const TMapPoint& start, const TMapPoint& end) {
        return HeronArea(PointsDistanceKm(end, start), PointsDistanceKm(centre, start),
                         PointsDistanceKm(centre, end));
    };
    double sum = 0;
    for (size_t i = 1; i < points.size(); ++i)
        sum += triangle(points[i], points[i - 1]);
    sum += triangle(points.back(), points.front());
    return sum;
}

QString DegMinToDecimal(const QString& text)
{
    QString t = text;
    if (!t.contains(QLatin1Char('.')))
        t += QStringLiteral(".000000");
    const QStringList pieces = SplitByDelimiter(t, QStringLiteral("."));
    const QString degrees = pieces.value(0);
    const QString minutes = pieces.value(1);
    const double f = StrToFloatDef(QStringLiteral("0.") + minutes, 0) * kMinutesToFraction;
    // FloatToStr never switches to exponent notation, so tiny fractions stay digits.
    const QString formatted = FloatToStr(f);
    const qsizetype point = formatted.indexOf(QLatin1Char('.'));
    const QString fraction = point < 0 ? formatted : formatted.mid(point + 1);
    return degrees + QLatin1Char('.') + fraction;
}
