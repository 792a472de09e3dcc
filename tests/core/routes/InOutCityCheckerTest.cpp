/*
 * Checks the town lookup. CityFileRect turns a file name into the rectangle the file covers, and
 * TPolygonsArray::InitFromString reads one town line of title and vertices. TInOutCityChecker
 * lists the .dta files of a folder when constructed and, on each InCity call, loads the first file
 * by name whose rectangle holds the position, then tests the held polygons by the even-odd rule.
 * Each test builds its files in a ScratchFolder with Box and Lines and checks answers, the loaded
 * file, and the problems list where damaged, oversized, unreadable, missing or non-regular files
 * are reported and skipped.
 */
#include "core/routes/InOutCityChecker.h"

#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <optional>
#include <sys/stat.h>

namespace {

// A town line whose polygon is the box between two corners, in degrees.
QByteArray Box(const char* name, double lat0, double lon0, double lat1, double lon1)
{
    // Arguments fill %2 to %5 as lat0, lon0, lon1, lat1, so the corners run (lat0,lon0),
    // (lat0,lon1), (lat1,lon1), (lat1,lon0): Box("Town", 10, 20, 11, 21) gives
    // "Town|10,20|10,21|11,21|11,20".
    return QStringLiteral("%1|%2,%3|%2,%4|%5,%4|%5,%3")
        .arg(QString::fromUtf8(name))
        .arg(lat0)
        .arg(lon0)
        .arg(lon1)
        .arg(lat1)
        .toUtf8();
}

QByteArray Lines(std::initializer_list<QByteArray> lines)
{
    // Every line, the last included, ends with a newline.
    QByteArray body;
    for (const QByteArray& line : lines)
        body += line + '\n';
    return body;
}

struct TInCityCase {
    const char* name;
    double lat, lon;
    bool inside;
};

void ExpectInCity(TInOutCityChecker& checker, std::initializer_list<TInCityCase> cases)
{
    for (const TInCityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checker.InCity(c.lat, c.lon), c.inside);
    }
}

TEST(InOutCityChecker, FileNameGivesTheRectangleOnlyWhenItIsFourNumbers)
{
    const struct {
        const char* name;
        // A name lat0_lon0_lat1_lon1.dta gives Left lon0, Top lat0, Right lon1, Bottom lat1 in
        // units of 1/10000 degree: 42.6_23.2_42.8_23.5 gives {232000, 426000, 235000, 428000}. The
        // extension may be upper case and numbers may use exponents, but exactly four numbers and
        // the .dta extension are required; decimal commas, empty parts and extra parts give
        // nullopt.
        std::optional<TUnitRect> rect;  // Left, Top, Right, Bottom
    } cases[] = {
        {"42.6_23.2_42.8_23.5.dta", TUnitRect{232000, 426000, 235000, 428000}},
        {"-34.7_-58.6_-34.5_-58.3.DTA", TUnitRect{-586000, -347000, -583000, -345000}},
        {"1e1_20_11_2.1E1.dta", TUnitRect{200000, 100000, 210000, 110000}},
        {"42_23_43_24.dta", TUnitRect{230000, 420000, 240000, 430000}},
        {"42.6_23.2_42.8.dta", std::nullopt},
        {"42.6_23.2_42.8_23.5_Sofia.dta", std::nullopt},
        {"a_b_c_d.dta", std::nullopt},
        {"42.6__42.8_23.5.dta", std::nullopt},
        {"42,6_23,2_42,8_23,5.dta", std::nullopt},
        {"42_23_43_24.txt", std::nullopt},
        {"42_23_43_24", std::nullopt},
        {".dta", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CityFileRect(QString::fromUtf8(c.name)), c.rect);
    }
}

TEST(InOutCityChecker, LineReadsTitleAndVerticesWithItsOwnSeparator)
{
    const struct {
        const char* name;
        const char* sep;  // set before reading; "" for the default
        const char* line;
        bool read;
        const char* title;
        // Vertices are read as "lat,lon" and stored as {lon, lat} in 1/10000 degree. A trailing
        // separator adds nothing, and text after a second comma is ignored, so "1,5,2,5" is
        // latitude 1, longitude 5 rather than decimal commas. A missing or unreadable number makes
        // the read return false but still stores 0 in its place, and an empty middle item becomes
        // {0, 0}.
        TMyPointArray points;
    } cases[] = {
        {"default bar", "", "Sofia|42.7,23.3|42.75,23.35", true, "Sofia",
         {{233000, 427000}, {233500, 427500}}},
        {"own separator", ";", "Sofia;42.7,23.3;42.75,23.35", true, "Sofia",
         {{233000, 427000}, {233500, 427500}}},
        {"other separator not split by default", "", "Sofia;42.7,23.3", true, "Sofia;42.7,23.3", {}},
        {"name only", "", "Sofia", true, "Sofia", {}},
        {"trailing separator", "", "T|1,2|", true, "T", {{20000, 10000}}},
        {"after a second comma ignored", "", "T|1,2,300", true, "T", {{20000, 10000}}},
        {"blanks around numbers", "", "T| 1 , 2 ", true, "T", {{20000, 10000}}},
        {"no longitude reads as 0", "", "T|1", false, "T", {{0, 10000}}},
        {"letters read as 0", "", "T|a,2", false, "T", {{20000, 0}}},
        {"empty item", "", "T||1,2", false, "T", {{0, 0}, {20000, 10000}}},
        {"decimal comma", "", "T|1,5,2,5", true, "T", {{50000, 10000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPolygonsArray polygon;
        polygon.sep = QString::fromUtf8(c.sep);
        EXPECT_EQ(polygon.InitFromString(QString::fromUtf8(c.line)), c.read);
        EXPECT_EQ(polygon.title, QString::fromUtf8(c.title));
        EXPECT_EQ(polygon.points, c.points);
        EXPECT_EQ(polygon.count, static_cast<int>(c.points.size()));
        // An empty separator has become "|" after the read; a given one is kept.
        EXPECT_EQ(polygon.sep, c.sep[0] != 0 ? QString::fromUtf8(c.sep) : QStringLiteral("|"));
    }
}

TEST(InOutCityChecker, PositionsInsideOutsideAndOnTheEdgesOfATown)
{
    ScratchFolder folder;
    // "Empty" has a title only and "Two" has two vertices, so only Town should be held once the
    // file loads.
    folder.Put(QStringLiteral("9_19_12_22.dta"),
               Lines({"Empty", "Two|10,20|11,21", Box("Town", 10, 20, 11, 21)}));
    // The even-odd cases show which edges count as inside. Coordinates are rounded to 1/10000
    // degree: 20.99996 becomes 210000, the eastern edge, and is outside, while 20.99994 becomes
    // 209999 and is inside.
    TInOutCityChecker checker(folder.Path());
    // Even-odd rule: the western and southern edges belong to the town, the
    // eastern and northern ones do not.
    ExpectInCity(checker, {
                              {"centre", 10.5, 20.5, true},
                              {"north of it", 11.5, 20.5, false},
                              {"east of it", 10.5, 21.5, false},
                              {"western edge", 10.5, 20, true},
                              {"southern edge", 10, 20.5, true},
                              {"eastern edge", 10.5, 21, false},
                              {"northern edge", 11, 20.5, false},
                              {"south-west corner", 10, 20, true},
                              {"south-east corner", 10, 21, false},
                              {"north-west corner", 11, 20, false},
                              {"rounds onto the eastern edge", 10.5, 20.99996, false},
                              {"rounds inside", 10.5, 20.99994, true},
                          });
    // Lines of fewer than three vertices contain nothing and are not held.
    ASSERT_EQ(checker.Polygons.size(), 1u);
    EXPECT_EQ(checker.Polygons[0].title, QStringLiteral("Town"));
}

TEST(InOutCityChecker, WidePolygonGivesTheGeometricAnswer)
{
    // A diamond 10 degrees each way around (42, 25): its slanted edges make
    // crossing products of 5e9 units², beyond 32 bits.
    ScratchFolder folder;
    // Vertices go south, east, north, west around the centre, so each edge is slanted.
    folder.Put(QStringLiteral("30_10_55_40.dta"), Lines({"Wide|32,25|42,35|52,25|42,15"}));
    TInOutCityChecker checker(folder.Path());
    ExpectInCity(checker, {
                              {"north-east quarter", 47, 26, true},
                              {"beyond the north-east edge", 47, 31, false},
                              {"south-west quarter", 38, 20, true},
                              {"beyond the south-west edge", 35, 18, false},
                              {"north-west quarter", 48, 23, true},
                              {"beyond the north-west edge", 50, 16, false},
                          });
}

TEST(InOutCityChecker, PositionInAnotherFilesRectangleLoadsThatFile)
{
    ScratchFolder folder;
    // This file's rectangle is latitudes 10 to 12 and longitudes 20 to 22.
    folder.Put(QStringLiteral("10_20_12_22.dta"), Lines({Box("South", 10.5, 20.5, 11.5, 21.5)}));
    // The second town reaches over its file's southern border.
    folder.Put(QStringLiteral("40_20_42_22.dta"),
               Lines({Box("Other", 41, 21.6, 41.5, 21.9), Box("North", 39.5, 20.5, 41, 21.5)}));
    TInOutCityChecker checker(folder.Path());
    // Two files are listed but none is loaded yet: Current is still the empty rectangle.
    ASSERT_EQ(checker.Count, 2);
    EXPECT_EQ(checker.Current, TUnitRect{});

    // (11, 21) lies in this file's rectangle and inside South, so this file becomes PolygonsFile.
    EXPECT_TRUE(checker.InCity(11, 21));
    EXPECT_EQ(checker.PolygonsFile, folder.Path() + QStringLiteral("/10_20_12_22.dta"));
    EXPECT_EQ(checker.Current, (TUnitRect{200000, 100000, 220000, 120000}));

    // (40.5, 21) lies in the second file's rectangle, so loading it replaces South, and North, the
    // second polygon, answers, which CurrentObj reports as index 1.
    EXPECT_TRUE(checker.InCity(40.5, 21));
    EXPECT_EQ(checker.PolygonsFile, folder.Path() + QStringLiteral("/40_20_42_22.dta"));
    EXPECT_EQ(checker.Current, (TUnitRect{200000, 400000, 220000, 420000}));
    EXPECT_EQ(checker.CurrentObj, 1);

    // On a file's border or outside every file nothing is loaded: the held
    // towns stay and answer.
    EXPECT_TRUE(checker.InCity(40, 21));
    // (0, 0) is outside every file's rectangle, so the northern file stays loaded and its towns
    // answer no.
    EXPECT_FALSE(checker.InCity(0, 0));
    EXPECT_EQ(checker.PolygonsFile, folder.Path() + QStringLiteral("/40_20_42_22.dta"));
    // (12, 21) is on the first file's northern border, so nothing is loaded, and the held North
    // does not reach it.
    EXPECT_FALSE(checker.InCity(12, 21));
    EXPECT_EQ(checker.PolygonsFile, folder.Path() + QStringLiteral("/40_20_42_22.dta"));

    // A position in Other switches CurrentObj to its index 0 without loading a file.
    EXPECT_TRUE(checker.InCity(41.2, 21.7));
    EXPECT_EQ(checker.CurrentObj, 0);
    // On failure the collected problems are printed, one per line.
    EXPECT_TRUE(checker.problems.isEmpty()) << checker.problems.join(u'\n').toStdString();
}

TEST(InOutCityChecker, FilesAreTakenInNameOrderWithoutRegardToCase)
{
    // Both hold (15, 10). By character codes "1E1..." comes first; without
    // regard to case "1e1_0..." does, and its town answers.
    ScratchFolder folder;
    // Both .dta files hold (15, 10), and "1E1" and "1e1" both read as 10.
    folder.Put(QStringLiteral("1E1_5_20_30.DTA"), Lines({Box("Later", 14, 9, 16, 11)}));
    folder.Put(QStringLiteral("1e1_0_20_30.dta"), Lines({Box("First", 14, 9, 15, 11)}));
    folder.Put(QStringLiteral("10_0_20_30.txt"), Lines({Box("Not a city file", 14, 9, 16, 11)}));
    folder.Put(QStringLiteral("Sofia.dta"), Lines({Box("Unnamed", 14, 9, 16, 11)}));
    TInOutCityChecker checker(folder.Path());
    // The .txt file is not listed, and Sofia.dta is reported rather than listed.
    EXPECT_EQ(checker.files, (QStringList{QStringLiteral("1e1_0_20_30.dta"), QStringLiteral("1E1_5_20_30.DTA")}));
    // First reaches only latitude 15, so 15.5 being outside shows that Later's file was not
    // consulted once the first listed file held the position.
    EXPECT_TRUE(checker.InCity(14.5, 10));
    EXPECT_FALSE(checker.InCity(15.5, 10));
    EXPECT_EQ(checker.problems, QStringList{QStringLiteral("Sofia.dta: the name is not four numbers")});
}

TEST(InOutCityChecker, DamagedFilesAreSkippedForTheNextThatHoldsThePosition)
{
    // Each problem gives the line where the file's reading failed; the test prefixes it with the
    // file name.
    const struct {
        const char* name;
        QByteArray body;
        const char* problem;
    } cases[] = {
        {"binary", QByteArray("\x00\xff\xfe|\x01\x02,\x80\n\xc3", 10), "line 1: a vertex is not latitude,longitude"},
        {"vertex without longitude", Lines({Box("Good", 9, 9, 11, 11), "Bad|10,10|10"}),
         "line 2: a vertex is not latitude,longitude"},
        {"letters", Lines({"Bad|a,b|c,d|e,f"}), "line 1: a vertex is not latitude,longitude"},
        {"empty item", Lines({"Bad|9,9||11,11|11,9"}), "line 1: a vertex is not latitude,longitude"},
        {"infinite", Lines({"Bad|9,9|1e999,11|11,9"}), "line 1: a vertex is not latitude,longitude"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        folder.Put(QStringLiteral("0_0_20_20.dta"), c.body);
        folder.Put(QStringLiteral("5_5_15_15.dta"), Lines({Box("Kept", 9, 9, 10, 10)}));
        TInOutCityChecker checker(folder.Path());
        // The damaged file comes first by name and holds (9.5, 9.5), yet the answer comes from
        // Kept in the next file.
        EXPECT_TRUE(checker.InCity(9.5, 9.5));
        EXPECT_FALSE(checker.InCity(10.5, 10.5));
        EXPECT_EQ(checker.PolygonsFile, folder.Path() + QStringLiteral("/5_5_15_15.dta"));
        EXPECT_EQ(checker.problems, QStringList{QStringLiteral("0_0_20_20.dta: ") + QString::fromUtf8(c.problem)});
        // Only the damaged file holds this position: nothing else is loaded.
        EXPECT_FALSE(checker.InCity(1, 1));
        // The second lookup in the damaged file's rectangle adds no second report for it.
        EXPECT_EQ(checker.problems.size(), 1);
    }
}

TEST(InOutCityChecker, UnreadableOversizedAndMissingFilesGiveAClearResult)
{
    ScratchFolder folder;
    const QString big = folder.Put(QStringLiteral("0_0_20_20.dta"), Lines({Box("Big", 0, 0, 20, 20)}));
    // The file is made one byte larger than kMaxCityFileBytes, the limit its problem text names.
    ASSERT_TRUE(QFile::resize(big, kMaxCityFileBytes + 1));
    const QString locked = folder.Put(QStringLiteral("1_1_20_20.dta"), Lines({Box("Locked", 0, 0, 20, 20)}));
    // MakeUnreadable reports whether the file really became unreadable; when it did not, Locked
    // loads and answers yes.
    const bool lockedBinds = ScratchFolder::MakeUnreadable(locked);
    folder.Put(QStringLiteral("2_2_20_20.dta"), Lines({Box("Gone", 0, 0, 20, 20)}));
    // A directory with a city file name is not counted among the four listed files.
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("3_3_20_20.dta")));
    folder.Put(QStringLiteral("4_4_20_20.dta"), Lines({Box("Pipe", 0, 0, 20, 20)}));
    TInOutCityChecker checker(folder.Path());
    ASSERT_EQ(checker.Count, 4);
    // Removed after listing, so the checker meets a listed name that is no longer there.
    ASSERT_TRUE(QFile::remove(folder.PathOf(QStringLiteral("2_2_20_20.dta"))));
    // A pipe put in a listed file's place would block its reader for ever.
    const QString pipe = folder.PathOf(QStringLiteral("4_4_20_20.dta"));
    ASSERT_TRUE(QFile::remove(pipe));
    // The fifo takes the place of a listed file after listing, so it can only be met at load time.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // Only a readable Locked can answer; the other four files each fail, and their problems follow
    // name order.
    EXPECT_EQ(checker.InCity(10, 10), !lockedBinds);
    EXPECT_EQ(checker.problems.value(0), QStringLiteral("0_0_20_20.dta: larger than 16777216 bytes"));
    if (lockedBinds) {
        EXPECT_TRUE(checker.problems.value(1).startsWith(QStringLiteral("1_1_20_20.dta: cannot be read")));
        EXPECT_EQ(checker.problems.value(2), QStringLiteral("2_2_20_20.dta: not found"));
        EXPECT_EQ(checker.problems.value(3), QStringLiteral("4_4_20_20.dta: not a regular file"));
    }

    // A folder that does not exist lists nothing and yields one problem.
    TInOutCityChecker missing(folder.PathOf(QStringLiteral("no such folder")));
    EXPECT_EQ(missing.Count, 0);
    EXPECT_FALSE(missing.InCity(10, 10));
    EXPECT_EQ(missing.problems.size(), 1);

    // An empty folder lists nothing and reports no problem, unlike a missing one.
    ScratchFolder empty;
    TInOutCityChecker none(empty.Path());
    EXPECT_EQ(none.Count, 0);
    EXPECT_FALSE(none.InCity(10, 10));
    EXPECT_TRUE(none.problems.isEmpty());
}

}  // namespace
