/*
 * Tests TActM's grid export, open and print paths against real files, with its hooks
 * (ChooseSaveFile, OpenUrl, ApplyReportPropsHook, ShowGridPrintSetupHook) standing in for dialogs
 * and the desktop. Exported files are checked as text and by converting them with LibreOffice. The
 * tests also check that the exported spreadsheet contents survive that round trip. Printing goes
 * to PDF files whose text pdftotext extracts. Most tests build their own ScopedProcessState,
 * ScratchFolder, Grid and TActM, so no state carries from one test to the next; ScopedDialogRules
 * answers message boxes and logs their text for checks on error messages.
 */
#include "app/report/ActM.h"

#include "platform/MemTable.h"
#include "platform/Numbers.h"
#include "platform/widgets/GridPreview.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/LibreOffice.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/SaveDialogAnswer.h"
#include "tests/support/lib/ScopedCurrentFolder.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A small grid as a grid window shows it: Cyrillic, markup characters, numbers.
class Grid {
public:
    // The Km column holds doubles set as DisplayRole data, not as text. With 12.5 * (r + 1), rows
    // 0, 1 and 2 get 12.5, 25 and 37.5. kGridRows expects "25", so a whole number must export
    // without a decimal part.
    Grid() : model_(3, 3)
    {
        model_.setHorizontalHeaderLabels({QStringLiteral("Обект"), QStringLiteral("Км"), QStringLiteral("Бележка")});
        // The quote and the <&> characters must be escaped by the HTML export and must come back
        // unchanged from LibreOffice.
        const char16_t* names[] = {u"Склад \"Юг\"", u"<&> офис", u"Депо"};
        for (int r = 0; r < 3; ++r) {
            model_.setItem(r, 0, new QStandardItem(QString::fromUtf16(names[r])));
            auto* km = new QStandardItem;
            km->setData(12.5 * (r + 1), Qt::DisplayRole);
            model_.setItem(r, 1, km);
            // Only row 1 has a note, with two inner and two trailing blanks. The other notes are
            // empty strings, and ReadBack drops them as trailing empty fields.
            model_.setItem(r, 2, new QStandardItem(r == 1 ? QStringLiteral("две  празни  ") : QString()));
        }
        // view_ is declared after model_, so it is destroyed first and never outlives the model it
        // shows.
        view_.setModel(&model_);
    }
    const QTableView* View() const { return &view_; }

private:
    QStandardItemModel model_;
    QTableView view_;
};

// The rows LibreOffice reads from a file, as texts.
std::vector<QStringList> ReadBack(const ScratchFolder& scratch, const QString& file, const QString& filter = {})
{
    // A failed conversion returns no rows, so the size and equality checks in the callers fail
    // instead of indexing into nothing.
    std::vector<QStringList> rows;
    // The filter is passed on unchanged. The .xls case names the HTML import filter because that
    // file holds HTML, not a binary workbook.
    const std::optional<CsvRows> csv = ConvertWithLibreOffice(scratch, file, filter);
    if (!csv)
        return rows;
    for (const auto& row : *csv) {
        QStringList texts;
        for (const CsvField& field : row)
            texts.append(field.text);
        // Trailing empty fields are stripped so that a row with an empty note compares equal to a
        // two-entry row of kGridRows.
        while (!texts.isEmpty() && texts.last().isEmpty())
            texts.removeLast();
        rows.push_back(texts);
    }
    return rows;
}

// Holds the header plus three data rows as the spreadsheet shows them. Rows 0 and 2 end after the
// Km column because ReadBack removed their empty notes.
const std::vector<QStringList> kGridRows = {
    {QStringLiteral("Обект"), QStringLiteral("Км"), QStringLiteral("Бележка")},
    {QStringLiteral("Склад \"Юг\""), QStringLiteral("12.5")},
    {QStringLiteral("<&> офис"), QStringLiteral("25"), QStringLiteral("две  празни  ")},
    {QStringLiteral("Депо"), QStringLiteral("37.5")},
};

// A missing or unreadable file gives an empty string, so the contains and equality checks that use
// it fail rather than throw.
QString Text(const QString& path)
{
    return QString::fromUtf8(ScratchFolder::Contents(path).value_or(QByteArray()));
}

// The stored report properties of the data module, one row per name and text.
class ReportsPropTable {
public:
    // Rows get ids 1, 2, 3… in the order given, and each row is appended, filled and posted before
    // the next one.
    explicit ReportsPropTable(const QList<std::pair<QString, QString>>& rows)
        : table_(QStringLiteral("dbReportsProp"), {{QStringLiteral("id"), TFieldType::Integer},
                                                   {QStringLiteral("report_name"), TFieldType::String, 50},
                                                   {QStringLiteral("report_properties"), TFieldType::Memo}})
    {
        int id = 0;
        for (const auto& [name, properties] : rows) {
            table_.Append();
            table_.FieldByName(QStringLiteral("id")).SetAsInteger(++id);
            table_.FieldByName(QStringLiteral("report_name")).SetAsString(name);
            table_.FieldByName(QStringLiteral("report_properties")).SetAsString(properties);
            table_.Post();
        }
    }
    MemTable* Table() { return &table_; }

private:
    MemTable table_;
};

// Runs pdftotext with -layout, writing to standard output ("-"), and waits up to 60 s. A missing
// tool is recorded as a failure but still returns the empty text.
QString PdfText(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QProcess run;
    run.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(run.waitForFinished(60000));
    return QString::fromUtf8(run.readAllStandardOutput());
}

}  // namespace

TEST(ActM, TitleGoesIntoTheExportedHtmlEscapedAndBeforeTheTable)
{
    // The title goes on a line of its own just before the line holding the table tag. The inserted
    // line ends with the same line ending the HTML uses.
    const QString table = QStringLiteral("<html>\n<body>\n<TABLE border=1>\n<tr><td>x</td></tr>\n</table>\n");
    const QString title1 = QStringLiteral("<CENTER><B><FONT SIZE=\"+1\">");
    const QString title2 = QStringLiteral("</FONT></B></CENTER>");
    struct Case {
        const char* name;
        QString html;
        QString title;
        QString expected;
    };
    // The cases cover line breaks in the title, escaping, a table tag in any letter case, and the
    // fallback to the first line. They also cover blanks before closing tags and CR LF files. For
    // example, "a  </td>" becomes "a&nbsp;&nbsp;</td>" while "c </td>" with one blank is left
    // alone. An empty title leaves the HTML untouched, blanks included.
    const Case cases[] = {
        {"a two-line title is one inserted line with <BR>", table, QStringLiteral("Справка\rCA 1234 AB"),
         QStringLiteral("<html>\n<body>\n") + title1 + QStringLiteral("Справка<BR>CA 1234 AB") + title2
             + QStringLiteral("\n<TABLE border=1>\n<tr><td>x</td></tr>\n</table>\n")},
        {"CR LF and LF end a line as CR does", table, QStringLiteral("a\r\nb\nc"),
         QStringLiteral("<html>\n<body>\n") + title1 + QStringLiteral("a<BR>b<BR>c") + title2
             + QStringLiteral("\n<TABLE border=1>\n<tr><td>x</td></tr>\n</table>\n")},
        {"markup in the title is escaped", QStringLiteral("<table>\n"), QStringLiteral("<b>Tom & \"Jerry\"</b>"),
         title1 + QStringLiteral("&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;") + title2
             + QStringLiteral("\n<table>\n")},
        {"the table start in any letter case", QStringLiteral("<p>\n<Table class=\"g\">\n"), QStringLiteral("T"),
         QStringLiteral("<p>\n") + title1 + QStringLiteral("T") + title2 + QStringLiteral("\n<Table class=\"g\">\n")},
        {"no table: the title is the first line", QStringLiteral("just text\n"), QStringLiteral("T"),
         title1 + QStringLiteral("T") + title2 + QStringLiteral("\njust text\n")},
        {"blanks before a closing tag are kept", QStringLiteral("<table>\n<td>a  </td><td>b   </td><td>c </td>"),
         QStringLiteral("T"),
         title1 + QStringLiteral("T") + title2
             + QStringLiteral("\n<table>\n<td>a&nbsp;&nbsp;</td><td>b&nbsp;&nbsp;&nbsp;</td><td>c </td>")},
        {"CR LF lines stay CR LF", QStringLiteral("<p>\r\n<table>\r\n"), QStringLiteral("T"),
         QStringLiteral("<p>\r\n") + title1 + QStringLiteral("T") + title2 + QStringLiteral("\r\n<table>\r\n")},
        {"an empty title changes nothing, blanks included", QStringLiteral("<table><td>a  </td>"), QString(),
         QStringLiteral("<table><td>a  </td>")},
    };
    // SCOPED_TRACE labels each failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddTitleToHtml(c.html, c.title), c.expected);
    }
}

TEST(ActM, SavedGridReadsBackInLibreOfficeWithItsTitle)
{
    ScopedProcessState state;
    ScratchFolder dir;
    Grid grid;
    TActM actm;
    int dialogs = 0;
    // Counts dialog calls. Both saves pass a name with no-dialog set, so the count must stay at
    // zero.
    actm.ChooseSaveFile = [&](const QString&, const QString&) {
        ++dialogs;
        return QString();
    };
    // The markup must come out escaped in the HTML. The CR must split the title into one <BR> in
    // .xls and into two rows in .ods.
    const QString title = QStringLiteral("Справка <1>\rCA 1234 AB");

    // .xls: the HTML table, which the spreadsheet reads as a sheet.
    const QString xls = dir.PathOf(QStringLiteral("grid.xls"));
    ASSERT_TRUE(actm.SaveGridAsHtmlXls(grid.View(), xls, title, true));
    const QString html = Text(xls);
    // The charset declaration lets LibreOffice read the Cyrillic text as UTF-8.
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("Справка &lt;1&gt;<BR>CA 1234 AB")));
    // Exactly one <BR> means only the title's line break produced one; grid cells add none.
    EXPECT_EQ(html.count(QStringLiteral("<BR>")), 1);
    EXPECT_LT(html.indexOf(QStringLiteral("Справка")), html.indexOf(QStringLiteral("<table")));
    // The inner double blank stays plain, while the trailing blanks before </td> become &nbsp;.
    EXPECT_TRUE(html.contains(QStringLiteral("две  празни&nbsp;&nbsp;</td>")));
    {
        const std::vector<QStringList> rows = ReadBack(dir, xls, QStringLiteral("HTML (StarCalc)"));
        // Needs at least one row above the grid for the title. The HTML import may merge or split
        // title cells, so only the joined first row is searched.
        ASSERT_GE(rows.size(), kGridRows.size() + 1);
        EXPECT_TRUE(rows[0].join(u' ').contains(QStringLiteral("Справка <1>"))) << rows[0].join(u'|').toStdString();
        // Only the last four rows are compared with kGridRows, whatever number of rows the title
        // took.
        const std::vector<QStringList> tail(rows.end() - static_cast<std::ptrdiff_t>(kGridRows.size()), rows.end());
        for (size_t i = 0; i < kGridRows.size(); ++i) {
            SCOPED_TRACE(i);
            // HTML folds the blanks between words; the kept ones at the end are non-breaking.
            QStringList expected = kGridRows[i];
            // The HTML import folds the inner double blank to one, while the trailing non-breaking
            // blanks survive: "две  празни  " reads back as "две празни  ".
            for (QString& cell : expected)
                cell.replace(QStringLiteral("две  празни  "), QStringLiteral("две празни  "));
            EXPECT_EQ(tail[i], expected);
        }
    }

    // .ods: a real OpenDocument spreadsheet, the title lines in rows above the grid.
    const QString ods = dir.PathOf(QStringLiteral("grid.ods"));
    ASSERT_TRUE(actm.SaveGridAsHtmlXls(grid.View(), ods, title, true));
    // An .ods file is a zip package, so it begins with "PK".
    EXPECT_TRUE(ScratchFolder::Contents(ods).value_or(QByteArray()).startsWith("PK"));
    {
        const std::vector<QStringList> rows = ReadBack(dir, ods);
        // In .ods the title is decoded back to "<1>" and split at the CR into two one-cell rows,
        // followed by exactly the grid rows.
        std::vector<QStringList> expected = {{QStringLiteral("Справка <1>")}, {QStringLiteral("CA 1234 AB")}};
        expected.insert(expected.end(), kGridRows.begin(), kGridRows.end());
        EXPECT_EQ(rows, expected);
    }
    EXPECT_EQ(dialogs, 0);
}

TEST(ActM, SaveDialogDecidesTheFileAndCancelWritesNothing)
{
    ScopedProcessState state;
    ScratchFolder dir;
    Grid grid;
    TActM actm;
    QString offeredFilter;
    QString offeredName;
    QString answer;
    // Records what the dialog was offered and returns the prepared answer; an empty answer plays a
    // cancel.
    actm.ChooseSaveFile = [&](const QString& filter, const QString& fileName) {
        offeredFilter = filter;
        offeredName = fileName;
        return answer;
    };
    struct Case {
        const char* name;
        QString fileName;
        bool noDialog;
        QString chosen;
        bool asked;
        bool saved;
    };
    const QString proposed = dir.PathOf(QStringLiteral("proposed.xls"));
    const QString chosen = dir.PathOf(QStringLiteral("chosen.xls"));
    // A dialog is shown when no name is given or no-dialog is false. Its answer decides the file,
    // and an empty answer makes the save return false and write nothing. For example, with no name
    // and no-dialog true, the dialog is still asked, and only chosen.xls is written.
    const Case cases[] = {
        {"no name: the dialog asks", QString(), true, chosen, true, true},
        {"a name without no-dialog: the dialog offers it", proposed, false, chosen, true, true},
        {"cancelled", proposed, false, QString(), true, false},
        {"a name with no-dialog: no dialog", proposed, true, QString(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed so the existence checks reflect only this case.
        QFile::remove(proposed);
        QFile::remove(chosen);
        // Cleared so that a non-empty filter afterwards proves the hook ran in this case.
        offeredFilter.clear();
        answer = c.chosen;
        EXPECT_EQ(actm.SaveGridAsHtmlXls(grid.View(), c.fileName, QStringLiteral("T"), c.noDialog), c.saved);
        EXPECT_EQ(!offeredFilter.isEmpty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(offeredFilter, kSaveGridFilter);
            EXPECT_EQ(offeredName, c.fileName);
        }
        // The file expected on disk: the dialog's answer when it was asked, otherwise the given
        // name.
        const QString written = c.asked ? c.chosen : c.fileName;
        EXPECT_EQ(QFile::exists(chosen), c.saved && written == chosen);
        EXPECT_EQ(QFile::exists(proposed), c.saved && written == proposed);
    }
}

TEST(ActM, SaveDialogAsksBeforeOverwritingAndAddsTheExtension)
{
    // The dialog is only built and inspected, never run. The unique_ptr deletes it.
    std::unique_ptr<QFileDialog> dialog(
        CreateSaveGridDialog(nullptr, kSaveGridFilter, QStringLiteral("/tmp/report.xls")));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The overwrite confirmation must stay on.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->nameFilters(),
              (QStringList{QStringLiteral("MS-Excel file (*.xls)"), QStringLiteral("Open Office Data Sheet (*.ods)")}));
    // Qt appends the default suffix when the typed name has none, so a bare name becomes an .xls
    // file unless the chosen filter says otherwise.
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xls"));
}

// A name typed without an extension in the save dialog gets the chosen
// type's, and the file is of that type.
TEST(ActM, ANameTypedInTheSaveDialogTakesTheChosenTypesExtension)
{
    ScopedProcessState state;
    ScratchFolder dir;
    Grid grid;
    TActM actm;
    struct Case {
        const char* name;
        int type;
        QString file;
        QByteArray start;
    };
    const Case cases[] = {
        {"spreadsheet", 0, QStringLiteral("grid.xls"), QByteArray("<")},
        {"OpenDocument", 1, QStringLiteral("grid.ods"), QByteArray("PK")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes into its own subfolder, named after the case, so the listing below sees
        // only that case's file.
        const QString folder = dir.PathOf(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Index 0 and 1 follow kSaveGridFilter's order as the dialog test lists it: .xls first,
        // then .ods.
        SaveDialogAnswer answer(c.type, folder, QStringLiteral("grid"));
        // No name and no-dialog false, so the real save dialog appears and SaveDialogAnswer fills
        // it in.
        EXPECT_TRUE(actm.SaveGridAsHtmlXls(grid.View(), QString(), QStringLiteral("T"), false));
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(answer.Typed(), QStringLiteral("grid"));
        // Exactly one file, "grid" plus the extension of the chosen type.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{c.file});
        // The .xls export is HTML and starts with "<"; the .ods package starts with "PK".
        EXPECT_TRUE(ScratchFolder::Contents(folder + u'/' + c.file).value_or(QByteArray()).startsWith(c.start));
    }
}

TEST(ActM, FailuresToWriteAreShownWithTheFileName)
{
    ScopedProcessState state;
    ScratchFolder dir;
    Grid grid;
    TActM actm;
    int opened = 0;
    // Counts openings; none of the failing cases may get as far as opening a file.
    actm.OpenUrl = [&](const QUrl&) {
        ++opened;
        return true;
    };
    // The folder is never created, so every write into it fails.
    const QString missingFolder = dir.PathOf(QStringLiteral("no-such-folder"));
    struct Case {
        const char* name;
        std::function<bool()> run;
        QString file;
    };
    const Case cases[] = {
        {"save as .xls",
         [&] {
             return actm.SaveGridAsHtmlXls(grid.View(), missingFolder + QStringLiteral("/a.xls"), QStringLiteral("T"),
                                           true);
         },
         missingFolder + QStringLiteral("/a.xls")},
        {"save as .ods",
         [&] { return actm.SaveGridAsHtmlXls(grid.View(), missingFolder + QStringLiteral("/a.ods"), QString(), true); },
         missingFolder + QStringLiteral("/a.ods")},
        {"title into a missing file",
         [&] { return actm.AddTitleToHtmlTable(missingFolder + QStringLiteral("/a.html"), QStringLiteral("T")); },
         missingFolder + QStringLiteral("/a.html")},
        {"open in the spreadsheet",
         [&] { return actm.OpenGridInExcel(grid.View(), 3, missingFolder + QStringLiteral("/a.xls")); },
         missingFolder + QStringLiteral("/a.xls")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule answers any message box with OK and logs it, and the log must name the file
        // that failed.
        ScopedDialogRules rules(".*\tOK\n");
        EXPECT_FALSE(c.run());
        EXPECT_TRUE(rules.Log().contains(c.file)) << rules.Log().toStdString();
        // A failure leaves no partial file behind.
        EXPECT_FALSE(QFile::exists(c.file));
    }
    EXPECT_EQ(opened, 0);

    // A desktop without a program for the file is told too.
    ScopedDialogRules rules(".*\tOK\n");
    actm.OpenUrl = [](const QUrl&) { return false; };
    const QString file = dir.PathOf(QStringLiteral("b.ods"));
    EXPECT_FALSE(actm.OpenGridInExcel(grid.View(), 3, file));
    EXPECT_TRUE(rules.Log().contains(file)) << rules.Log().toStdString();
}

TEST(ActM, TitleIsAddedToAnExportedFileInPlace)
{
    ScopedProcessState state;
    ScratchFolder dir;
    TActM actm;
    // Finding only t.html afterwards shows that the title was written back into the same file,
    // with no temporary or backup file left.
    const QString file = dir.Put(QStringLiteral("t.html"), "<body>\n<table>\n<tr><td>a  </td></tr>\n</table>\n");
    ASSERT_TRUE(actm.AddTitleToHtmlTable(file, QStringLiteral("Отчет")));
    EXPECT_EQ(Text(file), QStringLiteral("<body>\n<CENTER><B><FONT SIZE=\"+1\">Отчет</FONT></B></CENTER>\n<table>\n"
                                         "<tr><td>a&nbsp;&nbsp;</td></tr>\n</table>\n"));
    EXPECT_EQ(dir.Entries(), QStringList{QStringLiteral("t.html")});
}

TEST(ActM, GridOpensInTheSpreadsheetProgramFromTheFileWritten)
{
    ScopedProcessState state;
    ScratchFolder dir;
    // Relative names such as "grid.xls" resolve inside the scratch folder.
    ScopedCurrentFolder here(dir.Path());
    Grid grid;
    TActM actm;
    QList<QUrl> opened;
    // Records the URLs instead of starting a desktop program.
    actm.OpenUrl = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };
    struct Case {
        const char* name;
        QString fileName;
        QString expectedPath;  // empty: a new file in the temporary folder
        QByteArray startsWith;
    };
    // Naming rule: no name gives a new .ods file in the temporary folder. A .xls name gives a file
    // starting with the bytes 09 00 rather than the "<" of SaveGridAsHtmlXls. Any other extension
    // gets ".ods" appended, so grid.xlsx becomes grid.xlsx.ods.
    const Case cases[] = {
        {"no name: a temporary OpenDocument file", QString(), QString(), "PK"},
        {"a relative .xls name in the current folder", QStringLiteral("grid.xls"), dir.PathOf(QStringLiteral("grid.xls")),
         QByteArray("\x09\x00", 2)},
        {"an .ods name", QStringLiteral("grid.ods"), dir.PathOf(QStringLiteral("grid.ods")), "PK"},
        {"a name the spreadsheet form does not match gets .ods", QStringLiteral("grid.xlsx"),
         dir.PathOf(QStringLiteral("grid.xlsx.ods")), "PK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        ASSERT_TRUE(actm.OpenGridInExcel(grid.View(), 3, c.fileName));
        ASSERT_EQ(opened.size(), 1);
        ASSERT_TRUE(opened[0].isLocalFile());
        const QString path = opened[0].toLocalFile();
        if (c.expectedPath.isEmpty()) {
            // The temporary file lies directly in QDir::tempPath, not in a subfolder.
            EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
            EXPECT_TRUE(path.endsWith(QStringLiteral(".ods")));
        } else {
            EXPECT_EQ(path, c.expectedPath);
        }
        EXPECT_TRUE(ScratchFolder::Contents(path).value_or(QByteArray()).startsWith(c.startsWith));
        // Only the temporary file is read back and removed, because it lies outside the scratch
        // folder. It must equal kGridRows exactly, which means no title rows were written.
        if (c.fileName.isEmpty()) {
            EXPECT_EQ(ReadBack(dir, path), kGridRows);
            QFile::remove(path);
        }
    }
}

TEST(ActM, StoredPropertiesReachThePrinterThroughTheGridPrintDialogsReader)
{
    ScopedProcessState state;
    ScratchFolder dir;
    Grid grid;
    TActM actm;
    // Fields are separated by "|". Per the checks below, field 1 (12.5) is the top margin, field 4
    // (13) the right margin and field 5 the font name.
    ReportsPropTable stored({{QStringLiteral("TableForm"), QStringLiteral("12.5|11|14|13|Verdana|1|0|0|1|0|0|")}});
    actm.ReportsProp = stored.Table();
    // PDF output keeps the print away from a real printer.
    actm.Printer()->setOutputFormat(QPrinter::PdfFormat);
    actm.Printer()->setOutputFileName(dir.PathOf(QStringLiteral("stored.pdf")));
    TEhPrintTextElement texts;
    texts.ReportName = QStringLiteral("TableForm");
    // ApplyReportPropsHook is left unset, so the stored text goes through the default reader. The
    // last argument 0 gives portrait.
    actm.PrintGridWithReportProps(grid.View(), texts, QString(), true, 0);
    EXPECT_EQ(actm.PrintDBGrid.margins.top, 12.5);
    EXPECT_EQ(actm.PrintDBGrid.margins.right, 13);
    EXPECT_EQ(actm.PrintDBGrid.printFontName, QStringLiteral("Verdana"));
}

TEST(ActM, PrintNowAppliesStoredThenGivenPropertiesAndTheTexts)
{
    ScopedProcessState state;
    ScratchFolder dir;
    Grid grid;
    TActM actm;
    // There are three rows: one under an empty name, one for TableForm, and one whose properties
    // are empty.
    ReportsPropTable stored({{QString(), QStringLiteral("nameless|")},
                                        {QStringLiteral("TableForm"), QStringLiteral("stored|")},
                                        {QStringLiteral("Empty"), QString()}});
    actm.ReportsProp = stored.Table();
    QStringList applied;
    // Replaces the applying step and records the texts in the order they arrive. It must be handed
    // PrintDBGrid itself.
    actm.ApplyReportPropsHook = [&](TGridPrinter& printer, const QString& text) {
        EXPECT_EQ(&printer, &actm.PrintDBGrid);
        applied.append(text);
    };
    struct Case {
        const char* name;
        QString reportName;
        QString given;
        QStringList expected;
    };
    // Stored properties come first and given ones after them, so the given ones win. An empty
    // report name looks nothing up, even though a row with an empty name exists. Empty stored
    // properties and unknown names apply only the given text.
    const Case cases[] = {
        {"a stored report", QStringLiteral("TableForm"), QString(), {QStringLiteral("stored|")}},
        {"the given properties over the stored ones", QStringLiteral("TableForm"), QStringLiteral("given|"),
         {QStringLiteral("stored|"), QStringLiteral("given|")}},
        {"an empty report name applies nothing stored", QString(), QString(), {}},
        {"a stored row without properties", QStringLiteral("Empty"), QString(), {}},
        {"an unknown report", QStringLiteral("Other"), QStringLiteral("given|"), {QStringLiteral("given|")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        applied.clear();
        const QString pdf = dir.PathOf(QStringLiteral("now.pdf"));
        actm.Printer()->setOutputFormat(QPrinter::PdfFormat);
        actm.Printer()->setOutputFileName(pdf);
        TEhPrintTextElement texts;
        texts.ReportName = c.reportName;
        actm.PrintGridWithReportProps(grid.View(), texts, c.given, true, 0);
        EXPECT_EQ(applied, c.expected);
        // CurrentReportName follows the name of each print, empty included.
        EXPECT_EQ(actm.CurrentReportName, c.reportName);
    }

    // The texts go to their places; the print title names the print job.
    TEhPrintTextElement texts;
    texts.Title = QStringLiteral("Справка за обектите");
    texts.BeforeGrid = QStringLiteral("Before");
    texts.AfterGrid = QStringLiteral("After");
    texts.Header_Left = QStringLiteral("HL");
    texts.Header_Center = QStringLiteral("HC");
    texts.Header_Right = QStringLiteral("HR");
    texts.Footer_Left = QStringLiteral("FL");
    texts.Footer_Center = QStringLiteral("FC");
    texts.Footer_Right = QStringLiteral("FR");
    texts.PrintTitle = QStringLiteral("Job");
    const QString pdf = dir.PathOf(QStringLiteral("texts.pdf"));
    actm.Printer()->setOutputFileName(pdf);
    // Orientation 1 selects landscape.
    actm.PrintGridWithReportProps(grid.View(), texts, QString(), true, 1);
    EXPECT_EQ(actm.PrintDBGrid.titleLines, QStringList{texts.Title});
    EXPECT_EQ(actm.PrintDBGrid.documentTitle, QStringLiteral("Job"));
    EXPECT_EQ(actm.PrintDBGrid.orientation, QPageLayout::Landscape);
    // Each placed text and a grid cell must appear in the PDF, showing both the texts and the grid
    // were printed.
    const QString text = PdfText(pdf);
    for (const QString& expected : {texts.Title, texts.BeforeGrid, texts.AfterGrid, texts.Header_Left,
                                    texts.Header_Center, texts.Header_Right, texts.Footer_Left, texts.Footer_Center,
                                    texts.Footer_Right, QStringLiteral("Депо")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " missing in\n" << text.toStdString();
    }

    // Texts left empty are not printed; an orientation other than 1 is portrait.
    texts = TEhPrintTextElement{};
    texts.Footer_Right = QStringLiteral("only");
    actm.PrintGridWithReportProps(grid.View(), texts, QString(), true, 7);
    EXPECT_TRUE(actm.PrintDBGrid.titleLines.isEmpty());
    EXPECT_TRUE(actm.PrintDBGrid.documentTitle.isEmpty());
    EXPECT_TRUE(actm.PrintDBGrid.beforeGrid.isEmpty());
    EXPECT_TRUE(actm.PrintDBGrid.pageHeader.IsEmpty());
    EXPECT_EQ(actm.PrintDBGrid.pageFooter.right, QStringLiteral("only"));
    EXPECT_EQ(actm.PrintDBGrid.orientation, QPageLayout::Portrait);

    // A print that cannot be made is shown with the file.
    ScopedDialogRules rules(".*\tOK\n");
    // The folder does not exist, so the PDF cannot be written; the message must name that path.
    const QString unwritable = dir.PathOf(QStringLiteral("no-such-folder/x.pdf"));
    actm.Printer()->setOutputFileName(unwritable);
    actm.PrintGridWithReportProps(grid.View(), texts, QString(), true, 0);
    EXPECT_TRUE(rules.Log().contains(unwritable)) << rules.Log().toStdString();
}

TEST(ActM, PreviewStaysOnTopAndItsSetUpOpensThePrintDialogOfTheReport)
{
    ScopedProcessState state;
    Grid grid;
    TActM actm;
    QStringList setUps;
    // Stands in for the print setup dialog. It records the report name and switches to landscape
    // so the change can be seen on the printer.
    actm.ShowGridPrintSetupHook = [&](TGridPrinter& printer, const QString& reportName) {
        EXPECT_EQ(&printer, &actm.PrintDBGrid);
        setUps.append(reportName);
        printer.orientation = QPageLayout::Landscape;
        return true;
    };
    bool onTop = false;
    QString pages;
    QPageLayout::Orientation afterSetUp = QPageLayout::Portrait;
    // Runs once the preview is the modal window (it may draw its pages before).
    std::function<void(int)> whenShown = [&](int turnsLeft) {
        auto* preview = qobject_cast<TGridPreview*>(QApplication::activeModalWidget());
        if (preview == nullptr) {
            if (turnsLeft > 0)
                QTimer::singleShot(0, [&, turnsLeft] { whenShown(turnsLeft - 1); });
            else {
                ADD_FAILURE() << "the preview never became the modal window";
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* shown = qobject_cast<TGridPreview*>(window))
                        shown->reject();
                }
            }
            return;
        }
        onTop = preview->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        pages = preview->PageText->text();
        // Clicking setup runs the hook. The printer's page layout read afterwards shows whether
        // the landscape change reached the printer.
        QTest::mouseClick(preview->bPrinterSetupDialog, Qt::LeftButton);
        afterSetUp = actm.Printer()->pageLayout().orientation();
        // Closing ends the modal preview, which lets PrintGridWithReportProps return.
        QTest::mouseClick(preview->CloseBtn, Qt::LeftButton);
    };
    constexpr int kTurns = 1000;
    // Scheduled before the call, because the call stays inside the preview's event loop until the
    // window closes.
    QTimer::singleShot(0, [&] { whenShown(kTurns); });
    TEhPrintTextElement texts;
    texts.ReportName = QStringLiteral("TableForm");
    texts.Title = QStringLiteral("Справка");
    actm.PrintGridWithReportProps(grid.View(), texts, QStringLiteral("ignored|"), false, 0);
    EXPECT_TRUE(onTop);
    // Three rows fit on one page, so the page label reads "1 of 1".
    EXPECT_EQ(pages, QStringLiteral("1 of 1"));
    EXPECT_EQ(setUps, QStringList{QStringLiteral("TableForm")});
    EXPECT_EQ(afterSetUp, QPageLayout::Landscape);
}
