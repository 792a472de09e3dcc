#pragma once
// The object list's rows as a one-column model of plain row records, and
// the delegate that draws each row as an object card. A dragged row carries
// the object as the category tree's drag type.

#include "monitoring/objectlist/UsersCatTree.h"
#include "monitoring/objectlist/UsersListRows.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

// The rows of the list.
class TFoundUsersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFoundUsersModel(QObject* parent = nullptr);

    const std::vector<TFoundUserRow>& Rows() const { return rows_; }
    void SetRows(std::vector<TFoundUserRow> rows);
    TFoundUserRow* Row(int row);
    const TFoundUserRow* Row(int row) const;
    // The row of an object id; -1 when it is not listed.
    int RowOfId(int id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // Makes the drag object of a row; set by the window.
    std::function<TDragUserEvent(int row)> dragObject;

private:
    std::vector<TFoundUserRow> rows_;
};

// Draws each row as an object card through `draw`, handing it the row's
// number: nothing moves a current row while painting.
class TUserRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using TDrawRow = std::function<void(QPainter& canvas, const QRect& cell, int row, bool selected)>;
    TUserRowDelegate(TDrawRow draw, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TDrawRow draw_;
};
