#include "monitoring/map/GpxTracks.h"

#include "platform/Numbers.h"

#include <QXmlStreamReader>

namespace {

constexpr double kMostLatitude = 90.0;
constexpr double kMostLongitude = 180.0;

// Whether the element the reader stands on has this local name, whatever its
// namespace.
bool Is(const QXmlStreamReader& reader, QLatin1StringView name)
{
    return reader.name() == name;
}

// The attribute of this local name, or a null text when the element has none.
QString AttributeText(const QXmlStreamReader& reader, QLatin1StringView name)
{
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        if (attribute.name() == name)
            return attribute.value().toString();
    }
    return QString();
}

// A coordinate as the line carries it; empty when it is missing, not a number
// or beyond `most` either way.
QString Coordinate(const QString& text, double most)
{
    double value = 0;
    if (text.isNull() || !TryStrToFloat(text, value) || value < -most || value > most)
        return QString();
    return text.trimmed();
}

// The point of the "trkpt" the reader stands on, as "lat,lon"; empty when it
// is not kept. Leaves the reader at the point's end.
QString ReadPoint(QXmlStreamReader& reader)
{
    const QString lat = Coordinate(AttributeText(reader, QLatin1StringView("lat")), kMostLatitude);
    const QString lon = Coordinate(AttributeText(reader, QLatin1StringView("lon")), kMostLongitude);
    reader.skipCurrentElement();
    if (lat.isEmpty() || lon.isEmpty())
        return QString();
    return lat + kGpxLatLonSeparator + lon;
}

// The points of the "trkseg" the reader stands on, appended to `points`.
void ReadSegment(QXmlStreamReader& reader, QStringList& points)
{
    while (reader.readNextStartElement()) {
        if (Is(reader, QLatin1StringView("trkpt"))) {
            const QString point = ReadPoint(reader);
            if (!point.isEmpty())
                points.append(point);
        } else {
            reader.skipCurrentElement();
        }
    }
}

// The line of the "trk" the reader stands on; empty when it gives none.
QString ReadTrack(QXmlStreamReader& reader)
{
    QString name;
    bool named = false;
    QStringList points;
    while (reader.readNextStartElement()) {
        if (Is(reader, QLatin1StringView("name")) && !named) {
            named = true;
            name = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (Is(reader, QLatin1StringView("trkseg"))) {
            ReadSegment(reader, points);
        } else {
            reader.skipCurrentElement();
        }
    }
    if (name.isEmpty() || points.isEmpty())
        return QString();
    name.replace(kGpxNameEnd, kGpxNameBarReplacement);
    return name + kGpxNameEnd + points.join(kGpxPointEnd);
}

}  // namespace

QStringList ParseGpxTracks(const QByteArray& data)
{
    QXmlStreamReader reader(data);
    QStringList lines;
    if (!reader.readNextStartElement() || !Is(reader, QLatin1StringView("gpx")))
        return {};
    while (reader.readNextStartElement()) {
        if (!Is(reader, QLatin1StringView("trk"))) {
            reader.skipCurrentElement();
            continue;
        }
        const QString line = ReadTrack(reader);
        if (!line.isEmpty())
            lines.append(line);
    }
    // The rest of the file must be well-formed too.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return {};
    return lines;
}
