#pragma once
// The object list's actions: one named QAction for each action of the
// action module that the list's menus show, and for each command the list
// carries out itself (copying ids, the table view, the tracker commands and
// control panel, the visited-objects report). Menus hold these actions, so an
// item shows its action's caption and state; the rules of UsersMenuRules
// decide the states when a menu opens. Actions that do nothing in this
// edition start disabled. The grid operations (save, print, spreadsheet)
// are TActM's.

#include "monitoring/objectlist/UsersMenuRules.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TTableForm;
class TVT310CommandForm;

// One object of the list as the commands read it.
struct TListedObject {
    int id = 0;  // 0: no object
    QString uid;
    QString gsm;
    QString model;
    QString reg_number;
    int main_type = 0;
    QString caption;  // the plain caption (Current only)
};

// What the commands read of the object list window.
struct TObjectListSource {
    std::function<std::vector<TListedObject>()> Rows;  // every row, in list order
    std::function<TListedObject()> Current;            // the current row; id 0 when none
    std::function<QString()> SelectedCats;             // the selected node's ids, joined by ","
    std::function<QWidget*()> Owner;                   // what owns the windows opened; null: none
};

// The services the commands hand over to: the tracker command senders (true
// when the server confirmed) and the visited-objects report. Empty: the
// command does nothing.
struct TObjectListServices {
    std::function<bool(int code, int id)> SendVT310SmsCommand;
    std::function<bool(int code, int id)> SendVT310GprsCommand;
    std::function<void(int id, const QString& gsm, const QString& caption)> OpenVisitedObjectsReport;
};

// An action of the registry: its name, caption, whether it starts enabled
// and shown, the tag the commands read, and whether the list carries it out
// itself (a command) rather than it being one of the module's actions.
struct TActionDef {
    const char* name;
    QString caption;
    bool enabled;
    bool visible;
    int tag;
    bool command;
};
const std::vector<TActionDef>& ObjectListActionDefs();

// The columns of the table view: id, model, reg_number, gsm, and uid for
// administrators of type 1.
QStringList UsersTableColumns(int adminType);

// The values of one field of all rows, in list order, joined by "," (what
// the copy commands put on the clipboard).
QString JoinListValues(const std::vector<TListedObject>& rows, const QString& field);

// A menu item's tag is its data(): favourites items carry -(group index + 1),
// the tracker commands their command code.

// The item (or submenu) named `name` among a menu's items and those of its
// submenus, depth first; null when there is none. Unlike a search of the
// menu's children, it finds the registry's actions a menu shows.
QAction* FindMenuItem(const QMenu& menu, const QString& name);

class TMyActions : public QObject {
    Q_OBJECT
public:
    explicit TMyActions(QObject* parent = nullptr);

    // The action of that name; null when there is none.
    QAction* Action(const QString& name) const;
    QStringList Names() const;

    TObjectListSource Source;
    TObjectListServices Services;
    // The administrator's type the table view reads; 0 until set.
    std::function<int()> AdminType;

    // Fills an empty menu with the object menu's items (ObjectMenuLayout),
    // each bound item being the registry's action. Favourites items go after.
    void BuildObjectMenu(QMenu& menu) const;
    // Puts the registry's action in place of every item of the menu (and its
    // submenus) named after one of the registry's actions, so the item shows
    // the action's caption and state and its click runs the action. The
    // replaced item is only taken out of the menu.
    void BindMenu(QMenu& menu) const;

    // The menu's items with their states, the registry's actions, and the
    // named items of `others` (found in those menus by name).
    TMenuStates ReadMenu(const QMenu& menu, const std::vector<const QMenu*>& others = {}) const;
    // Sets the actions, the menu's items and those of `others` as the states say.
    void WriteMenu(QMenu& menu, const TMenuStates& states, const std::vector<QMenu*>& others = {}) const;

    // The object menu's rules on a menu, when it opens. `groupMenu` holds the
    // rules' items outside the object menu (mnuSepAdm1, mnuOutOfOrder); the
    // result tells the rest (mmSupportSystem's visibility among `others`).
    TMenuStates EnableDisableMenuItems(QMenu& objectMenu, const TObjectMenuInputs& inputs,
                                       QMenu* groupMenu = nullptr) const;
    // Each submenu of `menu` enabled exactly when one of its items can be used.
    void EnableDisableMainOptions(QMenu& menu) const;

    // The commands.
    void mnuUsersCopyClick();
    void CopyUID1Click();
    void CopycompanyID1Click();
    // The table view of the list's rows; null when the list gives none.
    TTableForm* mnuTableViewClick();
    // A tracker command by the item's tag; false when the sender is not set
    // or the server did not confirm.
    bool TrackerCommandClick(const QString& itemName);
    // The tracker command window of the current object; null when it could
    // not be opened (the profile was not read and the user gave up).
    TVT310CommandForm* mnuVT310ControlPanelClick();
    // The visited-objects report of the current object.
    void N8Click();

private:
    void Add(const TActionDef& def);

    QHash<QString, QAction*> actions_;
    QStringList names_;
};
