/*
 * Converts a layer's objects to and from the "<OBJECT>" record text and adds objects to layers.
 * For writing, Records finds the layer (an empty name takes the first one) and ObjectRecord wraps
 * each object's own text. LayerObjectsToString joins every record, and NLayerObjectsToString
 * groups them into batches. For reading, StringToLayerObjects cuts the text at closing tags, reads
 * the head fields, creates the object from its type, initialises it from the whole body and hands
 * it to the callback or to AddObjectToLayers.
 */
#include "monitoring/map/LayerObjectsText.h"

#include "monitoring/map/MapObjectFactory.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uMapObjectText.h"
#include "monitoring/map/uMapViewInterface.h"
#include "monitoring/map/uUserMapObjects.h"

namespace {

QString ObjectRecord(const QString& layerName, const QString& name, const TMapObject& obj)
{
    // obj.toString(true) supplies the fields starting with "|type=", giving
    // "<OBJECT>|layer=L|name=N|type=...</OBJECT>".
    return kObjectRecordOpen.toString() + QStringLiteral("|layer=") + layerName + QStringLiteral("|name=") + name
           + obj.toString(true) + kObjectRecordClose.toString();
}

// The records of a layer, one text each.
QStringList Records(const TMapLayersList& layers, const QString& layer)
{
    QStringList out;
    const TMapObjectsLayer* found = nullptr;
    if (layer.isEmpty())
        found = layers.count() > 0 ? layers.layer(0) : nullptr;
    else
        found = layers.Find(layer);
    if (!found)
        return out;
    for (int i = 0; i < found->count(); ++i)
        out << ObjectRecord(layer, found->name(i), *found->object(i));
    return out;
}

}  // namespace

TMapObject* AddObjectToLayers(TMapLayersList& layers, const QString& layer, const QString& name,
                              std::unique_ptr<TMapObject> obj)
{
    if (!obj)
        return nullptr;
    obj->obj_name = name;
    TMapObjectsLayer* target = layers.Find(layer);
    if (!target)
        target = layers.AddLayer(layer);
    TMapObject* added = target->AddObject(name, std::move(obj));
    // Emptying the visible list makes the next paint place the new object.
    layers.resetVisibleObjects();
    return added;
}

QString LayerObjectsToString(const TMapLayersList& layers, const QString& layer)
{
    return Records(layers, layer).join(QString());
}

QStringList NLayerObjectsToString(const TMapLayersList& layers, const QString& layer, int count)
{
    const QStringList records = Records(layers, layer);
    QStringList out;
    QString entry;
    int inEntry = 0;
    for (const QString& record : records) {
        entry += record;
        // With count 2 and five records, the entries hold 2, 2 and 1 records. A count of 0 or less
        // is never reached by ++inEntry, so every record goes into the final entry.
        if (++inEntry == count) {
            out << entry;
            entry.clear();
            inEntry = 0;
        }
    }
    if (!entry.isEmpty())
        out << entry;
    return out;
}

bool StringToLayerObjects(TMapLayersList& layers, TMapViewInterface* view, const QString& layer,
                          const QString& objects, bool edit_visible, const TAddMapObject& add)
{
    const TMapTexts defaults;
    const TMapTexts& texts = view ? view->map_labels : defaults;
    bool added = false;
    QStringView rest(objects);
    while (rest.contains(kObjectRecordOpen)) {
        // The text up to the first closing tag, less the length of the
        // opening tag: stored texts hold nothing between records.
        const qsizetype close = rest.indexOf(kObjectRecordClose);
        // Without a closing tag, the rest of the text is taken as the last record and rest is
        // emptied, which ends the loop.
        const QStringView token = close < 0 ? rest : rest.left(close);
        rest = close < 0 ? QStringView() : rest.mid(close + kObjectRecordClose.size());
        // Drops the first eight characters, the length of "<OBJECT>":
        // "<OBJECT>|layer=A|name=B|type=X" becomes "|layer=A|name=B|type=X". The min keeps a token
        // shorter than the tag from overrunning.
        const QString body = token.mid(std::min<qsizetype>(kObjectRecordOpen.size(), token.size())).toString();

        const QString head = TextBeforeTag(body);
        const QString name = ObjectTextField(head, QStringLiteral("name"));
        const QString type = ObjectTextField(head, QStringLiteral("type"));
        QString layerName = ObjectTextField(head, QStringLiteral("layer"));
        const QString routeName = ObjectTextField(head, QStringLiteral("route_name"));
        if (!layer.isEmpty())
            layerName = layer;

        std::unique_ptr<TMapObject> obj = CreateMapObjectByType(type, view);
        // rest has already moved past this record, so skipping an unknown type goes on to the next
        // one.
        if (!obj)
            continue;
        if (layerName.isEmpty())
            layerName = kNoNameLayer.toString();
        obj->grp_name = routeName;
        obj->InitFromString(texts, body);
        // Set after InitFromString, so data holds the record's route_name whatever initialisation
        // left there.
        obj->data = routeName;
        // Only user-drawn objects take the editable flag; other classes keep their own setting.
        if (auto* user = dynamic_cast<TUserObjects*>(obj.get()))
            user->setEditable(edit_visible);
        if (add)
            add(layerName, name, std::move(obj));
        else
            AddObjectToLayers(layers, layerName, name, std::move(obj));
        added = true;
    }
    return added;
}
