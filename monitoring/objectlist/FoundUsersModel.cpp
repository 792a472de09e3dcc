/*
 * A one-column, flat table model of found users that SetRows fills as a whole; each row shows its
 * model and registration number and gives its id under UserRole. A drag carries whatever the
 * dragObject callback builds for the first dragged row. The row delegate paints through a host
 * callback and takes the row's height from its view_tablo_line flag.
 */
#include "monitoring/objectlist/FoundUsersModel.h"

#include <QPainter>

TFoundUsersModel::TFoundUsersModel(QObject* parent) : QAbstractTableModel(parent) {}

// A model reset makes the views drop every index and selection that pointed at the old rows.
void TFoundUsersModel::SetRows(std::vector<TFoundUserRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

TFoundUserRow* TFoundUsersModel::Row(int row)
{
    // Null for any number outside the rows; a pointer stays valid only until the next SetRows.
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(row)] : nullptr;
}

const TFoundUserRow* TFoundUsersModel::Row(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(row)] : nullptr;
}

// A linear search: with duplicate ids the first row wins, and -1 means no row has it.
int TFoundUsersModel::RowOfId(int id) const
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

int TFoundUsersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TFoundUsersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TFoundUsersModel::data(const QModelIndex& index, int role) const
{
    const TFoundUserRow* row = Row(index.row());
    if (row == nullptr || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QStringList{row->model, row->reg_number}.join(u' ').trimmed();
    if (role == Qt::UserRole)
        return row->id;
    return {};
}

Qt::ItemFlags TFoundUsersModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList TFoundUsersModel::mimeTypes() const
{
    return {kDragUserMimeType};
}

QMimeData* TFoundUsersModel::mimeData(const QModelIndexList& indexes) const
{
    // Only the first index's row is dragged; null mime data (no callback or no such row) gives no
    // drag.
    if (indexes.isEmpty() || !dragObject || Row(indexes.first().row()) == nullptr)
        return nullptr;
    return DragUserMimeData(dragObject(indexes.first().row()));
}

Qt::DropActions TFoundUsersModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

TUserRowDelegate::TUserRowDelegate(TDrawRow draw, QObject* parent) : QStyledItemDelegate(parent), draw_(std::move(draw)) {}

void TUserRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row is passed on by number: nothing moves a current row while painting.
    if (draw_)
        draw_(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
}

QSize TUserRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const TFoundUsersModel*>(index.model());
    const TFoundUserRow* row = model ? model->Row(index.row()) : nullptr;
    // A row the model cannot find gets the plain height.
    const int height = row != nullptr && row->view_tablo_line ? kStatusRowHeight : kPlainRowHeight;
    return {option.rect.width(), height};
}
