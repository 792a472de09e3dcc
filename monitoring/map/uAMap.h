#pragma once
// One map image: its file and the rectangle that places it on the globe.

#include "monitoring/map/uMapRect.h"

#include <QString>

class TAMap {
public:
    TAMap() = default;
    TAMap(const QString& f, const TMapRect& re) : rect(re), filen(f) {}

    TMapRect rect;
    // The image file's path.
    QString filen;
    // The zoom level of the image's set; 0 until its creator sets it.
    int zoomLevel = 0;
};
