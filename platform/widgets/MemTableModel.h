#pragma once
// A grid's view of a MemTable: one row per record, one column per chosen
// field, titled with the field's display label. Read-only; it follows the
// table's notifications, so a batch of changes resets it once.

#include "platform/MemTable.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <vector>

class MemTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The typed value of a cell for sorting (numbers as numbers, date-times as
    // days, null as an invalid value): give it to QSortFilterProxyModel::setSortRole.
    static constexpr int SortRole = Qt::UserRole;

    // Shows the named fields in that order, or every field when the list is
    // empty. Names the table lacks are left out.
    explicit MemTableModel(MemTable* table, const QStringList& fieldNames = QStringList(),
                           QObject* parent = nullptr);

    MemTable* Table() const { return table_; }
    // Whether a value's SortRole is a number: a non-null integer, float or
    // date-time.
    static bool SortsAsNumber(const TFieldValue& value);
    // The table field shown in a column, or nullptr.
    TField* ColumnField(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void ResolveColumns();
    void OnReset();
    void OnAppended(int record);
    void OnChanged(int record);

    QPointer<MemTable> table_;
    QStringList fieldNames_;
    std::vector<int> columns_;  // field index per column
    int rows_ = 0;              // the record count the views know of
};
