#pragma once
// The plain table a grid is read into for saving: a title per visible column
// and the cells row by row, as every file form (platform/widgets/GridExport.h,
// OdsWriter.h) writes it.

#include "platform/widgets/ExportBlock.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One cell as the grid shows it. A number cell also holds the number its text
// shows, so spreadsheets get numbers, not texts that look like them.
struct TGridExportCell {
    QString text;
    bool isNumber = false;
    double number = 0.0;  // only for a number cell
};

// The cells of a table read from a grid, packed: every text in one block of
// memory, and where each cell's text ends, whether it is a number and the
// number in another. A grid of tens of thousands of rows then lies in two
// large blocks rather than a small block for each cell, whose fresh pages a
// process would fault in one by one on its first export.
class TPackedGridCells {
public:
    // Room for `cellCount` cells; the blocks grow as more come.
    explicit TPackedGridCells(std::size_t cellCount);
    TPackedGridCells(const TPackedGridCells&) = delete;
    TPackedGridCells& operator=(const TPackedGridCells&) = delete;

    // Adds the next cell.
    void Append(QStringView text, bool isNumber, double number);

    std::size_t Count() const { return count_; }
    QStringView Text(std::size_t cell) const
    {
        const std::size_t start = cell == 0 ? 0 : cells_.Data()[cell - 1].textEnd;
        return QStringView(texts_.Data() + start, static_cast<qsizetype>(cells_.Data()[cell].textEnd - start));
    }
    bool IsNumber(std::size_t cell) const { return cells_.Data()[cell].isNumber != 0; }
    double Number(std::size_t cell) const { return cells_.Data()[cell].number; }

private:
    struct TCell {
        std::uint64_t textEnd : 63;  // in characters: the cell's text starts where the one before ends
        std::uint64_t isNumber : 1;
        double number;  // 0 for a text
    };

    TExportBlock<char16_t> texts_;
    std::size_t textSize_ = 0;
    TExportBlock<TCell> cells_;
    std::size_t count_ = 0;
};

// The exported content: a title per column and the cells row by row.
struct TGridExportTable {
    QStringList titles;
    // The cells of a table made by hand, RowCount() × ColumnCount(), row by
    // row. A table read from a grid holds them in `packed` instead.
    std::vector<TGridExportCell> cells;
    std::shared_ptr<const TPackedGridCells> packed;

    int ColumnCount() const { return static_cast<int>(titles.size()); }
    int RowCount() const
    {
        return titles.isEmpty() ? 0 : static_cast<int>(CellCount() / static_cast<std::size_t>(ColumnCount()));
    }
    // A cell as a value of its own (its text a copy).
    TGridExportCell Cell(int row, int column) const
    {
        return packed ? TGridExportCell{Text(row, column).toString(), IsNumber(row, column), Number(row, column)}
                      : cells[Index(row, column)];
    }
    // A cell's text where the table holds it: valid while the table lives.
    QStringView Text(int row, int column) const
    {
        return packed ? packed->Text(Index(row, column)) : QStringView(cells[Index(row, column)].text);
    }
    bool IsNumber(int row, int column) const
    {
        return packed ? packed->IsNumber(Index(row, column)) : cells[Index(row, column)].isNumber;
    }
    double Number(int row, int column) const
    {
        return packed ? packed->Number(Index(row, column)) : cells[Index(row, column)].number;
    }

private:
    std::size_t CellCount() const { return packed ? packed->Count() : cells.size(); }
    std::size_t Index(int row, int column) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(ColumnCount())
               + static_cast<std::size_t>(column);
    }
};
