/*
 * Turns the map view's mouse events into map actions. A press, move or release is offered first to
 * the layers and the view's callbacks, and then acted on by map mode: measuring, drawing or
 * zooming. Click-or-drag state and the shapes being drawn live in `s_`. Every measuring call
 * copies that state into `measuring_` first and copies the result back afterwards. Stored object
 * pointers are checked against the layers before use, so objects removed in the meantime are never
 * touched. The TMapView members at the end hand their events and calls to this object.
 */
#include "monitoring/mapview/MapViewMouse.h"

#include "core/ui/Dialogs.h"
#include "monitoring/mapview/MapPanels.h"
#include "monitoring/map/GpxImport.h"
#include "monitoring/map/LayerObjectsText.h"
#include "monitoring/map/ReorderObjects.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uUserMapObjects.h"
#include "platform/Numbers.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

// A click zooms in or out unless the scale is this close to its limit.
constexpr double kScaleLimitSlack = 0.05;

}  // namespace

// Measuring objects go into the view like any other object, and totals are pushed to the distance
// panel each time `measuring_` reports them.
TMapViewMouse::TMapViewMouse(TMapView& view) : v_(view), measuring_(view.layers(), &view)
{
    measuring_.add = [this](const QString& layer, const QString& name, std::unique_ptr<TMapObject> obj) {
        v_.AddObject(layer, name, std::move(obj));
    };
    measuring_.OnTotals = [this] {
        // Without a distance panel the totals are only kept in `measuring_`.
        if (v_.controls().DistancePanel != nullptr) {
            v_.controls().DistancePanel->ShowResults(measuring_.distanceText, measuring_.areaText);
        }
    };
}

// --- Qt's events ----------------------------------------------------------------

void TMapViewMouse::MouseDown(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Qt's event is reduced to integer pixels so the same logic can be driven with plain values.
    MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TMapViewMouse::MouseMove(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    MouseMove(event->modifiers(), p.x(), p.y());
}

void TMapViewMouse::MouseUp(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TMapViewMouse::DblClick(QMouseEvent* event)
{
    // The double click is where the pointer is, even when no move came
    // before it.
    v_.SetMousePoint(event->position().toPoint());
    DblClick();
}

// --- The view -------------------------------------------------------------------

TMapPoint TMapViewMouse::PointAt(int x, int y) const
{
    // Converts a view pixel to latitude and longitude through the view's own projection.
    return v_.ViewToLatLon(x, y);
}

void TMapViewMouse::RedrawAfterRelease(bool search)
{
    // The search flag is on only for this one redraw and is cleared before the repaint request.
    if (search)
        v_.setMustSearch(true);
    v_.updateCenterAndVisibleRect();
    v_.redrawVisiblePart(false);
    if (search)
        v_.setMustSearch(false);
    v_.AskRepaint();
}

void TMapViewMouse::ZoomMapAt(bool zoomIn, const TMapPoint& at)
{
    TMapStructure* source = v_.source();
    // No map source loaded: zooming by map change does nothing.
    if (source == nullptr)
        return;
    v_.SetMap(zoomIn ? source->getZoomInMap(at.latuide, at.longtuide)
                     : source->getZoomOutMap(at.latuide, at.longtuide));
}

void TMapViewMouse::SetCrossCursor(bool cross)
{
    if (cross)
        v_.setCursor(Qt::CrossCursor);
    else
        v_.unsetCursor();
}

// --- Press, move, release --------------------------------------------------------

void TMapViewMouse::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/, int x, int y)
{
    // The double click took the place of its click's press: a press that
    // comes now belongs to the next click.
    s_.isdblclick = false;
    // The layers see the press first; what they return is the object that follows later moves.
    s_.dragObject = v_.layers().MouseDown(button, x, y);
    // An object that removed itself while taking the press is not dragged.
    if (!InLayers(s_.dragObject))
        s_.dragObject = nullptr;
    // Only a fresh left press records the press point and starts a map drag at zero offset; a
    // repeated press while the button is already down keeps the first point.
    if (button == Qt::LeftButton && !s_.l_mouse_button_down) {
        s_.mdPoint = QPoint(x, y);
        v_.SetDragOffset(QPoint(0, 0));
        v_.SetDragging(true);
    }
    if (button == Qt::RightButton && !s_.r_mouse_button_down)
        s_.mdPoint = QPoint(x, y);
    // Each press sets both flags, so only the button of the latest press counts as held.
    s_.l_mouse_button_down = button == Qt::LeftButton;
    s_.r_mouse_button_down = button == Qt::RightButton;
    // A press counts as a click until the pointer moves beyond the slop.
    s_.isclick = true;
}

void TMapViewMouse::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    // A move more than kClickSlopPixels away from the press point in x or in y makes the press a
    // drag: its release is then no longer a click or a double click.
    if ((s_.l_mouse_button_down || s_.r_mouse_button_down)
        && (std::abs(x - s_.mdPoint.x()) > kClickSlopPixels || std::abs(y - s_.mdPoint.y()) > kClickSlopPixels)) {
        s_.isclick = false;
        s_.isdblclick = false;
    }
    // The dragged object may have been removed by an earlier event, so it is checked again on
    // every move.
    if (s_.dragObject != nullptr && !InLayers(s_.dragObject))
        s_.dragObject = nullptr;
    // While an object is dragged, the map does not pan, and the hover, toolbar and layer move
    // handling below are skipped.
    if (s_.dragObject != nullptr) {
        s_.dragObject->MouseMove(shift, x, y);
        v_.AskDragRepaint();
        return;
    }
    // No left button held (hover, or a right drag): the pointer position, drawing rubber band and
    // move callback are updated.
    if (!s_.l_mouse_button_down) {
        v_.PointerMoved(QPoint(x, y));
        if (v_.MapMode() & kMapModeDraw)
            DrawingMove(PointAt(x, y));
        if (v_.events.OnMMove) {
            // The callback's `processed` answer is not used here.
            bool processed = false;
            v_.events.OnMMove(x, y, v_.MousePos(), processed);
        }
    } else if (v_.options.can_drag_map) {
        v_.SetDragging(true);
        // The pan offset is always measured from the press point; it is only applied to the map on
        // release.
        v_.SetDragOffset(QPoint(x - s_.mdPoint.x(), y - s_.mdPoint.y()));
        v_.AskDragRepaint();
    }
    // With auto-hide, the toolbar is shown only while the pointer is within the toolbar's height
    // from the top.
    if (v_.AutoHideToolbar() && v_.controls().toolBar)
        v_.controls().toolBar->setVisible(y < v_.controls().toolBar->height());
    v_.layers().MouseMove(shift, x, y);
    v_.RestartMouseStop();
}

void TMapViewMouse::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/, int x, int y)
{
    // The layers see every release, before click handling and before the drag ends.
    v_.layers().MouseUp(button, x, y);
    if (button == Qt::LeftButton && s_.l_mouse_button_down) {
        v_.ApplyDragOffset();
        v_.SetDragging(false);
        // A click is handled at the point under the release, never at the
        // last coordinate update, which may be 200 ms old.
        v_.SetMousePos(PointAt(x, y));
        if (s_.isclick)
            HandleLeftClick(x, y);
        // A pending map change replaces the normal redraw; the redraw after a left release also
        // runs a search.
        if (v_.MapChangePending())
            v_.DoMapChange(x, y);
        else
            RedrawAfterRelease(true);
        s_.l_mouse_button_down = false;
    } else if (button == Qt::RightButton && s_.r_mouse_button_down) {
        v_.SetDragOffset(QPoint(0, 0));
        v_.SetMousePos(PointAt(x, y));
        // The right-click handlers run only for a click, never at the end of a right drag.
        const bool processed = s_.isclick && HandleRightClick(x, y);
        // A right click that a callback took forces a map change even when none is pending.
        if (v_.MapChangePending() || processed)
            v_.DoMapChange(x, y);
        else
            RedrawAfterRelease(false);
        s_.r_mouse_button_down = false;
    }
    // Any release ends an object drag and the double-click state, whichever button it was.
    s_.dragObject = nullptr;
    s_.isdblclick = false;
}

void TMapViewMouse::DblClick()
{
    // Stays set until the next press or release clears it.
    s_.isdblclick = true;
    v_.layers().MouseDoubleClick(v_.MousePoint().x(), v_.MousePoint().y());
    if (v_.MapMode() & kMapModeDraw)
        DrawingDoubleClick();
}

void TMapViewMouse::HandleLeftClick(int x, int y)
{
    // Order for a left click: layers, then the view's callback, then the map mode. When several
    // mode bits are set, measuring wins over drawing and drawing over zooming.
    if (v_.layers().MouseLeftClick(x, y))
        return;
    if (v_.events.OnLeftClick) {
        bool processed = false;
        v_.events.OnLeftClick(x, y, v_.MousePos(), processed);
        if (processed)
            return;
    }
    if (v_.MapMode() & kMapModeMeasure) {
        AddDistancePoint(x, y);
    } else if (v_.MapMode() & kMapModeDraw) {
        DrawingLeftClick(PointAt(x, y));
    } else if (v_.MapMode() & kMapModeZoom) {
        // Zoom in animates around the press point to twice the scale; within 0.05 of kMaxScale
        // (say kMaxScale − 0.03) the source's next map is loaded instead.
        if (v_.options.zoomCurrentMapOnClick && std::abs(v_.CurrentScale() - TMapView::kMaxScale) > kScaleLimitSlack)
            v_.SetAnimationScale(s_.mdPoint.x(), s_.mdPoint.y(), v_.CurrentScale() * 2, kClickZoomSteps);
        else
            ZoomMapAt(true, v_.MousePos());
    }
}

bool TMapViewMouse::HandleRightClick(int x, int y)
{
    // For the right click the callback comes before the layers, the reverse of the left click.
    if (v_.events.OnRightClick) {
        bool processed = false;
        v_.events.OnRightClick(x, y, v_.MousePos(), processed);
        if (processed)
            return true;
    }
    // A right click the layers took returns false, so it forces no map change.
    if (v_.layers().MouseRightClick(x, y))
        return false;
    if (v_.MapMode() & kMapModeMeasure) {
        // A right click in measuring mode keeps the current measurement and begins a new one.
        StartDistanceObject();
    } else if (v_.MapMode() & kMapModeDraw) {
        DrawingRightClick(PointAt(x, y));
    } else if (v_.MapMode() & kMapModeZoom) {
        // Out to the lowest scale, not to half the scale.
        if (v_.options.zoomCurrentMapOnClick && std::abs(v_.CurrentScale() - TMapView::kMinScale) > kScaleLimitSlack)
            v_.SetAnimationScale(s_.mdPoint.x(), s_.mdPoint.y(), TMapView::kMinScale, kClickZoomSteps);
        else
            ZoomMapAt(false, v_.MousePos());
    }
    return false;
}

// --- Switches ----------------------------------------------------------------------

void TMapViewMouse::DistanceModeClick(bool fromButton)
{
    // A missing button counts as not pressed, which switches measuring off.
    MeasuringSwitch(v_.controls().DistanceModeBTN != nullptr && v_.controls().DistanceModeBTN->isChecked(), fromButton);
}

void TMapViewMouse::DrawModeClick(bool fromButton)
{
    DrawingSwitch(v_.controls().DrawBTN != nullptr && v_.controls().DrawBTN->isChecked(), fromButton);
}

void TMapViewMouse::DrawingSwitch(bool down, bool fromButton)
{
    // The drawing panel is shown only when drawing is on and it offers more than one tool; Init
    // also presses the first tool.
    if (v_.controls().DrawPanel != nullptr) {
        bool wanted = false;
        if (down) {
            v_.controls().DrawPanel->Init(v_.options.draw_buttons);
            wanted = v_.controls().DrawPanel->HaveToView();
        }
        v_.controls().DrawPanel->setVisible(wanted);
    }
    v_.SetMapMode(down ? (v_.MapMode() | kMapModeDraw) : (v_.MapMode() & ~kMapModeDraw));
    // Measuring and drawing exclude each other only when the user pressed the button; calls from
    // code can leave both on.
    if ((v_.MapMode() & kMapModeMeasure) && fromButton) {
        if (v_.controls().DistanceModeBTN != nullptr) {
            // Signals are blocked so unchecking the other button does not run its click handler
            // again.
            const QSignalBlocker quiet(v_.controls().DistanceModeBTN);
            v_.controls().DistanceModeBTN->setChecked(false);
        }
        // fromButton is false here, so MeasuringSwitch does not turn drawing off in return.
        MeasuringSwitch(false, false);
    }
    // Runs after MeasuringSwitch, which resets the cursor, so the cross cursor follows the drawing
    // bit.
    SetCrossCursor(v_.MapMode() & kMapModeDraw);
}

void TMapViewMouse::MeasuringSwitch(bool down, bool fromButton)
{
    v_.SetMapMode(down ? (v_.MapMode() | kMapModeMeasure) : (v_.MapMode() & ~kMapModeMeasure));
    if ((v_.MapMode() & kMapModeDraw) && fromButton) {
        if (v_.controls().DrawBTN != nullptr) {
            const QSignalBlocker quiet(v_.controls().DrawBTN);
            v_.controls().DrawBTN->setChecked(false);
        }
        DrawingSwitch(false, false);
    }
    if (v_.controls().DistancePanel != nullptr)
        v_.controls().DistancePanel->setVisible(down);
    // Starting clears the old result texts, pushes the empty totals to the panel and begins the
    // first measuring object.
    if (down) {
        SetCrossCursor(true);
        measuring_.distanceText.clear();
        measuring_.areaText.clear();
        if (measuring_.OnTotals)
            measuring_.OnTotals();
        StartDistanceObject();
    } else {
        // The state is copied in, stopped and copied back so `s_` holds what stopping left.
        MeasuringFromView();
        measuring_.StopMeasuring();
        MeasuringToView();
        SetCrossCursor(false);
    }
    v_.AskRepaint();
}

// --- Measuring ----------------------------------------------------------------------

void TMapViewMouse::MeasuringFromView()
{
    // `s_` is the source of the object counter and the current measuring object; the unit is taken
    // from the panel only when a panel exists, otherwise the last unit stays.
    measuring_.distanceObjCounter = s_.distanceObjCounter;
    measuring_.SetCurrent(s_.distanceMultiple);
    if (v_.controls().DistancePanel != nullptr) {
        switch (v_.controls().DistancePanel->Measure()) {
        case TDistanceMeasure::meKM:
            measuring_.measure = TAreaUnit::meKM;
            break;
        case TDistanceMeasure::meHe:
            measuring_.measure = TAreaUnit::meHe;
            break;
        case TDistanceMeasure::meDk:
            measuring_.measure = TAreaUnit::meDk;
            break;
        }
    }
}

void TMapViewMouse::MeasuringToView()
{
    s_.distanceObjCounter = measuring_.distanceObjCounter;
    // Copies back what the last measuring call changed: the counter and the current object.
    s_.distanceMultiple = measuring_.Current();
}

void TMapViewMouse::StartDistanceObject()
{
    MeasuringFromView();
    // The mode is only passed on when it differs from what `measuring_` already has.
    if (measuring_.DistanceMode() != s_.FDistanceMode)
        measuring_.SetDistanceMode(s_.FDistanceMode);
    measuring_.StartDistanceObject();
    MeasuringToView();
    v_.AskRepaint();
}

void TMapViewMouse::AddDistancePoint(int x, int y)
{
    MeasuringFromView();
    measuring_.AddDistancePoint(PointAt(x, y));
    MeasuringToView();
    v_.AskRepaint();
}

void TMapViewMouse::UpdateDistanceTotals()
{
    MeasuringFromView();
    measuring_.UpdateDistanceTotals();
    MeasuringToView();
}

QString TMapViewMouse::FormatDistanceArea(bool isArea, double value) const
{
    TAreaUnit unit = measuring_.measure;
    // The panel's unit takes precedence; `measuring_` is only read here, never changed.
    if (v_.controls().DistancePanel != nullptr)
        unit = v_.controls().DistancePanel->Measure() == TDistanceMeasure::meHe   ? TAreaUnit::meHe
               : v_.controls().DistancePanel->Measure() == TDistanceMeasure::meDk ? TAreaUnit::meDk
                                                                                  : TAreaUnit::meKM;
    return ::FormatDistanceArea(isArea, value, unit);
}

void TMapViewMouse::SetDistanceMode(TDistanceMode mode)
{
    // Stored in `s_` first, so later StartDistanceObject calls use the new mode.
    s_.FDistanceMode = mode;
    MeasuringFromView();
    measuring_.SetDistanceMode(mode);
    MeasuringToView();
    v_.AskRepaint();
}

// --- Drawing ------------------------------------------------------------------------

QString TMapViewMouse::DrawnName() const
{
    // The prefix followed by the counter: with the counter at 3 the name ends in "3".
    return kDrawnObjectPrefix.toString() + IntToStr(s_.drawObjCounter);
}

bool TMapViewMouse::InLayers(const TMapObject* obj) const
{
    if (obj == nullptr)
        return false;
    // Searches every layer on each call; any pointer not found there is treated as removed.
    for (int i = 0; i < v_.layers().count(); ++i)
        if (v_.layers().layer(i)->IndexOfObject(obj) >= 0)
            return true;
    return false;
}

TUserRegionMapObject* TMapViewMouse::currentRegion() const
{
    // A shape that has left the layers is never handed out, even though `s_` may still hold its
    // pointer.
    return InLayers(s_.currentDrRegeon) ? s_.currentDrRegeon : nullptr;
}

TUserLineObject* TMapViewMouse::currentLine() const
{
    return InLayers(s_.currentDrLine) ? s_.currentDrLine : nullptr;
}

TUserRectObject* TMapViewMouse::currentRect() const
{
    return InLayers(s_.currentDrRect) ? s_.currentDrRect : nullptr;
}

void TMapViewMouse::RemoveObject(TMapObject* obj)
{
    // The object is marked removable before the view is asked to delete it.
    obj->can_be_removed = true;
    v_.DeleteObjectByObject(obj);
}

void TMapViewMouse::AddDrawnShape(TUserObjects* shape, std::unique_ptr<TMapObject> owned,
                                  const QString& captionLabel)
{
    shape->SetColor(kDrawnShapeEdge, kDrawnShapeFill);
    // The caption uses the current counter, which is only raised when FinishShape keeps the shape.
    shape->SetCaption(captionLabel + QLatin1Char(' ') + IntToStr(s_.drawObjCounter));
    shape->MenuAddMapItems();
    shape->setEditable(true);  // the user edits and removes what the user drew
    v_.AddObject(kDrawnShapesLayer.toString(), DrawnName(), std::move(owned));
}

void TMapViewMouse::ForgetObject(const TMapObject* o)
{
    // Clears every stored pointer equal to `o`, so none is used after that object is gone.
    if (s_.dragObject == o)
        s_.dragObject = nullptr;
    if (static_cast<const TMapObject*>(s_.distanceMultiple) == o)
        s_.distanceMultiple = nullptr;
    ForgetShape(o);
}

void TMapViewMouse::ForgetShape(const TMapObject* shape)
{
    if (shape == s_.currentDrRegeon)
        s_.currentDrRegeon = nullptr;
    if (shape == s_.currentDrLine)
        s_.currentDrLine = nullptr;
    if (shape == s_.currentDrRect)
        s_.currentDrRect = nullptr;
}

void TMapViewMouse::FinishShape(TMapObject* shape)
{
    // Objects that are not user shapes are left alone.
    auto* user = dynamic_cast<TUserObjects*>(shape);
    if (user == nullptr)
        return;
    // The edit dialog decides: accepted shapes stay and raise the counter so the next shape gets a
    // new name; refused ones are removed.
    if (user->EditEvent()) {
        // A finished region takes its last point as its position.
        if (auto* region = dynamic_cast<TUserRegionMapObject*>(user); region != nullptr && region->objectsCount() > 0)
            region->SetCoord(region->point(region->objectsCount() - 1).coord);
        user->can_be_removed = false;
        ForgetShape(shape);
        ++s_.drawObjCounter;
    } else {
        ForgetShape(shape);
        RemoveObject(shape);
    }
    v_.AskRepaint();
}

void TMapViewMouse::DrawingLeftClick(const TMapPoint& p)
{
    switch (s_.map_draw_mode) {
    case TAMapDrawMode::mdm_None:
        break;
    case TAMapDrawMode::mdm_AddObject:
        DrawingAddCircleObject(p, QString(), QString(), true);
        break;
    case TAMapDrawMode::mdm_DrawPoly:
    case TAMapDrawMode::mdm_DrawLines: {
        // First click: two vertices at p, the fixed first one and the rubber-band end that
        // DrawingMove drags.
        const bool line = s_.map_draw_mode == TAMapDrawMode::mdm_DrawLines;
        TUserRegionMapObject* shape = line ? currentLine() : currentRegion();
        if (shape == nullptr) {
            std::unique_ptr<TUserRegionMapObject> made;
            if (line)
                made = std::make_unique<TUserLineObject>(&v_, true);
            else
                made = std::make_unique<TUserRegionMapObject>(&v_, true);
            shape = made.get();
            shape->AddVertex(p);
            shape->AddVertex(p);
            shape->SetCoord(p);
            if (line)
                s_.currentDrLine = static_cast<TUserLineObject*>(shape);
            else
                s_.currentDrRegeon = shape;
            AddDrawnShape(shape, std::move(made),
                          line ? v_.map_labels.label_MapObjAdd_Track : v_.map_labels.label_MapObjAdd_Regeon);
        } else {
            // Later clicks fix the moving end at p and add a new moving end: [p1,p1] after a
            // second click at p2 becomes [p1,p2,p2].
            shape->ChangePoint(shape->objectsCount() - 1, p.latuide, p.longtuide);
            shape->AddVertex(p);
            // Only a line moves its position along to the newest point.
            if (line)
                shape->SetCoord(p);
        }
        break;
    }
    case TAMapDrawMode::mdm_DrawRectangle:
        // The first click makes a rectangle with both corners at p; the second sets the other
        // corner and finishes it.
        if (TUserRectObject* rect = currentRect()) {
            rect->SetCoord2(p);
            FinishShape(rect);
        } else {
            auto made = std::make_unique<TUserRectObject>(&v_, true);
            rect = made.get();
            rect->SetCoord(p);
            rect->SetCoord2(p);
            if (TPaintableObject* painter = rect->pobj())
                painter->size = 1;
            s_.currentDrRect = rect;
            AddDrawnShape(rect, std::move(made), v_.map_labels.label_MapObjAdd_Object);
        }
        break;
    }
    v_.AskRepaint();
}

void TMapViewMouse::DrawingMove(const TMapPoint& p)
{
    switch (s_.map_draw_mode) {
    case TAMapDrawMode::mdm_DrawPoly:
    case TAMapDrawMode::mdm_DrawLines: {
        TUserRegionMapObject* shape =
            s_.map_draw_mode == TAMapDrawMode::mdm_DrawLines ? currentLine() : currentRegion();
        // Needs the rubber-band end; only that last vertex follows the pointer.
        if (shape != nullptr && shape->objectsCount() >= 2) {
            shape->ChangePoint(shape->objectsCount() - 1, p.latuide, p.longtuide);
            v_.AskRepaint();
        }
        break;
    }
    case TAMapDrawMode::mdm_DrawRectangle:
        if (TUserRectObject* rect = currentRect()) {
            rect->SetCoord2(p);
            v_.AskRepaint();
        }
        break;
    default:
        break;
    }
}

void TMapViewMouse::DrawingRightClick(const TMapPoint& p)
{
    switch (s_.map_draw_mode) {
    case TAMapDrawMode::mdm_DrawPoly:
    case TAMapDrawMode::mdm_DrawLines: {
        TUserRegionMapObject* shape =
            s_.map_draw_mode == TAMapDrawMode::mdm_DrawLines ? currentLine() : currentRegion();
        if (shape == nullptr)
            break;
        // Drops the moving end; the new last vertex becomes the moving end at p. [p1,p2,p2]
        // becomes [p1,p],
        shape->DeletePoint(shape->objectsCount() - 1);
        if (shape->objectsCount() > 1) {
            shape->ChangePoint(shape->objectsCount() - 1, p.latuide, p.longtuide);
        } else {
            ForgetShape(shape);
            RemoveObject(shape);
        }
        break;
    }
    case TAMapDrawMode::mdm_DrawRectangle:
        if (TUserRectObject* rect = currentRect()) {
            ForgetShape(rect);
            RemoveObject(rect);
        }
        break;
    default:
        break;
    }
    v_.AskRepaint();
}

void TMapViewMouse::DrawingDoubleClick()
{
    if (s_.map_draw_mode == TAMapDrawMode::mdm_DrawPoly) {
        if (TUserRegionMapObject* region = currentRegion()) {
            if (region->objectsCount() > 0)
                region->AddVertex(region->point(0).coord);
            FinishShape(region);
        }
    } else if (s_.map_draw_mode == TAMapDrawMode::mdm_DrawLines) {
        if (TUserLineObject* line = currentLine()) {
            // The line gets its drawn width before the edit dialog decides on it.
            line->setSize(kDrawnLineWidth);
            FinishShape(line);
        }
    }
}

TUserPointMapObject* TMapViewMouse::DrawingAddCircleObject(const TMapPoint& currLL, const QString& txt,
                                                           const QString& objName, bool dlg)
{
    auto made = std::make_unique<TUserPointMapObject>(&v_, true);
    TUserPointMapObject* obj = made.get();
    obj->can_be_removed = false;
    obj->flashing = false;
    // The point's own colour becomes the fill colour while its background colour is kept.
    obj->SetColor(kDrawnShapeFill, obj->bgColor());
    auto sector = std::make_unique<TSectorPObject>();
    // A full 0 to 360 degree sector of kDrawnCircleMetres draws the circle around the point.
    sector->SetAngles(0, 360, kDrawnCircleMetres);
    sector->transpStatus = kDrawnCircleAlpha;
    sector->drawMinimal = false;
    sector->bgColor = kDrawnShapeFill;
    sector->fgColor = kDrawnShapeEdge;
    obj->SetPaintObject(std::move(sector));
    obj->SetRadius(kDrawnCircleMetres);
    obj->SetCaption(txt.isEmpty()
                        ? v_.map_labels.label_MapObjAdd_Object + QLatin1Char(' ') + IntToStr(s_.drawObjCounter)
                        : txt);
    obj->SetCoord(currLL);
    // A double click on the caption is taken and does nothing.
    obj->OnDblClick = [](TMapObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { return true; };
    // An empty `objName` gives the usual drawn name with the current counter.
    v_.AddObject(kDrawnShapesLayer.toString(), objName.isEmpty() ? DrawnName() : objName, std::move(made));
    // Without the dialog the point is kept as it is and the counter is not raised.
    if (!dlg) {
        obj->MenuAddMapItems();
        obj->setEditable(true);
        return obj;
    }
    // With the dialog an accepted point raises the counter; a refused one is removed and null is
    // returned.
    if (obj->EditEvent()) {
        ++s_.drawObjCounter;
        obj->MenuAddMapItems();
        obj->setEditable(true);
        v_.AskRepaint();
        return obj;
    }
    RemoveObject(obj);
    v_.AskRepaint();
    return nullptr;
}

// --- Layer texts, GPX, captions --------------------------------------------------------

QString TMapViewMouse::LayerObjectsToString(const QString& layer) const
{
    return ::LayerObjectsToString(v_.layers(), layer);
}

QStringList TMapViewMouse::NLayerObjectsToString(const QString& layer, int count) const
{
    return ::NLayerObjectsToString(v_.layers(), layer, count);
}

bool TMapViewMouse::StringToLayerObjects(const QString& layer, const QString& objects, bool edit_visible)
{
    // Each object read from the text goes in through the view's AddObject; the view is repainted
    // whatever the result.
    const bool added = ::StringToLayerObjects(
        v_.layers(), &v_, layer, objects, edit_visible,
        [this](const QString& l, const QString& n, std::unique_ptr<TMapObject> obj) {
            v_.AddObject(l, n, std::move(obj));
        });
    v_.AskRepaint();
    return added;
}

bool TMapViewMouse::ImportGPX(const QString& fn, const QString& layer)
{
    QString refusal;
    const std::optional<QByteArray> data = ReadGpxFile(fn, &refusal);
    // Nothing is imported when the file cannot be read; the counter is passed to the import, and
    // the second callback moves the view's centre.
    const bool added = data && ImportGpxTracks(
        *data, layer, &v_, s_.drawObjCounter,
        [this](const QString& l, const QString& n, std::unique_ptr<TMapObject> obj) {
            v_.AddObject(l, n, std::move(obj));
        },
        [this](const TMapPoint& p) { v_.LatLonToCenter(p.latuide, p.longtuide); }, &refusal);
    // One error dialog shows the refusal from reading or from importing, when either gave one.
    if (!refusal.isEmpty())
        GuardedMessageDlg(refusal, mtError, {mbOK});
    v_.AskRepaint();
    return added;
}

void TMapViewMouse::ReorderObjects(const QString& layer)
{
    ::ReorderObjects(v_.layers(), layer);
    // The layers' visible objects are reset after reordering, then the view is repainted.
    v_.layers().resetVisibleObjects();
    v_.AskRepaint();
}

// --- the view's members that hand the mouse their events ----------------------

TMapViewMouse* NewMapViewMouse(TMapView& view)
{
    // The view creates and destroys its mouse handler through these two functions; each object New
    // returns is destroyed by one Delete.
    return new TMapViewMouse(view);
}

void DeleteMapViewMouse(TMapViewMouse* mouse)
{
    delete mouse;
}

void TMapView::mousePressEvent(QMouseEvent* event)
{
    // Each of the view's mouse events and the calls below go to `mouse_`, which must exist by
    // then.
    mouse_->MouseDown(event);
}

void TMapView::mouseMoveEvent(QMouseEvent* event)
{
    mouse_->MouseMove(event);
}

void TMapView::mouseReleaseEvent(QMouseEvent* event)
{
    mouse_->MouseUp(event);
}

void TMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mouse_->DblClick(event);
}

void TMapView::DistanceModeClick(bool fromButton)
{
    mouse_->DistanceModeClick(fromButton);
}

void TMapView::DrawModeClick(bool fromButton)
{
    mouse_->DrawModeClick(fromButton);
}

void TMapView::StartDistanceObject()
{
    mouse_->StartDistanceObject();
}

void TMapView::AddDistancePoint(int x, int y)
{
    mouse_->AddDistancePoint(x, y);
}

void TMapView::UpdateDistanceTotals()
{
    mouse_->UpdateDistanceTotals();
}

QString TMapView::FormatDistanceArea(bool isArea, double value) const
{
    return mouse_->FormatDistanceArea(isArea, value);
}

TDistanceMode TMapView::DistanceMode() const
{
    return mouse_->DistanceMode();
}

void TMapView::SetDistanceMode(TDistanceMode mode)
{
    mouse_->SetDistanceMode(mode);
}

QString TMapView::LayerObjectsToString(const QString& layer) const
{
    return mouse_->LayerObjectsToString(layer);
}

QStringList TMapView::NLayerObjectsToString(const QString& layer, int count) const
{
    return mouse_->NLayerObjectsToString(layer, count);
}

bool TMapView::StringToLayerObjects(const QString& layer, const QString& objects, bool edit_visible)
{
    return mouse_->StringToLayerObjects(layer, objects, edit_visible);
}

bool TMapView::ImportGPX(const QString& fn, const QString& layer)
{
    return mouse_->ImportGPX(fn, layer);
}

void TMapView::ReorderObjects(const QString& layer)
{
    mouse_->ReorderObjects(layer);
}

TUserPointMapObject* TMapView::DrawingAddCircleObject(const TMapPoint& currLL, const QString& txt,
                                                      const QString& objName, bool dlg)
{
    return mouse_->DrawingAddCircleObject(currLL, txt, objName, dlg);
}
