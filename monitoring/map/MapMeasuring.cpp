/*
 * Formats measured lengths and areas, and keeps the measuring objects of one view in the measuring
 * layer. StartDistanceObject makes an object current, AddDistancePoint extends it, and
 * UpdateDistanceTotals captions every object and refreshes the panel texts. The current object is
 * held only as a raw pointer, so each method first checks it through Current(). StopMeasuring
 * removes the objects by their numbered names.
 */
#include "monitoring/map/MapMeasuring.h"

#include "monitoring/map/uMapLayers.h"
#include "platform/Numbers.h"

#include <memory>

namespace {

constexpr double kMetresPerKm = 1000;
constexpr double kSquareMetresPerKm2 = 1000000;
constexpr double kSquareMetresPerHa = 10000;
constexpr double kSquareMetresPerDa = 1000;
constexpr double kSquareMetresPerA = 100;
// Areas travel in thousands of square metres.
constexpr double kAreaUnitSquareMetres = 1000;

QString Two(double value, const char* unit)
{
    return FloatToStrF(value, 2) + QLatin1Char(' ') + QString::fromUtf8(unit);
}

QString ObjectName(int number)
{
    return kMeasuringObjectPrefix.toString() + IntToStr(number);
}

}  // namespace

QString FormatDistanceArea(bool isArea, double value, TAreaUnit measure, const QString& current)
{
    if (!isArea) {
        const double m = value * kMetresPerKm;
        // A length of 0.5 km gives m = 500 and "500.00 m". A length of exactly 1 km is not above
        // the threshold and gives "1000.00 m".
        return m > kMetresPerKm ? Two(value, "km") : Two(m, "m");
    }
    // The value arrives in thousands of square metres: a value of 2 gives a = 2000 m².
    const double a = value * kAreaUnitSquareMetres;
    switch (measure) {
    case TAreaUnit::meKM:
        // The switch to km² is at 1000 m², not 1000000 m². So 2000 m² gives 0.002 and shows as
        // "0.00 km²".
        return a > kSquareMetresPerDa ? Two(a / kSquareMetresPerKm2, "km²") : Two(a, "m²");
    case TAreaUnit::meHe:
        if (a > kSquareMetresPerHa)
            return Two(a / kSquareMetresPerHa, "ha");
        if (a > kSquareMetresPerDa)
            return Two(a / kSquareMetresPerDa, "da");
        if (a > kSquareMetresPerA)
            return Two(a / kSquareMetresPerA, "a");
        return Two(a, "ca");
    case TAreaUnit::meDk:
        // meDk falls out of the switch and returns `current` unchanged, so the caller's earlier
        // text stays.
        break;
    }
    return current;
}

TMapMeasuring::TMapMeasuring(TMapLayersList& layers, TMapViewInterface* view) : layers_(layers), view_(view) {}

TDistanceMapObject* TMapMeasuring::Current() const
{
    if (!current_)
        return nullptr;
    // The pointer is only compared against the layer's objects and never dereferenced here, so an
    // object that was deleted elsewhere yields nullptr.
    const TMapObjectsLayer* layer = layers_.Find(kMeasuringLayer.toString());
    return layer && layer->IndexOfObject(current_) >= 0 ? current_ : nullptr;
}

void TMapMeasuring::StartDistanceObject()
{
    TDistanceMapObject* old = Current();
    // An object with at most one point is discarded and its number is reused for the new object.
    // Otherwise the counter rises, so the kept object keeps its name.
    if (old && old->objectsCount() <= 1)
        layers_.DeleteObject(old);
    else
        ++distanceObjCounter;
    current_ = nullptr;

    auto obj = std::make_unique<TDistanceMapObject>(view_, true);
    obj->must_paint_all = true;
    obj->lines_show = true;
    obj->dots_show = true;
    obj->dont_flash = true;
    obj->flashing = false;
    obj->can_be_removed = false;
    obj->mode = mode_;
    obj->SetColor(kDistanceCurrentEdge, kDistanceCurrentFill);
    // The raw pointer is taken before the move, because obj is empty once it has been handed to
    // the layer or to `add`.
    TDistanceMapObject* raw = obj.get();
    const QString layer = kMeasuringLayer.toString();
    const QString name = ObjectName(distanceObjCounter);
    // The view's `add` callback takes precedence, and the layer helper is used only when no
    // callback was set.
    if (add)
        add(layer, name, std::move(obj));
    else
        AddObjectToLayers(layers_, layer, name, std::move(obj));
    current_ = raw;
    UpdateDistanceTotals();
}

void TMapMeasuring::AddDistancePoint(const TMapPoint& p)
{
    TDistanceMapObject* obj = Current();
    if (!obj)
        return;
    // Each clicked point gets its own painter in the current colours with no caption position.
    // UpdateDistanceTotals captions only the last point.
    auto painter = std::make_unique<TPaintableObject>();
    painter->setCaptionPos(QPoint(-1, -1));
    painter->size = kDistancePointSize;
    painter->visible = true;
    painter->fgColor = kDistanceCurrentEdge;
    painter->bgColor = kDistanceCurrentFill;
    obj->dont_flash = true;
    obj->AddPoint(std::move(painter), p);
    UpdateDistanceTotals();
}

void TMapMeasuring::UpdateDistanceTotals()
{
    TDistanceMapObject* current = Current();
    const TMapObjectsLayer* layer = layers_.Find(kMeasuringLayer.toString());
    if (!current || !layer)
        return;
    double totalLength = 0;
    double totalArea = 0;
    // Every multi-object in the layer is counted and recoloured in the "other" colours. Afterwards
    // the current object is painted back in the current colours.
    for (int i = 0; i < layer->count(); ++i) {
        auto* obj = dynamic_cast<TMultiMapObject*>(layer->object(i));
        if (!obj)
            continue;
        double length = 0;
        TMapPointsArray points;
        points.reserve(std::size_t(obj->objectsCount()));
        for (int k = 0; k < obj->objectsCount(); ++k) {
            points.push_back(obj->point(k).coord);
            if (k > 0)
                length += PointsDistanceKm(obj->point(k - 1).coord, obj->point(k).coord);
            // The caption goes on the last point only while the running sum
            // is not 0, so a single point keeps no caption.
            if (length != 0 && k == obj->objectsCount() - 1)
                if (TPaintableObject* painter = obj->pointPainter(k))
                    painter->setCaption(FormatDistanceArea(false, length, measure));
        }
        // This multiplies by the same factor that FormatDistanceArea later divides out, so the
        // value reaches it in thousands of square metres.
        const double area = PolygonAreaKm2(points) * kAreaUnitSquareMetres;
        obj->SetCaption(FormatDistanceArea(true, area, measure, obj->Caption()));
        totalLength += length;
        totalArea += area;
        obj->SetColor(kDistanceOtherEdge, kDistanceOtherFill);
    }
    // The old texts are passed as `current`, so with meDk the area text keeps its previous value.
    distanceText = FormatDistanceArea(false, totalLength, measure, distanceText);
    areaText = FormatDistanceArea(true, totalArea, measure, areaText);
    current->SetColor(kDistanceCurrentEdge, kDistanceCurrentFill);
    if (OnTotals)
        OnTotals();
}

void TMapMeasuring::StopMeasuring()
{
    if (TMapObjectsLayer* layer = layers_.Find(kMeasuringLayer.toString())) {
        // The loop runs inclusively from 0 to the counter, so it covers every name
        // StartDistanceObject can have used.
        for (int i = 0; i <= distanceObjCounter; ++i) {
            if (TMapObject* obj = layer->Find(ObjectName(i))) {
                // can_be_removed was set false at creation, so it must be set true before
                // DeleteObject.
                obj->can_be_removed = true;
                layers_.DeleteObject(obj);
            }
        }
    }
    distanceObjCounter = 0;
    current_ = nullptr;
}

void TMapMeasuring::SetDistanceMode(TDistanceMode mode)
{
    // The mode is stored even without a current object, so the next StartDistanceObject uses it.
    mode_ = mode;
    TDistanceMapObject* current = Current();
    if (!current)
        return;
    if (const TMapObjectsLayer* layer = layers_.Find(kMeasuringLayer.toString())) {
        for (int i = 0; i < layer->count(); ++i)
            if (auto* obj = dynamic_cast<TMultiMapObject*>(layer->object(i)))
                obj->mode = mode;
    }
    current->mode = mode;
    UpdateDistanceTotals();
}
