/*
 * Checks the readers for a map set's texts. ReadMapDescription parses key=value lines into a
 * TMapDescription, and ReadCalibration fills a TMapRect's corners and corrections. ResolveLegend
 * places a legend value relative to the set's folder. CreateGridPart builds a TMapPart whose maps
 * either share out the tl/br box over the files grid or sit on a tile grid when their names are
 * tile numbers. The PureFolder helper fails the test on any text read, so these cases show that
 * sets placed by their corners are built from the description alone.
 */
#include "monitoring/map/MapSetTexts.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TMapSetFolder PureFolder(const QString& folder)
{
    TMapSetFolder set;
    set.folder = folder;
    // Entries are joined to the folder with '/'.
    set.pathOf = [folder](const QString& entry) { return folder + '/' + entry; };
    set.readText = [](const QString& path) {
        ADD_FAILURE() << "a set placed by its corners read " << path.toStdString();
        return QString();
    };
    return set;
}

TEST(MapSetTexts, DescriptionLinesSetScaleAndZoomInTheirOrder)
{
    struct Case {
        const char* name;
        const char* text;
        int scale;
        int zoom;
    };
    // A scale line without a zoom line gives zoom = scale/1000 rounded half to even: 2500 → 2 and
    // 3500 → 4. An unreadable or empty scale counts as 1000 with zoom 1. A zoom line wins whether
    // it comes before or after the scale line. Keys match only at the very start of a line and in
    // their exact case.
    const Case cases[] = {
        {"unreadable scale", "scale=x\n", 1000, 1},
        {"scale only, 2.5 to the even neighbour", "scale=2500\n", 2500, 2},
        {"scale only, 3.5 to the even neighbour", "scale=3500\n", 3500, 4},
        {"neither line", "title=A\n", 0, kNoZoom},
        {"zoom line before the scale line", "zoom=7\nscale=3000\n", 3000, 7},
        {"zoom line after the scale line", "scale=3000\nzoom=7\n", 3000, 7},
        {"unreadable zoom", "zoom=seven\nscale=3000\n", 3000, 1},
        {"keys keep their letter case", "Scale=3000\nZOOM=4\n", 0, kNoZoom},
        {"keys start the line", " scale=3000\n#zoom=4\n", 0, kNoZoom},
        {"CR LF line ends", "scale=3000\r\nzoom=4\r\n", 3000, 4},
        {"value ends at the second '='", "scale=3000=5\n", 3000, 3},
        {"no value", "scale=\n", 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMapDescription d = ReadMapDescription(QString::fromLatin1(c.text));
        EXPECT_EQ(d.scale, c.scale);
        EXPECT_EQ(d.zoom, c.zoom);
    }
    // Each problem names its 1-based line and the text that could not be read.
    EXPECT_EQ(ReadMapDescription(QStringLiteral("zoom=x\n")).problems,
              QStringList{QStringLiteral("line 1: zoom \"x\" is no whole number")});
}

TEST(MapSetTexts, DescriptionTextValues)
{
    const TMapDescription d = ReadMapDescription(QStringLiteral(
        "name=First\ntitle=Second\nlegend=http://host/l.html?a=b\nfiles=a.jpg.j|b.jpg.j\r\n"
        "provider=Карти ООД\ntl=43/23\nbr=42/25\nextra=ignored\n"));
    EXPECT_EQ(d.title, QStringLiteral("Second"));
    // An "=" in the legend's query ends the value: stored sets are read so.
    EXPECT_EQ(d.legend, QStringLiteral("http://host/l.html?a"));
    EXPECT_EQ(d.files, QStringLiteral("a.jpg.j|b.jpg.j"));
    EXPECT_EQ(d.provider, QStringLiteral("Карти ООД"));
    EXPECT_TRUE(d.placedByCorners());
    // name also sets the title, and the later line wins. So title=Second after name=First gives
    // "Second", and name=A after title=B gives "A".
    EXPECT_EQ(ReadMapDescription(QStringLiteral("title=B\nname=A\n")).title, QStringLiteral("A"));
    // placedByCorners needs both a tl and a br value.
    EXPECT_FALSE(ReadMapDescription(QStringLiteral("tl=43/23\n")).placedByCorners());
}

TEST(MapSetTexts, CalibrationReadsDegreesAndMinutesUnlessToldOtherwise)
{
    struct Case {
        const char* name;
        const char* text;
        double tl_lat, tl_lon;
        int errX, errY;
    };
    // By default each value is read as degrees then minutes: 42.30 is 42° 30′ ≈ 42.5 and 23.15 is
    // 23° 15′ ≈ 23.25. decimal and utm are taken as written, and a system line affects only the
    // lines after it. er rounds half to even: 2.5 → 2, 3.5 → 4, −2.5 → −2 and −0.5 → 0. A value
    // without '/', or with nothing before it, is skipped, and an unreadable number becomes 0.
    const Case cases[] = {
        {"deg", "system=deg\ntl=42.30/23.15\n", 42.49999999998, 23.24999999999, 0, 0},
        {"no system line means deg", "tl=42.30/23.15\n", 42.49999999998, 23.24999999999, 0, 0},
        {"an empty system means deg", "system=\ntl=42.30/23.15\n", 42.49999999998, 23.24999999999, 0, 0},
        {"decimal", "system=decimal\ntl=42.6959/23.15\n", 42.6959, 23.15, 0, 0},
        {"utm reads as written", "system=utm\ntl=42.6959/23.15\n", 42.6959, 23.15, 0, 0},
        {"system applies to the lines after it", "tl=42.30/23.15\nsystem=decimal\n", 42.49999999998,
         23.24999999999, 0, 0},
        // Read as 42 degrees 69.59 minutes, which loses its whole degree.
        {"decimal degrees without a system line are minutes", "tl=42.6959/23\n", 42.1598333333, 23, 0, 0},
        {"er as written", "system=deg\ner=3/-2\n", 0, 0, 3, -2},
        {"er rounds half to even", "er=2.5/3.5\n", 0, 0, 2, 4},
        {"er negative halves", "er=-2.5/-0.5\n", 0, 0, -2, 0},
        {"no '/' is skipped", "system=decimal\ntl=42\n", 0, 0, 0, 0},
        {"nothing before '/' is skipped", "system=decimal\ntl=/42\n", 0, 0, 0, 0},
        {"unreadable numbers give 0", "system=decimal\ntl=abc/23\n", 0, 23, 0, 0},
        {"CR LF line ends", "system=decimal\r\ntl=42.5/23.5\r\n", 42.5, 23.5, 0, 0},
        {"keys keep their letter case", "system=decimal\nTL=42.5/23.5\n", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMapRect r;
        ReadCalibration(QString::fromLatin1(c.text), r);
        EXPECT_NEAR(r.tl_lat, c.tl_lat, 1e-10);
        EXPECT_NEAR(r.tl_lon, c.tl_lon, 1e-10);
        EXPECT_EQ(r.errX, c.errX);
        EXPECT_EQ(r.errY, c.errY);
    }
    // The degrees-and-minutes text to the last digit.
    TMapRect r;
    ReadCalibration(QStringLiteral("tl=42.30/23.15\n"), r);
    // Exact equality pins the degrees-and-minutes result down to its last bit, not just within the
    // tolerance used above.
    EXPECT_EQ(r.tl_lat, 42.49999999998);
    EXPECT_EQ(r.tl_lon, 23.24999999999);
}

TEST(MapSetTexts, CalibrationSetsEachCornerAndNamesSkippedLines)
{
    TMapRect r;
    const TCalibrationResult result = ReadCalibration(
        QStringLiteral("system=decimal\ntl=43/23\ntr=43.1/24\nbl=42/23.1\nbr=42.1/24.2\ntl=7\n"), r);
    EXPECT_EQ(r.tl_lat, 43);
    EXPECT_EQ(r.tl_lon, 23);
    EXPECT_EQ(r.tr_lat, 43.1);
    EXPECT_EQ(r.tr_lon, 24);
    EXPECT_EQ(r.bl_lat, 42);
    EXPECT_EQ(r.bl_lon, 23.1);
    EXPECT_EQ(r.br_lat, 42.1);
    EXPECT_EQ(r.br_lon, 24.2);
    EXPECT_EQ(result.problems, QStringList{QStringLiteral("line 6: tl has no \"x/y\" value")});
    // Nothing recalculated: the scales stay those of an empty rectangle.
    EXPECT_EQ(r.scaleX, 1.0);
    EXPECT_EQ(r.width, 0);
}

TEST(MapSetTexts, LegendPlaces)
{
    const QString set = QStringLiteral("/maps/city");
    struct Case {
        const char* value;
        const char* place;
    };
    // Relative values join the set folder, backslashes become '/', and "." and ".." are collapsed.
    // Absolute paths are kept. http and https links pass through untouched, backslashes included,
    // and an empty value stays empty.
    const Case cases[] = {
        {"legend.html", "/maps/city/legend.html"},
        {"./legend.html", "/maps/city/legend.html"},
        {"..\\common\\legend.html", "/maps/common/legend.html"},
        {"/abs/legend.html", "/abs/legend.html"},
        {"\\abs\\legend.html", "/abs/legend.html"},
        {"http://h/l.html", "http://h/l.html"},
        {"https://h/a\\b.html", "https://h/a\\b.html"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveLegend(QString::fromLatin1(c.value), set), QString::fromLatin1(c.place)) << c.value;
}

TEST(MapSetTexts, CornerSetsShareOutTheBoxRowByRow)
{
    TMapDescription d;
    d.tl = QStringLiteral("43/23");
    d.br = QStringLiteral("42/25");
    d.files = QStringLiteral("a.jpg.j,b.jpg.j");
    d.title = QStringLiteral("City");
    d.scale = 5000;
    d.zoom = 5;
    d.legend = QStringLiteral("l.html");
    // Two entries in one row split longitudes 23 to 25 into two columns of one degree each. maxX
    // counts columns and maxY counts rows. Each map's width stays 0 because no image is read.
    const auto part = CreateGridPart(d, PureFolder(QStringLiteral("/maps/city")));
    ASSERT_EQ(part->count(), 2);
    EXPECT_TRUE(part->canbechanged);
    EXPECT_EQ(part->maxX, 2);
    EXPECT_EQ(part->maxY, 1);
    EXPECT_EQ(part->zoomLevel, 5);
    EXPECT_EQ(part->legend, QStringLiteral("/maps/city/l.html"));
    struct Expect {
        const char* file;
        double tl_lat, tl_lon, br_lat, br_lon;
    };
    const Expect expected[] = {{"/maps/city/a.jpg", 43, 23, 42, 24}, {"/maps/city/b.jpg", 43, 24, 42, 25}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TAMap& map = *part->getMap(i);
        EXPECT_EQ(map.filen, QString::fromLatin1(expected[i].file));
        EXPECT_EQ(map.rect.tl_lat, expected[i].tl_lat);
        EXPECT_EQ(map.rect.tr_lat, expected[i].tl_lat);
        EXPECT_EQ(map.rect.tl_lon, expected[i].tl_lon);
        EXPECT_EQ(map.rect.bl_lon, expected[i].tl_lon);
        EXPECT_EQ(map.rect.br_lat, expected[i].br_lat);
        EXPECT_EQ(map.rect.bl_lat, expected[i].br_lat);
        EXPECT_EQ(map.rect.br_lon, expected[i].br_lon);
        EXPECT_EQ(map.rect.tr_lon, expected[i].br_lon);
        EXPECT_EQ(map.rect.width, 0);
    }

    // Two rows of two: rows go down from the top, columns right from the left.
    d.files = QStringLiteral("a.j,b.j|c.j,d.j");
    d.br = QStringLiteral("41/25");
    // With br at 41 the two rows each span one degree of latitude. Map index 2 is row 2, column 1,
    // which covers 42 to 41 north and 23 to 24 east.
    const auto grid = CreateGridPart(d, PureFolder(QStringLiteral("/m")));
    EXPECT_EQ(grid->maxX, 2);
    EXPECT_EQ(grid->maxY, 2);
    const TMapRect& c = grid->getMap(2)->rect;
    EXPECT_EQ(c.tl_lat, 42);
    EXPECT_EQ(c.br_lat, 41);
    EXPECT_EQ(c.tl_lon, 23);
    EXPECT_EQ(c.br_lon, 24);
}

TEST(MapSetTexts, TileNamedEntriesArePlacedOnTheTileGrid)
{
    TMapDescription d;
    d.tl = QStringLiteral("43/23");
    d.br = QStringLiteral("42/25");
    d.zoom = 12;
    // At zoom 12 the tile's west edge is 2300/4096·360 − 180 = 22.1484375. Its east edge, at tile
    // 2301, is 22.236328125.
    d.files = QStringLiteral("2300.1500.png.j,plain.png.j");
    const auto part = CreateGridPart(d, PureFolder(QStringLiteral("/t")));
    ASSERT_EQ(part->count(), 2);
    const TMapRect& tile = part->getMap(0)->rect;
    EXPECT_NEAR(tile.tl_lat, 43.32517768, 1e-8);
    EXPECT_DOUBLE_EQ(tile.tl_lon, 22.1484375);
    EXPECT_NEAR(tile.br_lat, 43.26120612, 1e-8);
    EXPECT_DOUBLE_EQ(tile.br_lon, 22.236328125);
    EXPECT_EQ(tile.tr_lat, tile.tl_lat);
    EXPECT_EQ(tile.bl_lon, tile.tl_lon);
    EXPECT_EQ(part->getMap(0)->filen, QStringLiteral("/t/2300.1500.png"));
    // The other entry is shared out as the second column.
    EXPECT_EQ(part->getMap(1)->rect.tl_lon, 24);
    EXPECT_TRUE(part->canbechanged);

    struct Case {
        const char* entry;
        bool tile;
        int x, y;
    };
    // A tile name must have an integer x and an integer y before the extension. Any field that
    // does not parse is expected to come back as −99. An x that reads −99 is not taken as a tile,
    // even though both numbers parse.
    const Case cases[] = {
        {"2300.1500.png.j", true, 2300, 1500},
        {"1.2.jpg.j", true, 1, 2},
        {"-3.4.jpg.j", true, -3, 4},
        {"1.x.jpg.j", false, 1, -99},
        {"a.jpg.j", false, -99, -99},
        {"1", false, 1, -99},
        {"-99.5.jpg.j", false, -99, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        int x = 0;
        int y = 0;
        EXPECT_EQ(TileNamedEntry(QString::fromLatin1(c.entry), x, y), c.tile);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

}  // namespace
