#pragma once
// Geographic routines: the point type, the great-circle distance on a sphere
// with the program's own constants, polygon centroid and area, and the
// degrees-and-minutes text conversion. Every travelled distance, odometer and
// map measure of the program comes from DistanceKm, so its formula and its
// rounding points must not change.

#include <QString>
#include <vector>

// A geographic point in degrees (north and east positive). The field names are
// spelt so throughout the system.
struct TMapPoint {
    double latuide = 0;
    double longtuide = 0;

    bool operator==(const TMapPoint&) const = default;
};

// The vertices of a line or of a polygon, which closes implicitly.
using TMapPointsArray = std::vector<TMapPoint>;

TMapPoint MapPoint(double latitude, double longitude);

double DegToRad(double degrees);
double RadToDeg(double radians);
// Arc cosine built on the arc tangent, as the distance has always used it.
// Arguments outside [-1, 1] give NaN.
double ArcCos(double x);

// Kilometres between two positions by the spherical law of cosines. Identical
// or nearly identical points give 0, and so do coordinates that are no
// numbers or far beyond any position: never NaN.
double DistanceKm(double lat1, double lon1, double lat2, double lon2);
double PointsDistanceKm(const TMapPoint& a, const TMapPoint& b);

// The mean of the vertices; (0, 0) for no vertices.
TMapPoint PolygonCentroid(const TMapPointsArray& points);
// Area of a triangle from its sides; 0 for an impossible one and for a
// degenerate one, whose sides add up within 1e-9 of its perimeter.
double HeronArea(double a, double b, double c);
// Area of the fan of triangles around the centroid: exact for polygons the
// centroid sees whole. Fewer than three vertices give 0.
double PolygonAreaKm2(const TMapPointsArray& points);

// "42.3015" (42 degrees 30.15 minutes) -> "42.50249999999...": the degrees
// text stays as written, the minutes become the decimal fraction. Always in
// fixed notation.
QString DegMinToDecimal(const QString& text);
