#pragma once
// The map control of the monitoring windows: it shows one map source (a
// raster map catalogue or the web-tile source), lets the user drag, zoom and
// re-centre it, and draws the objects of its layers on top.
//
// Pixels: the source's pictures have their own pixel frame, the rectangle of
// the current map. The view shows the picture region that starts at picture
// pixel (mapX, mapY) at its top-left corner; view pixel (vx, vy) is picture
// pixel (mapX + vx / Scale, mapY + vy / Scale).
//
// Drawing: `onIdle` composes the off-screen picture (the visible part of the
// mosaic, the overlays, the objects) when a repaint is wanted; paintEvent
// only copies it. The mosaic is drawn into the visible part only when the
// view moves, zooms or changes map.
//
// The mouse, the drawing tools, measuring, layer text and GPX import are the
// work of TMapViewMouse (monitoring/mapview/MapViewMouse.h), which the view owns and
// forwards to; the mouse keeps its own state and works on the view through
// its public interface. The toolbar and control panel are built by CreateToolBar
// (monitoring/mapview/MapViewToolbar.cpp). The objects of the layers are added,
// removed and found in monitoring/mapview/MapViewObjects.cpp; the scale, the zoom
// and the re-centring are in monitoring/mapview/MapViewNavigation.cpp.

#include "monitoring/mapview/MapButtons.h"
#include "monitoring/mapview/MapPanels.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uMapStructure.h"
#include "monitoring/map/uMapViewInterface.h"
#include "monitoring/map/uMultiMapObjects.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QToolBar;
class QToolButton;
class TLegendWnd;
class TMapViewMouse;
class TUserPointMapObject;

// The bits of `map_mode`; measuring and drawing exclude each other.
constexpr std::uint8_t kMapModeZoom = 1;     // bit 0: a click zooms
constexpr std::uint8_t kMapModeMeasure = 2;  // bit 1: a click adds a measuring point
constexpr std::uint8_t kMapModeDraw = 4;     // bit 2: a click draws

// The layers the view itself fills.
inline const QString kDrawLayer = QStringLiteral("$$$_draw");
inline const QString kDrawObjectPrefix = QStringLiteral("$$$_drawOBJ");
inline const QString kDistanceLayer = QStringLiteral("$$$_distance");
inline const QString kDistanceObjectPrefix = QStringLiteral("$$$_distanceOBJ");

// A host's click handler: x, y in view pixels, the point under them; setting
// `processed` takes the click over.
using TClickEvent = std::function<void(int x, int y, const TMapPoint& mousePos, bool& processed)>;
using TPaintEvent = std::function<void(QImage& canvas)>;
using TObjectEvent = std::function<void(TMapObject* obj)>;

// The view's display switches, set by its host.
struct TMapViewOptions {
    bool visible_center = true;
    bool visible_center_small = false;
    bool visible_grid = false;
    bool visible_copyright = true;
    bool can_drag_map = true;
    // A zoom click animates the scale of the current map instead of changing map.
    bool zoomCurrentMapOnClick = false;
    // Grid spacing in metres.
    int distance_grid = 30;
    // While set, the view does not repaint.
    bool dont_update = false;
    // Which drawing tools the drawing panel offers (bits 0..3).
    std::uint8_t draw_buttons = 0x0F;
};

// What a host hears of the view, and the hooks that answer the objects' menus
// and property dialogs instead of a real menu or dialog (a host or a test).
struct TMapViewEvents {
    TPaintEvent OnPaintMap;
    TPaintEvent OnDrawOffscreen;
    TObjectEvent OnAddObject;
    TObjectEvent OnRemoveObject;
    TObjectEvent OnChangeObject;
    std::function<void()> OnChange;
    std::function<void()> OnZoomChange;  // never fired by the view
    TClickEvent OnLeftClick;
    TClickEvent OnRightClick;
    TClickEvent OnMMove;
    std::function<int(const TMapMenuModel& menu, QPoint at)> popupMenuHook;
    std::function<bool(TObjectDialogKind kind, TObjectProperties& values)> editPropertiesHook;
};

// The view's toolbar and control panel; the toolbar lives on the parent and
// goes with the view. None until the toolbar exists.
struct TMapViewControls {
    QPointer<QToolBar> toolBar;
    QFrame* ControlPanel = nullptr;
    QFrame* ZoomPanel = nullptr;
    QSlider* TrackBar = nullptr;
    QLabel* ZoomLBL = nullptr;
    QPushButton* zoomPlusBTN = nullptr;
    QPushButton* zoomMinusBTN = nullptr;
    QPushButton* zoomMaxBTN = nullptr;
    QPushButton* zoomMinBTN = nullptr;
    QPushButton* zoom100BTN = nullptr;
    QFrame* AlphaPanel = nullptr;
    QSlider* AlphaTrackBar = nullptr;
    QLabel* TranspLabel = nullptr;
    QPushButton* TarnspPlusBtn = nullptr;
    QPushButton* TransMinusBtn = nullptr;
    QToolButton* setupBTN = nullptr;
    QToolButton* ZoomModeBTN = nullptr;
    QToolButton* DistanceModeBTN = nullptr;
    QToolButton* DrawBTN = nullptr;
    QToolButton* removeEventsBTN = nullptr;
    QToolButton* ZoomInBTN = nullptr;
    QToolButton* ZoomOutBTN = nullptr;
    QToolButton* ZoomBestBTN = nullptr;
    QToolButton* ZoomWorstBTN = nullptr;
    QToolButton* LegendBtn = nullptr;
    // Owned by the view (children).
    TDrawPanel* DrawPanel = nullptr;
    TDistancePanel* DistancePanel = nullptr;
};

// The view's timers (see the view's unit for what each does).
struct TMapViewTimers {
    QTimer drawTimer;           // 200 ms, running: the flashing clock
    QTimer timer_Drag;          // 10 ms, one repaint while dragging
    QTimer timer_CenterScroll;  // 10 ms, one step of the smooth move
    QTimer zoomTimer;           // 100 ms after SetScale: redraw with a search
    QTimer coordTimer;          // 200 ms after a move: mousePos from mousePnt
    QTimer repaintTimer;        // 200 ms, running: asks for a repaint, paints at the latest every 800 ms
    QTimer EnableDisTimer;      // 200 ms, running: the zoom buttons
    QTimer ResizeTimer;         // 100 ms after a resize: re-centre
    QTimer startupTimer;        // 10 ms once: registers with the idle handler
    QTimer MouseMoveTimer;      // 500 ms after the last move: the layers' MouseStop
};

// The controls and timers are the view's own: it reaches them as its
// members, others through controls() and timers().
class TMapView : public QWidget,
                 public TMapViewInterface,
                 private TMapViewControls,
                 private TMapViewTimers {
    Q_OBJECT

public:
    // Where a new view starts.
    static constexpr double kStartLat = 42.6959;
    static constexpr double kStartLon = 23.3232;
    // The scale stays within these, exactly.
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 4.0;
    // A smooth move re-centres exactly on its target after this many ticks
    // at the latest.
    static constexpr int kMaxMoveTicks = 200;
    // No grid is drawn when its lines would lie closer than this (view pixels).
    static constexpr int kMinGridSpacing = 2;
    // The repaint timer calls onIdle itself after this many ticks without a
    // paint.
    static constexpr int kRepaintFallbackTicks = 3;
    // The overlays' colours (0xAARRGGBB): the crosses and the grid are red,
    // the centre coordinates dark red.
    static constexpr std::uint32_t kCrossColor = 0x32FF0000u;
    static constexpr std::uint32_t kSmallCrossColor = 0x64FF0000u;
    static constexpr std::uint32_t kCrossTextColor = 0xFF800000u;

    // A view registered with `ih` (when given) 10 ms after creation. It shows
    // nothing until ReadMapStructure gives it a source; give it a parent
    // first, since the toolbar lives on the parent.
    explicit TMapView(QWidget* parent = nullptr, TMainIdleHandler* ih = nullptr);
    // Stops the timers first and pumps no events; frees the objects, the
    // toolbar and the source (whose destruction cancels and joins its
    // loaders).
    ~TMapView() override;

    // --- the source -------------------------------------------------------

    // Attaches a map source and shows the start map. With `mapStruct` the
    // view takes it; without, it creates a catalogue over `fold` and answers
    // the catalogue's `init` result, else 1. A previous source is freed
    // (cancelling and joining its loaders) with the controls it added to the
    // view; the new source adds its own. Failures are swallowed.
    int ReadMapStructure(const QString& fold, std::unique_ptr<TMapStructure> mapStruct, bool dbg);
    TMapStructure* source() const { return ms; }
    // The point the next ReadMapStructure starts at.
    void StartPoint(const TMapPoint& mp) { centerPNT = mp; }
    // The tile source's current zoom, 6 for any other source; setting it
    // reaches a tile source only.
    int GetZoomLevel() const;
    void SetZoomLevel(int nzl);
    void setMustSearch(bool must) { must_search = must; }
    // The source's LoadImage with the wait cursor shown meanwhile; a null
    // picture when there is none.
    QImage LoadMapImage(const QString& fn);
    // A copy of the picture of the first mosaic entry of that file; null when
    // no entry has it.
    QImage GetImageByFileName(const QString& fn) const;
    // The source's description, to its debug sink and `lb`.
    void Dump(QStringList* lb);

    // --- pixels and coordinates -------------------------------------------

    // The rectangle of the current map (an empty one without a map).
    const TMapRect& FrameRect() const;
    // The view pixel of a point, ((P.x - mapX) x Scale, (P.y - mapY) x Scale)
    // rounded, P its picture pixel.
    QPoint LL2MapXY(const TMapPoint& mp) const;
    // The picture pixel of a point in the current map's frame.
    QPoint LatLonToPicture(const TMapPoint& mp) const;
    // The point of a picture pixel (unrounded).
    TMapPoint PictureToLatLon(double px, double py) const;
    // The point under view pixel (x, y): picture pixel (mapX + x / Scale,
    // mapY + y / Scale), unrounded.
    TMapPoint ViewToLatLon(double x, double y) const;

    // --- placement and drawing ---------------------------------------------

    // Puts (Lat, Lon) under view pixel (XX, YY).
    void setXY(int XX, int YY, double Lat, double Lon);
    // The centre point and the four corners of the visible region; resets the
    // layers' visible-object list.
    void updateCenterAndVisibleRect();
    // Builds the mosaic around (Lat, Lon); false when the source has no map
    // there (nothing changes then).
    bool createCurrentMap_WOCACHE(double Lat, double Lon);
    // Draws the mosaic into the visible part, rebuilding it around the centre
    // first when the view leaves the current picture (or when `need_search`)
    // and `must_search` allows.
    void redrawVisiblePart(bool need_search);
    // Creates the off-screen picture and the visible part when there is none.
    void EnsureOffscreen();
    // The visible part, the overlays and OnPaintMap, into the off-screen picture.
    void ComposeOffscreen();
    // Forgets the composed picture: the next paint redraws the visible part.
    void ReleaseOffscreen() { offscreen = QImage(); }
    // Forgets the current map's picture: the next mosaic build asks the
    // source for the maps around a point.
    void ReleaseMapImage() { mapimage = QImage(); }
    // Asks for a repaint at the next idle time.
    void AskRepaint();
    // Whether the view is settled: no loader of the source running and no
    // rebuild after downloads due, no zoom, move, resize or drag timer
    // pending, a composed picture, and at least one paint done.
    bool IsIdle() const;
    int paintCount() const { return paintCount_; }

    // --- navigation --------------------------------------------------------

    // Re-centre at once; without a map there, the most detailed map at the
    // point is looked for.
    void LatLonToCenter(double lat, double lon);
    void MapPointToCenter(const TMapPoint& mp) { LatLonToCenter(mp.latuide, mp.longtuide); }
    // Moves smoothly, a third of the way per 10 ms tick, and ends exactly on
    // the point (after kMaxMoveTicks at the latest).
    void MoveCenterTo(double lat, double lon);
    // Makes cm the current map; the next release shows it (DoMapChange).
    void SetMap(std::shared_ptr<TAMap> cm);
    // The scale, clamped to [0.5, 4]; the slider follows without firing.
    void SetScaleWithoutPosChange(double sca);
    // The scale with the point under (X, Y) kept there.
    void SetScale(int X, int Y, double sca);
    // Reaches newScale (clamped) in `steps` equal steps at once (steps below
    // 1 count as 1); ignored while one runs.
    void SetAnimationScale(int x, int y, double newScale, int steps);
    // Shows the current map at scale 1 with `mousePos` under (X, Y).
    void DoMapChange(int X, int Y);
    void zoomInMap(const TMapPoint& mp) override;
    void zoomOutMap(const TMapPoint& mp) override;
    void zoomMaxMap(const TMapPoint& mp) override;
    void zoomMinMap(const TMapPoint& mp) override;
    void zoomMaxFitMap(const TMapPoint& mp) override;
    void zoomMinFitMap(const TMapPoint& mp) override;
    // Composes and paints when a repaint is wanted and nothing blocks it.
    void onIdle() override;
    // The legend button and window follow the current map's legend; then
    // OnChange.
    virtual void NotifyMapChange();

    // --- objects ----------------------------------------------------------

    // Appends the object under `name` to the layer (created when missing);
    // the view owns it from then on. Answers the object.
    TMapObject* AddObject(const QString& layer, const QString& name, std::unique_ptr<TMapObject> obj);
    // In every layer; protected objects stay.
    void DeleteObjectByObject(TMapObject* obj) override;
    // In the named layer, or every layer for an empty name; protected stay.
    void DeleteObjectByName(const QString& layer, const QString& name) override;
    // The removable objects of the layer (all with must_delete); an empty
    // name: the removable objects of every layer.
    void DeleteObjects(const QString& layer, bool must_delete) override;
    void OnObjectChange(TMapObject* obj) override;
    // canDelete := the object's can_be_removed.
    virtual void OnDeleteObject(const QString& layer, const QString& name, TMapObject* ob, bool& canDelete);
    // Object `ob` of layer `la`, when it may go or must.
    void DeleteObjectByIndex(int la, int ob, bool have_to_reset, bool must_remove);
    // Every object of every layer, protected ones too.
    void ClearAllObjects();
    // In the named layer, or the first layer having it for an empty name.
    TMapObject* GetObjectByName(const QString& layer, const QString& name) const;
    // The first object of the named layer, or of all layers in order.
    TMapObject* GetFirstObject(const QString& layer) const;
    TMapObjectsLayer* GetLayer(const QString& layer) const;
    void SetLayerCaption(const QString& layer, const QString& newcapt);
    // The next paint places every object again.
    void UpdateObject(const QString& layer, const QString& name, TMapObject* obj);

    // Menus and property dialogs of the objects. A host (or a test) may
    // answer them through the hooks of `events` instead of a real menu or
    // dialog.
    int PopupObjectMenu(const TMapMenuModel& menu, QPoint at) override;
    bool EditObjectProperties(TObjectDialogKind kind, TObjectProperties& values) override;

    // --- drawing tools, measuring, layer text (TMapViewMouse) ----------------

    // The measuring button's switch; `fromButton` when the click came from it.
    void DistanceModeClick(bool fromButton);
    // The drawing button's switch.
    void DrawModeClick(bool fromButton);
    void StartDistanceObject();
    void AddDistancePoint(int x, int y);
    void UpdateDistanceTotals();
    QString FormatDistanceArea(bool isArea, double value) const;
    TDistanceMode DistanceMode() const;
    void SetDistanceMode(TDistanceMode mode);
    QString LayerObjectsToString(const QString& layer) const;
    QStringList NLayerObjectsToString(const QString& layer, int count) const;
    bool StringToLayerObjects(const QString& layer, const QString& objects, bool edit_visible);
    bool ImportGPX(const QString& fn, const QString& layer);
    void ReorderObjects(const QString& layer);
    TUserPointMapObject* DrawingAddCircleObject(const TMapPoint& currLL, const QString& txt, const QString& objName,
                                                bool dlg);
    TMapViewMouse* mouse() const { return mouse_; }

    // --- toolbar and control panel (MapViewToolbar.cpp) ----------------------

    // Builds the toolbar above the view (in the parent's vertical layout, else
    // over the view's top edge; never a window of its own), the control panel
    // and the drawing and measuring panels.
    void CreateToolBar();
    // A toolbar button: caption and hint `Capt`, left `lft` (-1: the next
    // place). Not yet on the toolbar.
    QToolButton* CreateToolButton(const QString& Capt, TToolButtonStyle sty, std::function<void()> ev, bool dn,
                                  int lft);
    // A source's button on the toolbar, 32 wide, with the picture of a
    // resource number (none for -1 or an unknown one) or a picture of its own.
    QToolButton* AddMapToolButton(const QString& text, int resource, bool down, std::function<void()> handler,
                                  TToolButtonStyle style);
    QToolButton* AddMapToolButton(const QString& text, const QImage& picture, bool down,
                                  std::function<void()> handler, TToolButtonStyle style);
    // The left edge CreateToolButton gave a button.
    static int ToolButtonLeft(const QToolButton* button);
    // Every 200 ms: zoom buttons enabled by what the source offers at the centre.
    void EnableZoomButtons();
    // Opens the legend window over the view's top-right corner.
    void ShowLegend();
    // The control panel's actions.
    void ScaleSliderChanged(int position);
    void ZoomOneToOne();
    void ZoomMaxClick();
    void ZoomMinClick();
    void ZoomPlusClick();
    void ZoomMinusClick();
    void AlphaPlusClick();
    void AlphaMinusClick();
    void AlphaSliderChanged(int position);

    quint8 Alpha() const { return FAlpha; }
    void SetAlpha(quint8 a);
    TMapButtons Buttons() const { return FButtons; }
    void SetButtons(TMapButtons b);
    bool AutoHideToolbar() const { return FAutoHideToolbar; }
    void SetAutoHideToolbar(bool hide);
    bool draw_raster_map() const { return Fdraw_raster_map; }
    void setDrawRasterMap(bool draw);
    TLegendWnd* legendWindow() const;

    // --- state as the mouse, hosts and tests read it --------------------------

    const TMapViewControls& controls() const { return *this; }
    // The timers, for a test that delivers a tick at once.
    TMapViewTimers& timers() { return *this; }
    TMapLayersList& layers() { return obj_layers; }
    const TMapLayersList& layers() const { return obj_layers; }
    // The map whose pixel frame the view uses (shared with the source).
    const std::shared_ptr<TAMap>& CurrentMap() const { return currentMap; }
    // The picture pixel at the view's top-left corner.
    int MapX() const { return mapX; }
    int MapY() const { return mapY; }
    // Puts picture pixel (x, y) at the view's top-left corner; nothing is
    // redrawn.
    void SetMapOrigin(int x, int y);
    double CurrentScale() const { return Scale; }
    bool InAnimatedZoom() const { return inAnimatedZoom; }
    // The point under the mouse, and at the view's centre.
    const TMapPoint& MousePos() const { return mousePos; }
    void SetMousePos(const TMapPoint& p) { mousePos = p; }
    const TMapPoint& CenterPos() const { return centerPos; }
    // The last mosaic build found maps.
    bool HasMap() const { return has_map; }
    // The composed picture, and the mosaic's pictures of the visible region.
    const QImage& Offscreen() const { return offscreen; }
    const QImage& VisiblePart() const { return visiblePart; }
    // The mosaic: the source's maps with the view's copies of their pictures.
    const TMapsArray& Mosaic() const { return currentMarr; }
    // The bits of kMapMode*: what a click does.
    std::uint8_t MapMode() const { return map_mode; }
    void SetMapMode(std::uint8_t mode) { map_mode = mode; }
    // The current map was replaced: the next release rebuilds around it.
    bool MapChangePending() const { return need_change_down_map; }

    // --- what the mouse does to the view ---------------------------------------

    // The map follows a drag by this offset (view pixels) until it ends.
    void SetDragOffset(QPoint d) { diff = d; }
    // The drag's offset becomes the map's: the origin moves by it, scaled.
    void ApplyDragOffset();
    // The paint passes know whether the map is being dragged.
    void SetDragging(bool dragging) { global_paintmethod.main_drag = dragging; }
    // One repaint 10 ms after the last move of a drag.
    void AskDragRepaint() { timer_Drag.start(); }
    // The pointer is at `p` (view pixels); the point under it follows 200 ms
    // after the last move.
    void PointerMoved(QPoint p);
    // The last pointer position, view pixels.
    QPoint MousePoint() const { return mousePnt; }
    void SetMousePoint(QPoint p) { mousePnt = p; }
    // The layers hear that the mouse stopped 500 ms after the last move.
    void RestartMouseStop() { MouseMoveTimer.start(); }

    TMapViewOptions options;
    TMapViewEvents events;

signals:
    // After every composition that reached the screen.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The map whose pixel frame the view uses (shared with the source).
    std::shared_ptr<TAMap> currentMap;
    // The picture at the view's top-left corner.
    int mapX = 0;
    int mapY = 0;
    double Scale = 1.0;
    // The point under the mouse, and at the view's centre.
    TMapPoint mousePos;
    TMapPoint centerPos;
    // The last mosaic build found maps.
    bool has_map = false;
    bool idleMustRepaint = false;
    // The composed picture, and the mosaic's pictures of the visible region.
    QImage offscreen;
    QImage visiblePart;
    // The geographic corners of the view.
    TMapRect visibleRect;
    // The current map's picture; null: released.
    QImage mapimage;
    // The mosaic: the source's maps with the view's copies of their pictures.
    TMapsArray currentMarr;
    // "|" + file name of every mosaic entry, in order.
    QString currentLoaded;
    // The start point.
    TMapPoint centerPNT{kStartLat, kStartLon};
    // The drag offset, view pixels.
    QPoint diff;
    int zoomIOcounter = 0;
    bool inAnimatedZoom = false;
    // Handed to every object paint pass; the flashing clock ticks in it.
    TPaintMethod global_paintmethod;
    // The smooth move's target and what is left of it (latitude, longitude).
    TMapPoint moveToLatLon;
    float moveDeltaLat = 0;
    float moveDeltaLon = 0;
    int moveTicks = 0;
    std::uint8_t map_mode = kMapModeZoom;
    TMapLayersList obj_layers;
    // The last mouse position, view pixels.
    QPoint mousePnt;
    // The current map was replaced: the next release rebuilds around it.
    bool need_change_down_map = false;
    // Re-entrance guards.
    bool currentPainting = false;
    bool in_create_offscreen = false;
    bool in_draw_visibleParts = false;
    // A mosaic rebuild is allowed when the region leaves the current picture.
    bool must_search = true;

    void RepaintTick();
    void DrawTick();
    void ZoomTimerFired();
    void MoveTick();
    void DrawCentreCross(QPainter& p);
    void DrawSmallCross(QPainter& p);
    void DrawGrid(QPainter& p);
    void DrawProviderText(QPainter& p);
    void ZoomTo(const TMapPoint& mp, std::shared_ptr<TAMap> map);
    int ToolbarHeight() const;
    void PlaceToolBar();
    void ApplyButtons();
    // The toolbar's button shown or hidden (through its toolbar action).
    void ShowToolButton(QToolButton* button, bool shown);
    void ShowLegendButton(bool shown) { ShowToolButton(LegendBtn, shown); }
    void LoadLegendIntoWindow(const QString& legend);
    bool ShowPropertiesDialog(TObjectDialogKind kind, TObjectProperties& values);
    // A deleted object is no longer the one dragged, measured or drawn.
    void ForgetObject(const TMapObject* o);
    // The source's AddMapControls; what it put on the view and its toolbar
    // is the source's, and goes with it (RemoveSourceControls).
    void AddSourceControls();
    void RemoveSourceControls();

    std::unique_ptr<TMapStructure> source_;
    std::vector<QPointer<QObject>> sourceControls_;
    TMapViewMouse* mouse_ = nullptr;
    TMainIdleHandler* idleHandlers_ = nullptr;
    QPointer<TLegendWnd> LegendWnd;
    quint8 FAlpha = 255;
    TMapButtons FButtons = kDefaultMapButtons;
    bool FAutoHideToolbar = false;
    bool Fdraw_raster_map = true;
    int paintCount_ = 0;
    bool destroying_ = false;
    // Views whose repaint has waited this many ticks (shared by all views).
    static int repaintWaits_;
};

// The view's mouse handling, made and freed where it is written
// (monitoring/mapview/MapViewMouse.cpp), beside the view's members that hand
// it their events.
TMapViewMouse* NewMapViewMouse(TMapView& view);
void DeleteMapViewMouse(TMapViewMouse* mouse);
