#pragma once
// The tie of one map image to the globe: the latitude and longitude of its
// four corners, its size in pixels and the scales derived from them, with the
// conversions between coordinates and pixels the map view and the map objects
// use.

#include "core/base/Geo.h"

#include <QPoint>
#include <QString>

class TMapRect {
public:
    // Not used by any conversion; every constructor and recalc set it to 0.
    double Alpha = 0;
    // Corners in degrees.
    double bl_lat = 0, bl_lon = 0;
    double br_lat = 0, br_lon = 0;
    // Pixel corrections of XY2LonLat (from a calibration file's "er" line).
    int errX = 0, errY = 0;
    // Image height in pixels.
    int height = 0;
    // Pixels per degree of longitude and of latitude; 1.0 until recalc has
    // something to divide by.
    double scaleX = 1.0, scaleY = 1.0;
    double tl_lat = 0, tl_lon = 0;
    double tr_lat = 0, tr_lon = 0;
    // Image width in pixels.
    int width = 0;
    // Pixels per metre along the top edge; 0 in an empty rectangle, which
    // therefore measures every distance as 0 pixels until recalculated.
    float PixPerMeter = 0;

    // An empty rectangle: corners, size and PixPerMeter 0, scales 1.0.
    TMapRect() = default;
    // A rectangle copies as the plain value it is (scales included); the
    // recalculated copy is CreateCopy.
    TMapRect(const TMapRect&) = default;
    TMapRect& operator=(const TMapRect&) = default;
    // The corners, size and corrections of `mr` with PixPerMeter 1.0 and then
    // recalc: scales and PixPerMeter recomputed whatever `mr` held. This is
    // how a map's rectangle becomes a view's current one.
    static TMapRect CreateCopy(const TMapRect& mr);
    // Corners as (latitude, longitude) pairs, size in pixels; recalculated.
    TMapRect(double tl_a, double tl_o, double tr_a, double tr_o, double bl_a, double bl_o,
             double br_a, double br_o, int wi, int he);

    // Bottom-left latitude ≤ la ≤ top-left latitude and top-left longitude ≤
    // lo ≤ top-right longitude, all inclusive (the bottom-right corner takes
    // no part).
    bool inrect(double la, double lo) const;
    // The pixel of a position, rounded half to even. A non-finite result is
    // clamped the platform's way (NaN gives 0), so it is always defined.
    QPoint LL2XY(const TMapPoint& mp) const;
    // The position of a pixel, measured from the mean of the right edge and
    // the mean of the top edge and corrected by errX/errY: not the exact
    // inverse of LL2XY on a skewed rectangle. A zero scale adds no offset.
    TMapPoint XY2LonLat(double X, double Y) const;
    double DistanceToPixels(int meters) const;
    // Scales and PixPerMeter from the corners and the size. A scale whose
    // formula would divide by 0 (coinciding corners), or give no finite
    // number, is 1.0; a top edge of length 0 counts as 1 km.
    void recalc();
    // "MapRect -> TL:43.00000,23.00000 BR:42.00000,24.00000", "." whatever
    // the locale.
    QString ToString() const;
};
