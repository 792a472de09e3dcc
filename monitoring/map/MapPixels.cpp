#include "monitoring/map/MapPixels.h"

#include "monitoring/map/uMapRect.h"
#include "platform/Numbers.h"

#include <QColor>
#include <QPainter>
#include <QPen>

QPoint PlacePixel(const TMapPoint& coord, int mapX, int mapY, double scale, const TMapRect& rect)
{
    const QPoint p = rect.LL2XY(coord);
    const auto place = [scale](double v, int origin) {
        constexpr double reach = double(kPixelReach);
        return RoundToInt(std::clamp(scale * (v - origin), -reach, reach));
    };
    return QPoint(place(p.x(), mapX), place(p.y(), mapY));
}

void LineWithLastPixel(QPainter& ca, QPoint a, QPoint b, const QColor& color)
{
    QPen pen(color);
    pen.setWidth(1);
    pen.setCapStyle(Qt::SquareCap);
    ca.setPen(pen);
    ca.drawLine(QPointF(a) + kPixelCentre, QPointF(b) + kPixelCentre);
}
