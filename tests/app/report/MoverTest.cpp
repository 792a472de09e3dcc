#include "app/report/mover.h"

#include "core/ui/FeCapPnl.h"
#include "tests/support/lib/TreePaths.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Mouse events sent to the widget's window, through the window system's path,
// so a drag's moves reach the widget that holds the grab, as they do on a
// desktop. (Qt Test's switch for the widget calls, QTEST_QPA_MOUSE_HANDLING,
// would change them for every source of the test program that the linker
// takes them from.)
QWindow* WindowOf(QWidget* widget)
{
    return widget->window()->windowHandle();
}

QPoint InWindow(QWidget* widget, QPoint pos)
{
    return WindowOf(widget)->mapFromGlobal(widget->mapToGlobal(pos));
}

void WindowMove(QWidget* widget, QPoint pos)
{
    QTest::mouseMove(WindowOf(widget), InWindow(widget, pos));
}

void WindowPress(QWidget* widget, QPoint pos)
{
    QTest::mousePress(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, pos));
}

void WindowRelease(QWidget* widget, QPoint pos)
{
    QTest::mouseRelease(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, pos));
}

void WindowClick(QWidget* widget, QPoint pos)
{
    QTest::mouseClick(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, pos));
}

void WindowDoubleClick(QWidget* widget, QPoint pos)
{
    QTest::mouseDClick(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, pos));
}

// A shown window with a free caption panel on it, counting the panel's clicks.
struct Window {
    QWidget form;
    TFECaptionPanel* panel;
    int clicks = 0;

    explicit Window(QRect bounds = QRect(10, 40, 300, 180))
    {
        form.resize(400, 500);
        panel = new TFECaptionPanel(&form);
        panel->setGeometry(bounds);
        QObject::connect(panel, &TFECustomCaptionPanel::clicked, [this] { ++clicks; });
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
};

// Drags from `from` through `path`, all in the coordinates of `space`,
// pressing on `target`.
void Drag(QWidget* target, QWidget* space, QPoint from, const std::vector<QPoint>& path,
          const std::function<void(size_t)>& afterStep = {})
{
    WindowMove(space, from);
    WindowPress(target, target->mapFrom(space, from));
    for (size_t i = 0; i < path.size(); ++i) {
        WindowMove(space, path[i]);
        if (afterStep)
            afterStep(i);
    }
    WindowRelease(target, target->mapFrom(space, path.empty() ? from : path.back()));
}

int NodeTop(const TMover& mover, int node)
{
    return mover.Node(node)->geometry().top();
}

}  // namespace

TEST(Mover, NodesAreStripsAcrossTheParentAtTheReferencePoints)
{
    struct Case {
        const char* name;
        QRect bounds;
        int top;     // nodes 0, 1, 2
        int middle;  // nodes 3, 7: top + height div 2 - 5
        int bottom;  // nodes 4, 5, 6: top + height - 5
    };
    const Case cases[] = {
        {"even size", {10, 40, 300, 180}, 40, 125, 215},
        {"odd size", {10, 40, 301, 181}, 40, 125, 216},
        {"at the origin", {0, 0, 50, 30}, 0, 10, 25},
        {"beyond the parent", {-20, 480, 100, 60}, 480, 505, 535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.bounds);
        TMover mover;
        mover.PositionNodes(w.panel);
        EXPECT_EQ(mover.CurrentNodeControl(), w.panel);
        const int expectedTop[TMover::kNodeCount] = {c.top,    c.top,    c.top,    c.middle,
                                                     c.bottom, c.bottom, c.bottom, c.middle};
        for (int i = 0; i < TMover::kNodeCount; ++i) {
            SCOPED_TRACE(i);
            QFrame* node = mover.Node(i);
            EXPECT_EQ(node->objectName(), QStringLiteral("Node%1").arg(i));
            EXPECT_EQ(node->parentWidget(), &w.form);
            EXPECT_EQ(node->geometry(), QRect(1, expectedTop[i], 398, TMover::kNodeHeight));
            EXPECT_EQ(node->isVisible(), i == TMover::kBottomNode);
        }
    }
}

TEST(Mover, LowerHandleSetsTheHeightButNeverTwentyOrLess)
{
    Window w;
    TMover mover;
    mover.Add(w.panel);
    mover.SetEnabled(true);
    mover.PositionNodes(w.panel);
    QFrame* handle = mover.Node(TMover::kBottomNode);
    ASSERT_TRUE(handle->isVisible());

    struct Step {
        int y;  // the cursor, below the panel's top
        int height;
    };
    const std::vector<Step> steps = {
        {100, 100}, {30, 30}, {21, 21}, {15, 21}, {20, 21}, {0, 21}, {-40, 21}, {60, 60}, {250, 250},
    };
    std::vector<QPoint> path;
    for (const Step& s : steps)
        path.push_back(QPoint(200, 40 + s.y));
    Drag(handle, &w.form, QPoint(200, 40 + 178), path, [&](size_t i) {
        SCOPED_TRACE(steps[i].y);
        EXPECT_EQ(w.panel->geometry(), QRect(10, 40, 300, steps[i].height));
        EXPECT_EQ(NodeTop(mover, TMover::kBottomNode), 40 + steps[i].height - 5);
    });
    EXPECT_EQ(w.panel->height(), 250);
    const QString pictures = BinaryPath(u"pictures/mover");
    QDir().mkpath(pictures);
    w.form.grab().save(pictures + QStringLiteral("/handle-after-drag.png"));
    // The drag was the handle's: the panel saw no click.
    EXPECT_EQ(w.clicks, 0);
}

TEST(Mover, DraggingAControlMovesItAndItsHandle)
{
    Window w;
    TMover mover;
    mover.Add(w.panel);
    mover.SetEnabled(true);
    Drag(w.panel, &w.form, QPoint(100, 100), {QPoint(110, 95), QPoint(130, 160)});
    EXPECT_EQ(w.panel->geometry(), QRect(40, 100, 300, 180));
    EXPECT_EQ(mover.CurrentNodeControl(), w.panel);
    EXPECT_EQ(NodeTop(mover, TMover::kBottomNode), 100 + 180 - 5);
    EXPECT_EQ(w.clicks, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the move cursor is gone again
}

TEST(Mover, AControlInALayoutKeepsItsPlaceButTakesTheHeight)
{
    QWidget form;
    form.resize(400, 600);
    auto* layout = new QVBoxLayout(&form);
    auto* panel = new TFECaptionPanel;
    auto* below = new TFECaptionPanel;
    panel->setFixedHeight(180);
    below->setFixedHeight(100);
    layout->addWidget(panel);
    layout->addWidget(below);
    layout->addStretch();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint place = panel->pos();

    TMover mover;
    mover.Add(panel);
    mover.Add(below);
    mover.SetEnabled(true);
    Drag(panel, &form, place + QPoint(50, 50), {place + QPoint(90, 120)});
    layout->activate();
    EXPECT_EQ(panel->pos(), place);

    QFrame* handle = mover.Node(TMover::kBottomNode);
    ASSERT_EQ(NodeTop(mover, TMover::kBottomNode), place.y() + 175);
    Drag(handle, &form, QPoint(200, place.y() + 177), {QPoint(200, place.y() + 80)});
    layout->activate();
    EXPECT_EQ(panel->pos(), place);
    EXPECT_EQ(panel->height(), 80);
    EXPECT_EQ(below->y(), place.y() + 80 + layout->spacing());
}

TEST(Mover, EnablingTwiceChangesNothingAndDisablingGivesTheClicksBack)
{
    Window w;
    TMover mover;
    mover.Add(w.panel);
    // Before any positioning no node shows, not even as a window of its own.
    mover.SetEnabled(true);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->objectName().startsWith(QStringLiteral("Node")));

    const QPoint caption(60, 100);
    WindowClick(w.panel, caption);
    EXPECT_EQ(w.clicks, 0);
    mover.SetEnabled(true);
    WindowClick(w.panel, caption);
    EXPECT_EQ(w.clicks, 0);

    mover.SetEnabled(false);
    WindowClick(w.panel, caption);
    EXPECT_EQ(w.clicks, 1);
    // The handle stays shown but no longer drags.
    QFrame* handle = mover.Node(TMover::kBottomNode);
    EXPECT_TRUE(handle->isVisible());
    Drag(handle, &w.form, QPoint(200, 40 + 177), {QPoint(200, 100)});
    EXPECT_EQ(w.panel->height(), 180);

    // Disabling twice keeps the clicks; a control added while on is taken too.
    mover.SetEnabled(false);
    WindowClick(w.panel, caption);
    EXPECT_EQ(w.clicks, 2);
    mover.Clear();
    mover.SetEnabled(true);
    WindowClick(w.panel, caption);
    EXPECT_EQ(w.clicks, 3);
    mover.Add(w.panel);
    WindowClick(w.panel, caption);
    EXPECT_EQ(w.clicks, 3);
}

// The frame takes the panel's mouse handlers, not its collapse button.
TEST(Mover, ACaptionPanelsCollapseButtonKeepsWorkingWhileTheMoverIsOn)
{
    Window w;
    TMover mover;
    mover.Add(w.panel);
    mover.SetEnabled(true);
    mover.PositionNodes(w.panel);
    w.panel->grab();  // the button's place is known once painted
    const QPoint button = w.panel->BtnRect().ToQRect().center();
    const int collapsed = TFECustomCaptionPanel::kDefaultCaptionHeight + 2;

    WindowClick(w.panel, button);
    EXPECT_EQ(w.panel->PanelState(), psCollapsed);
    EXPECT_EQ(w.panel->height(), collapsed);
    // The handle follows the lower edge; the ordinary click still rests.
    EXPECT_EQ(NodeTop(mover, TMover::kBottomNode), 40 + collapsed - 5);
    EXPECT_EQ(w.clicks, 0);
    // A double click is two clicks of the button.
    WindowDoubleClick(w.panel, button);
    EXPECT_EQ(w.panel->PanelState(), psCollapsed);
    WindowClick(w.panel, button);
    EXPECT_EQ(w.panel->PanelState(), psExpanded);
    EXPECT_EQ(w.panel->height(), 180);
    EXPECT_EQ(NodeTop(mover, TMover::kBottomNode), 40 + 180 - 5);

    // A handler of the button is called instead of the collapse.
    int handled = 0;
    w.panel->OnBtnClick = [&](TFECustomCaptionPanel*) { ++handled; };
    WindowClick(w.panel, button);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(w.panel->PanelState(), psExpanded);
    EXPECT_EQ(w.clicks, 0);
    EXPECT_EQ(w.panel->geometry(), QRect(10, 40, 300, 180));  // pressing on the button moved nothing
}

TEST(Mover, OutlivesTheWindowItsNodesStandOn)
{
    TMover mover;
    {
        Window w;
        mover.Add(w.panel);
        mover.SetEnabled(true);
        mover.PositionNodes(w.panel);
    }
    EXPECT_EQ(mover.Node(TMover::kBottomNode), nullptr);
    EXPECT_EQ(mover.CurrentNodeControl(), nullptr);
    mover.SetEnabled(false);
    mover.PositionNodes(nullptr);
}
