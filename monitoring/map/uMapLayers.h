#pragma once
// A map view's objects in named layers: the ordered layers, the objects of
// each, the list of objects the last full pass drew (the paint cache of the
// flashing passes and the hit-test list of the mouse), the paint passes and
// the routing of mouse events to the objects.

#include "monitoring/map/G32_Interface.h"
#include "monitoring/map/uMapObjects.h"

#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QImage;
class TMapLayersList;

// The objects drawn by the last full pass, in drawing order (layer order,
// then object order). It owns nothing.
class TVisibleObjects {
public:
    void append(TMapObject* obj) { objects_.push_back(obj); }
    // Takes every entry of the object out.
    void remove(const TMapObject* obj);
    void clear() { objects_.clear(); }
    bool isEmpty() const { return objects_.empty(); }
    int count() const { return int(objects_.size()); }
    TMapObject* at(int i) const { return objects_[std::size_t(i)]; }
    bool contains(const TMapObject* obj) const;
    const std::vector<TMapObject*>& objects() const { return objects_; }

private:
    std::vector<TMapObject*> objects_;
};

// One layer: named objects in order (names may repeat; lookups find the
// first). It owns its objects.
class TMapObjectsLayer {
public:
    TMapObjectsLayer() = default;
    ~TMapObjectsLayer();
    TMapObjectsLayer(const TMapObjectsLayer&) = delete;
    TMapObjectsLayer& operator=(const TMapObjectsLayer&) = delete;

    // Draws the objects whose haveToPaint holds and lists them in the owning
    // list's visibleObjects; answers how many. Nothing while hidden.
    int Paint(QPainter* ca, int mapX, int mapY, double scale, const TMapRect& calc_rect,
              const TMapRect& visible_rect, const TPaintMethod& paintmethod);

    // Appends an object under a name and answers it.
    TMapObject* AddObject(const QString& name, std::unique_ptr<TMapObject> obj);
    int count() const { return int(objects_.size()); }
    const QString& name(int i) const { return objects_[std::size_t(i)].first; }
    TMapObject* object(int i) const { return objects_[std::size_t(i)].second.get(); }
    // The index of the first object of that name, or -1.
    int IndexOf(const QString& name) const;
    int IndexOfObject(const TMapObject* obj) const;
    TMapObject* Find(const QString& name) const;
    // Takes an object out of the layer and hands it over; none when absent.
    std::unique_ptr<TMapObject> Take(const TMapObject* obj);

    TMapLayersList* layersList = nullptr;  // the owning list; set while painting
    bool visible = true;
    QString Caption;  // the layer's display title

private:
    friend class TMapLayersList;
    std::vector<std::pair<QString, std::unique_ptr<TMapObject>>> objects_;
};

// The layers of one view, in drawing order. It owns them.
//
// Objects are removed at once (from their layer and from visibleObjects), so
// nothing reaches them any more, and destroyed when the event loop comes back:
// a menu handler or a click handler may remove the very object it runs on.
// Mouse dispatch walks a copy of visibleObjects and skips what was removed.
class TMapLayersList {
public:
    TMapLayersList();
    virtual ~TMapLayersList();
    TMapLayersList(const TMapLayersList&) = delete;
    TMapLayersList& operator=(const TMapLayersList&) = delete;

    // Appends a layer and answers it.
    TMapObjectsLayer* AddLayer(const QString& name);
    int count() const { return int(layers_.size()); }
    const QString& name(int i) const { return layers_[std::size_t(i)].first; }
    TMapObjectsLayer* layer(int i) const { return layers_[std::size_t(i)].second.get(); }
    int IndexOf(const QString& name) const;
    TMapObjectsLayer* Find(const QString& name) const;
    // Removes a layer with its objects (destroyed like removed objects).
    void DeleteLayer(const QString& name);

    // Removes an object from its layer and from visibleObjects now and
    // destroys it once the event loop is back; nothing for an object of no
    // layer here.
    void DeleteObject(TMapObject* obj);
    // The first object of that name in the layer.
    void DeleteObjectByName(const QString& layerName, const QString& objectName);
    // Every object of the layer.
    void DeleteObjects(const QString& layerName);
    // Destroys the removed objects now (the event loop does it otherwise).
    void DestroyRemoved();
    int removedCount() const { return int(removed_.size()); }

    // Empties visibleObjects: the next Paint is a full pass.
    void resetVisibleObjects();
    // A full pass when visibleObjects is empty (every visible layer paints
    // and lists what it drew), else a cached pass over visibleObjects. The
    // objects paint through one painter on `ca` for the pass.
    void Paint(QImage* ca, int mapX, int mapY, double scale, const TMapRect& calc_rect, const TMapRect& visible_rect,
               const TPaintMethod& paintmethod);

    // Every visible object gets the event; the answer is the last that
    // answered true, or none.
    virtual TMapObject* MouseDown(Qt::MouseButton button, int x, int y);
    virtual TMapObject* MouseUp(Qt::MouseButton button, int x, int y);
    virtual TMapObject* MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    // From the topmost visible object down; the first true ends the search.
    virtual bool MouseLeftClick(int X, int Y);
    virtual bool MouseRightClick(int X, int Y);
    virtual bool MouseDoubleClick(int X, int Y);
    // Every visible object's mouse_here from its Inside; answers none.
    TMapObject* MouseStop(int x, int y);

    TVisibleObjects visibleObjects;

private:
    friend class TMapObjectsLayer;
    bool IsRemoved(const TMapObject* obj) const;
    void Remove(std::unique_ptr<TMapObject> obj);
    void ArmDestruction();
    template <class F>
    TMapObject* ToEvery(F event);
    template <class F>
    bool TopmostFirst(F event);

    std::vector<std::pair<QString, std::unique_ptr<TMapObjectsLayer>>> layers_;
    std::vector<std::unique_ptr<TMapObject>> removed_;
    std::vector<std::unique_ptr<TMapObjectsLayer>> removedLayers_;
    // Carries the zero-time call that destroys removed objects; it goes with
    // the list, and the call with it.
    QObject destructionContext_;
    bool destructionArmed_ = false;
    TBezierFlattener flattener_;
};
