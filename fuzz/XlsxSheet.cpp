// Bytes read as an .xlsx workbook under small bounds: a file is refused with a
// message and no sheet, or every sheet it gives keeps within the bounds.
#include "FuzzSupport.h"

#include "platform/XlsxReader.h"

namespace {

constexpr TSheetLimits kLimits{.maxRows = 2000,
                               .maxColumns = 300,
                               .maxCellChars = 4000,
                               .maxCells = 200'000,
                               .maxTextChars = 1'000'000,
                               .maxPartBytes = 8 << 20,
                               .maxBytesWithoutMarkup = 64 << 10};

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
    // The tables the sheets become: rows times columns, blanks included.
    qint64 cells = 0;
    qint64 chars = 0;
    for (const TSheetData& sheet : book.sheets) {
        FuzzCheck(sheet.rows.size() <= kLimits.maxRows);
        FuzzCheck(sheet.ColumnCount() <= kLimits.maxColumns);
        cells += sheet.rows.size() * sheet.ColumnCount();
        for (const TSheetRow& row : sheet.rows) {
            // A row ends at its last value.
            FuzzCheck(row.size() == 0 || !row.value(row.size() - 1).isEmpty());
            for (qsizetype c = 0; c < row.size(); ++c) {
                const QString cell = row.value(c);
                FuzzCheck(cell.size() <= kLimits.maxCellChars);
                chars += cell.size();
            }
        }
    }
    FuzzCheck(cells <= kLimits.maxCells);
    FuzzCheck(chars <= kLimits.maxTextChars);
    return 0;
}
