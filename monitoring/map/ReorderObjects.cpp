/*
 * Spreads the captions of map objects that share a neighbourhood around a fan so that none hide
 * each other. ReorderObjects gathers the captioned objects of one layer or of all layers, and
 * ReorderObjects_Circle rewrites their lblDiff offsets, one group around each distinct coordinate.
 * Only lblDiff is changed.
 */
#include "monitoring/map/ReorderObjects.h"

#include "monitoring/map/uMapLayers.h"
#include "platform/Numbers.h"

#include <cmath>
#include <set>

namespace {

constexpr double kNeighbourDegrees = 0.5;
constexpr double kFanAngleStep = 0.25;
constexpr double kFanCentre = 2;
constexpr int kFanRadiusBase = 80;
constexpr int kFanRadiusStep = 6;
constexpr double kNegativeOffsetGrowth = 1.5;

// The offset is rounded first and then stretched by 1.5 when negative: -10 becomes -15, while 10
// stays 10.
int FanComponent(double value)
{
    const int rounded = RoundToInt(value);
    return rounded < 0 ? RoundToInt(rounded * kNegativeOffsetGrowth) : rounded;
}

}  // namespace

void ReorderObjects_Circle(const std::vector<TLabeledMapObject*>& tempObjects)
{
    std::set<QString> seen;
    for (const TLabeledMapObject* q : tempObjects) {
        const TMapPoint c = q->Coord();
        const QString text =
            QLatin1Char('|') + FloatToStr(c.latuide) + QLatin1Char(',') + FloatToStr(c.longtuide) + QLatin1Char('|');
        // The key is the printed numbers, so only coordinates that print the same share one fan.
        if (!seen.insert(text).second)
            continue;
        // The angle starts again for each new coordinate, and the object at that coordinate counts
        // as its own neighbour. Example for the first one: a 0.25, k = round(1.75) = 2, radius 92,
        // offset (round(22.8), round(89.1)) = (23, 89).
        double a = 0;
        for (TLabeledMapObject* r : tempObjects) {
            const TMapPoint& rc = r->Coord();
            if (!(std::abs(rc.latuide - c.latuide) < kNeighbourDegrees
                  && std::abs(rc.longtuide - c.longtuide) < kNeighbourDegrees))
                continue;
            a += kFanAngleStep;
            const int k = RoundToInt(std::abs(kFanCentre - a));
            const double radius = kFanRadiusBase + kFanRadiusStep * k;
            r->lblDiff = QPoint(FanComponent(std::sin(a) * radius), FanComponent(std::cos(a) * radius));
        }
    }
}

void ReorderObjects(const TMapLayersList& layers, const QString& layer)
{
    std::vector<TLabeledMapObject*> objects;
    for (int l = 0; l < layers.count(); ++l) {
        // With a name, only the first layer of that name is read, and the break below stops the
        // loop there.
        if (!layer.isEmpty() && layers.name(l) != layer)
            continue;
        const TMapObjectsLayer* found = layers.layer(l);
        for (int i = 0; i < found->count(); ++i)
            if (auto* labelled = dynamic_cast<TLabeledMapObject*>(found->object(i)))
                objects.push_back(labelled);
        if (!layer.isEmpty())
            break;
    }
    ReorderObjects_Circle(objects);
}
