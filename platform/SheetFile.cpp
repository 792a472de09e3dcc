#include "platform/SheetFile.h"

#include "platform/Numbers.h"
#include "platform/OdsReader.h"
#include "platform/SafeFile.h"
#include "platform/XlsReader.h"
#include "platform/XlsxReader.h"
#include "platform/ZipParts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr char kZipMagic[] = "PK\x03\x04";
constexpr char kEmptyZipMagic[] = "PK\x05\x06";
constexpr unsigned char kOleMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Columns of a sheet, the most any of the three formats allows.
constexpr qint64 kMaxColumns = 16'384;

// Out-of-order cells a row may gather before they are put in place: a few for
// any row, else as many as are in place, so that each settling is paid for
// by as many cells set before it.
constexpr qsizetype kUnsettledCells = 16;

bool ColumnBefore(const TSheetCell& cell, qsizetype column)
{
    return cell.column < column;
}

}  // namespace

QString TSheetRow::value(qsizetype column) const
{
    const auto at = std::lower_bound(cells_.cbegin(), cells_.cend(), column, ColumnBefore);
    return at != cells_.cend() && at->column == column ? at->text : QString();
}

int TSheetData::ColumnCount() const
{
    qsizetype columns = 0;
    for (const TSheetRow& row : rows)
        columns = std::max(columns, row.size());
    return static_cast<int>(columns);
}

TSheetFileKind SniffSheetFile(const QByteArray& head)
{
    if (head.startsWith(kZipMagic) || head.startsWith(kEmptyZipMagic))
        return TSheetFileKind::Zip;
    if (head.startsWith(QByteArray(reinterpret_cast<const char*>(kOleMagic), sizeof kOleMagic)))
        return TSheetFileKind::Ole;
    return TSheetFileKind::Unknown;
}

bool ReadSheetFile(const QString& path, TWorkbookData& out, QString& error, const TSheetLimits& limits)
{
    out = TWorkbookData();
    QString reason;
    bool ok = false;
    const qint64 size = QFileInfo(path).size();
    if (size > limits.maxFileBytes) {
        error = QStringLiteral("Cannot read the sheets of %1: the file is larger than %2 bytes")
                    .arg(path, IntToStr(limits.maxFileBytes));
        return false;
    }
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, &error))
        return false;
    switch (SniffSheetFile(bytes.left(8))) {
    case TSheetFileKind::Zip: {
        TZipParts parts(bytes);
        if (!parts.IsOpen())
            reason = parts.error();
        else if (parts.Contains(QStringLiteral("xl/workbook.xml")))
            ok = ReadXlsx(bytes, out, reason, limits);
        else if (parts.Contains(QStringLiteral("content.xml")))
            ok = ReadOds(bytes, out, reason, limits);
        else
            reason = QStringLiteral("the zip container holds no workbook");
        break;
    }
    case TSheetFileKind::Ole:
        bytes.clear();
        ok = ReadXls(path, out, reason, limits);
        break;
    case TSheetFileKind::Unknown:
        reason = QStringLiteral("not a workbook (.xlsx, .ods or .xls)");
        break;
    }
    if (!ok) {
        out = TWorkbookData();
        error = QStringLiteral("Cannot read the sheets of %1: %2").arg(path, reason);
    }
    return ok;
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
    QList<TSheetCell>& cells = rows_[row].cells_;
    const auto pending = unsettled_.find(row);
    if (pending == unsettled_.end() && (cells.isEmpty() || cells.last().column < column)) {
        cells.append(TSheetCell{int(column), std::move(value)});
        return true;
    }
    const qsizetype settled = pending == unsettled_.end() ? cells.size() : *pending;
    const auto end = cells.begin() + settled;
    const auto at = std::lower_bound(cells.begin(), end, column, ColumnBefore);
    if (at != end && at->column == column) {
        at->text = std::move(value);
        return true;
    }
    cells.append(TSheetCell{int(column), std::move(value)});
    if (pending == unsettled_.end()) {
        unsettled_.insert(row, settled);
    } else if (cells.size() - settled > std::max(settled, kUnsettledCells)) {
        Settle(cells, settled);
        unsettled_.erase(pending);
    }
    return true;
}

void TSheetCollector::Settle(QList<TSheetCell>& cells, qsizetype settled)
{
    const auto byColumn = [](const TSheetCell& a, const TSheetCell& b) { return a.column < b.column; };
    const auto first = cells.begin() + settled;
    std::stable_sort(first, cells.end(), byColumn);
    // Of the values set in one column, the last set is kept.
    auto kept = first;
    for (auto it = first; it != cells.end(); ++it) {
        if (it + 1 != cells.end() && (it + 1)->column == it->column)
            continue;
        if (kept != it)
            *kept = std::move(*it);
        ++kept;
    }
    cells.erase(kept, cells.end());
    // No column is both in place and out of it: a value for a column in place
    // replaces it there.
    std::inplace_merge(cells.begin(), cells.begin() + settled, cells.end(), byColumn);
}

TSheetData TSheetCollector::Take(const QString& name)
{
    usage_.cells += rows_.size() * columns_;
    for (auto it = unsettled_.cbegin(); it != unsettled_.cend(); ++it)
        Settle(rows_[it.key()].cells_, it.value());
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
