#pragma once
// A layer's objects as text, the form layers travel in between the map view,
// its hosts and the server: one record per object,
//   <OBJECT>|layer=L|name=N|type=TUserPointMapObject|...fields...</OBJECT>
// with nothing between records. The fields after the layer and the name are
// the object's own text (uMapObjectText), which begins with "|type=".

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TMapLayersList;
class TMapObject;
class TMapViewInterface;

inline constexpr QStringView kObjectRecordOpen = u"<OBJECT>";
inline constexpr QStringView kObjectRecordClose = u"</OBJECT>";
// The layer a record without a layer name is read into.
inline constexpr QStringView kNoNameLayer = u"NoName";

// Hands a new object to the view under a layer and a name. The view's own
// AddObject also tells its host.
using TAddMapObject = std::function<void(const QString& layer, const QString& name, std::unique_ptr<TMapObject> obj)>;

// What the view's AddObject does to its layers: the object's obj_name :=
// name, the layer is appended when missing, the object appended to it, and
// the list of visible objects emptied so the next paint places it. Answers
// the object.
TMapObject* AddObjectToLayers(TMapLayersList& layers, const QString& layer, const QString& name,
                              std::unique_ptr<TMapObject> obj);

// The records of every object of the named layer, in layer order. An empty
// name takes the first layer and writes an empty layer name into its
// records; a missing layer gives an empty text.
QString LayerObjectsToString(const TMapLayersList& layers, const QString& layer);
// The same records, `count` to an entry (the remainder as the last entry);
// a count below 1 puts every record in one entry.
QStringList NLayerObjectsToString(const TMapLayersList& layers, const QString& layer, int count);

// Reads records into the view. Each record's class comes from its "type"
// field; an unknown class (a vehicle, "TUserCarObject") or a damaged record
// is skipped and the next one read. A non-empty `layer` replaces the
// records' layer names; an empty record layer becomes "NoName". The object's
// grp_name and data take the record's "route_name"; a user-drawn object is
// editable as `edit_visible` says. Objects go to `add`, or without one
// straight into `layers`. Answers whether an object was added.
bool StringToLayerObjects(TMapLayersList& layers, TMapViewInterface* view, const QString& layer,
                          const QString& objects, bool edit_visible, const TAddMapObject& add = {});
