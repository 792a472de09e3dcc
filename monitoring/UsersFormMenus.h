#pragma once
// The object list window's menus as plain menus: the object menu, the group
// menu and the sort menu. Every item and action carries its name as its
// object name, so the window's rules find them with MenuAction. Actions that
// do nothing in this edition start disabled.

#include <QString>

class QAction;
class QMenu;
class QObject;

// Fills the object menu (its items before the favourites groups' ones).
void BuildObjectMenu(QMenu& menu);
// Fills the group menu of the category tree.
void BuildGroupMenu(QMenu& menu);
// Fills the sort menu: one checkable item per sort (SortMenuItems), the tag
// as the action's data.
void BuildSortMenu(QMenu& menu);

// The action (an item, or a submenu's item) named `name` anywhere in a menu;
// null when there is none.
QAction* MenuAction(const QObject& menu, const QString& name);

// Enables each top-level item that has sub-items exactly when one of them
// is enabled, visible and not a separator.
void EnableDisableMainOptions(QMenu& menu);
