#include "tests/support/lib/FakeMapView.h"

#include "monitoring/map/LayerObjectsText.h"
#include "monitoring/map/MapObjectFactory.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uMultiMapObjects.h"
#include "monitoring/map/uUserMapObjects.h"

#include <gtest/gtest.h>

namespace {

// Class names handed to CreateMapObjectByType; an entry's index is both the i that Sample varies
// by and the object's position in the written layer, so the round-trip test can name each position
// by its class.
const char* const kEveryClass[] = {
    "TMapObject",          "TLabeledMapObject",    "TMultiMapObject", "TDistanceMapObject", "TUserObjects",
    "TUserPointMapObject", "TUserRegionMapObject", "TUserLineObject", "TUserRectObject",
};

// An object of the class with something of its own in every field group.
std::unique_ptr<TMapObject> Sample(const QString& type, int i)
{
    // The test dereferences the result at once, so it relies on every name in kEveryClass making
    // an object; the parent is left null here and set by reading.
    std::unique_ptr<TMapObject> obj = CreateMapObjectByType(type, nullptr);
    // Each index moves the point by 0.01 degree; for example, i = 3 gives 42.03, 23.47, so no two
    // samples share a coordinate.
    obj->SetCoord(MapPoint(42 + i * 0.01, 23.5 - i * 0.01));
    // The second colour carries the index in its low byte; for example, i = 2 gives 0x00FF02.
    obj->SetColor(0x123456, 0x00FF00 + TColor(i));
    // Even indices are removable and odd ones are not, so both values of the flag go through the
    // text.
    obj->can_be_removed = i % 2 == 0;
    // Each cast succeeds for every class derived from the cast type, so a derived class collects
    // the fields of all its bases' groups as well as its own.
    if (auto* labelled = dynamic_cast<TLabeledMapObject*>(obj.get())) {
        labelled->SetCaption(QStringLiteral("Обект %1").arg(i));
        labelled->MenuAddMapItems();
    }
    if (auto* multi = dynamic_cast<TMultiMapObject*>(obj.get())) {
        multi->AddPoint(nullptr, MapPoint(42, 23));
        multi->AddPoint(nullptr, MapPoint(42.1, 23.2));
    }
    if (auto* region = dynamic_cast<TUserRegionMapObject*>(obj.get())) {
        region->AddVertex(MapPoint(42, 23));
        region->AddVertex(MapPoint(42.2, 23.1));
        region->AddVertex(MapPoint(42.1, 23.3));
    }
    if (auto* point = dynamic_cast<TUserPointMapObject*>(obj.get()))
        point->SetRadius(1500 + i);
    if (auto* rect = dynamic_cast<TUserRectObject*>(obj.get())) {
        rect->SetCoord2(MapPoint(41.9, 23.9));
        // A rectangle's stored extents follow its corners once it is read.
        rect->InitFromString(TMapTexts(), rect->toString(true));
    }
    if (auto* line = dynamic_cast<TUserLineObject*>(obj.get()))
        line->setSize(250);
    return obj;
}

// Builds one record with fixed coordinates 42.5, 23.5; `more` is pasted in after them as extra
// fields, and callers end it with its own "|".
QString Record(const QString& layer, const QString& name, const QString& type, const QString& more = QString())
{
    return QStringLiteral("<OBJECT>|layer=%1|name=%2|type=%3|coord.lat=42.5|coord.lon=23.5|%4</OBJECT>").arg(layer, name, type, more);
}

// The "other" layer comes first, so reading back only "Обекти" shows that writing picks the layer
// by its name rather than by its position.
TEST(LayerObjectsText, ALayerOfEveryClassComesBackUnderItsOwnName)
{
    TMapLayersList written;
    written.AddLayer(QStringLiteral("other"));
    for (int i = 0; i < int(std::size(kEveryClass)); ++i)
        AddObjectToLayers(written, QStringLiteral("Обекти"), QStringLiteral("o%1").arg(i),
                          Sample(QString::fromLatin1(kEveryClass[i]), i));
    const QString text = LayerObjectsToString(written, QStringLiteral("Обекти"));

    FakeMapView view;
    TMapLayersList read;
    // The view becomes the parent of every object read, which the loop checks object by object.
    EXPECT_TRUE(StringToLayerObjects(read, &view, QString(), text, false));
    const TMapObjectsLayer* original = written.Find(QStringLiteral("Обекти"));
    const TMapObjectsLayer* copy = read.Find(QStringLiteral("Обекти"));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count(), original->count());
    for (int i = 0; i < copy->count(); ++i) {
        // Using kEveryClass[i] as the trace relies on reading keeping the written order of
        // records.
        SCOPED_TRACE(kEveryClass[i]);
        EXPECT_EQ(copy->name(i), original->name(i));
        EXPECT_EQ(copy->object(i)->obj_name, original->name(i));
        EXPECT_EQ(copy->object(i)->ClassName(), QString::fromLatin1(kEveryClass[i]));
        EXPECT_EQ(copy->object(i)->parent, &view);
        // toString(true) covers every field group Sample filled, so any field lost on the way
        // shows up here.
        EXPECT_EQ(copy->object(i)->toString(true), original->object(i)->toString(true));
    }
    // Writing what was read gives the same text again, so the format is stable over a second round
    // trip.
    EXPECT_EQ(LayerObjectsToString(read, QStringLiteral("Обекти")), text);
}

// A record is "<OBJECT>|layer=…|name=…" followed by the object's own toString(true) text and
// "</OBJECT>". An empty layer name writes the first layer with an empty layer field. A missing
// layer or an empty list gives an empty string.
TEST(LayerObjectsText, WritingNamesTheLayerOrTakesTheFirstWithoutAName)
{
    TMapLayersList layers;
    AddObjectToLayers(layers, QStringLiteral("A"), QStringLiteral("a1"), Sample(QStringLiteral("TMapObject"), 1));
    AddObjectToLayers(layers, QStringLiteral("B"), QStringLiteral("b1"), Sample(QStringLiteral("TMapObject"), 2));
    // A fresh Sample with the same type and index writes the same text as the one added to layer
    // A.
    const QString a1 = Sample(QStringLiteral("TMapObject"), 1)->toString(true);
    EXPECT_EQ(LayerObjectsToString(layers, QStringLiteral("A")), "<OBJECT>|layer=A|name=a1" + a1 + "</OBJECT>");
    EXPECT_EQ(LayerObjectsToString(layers, QString()), "<OBJECT>|layer=|name=a1" + a1 + "</OBJECT>");
    EXPECT_EQ(LayerObjectsToString(layers, QStringLiteral("missing")), QString());
    EXPECT_EQ(LayerObjectsToString(TMapLayersList(), QString()), QString());
}

// NLayerObjectsToString cuts the layer's records into entries of at most count records each; for
// example, 5 records with count 2 give 2, 2 and 1. A count of 0, or one above the record count,
// keeps all 5 records in one entry.
TEST(LayerObjectsText, RecordsArePackedCountToAnEntry)
{
    TMapLayersList layers;
    for (int i = 0; i < 5; ++i)
        AddObjectToLayers(layers, QStringLiteral("L"), QStringLiteral("n%1").arg(i), Sample(QStringLiteral("TMapObject"), i));
    struct Case {
        int count;
        QList<int> recordsPerEntry;
    };
    for (const Case& c : {Case{2, {2, 2, 1}}, Case{5, {5}}, Case{1, {1, 1, 1, 1, 1}}, Case{9, {5}}, Case{0, {5}}}) {
        SCOPED_TRACE(c.count);
        const QStringList entries = NLayerObjectsToString(layers, QStringLiteral("L"), c.count);
        QList<int> perEntry;
        for (const QString& e : entries)
            perEntry << int(e.count(QStringLiteral("<OBJECT>")));
        EXPECT_EQ(perEntry, c.recordsPerEntry);
        EXPECT_EQ(entries.join(QString()), LayerObjectsToString(layers, QStringLiteral("L")));
    }
    // A missing layer gives no entries at all, not one empty entry.
    EXPECT_EQ(NLayerObjectsToString(layers, QStringLiteral("missing"), 2), QStringList());
}

// Reading skips records whose type makes no object and answers true only if at least one object
// was added. A record with no layer goes to "NoName". Text without "<OBJECT>" gives nothing. An
// unclosed last record runs to the end of the text. A type inside an embedded <POBJ> section does
// not count as the record's type.
TEST(LayerObjectsText, ReadingSkipsUnknownClassesAndAnswersWhetherAnObjectCame)
{
    struct Case {
        const char* name;
        QString text;
        bool added;
        QStringList objects;  // "layer/name"
    };
    const Case cases[] = {
        {"a vehicle is skipped",
         Record("L", "car", "TUserCarObject") + Record("L", "pt", "TUserPointMapObject"), true, {"L/pt"}},
        {"only vehicles", Record("L", "car", "TUserCarObject"), false, {}},
        {"a damaged class name", Record("L", "x", "TMapObjec") + Record("L", "y", "TMapObject"), true, {"L/y"}},
        {"no layer becomes NoName", Record("", "p", "TMapObject"), true, {"NoName/p"}},
        {"no record", QStringLiteral("|layer=L|name=p|type=TMapObject|"), false, {}},
        {"empty", QString(), false, {}},
        {"an unclosed last record is read to the end",
         Record("L", "a", "TMapObject") + QStringLiteral("<OBJECT>|layer=L|name=b|type=TMapObject|"), true,
         {"L/a", "L/b"}},
        {"fields of embedded sections do not count",
         QStringLiteral("<OBJECT>|layer=L|name=p|<POBJ>|type=TMapObject|</POBJ></OBJECT>"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMapLayersList layers;
        // A null parent is accepted, and objects are still added.
        EXPECT_EQ(StringToLayerObjects(layers, nullptr, QString(), c.text, false), c.added);
        QStringList objects;
        // Objects are gathered as "layer/name" in layer order and then object order, to match the
        // expected lists.
        for (int l = 0; l < layers.count(); ++l)
            for (int o = 0; o < layers.layer(l)->count(); ++o)
                objects << layers.name(l) + "/" + layers.layer(l)->name(o);
        EXPECT_EQ(objects, c.objects);
    }
}

// A given layer name ("Нов") replaces the layer written in every record. route_name goes to
// grp_name, and for a user point also to its data. The edit switch is passed to each object read.
TEST(LayerObjectsText, ReadingTakesTheGivenLayerTheRouteNameAndTheEditSwitch)
{
    const QString text = Record("L", "pt", "TUserPointMapObject", "route_name=Маршрут 1|")
                         + Record("M", "plain", "TMapObject", "route_name=R2|");
    for (bool editable : {false, true}) {
        SCOPED_TRACE(editable);
        TMapLayersList layers;
        QStringList addedTo;
        // A TAddMapObject callback takes over adding; this one notes each layer/name in order and
        // then adds the object normally, so the layers can still be inspected.
        const TAddMapObject add = [&](const QString& layer, const QString& name, std::unique_ptr<TMapObject> obj) {
            addedTo << layer + "/" + name;
            AddObjectToLayers(layers, layer, name, std::move(obj));
        };
        EXPECT_TRUE(StringToLayerObjects(layers, nullptr, QStringLiteral("Нов"), text, editable, add));
        EXPECT_EQ(addedTo, (QStringList{"Нов/pt", "Нов/plain"}));
        const TMapObjectsLayer* layer = layers.Find(QStringLiteral("Нов"));
        ASSERT_NE(layer, nullptr);
        auto* point = dynamic_cast<TUserPointMapObject*>(layer->object(0));
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->grp_name, QStringLiteral("Маршрут 1"));
        EXPECT_EQ(point->data.toString(), QStringLiteral("Маршрут 1"));
        EXPECT_EQ(point->editable(), editable);
        // The coordinate comes from the record's coord.lat and coord.lon fields.
        EXPECT_EQ(point->Coord(), MapPoint(42.5, 23.5));
        EXPECT_EQ(layer->object(1)->grp_name, QStringLiteral("R2"));
    }
}

// Adding an object clears visibleObjects, which here holds a pointer to an object that is not in
// any layer. Two adds to one layer name make that layer only once. The returned pointer is the
// stored object with its name set.
TEST(LayerObjectsText, AddingEmptiesTheVisibleListAndMakesTheLayerOnce)
{
    TMapLayersList layers;
    TMapObject other(nullptr, true);
    layers.visibleObjects.append(&other);
    TMapObject* a = AddObjectToLayers(layers, QStringLiteral("L"), QStringLiteral("a"), Sample(QStringLiteral("TMapObject"), 1));
    AddObjectToLayers(layers, QStringLiteral("L"), QStringLiteral("b"), Sample(QStringLiteral("TMapObject"), 2));
    EXPECT_TRUE(layers.visibleObjects.isEmpty());
    EXPECT_EQ(layers.count(), 1);
    EXPECT_EQ(a->obj_name, QStringLiteral("a"));
    EXPECT_EQ(layers.layer(0)->count(), 2);
}

}  // namespace
