#pragma once
// The plain table a grid is read into for saving: a title per visible column
// and the cells row by row, as every file form (platform/widgets/GridExport.h,
// OdsWriter.h) writes it.

#include <QString>
#include <QStringList>
#include <vector>

// One cell as the grid shows it. A number cell also holds the number its text
// shows, so spreadsheets get numbers, not texts that look like them.
struct TGridExportCell {
    QString text;
    bool isNumber = false;
    double number = 0.0;  // only for a number cell
};

// The exported content: a title per column and the cells row by row.
struct TGridExportTable {
    QStringList titles;
    std::vector<TGridExportCell> cells;  // RowCount() × ColumnCount(), row by row

    int ColumnCount() const { return static_cast<int>(titles.size()); }
    int RowCount() const { return titles.isEmpty() ? 0 : static_cast<int>(cells.size()) / ColumnCount(); }
    const TGridExportCell& Cell(int row, int column) const
    {
        return cells[static_cast<size_t>(row) * static_cast<size_t>(ColumnCount()) + static_cast<size_t>(column)];
    }
};
