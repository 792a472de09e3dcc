/*
 * Turns the texts of a raster map set into map parts. ReadMapDescription parses "map.j" into a
 * TMapDescription, and its placedByCorners tells which builder fits: CreateGridPart shares the
 * outer box out among the images, and ReadCalibratedPart reads one calibration text per image
 * through ReadCalibration. Both builders split the description's files value into a grid with
 * TSplittedParts and reach the disk only through the TMapSetFolder callbacks, so every step here
 * runs on plain strings. An unreadable number never stops a read: it falls back to a default or to
 * 0 and is kept as a "line N: ..." problem for the caller to log.
 */
#include "monitoring/map/MapSetTexts.h"

#include "core/base/String_Routines.h"
#include "monitoring/map/TileMaths.h"
#include "monitoring/map/uSplittedParts.h"
#include "platform/Numbers.h"

#include <QDir>

namespace {

// Scale denominators per zoom step when a description gives only a scale.
constexpr double kScalePerZoom = 1000;
// The column and row of an entry not named like a tile.
constexpr int kNoTile = -99;
// An entry names its image followed by the calibration file's ".j".
constexpr int kEntrySuffixLength = 2;

// Problem texts carry 1-based line numbers, so a reader can find the line in the file by counting
// from one.
QString LineProblem(int line, const QString& what)
{
    return QStringLiteral("line ") + QString::number(line) + QStringLiteral(": ") + what;
}

// The value of a "map.j" line: the text between its first and second "=".
QString DescriptionValue(const QString& line)
{
    // For "legend=a=b" this gives "a", and for a line with no "=" it gives the empty string.
    return line.section(QLatin1Char('='), 1, 1);
}

// Splits on LF only and drops one CR before each line end, so CR LF files and LF files give the
// same lines. A text ending in LF gives a last empty line, which matches no key and is skipped.
QStringList TextLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

// Gives 0, not an error, for text that is no number, so one bad coordinate leaves the rest of the
// file usable. With a null problems list the failure is silent.
double ReadNumber(const QString& text, int line, const char* what, QStringList* problems)
{
    double value = 0;
    if (!TryStrToFloat(text, value)) {
        if (problems)
            problems->append(LineProblem(line, QString::fromLatin1(what) + QStringLiteral(" \"") +
                                                   text + QStringLiteral("\" is no number")));
        return 0;
    }
    return value;
}

}  // namespace

// Keys are tried in this order on each line, and the first prefix that matches wins. zoomSet makes
// an explicit zoom line win over a scale line in either order: "scale=50000" before any zoom line
// gives zoom 50, while "zoom=12" before or after it keeps 12. An unreadable scale counts as
// kDefaultScale, so a scale line that comes first still sets zoom 1.
TMapDescription ReadMapDescription(const QString& text)
{
    TMapDescription d;
    bool zoomSet = false;
    const QStringList lines = TextLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int lineNo = i + 1;
        const auto key = [&line](const char* k) { return line.startsWith(QLatin1String(k)); };
        if (key("name=") || key("title=")) {
            d.title = DescriptionValue(line);
        } else if (key("scale=")) {
            const QString value = DescriptionValue(line);
            if (!TryStrToInt(value, d.scale)) {
                d.scale = kDefaultScale;
                d.problems.append(LineProblem(lineNo, QStringLiteral("scale \"") + value +
                                                          QStringLiteral("\" is no whole number")));
            }
            if (!zoomSet) {
                d.zoom = RoundToInt(d.scale / kScalePerZoom);
                zoomSet = true;
            }
        } else if (key("zoom=")) {
            const QString value = DescriptionValue(line);
            if (!TryStrToInt(value, d.zoom)) {
                d.zoom = kDefaultZoom;
                d.problems.append(LineProblem(lineNo, QStringLiteral("zoom \"") + value +
                                                          QStringLiteral("\" is no whole number")));
            }
            // Set even when the zoom text was unreadable, so a later scale line cannot replace
            // kDefaultZoom.
            zoomSet = true;
        } else if (key("legend=")) {
            d.legend = DescriptionValue(line);
        } else if (key("files=")) {
            d.files = DescriptionValue(line);
        } else if (key("provider=")) {
            d.provider = DescriptionValue(line);
        } else if (key("tl=")) {
            d.tl = DescriptionValue(line);
        } else if (key("br=")) {
            d.br = DescriptionValue(line);
        }
    }
    return d;
}

// "55.7/37.6" gives 55.7 and 37.6, and "55.7" alone gives 55.7 and 0, because the missing second
// section reads as 0.
TMapPoint ReadCornerText(const QString& text)
{
    return MapPoint(StrToFloatDef(text.section(QLatin1Char('/'), 0, 0), 0),
                    StrToFloatDef(text.section(QLatin1Char('/'), 1, 1), 0));
}

// Lines are applied in file order, so a "system" line changes only the coordinate lines after it,
// and a repeated corner key overwrites the earlier value. Keys other than the four corners, "er"
// and "system" are skipped.
TCalibrationResult ReadCalibration(const QString& text, TMapRect& rect)
{
    TCalibrationResult result;
    bool degreesAndMinutes = true;
    const QStringList lines = TextLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int lineNo = i + 1;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("system")) {
            degreesAndMinutes = value.isEmpty() || value == QLatin1String("deg");
            continue;
        }
        double* lat = nullptr;
        double* lon = nullptr;
        if (key == QLatin1String("tl")) {
            lat = &rect.tl_lat;
            lon = &rect.tl_lon;
        } else if (key == QLatin1String("tr")) {
            lat = &rect.tr_lat;
            lon = &rect.tr_lon;
        } else if (key == QLatin1String("bl")) {
            lat = &rect.bl_lat;
            lon = &rect.bl_lon;
        } else if (key == QLatin1String("br")) {
            lat = &rect.br_lat;
            lon = &rect.br_lon;
        } else if (key != QLatin1String("er")) {
            continue;
        }
        const qsizetype slash = value.indexOf(QLatin1Char('/'));
        // Also rejects a value that starts with "/", because then there is nothing before the
        // slash to read.
        if (slash <= 0) {
            result.problems.append(LineProblem(lineNo, key + QStringLiteral(" has no \"x/y\" value")));
            continue;
        }
        const QString first = value.left(slash);
        // Only the text up to a second slash counts: "1/2/3" gives "1" and "2".
        const QString second = value.mid(slash + 1).section(QLatin1Char('/'), 0, 0);
        if (!lat) {
            rect.errX = RoundToInt(ReadNumber(first, lineNo, "er x", &result.problems));
            rect.errY = RoundToInt(ReadNumber(second, lineNo, "er y", &result.problems));
            continue;
        }
        if (degreesAndMinutes) {
            *lat = ReadNumber(DegMinToDecimal(first), lineNo, "latitude", &result.problems);
            *lon = ReadNumber(DegMinToDecimal(second), lineNo, "longitude", &result.problems);
        } else {
            *lat = ReadNumber(first, lineNo, "latitude", &result.problems);
            *lon = ReadNumber(second, lineNo, "longitude", &result.problems);
        }
    }
    return result;
}

// With folder "/m/set", "./leg.png" gives "/m/set/leg.png" and "..\x.png" gives "/m/x.png". An
// address is returned before the backslash swap, so its text is never changed.
QString ResolveLegend(const QString& value, const QString& setFolder)
{
    if (value.isEmpty() || value.contains(QLatin1String("://")))
        return value;
    QString path = value;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    return QDir::cleanPath(setFolder + QLatin1Char('/') + path);
}

// "3.5.jpg.j" gives 3 and 5 and true. "a.jpg.j" gives x = kNoTile, and "7.jpg.j" reads "jpg" as y,
// which gives kNoTile; both give false.
bool TileNamedEntry(const QString& entry, int& x, int& y)
{
    x = StrToIntDef(entry.section(QLatin1Char('.'), 0, 0), kNoTile);
    y = StrToIntDef(entry.section(QLatin1Char('.'), 1, 1), kNoTile);
    return x != kNoTile && y != kNoTile;
}

// Entries are taken in grid order, row by row. p is the 1-based row and q the 1-based column, and
// q wraps to 1 after columns entries, which moves p down one row.
std::unique_ptr<TMapPart> CreateGridPart(const TMapDescription& d, const TMapSetFolder& set,
                                         QStringList* log)
{
    auto part = std::make_unique<TMapPart>();
    const TSplittedParts grid(d.files);
    part->zoomLevel = d.zoom;
    part->title = d.title;
    part->scale = d.scale;
    part->legend = ResolveLegend(d.legend, set.folder);
    part->provider = d.provider;

    const TMapPoint tl = ReadCornerText(d.tl);
    const TMapPoint br = ReadCornerText(d.br);
    const int rows = grid.groupCount;
    const int columns = grid.firstGroupEntries;
    // The steps are signed, so rows run from tl towards br whichever way the corners lie. Example:
    // tl 60/30, br 58/36, 2 rows and 3 columns give dLat -1 and dLon 2.
    const double dLat = (br.latuide - tl.latuide) / rows;
    const double dLon = (br.longtuide - tl.longtuide) / columns;

    int p = 1;
    int q = 1;
    for (const QString& entry : grid.parts) {
        TMapRect r;
        int x = 0;
        int y = 0;
        if (TileNamedEntry(entry, x, y)) {
            const TMapPoint northWest = TileToLatLon(x, y - 1, d.zoom);
            const TMapPoint southEast = TileToLatLon(x + 1, y, d.zoom);
            r.tl_lat = northWest.latuide;
            r.tl_lon = northWest.longtuide;
            r.br_lat = southEast.latuide;
            r.br_lon = southEast.longtuide;
        } else {
            // Continuing the example, the third entry (p 1, q 3) spans latitude 60 to 59 and
            // longitude 34 to 36.
            r.tl_lat = tl.latuide + (p - 1) * dLat;
            r.tl_lon = tl.longtuide + (q - 1) * dLon;
            r.br_lat = tl.latuide + p * dLat;
            r.br_lon = tl.longtuide + q * dLon;
            part->canbechanged = true;
        }
        // Only tl and br are worked out, and the other two corners are copied from them, so every
        // rectangle is axis-aligned in latitude and longitude.
        r.tr_lat = r.tl_lat;
        r.tr_lon = r.br_lon;
        r.bl_lat = r.br_lat;
        r.bl_lon = r.tl_lon;
        // The entry names the calibration file, so dropping its last two characters (".j") gives
        // the image. An entry shorter than that is chopped to nothing rather than past its start.
        const QString image = set.pathOf(entry.chopped(qMin<qsizetype>(kEntrySuffixLength, entry.size())));
        part->addMap(std::make_shared<TAMap>(image, r));
        if (log)
            log->append(image);
        if (++q > columns) {
            ++p;
            q = 1;
        }
    }
    part->maxX = columns;
    part->maxY = rows;
    return part;
}

// Each entry is itself the calibration file's name and is read through set.readText. An empty text
// leaves that image's rectangle as TMapRect's default, and every problem is prefixed with the
// calibration path so the log shows which file it came from.
std::unique_ptr<TMapPart> ReadCalibratedPart(const TMapDescription& d, const TMapSetFolder& set,
                                             QStringList* problems)
{
    auto part = std::make_unique<TMapPart>();
    const TSplittedParts grid(d.files);
    part->title = d.title;
    part->scale = d.scale;
    part->legend = ResolveLegend(d.legend, set.folder);
    part->provider = d.provider;
    for (const QString& entry : grid.parts) {
        TMapRect r;
        const QString calibration = set.pathOf(entry);
        const TCalibrationResult read = ReadCalibration(set.readText(calibration), r);
        if (problems)
            for (const QString& problem : read.problems)
                problems->append(calibration + QStringLiteral(", ") + problem);
        part->addMap(std::make_shared<TAMap>(
            set.pathOf(entry.chopped(qMin<qsizetype>(kEntrySuffixLength, entry.size()))), r));
    }
    // maxX and maxY come from the grid's shape alone and do not depend on how many calibration
    // files could be read.
    part->maxX = grid.firstGroupEntries;
    part->maxY = grid.groupCount;
    return part;
}
