/*
 * Shows a raster map source as a widget: the view owns its current TMapStructure and draws a
 * mosaic of that source's pictures around a centre point. A latitude and longitude become a pixel
 * in the current map's picture through that map's frame rectangle, then a view pixel through the
 * origin mapX/mapY and Scale. Drawing runs in stages. redrawVisiblePart lays the mosaic into
 * visiblePart, and ComposeOffscreen copies that into offscreen with the drag shift and the
 * overlays. onIdle then paints the object layers on top, and paintEvent only copies offscreen to
 * the screen. Work is requested with AskRepaint and done at idle time, with timers for dragging,
 * zooming, resizing, pointer coordinates and a repaint fallback.
 */
#include "monitoring/mapview/uMapView.h"

#include "app/state/AppState.h"
#include "monitoring/mapview/LegendWnd.h"
#include "platform/Numbers.h"
#include "platform/ProcessWide.h"

#include "monitoring/map/MapPixels.h"
#include "monitoring/map/uGoogleMapStructure.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolBar>

#include <algorithm>
#include <cmath>

// Static, so one count of waiting repaint ticks serves all views.
int TMapView::repaintWaits_ = ProcessWide(TMapView::repaintWaits_, 0);

namespace {

// The view's own colour, shown where no map covers.
const QColor kViewColor = Qt::white;
// The overlays keep this far from the view's edges.
constexpr int kCrossMargin = 15;
// The provider text: its right end this far from the right edge, its top this
// far above the bottom edge.
constexpr int kProviderRight = 8;
constexpr int kProviderBottom = 16;
// The picture frame of a view without a map.
const TMapRect kNoFrame;

// The wait cursor while a picture loads.
class TWaitCursor {
public:
    // The override cursor is popped in the destructor, so it is restored even when loading throws;
    // copying is barred so there can be no second restore.
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

TMapView::TMapView(QWidget* parent, TMainIdleHandler* ih) : QWidget(parent), idleHandlers_(ih)
{
    // paintEvent covers every pixel itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a pressed button keep the point under the pointer.
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kViewColor);
    setPalette(pal);
    obj_layers.AddLayer(kDrawLayer);

    // Sets up one timer: its interval in ms, single shot or repeating, its handler on this view,
    // and whether it starts now.
    const auto every = [this](QTimer& timer, int ms, bool single, bool running, auto handler) {
        timer.setInterval(ms);
        timer.setSingleShot(single);
        connect(&timer, &QTimer::timeout, this, handler);
        if (running)
            timer.start();
    };
    every(drawTimer, 200, false, true, [this] { DrawTick(); });
    every(timer_Drag, 10, true, false, [this] { AskRepaint(); });
    every(timer_CenterScroll, 10, false, false, [this] { MoveTick(); });
    every(zoomTimer, 100, true, false, [this] { ZoomTimerFired(); });
    // PointerMoved restarts this single-shot timer, so the pointer's latitude and longitude are
    // worked out only after it rests for 200 ms.
    every(coordTimer, 200, true, false, [this] { mousePos = ViewToLatLon(mousePnt.x(), mousePnt.y()); });
    every(repaintTimer, 200, false, true, [this] { RepaintTick(); });
    every(EnableDisTimer, 200, false, true, [this] { EnableZoomButtons(); });
    // resizeEvent restarts this timer, so the view recentres on centerPos once the size has
    // stopped changing for 100 ms.
    every(ResizeTimer, 100, true, false, [this] { LatLonToCenter(centerPos.latuide, centerPos.longtuide); });
    // Fires once, 10 ms after construction, to register the view with the idle handler.
    every(startupTimer, 10, true, true, [this] {
        if (idleHandlers_ != nullptr)
            idleHandlers_->addMap(this);
    });
    // Tells the object layers the pointer has stopped at mousePnt, then asks for a repaint.
    every(MouseMoveTimer, 500, true, true, [this] {
        obj_layers.MouseStop(mousePnt.x(), mousePnt.y());
        AskRepaint();
    });
    mouse_ = NewMapViewMouse(*this);
}

TMapView::~TMapView()
{
    // From here on, onIdle returns at once.
    destroying_ = true;
    // Nothing may reach the half-destroyed view: the timers stop first, and
    // no events are processed here.
    for (QTimer* timer : {&drawTimer, &timer_Drag, &timer_CenterScroll, &zoomTimer, &coordTimer, &repaintTimer,
                          &EnableDisTimer, &ResizeTimer, &startupTimer, &MouseMoveTimer})
        timer->stop();
    if (idleHandler() != nullptr)
        idleHandler()->removeMap(this);
    // QPointer: a legend window that is already gone gives null, and deleting null does nothing.
    delete LegendWnd.data();
    // The toolbar lives on the parent; its buttons call the view.
    delete toolBar.data();
    // The panels are children; they go before the view's fields.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    // The mouse handler made in the constructor is freed by its matching call.
    DeleteMapViewMouse(mouse_);
    mouse_ = nullptr;
    currentMarr.clear();
    currentMap.reset();
    // The source's destruction cancels and joins its loaders, so none of them
    // reports afterwards.
    if (source_)
        source_->mapView = nullptr;
    // ms, the raw pointer to the same source, is cleared before the source is destroyed.
    ms = nullptr;
    source_.reset();
}

// --- the source -----------------------------------------------------------

int TMapView::ReadMapStructure(const QString& fold, std::unique_ptr<TMapStructure> mapStruct, bool dbg)
{
    // Stays 1 unless a source is initialised here from fold. A structure passed in is taken
    // without init. When an exception is caught, the value reached so far is returned.
    int result = 1;
    try {
        // The toolbar exists before the source adds its controls, so they can go onto it.
        if (toolBar.isNull())
            CreateToolBar();
        if (source_) {
            // The view owns only its last source. What it shows of the old one
            // and the controls it added go first; the old source's
            // destruction cancels and joins its loaders.
            RemoveSourceControls();
            currentMarr.clear();
            currentLoaded.clear();
            currentMap.reset();
            mapimage = QImage();
            source_->mapView = nullptr;
            ms = nullptr;
            source_.reset();
        }
        if (mapStruct) {
            source_ = std::move(mapStruct);
        } else {
            source_ = std::make_unique<TMapStructure>();
            source_->setLogStem(Process.SettingsStem);
            result = source_->init(fold, dbg);
        }
        ms = source_.get();
        ms->mapView = this;
        mapimage = QImage();
        // The start map at centerPNT is tried first, then a small map there; with neither, the
        // view has no map.
        currentMap = ms->getStartMap(centerPNT.latuide, centerPNT.longtuide);
        if (!currentMap)
            currentMap = ms->getSmallMap(centerPNT.latuide, centerPNT.longtuide);
        if (currentMap) {
            createCurrentMap_WOCACHE(centerPNT.latuide, centerPNT.longtuide);
            currentMapRect = TMapRect::CreateCopy(currentMap->rect);
            // Puts centerPNT at the view's middle: the origin is worked out from that point's
            // picture pixel.
            setXY(width() / 2, height() / 2, centerPNT.latuide, centerPNT.longtuide);
        } else {
            has_map = false;
        }
        ReleaseOffscreen();
        // This must follow the setting of ms, because AddSourceControls calls ms->AddMapControls.
        AddSourceControls();
        NotifyMapChange();
    } catch (...) {
        // The view keeps what it had; no message is shown.
    }
    AskRepaint();
    return result;
}

void TMapView::AddSourceControls()
{
    // Controls are found by difference. Toolbar actions and widget children present after
    // ms->AddMapControls but not before are recorded, and only those are deleted when the source
    // is replaced.
    const QList<QAction*> actionsBefore = toolBar ? toolBar->actions() : QList<QAction*>();
    const QObjectList childrenBefore = children();
    ms->AddMapControls();
    if (toolBar)
        for (QAction* action : toolBar->actions())
            if (!actionsBefore.contains(action))
                sourceControls_.emplace_back(action);
    for (QObject* child : children())
        if (child->isWidgetType() && !childrenBefore.contains(child))
            sourceControls_.emplace_back(child);
}

// The entries are QPointers, so a control already deleted elsewhere is null here and deleting it
// does nothing.
void TMapView::RemoveSourceControls()
{
    // Deleting a toolbar's action takes it off the toolbar, with the button
    // the toolbar made for it.
    for (const QPointer<QObject>& control : sourceControls_)
        delete control.data();
    sourceControls_.clear();
}

int TMapView::GetZoomLevel() const
{
    // Example: no source, or a raster catalogue with zoomLevel 0, gives 6; a tile source at zoom
    // 12 gives 12.
    constexpr int kNoTileZoom = 6;
    // Only a tile source has a zoom of its own; a raster catalogue keeps 0.
    return ms != nullptr && ms->zoomLevel() > 0 ? ms->zoomLevel() : kNoTileZoom;
}

void TMapView::SetZoomLevel(int nzl)
{
    if (ms != nullptr)
        ms->setZoomLevel(nzl);
}

QImage TMapView::LoadMapImage(const QString& fn)
{
    if (ms == nullptr)
        return {};
    // The wait cursor is held only for the load. An empty QImage comes back when there is no
    // source or the load gives nothing.
    TWaitCursor wait;
    const std::optional<QImage> picture = ms->LoadImage(fn);
    return picture ? *picture : QImage();
}

QImage TMapView::GetImageByFileName(const QString& fn) const
{
    // Returns the image of the first entry in the current mosaic with that file name, or an empty
    // image if there is none.
    for (const TBMPMap& entry : currentMarr)
        if (entry.map && entry.map->filen == fn)
            return entry.image;
    return {};
}

void TMapView::Dump(QStringList* lb)
{
    if (ms != nullptr)
        ms->dump(lb);
}

// --- pixels and coordinates -------------------------------------------------

const TMapRect& TMapView::FrameRect() const
{
    // With no current map, the frame is the static default rectangle, so the reference stays
    // valid.
    return currentMap ? currentMap->rect : kNoFrame;
}

// The point's picture pixel is turned into a view pixel by ScaledFromOrigin, using the origin
// mapX/mapY and Scale.
QPoint TMapView::LL2MapXY(const TMapPoint& mp) const
{
    const QPoint p = LatLonToPicture(mp);
    return {ScaledFromOrigin(p.x(), mapX, Scale), ScaledFromOrigin(p.y(), mapY, Scale)};
}

QPoint TMapView::LatLonToPicture(const TMapPoint& mp) const
{
    return FrameRect().LL2XY(mp);
}

TMapPoint TMapView::PictureToLatLon(double px, double py) const
{
    return FrameRect().XY2LonLat(px, py);
}

TMapPoint TMapView::ViewToLatLon(double x, double y) const
{
    // The reverse direction: view pixels divided by Scale, plus the origin, give picture pixels.
    // With mapX 1000 and Scale 2, view x 100 is picture x 1050.
    return PictureToLatLon(mapX + x / Scale, mapY + y / Scale);
}

// --- placement and drawing ---------------------------------------------------

void TMapView::SetMapOrigin(int x, int y)
{
    mapX = x;
    mapY = y;
}

void TMapView::ApplyDragOffset()
{
    // diff is the drag shift in view pixels, so the origin moves the opposite way in picture
    // pixels. With diff.x 40 at Scale 2, mapX falls by 20. diff is then zeroed so the shift is not
    // applied twice.
    mapX -= RoundToInt(diff.x() / Scale);
    mapY -= RoundToInt(diff.y() / Scale);
    diff = QPoint(0, 0);
}

void TMapView::PointerMoved(QPoint p)
{
    mousePnt = p;
    coordTimer.start();
}

void TMapView::setXY(int XX, int YY, double Lat, double Lon)
{
    const QPoint p = LatLonToPicture({Lat, Lon});
    // A point far off a mis-calibrated picture lies at the end of the int
    // range: the origin is worked out in 64 bits and kept within the pixel
    // reach, so the view stands at the edge nearest the point.
    mapX = ClampPixel(std::int64_t{p.x()} - Round(XX / Scale));
    mapY = ClampPixel(std::int64_t{p.y()} - Round(YY / Scale));
    // centerPos and visibleRect are derived from the new origin, so they follow every setXY.
    updateCenterAndVisibleRect();
}

void TMapView::updateCenterAndVisibleRect()
{
    obj_layers.resetVisibleObjects();
    const int w = width();
    const int h = height();
    // centerPos is the picture point under the view's middle. visibleRect is built from all four
    // corners, each converted separately, rather than from two.
    centerPos = PictureToLatLon(mapX + (w / 2) / Scale, mapY + (h / 2) / Scale);
    const TMapPoint tl = PictureToLatLon(mapX, mapY);
    const TMapPoint tr = PictureToLatLon(mapX + w / Scale, mapY);
    const TMapPoint bl = PictureToLatLon(mapX, mapY + h / Scale);
    const TMapPoint br = PictureToLatLon(mapX + w / Scale, mapY + h / Scale);
    visibleRect = TMapRect(tl.latuide, tl.longtuide, tr.latuide, tr.longtuide, bl.latuide, bl.longtuide,
                           br.latuide, br.longtuide, w, h);
}

bool TMapView::createCurrentMap_WOCACHE(double Lat, double Lon)
{
    has_map = true;
    TMapsArray answer;
    if (ms != nullptr) {
        try {
            // With a picture already shown, the source is asked for the maps covering the view
            // from top-left to bottom-right; otherwise, for the maps at the given point.
            if (!mapimage.isNull() && currentMap) {
                const TMapPoint a = PictureToLatLon(mapX, mapY);
                const TMapPoint b = PictureToLatLon(mapX + width() / Scale, mapY + height() / Scale);
                answer = ms->getVisibleMapsInRect(a.latuide, a.longtuide, b.latuide, b.longtuide);
            } else {
                answer = ms->getAvailableMaps(Lat, Lon);
            }
        } catch (...) {
            answer.clear();
        }
    }
    // Entries without a map are nothing to show.
    answer.erase(std::remove_if(answer.begin(), answer.end(), [](const TBMPMap& e) { return !e.map; }),
                 answer.end());
    // With no usable entry, the view marks itself as having no map and keeps its previous mosaic
    // and picture.
    if (answer.empty()) {
        has_map = false;
        return false;
    }
    mapimage = QImage();
    QString list;
    QStringList loadedNow;
    bool newlyLoaded = false;
    int found = -1;
    TMapsArray fresh;
    fresh.reserve(answer.size());
    // Names are matched between bars. currentLoaded "|a.png|b.png" becomes "|a.png|b.png|", and a
    // file counts as known only if "|name|" appears, so a.png is not taken as known because of
    // ba.png.
    const QString previous = currentLoaded + QLatin1Char('|');
    for (TBMPMap& e : answer) {
        const QString fn = e.map->filen;
        list += QLatin1Char('|') + fn;
        TBMPMap entry{e.map, {}};
        const bool known = previous.contains(QLatin1Char('|') + fn + QLatin1Char('|'));
        // An unknown file is loaded at most once per pass, unless the source handed over its
        // picture, and its map rectangle takes the picture's size.
        if (!known && !loadedNow.contains(fn)) {
            entry.image = !e.image.isNull() ? e.image : LoadMapImage(fn);
            if (!entry.image.isNull()) {
                e.map->rect.width = entry.image.width();
                e.map->rect.height = entry.image.height();
            }
            loadedNow << fn;
            newlyLoaded = true;
        } else if (!e.image.isNull()) {
            entry.image = e.image;
        } else {
            // Loaded earlier in this pass, or the view's copy from the
            // previous mosaic.
            for (const TBMPMap& f : fresh)
                if (f.map->filen == fn && !f.image.isNull()) {
                    entry.image = f.image;
                    break;
                }
            if (entry.image.isNull())
                entry.image = GetImageByFileName(fn);
        }
        // The entry containing the point becomes the current map; when several contain it, the
        // last one wins.
        if (e.map->rect.inrect(Lat, Lon)) {
            currentMap = e.map;
            currentMapRect = TMapRect::CreateCopy(currentMap->rect);
            found = int(fresh.size());
        }
        fresh.push_back(std::move(entry));
    }
    // currentMarr and currentLoaded change only when the file list differs or something was
    // loaded; otherwise the earlier mosaic and its pictures stay.
    if (newlyLoaded || list != currentLoaded) {
        currentLoaded = list;
        currentMarr = fresh;
    }
    if (found >= 0) {
        mapimage = fresh[std::size_t(found)].image;
    } else {
        // If no entry contains the point, the first entry of currentMarr is shown instead.
        currentMap = currentMarr.front().map;
        mapimage = currentMarr.front().image;
    }
    ms->SynchroniseCurrentMap(currentMap->filen);
    if (!mapimage.isNull()) {
        currentMap->rect.width = mapimage.width();
        currentMap->rect.height = mapimage.height();
    }
    // The rectangle is recalculated only after it has taken its picture's size, and the view keeps
    // a copy of the result.
    currentMap->rect.recalc();
    currentMapRect = TMapRect::CreateCopy(currentMap->rect);
    return true;
}

void TMapView::redrawVisiblePart(bool need_search)
{
    in_draw_visibleParts = true;
    // At least 1×1, so a view of zero size still gets a valid image.
    const QSize viewSize = size().expandedTo(QSize(1, 1));
    if (visiblePart.size() != viewSize)
        visiblePart = QImage(viewSize, QImage::Format_ARGB32_Premultiplied);
    if (!Fdraw_raster_map) {
        // With raster drawing off, the picture is the button colour alone.
        visiblePart.fill(palette().color(QPalette::Button));
    } else {
        has_map = false;
        const int w = width();
        const int h = height();
        // True when the view reaches past an edge of the current picture, there is no picture, or
        // a search is forced. For example, mapX 900 with width 400 at Scale 1 over a picture 1200
        // wide reaches 1300, so this is true.
        const bool leaves = mapX < 0 || mapY < 0 || mapimage.isNull() || mapX + w / Scale > mapimage.width() ||
                            mapY + h / Scale > mapimage.height() || need_search;
        // The mosaic is searched again only while must_search is set, which ZoomTimerFired does
        // for one redraw; otherwise the current mosaic is drawn as it stands.
        if (leaves && must_search) {
            try {
                createCurrentMap_WOCACHE(centerPos.latuide, centerPos.longtuide);
                // With several entries, the centre is placed again in the frame of whichever map
                // is now current.
                if (currentMarr.size() > 1)
                    setXY(w / 2, h / 2, centerPos.latuide, centerPos.longtuide);
            } catch (...) {
                // The previous mosaic stays.
            }
        }
        // The view's colour shows where no entry covers.
        visiblePart.fill(kViewColor);
        if (currentMap) {
            QPainter p(&visiblePart);
            const TMapRect& cur = currentMap->rect;
            for (const TBMPMap& e : currentMarr) {
                if (!e.map || e.image.isNull())
                    continue;
                // Each entry lands where its rectangle lies in the current
                // map's frame: its corners' picture pixels, in view pixels.
                // Neighbours share their corners, so their edges round alike
                // and meet without a seam; what lies outside the view is
                // clipped.
                const TMapRect& r = e.map->rect;
                const QPoint tl = cur.LL2XY({r.tl_lat, r.tl_lon});
                const QPoint right = cur.LL2XY({r.tr_lat, r.tr_lon});
                const QPoint bottom = cur.LL2XY({r.bl_lat, r.bl_lon});
                const int left = ScaledFromOrigin(tl.x(), mapX, Scale);
                const int top = ScaledFromOrigin(tl.y(), mapY, Scale);
                const int rightEdge = ScaledFromOrigin(right.x(), mapX, Scale);
                const int bottomEdge = ScaledFromOrigin(bottom.y(), mapY, Scale);
                // min and max accept corners in either order. QRect's two-point form includes both
                // ends, hence the -1: left 10 and right edge 110 give a width of 100.
                const QRect target = QRect(QPoint(std::min(left, rightEdge), std::min(top, bottomEdge)),
                                           QPoint(std::max(left, rightEdge) - 1, std::max(top, bottomEdge) - 1));
                if (!target.intersects(visiblePart.rect()))
                    continue;
                try {
                    p.drawImage(target, e.image);
                } catch (...) {
                    // This entry is skipped.
                }
            }
        }
    }
    // The hook sees the map layer before the crosses, grid and provider text are added.
    if (events.OnDrawOffscreen)
        events.OnDrawOffscreen(visiblePart);
    in_draw_visibleParts = false;
}

void TMapView::EnsureOffscreen()
{
    const QSize viewSize = size().expandedTo(QSize(1, 1));
    // Rebuilt only when missing or when the view's size has changed.
    if (!offscreen.isNull() && offscreen.size() == viewSize)
        return;
    // in_create_offscreen keeps onIdle out while this runs. A failed redraw clears
    // in_draw_visibleParts, which onIdle also checks, so later repaints are not blocked.
    in_create_offscreen = true;
    offscreen = QImage(viewSize, QImage::Format_ARGB32_Premultiplied);
    try {
        redrawVisiblePart(false);
    } catch (...) {
        in_draw_visibleParts = false;
    }
    in_create_offscreen = false;
}

void TMapView::ComposeOffscreen()
{
    if (offscreen.isNull())
        return;
    {
        QPainter p(&offscreen);
        // During a drag, visiblePart is drawn shifted by diff, and the strip it uncovers is first
        // filled with the button colour.
        if (diff != QPoint())
            p.fillRect(offscreen.rect(), palette().color(QPalette::Button));
        p.drawImage(diff, visiblePart);
        if (options.visible_center)
            DrawCentreCross(p);
        if (options.visible_center_small)
            DrawSmallCross(p);
        if (options.visible_grid)
            DrawGrid(p);
        if (options.visible_copyright)
            DrawProviderText(p);
    }
    // OnPaintMap gets the composed picture before onIdle paints the object layers onto it.
    if (events.OnPaintMap)
        events.OnPaintMap(offscreen);
}

void TMapView::setDrawRasterMap(bool draw)
{
    Fdraw_raster_map = draw;
    redrawVisiblePart(true);
    AskRepaint();
}

int TMapView::ToolbarHeight() const
{
    // A hidden or missing toolbar counts as zero height.
    return toolBar && !toolBar->isHidden() ? toolBar->height() : 0;
}

void TMapView::DrawCentreCross(QPainter& p)
{
    const int w = width();
    const int h = height();
    p.setPen(QColor::fromRgba(kCrossColor));
    // The vertical line starts below the toolbar, and the longitude text sits just under the
    // toolbar.
    p.drawLine(w / 2, ToolbarHeight() + kCrossMargin, w / 2, h - kCrossMargin);
    p.drawLine(kCrossMargin, h / 2, w - kCrossMargin, h / 2);
    p.setPen(QColor::fromRgba(kCrossTextColor));
    const QFontMetrics fm(p.font());
    const auto text = [&](int x, int y, const QString& s) { p.drawText(x, y + fm.ascent(), s); };
    // Latitude goes near the right edge, 15 pixels above the horizontal line; longitude goes just
    // right of the vertical line.
    text(w - 80, h / 2 - 15, FloatToStrF(centerPos.latuide, 5));
    text(w / 2 + 5, ToolbarHeight() + 2, FloatToStrF(centerPos.longtuide, 5));
    p.setPen(Qt::black);
}

void TMapView::DrawSmallCross(QPainter& p)
{
    const int w = width();
    const int h = height();
    p.setPen(QColor::fromRgba(kSmallCrossColor));
    // Unlike the centre cross, this cross ignores the toolbar's height.
    p.drawLine(w / 2, kCrossMargin, w / 2, h - kCrossMargin);
    p.drawLine(kCrossMargin, h / 2, w - kCrossMargin, h / 2);
}

void TMapView::DrawGrid(QPainter& p)
{
    // The spacing in view pixels: picture pixels times the scale. Lines
    // closer than a couple of pixels would only paint the view red.
    const double spacing = FrameRect().DistanceToPixels(options.distance_grid) * Scale;
    if (!std::isfinite(spacing))
        return;
    // Rounded in 64 bits, so a huge spacing cannot overflow; for example, 50 picture pixels at
    // Scale 0.5 give 25.
    const std::int64_t s = Round(spacing);
    if (s < kMinGridSpacing)
        return;
    const int w = width();
    const int h = height();
    // Running to the longer side lets one loop draw both sets of lines; the extra lines of the
    // shorter set fall outside the view.
    const std::int64_t extent = std::max(w, h);
    p.setPen(QColor::fromRgba(kCrossColor));
    for (std::int64_t k = 0; k < extent; k += s) {
        p.drawLine(int(k), 0, int(k), h);
        p.drawLine(0, int(k), w, int(k));
    }
}

void TMapView::DrawProviderText(QPainter& p)
{
    if (ms == nullptr || ms->CurrentMapProvider.isEmpty())
        return;
    const QFontMetrics fm(p.font());
    const QString text = ms->CurrentMapProvider;
    p.setPen(Qt::black);
    p.drawText(width() - kProviderRight - fm.horizontalAdvance(text), height() - kProviderBottom + fm.ascent(), text);
}

void TMapView::AskRepaint()
{
    // Only marks the need and asks for idle time; the drawing itself happens in onIdle.
    idleMustRepaint = true;
    WantIdle();
}

bool TMapView::IsIdle() const
{
    // The view counts as busy while the source has loaders open, a tile rebuild is pending, or a
    // zoom, scroll, resize or drag timer is running.
    if (ms != nullptr && ms->openedLoaders() > 0)
        return false;
    // A tile source rebuilds the view a moment after its last download.
    if (const auto* tiles = dynamic_cast<const TGoogleMapStructure*>(ms); tiles != nullptr && tiles->rebuildPending())
        return false;
    for (const QTimer* timer : {&zoomTimer, &timer_CenterScroll, &ResizeTimer, &timer_Drag})
        if (timer->isActive())
            return false;
    // Being idle also needs an offscreen picture, at least one finished paint and no paint in
    // progress.
    return !offscreen.isNull() && paintCount_ > 0 && !currentPainting;
}

void TMapView::onIdle()
{
    // Returns when updates are off, nothing was requested, a paint or build is in progress, the
    // view has no parent, or it is being destroyed. The flags also block re-entry from the
    // fallback timer.
    if (options.dont_update || !idleMustRepaint || currentPainting || in_draw_visibleParts || in_create_offscreen ||
        parentWidget() == nullptr || destroying_)
        return;
    currentPainting = true;
    try {
        EnsureOffscreen();
        ComposeOffscreen();
        // The objects get the origin shifted by the drag too, with diff converted to picture
        // pixels, so they move with the shifted map.
        obj_layers.Paint(&offscreen, RoundToInt(mapX - diff.x() / Scale), RoundToInt(mapY - diff.y() / Scale), Scale,
                         currentMapRect, visibleRect, global_paintmethod);
        update();
    } catch (...) {
        // The next tick tries again.
    }
    currentPainting = false;
    // Cleared even after a failure; RepaintTick requests a repaint again on its next 200 ms tick.
    idleMustRepaint = false;
}

void TMapView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    if (offscreen.isNull()) {
        p.fillRect(rect(), kViewColor);
    } else {
        p.drawImage(0, 0, offscreen);
        // Between a resize and the next rebuild, offscreen can be smaller than the widget, so the
        // uncovered strips take the view colour.
        if (offscreen.width() < width())
            p.fillRect(QRect(offscreen.width(), 0, width() - offscreen.width(), height()), kViewColor);
        if (offscreen.height() < height())
            p.fillRect(QRect(0, offscreen.height(), width(), height() - offscreen.height()), kViewColor);
    }
    // IsIdle waits for at least one paint; painted is emitted after every paint.
    ++paintCount_;
    emit painted();
}

void TMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceToolBar();
    ResizeTimer.start();
}

// --- timers -----------------------------------------------------------------

void TMapView::DrawTick()
{
    TPaintMethod& pm = global_paintmethod;
    // On each 200 ms tick, main_flash flips at counts 3, 6 and 9, so once every 600 ms, and the
    // count restarts after 9; timer counts every tick.
    ++pm.ten_counter;
    if (pm.ten_counter == 3 || pm.ten_counter == 6 || pm.ten_counter == 9)
        pm.main_flash = !pm.main_flash;
    if (pm.ten_counter == 9)
        pm.ten_counter = 0;
    ++pm.timer;
}

void TMapView::RepaintTick()
{
    // A host that never gives idle time still gets a paint every 800 ms.
    if (idleMustRepaint) {
        // Counts the ticks that find a repaint still pending. Past kRepaintFallbackTicks it paints
        // directly and starts counting again. The counter is shared by all views.
        if (++repaintWaits_ > kRepaintFallbackTicks) {
            repaintWaits_ = 0;
            try {
                onIdle();
            } catch (...) {
            }
        }
    } else {
        repaintWaits_ = 0;
    }
    // A repaint is requested on every tick, so one is always pending at the next tick unless
    // onIdle has run in between.
    AskRepaint();
}

void TMapView::ZoomTimerFired()
{
    zoomTimer.stop();
    // must_search is set for this one redraw, so the mosaic is searched again after a zoom; other
    // redraws keep the mosaic they have.
    must_search = true;
    redrawVisiblePart(true);
    must_search = false;
    zoomIOcounter = 0;
    AskRepaint();
}
