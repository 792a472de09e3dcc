/*
 * Builds the window's menus from a description tree of TItem values. Sub, Act and Sep make the
 * items, and Add turns each one into a separator, a submenu (recursing into its items) or an
 * action. Every item carries its name as its object name, and an action carries its tag as its
 * data. All actions start disabled; BuildGroupMenu then enables the rename item it finds by name.
 * BuildSortMenu skips the descriptions and makes one checkable action per SortMenuItems entry, all
 * in one action group.
 */
#include "monitoring/objectlist/UsersFormMenus.h"

#include "monitoring/objectlist/MyActions.h"
#include "monitoring/objectlist/UsersListRows.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <vector>

namespace {

// An item of a menu description: an action, a submenu or a separator.
struct TItem {
    const char* name;
    QString caption;  // empty: the action's name
    std::vector<TItem> items = {};
    int tag = 0;
    bool separator = false;
    bool hidden = false;
    bool submenu = false;
};

TItem Sub(const char* name, const QString& caption, std::vector<TItem> items)
{
    // Aggregate initialisation fills name, caption and items; every flag stays false.
    TItem item{name, caption, std::move(items)};
    item.submenu = true;
    return item;
}

TItem Act(const char* name, const QString& caption = QString(), int tag = 0, bool hidden = false)
{
    TItem item{name, caption};
    item.tag = tag;
    item.hidden = hidden;
    return item;
}

TItem Sep(const char* name = "")
{
    TItem item{name, QString()};
    item.separator = true;
    return item;
}

void Add(QMenu& menu, const TItem& item)
{
    // A separator, a submenu and its menu action all carry the item's name, so each one can be
    // found by it.
    const QString name = QLatin1String(item.name);
    if (item.separator) {
        QAction* separator = menu.addSeparator();
        separator->setObjectName(name);
        return;
    }
    if (item.submenu) {
        // With no caption, the name is shown.
        QMenu* sub = menu.addMenu(item.caption.isEmpty() ? name : item.caption);
        sub->setObjectName(name);
        sub->menuAction()->setObjectName(name);
        for (const TItem& child : item.items)
            Add(*sub, child);
        return;
    }
    QAction* action = menu.addAction(item.caption.isEmpty() ? name : item.caption);
    action->setObjectName(name);
    // The tag is 0 unless Act is given one.
    action->setData(item.tag);
    action->setVisible(!item.hidden);
    // No behaviour of its own in this edition: the window's rules and
    // handlers enable what does something.
    action->setEnabled(false);
}

}  // namespace

void BuildGroupMenu(QMenu& menu)
{
    menu.setObjectName(QStringLiteral("groupPopupMenu"));
    const std::vector<TItem> items = {
        Sub("mnuGrpSprawki", QStringLiteral("Справки за групата"),
            {Act("mnuGroupSpravka"), Act("mnuTableView", QStringLiteral("Списък с абонати...")),
             Act("mnuVisitedObjects")}),
        Sub("N51", QStringLiteral("Редакция"), {Act("mnuTracks"), Act("actmDrivers")}),
        Sep("N20"),
        Act("mnuGroupPrecalcHistory"),
        Act("actmSmsRequestsMsgs"),
        Act("actmGrpUploadRefuel"),
        Sub("mnuGrpSetupMenu", QStringLiteral("Настройки за групата"),
            {Act("mnuFavoritesRename", QStringLiteral("Преименувай групата..."))}),
        Sub("subMenuCopy", QStringLiteral("Copy"),
            {Act("mnuUsersCopy", QStringLiteral("Copy ID")), Act("CopyUID1", QStringLiteral("Copy UID")),
             Act("CopycompanyID1", QStringLiteral("Copy company IDs"))}),
        Sep("mnuSepAdm1"),
        Act("mnuOutOfOrder", QStringLiteral(" ")),
    };
    // Items are added in the order of `items`, which is the menu's order.
    for (const TItem& item : items)
        Add(menu, item);
    // Renaming a favourites group is this window's own command.
    FindMenuItem(menu, QStringLiteral("mnuFavoritesRename"))->setEnabled(true);
}

void BuildSortMenu(QMenu& menu)
{
    menu.setObjectName(QStringLiteral("mnuSortUsers"));
    // The group is parented to the menu and goes with it.
    auto* group = new QActionGroup(&menu);
    // One sort at most is checked; a stored sort the menu lacks checks none.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const TSortMenuItem& item : SortMenuItems()) {
        QAction* action = menu.addAction(item.caption);
        action->setObjectName(QLatin1String(item.name));
        action->setCheckable(true);
        action->setData(item.tag);
        // Hidden sorts (tags 3 and 4) are still added and grouped, so a stored sort with their tag
        // can check them.
        action->setVisible(!item.hidden);
        group->addAction(action);
    }
}
