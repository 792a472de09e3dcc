/*
 * Tests the object list window by driving it the way a user does: clicks on tree nodes and list
 * rows, typed keys, drag events and menu actions. Instead of waiting for the window's timers, each
 * test calls their handlers directly. The assertions read the listed ids, the window's named
 * controls and timers, what the host recorded (ini values, flags, counters) and the data module's
 * objects table and cache. Where a test needs a server, it either replaces the window's hooks
 * (send, user100Load, inputQuery) or runs a local responder under a scoped process state with a
 * login set. The usual order is: start the window, click a node, let the selection timer fire,
 * then read the rows.
 */
#include "monitoring/objectlist/uUsersForm.h"

#include "app/data/uDataUnit.h"
#include "core/ui/FeCapPnl.h"
#include "monitoring/dashboard/uTabloInterface.h"
#include "monitoring/harness/UsersMonitorWindow.h"
#include "monitoring/host/MonitoringPictures.h"
#include "monitoring/map/uTextRender.h"
#include "monitoring/objectlist/MyActions.h"
#include "monitoring/objectlist/UsersFormMenus.h"
#include "monitoring/objectlist/uUsersSearchForm.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/monitoring/objectlist/UsersFormDriver.h"
#include "tests/monitoring/objectlist/UsersWindowFixture.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ActionResponder.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/RecordingMonitoringHost.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QDropEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

// A freshly started window lists nothing. Clicking node 0, the main group, selects it together
// with the tree's categories 1, 11 and 2, and lists all six objects.
TEST_F(UsersWindow, TheListStaysEmptyUntilAGroupIsClickedThenShowsTheWholeTable)
{
    auto form = Started();
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(UsersModel(*form)->rowCount(), 0);
    // The tab bar is visible here because the fixture's administrator is not of type 2; the F3
    // test shows that type 2 hides it.
    EXPECT_FALSE(Named<QTabWidget>(*form, "PageControl")->tabBar()->isHidden())
        << "type 1 sees the pages' tabs";

    ClickNode(*form, 0);
    EXPECT_EQ(Ids(*form), (QList<int>{1, 2, 3, 4, 5, 6}));
    // The selection is stored as comma-separated category ids: the clicked node first, then the
    // categories under it.
    EXPECT_EQ(form->SelectedCats(), QStringLiteral("0,1,11,2"));
    EXPECT_EQ(Named<QLabel>(*form, "usersCountLBL")->text(), QStringLiteral("Абонати - 6"));
    EXPECT_EQ(form->SelectedUID(), QStringLiteral("U1"));
    // One click means one rebuild, and the host counts one update of its visible events. The
    // filtering flag is raised during the rebuild and must be lowered again afterwards.
    EXPECT_EQ(host_.visibleEventsUpdates, 1);
    EXPECT_FALSE(host_.filtering) << "the rebuild gave the flag back";

    ClickNode(*form, 1);
    // Object 2 is in category 11, a child of category 1, so clicking category 1 lists ids 1 and 2.
    EXPECT_EQ(Ids(*form), (QList<int>{1, 2})) << "a category lists its sub-categories' objects too";
    EXPECT_EQ(form->CurrentCategoryCaption(), QStringLiteral("Камиони"));
}

// A printable key pressed in the list goes to the search edit and moves focus there. It arms a
// 1000 ms search delay, and the list keeps its six rows until that delay has run.
TEST_F(UsersWindow, TypingAKeyInTheListFiltersAfterTheSearchDelay)
{
    auto form = Started();
    ClickNode(*form, 0);
    NewLook(*form)->setFocus();
    QTest::keyClick(NewLook(*form), Qt::Key_5);
    EXPECT_EQ(SearchEdit(*form)->text(), QStringLiteral("5"));
    EXPECT_TRUE(SearchEdit(*form)->hasFocus());
    ASSERT_TRUE(Timer(*form, "EditTimerChanged")->isActive());
    EXPECT_EQ(Timer(*form, "EditTimerChanged")->interval(), 1000);
    EXPECT_FALSE(Timer(*form, "CatTreeChangeTimer")->isActive());
    EXPECT_EQ(UsersModel(*form)->rowCount(), 6) << "nothing is rebuilt before the delay";

    // The search timer does not rebuild the list itself. It only arms the 200 ms selection timer,
    // so both handlers have to be driven before the rows change.
    form->EditTimerChangedTimer();
    ASSERT_TRUE(Timer(*form, "CatTreeChangeTimer")->isActive());
    EXPECT_EQ(Timer(*form, "CatTreeChangeTimer")->interval(), 200);
    form->CatTreeChangeTimerTimer();
    // "5" occurs in the plates and SIM numbers of 5 and in no other field of
    // the tree's categories; object 5 lies outside the tree.
    EXPECT_EQ(Ids(*form), (QList<int>{}));

    // Backspace clears the "5", which leaves "pb". This matches the plates of objects 3 and 6,
    // both in category 2.
    QTest::keyClick(SearchEdit(*form), Qt::Key_Backspace);
    QTest::keyClicks(SearchEdit(*form), QStringLiteral("pb"));
    form->EditTimerChangedTimer();
    form->CatTreeChangeTimerTimer();
    EXPECT_EQ(Ids(*form), (QList<int>{3, 6}));

    // Escape in the search edit gives focus back to the list.
    QTest::keyClick(SearchEdit(*form), Qt::Key_Escape);
    EXPECT_TRUE(NewLook(*form)->hasFocus());
}

// No group has been clicked yet, so the search falls back to the main group: category 0 plus the
// tree's categories. With an empty text the whole table is listed, including object 5, which is
// outside the tree. A non-empty search never finds object 5.
TEST_F(UsersWindow, ASearchTypedBeforeAnyGroupIsClickedSearchesTheMainGroup)
{
    const struct {
        const char* name;
        QString text;
        QList<int> expected;
    } cases[] = {
        {"objects of the categories", QStringLiteral("pb"), {3, 6}},
        {"an object of category 0", QStringLiteral("cb4004"), {4}},
        {"an object outside the tree is not searched", QStringLiteral("e5005"), {}},
        {"an emptied text lists the whole table", QString(), {1, 2, 3, 4, 5, 6}},
    };
    auto form = Started();
    ASSERT_EQ(UsersModel(*form)->rowCount(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Select-all followed by Backspace clears the previous case's text. For the empty-text
        // case these keystrokes alone are what arms the search timer.
        SearchEdit(*form)->setFocus();
        SearchEdit(*form)->selectAll();
        QTest::keyClick(SearchEdit(*form), Qt::Key_Backspace);
        QTest::keyClicks(SearchEdit(*form), c.text);
        ASSERT_TRUE(Timer(*form, "EditTimerChanged")->isActive());
        form->EditTimerChangedTimer();
        ASSERT_TRUE(Timer(*form, "CatTreeChangeTimer")->isActive());
        form->CatTreeChangeTimerTimer();
        EXPECT_EQ(Ids(*form), c.expected);
        // The search itself must make the main group current; the count label follows the number
        // of matches.
        EXPECT_EQ(form->CurrentCategory(), 0);
        EXPECT_EQ(form->SelectedCats(), QStringLiteral("0,1,11,2"));
        EXPECT_EQ(Named<QLabel>(*form, "usersCountLBL")->text(),
                  QStringLiteral("Абонати - ") + QString::number(c.expected.size()));
    }
}

TEST_F(UsersWindow, RowsOfProfilesWithListIconsAreTallerAndTheRebuildTimeIsShownToTheRoot)
{
    // Profile 2 in the cache belongs to object 3. Turning on its battery list icon is what makes
    // its row taller: 60 against the 40 of object 6.
    dm_.UsersCache->UI[2].view.list_ico_bat = true;  // object 3
    // With admin id "1", the category panel's caption is expected to hold a number, the time of
    // the rebuild, rather than a category title.
    host_.admin.aid = QStringLiteral("1");
    auto form = Started();
    ClickNode(*form, 2);
    ASSERT_EQ(Ids(*form), (QList<int>{3, 6}));
    EXPECT_EQ(NewLook(*form)->rowHeight(0), 60);
    EXPECT_EQ(NewLook(*form)->rowHeight(1), 40);
    // toInt with an ok flag is used only to check that the whole caption parses as an integer.
    bool number = false;
    const QString caption = Named<TFECaptionPanel>(*form, "CategoryPanel")->Caption();
    caption.toInt(&number);
    EXPECT_TRUE(number) << caption.toStdString();
}

TEST_F(UsersWindow, TheStoredSortOrdersTheListAndTheSortMenuStoresItsChoice)
{
    // The stored sort key is read at start-up. It checks the matching menu item and orders the
    // list by plate, then model: 1, 2, 4, 5, 3, 6.
    host_.ini.insert({QStringLiteral("usersform"), QStringLiteral("sortby")}, QStringLiteral("reg_number,model"));
    auto form = Started();
    EXPECT_TRUE(FindMenuItem(*SortMenu(*form), QStringLiteral("mnuiSortRNMod"))->isChecked());
    ClickNode(*form, 0);
    EXPECT_EQ(Ids(*form), (QList<int>{1, 2, 4, 5, 3, 6}));
    SelectRowOf(*form, 4);

    // Sort menu tag 1 stands for "model,reg_number" (the same mapping SortMenuCheckedTag is tested
    // on). The click writes that key back to the ini. The order happens to be the same, because
    // the models sort like the plates.
    form->SortMenuClick(1);
    EXPECT_EQ(host_.ini.value({QStringLiteral("usersform"), QStringLiteral("sortby")}), QStringLiteral("model,reg_number"));
    EXPECT_EQ(Ids(*form), (QList<int>{1, 2, 4, 5, 3, 6}));  // Actros, Atego, Daily, Master, Sprinter, Transit
    EXPECT_EQ(form->CurrentRow()->id, 4) << "the current object stays current";
    EXPECT_TRUE(FindMenuItem(*SortMenu(*form), QStringLiteral("mnuiSortModRN"))->isChecked());
    EXPECT_FALSE(FindMenuItem(*SortMenu(*form), QStringLiteral("mnuiSortRNMod"))->isChecked());
}

// DoSelectUserID makes the object's category current without arming the selection timer. An object
// whose category has no node falls back to the main group. The table cursor is restored
// afterwards, and an unknown id returns false.
TEST_F(UsersWindow, ShowingAnObjectSelectsItsGroupEvenWhenItHasNoNode)
{
    auto form = Started();
    const struct {
        const char* name;
        int id;
        int category;
    } cases[] = {
        {"a sub-category", 2, 11},
        {"category 0: the main group", 4, 0},
        {"a category without a node: the main group", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cursor is moved to record 5 before every call, so that each case can check it comes
        // back to the same place.
        dm_.dbUsers->SetRecIndex(5);
        ASSERT_TRUE(form->DoSelectUserID(c.id));
        EXPECT_EQ(form->CurrentCategory(), c.category);
        ASSERT_NE(form->CurrentRow(), nullptr);
        EXPECT_EQ(form->CurrentRow()->id, c.id);
        EXPECT_EQ(form->SelectedUID(), QStringLiteral("U") + QString::number(c.id));
        EXPECT_FALSE(Timer(*form, "CatTreeChangeTimer")->isActive());
        EXPECT_EQ(dm_.dbUsers->RecIndex(), 5) << "the objects table's position is kept";
    }
    EXPECT_FALSE(form->DoSelectUserID(77));
    EXPECT_EQ(dm_.dbUsers->RecIndex(), 5);
}

// Runs a full drag and drop of object 1 onto category 2, with the dialog rule answering Yes. The
// move request goes to the local responder, and the objects table and the list are then updated in
// place.
TEST_F(UsersWindow, AConfirmedDropMovesTheObjectOnTheServerAndInTheList)
{
    // The scoped state restores the process-wide login and server settings when it goes out of
    // scope; the progress recorder stands in as the global progress sink.
    ScopedProcessState state;
    ActionResponder responder({{QStringLiteral("Done.")}});
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
    ScopedProcessState::UseServer(QStringLiteral("http"), responder.Port());
    RecordingProgress progress;
    SetGlobalProgress(&progress);
    // Each rule is a pattern for a dialog's text, a tab, and the button to press.
    ScopedDialogRules rules("^Наистина ли желаете да преместите абонат.*в група \"Бусове\"\\?$\tYes\n");

    auto form = Started();
    ClickNode(*form, 2);
    ASSERT_EQ(Ids(*form), (QList<int>{3, 6}));

    const QModelIndex buses = CatModel(*form)->IndexOfNode(CatModel(*form)->FindNodeById(2));
    const QPoint at = CatTree(*form)->visualRect(buses).center();
    std::unique_ptr<QMimeData> data(DragUserMimeData({1, 1, QStringLiteral("CA1001AB")}));
    // The enter and move events reach the tree before the drop. Whether the move event is accepted
    // is the tree's answer to whether a drop is allowed at that point.
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CatTree(*form)->viewport(), &enter);
    QDragMoveEvent over(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CatTree(*form)->viewport(), &over);
    EXPECT_TRUE(over.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CatTree(*form)->viewport(), &drop);

    // Besides the move, the list asks for the current object's last positions.
    std::vector<TActionRequest> sent;
    // Clicking category 2 makes object 3 current, which starts a fetch of its last positions. That
    // request is filtered out so that only the move is counted.
    for (const TActionRequest& request : responder.Requests()) {
        if (request.Action() != QStringLiteral("gprs_get_last_100"))
            sent.push_back(request);
    }
    ASSERT_EQ(sent.size(), 1u) << rules.Log().toStdString();
    EXPECT_EQ(sent[0].Action(), QStringLiteral("ab_move_user_in_category"));
    EXPECT_EQ(sent[0].Param(QStringLiteral("id")), QStringLiteral("1"));
    EXPECT_EQ(sent[0].Param(QStringLiteral("category")), QStringLiteral("2"));
    // The table must hold the new category 2 for object 1, and because it now belongs to the
    // selected group it joins the list: 1, 3, 6.
    ASSERT_TRUE(dm_.dbUsers->Locate(QStringLiteral("id"), 1));
    EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("category")).AsInteger(), 2);
    EXPECT_EQ(Ids(*form), (QList<int>{1, 3, 6}));
}

// send is replaced with a hook that always fails. The user confirms the move but refuses a retry,
// so exactly one request is sent, object 1 stays in category 1 and the list is unchanged.
TEST_F(UsersWindow, AnUnconfirmedMoveLeavesTheTableAlone)
{
    ScopedDialogRules rules("^Наистина ли желаете\tYes\nЖелаете ли нов опит\tNo\n");
    auto form = Started();
    int sends = 0;
    form->send = [&](const QString&) {
        ++sends;
        return QStringLiteral("-error-");
    };
    ClickNode(*form, 2);
    form->CatTreeDrop(CatModel(*form)->FindNodeById(2), {1, 1, QStringLiteral("CA1001AB")});
    EXPECT_EQ(sends, 1);
    ASSERT_TRUE(dm_.dbUsers->Locate(QStringLiteral("id"), 1));
    EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("category")).AsInteger(), 1);
    EXPECT_EQ(Ids(*form), (QList<int>{3, 6}));

    // An administrator of type 2 has the move refused before any dialog: the tree does not accept
    // the drag over a node.
    host_.admin.adminTYPE = 2;
    const QModelIndex buses = CatModel(*form)->IndexOfNode(CatModel(*form)->FindNodeById(2));
    const QPoint at = CatTree(*form)->visualRect(buses).center();
    std::unique_ptr<QMimeData> data(DragUserMimeData({1, 1, QStringLiteral("CA1001AB")}));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CatTree(*form)->viewport(), &enter);
    QDragMoveEvent over(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(CatTree(*form)->viewport(), &over);
    EXPECT_FALSE(over.isAccepted()) << "an administrator without the right cannot drop";
}

// The window's inner block is destroyed before the ini is checked. The favourites are expected to
// be saved by then, and a second window started afterwards reads them back.
TEST_F(UsersWindow, FavouritesSurviveReopeningTheWindow)
{
    {
        auto form = Started();
        // The fixture starts with one favourites group, shown in the tree as node -1.
        ASSERT_EQ(form->Favorites().size(), 1u);
        EXPECT_EQ(CatModel(*form)->Node(CatModel(*form)->FindNodeById(-1)).data.title,
                  QStringLiteral("Фаворити-0"));
        ClickNode(*form, 0);
        SelectRowOf(*form, 3);
        // Opening the object menu refreshes the check marks of the favourites items for the
        // current object. That is why it is opened again after the trigger, before reading the new
        // state.
        form->PopupMenuPopup();
        QAction* item = form->Favorites()[0].Menu;
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        form->PopupMenuPopup();
        EXPECT_TRUE(item->isChecked());
        // Adding an object to a favourites group does not rebuild the list when a different group
        // is selected.
        EXPECT_FALSE(Timer(*form, "CatTreeChangeTimer")->isActive())
            << "the main group is no favourites group";

        ClickNode(*form, -1);
        EXPECT_EQ(Ids(*form), (QList<int>{3}));
        // The rename dialog is replaced: it checks its caption, prompt and current title, then
        // returns a title that contains '|' and ';'.
        form->inputQuery = [](const QString& caption, const QString& prompt, QString& value) {
            EXPECT_EQ(caption, QStringLiteral("Rename"));
            EXPECT_EQ(prompt, QStringLiteral("Текст"));
            EXPECT_EQ(value, QStringLiteral("Фаворити-0"));
            value = QStringLiteral("Спешни|;");
            return true;
        };
        form->groupPopupMenuPopup();
        QAction* rename = FindMenuItem(*GroupMenu(*form), QStringLiteral("mnuFavoritesRename"));
        // For a favourites group the group menu shows the rename item and disables mnuGrpSprawki.
        EXPECT_TRUE(rename->isVisible());
        EXPECT_TRUE(
            FindMenuItem(*GroupMenu(*form), QStringLiteral("mnuGrpSetupMenu"))->isEnabled());
        EXPECT_FALSE(FindMenuItem(*GroupMenu(*form), QStringLiteral("mnuGrpSprawki"))->isEnabled());
        rename->trigger();

        // A title made only of '|' strips down to nothing, and an empty title leaves the old one
        // in place.
        form->inputQuery = [](const QString&, const QString&, QString& value) {
            value = QStringLiteral("|");
            return true;
        };
        form->mnuFavoritesRenameClick();
        EXPECT_EQ(form->Favorites()[0].Title, QStringLiteral("Спешни"))
            << "an empty title changes nothing";
    }
    // The saved title has lost '|' and ';', the separators of the saved options string. There,
    // "1|Спешни;3," holds the group count, the title and the ids, each id followed by a comma.
    EXPECT_EQ(host_.ini.value({QStringLiteral("usersform"), QStringLiteral("fav_0")}), QStringLiteral("Спешни"));
    EXPECT_EQ(host_.ini.value({QStringLiteral("usersform"), QStringLiteral("favorites_0")}), QStringLiteral("3,"));
    ASSERT_FALSE(host_.adminOptionsSaved.empty());
    EXPECT_EQ(host_.adminOptionsSaved.back().second, QStringLiteral("1|Спешни;3,"));

    auto reopened = Started();
    ASSERT_EQ(reopened->Favorites().size(), 1u);
    EXPECT_EQ(reopened->Favorites()[0].Title, QStringLiteral("Спешни"));
    EXPECT_EQ(reopened->Favorites()[0].Menu->text(), QStringLiteral("Спешни"));
    ClickNode(*reopened, -1);
    EXPECT_EQ(Ids(*reopened), (QList<int>{3}));
}

// Arrow keys in the tree move the current node without starting a search. Typed letters open the
// search panel, jump to the first matching title and arm a 10 s timer that closes the search. A
// text that matches nothing shows "0 of 0" and disables the next button. Escape hides the panel
// and stops the timer.
TEST_F(UsersWindow, TypingInTheTreeSearchesTitlesButArrowsDoNot)
{
    auto form = Started();
    CatTree(*form)->setFocus();
    QTest::keyClick(CatTree(*form), Qt::Key_Down);
    EXPECT_FALSE(form->TreeSearch().Active());
    EXPECT_TRUE(Named<QWidget>(*form, "srchPanel")->isHidden());

    TypeText(CatTree(*form), QStringLiteral("хл"));
    EXPECT_FALSE(Named<QWidget>(*form, "srchPanel")->isHidden());
    EXPECT_EQ(Named<QLabel>(*form, "searchLbl")->text(), QStringLiteral("хл"));
    EXPECT_EQ(Named<QLabel>(*form, "SearchResultsPanel")->text(), QStringLiteral("1 of 1"));
    EXPECT_EQ(CatModel(*form)->NodeOf(CatTree(*form)->currentIndex()),
              CatModel(*form)->FindNodeById(11));
    EXPECT_TRUE(Timer(*form, "TreeSearchTimer")->isActive());
    EXPECT_EQ(Timer(*form, "TreeSearchTimer")->interval(), 10000);

    TypeText(CatTree(*form), QStringLiteral("q"));
    EXPECT_EQ(Named<QLabel>(*form, "SearchResultsPanel")->text(), QStringLiteral("0 of 0"));
    EXPECT_FALSE(Named<QToolButton>(*form, "btnSearchNext")->isEnabled());
    QTest::keyClick(CatTree(*form), Qt::Key_Escape);
    EXPECT_TRUE(Named<QWidget>(*form, "srchPanel")->isHidden());
    EXPECT_FALSE(Timer(*form, "TreeSearchTimer")->isActive());
}

// user100Load is replaced: it records each uid asked for and keeps the completion callback. This
// lets the test decide when a download ends and which object is selected at that moment.
TEST_F(UsersWindow, TheLastPositionsOfTheSelectedObjectAreFetchedOnceAndKeptWhileItIsSelected)
{
    auto form = Started();
    QStringList asked;
    TUser100Done finish;
    form->user100Load = [&](const QString& uid, TUser100Done done) {
        asked << uid;
        finish = std::move(done);
    };
    ClickNode(*form, 2);
    ASSERT_EQ(asked, QStringList{QStringLiteral("U3")});
    TUser100Coord positions;
    positions.count = 2;
    positions.coordinates[0] = {42.1, 23.3};
    positions.coordinates[1] = {42.2, 23.4};

    // Object 6 is now current, so a result for object 3 is dropped and its record stays empty.
    SelectRowOf(*form, 6);  // the user moved on before the download ended
    finish(QStringLiteral("u3"), positions);
    const int three = dm_.UsersCache->UIDind.value(QStringLiteral("U3"));
    EXPECT_EQ(dm_.UsersCache->LE[static_cast<size_t>(three)].count, 0);

    SelectRowOf(*form, 3);
    // The same result applies once object 3 is selected again, even though the result's uid is in
    // lower case.
    finish(QStringLiteral("u3"), positions);
    EXPECT_EQ(dm_.UsersCache->LE[static_cast<size_t>(three)].count, 2) << "uids compare ignoring case";

    form->AddPNTToUser100(QStringLiteral("U3"), 42.3, 23.5);
    // A point with a zero latitude is refused, so only the first point is added: the record goes
    // from 2 points to 3.
    form->AddPNTToUser100(QStringLiteral("U3"), 0, 23.5);
    EXPECT_EQ(dm_.UsersCache->LE[static_cast<size_t>(three)].count, 3);
    form->LoadUser100EventsIfNeed();
    EXPECT_EQ(asked.size(), 1) << "a filled record is not fetched again";
}

// Here the selection timer is left to the event loop rather than called directly. The spy waits
// for the listRebuilt signal, and then all six ids are expected.
TEST_F(UsersWindow, TheHarnessClicksTheMainGroupAsTheMouseDoes)
{
    auto form = Started();
    ASSERT_TRUE(ClickMainGroup(*form));
    ASSERT_TRUE(Timer(*form, "CatTreeChangeTimer")->isActive());
    QSignalSpy rebuilt(form.get(), &TUsersForm::listRebuilt);
    ASSERT_TRUE(rebuilt.wait());
    EXPECT_EQ(Ids(*form), (QList<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(UsersWindow, AMousePauseOnAStatusIconShowsItsHintBelowTheMouse)
{
    // Profile 2 belongs to object 3. Its GPS list icon gives the card a status strip with hint
    // areas.
    dm_.UsersCache->UI[2].view.list_ico_gps = true;  // object 3: a card with the status strip
    auto form = Started();
    ClickNode(*form, 2);
    ASSERT_EQ(form->CurrentRow()->id, 3);
    // The hint rectangles are recorded while the card paints, so the viewport is repainted before
    // they are read.
    NewLook(*form)->viewport()->repaint();
    const THintRecords* drawn = form->HintRecordsOf(3);
    ASSERT_TRUE(drawn);
    const THintRecords hints = *drawn;
    ASSERT_FALSE(hints.isEmpty());
    ASSERT_FALSE(hints[0].text.isEmpty());
    const QPoint cell = NewLook(*form)->visualRect(UsersModel(*form)->index(0, 0)).topLeft();
    const QPoint icon = cell + hints[0].rect.center();
    // A pause at viewport y 40 or above never arms the hint timer (see HintPauseArmsTimer), so the
    // icon must sit lower for the pause on it to count.
    ASSERT_GT(icon.y(), 40);

    auto pause = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, NewLook(*form)->viewport()->mapToGlobal(at));
        QApplication::sendEvent(NewLook(*form)->viewport(), &help);
    };
    pause(QPoint(icon.x(), 40));
    EXPECT_FALSE(Timer(*form, "UserHintTimer")->isActive())
        << "a pause near the grid's top asks for no hint";

    // A pause on the icon arms a 500 ms timer. When it fires, the hint panel shows the icon's text
    // 20 pixels below the mouse, in the window's coordinates.
    pause(icon);
    ASSERT_TRUE(Timer(*form, "UserHintTimer")->isActive());
    EXPECT_EQ(Timer(*form, "UserHintTimer")->interval(), 500);
    form->UserHintTimerTimer();
    EXPECT_FALSE(Named<QLabel>(*form, "HintPanel")->isHidden());
    EXPECT_EQ(Named<QLabel>(*form, "HintPanel")->text(), hints[0].text);
    const QPoint mouse = NewLook(*form)->viewport()->mapTo(form.get(), icon);
    EXPECT_EQ(Named<QLabel>(*form, "HintPanel")->pos().y(), mouse.y() + 20);

    // A pause on the card but outside every hint area hides the panel when the timer fires.
    pause(cell + QPoint(2, 45));  // on the card, beside the icons
    form->UserHintTimerTimer();
    EXPECT_TRUE(Named<QLabel>(*form, "HintPanel")->isHidden());
}

// In the list, Latin-1 letters are not search keys, while Cyrillic and ASCII letters are. For this
// administrator type, F3 switches between the search page and the standard page. The search window
// is created only once and placed in the searchHost widget.
TEST_F(UsersWindow, LatinOneLettersStayInTheListAndF3OpensTheSearchPageForTypeOne)
{
    auto form = Started();
    ClickNode(*form, 0);
    NewLook(*form)->setFocus();
    TypeText(NewLook(*form), QStringLiteral("Àÿ"));
    EXPECT_TRUE(SearchEdit(*form)->text().isEmpty());
    TypeText(NewLook(*form), QStringLiteral("Жq"));
    EXPECT_EQ(SearchEdit(*form)->text(), QStringLiteral("Жq"));

    // Only the key release is sent: the page switch is expected to happen on release.
    QTest::keyRelease(NewLook(*form), Qt::Key_F3);
    EXPECT_EQ(Named<QTabWidget>(*form, "PageControl")->currentWidget(),
              Named<QWidget>(*form, "ezSearchPage"));
    QPointer<QWidget> search = host_.UsersSearchForm();
    ASSERT_NE(qobject_cast<TUsersSearchForm*>(search.data()), nullptr);
    EXPECT_EQ(search->parentWidget(), Named<QWidget>(*form, "searchHost"));
    QTest::keyRelease(form.get(), Qt::Key_F3);
    EXPECT_EQ(Named<QTabWidget>(*form, "PageControl")->currentWidget(),
              Named<QWidget>(*form, "standardPage"));
    QTest::keyRelease(form.get(), Qt::Key_F3);
    EXPECT_EQ(host_.UsersSearchForm(), search.data()) << "the search window is made once";

    // Enter on an object of the search window shows it in the list.
    auto* found = qobject_cast<TUsersSearchForm*>(search.data());
    // Enter on a row of the search window's grid shows that object in the list. For object 6 that
    // means selecting category 2 and switching back to the standard page.
    found->StartupTimerTimer();
    Named<QLineEdit>(found, "DBGridEh2Search")->setText(QStringLiteral("PB6006"));
    QTableView* objects = Named<QTableView>(found, "DBGridEh2");
    objects->setCurrentIndex(objects->model()->index(0, 0));
    ASSERT_EQ(found->CurrentUserID(), 6);
    objects->setFocus();
    QTest::keyClick(objects, Qt::Key_Return);
    EXPECT_EQ(Named<QTabWidget>(*form, "PageControl")->currentWidget(),
              Named<QWidget>(*form, "standardPage"));
    ASSERT_NE(form->CurrentRow(), nullptr);
    EXPECT_EQ(form->CurrentRow()->id, 6);
    EXPECT_EQ(form->CurrentCategory(), 2);

    // Type 2 is read when the window starts, so a second window is started. It hides the tabs and
    // ignores F3.
    host_.admin.adminTYPE = 2;
    auto other = Started();
    EXPECT_TRUE(Named<QTabWidget>(*other, "PageControl")->tabBar()->isHidden());
    QTest::keyRelease(other.get(), Qt::Key_F3);
    EXPECT_EQ(Named<QTabWidget>(*other, "PageControl")->currentWidget(),
              Named<QWidget>(*other, "standardPage"));
}

// The object menu's GPRS item is enabled only when there is a current object, and it is refreshed
// each time the menu opens. With admin id "1", the group menu's copy item puts the listed ids on
// the clipboard, separated by commas.
TEST_F(UsersWindow, TheObjectMenuFollowsTheCurrentObjectAndTheGroupMenuCopiesTheList)
{
    auto form = Started();
    ClickNode(*form, 2);
    SelectRowOf(*form, 6);
    form->PopupMenuPopup();
    QAction* gprs = FindMenuItem(*ObjectPopup(*form), QStringLiteral("smGPRS"));
    ASSERT_NE(gprs, nullptr);
    EXPECT_TRUE(gprs->isEnabled());

    // Emptying the model's rows leaves no current object.
    UsersModel(*form)->SetRows({});
    form->PopupMenuPopup();
    EXPECT_FALSE(gprs->isEnabled()) << "no object: no GPRS";

    ClickNode(*form, 2);
    host_.admin.aid = QStringLiteral("1");
    form->groupPopupMenuPopup();
    QAction* copy = FindMenuItem(*GroupMenu(*form), QStringLiteral("mnuUsersCopy"));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("3,6"));
}

// The real loader is used against a local responder that answers with two positions. The download
// is expected on its own thread, so the test polls until the cache record of object 3 fills, then
// checks that exactly one request was sent.
TEST_F(UsersWindow, TheLastPositionsComeFromTheServerOnTheirOwnThread)
{
    ScopedProcessState state;
    ActionResponder responder({{QStringLiteral("240115,134501,4241.123,02319.567|240115,134601,4241.223,02319.667|")}});
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
    ScopedProcessState::UseServer(QStringLiteral("http"), responder.Port());
    auto form = std::make_unique<TUsersForm>(host_);
    form->show();
    form->StartupTimerTimer();
    ClickNode(*form, 2);
    const int three = dm_.UsersCache->UIDind.value(QStringLiteral("U3"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dm_.UsersCache->LE[static_cast<size_t>(three)].count > 0; }));
    EXPECT_EQ(dm_.UsersCache->LE[static_cast<size_t>(three)].count, 2);
    const std::vector<TActionRequest> sent = responder.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Action(), QStringLiteral("gprs_get_last_100"));
}

// The administrator button appears only for the login named "admin", and clicking it shows the
// panel. The panel's fields follow the current object, and posting writes the edited driver back
// to the objects table.
TEST_F(UsersWindow, TheAdministratorPanelEditsTheCurrentObjectForTheAdminLoginOnly)
{
    {
        auto plain = Started();
        EXPECT_TRUE(Named<QToolButton>(*plain, "adminBTN")->isHidden());
    }
    ScopedProcessState state;
    // The login is changed before starting the window; the scoped state puts it back afterwards.
    RequestContext.LoginRecord.username = QStringLiteral("admin");
    auto form = Started();
    ASSERT_FALSE(Named<QToolButton>(*form, "adminBTN")->isHidden());
    EXPECT_TRUE(Named<QTabWidget>(*form, "adminPanel")->isHidden());
    Named<QToolButton>(*form, "adminBTN")->click();
    EXPECT_FALSE(Named<QTabWidget>(*form, "adminPanel")->isHidden());

    ClickNode(*form, 2);
    SelectRowOf(*form, 6);
    auto* plate =
        Named<QTabWidget>(*form, "adminPanel")->findChild<QLineEdit*>(QStringLiteral("uid"));
    auto* driver =
        Named<QTabWidget>(*form, "adminPanel")->findChild<QLineEdit*>(QStringLiteral("c_driver"));
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(plate->text(), QStringLiteral("U6"));
    driver->setText(QStringLiteral("Иван Петров"));
    Named<QTabWidget>(*form, "adminPanel")
        ->findChild<QPushButton*>(QStringLiteral("adminPost"))
        ->click();
    ASSERT_TRUE(dm_.dbUsers->Locate(QStringLiteral("id"), 6));
    EXPECT_EQ(dm_.dbUsers->FieldByName(QStringLiteral("c_driver")).AsString(), QStringLiteral("Иван Петров"));
}

TEST_F(UsersWindow, AClickOnTheTreeOrTheListTurnsTheDashboardToGprsEvents)
{
    // The recording dashboard keeps every show mode it is asked for, so the test can count both
    // clicks.
    struct TRecordingDashboard : TTabloInterface {
        std::vector<TShowMode> modes;
        void SetShowMode(TShowMode mode) override { modes.push_back(mode); }
    } dashboard;
    host_.tablo = &dashboard;
    host_.lastSmsClick = true;
    auto form = Started();
    ClickNode(*form, 2);
    EXPECT_EQ(dashboard.modes.size(), 1u);
    const QRect row = NewLook(*form)->visualRect(UsersModel(*form)->index(1, 0));
    QTest::mouseClick(NewLook(*form)->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    // Each click, on a tree node or on a list row, turns the dashboard to GPRS events and clears
    // the host's last-SMS-click flag.
    EXPECT_EQ(dashboard.modes, (std::vector<TShowMode>{TShowMode::smGPRS, TShowMode::smGPRS}));
    EXPECT_FALSE(host_.lastSmsClick);
    EXPECT_EQ(form->CurrentRow()->id, 6);
    EXPECT_EQ(form->SelectedUID(), QStringLiteral("U6"));
}

// Object 1 is given a long caption. At 400 pixels wide every card keeps the plain height. At 150
// pixels the first card grows to fit every wrapped line while a short caption keeps its height,
// and widening the window again brings the first card back to the plain height.
TEST_F(UsersWindow, ACardWhoseCaptionWrapsFurtherGrowsOncePaintedAndShrinksWhenWidened)
{
    TUserInfo& first = dm_.UsersCache->UI[0];  // object 1
    first.model = QStringLiteral("Mercedes-Benz Actros 1845 хладилен");
    first.reg_number = QStringLiteral("CA 1234 BX");
    first.uid = QStringLiteral("HV861001");
    first.gsm = QStringLiteral("+359887136963");
    auto form = Started();
    ClickNode(*form, 0);
    const int rows = UsersModel(*form)->rowCount();
    ASSERT_GT(rows, 0);
    // Row heights change only after painting. grab paints the list, and the form's posted
    // meta-call events are then delivered before the heights are read.
    NewLook(*form)->grab();
    QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(NewLook(*form)->rowHeight(r), kPlainRowHeight)
            << "the wide list's captions fit in two lines";

    // So narrow that each caption wraps to more lines than a plain card holds.
    form->resize(150, 700);
    // The resize's layout requests are delivered first, so the viewport has its new width before
    // painting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    NewLook(*form)->grab();
    QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
    const QFont captionFont = CaptionFont(NewLook(*form)->viewport()->font());
    // This mirrors the card's measure: one line is the caption font's height plus 1, and the text
    // width is the viewport less the car image and 5 pixels. With 3 lines of 18 this gives a card
    // of 3 × 18 + 2 = 56.
    const int step = QFontMetrics(captionFont).height() + 1;
    const int width = NewLook(*form)->viewport()->width() - CarImages32x32x256().Width() - 5;
    const TWrapRecord wrapped =
        WrapText(captionFont, form->RowCaption(UsersModel(*form)->Rows()[0]), width);
    ASSERT_GT(static_cast<int>(wrapped.Lines.size()) * step + 2, kPlainRowHeight);
    const QRect firstRow = NewLook(*form)->visualRect(UsersModel(*form)->index(0, 0));
    EXPECT_GE(firstRow.height(), static_cast<int>(wrapped.Lines.size()) * step + 2) << "every line shows";
    EXPECT_EQ(NewLook(*form)->rowHeight(1), kPlainRowHeight)
        << "a short caption keeps its card's height";

    form->resize(400, 700);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    NewLook(*form)->grab();
    QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
    EXPECT_EQ(NewLook(*form)->rowHeight(0), kPlainRowHeight);
}
