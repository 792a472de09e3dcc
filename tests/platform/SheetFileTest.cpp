/*
 * Tests ReadSheetFile and ReadXlsx on workbooks built in two ways. Some are converted by
 * LibreOffice from CSV or flat ODS text, once for each of the xlsx, ods and xls formats. Others
 * are xlsx packages that XlsxOf assembles from hand-written sheet XML. Results are compared as
 * text rows against expected tables. The cases cover sheet names and order, blank rows and
 * columns, refusal under each TSheetLimits bound with a message naming the file, damaged and
 * foreign files, sheet targets that resolve outside the package, cells out of order or named
 * twice, and parsing of cell references.
 */
#include "platform/SheetFile.h"
#include "platform/XlsxReader.h"
#include "tests/support/lib/FlatOds.h"
#include "tests/support/lib/LibreOffice.h"
#include "tests/support/lib/ScratchFolder.h"
#include "tests/support/lib/SheetRows.h"
#include "tests/support/lib/XlsxFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Cyrillic text, a value with embedded quotes and a value with a comma test both decoding and
// quoting; the same table serves the CSV and the ODS sources.
const TRows& CarRows()
{
    static const TRows rows = {
        {QStringLiteral("Рег. номер"), "Name", "Value", "Town"},
        {QStringLiteral("СА1234ВХ"), "Ivan \"Big\" Petrov", "3.5", "Sofia, BG"},
        {"B5678", QStringLiteral("Мария"), "42", "Plovdiv"},
    };
    return rows;
}

// Inner quotes are doubled, and the comma in "Sofia, BG" stays inside one value because the value
// is quoted.
const char kCarCsv[] =
    "Рег. номер,Name,Value,Town\n"
    "СА1234ВХ,\"Ivan \"\"Big\"\" Petrov\",3.5,\"Sofia, BG\"\n"
    "B5678,Мария,42,Plovdiv\n";

// A second sheet with a blank row and a blank column between values, and a
// cell of two lines.
const FixtureSheet& NotesSheet()
{
    static const FixtureSheet sheet{QStringLiteral("Бележки"),
                                    {{"ID", "", "NOTE"}, {}, {"7", "", "line1\nline2"}}};
    return sheet;
}

struct FormatCase {
    const char* name;
    const char* extension;
};

// INSTANTIATE_TEST_SUITE_P below runs each TEST_P once for xlsx, ods and xls, and the parameter's
// extension picks the conversion target.
class SheetFileFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SheetFileFormats, OneSheetFromTextFileReadsItsCells)
{
    ScratchFolder scratch;
    const QString csv = scratch.Put(QStringLiteral("cars.csv"), QByteArray(kCarCsv));
    // The converted file's only sheet takes the CSV's base name, "cars", as the next checks
    // require.
    const std::optional<QString> file =
        ConvertFileWithLibreOffice(scratch, csv, QString::fromLatin1(GetParam().extension), QStringLiteral("CSV:44,34,76,1"));
    ASSERT_TRUE(file);
    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadSheetFile(*file, book, error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    EXPECT_EQ(book.sheets[0].name, QStringLiteral("cars"));
    EXPECT_EQ(TextRows(book.sheets[0]), CarRows());

    // Limits refuse the file with a message naming it, and give no sheet.
    const struct {
        const char* name;
        TSheetLimits limits;
        const char* says;
    } bounds[] = {
        {"rows", TSheetLimits{.maxRows = 2}, "more than 2 rows"},
        {"cell", TSheetLimits{.maxCellChars = 8}, "more than 8 characters"},
        {"cells", TSheetLimits{.maxCells = 5}, "more than 5"},
    };
    for (const auto& bound : bounds) {
        SCOPED_TRACE(bound.name);
        EXPECT_FALSE(ReadSheetFile(*file, book, error, bound.limits));
        // book still holds the sheet from the successful read above, so a refusal must empty it
        // rather than leave it untouched.
        EXPECT_TRUE(book.sheets.isEmpty());
        EXPECT_TRUE(error.contains(*file)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(bound.says))) << error.toStdString();
    }

    // The same file damaged: cut short, or with bytes overwritten in its middle.
    const QByteArray good = *ScratchFolder::Contents(*file);
    QByteArray overwritten = good;
    // Sets 64 bytes, starting a third of the way in, to one fixed byte, which leaves the file's
    // size unchanged.
    for (qsizetype i = good.size() / 3; i < good.size() / 3 + 64; ++i)
        overwritten[i] = '\x5A';
    const struct {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"cut to half", good.left(good.size() / 2)},
        {"cut to the magic", good.left(8)},
        {"overwritten", overwritten},
        {"empty", QByteArray()},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        // Every case is written to the same path, with the extension of the format under test.
        const QString path = scratch.Put(QStringLiteral("damaged.") + QString::fromLatin1(GetParam().extension), d.bytes);
        const bool read = ReadSheetFile(path, book, error);
        if (read) {
            // Damage a reader cannot see may only blank or change cells, never add sheets.
            EXPECT_LE(book.sheets.size(), 1);
        } else {
            // A refused damaged file must be named in the error and leave no sheets, as in the
            // limit cases.
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_TRUE(book.sheets.isEmpty());
        }
    }
}

TEST_P(SheetFileFormats, TwoSheetsKeepTheirOrderNamesAndBlanks)
{
    ScratchFolder scratch;
    // FlatOds builds one flat ODS text from named sheets, and the conversion must keep both sheets
    // in this order.
    const QString fods = scratch.Put(QStringLiteral("two.fods"), FlatOds({{QStringLiteral("Коли"), CarRows()}, NotesSheet()}));
    const std::optional<QString> file = ConvertFileWithLibreOffice(scratch, fods, QString::fromLatin1(GetParam().extension));
    ASSERT_TRUE(file);
    TWorkbookData book;
    QString error;
    ASSERT_TRUE(ReadSheetFile(*file, book, error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.sheets[0].name, QStringLiteral("Коли"));
    EXPECT_EQ(TextRows(book.sheets[0]), CarRows());
    EXPECT_EQ(book.sheets[1].name, NotesSheet().name);
    EXPECT_EQ(TextRows(book.sheets[1]), NotesSheet().rows);
    // ColumnCount includes the blank middle column, giving 3 although only columns 0 and 2 hold
    // values.
    EXPECT_EQ(book.sheets[1].ColumnCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Formats, SheetFileFormats,
                         ::testing::Values(FormatCase{"xlsx", "xlsx"}, FormatCase{"ods", "ods"}, FormatCase{"xls", "xls"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetFile, FilesThatAreNoWorkbookAreRefusedWithTheirName)
{
    ScratchFolder scratch;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"text", QByteArray("a,b\n1,2\n"), "not a workbook"},
        {"zip without a workbook", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'), "no workbook"},
        {"OLE header only", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'), "Cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is saved as book.xlsx yet expects its own message, so the messages follow the
        // bytes, not the extension.
        const QString path = scratch.Put(QStringLiteral("book.xlsx"), c.bytes);
        TWorkbookData book;
        QString error;
        EXPECT_FALSE(ReadSheetFile(path, book, error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
    }
    TWorkbookData book;
    QString error;
    // A missing file is refused too, and its name appears in the error.
    EXPECT_FALSE(ReadSheetFile(scratch.PathOf(QStringLiteral("missing.xls")), book, error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.xls"))) << error.toStdString();
}

TEST(SheetFile, SheetPartsAreFoundInsideThePackageOnly)
{
    // The workbook names its sheets' parts relative to its own folder "xl".
    const struct {
        const char* target;
        bool read;
    } cases[] = {
        {"worksheets/sheet1.xml", true},
        {"/xl/worksheets/sheet1.xml", true},
        {"./worksheets/../worksheets/sheet1.xml", true},
        {"../xl/worksheets/sheet1.xml", true},
        {"..", false},
        {"../..", false},
        {"../../../../etc/passwd", false},
        {"worksheets/../../../sheet1.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        TXlsxOneSheet book;
        book.target = QString::fromLatin1(c.target);
        // XlsxOf builds a package whose workbook points at this target, and whose sheet reads as
        // the single value ID when found.
        const QByteArray bytes = XlsxOf(book);
        ASSERT_FALSE(bytes.isEmpty());
        TWorkbookData out;
        QString error;
        EXPECT_EQ(ReadXlsx(bytes, out, error), c.read) << error.toStdString();
        if (c.read) {
            ASSERT_EQ(out.sheets.size(), 1);
            EXPECT_EQ(TextRows(out.sheets[0]), TRows({{"ID"}}));
        } else {
            EXPECT_TRUE(out.sheets.isEmpty());
            // The refusal repeats the offending target.
            EXPECT_TRUE(error.contains(book.target)) << error.toStdString();
        }
    }
}

TEST(SheetFile, WorkbookLimitsTakeAWorkbookAtTheLimitAndRefuseOnePast)
{
    // Three rows and three columns: "ab" at A1, "c" at C1, "d" at A3.
    TXlsxOneSheet inlined;
    inlined.sheetXml =
        "<worksheet><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ab</t></is></c><c r=\"C1\"><v>c</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
        "</sheetData></worksheet>";
    // Ten shared strings ("s0" .. "s9", 20 characters), the first used once.
    TXlsxOneSheet shared;
    shared.sheetXml = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
    shared.sharedStringsXml = "<sst>";
    for (int i = 0; i < 10; ++i)
        shared.sharedStringsXml += "<si><t>s" + QByteArray::number(i) + "</t></si>";
    shared.sharedStringsXml += "</sst>";
    // With a byte limit equal to the inline sheet's XML size the part is read; one byte less
    // refuses it.
    const qint64 sheetBytes = inlined.sheetXml.size();

    const struct {
        const char* name;
        const TXlsxOneSheet& book;
        TSheetLimits atLimit;
        TSheetLimits onePast;
        const char* says;
    } cases[] = {
        {"rows", inlined, {.maxRows = 3}, {.maxRows = 2}, "more than 2 rows"},
        {"columns", inlined, {.maxColumns = 3}, {.maxColumns = 2}, "more than 2 columns"},
        {"cells of the sheet's table, blanks included", inlined, {.maxCells = 9}, {.maxCells = 8}, "more than 8 cells"},
        {"characters of the values", inlined, {.maxTextChars = 4}, {.maxTextChars = 3}, "more than 3 characters"},
        {"characters of one value", inlined, {.maxCellChars = 2}, {.maxCellChars = 1}, "more than 1 characters"},
        {"bytes of a part", inlined, {.maxPartBytes = sheetBytes}, {.maxPartBytes = sheetBytes - 1},
         "more than"},
        {"shared strings", shared, {.maxCells = 10}, {.maxCells = 9}, "more than 9 texts"},
        // The shared strings' 20 characters, and the 2 of the cell that shows one.
        {"characters of the shared strings", shared, {.maxTextChars = 22}, {.maxTextChars = 21},
         "more than 21 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = XlsxOf(c.book);
        TWorkbookData out;
        QString error;
        // out is reused, so the refused read that follows must also clear the sheet this one
        // added.
        EXPECT_TRUE(ReadXlsx(bytes, out, error, c.atLimit)) << error.toStdString();
        EXPECT_EQ(out.sheets.size(), 1);
        EXPECT_FALSE(ReadXlsx(bytes, out, error, c.onePast));
        EXPECT_TRUE(out.sheets.isEmpty());
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
    }

    // The file itself, before anything of it is read.
    ScratchFolder scratch;
    const QByteArray bytes = XlsxOf(inlined);
    const QString path = scratch.Put(QStringLiteral("book.xlsx"), bytes);
    TWorkbookData out;
    QString error;
    // A maxFileBytes equal to the file's size passes; one byte less is refused with a "larger
    // than" message.
    EXPECT_TRUE(ReadSheetFile(path, out, error, {.maxFileBytes = bytes.size()})) << error.toStdString();
    EXPECT_FALSE(ReadSheetFile(path, out, error, {.maxFileBytes = bytes.size() - 1}));
    EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();
}

// A value a sheet's row holds, and its 0-based column.
struct TPlacedValue {
    int column = 0;
    QString text;
};

TEST(SheetFile, RowsKeepOnlyTheirValuesEachInItsColumn)
{
    // A hundred cells of one row named from the last column back, then every
    // third named again: more than a row gathers out of order before they are
    // put in place.
    const auto cell = [](int column, const QByteArray& value) {
        // Turns a 0-based column into its letters: 0 to 25 give A to Z; 99 gives 99/26-1 = 2, 'C',
        // and 99%26 = 21, 'V', so "CV".
        QByteArray name = column < 26 ? QByteArray(1, char('A' + column))
                                      : QByteArray(1, char('A' + column / 26 - 1)) + char('A' + column % 26);
        return "<c r=\"" + name + "1\"><v>" + value + "</v></c>";
    };
    QByteArray scattered = "<row r=\"1\">";
    for (int c = 99; c >= 0; --c)
        scattered += cell(c, "c" + QByteArray::number(c));
    QList<TPlacedValue> scatteredCells;
    for (int c = 0; c < 100; ++c) {
        if (c % 3 == 0)
            scattered += cell(c, "r" + QByteArray::number(c));
        scatteredCells << TPlacedValue{c, (c % 3 == 0 ? QStringLiteral("r%1") : QStringLiteral("c%1")).arg(c)};
    }
    scattered += "</row>";

    const struct {
        const char* name;
        QByteArray rowsXml;
        QList<QList<TPlacedValue>> rows;
        int columns;
    } cases[] = {
        {"values far apart, the last in the last column, and a blank row",
         "<row r=\"1\"><c r=\"A1\"><v>a</v></c><c r=\"XFD1\"><v>z</v></c></row>"
         "<row r=\"3\"><c r=\"B3\"><v>b</v></c></row>",
         {{{0, "a"}, {16383, "z"}}, {}, {{1, "b"}}},
         16384},
        {"cells named backwards", "<row><c r=\"C1\"><v>3</v></c><c r=\"B1\"><v>2</v></c><c r=\"A1\"><v>1</v></c></row>",
         {{{0, "1"}, {1, "2"}, {2, "3"}}},
         3},
        {"a cell named again keeps its last value; an empty one blanks nothing",
         "<row><c r=\"A1\"><v>x</v></c><c r=\"B1\"><v>y</v></c><c r=\"A1\"><v>z</v></c><c r=\"A1\"/></row>",
         {{{0, "z"}, {1, "y"}}},
         2},
        {"a gap after values from the first column, then one of them named again",
         "<row><c r=\"A1\"><v>a</v></c><c r=\"B1\"><v>b</v></c><c r=\"D1\"><v>d</v></c>"
         "<c r=\"B1\"><v>B</v></c></row>",
         {{{0, "a"}, {1, "B"}, {3, "d"}}},
         4},
        {"many cells out of order, some named twice", scattered, {scatteredCells}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TXlsxOneSheet book;
        book.sheetXml = "<worksheet><sheetData>" + c.rowsXml + "</sheetData></worksheet>";
        TWorkbookData out;
        QString error;
        ASSERT_TRUE(ReadXlsx(XlsxOf(book), out, error)) << error.toStdString();
        ASSERT_EQ(out.sheets.size(), 1);
        const TSheetData& sheet = out.sheets[0];
        EXPECT_EQ(sheet.ColumnCount(), c.columns);
        ASSERT_EQ(sheet.rows.size(), c.rows.size());
        for (qsizetype r = 0; r < c.rows.size(); ++r) {
            SCOPED_TRACE(r);
            const TSheetRow& row = sheet.rows[r];
            // A row's size is one past its last value's column, so trailing blanks are not stored,
            // and an empty row has size 0.
            EXPECT_EQ(row.size(), c.rows[r].isEmpty() ? 0 : c.rows[r].last().column + 1);
            // Each column up to one past the last reads its value, or an
            // empty text where the row has none.
            QStringList expected(c.columns + 1);
            for (const TPlacedValue& value : c.rows[r])
                expected[value.column] = value.text;
            for (int column = 0; column <= c.columns; ++column)
                if (row.value(column) != expected[column])
                    ADD_FAILURE() << "column " << column << " reads \"" << row.value(column).toStdString() << "\"";
        }
    }
}

TEST(SheetFile, CellReferencesReadAsRowAndColumn)
{
    const struct {
        const char* reference;
        bool ok;
        qint64 row;
        qint64 column;
    } cases[] = {
        {"A1", true, 0, 0}, {"Z10", true, 9, 25}, {"AA1", true, 0, 26}, {"XFD1048576", true, 1048575, 16383},
        {"XFE1", false, 0, 0}, {"A0", false, 0, 0}, {"1A", false, 0, 0}, {"A", false, 0, 0}, {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // Both start at -1 and are compared only when the parse succeeds.
        qint64 row = -1;
        qint64 column = -1;
        EXPECT_EQ(ParseCellReference(QString::fromLatin1(c.reference), row, column), c.ok);
        if (c.ok) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        }
    }
}

}  // namespace
