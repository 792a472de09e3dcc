// Map set texts of any content: a set's description "map.j" and an image's
// calibration text through their pure readers, the set built from them as
// the catalogue's reader builds it, and every rectangle recalculated and
// converted. Rectangles whose numbers the rules define (read numbers, tile
// edges, shares of a box of sane corners) must be finite, and a recalculated
// rectangle's scales always are.
#include "FuzzSupport.h"

#include "monitoring/map/MapSetTexts.h"
#include "monitoring/map/TileMaths.h"
#include "monitoring/map/uFileRoutines.h"
#include "monitoring/map/uSplittedParts.h"

#include <QByteArray>
#include <cmath>
#include <cstring>

namespace {

// Grids larger than this are read but not built: the builder's time grows
// with the entries, not its risks.
constexpr qsizetype kMostEntriesBuilt = 2048;
// Corners within this many degrees share out a box of finite numbers.
constexpr double kSaneDegrees = 1e6;

bool Finite(const TMapRect& r)
{
    for (double v : {r.tl_lat, r.tl_lon, r.tr_lat, r.tr_lon, r.bl_lat, r.bl_lon, r.br_lat, r.br_lon})
        if (!std::isfinite(v))
            return false;
    return true;
}

bool Sane(const TMapPoint& p)
{
    return std::fabs(p.latuide) <= kSaneDegrees && std::fabs(p.longtuide) <= kSaneDegrees;
}

// Recalculates and converts; nothing here may be undefined, and the scales
// and pixels per metre of a recalculated rectangle are numbers.
void Exercise(const TMapRect& source, int width, int height)
{
    TMapRect r = source;
    r.width = width;
    r.height = height;
    const TMapRect copy = TMapRect::CreateCopy(r);
    FuzzCheck(std::isfinite(copy.scaleX) && std::isfinite(copy.scaleY));
    FuzzCheck(std::isfinite(copy.PixPerMeter));
    for (const TMapPoint p : {MapPoint(copy.tl_lat, copy.tl_lon), MapPoint(copy.br_lat, copy.br_lon),
                              MapPoint((copy.tl_lat + copy.br_lat) / 2, (copy.tl_lon + copy.br_lon) / 2)}) {
        const QPoint xy = copy.LL2XY(p);
        (void)copy.XY2LonLat(xy.x(), xy.y());
        (void)copy.inrect(p.latuide, p.longtuide);
    }
    (void)copy.DistanceToPixels(width);
    (void)copy.ToString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const std::uint8_t mode = data[0];
    const int width = static_cast<std::int8_t>(data[1]) * 40;
    const int height = static_cast<std::int8_t>(data[2]) * 40;
    const int zoomShift = static_cast<std::int8_t>(data[3]);
    data += 4;
    size -= 4;

    // The description, then after a NUL byte the calibration text.
    const auto* chars = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(chars, '\0', size);
    const std::size_t first = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - chars) : size;
    const std::size_t secondStart = std::min(first + 1, size);
    QString description;
    QString calibration;
    if (mode & 0x01) {
        // As a file is read: any encoding, lines normalised.
        description = TFileRoutines::NormaliseLines(
            TFileRoutines::DecodeText(QByteArray(chars, static_cast<qsizetype>(first))));
        calibration = TFileRoutines::NormaliseLines(TFileRoutines::DecodeText(
            QByteArray(chars + secondStart, static_cast<qsizetype>(size - secondStart))));
    } else {
        description = FuzzText(data, first, (mode & 0x02) != 0);
        calibration = FuzzText(data + secondStart, size - secondStart, (mode & 0x02) != 0);
    }

    // The calibration text: every corner it sets is a number it read, or 0.
    TMapRect calibrated;
    const TCalibrationResult read = ReadCalibration(calibration, calibrated);
    FuzzCheck(Finite(calibrated));
    (void)read;
    Exercise(calibrated, width, height);

    TMapDescription d = ReadMapDescription(description);
    if (mode & 0x04)
        d.zoom += zoomShift;
    (void)ResolveLegend(d.legend, QStringLiteral("/maps/set"));
    const TSplittedParts grid(d.files);
    FuzzCheck(grid.groupCount >= 1 && grid.firstGroupEntries >= 1);
    FuzzCheck(grid.parts.size() >= grid.groupCount);
    (void)grid.getItem(width, height);
    if (grid.parts.size() > kMostEntriesBuilt)
        return 0;

    TMapSetFolder set;
    set.folder = QStringLiteral("/maps/set");
    set.pathOf = [](const QString& entry) { return QStringLiteral("/maps/set/") + entry; };
    set.readText = [&calibration](const QString&) { return calibration; };
    const std::unique_ptr<TMapPart> part = (mode & 0x08) || !d.placedByCorners()
                                               ? ReadCalibratedPart(d, set)
                                               : CreateGridPart(d, set);
    FuzzCheck(part->count() == grid.parts.size());
    FuzzCheck(part->maxX == grid.firstGroupEntries && part->maxY == grid.groupCount);

    const bool saneBox = Sane(ReadCornerText(d.tl)) && Sane(ReadCornerText(d.br));
    for (int i = 0; i < part->count(); ++i) {
        const TMapRect& r = part->getMap(i)->rect;
        int x = 0;
        int y = 0;
        const bool tile = TileNamedEntry(grid.parts[i], x, y);
        if (!d.placedByCorners() || (mode & 0x08) || tile || saneBox)
            FuzzCheck(Finite(r));
        if (i < 8)
            Exercise(r, width, height);
    }
    return 0;
}
