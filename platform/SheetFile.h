#pragma once
// The sheets of a workbook file (.xlsx, .ods, .xls) as rows of texts, read
// under bounds so that a hostile or oversized file is refused with a message
// instead of filling memory. Cells hold the value as the file stores it:
// texts as written, numbers in their stored "." form, dates as the format
// keeps them (a day number in .xlsx, "yyyy-mm-dd" in .ods and .xls).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TSheetLimits {
    // Rows of one sheet; a value in a row past this refuses the file.
    qint64 maxRows = 1'000'000;
    // Characters of one cell, the most a spreadsheet cell holds.
    qint64 maxCellChars = 32'767;
    // Cells kept for the whole file, blanks between values included.
    qint64 maxCells = 50'000'000;
    // Unpacked bytes read from one part of a zip container.
    qint64 maxPartBytes = qint64(2) << 30;
};

struct TSheetData {
    QString name;
    // Row by row from the first; a row ends at its last value (shorter rows
    // have blanks after it), and blank rows after the last value are left out.
    QList<QStringList> rows;
    int ColumnCount() const;
};

struct TWorkbookData {
    QList<TSheetData> sheets;
};

enum class TSheetFileKind { Unknown, Zip, Ole };

// What a file's first bytes say it is: a zip container (.xlsx or .ods), an
// OLE compound file (.xls, or an encrypted workbook) or neither.
TSheetFileKind SniffSheetFile(const QByteArray& head);

// Reads every sheet of the workbook at `path`, whatever its name says. False
// with `error` naming the file and what failed; `out` is then left empty.
bool ReadSheetFile(const QString& path, TWorkbookData& out, QString& error,
                   const TSheetLimits& limits = TSheetLimits());

// Puts the cells of one sheet in place under the limits; the readers share it.
class TSheetCollector {
public:
    TSheetCollector(const TSheetLimits& limits, qint64& cellsKept) : limits_(limits), cellsKept_(cellsKept) {}
    // 0-based row and column; an empty value is only a blank. False, with
    // error() saying which limit and where, when a limit is passed.
    bool SetCell(qint64 row, qint64 column, QString value);
    // A row index that is past the row limit (checked before anything is kept).
    bool CheckRow(qint64 row);
    const QString& error() const { return error_; }
    TSheetData Take(const QString& name);

private:
    bool Fail(const QString& message);
    const TSheetLimits& limits_;
    qint64& cellsKept_;
    QList<QStringList> rows_;
    QString error_;
};

// "A1"-style reference to a 0-based row and column; false for anything else.
bool ParseCellReference(QStringView reference, qint64& row, qint64& column);
