#include "app/data/SheetImport.h"

#include "platform/CodePage1251.h"
#include "platform/CsvText.h"
#include "platform/Numbers.h"

namespace {

TFieldDef ImportField(const QString& name, const QString& label = QString())
{
    return TFieldDef(name, TFieldType::String, kImportFieldSize, label);
}

bool NameTaken(const QStringList& taken, const QString& name)
{
    return taken.contains(name, Qt::CaseInsensitive);
}

}  // namespace

QString FieldNameStripChars()
{
    return QStringLiteral("-,.;:'|\\/ ~@");
}

QString CleanFieldName(const QString& text, const QString& characters)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c != u'\r' && c != u'\n' && !characters.contains(c))
            out += c;
    return out.toUpper();
}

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

QString findFieldInTable(const MemTable& table, const QString& names, bool /*isPart*/)
{
    const QStringList alternatives = FieldNameAlternatives(names);
    for (int f = 0; f < table.FieldCount(); ++f) {
        const QString field = table.Fields(f).FieldName().toUpper();
        for (const QString& name : alternatives)
            if (field.contains(name))
                return table.Fields(f).FieldName();
    }
    return QString();
}

QStringList HeaderFieldNames(const QStringList& headers, THeaderRepeat rule)
{
    QStringList names;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        QString name = CleanFieldName(headers[i]);
        if (name.isEmpty())
            name = IntToStr(column);
        if (NameTaken(names, name)) {
            const auto candidate = [&](int n) {
                return rule == THeaderRepeat::DirectWorkbook ? QStringLiteral("%1-%2").arg(name).arg(n)
                                                             : QStringLiteral("%1 (%2)").arg(name).arg(n);
            };
            int n = rule == THeaderRepeat::Text ? 0 : column;
            while (NameTaken(names, candidate(n)))
                ++n;
            name = candidate(n);
        }
        names << name;
    }
    return names;
}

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

QString CleanCellText(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

int WorkbookHeaderRow(const TSheetData& sheet)
{
    const int rows = static_cast<int>(sheet.rows.size());
    const int lastColumn = sheet.ColumnCount() - 1;
    if (rows == 0 || lastColumn < 0)
        return 0;
    for (int r = 0; r < rows; ++r) {
        const QStringList& row = sheet.rows[r];
        if (lastColumn < row.size() && !row[lastColumn].isEmpty())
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
    const int headerRow = WorkbookHeaderRow(sheet);
    QStringList headers;
    for (int c = 0; c < columns; ++c) {
        const QStringList* row = headerRow < sheet.rows.size() ? &sheet.rows[headerRow] : nullptr;
        headers << (row && c < row->size() ? (*row)[c] : QString());
    }
    out.sFields = HeaderFieldNames(headers, THeaderRepeat::Workbook);
    QList<TFieldDef> defs;
    for (int c = 0; c < columns; ++c) {
        out.labels << (headers[c].isEmpty() ? IntToStr(c + 1) : headers[c]);
        defs << ImportField(out.sFields[c], out.labels[c]);
    }
    MemTable& kbm = *out.kbm;
    kbm.DefineFields(defs);
    kbm.DisableControls();
    kbm.ReserveRecords(std::max(0, static_cast<int>(sheet.rows.size()) - headerRow - 1));
    for (qsizetype r = headerRow + 1; r < sheet.rows.size(); ++r) {
        const QStringList& row = sheet.rows[r];
        kbm.Append();
        for (int c = 0; c < columns; ++c) {
            QString text = c < row.size() ? CleanCellText(row[c]) : QString();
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
    out = TImportSheet();
    out.name = name;
    out.kbm = std::make_unique<MemTable>(name);
    const QStringList records = SplitCsvRecords(text);
    if (records.isEmpty())
        return true;
    if (records.size() - 1 > limits.maxRows) {
        error = QStringLiteral("%1 has more than %2 rows").arg(name).arg(limits.maxRows);
        return false;
    }
    const QChar delimiter = ChooseCsvDelimiter(records.first());
    QStringList headers = SplitCsvLine(records.first(), delimiter);
    out.sFields = HeaderFieldNames(headers, THeaderRepeat::Text);
    out.labels = out.sFields;
    QList<TFieldDef> defs;
    for (const QString& field : std::as_const(out.sFields))
        defs << ImportField(field);
    MemTable& kbm = *out.kbm;
    kbm.DefineFields(defs);
    kbm.DisableControls();
    kbm.ReserveRecords(static_cast<int>(records.size() - 1));
    const int columns = kbm.FieldCount();
    for (qsizetype r = 1; r < records.size(); ++r) {
        QStringList values = SplitCsvLine(records[r], delimiter);
        kbm.Append();
        for (int c = 0; c < columns && c < values.size(); ++c) {
            if (values[c].size() > limits.maxCellChars) {
                kbm.Cancel();
                kbm.EnableControls();
                kbm.EmptyTable();
                error = QStringLiteral("%1: the value in row %2, column %3 holds more than %4 characters")
                            .arg(name).arg(r + 1).arg(c + 1).arg(limits.maxCellChars);
                return false;
            }
            out.anyText = out.anyText || !values[c].isEmpty();
            kbm.SetFieldValue(c, TFieldValue(std::move(values[c])));
        }
        kbm.Post();
        if (onRecord)
            onRecord(kbm.RecordCount());
    }
    kbm.First();
    kbm.EnableControls();
    return true;
}

QString DecodeImportText(const QByteArray& bytes, bool& utf8)
{
    QString text;
    utf8 = DecodeCsvUtf8(bytes, text);
    return utf8 ? text : DecodeCp1251(bytes);
}

TImportKind ImportKindOf(const QString& fileName)
{
    if (fileName.contains(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return TImportKind::Text;
    if (fileName.contains(QStringLiteral(".xls"), Qt::CaseInsensitive)
        || fileName.contains(QStringLiteral(".ods"), Qt::CaseInsensitive))
        return TImportKind::Workbook;
    return TImportKind::None;
}

void CopySheetsInto(MemTable& target, const QList<const TImportSheet*>& sheets)
{
    QList<TFieldDef> defs;
    QStringList names = target.FieldNames();
    for (int f = 0; f < target.FieldCount(); ++f) {
        const TField& field = target.Fields(f);
        defs << TFieldDef(field.FieldName(), field.DataType(), field.Size(), field.DisplayLabel(), field.Alignment());
    }
    const int kept = target.FieldCount();
    for (const TImportSheet* sheet : sheets)
        for (qsizetype c = 0; c < sheet->sFields.size(); ++c)
            if (!NameTaken(names, sheet->sFields[c])) {
                names << sheet->sFields[c];
                defs << ImportField(sheet->sFields[c], sheet->labels.value(c));
            }
    target.DisableControls();
    if (defs.size() > kept) {
        // Re-defining drops the records: they come back with the new fields blank.
        std::vector<std::vector<TFieldValue>> records(static_cast<size_t>(target.RecordCount()));
        for (int r = 0; r < target.RecordCount(); ++r)
            for (int f = 0; f < kept; ++f)
                records[static_cast<size_t>(r)].push_back(target.Value(r, f));
        target.DefineFields(defs);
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
        for (int f = 0; f < source.FieldCount(); ++f) {
            const TField* field = target.FindField(source.Fields(f).FieldName());
            into << (field ? field->Index() : -1);
        }
        for (int r = 0; r < source.RecordCount(); ++r) {
            target.Append();
            for (int f = 0; f < source.FieldCount(); ++f)
                if (into[f] >= 0)
                    target.Fields(into[f]).SetValue(source.Value(r, f));
            target.Post();
        }
    }
    target.First();
    target.EnableControls();
}

namespace {

void DefineImportFields(MemTable& out, const QStringList& names)
{
    QList<TFieldDef> defs;
    for (const QString& name : names)
        defs << ImportField(name);
    out.DefineFields(defs);
}

}  // namespace

bool DirectTextToTable(const QString& text, const QString& name, MemTable& out, QString& error,
                       const TSheetLimits& limits, const TRecordProgress& onRecord)
{
    const QStringList records = SplitCsvRecords(text);
    if (records.isEmpty()) {
        DefineImportFields(out, {});
        return true;
    }
    if (records.size() - 1 > limits.maxRows) {
        error = QStringLiteral("%1 has more than %2 rows").arg(name).arg(limits.maxRows);
        return false;
    }
    DefineImportFields(out, HeaderFieldNames(SplitCsvLine(records.first(), u','), THeaderRepeat::Text));
    out.DisableControls();
    const int columns = out.FieldCount();
    for (qsizetype r = 1; r < records.size(); ++r) {
        QStringList values = SplitCsvLine(records[r], u',');
        out.Append();
        for (int c = 0; c < columns && c < values.size(); ++c) {
            if (values[c].size() > limits.maxCellChars) {
                out.Cancel();
                out.EnableControls();
                out.EmptyTable();
                error = QStringLiteral("%1: the value in row %2, column %3 holds more than %4 characters")
                            .arg(name).arg(r + 1).arg(c + 1).arg(limits.maxCellChars);
                return false;
            }
            out.SetFieldValue(c, TFieldValue(std::move(values[c])));
        }
        out.Post();
        if (onRecord)
            onRecord(out.RecordCount());
    }
    out.First();
    out.EnableControls();
    return true;
}

void DirectWorkbookToTable(const TWorkbookData& workbook, MemTable& out, const TRecordProgress& onRecord)
{
    if (workbook.sheets.isEmpty()) {
        DefineImportFields(out, {});
        return;
    }
    const TSheetData& first = workbook.sheets.first();
    const int columns = first.ColumnCount();
    QStringList headers;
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
}

void ReplaceTableWith(MemTable& target, const MemTable& source)
{
    QList<TFieldDef> defs;
    for (int f = 0; f < source.FieldCount(); ++f) {
        const TField& field = source.Fields(f);
        defs << TFieldDef(field.FieldName(), field.DataType(), field.Size(), field.DisplayLabel(), field.Alignment());
    }
    target.DisableControls();
    target.DefineFields(defs);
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
