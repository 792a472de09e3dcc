#pragma once
// The category tree of the object list: the main group, under it every
// top-level category, under each its sub-categories, built from the
// categories table as the server orders it (by parent, then title). The tree
// is plain data; the object list window shows it.

#include <QString>
#include <vector>

class MemTable;

// What a node of the category tree carries.
struct CategoryNodeData {
    int id = 0;  // the category's id; 0 for the main group
    QString title;
    int tip = 0;  // the category's type
    QString send_to;
};

struct TCategoryTreeNode {
    CategoryNodeData data;
    int parent = -1;             // index of the parent node; -1 for the main group
    std::vector<int> children;   // indices of the child nodes in order
};

// nodes[0] is the main group; the view expands and selects it.
struct TCategoryTree {
    std::vector<TCategoryTreeNode> nodes;
};

// Builds the tree from a categories table with the columns id, parent, title,
// tip and send_to. The main group is titled `mainTitle`. A category that
// names itself or a loop of categories as its ancestors still ends the build:
// every category id appears in the tree at most once, and the walk up to a
// top-level category takes at most as many steps as the table has rows.
TCategoryTree FillTree(const MemTable& categories, const QString& mainTitle);
