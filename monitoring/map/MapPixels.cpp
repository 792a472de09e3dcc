#include "monitoring/map/MapPixels.h"

#include "monitoring/map/uMapRect.h"
#include "platform/Numbers.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace {

// Scaled pixels are kept within this: far beyond any picture, yet the
// difference of two stays an exact integer.
constexpr double kScaledReach = double(std::int64_t(1) << 52);

}  // namespace

int ScaledFromOrigin(std::int64_t v, std::int64_t origin, double scale)
{
    // A NaN scale stays NaN through the clamp and rounds to 0.
    const auto scaled = [scale](std::int64_t x) {
        return Round(std::clamp(scale * double(x), -kScaledReach, kScaledReach));
    };
    return ClampPixel(scaled(v) - scaled(origin));
}

QPoint PlacePixel(const TMapPoint& coord, int mapX, int mapY, double scale, const TMapRect& rect)
{
    const QPoint p = rect.LL2XY(coord);
    return QPoint(ScaledFromOrigin(p.x(), mapX, scale), ScaledFromOrigin(p.y(), mapY, scale));
}

void LineWithLastPixel(QPainter& ca, QPoint a, QPoint b, const QColor& color)
{
    QPen pen(color);
    pen.setWidth(1);
    pen.setCapStyle(Qt::SquareCap);
    ca.setPen(pen);
    ca.drawLine(QPointF(a) + kPixelCentre, QPointF(b) + kPixelCentre);
}
