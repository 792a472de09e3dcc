/*
 * Drives a real TMapView over a two-map fake source with synthetic mouse events. The cases check
 * how TMapViewMouse turns these events into zooms, drags, object clicks, drawn shapes,
 * measurements, hints and toolbar hiding. TwoLevelSource supplies a coarse map and a detailed one,
 * so a left click can zoom in and a right click can rebuild. ViewFixture builds and shows the view
 * centred on the coarse map, and DrawingFixture switches drawing on and answers each properties
 * dialog from a queue instead of showing it. Objects added to a layer are painted before they are
 * clicked, so the layers know which objects are visible.
 */
#include "monitoring/mapview/MapViewMouse.h"
#include "monitoring/map/GpxImport.h"
#include "monitoring/map/GpxTracks.h"
#include "monitoring/map/uAMap.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uUserMapObjects.h"
#include "monitoring/mapview/MapPanels.h"
#include "monitoring/mapview/uMapView.h"
#include "tests/monitoring/MenuDriver.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/FireTimer.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <optional>

namespace {

// Two maps of solid colour: a coarse one over latitudes 43..42 and
// longitudes 23..24, and a detailed one over 42.6..42.4 and 23.4..23.6, each
// 1000 x 800 pixels. Zooming in at a point inside the detailed one gives it;
// zooming out gives the coarse one.
class TwoLevelSource : public TMapStructure {
public:
    // Both maps cover the view's centre, 42.5, 23.5. The coarse map spans one degree each way and
    // the detailed one a fifth of a degree, so a coarse pixel is 0.001 degree of longitude and a
    // detailed pixel 0.0002.
    TwoLevelSource()
        : coarse_(std::make_shared<TAMap>(QStringLiteral("coarse.png"), TMapRect(43, 23, 43, 24, 42, 23, 42, 24, 1000, 800))),
          detailed_(std::make_shared<TAMap>(QStringLiteral("detailed.png"),
                                            TMapRect(42.6, 23.4, 42.6, 23.6, 42.4, 23.4, 42.4, 23.6, 1000, 800)))
    {
        // The view starts on the coarse map; current_ later follows the file name passed to
        // SynchroniseCurrentMap.
        current_ = coarse_;
    }

    std::shared_ptr<TAMap> getStartMap(double, double) override { return coarse_; }
    std::shared_ptr<TAMap> getSmallMap(double, double) override { return coarse_; }
    std::shared_ptr<TAMap> getBestMap(double lat, double lon) override { return getZoomInMap(lat, lon); }
    std::shared_ptr<TAMap> getZoomInMap(double lat, double lon) override
    {
        // Null outside the detailed map, so a click there finds no deeper map to zoom to.
        return detailed_->rect.inrect(lat, lon) ? detailed_ : nullptr;
    }
    std::shared_ptr<TAMap> getZoomOutMap(double, double) override { return coarse_; }
    TMapsArray getAvailableMaps(double lat, double lon) override
    {
        // The current map if it covers the point, otherwise the coarse one.
        const std::shared_ptr<TAMap> map = current_->rect.inrect(lat, lon) ? current_ : coarse_;
        return {TBMPMap{map, Picture(*map)}};
    }
    TMapsArray getVisibleMapsInRect(double, double, double, double) override
    {
        return {TBMPMap{current_, Picture(*current_)}};
    }
    void SynchroniseCurrentMap(const QString& fi) override
    {
        // Any file name other than the detailed map's selects the coarse map.
        current_ = fi == detailed_->filen ? detailed_ : coarse_;
    }
    std::optional<QImage> LoadImage(const QString& fn) override
    {
        return Picture(fn == detailed_->filen ? *detailed_ : *coarse_);
    }

private:
    static QImage Picture(const TAMap& map)
    {
        QImage image(map.rect.width, map.rect.height, QImage::Format_RGB32);
        // Coarse pictures are green and the detailed one blue, told apart by the first letter of
        // the file name.
        image.fill(map.filen.startsWith(u'c') ? Qt::green : Qt::blue);
        return image;
    }

    std::shared_ptr<TAMap> coarse_;
    std::shared_ptr<TAMap> detailed_;
    std::shared_ptr<TAMap> current_;
};

// An object that takes every left click and counts the double clicks it sees.
class TakingObject : public TMapObject {
public:
    using TMapObject::TMapObject;
    // Returning true takes the click, so neither the host callback nor the zoom sees it.
    bool MouseLeftClick(int, int) override
    {
        ++leftClicks;
        return true;
    }
    bool MouseDoubleClick(int, int) override
    {
        // Returning false leaves the double click unhandled, but the count still records that it
        // arrived.
        ++doubleClicks;
        return false;
    }
    // Always painted, so a paint makes it one of the visible objects that clicks can reach.
    bool haveToPaint() override { return true; }
    int leftClicks = 0;
    int doubleClicks = 0;
};

// An object that removes itself from its view when it is pressed or
// clicked, as its menu's "remove" item does.
class SelfRemovingObject : public TMapObject {
public:
    using TMapObject::TMapObject;
    bool MouseDown(Qt::MouseButton, int, int) override { return RemoveSelf(); }
    bool MouseLeftClick(int, int) override { return RemoveSelf(); }
    bool MouseMove(Qt::KeyboardModifiers, int, int) override
    {
        ++moves;
        return true;
    }
    bool haveToPaint() override { return true; }
    int moves = 0;

private:
    bool RemoveSelf()
    {
        // The object deletes itself from inside its own handler, so the view has to drop every
        // reference it holds to it before the next event, as the case below checks.
        parent->DeleteObjectByObject(this);
        return true;
    }
};

// A view of 400 x 300 pixels on the coarse map, centred on 42.5, 23.5 at scale 1.
struct ViewFixture {
    // host owns the view through the layout, so the view is deleted with host.
    QWidget host;
    TMapView* view = nullptr;

    ViewFixture()
    {
        auto* layout = new QVBoxLayout(&host);
        view = new TMapView(&host);
        layout->addWidget(view);
        host.resize(400, 340);
        view->StartPoint(MapPoint(42.5, 23.5));
        view->ReadMapStructure(QString(), std::make_unique<TwoLevelSource>(), false);
        host.show();
        // Waiting for exposure gives the view its laid-out size before it is centred on the start
        // point.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        view->LatLonToCenter(42.5, 23.5);
    }
    TMapViewMouse& mouse() { return *view->mouse(); }
    // Empty when the view has no current map.
    QString mapFile() const { return view->CurrentMap() ? view->CurrentMap()->filen : QString(); }
    // Paints once, so the layers know which objects are visible.
    void Paint()
    {
        view->AskRepaint();
        view->onIdle();
    }
};

// The pointer moves over the widget with no button held. QTest moves the
// cursor for that, which sends nothing when it is already there.
void Hover(QWidget* widget, QPoint at)
{
    // Both the button and the held buttons are NoButton, so the view sees a plain hover and not a
    // drag.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Longitude per pixel at scale 1: one degree over 1000 pixels on the coarse map and 0.2 degree
// over 1000 on the detailed one; the tolerances allow two such pixels.
constexpr double kDegreesPerPixelCoarse = 1.0 / 1000;
constexpr double kDegreesPerPixelDetailed = 0.2 / 1000;

void ExpectNear(const TMapPoint& a, const TMapPoint& b, double tolerance)
{
    EXPECT_NEAR(a.latuide, b.latuide, tolerance);
    EXPECT_NEAR(a.longtuide, b.longtuide, tolerance);
}

TEST(MapViewMouse, AClickZoomsInAtThePointUnderTheReleaseAndADragOnlyMoves)
{
    ViewFixture f;
    const QPoint at(150, 120);
    // This is the coordinate under the release point before the zoom; after the zoom, the same
    // point of the view has to show it again.
    const TMapPoint under = f.view->ViewToLatLon(at.x(), at.y());
    // The pointer rested elsewhere just before: the click must not use that
    // point, whose coordinate update is still pending.
    Hover(f.view, QPoint(300, 250));
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, at);
    // 150,120 is 50 pixels left of the centre and 30 pixels above it, about 23.45 and 42.54,
    // inside the detailed map, so the click zooms to that map at scale 1.
    EXPECT_EQ(f.mapFile(), QStringLiteral("detailed.png"));
    EXPECT_DOUBLE_EQ(f.view->CurrentScale(), 1.0);
    ExpectNear(f.view->ViewToLatLon(at.x(), at.y()), under, 2 * kDegreesPerPixelDetailed);

    // A fresh view, because the first one has already zoomed.
    ViewFixture g;
    const int mapX = g.view->MapX();
    QTest::mousePress(g.view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(g.view, at + QPoint(2, 0));
    // The two-pixel move makes this a drag: there is no zoom, and the map origin shifts by the two
    // pixels the pointer moved.
    QTest::mouseRelease(g.view, Qt::LeftButton, Qt::NoModifier, at + QPoint(2, 0));
    EXPECT_EQ(g.mapFile(), QStringLiteral("coarse.png"));
    EXPECT_EQ(g.view->MapX(), mapX - 2);
}

TEST(MapViewMouse, WithZoomOnTheCurrentMapAClickDoublesTheScaleUntilItIsFour)
{
    ViewFixture f;
    f.view->options.zoomCurrentMapOnClick = true;
    // At scale 1 the click doubles the scale to 2 and stays on the coarse map.
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    EXPECT_DOUBLE_EQ(f.view->CurrentScale(), 2.0);
    EXPECT_EQ(f.mapFile(), QStringLiteral("coarse.png"));

    f.view->SetScaleWithoutPosChange(4);
    // At scale 4 the click no longer doubles the scale but moves to the detailed map at scale 1.
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    EXPECT_EQ(f.mapFile(), QStringLiteral("detailed.png"));
    EXPECT_DOUBLE_EQ(f.view->CurrentScale(), 1.0);
}

TEST(MapViewMouse, AHostOrAnObjectThatTakesTheLeftClickStopsTheZoom)
{
    ViewFixture f;
    int hostCalls = 0;
    // Setting processed tells the view the host handled the click, so it does not zoom.
    f.view->events.OnLeftClick = [&](int, int, const TMapPoint&, bool& processed) {
        ++hostCalls;
        processed = true;
    };
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    EXPECT_EQ(hostCalls, 1);
    EXPECT_EQ(f.mapFile(), QStringLiteral("coarse.png"));

    auto taking = std::make_unique<TakingObject>(f.view, true);
    taking->SetCoord(MapPoint(42.5, 23.5));
    TakingObject* obj = taking.get();
    f.view->AddObject(QStringLiteral("objects"), QStringLiteral("taker"), std::move(taking));
    // Painted before the click, so the object counts as visible and can be hit at the view's
    // centre, 200,150.
    f.Paint();
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    EXPECT_EQ(obj->leftClicks, 1);
    // The object took the click, so the host callback is not called a second time.
    EXPECT_EQ(hostCalls, 1) << "the object is asked before the host";
    EXPECT_EQ(f.mapFile(), QStringLiteral("coarse.png"));
}

TEST(MapViewMouse, AnObjectRemovingItselfDuringAPressOrClickIsNotReachedAgain)
{
    for (bool dragAfterwards : {false, true}) {
        SCOPED_TRACE(dragAfterwards ? "dragged" : "clicked");
        ViewFixture f;
        auto made = std::make_unique<SelfRemovingObject>(f.view, true);
        made->SetCoord(MapPoint(42.5, 23.5));
        f.view->AddObject(QStringLiteral("objects"), QStringLiteral("self"), std::move(made));
        f.Paint();
        // The press reaches the object, which deletes itself; the view must already have forgotten
        // it as the drag target.
        QTest::mousePress(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
        EXPECT_EQ(f.view->GetObjectByName(QStringLiteral("objects"), QStringLiteral("self")), nullptr);
        EXPECT_EQ(f.view->mouse()->state().dragObject, nullptr);
        QCoreApplication::processEvents();  // the removed object is destroyed now
        if (dragAfterwards)
            QTest::mouseMove(f.view, QPoint(240, 170));
        // The move and the release come after the object is destroyed and must not reach it.
        QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, dragAfterwards ? QPoint(240, 170) : QPoint(200, 150));
    }
}

TEST(MapViewMouse, ARightClickTheHostTakesRebuildsAtScaleOneUnderTheRelease)
{
    ViewFixture f;
    // Scale 2 first, so that the return to scale 1 shows the rebuild.
    f.view->SetScaleWithoutPosChange(2);
    const QPoint at(120, 90);
    const TMapPoint under = f.view->ViewToLatLon(at.x(), at.y());
    f.view->events.OnRightClick = [](int, int, const TMapPoint&, bool& processed) { processed = true; };
    QTest::mouseClick(f.view, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_DOUBLE_EQ(f.view->CurrentScale(), 1.0);
    EXPECT_EQ(f.mapFile(), QStringLiteral("coarse.png"));
    // The tolerance is two coarse pixels, since the rebuilt view stays on the coarse map.
    ExpectNear(f.view->ViewToLatLon(at.x(), at.y()), under, 2 * kDegreesPerPixelCoarse);
}

std::vector<TMapPoint> Points(const TUserRegionMapObject& region)
{
    // Vertices in order, including any point that is still following the pointer.
    std::vector<TMapPoint> out;
    for (int i = 0; i < region.objectsCount(); ++i)
        out.push_back(region.point(i).coord);
    return out;
}

struct DrawingFixture : ViewFixture {
    // The current region's points as they were each time a dialog opened; nothing is recorded when
    // no region is being drawn.
    std::vector<std::vector<TMapPoint>> pointsAtDialog;
    // One answer per dialog, taken in order, and once the queue is empty every dialog is
    // cancelled: with {true}, the first dialog confirms and any later one cancels.
    std::deque<bool> answers;

    explicit DrawingFixture(TAMapDrawMode mode)
    {
        view->SetMapMode(kMapModeDraw);
        view->mouse()->SetDrawMode(mode);
        // The hook takes the place of the properties dialog, so no window opens while drawing.
        view->events.editPropertiesHook = [this](TObjectDialogKind, TObjectProperties&) {
            if (TUserRegionMapObject* r = mouse().currentRegion())
                pointsAtDialog.push_back(Points(*r));
            const bool ok = !answers.empty() && answers.front();
            if (!answers.empty())
                answers.pop_front();
            return ok;
        };
    }
    TMapPoint At(QPoint p) const { return view->ViewToLatLon(p.x(), p.y()); }
    int drawnCount() const
    {
        // The drawing layer may not exist yet, which counts as zero objects.
        const TMapObjectsLayer* layer = view->GetLayer(QStringLiteral("$$$_draw"));
        return layer ? layer->count() : 0;
    }
};

TEST(MapViewMouse, APolygonFollowsItsClicksLosesItsLastPointToARightClickAndClosesOnADoubleClick)
{
    DrawingFixture f(TAMapDrawMode::mdm_DrawPoly);
    f.answers = {true};
    const QPoint p1(100, 100), p2(200, 100), p3(200, 200), p4(150, 250);
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, p1);
    // The first click starts the region.
    TUserRegionMapObject* region = f.mouse().currentRegion();
    ASSERT_NE(region, nullptr);
    // The last point follows the pointer.
    Hover(f.view, p4);
    // Two points after one click: p1, which is fixed, and a second point that the hover moved to
    // p4.
    EXPECT_EQ(Points(*region), (std::vector{f.At(p1), f.At(p4)}));
    for (QPoint p : {p2, p3})
        QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, p);
    // Each click fixes the moving point and adds a new one at the same place, giving p1, p2, p3
    // and p3 again.
    EXPECT_EQ(Points(*region), (std::vector{f.At(p1), f.At(p2), f.At(p3), f.At(p3)}));
    // The first shape is numbered 1, and the counter reads 2 once it is confirmed.
    EXPECT_EQ(region->Caption(), f.view->map_labels.label_MapObjAdd_Regeon + QStringLiteral(" 1"));

    QTest::mouseClick(f.view, Qt::RightButton, Qt::NoModifier, p4);
    // The right click dropped the last fixed point, p3, and the moving point went to the release
    // position, p4.
    EXPECT_EQ(Points(*region), (std::vector{f.At(p1), f.At(p2), f.At(p4)}));

    // The double click comes after the click of its first press, which
    // fixed the last point and added another.
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, p3);
    QTest::mouseDClick(f.view, Qt::LeftButton, Qt::NoModifier, p3);
    QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, p3);
    // The dialog opened exactly once, for the double click.
    ASSERT_EQ(f.pointsAtDialog.size(), 1u);
    // The dialog saw p1, p2, p3, the duplicate p3 from the double click's first press, and a
    // closing copy of p1.
    EXPECT_EQ(f.pointsAtDialog[0], (std::vector{f.At(p1), f.At(p2), f.At(p3), f.At(p3), f.At(p1)}));
    EXPECT_EQ(f.mouse().currentRegion(), nullptr);
    EXPECT_FALSE(region->can_be_removed);
    // On confirmation the region's coordinate is its first point.
    EXPECT_EQ(region->Coord(), f.At(p1));
    EXPECT_EQ(f.view->mouse()->state().drawObjCounter, 2);
    EXPECT_EQ(f.drawnCount(), 1) << "the release after the double click draws nothing";
}

TEST(MapViewMouse, ADoubleClickIsOneDoubleClickAndNoSecondPress)
{
    ViewFixture f;
    auto counting = std::make_unique<TakingObject>(f.view, true);
    counting->SetCoord(MapPoint(42.5, 23.5));
    TakingObject* obj = counting.get();
    f.view->AddObject(QStringLiteral("objects"), QStringLiteral("counter"), std::move(counting));
    f.Paint();
    const QPoint at(50, 60);
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, at);
    f.Paint();
    // The count after the first click is the baseline; only the double click and its release come
    // after it.
    const int clicksAfterFirst = obj->leftClicks;
    QTest::mouseDClick(f.view, Qt::LeftButton, Qt::NoModifier, at);
    // Between the double click and its release the flag is set, and no button-down state exists.
    EXPECT_TRUE(f.view->mouse()->state().isdblclick);
    EXPECT_FALSE(f.view->mouse()->state().l_mouse_button_down) << "the double click ran no press";
    QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(obj->doubleClicks, 1);
    EXPECT_EQ(obj->leftClicks, clicksAfterFirst) << "the release after the double click is no click";
    // The release clears the flag.
    EXPECT_FALSE(f.view->mouse()->state().isdblclick);
}

TEST(MapViewMouse, ACancelledShapeIsRemovedAndAConfirmedRectangleCounts)
{
    struct Case {
        const char* name;
        TAMapDrawMode mode;
        bool ok;
        int drawnAfter;
        int counterAfter;
    };
    const Case cases[] = {
        {"rectangle confirmed", TAMapDrawMode::mdm_DrawRectangle, true, 1, 2},
        {"rectangle cancelled", TAMapDrawMode::mdm_DrawRectangle, false, 0, 1},
        {"circle confirmed", TAMapDrawMode::mdm_AddObject, true, 1, 2},
        {"circle cancelled", TAMapDrawMode::mdm_AddObject, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingFixture f(c.mode);
        // A single answer decides the one dialog that the shape opens.
        f.answers = {c.ok};
        // The circle's dialog opens on this click; the rectangle's opens only after its second
        // corner.
        QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        if (c.mode == TAMapDrawMode::mdm_DrawRectangle) {
            Hover(f.view, QPoint(180, 160));
            ASSERT_NE(f.mouse().currentRect(), nullptr);
            // The moving corner follows the hover.
            EXPECT_EQ(f.mouse().currentRect()->Coord2(), f.At(QPoint(180, 160)));
            QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
        }
        EXPECT_EQ(f.drawnCount(), c.drawnAfter);
        // The counter advances only on confirmation: 2 after a confirmed shape, still 1 after a
        // cancelled one.
        EXPECT_EQ(f.view->mouse()->state().drawObjCounter, c.counterAfter);
        EXPECT_EQ(f.mouse().currentRect(), nullptr);
    }
}

TEST(MapViewMouse, ALineGetsItsWidthAndItsLastPointWhenConfirmed)
{
    DrawingFixture f(TAMapDrawMode::mdm_DrawLines);
    TObjectDialogKind kind = TObjectDialogKind::Point;
    int width = 0;
    // This hook replaces the fixture's: it records the dialog kind and the width offered, then
    // confirms.
    f.view->events.editPropertiesHook = [&](TObjectDialogKind k, TObjectProperties& values) {
        kind = k;
        width = values.size;
        return true;
    };
    const QPoint p1(100, 100), p2(220, 140);
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, p1);
    TUserLineObject* line = f.mouse().currentLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Caption(), f.view->map_labels.label_MapObjAdd_Track + QStringLiteral(" 1"));
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, p2);
    EXPECT_EQ(line->Coord(), f.At(p2)) << "the line's coordinate follows each fixed point";
    QTest::mouseDClick(f.view, Qt::LeftButton, Qt::NoModifier, p2);
    QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, p2);
    EXPECT_EQ(kind, TObjectDialogKind::Line);
    // 100 is the width a new line offers, as the dialog tests also show.
    EXPECT_EQ(width, 100);
    // p1, p2, and the duplicate p2 left by the double click's first press, with no closing return
    // to p1 as a polygon gets.
    EXPECT_EQ(Points(*line), (std::vector{f.At(p1), f.At(p2), f.At(p2)})) << "a line is not closed";
    EXPECT_FALSE(line->can_be_removed);
    EXPECT_EQ(f.mouse().currentLine(), nullptr);
    EXPECT_EQ(f.view->mouse()->state().drawObjCounter, 2);
}

TEST(MapViewMouse, TheDrawingPanelShowsOnlyWhenItOffersAChoiceAndSetsTheFirstTool)
{
    struct Case {
        const char* name;
        std::uint8_t buttons;
        bool shown;
        TAMapDrawMode mode;
    };
    // Bits as in the draw panel: 0x0F is all four tools, 0x0A polygon and line, 0x08 the line
    // alone. The panel shows only when two or more tools are offered, and the mode becomes the
    // first offered tool in the panel's order.
    const Case cases[] = {
        {"every tool", 0x0F, true, TAMapDrawMode::mdm_AddObject},
        {"polygon and line", 0x0A, true, TAMapDrawMode::mdm_DrawPoly},
        {"the line only", 0x08, false, TAMapDrawMode::mdm_DrawLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        ASSERT_NE(f.view->controls().DrawPanel, nullptr);
        f.view->options.draw_buttons = c.buttons;
        f.mouse().DrawingSwitch(true, true);
        EXPECT_EQ(f.view->controls().DrawPanel->isVisible(), c.shown);
        EXPECT_EQ(f.view->mouse()->DrawMode(), c.mode);
        // Switching drawing off hides the panel whatever the bits.
        f.mouse().DrawingSwitch(false, true);
        EXPECT_FALSE(f.view->controls().DrawPanel->isVisible());
    }
}

TEST(MapViewMouse, MeasuringAndDrawingExcludeEachOther)
{
    ViewFixture f;
    f.mouse().DrawingSwitch(true, true);
    EXPECT_EQ(f.view->cursor().shape(), Qt::CrossCursor);
    // Turning measuring on while drawing drops the draw bit, and the cursor stays a cross.
    f.mouse().MeasuringSwitch(true, true);
    EXPECT_EQ(f.view->MapMode(), kMapModeZoom | kMapModeMeasure);
    EXPECT_EQ(f.view->cursor().shape(), Qt::CrossCursor);
    ASSERT_NE(f.view->GetLayer(QStringLiteral("$$$_distance")), nullptr);
    // The measuring layer holds one object, the measurement started when measuring was switched
    // on.
    EXPECT_EQ(f.view->GetLayer(QStringLiteral("$$$_distance"))->count(), 1);

    f.mouse().DrawingSwitch(true, true);
    EXPECT_EQ(f.view->MapMode(), kMapModeZoom | kMapModeDraw);
    EXPECT_EQ(f.view->GetLayer(QStringLiteral("$$$_distance"))->count(), 0) << "measuring switched off";
    f.mouse().DrawingSwitch(false, true);
    EXPECT_EQ(f.view->MapMode(), kMapModeZoom);
    // Leaving drawing with nothing else on restores the arrow cursor.
    EXPECT_EQ(f.view->cursor().shape(), Qt::ArrowCursor);
}

TEST(MapViewMouse, MeasuringClicksAddPointsARightClickStartsAnotherAndSwitchingOffClears)
{
    ViewFixture f;
    f.mouse().MeasuringSwitch(true, true);
    EXPECT_EQ(f.view->MapMode() & kMapModeMeasure, kMapModeMeasure);
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 150));
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    ASSERT_NE(f.view->mouse()->state().distanceMultiple, nullptr);
    // Both clicks went to the measurement as points.
    EXPECT_EQ(f.view->mouse()->state().distanceMultiple->objectsCount(), 2);
    EXPECT_EQ(f.mapFile(), QStringLiteral("coarse.png")) << "measuring clicks do not zoom";
    const int counter = f.view->mouse()->state().distanceObjCounter;
    // The right click starts another measurement, raising both the counter and the layer's count
    // by one.
    QTest::mouseClick(f.view, Qt::RightButton, Qt::NoModifier, QPoint(300, 150));
    EXPECT_EQ(f.view->mouse()->state().distanceObjCounter, counter + 1);
    EXPECT_EQ(f.view->GetLayer(QStringLiteral("$$$_distance"))->count(), 2);

    f.mouse().MeasuringSwitch(false, true);
    EXPECT_EQ(f.view->GetLayer(QStringLiteral("$$$_distance"))->count(), 0);
    // Switching off empties the layer and resets both the counter and the current measurement.
    EXPECT_EQ(f.view->mouse()->state().distanceObjCounter, 0);
    EXPECT_EQ(f.view->mouse()->state().distanceMultiple, nullptr);
}

TEST(MapViewMouse, TheMeasuringPanelShowsTheTotalsInItsUnit)
{
    ViewFixture f;
    TDistancePanel* panel = f.view->controls().DistancePanel;
    ASSERT_NE(panel, nullptr);
    f.mouse().MeasuringSwitch(true, true);
    EXPECT_TRUE(panel->isVisible());
    // Applied now rather than after the startup timer, so the unit list is filled before a unit is
    // picked.
    panel->ApplyViewTexts();
    QTest::mouseClick(Named<QRadioButton>(panel, "areaMode"), Qt::LeftButton);
    ASSERT_GE(Named<QComboBox>(panel, "merniEdinici")->count(), 2);
    // The user picks the second unit from the keyboard.
    QTest::keyClick(Named<QComboBox>(panel, "merniEdinici"), Qt::Key_Down);
    ASSERT_EQ(panel->Measure(), TDistanceMeasure::meHe);

    const QPoint corners[] = {{100, 100}, {300, 100}, {300, 260}, {100, 260}};
    TMapPointsArray points;
    double length = 0;
    for (QPoint c : corners) {
        QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, c);
        // The expected values are rebuilt from the same view points the clicks used.
        points.push_back(f.view->ViewToLatLon(c.x(), c.y()));
        // The length adds only consecutive corners: three sides, without the side back to the
        // first corner.
        if (points.size() > 1)
            length += PointsDistanceKm(points[points.size() - 2], points.back());
    }
    ASSERT_NE(f.view->mouse()->state().distanceMultiple, nullptr);
    EXPECT_EQ(f.view->mouse()->state().distanceMultiple->mode, TDistanceMode::dmPolygon);
    // The distance label stays in kilometres even with hectares chosen.
    EXPECT_EQ(Named<QLabel>(panel, "distLabel")->text(),
              FormatDistanceArea(false, length, TAreaUnit::meKM));
    // The area label uses the hectare unit, and its text ends in " ha".
    const QString area = FormatDistanceArea(true, PolygonAreaKm2(points) * 1000, TAreaUnit::meHe);
    EXPECT_TRUE(area.endsWith(QStringLiteral(" ha"))) << area.toStdString();
    EXPECT_EQ(Named<QLabel>(panel, "areaLabel")->text(), area);
}

TEST(MapViewMouse, ImportedTracksGoThroughTheViewAndLeaveItOnTheLastTrack)
{
    ViewFixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("two.gpx"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Two tracks of two points each; the second track starts at 42.7, 23.8.
    out.write("<?xml version=\"1.0\"?><gpx version=\"1.0\">"
              "<trk><name>One</name><trkseg><trkpt lat=\"42.3\" lon=\"23.3\"/><trkpt lat=\"42.4\" lon=\"23.4\"/></trkseg></trk>"
              "<trk><name>Two</name><trkseg><trkpt lat=\"42.7\" lon=\"23.8\"/><trkpt lat=\"42.6\" lon=\"23.7\"/></trkseg></trk>"
              "</gpx>");
    out.close();
    int added = 0;
    f.view->events.OnAddObject = [&](TMapObject*) { ++added; };
    EXPECT_TRUE(f.view->ImportGPX(file, QStringLiteral("$$$_draw")));
    // One OnAddObject call per imported track, two here.
    EXPECT_EQ(added, 2);
    EXPECT_NE(f.view->GetObjectByName(QStringLiteral("$$$_draw"), QStringLiteral("$$$_drawOBJ1")), nullptr);
    EXPECT_NE(f.view->GetObjectByName(QStringLiteral("$$$_draw"), QStringLiteral("$$$_drawOBJ2")), nullptr);
    // The view ends centred on the first point of the last track.
    ExpectNear(f.view->CenterPos(), MapPoint(42.7, 23.8), 2 * kDegreesPerPixelCoarse);
    // A missing file imports nothing and returns false.
    EXPECT_FALSE(f.view->ImportGPX(dir.filePath(QStringLiteral("missing.gpx")), QStringLiteral("$$$_draw")));
}

TEST(MapViewMouse, AGpxFileTheImportRefusesAddsNothingAndTheUserIsTold)
{
    // Every message box is answered with OK and its text logged, so the refusals can be checked
    // without a window waiting for a click.
    ScopedDialogRules rules(".*\tOK\n");
    ViewFixture f;
    QTemporaryDir dir;
    const QString many = dir.filePath(QStringLiteral("many.gpx"));
    QFile out(many);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<?xml version=\"1.0\"?><gpx version=\"1.0\"><trk><name>One</name><trkseg>");
    // The <= writes kMaxGpxPoints + 1 points, one over the limit.
    for (int i = 0; i <= kMaxGpxPoints; ++i)
        out.write("<trkpt lat=\"42.3\" lon=\"23.3\"/>");
    out.write("</trkseg></trk></gpx>");
    out.close();
    const QString large = dir.filePath(QStringLiteral("large.gpx"));
    QFile big(large);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // A file one byte over the size limit; its content plays no part.
    ASSERT_TRUE(big.resize(kMaxGpxFileBytes + 1));
    big.close();

    int added = 0;
    f.view->events.OnAddObject = [&](TMapObject*) { ++added; };
    EXPECT_FALSE(f.view->ImportGPX(many, QStringLiteral("$$$_draw")));
    EXPECT_FALSE(f.view->ImportGPX(large, QStringLiteral("$$$_draw")));
    EXPECT_EQ(added, 0);
    // One logged line per refusal, in the order of the imports: the point count first, then the
    // size.
    const QStringList shown = rules.Log().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("повече от 100000 точки"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("по-голям от 64 MB"))) << shown[1].toStdString();
}

// The shape of `mode` drawn with the mouse and confirmed, or with no mode
// the two tracks of a GPX file imported into the drawing layer; the first
// object of the drawing layer, painted once so its caption has its place.
TLabeledMapObject* DrawnShape(DrawingFixture& f, std::optional<TAMapDrawMode> mode,
                              const QString& gpx)
{
    // All three points lie inside the view: the circle uses p1, the rectangle p1 and p2, and the
    // polygon and the line use all three before closing at p3.
    const QPoint p1(100, 100), p2(200, 120), p3(180, 200);
    if (!mode) {
        EXPECT_TRUE(f.view->ImportGPX(gpx, QStringLiteral("$$$_draw")));
        // The import moves the view to the track; this puts it back on the fixture's centre, where
        // the drawn shapes also have it.
        f.view->LatLonToCenter(42.5, 23.5);
    } else {
        f.view->mouse()->SetDrawMode(*mode);
        QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, p1);
        if (*mode != TAMapDrawMode::mdm_AddObject)
            QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, p2);
        if (*mode == TAMapDrawMode::mdm_DrawPoly || *mode == TAMapDrawMode::mdm_DrawLines) {
            QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, p3);
            QTest::mouseDClick(f.view, Qt::LeftButton, Qt::NoModifier, p3);
            QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, p3);
        }
    }
    const TMapObjectsLayer* layer = f.view->GetLayer(QStringLiteral("$$$_draw"));
    EXPECT_NE(layer, nullptr);
    if (layer == nullptr || layer->count() == 0)
        return nullptr;
    // Null if the first object is not a TLabeledMapObject.
    auto* shape = dynamic_cast<TLabeledMapObject*>(layer->object(0));
    // The paint gives FCaptionR its place, which is where the menu case right-clicks.
    f.Paint();
    return shape;
}

TEST(MapViewMouse, DrawnShapesAndImportedTracksCanBeEditedAndRemovedFromTheirMenus)
{
    ScratchFolder scratch;
    const QString gpx =
        scratch.Put(QStringLiteral("track.gpx"),
                    "<?xml version=\"1.0\"?><gpx version=\"1.0\"><trk><name>Обиколка</name><trkseg>"
                    "<trkpt lat=\"42.52\" lon=\"23.45\"/><trkpt lat=\"42.48\" lon=\"23.55\"/>"
                    "<trkpt lat=\"42.45\" lon=\"23.47\"/></trkseg></trk></gpx>");
    const struct {
        const char* name;
        std::optional<TAMapDrawMode> mode;
    } shapes[] = {
        {"polygon", TAMapDrawMode::mdm_DrawPoly},
        {"corridor", TAMapDrawMode::mdm_DrawLines},
        {"rectangle", TAMapDrawMode::mdm_DrawRectangle},
        {"circle", TAMapDrawMode::mdm_AddObject},
        {"GPX track", std::nullopt},
    };
    // The two menu choices, each tried on a freshly drawn shape.
    const QString edit = QStringLiteral("MenuOnEditEventClick");
    const QString remove = QStringLiteral("MenuOnRemoveEventClick");
    for (const auto& shape : shapes) {
        for (const QString& choice : {edit, remove}) {
            SCOPED_TRACE(std::string(shape.name) + " " + choice.toStdString());
            // mdm_None here: DrawnShape sets the mode for drawn shapes, and the import needs none.
            DrawingFixture f(TAMapDrawMode::mdm_None);
            // {true} confirms the dialog that finishes drawing.
            f.answers = {true};
            TLabeledMapObject* obj = DrawnShape(f, shape.mode, gpx);
            ASSERT_NE(obj, nullptr);
            ASSERT_EQ(f.drawnCount(), 1);
            int dialogs = 0;
            // Installed after drawing, so it counts only the dialogs opened from the menu.
            f.view->events.editPropertiesHook = [&](TObjectDialogKind, TObjectProperties& values) {
                ++dialogs;
                values.caption = QStringLiteral("Склад");
                return true;
            };
            QStringList offered;
            bool chosen = false;
            // The right click below opens the menu and does not return until the menu closes; this
            // zero-delay timer runs while the menu is open, collects its items and chooses one.
            QTimer::singleShot(0, f.view, [&] {
                QMenu* menu = OpenMenu();
                ASSERT_NE(menu, nullptr);
                for (const QAction* item : menu->actions()) {
                    if (item->isVisible() && item->isEnabled() && !item->isSeparator())
                        offered << item->text();
                }
                const ::testing::AssertionResult result = ChooseMenuItem(*menu, choice);
                EXPECT_TRUE(result);
                chosen = static_cast<bool>(result);
                // Closing the menu when the choice failed lets the blocked click return, so the
                // assertions below can report.
                if (!chosen)
                    menu->close();
            });
            QTest::mouseClick(f.view, Qt::RightButton, Qt::NoModifier,
                              obj->FCaptionR.toQRect().center());
            EXPECT_TRUE(offered.contains(QStringLiteral("Редакция на обекта")))
                << offered.join(u',').toStdString();
            EXPECT_TRUE(offered.contains(QStringLiteral("Премахни от картата")))
                << offered.join(u',').toStdString();
            ASSERT_TRUE(chosen);
            if (choice == edit) {
                EXPECT_EQ(dialogs, 1);
                EXPECT_EQ(obj->Caption(), QStringLiteral("Склад"));
                // Editing keeps the object in the drawing layer.
                EXPECT_EQ(f.drawnCount(), 1);
            } else {
                EXPECT_EQ(dialogs, 0);
                // Removing opens no dialog and empties the drawing layer.
                EXPECT_EQ(f.drawnCount(), 0);
            }
        }
    }
}

// Fires a timer's timeout now, as the event loop would after its interval.
// A captioned object at the view's centre, painted once so its caption has
// its place.
TLabeledMapObject* AddCaptioned(ViewFixture& f, bool hint = false)
{
    auto made = std::make_unique<TLabeledMapObject>(f.view, true);
    made->SetCoord(MapPoint(42.5, 23.5));
    made->SetCaption(QStringLiteral("CA 1234 AB"));
    // With label_like_hint set, the caption acts as a hint, which the resting-pointer case shows
    // appearing only after the pointer rests.
    made->label_like_hint = hint;
    TLabeledMapObject* obj = made.get();
    f.view->AddObject(QStringLiteral("objects"), QStringLiteral("captioned"), std::move(made));
    f.Paint();
    return obj;
}

TEST(MapViewMouse, ACaptionFollowsThePointerThatDragsItAndTheMapStays)
{
    // Pointers move a pixel or two per event; at scales above 1 a step is
    // less than a picture pixel.
    const struct {
        const char* name;
        double scale;
        QPoint drag;
        int step;
    } cases[] = {
        {"scale 1, pixel steps", 1, {30, 20}, 1},
        {"scale 1.5, pixel steps", 1.5, {30, -21}, 1},
        {"scale 4, pixel steps", 4, {-40, 24}, 1},
        {"scale 0.5, steps of three", 0.5, {33, 15}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        f.view->SetScaleWithoutPosChange(c.scale);
        f.view->LatLonToCenter(42.5, 23.5);
        TLabeledMapObject* obj = AddCaptioned(f);
        const QRect before = obj->FCaptionR.toQRect();
        ASSERT_FALSE(before.isEmpty());
        const int mapX = f.view->MapX();
        const int mapY = f.view->MapY();
        const QPoint grip = before.center();
        QTest::mousePress(f.view, Qt::LeftButton, Qt::NoModifier, grip);
        // The press on the caption makes the caption the drag target, instead of the map.
        ASSERT_EQ(f.view->mouse()->state().dragObject, obj);
        // Steps split the drag into moves of about step pixels along the longer axis: 33,15 at
        // step 3 gives 11 moves.
        const int steps = std::max(std::abs(c.drag.x()), std::abs(c.drag.y())) / c.step;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(f.view, grip + c.drag * i / steps);
        QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, grip + c.drag);
        f.Paint();
        const QRect after = obj->FCaptionR.toQRect();
        // The offset is kept in picture pixels: the caption lands within half
        // a picture pixel of the pointer, rounded.
        const int tolerance = int(std::ceil(c.scale / 2));
        EXPECT_NEAR(after.left() - before.left(), c.drag.x(), tolerance);
        EXPECT_NEAR(after.top() - before.top(), c.drag.y(), tolerance);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(f.view->MapX(), mapX) << "the map does not move under a dragged caption";
        EXPECT_EQ(f.view->MapY(), mapY);
        EXPECT_EQ(f.mapFile(), QStringLiteral("coarse.png")) << "a drag is no click";
        EXPECT_EQ(f.view->mouse()->state().dragObject, nullptr);
    }
}

TEST(MapViewMouse, ThePointerRestingHalfASecondMarksTheObjectUnderIt)
{
    ViewFixture f;
    TLabeledMapObject* obj = AddCaptioned(f, true);
    // The pointer has to rest 500 ms, and the timer fires once per start.
    EXPECT_EQ(f.view->timers().MouseMoveTimer.interval(), 500);
    EXPECT_TRUE(f.view->timers().MouseMoveTimer.isSingleShot());
    // Stopped so that the next hover starts it fresh.
    f.view->timers().MouseMoveTimer.stop();

    // The object's position in view pixels.
    const QPoint on = f.view->LL2MapXY(MapPoint(42.5, 23.5));
    // Onto the object: nothing until the pointer has rested.
    Hover(f.view, on);
    EXPECT_TRUE(f.view->timers().MouseMoveTimer.isActive());
    EXPECT_FALSE(obj->mouse_here);
    // The paint before the rest gives the reference picture without the hint.
    f.Paint();
    const QImage withoutHint = f.view->Offscreen().copy();
    // Fire runs the timeout now instead of waiting 500 ms.
    Fire(f.view->timers().MouseMoveTimer);
    EXPECT_TRUE(obj->mouse_here);
    // Its caption, a hint, shows at the paint the rest asks for.
    f.view->onIdle();
    EXPECT_NE(f.view->Offscreen(), withoutHint);

    // Away from it: still marked while the pointer moves, unmarked once it rests.
    Hover(f.view, QPoint(40, 260));
    EXPECT_TRUE(obj->mouse_here);
    Fire(f.view->timers().MouseMoveTimer);
    EXPECT_FALSE(obj->mouse_here);

    // A move restarts the wait: the rest is measured from the last move.
    Hover(f.view, on);
    // A long interval makes the remaining time measurable; the hover right after it restarts the
    // wait from that move, leaving more than half a minute.
    f.view->timers().MouseMoveTimer.setInterval(60000);
    Hover(f.view, on + QPoint(1, 0));
    EXPECT_GT(f.view->timers().MouseMoveTimer.remainingTime(), 30000);
}

TEST(MapViewMouse, AnAutoHiddenToolbarShowsOnlyWhileThePointerIsAtTheViewsTop)
{
    ViewFixture f;
    ASSERT_TRUE(f.view->controls().toolBar);
    // The bar's full height is the band at the top of the view that reveals it.
    const int barHeight = f.view->controls().toolBar->height();
    ASSERT_GT(barHeight, 1);
    f.view->SetAutoHideToolbar(true);
    // Turning auto-hide on hides the bar at once.
    EXPECT_TRUE(f.view->controls().toolBar->isHidden());
    // The bar shows for y below its height and hides from its height on: barHeight - 1 shows it,
    // barHeight hides it.
    const struct {
        int y;
        bool shown;
    } moves[] = {{barHeight - 1, true}, {barHeight, false}, {0, true}, {200, false}, {barHeight + 1, false}, {1, true}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.y);
        Hover(f.view, QPoint(100, m.y));
        EXPECT_EQ(f.view->controls().toolBar->isHidden(), !m.shown);
    }
    // Without auto-hiding the pointer leaves the toolbar alone.
    f.view->SetAutoHideToolbar(false);
    Hover(f.view, QPoint(100, 200));
    // With auto-hide off, a hover far below the band leaves the bar shown.
    EXPECT_FALSE(f.view->controls().toolBar->isHidden());
}

}  // namespace
