/*
 * Tests FillTree, which turns a category table into a tree kept as a flat vector of nodes. Node 0
 * is the root, with id 0 and the title given; every node stores its parent's index and its
 * children's indices. Categories builds an in-memory table with the columns FillTree reads, in the
 * given row order. Shape prints the tree and checks that the parent links agree with it. The cases
 * cover row order, missing parents, rows that are their own parent, loops, repeated ids and a
 * chain 20000 deep.
 */
#include "app/data/CategoryTree.h"

#include "platform/MemTable.h"
#include "platform/Numbers.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One category row; tip defaults to 0 and send_to to an empty text.
struct TRow {
    TRow(int id_, int parent_, const char* title_, int tip_ = 0, const char* sendTo = "")
        : id(id_), parent(parent_), title(QString::fromUtf8(title_)), tip(tip_), send_to(QString::fromUtf8(sendTo))
    {
    }
    int id;
    int parent;
    QString title;
    int tip;
    QString send_to;
};

// Rows are appended in the order given, which is the order in which FillTree meets them.
std::unique_ptr<MemTable> Categories(const QList<TRow>& rows)
{
    auto table = std::make_unique<MemTable>(QStringLiteral("dbCategory"),
                   QList<TFieldDef>{{QStringLiteral("id"), TFieldType::Integer},
                    {QStringLiteral("parent"), TFieldType::Integer},
                    {QStringLiteral("title"), TFieldType::String, 100},
                    {QStringLiteral("tip"), TFieldType::Integer},
                    {QStringLiteral("send_to"), TFieldType::String, 20}});
    for (const TRow& row : rows) {
        table->Append();
        table->FieldByName(QStringLiteral("id")).SetAsInteger(row.id);
        table->FieldByName(QStringLiteral("parent")).SetAsInteger(row.parent);
        table->FieldByName(QStringLiteral("title")).SetAsString(row.title);
        table->FieldByName(QStringLiteral("tip")).SetAsInteger(row.tip);
        table->FieldByName(QStringLiteral("send_to")).SetAsString(row.send_to);
        table->Post();
    }
    return table;
}

// The tree as "id[child,child[...]]", and a check that every node's parent
// link matches the child list it is in.
QString Shape(const TCategoryTree& tree, int node = 0)
{
    // at() throws on a bad child index instead of reading past the vector. Example: root 0 with
    // child 5, which has child 7, prints as "0[5[7]]".
    const TCategoryTreeNode& n = tree.nodes.at(static_cast<size_t>(node));
    QString out = IntToStr(n.data.id);
    if (n.children.empty())
        return out;
    QStringList children;
    for (int child : n.children) {
        // Each child's parent index must point back to the node whose list holds it.
        EXPECT_EQ(tree.nodes.at(static_cast<size_t>(child)).parent, node);
        children << Shape(tree, child);
    }
    return out + u'[' + children.join(u',') + u']';
}

// Siblings keep the table's row order rather than title order: B before A gives "0[2[6],1[4,3]]".
// In a loop, the walk up stops at the first ancestor whose parent was already passed, and that
// ancestor goes to the top: 6 → 4 → 6 puts 4 on top with 6 under it.
TEST(CategoryTreeTest, ShapesFromTablesOrderedByParentAndTitle)
{
    const struct {
        const char* name;
        QList<TRow> rows;
        QString shape;
    } cases[] = {
        {"empty", {}, QStringLiteral("0")},
        // Walking the rows of 7 and 9 finds 5 again; it is added once.
        {"chain", {{5, 0, "a"}, {7, 5, "b"}, {9, 7, "c"}}, QStringLiteral("0[5[7[9]]]")},
        {"siblings in the server's order",
         {{2, 0, "B"}, {1, 0, "A"}, {4, 1, "a2"}, {3, 1, "a1"}, {6, 2, "b1"}},
         QStringLiteral("0[2[6],1[4,3]]")},
        // A row listed before its parent still finds its top.
        {"child before top", {{9, 7, "c"}, {5, 0, "a"}, {7, 5, "b"}}, QStringLiteral("0[5[7[9]]]")},
        {"parent not in the table", {{8, 99, "x"}, {10, 8, "y"}}, QStringLiteral("0[8[10]]")},
        {"own parent", {{3, 3, "self"}}, QStringLiteral("0[3]")},
        {"own parent with a child", {{3, 3, "self"}, {4, 3, "child"}}, QStringLiteral("0[3[4]]")},
        {"loop of two", {{6, 4, "six"}, {4, 6, "four"}}, QStringLiteral("0[4[6]]")},
        {"loop of three with a tail",
         {{12, 10, "tail"}, {11, 10, "b"}, {10, 11, "a"}, {13, 12, "end"}},
         QStringLiteral("0[11[10[12[13]]]]")},
        {"loop beside a real tree", {{5, 0, "a"}, {6, 4, "six"}, {7, 5, "b"}, {4, 6, "four"}},
         QStringLiteral("0[5[7],4[6]]")},
        // A second row with a known id adds nothing: each id has one node.
        {"repeated id", {{5, 0, "a"}, {5, 0, "again"}, {7, 5, "b"}}, QStringLiteral("0[5[7]]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = Categories(c.rows);
        // FillTree takes the table and the root's title.
        EXPECT_EQ(Shape(FillTree(*table, QStringLiteral("main"))), c.shape);
    }
}

TEST(CategoryTreeTest, NodesCarryTheirCategoryData)
{
    // Both rows have tip 100, yet only the nested node keeps it, because a top-level node takes
    // only its id and title.
    const auto table = Categories({{5, 0, "Top", 100, "top@x"}, {7, 5, "Sub", 100, "sub@x"}});
    const TCategoryTree tree = FillTree(*table, QStringLiteral("Главна група"));
    ASSERT_EQ(tree.nodes.size(), 3u);
    EXPECT_EQ(tree.nodes[0].data.title, QStringLiteral("Главна група"));
    EXPECT_EQ(tree.nodes[0].data.id, 0);
    EXPECT_EQ(tree.nodes[0].parent, -1);
    // A top-level node is added with its id and title only.
    EXPECT_EQ(tree.nodes[1].data.title, QStringLiteral("Top"));
    EXPECT_EQ(tree.nodes[1].data.tip, 0);
    EXPECT_EQ(tree.nodes[1].data.send_to, QString());
    EXPECT_EQ(tree.nodes[2].data.title, QStringLiteral("Sub"));
    EXPECT_EQ(tree.nodes[2].data.tip, 100);
    EXPECT_EQ(tree.nodes[2].data.send_to, QStringLiteral("sub@x"));
}

// A chain 20000 deep would overflow the stack if FillTree followed parents by recursion. Shape is
// not used here because it recurses; the chain is walked in a loop instead.
TEST(CategoryTreeTest, ALongChainEndsWithoutDeepRecursion)
{
    constexpr int kDepth = 20000;
    QList<TRow> rows;
    for (int id = 1; id <= kDepth; ++id)
        rows.append({id, id - 1, "c"});
    const auto table = Categories(rows);
    const TCategoryTree tree = FillTree(*table, QStringLiteral("main"));
    ASSERT_EQ(tree.nodes.size(), static_cast<size_t>(kDepth + 1));
    int node = 0;
    // Going down from the root, each level must have exactly one child, and its id is the next in
    // the chain.
    for (int depth = 1; depth <= kDepth; ++depth) {
        ASSERT_EQ(tree.nodes[static_cast<size_t>(node)].children.size(), 1u);
        node = tree.nodes[static_cast<size_t>(node)].children[0];
        ASSERT_EQ(tree.nodes[static_cast<size_t>(node)].data.id, depth);
    }
}

}  // namespace
