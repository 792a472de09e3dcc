/*
 * Tests pin down how imported sheets and text files become tables: header texts cleaned into field
 * names, fields found by part of a name, required groups checked, repeated headers numbered, text
 * decoded and parsed, size limits enforced, workbook header rows located and sheets merged into a
 * target table. Most tests run a table of cases under SCOPED_TRACE, so a failure names its case.
 * Limits are checked on both the preview path (CsvTextToTable into a TImportSheet) and the direct
 * path (DirectTextToTable or DirectWorkbookToTable into a MemTable). Both paths are expected to
 * leave no records when they refuse input.
 */
#include "app/data/SheetImport.h"
#include "platform/CodePage1251.h"
#include "tests/support/lib/SheetRows.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Builds an empty table named "t" whose fields are all strings of kImportFieldSize, in the given
// order; the field searches below depend on that order.
MemTable TableOf(const QStringList& fields)
{
    QList<TFieldDef> defs;
    for (const QString& f : fields)
        defs << TFieldDef(f, TFieldType::String, kImportFieldSize);
    return MemTable(QStringLiteral("t"), defs);
}

// Reads one field of every record as text by record index, so whole columns, blank values included
// as empty strings, can be compared in one check.
QStringList Column(const MemTable& table, int field)
{
    QStringList values;
    for (int r = 0; r < table.RecordCount(); ++r)
        values << table.Value(r, field).AsString();
    return values;
}

TEST(SheetImport, HeaderTextsAreCleanedToFieldNames)
{
    // Blanks, the listed punctuation, CR and LF are dropped and the rest is upper-cased, so "Рег.
    // номер" loses its dot and blank to become "РЕГНОМЕР", while parentheses, underscore and hash
    // survive.
    const struct {
        const char* name;
        QString text;
        QString field;
    } cases[] = {
        {"Cyrillic with a dot and a blank", QStringLiteral("Рег. номер"), QStringLiteral("РЕГНОМЕР")},
        {"every listed character", QStringLiteral("a-b,c.d;e:f'g|h\\i/j k~l@m"), QStringLiteral("ABCDEFGHIJKLM")},
        {"CR and LF", QStringLiteral("two\r\nlines"), QStringLiteral("TWOLINES")},
        {"other characters kept", QStringLiteral("a(1)_b#"), QStringLiteral("A(1)_B#")},
        {"only removed characters", QStringLiteral(" .-"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanFieldName(c.text), c.field);
    }
}

TEST(SheetImport, FieldsAreFoundByAPartOfTheirNameInTableOrder)
{
    const MemTable table = TableOf({"NAME", "REGNO", "PHONE"});
    // The table is scanned in field order, and a field matches when any alternative is part of its
    // name; so "reg|name" gives NAME, the first field, not REGNO. Every case with an empty
    // alternative, literal or left empty by cleaning, expects no field.
    const struct {
        const char* name;
        QString names;
        QString field;
    } cases[] = {
        {"table order wins over name order", QStringLiteral("reg|name"), QStringLiteral("NAME")},
        {"part of a name", QStringLiteral("hon"), QStringLiteral("PHONE")},
        {"names are cleaned", QStringLiteral("reg.no"), QStringLiteral("REGNO")},
        {"none matches", QStringLiteral("fax|mail"), QString()},
        {"empty alternative after a name", QStringLiteral("x|"), QString()},
        {"empty alternative between names", QStringLiteral("x||y"), QString()},
        {"only removed characters", QStringLiteral(". |-"), QString()},
        {"empty list", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findFieldInTable(table, c.names), c.field);
    }
}

TEST(SheetImport, RequiredGroupsNeedAFieldEach)
{
    const MemTable table = TableOf({"NAME", "REGNO", "PHONE"});
    // Groups are split by ';' and alternatives by '|'. ok holds only when each non-empty group
    // finds a field, and found lists the fields that did match, so "reg;fax" fails yet still
    // reports REGNO.
    const struct {
        const char* name;
        QString reqFlds;
        bool ok;
        QStringList found;
    } cases[] = {
        {"none asked", QString(), true, {}},
        {"all present", QStringLiteral("reg;phone|fax"), true, {"REGNO", "PHONE"}},
        {"one missing", QStringLiteral("reg;fax"), false, {"REGNO"}},
        {"trailing alternative separator", QStringLiteral("fax|"), false, {}},
        {"empty groups left out", QStringLiteral(";name;;"), true, {"NAME"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRequiredFields result = CheckRequiredFields(table, c.reqFlds);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.found, c.found);
    }
}

TEST(SheetImport, RepeatedHeadersGetUniqueNames)
{
    const QStringList headers = {"Name", "name", "NAME", "", "Town"};
    // The text rule numbers repeats from 0, while the workbook rules number the second occurrence
    // 2 and the third 3, with " (n)" or "-n". An empty header becomes its 1-based column number,
    // here "4".
    const struct {
        const char* name;
        THeaderRepeat rule;
        QStringList fields;
    } cases[] = {
        {"text file", THeaderRepeat::Text, {"NAME", "NAME (0)", "NAME (1)", "4", "TOWN"}},
        {"workbook", THeaderRepeat::Workbook, {"NAME", "NAME (2)", "NAME (3)", "4", "TOWN"}},
        {"direct workbook", THeaderRepeat::DirectWorkbook, {"NAME", "NAME-2", "NAME-3", "4", "TOWN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeaderFieldNames(headers, c.rule), c.fields);
    }
    // A header that already reads like a renamed one pushes the number on.
    EXPECT_EQ(HeaderFieldNames({"A", "A (0)", "A"}, THeaderRepeat::Text), (QStringList{"A", "A(0)", "A (0)"}));
    // The empty second header takes its column number, "2", which no other header uses.
    EXPECT_EQ(HeaderFieldNames({"1", ""}, THeaderRepeat::Workbook), (QStringList{"1", "2"}));
    // Here the first header is already "2", so the empty header's "2" is itself a repeat and
    // becomes "2 (2)".
    EXPECT_EQ(HeaderFieldNames({"2", ""}, THeaderRepeat::Workbook), (QStringList{"2", "2 (2)"}));
}

TEST(SheetImport, ManyRepeatsOfOneHeaderStayUniqueAndInOrder)
{
    // With 3000 equal headers, the text rule's last name is "A (2998)" because its numbering
    // starts at 0 on the second header; the set size proves no two names collide.
    constexpr int kRepeats = 3000;
    const QStringList headers(kRepeats, QStringLiteral("a"));
    const struct {
        const char* name;
        THeaderRepeat rule;
        QString second;
        QString last;
    } cases[] = {
        {"text file", THeaderRepeat::Text, QStringLiteral("A (0)"), QStringLiteral("A (2998)")},
        {"workbook", THeaderRepeat::Workbook, QStringLiteral("A (2)"), QStringLiteral("A (3000)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList names = HeaderFieldNames(headers, c.rule);
        ASSERT_EQ(names.size(), kRepeats);
        EXPECT_EQ(names[1], c.second);
        EXPECT_EQ(names.last(), c.last);
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), kRepeats);
    }
}

TEST(SheetImport, TextFilesImportInUtf8AndWindows1251)
{
    // The row text holds a quoted value containing the ';' separator, a repeated header and a
    // short last row; the expected columns show the quoted ';' kept in the value and a missing
    // trailing cell read as empty.
    const QString text = QStringLiteral("Рег. номер;Град;Град\r\nСА1234ВХ;\"София; БГ\";x\r\nB1;Пловдив\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"UTF-8", text.toUtf8(), true},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), true},
        {"Windows-1251", EncodeCp1251(text), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // utf8 starts as the opposite of the expected result, so the check proves DecodeImportText
        // sets it rather than leaving it alone.
        bool utf8 = !c.utf8;
        const QString decoded = DecodeImportText(c.bytes, utf8);
        EXPECT_EQ(utf8, c.utf8);
        TImportSheet sheet;
        QString error;
        ASSERT_TRUE(CsvTextToTable(decoded, QStringLiteral("cars.csv"), sheet, error));
        EXPECT_EQ(sheet.kbm->FieldNames(), (QStringList{QStringLiteral("РЕГНОМЕР"), QStringLiteral("ГРАД"), QStringLiteral("ГРАД (0)")}));
        EXPECT_EQ(Column(*sheet.kbm, 0), (QStringList{QStringLiteral("СА1234ВХ"), "B1"}));
        EXPECT_EQ(Column(*sheet.kbm, 1), (QStringList{QStringLiteral("София; БГ"), QStringLiteral("Пловдив")}));
        EXPECT_EQ(Column(*sheet.kbm, 2), (QStringList{"x", ""}));
    }
}

TEST(SheetImport, TextFilesPastTheBoundsAreRefused)
{
    TImportSheet sheet;
    QString error;
    // Three data rows against maxRows 2 is refused; the header line is not counted as a row.
    EXPECT_FALSE(CsvTextToTable(QStringLiteral("A\n1\n2\n3\n"), QStringLiteral("big.csv"), sheet, error,
                                TSheetLimits{.maxRows = 2}));
    EXPECT_TRUE(error.contains(QStringLiteral("big.csv"))) << error.toStdString();
    EXPECT_FALSE(CsvTextToTable(QStringLiteral("A,B\n1,123456\n"), QStringLiteral("wide.csv"), sheet, error,
                                TSheetLimits{.maxCellChars = 5}));
    EXPECT_TRUE(error.contains(QStringLiteral("more than 5 characters"))) << error.toStdString();
    // The same sheet was reused for both refusals, and it is left with no records.
    EXPECT_EQ(sheet.kbm->RecordCount(), 0);
}

TEST(SheetImport, TheDirectTextImportKeepsTheSameBounds)
{
    // The direct path must refuse the same inputs, with an error naming the file and the broken
    // bound.
    struct Case {
        const char* name;
        QString text;
        TSheetLimits limits;
        QString error;
    };
    const Case cases[] = {
        {"too many rows", QStringLiteral("A\n1\n2\n3\n"), TSheetLimits{.maxRows = 2}, QStringLiteral("more than 2 rows")},
        {"too long a value", QStringLiteral("A,B\n1,123456\n"), TSheetLimits{.maxCellChars = 5},
         QStringLiteral("more than 5 characters")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table;
        QString error;
        EXPECT_FALSE(DirectTextToTable(c.text, QStringLiteral("big.csv"), table, error, c.limits));
        EXPECT_TRUE(error.contains(QStringLiteral("big.csv")) && error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(table.RecordCount(), 0);
    }
}

TEST(SheetImport, TextFilesAtTheLimitsAreTakenAndOnePastRefused)
{
    // Two rows of three columns, the longest value of three characters.
    const QString text = QStringLiteral("A,B,C\n1,22,333\n4,5,6\n");
    // The text has 2 data rows, 3 columns, 2 × 3 = 6 cells and a longest value of 3 characters, so
    // each atLimit value equals the count and is taken, and each onePast value is one below and is
    // refused.
    const struct {
        const char* name;
        TSheetLimits atLimit;
        TSheetLimits onePast;
        QString says;
    } cases[] = {
        {"rows", {.maxRows = 2}, {.maxRows = 1}, QStringLiteral("more than 1 rows")},
        {"columns", {.maxColumns = 3}, {.maxColumns = 2}, QStringLiteral("more than 2 columns")},
        {"cells", {.maxCells = 6}, {.maxCells = 5}, QStringLiteral("more than 5 cells")},
        {"characters of a value", {.maxCellChars = 3}, {.maxCellChars = 2}, QStringLiteral("more than 2 characters")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImportSheet sheet;
        MemTable direct;
        QString error;
        EXPECT_TRUE(CsvTextToTable(text, QStringLiteral("t.csv"), sheet, error, c.atLimit)) << error.toStdString();
        EXPECT_EQ(sheet.kbm->RecordCount(), 2);
        EXPECT_TRUE(DirectTextToTable(text, QStringLiteral("t.csv"), direct, error, c.atLimit)) << error.toStdString();
        EXPECT_EQ(direct.RecordCount(), 2);

        EXPECT_FALSE(CsvTextToTable(text, QStringLiteral("t.csv"), sheet, error, c.onePast));
        EXPECT_TRUE(error.contains(QStringLiteral("t.csv")) && error.contains(c.says)) << error.toStdString();
        EXPECT_EQ(sheet.kbm->RecordCount(), 0);
        MemTable refused;
        // Cleared so the direct check cannot pass on the preview's message.
        error.clear();
        EXPECT_FALSE(DirectTextToTable(text, QStringLiteral("t.csv"), refused, error, c.onePast));
        EXPECT_TRUE(error.contains(QStringLiteral("t.csv")) && error.contains(c.says)) << error.toStdString();
        EXPECT_EQ(refused.RecordCount(), 0);
    }
}

TEST(SheetImport, TheDirectWorkbookImportKeepsEverySheetsRowsInTheCellsLimit)
{
    // The first sheet's three columns, for one row of it and two of the second.
    TWorkbookData book;
    book.sheets << SheetOfRows(QStringLiteral("a"), {{"A", "B", "C"}, {"1"}})
                << SheetOfRows(QStringLiteral("b"), {{"x"}, {"2"}, {"3", "4", "5", "6"}});
    MemTable taken;
    QString error;
    // Each sheet's header row is not a record, giving 3 records in 3 fields, and 9 cells is
    // exactly taken while 8 is refused.
    ASSERT_TRUE(DirectWorkbookToTable(book, taken, error, {.maxCells = 9})) << error.toStdString();
    EXPECT_EQ(taken.RecordCount(), 3);
    EXPECT_EQ(taken.FieldCount(), 3);
    MemTable refused;
    EXPECT_FALSE(DirectWorkbookToTable(book, refused, error, {.maxCells = 8}));
    EXPECT_TRUE(error.contains(QStringLiteral("more than 8 cells"))) << error.toStdString();
    EXPECT_EQ(refused.RecordCount(), 0);
}

TEST(SheetImport, WorkbookSheetsTakeTheirHeaderFromTheLastColumnsFirstValue)
{
    // A title row above the header is skipped; a sheet whose only row reaching the last column is
    // its final row, and an empty sheet, both give row 0.
    const struct {
        const char* name;
        QList<QStringList> rows;
        int headerRow;
    } cases[] = {
        {"title above the header", {{"Report"}, {"A", "B"}, {"1", "2"}}, 1},
        {"header in the first row", {{"A", "B"}, {"1", "2"}}, 0},
        {"only the last row reaches the last column", {{"A"}, {"1", "2"}}, 0},
        {"empty sheet", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WorkbookHeaderRow(SheetOfRows(QStringLiteral("s"), c.rows)), c.headerRow);
    }

    // Field names follow the workbook numbering, while labels keep the header text and take the
    // column number only where it is empty, as "3". CR LF in a value becomes one blank, giving "a
    // b", and the short row {"c"} is still a record.
    const TImportSheet sheet = WorkbookSheetToTable(
        SheetOfRows(QStringLiteral("s"), {{"Report"}, {"Name", "Name", "", "Unit"}, {"a\r\nb", "x  \n y"}, {"c"}}));
    EXPECT_EQ(sheet.kbm->FieldNames(), (QStringList{"NAME", "NAME (2)", "3", "UNIT"}));
    EXPECT_EQ(sheet.labels, (QStringList{"Name", "Name", "3", "Unit"}));
    EXPECT_EQ(sheet.kbm->Fields(0).DisplayLabel(), QStringLiteral("Name"));
    ASSERT_EQ(sheet.kbm->RecordCount(), 2);
    EXPECT_EQ(sheet.kbm->Value(0, 0).AsString(), QStringLiteral("a b"));
    // Blanks are halved in one pass, as stored imports have them.
    EXPECT_EQ(sheet.kbm->Value(0, 1).AsString(), QStringLiteral("x  y"));
    EXPECT_TRUE(sheet.anyText);
}

TEST(SheetImport, WorkbookValuesFarApartLandInTheirColumns)
{
    // A header from the first column to the last, a blank row, and a row whose
    // one value lies in the last column.
    constexpr int kColumns = 16'384;
    // QStringList(kColumns) holds empty strings, so only the first and last headers carry text.
    QStringList header(kColumns);
    header.first() = QStringLiteral("ID");
    header.last() = QStringLiteral("Last");
    QStringList last(kColumns);
    last.last() = QStringLiteral("z");
    const TSheetData sheet = SheetOfRows(QStringLiteral("s"), {header, {}, last});

    const TImportSheet preview = WorkbookSheetToTable(sheet);
    MemTable direct;
    QString error;
    ASSERT_TRUE(DirectWorkbookToTable(TWorkbookData{{sheet}}, direct, error)) << error.toStdString();
    // Preview and direct imports must give the same layout; the blank row is kept as a record of
    // empty values, and the lone "z" lands in column 16384.
    for (const MemTable* table : {preview.kbm.get(), &direct}) {
        ASSERT_EQ(table->FieldCount(), kColumns);
        EXPECT_EQ(table->Fields(0).FieldName(), QStringLiteral("ID"));
        EXPECT_EQ(table->Fields(kColumns - 1).FieldName(), QStringLiteral("LAST"));
        ASSERT_EQ(table->RecordCount(), 2);
        EXPECT_EQ(Column(*table, 0), (QStringList{"", ""}));
        EXPECT_EQ(Column(*table, kColumns - 2), (QStringList{"", ""}));
        EXPECT_EQ(Column(*table, kColumns - 1), (QStringList{"", "z"}));
    }
    // An empty header's label is its 1-based column number.
    EXPECT_EQ(preview.labels[1], QStringLiteral("2"));
    EXPECT_TRUE(preview.anyText);
}

TEST(SheetImport, TakeOverAddsMissingFieldsAndKeepsTheTargetsRecords)
{
    // The target holds one record before the copy; it must stay first, with the sheets' records
    // appended after it in sheet order.
    MemTable target = TableOf({"NAME"});
    target.Append();
    target.Fields(0).SetAsString(QStringLiteral("kept"));
    target.Post();
    TImportSheet a;
    QString error;
    ASSERT_TRUE(CsvTextToTable(QStringLiteral("Name,Town\nIvan,Sofia\n"), QStringLiteral("a"), a, error));
    TImportSheet b;
    ASSERT_TRUE(CsvTextToTable(QStringLiteral("Phone;Name\n0888;Maria\n"), QStringLiteral("b"), b, error));
    // Values are matched by field name, so sheet b's ';' separator and reversed column order still
    // put "Maria" under NAME; fields not yet present are added at the end with kImportFieldSize,
    // and cells a sheet lacks stay empty.
    CopySheetsInto(target, {&a, &b});
    EXPECT_EQ(target.FieldNames(), (QStringList{"NAME", "TOWN", "PHONE"}));
    EXPECT_EQ(Column(target, 0), (QStringList{"kept", "Ivan", "Maria"}));
    EXPECT_EQ(Column(target, 1), (QStringList{"", "Sofia", ""}));
    EXPECT_EQ(Column(target, 2), (QStringList{"", "", "0888"}));
    EXPECT_EQ(target.Fields(2).Size(), kImportFieldSize);
}

TEST(SheetImport, TakingOverAndReplacingKeepTheFieldsAsTheyWereDefined)
{
    // ID has a type, label and alignment unlike imported fields; NAME has size 12, and its label
    // is expected to default to the name.
    const QList<TFieldDef> defs = {
        {QStringLiteral("ID"), TFieldType::Integer, 0, QStringLiteral("Номер"),
         TFieldAlignment::Center},
        {QStringLiteral("NAME"), TFieldType::String, 12},
    };
    TImportSheet sheet;
    QString error;
    ASSERT_TRUE(CsvTextToTable(QStringLiteral("Name,Town\nIvan,Sofia\n"), QStringLiteral("a"),
                               sheet, error));
    MemTable taken(QStringLiteral("taken"), defs);
    CopySheetsInto(taken, {&sheet});
    MemTable replaced;
    // The copy must carry over the field definitions as well as the records, since both tables
    // face the same checks.
    ReplaceTableWith(replaced, taken);
    for (const MemTable* table : {&taken, &replaced}) {
        ASSERT_EQ(table->FieldNames(), (QStringList{"ID", "NAME", "TOWN"}));
        const TField& id = table->Fields(0);
        EXPECT_EQ(id.DataType(), TFieldType::Integer);
        EXPECT_EQ(id.DisplayLabel(), QStringLiteral("Номер"));
        EXPECT_EQ(id.Alignment(), TFieldAlignment::Center);
        EXPECT_EQ(table->Fields(1).Size(), 12);
        EXPECT_EQ(table->Fields(1).DisplayLabel(), QStringLiteral("NAME"));
        EXPECT_EQ(table->Fields(2).Size(), kImportFieldSize);
        EXPECT_EQ(Column(*table, 1), QStringList{"Ivan"});
        EXPECT_EQ(Column(*table, 2), QStringList{"Sofia"});
    }
}

TEST(SheetImport, FileNamesChooseTheImportByTheirParts)
{
    // The name's parts decide, case-insensitively: "a.csv.xls" is a text import, so a csv part
    // outranks a final xls, and an unknown extension gives None.
    const struct {
        const char* name;
        TImportKind kind;
    } cases[] = {
        {"a.CSV", TImportKind::Text}, {"a.csv.xls", TImportKind::Text}, {"a.xlsx", TImportKind::Workbook},
        {"a.Xls", TImportKind::Workbook}, {"a.ods", TImportKind::Workbook}, {"a.txt", TImportKind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportKindOf(QString::fromLatin1(c.name)), c.kind);
    }
}

}  // namespace
