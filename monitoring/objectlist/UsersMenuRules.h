#pragma once
// The object list's menus without their widgets: which items of the object
// menu are enabled, shown and checked for the current object and the
// administrator, and the rule every popup menu of the list shares: a
// submenu is enabled exactly when one of its items can be used. The
// windows read their menus into these records, run the rules and write the
// states back (TMyActions).

#include "core/base/AdminOptions.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

struct TMenuItemState {
    bool enabled = true;
    bool visible = true;
    bool checked = false;

    bool operator==(const TMenuItemState&) const = default;
};

// One item of a popup menu: a command, a separator or a submenu. An item
// bound to an action of the action module shows that action's state; its
// own state is not used.
struct TMenuEntry {
    QString name;
    QString action;  // the action it is bound to; empty for an item of its own
    bool separator = false;
    int tag = 0;  // a favourites group's item: -(group index + 1)
    TMenuItemState state;
    std::vector<TMenuEntry> items;
};

// A popup menu and the action module's actions, as the rules read and set them.
struct TMenuStates {
    std::vector<TMenuEntry> menu;  // the top-level items
    QHash<QString, TMenuItemState> actions;
    // Items the rules name that lie outside this menu (the group menu's
    // mnuSepAdm1 and mnuOutOfOrder, the main window's mmSupportSystem).
    QHash<QString, TMenuItemState> others;

    // The action of that name; an action the module lacks is added in the
    // default state, so a rule that names it changes nothing that is shown.
    TMenuItemState& Action(const QString& name);
    // The menu's item of that name (depth first), else one of `others`.
    TMenuItemState& Item(const QString& name);
    // What an entry shows: its action's state, or its own.
    TMenuItemState Shown(const TMenuEntry& entry) const;
    // The entry of that name, depth first; null when the menu has none.
    const TMenuEntry* Find(const QString& name) const;
};

// Whether an item can be used: enabled, shown and not a separator.
bool Usable(const TMenuStates& states, const TMenuEntry& entry);

// Each top-level item that has items of its own is enabled exactly when one
// of them can be used (a submenu of separators only is disabled).
void EnableDisableMainOptions(TMenuStates& states);

// What the object menu's rules read of the current row; id 0 when the list
// has no current row.
struct TObjectMenuRow {
    int id = 0;
    int main_type = 0;
    QString active_services;
    int cb_nav = 0;  // 1: the device takes navigation messages
    bool has_display = false;
};

// Objects of this type carry a VT310 tracker: their commands go through
// the tracker menu, and they have neither positions nor modem requests.
constexpr int kTrackerMainType = 100;

struct TObjectMenuInputs {
    TAdminOptions admin;
    TObjectMenuRow row;
    // The ids of each favourites group, one decimal text per line; group i
    // belongs to the menu item of tag -(i + 1).
    std::vector<QStringList> favorites;
};

// The object menu's state rules, in their order: an object makes the top
// level enabled; the modem items follow the action mnuPhone; rights and the
// administrator's type govern the requests, the commands and the
// administrator's items; a limited administrator loses the position
// request, GPRS, the requests and both command menus; each favourites item
// is checked when the object is in its group; a VT310 tracker gets the
// tracker command menu instead of the ordinary one and loses positions and
// modem; at last every submenu is enabled exactly when one of its items can
// be used, which may enable again a menu that the limited rule disabled:
// the server checks the rights of every command itself.
void EnableDisableMenuItems(TMenuStates& states, const TObjectMenuInputs& in);

// The object menu as it is built: the top-level items with their captions
// and the actions or commands under them, in order. Separators have names
// but no caption.
struct TMenuLayoutItem {
    const char* name;
    QString caption;  // empty for an item bound to an action, which takes the action's caption
    const char* action = nullptr;  // the action the item shows
    bool separator = false;
    std::vector<TMenuLayoutItem> items;
};
const std::vector<TMenuLayoutItem>& ObjectMenuLayout();

// The tracker commands of the object menu: the item, its caption, the
// command code (the item's tag) and whether it goes by SMS or by GPRS.
enum class TTrackerChannel { Sms, Gprs };
struct TTrackerCommandItem {
    const char* name;
    QString caption;
    int tag;
    TTrackerChannel channel;
    bool hidden;
};
constexpr int kTrackerCommandCount = 12;
const std::vector<TTrackerCommandItem>& TrackerCommandItems();
