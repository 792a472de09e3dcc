/*
 * Tests for the map view's toolbar, the control panel it opens, the legend window, an object's
 * caption menu and the pictures the tools draw. Pure functions are checked with case tables first:
 * slider positions against scales, zoom animations, tool-button placement and pictures. Everything
 * else goes through `Window`, which shows a `TMapView` fed by the two-map fake source from
 * `Levels()`. Its tests click real buttons and then read back the scale, slider, alpha, mode,
 * layers or current map file. Several tests depend on the order of their steps, since each click
 * leaves state that the next step starts from.
 */
#include "monitoring/mapview/MapViewToolbar.h"

#include "monitoring/mapview/LegendWnd.h"
#include "monitoring/mapview/MapObjectDialogs.h"
#include "monitoring/mapview/MapPanels.h"
#include "monitoring/map/MapPictures.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uMapObjects.h"
#include "monitoring/mapview/uMapView.h"
#include "platform/Numbers.h"
#include "tests/monitoring/MenuDriver.h"
#include "tests/support/lib/FakeMapSource.h"
#include "tests/support/lib/FireTimer.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace {

std::unique_ptr<FakeMapSource> Levels()
{
    auto fake = std::make_unique<FakeMapSource>();
    fake->Add(QStringLiteral("coarse.png"), {44.0, 22.0}, {41.0, 25.0}, {600, 600}, Qt::darkGreen, 0);
    fake->Add(QStringLiteral("fine.png"), {43.0, 23.0}, {42.0, 24.0}, {1000, 1000}, Qt::darkCyan, 1);
    return fake;
}

// A shown window holding the view under its toolbar, as a monitoring window
// does; the view is 403 x 301, so its halves differ by how they round.
struct Window {
    // Fixes the view at an odd size and sets the buttons before the map structure is read. It
    // shows the host and waits until it is exposed, so geometry checks see real sizes.
    explicit Window(std::unique_ptr<FakeMapSource> fake = Levels())
    {
        // The default buttons and the setup button, which opens the control panel.
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        view = new TMapView(&host);
        view->setFixedSize(403, 301);
        layout->addWidget(view);
        view->SetButtons(kDefaultMapButtons | mb_SetupBtn);
        // Kept before the move below, because `fake` is empty afterwards; tests use it to change
        // the source's legend later.
        source = fake.get();
        view->ReadMapStructure(QString(), std::move(fake), false);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Stopped so a resize queued by showing the window cannot fire in the middle of a test and
        // change the scale.
        view->timers().ResizeTimer.stop();
    }
    // The toolbar buttons shown, by caption, in toolbar order ("|" a separator).
    QStringList Shown() const
    {
        QStringList out;
        for (QAction* a : view->controls().toolBar->actions()) {
            if (!a->isVisible())
                continue;
            const auto* b = qobject_cast<QToolButton*>(view->controls().toolBar->widgetForAction(a));
            out << (a->isSeparator() ? QStringLiteral("|") : b != nullptr ? b->text() : a->text());
        }
        return out;
    }
    void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    QWidget host;
    TMapView* view = nullptr;
    FakeMapSource* source = nullptr;
};

// Each pair is checked both ways with exact double equality, e.g. position 35 must give exactly
// scale 1 and scale 1 exactly position 35.
TEST(MapViewToolbar, SliderPositionsAndScalesBelongTogether)
{
    struct Case {
        int position;
        double scale;
    };
    for (const Case c : {Case{5, 4}, Case{35, 1}, Case{40, 0.5}, Case{25, 2}, Case{20, 2.5}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(ScaleOfSliderPosition(c.position), c.scale);
        EXPECT_EQ(SliderPositionOfScale(c.scale), c.position);
    }
}

// Each button function returns whether it starts an animation and, if so, fills in the target
// scale and step count. The cases keep the scale within 0.5 to 4.
TEST(MapViewToolbar, ZoomButtonsAnimateWithinTheLimits)
{
    struct Case {
        const char* name;
        bool (*button)(double, TScaleAnimation*);
        double scale;
        std::optional<TScaleAnimation> animation;
    };
    // Plus at 0.5 goes to 1 in 4 steps, and at 3 it is capped at 4. At 3.996 it does nothing,
    // because the scale already reads 4.00, while 3.99 still animates. Max and min use 10 steps.
    const Case cases[] = {
        {"+ at 4", PlusAnimation, 4, std::nullopt},
        {"+ at 3.996 (4.00 by its text)", PlusAnimation, 3.996, std::nullopt},
        {"+ at 3.99", PlusAnimation, 3.99, TScaleAnimation{4, 4}},
        {"+ at 2", PlusAnimation, 2, TScaleAnimation{4, 4}},
        {"+ at 3, capped", PlusAnimation, 3, TScaleAnimation{4, 4}},
        {"+ at 0.5", PlusAnimation, 0.5, TScaleAnimation{1, 4}},
        {"max at 4", MaxAnimation, 4, std::nullopt},
        {"max at 2", MaxAnimation, 2, TScaleAnimation{4, 10}},
        {"- at 2, to the lowest", MinusAnimation, 2, TScaleAnimation{0.5, 4}},
        {"- at 0.5", MinusAnimation, 0.5, std::nullopt},
        {"- at 0.504", MinusAnimation, 0.504, std::nullopt},
        {"min at 0.5", MinAnimation, 0.5, std::nullopt},
        {"min at 3", MinAnimation, 3, TScaleAnimation{0.5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only read when the button reports an animation, so its default contents never matter.
        TScaleAnimation a;
        const bool animates = c.button(c.scale, &a);
        ASSERT_EQ(animates, c.animation.has_value());
        if (animates) {
            EXPECT_EQ(a.target, c.animation->target);
            EXPECT_EQ(a.steps, c.animation->steps);
        }
    }
    // One-to-one aims just past 1 from the side the scale is on: 1.1 from 0.5 or 1, and 0.9 from
    // 2, in 10 steps.
    EXPECT_EQ(OneToOneAnimation(0.5).target, 1.1);
    EXPECT_EQ(OneToOneAnimation(1).target, 1.1);
    EXPECT_EQ(OneToOneAnimation(2).target, 0.9);
    EXPECT_EQ(OneToOneAnimation(2).steps, 10);
}

TEST(MapViewToolbar, ControlPanelButtonsChangeTheScaleAroundTheCentre)
{
    struct Case {
        const char* name;
        double from;
        // A pointer to member, so one table can name whichever control-panel button a case clicks.
        QPushButton* TMapViewControls::*button;
        std::optional<double> to;  // none: nothing happens
    };
    const Case cases[] = {
        {"+ at 2", 2, &TMapViewControls::zoomPlusBTN, 4},
        {"+ at 3", 3, &TMapViewControls::zoomPlusBTN, 4},
        {"+ at 4", 4, &TMapViewControls::zoomPlusBTN, std::nullopt},
        {"max at 4", 4, &TMapViewControls::zoomMaxBTN, std::nullopt},
        {"max at 1", 1, &TMapViewControls::zoomMaxBTN, 4},
        {"- at 2", 2, &TMapViewControls::zoomMinusBTN, 0.5},
        {"- at 0.5", 0.5, &TMapViewControls::zoomMinusBTN, std::nullopt},
        {"min at 0.5", 0.5, &TMapViewControls::zoomMinBTN, std::nullopt},
        {"1:1 from 0.5", 0.5, &TMapViewControls::zoom100BTN, 1},
        {"1:1 from 3", 3, &TMapViewControls::zoom100BTN, 1},
    };
    Window w;
    // The control panel must be open for its buttons to be visible and clickable.
    w.Click(w.view->controls().setupBTN);
    ASSERT_TRUE(w.view->controls().ControlPanel->isVisible());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 201, 150 are the truncated halves of 403 x 301.
        w.view->SetScale(201, 150, c.from);
        // Stopped so the check after the click sees only the timer that the click itself starts.
        w.view->timers().zoomTimer.stop();
        // The animations keep the point under the truncated halves.
        const TMapPoint centre = w.view->ViewToLatLon(201, 150);
        w.Click(w.view->controls().*c.button);
        // With no target, the scale must stay where the case put it.
        EXPECT_EQ(w.view->CurrentScale(), c.to.value_or(c.from));
        EXPECT_EQ(w.view->timers().zoomTimer.isActive(), c.to.has_value());
        if (c.to) {
            const QPoint at = w.view->LL2MapXY(centre);
            // Allows up to the current scale in pixels and never less than one, e.g. 4 px at scale
            // 4 and 1 px at 0.5.
            EXPECT_LE(std::abs(at.x() - 201), std::max(1.0, w.view->CurrentScale()));
            EXPECT_LE(std::abs(at.y() - 150), std::max(1.0, w.view->CurrentScale()));
        }
        // The slider must follow whatever scale the button left behind.
        EXPECT_EQ(w.view->controls().TrackBar->value(), SliderPositionOfScale(w.view->CurrentScale()));
    }
}

TEST(MapViewToolbar, TheScaleSliderSetsTheScaleAroundTheCentre)
{
    Window w;
    // The centre is read afresh each round, because the previous position already changed the
    // scale.
    for (const int position : {25, 5, 40, 35}) {
        SCOPED_TRACE(position);
        // The slider's centre: the halves of 403 x 301 rounded half to even.
        const TMapPoint centre = w.view->ViewToLatLon(202, 150);
        // Moving the slider changes the scale at once, with no timer to fire.
        w.view->controls().TrackBar->setValue(position);
        EXPECT_EQ(w.view->CurrentScale(), ScaleOfSliderPosition(position));
        const QPoint at = w.view->LL2MapXY(centre);
        EXPECT_LE(std::abs(at.x() - 202), std::max(1.0, w.view->CurrentScale()));
        EXPECT_LE(std::abs(at.y() - 150), std::max(1.0, w.view->CurrentScale()));
    }
}

TEST(MapViewToolbar, TransparencyButtonsMoveTheSliderAndAlphaFollows)
{
    struct Case {
        const char* name;
        int position;
        QPushButton* TMapViewControls::*button;
        int after;
    };
    // Plus lowers the slider by 30 and stops at 0, e.g. 100 to 70. Minus raises it by 30 and stops
    // at 255, e.g. 250 to 255.
    const Case cases[] = {
        {"+ at 0 stays at 0", 0, &TMapViewControls::TarnspPlusBtn, 0},
        {"+ at 100", 100, &TMapViewControls::TarnspPlusBtn, 70},
        {"- at 250 stops at 255", 250, &TMapViewControls::TransMinusBtn, 255},
        {"- at 0", 0, &TMapViewControls::TransMinusBtn, 30},
    };
    Window w;
    w.Click(w.view->controls().setupBTN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.view->controls().AlphaTrackBar->setValue(c.position);
        w.Click(w.view->controls().*c.button);
        EXPECT_EQ(w.view->controls().AlphaTrackBar->value(), c.after);
        // The view's alpha is the slider mirrored: slider 70 gives alpha 185.
        EXPECT_EQ(w.view->Alpha(), 255 - c.after);
    }
    // The mirror holds the other way too: alpha 200 moves the slider to 55.
    w.view->SetAlpha(200);
    EXPECT_EQ(w.view->controls().AlphaTrackBar->value(), 55);
}

TEST(MapViewToolbar, ButtonsShowByTheButtonsSet)
{
    Window w;
    const TMapTexts& t = w.view->map_labels;
    struct Case {
        const char* name;
        TMapButtons buttons;
        QStringList shown;
    };
    // Zoom buttons come after the separator and the rest before it. The legend button depends on
    // the source having a legend, not on `mb_Legend`, so the "all" case has no legend caption
    // here.
    const Case cases[] = {
        {"the default", kDefaultMapButtons, {t.label_DistanceEvents, t.label_RemoveEvents, "|"}},
        {"with setup", kDefaultMapButtons | mb_SetupBtn,
         {t.label_SetupButton, t.label_DistanceEvents, t.label_RemoveEvents, "|"}},
        {"zoom in only", mb_ZoomIn, {"|", t.label_ZoomInMap}},
        {"the legend member changes nothing", mb_Legend, {"|"}},
        {"all",
         TMapButtons(0x3FF),
         {t.label_SetupButton, t.label_ZoomButton, t.label_DistanceEvents, t.label_Draw, t.label_RemoveEvents, "|",
          t.label_ZoomInMap, t.label_ZoomOutMap, t.label_ZoomBest, t.label_ZoomWorst}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each set replaces the last one, so every case starts from the same window.
        w.view->SetButtons(c.buttons);
        EXPECT_EQ(w.Shown(), c.shown);
    }
}

TEST(MapViewToolbar, ToolButtonsTakeTheNextPlaceThirtyPixelsOn)
{
    struct Case {
        int lft;
        bool hasButtons;
        int lastLeft;
        int left;
    };
    // A left of -1 means choose automatically: 0 with no buttons yet, otherwise 30 past the last
    // one, e.g. 30 after 0. A left of 12 is used as given.
    for (const Case c : {Case{-1, false, 0, 0}, Case{-1, true, 0, 30}, Case{-1, true, 30, 60}, Case{12, true, 60, 12}})
        EXPECT_EQ(NextToolButtonLeft(c.lft, c.hasButtons, c.lastLeft), c.left);

    Window w;
    // The view's ten buttons lie at 0, 30, ... 270; a source's come after.
    EXPECT_EQ(TMapView::ToolButtonLeft(w.view->controls().LegendBtn), 270);
    int clicks = 0;
    std::vector<QToolButton*> added;
    // Buttons added from outside continue 30 pixels apart after the view's own, so here they land
    // at 300, 330 and 360.
    for (const char* caption : {"a", "b", "c"})
        added.push_back(w.view->AddMapToolButton(QString::fromLatin1(caption), 1003, false, [&clicks] { ++clicks; },
                                                 TToolButtonStyle::tbsCheck));
    EXPECT_EQ(TMapView::ToolButtonLeft(added[0]), 300);
    EXPECT_EQ(TMapView::ToolButtonLeft(added[1]), 330);
    EXPECT_EQ(TMapView::ToolButtonLeft(added[2]), 360);
    EXPECT_EQ(added[0]->width(), kMapToolButtonWidth);
    EXPECT_FALSE(added[0]->icon().isNull());
    // The three added buttons must be the last three shown, in the order they were added.
    EXPECT_EQ(w.Shown().mid(w.Shown().size() - 3), QStringList({"a", "b", "c"}));
    w.Click(added[1]);
    EXPECT_EQ(clicks, 1);
    // A `tbsCheck` button stays checked after one click and runs its callback exactly once.
    EXPECT_TRUE(added[1]->isChecked());
    // No picture for -1.
    EXPECT_TRUE(w.view->AddMapToolButton("d", -1, false, {}, TToolButtonStyle::tbsButton)->icon().isNull());
}

TEST(MapViewToolbar, TheToolbarSitsAboveTheViewAndIsNeverAWindow)
{
    // Covers each way a view can be hosted. The toolbar must never become a window of its own, and
    // must die with the view.
    enum class Host { VerticalLayout, HorizontalLayout, NoLayout, NoParent };
    struct Case {
        const char* name;
        Host host;
    };
    for (const Case c : {Case{"a vertical layout", Host::VerticalLayout},
                         Case{"a horizontal layout", Host::HorizontalLayout}, Case{"no layout", Host::NoLayout},
                         Case{"no parent", Host::NoParent}}) {
        SCOPED_TRACE(c.name);
        QWidget host;
        QBoxLayout* layout = nullptr;
        if (c.host == Host::VerticalLayout)
            layout = new QVBoxLayout(&host);
        if (c.host == Host::HorizontalLayout)
            layout = new QHBoxLayout(&host);
        auto* view = new TMapView(c.host == Host::NoParent ? nullptr : &host);
        // Only a parentless view is owned here. The `unique_ptr` frees it even if an `ASSERT`
        // below leaves the loop early; hosted views are deleted by hand at the end.
        std::unique_ptr<TMapView> owned(c.host == Host::NoParent ? view : nullptr);
        if (layout != nullptr) {
            // A filler widget before the view lets the index check tell "just before the view"
            // apart from "at the front" or "at the end".
            layout->addWidget(new QWidget(&host));
            layout->addWidget(view);
        } else if (c.host == Host::NoLayout) {
            view->setGeometry(10, 40, 300, 200);
        }
        view->ReadMapStructure(QString(), Levels(), false);
        QToolBar* bar = view->controls().toolBar;
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isWindow());
        switch (c.host) {
        case Host::VerticalLayout:
            EXPECT_EQ(bar->parentWidget(), &host);
            // In a vertical layout, the toolbar is inserted directly above the view.
            EXPECT_EQ(layout->indexOf(bar), layout->indexOf(view) - 1);
            break;
        case Host::HorizontalLayout:
            // A horizontal layout cannot stack it, so the toolbar stays out of the layout and sits
            // at the view's top left.
            EXPECT_EQ(layout->indexOf(bar), -1);
            EXPECT_EQ(bar->parentWidget(), &host);
            EXPECT_EQ(bar->geometry().topLeft(), view->geometry().topLeft());
            break;
        case Host::NoLayout:
            EXPECT_EQ(bar->parentWidget(), &host);
            // With no layout, the toolbar takes the view's position, 10, 40, and its width of 300.
            EXPECT_EQ(bar->geometry().topLeft(), QPoint(10, 40));
            EXPECT_EQ(bar->width(), 300);
            break;
        case Host::NoParent:
            // With no parent, the toolbar becomes the view's child, placed at the view's origin.
            EXPECT_EQ(bar->parentWidget(), view);
            EXPECT_EQ(bar->geometry().topLeft(), QPoint(0, 0));
            break;
        }
        // The toolbar goes with the view.
        QPointer<QToolBar> watch(bar);
        if (owned)
            owned.reset();
        else
            delete view;
        EXPECT_TRUE(watch.isNull());
    }
}

TEST(MapViewToolbar, AutoHideSetBeforeTheToolbarExistsAppliesWhenItIsMade)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* view = new TMapView(&host);
    layout->addWidget(view);
    // The toolbar is created only when the map structure is read, so this setting must be
    // remembered until then.
    view->SetAutoHideToolbar(true);
    EXPECT_TRUE(view->controls().toolBar.isNull());
    view->ReadMapStructure(QString(), Levels(), false);
    ASSERT_FALSE(view->controls().toolBar.isNull());
    EXPECT_TRUE(view->controls().toolBar->isHidden());
    view->SetAutoHideToolbar(false);
    EXPECT_FALSE(view->controls().toolBar->isHidden());
}

TEST(MapViewToolbar, ZoomButtonsFollowWhatTheSourceOffersAtTheCentre)
{
    Window w;
    ASSERT_EQ(w.view->CurrentMap()->filen, QStringLiteral("coarse.png"));
    // Fired by hand so the buttons' enabled states are refreshed now, not on the timer's schedule.
    Fire(w.view->timers().EnableDisTimer);
    EXPECT_TRUE(w.view->controls().ZoomInBTN->isEnabled());
    EXPECT_TRUE(w.view->controls().ZoomBestBTN->isEnabled());
    // On the coarse map, only zooming in or to the best map is possible; after switching to the
    // fine map, the reverse holds.
    EXPECT_FALSE(w.view->controls().ZoomOutBTN->isEnabled());
    EXPECT_FALSE(w.view->controls().ZoomWorstBTN->isEnabled());
    // The default set hides zoom-in, so it is added before it is clicked.
    w.view->SetButtons(kDefaultMapButtons | mb_ZoomIn);
    w.Click(w.view->controls().ZoomInBTN);
    EXPECT_EQ(w.view->CurrentMap()->filen, QStringLiteral("fine.png"));
    Fire(w.view->timers().EnableDisTimer);
    EXPECT_FALSE(w.view->controls().ZoomInBTN->isEnabled());
    EXPECT_TRUE(w.view->controls().ZoomOutBTN->isEnabled());
    EXPECT_TRUE(w.view->controls().ZoomWorstBTN->isEnabled());
}

TEST(MapViewToolbar, TheCleanUpButtonRemovesWhatMayGo)
{
    Window w;
    auto removable = std::make_unique<TMapObject>(w.view, false);
    auto kept = std::make_unique<TMapObject>(w.view, false);
    // Marked as not removable, so the clean-up button must leave it in place.
    kept->can_be_removed = false;
    w.view->AddObject("events", "a", std::move(removable));
    w.view->AddObject("events", "b", std::move(kept));
    w.Click(w.view->controls().removeEventsBTN);
    // Only "b" survives in the layer, so the count is 1 and the name at index 0 is "b".
    ASSERT_EQ(w.view->GetLayer("events")->count(), 1);
    EXPECT_EQ(w.view->GetLayer("events")->name(0), QStringLiteral("b"));
}

TEST(MapViewToolbar, TheLegendFollowsTheMapAndItsWindowOpensInTheTopRightCorner)
{
    ScratchFolder scratch;
    const QString legend = scratch.PathOf(QStringLiteral("legend.html"));
    {
        QFile file(legend);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body><p>legend</p></body></html>");
    }
    auto fake = Levels();
    fake->CurrentMapTitle = QStringLiteral("Град");
    fake->CurrentMapLegend = legend;
    Window w(std::move(fake));
    // The Details button shows only because the source now has a legend.
    EXPECT_TRUE(w.Shown().contains(w.view->map_labels.label_Details));
    w.Click(w.view->controls().LegendBtn);
    TLegendWnd* wnd = w.view->legendWindow();
    ASSERT_NE(wnd, nullptr);
    // The legend opens as a child of the view, not as a separate window.
    EXPECT_FALSE(wnd->isWindow());
    EXPECT_EQ(wnd->Caption(), QStringLiteral("Легенда - Град"));
    EXPECT_EQ(wnd->lastLOC, legend);
    // It sits one pixel below the toolbar, with its right edge two pixels inside the view's width.
    EXPECT_EQ(wnd->geometry().top(), w.view->controls().toolBar->height() + 1);
    EXPECT_EQ(wnd->geometry().right(), w.view->width() - 2);

    // Closed by the user, then opened again: the view holds no stale window.
    wnd->close();
    // Deferred deletes are flushed so the closed window is really destroyed before the view is
    // asked for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.view->legendWindow(), nullptr);
    w.Click(w.view->controls().LegendBtn);
    ASSERT_NE(w.view->legendWindow(), nullptr);

    // A map without a legend hides the button and closes the window.
    w.source->CurrentMapLegend.clear();
    // Tells the view that the map changed, so it reads the now-empty legend path again.
    w.view->NotifyMapChange();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.view->legendWindow(), nullptr);
    EXPECT_FALSE(w.Shown().contains(w.view->map_labels.label_Details));
}

// Every command of the map view's window: the toolbar, the measuring and
// drawing panels it opens, the legend window, an object's caption menu and
// the property dialog of a drawn shape, each used with the mouse.
TEST(MapViewToolbar, EveryButtonPanelAndMenuItemOfTheViewDoesWhatItSays)
{
    ScratchFolder scratch;
    // The track has two points, both close to the centre used below.
    const QString legend =
        scratch.Put(QStringLiteral("legend.html"), "<html><body><p>legend</p></body></html>");
    const QString gpx = scratch.Put(
        QStringLiteral("track.gpx"),
        "<gpx version=\"1.1\"><trk><name>T</name><trkseg><trkpt lat=\"42.5\" lon=\"23.4\"/>"
        "<trkpt lat=\"42.6\" lon=\"23.5\"/></trkseg></trk></gpx>");
    auto fake = Levels();
    fake->CurrentMapLegend = legend;
    Window w(std::move(fake));
    TMapView* v = w.view;
    // Shows every button and flushes layout requests, so each can be found and clicked by name.
    v->SetButtons(TMapButtons(0x3FF));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // This point lies in both maps, so zooming in can reach the fine map.
    v->LatLonToCenter(42.5, 23.5);
    // Returns an empty name when there is no current map, so a check fails instead of crashing.
    const auto mapFile = [v] { return v->CurrentMap() ? v->CurrentMap()->filen : QString(); };
    // Counts the drawing layer's objects, or 0 while that layer does not yet exist.
    const auto drawn = [v] {
        const TMapObjectsLayer* layer = v->GetLayer(QStringLiteral("$$$_draw"));
        return layer != nullptr ? layer->count() : 0;
    };

    struct Row {
        const char* button;
        std::function<void()> check;
    };
    // The rows run in order, and each check reads state left by the rows before it. Setup and zoom
    // mode are each clicked twice, so the first click turns zoom mode off and the second back on.
    // The second distance click leaves measuring, hides the panel and empties the distance layer.
    const Row toolbar[] = {
        {"setupBTN", [v] { EXPECT_TRUE(v->controls().ControlPanel->isVisible()); }},
        {"setupBTN", [v] { EXPECT_FALSE(v->controls().ControlPanel->isVisible()); }},
        {"ZoomModeBTN", [v] { EXPECT_EQ(v->MapMode() & kMapModeZoom, 0); }},
        {"ZoomModeBTN", [v] { EXPECT_EQ(v->MapMode() & kMapModeZoom, kMapModeZoom); }},
        {"DistanceModeBTN",
         [v] {
             EXPECT_EQ(v->MapMode() & kMapModeMeasure, kMapModeMeasure);
             EXPECT_TRUE(v->controls().DistancePanel->isVisible());
         }},
        {"areaMode", [v] { EXPECT_EQ(v->DistanceMode(), TDistanceMode::dmPolygon); }},
        {"distMode", [v] { EXPECT_EQ(v->DistanceMode(), TDistanceMode::dmLine); }},
        {"newDistance",
         [v] {
             EXPECT_EQ(v->GetLayer(QStringLiteral("$$$_distance"))->count(), 2)
                 << "the object of two points stays";
         }},
        {"DistanceModeBTN",
         [v] {
             EXPECT_EQ(v->MapMode() & kMapModeMeasure, 0);
             EXPECT_FALSE(v->controls().DistancePanel->isVisible());
             EXPECT_EQ(v->GetLayer(QStringLiteral("$$$_distance"))->count(), 0);
         }},
        {"DrawBTN",
         [v] {
             EXPECT_EQ(v->MapMode() & kMapModeDraw, kMapModeDraw);
             EXPECT_TRUE(v->controls().DrawPanel->isVisible());
         }},
        {"SpeedButton2", [v] { EXPECT_EQ(v->mouse()->DrawMode(), TAMapDrawMode::mdm_DrawPoly); }},
        {"SpeedButton3", [v] { EXPECT_EQ(v->mouse()->DrawMode(), TAMapDrawMode::mdm_DrawLines); }},
        {"SpeedButton4", [v] { EXPECT_EQ(v->mouse()->DrawMode(), TAMapDrawMode::mdm_DrawRectangle); }},
        {"SpeedButton1", [v] { EXPECT_EQ(v->mouse()->DrawMode(), TAMapDrawMode::mdm_AddObject); }},
        {"btnFile",
         [v, drawn] {
             EXPECT_EQ(drawn(), 1);
             EXPECT_EQ(v->MapMode(), 0);
             EXPECT_FALSE(v->controls().DrawBTN->isChecked());
         }},
        {"removeEventsBTN",
         [v, drawn] {
             EXPECT_EQ(v->GetLayer(QStringLiteral("events"))->count(), 0);
             EXPECT_EQ(drawn(), 1) << "the imported track is protected";
         }},
        {"ZoomInBTN", [mapFile] { EXPECT_EQ(mapFile(), QStringLiteral("fine.png")); }},
        {"ZoomOutBTN", [mapFile] { EXPECT_EQ(mapFile(), QStringLiteral("coarse.png")); }},
        {"ZoomBestBTN", [mapFile] { EXPECT_EQ(mapFile(), QStringLiteral("fine.png")); }},
        {"ZoomWorstBTN", [mapFile] { EXPECT_EQ(mapFile(), QStringLiteral("coarse.png")); }},
        {"LegendBtn", [v] { ASSERT_NE(v->legendWindow(), nullptr); }},
        {"qt_close",
         [v] {
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_EQ(v->legendWindow(), nullptr);
         }},
    };
    // Replaces the file dialog with the track's path, so `btnFile` imports it without user input.
    v->controls().DrawPanel->ChooseGpxFile = [gpx](QWidget*) { return gpx; };
    // Gives the clean-up button an event to remove.
    v->AddObject(QStringLiteral("events"), QStringLiteral("event"),
                 std::make_unique<TMapObject>(v, false));
    // The control panel's buttons are clicked by the tests above.
    std::set<QString> named = {QStringLiteral("zoom100BTN"),   QStringLiteral("zoomMaxBTN"),
                               QStringLiteral("zoomPlusBTN"),  QStringLiteral("zoomMinusBTN"),
                               QStringLiteral("zoomMinBTN"),   QStringLiteral("TarnspPlusBtn"),
                               QStringLiteral("TransMinusBtn")};
    for (const Row& row : toolbar) {
        SCOPED_TRACE(row.button);
        const QString name = QLatin1String(row.button);
        // Every row's name goes into `named`, so the sweep after the loop can report any window
        // button with no row.
        named.insert(name);
        if (name == QLatin1String("newDistance")) {
            // Two clicks on the view at the same height give the measured line its two points.
            QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(100, 200));
            QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        }
        if (name == QLatin1String("ZoomInBTN") || name == QLatin1String("ZoomBestBTN"))
            v->LatLonToCenter(42.5, 23.5);
        // If the row's button cannot be found and clicked, the test stops here.
        ASSERT_TRUE(ClickButton(w.host, name));
        row.check();
    }
    // Every button in the window must appear either in a row or among the control-panel buttons
    // tested earlier.
    for (QAbstractButton* button : WindowButtons(w.host))
        EXPECT_TRUE(named.count(button->objectName()))
            << "no row for the button " << button->objectName().toStdString();

    // The caption menu of an object on the map.
    const struct {
        const char* item;
        std::function<void(TLabeledMapObject*)> check;  // null: there and hidden
    } items[] = {
        {"MenuOnProtectClick", nullptr},
        {"MenuOnZoomInClick",
         [mapFile](TLabeledMapObject*) { EXPECT_EQ(mapFile(), QStringLiteral("fine.png")); }},
        {"MenuOnZoomOutClick",
         [mapFile](TLabeledMapObject*) { EXPECT_EQ(mapFile(), QStringLiteral("coarse.png")); }},
        {"MenuOnBestMapClick",
         [mapFile](TLabeledMapObject*) { EXPECT_EQ(mapFile(), QStringLiteral("fine.png")); }},
        {"MenuOnWorstMapClick",
         [mapFile](TLabeledMapObject*) { EXPECT_EQ(mapFile(), QStringLiteral("coarse.png")); }},
        {"MenuOnRemoveEventClick",
         [v](TLabeledMapObject*) {
             EXPECT_EQ(v->GetObjectByName(QStringLiteral("objects"), QStringLiteral("car")),
                       nullptr);
         }},
    };
    // The car is removed by the last menu item. It must stay last, because each earlier round
    // clicks on the car's caption.
    auto made = std::make_unique<TLabeledMapObject>(v, true);
    TLabeledMapObject* car = made.get();
    car->SetCoord(MapPoint(42.5, 23.5));
    car->SetCaption(QStringLiteral("CA 1234 AB"));
    // The map items are added to the car's menu before the car is placed on the map.
    car->MenuAddMapItems();
    v->AddObject(QStringLiteral("objects"), QStringLiteral("car"), std::move(made));
    std::set<QString> chosen;
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        chosen.insert(QLatin1String(item.item));
        // Re-centring, repainting and running the idle step lay out the caption rectangle at its
        // current spot before it is right-clicked.
        v->LatLonToCenter(42.5, 23.5);
        v->AskRepaint();
        v->onIdle();
        bool done = false;
        // Runs once the right click has opened the menu and its event loop is waiting. An `ASSERT`
        // inside only leaves the lambda, so `done` stays false and the `ASSERT` after the click
        // catches it.
        QTimer::singleShot(0, v, [&] {
            QMenu* menu = OpenMenu();
            ASSERT_NE(menu, nullptr);
            for (const QAction* a : menu->actions())
                EXPECT_TRUE(a->isSeparator() || chosen.count(a->objectName()) ||
                            std::any_of(std::begin(items), std::end(items),
                                        [a](const auto& i) {
                                            return a->objectName() == QLatin1String(i.item);
                                        }))
                    << "no row for " << a->objectName().toStdString();
            // An item that must be there but hidden is found by a one-step path and then checked
            // for being invisible.
            if (!item.check) {
                const std::vector<QAction*> path = MenuPathTo(*menu, QLatin1String(item.item));
                done = path.size() == 1 && !path[0]->isVisible();
                menu->close();
                return;
            }
            const ::testing::AssertionResult result =
                ChooseMenuItem(*menu, QLatin1String(item.item));
            EXPECT_TRUE(result);
            done = static_cast<bool>(result);
            // A failed choice closes the menu, so the right click returns and the failure is
            // reported.
            if (!done)
                menu->close();
        });
        QTest::mouseClick(v, Qt::RightButton, Qt::NoModifier, car->FCaptionR.toQRect().center());
        ASSERT_TRUE(done);
        // The remove check ignores the pointer it is given, because by then the car has been
        // removed.
        if (item.check)
            item.check(car);
    }

    // A drawn circle's property dialog: OK keeps the circle, Cancel takes it away.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        v->LatLonToCenter(42.5, 23.5);
        // Draw mode with the add-object tool makes a left click open a shape's property dialog.
        v->SetMapMode(kMapModeDraw);
        v->mouse()->SetDrawMode(TAMapDrawMode::mdm_AddObject);
        const int before = drawn();
        // Runs inside the dialog's modal loop. It clicks `BitBtn2` for OK or `BitBtn1` for Cancel.
        QTimer::singleShot(0, v, [ok] {
            auto* dialog =
                qobject_cast<TObjectPropertiesDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(ok ? dialog->BitBtn2 : dialog->BitBtn1, Qt::LeftButton);
        });
        QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
        EXPECT_EQ(drawn(), before + (ok ? 1 : 0));
    }
}

TEST(MapViewToolbar, EveryPictureIsDrawnAndUnknownNumbersHaveNone)
{
    // Each listed number must give a square picture of side `kToolPictureSide`. In each, the
    // left-edge pixel on row 23 is fully transparent and more than 40 pixels carry some alpha.
    for (const int resource : {1000, 1001, 1003, 1004, 1005, 1006, 1007, 1008, 1009}) {
        SCOPED_TRACE(resource);
        const QImage picture = MapToolPicture(resource);
        ASSERT_EQ(picture.size(), QSize(kToolPictureSide, kToolPictureSide));
        EXPECT_EQ(qAlpha(picture.pixel(0, 23)), 0);
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_GT(inked, 40);
    }
    EXPECT_NE(MapToolPicture(1003), MapToolPicture(1004));
    // Numbers with no picture return a null image.
    EXPECT_TRUE(MapToolPicture(1002).isNull());
    EXPECT_TRUE(MapToolPicture(1011).isNull());
    for (const QImage& tile : {TileNotAvailablePicture(), TileLoadingPicture()}) {
        // Both tile pictures are 256 px square and opaque at 3, 3, and they must differ from each
        // other.
        EXPECT_EQ(tile.size(), QSize(256, 256));
        EXPECT_TRUE(tile.pixelColor(3, 3).alpha() == 255);
    }
    EXPECT_NE(TileNotAvailablePicture(), TileLoadingPicture());
}

}  // namespace
