/*
 * Tests the map view interface's default operations, the scripted FakeMapView, and
 * TMainIdleHandler, which holds registered views and calls onIdle on each in Idle. Registration is
 * two-way: a view's idleHandler() names the one handler serving it, and adding it to another
 * handler takes it out of the first. WantIdle on a registered view arms one pass that the event
 * loop runs later. Views destroyed before or during a pass, and handlers destroyed before their
 * views, unlink themselves so no pointer to them is used.
 */
#include "monitoring/map/uMapViewInterface.h"

#include "tests/support/lib/FakeMapView.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Lets the event loop come round until `done` holds (the idle pass runs from
// a zero-time timer).
bool RunEventsUntil(const std::function<bool()>& done)
{
    // Gives up after 5000 ms and returns false, so a pass that never comes fails the assertion
    // instead of hanging the test.
    return QTest::qWaitFor(done, 5000);
}

// A fresh view has no catalogue, its label texts already set, and a zero-width map rectangle with
// zero pixels per meter, so any distance maps to 0 pixels.
TEST(MapView, StartsWithoutCatalogueWithItsTextsAndAnEmptyMapRectangle)
{
    FakeMapView view;
    EXPECT_EQ(view.ms, nullptr);
    EXPECT_EQ(view.map_labels.label_ZoomInMap, QStringLiteral("Увеличи мащаба"));
    EXPECT_EQ(view.currentMapRect.width, 0);
    EXPECT_EQ(view.currentMapRect.PixPerMeter, 0.0f);
    EXPECT_EQ(view.currentMapRect.DistanceToPixels(1000), 0.0);
}

// The defaults accept null objects and any point without effect.
TEST(MapView, TheInterfacesOwnOperationsDoNothing)
{
    // A view that overrides only the menu and the dialog still answers every
    // other call an object makes.
    struct MinimalView : TMapViewInterface {
        int PopupObjectMenu(const TMapMenuModel&, QPoint) override { return -1; }
        bool EditObjectProperties(TObjectDialogKind, TObjectProperties&) override { return false; }
    } view;
    TMapViewInterface& base = view;
    const TMapPoint mp = MapPoint(42.6959, 23.3232);
    base.DeleteObjectByObject(nullptr);
    base.DeleteObjectByName(QStringLiteral("layer"), QStringLiteral("name"));
    base.DeleteObjects(QStringLiteral("layer"), true);
    base.OnObjectChange(nullptr);
    base.zoomInMap(mp);
    base.zoomOutMap(mp);
    base.zoomMaxMap(mp);
    base.zoomMinMap(mp);
    base.zoomMaxFitMap(mp);
    base.zoomMinFitMap(mp);
    base.onIdle();
    base.WantIdle();  // not registered: nothing to arm
    // A view never added to a handler reports none.
    EXPECT_EQ(base.idleHandler(), nullptr);
}

TEST(MapView, TheFakeViewAnswersMenusAndDialogsFromItsScript)
{
    FakeMapView view;
    TMapMenuModel menu;
    menu.items.push_back({QStringLiteral("Премахни от картата"), 0, QStringLiteral("MenuOnRemoveEventClick")});
    // One scripted choice: the first menu call answers 0, the second finds the script used up and
    // answers -1.
    view.menuChoices = {0};
    EXPECT_EQ(view.PopupObjectMenu(menu, QPoint(5, 6)), 0);
    EXPECT_EQ(view.PopupObjectMenu(menu, QPoint(7, 8)), -1);
    ASSERT_EQ(view.menuCalls.size(), 2u);
    EXPECT_EQ(view.menuCalls[0].menu, menu);
    EXPECT_EQ(view.menuCalls[1].at, QPoint(7, 8));

    const TObjectProperties edited{QStringLiteral("Склад"), 0x0000FF00, 250};
    // The first dialog answers OK and hands back edited; the second answers Cancel.
    view.dialogAnswers = {{true, edited}, {false, {}}};
    TObjectProperties values{QStringLiteral("Обект 1"), 0x000000FF, 100};
    EXPECT_TRUE(view.EditObjectProperties(TObjectDialogKind::Point, values));
    EXPECT_EQ(values, edited);
    EXPECT_FALSE(view.EditObjectProperties(TObjectDialogKind::Line, values));
    EXPECT_EQ(values, edited);  // Cancel hands nothing back
    ASSERT_EQ(view.dialogCalls.size(), 2u);
    EXPECT_EQ(view.dialogCalls[0].shown.caption, QStringLiteral("Обект 1"));
    EXPECT_EQ(view.dialogCalls[1].kind, TObjectDialogKind::Line);
}

// A view that throws during Idle does not stop the views added after it; calls follow the order of
// addMap.
TEST(IdleHandler, ServesEveryViewInOrderAndAFailingViewDoesNotStopTheNext)
{
    TMainIdleHandler handler;
    FakeMapView first, failing, last;
    QStringList order;
    first.onIdleHook = [&] { order << QStringLiteral("first"); };
    failing.onIdleHook = [&] {
        order << QStringLiteral("failing");
        throw std::runtime_error("paint failed");
    };
    last.onIdleHook = [&] { order << QStringLiteral("last"); };
    handler.addMap(&first);
    handler.addMap(&failing);
    handler.addMap(&last);
    handler.Idle();
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("failing"), QStringLiteral("last")}));
}

// Removing an unlisted view or null leaves the one listed view and its link intact; removing it
// clears its link.
TEST(IdleHandler, RemovingAViewThatIsNotThereChangesNothing)
{
    TMainIdleHandler handler;
    FakeMapView listed, absent;
    handler.addMap(&listed);
    handler.removeMap(&absent);
    handler.removeMap(nullptr);
    EXPECT_EQ(handler.count(), 1);
    EXPECT_EQ(listed.idleHandler(), &handler);
    handler.Idle();
    EXPECT_EQ(listed.idleCount, 1);
    EXPECT_EQ(absent.idleCount, 0);
    handler.removeMap(&listed);
    EXPECT_EQ(handler.count(), 0);
    EXPECT_EQ(listed.idleHandler(), nullptr);
}

TEST(IdleHandler, AViewThatWantsARepaintGetsOneIdlePassFromTheEventLoop)
{
    TMainIdleHandler handler;
    FakeMapView view, other;
    handler.addMap(&view);
    handler.addMap(&other);
    EXPECT_FALSE(handler.IdlePending());
    // Three requests before the event loop runs give a single pass, and that pass serves every
    // listed view.
    view.WantIdle();
    view.WantIdle();
    other.WantIdle();
    EXPECT_TRUE(handler.IdlePending());
    EXPECT_EQ(view.idleCount, 0);  // not before the event loop comes round
    ASSERT_TRUE(RunEventsUntil([&] { return !handler.IdlePending(); }));
    EXPECT_EQ(view.idleCount, 1);
    EXPECT_EQ(other.idleCount, 1);
    // A repaint asked for during the pass gets a pass of its own.
    view.onIdleHook = [&] {
        if (view.idleCount == 2)
            view.WantIdle();
    };
    view.WantIdle();
    ASSERT_TRUE(RunEventsUntil([&] { return view.idleCount == 3; }));
    EXPECT_EQ(other.idleCount, 3);
}

TEST(IdleHandler, ViewsThatGoAwayAreNotServed)
{
    TMainIdleHandler handler;
    auto destroyedEarly = std::make_unique<FakeMapView>();
    auto destroyedDuringPass = std::make_unique<FakeMapView>();
    FakeMapView killer, survivor;
    handler.addMap(destroyedEarly.get());
    handler.addMap(&killer);
    handler.addMap(destroyedDuringPass.get());
    handler.addMap(&survivor);
    // The view removes itself as it goes, so the count drops from 4 to 3 before any pass.
    destroyedEarly.reset();  // leaves the handler as it goes
    EXPECT_EQ(handler.count(), 3);
    // killer destroys a later view during the pass; that view is skipped and survivor is still
    // served, leaving 2 views.
    killer.onIdleHook = [&] { destroyedDuringPass.reset(); };
    handler.Idle();  // under AddressSanitizer: no use of the destroyed views
    EXPECT_EQ(killer.idleCount, 1);
    EXPECT_EQ(survivor.idleCount, 1);
    EXPECT_EQ(handler.count(), 2);
}

TEST(IdleHandler, AViewOutlivesItsHandlerAndMovesBetweenHandlers)
{
    FakeMapView view;
    {
        TMainIdleHandler first;
        TMainIdleHandler second;
        first.addMap(&view);
        second.addMap(&view);  // a view is served by one handler at a time
        EXPECT_EQ(first.count(), 0);
        EXPECT_EQ(second.count(), 1);
        EXPECT_EQ(view.idleHandler(), &second);
    }
    // The handlers' destruction cleared the view's link, so the later WantIdle touches no handler.
    EXPECT_EQ(view.idleHandler(), nullptr);
    view.WantIdle();  // its handler is gone: nothing happens
}

}  // namespace
