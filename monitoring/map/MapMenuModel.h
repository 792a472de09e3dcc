#pragma once
// A map object's popup menu as plain data: the engine has no widgets, so the
// view turns the model into a real menu and answers which item was chosen.

#include <QString>

#include <vector>

struct TMapMenuItem {
    QString caption;  // "-" is a separator line
    int tag = -1;     // selects the handler through the view texts' menu_actions_array
    QString action;   // the name of the object's handler; empty: none
    bool enabled = true;
    bool visible = true;
    bool checked = false;

    bool IsSeparator() const { return caption == QStringLiteral("-"); }
    bool operator==(const TMapMenuItem&) const = default;
};

struct TMapMenuModel {
    std::vector<TMapMenuItem> items;
    bool operator==(const TMapMenuModel&) const = default;
};
