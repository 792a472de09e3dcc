#pragma once
// The object list window driven as a user drives it, for its tests: shown and
// started, and a category's node clicked with the mouse, the timers the
// window starts for these driven at once.

#include "monitoring/objectlist/uUsersForm.h"

#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

// Shows the window and runs its start-up. The window's own start-up timer is
// stopped first: on a loaded machine it would fire while the window waits to
// be shown, and the start-up would run twice.
inline void StartUsersForm(TUsersForm& form)
{
    EXPECT_TRUE(form.StartupTimer->isActive());
    form.StartupTimer->stop();
    form.resize(400, 700);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.StartupTimerTimer();
}

// A click on the node of category `id`, its ancestors opened first, then the
// selection timer (200 ms) driven.
inline void ClickCategoryNode(TUsersForm& form, int id)
{
    const QModelIndex node = form.catModel->IndexOfNode(form.catModel->FindNodeById(id));
    ASSERT_TRUE(node.isValid()) << id;
    for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
        form.CatTree->expand(up);
    const QRect rect = form.CatTree->visualRect(node);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(form.CatTree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    ASSERT_TRUE(form.CatTreeChangeTimer->isActive());
    EXPECT_EQ(form.CatTreeChangeTimer->interval(), 200);
    form.CatTreeChangeTimerTimer();
}
