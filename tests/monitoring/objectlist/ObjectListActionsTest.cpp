/*
 * Tests of TMyActions, the registry of the object list's named menu commands, and of the object
 * menu it builds. The tests also cover how it takes over a menu's items by object name and what
 * its commands do when triggered. The fixture's Source callbacks supply the listed rows, the
 * current object and the selected groups. Its Services callbacks record tracker commands and
 * report openings in sent_ instead of reaching a server, so a triggered action can be checked
 * through sent_ or the clipboard. Only the control-panel test goes through the real request layer,
 * to a local responder.
 */
#include "monitoring/objectlist/MyActions.h"
#include "monitoring/objectlist/uTableForm.h"
#include "monitoring/commands/uVT310CommandForm.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ActionResponder.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Three listed objects, the second one current, and what the commands hand over.
class ListCommands : public ::testing::Test {
protected:
    // Only row 7 has kTrackerMainType, and Current returns a copy of it with a caption. So each
    // command on the current object shows id 7, gsm 0887 and caption "Форд CA2".
    ListCommands()
    {
        rows_ = {{3, QStringLiteral("U3"), QStringLiteral("0883"), QStringLiteral("Опел"), QStringLiteral("CA1"), 0, {}},
                 {7, QStringLiteral("U7"), QStringLiteral("0887"), QStringLiteral("Форд"), QStringLiteral("CA2"),
                  kTrackerMainType, {}},
                 {9, QStringLiteral("U9"), QStringLiteral("0889"), QStringLiteral("Шкода"), QStringLiteral("CA3"), 0, {}}};
        actions_.Source.Rows = [this] { return rows_; };
        actions_.Source.Current = [this] {
            TListedObject current = rows_[1];
            current.caption = QStringLiteral("Форд CA2");
            return current;
        };
        // SelectedCats returns a ready-made string, which the copy-company-IDs command puts on the
        // clipboard unchanged.
        actions_.Source.SelectedCats = [] { return QStringLiteral("0,1,12,2"); };
        actions_.AdminType = [this] { return adminType_; };
        // The SMS stub reports success and the GPRS stub reports failure, so TrackerCommandClick's
        // result shows which sender ran.
        actions_.Services.SendVT310SmsCommand = [this](int code, int id) {
            sent_ << QStringLiteral("sms %1 %2").arg(code).arg(id);
            return true;
        };
        actions_.Services.SendVT310GprsCommand = [this](int code, int id) {
            sent_ << QStringLiteral("gprs %1 %2").arg(code).arg(id);
            return false;
        };
        actions_.Services.OpenVisitedObjectsReport = [this](int id, const QString& gsm, const QString& caption) {
            sent_ << QStringLiteral("visited %1 %2 %3").arg(id).arg(gsm, caption);
        };
    }

    // Action returns nullptr for a name the registry lacks, so this helper takes only registered
    // names.
    void Trigger(const char* name) { actions_.Action(QLatin1String(name))->trigger(); }

    std::vector<TListedObject> rows_;
    // Type 1 adds the UID column to the users table, and the table test also runs with type 2.
    int adminType_ = 1;
    QStringList sent_;
    TMyActions actions_;
};

}  // namespace

// Tags 10 to 15 match the SMS codes and tags 1 to 6 the GPRS codes, while 0 marks a command with
// no code. The two SMS items that start and stop GPRS begin hidden.
TEST(ObjectListActions, RegistryHoldsTheMenusCommandsWithTheirCaptionsAndTags)
{
    TMyActions actions;
    const struct {
        const char* name;
        QString caption;
        int tag;
        bool visible;
    } commands[] = {
        {"N43", QStringLiteral("Изпрати ID"), 10, true},
        {"APN1", QStringLiteral("Изпрати APN"), 11, true},
        {"N41", QStringLiteral("Изпрати Server"), 12, true},
        {"N42", QStringLiteral("Изпрати интервал за доклади"), 13, true},
        {"GPRS1", QStringLiteral("Старт GPRS"), 14, false},
        {"GPRS2", QStringLiteral("Стоп GPRS"), 15, false},
        {"Factorydefaults1", QStringLiteral("Нулира настройките"), 1, true},
        {"N40", QStringLiteral("Заспиване"), 2, true},
        {"N44", QStringLiteral("Интервал за доклади"), 3, true},
        {"N45", QStringLiteral("Доклади при промяна на ъгъла"), 4, true},
        {"PingPong1", QStringLiteral("Ping-Pong"), 5, true},
        {"GPSReset1", QStringLiteral("GPS Reset"), 6, true},
        {"mnuVT310ControlPanel", QStringLiteral("Контролен панел..."), 0, true},
        {"mnuUsersCopy", QStringLiteral("Copy ID"), 0, true},
        {"CopyUID1", QStringLiteral("Copy UID"), 0, true},
        {"CopycompanyID1", QStringLiteral("Copy company IDs"), 0, true},
        {"mnuTableView", QStringLiteral("Списък с абонати..."), 0, true},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        QAction* action = actions.Action(QLatin1String(c.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), c.caption);
        EXPECT_EQ(action->data().toInt(), c.tag);
        EXPECT_EQ(action->isVisible(), c.visible);
        EXPECT_EQ(action->isEnabled(), c.visible);  // a hidden action reads as disabled
    }
    // Every action the menus name that does nothing in this edition starts disabled.
    for (const char* name : {"smUsersStatistic", "smGPRS", "mnuSysLog", "mnuPhone", "mnuSendProfile",
                             "smServerHistoryRequest", "mnuGroupSpravka", "mnuVisitedObjects", "actmDrivers",
                             "mnuGroupPrecalcHistory", "actmSmsRequestsMsgs", "actmGrpUploadRefuel", "mnuNavigation"}) {
        SCOPED_TRACE(name);
        QAction* action = actions.Action(QLatin1String(name));
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->isEnabled());
        EXPECT_FALSE(action->text().isEmpty());
    }
    EXPECT_TRUE(actions.Action(QStringLiteral("visNonVisObjects"))->isEnabled());  // opens the visited report
    EXPECT_EQ(actions.Action(QStringLiteral("nothing")), nullptr);
    // Names has exactly as many entries as ObjectListActionDefs.
    EXPECT_EQ(actions.Names().size(), static_cast<qsizetype>(ObjectListActionDefs().size()));
}

// The top level mixes submenus made from captions with two registry actions placed directly,
// smGPRS and mnuSysLog, and ends with a separator. The sixth entry, the tracker menu, holds an SMS
// submenu and a GPRS submenu of six actions each, then the control-panel action.
TEST(ObjectListActions, ObjectMenuIsBuiltWithTheItemsCaptionsAndTheRegistrysActions)
{
    TMyActions actions;
    QMenu menu;
    actions.BuildObjectMenu(menu);
    QStringList top;
    for (QAction* item : menu.actions())
        top << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(top, (QStringList{QStringLiteral("Истории"), QStringLiteral("Документи"), QStringLiteral("Позиции"),
                                QStringLiteral("Движение по обекти"), QStringLiteral("Настройки"),
                                QStringLiteral("Команди"), QStringLiteral("Команди"), QStringLiteral("Заявки"),
                                actions.Action(QStringLiteral("smGPRS"))->text(), QStringLiteral("Модем"),
                                actions.Action(QStringLiteral("mnuSysLog"))->text(), QStringLiteral("-")}));
    // The top-level GPRS entry is the registry's own QAction, the same object and not a copy.
    EXPECT_EQ(menu.actions()[8], actions.Action(QStringLiteral("smGPRS")));
    QMenu* tracker = menu.actions()[5]->menu();
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->objectName(), QStringLiteral("mnuComandi_Dev100"));
    ASSERT_EQ(tracker->actions().size(), 3);
    EXPECT_EQ(tracker->actions()[0]->menu()->actions().size(), 6);  // SMS
    EXPECT_EQ(tracker->actions()[1]->menu()->actions().size(), 6);  // GPRS
    // The fourth SMS item is N42, tag 13.
    EXPECT_EQ(tracker->actions()[0]->menu()->actions()[3], actions.Action(QStringLiteral("N42")));
    EXPECT_EQ(tracker->actions()[2], actions.Action(QStringLiteral("mnuVT310ControlPanel")));
}

// BindMenu puts the registry's action in place of each item whose object name it knows, at the
// same position and inside submenus too. usrsmGPRS becomes smGPRS. An item with an unknown name,
// such as mnuFavoritesRename, stays as it was.
TEST(ObjectListActions, BoundMenuItemsBecomeTheRegistrysActions)
{
    TMyActions actions;
    QMenu menu;
    QMenu* copy = menu.addMenu(QStringLiteral("Copy"));
    QAction* own = copy->addAction(QStringLiteral("Copy ID"));
    own->setObjectName(QStringLiteral("mnuUsersCopy"));
    QAction* gprs = menu.addAction(QStringLiteral("GPRS"));
    gprs->setObjectName(QStringLiteral("usrsmGPRS"));
    QAction* rename = menu.addAction(QStringLiteral("Преименувай групата..."));
    rename->setObjectName(QStringLiteral("mnuFavoritesRename"));
    actions.BindMenu(menu);
    EXPECT_EQ(copy->actions(), (QList<QAction*>{actions.Action(QStringLiteral("mnuUsersCopy"))}));
    EXPECT_EQ(menu.actions()[1], actions.Action(QStringLiteral("smGPRS")));
    EXPECT_EQ(menu.actions()[2], rename);  // not one of the registry's
    EXPECT_EQ(FindMenuItem(menu, QStringLiteral("mnuUsersCopy")), actions.Action(QStringLiteral("mnuUsersCopy")));
    EXPECT_EQ(FindMenuItem(menu, QStringLiteral("mnuFavoritesRename")), rename);
    EXPECT_EQ(FindMenuItem(menu, QStringLiteral("usrsmGPRS")), nullptr);  // replaced

    // The rules then reach the menu through the registry: no object, no GPRS.
    TObjectMenuInputs none;
    // The action is enabled by hand first, so the false below must come from
    // EnableDisableMenuItems and not from the action's starting state.
    actions.Action(QStringLiteral("smGPRS"))->setEnabled(true);
    // A default TObjectMenuInputs has no current object.
    actions.EnableDisableMenuItems(menu, none);
    EXPECT_FALSE(menu.actions()[1]->isEnabled());
}

// Each copy command joins its values with commas in list order. An empty list puts an empty string
// on the clipboard, replacing what was there.
TEST_F(ListCommands, CopyCommandsPutTheListsValuesOnTheClipboard)
{
    const struct {
        const char* name;
        const char* action;
        QString text;
    } cases[] = {
        {"ids in list order", "mnuUsersCopy", QStringLiteral("3,7,9")},
        {"uids in list order", "CopyUID1", QStringLiteral("U3,U7,U9")},
        {"the selected groups", "CopycompanyID1", QStringLiteral("0,1,12,2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard holds "before" first, so a command that wrote nothing would leave it there
        // and fail the check.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Trigger(c.action);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
    }
    rows_.clear();
    Trigger("mnuUsersCopy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

// mnuTableViewClick opens a visible table form over Source.Rows. Its columns are id, brand, plate
// and gsm, with the uid added only for admin type 1.
TEST_F(ListCommands, TableViewShowsTheRowsWithUidOnlyForTypeOne)
{
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        adminType_ = type;
        QPointer<TTableForm> form = actions_.mnuTableViewClick();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        const QAbstractItemModel* model = form->DBGrid->model();
        QStringList header;
        for (int c = 0; c < model->columnCount(); ++c)
            header << model->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(header, UsersTableColumns(type));
        EXPECT_EQ(UsersTableColumns(type).size(), type == 1 ? 5 : 4);
        ASSERT_EQ(model->rowCount(), 3);
        QStringList second;
        for (int c = 0; c < model->columnCount(); ++c)
            second << model->index(1, c).data().toString();
        QStringList expected = {QStringLiteral("7"), QStringLiteral("Форд"), QStringLiteral("CA2"), QStringLiteral("0887")};
        if (type == 1)
            expected << QStringLiteral("U7");
        EXPECT_EQ(second, expected);
        delete form.data();
    }
}

// Each item sends its tag as the code for the current object's id 7. Tags 10 to 15 go through the
// SMS sender and tags 1 to 6 through the GPRS sender, even for the hidden GPRS2.
TEST_F(ListCommands, TrackerItemsSendTheirTagForTheCurrentObject)
{
    const struct {
        const char* item;
        QString sent;
    } cases[] = {
        {"N43", QStringLiteral("sms 10 7")},
        {"N42", QStringLiteral("sms 13 7")},
        {"GPRS2", QStringLiteral("sms 15 7")},
        {"Factorydefaults1", QStringLiteral("gprs 1 7")},
        {"GPSReset1", QStringLiteral("gprs 6 7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        sent_.clear();
        Trigger(c.item);
        EXPECT_EQ(sent_, QStringList{c.sent});
    }
    // TrackerCommandClick returns the sender's result: true from the SMS stub for N43 and false
    // from the GPRS stub for PingPong1.
    EXPECT_TRUE(actions_.TrackerCommandClick(QStringLiteral("N43")));
    EXPECT_FALSE(actions_.TrackerCommandClick(QStringLiteral("PingPong1")));  // not confirmed
    sent_.clear();
    // An action with tag 0 sends nothing and returns false. So does a tracker item whose sender
    // callback is unset.
    EXPECT_FALSE(actions_.TrackerCommandClick(QStringLiteral("mnuTableView")));
    actions_.Services.SendVT310SmsCommand = nullptr;
    EXPECT_FALSE(actions_.TrackerCommandClick(QStringLiteral("N43")));
    EXPECT_TRUE(sent_.isEmpty());
}

TEST_F(ListCommands, VisitedReportOpensForTheCurrentObjectOnly)
{
    Trigger("visNonVisObjects");
    EXPECT_EQ(sent_, QStringList{QStringLiteral("visited 7 0887 Форд CA2")});
    sent_.clear();
    // A default TListedObject counts as no current object, so the visited report does not open.
    actions_.Source.Current = [] { return TListedObject{}; };
    Trigger("visNonVisObjects");
    EXPECT_TRUE(sent_.isEmpty());
}

TEST_F(ListCommands, ControlPanelOpensTheTrackerWindowOfTheCurrentObject)
{
    ScopedProcessState state;
    // The responder answers the profile request with one tab-separated line. The window takes the
    // current object's id 7 and uses its caption followed by " - Команди" as the title.
    ActionResponder responder({{QStringLiteral("5\t3\t45\t10\t20\r\n")}});
    RecordingProgress progress;
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
    ScopedProcessState::UseServer(QStringLiteral("http"), responder.Port());
    SetGlobalProgress(&progress);

    QPointer<TVT310CommandForm> form = actions_.mnuVT310ControlPanelClick();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Форд CA2 - Команди"));
    EXPECT_EQ(form->userID(), 7);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(responder.Requests().size(), 1u);
    EXPECT_EQ(responder.Requests()[0].Param(QStringLiteral("user_id")), QStringLiteral("7"));
    delete form.data();
}
