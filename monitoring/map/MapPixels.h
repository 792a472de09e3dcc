#pragma once
// Pixel arithmetic and one-pixel lines shared by the map objects.

#include "core/base/Geo.h"

#include <QPoint>
#include <QPointF>

#include <algorithm>
#include <cstdint>

class QColor;
class QPainter;
class TMapRect;

// Pixels are kept within this reach of the origin, so hostile coordinates,
// sizes and scales read from stored texts never overflow the pixel
// arithmetic nor reach the drawing library as huge numbers.
constexpr std::int64_t kPixelReach = 1 << 24;

inline int ClampPixel(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, -kPixelReach, kPixelReach));
}

// Integer pixels name pixel centres: a line through (x, y) covers pixel (x, y).
constexpr QPointF kPixelCentre(0.5, 0.5);

// Where picture pixel v lands in a view whose left or top edge is picture
// pixel `origin`: v and the origin are each scaled and rounded half to even,
// and the view pixel is their difference, kept within the pixel reach. So a
// view moved by whole picture pixels moves everything it shows by the same
// whole view pixels, at any scale: a picture of the last paint moved along
// is what a paint at the new place draws.
int ScaledFromOrigin(std::int64_t v, std::int64_t origin, double scale);

// The view pixel of a coordinate: its picture pixel on `rect` placed from the
// picture's origin (mapX, mapY) at the view's scale (ScaledFromOrigin).
QPoint PlacePixel(const TMapPoint& coord, int mapX, int mapY, double scale, const TMapRect& rect);

// A one-pixel anti-aliased line with both end pixels.
void LineWithLastPixel(QPainter& ca, QPoint a, QPoint b, const QColor& color);
