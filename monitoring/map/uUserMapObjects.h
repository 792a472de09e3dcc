#pragma once
// The shapes a user draws on the map: a point with a radius, a region, a
// corridor along a line and a rectangle, with their menu, property dialogs
// and texts; and the helpers that turn their metres into degrees and their
// points into a length caption.

#include "core/Geo.h"
#include "monitoring/map/uMapRect.h"

#include <QString>

// The rectangle that turns metres into degrees around a user object: 3000 x
// 3000 pixels near 42.08 N 24.46 E. Stored texts hold extents computed with
// it, so it stays as it is even far from there, where it is only an
// approximation.
TMapRect RadiusReferenceRect();

// A distance in metres around `coord` as extents in degrees (through the
// reference rectangle): the pixel p of coord, d the pixel length of the
// distance, and the position of (p.x + d, p.y + d) measured from coord.
struct TDegreeExtents {
    double lon = 0;  // |longitude difference|
    double lat = 0;  // |latitude difference|
};
TDegreeExtents MetresToDegreeExtents(const TMapPoint& coord, int metres);

// The length caption of a line object: the sum of the great-circle distances
// between consecutive points, "%.2f km".
QString LinePathCaption(const TMapPointsArray& points);
