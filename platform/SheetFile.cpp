/*
 * Reads a workbook file under the size bounds and hands it to the reader its first bytes call for.
 * The file's size is checked before it is read whole, the two zip kinds are told apart by the
 * parts they contain, and an .xls file is read again from its path. Every failure leaves `out`
 * empty and sets an error naming the file.
 */
#include "platform/SheetFile.h"

#include "platform/Numbers.h"
#include "platform/OdsReader.h"
#include "platform/SafeFile.h"
#include "platform/XlsReader.h"
#include "platform/XlsxReader.h"
#include "platform/ZipParts.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr char kZipMagic[] = "PK\x03\x04";
constexpr char kEmptyZipMagic[] = "PK\x05\x06";
constexpr unsigned char kOleMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace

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
    // Checked on the size the file system reports, before anything is read, so an oversized file
    // is never loaded.
    if (size > limits.maxFileBytes) {
        error = QStringLiteral("Cannot read the sheets of %1: the file is larger than %2 bytes")
                    .arg(path, IntToStr(limits.maxFileBytes));
        return false;
    }
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, &error))
        return false;
    // Eight bytes are as long as the longest magic, the OLE signature.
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
        // ReadXls reads from the path, so the copy read here is let go before it runs.
        bytes.clear();
        ok = ReadXls(path, out, reason, limits);
        break;
    case TSheetFileKind::Unknown:
        reason = QStringLiteral("not a workbook (.xlsx, .ods or .xls)");
        break;
    }
    // A reader may have filled `out` in part before it failed, so it is emptied again here.
    if (!ok) {
        out = TWorkbookData();
        error = QStringLiteral("Cannot read the sheets of %1: %2").arg(path, reason);
    }
    return ok;
}
