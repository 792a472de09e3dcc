#pragma once
// The object list window's own menus: the group menu of the category tree
// and the sort menu (the object menu is the action registry's, TMyActions).
// Every item carries its name as its object name; items named after an
// action of the registry are replaced by it (TMyActions::BindMenu). Items
// that do nothing in this edition start disabled.

#include <QString>

class QMenu;

// Fills the group menu of the category tree.
void BuildGroupMenu(QMenu& menu);
// Fills the sort menu: one checkable item per sort (SortMenuItems), the tag
// as the action's data.
void BuildSortMenu(QMenu& menu);
