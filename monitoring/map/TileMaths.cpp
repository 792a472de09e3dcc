/*
 * Converts between positions and Web Mercator tiles. LatLonToTile maps a position to the column
 * and row that hold it, and TileToLatLon maps a column and row to edge coordinates. TileMapRect
 * builds a tile's four-corner rectangle from two TileToLatLon calls.
 */
#include "monitoring/map/TileMaths.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The latitude whose Mercator ordinate is the tiling's north edge.
constexpr double kMaxTileLatitude = 85.0511287798066;

// Stops the truncated value from overflowing int at high zoom levels or for far-off positions.
int ClampToInt(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

}  // namespace

TTileXY LatLonToTile(int z, double lat, double lon)
{
    if (std::fabs(lat) > kMaxTileLatitude)
        return {0, 0};
    // n is 2^z, the number of tiles along each side.
    const double n = std::ldexp(1.0, z);
    const double s = std::sin(lat * std::numbers::pi / 180);
    const double fx = n * (lon / 180 + 1) / 2;
    const double fy = n * (1 - std::log((1 + s) / (1 - s)) / (2 * std::numbers::pi)) / 2;
    if (fy < 0 || fx < 0)
        return {-1, -1};
    return {ClampToInt(Trunc(fx)), ClampToInt(Trunc(fy))};
}

TMapPoint TileToLatLon(int x, int y, int z)
{
    const double n = std::ldexp(1.0, std::max(z, 0));
    const double pi = std::numbers::pi;
    TMapPoint p;
    p.longtuide = 2.0 * x / n * 180 - 180;
    // y + 1 makes this the south edge of row y. At z 0, row 0 gives about -85.05 and row -1 gives
    // about 85.05, the tiling's two latitude limits.
    p.latuide = (2 * std::atan(std::exp(pi * (1 - 2 * (double(y) + 1) / n))) - pi / 2) * 180 / pi;
    return p;
}

TMapRect TileMapRect(int x, int y, int z)
{
    const TMapPoint northWest = TileToLatLon(x, y - 1, z);
    const TMapPoint southEast = TileToLatLon(x + 1, y, z);
    TMapRect r;
    r.width = kTileSize;
    r.height = kTileSize;
    r.tl_lat = r.tr_lat = northWest.latuide;
    r.tl_lon = r.bl_lon = northWest.longtuide;
    r.bl_lat = r.br_lat = southEast.latuide;
    r.tr_lon = r.br_lon = southEast.longtuide;
    return r;
}
