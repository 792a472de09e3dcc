/*
 * Builds the object list's action registry: one QAction per definition, owned by TMyActions and
 * looked up by name, with the list's own commands connected to their handlers. Menus get the
 * shared actions in one of two ways: BuildObjectMenu builds them from ObjectMenuLayout, and
 * BindMenu swaps existing items for registry actions. Either way, several menus show one action
 * and its state. The enabling rules work on a snapshot: ReadMenu copies the states of the
 * registry, the menu and other menus into TMenuStates, the rule functions change it, and WriteMenu
 * writes it back by position, so the menu must not change between the read and the write. The
 * commands read the window only through Source and act only through Services.
 */
#include "monitoring/objectlist/MyActions.h"

#include "monitoring/objectlist/uTableForm.h"
#include "monitoring/commands/uVT310CommandForm.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Shown, but doing nothing in this edition: such an action starts disabled,
// and only the menu rules enable it.
TActionDef Inert(const char* name, const QString& caption) { return {name, caption, false, true, 0, false}; }
// Unlike Inert, a command starts enabled and keeps its tag, which the tracker commands use to
// carry their command code.
TActionDef Command(const char* name, const QString& caption, int tag = 0, bool visible = true)
{
    return {name, caption, true, visible, tag, true};
}

// A menu item that shows an action under another name.
QString ActionOfItem(const QString& itemName)
{
    // "usrsmGPRS" is the only alias: an item of that name is bound to, read as and looked up as
    // the "smGPRS" action. Every other name maps to itself.
    if (itemName == QStringLiteral("usrsmGPRS"))
        return QStringLiteral("smGPRS");
    return itemName;
}

// A named action or a plain item reads as its own name, possibly "". Only an unnamed submenu item
// falls back to its submenu's name, so submenus named on the QMenu alone are still found.
QString ItemName(const QAction* action)
{
    if (!action->objectName().isEmpty() || action->menu() == nullptr)
        return action->objectName();
    return action->menu()->objectName();
}

// Items marked as favourites are made checkable before the check state is applied, so their check
// mark is written even when they were created uncheckable. For other uncheckable items,
// state.checked is ignored.
void WriteState(QAction* action, const TMenuItemState& state, bool favorites)
{
    action->setEnabled(state.enabled);
    action->setVisible(state.visible);
    if (favorites)
        action->setCheckable(true);
    if (action->isCheckable())
        action->setChecked(state.checked);
}

// Every item of a menu and its submenus, depth first.
void CollectItems(const QMenu& menu, std::vector<QAction*>& out)
{
    // Separators and the submenu items themselves are included as well, each submenu item being
    // followed at once by its own items.
    for (QAction* action : menu.actions()) {
        out.push_back(action);
        if (action->menu() != nullptr)
            CollectItems(*action->menu(), out);
    }
}

}  // namespace

// The first match in depth-first order wins; e.g. a name shared by an item inside the first
// submenu and a later top-level item returns the one inside the submenu.
QAction* FindMenuItem(const QMenu& menu, const QString& name)
{
    std::vector<QAction*> items;
    CollectItems(menu, items);
    for (QAction* item : items) {
        if (ItemName(item) == name)
            return item;
    }
    return nullptr;
}

const std::vector<TActionDef>& ObjectListActionDefs()
{
    // Built once, on the first call, and shared afterwards. The tracker command items are appended
    // after the fixed list, so they also come last in the registry's Names().
    static const std::vector<TActionDef> defs = [] {
        std::vector<TActionDef> d = {
            // The object menu's actions.
            Inert("smUsersStatistic", QStringLiteral("Статистика...")),
            Inert("mnuTodayGPRS", QStringLiteral("История за днес...")),
            Inert("mnuPeriodHistory", QStringLiteral("История за период...")),
            Inert("smUsersHistory", QStringLiteral("Архив...")),
            Inert("mnuPathList", QStringLiteral("Пътен лист...")),
            Inert("smLastPos", QStringLiteral("Последна позиция...")),
            Inert("smAskPosition", QStringLiteral("Заявка за позиция")),
            Inert("smUsersTrackStatistic", QStringLiteral("Движение по маршрути...")),
            Command("visNonVisObjects", QStringLiteral("Посетени и непосетени обекти...")),
            Inert("smSchedule", QStringLiteral("Разписание...")),
            Inert("smWaitingPoint", QStringLiteral("Точки на изчакване...")),
            Inert("smWaitingPointsLastSend", QStringLiteral("Последно изпратени точки на изчакване...")),
            Inert("smProfile", QStringLiteral("Профил...")),
            Inert("mnuRazhod", QStringLiteral("Разход на гориво...")),
            Inert("amServices", QStringLiteral("Услуги...")),
            Inert("actmEditUserView", QStringLiteral("Изглед на абоната...")),
            Inert("mnuChangePicture", QStringLiteral("Смяна на иконата...")),
            Inert("mnuSendProfile", QStringLiteral("Изпрати профил")),
            Inert("mnuSendLogProfile", QStringLiteral("Изпрати профил на записа")),
            Inert("mnuSendLogProfileFormat", QStringLiteral("Изпрати формат на записа")),
            Inert("mnuSendReset", QStringLiteral("Рестарт на устройството")),
            Inert("mnuSendVoice", QStringLiteral("Гласово повикване")),
            Inert("mnuOptions", QStringLiteral("Опции...")),
            Inert("smServerHistoryRequest", QStringLiteral("Заявка за история от сървъра...")),
            Inert("mnuPrecalcPathbook", QStringLiteral("Преизчисли пътния лист...")),
            Inert("smPathbookEventsRemove", QStringLiteral("Изтрий събитията от пътния лист...")),
            Inert("smGPRS", QStringLiteral("GPRS...")),
            Inert("smHistoryRequest", QStringLiteral("Заявка за история")),
            Inert("smDataRequest", QStringLiteral("Заявка за данни")),
            Inert("smVoiceRequest", QStringLiteral("Заявка за глас")),
            Inert("smUploadFile", QStringLiteral("Изпрати файл...")),
            Inert("smMemDump", QStringLiteral("Извличане на паметта")),
            Inert("mnuSysLog", QStringLiteral("Системен журнал...")),
            // Actions the object menu's rules govern elsewhere.
            Inert("mnuPhone", QStringLiteral("Телефон")),
            Inert("mnuActiveServices", QStringLiteral("Активни услуги...")),
            Inert("mnuStopGPRSAll", QStringLiteral("Спри GPRS на всички")),
            Inert("mnuClearHistoryRequest", QStringLiteral("Изчисти заявките за история")),
            Inert("mnuUserTerminal", QStringLiteral("Терминал...")),
            Inert("mnuEditVisibleFields", QStringLiteral("Видими полета...")),
            Inert("actMSearchForCases", QStringLiteral("Търсене на случаи...")),
            Inert("actMSearchByCity", QStringLiteral("Търсене по град...")),
            Inert("actMEditProblems", QStringLiteral("Проблеми...")),
            Inert("mnuNavigation", QStringLiteral("Навигационни съобщения...")),
            // The group menu's actions.
            Inert("mnuGroupSpravka", QStringLiteral("Справка за групата...")),
            Inert("mnuVisitedObjects", QStringLiteral("Посетени обекти...")),
            Inert("mnuTracks", QStringLiteral("Маршрути...")),
            Inert("actmDrivers", QStringLiteral("Шофьори...")),
            Inert("mnuGroupPrecalcHistory", QStringLiteral("Преизчисли историята на групата...")),
            Inert("actmSmsRequestsMsgs", QStringLiteral("SMS заявки и съобщения...")),
            Inert("actmGrpUploadRefuel", QStringLiteral("Зареждания на групата...")),
            // The list's own commands.
            Command("mnuUsersCopy", QStringLiteral("Copy ID")),
            Command("CopyUID1", QStringLiteral("Copy UID")),
            Command("CopycompanyID1", QStringLiteral("Copy company IDs")),
            Command("mnuTableView", QStringLiteral("Списък с абонати...")),
            Command("mnuVT310ControlPanel", QStringLiteral("Контролен панел...")),
        };
        // A hidden tracker item becomes an action that starts invisible, and its tag holds the
        // command code that TrackerCommandClick sends.
        for (const TTrackerCommandItem& item : TrackerCommandItems())
            d.push_back(Command(item.name, item.caption, item.tag, !item.hidden));
        return d;
    }();
    return defs;
}

// e.g. adminType 1 gives five columns ending in "uid"; any other value, 0 included, gives the
// first four.
QStringList UsersTableColumns(int adminType)
{
    QStringList columns = {QStringLiteral("id"), QStringLiteral("model"), QStringLiteral("reg_number"),
                           QStringLiteral("gsm")};
    if (adminType == 1)
        columns << QStringLiteral("uid");
    return columns;
}

namespace {

// An unknown field name gives an empty string, so each row still has its slot in the joined text
// and its cell in the table.
QString FieldOf(const TListedObject& row, const QString& field)
{
    if (field == QStringLiteral("id"))
        return QString::number(row.id);
    if (field == QStringLiteral("uid"))
        return row.uid;
    if (field == QStringLiteral("gsm"))
        return row.gsm;
    if (field == QStringLiteral("model"))
        return row.model;
    if (field == QStringLiteral("reg_number"))
        return row.reg_number;
    return QString();
}

void SetClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

}  // namespace

// e.g. rows with ids 3, 7 and 12 give "3,7,12"; no rows give an empty string.
QString JoinListValues(const std::vector<TListedObject>& rows, const QString& field)
{
    QStringList values;
    values.reserve(static_cast<qsizetype>(rows.size()));
    for (const TListedObject& row : rows)
        values << FieldOf(row, field);
    return values.join(u',');
}

TMyActions::TMyActions(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MyActions"));
    for (const TActionDef& def : ObjectListActionDefs())
        Add(def);

    // `on` looks each action up by name in actions_, so every definition must be added before its
    // handler is connected.
    const auto on = [this](const char* name, auto handler) {
        connect(actions_.value(QLatin1String(name)), &QAction::triggered, this, handler);
    };
    on("mnuUsersCopy", [this] { mnuUsersCopyClick(); });
    on("CopyUID1", [this] { CopyUID1Click(); });
    on("CopycompanyID1", [this] { CopycompanyID1Click(); });
    on("mnuTableView", [this] { mnuTableViewClick(); });
    on("mnuVT310ControlPanel", [this] { mnuVT310ControlPanelClick(); });
    on("visNonVisObjects", [this] { N8Click(); });
    for (const TTrackerCommandItem& item : TrackerCommandItems()) {
        const QString name = QLatin1String(item.name);
        // The item's name is captured by value, so its handler finds the item again by name when
        // it is triggered.
        on(item.name, [this, name] { TrackerCommandClick(name); });
    }
}

void TMyActions::Add(const TActionDef& def)
{
    // Parented to this registry, which owns the action and deletes it with itself.
    auto* action = new QAction(def.caption, this);
    const QString name = QLatin1String(def.name);
    action->setObjectName(name);
    action->setEnabled(def.enabled);
    action->setVisible(def.visible);
    // A tag of 0 leaves data() unset; data().toInt() still reads it back as 0.
    if (def.tag != 0)
        action->setData(def.tag);
    actions_.insert(name, action);
    names_ << name;
}

QAction* TMyActions::Action(const QString& name) const { return actions_.value(name); }

QStringList TMyActions::Names() const { return names_; }

void TMyActions::BuildObjectMenu(QMenu& menu) const
{
    // Held in a std::function rather than auto, because the lambda calls itself for nested
    // submenus. A separator keeps the layout's name, an action item adds the shared registry
    // action, and anything else becomes a submenu. For a submenu, both the QMenu and its
    // menuAction carry the name, so ItemName and FindMenuItem find it either way.
    const std::function<void(QMenu&, const std::vector<TMenuLayoutItem>&)> fill =
        [&](QMenu& into, const std::vector<TMenuLayoutItem>& items) {
            for (const TMenuLayoutItem& item : items) {
                const QString name = QLatin1String(item.name);
                if (item.separator) {
                    into.addSeparator()->setObjectName(name);
                } else if (item.action != nullptr) {
                    into.addAction(Action(QLatin1String(item.action)));
                } else {
                    QMenu* sub = into.addMenu(item.caption);
                    sub->setObjectName(name);
                    sub->menuAction()->setObjectName(name);
                    fill(*sub, item.items);
                }
            }
        };
    fill(menu, ObjectMenuLayout());
}

void TMyActions::BindMenu(QMenu& menu) const
{
    // menu.actions() returns a list by value, so inserting and removing actions during the loop
    // does not disturb it.
    for (QAction* item : menu.actions()) {
        if (item->menu() != nullptr) {
            BindMenu(*item->menu());
            continue;
        }
        QAction* action = Action(ActionOfItem(item->objectName()));
        // An item that already is the registry action is skipped, so binding a menu twice changes
        // nothing.
        if (action == nullptr || action == item)
            continue;
        // Inserting before the item, and only then removing it, keeps the action at the item's
        // position.
        menu.insertAction(item, action);
        menu.removeAction(item);
    }
}

namespace {

// entry.action is set only for a plain, non-separator item whose name, after the alias, is a
// registry action. An item without data() gets tag 0. Submenus are read recursively into
// entry.items.
TMenuEntry ReadEntry(const TMyActions& registry, QAction* item)
{
    TMenuEntry entry;
    entry.name = ItemName(item);
    entry.separator = item->isSeparator();
    entry.tag = item->data().toInt();
    entry.state = {item->isEnabled(), item->isVisible(), item->isChecked()};
    const QString action = ActionOfItem(entry.name);
    if (item->menu() == nullptr && !entry.separator && registry.Action(action) != nullptr)
        entry.action = action;
    if (item->menu() != nullptr) {
        for (QAction* sub : item->menu()->actions())
            entry.items.push_back(ReadEntry(registry, sub));
    }
    return entry;
}

void WriteEntries(const TMyActions& registry, const QMenu& menu, const std::vector<TMenuEntry>& entries,
                  const TMenuStates& states)
{
    // Entries and items are matched by index up to the shorter list, which relies on the menu
    // keeping the layout it had when it was read.
    const QList<QAction*> items = menu.actions();
    const size_t count = std::min(entries.size(), static_cast<size_t>(items.size()));
    for (size_t i = 0; i < count; ++i) {
        QAction* item = items[static_cast<qsizetype>(i)];
        const TMenuEntry& entry = entries[i];
        // A registry action shown by the menu is written once through states.actions, so it is
        // skipped here. Every other item, an alias bound to a different object included, gets
        // states.Shown(entry).
        if (entry.action.isEmpty() || registry.Action(entry.action) != item)
            WriteState(item, states.Shown(entry), entry.tag < 0);
        if (item->menu() != nullptr)
            WriteEntries(registry, *item->menu(), entry.items, states);
    }
}

}  // namespace

// A hidden QAction reads as disabled. The rules read no hidden action's
// enabled state that they did not set themselves in the same pass.
TMenuStates TMyActions::ReadMenu(const QMenu& menu, const std::vector<const QMenu*>& others) const
{
    TMenuStates states;
    // The registry's actions are read in names_ order, and each is keyed by name so WriteMenu can
    // find it again.
    for (const QString& name : names_) {
        const QAction* action = actions_.value(name);
        states.actions.insert(name, {action->isEnabled(), action->isVisible(), action->isChecked()});
    }
    for (QAction* item : menu.actions())
        states.menu.push_back(ReadEntry(*this, item));
    for (const QMenu* other : others) {
        std::vector<QAction*> items;
        CollectItems(*other, items);
        for (const QAction* item : items) {
            const QString name = ItemName(item);
            // Only named items that are not registry actions are read from the other menus, and
            // only the first item found for each name.
            if (!name.isEmpty() && Action(name) == nullptr && !states.others.contains(name))
                states.others.insert(name, {item->isEnabled(), item->isVisible(), item->isChecked()});
        }
    }
    return states;
}

void TMyActions::WriteMenu(QMenu& menu, const TMenuStates& states, const std::vector<QMenu*>& others) const
{
    // The registry's actions are written first, then the menu's own items, then the other menus'
    // items.
    for (auto it = states.actions.cbegin(); it != states.actions.cend(); ++it) {
        if (QAction* action = Action(it.key()))
            WriteState(action, it.value(), false);
    }
    WriteEntries(*this, menu, states.menu, states);
    for (QMenu* other : others) {
        std::vector<QAction*> items;
        CollectItems(*other, items);
        for (QAction* item : items) {
            const QString name = ItemName(item);
            if (!name.isEmpty() && Action(name) == nullptr && states.others.contains(name))
                WriteState(item, states.others.value(name), false);
        }
    }
}

TMenuStates TMyActions::EnableDisableMenuItems(QMenu& objectMenu, const TObjectMenuInputs& inputs,
                                               QMenu* groupMenu) const
{
    std::vector<const QMenu*> readOthers;
    std::vector<QMenu*> writeOthers;
    // The group menu is both read and written, so the rules' items there change like the object
    // menu's. The returned states let the caller read what the rules decided for the other menus.
    if (groupMenu != nullptr) {
        readOthers.push_back(groupMenu);
        writeOthers.push_back(groupMenu);
    }
    TMenuStates states = ReadMenu(objectMenu, readOthers);
    ::EnableDisableMenuItems(states, inputs);
    WriteMenu(objectMenu, states, writeOthers);
    return states;
}

void TMyActions::EnableDisableMainOptions(QMenu& menu) const
{
    // No other menus take part; only this menu's items and the registry's actions are read and
    // written.
    TMenuStates states = ReadMenu(menu);
    ::EnableDisableMainOptions(states);
    WriteMenu(menu, states);
}

void TMyActions::mnuUsersCopyClick()
{
    // Copies the ids of every row in list order, not only the selected ones; without a Rows
    // function nothing happens.
    if (Source.Rows)
        SetClipboard(JoinListValues(Source.Rows(), QStringLiteral("id")));
}

void TMyActions::CopyUID1Click()
{
    // Same as the id copy, but with the uid field; a row without a uid leaves an empty slot
    // between commas.
    if (Source.Rows)
        SetClipboard(JoinListValues(Source.Rows(), QStringLiteral("uid")));
}

void TMyActions::CopycompanyID1Click()
{
    // The selected node's ids go to the clipboard as they come, without being joined here.
    if (Source.SelectedCats)
        SetClipboard(Source.SelectedCats());
}

// The rows are read once, so the table does not follow later changes to the list. The model is
// parented to the form, which deletes it. e.g. two rows with AdminType returning 1 give a 2×5
// grid.
TTableForm* TMyActions::mnuTableViewClick()
{
    if (!Source.Rows)
        return nullptr;
    const std::vector<TListedObject> rows = Source.Rows();
    const QStringList columns = UsersTableColumns(AdminType ? AdminType() : 0);
    auto* form = new TTableForm(nullptr, Source.Owner ? Source.Owner() : nullptr);
    auto* model = new QStandardItemModel(static_cast<int>(rows.size()), static_cast<int>(columns.size()), form);
    model->setHorizontalHeaderLabels(columns);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < columns.size(); ++c)
            model->setItem(static_cast<int>(r), static_cast<int>(c), new QStandardItem(FieldOf(rows[r], columns[c])));
    }
    form->DBGrid->setModel(model);
    form->show();
    return form;
}

bool TMyActions::TrackerCommandClick(const QString& itemName)
{
    for (const TTrackerCommandItem& item : TrackerCommandItems()) {
        if (itemName != QLatin1String(item.name))
            continue;
        // Without a Current function the command is still sent, for id 0. The item's channel
        // chooses the SMS or the GPRS sender, and its tag is the command code.
        const int id = Source.Current ? Source.Current().id : 0;
        const auto& send =
            item.channel == TTrackerChannel::Sms ? Services.SendVT310SmsCommand : Services.SendVT310GprsCommand;
        return send ? send(item.tag, id) : false;
    }
    return false;
}

// Without a Current function no window is created. Otherwise the title becomes the object's
// caption, " - ", then the window's own title.
TVT310CommandForm* TMyActions::mnuVT310ControlPanelClick()
{
    if (!Source.Current)
        return nullptr;
    const TListedObject current = Source.Current();
    auto* form = new TVT310CommandForm(Source.Owner ? Source.Owner() : nullptr);
    form->setWindowTitle(current.caption + QStringLiteral(" - ") + form->windowTitle());
    if (!form->setUserID(current.id))
        return nullptr;  // the window takes itself away
    form->show();
    return form;
}

void TMyActions::N8Click()
{
    // Does nothing without a current-row function or a report service. Also does nothing when the
    // current object's id is 0 or negative, e.g. when no row is current.
    if (!Source.Current || !Services.OpenVisitedObjectsReport)
        return;
    const TListedObject current = Source.Current();
    if (current.id > 0)
        Services.OpenVisitedObjectsReport(current.id, current.gsm, current.caption);
}
