// City files of arbitrary names and bodies: the name and body readers, then
// the in-town checker over a folder holding the file, asked at the file's
// own vertices and corners and at positions from the input. Where the file
// was usable and the position lies strictly inside its rectangle, the
// checker's answer is the one its polygons give.
#include "FuzzSupport.h"

#include "core/routes/InOutCityChecker.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

namespace {

// File systems allow 255 bytes; a byte that is no UTF-8 may become three.
constexpr std::size_t kMostNameBytes = 80;
constexpr std::size_t kMostPositionsAsked = 64;

const QTemporaryDir& Folder()
{
    static const QTemporaryDir folder;
    return folder;
}

double Degrees(const TUnitPoint& p, bool latitude)
{
    return static_cast<double>(latitude ? p.Y : p.X) / kCityUnitsPerDegree;
}

bool AnyContains(const std::vector<TPolygonsArray>& polygons, TUnitPoint p)
{
    for (const TPolygonsArray& polygon : polygons)
        if (polygon.Contains(p))
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || !Folder().isValid())
        return 0;
    const auto* chars = reinterpret_cast<const char*>(data + 1);
    const std::size_t rest = size - 1;
    const void* newline = std::memchr(chars, '\n', rest);
    const std::size_t nameBytes = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - chars) : rest;
    const QByteArray nameRaw(chars, static_cast<qsizetype>(nameBytes));
    const QByteArrayView body(chars + std::min(nameBytes + 1, rest), static_cast<qsizetype>(rest - std::min(nameBytes + 1, rest)));

    // The readers on the text as it came.
    const QString name = FuzzText(data + 1, nameBytes, (data[0] & 0x01) != 0) + QStringLiteral(".dta");
    const std::optional<TUnitRect> rect = CityFileRect(name);
    // Letter case never changes what a name gives: the listing ignores it too.
    FuzzCheck(CityFileRect(name.toUpper()) == rect);
    const TCityFileBody parsed = ParseCityFileBody(body);
    FuzzCheck(parsed.error.isEmpty() || parsed.polygons.empty());
    for (const TPolygonsArray& polygon : parsed.polygons) {
        FuzzCheck(polygon.count >= 3 && static_cast<std::size_t>(polygon.count) == polygon.points.size());
        FuzzCheck(polygon.sep == QStringLiteral("|"));
    }
    TPolygonsArray ownSep;
    ownSep.sep = QString(QChar(static_cast<char16_t>(data[0] >> 1 | 0x20)));
    ownSep.InitFromString(QString::fromUtf8(body.first(std::min<qsizetype>(body.size(), 4096))));
    FuzzCheck(static_cast<std::size_t>(ownSep.count) == ownSep.points.size());

    // The checker over a folder holding the file, named as far as a file
    // system allows.
    QByteArray fileName = nameRaw.left(static_cast<qsizetype>(kMostNameBytes));
    fileName.replace('/', '_');
    fileName.replace('\0', '_');
    fileName += ".dta";
    const QString path = Folder().filePath(QFile::decodeName(fileName));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(body.data(), body.size());
    }
    const std::optional<TUnitRect> listedRect = CityFileRect(QFileInfo(path).fileName());
    TInOutCityChecker checker(Folder().path());
    FuzzCheck(checker.Count == (listedRect ? 1 : 0));
    FuzzCheck(static_cast<std::size_t>(checker.Count) == checker.rects.size());

    std::vector<TUnitPoint> asked;
    for (const TPolygonsArray& polygon : parsed.polygons)
        for (const TUnitPoint& p : polygon.points)
            if (asked.size() < kMostPositionsAsked / 2)
                asked.push_back(p);
    if (listedRect) {
        const TUnitRect& r = *listedRect;
        asked.push_back(TUnitPoint{r.Left / 2 + r.Right / 2, r.Top / 2 + r.Bottom / 2});
        asked.push_back(TUnitPoint{r.Left, r.Top});
        asked.push_back(TUnitPoint{r.Right, r.Bottom});
    }
    for (std::size_t i = 0; i + 4 <= static_cast<std::size_t>(body.size()) && asked.size() < kMostPositionsAsked; i += 4) {
        const auto at = [&](std::size_t k) { return body[static_cast<qsizetype>(i + k)]; };
        asked.push_back(TUnitPoint{static_cast<std::int8_t>(at(0)) * 1000 + static_cast<std::uint8_t>(at(1)),
                                   static_cast<std::int8_t>(at(2)) * 1000 + static_cast<std::uint8_t>(at(3))});
    }
    for (const TUnitPoint& p : asked) {
        const double lat = Degrees(p, true);
        const double lon = Degrees(p, false);
        const bool inCity = checker.InCity(lat, lon);
        const TUnitPoint q{CityDegreesToUnits(lon), CityDegreesToUnits(lat)};
        FuzzCheck(checker.CurrentObj >= -1 && checker.CurrentObj < static_cast<int>(checker.Polygons.size()));
        if (listedRect && parsed.error.isEmpty() && PointStrictlyInRect(q, *listedRect))
            FuzzCheck(inCity == AnyContains(parsed.polygons, q));
        if (!parsed.error.isEmpty())
            FuzzCheck(!inCity && checker.Polygons.empty());
    }
    FuzzCheck(checker.problems.size() <= 1);
    QFile::remove(path);
    return 0;
}
