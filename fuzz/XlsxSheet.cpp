// Bytes read as an .xlsx workbook under small bounds: a file is refused with a
// message and no sheet, or every sheet it gives keeps within the bounds.
#include "FuzzSupport.h"

#include "platform/XlsxReader.h"

namespace {

constexpr TSheetLimits kLimits{.maxRows = 2000, .maxCellChars = 4000, .maxCells = 200'000, .maxPartBytes = 8 << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TWorkbookData book;
    QString error;
    if (!ReadXlsx(bytes, book, error, kLimits)) {
        FuzzCheck(!error.isEmpty() && book.sheets.isEmpty());
        return 0;
    }
    qint64 cells = 0;
    for (const TSheetData& sheet : book.sheets) {
        FuzzCheck(sheet.rows.size() <= kLimits.maxRows);
        for (const QStringList& row : sheet.rows) {
            cells += row.size() + 1;
            for (const QString& cell : row)
                FuzzCheck(cell.size() <= kLimits.maxCellChars);
        }
    }
    FuzzCheck(cells <= kLimits.maxCells + 0);
    return 0;
}
