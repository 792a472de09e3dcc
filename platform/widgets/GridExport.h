#pragma once
// Saving a grid as a file other programs open: a spreadsheet (.xls, .ods),
// TAB-separated text, an HTML or an RTF table. The grid is read once into a
// plain table of its visible columns (titles first), which every form writes.

#include "platform/widgets/GridExportTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QTableView;

enum class TGridExportFormat {
    Xls,   // binary spreadsheet: a bare BIFF2 worksheet stream in Windows-1251
    Text,  // TAB-separated UTF-8
    Html,  // a UTF-8 document with one table
    Rtf,   // a table, non-ASCII as \uN? escapes
    Ods,   // OpenDocument spreadsheet
};

// Asks the reader to take the typed role of a table model (MemTableModel,
// also behind proxy models), and the display role of any other model.
constexpr int kGridNumberRoleAuto = -1;

// Reads every row of the given columns, in that order, with the horizontal
// header texts as titles. A cell is a number when the model's value under
// `numberRole` is a number and its shown text reads as one (blanks around
// allowed): the number is the one shown. Dates, flags and texts stay texts.
TGridExportTable ReadGridForExport(const QAbstractItemModel& model, const std::vector<int>& columns,
                                   int numberRole = kGridNumberRoleAuto);
// The same for every column the view shows, in the order it shows them.
TGridExportTable ReadGridForExport(const QTableView& view, int numberRole = kGridNumberRoleAuto);

// The form a file name asks for by its extension, in any letter case:
// .xls, .txt, .html or .htm, .rtf, .ods; nothing for any other name.
std::optional<TGridExportFormat> GridExportFormatOfFile(const QString& path);

// The file's bytes in each form. The .xls and .ods forms can fail (a grid too
// large for the .xls form, a failing zip library): `error` then says why.
QByteArray GridToText(const TGridExportTable& grid);
QByteArray GridToHtml(const TGridExportTable& grid);
QByteArray GridToRtf(const TGridExportTable& grid);
std::optional<QByteArray> GridToXls(const TGridExportTable& grid, QString* error = nullptr);
// The .ods form puts each of `titleLines` in a row of its own above the titles.
std::optional<QByteArray> GridToOds(const TGridExportTable& grid, QString* error = nullptr,
                                    const QStringList& titleLines = {});

// Writes the grid in the given form, whole or not at all: on failure the file
// keeps what it had and `error` names the file and what failed.
bool ExportGrid(const TGridExportTable& grid, TGridExportFormat format, const QString& path,
                QString* error = nullptr);
// The same in the form the file name asks for; an unknown extension is refused.
bool ExportGrid(const TGridExportTable& grid, const QString& path, QString* error = nullptr);
