#pragma once
// How the map view reacts to the mouse: pressing, dragging and releasing the
// map, clicks that zoom, measure or draw (the objects asked first through the
// layers), the four drawing tools that make user objects, and the view's
// measuring, layer texts, GPX import and caption spreading. It keeps the
// state of presses, drags, measuring and drawing itself and works on the view
// through the view's public interface.
//
// Qt delivers a double click as press, release, double click, release: the
// double-click event stands in place of the second press, so it never runs
// the press logic, and the release after it finds no button held.

#include "core/base/Geo.h"
#include "monitoring/map/MapMeasuring.h"
#include "monitoring/mapview/uMapView.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

class QMouseEvent;
class TDistanceMapObject;
class TMapObject;
class TUserObjects;
class TUserLineObject;
class TUserPointMapObject;
class TUserRectObject;
class TUserRegionMapObject;

// A press becomes a drag once the pointer is more than this many pixels away
// from it on either axis.
constexpr int kClickSlopPixels = 1;
// A click zooms by animating the scale in this many steps.
constexpr int kClickZoomSteps = 4;
// A drawn point object's circle, metres, and its fill's alpha.
constexpr int kDrawnCircleMetres = 1000;
constexpr int kDrawnCircleAlpha = 40;
// A drawn corridor's width, metres.
constexpr double kDrawnLineWidth = 100;

// What the mouse keeps between events.
struct TMapMouseState {
    // Mouse press point, view pixels.
    QPoint mdPoint;
    bool l_mouse_button_down = false;
    bool r_mouse_button_down = false;
    bool isclick = false;
    bool isdblclick = false;
    // The object that took the press, while its drag lasts.
    TMapObject* dragObject = nullptr;
    int distanceObjCounter = 1;
    int drawObjCounter = 1;
    // The measuring line and the shapes being drawn; none when there is none.
    TDistanceMapObject* distanceMultiple = nullptr;
    TUserRegionMapObject* currentDrRegeon = nullptr;
    TUserLineObject* currentDrLine = nullptr;
    TUserRectObject* currentDrRect = nullptr;
    TDistanceMode FDistanceMode = TDistanceMode::dmLine;
    TAMapDrawMode map_draw_mode = TAMapDrawMode::mdm_None;
};

class TMapViewMouse {
public:
    explicit TMapViewMouse(TMapView& view);
    TMapViewMouse(const TMapViewMouse&) = delete;
    TMapViewMouse& operator=(const TMapViewMouse&) = delete;

    // The view's mouse events.
    void MouseDown(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseUp(QMouseEvent* event);
    void DblClick(QMouseEvent* event);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void DblClick();
    // What a click that did not move does; the right one answers whether the
    // host took it.
    void HandleLeftClick(int x, int y);
    bool HandleRightClick(int x, int y);

    // The toolbar's measuring and drawing buttons: their state switches the
    // mode; `fromButton` when the user clicked that very button (the other
    // switch releases it without).
    void DistanceModeClick(bool fromButton);
    void DrawModeClick(bool fromButton);
    void MeasuringSwitch(bool down, bool fromButton);
    void DrawingSwitch(bool down, bool fromButton);

    // A point object with a 1000 m circle at currLL, captioned txt (or the
    // drawing caption and counter), named objName (or "$$$_drawOBJ" +
    // counter) in "$$$_draw". With the dialog, Cancel removes it and answers
    // none.
    TUserPointMapObject* DrawingAddCircleObject(const TMapPoint& currLL, const QString& txt, const QString& objName,
                                                bool dlg);

    // Measuring (the view's counter, current object and panel).
    void StartDistanceObject();
    void AddDistancePoint(int x, int y);
    void UpdateDistanceTotals();
    // In the measuring panel's unit; without an area unit an area gives "".
    QString FormatDistanceArea(bool isArea, double value) const;
    void SetDistanceMode(TDistanceMode mode);
    TDistanceMode DistanceMode() const { return s_.FDistanceMode; }

    // Layer texts, GPX import and caption spreading over the view's layers.
    QString LayerObjectsToString(const QString& layer) const;
    QStringList NLayerObjectsToString(const QString& layer, int count) const;
    bool StringToLayerObjects(const QString& layer, const QString& objects, bool edit_visible);
    // Reads the file's bytes; an unreadable file imports nothing.
    bool ImportGPX(const QString& fn, const QString& layer);
    void ReorderObjects(const QString& layer);

    // The drawing tool a click uses.
    TAMapDrawMode DrawMode() const { return s_.map_draw_mode; }
    void SetDrawMode(TAMapDrawMode mode) { s_.map_draw_mode = mode; }
    const TMapMouseState& state() const { return s_; }
    // A removed object is no longer the one dragged, measured or drawn.
    void ForgetObject(const TMapObject* o);

    // The shapes being drawn; none when there is none (or it has gone).
    TUserRegionMapObject* currentRegion() const;
    TUserLineObject* currentLine() const;
    TUserRectObject* currentRect() const;

private:
    // The point under view pixel (x, y).
    TMapPoint PointAt(int x, int y) const;
    void RedrawAfterRelease(bool search);
    void ZoomMapAt(bool zoomIn, const TMapPoint& at);
    void SetCrossCursor(bool cross);
    // The measuring object state goes between the mouse's state and the
    // measuring.
    void MeasuringFromView();
    void MeasuringToView();

    void DrawingLeftClick(const TMapPoint& p);
    void DrawingMove(const TMapPoint& p);
    void DrawingRightClick(const TMapPoint& p);
    void DrawingDoubleClick();
    // Adds a drawn shape to "$$$_draw" with its colours, caption and menu.
    void AddDrawnShape(TUserObjects* shape, std::unique_ptr<TMapObject> owned,
                       const QString& captionLabel);
    // Opens the shape's dialog: OK protects it and raises the counter,
    // Cancel removes it.
    void FinishShape(TMapObject* shape);
    void ForgetShape(const TMapObject* shape);
    void RemoveObject(TMapObject* obj);
    bool InLayers(const TMapObject* obj) const;
    QString DrawnName() const;

    TMapView& v_;
    TMapMouseState s_;
    TMapMeasuring measuring_;
};
