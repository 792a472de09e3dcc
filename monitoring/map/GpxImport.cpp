#include "monitoring/map/GpxImport.h"

#include "monitoring/map/GpxTracks.h"
#include "monitoring/map/uUserMapObjects.h"
#include "platform/Numbers.h"

#include <memory>

bool ImportGpxTracks(const QByteArray& data, const QString& layer, TMapViewInterface* view, int& drawObjCounter,
                     const TAddMapObject& add, const std::function<void(const TMapPoint&)>& centre)
{
    bool added = false;
    for (const QString& line : ParseGpxTracks(data)) {
        const qsizetype nameEnd = line.indexOf(kGpxNameEnd);
        const QString name = nameEnd < 0 ? line : line.left(nameEnd);
        QStringView rest = nameEnd < 0 ? QStringView() : QStringView(line).mid(nameEnd + 1);

        TMapPointsArray points;
        while (!rest.isEmpty()) {
            const qsizetype pairEnd = rest.indexOf(kGpxPointEnd);
            const QStringView pair = pairEnd < 0 ? rest : rest.left(pairEnd);
            rest = pairEnd < 0 ? QStringView() : rest.mid(pairEnd + 1);
            const qsizetype comma = pair.indexOf(kGpxLatLonSeparator);
            const QStringView latText = comma < 0 ? pair : pair.left(comma);
            QStringView lonText = comma < 0 ? QStringView() : pair.mid(comma + 1);
            if (const qsizetype next = lonText.indexOf(kGpxLatLonSeparator); next >= 0)
                lonText = lonText.left(next);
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
        region->AddVertex(points.front());
        region->SetCoord(points.front());
        if (centre)
            centre(points.front());
        add(layer, kDrawnObjectPrefix.toString() + IntToStr(drawObjCounter), std::move(region));
        ++drawObjCounter;
        added = true;
    }
    return added;
}
