/*
 * Keeps a map view's objects in owned, ordered layers, paints them and routes mouse events to what
 * was drawn. A full paint pass walks the visible layers. Each layer paints the objects that pass
 * haveToPaint and appends them to the owning list's visibleObjects. While that list is non-empty,
 * later passes repaint only its entries, and every mouse dispatch walks a copy of it. Deletion
 * takes an object out of its layer and out of visibleObjects at once, but parks ownership in
 * removed_ until a zero-time timer call destroys it.
 */
#include "monitoring/map/uMapLayers.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>

// --- TVisibleObjects ------------------------------------------------------------

void TVisibleObjects::remove(const TMapObject* obj)
{
    // Erase-remove takes out every copy of the pointer; a pointer that is not listed leaves the
    // vector as it was.
    objects_.erase(std::remove(objects_.begin(), objects_.end(), obj), objects_.end());
}

bool TVisibleObjects::contains(const TMapObject* obj) const
{
    return std::find(objects_.begin(), objects_.end(), obj) != objects_.end();
}

// --- TMapObjectsLayer -----------------------------------------------------------

TMapObjectsLayer::~TMapObjectsLayer() = default;

TMapObject* TMapObjectsLayer::AddObject(const QString& name, std::unique_ptr<TMapObject> obj)
{
    // A null object is refused and nothing is appended, so a layer entry holds null only after its
    // object was moved out.
    if (!obj)
        return nullptr;
    TMapObject* raw = obj.get();
    // The raw pointer is taken before the move, since the unique_ptr argument is empty after
    // emplace_back.
    objects_.emplace_back(name, std::move(obj));
    return raw;
}

int TMapObjectsLayer::IndexOf(const QString& name) const
{
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i].first == name)
            return int(i);
    }
    return -1;
}

int TMapObjectsLayer::IndexOfObject(const TMapObject* obj) const
{
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i].second.get() == obj)
            return int(i);
    }
    return -1;
}

TMapObject* TMapObjectsLayer::Find(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : object(i);
}

std::unique_ptr<TMapObject> TMapObjectsLayer::Take(const TMapObject* obj)
{
    const int i = IndexOfObject(obj);
    if (i < 0)
        return nullptr;
    // Ownership leaves the slot before the erase. The erase shifts every later object down one
    // index, so indexes read before a Take are stale after it.
    std::unique_ptr<TMapObject> taken = std::move(objects_[std::size_t(i)].second);
    objects_.erase(objects_.begin() + i);
    return taken;
}

int TMapObjectsLayer::Paint(QPainter* ca, int mapX, int mapY, double scale, const TMapRect& calc_rect,
                            const TMapRect& visible_rect, const TPaintMethod& paintmethod)
{
    // A hidden layer paints and lists nothing, so its objects are out of reach of mouse dispatch
    // until a full pass after it shows again.
    if (!visible)
        return 0;
    int painted = 0;
    for (auto& entry : objects_) {
        TMapObject* obj = entry.second.get();
        // The pass's parameters come first: haveToPaint tests the visible
        // rectangle and the picture of this pass, not of the last one.
        obj->SetPaint(ca, mapX, mapY, scale, calc_rect, visible_rect, paintmethod,
                      layersList ? &layersList->flattener_ : nullptr);
        // An object skipped this pass drops its painter pointer, which would dangle once the
        // list's QPainter is gone.
        if (!obj->haveToPaint()) {
            obj->ca = nullptr;
            continue;
        }
        // Without an owning list nothing is recorded, so such a layer's objects take part in
        // neither cached passes nor mouse dispatch.
        if (layersList)
            layersList->visibleObjects.append(obj);
        obj->Paint();
        ++painted;
    }
    return painted;
}

// --- TMapLayersList ------------------------------------------------------------------

TMapLayersList::TMapLayersList() = default;

TMapLayersList::~TMapLayersList()
{
    visibleObjects.clear();
}

TMapObjectsLayer* TMapLayersList::AddLayer(const QString& name)
{
    auto layer = std::make_unique<TMapObjectsLayer>();
    // The back link lets the layer's Paint append to visibleObjects and hand objects the list's
    // flattener.
    layer->layersList = this;
    TMapObjectsLayer* raw = layer.get();
    layers_.emplace_back(name, std::move(layer));
    return raw;
}

int TMapLayersList::IndexOf(const QString& name) const
{
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i].first == name)
            return int(i);
    }
    return -1;
}

TMapObjectsLayer* TMapLayersList::Find(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : layer(i);
}

void TMapLayersList::DeleteLayer(const QString& name)
{
    const int i = IndexOf(name);
    if (i < 0)
        return;
    // The layer leaves layers_ first, and each object then goes through Remove. The emptied layer
    // is parked in removedLayers_, so it is destroyed by the same timer call as its objects.
    std::unique_ptr<TMapObjectsLayer> layer = std::move(layers_[std::size_t(i)].second);
    layers_.erase(layers_.begin() + i);
    for (auto& entry : layer->objects_)
        Remove(std::move(entry.second));
    layer->objects_.clear();
    removedLayers_.push_back(std::move(layer));
    ArmDestruction();
}

void TMapLayersList::Remove(std::unique_ptr<TMapObject> obj)
{
    if (!obj)
        return;
    // It is taken out of visibleObjects at once, so passes and dispatches started later never
    // reach it. Snapshots copied earlier rely on IsRemoved instead.
    visibleObjects.remove(obj.get());
    obj->ca = nullptr;
    removed_.push_back(std::move(obj));
}

void TMapLayersList::DeleteObject(TMapObject* obj)
{
    if (!obj)
        return;
    for (auto& entry : layers_) {
        // Take answers empty for layers that don't hold the object, so the search stops at the
        // owning layer. An object held by no layer is left alone and no timer is armed.
        if (std::unique_ptr<TMapObject> taken = entry.second->Take(obj)) {
            Remove(std::move(taken));
            ArmDestruction();
            return;
        }
    }
}

void TMapLayersList::DeleteObjectByName(const QString& layerName, const QString& objectName)
{
    if (TMapObjectsLayer* layer = Find(layerName)) {
        if (TMapObject* obj = layer->Find(objectName))
            DeleteObject(obj);
    }
}

void TMapLayersList::DeleteObjects(const QString& layerName)
{
    TMapObjectsLayer* layer = Find(layerName);
    if (!layer)
        return;
    // Like DeleteLayer, but the layer stays in layers_, empty and still named.
    for (auto& entry : layer->objects_)
        Remove(std::move(entry.second));
    layer->objects_.clear();
    ArmDestruction();
}

void TMapLayersList::ArmDestruction()
{
    // At most one call is queued. Deletions made before it runs only add to removed_, and that one
    // call destroys them all.
    if (destructionArmed_)
        return;
    destructionArmed_ = true;
    // A zero delay runs the call once control is back in the event loop, after the handler that
    // deleted has returned.
    QTimer::singleShot(0, &destructionContext_, [this] { DestroyRemoved(); });
}

void TMapLayersList::DestroyRemoved()
{
    // The flag drops first, so a destructor that deletes further objects arms a fresh call. The
    // locals die at the closing brace, and that is when the objects and layers are destroyed.
    destructionArmed_ = false;
    // Destructors may remove more; take the lists first.
    std::vector<std::unique_ptr<TMapObject>> objects = std::move(removed_);
    std::vector<std::unique_ptr<TMapObjectsLayer>> layers = std::move(removedLayers_);
    removed_.clear();
    removedLayers_.clear();
}

bool TMapLayersList::IsRemoved(const TMapObject* obj) const
{
    // A linear scan of the pending list; it only knows objects removed since the last
    // DestroyRemoved.
    return std::any_of(removed_.begin(), removed_.end(), [obj](const auto& r) { return r.get() == obj; });
}

void TMapLayersList::resetVisibleObjects()
{
    visibleObjects.clear();
}

void TMapLayersList::Paint(QImage* ca, int mapX, int mapY, double scale, const TMapRect& calc_rect,
                           const TMapRect& visible_rect, const TPaintMethod& paintmethod)
{
    // With a null or empty image, visibleObjects is untouched, so the next call chooses between a
    // full and a cached pass the same way.
    if (!ca || ca->isNull())
        return;
    QPainter painter(ca);
    if (visibleObjects.isEmpty()) {
        // A failure ends the full pass; what was drawn stays listed.
        try {
            for (auto& entry : layers_) {
                TMapObjectsLayer* layer = entry.second.get();
                // Set on every pass, so each layer's Paint lists into this list's visibleObjects
                // and uses its flattener.
                layer->layersList = this;
                if (layer->visible)
                    layer->Paint(&painter, mapX, mapY, scale, calc_rect, visible_rect, paintmethod);
            }
        } catch (...) {
        }
    } else {
        // A copy, because an object's Paint may delete objects and so shrink visibleObjects
        // mid-loop. Removed objects are skipped, and a failing object is passed over without
        // ending the pass.
        const std::vector<TMapObject*> snapshot = visibleObjects.objects();
        for (TMapObject* obj : snapshot) {
            if (IsRemoved(obj))
                continue;
            try {
                obj->SetPaint(&painter, mapX, mapY, scale, calc_rect, visible_rect, paintmethod, &flattener_);
                obj->Paint();
            } catch (...) {
            }
        }
    }
    // The painter ends with the pass.
    for (TMapObject* obj : visibleObjects.objects())
        obj->ca = nullptr;
}

template <class F>
TMapObject* TMapLayersList::ToEvery(F event)
{
    // Every listed object sees the event even after one answered true. With A, B and C answering
    // false, true, true in drawing order, the answer is C.
    TMapObject* answer = nullptr;
    const std::vector<TMapObject*> snapshot = visibleObjects.objects();
    for (TMapObject* obj : snapshot) {
        if (!IsRemoved(obj) && event(obj))
            answer = obj;
    }
    // An object removed by a later handler is not handed out.
    return answer && !IsRemoved(answer) ? answer : nullptr;
}

template <class F>
bool TMapLayersList::TopmostFirst(F event)
{
    const std::vector<TMapObject*> snapshot = visibleObjects.objects();
    // Reverse drawing order, so the object drawn last, on top of the others, is asked first.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (!IsRemoved(*it) && event(*it))
            return true;
    }
    return false;
}

TMapObject* TMapLayersList::MouseDown(Qt::MouseButton button, int x, int y)
{
    return ToEvery([&](TMapObject* obj) { return obj->MouseDown(button, x, y); });
}

TMapObject* TMapLayersList::MouseUp(Qt::MouseButton button, int x, int y)
{
    return ToEvery([&](TMapObject* obj) { return obj->MouseUp(button, x, y); });
}

TMapObject* TMapLayersList::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    return ToEvery([&](TMapObject* obj) { return obj->MouseMove(shift, x, y); });
}

bool TMapLayersList::MouseLeftClick(int X, int Y)
{
    return TopmostFirst([&](TMapObject* obj) { return obj->MouseLeftClick(X, Y); });
}

bool TMapLayersList::MouseRightClick(int X, int Y)
{
    return TopmostFirst([&](TMapObject* obj) { return obj->MouseRightClick(X, Y); });
}

bool TMapLayersList::MouseDoubleClick(int X, int Y)
{
    return TopmostFirst([&](TMapObject* obj) { return obj->MouseDoubleClick(X, Y); });
}

TMapObject* TMapLayersList::MouseStop(int x, int y)
{
    const std::vector<TMapObject*> snapshot = visibleObjects.objects();
    // Unlike the clicks there is no early stop: every object is updated, so one the pointer has
    // left gets false.
    for (TMapObject* obj : snapshot) {
        if (!IsRemoved(obj))
            obj->mouse_here = obj->Inside(x, y);
    }
    return nullptr;
}
