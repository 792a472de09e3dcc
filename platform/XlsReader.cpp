/*
 * Reads every sheet of a BIFF workbook through libfreexl into TWorkbookData, one sheet at a time.
 * Each sheet is selected and its declared size is checked against the limits. Then each cell is
 * turned into text, row by row, and handed to a TSheetCollector. One TSheetUsage is given to the
 * collector of every sheet, so what it counts accumulates over the whole workbook. Any failure
 * after opening empties the output and returns false with a message.
 */
#include "platform/XlsReader.h"

#include "platform/Numbers.h"

#include <QFile>
#include <freexl.h>

namespace {

// Closes the libfreexl handle on every return path of ReadXls, whether or not the open succeeded.
class TXlsHandle {
public:
    ~TXlsHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void* handle = nullptr;
};

}  // namespace

bool ReadXls(const QString& path, TWorkbookData& out, QString& error, const TSheetLimits& limits)
{
    out = TWorkbookData();
    TXlsHandle xls;
    // QFile::encodeName gives the path in the file system's local 8-bit encoding.
    const int opened = freexl_open(QFile::encodeName(path).constData(), &xls.handle);
    if (opened != FREEXL_OK) {
        // An encrypted workbook of the newer formats is a container without a workbook stream.
        error = opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND
                    ? QStringLiteral("the container holds no readable workbook (it may be encrypted)")
                    : QStringLiteral("not a readable binary workbook (code %1)").arg(opened);
        return false;
    }
    unsigned int info = 0;
    // A failing password query is not treated as an error; only a positive answer stops the read.
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        error = QStringLiteral("the workbook is protected by a password");
        return false;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        error = QStringLiteral("the workbook lists no sheet");
        return false;
    }
    TSheetUsage usage;
    // libfreexl takes sheet indices as unsigned short, so indices above 0xFFFF are not visited.
    for (unsigned int s = 0; s < sheets && s <= 0xFFFF; ++s) {
        const auto index = static_cast<unsigned short>(s);
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        // Dimensions and cell reads work on the active worksheet, so selecting the sheet must come
        // first.
        if (freexl_get_worksheet_name(xls.handle, index, &name) != FREEXL_OK
            || freexl_select_active_worksheet(xls.handle, index) != FREEXL_OK
            || freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK) {
            error = QStringLiteral("sheet %1 cannot be read").arg(s + 1);
            out = TWorkbookData();
            return false;
        }
        const QString sheetName = QString::fromUtf8(name ? name : "");
        TSheetCollector sheet(limits, usage);
        // The sheet's declared size is refused before its cells are walked.
        if ((rows > 0 && !sheet.CheckRow(static_cast<qint64>(rows) - 1)) || !sheet.CheckColumns(columns)) {
            error = QStringLiteral("sheet \"%1\": %2").arg(sheetName, sheet.error());
            out = TWorkbookData();
            return false;
        }
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(xls.handle, r, c, &cell) != FREEXL_OK)
                    continue;  // a cell that cannot be read is blank
                QString value;
                // Dates and times come from libfreexl as text and are kept as given. Other types,
                // such as blanks, leave the value empty.
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    value = IntToStr(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    value = FloatToStr(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    value = QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
                    break;
                default:
                    break;
                }
                // Every cell, blank ones included, goes to SetCell. When SetCell returns false,
                // sheet.error() carries the reason.
                if (!sheet.SetCell(r, c, std::move(value))) {
                    error = QStringLiteral("sheet \"%1\": %2").arg(sheetName, sheet.error());
                    out = TWorkbookData();
                    return false;
                }
            }
        }
        out.sheets << sheet.Take(sheetName);
    }
    return true;
}
