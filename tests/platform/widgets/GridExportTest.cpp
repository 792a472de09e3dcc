#include "platform/widgets/GridExport.h"

#include "platform/CodePage1251.h"
#include "platform/MemTable.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"
#include "platform/widgets/MemTableModel.h"
#include "tests/support/lib/LibreOffice.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cstring>
#include <ctime>
#include <optional>
#include <zip.h>

namespace {

// ---- the grid every format is checked with ----------------------------------

// A trip-report-like table: numbers shown with one decimal and trailing blanks,
// date-times, texts with Cyrillic, quotes, TABs, markup characters and blanks.
class SampleGrid {
public:
    SampleGrid()
        : table_(QStringLiteral("kbmTempSensors"),
                 {
                     {QStringLiteral("index"), TFieldType::Integer, 0, QStringLiteral("№")},
                     {QStringLiteral("added"), TFieldType::DateTime, 0, QStringLiteral("Време")},
                     {QStringLiteral("sensor1"), TFieldType::Float, 0, QStringLiteral("Хладилник \"1\"")},
                     {QStringLiteral("name"), TFieldType::String, 40, QStringLiteral("Име <&>")},
                     {QStringLiteral("code"), TFieldType::String, 10, QStringLiteral("Код")},
                     {QStringLiteral("latlon"), TFieldType::String, 30, QStringLiteral("GPS")},
                 }),
          model_(&table_)
    {
        table_.FieldByName(QStringLiteral("sensor1")).SetOnGetText([](const TFieldValue& v) {
            return v.IsNull() ? QString() : FloatToStrF(v.AsFloat(), 1) + QStringLiteral("   ");
        });
        Add(1, EncodeDateTime(2024, 3, 1, 8, 30, 0, 0), 12.5, QStringLiteral("Иван Петров"),
            QStringLiteral("007"));
        Add(-42, EncodeDateTime(2024, 3, 1, 9, 0, 15, 0), -3.25, QStringLiteral("таб\tслед \"кавички\""),
            QStringLiteral("<&>"));
        Add(2147483647, EncodeDateTime(2024, 12, 31, 23, 59, 59, 0), 0.0,
            QStringLiteral("'единични' & <b>двойни</b>"), QString());
        Add(0, EncodeDateTime(2025, 1, 2, 0, 0, 0, 0), 1234567.891, QStringLiteral("две  празни накрая  "),
            QStringLiteral("Ёё Ђђ №"));
        // A row of nulls: shown empty, written as empty cells.
        table_.Append();
        table_.Post();

        view_.setModel(&model_);
        // The view shows the name first and hides the position column.
        view_.horizontalHeader()->moveSection(3, 0);
        view_.setColumnHidden(5, true);
    }

    const QTableView& View() const { return view_; }
    MemTableModel& Model() { return model_; }

private:
    void Add(int index, TDateTime added, double sensor, const QString& name, const QString& code)
    {
        table_.Append();
        table_.FieldByName(QStringLiteral("index")).SetAsInteger(index);
        table_.FieldByName(QStringLiteral("added")).SetAsDateTime(added);
        table_.FieldByName(QStringLiteral("sensor1")).SetAsFloat(sensor);
        table_.FieldByName(QStringLiteral("name")).SetAsString(name);
        if (!code.isNull())
            table_.FieldByName(QStringLiteral("code")).SetAsString(code);
        table_.FieldByName(QStringLiteral("latlon")).SetAsString(QStringLiteral("42.6977 / 23.3219"));
        table_.Post();
    }

    MemTable table_;
    MemTableModel model_;
    QTableView view_;
};

// The import filter LibreOffice needs for each form (it would open text,
// HTML and RTF as a text document otherwise).
QString ImportFilter(TGridExportFormat format)
{
    switch (format) {
    case TGridExportFormat::Text:
        // TAB, quote, UTF-8, from line 1, all columns standard, English; no
        // dates or other special numbers are guessed from the text.
        return QStringLiteral("Text - txt - csv (StarCalc):9,34,76,1,,1033,false,false");
    case TGridExportFormat::Html: return QStringLiteral("HTML (StarCalc)");
    case TGridExportFormat::Rtf: return QStringLiteral("Rich Text Format (StarCalc)");
    case TGridExportFormat::Xls:
    case TGridExportFormat::Ods: return QString();
    }
    return QString();
}

// What a reader makes of a text cell in each form: HTML folds blanks and TABs
// into one blank; the spreadsheet's RTF reader shows a TAB or a line break as
// a blank; the .xls form holds Windows-1251 texts; LibreOffice's CSV writer
// drops a TAB inside a cell it read from an OpenDocument file (its own files
// too: the TAB itself is checked in the file's content below).
QString AsReadBack(const QString& text, TGridExportFormat format)
{
    switch (format) {
    case TGridExportFormat::Html: {
        QString out;
        bool blank = false;
        for (QChar c : text) {
            if (c == u' ' || c == u'\t') {
                if (!blank)
                    out += u' ';
                blank = true;
            } else {
                out += c;
                blank = false;
            }
        }
        return out;
    }
    case TGridExportFormat::Rtf: {
        QString out = text;
        out.replace(u'\t', u' ').replace(u'\n', u' ');
        return out;
    }
    case TGridExportFormat::Xls: return DecodeCp1251(EncodeCp1251(text));
    case TGridExportFormat::Ods: return QString(text).remove(u'\t');
    case TGridExportFormat::Text: return text;
    }
    return text;
}

struct FormatCase {
    const char* name;
    TGridExportFormat format;
    const char* fileName;
    bool typedCells;  // the file says which cells are numbers (not guessed by the reader)
};

const FormatCase kFormats[] = {
    {"xls", TGridExportFormat::Xls, "grid.xls", true},
    {"ods", TGridExportFormat::Ods, "grid.ods", true},
    {"text", TGridExportFormat::Text, "grid.txt", false},
    {"html", TGridExportFormat::Html, "grid.html", false},
    {"rtf", TGridExportFormat::Rtf, "grid.rtf", false},
};

void ExpectReadBackEqualsGrid(const CsvRows& csv, const TGridExportTable& grid, const FormatCase& format)
{
    // The reader leaves out empty rows at the end.
    ASSERT_LE(static_cast<int>(csv.size()), grid.RowCount() + 1);
    ASSERT_FALSE(csv.empty());
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        ASSERT_LT(column, static_cast<int>(csv[0].size()));
        EXPECT_EQ(csv[0][static_cast<size_t>(column)].text, AsReadBack(grid.titles[column], format.format))
            << "title " << column;
    }
    for (int row = 0; row < grid.RowCount(); ++row) {
        const std::vector<CsvField> none;
        const std::vector<CsvField>& fields =
            static_cast<size_t>(row) + 1 < csv.size() ? csv[static_cast<size_t>(row) + 1] : none;
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            const TGridExportCell& cell = grid.Cell(row, column);
            const CsvField empty;
            const CsvField& field = column < static_cast<int>(fields.size()) ? fields[static_cast<size_t>(column)]
                                                                             : empty;
            if (cell.isNumber) {
                double read = 0.0;
                ASSERT_TRUE(TryStrToFloat(field.text, read)) << field.text.toStdString();
                EXPECT_DOUBLE_EQ(read, cell.number);
                if (format.typedCells) {
                    EXPECT_FALSE(field.quoted) << "a number cell came back as text";
                }
            } else if (double guessed = 0.0; !format.typedCells && TryStrToFloat(cell.text, guessed)) {
                // A form without types leaves the reader to guess: "007" reads as 7.
                EXPECT_EQ(field.text, FloatToStr(guessed));
            } else {
                EXPECT_EQ(field.text, AsReadBack(cell.text, format.format));
                if (format.typedCells && !cell.text.isEmpty()) {
                    EXPECT_TRUE(field.quoted) << "a text cell came back as a number";
                }
            }
        }
    }
}

}  // namespace

// ---- reading a grid -----------------------------------------------------------

TEST(GridExport, ReadsTheVisibleColumnsInTheirShownOrderWithTypedNumbers)
{
    SampleGrid sample;
    const TGridExportTable grid = ReadGridForExport(sample.View());

    EXPECT_EQ(grid.titles, (QStringList{QStringLiteral("Име <&>"), QStringLiteral("№"), QStringLiteral("Време"),
                                        QStringLiteral("Хладилник \"1\""), QStringLiteral("Код")}));
    ASSERT_EQ(grid.RowCount(), 5);
    const TGridExportCell& name = grid.Cell(0, 0);
    EXPECT_EQ(name.text, QStringLiteral("Иван Петров"));
    EXPECT_FALSE(name.isNumber);
    EXPECT_TRUE(grid.Cell(1, 1).isNumber);
    EXPECT_EQ(grid.Cell(1, 1).number, -42);
    // The number is the one the grid shows, blanks around it ignored.
    EXPECT_EQ(grid.Cell(1, 3).text, QStringLiteral("-3.3   "));
    EXPECT_TRUE(grid.Cell(1, 3).isNumber);
    EXPECT_EQ(grid.Cell(1, 3).number, -3.3);
    // A date-time is a number inside the table but a text on the screen.
    EXPECT_EQ(grid.Cell(0, 2).text, QStringLiteral("2024-03-01 08:30:00"));
    EXPECT_FALSE(grid.Cell(0, 2).isNumber);
    // A text field that looks like a number stays a text: its leading zeros count.
    EXPECT_EQ(grid.Cell(0, 4).text, QStringLiteral("007"));
    EXPECT_FALSE(grid.Cell(0, 4).isNumber);
    // Nulls are empty texts.
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        EXPECT_TRUE(grid.Cell(4, column).text.isEmpty());
        EXPECT_FALSE(grid.Cell(4, column).isNumber);
    }
}

TEST(GridExport, FindsTheTypedValuesBehindAProxyAndTakesDisplayedNumbersOfOtherModels)
{
    SampleGrid sample;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&sample.Model());
    const TGridExportTable behindProxy = ReadGridForExport(proxy, {0, 4});
    ASSERT_EQ(behindProxy.RowCount(), 5);
    EXPECT_TRUE(behindProxy.Cell(2, 0).isNumber);
    EXPECT_EQ(behindProxy.Cell(2, 0).number, 2147483647);
    EXPECT_EQ(behindProxy.Cell(0, 1).text, QStringLiteral("007"));
    EXPECT_FALSE(behindProxy.Cell(0, 1).isNumber);

    QStandardItemModel plain(2, 2);
    plain.setHorizontalHeaderLabels({QStringLiteral("a"), QStringLiteral("b")});
    plain.setData(plain.index(0, 0), 2.5);
    plain.setData(plain.index(0, 1), QStringLiteral("2.5"));
    plain.setData(plain.index(1, 0), 7);
    const TGridExportTable read = ReadGridForExport(plain, {0, 1});
    EXPECT_TRUE(read.Cell(0, 0).isNumber);
    EXPECT_EQ(read.Cell(0, 0).number, 2.5);
    EXPECT_FALSE(read.Cell(0, 1).isNumber);  // a text, whatever it looks like
    EXPECT_TRUE(read.Cell(1, 0).isNumber);
    EXPECT_FALSE(read.Cell(1, 1).isNumber);
}

TEST(GridExport, TellsTheFormFromTheFileNameInAnyLetterCase)
{
    const struct {
        const char* name;
        std::optional<TGridExportFormat> format;
    } cases[] = {
        {"/tmp/report.xls", TGridExportFormat::Xls},   {"R.XLS", TGridExportFormat::Xls},
        {"a.Txt", TGridExportFormat::Text},            {"a.html", TGridExportFormat::Html},
        {"a.HTM", TGridExportFormat::Html},            {"a.rtf", TGridExportFormat::Rtf},
        {"a.b.ODS", TGridExportFormat::Ods},           {"a.csv", std::nullopt},
        {"no_extension", std::nullopt},                {"xls", std::nullopt},
        {"/tmp/dir.xls/file", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GridExportFormatOfFile(QString::fromUtf8(c.name)), c.format);
    }
}

// ---- the bytes of each form ----------------------------------------------------

namespace {

TGridExportTable SmallGrid(const QStringList& titles, std::vector<TGridExportCell> cells)
{
    TGridExportTable grid;
    grid.titles = titles;
    grid.cells = std::move(cells);
    return grid;
}

TGridExportCell Text(const QString& text)
{
    return TGridExportCell{text, false, 0.0};
}

TGridExportCell Number(const QString& text, double value)
{
    return TGridExportCell{text, true, value};
}

}  // namespace

TEST(GridExport, TextQuotesOnlyCellsThatWouldBreakTheLayout)
{
    const TGridExportTable grid =
        SmallGrid({QStringLiteral("Име"), QStringLiteral("t\"x")},
                  {Text(QStringLiteral("a\tb")), Number(QStringLiteral("1.5"), 1.5),
                   Text(QStringLiteral("ред1\nред2")), Text(QStringLiteral("<&> 'x'"))});
    EXPECT_EQ(GridToText(grid), QStringLiteral("Име\t\"t\"\"x\"\r\n"
                                               "\"a\tb\"\t1.5\r\n"
                                               "\"ред1\nред2\"\t<&> 'x'\r\n")
                                    .toUtf8());
}

TEST(GridExport, HtmlIsUtf8WithEveryCellEscaped)
{
    const TGridExportTable grid =
        SmallGrid({QStringLiteral("<Име>")}, {Text(QStringLiteral("a&b \"c\" 'd'\r\nнов\x01")),
                                              Number(QStringLiteral("12"), 12)});
    const QString html = QString::fromUtf8(GridToHtml(grid));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("\n<table ")));  // the title goes in before this line
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><th>&lt;Име&gt;</th></tr>\n")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<tr><td>a&amp;b &quot;c&quot; &#39;d&#39;<br>нов\uFFFD</td></tr>\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td align=\"right\">12</td></tr>\n")));
}

TEST(GridExport, RtfEscapesItsSpecialCharactersAndWritesNonAsciiAsUnicode)
{
    const TGridExportTable grid = SmallGrid(
        {QStringLiteral("{Ив}")}, {Text(QStringLiteral("a\\b\tc\nd €") + QString::fromUtf8("\xF0\x9F\x98\x80"))});
    const QByteArray rtf = GridToRtf(grid);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_TRUE(rtf.contains("{\\b \\{\\u1048?\\u1074?\\}}\\cell"));
    // U+1F600 is two UTF-16 units, each a signed \u number.
    EXPECT_TRUE(rtf.contains("\\ql a\\\\b\\tab c\\line d \\u8364?\\u-10179?\\u-8704?\\cell"));
    for (char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(GridExport, XlsIsABiffStreamOfLabelsAndNumbersInWindows1251)
{
    const TGridExportTable grid =
        SmallGrid({QStringLiteral("Я"), QString()}, {Number(QStringLiteral("1.5"), 1.5), Text(QStringLiteral("ab"))});
    const std::optional<QByteArray> xls = GridToXls(grid);
    ASSERT_TRUE(xls);
    const QByteArray expected = QByteArray::fromHex(
        "0900 0400 0200 1000"                  // BOF: BIFF2 worksheet
        "4200 0200 e304"                       // CODEPAGE 1251
        "0400 0900 0000 0000 000000 01 df"     // LABEL A1 "Я"; the empty title writes nothing
        "0300 0f00 0100 0000 000000 000000000000f83f"  // NUMBER A2 1.5
        "0400 0a00 0100 0100 000000 02 6162"   // LABEL B2 "ab"
        "0a00 0000");                          // EOF
    EXPECT_EQ(xls->toHex(' '), expected.toHex(' '));
}

TEST(GridExport, XlsCutsLongTextsAndRefusesGridsBeyondItsLimits)
{
    const TGridExportTable longText = SmallGrid({QStringLiteral("t")}, {Text(QString(300, u'ж'))});
    const std::optional<QByteArray> xls = GridToXls(longText);
    ASSERT_TRUE(xls);
    EXPECT_TRUE(xls->contains(QByteArray(1, '\xff') + QByteArray(255, '\xe6')));
    EXPECT_FALSE(xls->contains(QByteArray(256, '\xe6')));

    QString error;
    TGridExportTable tall = SmallGrid({QStringLiteral("t")}, std::vector<TGridExportCell>(65536));
    EXPECT_FALSE(GridToXls(tall, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("65537"))) << error.toStdString();
    tall.cells.pop_back();
    EXPECT_TRUE(GridToXls(tall));

    TGridExportTable wide;
    for (int i = 0; i < 257; ++i)
        wide.titles.append(QStringLiteral("c"));
    EXPECT_FALSE(GridToXls(wide, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("257"))) << error.toStdString();
}

TEST(GridExport, OdsStartsWithItsMimeTypeStoredUncompressed)
{
    const std::optional<QByteArray> ods = GridToOds(SmallGrid({QStringLiteral("a")}, {Text(QStringLiteral("b"))}));
    ASSERT_TRUE(ods);
    // The first local file header: signature, compression method 0 at offset 8,
    // the name at 30 and the uncompressed content right after it.
    ASSERT_GT(ods->size(), 100);
    EXPECT_EQ(ods->left(4), QByteArray("PK\x03\x04", 4));
    EXPECT_EQ(ods->at(8), 0);
    EXPECT_EQ(ods->at(9), 0);
    EXPECT_EQ(ods->mid(30, 8), QByteArray("mimetype"));
    EXPECT_EQ(ods->mid(38, 46), QByteArray("application/vnd.oasis.opendocument.spreadsheet"));
}

namespace {

// One member of a zip archive held in memory, or nothing when it is missing.
std::optional<QByteArray> ZipMember(const QByteArray& archive, const char* name)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()),
                                                    0, &error);
    zip_t* zip = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (zip == nullptr) {
        zip_source_free(source);
        return std::nullopt;
    }
    std::optional<QByteArray> member;
    zip_stat_t stat;
    if (zip_stat(zip, name, 0, &stat) == 0) {
        if (zip_file_t* file = zip_fopen(zip, name, 0)) {
            QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
            if (zip_fread(file, bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size))
                member = bytes;
            zip_fclose(file);
        }
    }
    zip_discard(zip);
    return member;
}

}  // namespace

TEST(GridExport, OdsKeepsTabsBlanksAndLineBreaksAsOpenDocumentText)
{
    const TGridExportTable grid = SmallGrid(
        {QStringLiteral("<Т&>")}, {Text(QStringLiteral("  a\tb  c \nd ")), Number(QStringLiteral("-3.3   "), -3.3),
                                   Text(QString()), Text(QStringLiteral("x\x02"))});
    const std::optional<QByteArray> ods = GridToOds(grid);
    ASSERT_TRUE(ods);
    const std::optional<QByteArray> content = ZipMember(*ods, "content.xml");
    ASSERT_TRUE(content);
    const QString xml = QString::fromUtf8(*content);
    const QString cells[] = {
        QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>&lt;Т&amp;&gt;</text:p>"),
        QStringLiteral("<text:p><text:s text:c=\"2\"/>a<text:tab/>b <text:s/>c<text:s/></text:p>"
                       "<text:p>d<text:s/></text:p>"),
        QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"-3.3\"><text:p>-3.3</text:p>"),
        QStringLiteral("<table:table-row><table:table-cell/></table:table-row>"),
        QStringLiteral("<text:p>x\uFFFD</text:p>"),
    };
    for (const QString& cell : cells)
        EXPECT_TRUE(xml.contains(cell)) << cell.toStdString() << "\n" << xml.toStdString();
    const std::optional<QByteArray> manifest = ZipMember(*ods, "META-INF/manifest.xml");
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(manifest->contains("manifest:full-path=\"content.xml\""));
}

// A text cell's blanks, markup characters and characters beyond ASCII next
// to plain ones.
TEST(GridExport, OdsWritesBlanksAndMarkupOfShortTextsAsOpenDocumentText)
{
    const struct {
        const char* text;
        const char* paragraph;
    } cases[] = {
        {"12.03.2024 18:00:10", "<text:p>12.03.2024 18:00:10</text:p>"},
        {"a  b", "<text:p>a <text:s/>b</text:p>"},
        {" a", "<text:p><text:s/>a</text:p>"},
        {"a ", "<text:p>a<text:s/></text:p>"},
        {"a&b<c>", "<text:p>a&amp;b&lt;c&gt;</text:p>"},
        {"~я", "<text:p>~я</text:p>"},
        {"a\x7F", "<text:p>a\x7F</text:p>"},
        {"a\tb", "<text:p>a<text:tab/>b</text:p>"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const std::optional<QByteArray> ods =
            GridToOds(SmallGrid({QStringLiteral("t")}, {Text(QString::fromUtf8(test.text))}));
        ASSERT_TRUE(ods);
        const QByteArray content = ZipMember(*ods, "content.xml").value_or(QByteArray());
        EXPECT_TRUE(content.contains(QByteArray("<table:table-cell office:value-type=\"string\">") + test.paragraph
                                     + "</table:table-cell>"))
            << content.toStdString();
    }
}

// A number cell's value is written as FloatToStr gives it, whether or not its
// shown text already reads so: blanks around it, other notations, more digits
// than FloatToStr keeps, or a text of another number.
TEST(GridExport, OdsWritesNumbersAsFloatToStrGivesThem)
{
    const struct {
        const char* shown;
        double number;
    } cases[] = {
        {"1.5   ", 1.5},
        {" -14.25", -14.25},
        {"0", 0.0},
        {"0", -0.0},
        {"-0", -0.0},
        {"-0.0", -0.0},
        {"007", 7},
        {"1.50", 1.5},
        {"1.", 1},
        {".5", 0.5},
        {"+1", 1},
        {"1500", 1500},
        {"-0.000001", -0.000001},
        {"123456789012345", 123456789012345.0},
        {"1234567890123456", 1234567890123456.0},
        {"0.30000000000000004", 0.30000000000000004},
        {"12345678901234500000", 12345678901234500000.0},
        {"0.0000000000000000001", 1e-19},
        {"1e5", 1e5},
        {"1,5", 1.5},
        {"1.5", 2.0},
        {"１", 1},
        {"", 3.25},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.shown);
        const std::optional<QByteArray> ods =
            GridToOds(SmallGrid({QStringLiteral("n")}, {Number(QString::fromUtf8(test.shown), test.number)}));
        ASSERT_TRUE(ods);
        const QByteArray value = FloatToStr(test.number).toUtf8();
        const QByteArray content = ZipMember(*ods, "content.xml").value_or(QByteArray());
        EXPECT_TRUE(content.contains("office:value=\"" + value + "\"><text:p>" + value + "</text:p>"))
            << value.toStdString() << "\n" << content.toStdString();
    }
}

namespace {

// An archive's modification times, which differ from one making to the next,
// zeroed in every local and central header; `times` gets each one as read.
QByteArray WithoutZipTimes(QByteArray archive, std::vector<quint32>* times)
{
    qsizetype at = 0;
    while (at + 46 <= archive.size()) {
        const quint32 signature = qFromLittleEndian<quint32>(archive.constData() + at);
        const auto u16 = [&](qsizetype offset) { return qFromLittleEndian<quint16>(archive.constData() + at + offset); };
        qsizetype timeAt = 0;
        if (signature == 0x04034B50) {
            timeAt = at + 10;
            const qsizetype next = at + 30 + u16(26) + u16(28) + qFromLittleEndian<quint32>(archive.constData() + at + 18);
            times->push_back(qFromLittleEndian<quint32>(archive.constData() + timeAt));
            std::memset(archive.data() + timeAt, 0, 4);
            at = next;
        } else if (signature == 0x02014B50) {
            timeAt = at + 12;
            times->push_back(qFromLittleEndian<quint32>(archive.constData() + timeAt));
            std::memset(archive.data() + timeAt, 0, 4);
            at += 46 + u16(28) + u16(30) + u16(32);
        } else {
            break;
        }
    }
    return archive;
}

// The zip format's check sum (CRC-32) of bytes.
quint32 ZipCheckSum(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A time as a zip header holds it: the DOS time in the low half, the date in the high.
quint32 ZipTimeOf(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return static_cast<quint32>((local.tm_year - 80) << 25 | (local.tm_mon + 1) << 21 | local.tm_mday << 16
                                | local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec >> 1);
}

}  // namespace

// Stored .ods files are byte for byte as they have always been (headers,
// entry order, attributes, deflate settings): the archives' sizes and check
// sums, time stamps aside, were taken from files written before. A small
// archive, and one whose content spans many chunks and deflate blocks.
TEST(GridExport, OdsArchiveBytesStayAsTheyWere)
{
    const TGridExportTable small = SmallGrid({QStringLiteral("a"), QStringLiteral("б")},
                                       {Text(QStringLiteral("x&y")), Number(QStringLiteral("1.5"), 1.5)});
    std::vector<TGridExportCell> cells;
    for (int row = 0; row < 6000; ++row) {
        cells.push_back(Text(QStringLiteral("ред %1 ").arg(row) + QString(120, u'ж')));
        cells.push_back(TGridExportCell{QString::number(row), true, double(row)});
    }
    const TGridExportTable large = SmallGrid({QStringLiteral("Име"), QStringLiteral("№")}, cells);
    const struct {
        const char* name;
        const TGridExportTable& grid;
        QStringList titleLines;
        qsizetype size;
        quint32 crc;
    } cases[] = {
        {"small, with a title line", small, {QStringLiteral("T")}, 884, 0xE2012062},
        {"many chunks", large, {}, 64691, 0xE5D92E63},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::time_t before = std::time(nullptr);
        const std::optional<QByteArray> ods = GridToOds(test.grid, nullptr, test.titleLines);
        const std::time_t after = std::time(nullptr);
        ASSERT_TRUE(ods);
        std::vector<quint32> times;
        const QByteArray bytes = WithoutZipTimes(*ods, &times);
        EXPECT_EQ(bytes.size(), test.size);
        EXPECT_EQ(ZipCheckSum(bytes), test.crc);
        // Three entries, each in its local and its central header, stamped with the time of the export.
        ASSERT_EQ(times.size(), 6U);
        for (quint32 time : times)
            EXPECT_TRUE(time == ZipTimeOf(before) || time == ZipTimeOf(after)) << std::hex << time;
    }
}

// ---- files ---------------------------------------------------------------------

TEST(GridExport, EveryFormReadsBackInLibreOfficeAsTheGrid)
{
    SampleGrid sample;
    const TGridExportTable grid = ReadGridForExport(sample.View());
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.name);
        ScratchFolder scratch;
        const QString path = scratch.PathOf(QString::fromUtf8(format.fileName));
        QString error;
        ASSERT_TRUE(ExportGrid(grid, path, &error)) << error.toStdString();
        const std::optional<CsvRows> csv = ConvertWithLibreOffice(scratch, path, ImportFilter(format.format));
        ASSERT_TRUE(csv);
        ExpectReadBackEqualsGrid(*csv, grid, format);
    }
}

TEST(GridExport, AFailedWriteLeavesNoFileAndNamesIt)
{
    SampleGrid sample;
    const TGridExportTable grid = ReadGridForExport(sample.View());
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.name);
        ScratchFolder scratch;
        const QString kept = scratch.Put(QStringLiteral("kept") + QString::fromUtf8(format.fileName),
                                         QByteArray("old content"));
        if (!scratch.SetFolderWritable(false))
            GTEST_SKIP() << "this user writes into read-only folders";
        const QString fresh = scratch.PathOf(QString::fromUtf8(format.fileName));
        for (const QString& path : {fresh, kept}) {
            QString error;
            EXPECT_FALSE(ExportGrid(grid, format.format, path, &error));
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
        }
        scratch.SetFolderWritable(true);
        EXPECT_EQ(scratch.Entries(), QStringList{QFileInfo(kept).fileName()});
        EXPECT_EQ(ScratchFolder::Contents(kept), QByteArray("old content"));
    }
}

// Files are written in chunks as their forms are made: a grid whose every
// form spans several chunks comes out whole and in order, as the form made
// in memory at once.
TEST(GridExport, AGridSpanningManyChunksIsWrittenWholeAndInOrder)
{
    constexpr int kRows = 6000;
    std::vector<TGridExportCell> cells;
    for (int row = 0; row < kRows; ++row) {
        cells.push_back(Text(QStringLiteral("ред %1 ").arg(row) + QString(120, u'ж')));
        cells.push_back(TGridExportCell{QString::number(row), true, double(row)});
    }
    const TGridExportTable grid = SmallGrid({QStringLiteral("Име"), QStringLiteral("№")}, cells);
    ScratchFolder scratch;
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.name);
        const QString path = scratch.PathOf(QString::fromUtf8(format.fileName));
        QString error;
        ASSERT_TRUE(ExportGrid(grid, format.format, path, &error)) << error.toStdString();
        const QByteArray file = ScratchFolder::Contents(path).value_or(QByteArray());
        switch (format.format) {
        case TGridExportFormat::Xls: EXPECT_EQ(file, GridToXls(grid).value_or(QByteArray())); break;
        case TGridExportFormat::Text: EXPECT_EQ(file, GridToText(grid)); break;
        case TGridExportFormat::Html: EXPECT_EQ(file, GridToHtml(grid)); break;
        case TGridExportFormat::Rtf: EXPECT_EQ(file, GridToRtf(grid)); break;
        case TGridExportFormat::Ods: {
            // The archive's time stamps differ from one making to the next;
            // its content is read back (its check sum verified) and every row
            // found in order.
            const std::optional<QByteArray> content = ZipMember(file, "content.xml");
            ASSERT_TRUE(content);
            EXPECT_GT(content->size(), qsizetype{2} << 20);
            EXPECT_TRUE(content->endsWith("</office:document-content>\n"));
            qsizetype at = 0;
            for (int row = 0; row < kRows; ++row) {
                at = content->indexOf(QStringLiteral("ред %1 ").arg(row).toUtf8(), at);
                ASSERT_GE(at, 0) << "row " << row;
            }
            break;
        }
        }
    }
}

TEST(GridExport, RefusesANameOfNoKnownFormAndATooLargeGridNamingTheFile)
{
    ScratchFolder scratch;
    const TGridExportTable grid = SmallGrid({QStringLiteral("a")}, {Text(QStringLiteral("b"))});
    const QString csv = scratch.PathOf(QStringLiteral("grid.csv"));
    QString error;
    EXPECT_FALSE(ExportGrid(grid, csv, &error));
    EXPECT_TRUE(error.contains(csv)) << error.toStdString();

    const QString xls = scratch.PathOf(QStringLiteral("big.xls"));
    const TGridExportTable tall = SmallGrid({QStringLiteral("t")}, std::vector<TGridExportCell>(70000));
    EXPECT_FALSE(ExportGrid(tall, xls, &error));
    EXPECT_TRUE(error.contains(xls)) << error.toStdString();
    EXPECT_TRUE(scratch.Entries().isEmpty());
}
