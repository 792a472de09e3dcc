#include "app/data/CategoryTree.h"

#include "platform/MemTable.h"

#include <QHash>
#include <QSet>

namespace {

struct TCategoryRow {
    int id = 0;
    int parent = 0;
    QString title;
    int tip = 0;
    QString send_to;
};

std::vector<TCategoryRow> ReadRows(const MemTable& table)
{
    auto column = [&](const char* name) {
        const TField* field = table.FindField(QLatin1String(name));
        return field ? field->Index() : -1;
    };
    const int id = column("id");
    const int parent = column("parent");
    const int title = column("title");
    const int tip = column("tip");
    const int sendTo = column("send_to");
    std::vector<TCategoryRow> rows(static_cast<size_t>(table.RecordCount()));
    for (int r = 0; r < table.RecordCount(); ++r) {
        TCategoryRow& row = rows[static_cast<size_t>(r)];
        // A missing column reads as null: 0 or an empty text.
        row.id = table.Value(r, id).AsInteger();
        row.parent = table.Value(r, parent).AsInteger();
        row.title = table.Value(r, title).AsString();
        row.tip = table.Value(r, tip).AsInteger();
        row.send_to = table.Value(r, sendTo).AsString();
    }
    return rows;
}

class TTreeBuilder {
public:
    TTreeBuilder(const MemTable& table, const QString& mainTitle)
        : rows_(ReadRows(table)), knownTop_(rows_.size(), -1), passedOn_(rows_.size(), 0)
    {
        for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
            // Lookups find the first row, as a locate does.
            if (!firstWithId_.contains(Row(r).id))
                firstWithId_.insert(Row(r).id, r);
            if (!firstWithParent_.contains(Row(r).parent))
                firstWithParent_.insert(Row(r).parent, r);
        }
        CategoryNodeData main;
        main.title = mainTitle;
        tree_.nodes.push_back({main, -1, {}});
        inTree_.insert(0);
    }

    TCategoryTree Build()
    {
        for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
            const TCategoryRow& top = Row(TopAncestor(r));
            if (inTree_.contains(top.id))
                continue;
            CategoryNodeData data;
            data.id = top.id;
            data.title = top.title;
            FillCatData(AddNode(0, data));
        }
        return std::move(tree_);
    }

private:
    const TCategoryRow& Row(int r) const { return rows_[static_cast<size_t>(r)]; }

    // The row reached by following the parents up: the walk ends at a row
    // whose parent is not in the table or is the main group, at a row it has
    // already passed, and after as many steps as there are rows. Every row
    // passed shares the answer, so a long chain is walked once.
    int TopAncestor(int r)
    {
        ++walk_;
        std::vector<int> passed{r};
        passedOn_[static_cast<size_t>(r)] = walk_;
        int top = -1;
        for (size_t step = 0; step < rows_.size(); ++step) {
            if (knownTop_[static_cast<size_t>(r)] >= 0) {
                top = knownTop_[static_cast<size_t>(r)];
                break;
            }
            const int up = firstWithId_.value(Row(r).parent, -1);
            if (up < 0 || Row(up).id == 0) {
                top = r;
                break;
            }
            if (passedOn_[static_cast<size_t>(up)] == walk_)
                break;  // a loop: its last row stands for the top
            passedOn_[static_cast<size_t>(up)] = walk_;
            passed.push_back(up);
            r = up;
        }
        if (top < 0)
            top = r;
        for (int p : passed)
            knownTop_[static_cast<size_t>(p)] = top;
        return top;
    }

    int AddNode(int parent, const CategoryNodeData& data)
    {
        const int index = static_cast<int>(tree_.nodes.size());
        tree_.nodes.push_back({data, parent, {}});
        tree_.nodes[static_cast<size_t>(parent)].children.push_back(index);
        inTree_.insert(data.id);
        return index;
    }

    // Adds under the node the run of rows whose parent is the node's id, then
    // does the same for each added node in order, depth first. Kept on a stack
    // of our own, so a long chain of categories cannot exhaust the call stack.
    void FillCatData(int rootNode)
    {
        std::vector<int> pending{rootNode};
        while (!pending.empty()) {
            const int node = pending.back();
            pending.pop_back();
            const int root = tree_.nodes[static_cast<size_t>(node)].data.id;
            std::vector<int> added;
            const int n = static_cast<int>(rows_.size());
            for (int r = firstWithParent_.value(root, n); r < n && Row(r).parent == root; ++r) {
                if (inTree_.contains(Row(r).id))
                    continue;
                CategoryNodeData data;
                data.id = Row(r).id;
                data.title = Row(r).title;
                data.tip = Row(r).tip;
                data.send_to = Row(r).send_to;
                added.push_back(AddNode(node, data));
            }
            pending.insert(pending.end(), added.rbegin(), added.rend());
        }
    }

    std::vector<TCategoryRow> rows_;
    QHash<int, int> firstWithId_;
    QHash<int, int> firstWithParent_;
    QSet<int> inTree_;  // ids with a node, the main group's 0 included
    std::vector<int> knownTop_;  // per row: the row its walk ended at, -1 while unknown
    std::vector<int> passedOn_;  // per row: the last walk that passed it
    int walk_ = 0;
    TCategoryTree tree_;
};

}  // namespace

TCategoryTree FillTree(const MemTable& categories, const QString& mainTitle)
{
    return TTreeBuilder(categories, mainTitle).Build();
}
