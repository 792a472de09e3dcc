/*
 * Reads a GPX file's bytes under a size limit and turns the track lines that ParseGpxTracks gives
 * into closed, editable region objects handed to the view through a callback. ReadGpxFile refuses
 * an oversized file both from its reported size and from the bytes actually read. ImportGpxTracks
 * splits each line at the name separator, then into pairs at ";" and each pair into latitude and
 * longitude at ",", dropping pairs that do not read as numbers. The caller's drawing counter names
 * each object and rises only for an object added.
 */
#include "monitoring/map/GpxImport.h"

#include "monitoring/map/GpxTracks.h"
#include "monitoring/map/uUserMapObjects.h"
#include "platform/Numbers.h"

#include <QFile>

#include <memory>

std::optional<QByteArray> ReadGpxFile(const QString& fn, QString* refusal)
{
    // Pieces of 1 MiB (1 << 20 bytes).
    constexpr qint64 kReadPiece = qint64(1) << 20;
    const auto refuse = [refusal]() -> std::optional<QByteArray> {
        if (refusal)
            *refusal = QStringLiteral("GPX файлът е по-голям от %1 MB и не е зареден.").arg(kMaxGpxFileBytes >> 20);
        return std::nullopt;
    };
    QFile file(fn);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Checked before any byte is read, so a file that reports more than the limit is never loaded.
    if (file.size() > kMaxGpxFileBytes)
        return refuse();
    // Piece by piece to one byte past the limit at most: the size a file
    // tells may be wrong, or change while it is read.
    QByteArray data;
    // The reserve rests on the reported size, which the check above bounds at kMaxGpxFileBytes.
    data.reserve(file.size());
    // The loop ends once data has grown past the limit, possibly by up to one piece. For a file of
    // exactly 64 MiB, data equals the limit after 64 pieces, the loop runs once more, the read
    // comes back empty and the data is answered.
    while (data.size() <= kMaxGpxFileBytes) {
        const QByteArray piece = file.read(kReadPiece);
        // An empty piece ends the reading, and what was read so far is answered.
        if (piece.isEmpty())
            return data;
        data += piece;
    }
    return refuse();
}

bool ImportGpxTracks(const QByteArray& data, const QString& layer, TMapViewInterface* view, int& drawObjCounter,
                     const TAddMapObject& add, const std::function<void(const TMapPoint&)>& centre,
                     QString* refusal)
{
    bool tooManyPoints = false;
    const QStringList lines = ParseGpxTracks(data, &tooManyPoints);
    // The parser answers no lines in this case, so the refusal is the only outcome.
    if (tooManyPoints) {
        if (refusal)
            *refusal = QStringLiteral("GPX файлът съдържа повече от %1 точки и не е зареден.").arg(kMaxGpxPoints);
        return false;
    }
    bool added = false;
    for (const QString& line : lines) {
        const qsizetype nameEnd = line.indexOf(kGpxNameEnd);
        const QString name = nameEnd < 0 ? line : line.left(nameEnd);
        // A line without "|" leaves rest empty, so the track has no points and is skipped below.
        QStringView rest = nameEnd < 0 ? QStringView() : QStringView(line).mid(nameEnd + 1);

        TMapPointsArray points;
        while (!rest.isEmpty()) {
            const qsizetype pairEnd = rest.indexOf(kGpxPointEnd);
            const QStringView pair = pairEnd < 0 ? rest : rest.left(pairEnd);
            rest = pairEnd < 0 ? QStringView() : rest.mid(pairEnd + 1);
            const qsizetype comma = pair.indexOf(kGpxLatLonSeparator);
            const QStringView latText = comma < 0 ? pair : pair.left(comma);
            QStringView lonText = comma < 0 ? QStringView() : pair.mid(comma + 1);
            // A third field in a pair, as in "42.1,23.4,600", is cut off, so only the second field
            // is read as longitude.
            if (const qsizetype next = lonText.indexOf(kGpxLatLonSeparator); next >= 0)
                lonText = lonText.left(next);
            // For "42.6977,23.3219" this gives 42.6977 and 23.3219. In "x,23.3" the latitude reads
            // as kGpxNoCoordinate, so the pair is dropped.
            const double lat = StrToFloatDef(latText, kGpxNoCoordinate);
            const double lon = StrToFloatDef(lonText, kGpxNoCoordinate);
            if (lat != kGpxNoCoordinate && lon != kGpxNoCoordinate)
                points.push_back(MapPoint(lat, lon));
        }
        // Closing a track repeats its first point: without one there is no
        // polygon to make.
        if (points.empty())
            continue;

        auto region = std::make_unique<TUserRegionMapObject>(view, true);
        region->SetColor(kDrawnShapeEdge, kDrawnShapeFill);
        region->can_be_removed = false;
        region->SetCaption(name);
        region->MenuAddMapItems();
        region->setEditable(true);  // an imported track is the user's to edit and remove
        for (const TMapPoint& p : points)
            region->AddVertex(p);
        // The first point is added again to close the outline, so three points give four vertices.
        region->AddVertex(points.front());
        region->SetCoord(points.front());
        if (centre)
            centre(points.front());
        // With the counter at 5, the object is named "$$$_drawOBJ5" and the counter becomes 6.
        add(layer, kDrawnObjectPrefix.toString() + IntToStr(drawObjCounter), std::move(region));
        ++drawObjCounter;
        added = true;
    }
    return added;
}
