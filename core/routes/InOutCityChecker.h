#pragma once
// Town boundaries for the in-town / out-of-town split of the trip
// calculation: a folder of city files ("*.dta"), each covering the area its
// name gives with one town polygon per line, and the checker that answers
// whether a position lies in any town, holding one city file at a time.
//
// A city file's name is "<lat min>_<lon min>_<lat max>_<lon max>.dta" in
// degrees with "."; each line of its body is "name|lat,lon|lat,lon|..." in
// degrees, UTF-8.

#include "core/routes/RouteObjects.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

// City polygons count degrees in units of 1/10000, rounded half to even
// (coarser than route geometry): stored city files are drawn to this grid.
constexpr int kCityUnitsPerDegree = 10000;

// A city file larger than this is not read: it would hold far more towns
// than any area has, and reading it would take memory without bound.
constexpr qint64 kMaxCityFileBytes = 16 * 1024 * 1024;

// Degrees in city units; clamped beyond the whole-number range, 0 for no number.
int CityDegreesToUnits(double degrees);

// One named town polygon read from a line of a city file.
class TPolygonsArray {
public:
    // Reads "title<sep>lat,lon<sep>lat,lon...": the first item is the title,
    // every further item one vertex (X = longitude, Y = latitude, in city
    // units). An empty `sep` becomes "|" first, so a caller sets `sep` before
    // reading a line written with another separator. A vertex whose latitude
    // or longitude (each up to ",", anything after a second "," ignored) is
    // no number reads as 0 there; the answer is then false, and true when
    // every vertex read. A text with only a title gives no vertices.
    bool InitFromString(QStringView st);
    // Even-odd test over all vertices (RouteObjects' PointInPolygonEvenOdd):
    // a position on a western or southern edge counts inside, on an eastern or
    // northern edge outside; fewer than three vertices contain nothing.
    bool Contains(TUnitPoint p) const { return PointInPolygonEvenOdd(p, points); }

    int count = 0;         // number of vertices, points.size()
    TMyPointArray points;  // city units, X = longitude, Y = latitude
    QString title;
    QString sep;           // item separator of the line read; "|" when empty
};

// The rectangle a city file's name gives (Top = lat min, Left = lon min,
// Bottom = lat max, Right = lon max, in city units), or nothing when the name
// less its ".dta" is not exactly four numbers separated by "_". A name whose
// minimum lies above its maximum gives a rectangle that holds no position.
std::optional<TUnitRect> CityFileRect(const QString& fileName);

// The polygons of a city file's body, or the reason it cannot be used.
struct TCityFileBody {
    // Polygons of three or more vertices in file order; lines with fewer
    // contain no position and are left out, which also keeps the memory of
    // a loaded file within a few times its size.
    std::vector<TPolygonsArray> polygons;
    QString error;  // empty when the whole body read, else what and on which line
};

// Reads a body line by line ("\n" or "\r\n" ends a line), UTF-8. A line with
// a vertex that does not read (TPolygonsArray::InitFromString false) makes the
// whole body unusable.
TCityFileBody ParseCityFileBody(QByteArrayView body);
// ParseCityFileBody of a regular file of at most kMaxCityFileBytes; a missing,
// unreadable, special or larger file gives an error.
TCityFileBody ReadCityFile(const QString& path);

// Answers whether positions lie in a town, for one pass over a track. The
// city files are listed once; the polygons of one file are held, and another
// file is read only when a position leaves the held file's rectangle, so
// consecutive positions in one area cost one rectangle test and, while in the
// same town, one polygon test.
class TInOutCityChecker {
public:
    // Lists the city files of `fold`: every regular file (hidden ones too)
    // whose name ends in ".dta" in any letter case and gives a rectangle,
    // sorted by name without regard to letter case. Names that give no
    // rectangle and a missing folder are noted in `problems`.
    explicit TInOutCityChecker(const QString& fold);

    // Whether (lat, lon) in degrees lies in a town polygon. A position not
    // strictly inside the held file's rectangle loads the first listed file
    // whose rectangle holds it strictly (a file that cannot be read or parsed
    // is noted in `problems`, never tried again, and the next one is taken);
    // when none does, the polygons held so far stay and are tested.
    bool InCity(double lat, double lon);

    QString datafold;             // the folder, ending with "/"
    TUnitRect Current;            // rectangle of the held file; (0, 0, 0, 0) at first
    int Count = 0;                // number of listed city files
    QStringList files;            // their names, without the folder
    std::vector<TUnitRect> rects; // their rectangles, from the names
    QString PolygonsFile;         // folder and name of the held file, "" at first
    std::vector<TPolygonsArray> Polygons;  // the held file's polygons
    int CurrentObj = -1;          // index in Polygons of the town of the last hit; -1 none
    QStringList problems;         // "<name>: <reason>" for each file left out

private:
    void ClearPolygons();
    void LoadCityFileForPoint(TUnitPoint p);
    bool InPolygons(TUnitPoint p);

    std::vector<bool> unusable_;  // per listed file: failed to load once
};
