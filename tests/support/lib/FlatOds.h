#pragma once
// Workbooks the import tests have LibreOffice make: a flat OpenDocument
// spreadsheet written from the sheets' rows, which LibreOffice converts to
// ".xlsx", ".ods" or ".xls".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

using TRows = QList<QStringList>;

// One sheet of a workbook the test has LibreOffice make: every cell a text
// unless it reads as a number.
struct FixtureSheet {
    QString name;
    TRows rows;
};

inline QString FlatOdsEscaped(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'"', QStringLiteral("&quot;"));
}

// A flat OpenDocument spreadsheet of the sheets; a cell with line breaks
// becomes one paragraph per line.
inline QByteArray FlatOds(const QList<FixtureSheet>& sheets)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\""
        " office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>");
    for (const FixtureSheet& sheet : sheets) {
        xml += QStringLiteral("<table:table table:name=\"%1\">").arg(FlatOdsEscaped(sheet.name));
        for (const QStringList& row : sheet.rows) {
            xml += QStringLiteral("<table:table-row>");
            for (const QString& cell : row) {
                bool number = false;
                cell.toDouble(&number);
                if (cell.isEmpty()) {
                    xml += QStringLiteral("<table:table-cell/>");
                    continue;
                }
                xml += number ? QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\">").arg(cell)
                              : QStringLiteral("<table:table-cell office:value-type=\"string\">");
                for (const QString& line : cell.split(u'\n'))
                    xml += QStringLiteral("<text:p>%1</text:p>").arg(FlatOdsEscaped(line));
                xml += QStringLiteral("</table:table-cell>");
            }
            xml += QStringLiteral("</table:table-row>");
        }
        xml += QStringLiteral("</table:table>");
    }
    xml += QStringLiteral("</office:spreadsheet></office:body></office:document>\n");
    return xml.toUtf8();
}
