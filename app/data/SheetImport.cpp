/*
 * Turns CSV text and workbook sheets into MemTables of string fields, checking rows, columns,
 * cells, cell length and file size against TSheetLimits before or while records are kept. Header
 * texts become field names through CleanFieldName, blanks taking the column number and repeats
 * numbered by a rule each caller picks. The import path builds a TImportSheet per file or sheet;
 * TakeOverRefusal checks their combined size and CopySheetsInto merges them into a target, adding
 * missing fields. The Direct functions fill a given table from one text, or from every sheet under
 * the first sheet's header.
 */
#include "app/data/SheetImport.h"

#include "platform/CodePage1251.h"
#include "platform/CsvText.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Every imported field is a string of kImportFieldSize, whatever the column holds.
TFieldDef ImportField(const QString& name, const QString& label = QString())
{
    return TFieldDef(name, TFieldType::String, kImportFieldSize, label);
}

// Field names match in any letter case: they are kept case-folded.
QSet<QString> FoldedNames(const QStringList& names)
{
    QSet<QString> folded;
    folded.reserve(names.size());
    for (const QString& name : names)
        folded.insert(name.toCaseFolded());
    return folded;
}

// A text file's records and header, looked at under the limits before any
// record is kept.
struct TCsvShape {
    QList<QStringView> records;  // into the text; the header first
    QChar delimiter;
    QStringList headers;
};

// The delimiter is `delimiter` when given, else chosen by the header. False
// with `error` naming the file for a text past the rows, columns or cells.
bool ReadCsvShape(const QString& text, const QString& name, const TSheetLimits& limits,
                  std::optional<QChar> delimiter, TCsvShape& shape, QString& error)
{
    // The header and at most the rows the limit allows; one more is refused
    // before the rest of the text is looked at.
    if (!SplitCsvRecordViews(text, limits.maxRows + 1, shape.records)) {
        error = QStringLiteral("%1 has more than %2 rows").arg(name).arg(limits.maxRows);
        return false;
    }
    // Empty text yields no records and no headers yet counts as success; callers test the records
    // before using the headers.
    if (shape.records.isEmpty())
        return true;
    // With no delimiter given, the header record alone picks it.
    shape.delimiter = delimiter.value_or(ChooseCsvDelimiter(shape.records.first()));
    // Asked for at most maxColumns + 1 values, enough for the test below: with maxColumns 3 a
    // ten-column header gives 4 and is refused.
    shape.headers = SplitCsvLine(shape.records.first(), shape.delimiter, u'"', limits.maxColumns + 1);
    if (shape.headers.size() > limits.maxColumns) {
        error = QStringLiteral("%1 has more than %2 columns").arg(name).arg(limits.maxColumns);
        return false;
    }
    // Cells are data records times header columns: 1,001 records under 50 headers count as 1,000 ×
    // 50 = 50,000.
    if ((shape.records.size() - 1) * shape.headers.size() > limits.maxCells) {
        error = QStringLiteral("%1 has more than %2 cells").arg(name).arg(limits.maxCells);
        return false;
    }
    return true;
}

// One record of `table` (its fields defined) for every record after the
// header: the values in column order, those past the header's left out.
// False, with the table emptied and `error` naming the file, for a value
// past the characters of a cell.
bool FillCsvRecords(MemTable& table, const TCsvShape& shape, const QString& name, const TSheetLimits& limits,
                    const TRecordProgress& onRecord, bool* anyText, QString& error)
{
    table.DisableControls();
    table.ReserveRecords(static_cast<int>(shape.records.size() - 1));
    const int columns = table.FieldCount();
    // r starts at 1 to skip the header; the message's row r + 1 counts the header as row 1, so the
    // first data record is "row 2".
    for (qsizetype r = 1; r < shape.records.size(); ++r) {
        QStringList values = SplitCsvLine(shape.records[r], shape.delimiter, u'"', columns);
        table.Append();
        for (int c = 0; c < columns && c < values.size(); ++c) {
            // A too-long value undoes the whole table: the open record is cancelled and EmptyTable
            // drops those already posted, so no partial import remains.
            if (values[c].size() > limits.maxCellChars) {
                table.Cancel();
                table.EnableControls();
                table.EmptyTable();
                error = QStringLiteral("%1: the value in row %2, column %3 holds more than %4 characters")
                            .arg(name).arg(r + 1).arg(c + 1).arg(limits.maxCellChars);
                return false;
            }
            // anyText is tracked only when a pointer is given; DirectTextToTable passes none.
            if (anyText)
                *anyText = *anyText || !values[c].isEmpty();
            table.SetFieldValue(c, TFieldValue(std::move(values[c])));
        }
        table.Post();
        // onRecord gets the running count, 1 after the first record.
        if (onRecord)
            onRecord(table.RecordCount());
    }
    table.First();
    table.EnableControls();
    return true;
}

void DefineImportFields(MemTable& out, const QStringList& names)
{
    QList<TFieldDef> defs;
    defs.reserve(names.size());
    for (const QString& name : names)
        defs << ImportField(name);
    out.DefineFields(std::move(defs));
}

}  // namespace

QString FieldNameStripChars()
{
    return QStringLiteral("-,.;:'|\\/ ~@");
}

// Removes CR, LF and each character of `characters`, then upper-cases: with the strip set,
// "E-mail\r\n" becomes "EMAIL" and "Tel. no" becomes "TELNO".
QString CleanFieldName(const QString& text, const QString& characters)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c != u'\r' && c != u'\n' && !characters.contains(c))
            out += c;
    return out.toUpper();
}

// The names are split on "|", so "Phone|Tel. no" gives "PHONE" and "TELNO"; an empty or
// all-stripped alternative, as in "a||b", is dropped.
QStringList FieldNameAlternatives(const QString& names)
{
    QStringList out;
    for (const QString& name : names.toUpper().split(u'|')) {
        const QString cleaned = CleanFieldName(name);
        if (!cleaned.isEmpty())
            out << cleaned;
    }
    return out;
}

// The table's fields are scanned in order and the first whose upper-cased name contains any
// alternative wins, so field order beats alternative order. The field name is not cleaned: a field
// "E-MAIL" does not contain the alternative "EMAIL". A substring match also lets "TEL" find
// "HOTEL". The third argument is not used.
QString findFieldInTable(const MemTable& table, const QString& names, bool /*isPart*/)
{
    const QStringList alternatives = FieldNameAlternatives(names);
    for (int f = 0; f < table.FieldCount(); ++f) {
        const QString& name = table.FieldDefinition(f).name;
        const QString field = name.toUpper();
        for (const QString& alternative : alternatives)
            if (field.contains(alternative))
                return name;
    }
    return QString();
}

QStringList HeaderFieldNames(const QStringList& headers, THeaderRepeat rule)
{
    QStringList names;
    names.reserve(headers.size());
    // The names taken, case-folded, and for each repeated name the number
    // its next repeat tries first.
    QSet<QString> taken;
    QHash<QString, int> nextNumber;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        QString name = CleanFieldName(headers[i]);
        // A blank or all-stripped header takes its 1-based column number, e.g. "4" for the fourth
        // column; a clash with a real header "4" is numbered like any repeat.
        if (name.isEmpty())
            name = IntToStr(column);
        // With the headers "Name", "Name", "Name" the Text rule gives "NAME", "NAME (0)", "NAME
        // (1)"; Workbook starts each repeat at its column number, giving "NAME", "NAME (2)", "NAME
        // (3)"; DirectWorkbook writes "NAME-2" and "NAME-3".
        if (taken.contains(name.toCaseFolded())) {
            const auto candidate = [&](int n) {
                return rule == THeaderRepeat::DirectWorkbook ? QStringLiteral("%1-%2").arg(name).arg(n)
                                                             : QStringLiteral("%1 (%2)").arg(name).arg(n);
            };
            // Every number below the one noted was taken when the last repeat
            // looked, and still is: starting there finds the same name.
            const QString key = name.toCaseFolded();
            int n = std::max(rule == THeaderRepeat::Text ? 0 : column, nextNumber.value(key));
            while (taken.contains(candidate(n).toCaseFolded()))
                ++n;
            nextNumber.insert(key, n + 1);
            name = candidate(n);
        }
        taken.insert(name.toCaseFolded());
        names << name;
    }
    return names;
}

// reqFlds holds groups split on ";", each a "|" list of alternatives. A group with no usable
// alternative is skipped and any unmatched group clears ok. found lists the matching fields in
// group order, with the same field twice when two groups match it.
TRequiredFields CheckRequiredFields(const MemTable& table, const QString& reqFlds)
{
    TRequiredFields result;
    for (const QString& group : reqFlds.split(u';')) {
        if (FieldNameAlternatives(group).isEmpty())
            continue;
        const QString field = findFieldInTable(table, group);
        if (field.isEmpty())
            result.ok = false;
        else
            result.found << field;
    }
    return result;
}

// Line breaks become spaces, then one pass turns each pair of spaces into one: "a\r\nb" gives "a
// b" and then "a b", but four spaces still leave two.
QString CleanCellText(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

// The header is the first row with text in the last column, e.g. index 2 when a title fills only
// the first cell of row 0. A match on the last row, or no match, gives 0, since a header there
// would leave no data rows.
int WorkbookHeaderRow(const TSheetData& sheet)
{
    const int rows = static_cast<int>(sheet.rows.size());
    const int lastColumn = sheet.ColumnCount() - 1;
    if (rows == 0 || lastColumn < 0)
        return 0;
    for (int r = 0; r < rows; ++r) {
        if (!sheet.rows[r].value(lastColumn).isEmpty())
            return r == rows - 1 ? 0 : r;
    }
    return 0;
}

TImportSheet WorkbookSheetToTable(const TSheetData& sheet, const TRecordProgress& onRecord)
{
    TImportSheet out;
    out.name = sheet.name;
    out.kbm = std::make_unique<MemTable>(sheet.name);
    const int columns = sheet.ColumnCount();
    // Rows above the header row are not imported.
    const int headerRow = WorkbookHeaderRow(sheet);
    QStringList headers;
    const TSheetRow header = sheet.rows.value(headerRow);
    for (int c = 0; c < columns; ++c)
        headers << header.value(c);
    out.sFields = HeaderFieldNames(headers, THeaderRepeat::Workbook);
    QList<TFieldDef> defs;
    defs.reserve(columns);
    out.labels.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        // A blank header's label is the column's number, mostly its field
        // name too: then the two share one text.
        const QString label = headers[c].isEmpty() ? IntToStr(c + 1) : headers[c];
        out.labels << (label == out.sFields[c] ? out.sFields[c] : label);
        defs << ImportField(out.sFields[c], out.labels[c]);
    }
    MemTable& kbm = *out.kbm;
    kbm.DefineFields(std::move(defs));
    kbm.DisableControls();
    // For an empty sheet the count is 0 - 0 - 1 = -1; max turns it into 0.
    kbm.ReserveRecords(std::max(0, static_cast<int>(sheet.rows.size()) - headerRow - 1));
    for (qsizetype r = headerRow + 1; r < sheet.rows.size(); ++r) {
        const TSheetRow& row = sheet.rows[r];
        kbm.Append();
        for (int c = 0; c < columns; ++c) {
            // A row shorter than the header reads its missing cells as empty through value().
            QString text = CleanCellText(row.value(c));
            out.anyText = out.anyText || !text.isEmpty();
            kbm.SetFieldValue(c, TFieldValue(std::move(text)));
        }
        kbm.Post();
        if (onRecord)
            onRecord(kbm.RecordCount());
    }
    kbm.First();
    kbm.EnableControls();
    return out;
}

bool CsvTextToTable(const QString& text, const QString& name, TImportSheet& out, QString& error,
                    const TSheetLimits& limits, const TRecordProgress& onRecord)
{
    // Reset first, so even a refused text leaves out with its name and an empty table.
    out = TImportSheet();
    out.name = name;
    out.kbm = std::make_unique<MemTable>(name);
    TCsvShape shape;
    if (!ReadCsvShape(text, name, limits, std::nullopt, shape, error))
        return false;
    // Empty text succeeds with a table of no fields.
    if (shape.records.isEmpty())
        return true;
    out.sFields = HeaderFieldNames(shape.headers, THeaderRepeat::Text);
    // Text files have no separate labels: the field names serve as them.
    out.labels = out.sFields;
    QList<TFieldDef> defs;
    defs.reserve(out.sFields.size());
    for (const QString& field : std::as_const(out.sFields))
        defs << ImportField(field);
    out.kbm->DefineFields(std::move(defs));
    return FillCsvRecords(*out.kbm, shape, name, limits, onRecord, &out.anyText, error);
}

QString DecodeImportText(const QByteArray& bytes, bool& utf8)
{
    QString text;
    utf8 = DecodeCsvUtf8(bytes, text);
    return utf8 ? text : DecodeCp1251(bytes);
}

bool ReadImportFile(const QString& path, const TSheetLimits& limits, QByteArray& bytes, QString& error)
{
    // The size is checked before any byte is read; a missing file has size 0, and its error comes
    // from ReadWholeFile.
    if (QFileInfo(path).size() > limits.maxFileBytes) {
        error = QStringLiteral("Cannot read %1: the file is larger than %2 bytes").arg(path, IntToStr(limits.maxFileBytes));
        return false;
    }
    return ReadWholeFile(path, bytes, &error);
}

TImportKind ImportKindOf(const QString& fileName)
{
    // A containment test, not an ending test: "data.csv.bak" counts as text, ".xlsx" matches
    // ".xls", and a name holding both ".csv" and ".xls" is text because that test comes first.
    if (fileName.contains(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return TImportKind::Text;
    if (fileName.contains(QStringLiteral(".xls"), Qt::CaseInsensitive)
        || fileName.contains(QStringLiteral(".ods"), Qt::CaseInsensitive))
        return TImportKind::Workbook;
    return TImportKind::None;
}

QString TakeOverRefusal(const MemTable& target, const QList<const TImportSheet*>& all,
                        const QList<const TImportSheet*>& taken, const TSheetLimits& limits)
{
    // Columns are counted over all sheets' field names together with the target's, case-folded;
    // records only over the taken sheets, not the target's own. With 30,000 + 20,000 taken records
    // and 40 distinct names that makes 2,000,000 cells.
    QSet<QString> names = FoldedNames(target.FieldNames());
    for (const TImportSheet* sheet : all)
        for (const QString& field : sheet->sFields)
            names.insert(field.toCaseFolded());
    qint64 records = 0;
    for (const TImportSheet* sheet : taken)
        records += sheet->kbm->RecordCount();
    if (records * names.size() <= limits.maxCells)
        return QString();
    return QStringLiteral("Taken over together, the sheets would make a table of %1 records and %2 columns, "
                          "more than %3 cells.")
        .arg(records)
        .arg(names.size())
        .arg(limits.maxCells);
}

void CopySheetsInto(MemTable& target, const QList<const TImportSheet*>& sheets)
{
    // The fields read by their definitions, not their objects, which the
    // many fields of a wide sheet would each make.
    QList<TFieldDef> defs;
    const int kept = target.FieldCount();
    qsizetype most = kept;
    for (const TImportSheet* sheet : sheets)
        most += sheet->sFields.size();
    defs.reserve(most);
    for (int f = 0; f < kept; ++f)
        defs << target.FieldDefinition(f);
    {
        // The first spelling of a name, and its sheet's label, is kept; a later sheet repeating it
        // in another case adds no field.
        QSet<QString> names = FoldedNames(target.FieldNames());
        for (const TImportSheet* sheet : sheets)
            for (qsizetype c = 0; c < sheet->sFields.size(); ++c) {
                const QString folded = sheet->sFields[c].toCaseFolded();
                if (!names.contains(folded)) {
                    names.insert(folded);
                    defs << ImportField(sheet->sFields[c], sheet->labels.value(c));
                }
            }
    }
    target.DisableControls();
    // Only when a new field appears are the records saved and re-added.
    if (defs.size() > kept) {
        // Re-defining drops the records: they come back with the new fields blank.
        std::vector<std::vector<TFieldValue>> records(static_cast<size_t>(target.RecordCount()));
        for (int r = 0; r < target.RecordCount(); ++r)
            for (int f = 0; f < kept; ++f)
                records[static_cast<size_t>(r)].push_back(target.Value(r, f));
        // std::exchange hands over the definitions and leaves defs empty.
        target.DefineFields(std::exchange(defs, {}));
        for (std::vector<TFieldValue>& record : records) {
            target.Append();
            for (int f = 0; f < kept; ++f)
                target.SetFieldValue(f, std::move(record[static_cast<size_t>(f)]));
            target.Post();
        }
    }
    for (const TImportSheet* sheet : sheets) {
        const MemTable& source = *sheet->kbm;
        QList<int> into;
        for (int f = 0; f < source.FieldCount(); ++f)
            into << target.FieldIndex(source.FieldDefinition(f).name);
        for (int r = 0; r < source.RecordCount(); ++r) {
            target.Append();
            for (int f = 0; f < source.FieldCount(); ++f)
                if (into[f] >= 0)
                    target.SetFieldValue(into[f], source.Value(r, f));
            target.Post();
        }
    }
    target.First();
    target.EnableControls();
}

bool DirectTextToTable(const QString& text, const QString& name, MemTable& out, QString& error,
                       const TSheetLimits& limits, const TRecordProgress& onRecord)
{
    TCsvShape shape;
    // The delimiter here is always ",", never chosen from the header.
    if (!ReadCsvShape(text, name, limits, QChar(u','), shape, error))
        return false;
    // An empty text still redefines out with no fields, so its previous fields and records are
    // gone.
    DefineImportFields(out, shape.records.isEmpty() ? QStringList()
                                                    : HeaderFieldNames(shape.headers, THeaderRepeat::Text));
    return shape.records.isEmpty() || FillCsvRecords(out, shape, name, limits, onRecord, nullptr, error);
}

bool DirectWorkbookToTable(const TWorkbookData& workbook, MemTable& out, QString& error,
                           const TSheetLimits& limits, const TRecordProgress& onRecord)
{
    if (workbook.sheets.isEmpty()) {
        DefineImportFields(out, {});
        return true;
    }
    const TSheetData& first = workbook.sheets.first();
    const int columns = first.ColumnCount();
    qint64 rows = 0;
    // Each sheet's first row counts as its header, not a record; a sheet with no rows adds 0.
    for (const TSheetData& sheet : workbook.sheets)
        rows += std::max<qsizetype>(0, sheet.rows.size() - 1);
    // Every sheet is measured in the first sheet's columns: three sheets of 101 rows with 10
    // columns make 300 × 10 = 3,000 cells.
    if (rows * columns > limits.maxCells) {
        error = QStringLiteral("the rows of every sheet in the first sheet's %1 columns are more than %2 cells")
                    .arg(columns).arg(limits.maxCells);
        return false;
    }
    QStringList headers;
    // Only the first sheet's first row names the fields; other sheets' first rows are skipped, and
    // their cells past the first sheet's columns are dropped.
    for (int c = 0; c < columns; ++c)
        headers << (first.rows.isEmpty() ? QString() : first.rows.first().value(c));
    DefineImportFields(out, HeaderFieldNames(headers, THeaderRepeat::DirectWorkbook));
    out.DisableControls();
    for (const TSheetData& sheet : workbook.sheets)
        for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
            out.Append();
            for (int c = 0; c < columns; ++c)
                out.SetFieldValue(c, TFieldValue(CleanCellText(sheet.rows[r].value(c))));
            out.Post();
            if (onRecord)
                onRecord(out.RecordCount());
        }
    out.First();
    out.EnableControls();
    return true;
}

// Copies the definitions and values; the target's previous fields and records are replaced.
void ReplaceTableWith(MemTable& target, const MemTable& source)
{
    QList<TFieldDef> defs;
    defs.reserve(source.FieldCount());
    for (int f = 0; f < source.FieldCount(); ++f)
        defs << source.FieldDefinition(f);
    target.DisableControls();
    target.DefineFields(std::move(defs));
    target.ReserveRecords(source.RecordCount());
    for (int r = 0; r < source.RecordCount(); ++r) {
        target.Append();
        for (int f = 0; f < source.FieldCount(); ++f)
            target.SetFieldValue(f, TFieldValue(source.Value(r, f)));
        target.Post();
    }
    target.First();
    target.EnableControls();
}
