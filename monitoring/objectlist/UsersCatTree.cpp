/*
 * Builds the category tree of the object list. TCatTreeModel copies a TCategoryTree into a vector
 * of nodes that keep their parent and children as indices. Each model index carries its node's
 * index as its internal id. Top-level row 0 is node 0; favourites groups are appended both as
 * later top-level rows and as the last nodes. TCatTreeDelegate draws each row with a generated
 * picture chosen by CatTreeStateImage, the title and an optional grey text. TTreeSearch keeps
 * typed text and cycles through the nodes a find callback returns. TCatTreeView takes only drops
 * of users in the drag mime format and hands them to onDrop. MoveUserToCategory asks for
 * confirmation and sends the move request until a reply contains kMoveDone.
 */
#include "monitoring/objectlist/UsersCatTree.h"

#include "core/texts/uLabels.h"
#include "core/ui/Dialogs.h"
#include "monitoring/host/ServerRetry.h"
#include "platform/Numbers.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// A reply counts as accepted when it contains this text anywhere.
const QString kMoveDone = QStringLiteral("Done.");
// Between the image, the title and the static text.
constexpr int kNodeGap = 4;

// The transparent start means only the drawn shapes cover the row's background.
QImage NewImage()
{
    QImage image(kCatTreeImageSide, kCatTreeImageSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The tab is drawn first and the body over it. An open folder gets a rectangular body plus a
// lighter slanted flap in front; the outline pen is a darker shade of the fill.
void DrawFolder(QPainter& p, const QColor& color, bool open)
{
    p.setPen(color.darker(160));
    p.setBrush(color);
    p.drawRect(1, 3, 6, 2);
    if (open) {
        QPainterPath body;
        body.moveTo(1, 5);
        body.lineTo(12, 5);
        body.lineTo(12, 13);
        body.lineTo(1, 13);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(color.lighter(130));
        QPainterPath flap;
        flap.moveTo(3, 8);
        flap.lineTo(15, 8);
        flap.lineTo(12, 13);
        flap.lineTo(1, 13);
        flap.closeSubpath();
        p.drawPath(flap);
    } else {
        p.drawRect(1, 5, 13, 8);
    }
}

QImage FolderImage(const QColor& color, bool open)
{
    QImage image = NewImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawFolder(p, color, open);
    return image;
}

QImage StarImage()
{
    QImage image = NewImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath star;
    const double cx = 8, cy = 8.5;
    // Ten vertices alternate between radius 7 and radius 3, 36 degrees apart, starting straight
    // up. Vertex 0 is at (8, 1.5) and vertex 1 at angle -54 degrees on the inner radius.
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? 7.0 : 3.0;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(cx + r * std::cos(a), cy + r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QColor(0xB0, 0x80, 0x00));
    p.setBrush(QColor(0xFF, 0xD0, 0x20));
    p.drawPath(star);
    return image;
}

QImage EnvelopeImage()
{
    QImage image = NewImage();
    QPainter p(&image);
    p.setPen(QColor(0x30, 0x50, 0x90));
    p.setBrush(QColor(0xF0, 0xF4, 0xFF));
    p.drawRect(1, 4, 13, 9);
    // The two lines meet at (8, 9) and draw the envelope's flap.
    p.drawLine(1, 4, 8, 9);
    p.drawLine(14, 4, 8, 9);
    return image;
}

}  // namespace

// The tests run in order of precedence: a negative id, the pinned category, the searchable tip, a
// send_to address, and only then the expanded state. The delegate indexes CatTreeImages with the
// result, so each constant returned must be a position in that vector.
int CatTreeStateImage(const CategoryNodeData& node, bool expanded)
{
    if (node.id < 0)
        return kImageFavorites;
    if (node.id == kPinnedImageCategory)
        return kImagePinned;
    if (node.tip == kSearchableCategoryTip)
        return kImageSearchable;
    if (!node.send_to.isEmpty())
        return kImageSendTo;
    return expanded ? kImageExpanded : kImageCollapsed;
}

const std::vector<QImage>& CatTreeImages()
{
    // The pictures are drawn once, on the first call, and shared by every later paint.
    static const std::vector<QImage> images = {
        FolderImage(QColor(0xF0, 0xC0, 0x40), true),   // expanded
        FolderImage(QColor(0xF0, 0xC0, 0x40), false),  // collapsed
        FolderImage(QColor(0xD0, 0x40, 0x30), false),  // category 658
        StarImage(),                                   // favourites
        EnvelopeImage(),                               // send_to
        FolderImage(QColor(0x50, 0x90, 0xE0), false),  // type 100
    };
    return images;
}

QString CatTreeStaticText(const CategoryNodeData& node, int adminType)
{
    // Only admin type 1 sees the text, and only for a node with a send_to address; the text is
    // that address in parentheses.
    if (adminType != 1 || node.send_to.isEmpty())
        return QString();
    return u'(' + node.send_to + u')';
}

// --- the model ---

TCatTreeModel::TCatTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Nodes are copied in their source order, so the parent and child indices of the source stay
// valid. Node 0 becomes the only top-level row, and any favourites go too.
void TCatTreeModel::SetTree(const TCategoryTree& tree)
{
    beginResetModel();
    nodes_.clear();
    topLevel_.clear();
    for (const TCategoryTreeNode& source : tree.nodes)
        nodes_.push_back({source.data, source.parent, source.children});
    if (!nodes_.empty())
        topLevel_.push_back(0);
    endResetModel();
}

void TCatTreeModel::SetFavorites(const std::vector<TFavoritesRec>& groups)
{
    // Favourites nodes are the last nodes and the top-level rows after the first.
    if (topLevel_.size() > 1) {
        // The favourites start at topLevel_[1], so truncating nodes_ there drops exactly the nodes
        // appended by the last call.
        beginRemoveRows(QModelIndex(), 1, static_cast<int>(topLevel_.size()) - 1);
        nodes_.resize(static_cast<size_t>(topLevel_[1]));
        topLevel_.resize(1);
        endRemoveRows();
    }
    // An empty list leaves just the tree.
    if (groups.empty())
        return;
    const int first = static_cast<int>(topLevel_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(groups.size()) - 1);
    for (size_t i = 0; i < groups.size(); ++i) {
        TCatNode node;
        node.data.id = FavoritesNodeId(static_cast<int>(i));
        node.data.title = groups[i].Title;
        topLevel_.push_back(static_cast<int>(nodes_.size()));
        nodes_.push_back(std::move(node));
    }
    endInsertRows();
}

void TCatTreeModel::SetTitle(int node, const QString& title)
{
    // An out-of-range node is ignored; otherwise only that one row is announced as changed.
    if (node < 0 || node >= NodeCount())
        return;
    nodes_[static_cast<size_t>(node)].data.title = title;
    const QModelIndex at = IndexOfNode(node);
    emit dataChanged(at, at);
}

const std::vector<int>& TCatTreeModel::ChildrenOf(int node) const
{
    // Parent -1 stands for the invisible root, whose children are the top-level rows.
    return node < 0 ? topLevel_ : nodes_[static_cast<size_t>(node)].children;
}

// This is a linear search among the siblings; -1 means the node is not listed under its parent.
int TCatTreeModel::RowOf(int node) const
{
    const std::vector<int>& siblings = ChildrenOf(Node(node).parent);
    const auto it = std::find(siblings.begin(), siblings.end(), node);
    return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

QModelIndex TCatTreeModel::IndexOfNode(int node) const
{
    if (node < 0 || node >= NodeCount())
        return {};
    const int row = RowOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(node));
}

int TCatTreeModel::NodeOf(const QModelIndex& index) const
{
    // An index from another model, or one whose node is beyond the current count after a reset,
    // maps to -1.
    if (!index.isValid() || index.model() != this)
        return -1;
    const int node = static_cast<int>(index.internalId());
    return node < NodeCount() ? node : -1;
}

void TCatTreeModel::PreOrder(int node, std::vector<int>& out) const
{
    // Our own stack: a deep chain of categories cannot exhaust the call stack.
    std::vector<int> pending{node};
    while (!pending.empty()) {
        const int n = pending.back();
        pending.pop_back();
        out.push_back(n);
        const std::vector<int>& children = Node(n).children;
        // Children are pushed in reverse so that the first child is popped first. With node 0
        // having children [1, 2] and node 1 having [3], the output is 0, 1, 3, 2.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

std::vector<int> TCatTreeModel::TreeOrder() const
{
    std::vector<int> order;
    order.reserve(nodes_.size());
    // The main tree comes first, then each favourites group in row order.
    for (int top : topLevel_)
        PreOrder(top, order);
    return order;
}

int TCatTreeModel::FindNodeById(int id) const
{
    // The first match in tree order is returned, so node 0 itself can match. FindCategoryNode
    // below skips the node MainNode returns.
    for (int node : TreeOrder()) {
        if (Node(node).data.id == id)
            return node;
    }
    return -1;
}

int TCatTreeModel::FindCategoryNode(int id) const
{
    for (int node : TreeOrder()) {
        if (node != MainNode() && Node(node).data.id == id)
            return node;
    }
    return -1;
}

// Gives the ids of the node and its whole subtree in pre-order, joined by commas, for example
// "5,7,9". An out-of-range node gives an empty text.
QString TCatTreeModel::SelectedCats(int node) const
{
    if (node < 0 || node >= NodeCount())
        return QString();
    std::vector<int> subtree;
    PreOrder(node, subtree);
    QString text;
    for (int n : subtree) {
        if (!text.isEmpty())
            text += u',';
        text += QString::number(Node(n).data.id);
    }
    return text;
}

std::vector<int> TCatTreeModel::FindNodesByText(const QString& text) const
{
    std::vector<int> found;
    // Both sides are upper-cased, so the match ignores case. An empty text matches every node,
    // since every title contains it.
    const QString wanted = text.toUpper();
    for (int node : TreeOrder()) {
        if (Node(node).data.title.toUpper().contains(wanted))
            found.push_back(node);
    }
    return found;
}

QModelIndex TCatTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // A parent index from another model has no children here.
    const int parentNode = parent.isValid() ? NodeOf(parent) : -1;
    if (parent.isValid() && parentNode < 0)
        return {};
    const std::vector<int>& children = ChildrenOf(parentNode);
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, 0, quintptr(children[static_cast<size_t>(row)]));
}

QModelIndex TCatTreeModel::parent(const QModelIndex& child) const
{
    const int node = NodeOf(child);
    if (node < 0)
        return {};
    // A top-level node has parent -1, so the result is the invalid index that stands for the root.
    return IndexOfNode(Node(node).parent);
}

int TCatTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return static_cast<int>(topLevel_.size());
    const int node = NodeOf(parent);
    return node < 0 ? 0 : static_cast<int>(Node(node).children.size());
}

int TCatTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TCatTreeModel::data(const QModelIndex& index, int role) const
{
    const int node = NodeOf(index);
    if (node < 0)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Node(node).data.title;
    // UserRole gives the category id rather than the node index.
    if (role == Qt::UserRole)
        return Node(node).data.id;
    return {};
}

Qt::ItemFlags TCatTreeModel::flags(const QModelIndex& index) const
{
    // The empty area of the view stays a drop target but cannot be selected.
    if (NodeOf(index) < 0)
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

// --- the delegate ---

TCatTreeDelegate::TCatTreeDelegate(QTreeView* view, std::function<int()> adminType)
    : QStyledItemDelegate(view), view_(view), adminType_(std::move(adminType))
{
}

void TCatTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const TCatTreeModel*>(index.model());
    const int node = model ? model->NodeOf(index) : -1;
    // An index that is not from this model is drawn in the default way.
    if (node < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const CategoryNodeData& data = model->Node(node).data;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The style paints only the background and selection; clearing the text keeps it from drawing
    // the title a second time.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);

    painter->save();
    const QRect r = option.rect;
    const QImage& image = CatTreeImages()[static_cast<size_t>(CatTreeStateImage(data, view_->isExpanded(index)))];
    // The picture is centred vertically with a 2 px left margin; the title follows after kNodeGap.
    const int imageTop = r.top() + (r.height() - kCatTreeImageSide) / 2;
    painter->drawImage(QPoint(r.left() + 2, imageTop), image);
    int x = r.left() + 2 + kCatTreeImageSide + kNodeGap;
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect titleRect(x, r.top(), r.right() - x, r.height());
    painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, data.title);
    // Without an admin-type callable the admin type is 0, which hides the text.
    const QString extra = CatTreeStaticText(data, adminType_ ? adminType_() : 0);
    if (!extra.isEmpty()) {
        // The extra text starts after the title's advance in the option's font, so it assumes the
        // painter draws in that same font.
        x += option.fontMetrics.horizontalAdvance(data.title) + kNodeGap;
        painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, extra);
    }
    painter->restore();
}

QSize TCatTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const auto* model = qobject_cast<const TCatTreeModel*>(index.model());
    const int node = model ? model->NodeOf(index) : -1;
    if (node >= 0) {
        const CategoryNodeData& data = model->Node(node).data;
        // The width mirrors paint's layout: the 2 px margin, the picture, a gap, the title, then a
        // gap and the extra text, plus one trailing gap. The height is never less than the picture
        // plus 2.
        int width = 2 + kCatTreeImageSide + kNodeGap + option.fontMetrics.horizontalAdvance(data.title);
        const QString extra = CatTreeStaticText(data, adminType_ ? adminType_() : 0);
        if (!extra.isEmpty())
            width += kNodeGap + option.fontMetrics.horizontalAdvance(extra);
        size.setWidth(width + kNodeGap);
    }
    size.setHeight(std::max(size.height(), kCatTreeImageSide + 2));
    return size;
}

// --- the tree search ---

void TTreeSearch::Press(TKey key, QChar c, const TFind& find)
{
    // Enter moves to the next result and wraps around, keeping the text; with no results it does
    // nothing. Any other key restarts the results.
    if (key == TKey::Enter) {
        if (!results_.empty()) {
            active_ = true;
            Step(true);
        }
        return;
    }
    active_ = true;
    results_.clear();
    index_ = -1;
    if (key == TKey::Escape) {
        End();
        return;
    }
    if (key == TKey::Backspace)
        text_.chop(1);
    else
        text_ += c;
    // Backspace on a one-character text empties it and ends the search.
    if (text_.isEmpty()) {
        End();
        return;
    }
    results_ = find ? find(text_) : std::vector<int>();
    // From index -1, a forward step selects the first result.
    Step(true);
}

void TTreeSearch::Step(bool forward)
{
    if (results_.empty()) {
        index_ = -1;
        return;
    }
    const int count = Count();
    // Stepping wraps in both directions: with 3 results, forward from 2 gives 0 and backward from
    // 0 gives 2.
    if (forward)
        index_ = (index_ + 1 >= count) ? 0 : index_ + 1;
    else
        index_ = (index_ - 1 < 0) ? count - 1 : index_ - 1;
}

void TTreeSearch::End()
{
    active_ = false;
    text_.clear();
    results_.clear();
    index_ = -1;
}

int TTreeSearch::CurrentNode() const
{
    return index_ >= 0 && index_ < Count() ? results_[static_cast<size_t>(index_)] : -1;
}

QString TTreeSearch::Caption() const
{
    if (results_.empty() || index_ < 0)
        return QStringLiteral("0 of 0");
    // The position is 1-based, for example "2 of 5".
    return QString::number(index_ + 1) + QStringLiteral(" of ") + QString::number(Count());
}

// --- the view ---

TCatTreeView::TCatTreeView(QWidget* parent) : QTreeView(parent)
{
    setAcceptDrops(true);
    // Drop events reach the viewport, so it must accept drops as well as the view.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

QModelIndex TCatTreeView::DropTarget(const QMimeData* data, QPoint at) const
{
    const std::optional<TDragUserEvent> object = DragUserFromMime(data);
    const QModelIndex node = indexAt(at);
    // A target needs a decodable drag, an item under the point, and a canDrop callable that
    // agrees.
    if (!object || !node.isValid() || !canDrop || !canDrop(node, *object))
        return {};
    return node;
}

void TCatTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering checks only the mime format; the item under the cursor is checked on each move, so
    // the cursor shows refusal between items.
    if (DragUserFromMime(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCatTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (DropTarget(event->mimeData(), event->position().toPoint()).isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCatTreeView::dropEvent(QDropEvent* event)
{
    const QModelIndex node = DropTarget(event->mimeData(), event->position().toPoint());
    if (!node.isValid()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // DropTarget has already decoded the same mime data, so the dereference below has a value.
    if (onDrop)
        onDrop(node, *DragUserFromMime(event->mimeData()));
}

// --- dragging and moving ---

QMimeData* DragUserMimeData(const TDragUserEvent& event)
{
    auto* data = new QMimeData;
    // The format is "id\ncategory\ncaption". The caller takes ownership of the returned object.
    const QString text = QString::number(event.id) + u'\n' + QString::number(event.category) + u'\n' + event.caption;
    data->setData(kDragUserMimeType, text.toUtf8());
    return data;
}

std::optional<TDragUserEvent> DragUserFromMime(const QMimeData* data)
{
    if (data == nullptr || !data->hasFormat(kDragUserMimeType))
        return std::nullopt;
    const QString text = QString::fromUtf8(data->data(kDragUserMimeType));
    const qsizetype first = text.indexOf(u'\n');
    // Two newlines are needed. The caption is everything after the second one, so it may contain
    // newlines itself. For example, "12\n3\nTruck A" gives id 12, category 3 and caption "Truck
    // A".
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'\n', first + 1);
    if (second < 0)
        return std::nullopt;
    TDragUserEvent event;
    if (!TryStrToInt(text.left(first), event.id) || !TryStrToInt(text.mid(first + 1, second - first - 1), event.category))
        return std::nullopt;
    event.caption = text.mid(second + 1);
    return event;
}

bool CatTreeAcceptsDrop(int nodeId, int adminType, bool canEditUserView, const QString& admCategory)
{
    // Admin type 1, or the right to edit the user view, is required. An empty category list then
    // allows every node.
    if (adminType != 1 && !canEditUserView)
        return false;
    if (admCategory.isEmpty())
        return true;
    // Commas are added around both sides so that only whole ids match. With the list "12,30" and
    // id 3, ",12,30," does not contain ",3,".
    return (u',' + admCategory + u',').contains(u',' + QString::number(nodeId) + u',');
}

QString MoveUserRequest(int userId, int categoryId)
{
    return QStringLiteral("?text_only=yes&action=ab_move_user_in_category&id=") + QString::number(userId) +
           QStringLiteral("&category=") + QString::number(categoryId);
}

bool MoveUserConfirmed(const QString& reply)
{
    return reply.contains(kMoveDone);
}

bool MoveUserToCategory(const TDragUserEvent& object, int categoryId, const QString& categoryTitle,
                        const std::function<QString(const QString& url)>& send)
{
    // Moving to the current category does nothing and asks nothing; declining the confirmation
    // also returns false.
    if (object.category == categoryId)
        return false;
    const TApplicationTexts& texts = ApplicationTexts();
    if (GuardedMessageDlg(Format(texts.label_uUserForm_MoveUserToCategory(), {object.caption, categoryTitle}),
                          mtConfirmation, {mbYes, mbNo}) != mrYes)
        return false;
    const QString url = MoveUserRequest(object.id, categoryId);
    const QString question = texts.label_CannotCompleteTheOperation();
    TServerRetry retry;
    // These lambdas capture url, question and send by reference, so they are valid only until
    // SendUntilAccepted returns, while the locals live.
    retry.send = [&] { return send(url); };
    retry.accepted = MoveUserConfirmed;
    // The closing message after the last send: the question's first line.
    retry.failureText = question.section(QStringLiteral("\r\n"), 0, 0);
    retry.buttons = TRetryButtons::YesNo;
    // The reply's text is put into the question that offers another try.
    retry.questionFor = [&](const QString& reply) { return Format(question, {reply}); };
    return SendUntilAccepted(retry).accepted;
}
