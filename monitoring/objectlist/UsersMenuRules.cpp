/*
 * Turns the current object and the administrator's options into enabled, visible and checked flags
 * on a TMenuStates, and supplies the object menu's static layout and its tracker command table.
 * Items are found depth first through the entry tree. The states of bound items live in the
 * actions hash, and names outside the tree fall back to the others hash; both add a name in its
 * default state on first use. EnableDisableMenuItems applies its rules in a fixed order, where
 * later rules read flags that earlier ones set. It ends with EnableDisableMainOptions, which
 * recomputes each top-level submenu's enabled flag from its items.
 */
#include "monitoring/objectlist/UsersMenuRules.h"

namespace {

// The administrator whose id is "1" holds every right.
bool IsMainAdmin(const TAdminOptions& admin) { return admin.aid == QStringLiteral("1"); }

// Returns the first entry named `name` in preorder: an entry is tested before its own items, and
// its items before its later siblings. The pointer is const when `items` is, so the same walk
// serves both Item and Find. An empty tree or no match gives nullptr, and with two entries of one
// name the earlier one in the walk wins.
template <typename Items>
auto FindIn(Items& items, const QString& name) -> decltype(&items.front())
{
    for (auto& entry : items) {
        if (entry.name == name)
            return &entry;
        if (auto* found = FindIn(entry.items, name))
            return found;
    }
    return nullptr;
}

// Items of the object menu and the actions its rules name.
namespace n {
const QString mnuPhone = QStringLiteral("mnuPhone");
const QString smModem = QStringLiteral("smModem");
const QString smHistoryRequest = QStringLiteral("smHistoryRequest");
const QString smDataRequest = QStringLiteral("smDataRequest");
const QString smVoiceRequest = QStringLiteral("smVoiceRequest");
const QString mnuActiveServices = QStringLiteral("mnuActiveServices");
const QString smGPRS = QStringLiteral("smGPRS");
const QString mnuSysLog = QStringLiteral("mnuSysLog");
const QString smUploadFile = QStringLiteral("smUploadFile");
const QString smMemDump = QStringLiteral("smMemDump");
const QString smServerHistoryRequest = QStringLiteral("smServerHistoryRequest");
const QString mnuPrecalcPathbook = QStringLiteral("mnuPrecalcPathbook");
const QString smPathbookEventsRemove = QStringLiteral("smPathbookEventsRemove");
const QString mnuSendProfile = QStringLiteral("mnuSendProfile");
const QString mnuSendLogProfile = QStringLiteral("mnuSendLogProfile");
const QString mnuSendLogProfileFormat = QStringLiteral("mnuSendLogProfileFormat");
const QString mnuSendReset = QStringLiteral("mnuSendReset");
const QString mnuSendVoice = QStringLiteral("mnuSendVoice");
const QString mnuComandi_Normal = QStringLiteral("mnuComandi_Normal");
const QString mnuComandi_Dev100 = QStringLiteral("mnuComandi_Dev100");
const QString mnuStopGPRSAll = QStringLiteral("mnuStopGPRSAll");
const QString mnuClearHistoryRequest = QStringLiteral("mnuClearHistoryRequest");
const QString mnuOptions = QStringLiteral("mnuOptions");
const QString smWaitingPoint = QStringLiteral("smWaitingPoint");
const QString smWaitingPointsLastSend = QStringLiteral("smWaitingPointsLastSend");
const QString mnuZaiavki = QStringLiteral("mnuZaiavki");
const QString mnuUserTerminal = QStringLiteral("mnuUserTerminal");
const QString mnuEditVisibleFields = QStringLiteral("mnuEditVisibleFields");
const QString smAskPosition = QStringLiteral("smAskPosition");
const QString mnuPositions = QStringLiteral("mnuPositions");
const QString mnuUsrSepTracks = QStringLiteral("mnuUsrSepTracks");
const QString mmSupportSystem = QStringLiteral("mmSupportSystem");
const QString actMSearchForCases = QStringLiteral("actMSearchForCases");
const QString actMSearchByCity = QStringLiteral("actMSearchByCity");
const QString actMEditProblems = QStringLiteral("actMEditProblems");
const QString mnuNavigation = QStringLiteral("mnuNavigation");
const QString mnuSepAdm1 = QStringLiteral("mnuSepAdm1");
const QString mnuOutOfOrder = QStringLiteral("mnuOutOfOrder");
}  // namespace n

}  // namespace

// QHash's operator[] inserts a default state (enabled, visible, unchecked) for a name it lacks.
TMenuItemState& TMenuStates::Action(const QString& name) { return actions[name]; }

TMenuItemState& TMenuStates::Item(const QString& name)
{
    if (TMenuEntry* entry = FindIn(menu, name))
        return entry->state;
    // A name found in neither the menu tree nor `others` is added to `others` in the default
    // state, so setting it always has a target.
    return others[name];
}

TMenuItemState TMenuStates::Shown(const TMenuEntry& entry) const
{
    // value() does not insert: an action the hash lacks shows as the default state, enabled and
    // visible.
    if (!entry.action.isEmpty())
        return actions.value(entry.action);
    return entry.state;
}

const TMenuEntry* TMenuStates::Find(const QString& name) const
{
    return FindIn(menu, name);
}

bool Usable(const TMenuStates& states, const TMenuEntry& entry)
{
    const TMenuItemState shown = states.Shown(entry);
    // A separator is never usable, so a submenu holding only separators ends up disabled.
    return shown.enabled && shown.visible && !entry.separator;
}

void EnableDisableMainOptions(TMenuStates& states)
{
    // Only top-level entries are recomputed, and only from their direct items; a nested submenu
    // counts through its own shown state, which this pass leaves as it was. Entries without items
    // keep their state. Example: items [separator, hidden action, enabled visible item] give
    // enabled; without the last item the submenu is disabled.
    for (TMenuEntry& entry : states.menu) {
        if (entry.items.empty())
            continue;
        bool any = false;
        for (const TMenuEntry& item : entry.items)
            any = any || Usable(states, item);
        entry.state.enabled = any;
    }
}

void EnableDisableMenuItems(TMenuStates& s, const TObjectMenuInputs& in)
{
    const TAdminOptions& admin = in.admin;
    // Only a positive id counts as a current object; the header's "no row" id 0 gives false.
    const bool has = in.row.id > 0;
    const bool mainAdmin = IsMainAdmin(admin);
    const bool type1 = admin.adminTYPE == 1;

    // 1. An object makes the top level usable.
    for (TMenuEntry& entry : s.menu)
        entry.state.enabled = has;
    // 2. The modem requests follow the phone action.
    const bool modem = s.Action(n::mnuPhone).enabled;
    // `modem` comes from mnuPhone; an absent mnuPhone action reads as enabled because Action adds
    // it in the default state.
    s.Item(n::smModem).enabled = modem;
    for (const QString& name : {n::smHistoryRequest, n::smDataRequest, n::smVoiceRequest})
        s.Action(name).enabled = modem;
    // 3.
    s.Action(n::mnuActiveServices).visible = !in.row.active_services.isEmpty();
    // 4.
    s.Action(n::smGPRS).enabled = has && !admin.limited;
    s.Action(n::mnuSysLog).enabled = has;
    // 5.
    if (modem) {
        s.Action(n::smUploadFile).enabled = admin.can_upload_file;
        s.Action(n::smMemDump).enabled = admin.can_upload_file;
        s.Item(n::smModem).visible = modem;
    }
    // 6. The further action that follows smGPRS is none of ours.
    s.Action(n::smServerHistoryRequest).enabled = admin.can_request_history || mainAdmin;
    // 7.
    s.Action(n::mnuPrecalcPathbook).enabled = admin.can_precalc_pathbook || mainAdmin;
    s.Action(n::smPathbookEventsRemove).enabled = admin.can_precalc_pathbook || mainAdmin;
    // 8. The action shown for can_edit_user_view is none of ours.
    s.Action(n::mnuSendProfile).enabled = type1;
    // The four send commands copy mnuSendProfile's flag, so they must come after the line that
    // sets it.
    for (const QString& name : {n::mnuSendLogProfile, n::mnuSendLogProfileFormat, n::mnuSendReset, n::mnuSendVoice})
        s.Action(name).enabled = s.Action(n::mnuSendProfile).enabled;
    s.Item(n::mnuComandi_Normal).visible = type1;
    // Reads smGPRS as step 4 left it, which is already false for a limited administrator or when
    // there is no object.
    s.Action(n::mnuStopGPRSAll).enabled = type1 && s.Action(n::smGPRS).enabled;
    s.Action(n::mnuClearHistoryRequest).visible = type1;
    s.Action(n::mnuOptions).visible = type1;
    // 9. A top-level item bound to an action shows the action's state (Shown).
    // 10.
    s.Action(n::smWaitingPoint).enabled = true;
    // smWaitingPoint was just forced on, so this copy is enabled too.
    s.Action(n::smWaitingPointsLastSend).enabled = s.Action(n::smWaitingPoint).enabled;
    // Reads the two request actions as steps 6 and 7 set them, before step 14 runs.
    s.Item(n::mnuZaiavki).visible =
        s.Action(n::smServerHistoryRequest).enabled || s.Action(n::mnuPrecalcPathbook).enabled;
    // 11. The action shown for a profile with a CAN bus is none of ours.
    s.Action(n::mnuUserTerminal).visible = admin.hidden_functions;
    s.Action(n::mnuEditVisibleFields).visible = type1;
    // 12.
    if (admin.limited) {
        s.Action(n::smAskPosition).enabled = false;
        s.Item(n::mnuZaiavki).enabled = false;
        s.Item(n::mnuComandi_Normal).enabled = false;
        s.Item(n::mnuComandi_Dev100).enabled = false;
        s.Action(n::smGPRS).enabled = false;
    }
    // 13. Favourites items are checked by membership.
    const QString id = QString::number(in.row.id);
    for (TMenuEntry& entry : s.menu) {
        if (entry.tag >= 0)
            continue;
        // A negative tag marks a favourites item: tag -1 is group 0 and tag -3 is group 2.
        // Non-negative tags are skipped, and only top-level entries are looked at.
        const size_t group = static_cast<size_t>(-entry.tag - 1);
        // A group index past the end of `favorites` leaves the item unchecked. The id is matched
        // as its decimal text against whole lines: id 42 matches the line "42" but not "042".
        entry.state.checked = group < in.favorites.size() && in.favorites[group].contains(id);
    }
    // 14. A VT310 tracker.
    if (in.row.main_type == kTrackerMainType) {
        s.Action(n::smServerHistoryRequest).enabled = false;
        // The tracker menu is shown exactly when mnuSendProfile is enabled (administrator type 1),
        // and the ordinary commands menu exactly when it is not. This overrides the visibility set
        // at step 8.
        s.Item(n::mnuComandi_Dev100).visible = s.Action(n::mnuSendProfile).enabled;
        s.Item(n::mnuComandi_Normal).visible = !s.Item(n::mnuComandi_Dev100).visible;
        s.Item(n::mnuPositions).visible = false;
        s.Item(n::smModem).visible = false;
    } else {
        s.Item(n::mnuComandi_Dev100).visible = false;
        // For other objects the ordinary commands follow mnuSendProfile and the tracker menu stays
        // hidden, so at most one command menu shows; smModem's visibility is set back to `modem`.
        s.Item(n::mnuComandi_Normal).visible = s.Action(n::mnuSendProfile).enabled;
        s.Item(n::mnuPositions).visible = true;
        s.Item(n::smModem).visible = modem;
    }
    // 15.
    s.Item(n::mnuUsrSepTracks).visible =
        s.Action(n::smWaitingPoint).visible || s.Action(n::smWaitingPointsLastSend).visible;
    // 16.
    s.Item(n::mmSupportSystem).visible = type1;
    // The three support actions follow mmSupportSystem, which is an entry of `others` unless the
    // menu itself has an item of that name.
    for (const QString& name : {n::actMSearchForCases, n::actMSearchByCity, n::actMEditProblems})
        s.Action(name).visible = s.Item(n::mmSupportSystem).visible;
    // 17.
    s.Action(n::mnuNavigation).visible =
        (admin.admNAVMESSAGES || mainAdmin) && (in.row.cb_nav == 1 || in.row.has_display);
    // 18.
    s.Item(n::mnuSepAdm1).visible = s.Item(n::mnuOutOfOrder).visible;
    // 19. The action module's state refresh does nothing; then the submenus.
    EnableDisableMainOptions(s);
}

// Built once on first call and kept from then on. SMS commands carry tags 10 to 15 and GPRS
// commands 1 to 6, and only GPRS1 and GPRS2 are marked hidden. The order here becomes the order of
// the items in the SMS and GPRS submenus.
const std::vector<TTrackerCommandItem>& TrackerCommandItems()
{
    using C = TTrackerChannel;
    static const std::vector<TTrackerCommandItem> items = {
        {"N43", QStringLiteral("Изпрати ID"), 10, C::Sms, false},
        {"APN1", QStringLiteral("Изпрати APN"), 11, C::Sms, false},
        {"N41", QStringLiteral("Изпрати Server"), 12, C::Sms, false},
        {"N42", QStringLiteral("Изпрати интервал за доклади"), 13, C::Sms, false},
        {"GPRS1", QStringLiteral("Старт GPRS"), 14, C::Sms, true},
        {"GPRS2", QStringLiteral("Стоп GPRS"), 15, C::Sms, true},
        {"Factorydefaults1", QStringLiteral("Нулира настройките"), 1, C::Gprs, false},
        {"N40", QStringLiteral("Заспиване"), 2, C::Gprs, false},
        {"N44", QStringLiteral("Интервал за доклади"), 3, C::Gprs, false},
        {"N45", QStringLiteral("Доклади при промяна на ъгъла"), 4, C::Gprs, false},
        {"PingPong1", QStringLiteral("Ping-Pong"), 5, C::Gprs, false},
        {"GPSReset1", QStringLiteral("GPS Reset"), 6, C::Gprs, false},
    };
    return items;
}

namespace {

// Bound names the item after its action, and BoundAs gives it a separate name (usrsmGPRS shows
// smGPRS). Separator and Submenu have no action, and only Submenu carries a caption.
TMenuLayoutItem Bound(const char* action) { return {action, QString(), action, false, {}}; }
TMenuLayoutItem BoundAs(const char* name, const char* action) { return {name, QString(), action, false, {}}; }
TMenuLayoutItem Separator(const char* name) { return {name, QString(), nullptr, true, {}}; }

TMenuLayoutItem Submenu(const char* name, const QString& caption, std::vector<TMenuLayoutItem> items)
{
    return {name, caption, nullptr, false, std::move(items)};
}

// Keeps TrackerCommandItems' order, taking only the commands of one channel, each as an item bound
// to an action of its own name.
std::vector<TMenuLayoutItem> TrackerItems(TTrackerChannel channel)
{
    std::vector<TMenuLayoutItem> items;
    for (const TTrackerCommandItem& item : TrackerCommandItems()) {
        if (item.channel == channel)
            items.push_back(Bound(item.name));
    }
    return items;
}

}  // namespace

const std::vector<TMenuLayoutItem>& ObjectMenuLayout()
{
    // Built once on first call. The tracker's SMS and GPRS submenus are filled from
    // TrackerCommandItems, so a change to that table changes this menu.
    static const std::vector<TMenuLayoutItem> layout = {
        Submenu("N29", QStringLiteral("Истории"),
                {Bound("smUsersStatistic"), Bound("mnuTodayGPRS"), Bound("mnuPeriodHistory"),
                 Bound("smUsersHistory")}),
        Submenu("N30", QStringLiteral("Документи"), {Bound("mnuPathList")}),
        Submenu("mnuPositions", QStringLiteral("Позиции"), {Bound("smLastPos"), Bound("smAskPosition")}),
        Submenu("N22", QStringLiteral("Движение по обекти"),
                {Bound("smUsersTrackStatistic"), Bound("visNonVisObjects"), Bound("smSchedule"),
                 Separator("mnuUsrSepTracks"), Bound("smWaitingPoint"),
                 Bound("smWaitingPointsLastSend")}),
        Submenu("N6", QStringLiteral("Настройки"),
                {Bound("smProfile"), Bound("mnuRazhod"), Bound("amServices"), Bound("actmEditUserView"),
                 Bound("mnuChangePicture")}),
        Submenu("mnuComandi_Dev100", QStringLiteral("Команди"),
                {Submenu("mnuDev100Sms", QStringLiteral("SMS"), TrackerItems(TTrackerChannel::Sms)),
                 Submenu("mnuDev100Gprs", QStringLiteral("GPRS"), TrackerItems(TTrackerChannel::Gprs)),
                 Bound("mnuVT310ControlPanel")}),
        Submenu("mnuComandi_Normal", QStringLiteral("Команди"),
                {Bound("mnuSendProfile"), Bound("mnuSendLogProfile"), Bound("mnuSendLogProfileFormat"),
                 Bound("mnuSendReset"), Bound("mnuSendVoice"), Bound("mnuOptions")}),
        Submenu("mnuZaiavki", QStringLiteral("Заявки"),
                {Bound("smServerHistoryRequest"), Bound("mnuPrecalcPathbook"), Bound("smPathbookEventsRemove")}),
        BoundAs("usrsmGPRS", "smGPRS"),
        Submenu("smModem", QStringLiteral("Модем"),
                {Bound("smHistoryRequest"), Bound("smDataRequest"), Bound("smVoiceRequest"), Bound("smUploadFile"),
                 Bound("smMemDump")}),
        Bound("mnuSysLog"),
        Separator("mnuSepFavorites"),
    };
    return layout;
}
