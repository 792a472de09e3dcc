#pragma once
// The texts of a raster map set, read without touching the disk: the set's
// description "map.j", the calibration text of one image, the legend's place
// and the rectangles of a set placed by its outer corners. The catalogue's
// reader feeds them what it reads from the set's folder.

#include "core/base/Geo.h"
#include "monitoring/map/uMapPart.h"
#include "monitoring/map/uMapRect.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The zoom of a description without a zoom line, or with a scale line only
// after one.
constexpr int kNoZoom = -999;
// The scale of a description whose scale line is unreadable.
constexpr int kDefaultScale = 1000;
// The zoom of a description whose zoom line is unreadable.
constexpr int kDefaultZoom = 1;

// What a "map.j" says. Each value is the text between the line's first and
// second "=": an address with "=" in its query is cut there, as stored sets
// have always been read.
struct TMapDescription {
    // "name=" or "title=", the later line winning.
    QString title;
    // The scale denominator; 0 without a scale line.
    int scale = 0;
    // kNoZoom without a zoom line; from a scale line read before any zoom
    // line, the scale / 1000 rounded half to even.
    int zoom = kNoZoom;
    // The legend as written (see ResolveLegend).
    QString legend;
    // The image grid (TSplittedParts).
    QString files;
    QString provider;
    // The outer corners "lat/lon" in decimal degrees; a set with both is
    // placed by them, otherwise every image has its calibration file.
    QString tl;
    QString br;
    // Lines whose numbers could not be read, "line N: ..." (1-based).
    QStringList problems;

    bool placedByCorners() const { return !tl.isEmpty() && !br.isEmpty(); }
};

// Reads a description. Keys start the line and are compared with their
// letter case; other lines are ignored. CR before a line end is dropped.
TMapDescription ReadMapDescription(const QString& text);

// "lat/lon": the numbers before and after the first "/", each 0 when
// unreadable.
TMapPoint ReadCornerText(const QString& text);

// What a calibration text left that the rectangle cannot hold.
struct TCalibrationResult {
    // Coordinate lines skipped (no "/" or nothing before it) and unreadable
    // numbers, "line N: ..." (1-based).
    QStringList problems;
};

// Applies an image's calibration text to its rectangle: "tl", "tr", "bl",
// "br" set corners from "lat/lon"; "er" sets errX/errY from "x/y" rounded
// half to even; "system" chooses how the lines after it read coordinates:
// "deg" or nothing (also when there is no system line at all) means degrees
// and minutes ("42.30" is 42 degrees 30 minutes), anything else decimal
// degrees. The key is the text before the line's first "=", with its letter
// case. Unreadable numbers give 0.
TCalibrationResult ReadCalibration(const QString& text, TMapRect& rect);

// Where a set's legend is: a value holding "://" is an address and stays as
// it is; one starting with "/" (after "\" became "/") is a path of its own;
// anything else is relative to the set's folder, a leading "./" included.
QString ResolveLegend(const QString& value, const QString& setFolder);

// A grid entry named like a web tile, "X.Y.ext.j": its first two
// dot-separated pieces are integers. Such an entry is placed as that tile
// even in a set placed by its corners, so a set whose images are named
// "1.2.jpg" lands on the tile grid.
bool TileNamedEntry(const QString& entry, int& x, int& y);

// What the part builders need from the set's folder: the path of a grid
// entry (letter case resolved), and the text of a file (empty when missing).
struct TMapSetFolder {
    QString folder;
    std::function<QString(const QString& entry)> pathOf;
    std::function<QString(const QString& path)> readText;
};

// The part of a set placed by its corners: each image's rectangle is its
// share of the outer box (rows from the top, columns from the left), or the
// web tile it is named after; `canbechanged` is set when any was shared out.
// The rectangles have no size and are not recalculated. `log` gets each
// image's path.
std::unique_ptr<TMapPart> CreateGridPart(const TMapDescription& d, const TMapSetFolder& set,
                                         QStringList* log = nullptr);
// The part of a set whose images carry calibration files (the entry's own
// name); a missing file leaves the rectangle empty. Zoom level 0.
std::unique_ptr<TMapPart> ReadCalibratedPart(const TMapDescription& d, const TMapSetFolder& set,
                                             QStringList* problems = nullptr);
