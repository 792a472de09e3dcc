/*
 * Reads an .xlsx package held in memory into TWorkbookData. TXlsxReader first maps relationship
 * ids to targets from the workbook's relations part, lists the sheets from the workbook part and
 * loads the shared strings. It then reads each sheet part in workbook order with a
 * TSheetCollector. Shared strings must come first because string cells carry only an index into
 * them. One TSheetUsage is charged for the shared strings and for all sheets, and every part is
 * opened through TZipParts under the size limits.
 */
#include "platform/XlsxReader.h"

#include "platform/ZipParts.h"

#include <QHash>
#include <QXmlStreamReader>

#include <optional>

namespace {

struct TSheetEntry {
    QString name;
    QString relationId;
};

// Returns false when the XML reader has no error. Otherwise a device error other than Qt's default
// "Unknown error" takes precedence, so a failure of the part's device is not reported as malformed
// XML.
bool XmlFailed(const QXmlStreamReader& xml, const QIODevice& device, const QString& part, QString& error)
{
    if (!xml.hasError())
        return false;
    const QString deviceError = device.errorString();
    error = deviceError.isEmpty() || deviceError == QStringLiteral("Unknown error")
                ? QStringLiteral("the part %1 is no readable XML (line %2): %3")
                      .arg(part).arg(xml.lineNumber()).arg(xml.errorString())
                : deviceError;
    return true;
}

// The texts of the <t> elements inside the current element (a shared string
// or an inline string), phonetic runs left out; the reader ends on its end.
QString ReadRichText(QXmlStreamReader& xml)
{
    QString text;
    // Depth 1 is the element the caller stands on, and the loop stops at its end tag.
    // readElementText consumes the end tag of <t>, so depth drops at once. For
    // <si><r><t>ab</t></r><rPh><t>x</t></rPh></si> the result is "ab".
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == u"rPh")
                --phonetic;
            break;
        default:
            break;
        }
    }
    return text;
}

// The path of a part named in a relationship of the workbook part: relative
// to the workbook's folder "xl", or from the package's root when it starts
// with "/". Nothing when it names the root itself or its ".." climb above
// it: no part lies there.
std::optional<QString> PartPath(const QString& target)
{
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "../media/a.xml" gives
    // "media/a.xml" and "../../a.xml" gives nothing. Empty and "." segments are dropped.
    const QString full = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    QStringList path;
    for (const QString& part : full.split(u'/')) {
        if (part == QStringLiteral("..")) {
            if (path.isEmpty())
                return std::nullopt;
            path.removeLast();
        } else if (part != QStringLiteral(".") && !part.isEmpty()) {
            path << part;
        }
    }
    if (path.isEmpty())
        return std::nullopt;
    return path.join(u'/');
}

class TXlsxReader {
public:
    TXlsxReader(const QByteArray& bytes, const TSheetLimits& limits) : parts_(bytes), limits_(limits) {}

    bool Read(TWorkbookData& out, QString& error)
    {
        if (!parts_.IsOpen()) {
            error = parts_.error();
            return false;
        }
        QHash<QString, QString> targets;
        QList<TSheetEntry> entries;
        if (!ReadRelations(targets, error) || !ReadWorkbook(entries, error) || !ReadSharedStrings(error))
            return false;
        for (const TSheetEntry& entry : entries) {
            const auto target = targets.constFind(entry.relationId);
            if (target == targets.constEnd()) {
                error = QStringLiteral("the sheet \"%1\" has no part").arg(entry.name);
                return false;
            }
            const std::optional<QString> part = PartPath(*target);
            if (!part) {
                error = QStringLiteral("the sheet \"%1\" names no part inside the package: %2").arg(entry.name, *target);
                return false;
            }
            TSheetCollector sheet(limits_, usage_);
            if (!ReadSheet(*part, sheet, error)) {
                // A limit refused by the collector is reported with the sheet's name; otherwise
                // error already holds the part's message.
                if (!sheet.error().isEmpty())
                    error = QStringLiteral("sheet \"%1\": %2").arg(entry.name, sheet.error());
                return false;
            }
            out.sheets << sheet.Take(entry.name);
        }
        return true;
    }

private:
    std::unique_ptr<QIODevice> Open(const QString& part, QString& error)
    {
        // The part's size limit and its limit on bytes without markup are passed on. On failure,
        // the TZipParts error becomes the message.
        std::unique_ptr<QIODevice> device = parts_.Open(part, limits_.maxPartBytes, limits_.maxBytesWithoutMarkup);
        if (!device)
            error = parts_.error();
        return device;
    }

    bool ReadRelations(QHash<QString, QString>& targets, QString& error)
    {
        const QString part = QStringLiteral("xl/_rels/workbook.xml.rels");
        std::unique_ptr<QIODevice> device = Open(part, error);
        if (!device)
            return false;
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd()) {
            // A repeated Id keeps the last target, since QHash::insert replaces the earlier one.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship")
                targets.insert(xml.attributes().value(QStringLiteral("Id")).toString(), xml.attributes().value(QStringLiteral("Target")).toString());
        }
        return !XmlFailed(xml, *device, part, error);
    }

    bool ReadWorkbook(QList<TSheetEntry>& entries, QString& error)
    {
        const QString part = QStringLiteral("xl/workbook.xml");
        std::unique_ptr<QIODevice> device = Open(part, error);
        if (!device)
            return false;
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
                TSheetEntry entry;
                entry.name = xml.attributes().value(QStringLiteral("name")).toString();
                // The relation id is matched by its local name, whatever namespace prefix it
                // carries.
                for (const QXmlStreamAttribute& attribute : xml.attributes())
                    if (attribute.name() == u"id")
                        entry.relationId = attribute.value().toString();
                entries << entry;
            }
        }
        if (XmlFailed(xml, *device, part, error))
            return false;
        if (entries.isEmpty()) {
            error = QStringLiteral("the workbook lists no sheet");
            return false;
        }
        return true;
    }

    bool ReadSharedStrings(QString& error)
    {
        const QString part = QStringLiteral("xl/sharedStrings.xml");
        // A workbook without shared strings is still valid; its cells then use inline or stored
        // values.
        if (!parts_.Contains(part))
            return true;
        std::unique_ptr<QIODevice> device = Open(part, error);
        if (!device)
            return false;
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
                // The count is checked before each text is read, so the list never grows past
                // maxCells entries.
                if (shared_.size() >= limits_.maxCells) {
                    error = QStringLiteral("the workbook has more than %1 texts").arg(limits_.maxCells);
                    return false;
                }
                QString text = ReadRichText(xml);
                // Each shared text's length is charged to the same usage as the sheet texts.
                if (!KeepSheetText(limits_, usage_, text.size(), error))
                    return false;
                shared_ << std::move(text);
            }
        }
        return !XmlFailed(xml, *device, part, error);
    }

    bool ReadSheet(const QString& part, TSheetCollector& sheet, QString& error)
    {
        std::unique_ptr<QIODevice> device = Open(part, error);
        if (!device)
            return false;
        QXmlStreamReader xml(device.get());
        qint64 row = -1;
        qint64 column = -1;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"row") {
                const QStringView number = xml.attributes().value(QStringLiteral("r"));
                bool ok = false;
                const qint64 r = number.toLongLong(&ok);
                // Row numbers are 1-based in the file and 0-based here. A missing or invalid r
                // means the row after the last one, so a first row without r becomes row 0.
                row = ok && r > 0 ? r - 1 : row + 1;
                // The next cell without a reference lands in column 0.
                column = -1;
                if (!sheet.CheckRow(row))
                    return false;
            } else if (xml.name() == u"c") {
                qint64 r = row;
                qint64 c = column + 1;
                const QStringView reference = xml.attributes().value(QStringLiteral("r"));
                // Without a reference, a cell takes the current row and the column after the
                // previous cell. With a reference, ParseCellReference must set both, or the sheet
                // is refused.
                if (!reference.isEmpty() && !ParseCellReference(reference, r, c)) {
                    error = QStringLiteral("the part %1 has a cell reference \"%2\" (line %3)")
                                .arg(part, reference.toString()).arg(xml.lineNumber());
                    return false;
                }
                // A cell before any row element would have row -1, so it is placed in row 0.
                row = std::max<qint64>(r, 0);
                column = c;
                const QString type = xml.attributes().value(QStringLiteral("t")).toString();
                QString value;
                QString stored;
                int depth = 1;
                // Only <c> itself is counted here: <v>, <is> and any skipped child are each
                // consumed up to their own end tag.
                while (depth > 0 && !xml.atEnd()) {
                    const QXmlStreamReader::TokenType token = xml.readNext();
                    if (token == QXmlStreamReader::EndElement) {
                        --depth;
                    } else if (token == QXmlStreamReader::StartElement) {
                        if (xml.name() == u"v") {
                            stored = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        } else if (xml.name() == u"is") {
                            value = ReadRichText(xml);
                        } else {
                            xml.skipCurrentElement();
                        }
                    }
                }
                // For type s, a stored "3" gives shared_[3]; an index outside the list gives an
                // empty cell.
                if (type == u"s") {
                    bool ok = false;
                    const qint64 index = stored.trimmed().toLongLong(&ok);
                    value = ok && index >= 0 && index < shared_.size() ? shared_[index] : QString();
                } else if (type != u"inlineStr") {
                    value = stored;
                }
                if (!sheet.SetCell(row, column, std::move(value)))
                    return false;
            }
        }
        return !XmlFailed(xml, *device, part, error);
    }

    TZipParts parts_;
    // This is only a reference, so the limits passed to the constructor must outlive the reader.
    const TSheetLimits& limits_;
    TSheetUsage usage_;
    QStringList shared_;
};

}  // namespace

bool ReadXlsx(const QByteArray& bytes, TWorkbookData& out, QString& error, const TSheetLimits& limits)
{
    out = TWorkbookData();
    TXlsxReader reader(bytes, limits);
    if (reader.Read(out, error))
        return true;
    // A failed read leaves no partial sheets behind.
    out = TWorkbookData();
    return false;
}
