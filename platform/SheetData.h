#pragma once
// The sheets a workbook reader gives, the bounds it reads under and the
// collector that puts each sheet's cells in place against them; the readers
// of .xlsx, .ods and .xls files (XlsxReader, OdsReader, XlsReader) share them.

#include <QHash>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QStringView>

// The bounds of what one file may bring, sized to the lists a client imports
// (objects, places: some 100,000 rows of 20 columns at the most). Each is
// refused with a message naming the limit before it is passed, so a hostile
// or oversized file never fills memory: at the limits an import keeps a few
// hundred megabytes.
struct TSheetLimits {
    // Rows of one sheet; a value in a row past this refuses the file.
    qint64 maxRows = 1'000'000;
    // Columns of one sheet, the most any of the three formats allows.
    qint64 maxColumns = 16'384;
    // Characters of one cell, the most a spreadsheet cell holds.
    qint64 maxCellChars = 32'767;
    // Cells of the tables the sheets become: each sheet's rows times its
    // columns, blanks included, summed over the sheets (a workbook's shared
    // texts are counted on their own against the same number): 100,000 rows
    // of 20 columns.
    qint64 maxCells = 2'000'000;
    // Characters of every value kept, and of a workbook's shared texts: 16 a
    // cell on average at the most cells.
    qint64 maxTextChars = 32'000'000;
    // Unpacked bytes read from one part of a zip container: a sheet of the
    // most cells at some 40 bytes of markup each, with the most characters.
    qint64 maxPartBytes = qint64(256) * 1024 * 1024;
    // Unpacked bytes of a part without a "<": a text or an attribute value is
    // never longer than a cell's most characters at four bytes each, escapes
    // and all, so a longer run is no sheet (and would be held whole).
    qint64 maxBytesWithoutMarkup = qint64(1) * 1024 * 1024;
    // Bytes of the file itself, read whole: a workbook of the most cells takes
    // some 20 MB, a text file of them some 40 MB.
    qint64 maxFileBytes = qint64(64) * 1024 * 1024;
};

// What the readers of one file have kept so far, held against the limits.
struct TSheetUsage {
    qint64 cells = 0;      // of the sheets already read: rows times columns
    qint64 textChars = 0;  // of every value and shared text kept
};

// One row of a sheet. A row whose values lie side by side from the first
// column keeps just its texts, as a list of texts would; any other keeps
// only the cells that hold a value, each with its column, so a row whose
// one value lies in the last column keeps one text, not 16,384 blank ones.
// A column the row holds nothing in reads as an empty text.
class TSheetRow {
    // The columns of a row that keeps them, apart from the row so that a row
    // without them (most rows) takes one pointer beside its texts.
    class TColumns {
    public:
        bool isEmpty() const { return !d_ || d_->list.isEmpty(); }
        const QList<int>& list() const { return d_ ? d_->list : None(); }
        QList<int>& edit()
        {
            if (!d_)
                d_ = new TData;
            return d_->list;
        }

    private:
        struct TData : QSharedData {
            QList<int> list;
        };
        static const QList<int>& None();
        QExplicitlySharedDataPointer<TData> d_;
    };

public:
    // The text in `column`, empty where the row holds none.
    QString value(qsizetype column) const;
    // The columns up to the row's last value; 0 for a blank row.
    qsizetype size() const { return columns_.isEmpty() ? texts_.size() : columns_.list().last() + 1; }

private:
    friend class TSheetCollector;
    QStringList texts_;  // the values, in column order, none empty
    TColumns columns_;  // each text's column; empty while they are the columns from the first
};

struct TSheetData {
    QString name;
    // Row by row from the first; a row ends at its last value (the columns
    // before it that hold nothing are blanks), and blank rows after the last
    // value are left out.
    QList<TSheetRow> rows;
    int ColumnCount() const;
};

struct TWorkbookData {
    QList<TSheetData> sheets;
};

// Puts the cells of one sheet in place under the limits; the readers share it.
class TSheetCollector {
public:
    TSheetCollector(const TSheetLimits& limits, TSheetUsage& usage) : limits_(limits), usage_(usage) {}
    // 0-based row and column; an empty value is only a blank, and a value set
    // again in the same place replaces the one before. False, with error()
    // saying which limit and where, when a limit is passed.
    bool SetCell(qint64 row, qint64 column, QString value);
    // A row index that is past the row limit (checked before anything is kept).
    bool CheckRow(qint64 row);
    // A column count past the column limit (checked before anything is kept).
    bool CheckColumns(qint64 columns);
    const QString& error() const { return error_; }
    // The sheet read; its table's cells count from now on in the usage.
    TSheetData Take(const QString& name);

private:
    bool Fail(const QString& message);
    // Puts the cells of a row after the first `settled` (which are in place)
    // into their places, the last value set in a column kept.
    static void Settle(TSheetRow& row, qsizetype settled);
    const TSheetLimits& limits_;
    TSheetUsage& usage_;
    QList<TSheetRow> rows_;
    // The rows that took cells out of column order (a file may name its cells
    // in any order, and name one more than once), each with how many of its
    // cells from the first are in place; every other row is in place.
    QHash<qint64, qsizetype> unsettled_;
    qint64 columns_ = 0;  // the widest row's
    QString error_;
};

// Counts a text a reader keeps apart from the cells (a shared text) against
// the limits; false with `error` when it passes one.
bool KeepSheetText(const TSheetLimits& limits, TSheetUsage& usage, qint64 chars, QString& error);

// "A1"-style reference to a 0-based row and column; false for anything else.
bool ParseCellReference(QStringView reference, qint64& row, qint64& column);
