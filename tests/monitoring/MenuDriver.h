#pragma once
// Menus and buttons of the monitoring windows used as the user uses them:
// a context menu asked for with the event the mouse sends, a shown menu's
// item reached through its submenus and clicked with the mouse, a button
// clicked with the mouse. An item or button is found by its name in the
// window as the program builds it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The name a menu item goes by: its own, else its submenu's.
inline QString MenuItemName(const QAction* item)
{
    if (!item->objectName().isEmpty() || item->menu() == nullptr)
        return item->objectName();
    return item->menu()->objectName();
}

// The items from `menu` down to the one named `name` (submenus first), depth
// first; empty when the menu holds no such item.
inline std::vector<QAction*> MenuPathTo(const QMenu& menu, const QString& name)
{
    for (QAction* item : menu.actions()) {
        if (MenuItemName(item) == name)
            return {item};
        if (item->menu() != nullptr) {
            std::vector<QAction*> below = MenuPathTo(*item->menu(), name);
            if (!below.empty()) {
                below.insert(below.begin(), item);
                return below;
            }
        }
    }
    return {};
}

// The context menu of `widget` asked for with the right mouse button at `at`
// (widget coordinates), as the window system sends it.
inline void RequestContextMenu(QWidget* widget, QPoint at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

// The menu that is open now, if any.
inline QMenu* OpenMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Chooses the item `name` of the shown `menu`: each submenu on the way is
// opened as the keyboard opens it, and the item is clicked with the mouse.
// Fails, saying why, when the menu is not shown or the item is missing,
// hidden or disabled on the way.
inline ::testing::AssertionResult ChooseMenuItem(QMenu& menu, const QString& name)
{
    if (!menu.isVisible())
        return ::testing::AssertionFailure()
               << "the menu " << menu.objectName().toStdString() << " is not shown";
    const std::vector<QAction*> path = MenuPathTo(menu, name);
    if (path.empty())
        return ::testing::AssertionFailure() << "no item " << name.toStdString();
    QMenu* shown = &menu;
    for (QAction* item : path) {
        const std::string what = MenuItemName(item).toStdString();
        if (!item->isVisible())
            return ::testing::AssertionFailure() << what << " is hidden";
        if (!item->isEnabled())
            return ::testing::AssertionFailure() << what << " is disabled";
        if (item->menu() != nullptr) {
            shown->setActiveAction(item);
            QTest::keyClick(shown, Qt::Key_Right);
            if (!item->menu()->isVisible())
                return ::testing::AssertionFailure() << "the submenu " << what << " did not open";
            shown = item->menu();
            continue;
        }
        const QRect where = shown->actionGeometry(item);
        if (where.isEmpty())
            return ::testing::AssertionFailure() << what << " has no place in its menu";
        QTest::mouseClick(shown, Qt::LeftButton, Qt::NoModifier, where.center());
    }
    return ::testing::AssertionSuccess();
}

// The button named `name` among `window`'s children, clicked with the left
// mouse button. Fails when there is none or it is hidden or disabled.
inline ::testing::AssertionResult ClickButton(QWidget& window, const QString& name)
{
    auto* button = window.findChild<QAbstractButton*>(name);
    if (button == nullptr)
        return ::testing::AssertionFailure() << "no button " << name.toStdString();
    if (!button->isVisible())
        return ::testing::AssertionFailure() << name.toStdString() << " is hidden";
    if (!button->isEnabled())
        return ::testing::AssertionFailure() << name.toStdString() << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return ::testing::AssertionSuccess();
}

// The buttons of `window` a user clicks: its own, not the parts of Qt's
// widgets (a tab bar's scroll arrows, a grid's corner, a toolbar's
// extension arrow).
inline std::vector<QAbstractButton*> WindowButtons(const QWidget& window)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        const QWidget* parent = button->parentWidget();
        if (qobject_cast<const QTabBar*>(parent) == nullptr &&
            qobject_cast<const QAbstractItemView*>(parent) == nullptr &&
            !button->inherits("QToolBarExtension"))
            buttons.push_back(button);
    }
    return buttons;
}

// Runs `act` on the modal window of type T once it shows: a command that
// opens a dialog runs its own event loop, in which this looks for it turn
// after turn (it gives up after many turns without one).
template <typename T>
void WhenModalShows(std::function<void(T* window)> act)
{
    constexpr int kTurns = 1000;
    struct TSeek {
        std::function<void(T*)> act;
        void Turn(const std::shared_ptr<TSeek>& self, int turnsLeft)
        {
            if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
                act(window);
                return;
            }
            if (turnsLeft > 0)
                QTimer::singleShot(0, [self, turnsLeft] { self->Turn(self, turnsLeft - 1); });
        }
    };
    auto seek = std::make_shared<TSeek>(TSeek{std::move(act)});
    QTimer::singleShot(0, [seek] { seek->Turn(seek, kTurns); });
}
