#pragma once
// The category tree of the object list window: the data module's category
// tree (the main group with the categories under it) and, after it at the
// top level, one node per favourites group. Selecting a node chooses which
// objects the list shows; typing in the tree searches the node titles; an
// object row dropped on a category moves the object there on the server.

#include "app/data/CategoryTree.h"
#include "monitoring/objectlist/UsersFavorites.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <optional>
#include <vector>

// The main group's node id, and the category whose node always shows state image 2.
constexpr int kMainGroupId = 0;
constexpr int kPinnedImageCategory = 658;
// The type of a category whose sub-categories the object search offers.
constexpr int kSearchableCategoryTip = 100;

// A node's state image (among CatTreeImages) by precedence: 3 for a
// favourites group, 2 for category 658, 5 for type 100, 4 with a send_to, 0
// when expanded, else 1.
constexpr int kImageExpanded = 0;
constexpr int kImageCollapsed = 1;
constexpr int kImagePinned = 2;
constexpr int kImageFavorites = 3;
constexpr int kImageSendTo = 4;
constexpr int kImageSearchable = 5;
constexpr int kCatTreeImageCount = 6;
constexpr int kCatTreeImageSide = 16;
int CatTreeStateImage(const CategoryNodeData& node, bool expanded);
// The tree's state images, drawn once on first use.
const std::vector<QImage>& CatTreeImages();
// The text drawn after a node's title: "(" + send_to + ")" for
// administrators of type 1 when send_to is not empty, else nothing.
QString CatTreeStaticText(const CategoryNodeData& node, int adminType);

// One node of the window's tree.
struct TCatNode {
    CategoryNodeData data;
    int parent = -1;  // -1 at the top level
    std::vector<int> children;
};

// The tree as an item model of one column; a node's internal id is its index.
class TCatTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TCatTreeModel(QObject* parent = nullptr);

    // The categories, without favourites groups.
    void SetTree(const TCategoryTree& tree);
    // Replaces the favourites groups' nodes (ids -1, -2, ...) after the main group.
    void SetFavorites(const std::vector<TFavoritesRec>& groups);
    void SetTitle(int node, const QString& title);

    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    const TCatNode& Node(int node) const { return nodes_[static_cast<size_t>(node)]; }
    QModelIndex IndexOfNode(int node) const;
    // The node of an index; -1 for an invalid one.
    int NodeOf(const QModelIndex& index) const;
    // The main group's node; -1 in an empty tree.
    int MainNode() const { return topLevel_.empty() ? -1 : topLevel_.front(); }
    // Every node in the order the tree shows them, each before its children.
    std::vector<int> TreeOrder() const;
    // The first node in tree order whose id is `id`; -1 when none has it.
    int FindNodeById(int id) const;
    // The first node after the main group whose id is `id`; -1 when none has it.
    int FindCategoryNode(int id) const;
    // The ids of a node and every node under it, the node first, in tree
    // order, joined by ",".
    QString SelectedCats(int node) const;
    // The nodes whose title holds `text`, compared in upper case, in tree order.
    std::vector<int> FindNodesByText(const QString& text) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const std::vector<int>& ChildrenOf(int node) const;
    int RowOf(int node) const;
    void PreOrder(int node, std::vector<int>& out) const;

    std::vector<TCatNode> nodes_;
    std::vector<int> topLevel_;
};

// Draws a node: its state image, its title and its static text.
class TCatTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TCatTreeDelegate(QTreeView* view, std::function<int()> adminType);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* view_;
    std::function<int()> adminType_;
};

// The tree search: the text typed so far, the nodes found and the one
// shown. Enter steps to the next result; any other key starts afresh:
// Escape ends the search, Backspace drops the last character, a character
// is appended; a text that becomes empty ends the search.
class TTreeSearch {
public:
    enum class TKey { Character, Enter, Escape, Backspace };
    using TFind = std::function<std::vector<int>(const QString& text)>;

    // A key typed in the tree; `c` is the character of TKey::Character.
    void Press(TKey key, QChar c, const TFind& find);
    // Moves to the next (or previous) result, wrapping around.
    void Step(bool forward);
    void End();

    bool Active() const { return active_; }
    const QString& Text() const { return text_; }
    int Count() const { return static_cast<int>(results_.size()); }
    int Index() const { return index_; }
    // The node shown; -1 when none.
    int CurrentNode() const;
    // "<position> of <count>", or "0 of 0".
    QString Caption() const;
    // The results bar is red when nothing was found.
    bool NothingFound() const { return active_ && results_.empty(); }

private:
    bool active_ = false;
    QString text_;
    std::vector<int> results_;
    int index_ = -1;
};

// The tree's view: object rows dragged over it are offered to `canDrop`
// for the node under the mouse, and dropped ones handed to `onDrop`.
struct TDragUserEvent;
class TCatTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TCatTreeView(QWidget* parent = nullptr);

    std::function<bool(const QModelIndex& node, const TDragUserEvent& object)> canDrop;
    std::function<void(const QModelIndex& node, const TDragUserEvent& object)> onDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The node under the point when an object may be dropped there.
    QModelIndex DropTarget(const QMimeData* data, QPoint at) const;
};

// What a dragged object row carries.
struct TDragUserEvent {
    int id = 0;
    int category = 0;
    QString caption;  // the plain caption
    bool operator==(const TDragUserEvent&) const = default;
};
inline const QString kDragUserMimeType = QStringLiteral("application/x-halvetorn-object");
QMimeData* DragUserMimeData(const TDragUserEvent& event);
// The object of a drag; none for data of another kind or unreadable data.
std::optional<TDragUserEvent> DragUserFromMime(const QMimeData* data);

// Whether an object may be dropped on a node with id `nodeId`: for an
// administrator of type 1 or one who may edit the view, and, when
// `admCategory` is not empty, only on the ids it lists (comma-separated).
bool CatTreeAcceptsDrop(int nodeId, int adminType, bool canEditUserView, const QString& admCategory);

// "?text_only=yes&action=ab_move_user_in_category&id=<id>&category=<category>".
QString MoveUserRequest(int userId, int categoryId);
// The server confirmed a move.
bool MoveUserConfirmed(const QString& reply);

// Moves an object to a category on the server: asks the user first (Yes and
// No); on Yes sends the request through `send` until the reply holds "Done."
// or the user answers No to the retry question (at most kMaxServerSends
// sends). True only for a confirmed move; nothing is sent for a drop on the
// object's own category.
bool MoveUserToCategory(const TDragUserEvent& object, int categoryId, const QString& categoryTitle,
                        const std::function<QString(const QString& url)>& send);
