/*
 * Builds map rectangles and derives their scales: recalc turns the corners and the pixel size into
 * pixels per degree (scaleX, scaleY, each the mean over two opposite edges) and pixels per metre
 * along the top edge, and both the constructor and CreateCopy end with it. LL2XY and XY2LonLat
 * then convert with those scales, measuring from the right and top edges, and DistanceToPixels
 * multiplies by PixPerMeter.
 */
#include "monitoring/map/uMapRect.h"

#include "platform/Numbers.h"

#include <cmath>

namespace {

constexpr double kRectMetresPerKm = 1000;

// The mean of two pixels-per-degree figures; 1.0 when either edge has no
// extent in degrees or the figure is no finite number.
double MeanScale(double pixels, double span1, double span2)
{
    if (span1 == 0 || span2 == 0)
        return 1.0;
    // Example: 1000 pixels over edges of 1.0 and 0.8 degrees give (1000 + 1250) / 2 = 1125 pixels
    // per degree.
    const double scale = (pixels / span1 + pixels / span2) / 2;
    return std::isfinite(scale) ? scale : 1.0;
}

}  // namespace

TMapRect TMapRect::CreateCopy(const TMapRect& mr)
{
    TMapRect r;
    // Overwritten by recalc below; the scales and PixPerMeter held by mr are never read.
    r.PixPerMeter = 1.0f;
    r.tl_lat = mr.tl_lat;
    r.tl_lon = mr.tl_lon;
    r.tr_lat = mr.tr_lat;
    r.tr_lon = mr.tr_lon;
    r.bl_lat = mr.bl_lat;
    r.bl_lon = mr.bl_lon;
    r.br_lat = mr.br_lat;
    r.br_lon = mr.br_lon;
    r.width = mr.width;
    r.height = mr.height;
    r.errX = mr.errX;
    r.errY = mr.errY;
    r.recalc();
    return r;
}

TMapRect::TMapRect(double tl_a, double tl_o, double tr_a, double tr_o, double bl_a, double bl_o,
                   double br_a, double br_o, int wi, int he)
    : bl_lat(bl_a), bl_lon(bl_o), br_lat(br_a), br_lon(br_o), height(he), tl_lat(tl_a),
      tl_lon(tl_o), tr_lat(tr_a), tr_lon(tr_o), width(wi), PixPerMeter(1.0f)
{
    recalc();
}

bool TMapRect::inrect(double la, double lo) const
{
    return bl_lat <= la && la <= tl_lat && tl_lon <= lo && lo <= tr_lon;
}

QPoint TMapRect::LL2XY(const TMapPoint& mp) const
{
    // Example: width 1000, tr_lon 24, longitude 23.5 and scaleX 1000 give x = 1000 − 500 = 500; y
    // grows southward from tl_lat.
    return QPoint(RoundToInt(width - (tr_lon - mp.longtuide) * scaleX),
                  RoundToInt((tl_lat - mp.latuide) * scaleY));
}

TMapPoint TMapRect::XY2LonLat(double X, double Y) const
{
    TMapPoint p;
    p.longtuide = (tr_lon + br_lon) / 2;
    if (scaleX != 0)
        p.longtuide -= (double(width) + errX - X) / scaleX;
    p.latuide = (tl_lat + tr_lat) / 2;
    if (scaleY != 0)
        p.latuide += (errY - Y) / scaleY;
    return p;
}

double TMapRect::DistanceToPixels(int meters) const
{
    return meters * double(PixPerMeter);
}

void TMapRect::recalc()
{
    double d = DistanceKm(tl_lat, tl_lon, tl_lat, tr_lon);
    if (d == 0)
        d = 1;
    // Example: a width of 1000 pixels over a 2 km top edge gives 1000 / 2000 = 0.5 pixels per
    // metre.
    PixPerMeter = float(width / (d * kRectMetresPerKm));
    scaleX = MeanScale(width, tr_lon - tl_lon, br_lon - bl_lon);
    scaleY = MeanScale(height, tl_lat - bl_lat, tr_lat - br_lat);
    Alpha = 0;
}

QString TMapRect::ToString() const
{
    return QStringLiteral("MapRect -> TL:") + FloatToStrF(tl_lat, 5) + QLatin1Char(',') +
           FloatToStrF(tl_lon, 5) + QStringLiteral(" BR:") + FloatToStrF(br_lat, 5) +
           QLatin1Char(',') + FloatToStrF(br_lon, 5);
}
