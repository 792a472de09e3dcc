// The object list window's commands as the program builds them: every item
// of its object, group and sort menus and every button, reached with the
// mouse in the shown window, and what each must do. An item this edition
// shows without a command of its own must be there and do nothing.

#include "core/ui/FeCapPnl.h"
#include "monitoring/objectlist/MyActions.h"
#include "monitoring/objectlist/uTableForm.h"
#include "monitoring/objectlist/uUsersForm.h"
#include "monitoring/objectlist/uUsersSearchForm.h"
#include "monitoring/commands/uVT310CommandForm.h"
#include "monitoring/visited/uVisNonVisTracks.h"
#include "platform/Clock.h"
#include "tests/monitoring/MenuDriver.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/monitoring/ScriptedActionServer.h"
#include "tests/monitoring/objectlist/UsersWindowFixture.h"
#include "tests/support/lib/DialogRules.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// The fixture is declared early so that TCheck, and the rows built from it, can name it.
class UsersWindowCommands;
using TCheck = std::function<void(UsersWindowCommands& fixture, TUsersForm& form)>;

// One command of a menu: the item's name, the object whose card or the
// category whose node the menu opens over, and what must happen; no check:
// the item must be there and do nothing. The server answers `reply`.
struct TMenuRow {
    const char* item;
    // The id of the object for the object menu, or of the category for the group menu; -1 is the
    // first favourites group.
    int over;
    TCheck check;
    // The text the scripted server returns for the row's request; the report row uses an empty
    // reply, and its check reads only what was sent.
    const char* reply = "Done.";
};

// The object list window over the seeded objects for an administrator with
// every right, its requests going to a scripted server. Object 3 carries a
// VT310 tracker.
class UsersWindowCommands : public UsersWindow {
public:
    // The id of the object whose main_type the constructor sets to the tracker type.
    static constexpr int kTracker = 3;

    UsersWindowCommands()
    {
        MemTable& users = *dm_.dbUsers;
        // Locate moves the table cursor onto object 3, so the Edit and Post that follow change
        // only that row.
        EXPECT_TRUE(users.Locate(QStringLiteral("id"), kTracker));
        users.Edit();
        users.FieldByName(QStringLiteral("main_type")).SetAsInteger(kTrackerMainType);
        users.Post();
        host_.admin.aid = QStringLiteral("1");
        host_.admin.admGRPUsersList = true;
    }

    TDM& Dm() { return dm_; }

    // The window starts lazily on first use, and node 0 is clicked before any menu opens.
    TUsersForm& Form()
    {
        if (!form_) {
            form_ = Started();
            ClickNode(*form_, 0);
        }
        return *form_;
    }

    // The object menu opened with the right mouse button over object `id`'s card.
    QMenu& ObjectMenuOver(int id)
    {
        TUsersForm& form = Form();
        // A row below 0 means the id is not in the list, and the expectation reports which id it
        // was.
        const int row = UsersModel(form)->RowOfId(id);
        EXPECT_GE(row, 0) << id;
        const QRect card = NewLook(form)->visualRect(UsersModel(form)->index(row, 0));
        // A left click selects the card first, so the context menu then acts on this object.
        QTest::mouseClick(NewLook(form)->viewport(), Qt::LeftButton, Qt::NoModifier, card.center());
        RequestContextMenu(NewLook(form)->viewport(), card.center());
        EXPECT_TRUE(ObjectPopup(form)->isVisible());
        return *ObjectPopup(form);
    }

    // The group menu opened with the right mouse button over category `id`'s node.
    QMenu& GroupMenuOver(int id)
    {
        TUsersForm& form = Form();
        ClickCategoryNode(form, id);
        const QRect node = CatTree(form)->visualRect(
            CatModel(form)->IndexOfNode(CatModel(form)->FindNodeById(id)));
        RequestContextMenu(CatTree(form)->viewport(), node.center());
        EXPECT_TRUE(GroupMenu(form)->isVisible());
        return *GroupMenu(form);
    }

    // The sort menu opened by the sort button.
    QMenu& SortMenu()
    {
        TUsersForm& form = Form();
        EXPECT_TRUE(ClickButton(form, QStringLiteral("sortUsersBtn")));
        EXPECT_TRUE(::SortMenu(form)->isVisible());
        return *::SortMenu(form);
    }

    // The windows shown besides the list.
    std::set<QWidget*> ShownWindows() const
    {
        std::set<QWidget*> shown;
        // Visible top-level widgets other than the list itself and any menu count as shown
        // windows; Run compares them before and after an item.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != form_.get() && window->isVisible() && !window->inherits("QMenu"))
                shown.insert(window);
        }
        return shown;
    }

    template <typename T>
    T* OnlyShown()
    {
        // Returns the only shown window of type T, or null if there is none; a second one fails
        // the test.
        T* found = nullptr;
        for (QWidget* window : ShownWindows()) {
            if (auto* w = qobject_cast<T*>(window)) {
                EXPECT_EQ(found, nullptr) << "two windows of a kind";
                found = w;
            }
        }
        return found;
    }

    // Runs one row: the menu opened over its object or node, the item
    // chosen, and its check; an item without a check is there and, when it
    // can be chosen, asks nothing of the server, opens nothing and copies
    // nothing.
    void Run(const TMenuRow& row, const std::function<QMenu&(int over)>& open)
    {
        SCOPED_TRACE(row.item);
        const QString name = QLatin1String(row.item);
        // The clipboard is given a known text, so any copy made by an item shows up.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Each row scripts exactly one answer, its reply.
        server_.Script(TScriptedServer::Answers({QString::fromUtf8(row.reply)}));
        const std::set<QWidget*> before = ShownWindows();
        QMenu& menu = open(row.over);
        // MenuPathTo gives the entries leading down to the item; an empty path means the item is
        // missing.
        const std::vector<QAction*> path = MenuPathTo(menu, name);
        ASSERT_FALSE(path.empty()) << "the menu has no " << row.item;
        if (row.check) {
            ASSERT_TRUE(ChooseMenuItem(menu, name));
            row.check(*this, Form());
            return;
        }
        // An item counts as usable only when it and every submenu on its path are visible and
        // enabled; otherwise the row only checks that it exists, then closes the menu.
        const bool usable = std::all_of(path.begin(), path.end(), [](const QAction* item) {
            return item->isVisible() && item->isEnabled();
        });
        if (!usable) {
            menu.close();
            return;
        }
        ASSERT_TRUE(ChooseMenuItem(menu, name));
        // A usable item without a check must send nothing, open no window and leave the clipboard
        // untouched.
        EXPECT_TRUE(server_.Sent().empty());
        EXPECT_EQ(ShownWindows(), before);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    TScriptedServer server_;
    std::unique_ptr<TUsersForm> form_;
};

TCheck Sends(const char* query)
{
    return [query](UsersWindowCommands& f, TUsersForm&) {
        // Exactly one query must have gone out, and only its start is compared with the prefix.
        const QStringList sent = f.server_.SentQueries();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent[0].startsWith(QLatin1String(query))) << sent[0].toStdString();
    };
}

TCheck Copies(const char* text)
{
    return [text](UsersWindowCommands&, TUsersForm&) {
        // The clipboard must hold exactly the given text after the item runs.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QLatin1String(text));
    };
}

// The object menu: tracker commands over object 3, the rest over object 6.
const TMenuRow kObjectMenuRows[] = {
    {"smUsersStatistic", 6, nullptr},
    {"mnuTodayGPRS", 6, nullptr},
    {"mnuPeriodHistory", 6, nullptr},
    {"smUsersHistory", 6, nullptr},
    {"mnuPathList", 6, nullptr},
    {"smLastPos", 6, nullptr},
    {"smAskPosition", 6, nullptr},
    {"smUsersTrackStatistic", 6, nullptr},
    {"visNonVisObjects", 6,
     [](UsersWindowCommands& f, TUsersForm& form) {
         // The report window must be the only one of its kind and must be bound to object 6.
         auto* report = f.OnlyShown<TVisNonVisTracks>();
         ASSERT_NE(report, nullptr);
         EXPECT_EQ(report->userID(), 6);
         EXPECT_EQ(report->windowTitle(), QStringLiteral("Справка посетени/непосетени обекти ") +
                                              form.getSelUserCaption(-1, false));
         ASSERT_FALSE(f.server_.SentQueries().isEmpty());
         // With the clock the object-menu test fixes, the request spans the seven whole days
         // before the clock's day, from midnight to 23:59:59 of the day before, with the space and
         // colons URL-encoded as %20 and %3A.
         EXPECT_TRUE(f.server_.SentQueries()[0].startsWith(
             QStringLiteral("action=ab_get_track_history&user_id=6&start=2024-01-01%2000%3A00%3A00&"
                            "end=2024-01-07%2023%3A59%3A59&")))
             << f.server_.SentQueries()[0].toStdString();
     },
     ""},
    {"smSchedule", 6, nullptr},
    {"smWaitingPoint", 6, nullptr},
    {"smWaitingPointsLastSend", 6, nullptr},
    {"smProfile", 6, nullptr},
    {"mnuRazhod", 6, nullptr},
    {"amServices", 6, nullptr},
    {"actmEditUserView", 6, nullptr},
    {"mnuChangePicture", 6, nullptr},
    {"N43", 3, Sends("action=send_sms_to_user&vt310=yes&id=3&sms=setid&")},
    {"APN1", 3, Sends("action=send_sms_to_user&vt310=yes&id=3&sms=setapn&")},
    {"N41", 3, Sends("action=send_sms_to_user&vt310=yes&id=3&sms=setserver&")},
    {"N42", 3, Sends("action=send_sms_to_user&vt310=yes&id=3&sms=setinterval&")},
    {"GPRS1", 3, nullptr},  // hidden
    {"GPRS2", 3, nullptr},  // hidden
    {"Factorydefaults1", 3, Sends("action=vt_gprs_command&id=3&cmd=factory_def&")},
    {"N40", 3, Sends("action=vt_gprs_command&id=3&cmd=sleep_time&")},
    {"N44", 3, Sends("action=vt_gprs_command&id=3&cmd=report_time&")},
    {"N45", 3, Sends("action=vt_gprs_command&id=3&cmd=angle_change&")},
    {"PingPong1", 3, Sends("action=vt_gprs_command&id=3&cmd=heart_beat&")},
    {"GPSReset1", 3, Sends("action=vt_gprs_command&id=3&cmd=gps_reset&")},
    {"mnuVT310ControlPanel", 3,
     [](UsersWindowCommands& f, TUsersForm& form) {
         // The command panel opens for object 3 after one profile request; edSleep shows the
         // reply's first tab-separated field, 7, and edInterval shows 30.
         auto* panel = f.OnlyShown<TVT310CommandForm>();
         ASSERT_NE(panel, nullptr);
         EXPECT_EQ(panel->windowTitle(),
                   form.getSelUserCaption(-1, false) + QStringLiteral(" - Команди"));
         ASSERT_EQ(f.server_.SentQueries().size(), 1);
         EXPECT_TRUE(f.server_.SentQueries()[0].startsWith(
             QStringLiteral("action=vt_gprs_profile&user_id=3&")));
         EXPECT_EQ(Named<QSpinBox>(panel, "edSleep")->value(), 7);
         EXPECT_EQ(Named<QSpinBox>(panel, "edInterval")->value(), 30);
     },
     "7\t3\t45\t10\t20"},
    {"mnuSendProfile", 6, nullptr},
    {"mnuSendLogProfile", 6, nullptr},
    {"mnuSendLogProfileFormat", 6, nullptr},
    {"mnuSendReset", 6, nullptr},
    {"mnuSendVoice", 6, nullptr},
    {"mnuOptions", 6, nullptr},
    {"smServerHistoryRequest", 6, nullptr},
    {"mnuPrecalcPathbook", 6, nullptr},
    {"smPathbookEventsRemove", 6, nullptr},
    {"smGPRS", 6, nullptr},
    {"smHistoryRequest", 6, nullptr},
    {"smDataRequest", 6, nullptr},
    {"smVoiceRequest", 6, nullptr},
    {"smUploadFile", 6, nullptr},
    {"smMemDump", 6, nullptr},
    {"mnuSysLog", 6, nullptr},
    {"mnuFavorites_0", 6,
     [](UsersWindowCommands&, TUsersForm& form) {
         // Choosing the first favourites entry adds object 6 to the only group.
         ASSERT_EQ(form.Favorites().size(), 1u);
         EXPECT_EQ(form.Favorites()[0].List, QStringList{QStringLiteral("6")});
     }},
};

// The group menu, over category 2 (objects 3 and 6) or the favourites group.
const TMenuRow kGroupMenuRows[] = {
    {"mnuGroupSpravka", 2, nullptr},
    {"mnuTableView", 2,
     [](UsersWindowCommands& f, TUsersForm&) {
         // The table holds category 2's two objects, ids 3 and 6, in that order; row 1, column 2
         // reads PB6006KM and column 4's header is uid.
         auto* table = f.OnlyShown<TTableForm>();
         ASSERT_NE(table, nullptr);
         const QAbstractItemModel* model = table->DBGrid->model();
         ASSERT_NE(model, nullptr);
         ASSERT_EQ(model->rowCount(), 2);
         EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("3"));
         EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral("PB6006KM"));
         EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("uid"));
     }},
    {"mnuVisitedObjects", 2, nullptr},
    {"mnuTracks", 2, nullptr},
    {"actmDrivers", 2, nullptr},
    {"mnuGroupPrecalcHistory", 2, nullptr},
    {"actmSmsRequestsMsgs", 2, nullptr},
    {"actmGrpUploadRefuel", 2, nullptr},
    {"mnuUsersCopy", 2, Copies("3,6")},
    {"CopyUID1", 2, Copies("U3,U6")},
    {"CopycompanyID1", 2, Copies("2")},
    {"mnuOutOfOrder", 2, nullptr},
};

// The sort menu: each sort orders the whole table's list and is kept.
struct TSortRow {
    const char* item;
    const char* stored;  // null: hidden, no sort to choose
    // The object ids in list order after the sort is chosen.
    QList<int> ids;
};
const TSortRow kSortRows[] = {
    {"mnuiSortLIST", "order", {1, 2, 3, 4, 5, 6}},
    {"mnuiSortModRN", "model,reg_number", {1, 2, 4, 5, 3, 6}},
    {"mnuiSortRNMod", "reg_number,model", {1, 2, 4, 5, 3, 6}},
    {"mnuiSortModLastAct", nullptr, {}},
    {"mnuiSortStatus", nullptr, {}},
    {"mnuiSortIconRN", "c_img,reg_number", {1, 2, 4, 5, 3, 6}},
    {"mnuiSortUID", "uid,reg_number", {1, 2, 3, 4, 5, 6}},
    {"mnuiSortGSM", "gsm,reg_number", {1, 2, 3, 5, 6, 4}},
};

// A button of the window, clicked with the mouse, and what must happen.
struct TButtonRow {
    const char* name;
    TCheck check;  // null: hidden in this edition, there and never shown
};

}  // namespace

TEST_F(UsersWindowCommands, EveryItemOfTheObjectMenuDoesWhatItSays)
{
    // The fixed clock sets the report period that the visited-objects check expects.
    const ScopedTestClock clock(EncodeDateTime(2024, 1, 8, 0, 30, 0));
    ScopedDialogRules rules("");  // nothing here asks the user anything
    for (const TMenuRow& row : kObjectMenuRows)
        Run(row, [this](int over) -> QMenu& { return ObjectMenuOver(over); });
    // Any dialog met while the rows ran shows up in the log and fails the test.
    EXPECT_TRUE(rules.Log().isEmpty()) << rules.Log().toStdString();
}

TEST_F(UsersWindowCommands, EveryItemOfTheGroupMenuDoesWhatItSays)
{
    ScopedDialogRules rules("");
    for (const TMenuRow& row : kGroupMenuRows)
        Run(row, [this](int over) -> QMenu& { return GroupMenuOver(over); });
    EXPECT_TRUE(rules.Log().isEmpty()) << rules.Log().toStdString();
}

TEST_F(UsersWindowCommands, RenamingAFavouritesGroupAsksForTheNewTitleInTheInputBox)
{
    TUsersForm& form = Form();
    // The input box is modal and would block the menu choice, so its answer is posted beforehand
    // and runs inside the box's own loop.
    QTimer::singleShot(0, &form, [] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Rename"));
        EXPECT_EQ(box->textValue(), QStringLiteral("Фаворити-0"));
        box->setTextValue(QStringLiteral("Спешни"));
        box->accept();
    });
    // -1 opens the group menu over the first favourites group.
    ASSERT_TRUE(ChooseMenuItem(GroupMenuOver(-1), QStringLiteral("mnuFavoritesRename")));
    ASSERT_EQ(form.Favorites().size(), 1u);
    EXPECT_EQ(form.Favorites()[0].Title, QStringLiteral("Спешни"));
    // The new title reaches the group's record, its menu entry and the stored fav_0 key.
    EXPECT_EQ(form.Favorites()[0].Menu->text(), QStringLiteral("Спешни"));
    EXPECT_EQ(host_.ini.value({QStringLiteral("usersform"), QStringLiteral("fav_0")}),
              QStringLiteral("Спешни"));
}

TEST_F(UsersWindowCommands, EveryItemOfTheSortMenuSortsAndIsKept)
{
    TUsersForm& form = Form();
    for (const TSortRow& row : kSortRows) {
        SCOPED_TRACE(row.item);
        // The menu is opened again for each row, since choosing an item closes it.
        QMenu& menu = SortMenu();
        const std::vector<QAction*> path = MenuPathTo(menu, QLatin1String(row.item));
        ASSERT_EQ(path.size(), 1u);
        // A row with no stored value must name a hidden item, and it is not chosen.
        if (row.stored == nullptr) {
            EXPECT_FALSE(path[0]->isVisible());
            menu.close();
            continue;
        }
        ASSERT_TRUE(ChooseMenuItem(menu, QLatin1String(row.item)));
        EXPECT_TRUE(path[0]->isChecked());
        // The choice is stored as sortby under usersform and applied to the whole list; the GSM
        // sort, for example, moves object 4 to the end.
        EXPECT_EQ(host_.ini.value({QStringLiteral("usersform"), QStringLiteral("sortby")}),
                  QLatin1String(row.stored));
        EXPECT_EQ(Ids(form), row.ids);
    }
    // The count's label opens the same menu.
    QTest::mouseClick(Named<QLabel>(form, "usersCountLBL"), Qt::LeftButton);
    EXPECT_TRUE(::SortMenu(form)->isVisible());
    ::SortMenu(form)->close();
}

TEST_F(UsersWindowCommands, EveryButtonOfTheWindowDoesWhatItSays)
{
    RequestContext.LoginRecord.username = QStringLiteral("admin");  // sees the administrator panel
    TUsersForm& form = Form();
    const TButtonRow rows[] = {
        {"sortUsersBtn",
         [](UsersWindowCommands&, TUsersForm& f) {
             EXPECT_TRUE(::SortMenu(f)->isVisible());
             ::SortMenu(f)->close();
         }},
        {"adminBTN",
         [](UsersWindowCommands&, TUsersForm& f) {
             EXPECT_TRUE(Named<QTabWidget>(f, "adminPanel")->isVisible());
         }},
        {"adminPost",
         [](UsersWindowCommands& fixture, TUsersForm&) {
             ASSERT_TRUE(fixture.Dm().dbUsers->Locate(QStringLiteral("id"), 1));
             EXPECT_EQ(fixture.Dm().dbUsers->FieldByName(QStringLiteral("c_driver")).AsString(),
                       QStringLiteral("Иван"));
         }},
        {"btnSearchNext",
         [](UsersWindowCommands&, TUsersForm& f) {
             EXPECT_EQ(Named<QLabel>(f, "SearchResultsPanel")->text(), QStringLiteral("2 of 2"));
             EXPECT_TRUE(Timer(f, "TreeSearchTimer")->isActive());
         }},
        {"btnSearchPrev",
         [](UsersWindowCommands&, TUsersForm& f) {
             EXPECT_EQ(Named<QLabel>(f, "SearchResultsPanel")->text(), QStringLiteral("1 of 2"));
         }},
        {"btnSearchPage", nullptr},
        {"btnNormalView", nullptr},
    };
    std::set<QString> named;
    for (const TButtonRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QLatin1String(row.name);
        named.insert(name);
        // findChild searches by object name anywhere under the form.
        auto* button = form.findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr);
        if (!row.check) {
            // A row without a check must name a button that is hidden.
            EXPECT_TRUE(button->isHidden());
            continue;
        }
        // Before the post, object 1 is selected and its driver field edited, so the post has a
        // change to write into dbUsers.
        if (name == QLatin1String("adminPost")) {
            const QRect first =
                NewLook(form)->visualRect(UsersModel(form)->index(UsersModel(form)->RowOfId(1), 0));
            QTest::mouseClick(NewLook(form)->viewport(), Qt::LeftButton, Qt::NoModifier,
                              first.center());
            Named<QTabWidget>(form, "adminPanel")
                ->findChild<QLineEdit*>(QStringLiteral("c_driver"))
                ->setText(QStringLiteral("Иван"));
        }
        if (name == QLatin1String("btnSearchNext")) {
            // Typing into the focused tree starts a search with two matches, so Next moves to 2 of
            // 2 and the Prev row after it returns to 1 of 2.
            CatTree(form)->setFocus();
            TypeText(CatTree(form), QStringLiteral("ни"));  // "Камиони", "Хладилни"
            ASSERT_EQ(Named<QLabel>(form, "SearchResultsPanel")->text(), QStringLiteral("1 of 2"));
        }
        ASSERT_TRUE(ClickButton(form, name));
        row.check(*this, form);
    }
    // Every button of the window has its row.
    for (QAbstractButton* button : WindowButtons(form))
        EXPECT_TRUE(named.count(button->objectName()))
            << "no row for the button " << button->objectName().toStdString();

    // The group panel's caption button folds the tree away and back.
    TFECaptionPanel* groups = Named<TFECaptionPanel>(form, "CategoryPanel");
    // The height before folding is kept to show that the collapse really shrank the panel.
    const int expanded = groups->height();
    const QPoint caption = groups->BtnRect().ToQRect().center();
    QTest::mouseClick(groups, Qt::LeftButton, Qt::NoModifier, caption);
    EXPECT_EQ(groups->PanelState(), psCollapsed);
    EXPECT_LT(groups->height(), expanded);
    QTest::mouseClick(groups, Qt::LeftButton, Qt::NoModifier, groups->BtnRect().ToQRect().center());
    EXPECT_EQ(groups->PanelState(), psExpanded);

    // The search page's tab brings the search window in, for type 1.
    auto* pages = Named<QTabWidget>(form, "PageControl");
    QTabBar* tabs = pages->tabBar();
    // Clicking tab 1 selects the search page and makes the host create its search window.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    EXPECT_EQ(pages->currentWidget(), Named<QWidget>(form, "ezSearchPage"));
    EXPECT_NE(qobject_cast<TUsersSearchForm*>(host_.UsersSearchForm()), nullptr);
}

TEST_F(UsersWindowCommands, TheObjectMenuOverTheSearchWindowActsOnTheObjectChosenThere)
{
    const ScopedTestClock clock(EncodeDateTime(2024, 1, 8, 0, 30, 0));
    TUsersForm& form = Form();
    // Releasing F3 over the window brings up the search window through the host.
    QTest::keyRelease(&form, Qt::Key_F3);
    auto* search = qobject_cast<TUsersSearchForm*>(host_.UsersSearchForm());
    ASSERT_NE(search, nullptr);
    // The startup timer's handler is run directly instead of being waited for.
    search->StartupTimerTimer();
    // Filtering on PB3003 leaves object 3 as the first row of the search grid.
    Named<QLineEdit>(search, "DBGridEh2Search")->setText(QStringLiteral("PB3003"));
    QTableView* objects = Named<QTableView>(search, "DBGridEh2");
    const QModelIndex found = objects->model()->index(0, 0);
    ASSERT_TRUE(found.isValid());
    const QRect cell = objects->visualRect(found);
    QTest::mouseClick(objects->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(search->CurrentUserID(), 3);
    server_.Script(TScriptedServer::Answers({QStringLiteral("Done.")}));
    // The menu opened over the search grid is the list window's object menu, yet its command acts
    // on the object chosen in the search window.
    RequestContextMenu(objects->viewport(), cell.center());
    ASSERT_TRUE(ObjectPopup(form)->isVisible());
    ASSERT_TRUE(ChooseMenuItem(*ObjectPopup(form), QStringLiteral("N43")));
    const QStringList sent = server_.SentQueries();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(
        sent[0].startsWith(QStringLiteral("action=send_sms_to_user&vt310=yes&id=3&sms=setid&")));
}

TEST_F(UsersWindowCommands, EveryItemOfTheWindowsMenusHasItsRow)
{
    TUsersForm& form = Form();
    std::set<QString> rows;
    for (const TMenuRow& row : kObjectMenuRows)
        rows.insert(QLatin1String(row.item));
    for (const TMenuRow& row : kGroupMenuRows)
        rows.insert(QLatin1String(row.item));
    rows.insert(QStringLiteral("mnuFavoritesRename"));
    for (const TSortRow& row : kSortRows)
        rows.insert(QLatin1String(row.item));
    // All three menus are walked through their submenus, separators skipped, and each leaf item's
    // name must be among the rows, including the rename item tested on its own.
    for (QMenu* menu : {ObjectPopup(form), GroupMenu(form), ::SortMenu(form)}) {
        std::vector<QAction*> items;
        // Wrapping the lambda in std::function lets it call itself for submenus.
        const std::function<void(const QMenu&)> collect = [&](const QMenu& m) {
            for (QAction* item : m.actions()) {
                if (item->menu() != nullptr)
                    collect(*item->menu());
                else if (!item->isSeparator())
                    items.push_back(item);
            }
        };
        collect(*menu);
        for (const QAction* item : items)
            EXPECT_TRUE(rows.count(MenuItemName(item)))
                << menu->objectName().toStdString() << ": no row for "
                << MenuItemName(item).toStdString();
    }
}
