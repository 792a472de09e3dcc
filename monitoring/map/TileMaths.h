#pragma once
// The web map tiling (Web Mercator, 256-pixel tiles, 2^z tiles a side at zoom
// z): from a position to its tile and from a tile to its edges. Map sets whose
// images are named after tiles and the web-tile source both place their
// images with it.

#include "core/base/Geo.h"
#include "monitoring/map/uMapRect.h"

// A tile column and row.
struct TTileXY {
    int x = 0;
    int y = 0;

    bool operator==(const TTileXY&) const = default;
};

// Pixels along a tile's side.
constexpr int kTileSize = 256;

// The tile holding (lat, lon) at zoom z. Beyond the tiling's latitude limit
// (|lat| > 85.0511287798066) the answer is (0, 0); left of its west edge or
// below its south edge it is (-1, -1). A position that is no number gives
// (0, 0).
TTileXY LatLonToTile(int z, double lat, double lon);
// Latitude of the south edge of tile row y and longitude of the west edge of
// tile column x, at zoom z. The north-west corner of tile (x, y) is therefore
// TileToLatLon(x, y - 1, z). A zoom below 0 (a map set without a zoom line)
// counts as 0, so every tile's edges are finite numbers.
TMapPoint TileToLatLon(int x, int y, int z);
// The 256 x 256 rectangle of tile (x, y) at zoom z. It is not recalculated:
// its scales stay 1.0 and PixPerMeter 0 until a view recalculates the tile it
// centres on. The zoom as in TileToLatLon.
TMapRect TileMapRect(int x, int y, int z);
