/*
 * Tests the list's pure helpers one by one, with no window involved. The helpers cover which
 * objects are listed, reading a row from the objects table, stored ordering and sorting, card
 * heights, hint hit-testing and placement, search keys, the navigation badge and the
 * last-positions record. The helpers at the top of the file build table records, run the filter
 * over plain structs and take ids out of rows.
 */
#include "monitoring/objectlist/UsersListRows.h"

#include "app/data/uDataUnit.h"
#include "platform/MemTable.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

struct TTableObject {
    int id;
    int category;
    QString model;
    QString reg;
    QString gsm;
    QString uid;
};

// Appends and posts one record with only these six fields set; every other field keeps the table's
// default.
void AddObject(MemTable& users, const TTableObject& o)
{
    users.Append();
    users.FieldByName(QStringLiteral("id")).SetAsInteger(o.id);
    users.FieldByName(QStringLiteral("category")).SetAsInteger(o.category);
    users.FieldByName(QStringLiteral("model")).SetAsString(o.model);
    users.FieldByName(QStringLiteral("reg_number")).SetAsString(o.reg);
    users.FieldByName(QStringLiteral("gsm")).SetAsString(o.gsm);
    users.FieldByName(QStringLiteral("uid")).SetAsString(o.uid);
    users.Post();
}

// Runs the filter over the objects in their given order, so the expected ids follow that order.
QList<int> Listed(const std::vector<TTableObject>& objects, const TUsersListFilter& filter)
{
    QList<int> ids;
    for (const TTableObject& o : objects) {
        if (filter.Listed(o.id, o.category, o.model, o.reg, o.gsm, o.uid))
            ids << o.id;
    }
    return ids;
}

std::vector<TFoundUserRow> RowsWithIds(std::initializer_list<int> ids)
{
    std::vector<TFoundUserRow> rows;
    for (int id : ids) {
        TFoundUserRow row;
        row.id = id;
        rows.push_back(row);
    }
    return rows;
}

QList<int> Ids(const std::vector<TFoundUserRow>& rows)
{
    QList<int> ids;
    for (const TFoundUserRow& row : rows)
        ids << row.id;
    return ids;
}

}  // namespace

// Each case builds the filter from a selection string, a search text, the show-all flag and an
// optional favourites list. Categories are compared as whole ids: "1,12" contains the digit 2, but
// object C in category 2 is not listed. The search is case-insensitive even for Cyrillic, and it
// also matches SIM numbers and device uids. Selection -1 lists the favourite ids whatever their
// category. A part such as "01" or " 2" is not a plain integer, so it matches nothing.
TEST(UsersListFilter, SelectionSearchAndFavouritesChooseTheListedObjects)
{
    // A in category 1, B in 12, C in 2, D in 0, E in 99 (no node of the tree).
    const std::vector<TTableObject> objects = {
        {1, 1, QStringLiteral("Actros"), QStringLiteral("XAB1Y"), QStringLiteral("0888111"), QStringLiteral("U1")},
        {2, 12, QStringLiteral("Sprinter"), QStringLiteral("CB2002"), QStringLiteral("0888222"), QStringLiteral("U2")},
        {3, 2, QStringLiteral("Transit"), QStringLiteral("PB3003"), QStringLiteral("0888333"), QStringLiteral("U3")},
        {4, 0, QStringLiteral("Daily"), QStringLiteral("CA4004"), QStringLiteral("0899444"), QStringLiteral("U4")},
        {5, 99, QStringLiteral("Master"), QStringLiteral("ЕВ5005"), QStringLiteral("0888555"), QStringLiteral("u5")},
    };
    const QStringList favourites = {QStringLiteral("3"), QStringLiteral("5")};
    const struct {
        const char* name;
        QString selectedCats;
        QString search;
        bool all;
        const QStringList* favorites;
        QList<int> expected;
    } cases[] = {
        {"categories are matched whole, not as parts of ids", QStringLiteral("1,12"), QString(), false, nullptr, {1, 2}},
        {"the main group without a search lists everything", QStringLiteral("0,1,12,2"), QString(), true, nullptr,
         {1, 2, 3, 4, 5}},
        {"a search under the main group keeps to the tree's categories", QStringLiteral("0,1,12,2"),
         QStringLiteral("ab"), false, nullptr, {1}},
        {"a SIM number matches, category 0 belongs to the main group", QStringLiteral("0,1,12,2"),
         QStringLiteral("0899"), false, nullptr, {4}},
        {"lower-case Cyrillic finds an upper-case plate", QStringLiteral("99"), QStringLiteral("ев5"), false, nullptr,
         {5}},
        {"a device uid matches ignoring case", QStringLiteral("99"), QStringLiteral("U5"), false, nullptr, {5}},
        {"a favourites group lists its ids whatever their category", QStringLiteral("-1"), QString(), false,
         &favourites, {3, 5}},
        {"a search narrows a favourites group", QStringLiteral("-1"), QStringLiteral("trans"), false, &favourites,
         {3}},
        {"nothing selected lists nothing", QString(), QString(), false, nullptr, {}},
        {"a part that is no plain integer matches nothing", QStringLiteral("01, 2"), QString(), false, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Listed(objects, TUsersListFilter(c.selectedCats, c.search, c.all, c.favorites)), c.expected);
    }
}

TEST(UsersListRows, ARowTakesTheObjectsValuesAndItsStripFromTheProfile)
{
    // The cache is built only after both records are in, so profile 0 belongs to object 7. Its GPS
    // icon is what turns on the row's status strip.
    TDM dm;
    MemTable& users = *dm.dbUsers;
    AddObject(users, {7, 3, QStringLiteral("Actros"), QStringLiteral("CA1234"), QStringLiteral("0888"), QStringLiteral("U7")});
    users.Last();
    users.Edit();
    // has_display is stored as the text "1" and read back as true; object 8 never sets it and
    // reads false.
    users.FieldByName(QStringLiteral("has_display")).SetAsString(QStringLiteral("1"));
    users.FieldByName(QStringLiteral("c_speed")).SetAsFloat(42.5);
    users.FieldByName(QStringLiteral("cb_nav")).SetAsInteger(1);
    users.Post();
    AddObject(users, {8, 3, QStringLiteral("Transit"), QString(), QString(), QStringLiteral("U8")});
    dm.doCreateUserCache();
    dm.UsersCache->UI[0].view.list_ico_gps = true;

    const TUsersTableColumns columns(users);
    const std::optional<TFoundUserRow> first = ReadFoundUserRow(users, 0, columns, dm.UsersCache.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 7);
    EXPECT_EQ(first->category, 3);
    EXPECT_EQ(first->reg_number, QStringLiteral("CA1234"));
    EXPECT_EQ(first->c_speed, 42.5);
    EXPECT_EQ(first->cb_nav, 1);
    EXPECT_TRUE(first->has_display);
    EXPECT_TRUE(first->view_tablo_line);
    EXPECT_FALSE(first->order);

    const std::optional<TFoundUserRow> second = ReadFoundUserRow(users, 1, columns, dm.UsersCache.get());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->has_display);
    EXPECT_FALSE(second->view_tablo_line);
    // A missing cache still yields a row, just without a strip. An index past the last record, or
    // a negative one, yields no row.
    EXPECT_TRUE(ReadFoundUserRow(users, 1, columns, nullptr)) << "without a cache a row has no strip";
    EXPECT_FALSE(ReadFoundUserRow(users, 2, columns, nullptr)) << "a record past the table";
    EXPECT_FALSE(ReadFoundUserRow(users, -1, columns, nullptr));
}

// LoadOrder numbers each row by its id's position in the stored list, starting at 1. For "7,3,99",
// row 7 gets 1, row 3 gets 2, row 5 stays unnumbered and 99 is ignored. Sorting by "order" puts
// unnumbered rows first, giving 5, 7, 3. Unlike the filter, this parse trims blanks and skips
// empty or non-numeric parts.
TEST(UsersListRows, TheStoredOrderNumbersListedObjectsAndTheSortPutsUnnumberedFirst)
{
    const struct {
        const char* name;
        QString usersOrder;
        QList<int> sorted;
    } cases[] = {
        {"named ids in the stored order, the others first", QStringLiteral("7,3,99"), {5, 7, 3}},
        {"blanks around ids and empty parts are passed over", QStringLiteral(" 3 ,,7,x"), {5, 3, 7}},
        {"an empty order keeps the list's order", QString(), {3, 7, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TFoundUserRow> rows = RowsWithIds({3, 7, 5});
        LoadOrder(rows, c.usersOrder);
        SortFoundUsers(rows, QStringLiteral("order"));
        EXPECT_EQ(Ids(rows), c.sorted);
    }
    std::vector<TFoundUserRow> rows = RowsWithIds({3, 7, 5});
    LoadOrder(rows, QStringLiteral("7,3,99"));
    EXPECT_EQ(rows[1].order, 1);
    EXPECT_EQ(rows[0].order, 2);
    EXPECT_FALSE(rows[2].order);
}

// A card is as tall as its caption needs, but never shorter than its kind's own height. For
// example, 3 lines of 18 with 2 pixels of margin give 3 × 18 + 2 = 56, taller than a plain card,
// while 3 lines of 12 give 38 and keep the plain height. A negative line count counts as no lines.
TEST(UsersListRows, ACardGrowsToShowEveryLineOfItsCaption)
{
    const struct {
        const char* name;
        bool statusLine;
        int lines;
        int step;
        int expected;
    } cases[] = {
        {"two lines fit a plain card", false, 2, 18, kPlainRowHeight},
        {"three lines and the margins", false, 3, 18, 56},
        {"three small lines still fit", false, 3, 12, kPlainRowHeight},
        {"no caption: the card's own height", false, 0, 18, kPlainRowHeight},
        {"one line above the strip", true, 1, 18, kStatusRowHeight},
        {"two lines end above the strip", true, 2, 18, 66},
        {"a negative count is none", true, -3, 18, kStatusRowHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CardRowHeight(c.statusLine, c.lines, c.step), c.expected);
    }
}

// The sort compares texts by UTF-16 code unit, so 'B' (0x42) comes before 'a' and 'b', and 'Я'
// (0x42F) comes last. By model then plate, the two "B" rows order by plate (1 before 9), giving 4,
// 2, 3, 1, 5. c_img is 0 for ids 1, 3, 5 and 1 for ids 2, 4, and ties keep their input order.
// Unknown field names are skipped.
TEST(UsersListRows, TheSortIsStableAscendingAndComparesTextsByCodeUnits)
{
    std::vector<TFoundUserRow> rows = RowsWithIds({1, 2, 3, 4, 5});
    const QString models[] = {QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("B"),
                              QStringLiteral("Я")};
    const QString plates[] = {QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("1"),
                              QStringLiteral("0")};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].model = models[i];
        rows[i].reg_number = plates[i];
        rows[i].c_img = static_cast<int>(i % 2);
    }
    const struct {
        const char* name;
        QString sortFields;
        QList<int> expected;
    } cases[] = {
        {"model then plate: upper case before lower, Cyrillic last", QStringLiteral("model,reg_number"), {4, 2, 3, 1, 5}},
        {"equal keys keep the list's order", QStringLiteral("c_img"), {1, 3, 5, 2, 4}},
        {"unknown names are passed over", QStringLiteral("bogus,reg_number"), {5, 3, 4, 1, 2}},
        {"only unknown names leave the order", QStringLiteral("bogus"), {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TFoundUserRow> sorted = rows;
        SortFoundUsers(sorted, c.sortFields);
        EXPECT_EQ(Ids(sorted), c.expected);
    }
}

// Tag 0 is the list order, and an empty key also checks it. Matching is exact and case-sensitive:
// an unknown key or "Model,..." checks nothing, which is -1.
TEST(UsersListRows, TheSortMenuChecksTheItemOfTheStoredSort)
{
    const struct {
        QString sortby;
        int tag;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("order"), 0},
        {QStringLiteral("c_status"), 4},
        {QStringLiteral("model,reg_number"), 1},
        {QStringLiteral("gsm,reg_number"), 7},
        {QStringLiteral("bogus"), -1},
        {QStringLiteral("Model,reg_number"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sortby.toStdString());
        EXPECT_EQ(SortMenuCheckedTag(c.sortby), c.tag);
    }
    EXPECT_EQ(SortMenuItems()[0].caption, QStringLiteral("По списък"));
    EXPECT_EQ(SortMenuItems()[4].caption, QStringLiteral("Статус"));
}

// A pause arms the hint timer only below y 40. Hit-testing returns the index of the first record
// whose rectangle contains the point, with left and top edges inside and right and bottom edges
// outside. For QRect(10, 35, 20, 20), x 30 and y 55 are outside; an empty list gives -1.
TEST(UsersListHints, APauseLowEnoughFindsTheIconUnderTheMouse)
{
    EXPECT_FALSE(HintPauseArmsTimer(40));
    EXPECT_TRUE(HintPauseArmsTimer(41));

    const THintRecords records = {{QRect(10, 35, 20, 20), QStringLiteral("Запалване; вкл.")},
                                  {QRect(32, 35, 20, 20), QStringLiteral("GPS")}};
    const struct {
        const char* name;
        QPoint at;
        int record;
    } cases[] = {
        {"the left and top edges belong to the icon", QPoint(10, 35), 0},
        {"inside the second icon", QPoint(40, 40), 1},
        {"the right edge does not", QPoint(30, 40), -1},
        {"the bottom edge does not", QPoint(15, 55), -1},
        {"above the strip", QPoint(15, 5), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HintRecordAt(records, c.at), c.record);
    }
    EXPECT_EQ(HintRecordAt({}, QPoint(0, 0)), -1);
}

// The hint goes 20 pixels below the mouse. If it would end past the client width it is moved in:
// 250 + 80 > 300, so x becomes 300 − 80 − 5 = 215. At 220 + 80 = 300 it still fits.
TEST(UsersListHints, AHintStandsBelowTheMouseAndInsideTheWindow)
{
    const struct {
        const char* name;
        QPoint mouse;
        QSize hint;
        int clientWidth;
        QPoint at;
    } cases[] = {
        {"fits at the mouse", QPoint(10, 100), QSize(80, 16), 300, QPoint(10, 120)},
        {"ends exactly at the edge", QPoint(220, 100), QSize(80, 16), 300, QPoint(220, 120)},
        {"too wide: moved in from the right edge", QPoint(250, 100), QSize(80, 16), 300, QPoint(215, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HintPlacement(c.mouse, c.hint, c.clientWidth), c.at);
    }
}

// ASCII digits and letters and Cyrillic letters are search keys. Latin-1 letters, blanks,
// punctuation and control characters are not.
TEST(UsersListKeys, DigitsLatinAndCyrillicLettersGoToTheSearchBox)
{
    const struct {
        QChar c;
        bool taken;
    } cases[] = {
        {u'5', true},        {u'a', true},        {u'Z', true},        {QChar(0x0416), true},  // Ж
        {QChar(0x044F), true}, {QChar(0x0456), true},                                       // я, і
        {QChar(0x00C0), false}, {QChar(0x00FF), false},                                     // À, ÿ
        {u' ', false},       {u'-', false},       {u'\r', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.c.unicode()));
        EXPECT_EQ(IsObjectSearchKey(c.c), c.taken);
    }
}

// The navigation badge wins when the first two values are both 1; with only the first one set and
// the flag true, the display badge shows; with none of these, no badge.
TEST(UsersListRows, TheNavigationBadgeShowsNavigationOnlineElseADisplay)
{
    EXPECT_EQ(NavigationBadgeState(1, 1, true), kBadgeNavigation);
    EXPECT_EQ(NavigationBadgeState(1, 0, true), kBadgeDisplay);
    EXPECT_EQ(NavigationBadgeState(0, 1, false), kBadgeNone);
}

// Each accepted point appends its position and its time stamp (the fourth argument). Past 50
// points the oldest ones go, so after 51 points the record starts at point 2 and ends at point 51.
// A zero latitude or longitude is refused and leaves the count unchanged.
TEST(UsersLastPositions, ARecordKeepsTheLatestFiftyPoints)
{
    TUser100Coord record;
    for (int i = 1; i <= 51; ++i)
        EXPECT_TRUE(AddPNTToUser100(record, 42 + i / 1000.0, 23, i));
    EXPECT_EQ(record.count, 50);
    EXPECT_EQ(record.coordinates[49].latuide, 42 + 51 / 1000.0);
    EXPECT_EQ(record.added_DT[49], 51);
    EXPECT_EQ(record.coordinates[0].latuide, 42 + 2 / 1000.0) << "the first point went";

    TUser100Coord zero;
    EXPECT_FALSE(AddPNTToUser100(zero, 0, 23, 1));
    EXPECT_FALSE(AddPNTToUser100(zero, 42, 0, 1));
    EXPECT_EQ(zero.count, 0);

    // A record filled by a download uses all kUser100CoordSize places. Adding to it still leaves
    // 50 points, starting at the second old one and ending with the new one.
    TUser100Coord full;  // as a download leaves it: all 51 places used
    full.count = kUser100CoordSize;
    for (int i = 0; i < kUser100CoordSize; ++i)
        full.coordinates[static_cast<size_t>(i)] = {double(i + 1), 1};
    EXPECT_TRUE(AddPNTToUser100(full, 99, 1, 7));
    EXPECT_EQ(full.count, 50);
    EXPECT_EQ(full.coordinates[0].latuide, 2);
    EXPECT_EQ(full.coordinates[49].latuide, 99);
}

// The comparison ignores case, and two empty uids never match, so a result with no uid is never
// applied.
TEST(UsersLastPositions, ADownloadAppliesOnlyToTheObjectStillSelected)
{
    EXPECT_TRUE(User100ResultApplies(QStringLiteral("ABC1"), QStringLiteral("ABC1")));
    EXPECT_TRUE(User100ResultApplies(QStringLiteral("ABC1"), QStringLiteral("abc1")));
    EXPECT_FALSE(User100ResultApplies(QStringLiteral("ABC1"), QStringLiteral("ABC2")));
    EXPECT_FALSE(User100ResultApplies(QString(), QString()));
}
