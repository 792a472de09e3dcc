/*
 * Splits the area into strips of kPaintBandRows rows and calls the drawer once for each strip,
 * with the painter clipped to it.
 */
#include "platform/widgets/PaintInBands.h"

#include <QPainter>

#include <algorithm>

void PaintInBands(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& draw)
{
    for (int top = area.top(); top <= area.bottom(); top += kPaintBandRows) {
        // The last band stops at the area's bottom: an area 150 rows tall gives bands of 64, 64
        // and 22 rows.
        const QRect band(area.left(), top, area.width(),
                         std::min(kPaintBandRows, area.bottom() + 1 - top));
        painter.save();
        painter.setClipRect(band, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        draw(painter);
        painter.restore();
    }
}
