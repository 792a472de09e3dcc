/*
 * Tests the object search window. Free functions turn the category and user tables into group and
 * object rows, and the window fills itself after creation, filters its two grids as text is typed,
 * and hands a chosen row to the callbacks in its Links on Enter or a double click. The
 * SearchWindow fixture seeds a data module with FillTables and installs a recording progress. It
 * then creates the form over a recording host and swaps each Links callback for one that appends a
 * text to calls_, so tests can compare the order of calls. Grids, search bars and models are found
 * by object name. The fill runs only after construction, so tests that need rows call WaitFilled
 * first.
 */
#include "monitoring/objectlist/uUsersSearchForm.h"

#include "app/data/uDataUnit.h"
#include "platform/MemTable.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/RecordingMonitoringHost.h"

#include <QLineEdit>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

// One users row. AddUser writes each field into the column of the same name.
struct TUser {
    int id;
    int category;
    QString model, reg_number, uid, gsm;
};

// Appends one users record with every column of u set by name, then posts it.
void AddUser(MemTable& users, const TUser& u)
{
    users.Append();
    users.FieldByName(QStringLiteral("id")).SetAsInteger(u.id);
    users.FieldByName(QStringLiteral("category")).SetAsInteger(u.category);
    users.FieldByName(QStringLiteral("model")).SetAsString(u.model);
    users.FieldByName(QStringLiteral("reg_number")).SetAsString(u.reg_number);
    users.FieldByName(QStringLiteral("uid")).SetAsString(u.uid);
    users.FieldByName(QStringLiteral("gsm")).SetAsString(u.gsm);
    users.Post();
}

// One categories row. parent is optional so a null parent (30 below) can be told apart from a
// parent of 0 (10 and 20 below). tip is the group type, and 100 marks a group whose subgroups are
// offered.
struct TCategory {
    int id;
    std::optional<int> parent;  // none: a null parent
    int tip;
    QString title;
};

// The parent column is written only when present, so std::nullopt leaves it unset while 0 stores a
// zero.
void AddCategory(MemTable& categories, const TCategory& c)
{
    categories.Append();
    categories.FieldByName(QStringLiteral("id")).SetAsInteger(c.id);
    // Skipping the write here is what leaves the column null for a category such as 30.
    if (c.parent)
        categories.FieldByName(QStringLiteral("parent")).SetAsInteger(*c.parent);
    categories.FieldByName(QStringLiteral("tip")).SetAsInteger(c.tip);
    categories.FieldByName(QStringLiteral("title")).SetAsString(c.title);
    categories.Post();
}

// Groups 10 (type 100) → {11, 12 → {121}, 13 (type 100)}, 20 → {21} → {11, 12}
// and three objects, one of a category no table holds.
void FillTables(TDM& dm)
{
    // Traced against the expected result at 167: only 10 is a type-100 group, so its children 11,
    // 12 and 13 are candidates. 121 is a grandchild, 21 hangs under the type-0 group 20, and 30
    // has no parent, so none of those three qualify. Of 10's children, 13 is itself type 100 and
    // is not offered, which leaves 11 and 12.
    const TCategory categories[] = {
        {10, 0, 100, QStringLiteral("Клиенти")},  {11, 10, 0, QStringLiteral("Алфа")},
        {12, 10, 0, QStringLiteral("Бета")},      {121, 12, 0, QStringLiteral("Бета-юг")},
        {13, 10, 100, QStringLiteral("Вложена")}, {20, 0, 0, QStringLiteral("Собствени")},
        {21, 20, 0, QStringLiteral("Гама")},      {30, std::nullopt, 0, QStringLiteral("Без родител")},
    };
    for (const TCategory& c : categories)
        AddCategory(*dm.dbCategory, c);
    // Objects 5 and 7 sit in groups 11 and 21. Object 6 names category 999, which no row holds.
    AddUser(*dm.dbUsers, {5, 11, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    AddUser(*dm.dbUsers, {6, 999, QStringLiteral("Опел"), QStringLiteral("CA1234"), QStringLiteral("77"),
                          QStringLiteral("0888")});
    AddUser(*dm.dbUsers, {7, 21, QStringLiteral("Bc"), QStringLiteral("XB"), QStringLiteral("9"), QStringLiteral("1")});
}

// Types a text key by key, whatever its letters.
void Type(QWidget* widget, const QString& text)
{
    // Sends every character as text with Key_unknown, so Cyrillic letters reach the widget even
    // though no key code exists for them.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Reads the column-0 display text of every top-level row, in the order the model holds them.
QStringList RowTitles(const QAbstractItemModel& model)
{
    QStringList titles;
    for (int r = 0; r < model.rowCount(); ++r)
        titles << model.index(r, 0).data().toString();
    return titles;
}

// A search window over the tables above, filled, with the list window's
// side recorded.
class SearchWindow : public ::testing::Test {
protected:
    // The tables are seeded before the form exists. The form reads host_.dataModule only when it
    // fills, as the test at 205 shows by clearing the pointer after construction.
    SearchWindow()
    {
        FillTables(dm_);
        host_.dataModule = &dm_;
        SetGlobalProgress(&progress_);
        form_ = new TUsersSearchForm(host_);
        // Only group 11 maps to a tree node (4). Every other id returns -1, so Бета (12) exercises
        // the not-in-tree path.
        form_->Links.FindNodeById = [this](int id) { return id == 11 ? 4 : -1; };
        form_->Links.SelectNode = [this](int node) { calls_ << QStringLiteral("select node %1").arg(node); };
        // Returning true reports that the object was shown.
        form_->Links.DoSelectUserID = [this](int id) {
            calls_ << QStringLiteral("show object %1").arg(id);
            return true;
        };
        form_->Links.ShowStandardPage = [this] { calls_ << QStringLiteral("standard page"); };
    }
    // form_ is a QPointer, so if the form already deleted itself data() is null and the delete
    // does nothing.
    ~SearchWindow() override { delete form_.data(); }

    // The window's grids, their search bars and their rows (all of them, and
    // those the search bar lets through), found by their names.
    QTableView* Groups() const { return Named<QTableView>(form_, "DBGridEh1"); }
    QTableView* Objects() const { return Named<QTableView>(form_, "DBGridEh2"); }
    QLineEdit* GroupsSearch() const { return Named<QLineEdit>(form_, "DBGridEh1Search"); }
    QLineEdit* ObjectsSearch() const { return Named<QLineEdit>(form_, "DBGridEh2Search"); }
    const QStandardItemModel& GroupRows() const
    {
        return *Named<QStandardItemModel>(form_, "memCats");
    }
    const QStandardItemModel& ObjectRows() const
    {
        return *Named<QStandardItemModel>(form_, "memUsers");
    }
    const QSortFilterProxyModel& GroupsShown() const
    {
        return *Named<QSortFilterProxyModel>(form_, "CatsFilter");
    }
    const QSortFilterProxyModel& ObjectsShown() const
    {
        return *Named<QSortFilterProxyModel>(form_, "UsersFilter");
    }

    // QTRY_COMPARE spins the event loop until the deferred fill has put all three seeded objects
    // in place.
    void WaitFilled() { QTRY_COMPARE(ObjectRows().rowCount(), 3); }

    // Makes the row whose title starts with `title` current in the grid.
    void Pick(QTableView* grid, const QString& title)
    {
        const QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString().startsWith(title)) {
                grid->setCurrentIndex(model->index(r, 0));
                return;
            }
        }
        // FAIL aborts the current test when no row matches, and the message carries the sought
        // title.
        FAIL() << title.toStdString();
    }

    ScopedProcessState state_;
    TDM dm_;
    RecordingMonitoringHost host_;
    RecordingProgress progress_;
    QPointer<TUsersSearchForm> form_;
    QStringList calls_;
};

}  // namespace

// Checks FillSearchCats against the seeded tables, against a table with only a parentless group,
// and against a table without the expected columns.
TEST(UsersSearchFill, GroupsAreTheDirectSubgroupsOfType100Groups)
{
    TDM dm;
    FillTables(dm);
    const std::vector<TSearchRow> expected = {{11, QStringLiteral("Алфа"), 0}, {12, QStringLiteral("Бета"), 0}};
    EXPECT_EQ(FillSearchCats(*dm.dbCategory), expected);

    // Group 30 has type 0 and a null parent, so nothing qualifies.
    TDM plain;  // no group of type 100: a group without a parent is not offered either
    AddCategory(*plain.dbCategory, {30, std::nullopt, 0, QStringLiteral("Без родител")});
    EXPECT_TRUE(FillSearchCats(*plain.dbCategory).empty());

    MemTable none(QStringLiteral("dbCategory"));
    EXPECT_TRUE(FillSearchCats(none).empty());  // a table without the columns offers nothing
}

// Each title joins model, reg_number, uid and gsm with ", " in that order, and the third field of
// a row is the object's category.
TEST(UsersSearchFill, EveryObjectIsListedWithItsFourTexts)
{
    TDM dm;
    FillTables(dm);
    const std::vector<TSearchRow> expected = {
        {5, QStringLiteral("A, B, C, D"), 11},
        {6, QStringLiteral("Опел, CA1234, 77, 0888"), 999},
        {7, QStringLiteral("Bc, XB, 9, 1"), 21},
    };
    EXPECT_EQ(FillSearchUsers(*dm.dbUsers), expected);
    // Empty parts are kept, so the separators stay even when only the uid is set.
    EXPECT_EQ(SearchUserTitle(QString(), QString(), QStringLiteral("U"), QString()), QStringLiteral(", , U, "));
}

// The fill shows the progress for users and then for categories before finishing. Afterwards the
// first row of each grid is current: object 5 and group 11.
TEST_F(SearchWindow, FillsOnceAfterCreationBehindTheProgressWindow)
{
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Форма за търсене"));
    // No rows yet: the fill has not run while the constructor's caller still holds control.
    EXPECT_EQ(ObjectRows().rowCount(), 0);
    WaitFilled();
    EXPECT_EQ(RowTitles(GroupRows()), (QStringList{QStringLiteral("Алфа"), QStringLiteral("Бета")}));
    EXPECT_EQ(progress_.calls, (QStringList{QStringLiteral("show Loading Users... 0..0"),
                                            QStringLiteral("show Loading Category... 0..0"),
                                            QStringLiteral("finish")}));
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(form_->CurrentUserID(), 5);
    EXPECT_EQ(form_->CurrentGroupID(), 11);
}

// With no data module the fill still closes the progress and shows the window, but no row and no
// current object exist.
TEST_F(SearchWindow, WithoutTablesTheProgressStillClosesAndTheWindowShows)
{
    host_.dataModule = nullptr;
    QTRY_VERIFY(progress_.calls.contains(QStringLiteral("finish")));
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(ObjectRows().rowCount(), 0);
    EXPECT_EQ(form_->CurrentUserID(), 0);
}

// Each case checks a case-insensitive substring match, including a match in the middle of a title
// and Cyrillic letters typed in a different case.
TEST_F(SearchWindow, TypingFiltersEachGridIgnoringLetterCase)
{
    WaitFilled();
    const struct {
        const char* name;
        QLineEdit* edit;
        QString typed;
        const QSortFilterProxyModel* filter;
        QStringList shown;
    } cases[] = {
        {"objects: inside the title",
         ObjectsSearch(),
         QStringLiteral("b, c"),
         &ObjectsShown(),
         {QStringLiteral("A, B, C, D")}},
        {"objects: lower case finds upper",
         ObjectsSearch(),
         QStringLiteral("ca12"),
         &ObjectsShown(),
         {QStringLiteral("Опел, CA1234, 77, 0888")}},
        {"objects: Cyrillic in another case",
         ObjectsSearch(),
         QStringLiteral("ОПЕЛ"),
         &ObjectsShown(),
         {QStringLiteral("Опел, CA1234, 77, 0888")}},
        {"objects: nothing", ObjectsSearch(), QStringLiteral("zz"), &ObjectsShown(), {}},
        {"groups", GroupsSearch(), QStringLiteral("бЕ"), &GroupsShown(), {QStringLiteral("Бета")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first because each case types into a bar the previous case may have filled.
        c.edit->clear();
        Type(c.edit, c.typed);
        EXPECT_EQ(RowTitles(*c.filter), c.shown);
    }
}

// Enter on a grid and a double click on an object both act on the current row, and every path ends
// with ShowStandardPage.
TEST_F(SearchWindow, EnterOrDoubleClickShowsTheChoiceAndBringsBackTheList)
{
    WaitFilled();
    // A group of the tree is selected there.
    Pick(Groups(), QStringLiteral("Алфа"));
    // Алфа (11) maps to node 4, so the node is selected before the list page comes back.
    QTest::keyClick(Groups(), Qt::Key_Return);
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("select node 4"), QStringLiteral("standard page")}));

    // A group the tree lacks changes nothing, but the list still comes back.
    calls_.clear();
    Pick(Groups(), QStringLiteral("Бета"));
    QTest::keyClick(Groups(), Qt::Key_Enter);
    EXPECT_EQ(calls_, QStringList{QStringLiteral("standard page")});
    // LocateGroupID fails for 12 because FindNodeById gives -1.
    EXPECT_FALSE(form_->LocateGroupID(12));

    // An object, by Enter and by a double click.
    calls_.clear();
    Pick(Objects(), QStringLiteral("Опел"));
    QTest::keyClick(Objects(), Qt::Key_Return);
    // The cell centre is taken so that the click and the double click land on the same current
    // row.
    const QRect cell = Objects()->visualRect(Objects()->currentIndex());
    QTest::mouseClick(Objects()->viewport(), Qt::LeftButton, {},
                      cell.center());  // what a double click starts with
    QTest::mouseDClick(Objects()->viewport(), Qt::LeftButton, {}, cell.center());
    // Enter and the double click each produce one show-then-standard-page pair for object 6.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("show object 6"), QStringLiteral("standard page"),
                                   QStringLiteral("show object 6"), QStringLiteral("standard page")}));

    // A filter that leaves no row: nothing to show, the list comes back.
    calls_.clear();
    // The object bar was empty, so typing "zz" alone filters out all three rows.
    Type(ObjectsSearch(), QStringLiteral("zz"));
    QTest::keyClick(Objects(), Qt::Key_Return);
    EXPECT_EQ(calls_, QStringList{QStringLiteral("standard page")});
}

// AddUser leaves object 8 as the current record, and the grid has no row for it, so the first
// refresh changes nothing. After Locate and Edit make object 7 current with a new model, only row
// 7 is retitled, and it becomes the current object.
TEST_F(SearchWindow, RefreshingAnObjectRefillsOnlyItsOwnRow)
{
    WaitFilled();
    MemTable& users = *dm_.dbUsers;
    AddUser(users, {8, 11, QStringLiteral("Нов"), QStringLiteral("N"), QStringLiteral("8"), QStringLiteral("8")});
    const QStringList before = RowTitles(ObjectRows());
    form_->FindAndFillUserFromCentralDB();  // the current record is one the grid does not hold
    EXPECT_EQ(RowTitles(ObjectRows()), before);

    ASSERT_TRUE(users.Locate(QStringLiteral("id"), TFieldValue(7)));
    users.Edit();
    users.FieldByName(QStringLiteral("model")).SetAsString(QStringLiteral("Ford"));
    users.Post();
    form_->FindAndFillUserFromCentralDB();
    EXPECT_EQ(RowTitles(ObjectRows()),
              (QStringList{QStringLiteral("A, B, C, D"), QStringLiteral("Опел, CA1234, 77, 0888"),
                           QStringLiteral("Ford, XB, 9, 1")}));
    EXPECT_EQ(form_->CurrentUserID(), 7);
}

// UsersSearchFormFor creates one form per host and puts it first in the page's layout as a child
// rather than a window. A second call returns the same form without adding a layout item. A double
// click on an empty groups grid still calls ShowStandardPage once.
TEST(UsersSearchHost, OneWindowPerRunPlacedIntoTheSearchPage)
{
    ScopedProcessState state;
    RecordingMonitoringHost host;
    QWidget page;
    TUsersSearchLinks links;
    int pages = 0;
    links.ShowStandardPage = [&] { ++pages; };
    TUsersSearchForm* form = UsersSearchFormFor(host, &page, links);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(host.UsersSearchForm(), form);
    EXPECT_EQ(form->parentWidget(), &page);
    EXPECT_FALSE(form->isWindow());
    ASSERT_NE(page.layout(), nullptr);
    EXPECT_EQ(page.layout()->indexOf(form), 0);
    EXPECT_EQ(UsersSearchFormFor(host, &page, links), form);
    EXPECT_EQ(page.layout()->count(), 1);
    form->DBGridEh1DblClick();
    EXPECT_EQ(pages, 1);
}
