/*
 * Checks the small floating user window: its frameless, on-top tool flags, size and close button;
 * which presses start a system move; and how its move timer makes it follow the cursor while
 * translucent. The tests replace the window's StartSystemMove, CursorPos and MouseDragging hooks
 * with lambdas, so no real drag or cursor is needed. They step the timer by invoking its timeout
 * signal directly.
 */
#include "monitoring/objectlist/uUndockedUserForm.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The opacity while following is 120 out of 255, about 0.47; EXPECT_DOUBLE_EQ compares it within a
// few units in the last place.
constexpr double kFollowingOpacity = 120 / 255.0;

}  // namespace

TEST(UndockedUserForm, FloatsFramelessOnTopAndClosesItself)
{
    // QPointer lets the test see the window delete itself after the close click.
    QPointer<TUndockedUserForm> form = new TUndockedUserForm;
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->size(), QSize(261, 96));
    EXPECT_EQ(form->windowOpacity(), 1.0);
    EXPECT_FALSE(form->MoveTimer->isActive());
    EXPECT_EQ(form->MoveTimer->interval(), 10);
    EXPECT_EQ(form->SearchUser->toolTip(), QStringLiteral("Затвори"));

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QTest::mouseClick(form->SearchUser, Qt::LeftButton);
    // Deferred deletes are delivered here, so the window is really gone before the pointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST(UndockedUserForm, LeftPressOnTheBodyStartsTheSystemMove)
{
    TUndockedUserForm form;
    int moves = 0;
    form.StartSystemMove = [&] {
        ++moves;
        return true;
    };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const struct {
        const char* name;
        QWidget* target;
        Qt::MouseButton button;
        int moves;
    } cases[] = {
        {"the picture", form.MyIMG, Qt::LeftButton, 1},
        {"the panel's border", form.MainPanel, Qt::LeftButton, 1},
        {"the right button", form.MyIMG, Qt::RightButton, 0},
        {"the close button", form.SearchUser, Qt::LeftButton, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        moves = 0;
        // The panel is pressed at (1,1), on its border; the other targets are pressed at their
        // centre.
        const QPoint at = c.target == form.MainPanel ? QPoint(1, 1) : c.target->rect().center();
        QTest::mousePress(c.target, c.button, Qt::NoModifier, at);
        QTest::mouseRelease(c.target, c.button, Qt::NoModifier, at);
        EXPECT_EQ(moves, c.moves);
    }
}

TEST(UndockedUserForm, FollowsTheCursorTranslucentOnlyWhileTheMouseDrags)
{
    TUndockedUserForm form;
    QPoint cursor(300, 200);
    bool dragging = true;
    form.CursorPos = [&] { return cursor; };
    form.MouseDragging = [&] { return dragging; };
    form.dX = -10;
    form.dY = 15;

    form.SetFollowing(true);
    EXPECT_TRUE(form.MoveTimer->isActive());
    EXPECT_DOUBLE_EQ(form.windowOpacity(), kFollowingOpacity);

    QMetaObject::invokeMethod(form.MoveTimer, "timeout");
    // Each step puts the window at the cursor plus the offsets: 300 - 10 and 200 + 15 give (290,
    // 215).
    EXPECT_EQ(form.pos(), QPoint(290, 215));
    EXPECT_DOUBLE_EQ(form.windowOpacity(), kFollowingOpacity);

    // The button is let go: one last step, then opaque and still.
    cursor = QPoint(400, 100);
    dragging = false;
    QMetaObject::invokeMethod(form.MoveTimer, "timeout");
    // After the release, the step still moves the window, to (400 - 10, 100 + 15) = (390, 115),
    // then stops the timer and restores full opacity.
    EXPECT_EQ(form.pos(), QPoint(390, 115));
    EXPECT_FALSE(form.MoveTimer->isActive());
    EXPECT_EQ(form.windowOpacity(), 1.0);

    // A timer the creator starts itself makes the window translucent at its first step.
    dragging = true;
    form.MoveTimer->start();
    // The handler is called directly with the timer already running, which shows that the first
    // step sets the opacity even without SetFollowing.
    form.MoveTimerTimer();
    EXPECT_DOUBLE_EQ(form.windowOpacity(), kFollowingOpacity);
    form.SetFollowing(false);
    EXPECT_EQ(form.windowOpacity(), 1.0);
}
