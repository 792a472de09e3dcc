/*
 * Creates a map object from a stored class name by looking the name up in a fixed table. Each
 * entry pairs a class's kClassName with a maker that constructs that class with the view and true,
 * and returns it as a TMapObject.
 */
#include "monitoring/map/MapObjectFactory.h"

#include "monitoring/map/uMapObjects.h"
#include "monitoring/map/uMultiMapObjects.h"
#include "monitoring/map/uUserMapObjects.h"

namespace {

template <class T>
std::unique_ptr<TMapObject> Make(TMapViewInterface* view)
{
    return std::make_unique<T>(view, true);
}

struct TMapObjectClass {
    const char* name;
    std::unique_ptr<TMapObject> (*make)(TMapViewInterface* view);
};

constexpr TMapObjectClass kClasses[] = {
    {TMapObject::kClassName, Make<TMapObject>},
    {TLabeledMapObject::kClassName, Make<TLabeledMapObject>},
    {TMultiMapObject::kClassName, Make<TMultiMapObject>},
    {TDistanceMapObject::kClassName, Make<TDistanceMapObject>},
    {TUserObjects::kClassName, Make<TUserObjects>},
    {TUserPointMapObject::kClassName, Make<TUserPointMapObject>},
    {TUserRegionMapObject::kClassName, Make<TUserRegionMapObject>},
    {TUserLineObject::kClassName, Make<TUserLineObject>},
    {TUserRectObject::kClassName, Make<TUserRectObject>},
};

}  // namespace

std::unique_ptr<TMapObject> CreateMapObjectByType(const QString& className, TMapViewInterface* view)
{
    // The search is linear with an exact, case-sensitive comparison. The first matching entry
    // builds the object, and a name that is in no entry gives nullptr.
    for (const TMapObjectClass& c : kClasses)
        if (className == QLatin1String(c.name))
            return c.make(view);
    return nullptr;
}
