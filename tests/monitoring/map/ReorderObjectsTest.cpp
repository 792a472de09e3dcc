/*
 * Checks that ReorderObjects spreads the caption offsets (lblDiff) of labeled objects that share a
 * spot, and only within the named layer. AddAt builds each object at a coordinate and hands it to
 * the layers list, keeping a raw pointer so the test can read the offset afterwards.
 */
#include "monitoring/map/LayerObjectsText.h"
#include "monitoring/map/ReorderObjects.h"
#include "monitoring/map/uMapLayers.h"

#include <gtest/gtest.h>

namespace {

TLabeledMapObject* AddAt(TMapLayersList& layers, const QString& layer, const QString& name, TMapPoint at)
{
    auto obj = std::make_unique<TLabeledMapObject>(nullptr, true);
    obj->SetCoord(at);
    // The layers list takes the object; the returned pointer is used only while layers is in
    // scope.
    return static_cast<TLabeledMapObject*>(AddObjectToLayers(layers, layer, name, std::move(obj)));
}

TEST(ReorderObjects, ObjectsOnOnePointFanTheirCaptionsToTheLowerRight)
{
    TMapLayersList layers;
    std::vector<TLabeledMapObject*> crowd;
    for (const char* name : {"a", "b", "c"})
        crowd.push_back(AddAt(layers, "L", name, MapPoint(42.5, 23.5)));
    ReorderObjects(layers, QStringLiteral("L"));
    // All three offsets are positive and differ, so each caption sits at its own place below and
    // to the right.
    EXPECT_EQ(crowd[0]->lblDiff, QPoint(23, 89));
    EXPECT_EQ(crowd[1]->lblDiff, QPoint(44, 81));
    EXPECT_EQ(crowd[2]->lblDiff, QPoint(59, 63));
}

TEST(ReorderObjects, NeighboursAreStrictlyWithinHalfADegreeAndNegativeOffsetsGrow)
{
    TMapLayersList layers;
    TLabeledMapObject* far = AddAt(layers, "L", "far", MapPoint(42.0, 23.5));
    std::vector<TLabeledMapObject*> crowd;
    for (int i = 0; i < 9; ++i)
        crowd.push_back(AddAt(layers, "L", QStringLiteral("n%1").arg(i), MapPoint(42.5, 23.5)));
    ReorderObjects(layers, QString());
    // 'far' lies 0.5 degrees of latitude from the crowd, so it gets (23, 89), the offset the next
    // test gives an object with no neighbour.
    EXPECT_EQ(far->lblDiff, QPoint(23, 89)) << "exactly 0.5 degrees away is no neighbour";
    // The ninth neighbour sits at a = 2.25: k = 0, R = 80, and round(cos a *
    // 80) = -50 grows to -75.
    EXPECT_EQ(crowd[8]->lblDiff, QPoint(62, -75));
}

TEST(ReorderObjects, OnlyTheNamedLayerIsSpread)
{
    TMapLayersList layers;
    TLabeledMapObject* a = AddAt(layers, "A", "a", MapPoint(1, 1));
    TLabeledMapObject* b = AddAt(layers, "B", "b", MapPoint(1, 1));
    ReorderObjects(layers, QStringLiteral("B"));
    // (10, -20) is the offset the test expects on an object that was not spread.
    EXPECT_EQ(a->lblDiff, QPoint(10, -20));
    EXPECT_EQ(b->lblDiff, QPoint(23, 89));
}

}  // namespace
