/*
 * Checks how TMapStructure picks map images for a point. The catalogue is a list of parts, each
 * with a scale, title, legend and images that cover geographic rectangles, and one part and image
 * of it are current. Part and Box build entries, and FillThreeSets lays out a coarse, a fine and a
 * medium set that overlap around one town. The tests cover the best, small, zoom-in and zoom-out
 * choices, lookups within the current part, when SynchroniseCurrentMap announces mapChanged,
 * answers on an empty catalogue, deep copies made by AssignTo and the text dump.
 */
#include "monitoring/map/uMapStructure.h"

#include <QSignalSpy>
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The legend is always the title plus ".html", and each name and rectangle pair becomes one image
// entry of the part, in the given order.
std::shared_ptr<TMapPart> Part(int scale, const QString& title,
                               std::initializer_list<std::pair<const char*, TMapRect>> images)
{
    auto part = std::make_shared<TMapPart>();
    part->scale = scale;
    part->title = title;
    part->legend = title + QStringLiteral(".html");
    for (const auto& [name, rect] : images)
        part->addMap(std::make_shared<TAMap>(QString::fromLatin1(name), rect));
    return part;
}

TMapRect Box(double top, double left, double bottom, double right)
{
    // All four corners are filled from two latitudes and two longitudes, so the box is aligned
    // with the meridians.
    return TMapRect(top, left, top, right, bottom, left, bottom, right, 100, 100);
}

// Three overlapping sets in the order coarse, fine, medium:
//   0: 1:100000, "big" 46..40 N, 20..30 E
//   1: 1:5000, "small" 43.5..42.5 N, 23..24 E
//   2: 1:25000, "mid1" 44..42 N, 22..24 E and "mid2" 44..42 N, 24..26 E
void FillThreeSets(TMapStructure& ms)
{
    ms.appendPart(Part(100000, QStringLiteral("Country"), {{"big", Box(46, 20, 40, 30)}}));
    ms.appendPart(Part(5000, QStringLiteral("Town"), {{"small", Box(43.5, 23, 42.5, 24)}}));
    ms.appendPart(Part(25000, QStringLiteral("District"),
                       {{"mid1", Box(44, 22, 42, 24)}, {"mid2", Box(44, 24, 42, 26)}}));
}

QString NameOf(const std::shared_ptr<TAMap>& map)
{
    // Turns a null result into "none" so the expected answers can be written as plain names in
    // tables.
    return map ? map->filen : QStringLiteral("none");
}

TEST(MapLookups, ThreeOverlappingSets)
{
    struct Case {
        const char* name;
        const char* current;  // an image of the current part
        double lat, lon;
        const char* best;
        const char* small;
        const char* zoomIn;
        const char* zoomOut;
    };
    // Example: point 43,23.5 lies in big, mid1 and small; the best map is the finest scale, small.
    // Zoom-in from the country gives small, zoom-out from the town gives mid1, and getSmallMap
    // answers big wherever a map covers the point.
    const Case cases[] = {
        {"town centre from the country", "big", 43, 23.5, "small", "big", "small", "none"},
        {"town centre from the district", "mid1", 43, 23.5, "small", "big", "small", "big"},
        {"town centre from the town", "small", 43, 23.5, "small", "big", "none", "mid1"},
        {"district only, last image holding it wins", "big", 43.8, 24, "mid2", "big", "mid1", "none"},
        {"district only from the town", "small", 43.8, 23.5, "mid1", "big", "none", "mid1"},
        {"town's east edge counts", "mid2", 43, 24, "small", "big", "small", "big"},
        {"country only", "mid1", 45, 21, "big", "big", "none", "big"},
        {"nowhere", "big", 50, 50, "none", "none", "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh catalogue so that the current part set by one case cannot
        // leak into the next.
        TMapStructure ms;
        FillThreeSets(ms);
        ms.SynchroniseCurrentMap(QString::fromLatin1(c.current));
        EXPECT_EQ(NameOf(ms.getBestMap(c.lat, c.lon)), QString::fromLatin1(c.best));
        EXPECT_EQ(NameOf(ms.getSmallMap(c.lat, c.lon)), QString::fromLatin1(c.small));
        EXPECT_EQ(NameOf(ms.getZoomInMap(c.lat, c.lon)), QString::fromLatin1(c.zoomIn));
        EXPECT_EQ(NameOf(ms.getZoomOutMap(c.lat, c.lon)), QString::fromLatin1(c.zoomOut));
        // The isThere checks must agree with whether the matching getter found an image.
        EXPECT_EQ(ms.isThereZoomInMap(c.lat, c.lon), QString::fromLatin1(c.zoomIn) != "none");
        EXPECT_EQ(ms.isThereZoomOutMap(c.lat, c.lon), QString::fromLatin1(c.zoomOut) != "none");
    }
}

TEST(MapLookups, CurrentPartImages)
{
    TMapStructure ms;
    FillThreeSets(ms);
    // The name is matched regardless of case: "MID1" selects part 2, image 0, and takes that
    // part's title and legend.
    ms.SynchroniseCurrentMap(QStringLiteral("MID1"));
    EXPECT_EQ(ms.CurrentMapID, 2);
    EXPECT_EQ(ms.CurrentFileID, 0);
    EXPECT_EQ(ms.CurrentMapTitle, QStringLiteral("District"));
    EXPECT_EQ(ms.CurrentMapLegend, QStringLiteral("District.html"));

    // Also checks that none of the returned entries has an image loaded yet.
    const auto names = [](const TMapsArray& maps) {
        QStringList list;
        for (const TBMPMap& m : maps) {
            EXPECT_TRUE(m.image.isNull());
            list << m.map->filen;
        }
        return list;
    };
    // Only images of the current part are searched; a point on the seam at longitude 24 lies in
    // both mid1 and mid2.
    EXPECT_EQ(names(ms.getAvailableMaps(43, 24)), (QStringList{"mid1", "mid2"}));
    EXPECT_EQ(names(ms.getAvailableMaps(43, 25)), (QStringList{"mid2"}));
    EXPECT_EQ(names(ms.getAvailableMaps(45, 25)), QStringList());

    struct Case {
        const char* name;
        double tl_lat, tl_lon, br_lat, br_lon;
        QStringList visible;
    };
    // A rectangle that only touches an image edge does not make it visible. A gap of 4e-6 degrees
    // still counts as touching, while 1e-5 counts as overlap, and a rectangle whose corners are
    // swapped finds nothing.
    const Case cases[] = {
        {"across the seam", 43, 23.9, 42.5, 24.1, {"mid1", "mid2"}},
        {"touching the seam from the east", 43, 24, 42.5, 24.5, {"mid2"}},
        {"within half a unit of the seam", 43, 23.999996, 42.5, 24.5, {"mid2"}},
        {"one unit over the seam", 43, 23.99999, 42.5, 24.5, {"mid1", "mid2"}},
        {"north of both, touching", 44.5, 23, 44, 25, {}},
        {"covering everything", 50, 0, 30, 50, {"mid1", "mid2"}},
        {"inverted area", 42.5, 24.5, 43, 23.9, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(ms.getVisibleMapsInRect(c.tl_lat, c.tl_lon, c.br_lat, c.br_lon)), c.visible)
            << c.name;

    // Image names are matched regardless of case and only within the current part, so "small",
    // which belongs to another part, is not found.
    EXPECT_EQ(NameOf(ms.getMapByFileName(QStringLiteral("Mid2"))), QStringLiteral("mid2"));
    EXPECT_EQ(NameOf(ms.getMapByFileName(QStringLiteral("small"))), QStringLiteral("none"));
    EXPECT_EQ(NameOf(ms.getMapByFileName(QString())), QStringLiteral("none"));
    // A current part of one image answers none, even for that image.
    ms.SynchroniseCurrentMap(QStringLiteral("big"));
    EXPECT_EQ(NameOf(ms.getMapByFileName(QStringLiteral("big"))), QStringLiteral("none"));

    // Takes a part index and an image index; any index out of range, negative included, answers
    // none.
    EXPECT_EQ(NameOf(ms.getMapFile(2, 1)), QStringLiteral("mid2"));
    EXPECT_EQ(NameOf(ms.getMapFile(2, 2)), QStringLiteral("none"));
    EXPECT_EQ(NameOf(ms.getMapFile(3, 0)), QStringLiteral("none"));
    EXPECT_EQ(NameOf(ms.getMapFile(-1, 0)), QStringLiteral("none"));
    // The base structure offers no start, min-fit or max-fit map.
    EXPECT_EQ(ms.getStartMap(43, 23), nullptr);
    EXPECT_EQ(ms.getMinFitMap(43, 23), nullptr);
    EXPECT_EQ(ms.getMaxFitMap(43, 23), nullptr);
}

TEST(MapLookups, CurrentPartChangeIsAnnouncedOnlyWhenThePartChanges)
{
    TMapStructure ms;
    FillThreeSets(ms);
    // Each signal is expected to carry the structure itself as its one argument.
    QSignalSpy changed(&ms, &TMapStructure::mapChanged);
    struct Step {
        const char* image;
        int part, file;
        bool announced;
    };
    const Step steps[] = {
        {"big", 0, 0, false},     // part 0 is current from the start
        {"mid1", 2, 0, true},
        {"mid2", 2, 1, false},    // same part, other image
        {"nothing", 2, 1, false}, // no match changes nothing
        {"SMALL", 1, 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.image);
        changed.clear();
        ms.SynchroniseCurrentMap(QString::fromLatin1(s.image));
        EXPECT_EQ(ms.CurrentMapID, s.part);
        EXPECT_EQ(ms.CurrentFileID, s.file);
        // ASSERT rather than EXPECT, so that first() is never read from an empty spy.
        ASSERT_EQ(changed.count(), s.announced ? 1 : 0);
        if (s.announced) {
            EXPECT_EQ(changed.first().first().value<TMapStructure*>(), &ms);
        }
    }
}

TEST(MapLookups, EmptyCatalogueAnswersNone)
{
    TMapStructure ms;
    // An out-of-range current part, set by hand, must not make any lookup fail.
    ms.CurrentMapID = 3;
    EXPECT_EQ(ms.getBestMap(43, 23), nullptr);
    EXPECT_EQ(ms.getSmallMap(43, 23), nullptr);
    EXPECT_EQ(ms.getZoomInMap(43, 23), nullptr);
    EXPECT_EQ(ms.getZoomOutMap(43, 23), nullptr);
    EXPECT_FALSE(ms.isThereZoomInMap(43, 23));
    EXPECT_TRUE(ms.getAvailableMaps(43, 23).empty());
    EXPECT_TRUE(ms.getVisibleMapsInRect(44, 22, 42, 24).empty());
    EXPECT_EQ(ms.getMapByFileName(QStringLiteral("a")), nullptr);
    // ReadAll on an empty catalogue reports 0.
    EXPECT_EQ(ms.ReadAll(false), 0);
    ms.SynchroniseCurrentMap(QStringLiteral("a"));
    // A name that matches nothing leaves the current part as it was.
    EXPECT_EQ(ms.CurrentMapID, 3);
}

TEST(MapLookups, CopiesGetRecalculatedRectanglesAndTheirSetsZoom)
{
    TMapStructure source;
    FillThreeSets(source);
    auto tiles = Part(0, QStringLiteral("Tiles"), {{"t.png", TMapRect()}});
    tiles->zoomLevel = 12;
    tiles->provider = QStringLiteral("P");
    tiles->maxX = 1;
    tiles->canbechanged = true;
    // Only some corners are set, so tl_lon stays at its default and the longitude span used for
    // the scale is 24.
    tiles->files[0]->rect.tl_lat = 43;
    tiles->files[0]->rect.tr_lat = 43;
    tiles->files[0]->rect.tr_lon = 24;
    tiles->files[0]->rect.br_lon = 24;
    tiles->files[0]->rect.width = 256;
    source.appendPart(tiles);

    TMapStructure dest;
    dest.appendPart(Part(1, QStringLiteral("Kept"), {}));
    // The copied parts are appended after what dest already holds: one kept part plus four copies
    // makes five.
    source.AssignTo(dest);
    const auto& parts = dest.maps();
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0]->title, QStringLiteral("Kept"));
    const TMapPart& copy = *parts[4];
    EXPECT_EQ(copy.title, QStringLiteral("Tiles"));
    EXPECT_EQ(copy.legend, QStringLiteral("Tiles.html"));
    EXPECT_EQ(copy.zoomLevel, 12);
    // The copy does not carry over provider, maxX or canbechanged, but it does keep the title,
    // legend and zoom level.
    EXPECT_EQ(copy.provider, QString());
    EXPECT_EQ(copy.maxX, 0);
    EXPECT_FALSE(copy.canbechanged);
    ASSERT_EQ(copy.count(), 1);
    // Image entries are new objects that take their part's zoom level.
    EXPECT_NE(copy.files[0], tiles->files[0]);
    EXPECT_EQ(copy.files[0]->zoomLevel, 12);
    EXPECT_EQ(copy.files[0]->filen, QStringLiteral("t.png"));
    // The copy's scale is recalculated from width and span: 256 / 24 ≈ 10.667, while the source
    // entry keeps 1.0.
    EXPECT_DOUBLE_EQ(copy.files[0]->rect.scaleX, 256 / 24.0);
    EXPECT_EQ(tiles->files[0]->rect.scaleX, 1.0);

    QStringList lines;
    QStringList debugLines;
    // dest's sink is set only to show it stays silent; dump is called on small, whose sink shares
    // the same list.
    dest.setDebugSink([&debugLines](const QString& line) { debugLines << line; });
    TMapStructure small;
    small.appendPart(Part(5000, QStringLiteral("Town"), {{"small", Box(43.5, 23, 42.5, 24)}}));
    small.setDebugSink([&debugLines](const QString& line) { debugLines << line; });
    small.dump(&lines);
    // The dump writes one line per part and one per image and rectangle, with coordinates to five
    // decimals.
    EXPECT_EQ(lines, (QStringList{"Town, scale=5000", "  File: small",
                                  "  Rect: MapRect -> TL:43.50000,23.00000 BR:42.50000,24.00000"}));
    // The sink gets the same lines followed by a separator of 53 dashes that the list does not
    // get.
    EXPECT_EQ(debugLines, lines + QStringList{QString(53, '-')});
}

TEST(MapLookups, TileSourceHooksAnswerTheBaseValues)
{
    TMapStructure ms;
    // The base structure keeps the zoom level in CurrentZoomLevel, reports no open loaders, and
    // UpdateMap and AddMapControls simply return.
    EXPECT_EQ(ms.zoomLevel(), 0);
    ms.setZoomLevel(14);
    EXPECT_EQ(ms.zoomLevel(), 14);
    EXPECT_EQ(ms.CurrentZoomLevel, 14);
    EXPECT_EQ(ms.openedLoaders(), 0);
    ms.UpdateMap(QStringLiteral("x"));
    ms.AddMapControls();
}

}  // namespace
