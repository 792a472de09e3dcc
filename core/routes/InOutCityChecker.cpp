/*
 * Turns city file names into rectangles and city file bodies into town polygons, and answers town
 * membership for a stream of positions. The constructor lists and sorts the usable names once and
 * keeps their rectangles in rects, parallel to files and unusable_. InCity converts a position to
 * city units and calls LoadCityFileForPoint only when the point leaves Current. It then tests the
 * held Polygons through InPolygons. A file that fails to load is marked in unusable_, so later
 * points skip it.
 */
#include "core/routes/InOutCityChecker.h"

#include "platform/Numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kCityFileSuffix = QStringLiteral(".dta");
constexpr int kCityNameNumbers = 4;
constexpr int kFewestTownVertices = 3;

bool ReadDegrees(QStringView text, double& degrees)
{
    return TryStrToFloat(text, degrees);
}

}  // namespace

int CityDegreesToUnits(double degrees)
{
    // For example, 42.7 degrees gives 427000 units.
    return RoundToInt(degrees * kCityUnitsPerDegree);
}

bool TPolygonsArray::InitFromString(QStringView st)
{
    // The default is written into sep, so later reads through this object also use "|".
    if (sep.isEmpty())
        sep = QStringLiteral("|");
    points.clear();
    QStringView rest = st;
    // The first token is the title even when it is the only one; the rest is then empty and the
    // loop adds no vertex.
    title = ExtractTokenView(rest, sep).toString();
    // One slot per remaining separator plus one covers every vertex without regrowth.
    points.reserve(static_cast<std::size_t>(rest.count(sep)) + 1);
    bool allRead = true;
    while (!rest.isEmpty()) {
        QStringView item = ExtractTokenView(rest, sep);
        const QStringView latText = ExtractTokenView(item, u",");
        const QStringView lonText = ExtractTokenView(item, u",");
        double lat = 0;
        double lon = 0;
        if (!ReadDegrees(latText, lat)) {
            // A failed coordinate is set to 0 and the vertex is still added, so count matches the
            // items; the false answer is what lets ParseCityFileBody reject the line.
            lat = 0;
            allRead = false;
        }
        if (!ReadDegrees(lonText, lon)) {
            lon = 0;
            allRead = false;
        }
        // X is the longitude and Y the latitude, the reverse of the text's order.
        points.push_back(TUnitPoint{CityDegreesToUnits(lon), CityDegreesToUnits(lat)});
    }
    count = static_cast<int>(points.size());
    return allRead;
}

std::optional<TUnitRect> CityFileRect(const QString& fileName)
{
    if (!fileName.endsWith(kCityFileSuffix, Qt::CaseInsensitive))
        return std::nullopt;
    // Example: "42.6_23.2_42.8_23.5.dta" gives the parts 42.6, 23.2, 42.8 and 23.5, read as Top,
    // Left, Bottom and Right.
    const QStringView stem = QStringView(fileName).chopped(kCityFileSuffix.size());
    double values[kCityNameNumbers] = {};
    int n = 0;
    for (const QStringView part : stem.split(u'_')) {
        // Checking n before reading keeps a fifth part from writing past values and rejects the
        // name.
        if (n == kCityNameNumbers || !ReadDegrees(part, values[n]))
            return std::nullopt;
        ++n;
    }
    if (n != kCityNameNumbers)
        return std::nullopt;
    TUnitRect r;
    r.Top = CityDegreesToUnits(values[0]);
    r.Left = CityDegreesToUnits(values[1]);
    r.Bottom = CityDegreesToUnits(values[2]);
    r.Right = CityDegreesToUnits(values[3]);
    return r;
}

TCityFileBody ParseCityFileBody(QByteArrayView body)
{
    TCityFileBody result;
    qsizetype start = 0;
    int lineNumber = 0;
    while (start < body.size()) {
        // A last line without "\n" ends at the body's end; a body ending in "\n" yields no extra
        // empty line, since start then equals the size.
        qsizetype end = body.indexOf('\n', start);
        if (end < 0)
            end = body.size();
        QByteArrayView line = body.sliced(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        TPolygonsArray polygon;
        // An empty line reads as a title with no vertices and true, so it is skipped by the vertex
        // count rather than rejected.
        if (!polygon.InitFromString(QString::fromUtf8(line))) {
            // Polygons from earlier lines are dropped, so a failed body never yields a partial set
            // of towns.
            result.polygons.clear();
            result.error = QStringLiteral("line %1: a vertex is not latitude,longitude").arg(lineNumber);
            return result;
        }
        if (polygon.count >= kFewestTownVertices)
            result.polygons.push_back(std::move(polygon));
    }
    return result;
}

TCityFileBody ReadCityFile(const QString& path)
{
    TCityFileBody result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.error = QStringLiteral("not found");
        return result;
    }
    // A pipe or device would block or never end; only regular files are read.
    if (!info.isFile()) {
        result.error = QStringLiteral("not a regular file");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return result;
    }
    // One byte past the limit tells a larger file, even one that grows.
    const QByteArray bytes = file.read(kMaxCityFileBytes + 1);
    if (bytes.size() > kMaxCityFileBytes) {
        result.error = QStringLiteral("larger than %1 bytes").arg(kMaxCityFileBytes);
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return result;
    }
    return ParseCityFileBody(bytes);
}

TInOutCityChecker::TInOutCityChecker(const QString& fold)
    : datafold(fold)
{
    // datafold gets a trailing "/" for joining with file names, while the listing uses fold as
    // given, or "." when empty.
    if (!datafold.isEmpty() && !datafold.endsWith(u'/'))
        datafold += u'/';
    const QDir dir(fold.isEmpty() ? QStringLiteral(".") : fold);
    if (!dir.exists()) {
        problems << QStringLiteral("%1: folder not found").arg(fold);
        return;
    }
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!name.endsWith(kCityFileSuffix, Qt::CaseInsensitive))
            continue;
        if (CityFileRect(name))
            names << name;
        else
            problems << QStringLiteral("%1: the name is not four numbers").arg(name);
    }
    // Names differing only in letter case keep one fixed order between them.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    for (const QString& name : names) {
        files << name;
        // Every name kept above gave a rectangle, so this second CityFileRect call always has a
        // value.
        rects.push_back(*CityFileRect(name));
    }
    Count = static_cast<int>(files.size());
    // unusable_ is indexed in step with files and rects.
    unusable_.assign(files.size(), false);
}

bool TInOutCityChecker::InCity(double lat, double lon)
{
    const TUnitPoint p{CityDegreesToUnits(lon), CityDegreesToUnits(lat)};
    // The first Current is (0, 0, 0, 0), which strictly holds no point, so the first position
    // always looks for a file.
    if (!PointStrictlyInRect(p, Current))
        LoadCityFileForPoint(p);
    return InPolygons(p);
}

void TInOutCityChecker::ClearPolygons()
{
    Polygons.clear();
    PolygonsFile.clear();
}

void TInOutCityChecker::LoadCityFileForPoint(TUnitPoint p)
{
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (unusable_[i] || !PointStrictlyInRect(p, rects[i]))
            continue;
        const QString path = datafold + files[static_cast<qsizetype>(i)];
        TCityFileBody body = ReadCityFile(path);
        if (!body.error.isEmpty()) {
            unusable_[i] = true;
            problems << files[static_cast<qsizetype>(i)] + QStringLiteral(": ") + body.error;
            continue;
        }
        // CurrentObj is reset because its index referred to the previous file's polygons.
        ClearPolygons();
        CurrentObj = -1;
        Current = rects[i];
        PolygonsFile = path;
        Polygons = std::move(body.polygons);
        return;
    }
}

bool TInOutCityChecker::InPolygons(TUnitPoint p)
{
    // On a miss CurrentObj is kept, so a later point back in that town is again tried first.
    if (CurrentObj >= 0 && Polygons[static_cast<std::size_t>(CurrentObj)].Contains(p))
        return true;
    for (std::size_t i = 0; i < Polygons.size(); ++i) {
        if (Polygons[i].Contains(p)) {
            CurrentObj = static_cast<int>(i);
            return true;
        }
    }
    return false;
}
