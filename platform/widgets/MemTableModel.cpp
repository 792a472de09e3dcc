/*
 * Presents a MemTable as a read-only Qt table model: the constructor maps the chosen field names
 * to field indices and remembers the record count, then follows the table's reset, append and
 * change signals so that rows_ stays the count the views were told. data() turns a cell into
 * display text, alignment or a typed sort value, and headerData gives each field's label. When the
 * table is destroyed the model resets to no rows and no columns.
 */
#include "platform/widgets/MemTableModel.h"

namespace {

Qt::Alignment ToQtAlignment(TFieldAlignment alignment)
{
    // Every alignment is vertically centred; any value other than Right or Center aligns left.
    switch (alignment) {
    case TFieldAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TFieldAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant SortValue(const TFieldValue& value)
{
    if (value.IsNull())
        return QVariant();
    switch (value.Type()) {
    case TFieldType::String:
    case TFieldType::Memo:
        return value.AsString();
    case TFieldType::Integer:
    case TFieldType::LargeInt:
        // Both integer types go through AsLargeInt as qint64, so they compare with one another.
        return QVariant::fromValue<qint64>(value.AsLargeInt());
    case TFieldType::Boolean:
        return value.AsBoolean();
    case TFieldType::Float:
    case TFieldType::DateTime:
        return value.AsFloat();
    }
    // Reached only for a type value outside the listed enumerators.
    return QVariant();
}

}  // namespace

MemTableModel::MemTableModel(MemTable* table, const QStringList& fieldNames, QObject* parent)
    : QAbstractTableModel(parent), table_(table), fieldNames_(fieldNames)
{
    // Resolved before the null check, so a model without a table has no columns.
    ResolveColumns();
    if (table_ == nullptr)
        return;
    rows_ = table_->RecordCount();
    connect(table_, &MemTable::recordsReset, this, &MemTableModel::OnReset);
    connect(table_, &MemTable::recordAppended, this, &MemTableModel::OnAppended);
    connect(table_, &MemTable::recordChanged, this, &MemTableModel::OnChanged);
    // Clearing the columns and rows empties every view before the table's fields vanish.
    connect(table_, &QObject::destroyed, this, [this] {
        beginResetModel();
        columns_.clear();
        rows_ = 0;
        endResetModel();
    });
}

void MemTableModel::ResolveColumns()
{
    columns_.clear();
    if (table_ == nullptr)
        return;
    if (fieldNames_.isEmpty()) {
        for (int i = 0; i < table_->FieldCount(); ++i)
            columns_.push_back(i);
        return;
    }
    // Unknown names are skipped, so there can be fewer columns than names; a name given twice
    // shows its field twice.
    for (const QString& name : fieldNames_) {
        if (const TField* field = table_->FindField(name))
            columns_.push_back(field->Index());
    }
}

// Booleans sort as a bool value, not as a number, so they count as false here, matching SortValue.
bool MemTableModel::SortsAsNumber(const TFieldValue& value)
{
    if (value.IsNull())
        return false;
    switch (value.Type()) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Float:
    case TFieldType::DateTime:
        return true;
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Boolean:
        return false;
    }
    return false;
}

TField* MemTableModel::ColumnField(int column) const
{
    if (table_ == nullptr || column < 0 || column >= static_cast<int>(columns_.size()))
        return nullptr;
    return &table_->Fields(columns_[static_cast<size_t>(column)]);
}

int MemTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int MemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const
{
    const TField* field = ColumnField(index.column());
    // Rows are checked against rows_, the count views know, not the table's current record count.
    if (field == nullptr || !index.isValid() || index.row() >= rows_)
        return QVariant();
    const TFieldValue& value = table_->Value(index.row(), field->Index());
    switch (role) {
    case Qt::DisplayRole:
        return field->DisplayText(value);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ToQtAlignment(field->Alignment()));
    case SortRole:
        return SortValue(value);
    default:
        return QVariant();
    }
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const TField* field = ColumnField(section);
    if (field == nullptr || role != Qt::DisplayRole)
        return QVariant();
    return field->DisplayLabel();
}

void MemTableModel::OnReset()
{
    beginResetModel();
    // Columns are resolved again because a reset may change the table's fields.
    ResolveColumns();
    rows_ = table_ != nullptr ? table_->RecordCount() : 0;
    endResetModel();
}

void MemTableModel::OnAppended(int record)
{
    // Only an append of exactly the next record is inserted row by row; record 5 while rows_ is 3
    // forces a full reset.
    if (record != rows_ || table_->RecordCount() != rows_ + 1) {
        OnReset();
        return;
    }
    beginInsertRows(QModelIndex(), rows_, rows_);
    ++rows_;
    endInsertRows();
}

void MemTableModel::OnChanged(int record)
{
    // Out-of-range records are ignored, and with no columns the last column index would be -1.
    if (record < 0 || record >= rows_ || columns_.empty())
        return;
    emit dataChanged(index(record, 0), index(record, static_cast<int>(columns_.size()) - 1));
}
