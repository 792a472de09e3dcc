/*
 * Tests the category tree's logic apart from any window. It covers the model built from a category
 * tree plus favourites groups, the state image and static text chosen for a node, the incremental
 * title search, the favourites text format with its settings keys, drag data for an object, and
 * the confirmed, retried move of an object to another category. SampleTree builds a small
 * hierarchy in the flat node vector the model takes, Groups builds favourites records, and Titles
 * maps node indices back to titles. Favourites groups appear as top-level nodes with ids -1, -2
 * and so on after the main group. The move test answers its dialogs through ScopedDialogRules and
 * counts the server sends.
 */
#include "monitoring/objectlist/UsersCatTree.h"

#include "monitoring/host/ServerRetry.h"
#include "monitoring/objectlist/UsersFavorites.h"
#include "tests/support/lib/DialogRules.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// main -> {1 "Камиони" -> {11 "Хладилни" -> {111 "Север"}}, 2 "Бусове"}
TCategoryTree SampleTree()
{
    TCategoryTree tree;
    // add appends a node and links it into its parent's children by index; the returned index is
    // the node's position in tree.nodes, which later calls pass in as the parent, and -1 marks the
    // root.
    auto add = [&](int parent, int id, const QString& title) {
        TCategoryTreeNode node;
        node.data.id = id;
        node.data.title = title;
        node.parent = parent;
        // The index is taken before push_back, so it equals the new node's position.
        const int index = static_cast<int>(tree.nodes.size());
        tree.nodes.push_back(node);
        // The parent is reached through tree.nodes again after push_back, since the vector may
        // have reallocated and no reference into it survives the push.
        if (parent >= 0)
            tree.nodes[static_cast<size_t>(parent)].children.push_back(index);
        return index;
    };
    const int main = add(-1, 0, QStringLiteral("Главна група"));
    const int trucks = add(main, 1, QStringLiteral("Камиони"));
    const int reefers = add(trucks, 11, QStringLiteral("Хладилни"));
    add(reefers, 111, QStringLiteral("Север"));
    add(main, 2, QStringLiteral("Бусове"));
    return tree;
}

std::vector<TFavoritesRec> Groups(std::initializer_list<std::pair<QString, QStringList>> groups)
{
    std::vector<TFavoritesRec> out;
    for (const auto& [title, ids] : groups) {
        TFavoritesRec rec;
        rec.Title = title;
        rec.List = ids;
        out.push_back(rec);
    }
    return out;
}

QStringList Titles(const TCatTreeModel& model, const std::vector<int>& nodes)
{
    QStringList titles;
    for (int node : nodes)
        titles << model.Node(node).data.title;
    return titles;
}

}  // namespace

TEST(CatTreeSelection, ANodeSelectsItselfAndEveryNodeBelowInTreeOrder)
{
    TCatTreeModel model;
    model.SetTree(SampleTree());
    // One favourites group, even an empty one, gets id -1 and a second top-level row.
    model.SetFavorites(Groups({{QStringLiteral("Мои"), {}}}));
    const struct {
        const char* name;
        int id;
        QString selected;
    } cases[] = {
        {"the main group: all categories, not the favourites", 0, QStringLiteral("0,1,11,111,2")},
        {"a category with two levels below", 1, QStringLiteral("1,11,111")},
        {"a leaf", 111, QStringLiteral("111")},
        {"a favourites group alone", -1, QStringLiteral("-1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SelectedCats joins with commas the id of the node and of every node below it, depth
        // first in tree order: id 1 gives 1,11,111 and leaves out its sibling 2, while the main
        // group gives every category but not the favourites group.
        EXPECT_EQ(model.SelectedCats(model.FindNodeById(c.id)), c.selected);
    }
    EXPECT_EQ(model.rowCount(), 2) << "the main group and one favourites group at the top";
    // FindCategoryNode does not find id 0, although FindNodeById(0) finds the main group in the
    // cases above.
    EXPECT_EQ(model.FindCategoryNode(0), -1) << "the main group is no category node";
    EXPECT_EQ(model.FindNodeById(42), -1);
    // A node index of -1 gives an empty string.
    EXPECT_EQ(model.SelectedCats(-1), QString());
}

TEST(CatTreeSelection, FavouritesNodesAreReplacedWithoutTouchingTheCategories)
{
    TCatTreeModel model;
    model.SetTree(SampleTree());
    model.SetFavorites(Groups({{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}}));
    // The second call replaces both earlier groups: five category nodes plus one favourite make
    // six, and id -2 no longer exists.
    model.SetFavorites(Groups({{QStringLiteral("C"), {}}}));
    EXPECT_EQ(model.NodeCount(), 6);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.Node(model.FindNodeById(-1)).data.title, QStringLiteral("C"));
    EXPECT_EQ(model.FindNodeById(-2), -1);
    // Top-level row 1 is the favourites group, a root with no valid parent.
    const QModelIndex fav = model.index(1, 0);
    EXPECT_EQ(model.data(fav).toString(), QStringLiteral("C"));
    EXPECT_FALSE(model.parent(fav).isValid());
    const QModelIndex leaf = model.IndexOfNode(model.FindNodeById(111));
    // Two steps up from leaf 111 lead through 11 to 1, so the category links survive the
    // favourites swap.
    EXPECT_EQ(model.NodeOf(model.parent(model.parent(leaf))), model.FindNodeById(1));
}

TEST(CatTreeImages, TheStateImageFollowsItsPrecedence)
{
    const struct {
        const char* name;
        CategoryNodeData node;
        bool expanded;
        int image;
    } cases[] = {
        {"a favourites group wins over type 100", {-1, QStringLiteral("f"), 100, QString()}, false, kImageFavorites},
        {"category 658 whatever its type and send_to", {658, QStringLiteral("x"), 100, QStringLiteral("x")}, true,
         kImagePinned},
        {"type 100", {5, QStringLiteral("x"), 100, QStringLiteral("x")}, false, kImageSearchable},
        {"a send_to", {5, QStringLiteral("x"), 0, QStringLiteral("x")}, true, kImageSendTo},
        {"expanded", {5, QStringLiteral("x"), 0, QString()}, true, kImageExpanded},
        {"collapsed", {5, QStringLiteral("x"), 0, QString()}, false, kImageCollapsed},
    };
    // The cases set the precedence: a favourites group, then id 658, then type 100, then a
    // non-empty send_to, and last expanded or collapsed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CatTreeStateImage(c.node, c.expanded), c.image);
    }
    // The image list holds kCatTreeImageCount square images, each kCatTreeImageSide pixels on a
    // side.
    ASSERT_EQ(static_cast<int>(CatTreeImages().size()), kCatTreeImageCount);
    for (const QImage& image : CatTreeImages())
        EXPECT_EQ(image.size(), QSize(kCatTreeImageSide, kCatTreeImageSide));

    const CategoryNodeData sending{5, QStringLiteral("x"), 0, QStringLiteral("ops")};
    // Only argument 1 gives the send_to in brackets; argument 2, or an empty send_to, gives no
    // text.
    EXPECT_EQ(CatTreeStaticText(sending, 1), QStringLiteral("(ops)"));
    EXPECT_EQ(CatTreeStaticText(sending, 2), QString());
    EXPECT_EQ(CatTreeStaticText({5, QStringLiteral("x"), 0, QString()}, 1), QString());
}

TEST(CatTreeSearch, TitlesAreSearchedInUpperCaseAndResultsWrapAround)
{
    TCatTreeModel model;
    model.SetTree(SampleTree());
    model.SetFavorites(Groups({{QStringLiteral("Хладилни-любими"), {}}}));
    // The finder is passed to each Press, so every key can run the lookup against the model again.
    const auto find = [&](const QString& text) { return model.FindNodesByText(text); };
    using K = TTreeSearch::TKey;

    TTreeSearch search;
    // Matching is case-blind through upper case, so 'х' finds Хладилни and the group
    // Хладилни-любими; the first match in tree order becomes current.
    search.Press(K::Character, u'х', find);
    EXPECT_TRUE(search.Active());
    EXPECT_EQ(Titles(model, {search.CurrentNode()}), QStringList{QStringLiteral("Хладилни")});
    EXPECT_EQ(search.Caption(), QStringLiteral("1 of 2"));
    search.Press(K::Character, u'л', find);
    EXPECT_EQ(search.Text(), QStringLiteral("хл"));
    EXPECT_EQ(search.Count(), 2) << "a node and the favourites group, in tree order";
    // Enter steps to the next result, so 1 of 2 becomes 2 of 2.
    search.Press(K::Enter, QChar(), find);
    EXPECT_EQ(search.Caption(), QStringLiteral("2 of 2"));
    // Stepping wraps at both ends instead of stopping.
    search.Step(true);
    EXPECT_EQ(search.Caption(), QStringLiteral("1 of 2")) << "after the last comes the first";
    search.Step(false);
    EXPECT_EQ(search.Caption(), QStringLiteral("2 of 2")) << "before the first comes the last";
    EXPECT_FALSE(search.NothingFound());

    // With 'q' added nothing matches: the index is -1 and the caption 0 of 0, but the search stays
    // active with its text.
    search.Press(K::Character, u'q', find);
    EXPECT_TRUE(search.NothingFound());
    EXPECT_EQ(search.Caption(), QStringLiteral("0 of 0"));
    EXPECT_EQ(search.Index(), -1);
    search.Press(K::Enter, QChar(), find);
    EXPECT_EQ(search.Index(), -1) << "Enter without results does nothing";

    // Three backspaces remove q, л and х, and once the text is empty the search ends.
    for (int i = 0; i < 3; ++i)
        search.Press(K::Backspace, QChar(), find);
    EXPECT_FALSE(search.Active()) << "emptying the text ends the search";
    EXPECT_EQ(search.Index(), -1);

    search.Press(K::Character, u'е', find);
    EXPECT_EQ(search.Count(), 2);  // "Север", "Бусове"
    // Escape ends the search and clears its text in one step.
    search.Press(K::Escape, QChar(), find);
    EXPECT_FALSE(search.Active());
    EXPECT_TRUE(search.Text().isEmpty());
}

TEST(Favourites, TheTextIsReadAsStoredWithDefaultsForMissingParts)
{
    const QString unnamed0 = QStringLiteral("Фаворити-0");
    const struct {
        const char* name;
        QString text;
        std::vector<std::pair<QString, QStringList>> groups;
    } cases[] = {
        {"empty: one unnamed group", QString(), {{unnamed0, {}}}},
        {"two groups, the second empty", QStringLiteral("2|A;15,22,|B;"),
         {{QStringLiteral("A"), {QStringLiteral("15"), QStringLiteral("22")}}, {QStringLiteral("B"), {}}}},
        {"a count that is no number gives one group", QStringLiteral("x|A;1,"), {{QStringLiteral("A"), {QStringLiteral("1")}}}},
        {"missing groups get default titles", QStringLiteral("3|A;1,|"),
         {{QStringLiteral("A"), {QStringLiteral("1")}}, {QStringLiteral("Фаворити-1"), {}},
          {QStringLiteral("Фаворити-2"), {}}}},
        {"only the first ';' splits", QStringLiteral("1|A;B;1,"), {{QStringLiteral("A"), {QStringLiteral("B;1")}}}},
        {"a negative count gives one group", QStringLiteral("-4|A;"), {{QStringLiteral("A"), {}}}},
        {"a count of 0 gives no group", QStringLiteral("0"), {}},
        {"a count of 0 ignores what follows", QStringLiteral("0|A;1,"), {}},
        {"ids without a trailing ','", QStringLiteral("1|A;7,8"), {{QStringLiteral("A"), {QStringLiteral("7"), QStringLiteral("8")}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored text is a count followed by '|'-separated groups of title;ids. A count that
        // is not a number, or is negative, reads as one group; 0 reads as none, whatever follows.
        // A count larger than the parts present fills the rest with default titles numbered by
        // position, and only the first ';' splits the title from the ids.
        const std::vector<TFavoritesRec> groups = ParseFavoritesText(c.text);
        ASSERT_EQ(groups.size(), c.groups.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].Title, c.groups[i].first);
            EXPECT_EQ(groups[i].List, c.groups[i].second);
        }
    }
    // An oversized count is capped at kMaxFavoritesGroups groups.
    EXPECT_EQ(ParseFavoritesText(QStringLiteral("99999999|")).size(), size_t(kMaxFavoritesGroups));
}

TEST(Favourites, SavedKeysReadBackAsTheSameGroups)
{
    const std::vector<TFavoritesRec> groups =
        Groups({{QStringLiteral("A"), {QStringLiteral("15"), QStringLiteral("22")}}, {QStringLiteral("Празна"), {}}});
    QMap<QString, QString> ini;
    // The writer callback stores each key in a map and reports success, so WriteFavoritesSettings
    // returns true.
    ASSERT_TRUE(WriteFavoritesSettings(groups, [&](const QString& key, const QString& value) {
        ini.insert(key, value);
        return true;
    }));
    EXPECT_EQ(ini.value(QStringLiteral("fav_0")), QStringLiteral("A"));
    EXPECT_EQ(ini.value(QStringLiteral("favorites_0")), QStringLiteral("15,22,"));
    // The plain favorites key repeats the first group's ids next to favorites_0.
    EXPECT_EQ(ini.value(QStringLiteral("favorites")), QStringLiteral("15,22,"));
    EXPECT_EQ(ini.value(QStringLiteral("fav_1")), QStringLiteral("Празна"));
    EXPECT_EQ(FavoritesText(groups), QStringLiteral("2|A;15,22,|Празна;"));

    // The reader returns nullopt for an absent key, which lets the text builder stop at the first
    // missing title.
    const auto read = [&](const QString& key) -> std::optional<QString> {
        if (!ini.contains(key))
            return std::nullopt;
        return ini.value(key);
    };
    const std::vector<TFavoritesRec> back = ParseFavoritesText(FavoritesTextFromSettings(read));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].List, groups[0].List);
    EXPECT_EQ(back[1].Title, QStringLiteral("Празна"));

    // Hand-edited keys cannot split the text.
    ini = {{QStringLiteral("fav_0"), QStringLiteral("a|b;c")}, {QStringLiteral("favorites_0"), QStringLiteral("1,|2,")},
           {QStringLiteral("fav_2"), QStringLiteral("after a gap")}};
    // fav_1 is absent, so fav_2 is never read; '|' and ';' are dropped from the title and '|' from
    // the ids, which gives abc with ids 1 and 2.
    const std::vector<TFavoritesRec> edited = ParseFavoritesText(FavoritesTextFromSettings(read));
    ASSERT_EQ(edited.size(), 1u) << "the count stops at the first missing title";
    EXPECT_EQ(edited[0].Title, QStringLiteral("abc"));
    EXPECT_EQ(edited[0].List, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    ini.clear();
    // With no keys at all, the result is a single group with the default title.
    const std::vector<TFavoritesRec> none = ParseFavoritesText(FavoritesTextFromSettings(read));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].Title, QStringLiteral("Фаворити-0"));
}

TEST(Favourites, MembershipNeedsOneSelectedGroupHoldingTheId)
{
    const std::vector<TFavoritesRec> groups =
        Groups({{QStringLiteral("A"), {QStringLiteral("15"), QStringLiteral("22")}}, {QStringLiteral("B"), {}}});
    const struct {
        QString selCats;
        QString id;
        bool member;
    } cases[] = {
        {QStringLiteral("-1"), QStringLiteral("15"), true},  {QStringLiteral("-1"), QStringLiteral("16"), false},
        {QStringLiteral("-1,-2"), QStringLiteral("15"), false}, {QStringLiteral("3"), QStringLiteral("15"), false},
        {QStringLiteral("-2"), QStringLiteral("15"), false}, {QStringLiteral("-3"), QStringLiteral("15"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.selCats + u'/' + c.id).toStdString());
        // An object is a member only when selCats is exactly one favourites id, such as -1 for the
        // first group, and that group lists the id; two ids, a category, the empty group -2 or the
        // absent -3 all give false.
        EXPECT_EQ(favoritesCheck(groups, c.selCats, c.id), c.member);
    }
    TFavoritesRec group;
    // ToggleFavorite adds an id that is not listed and removes one that is, so 5, 6, then 5 again
    // leaves only 6.
    ToggleFavorite(group, 5);
    ToggleFavorite(group, 6);
    ToggleFavorite(group, 5);
    EXPECT_EQ(group.List, QStringList{QStringLiteral("6")});
    // Titles typed in lose every '|' and ';', so input made only of those becomes empty.
    EXPECT_EQ(FavoritesTitleFromInput(QStringLiteral("Нов|а;")), QStringLiteral("Нова"));
    EXPECT_EQ(FavoritesTitleFromInput(QStringLiteral("|;")), QString());
}

TEST(CatTreeDrag, AnObjectTravelsAsItsOwnMimeTypeAndOnlyToAllowedNodes)
{
    const TDragUserEvent object{12, 3, QStringLiteral("CA1234, Actros")};
    std::unique_ptr<QMimeData> data(DragUserMimeData(object));
    // The mime data carries the id, category and caption back unchanged.
    EXPECT_EQ(DragUserFromMime(data.get()), object);
    QMimeData text;
    text.setText(QStringLiteral("12"));
    EXPECT_FALSE(DragUserFromMime(&text));
    QMimeData broken;
    // Data of the right type whose second line is not a number is rejected.
    broken.setData(kDragUserMimeType, "12\nx\ncaption");
    EXPECT_FALSE(DragUserFromMime(&broken));
    EXPECT_FALSE(DragUserFromMime(nullptr));

    const struct {
        const char* name;
        int node;
        int adminType;
        bool canEdit;
        QString admCategory;
        bool accepted;
    } cases[] = {
        {"type 1", 5, 1, false, QString(), true},
        {"a right to edit the view", 5, 2, true, QString(), true},
        {"neither", 5, 2, false, QString(), false},
        {"a listed category", 5, 1, false, QStringLiteral("3,5"), true},
        {"a category not listed", 4, 1, false, QStringLiteral("3,5"), false},
        {"a part of a listed id is not listed", 3, 1, false, QStringLiteral("33,5"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty admCategory, admin type 1 or the right to edit the view is enough. A
        // non-empty admCategory accepts only the ids it lists, compared as whole ids, so node 3 is
        // not in 33,5.
        EXPECT_EQ(CatTreeAcceptsDrop(c.node, c.adminType, c.canEdit, c.admCategory), c.accepted);
    }
}

TEST(CatTreeMove, TheMoveIsAskedRetriedAndConfirmedByDone)
{
    const TDragUserEvent object{12, 3, QStringLiteral("CA1234")};
    // Each rule is a pattern for a dialog's text, a tab, then the button to press; the question
    // names the object's caption and the target group.
    const QByteArray confirm = "^Наистина ли желаете да преместите абонат \"CA1234\" в група \"Бусове\"\\?$\t";
    const QByteArray retry = "Сървър:\"-error-\"\\\\nЖелаете ли нов опит\\?$\t";
    const struct {
        const char* name;
        QByteArray rules;
        QStringList replies;
        int category;
        bool moved;
        int sends;
    } cases[] = {
        {"the object's own category sends nothing", "", {}, 3, false, 0},
        {"No to the question sends nothing", confirm + "No\n", {}, 2, false, 0},
        {"Done. on the first send", confirm + "Yes\n", {QStringLiteral("Done.")}, 2, true, 1},
        {"a failure, retried, then Done.", confirm + "Yes\n" + retry + "Yes\n",
         {QStringLiteral("-error-"), QStringLiteral("Done.")}, 2, true, 2},
        {"a failure and No ends it", confirm + "Yes\n" + retry + "No\n", {QStringLiteral("-error-")}, 2, false, 1},
        {"ten failures end as No", confirm + "Yes\n" + retry + "Yes\n" + "^Проблем\\. Желаната операция[^\\\\]*\\\\n\\\\n-error-$\tOK\n",
         {QStringLiteral("-error-")}, 2, false, kMaxServerSends},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDialogRules rules(c.rules);
        QStringList urls;
        // A move to the object's current category, 3, returns false before any question or send.
        const bool moved = MoveUserToCategory(object, c.category, QStringLiteral("Бусове"), [&](const QString& url) {
            urls << url;
            // The n-th send gets the n-th scripted reply, and the last reply repeats once the list
            // runs out; with no replies the answer is empty.
            return c.replies.isEmpty() ? QString() : c.replies.value(static_cast<int>(urls.size()) - 1, c.replies.last());
        });
        EXPECT_EQ(moved, c.moved);
        // On failure, the dialog log shows which questions came up.
        EXPECT_EQ(urls.size(), c.sends) << rules.Log().toStdString();
        for (const QString& url : urls)
            EXPECT_EQ(url, QStringLiteral("?text_only=yes&action=ab_move_user_in_category&id=12&category=2"));
    }
}
