/*
 * Checks TSplittedParts, which splits a files text into rows on '|' and entries on ','. It also
 * checks TMapPart's list of maps looked up by index. groupCount counts the rows, firstGroupEntries
 * counts the entries of the first row, and parts keeps every entry in order. getItem(x, y) takes a
 * 1-based column and row and returns that entry with its last two characters cut off. It returns
 * an empty string for any position outside the grid.
 */
#include "monitoring/map/uMapPart.h"
#include "monitoring/map/uSplittedParts.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(SplittedParts, GridRowsAreGroupsAndItemsStepByTheRowLength)
{
    struct Item {
        int x, y;
        const char* image;
    };
    struct Case {
        const char* name;
        const char* files;
        int groups, columns;
        QStringList entries;
        std::vector<Item> items;
    };
    // Cutting two characters turns "ab.j" into "ab" and "j" into "", and an empty text still
    // yields one empty entry. Positions at INT_MIN or INT_MAX are expected to give an empty
    // result.
    const Case cases[] = {
        {"square grid", "a.jpg.j,b.jpg.j|c.jpg.j,d.jpg.j", 2, 2,
         {"a.jpg.j", "b.jpg.j", "c.jpg.j", "d.jpg.j"},
         {{1, 1, "a.jpg"}, {2, 1, "b.jpg"}, {1, 2, "c.jpg"}, {2, 2, "d.jpg"}, {3, 3, ""}, {0, 1, ""}}},
        // Two rows of three: with the number of rows as the stride, (1, 2)
        // would give c.jpg, the last image of the first row.
        {"two rows of three", "a.jpg.j,b.jpg.j,c.jpg.j|d.jpg.j,e.jpg.j,f.jpg.j", 2, 3,
         {"a.jpg.j", "b.jpg.j", "c.jpg.j", "d.jpg.j", "e.jpg.j", "f.jpg.j"},
         {{3, 1, "c.jpg"}, {1, 2, "d.jpg"}, {3, 2, "f.jpg"}, {1, 3, ""}}},
        {"one column of three rows", "a.png.j|b.png.j|c.png.j", 3, 1,
         {"a.png.j", "b.png.j", "c.png.j"},
         {{1, 2, "b.png"}, {1, 3, "c.png"}}},
        {"empty text is one empty entry", "", 1, 1, {""}, {{1, 1, ""}}},
        {"short entries lose what they have", "j,ab.j", 1, 2, {"j", "ab.j"},
         {{1, 1, ""}, {2, 1, "ab"}}},
        {"extreme positions", "a.j", 1, 1, {"a.j"},
         {{INT_MIN, INT_MIN, ""}, {INT_MAX, INT_MAX, ""}, {INT_MAX, 1, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSplittedParts grid(QString::fromLatin1(c.files));
        EXPECT_EQ(grid.groupCount, c.groups);
        EXPECT_EQ(grid.firstGroupEntries, c.columns);
        EXPECT_EQ(grid.parts, c.entries);
        for (const Item& item : c.items)
            EXPECT_EQ(grid.getItem(item.x, item.y), QString::fromLatin1(item.image))
                << item.x << "," << item.y;
    }
    // Column 1 of row 2, in rows of three, gives (2 − 1)·3 + 1 = 4, the 1-based place of "d".
    EXPECT_EQ(TSplittedParts(QStringLiteral("a,b,c|d,e,f")).calcItem(1, 2), 4);
}

// A new part has scale 0 and cannot be changed. getMap returns nullptr for a negative index and
// for any index past the last map added.
TEST(MapPart, ImagesOutsideTheListAreNone)
{
    TMapPart part;
    EXPECT_EQ(part.scale, 0);
    EXPECT_FALSE(part.canbechanged);
    EXPECT_EQ(part.getMap(0), nullptr);
    part.addMap(std::make_shared<TAMap>(QStringLiteral("a.jpg"), TMapRect()));
    part.addMap(std::make_shared<TAMap>(QStringLiteral("b.jpg"), TMapRect()));
    EXPECT_EQ(part.getMap(1)->filen, QStringLiteral("b.jpg"));
    EXPECT_EQ(part.getMap(1)->zoomLevel, 0);
    EXPECT_EQ(part.getMap(2), nullptr);
    EXPECT_EQ(part.getMap(-1), nullptr);
}

}  // namespace
