#pragma once
// Workbook packages written in memory, part by part, for the sheet readers'
// tests and benchmarks: any bytes can stand where a reader looks. Parts are
// stored as they are unless asked to be deflated, so a damaged or hostile
// part is read exactly as written.

#include <QByteArray>
#include <QList>
#include <QString>
#include <zip.h>

struct TZipPart {
    QString name;
    QByteArray bytes;
    bool deflate = false;
};

// The zip container of the parts in order; empty when it cannot be made.
inline QByteArray ZipOfParts(const QList<TZipPart>& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (buffer == nullptr)
        return {};
    zip_source_keep(buffer);
    zip_error_init(&error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    bool ok = zip != nullptr;
    for (const TZipPart& part : parts) {
        if (!ok)
            break;
        // The part's bytes stay with `parts` until the container is closed.
        zip_source_t* source = zip_source_buffer(zip, part.bytes.constData(),
                                                 static_cast<zip_uint64_t>(part.bytes.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, part.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            ok = false;
            break;
        }
        ok = zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                      part.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0;
    }
    if (zip != nullptr) {
        if (ok)
            ok = zip_close(zip) == 0;
        else
            zip_discard(zip);
    }
    QByteArray out;
    if (ok && zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            out.resize(size);
            if (zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size)) != size)
                out.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

// What a one-sheet .xlsx holds: the workbook's relationship target of its
// sheet, the sheet's part name and XML, and the shared strings (none when empty).
struct TXlsxOneSheet {
    QString target = QStringLiteral("worksheets/sheet1.xml");
    QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    QByteArray sheetXml = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ID</t></is></c>"
                          "</row></sheetData></worksheet>";
    QByteArray sharedStringsXml;
    bool deflate = false;
};

inline QList<TZipPart> XlsxParts(const TXlsxOneSheet& book)
{
    const QByteArray relations =
        "<Relationships><Relationship Id=\"rId1\" Target=\"" + book.target.toUtf8() + "\"/></Relationships>";
    const QByteArray workbook =
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    QList<TZipPart> parts = {
        {QStringLiteral("xl/workbook.xml"), workbook, book.deflate},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), relations, book.deflate},
        {book.sheetPart, book.sheetXml, book.deflate},
    };
    if (!book.sharedStringsXml.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), book.sharedStringsXml, book.deflate});
    return parts;
}

inline QByteArray XlsxOf(const TXlsxOneSheet& book)
{
    return ZipOfParts(XlsxParts(book));
}
