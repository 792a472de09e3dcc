#pragma once
// The object list window driven as a user drives it, for its tests: shown and
// started, and a category's node clicked with the mouse, the timers the
// window starts for these driven at once. The window keeps its controls to
// itself: the tests reach them by their object names.

#include "monitoring/objectlist/uUsersForm.h"
#include "tests/monitoring/NamedChild.h"

#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

inline TCatTreeView* CatTree(const TUsersForm& form)
{
    return Named<TCatTreeView>(form, "CatTree");
}

inline TCatTreeModel* CatModel(const TUsersForm& form)
{
    return qobject_cast<TCatTreeModel*>(CatTree(form)->model());
}

// The list of object cards and its rows.
inline QTableView* NewLook(const TUsersForm& form)
{
    return Named<QTableView>(form, "NewLook");
}

inline TFoundUsersModel* UsersModel(const TUsersForm& form)
{
    return qobject_cast<TFoundUsersModel*>(NewLook(form)->model());
}

// The search edit over the list.
inline QLineEdit* SearchEdit(const TUsersForm& form)
{
    return Named<QLineEdit>(form, "srchUsr");
}

inline QTimer* Timer(const TUsersForm& form, const char* name)
{
    return Named<QTimer>(form, name);
}

// The object menu, the group menu and the sort menu.
inline QMenu* ObjectPopup(const TUsersForm& form)
{
    return Named<QMenu>(form, "PopupMenu");
}

inline QMenu* GroupMenu(const TUsersForm& form)
{
    return Named<QMenu>(form, "groupPopupMenu");
}

inline QMenu* SortMenu(const TUsersForm& form)
{
    return Named<QMenu>(form, "mnuSortUsers");
}

// Shows the window and runs its start-up. The window's own start-up timer is
// stopped first: on a loaded machine it would fire while the window waits to
// be shown, and the start-up would run twice.
inline void StartUsersForm(TUsersForm& form)
{
    EXPECT_TRUE(Timer(form, "StartupTimer")->isActive());
    Timer(form, "StartupTimer")->stop();
    form.resize(400, 700);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.StartupTimerTimer();
}

// A click on the node of category `id`, its ancestors opened first, then the
// selection timer (200 ms) driven.
inline void ClickCategoryNode(TUsersForm& form, int id)
{
    const QModelIndex node = CatModel(form)->IndexOfNode(CatModel(form)->FindNodeById(id));
    ASSERT_TRUE(node.isValid()) << id;
    for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
        CatTree(form)->expand(up);
    const QRect rect = CatTree(form)->visualRect(node);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(CatTree(form)->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    ASSERT_TRUE(Timer(form, "CatTreeChangeTimer")->isActive());
    EXPECT_EQ(Timer(form, "CatTreeChangeTimer")->interval(), 200);
    form.CatTreeChangeTimerTimer();
}
