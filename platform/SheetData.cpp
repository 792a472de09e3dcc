#include "platform/SheetData.h"

#include "platform/Numbers.h"

#include <algorithm>

namespace {

// Columns of a sheet, the most any of the three formats allows.
constexpr qint64 kMaxColumns = 16'384;

}  // namespace

int TSheetData::ColumnCount() const
{
    qsizetype columns = 0;
    for (const QStringList& row : rows)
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
    QStringList& cells = rows_[row];
    if (column >= cells.size())
        cells.resize(column + 1);
    cells[column] = std::move(value);
    return true;
}

TSheetData TSheetCollector::Take(const QString& name)
{
    usage_.cells += rows_.size() * columns_;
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
