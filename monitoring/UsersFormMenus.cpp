/*
 * Builds the object list window's menus from nested TItem descriptions. Sub, Act and Sep make the
 * descriptions, and Add walks one recursively into a QMenu. Each separator, submenu, submenu
 * action and plain action gets its item's name as its object name, so MenuAction can find it
 * later. Add leaves every plain action disabled, so the window's rules must enable what works;
 * EnableDisableMainOptions then greys out top-level submenus that hold nothing usable. The sort
 * menu is built from SortMenuItems instead, as checkable actions in one exclusive group.
 */
#include "monitoring/UsersFormMenus.h"

#include "monitoring/UsersListRows.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <vector>

namespace {

// An item of a menu description: an action, a submenu or a separator.
struct TItem {
    // Becomes the object name of whatever Add makes, and the shown text when caption is empty.
    const char* name;
    QString caption;  // empty: the action's name
    // Read only when submenu is set.
    std::vector<TItem> items = {};
    // Stored as the action's data; 0 when the item gives none.
    int tag = 0;
    bool separator = false;
    // A hidden action is still created, only made invisible, so MenuAction still finds it.
    bool hidden = false;
    bool submenu = false;
};

TItem Sub(const char* name, const QString& caption, std::vector<TItem> items)
{
    // Aggregate initialisation leaves tag, separator and hidden at their defaults.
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
    // The names are ASCII literals, so reading them as Latin-1 keeps them unchanged.
    const QString name = QLatin1String(item.name);
    if (item.separator) {
        QAction* separator = menu.addSeparator();
        separator->setObjectName(name);
        return;
    }
    if (item.submenu) {
        // The submenu's menu action gets the name too, because MenuAction looks only for QActions.
        // Add never disables that action.
        QMenu* sub = menu.addMenu(item.caption.isEmpty() ? name : item.caption);
        sub->setObjectName(name);
        sub->menuAction()->setObjectName(name);
        for (const TItem& child : item.items)
            Add(*sub, child);
        return;
    }
    QAction* action = menu.addAction(item.caption.isEmpty() ? name : item.caption);
    action->setObjectName(name);
    action->setData(item.tag);
    // A hidden item keeps its place in the menu and comes back with setVisible(true).
    action->setVisible(!item.hidden);
    // No behaviour of its own in this edition: the window's rules and
    // handlers enable what does something.
    action->setEnabled(false);
}

}  // namespace

// Two submenus share the caption "Команди"; only their names, mnuComandi_Dev100 and
// mnuComandi_Normal, tell them apart.
void BuildObjectMenu(QMenu& menu)
{
    menu.setObjectName(QStringLiteral("PopupMenu"));
    // Most actions have no caption and show their bare name until something sets their text; only
    // the submenus and some command items get a caption here.
    const std::vector<TItem> items = {
        Sub("N29", QStringLiteral("Истории"),
            {Act("smUsersStatistic"), Act("mnuTodayGPRS"), Act("mnuPeriodHistory"), Act("smUsersHistory")}),
        Sub("N30", QStringLiteral("Документи"), {Act("mnuPathList")}),
        Sub("mnuPositions", QStringLiteral("Позиции"), {Act("smLastPos"), Act("smAskPosition")}),
        Sub("N22", QStringLiteral("Движение по обекти"),
            {Act("smUsersTrackStatistic"), Act("visNonVisObjects"), Act("smSchedule"), Sep("mnuUsrSepTracks"),
             Act("smWaitingPoint"), Act("smWaitingPointsLastSend")}),
        Sub("N6", QStringLiteral("Настройки"),
            {Act("smProfile"), Act("mnuRazhod"), Act("amServices"), Act("actmEditUserView"),
             Act("mnuChangePicture")}),
        Sub("mnuComandi_Dev100", QStringLiteral("Команди"),
            {Sub("vt310Sms", QStringLiteral("SMS"),
                 {Act("N43", QStringLiteral("Изпрати ID"), 10), Act("APN1", QStringLiteral("Изпрати APN"), 11),
                  Act("N41", QStringLiteral("Изпрати Server"), 12),
                  Act("N42", QStringLiteral("Изпрати интервал за доклади"), 13),
                  Act("GPRS1", QStringLiteral("Старт GPRS"), 14, true),
                  Act("GPRS2", QStringLiteral("Стоп GPRS"), 15, true)}),
             Sub("vt310Gprs", QStringLiteral("GPRS"),
                 {Act("Factorydefaults1", QStringLiteral("Нулира настройките"), 1),
                  Act("N40", QStringLiteral("Заспиване"), 2), Act("N44", QStringLiteral("Интервал за доклади"), 3),
                  Act("N45", QStringLiteral("Доклади при промяна на ъгъла"), 4),
                  Act("PingPong1", QStringLiteral("Ping-Pong"), 5), Act("GPSReset1", QStringLiteral("GPS Reset"), 6)}),
             Act("mnuVT310ControlPanel", QStringLiteral("Контролен панел..."))}),
        Sub("mnuComandi_Normal", QStringLiteral("Команди"),
            {Act("mnuSendProfile"), Act("mnuSendLogProfile"), Act("mnuSendLogProfileFormat"), Act("mnuSendReset"),
             Act("mnuSendVoice"), Act("mnuOptions")}),
        Sub("mnuZaiavki", QStringLiteral("Заявки"),
            {Act("smServerHistoryRequest"), Act("mnuPrecalcPathbook"), Act("smPathbookEventsRemove")}),
        Act("smGPRS"),
        Sub("smModem", QStringLiteral("Модем"),
            {Act("smHistoryRequest"), Act("smDataRequest"), Act("smVoiceRequest"), Act("smUploadFile"),
             Act("smMemDump")}),
        Act("mnuSysLog"),
        Act("mnuActiveServices"),
        Sep("mnuFavoritesSep"),
    };
    // The items are added in the order of the list, so the trailing mnuFavoritesSep ends what this
    // function adds.
    for (const TItem& item : items)
        Add(menu, item);
}

void BuildGroupMenu(QMenu& menu)
{
    menu.setObjectName(QStringLiteral("groupPopupMenu"));
    // mnuOutOfOrder gets a single-space caption, which is not empty, so its name is not shown as
    // its text.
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
    // Add disables every action, so enabling one must come after this loop. The lookup below is
    // dereferenced without a check, so mnuFavoritesRename must stay in the list above.
    for (const TItem& item : items)
        Add(menu, item);
    // Renaming a favourites group is this window's own command.
    MenuAction(menu, QStringLiteral("mnuFavoritesRename"))->setEnabled(true);
}

void BuildSortMenu(QMenu& menu)
{
    menu.setObjectName(QStringLiteral("mnuSortUsers"));
    // The group is parented to the menu and is deleted with it.
    auto* group = new QActionGroup(&menu);
    // One sort at most is checked; a stored sort the menu lacks checks none.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const TSortMenuItem& item : SortMenuItems()) {
        QAction* action = menu.addAction(item.caption);
        action->setObjectName(QLatin1String(item.name));
        action->setCheckable(true);
        // The tag travels as the action's data, so a checked action can be matched back to its
        // sort.
        action->setData(item.tag);
        action->setVisible(!item.hidden);
        // Hidden sort actions still join the group and take part in its exclusion.
        group->addAction(action);
    }
}

QAction* MenuAction(const QObject& menu, const QString& name)
{
    // findChild searches recursively by default, so actions inside nested submenus are found from
    // the top menu.
    return menu.findChild<QAction*>(name);
}

void EnableDisableMainOptions(QMenu& menu)
{
    // Only the direct items are judged, not nested submenus. mnuComandi_Dev100 counts as usable
    // through its vt310Sms item: that item's menu action is never disabled by Add, even when every
    // command inside is disabled.
    for (QAction* item : menu.actions()) {
        QMenu* sub = item->menu();
        if (sub == nullptr)
            continue;
        // A submenu whose items are all disabled, hidden or separators (or that has no items) ends
        // up disabled.
        bool usable = false;
        for (const QAction* child : sub->actions())
            usable = usable || (child->isEnabled() && child->isVisible() && !child->isSeparator());
        // Items without a submenu are skipped and keep their state.
        item->setEnabled(usable);
    }
}
