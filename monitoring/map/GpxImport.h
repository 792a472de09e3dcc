#pragma once
// The tracks of a GPX file as drawn objects of the map view: each track a
// closed polygon the user can edit like one drawn by hand.

#include "core/base/Colors.h"
#include "core/base/Geo.h"
#include "monitoring/map/LayerObjectsText.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class TMapViewInterface;

// Drawn objects are named this prefix and the view's drawing counter.
inline constexpr QStringView kDrawnShapesLayer = u"$$$_draw";
inline constexpr QStringView kDrawnObjectPrefix = u"$$$_drawOBJ";
// Imported tracks, like shapes drawn by hand: blue filled, navy edged
// (0x00BBGGRR).
constexpr TColor kDrawnShapeFill = 0x00FF0000;
constexpr TColor kDrawnShapeEdge = 0x00800000;
// A coordinate text that is no number reads as this, and a point with it is
// left out.
constexpr double kGpxNoCoordinate = -999;

// The largest GPX file read: kMaxGpxPoints points with their times, heights
// and a device's extensions take a few hundred bytes each.
inline constexpr qint64 kMaxGpxFileBytes = qint64(64) << 20;

// The bytes of a GPX file to import. None when it cannot be read, and none,
// with the message for the user in `refusal`, when it is larger than
// kMaxGpxFileBytes (it is not read then).
std::optional<QByteArray> ReadGpxFile(const QString& fn, QString* refusal);

// Adds the tracks of a GPX file's bytes (ParseGpxTracks): each track with a
// point becomes a protected TUserRegionMapObject captioned with the track's
// name, its points in order and the first once more (closed), its coordinate
// the first point, handed to `add` in `layer` as "$$$_drawOBJ" + counter,
// after which the counter rises. `centre` gets every such first point in
// turn, so the view ends centred on the last track's. A track without a
// usable point makes nothing and leaves the counter. A file of more than
// kMaxGpxPoints points adds nothing, with the message for the user in
// `refusal` when given. Answers whether an object was added.
bool ImportGpxTracks(const QByteArray& data, const QString& layer, TMapViewInterface* view, int& drawObjCounter,
                     const TAddMapObject& add, const std::function<void(const TMapPoint&)>& centre,
                     QString* refusal = nullptr);
