/*
 * Checks the tile arithmetic. LatLonToTile finds the column and row of a position at a zoom,
 * TileToLatLon gives a tile's south-west corner, and TileMapRect describes a 256-pixel tile before
 * and after TMapRect::CreateCopy recalculates it. At zoom 12 each column spans 360 / 4096 degrees
 * of longitude.
 */
#include "monitoring/map/TileMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TileMaths, PositionsFallIntoTheirTiles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int z;
        double lat, lon;
        TTileXY tile;
    };
    // Worked: at zoom 12, x = floor((23.32 + 180) / 360 × 4096) = floor(2313.3) = 2313. Column
    // 2300's west edge is 2300 × 360 / 4096 - 180 = 22.1484375, which falls in column 2300.
    // Latitudes past either limit, and NaN, give (0, 0) for both values; a longitude west of -180
    // gives (-1, -1).
    const Case cases[] = {
        {"the whole world at zoom 0", 0, 0, 0, {0, 0}},
        {"north-east quarter at zoom 1", 1, 10, 10, {1, 0}},
        {"south-west quarter at zoom 1", 1, -10, -10, {0, 1}},
        {"beyond the north limit", 12, 86, 23, {0, 0}},
        {"beyond the south limit", 5, -86, 23, {0, 0}},
        {"west of the date line", 3, 10, -181, {-1, -1}},
        {"Sofia at zoom 12", 12, 42.69, 23.32, {2313, 1509}},
        {"the west edge of a column belongs to it", 12, 43.3, 22.1484375, {2300, 1500}},
        {"no number", 4, nan, nan, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTileXY t = LatLonToTile(c.z, c.lat, c.lon);
        EXPECT_EQ(t.x, c.tile.x);
        EXPECT_EQ(t.y, c.tile.y);
    }
    // Above the north limit the result stays (0, 0) at every zoom from 0 to 20.
    for (int z = 0; z <= 20; ++z)
        EXPECT_EQ(LatLonToTile(z, 86, 10), (TTileXY{0, 0})) << z;
}

TEST(TileMaths, TileEdgesAreTheWestAndSouthOfTheTile)
{
    struct Case {
        const char* name;
        int x, y, z;
        double lat, lon;
    };
    const Case cases[] = {
        {"row -1 at zoom 0 is the north limit", 0, -1, 0, 85.0511287798066, -180},
        {"row 0 at zoom 0 is the south limit", 1, 0, 0, -85.0511287798066, 180},
        {"the equator at zoom 1", 1, 0, 1, 0, 0},
        {"column 2300 row 1499 at zoom 12", 2300, 1499, 12, 43.32517768, 22.1484375},
        {"column 2301 row 1500 at zoom 12", 2301, 1500, 12, 43.26120612, 22.236328125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Row y gives its south edge, so row -1 at zoom 0 gives the north limit and row 0 the
        // south limit. Column x gives its west edge: 22.1484375 + 360 / 4096 = 22.236328125 for
        // column 2301.
        const TMapPoint p = TileToLatLon(c.x, c.y, c.z);
        EXPECT_NEAR(p.latuide, c.lat, 5e-9);
        EXPECT_DOUBLE_EQ(p.longtuide, c.lon);
        // A position just inside the tile's north-west corner lies in it.
        const TMapPoint nw = TileToLatLon(c.x, c.y - 1, c.z);
        // Only zooms above 0 are checked here; the corner is nudged 1e-9 south and east so that it
        // falls inside tile (x, y) rather than on its edge.
        if (c.z > 0) {
            const TTileXY t = LatLonToTile(c.z, nw.latuide - 1e-9, nw.longtuide + 1e-9);
            EXPECT_EQ(t, (TTileXY{c.x, c.y}));
        }
    }
}

TEST(TileMaths, TileRectangleIsLeftUncalculated)
{
    const TMapRect world = TileMapRect(0, 0, 0);
    EXPECT_NEAR(world.tl_lat, 85.0511287798066, 1e-12);
    EXPECT_NEAR(world.tr_lat, 85.0511287798066, 1e-12);
    EXPECT_NEAR(world.bl_lat, -85.0511287798066, 1e-12);
    EXPECT_NEAR(world.br_lat, -85.0511287798066, 1e-12);
    EXPECT_EQ(world.tl_lon, -180);
    EXPECT_EQ(world.bl_lon, -180);
    EXPECT_EQ(world.tr_lon, 180);
    EXPECT_EQ(world.br_lon, 180);
    EXPECT_EQ(world.width, 256);
    EXPECT_EQ(world.height, 256);
    EXPECT_EQ(world.errX, 0);
    EXPECT_EQ(world.errY, 0);
    EXPECT_EQ(world.scaleX, 1.0);
    EXPECT_EQ(world.scaleY, 1.0);
    // Without recalculation the scales stay at 1, the errors at 0, and DistanceToPixels gives 0.
    EXPECT_EQ(world.DistanceToPixels(1000), 0);

    // Recalculated, a tile at zoom 12 is 256 pixels wide in its degrees.
    const TMapRect tile = TMapRect::CreateCopy(TileMapRect(2300, 1500, 12));
    // 256 pixels over 360 / 4096 degrees is about 2912.7 pixels per degree, and the tile's
    // south-east corner maps to (256, 256).
    EXPECT_DOUBLE_EQ(tile.scaleX, 256 / (360.0 / 4096));
    EXPECT_EQ(tile.LL2XY(MapPoint(tile.bl_lat, tile.tr_lon)), QPoint(256, 256));
}

}  // namespace
