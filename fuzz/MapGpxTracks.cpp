// GPX files of any bytes: every line read is a non-empty name without "|",
// then points "lat,lon" separated by ";", each coordinate a number within
// its range, and no line without a point.
#include "FuzzSupport.h"

#include "monitoring/map/GpxTracks.h"
#include "platform/Numbers.h"

#include <QByteArray>

namespace {

void CheckCoordinate(const QString& text, double most)
{
    double value = 0;
    FuzzCheck(TryStrToFloat(text, value));
    FuzzCheck(value >= -most && value <= most);
    FuzzCheck(text == text.trimmed());
}

void CheckLine(const QString& line)
{
    const qsizetype nameEnd = line.indexOf(kGpxNameEnd);
    FuzzCheck(nameEnd > 0);
    const QString name = line.left(nameEnd);
    FuzzCheck(name == name.trimmed());
    const QStringList points = line.mid(nameEnd + 1).split(kGpxPointEnd);
    FuzzCheck(!points.isEmpty());
    for (const QString& point : points) {
        const QStringList parts = point.split(kGpxLatLonSeparator);
        FuzzCheck(parts.size() == 2);
        CheckCoordinate(parts[0], 90.0);
        CheckCoordinate(parts[1], 180.0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : ParseGpxTracks(bytes))
        CheckLine(line);
    return 0;
}
