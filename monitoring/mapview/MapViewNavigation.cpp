// The map view's navigation: the scale (set at once, about a point, or in
// steps), a change of the current map and the zoom to the source's next,
// most or least detailed map at a point, re-centring at once or by the
// smooth move, and what follows a change of map (the legend, OnChange).

#include "monitoring/mapview/uMapView.h"

#include "monitoring/mapview/LegendWnd.h"
#include "monitoring/mapview/MapViewToolbar.h"
#include "monitoring/map/MapPixels.h"
#include "platform/Numbers.h"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

// --- scale and map changes ----------------------------------------------------

void TMapView::SetScaleWithoutPosChange(double sca)
{
    // A non-finite scale leaves both the scale and the slider as they are.
    if (!std::isfinite(sca))
        return;
    // The value in tenths picks a limit outright: 4.06 gives 41 and the maximum scale, 0.44 gives
    // 4 and the minimum; anything between is clamped to the limits.
    const std::int64_t r = Round(sca * 10);
    if (r > 40)
        Scale = kMaxScale;
    else if (r < 5)
        Scale = kMinScale;
    else
        Scale = std::clamp(sca, kMinScale, kMaxScale);
    if (TrackBar != nullptr) {
        // Blocked so that moving the slider does not emit valueChanged, whose handler would call
        // SetScale and land back here.
        const QSignalBlocker quiet(TrackBar);
        TrackBar->setValue(SliderPositionOfScale(Scale));
    }
}

void TMapView::SetScale(int X, int Y, double sca)
{
    // The map point under (X, Y) is taken at the old scale before it changes; setXY then puts that
    // same point back under (X, Y), so the zoom turns about that pixel.
    const TMapPoint p = PictureToLatLon(mapX + RoundToInt(X / Scale), mapY + RoundToInt(Y / Scale));
    SetScaleWithoutPosChange(sca);
    setXY(X, Y, p.latuide, p.longtuide);
    must_search = false;
    zoomTimer.start();
    zoomIOcounter = 0;
    updateCenterAndVisibleRect();
    AskRepaint();
}

void TMapView::SetAnimationScale(int x, int y, double newScale, int steps)
{
    // A call during an animation returns at once; TEnd clears the flag on every way out,
    // exceptions included.
    if (inAnimatedZoom || !std::isfinite(newScale))
        return;
    inAnimatedZoom = true;
    struct TEnd {
        bool& flag;
        ~TEnd() { flag = false; }
    } end{inAnimatedZoom};
    newScale = std::clamp(newScale, kMinScale, kMaxScale);
    steps = std::max(1, steps);
    // Example: from 1 to 2 in 4 steps the step is 0.25, the loop sets 1.25, 1.5 and 1.75, and the
    // last call sets 2; with one step the scale jumps at once.
    const double step = (newScale - Scale) / steps;
    for (int i = 1; i < steps; ++i)
        SetScale(x, y, Scale + step);
    // The last step lands exactly on the target, whatever the sums gave.
    SetScale(x, y, newScale);
}

void TMapView::SetMap(std::shared_ptr<TAMap> cm)
{
    // A null map, the same map, or another object for the same file leaves the current map as it
    // is, and NotifyMapChange does not run.
    if (!cm || cm == currentMap || (currentMap && cm->filen == currentMap->filen))
        return;
    currentMap = std::move(cm);
    // A source may hand out rectangles it never recalculated (web tiles);
    // until the release rebuilds around it, its frame must already convert.
    if (currentMap->rect.width > 0 && currentMap->rect.height > 0)
        currentMap->rect.recalc();
    currentMapRect = TMapRect::CreateCopy(currentMap->rect);
    if (ms != nullptr)
        ms->SynchroniseCurrentMap(currentMap->filen);
    // Stays set until DoMapChange rebuilds the picture.
    need_change_down_map = true;
    NotifyMapChange();
}

void TMapView::DoMapChange(int X, int Y)
{
    // The old picture and offscreen buffer are dropped and the scale goes back to 1 before the map
    // is rebuilt around mousePos, which then lands on (X, Y).
    mapimage = QImage();
    ReleaseOffscreen();
    SetScaleWithoutPosChange(1);
    must_search = true;
    createCurrentMap_WOCACHE(mousePos.latuide, mousePos.longtuide);
    setXY(X, Y, mousePos.latuide, mousePos.longtuide);
    need_change_down_map = false;
    AskRepaint();
}

void TMapView::ZoomTo(const TMapPoint& mp, std::shared_ptr<TAMap> map)
{
    mousePos = mp;
    // With a current map the point keeps the view pixel it has in the old map; without one it goes
    // to the view's centre.
    QPoint at(width() / 2, height() / 2);
    if (currentMap) {
        const QPoint p = LatLonToPicture(mp);
        at = QPoint(ScaledFromOrigin(p.x(), mapX, Scale), ScaledFromOrigin(p.y(), mapY, Scale));
    }
    SetMap(std::move(map));
    // Set again because SetMap returns early for a null or unchanged map.
    need_change_down_map = true;
    DoMapChange(at.x(), at.y());
}

void TMapView::zoomInMap(const TMapPoint& mp)
{
    // Without a map source a null map is passed, and ZoomTo still rebuilds the current map at
    // scale 1.
    ZoomTo(mp, ms ? ms->getZoomInMap(mp.latuide, mp.longtuide) : nullptr);
}

void TMapView::zoomOutMap(const TMapPoint& mp)
{
    ZoomTo(mp, ms ? ms->getZoomOutMap(mp.latuide, mp.longtuide) : nullptr);
}

void TMapView::zoomMaxMap(const TMapPoint& mp)
{
    ZoomTo(mp, ms ? ms->getBestMap(mp.latuide, mp.longtuide) : nullptr);
}

void TMapView::zoomMinMap(const TMapPoint& mp)
{
    ZoomTo(mp, ms ? ms->getSmallMap(mp.latuide, mp.longtuide) : nullptr);
}

void TMapView::zoomMaxFitMap(const TMapPoint& mp)
{
    ZoomTo(mp, ms ? ms->getMaxFitMap(mp.latuide, mp.longtuide) : nullptr);
}

void TMapView::zoomMinFitMap(const TMapPoint& mp)
{
    ZoomTo(mp, ms ? ms->getMinFitMap(mp.latuide, mp.longtuide) : nullptr);
}

// --- re-centring and the smooth move ------------------------------------------

void TMapView::LatLonToCenter(double lat, double lon)
{
    // On an exception the previous picture stays, and a repaint is still asked for.
    try {
        mapimage = QImage();
        ReleaseOffscreen();
        must_search = true;
        // Where no current map could be made at the point, the source's most detailed map there is
        // tried through zoomMaxMap.
        if (createCurrentMap_WOCACHE(lat, lon)) {
            setXY(width() / 2, height() / 2, lat, lon);
            need_change_down_map = false;
        } else {
            setXY(width() / 2, height() / 2, lat, lon);
            zoomMaxMap({lat, lon});
        }
    } catch (...) {
        // The previous picture stays.
    }
    AskRepaint();
}

void TMapView::MoveCenterTo(double lat, double lon)
{
    // Only records the target and the remaining offset; MoveTick, run by the timer, does the
    // moving.
    moveToLatLon = {lat, lon};
    moveDeltaLat = float(lat - centerPos.latuide);
    moveDeltaLon = float(lon - centerPos.longtuide);
    moveTicks = 0;
    timer_CenterScroll.start();
}

void TMapView::MoveTick()
{
    if (moveDeltaLat == 0 && moveDeltaLon == 0) {
        timer_CenterScroll.stop();
        return;
    }
    ++moveTicks;
    const int w = width();
    const int h = height();
    // The target's view pixel decides how far this tick goes.
    const QPoint P = LL2MapXY(moveToLatLon);
    // A tenth of the latitude covered by one pixel step at the centre; a step smaller than this
    // ends the move.
    const double m =
        std::abs(PictureToLatLon(w / 2, h / 2).latuide - PictureToLatLon(w / 2 + 1, h / 2 + 1).latuide) / 10;
    // A target beyond nine tenths of the width or height is reached almost in one tick (divisor
    // 1.0001); nearer, each tick covers a third of what is left, e.g. 0.3 degrees goes 0.1, then
    // about 0.067.
    const bool far = std::abs(P.x()) > 0.9 * w || std::abs(P.y()) > 0.9 * h;
    const float divisor = far ? 1.0001f : 3.0f;
    const float stepLat = moveDeltaLat / divisor;
    const float stepLon = moveDeltaLon / divisor;
    const TMapPoint next{centerPos.latuide + stepLat, centerPos.longtuide + stepLon};
    if (P.x() > w || P.y() > h)
        LatLonToCenter(next.latuide, next.longtuide);
    ReleaseOffscreen();
    createCurrentMap_WOCACHE(next.latuide, next.longtuide);
    setXY(w / 2, h / 2, next.latuide, next.longtuide);
    EnsureOffscreen();
    moveDeltaLat -= stepLat;
    moveDeltaLon -= stepLon;
    // The move also ends after kMaxMoveTicks ticks; the final LatLonToCenter lands exactly on the
    // target whatever the float steps left.
    if (std::abs(stepLat) < m || std::abs(stepLon) < m || moveTicks >= kMaxMoveTicks) {
        moveDeltaLat = 0;
        moveDeltaLon = 0;
    }
    if (moveDeltaLat == 0 && moveDeltaLon == 0) {
        timer_CenterScroll.stop();
        LatLonToCenter(moveToLatLon.latuide, moveToLatLon.longtuide);
    }
    AskRepaint();
}

void TMapView::NotifyMapChange()
{
    // The legend button shows only for a non-empty legend; an open legend window is reloaded, or
    // closed when there is no legend.
    const QString legend = ms != nullptr ? ms->CurrentMapLegend : QString();
    ShowLegendButton(!legend.isEmpty());
    if (!legend.isEmpty()) {
        if (LegendWnd)
            LoadLegendIntoWindow(legend);
    } else if (LegendWnd) {
        LegendWnd->close();
    }
    if (events.OnChange)
        events.OnChange();
}
