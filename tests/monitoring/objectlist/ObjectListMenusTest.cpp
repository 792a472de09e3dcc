/*
 * Tests how TMyActions sets the enabled, visible and checked state of the object list's menu items
 * from a TObjectMenuInputs record, and how the shared submenu rule enables a submenu only when one
 * of its items can be used. Each widget test builds an ObjectMenuRig, may adjust actions or items
 * first, then calls Apply and reads item states back by object name through the rig's lookup. The
 * table-driven test makes a fresh rig for every case, while the fixture tests reuse one rig across
 * several Apply calls, so they also check that a later call undoes what an earlier one set. The
 * last two tests run EnableDisableMainOptions directly, once on a plain TMenuStates tree and once
 * on a live QMenu.
 */
#include "monitoring/objectlist/MyActions.h"
#include "monitoring/objectlist/UsersMenuRules.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The object menu as the list builds it, with two favourites groups after
// it, and the group menu's items that the object menu's rules name.
struct ObjectMenuRig {
    // Builds the object menu first, then appends fav0 and fav1 with data -(group + 1), which is -1
    // for group 0 and -2 for group 1. The favourites test expects fav0 to follow favorites[0] and
    // fav1 to follow favorites[1]. The group menu holds only the two entries that the object
    // menu's rules read: a named separator and an item with an empty caption.
    ObjectMenuRig()
    {
        actions.BuildObjectMenu(menu);
        for (int group = 0; group < 2; ++group) {
            QAction* item = menu.addAction(QStringLiteral("Фаворити-%1").arg(group));
            item->setObjectName(QStringLiteral("fav%1").arg(group));
            item->setData(-(group + 1));
        }
        // The table's last case hides mnuOutOfOrder before Apply and expects this separator to be
        // hidden along with it.
        groupMenu.addSeparator()->setObjectName(QStringLiteral("mnuSepAdm1"));
        groupMenu.addAction(QString())->setObjectName(QStringLiteral("mnuOutOfOrder"));
    }

    // The item of that name in either menu, else the registry's action.
    QAction* Item(const QString& name) const
    {
        // Search order is the object menu, then the group menu, then the registry, so a name found
        // in more than one place resolves to the object menu's item. The result can be null when
        // no place has the name, which the table test asserts against.
        if (QAction* item = FindMenuItem(menu, name))
            return item;
        if (QAction* item = FindMenuItem(groupMenu, name))
            return item;
        return actions.Action(name);
    }

    // The group menu is passed by pointer so the rules can reach its items as well; the returned
    // TMenuStates is read only by the support-system test.
    TMenuStates Apply(const TObjectMenuInputs& in) { return actions.EnableDisableMenuItems(menu, in, &groupMenu); }

    // Members are destroyed in reverse order of declaration, so both menus are destroyed before
    // this registry.
    TMyActions actions;
    QMenu menu;
    QMenu groupMenu;
};

// Gives each test one rig. actions_ can bind to rig_.actions because rig_ is declared, and so
// constructed, before it.
class ObjectMenu : public ::testing::Test {
protected:
    QAction* Item(const QString& name) const { return rig_.Item(name); }
    ObjectMenuRig rig_;
    TMyActions& actions_ = rig_.actions;
};

// Selects which of the three QAction properties a TExpect reads in the table test's check.
enum class TWhat { Enabled, Visible, Checked };
struct TExpect {
    const char* name;
    TWhat what;
    bool value;
};

// Sets only the row's id and main type and leaves every other input at its default; an id of 0 is
// the no-object case in the table below.
TObjectMenuInputs Object(int id, int mainType = 0)
{
    TObjectMenuInputs in;
    in.row.id = id;
    in.row.main_type = mainType;
    return in;
}

}  // namespace

// Each case gives the inputs, an optional hook run on the fresh rig before Apply, and a list of
// item states expected afterwards.
TEST_F(ObjectMenu, RulesSetEachItemForTheObjectAndTheAdministrator)
{
    using W = TWhat;
    // Takes the inputs by value and returns a changed copy, so it can wrap an Object(...) call
    // inline.
    const auto type = [](int adminType, TObjectMenuInputs in) {
        in.admin.adminTYPE = adminType;
        return in;
    };
    const struct {
        const char* name;
        TObjectMenuInputs in;
        // May be nullptr; the loop calls it only when it is set.
        std::function<void(ObjectMenuRig&)> before;
        std::vector<TExpect> expect;
    } cases[] = {
        {"no object: GPRS and the system log disabled, submenus by their items",
         type(1, Object(0)),
         nullptr,
         {{"smGPRS", W::Enabled, false},
          {"mnuSysLog", W::Enabled, false},
          {"N29", W::Enabled, false},  // nothing inside does anything
          {"N30", W::Enabled, false},
          {"N22", W::Enabled, true},  // the waiting points are always enabled
          {"mnuComandi_Normal", W::Enabled, true},
          {"mnuComandi_Normal", W::Visible, true},
          {"fav0", W::Enabled, false},
          {"fav0", W::Checked, false},
          {"fav1", W::Checked, false}}},
        {"an ordinary object for a type 1 administrator",
         type(1, Object(15)),
         nullptr,
         {{"smGPRS", W::Enabled, true},
          {"mnuSysLog", W::Enabled, true},
          {"mnuStopGPRSAll", W::Enabled, true},
          {"mnuComandi_Dev100", W::Visible, false},
          {"mnuComandi_Normal", W::Visible, true},
          {"mnuPositions", W::Visible, true},
          {"mnuPositions", W::Enabled, false},  // positions do nothing yet
          {"smModem", W::Visible, false},       // no phone, no modem
          {"mnuOptions", W::Visible, true},
          {"mnuClearHistoryRequest", W::Visible, true},
          {"mnuEditVisibleFields", W::Visible, true},
          {"mnuSepAdm1", W::Visible, true},
          {"fav0", W::Enabled, true}}},
        {"an ordinary object for a type 2 administrator hides the administrator's items",
         type(2, Object(15)),
         nullptr,
         {{"mnuComandi_Normal", W::Visible, false},
          {"mnuSendProfile", W::Enabled, false},
          {"mnuStopGPRSAll", W::Enabled, false},
          {"mnuOptions", W::Visible, false},
          {"mnuEditVisibleFields", W::Visible, false},
          {"actMSearchForCases", W::Visible, false},
          {"mnuZaiavki", W::Visible, false},
          {"mnuZaiavki", W::Enabled, false}}},
        {"a VT310 tracker for a type 1 administrator gets the tracker commands",
         type(1, Object(15, kTrackerMainType)),
         nullptr,
         {{"mnuComandi_Dev100", W::Visible, true},
          {"mnuComandi_Dev100", W::Enabled, true},
          {"mnuComandi_Normal", W::Visible, false},
          {"mnuPositions", W::Visible, false},
          {"smModem", W::Visible, false},
          {"smServerHistoryRequest", W::Enabled, false}}},
        {"a VT310 tracker for a type 2 administrator keeps the ordinary commands, unusable",
         type(2, Object(15, kTrackerMainType)),
         nullptr,
         {{"mnuComandi_Dev100", W::Visible, false},
          {"mnuComandi_Normal", W::Visible, true},
          {"mnuComandi_Normal", W::Enabled, false},
          {"mnuPositions", W::Visible, false}}},
        {"a VT310 tracker has no modem even with the phone action",
         type(1, Object(15, kTrackerMainType)),
         [](ObjectMenuRig& r) { r.actions.Action(QStringLiteral("mnuPhone"))->setEnabled(true); },
         {{"smModem", W::Visible, false}, {"smHistoryRequest", W::Enabled, true}}},
        {"the phone action enables the modem and its requests; uploads by right",
         [] {
             // Inputs that need more fields than Object sets are built by lambdas that are called
             // on the spot.
             TObjectMenuInputs in = Object(15);
             in.admin.can_upload_file = true;
             return in;
         }(),
         [](ObjectMenuRig& r) { r.actions.Action(QStringLiteral("mnuPhone"))->setEnabled(true); },
         {{"smModem", W::Visible, true},
          {"smModem", W::Enabled, true},
          {"smDataRequest", W::Enabled, true},
          {"smUploadFile", W::Enabled, true},
          {"smMemDump", W::Enabled, true}}},
        {"without the phone action the modem requests are disabled",
         Object(15),
         [](ObjectMenuRig& r) { r.actions.Action(QStringLiteral("smVoiceRequest"))->setEnabled(true); },
         {{"smVoiceRequest", W::Enabled, false}, {"smModem", W::Visible, false}}},
        {"limited with the history right: GPRS and position request off, requests enabled again",
         [] {
             TObjectMenuInputs in = Object(15);
             in.admin.limited = true;
             in.admin.adminTYPE = 1;
             in.admin.can_request_history = true;
             return in;
         }(),
         nullptr,
         {{"smAskPosition", W::Enabled, false},
          {"smGPRS", W::Enabled, false},
          {"mnuStopGPRSAll", W::Enabled, false},
          {"mnuZaiavki", W::Enabled, true},
          {"mnuComandi_Normal", W::Enabled, true}}},
        {"limited without request rights: requests stay off, the tracker menu comes back",
         [] {
             TObjectMenuInputs in = Object(15, kTrackerMainType);
             in.admin.limited = true;
             in.admin.adminTYPE = 1;
             // An aid of "7" keeps the main administrator's request rights out of this case;
             // compare the case that uses "1".
             in.admin.aid = QStringLiteral("7");
             return in;
         }(),
         nullptr,
         {{"mnuZaiavki", W::Visible, false},
          {"mnuZaiavki", W::Enabled, false},
          {"mnuComandi_Dev100", W::Visible, true},
          {"mnuComandi_Dev100", W::Enabled, true}}},  // its SMS and GPRS submenus count as usable
        {"the main administrator's id holds the request rights",
         [] {
             TObjectMenuInputs in = Object(15);
             // With aid "1" the request items are enabled and the requests menu is shown, even
             // though can_request_history is never set.
             in.admin.aid = QStringLiteral("1");
             return in;
         }(),
         nullptr,
         {{"smServerHistoryRequest", W::Enabled, true},
          {"mnuPrecalcPathbook", W::Enabled, true},
          {"smPathbookEventsRemove", W::Enabled, true},
          {"mnuZaiavki", W::Visible, true},
          {"mnuZaiavki", W::Enabled, true}}},
        {"active services show their action",
         [] {
             TObjectMenuInputs in = Object(15);
             // With this services text the action is shown; the next case leaves the field at its
             // default and expects the action hidden.
             in.row.active_services = QStringLiteral("1|Охрана|3|");
             return in;
         }(),
         nullptr,
         {{"mnuActiveServices", W::Visible, true}}},
        {"no active services hide it", Object(15), nullptr, {{"mnuActiveServices", W::Visible, false}}},
        {"hidden functions show the terminal",
         [] {
             TObjectMenuInputs in = Object(15);
             in.admin.hidden_functions = true;
             return in;
         }(),
         nullptr,
         {{"mnuUserTerminal", W::Visible, true}}},
        {"the waiting points' separator follows them",
         Object(15),
         [](ObjectMenuRig& r) {
             // Both waiting-point actions are hidden, so the separator has nothing left to follow
             // and must hide too.
             r.actions.Action(QStringLiteral("smWaitingPoint"))->setVisible(false);
             r.actions.Action(QStringLiteral("smWaitingPointsLastSend"))->setVisible(false);
         },
         {{"mnuUsrSepTracks", W::Visible, false}}},
        {"the waiting points are enabled with or without an object",
         Object(0),
         nullptr,
         {{"smWaitingPoint", W::Enabled, true}, {"smWaitingPointsLastSend", W::Enabled, true}}},
        {"the group menu's separator follows its empty item",
         Object(15),
         [](ObjectMenuRig& r) { r.Item(QStringLiteral("mnuOutOfOrder"))->setVisible(false); },
         {{"mnuSepAdm1", W::Visible, false}}},
    };
    // A new rig for every case means that an action enabled by one case's hook, such as mnuPhone,
    // cannot carry over into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectMenuRig rig;
        if (c.before)
            c.before(rig);
        // The returned states are ignored; the checks below read the live items and actions.
        rig.Apply(c.in);
        for (const TExpect& e : c.expect) {
            SCOPED_TRACE(e.name);
            QAction* item = rig.Item(QLatin1String(e.name));
            ASSERT_NE(item, nullptr);
            // Reads isEnabled, isVisible or isChecked, depending on e.what.
            const bool actual = e.what == TWhat::Enabled   ? item->isEnabled()
                                : e.what == TWhat::Visible ? item->isVisible()
                                                           : item->isChecked();
            EXPECT_EQ(actual, e.value);
        }
    }
}

// Uses one rig for all three Apply calls, so each later call must clear checks that the earlier
// one set.
TEST_F(ObjectMenu, FavouritesItemsAreCheckedForTheGroupsHoldingTheObject)
{
    TObjectMenuInputs in = Object(15);
    // Each favourites group is a list of object ids as strings; object 15 is only in the first
    // group and 16 only in the second.
    in.favorites = {{QStringLiteral("15"), QStringLiteral("22")}, {QStringLiteral("16")}};
    rig_.Apply(in);
    EXPECT_TRUE(Item(QStringLiteral("fav0"))->isChecked());
    EXPECT_FALSE(Item(QStringLiteral("fav1"))->isChecked());

    // Only the id changes, so fav0 going from checked to unchecked shows that Apply recomputes
    // each check rather than only adding checks.
    in.row.id = 16;
    rig_.Apply(in);
    EXPECT_FALSE(Item(QStringLiteral("fav0"))->isChecked());
    EXPECT_TRUE(Item(QStringLiteral("fav1"))->isChecked());

    in.favorites.resize(1);  // a menu item without its group
    rig_.Apply(in);
    EXPECT_FALSE(Item(QStringLiteral("fav1"))->isChecked());
}

// Across the five cases the item is shown only when there is both a right (admNAVMESSAGES, or aid
// "1") and a device that takes the messages (cb_nav exactly 1, or has_display).
TEST_F(ObjectMenu, NavigationMessagesNeedTheRightAndADeviceThatTakesThem)
{
    const struct {
        const char* name;
        bool admNAVMESSAGES;
        const char* aid;
        int cb_nav;
        bool has_display;
        bool visible;
    } cases[] = {
        {"right and navigation", true, "5", 1, false, true},
        {"main administrator and a display", false, "1", 0, true, true},
        {"right without navigation or display", true, "5", 0, false, false},
        {"navigation 2 is not navigation", true, "5", 2, false, false},
        {"a display without the right", false, "5", 0, true, false},
    };
    // The same rig runs every case, so each case sets every input the rule reads, and an earlier
    // case's result cannot decide a later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TObjectMenuInputs in = Object(15);
        in.admin.admNAVMESSAGES = c.admNAVMESSAGES;
        in.admin.aid = QLatin1String(c.aid);
        in.row.cb_nav = c.cb_nav;
        in.row.has_display = c.has_display;
        rig_.Apply(in);
        EXPECT_EQ(actions_.Action(QStringLiteral("mnuNavigation"))->isVisible(), c.visible);
    }
}

// Type 1 shows the support system and type 2 hides it. The test checks both the returned states
// and the live actions, so the two must agree.
TEST_F(ObjectMenu, SupportSystemFollowsTheAdministratorsType)
{
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        TObjectMenuInputs in = Object(15);
        in.admin.adminTYPE = type;
        const TMenuStates states = rig_.Apply(in);
        EXPECT_EQ(states.others.value(QStringLiteral("mmSupportSystem")).visible, type == 1);
        for (const char* name : {"actMSearchForCases", "actMSearchByCity", "actMEditProblems"})
            EXPECT_EQ(actions_.Action(QLatin1String(name))->isVisible(), type == 1) << name;
    }
}

// Runs the rule on plain TMenuEntry trees with no widgets. Going by the cases, a submenu is
// enabled when some item in it is enabled, visible and not a separator. An item bound to an action
// is judged by that action's entry in states.actions, not by its own state.
TEST(MenuRules, SubmenuIsEnabledOnlyWhenAnItemCanBeUsed)
{
    const auto item = [](const char* name, bool enabled, bool visible, bool separator = false) {
        TMenuEntry e;
        e.name = QLatin1String(name);
        e.separator = separator;
        e.state = {enabled, visible, false};
        return e;
    };
    const auto bound = [](const char* name) {
        TMenuEntry e;
        e.name = QLatin1String(name);
        e.action = QLatin1String(name);
        e.state = {true, true, false};  // an item bound to an action shows the action's state
        return e;
    };
    const struct {
        const char* name;
        std::vector<TMenuEntry> items;
        bool enabled;
    } cases[] = {
        {"one enabled shown item", {item("a", false, true), item("b", true, true)}, true},
        {"only separators enabled", {item("s1", true, true, true), item("a", false, true)}, false},
        {"enabled but hidden", {item("a", true, false)}, false},
        {"bound to a disabled action", {bound("act")}, false},
        {"bound to an enabled action", {bound("on")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMenuStates states;
        // act is disabled and on is enabled, which is what the two bound cases rely on.
        states.actions.insert(QStringLiteral("act"), {false, true, false});
        states.actions.insert(QStringLiteral("on"), {true, true, false});
        // The submenu starts in the opposite of the expected state, so the check passes only if
        // the rule actually set it.
        TMenuEntry submenu = item("sub", !c.enabled, true);
        submenu.items = c.items;
        // plain has no items; it shows that entries without children keep their own state.
        states.menu = {submenu, item("plain", false, true)};
        EnableDisableMainOptions(states);
        EXPECT_EQ(states.menu[0].state.enabled, c.enabled);
        EXPECT_FALSE(states.menu[1].state.enabled);  // no items: left as it is
    }
}

// Runs the same rule on a real QMenu built outside the rig, so it is not tied to the object menu.
TEST_F(ObjectMenu, SharedSubmenuRuleWorksOnAnyMenu)
{
    QMenu group;
    QMenu* sub = group.addMenu(QStringLiteral("Справки за групата"));
    sub->setObjectName(QStringLiteral("mnuGrpSprawki"));
    sub->addAction(actions_.Action(QStringLiteral("mnuGroupSpravka")));  // inert: disabled
    sub->addSeparator();
    // A new submenu's menu action starts enabled, so the later disabled state must come from the
    // rule.
    EXPECT_TRUE(sub->menuAction()->isEnabled());
    actions_.EnableDisableMainOptions(group);
    EXPECT_FALSE(sub->menuAction()->isEnabled());
    // The re-enabled state at the end depends on mnuTableView being enabled in a fresh registry.
    sub->addAction(actions_.Action(QStringLiteral("mnuTableView")));
    // Running the rule again on the same menu can switch the submenu back on, not only off.
    actions_.EnableDisableMainOptions(group);
    EXPECT_TRUE(sub->menuAction()->isEnabled());
}
