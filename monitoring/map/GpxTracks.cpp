#include "monitoring/map/GpxTracks.h"

#include "platform/Numbers.h"

#include <QBuffer>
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
    // Read through a const list: a loop over the reader's own would copy
    // every attribute of the element, for each point of the file.
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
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

// Counts the "trkpt" elements of a file against its limit.
struct TPointBudget {
    int left = kMaxGpxPoints;
    bool exceeded = false;
    // False, marked exceeded, for the element one past the limit.
    bool Take()
    {
        if (left == 0)
            exceeded = true;
        else
            --left;
        return !exceeded;
    }
};

// The points of the "trkseg" the reader stands on, appended to `points`.
// False when the file holds more points than its budget.
bool ReadSegment(QXmlStreamReader& reader, QStringList& points, TPointBudget& budget)
{
    while (reader.readNextStartElement()) {
        if (Is(reader, QLatin1StringView("trkpt"))) {
            if (!budget.Take())
                return false;
            const QString point = ReadPoint(reader);
            if (!point.isEmpty())
                points.append(point);
        } else {
            reader.skipCurrentElement();
        }
    }
    return true;
}

// The line of the "trk" the reader stands on; empty when it gives none or
// the file holds more points than its budget.
QString ReadTrack(QXmlStreamReader& reader, TPointBudget& budget)
{
    QString name;
    bool named = false;
    QStringList points;
    while (reader.readNextStartElement()) {
        if (Is(reader, QLatin1StringView("name")) && !named) {
            named = true;
            name = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (Is(reader, QLatin1StringView("trkseg"))) {
            if (!ReadSegment(reader, points, budget))
                return QString();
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

QStringList ParseGpxTracks(const QByteArray& data, bool* tooManyPoints)
{
    // Through a device, so the reader decodes the file piece by piece
    // instead of holding all of it decoded beside its bytes.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    QStringList lines;
    TPointBudget budget;
    if (tooManyPoints)
        *tooManyPoints = false;
    if (!reader.readNextStartElement() || !Is(reader, QLatin1StringView("gpx")))
        return {};
    while (reader.readNextStartElement()) {
        if (!Is(reader, QLatin1StringView("trk"))) {
            reader.skipCurrentElement();
            continue;
        }
        const QString line = ReadTrack(reader, budget);
        if (budget.exceeded) {
            if (tooManyPoints)
                *tooManyPoints = true;
            return {};
        }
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
