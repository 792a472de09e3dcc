#include "platform/SheetData.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <vector>

namespace {

// Columns of a sheet, the most any of the three formats allows.
constexpr qint64 kMaxColumns = 16'384;

// Out-of-order cells a row may gather before they are put in place: a few for
// any row, else as many as are in place, so that each settling is paid for
// by as many cells set before it.
constexpr qsizetype kUnsettledCells = 16;

// A value taken out of its row while the row's cells are put in place.
struct TPlacedText {
    int column = 0;
    QString text;
};

// A row that keeps its texts alone (the columns from the first) takes their
// columns, to take a value that leaves a gap or comes out of order.
void KeepColumns(QList<int>& columns, qsizetype texts)
{
    if (!columns.isEmpty())
        return;
    columns.reserve(texts + 1);
    for (qsizetype c = 0; c < texts; ++c)
        columns.append(int(c));
}

}  // namespace

const QList<int>& TSheetRow::TColumns::None()
{
    static const QList<int> none;
    return none;
}

QString TSheetRow::value(qsizetype column) const
{
    if (columns_.isEmpty())
        return texts_.value(column);
    const QList<int>& columns = columns_.list();
    const auto at = std::lower_bound(columns.cbegin(), columns.cend(), column);
    return at != columns.cend() && *at == column ? texts_[at - columns.cbegin()] : QString();
}

int TSheetData::ColumnCount() const
{
    qsizetype columns = 0;
    for (const TSheetRow& row : rows)
        columns = std::max(columns, row.size());
    return static_cast<int>(columns);
}

bool TSheetCollector::Fail(const QString& message)
{
    if (error_.isEmpty())
        error_ = message;
    return false;
}

bool TSheetCollector::CheckRow(qint64 row)
{
    if (row >= limits_.maxRows)
        return Fail(QStringLiteral("the sheet has more than %1 rows").arg(limits_.maxRows));
    return true;
}

bool TSheetCollector::CheckColumns(qint64 columns)
{
    if (columns > limits_.maxColumns)
        return Fail(QStringLiteral("the sheet has more than %1 columns").arg(limits_.maxColumns));
    return true;
}

bool TSheetCollector::SetCell(qint64 row, qint64 column, QString value)
{
    if (row < 0 || column < 0)
        return Fail(QStringLiteral("a cell lies before the first row or column"));
    if (value.size() > limits_.maxCellChars)
        return Fail(QStringLiteral("the cell in row %1, column %2 holds more than %3 characters")
                        .arg(row + 1).arg(column + 1).arg(limits_.maxCellChars));
    if (value.isEmpty())
        return true;
    if (!CheckRow(row))
        return false;
    if (column >= limits_.maxColumns)
        return Fail(QStringLiteral("row %1 has more than %2 columns").arg(row + 1).arg(limits_.maxColumns));
    const qint64 rows = std::max<qint64>(rows_.size(), row + 1);
    const qint64 columns = std::max(columns_, column + 1);
    if (usage_.cells + rows * columns > limits_.maxCells)
        return Fail(QStringLiteral("the workbook has more than %1 cells").arg(limits_.maxCells));
    if (usage_.textChars + value.size() > limits_.maxTextChars)
        return Fail(QStringLiteral("the workbook holds more than %1 characters of text").arg(limits_.maxTextChars));
    usage_.textChars += value.size();
    columns_ = columns;
    if (rows > rows_.size())
        rows_.resize(rows);
    TSheetRow& target = rows_[row];
    const auto pending = unsettled_.find(row);
    if (pending == unsettled_.end() && column >= target.size()) {
        if (target.columns_.isEmpty() && column == target.texts_.size()) {
            target.texts_.append(std::move(value));
            return true;
        }
        KeepColumns(target.columns_.edit(), target.texts_.size());
        target.columns_.edit().append(int(column));
        target.texts_.append(std::move(value));
        return true;
    }
    // A column named before: the value replaces the one in place, or waits
    // with the row's other cells out of order.
    const qsizetype settled = pending == unsettled_.end() ? target.texts_.size() : *pending;
    qsizetype at = -1;
    if (target.columns_.isEmpty()) {
        at = column < settled ? column : -1;
    } else {
        const QList<int>& columns = target.columns_.list();
        const auto end = columns.cbegin() + settled;
        const auto found = std::lower_bound(columns.cbegin(), end, column);
        at = found != end && *found == column ? found - columns.cbegin() : -1;
    }
    if (at >= 0) {
        target.texts_[at] = std::move(value);
        return true;
    }
    KeepColumns(target.columns_.edit(), target.texts_.size());
    target.columns_.edit().append(int(column));
    target.texts_.append(std::move(value));
    if (pending == unsettled_.end()) {
        unsettled_.insert(row, settled);
    } else if (target.texts_.size() - settled > std::max(settled, kUnsettledCells)) {
        Settle(target, settled);
        unsettled_.erase(pending);
    }
    return true;
}

void TSheetCollector::Settle(TSheetRow& row, qsizetype settled)
{
    QList<int>& kept = row.columns_.edit();
    std::vector<TPlacedText> moved;
    moved.reserve(static_cast<size_t>(row.texts_.size() - settled));
    for (qsizetype i = settled; i < row.texts_.size(); ++i)
        moved.push_back({kept[i], std::move(row.texts_[i])});
    std::stable_sort(moved.begin(), moved.end(),
                     [](const TPlacedText& a, const TPlacedText& b) { return a.column < b.column; });
    QStringList texts;
    QList<int> columns;
    texts.reserve(settled + qsizetype(moved.size()));
    columns.reserve(settled + qsizetype(moved.size()));
    // No column is both in place and out of it: a value for a column in
    // place replaced it there. Of the values set in one column out of
    // order, the last set is kept.
    qsizetype i = 0;
    for (size_t m = 0; m < moved.size(); ++m) {
        if (m + 1 < moved.size() && moved[m + 1].column == moved[m].column)
            continue;
        for (; i < settled && kept[i] < moved[m].column; ++i) {
            columns.append(kept[i]);
            texts.append(std::move(row.texts_[i]));
        }
        columns.append(moved[m].column);
        texts.append(std::move(moved[m].text));
    }
    for (; i < settled; ++i) {
        columns.append(kept[i]);
        texts.append(std::move(row.texts_[i]));
    }
    row.texts_ = std::move(texts);
    kept = std::move(columns);
}

TSheetData TSheetCollector::Take(const QString& name)
{
    usage_.cells += rows_.size() * columns_;
    for (auto it = unsettled_.cbegin(); it != unsettled_.cend(); ++it)
        Settle(rows_[it.key()], it.value());
    unsettled_.clear();
    TSheetData sheet;
    sheet.name = name;
    sheet.rows = std::move(rows_);
    rows_.clear();
    columns_ = 0;
    return sheet;
}

bool KeepSheetText(const TSheetLimits& limits, TSheetUsage& usage, qint64 chars, QString& error)
{
    if (chars > limits.maxCellChars) {
        error = QStringLiteral("a text of the workbook holds more than %1 characters").arg(limits.maxCellChars);
        return false;
    }
    if (usage.textChars + chars > limits.maxTextChars) {
        error = QStringLiteral("the workbook holds more than %1 characters of text").arg(limits.maxTextChars);
        return false;
    }
    usage.textChars += chars;
    return true;
}

bool ParseCellReference(QStringView reference, qint64& row, qint64& column)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < reference.size() && reference[i].isLetter() && reference[i].unicode() < 128) {
        col = col * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == reference.size())
        return false;
    qint64 r = 0;
    for (; i < reference.size(); ++i) {
        const char16_t c = reference[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        r = r * 10 + (c - u'0');
        if (r > (qint64(1) << 40))
            return false;
    }
    if (r == 0)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}
