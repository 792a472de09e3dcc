#pragma once
// The map view as the map objects, panels and dialogs see it: the catalogue,
// the texts, the current map rectangle, and the operations objects call back
// (delete, change, zoom, their popup menu, their property dialog). The window
// that shows a map implements it; the engine itself has no widgets.
// TMainIdleHandler hands the application's idle time to the registered views.

#include "core/base/Colors.h"
#include "core/base/Geo.h"
#include "monitoring/map/MapMenuModel.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMapRect.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <vector>

class TMainIdleHandler;
class TMapObject;
class TMapStructure;

// Which property dialog a user-drawn object asks for.
enum class TObjectDialogKind { Point, Region, Line, Rect };

// What a property dialog shows and, after OK, hands back.
struct TObjectProperties {
    QString caption;
    TColor color = 0;
    int size = 0;  // metres: the radius of a point, the width of a line; unused otherwise
    bool operator==(const TObjectProperties&) const = default;
};

class TMapViewInterface {
public:
    TMapViewInterface();
    virtual ~TMapViewInterface();
    TMapViewInterface(const TMapViewInterface&) = delete;
    TMapViewInterface& operator=(const TMapViewInterface&) = delete;

    // The map catalogue, asked whether more or less detailed maps exist at a
    // point; owned by the view, absent until it has one.
    TMapStructure* ms = nullptr;
    // The view's texts, shared by its objects and dialogs.
    TMapTexts map_labels;
    // The rectangle of the map shown; empty until the view shows a map.
    // Painters that draw distances in metres convert them with it.
    TMapRect currentMapRect;

    // Remove this object from its layer and destroy it.
    virtual void DeleteObjectByObject(TMapObject* obj);
    // Remove the named object of a layer.
    virtual void DeleteObjectByName(const QString& layer, const QString& name);
    // Remove the objects of a layer.
    virtual void DeleteObjects(const QString& layer, bool must_delete);
    // An object's caption or appearance changed.
    virtual void OnObjectChange(TMapObject* obj);
    // One zoom step in or out, centred on mp.
    virtual void zoomInMap(const TMapPoint& mp);
    virtual void zoomOutMap(const TMapPoint& mp);
    // The most detailed and the coarsest zoom at mp.
    virtual void zoomMaxMap(const TMapPoint& mp);
    virtual void zoomMinMap(const TMapPoint& mp);
    // The most detailed and the coarsest map that covers mp.
    virtual void zoomMaxFitMap(const TMapPoint& mp);
    virtual void zoomMinFitMap(const TMapPoint& mp);
    // The application is idle: repaint when needed.
    virtual void onIdle();

    // Shows an object's menu at a point of the view and answers the index of
    // the item chosen, or -1 when none was.
    virtual int PopupObjectMenu(const TMapMenuModel& menu, QPoint at) = 0;
    // Shows the property dialog of a user-drawn object filled with `values`;
    // answers true and the edited values after OK, false after Cancel.
    virtual bool EditObjectProperties(TObjectDialogKind kind, TObjectProperties& values) = 0;

    // Asks the idle handler the view is registered with for an idle pass.
    void WantIdle();
    TMainIdleHandler* idleHandler() const { return idleHandler_; }

private:
    friend class TMainIdleHandler;
    TMainIdleHandler* idleHandler_ = nullptr;
};

// The views that receive the application's idle time. A view that wants a
// repaint arms a zero-time single-shot timer; when the event loop comes round
// to it, every registered view gets onIdle, in order of registration.
class TMainIdleHandler {
public:
    TMainIdleHandler();
    // Forgets the views; they are not destroyed.
    ~TMainIdleHandler();
    TMainIdleHandler(const TMainIdleHandler&) = delete;
    TMainIdleHandler& operator=(const TMainIdleHandler&) = delete;

    // Appends a view (a view registered elsewhere leaves that handler first).
    void addMap(TMapViewInterface* m);
    // Removes the first entry of the view; nothing when it is absent.
    void removeMap(TMapViewInterface* m);
    // Serves every registered view; a view that fails does not stop the next.
    void Idle();
    // Arms the idle pass (the views' WantIdle comes here).
    void RequestIdle();
    bool IdlePending() const { return timer_.isActive(); }
    int count() const { return int(myObjects.size()); }

private:
    struct Entry {
        QString registered;  // time of registration, "hh:nn:ss"
        TMapViewInterface* view = nullptr;
    };
    std::vector<Entry> myObjects;
    QTimer timer_;
};
