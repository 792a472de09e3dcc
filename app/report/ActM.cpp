/*
 * Exports and prints table views for the report module. TActM's constructor sets up its grid
 * printer with the module's font and options, and fills the hooks through which it picks a file
 * name, opens a file and applies or edits report properties, so each can be swapped out. Saving
 * writes either an OpenDocument spreadsheet or UTF-8 HTML with a centred title inserted before the
 * first table, and the target is replaced whole. Opening in a spreadsheet program exports to a
 * named or temporary file and hands it to the desktop. Printing fills the printer's texts from a
 * text element and the report's stored properties, then prints at once or shows a preview;
 * failures are shown in a message box and give false.
 */
#include "app/report/ActM.h"

#include "app/report/uEhPrintDialog.h"

#include "app/data/uDataUnit.h"
#include "core/ui/Dialogs.h"
#include "platform/MemTable.h"
#include "platform/ProcessWide.h"
#include "platform/SafeFile.h"
#include "platform/widgets/FileDialogSuffix.h"
#include "platform/widgets/GridExport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryFile>

// The module's process-wide instance; the destructor clears it only when it still points at the
// object being destroyed.
TActM* ActM = ProcessWide(ActM, nullptr);

namespace {

// Grid printer settings of the module: millimetres are the printer's units.
const QString kPrintFontName = QStringLiteral("Verdana");
constexpr int kPageHeaderFontPixels = 13;
constexpr int kPageFooterFontPixels = 11;
// An orientation argument equal to this gives landscape; any other value gives portrait.
constexpr int kLandscape = 1;

// Columns looked up by name in the report properties table by StoredReportProps.
const QString kReportNameField = QStringLiteral("report_name");
const QString kReportPropertiesField = QStringLiteral("report_properties");

// Files the user gets to keep: readable by others, as the files of their other programs are.
constexpr QFileDevice::Permissions kDocumentPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

QFont PixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

void ShowError(const QString& text)
{
    MessageDlg(text, mtError, {mbOK});
}

// The lines of a title; CR LF, CR and LF each end a line.
QStringList TitleLines(const QString& title)
{
    // CR LF is folded first so it ends one line, not two: "a\r\nb\rc" gives "a", "b", "c", and an
    // empty title gives one empty line.
    QString lines = title;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    return lines.split(u'\n');
}

bool IsOds(const QString& path)
{
    // The suffix is compared without case, so "Trip.ODS" counts as OpenDocument.
    return QFileInfo(path).suffix().compare(QLatin1String("ods"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString HtmlTitleLine(const QString& title)
{
    // Each line escaped on its own; the <BR> between them is the only markup
    // the title brings.
    QStringList escaped;
    for (const QString& line : TitleLines(title))
        escaped.append(line.toHtmlEscaped());
    // For "a<b\nc" this gives <CENTER><B><FONT SIZE="+1">a&lt;b<BR>c</FONT></B></CENTER>.
    return QStringLiteral("<CENTER><B><FONT SIZE=\"+1\">") + escaped.join(QLatin1String("<BR>"))
           + QStringLiteral("</FONT></B></CENTER>");
}

QString AddTitleToHtml(const QString& html, const QString& title)
{
    if (title.isEmpty())
        return html;
    QStringList lines = html.split(u'\n');
    // With no line holding "<TABLE" in any case, the title goes on the first line.
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QLatin1String("<TABLE"), Qt::CaseInsensitive)) {
            at = i;
            break;
        }
    }
    // A file with CR LF line ends keeps them on the inserted line too.
    const bool crlf = at < lines.size() && lines[at].endsWith(u'\r');
    lines.insert(at, HtmlTitleLine(title) + (crlf ? QStringLiteral("\r") : QString()));
    QString out = lines.join(u'\n');
    // Blanks before a closing tag would be folded away by the reader.
    out.replace(QLatin1String("  </"), QLatin1String("&nbsp;&nbsp;</"));
    // Three blanks before "</" become " &nbsp;&nbsp;</" after the first replace and
    // "&nbsp;&nbsp;&nbsp;</" after this one.
    out.replace(QLatin1String(" &nbsp;&nbsp;</"), QLatin1String("&nbsp;&nbsp;&nbsp;</"));
    return out;
}

// The caller owns and runs the returned dialog; asking before overwriting stays on, and a
// non-empty name is preselected.
QFileDialog* CreateSaveGridDialog(QWidget* parent, const QString& filter, const QString& fileName)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->setNameFilter(filter);
    SuffixFollowsFileType(*dialog);
    if (!fileName.isEmpty())
        dialog->selectFile(fileName);
    return dialog;
}

// The high-resolution printer is owned here and lent to the grid printer for every print and
// preview.
TActM::TActM(QObject* parent) : QObject(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ActM"));
    PrintDBGrid.options = gpoFitToPageWidth | gpoColored | gpoStretchRows;
    PrintDBGrid.printFontName = kPrintFontName;
    PrintDBGrid.pageHeaderFont = PixelFont(kPrintFontName, kPageHeaderFontPixels);
    PrintDBGrid.pageFooterFont = PixelFont(kPrintFontName, kPageFooterFontPixels);
    PrintDBGrid.reportError = ShowError;
    // Gives an empty name when the dialog is cancelled or returns no file; the dialog is deleted
    // before the lambda returns.
    ChooseSaveFile = [](const QString& filter, const QString& fileName) {
        std::unique_ptr<QFileDialog> dialog(CreateSaveGridDialog(nullptr, filter, fileName));
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return QString();
        return dialog->selectedFiles().first();
    };
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    ApplyReportPropsHook = [](TGridPrinter& printer, const QString& text) { ApplyReportProps(printer, text); };
    ShowGridPrintSetupHook = [](TGridPrinter& printer, const QString& reportName) {
        return ShowGridPrintSetup(printer, reportName);
    };
}

TActM::~TActM()
{
    if (::ActM == this)
        ::ActM = nullptr;
}

bool TActM::SaveGridAsHtmlXls(const QTableView* grid, const QString& fileName, const QString& title, bool noDialog)
{
    if (grid == nullptr)
        return false;
    QString file = fileName;
    // The dialog is skipped only when a name is given and noDialog is set; a cancelled dialog ends
    // with false and nothing written.
    if (fileName.isEmpty() || !noDialog) {
        file = ChooseSaveFile(kSaveGridFilter, fileName);
        if (file.isEmpty())
            return false;
    }
    const TGridExportTable table = ReadGridForExport(*grid);
    QString error;
    if (IsOds(file)) {
        // An OpenDocument name gets an OpenDocument file: an HTML table under
        // it is opened by no spreadsheet program.
        QString reason;
        const QStringList titleLines = title.isEmpty() ? QStringList() : TitleLines(title);
        const std::optional<QByteArray> bytes = GridToOds(table, &reason, titleLines);
        if (!bytes)
            error = QStringLiteral("Cannot export the grid to ") + file + QStringLiteral(": ") + reason;
        else
            WriteFileAtomically(file, *bytes, kDocumentPermissions, &error);
    } else {
        // The HTML export is read as UTF-8, gets the title before its first table, and is written
        // back as UTF-8.
        const QString html = AddTitleToHtml(QString::fromUtf8(GridToHtml(table)), title);
        WriteFileAtomically(file, html.toUtf8(), kDocumentPermissions, &error);
    }
    if (!error.isEmpty()) {
        ShowError(error);
        return false;
    }
    return true;
}

// An empty title succeeds without touching the file; a failed read or write shows the error of
// whichever call failed and gives false.
bool TActM::AddTitleToHtmlTable(const QString& file, const QString& title)
{
    if (title.isEmpty())
        return true;
    QByteArray bytes;
    QString error;
    if (!ReadWholeFile(file, bytes, &error)
        || !WriteFileAtomically(file, AddTitleToHtml(QString::fromUtf8(bytes), title).toUtf8(), kDocumentPermissions,
                                &error)) {
        ShowError(error);
        return false;
    }
    return true;
}

QString TActM::StoredReportProps(const QString& reportName) const
{
    // ReportsProp takes precedence; the data module's table is used only when ReportsProp is null.
    const MemTable* table = ReportsProp != nullptr ? ReportsProp : (DM != nullptr ? DM->dbReportsProp : nullptr);
    if (table == nullptr || reportName.isEmpty())
        return QString();
    const QStringList names = table->FieldNames();
    const int nameField = static_cast<int>(names.indexOf(kReportNameField));
    const int propertiesField = static_cast<int>(names.indexOf(kReportPropertiesField));
    if (nameField < 0 || propertiesField < 0)
        return QString();
    // The first record whose report_name matches exactly gives the properties; no table, name,
    // column or match gives empty.
    for (int record = 0; record < table->RecordCount(); ++record) {
        if (table->Value(record, nameField).AsString() == reportName)
            return table->Value(record, propertiesField).AsString();
    }
    return QString();
}

void TActM::SetPrinterSetupHook()
{
    if (!ShowGridPrintSetupHook) {
        PrintDBGrid.printerSetupHook = nullptr;
        return;
    }
    // The hook reads PrintDBGrid and CurrentReportName when the preview calls it, not when it is
    // set.
    PrintDBGrid.printerSetupHook = [this] { return ShowGridPrintSetupHook(PrintDBGrid, CurrentReportName); };
}

void TActM::PrintGridWithReportProps(const QTableView* grid, const TEhPrintTextElement& texts,
                                     const QString& propertiesText, bool printNow, int orientation)
{
    if (grid == nullptr)
        return;
    CurrentReportName = texts.ReportName;
    PrintDBGrid.orientation = orientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    PrintDBGrid.SetGrid(grid);
    // Stored properties are applied before the texts below are cleared and set.
    const QString stored = StoredReportProps(CurrentReportName);
    if (!stored.isEmpty() && ApplyReportPropsHook)
        ApplyReportPropsHook(PrintDBGrid, stored);

    PrintDBGrid.ClearTexts();
    PrintDBGrid.documentTitle.clear();
    // Title goes into both the document title and the title lines; PrintTitle replaces only the
    // document title: Title "A" with PrintTitle "B" prints "A" as a title line under document
    // title "B".
    if (!texts.Title.isEmpty()) {
        PrintDBGrid.documentTitle = texts.Title;
        PrintDBGrid.titleLines.append(texts.Title);
    }
    if (!texts.PrintTitle.isEmpty())
        PrintDBGrid.documentTitle = texts.PrintTitle;
    PrintDBGrid.beforeGrid = texts.BeforeGrid;
    PrintDBGrid.afterGrid = texts.AfterGrid;
    PrintDBGrid.pageHeader = TGridPageTexts{texts.Header_Left, texts.Header_Center, texts.Header_Right};
    PrintDBGrid.pageFooter = TGridPageTexts{texts.Footer_Left, texts.Footer_Center, texts.Footer_Right};

    // Only an immediate print applies propertiesText, on top of the stored properties; a preview
    // uses the stored ones and offers the setup hook instead.
    if (printNow) {
        if (!propertiesText.isEmpty() && ApplyReportPropsHook)
            ApplyReportPropsHook(PrintDBGrid, propertiesText);
        QString error;
        if (!PrintDBGrid.Print(printer_.get(), &error))
            ShowError(error);
        return;
    }
    SetPrinterSetupHook();
    PrintDBGrid.Preview(printer_.get(), nullptr, true);
}

bool TActM::OpenGridInExcel(const QTableView* grid, int exportOptions, const QString& fileName)
{
    // The export options play no part in the result.
    Q_UNUSED(exportOptions);
    if (grid == nullptr)
        return false;
    QString path;
    TGridExportFormat format = TGridExportFormat::Ods;
    if (!fileName.isEmpty()) {
        // A relative name is taken in the current folder.
        path = QFileInfo(fileName).absoluteFilePath();
        const std::optional<TGridExportFormat> named = GridExportFormatOfFile(path);
        // A name the export recognises as xls keeps that format; an ods name is kept; anything
        // else gets ".ods" appended, so "trip.csv" becomes "trip.csv.ods".
        if (named == TGridExportFormat::Xls)
            format = TGridExportFormat::Xls;
        else if (named != TGridExportFormat::Ods)
            path += QStringLiteral(".ods");
    } else {
        // A new name the spreadsheet program reads after we return: the file stays.
        QTemporaryFile placeholder(QDir::temp().filePath(QStringLiteral("halvetorn-grid-XXXXXX.ods")));
        // Kept after the temporary object goes, because the opened program reads it after this
        // method returns.
        placeholder.setAutoRemove(false);
        if (!placeholder.open()) {
            ShowError(QStringLiteral("Cannot create a file in ") + QDir::tempPath() + QStringLiteral(": ")
                      + placeholder.errorString());
            return false;
        }
        path = placeholder.fileName();
    }
    QString error;
    if (!ExportGrid(ReadGridForExport(*grid), format, path, &error)) {
        // Only the temporary file is removed; a file the caller named is left as the failed export
        // leaves it.
        if (fileName.isEmpty())
            QFile::remove(path);  // our own empty placeholder
        ShowError(error);
        return false;
    }
    // The file is handed to the desktop's default program for its type; false when none opens it.
    if (!OpenUrl(QUrl::fromLocalFile(path))) {
        ShowError(QStringLiteral("No program opens ") + path);
        return false;
    }
    return true;
}
