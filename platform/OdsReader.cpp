/*
 * Reads the sheets of an OpenDocument spreadsheet from its zipped bytes. One QXmlStreamReader
 * streams the content part, and the work passes down from the reader to each table, to each row
 * and then to each cell. All of these functions share the one reader position and each keeps its
 * own depth count, so a function that takes an element must read up to that element's end. Cells
 * are gathered per row and then written to a TSheetCollector once for each repeated row and
 * column. The collectors of all sheets share one TSheetUsage.
 */
#include "platform/OdsReader.h"

#include "platform/ZipParts.h"

#include <QXmlStreamReader>

namespace {

// One cell of a row before it is spread out: its first column, how many columns it covers (at
// least 1), and the value it stores.
struct TOdsCell {
    qint64 column = 0;
    qint64 repeat = 1;
    QString value;
};

// Gives the attribute as a positive count. A missing, unreadable, zero or negative value counts as
// 1, so every element covers at least one row or column.
qint64 Repeats(const QXmlStreamReader& xml, const QString& attribute)
{
    bool ok = false;
    const qint64 n = xml.attributes().value(attribute).toLongLong(&ok);
    return ok && n > 0 ? n : 1;
}

// The text of the cell the reader stands on: its paragraphs joined by line
// breaks, with the spaces, tabs and breaks the text elements stand for;
// notes left out. The reader ends on the cell's end. `limit` bounds the
// spaces a text element may ask for.
QString ReadCellText(QXmlStreamReader& xml, qint64 limit)
{
    QString text;
    // depth counts the open elements, with the cell itself as 1. The loop ends when the cell's end
    // brings it to 0, or as soon as the text is longer than limit.
    int depth = 1;
    int paragraphs = 0;
    int inParagraph = 0;
    while (depth > 0 && !xml.atEnd() && text.size() <= limit) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"annotation") {
                // skipCurrentElement reads through to the note's end, so depth is not raised for
                // it and its text never reaches the cell.
                xml.skipCurrentElement();
                break;
            }
            ++depth;
            if (xml.name() == u"p" || xml.name() == u"h") {
                // Every paragraph but the first is preceded by a line break, so paragraphs "a" and
                // "b" give "a\nb".
                if (paragraphs++ > 0)
                    text += u'\n';
                ++inParagraph;
            } else if (xml.name() == u"s") {
                // The spaces are capped at limit + 1: that is enough to push the text past limit
                // and end the loop, without building a string as long as a huge c asks for. With
                // limit 100 and c = 1000000000, this adds 101 spaces.
                text += QString(std::min(Repeats(xml, QStringLiteral("c")), limit + 1), u' ');
            } else if (xml.name() == u"tab") {
                text += u'\t';
            } else if (xml.name() == u"line-break") {
                text += u'\n';
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == u"p" || xml.name() == u"h")
                --inParagraph;
            break;
        case QXmlStreamReader::Characters:
            // Characters count only inside a p or h element, so whitespace between the cell's
            // other elements is left out.
            if (inParagraph > 0)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// The value as the sheet stores it: numbers and dates from their value
// attributes, texts from the cell's paragraphs.
QString CellValue(QXmlStreamReader& xml, qint64 limit)
{
    // The attributes are copied before ReadCellText moves the reader, because attributes() only
    // describes the current token.
    const QXmlStreamAttributes attributes = xml.attributes();
    const QStringView type = attributes.value(QStringLiteral("office:value-type"));
    QString stored;
    if (type == u"float" || type == u"percentage" || type == u"currency")
        stored = attributes.value(QStringLiteral("office:value")).toString();
    else if (type == u"date")
        stored = attributes.value(QStringLiteral("office:date-value")).toString();
    else if (type == u"time")
        stored = attributes.value(QStringLiteral("office:time-value")).toString();
    else if (type == u"boolean")
        stored = attributes.value(QStringLiteral("office:boolean-value")).toString();
    // The text is read even when a stored value is used, so the reader moves past the cell's
    // contents. An empty stored value, as a text cell has, falls back to the text.
    const QString text = ReadCellText(xml, limit);
    return stored.isEmpty() ? text : stored;
}

class TOdsReader {
public:
    // limits_ is only a reference, so the limits must outlive the reader; ReadOds keeps both
    // within one call.
    TOdsReader(const QByteArray& bytes, const TSheetLimits& limits) : parts_(bytes), limits_(limits) {}

    bool Read(TWorkbookData& out, QString& error)
    {
        if (!parts_.IsOpen()) {
            error = parts_.error();
            return false;
        }
        const QString part = QStringLiteral("content.xml");
        std::unique_ptr<QIODevice> device = parts_.Open(part, limits_.maxPartBytes, limits_.maxBytesWithoutMarkup);
        if (!device) {
            error = parts_.error();
            return false;
        }
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"table"
                && xml.namespaceUri().endsWith(u":table:1.0")) {
                const QString name = xml.attributes().value(QStringLiteral("table:name")).toString();
                // Each sheet gets its own collector, but all of them share usage_, so whatever it
                // counts runs across the whole workbook.
                TSheetCollector sheet(limits_, usage_);
                if (!ReadTable(xml, sheet)) {
                    error = QStringLiteral("sheet \"%1\": %2").arg(name, sheet.error());
                    return false;
                }
                out.sheets << sheet.Take(name);
            }
        }
        if (xml.hasError()) {
            const QString deviceError = device->errorString();
            // The device's message is given instead of the parser's when it has one other than
            // QIODevice's default "Unknown error".
            error = deviceError.isEmpty() || deviceError == QStringLiteral("Unknown error")
                        ? QStringLiteral("the part %1 is no readable XML (line %2): %3")
                              .arg(part).arg(xml.lineNumber()).arg(xml.errorString())
                        : deviceError;
            return false;
        }
        if (out.sheets.isEmpty()) {
            error = QStringLiteral("the spreadsheet holds no sheet");
            return false;
        }
        return true;
    }

private:
    // From a table's start to its end; false only for a limit passed.
    bool ReadTable(QXmlStreamReader& xml, TSheetCollector& sheet)
    {
        qint64 row = 0;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                --depth;
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            // ReadRow reads a table-row through to its end, so only the other elements raise depth
            // here.
            if (xml.name() != u"table-row") {
                ++depth;  // column and row groups, header rows: the rows inside count
                continue;
            }
            const qint64 repeat = Repeats(xml, QStringLiteral("table:number-rows-repeated"));
            QList<TOdsCell> cells;
            if (!ReadRow(xml, sheet, row, cells))
                return false;
            // A row with no values only moves row on, so a row repeated many times with nothing in
            // it costs no loop.
            if (!cells.isEmpty()) {
                // Take a row repeated twice that holds a cell at column 3 repeated three times: it
                // sets rows row and row + 1, in columns 3 to 5 of each.
                for (qint64 r = 0; r < repeat; ++r)
                    for (const TOdsCell& cell : cells)
                        for (qint64 c = 0; c < cell.repeat; ++c)
                            if (!sheet.SetCell(row + r, cell.column + c, cell.value))
                                return false;
            }
            row += repeat;
        }
        return true;
    }

    bool ReadRow(QXmlStreamReader& xml, TSheetCollector& sheet, qint64 row, QList<TOdsCell>& cells)
    {
        qint64 column = 0;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                --depth;
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            // Other children of the row are skipped whole. A covered-table-cell still takes its
            // columns, so the cells after it keep their places.
            if (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell") {
                xml.skipCurrentElement();
                continue;
            }
            TOdsCell cell;
            cell.column = column;
            cell.repeat = Repeats(xml, QStringLiteral("table:number-columns-repeated"));
            cell.value = CellValue(xml, limits_.maxCellChars);
            // The column advances even for an empty cell, so the cells that follow land in the
            // right columns.
            column += cell.repeat;
            if (cell.value.isEmpty())
                continue;
            // A cell too long is refused here, before any copy of the row is kept.
            if (cell.value.size() > limits_.maxCellChars)
                return sheet.SetCell(row, cell.column, cell.value);
            if (!sheet.CheckRow(row))
                return false;
            cells << cell;
        }
        return true;
    }

    TZipParts parts_;
    const TSheetLimits& limits_;
    TSheetUsage usage_;
};

}  // namespace

bool ReadOds(const QByteArray& bytes, TWorkbookData& out, QString& error, const TSheetLimits& limits)
{
    // out is cleared before and after a failed read, so a caller never keeps the sheets that were
    // read before the failure.
    out = TWorkbookData();
    TOdsReader reader(bytes, limits);
    if (reader.Read(out, error))
        return true;
    out = TWorkbookData();
    return false;
}
