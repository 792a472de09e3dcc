#pragma once
// The sheet import without its window: field names from header texts, the
// required and coloured columns looked up by name parts, a text file or a
// workbook read into one in-memory table per sheet, and the take-over of
// sheets into a target table. Every imported column is a text of 40
// characters named after its cleaned header.

#include "platform/MemTable.h"
#include "platform/SheetFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

constexpr int kImportFieldSize = 40;

// Told the number of records read so far, after each record (for a progress bar).
using TRecordProgress = std::function<void(int records)>;

// The characters a header loses on its way to a field name (CR and LF too).
QString FieldNameStripChars();
// `text` without the characters in `characters`, CR and LF, upper-cased.
QString CleanFieldName(const QString& text, const QString& characters = FieldNameStripChars());

// The names of a "|"-list, upper-cased and cleaned; empty ones left out,
// since an empty name would be part of every field name.
QStringList FieldNameAlternatives(const QString& names);
// The first field of the table (in table order) whose upper-cased name
// contains one of the names of the "|"-list; empty when none does. `isPart`
// is kept for callers and changes nothing.
QString findFieldInTable(const MemTable& table, const QString& names, bool isPart = false);

// How a repeated header is told apart: a text file appends " (0)", then
// " (1)" and so on; a workbook sheet " (<column>)"; the direct workbook
// import "-<column>". A name still taken gets the next number.
enum class THeaderRepeat { Text, Workbook, DirectWorkbook };
// Field names for the header texts: cleaned, an empty one named after its
// 1-based column, every name unique. Each name is looked up once, and each
// repeated name goes on from the number its last repeat took, so thousands
// of columns take no longer than their count.
QStringList HeaderFieldNames(const QStringList& headers, THeaderRepeat rule);

// The ";"-groups of `reqFlds` looked up by findFieldInTable: `ok` when each
// group (empty groups left out) names a field; `found` lists the fields.
struct TRequiredFields {
    bool ok = true;
    QStringList found;
};
TRequiredFields CheckRequiredFields(const MemTable& table, const QString& reqFlds);

// A cell's text for the table: CR and LF become blanks, then each pair of
// blanks one blank (one pass, left to right).
QString CleanCellText(QString text);

// One sheet ready for the preview: its table, its field names in column
// order, their header texts, whether any cell held text.
struct TImportSheet {
    QString name;
    std::unique_ptr<MemTable> kbm;
    QStringList sFields;
    QStringList labels;
    bool anyText = false;
};

// The row of a workbook sheet that holds the header (0-based): the first row
// whose cell in the last used column is not empty; the first row when there
// is none or when that row is the last.
int WorkbookHeaderRow(const TSheetData& sheet);
TImportSheet WorkbookSheetToTable(const TSheetData& sheet, const TRecordProgress& onRecord = {});

// A text file's records as one sheet: the delimiter chosen by the header,
// the header's names (repeats renamed), one record per further line.
// False with `error` for a text past the limits: its rows, its header's
// columns, its rows times columns (the cells of the table), a value's
// characters.
bool CsvTextToTable(const QString& text, const QString& name, TImportSheet& out, QString& error,
                    const TSheetLimits& limits = TSheetLimits(), const TRecordProgress& onRecord = {});

// A text file's bytes: UTF-8 when valid, else Windows-1251 (`utf8` says which).
QString DecodeImportText(const QByteArray& bytes, bool& utf8);
// Reads a text file to import whole; false with `error` naming it when it
// cannot be read or is larger than the limits' file bytes.
bool ReadImportFile(const QString& path, const TSheetLimits& limits, QByteArray& bytes, QString& error);

// What kind of import a file name asks for, by the parts it contains in any
// letter case: ".csv" first, then ".xls" (which ".xlsx" contains) or ".ods".
enum class TImportKind { None, Text, Workbook };
TImportKind ImportKindOf(const QString& fileName);

// Adds to the target every field of the sheets it lacks (a text of 40
// characters), keeping the records it has, then appends every record of the
// sheets, fields matched by name.
void CopySheetsInto(MemTable& target, const QList<const TImportSheet*>& sheets);
// Why taking over would pass the cells limit, or empty when it fits: the
// target is made again with its fields and those of `all`, and holds the
// records of `taken` only.
QString TakeOverRefusal(const MemTable& target, const QList<const TImportSheet*>& all,
                        const QList<const TImportSheet*>& taken, const TSheetLimits& limits);

// What an import through the preview asks: the required columns (";"-groups
// of "|"-alternatives), the message when one is missing (empty for none), the
// columns to colour (";"-items "colour:alternatives") and a text to import
// instead of reading the file (empty for none).
struct TLoadFileOptions {
    QString reqFlds;
    QString reqFldsErr;
    QString coloredFields;
    QString csvsource;
};

// The direct import without preview, into `out` (fields defined anew): a
// text's header is split at "," always; a workbook's header is row 1 of its
// first sheet, and the rows from row 2 of every sheet follow in its columns.
// Both are false, with `error`, past the limits as CsvTextToTable is; a
// workbook's rows of every sheet in its first sheet's columns may pass the
// cells limit too.
bool DirectTextToTable(const QString& text, const QString& name, MemTable& out, QString& error,
                       const TSheetLimits& limits = TSheetLimits(), const TRecordProgress& onRecord = {});
bool DirectWorkbookToTable(const TWorkbookData& workbook, MemTable& out, QString& error,
                           const TSheetLimits& limits = TSheetLimits(), const TRecordProgress& onRecord = {});

// The target takes the source's field definitions and records.
void ReplaceTableWith(MemTable& target, const MemTable& source);
