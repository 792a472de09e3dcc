#pragma once
// The action module's grid operations shared by the grid windows: saving a
// grid as a spreadsheet with a title, printing it with the texts and the
// stored report properties of its report, and handing it to the desktop's
// spreadsheet program. The module owns one grid printer for all grids.

#include "core/base/EhPrintTextElement.h"
#include "platform/widgets/GridPrinter.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class MemTable;
class QFileDialog;
class QPrinter;
class QTableView;
class QWidget;

// Filters of the save dialog: the form the grid operations offer, and the
// export dialog's own.
inline const QString kSaveGridFilter = QStringLiteral("MS-Excel file (*.xls);;Open Office Data Sheet (*.ods)");
inline const QString kExportDialogFilter =
    QStringLiteral("MS-Excel file (*.xls);;Text File (*.txt);;HTML Document (*.html);;RTF Document (*.rtf)");

// The title markup inserted into an exported HTML table: the title
// HTML-escaped, each line break as <BR>, centred, bold and one size larger.
QString HtmlTitleLine(const QString& title);
// An exported HTML text with the title line inserted before the first line
// that holds "<TABLE" in any letter case (before the first line when none
// does), and two blanks before a closing tag kept as non-breaking spaces.
// An empty title leaves the text as it is.
QString AddTitleToHtml(const QString& html, const QString& title);

// A save dialog asking before it overwrites, with the filters given and the
// proposed file name; a name typed without an extension gets the extension
// of the chosen filter.
QFileDialog* CreateSaveGridDialog(QWidget* parent, const QString& filter, const QString& fileName);

class TActM : public QObject {
    Q_OBJECT
public:
    explicit TActM(QObject* parent = nullptr);
    ~TActM() override;

    // Saves the grid under a .xls name as an HTML table (spreadsheet
    // programs open it as a sheet) or under a .ods name as an OpenDocument
    // spreadsheet, with the title above the table. The save dialog opens
    // unless a file name is given and `noDialog` is set. False when the
    // dialog was cancelled or the file could not be written (the user was told).
    bool SaveGridAsHtmlXls(const QTableView* grid, const QString& fileName, const QString& title, bool noDialog);
    // Inserts the title into an exported HTML file (AddTitleToHtml), written
    // back whole or not at all. False, after telling the user, when the file
    // cannot be read or written.
    bool AddTitleToHtmlTable(const QString& file, const QString& title);
    // Prints the grid with its texts and the stored properties of
    // `texts.ReportName`: at once on the module's printer when `printNow`
    // (with `propertiesText` applied over the stored properties), otherwise
    // in a preview whose printer set-up opens the grid print dialog.
    // `orientation` 1 is landscape, anything else portrait.
    void PrintGridWithReportProps(const QTableView* grid, const TEhPrintTextElement& texts,
                                  const QString& propertiesText, bool printNow, int orientation);
    // Writes the grid with all its rows as a spreadsheet and opens it in the
    // desktop's spreadsheet program: into `fileName` when given (.xls gives
    // the binary sheet; any other name the OpenDocument form, ".ods" added
    // unless the name ends so), else into a new file in the temporary folder.
    // `exportOptions` has no meaning here: every row and shown column is written.
    bool OpenGridInExcel(const QTableView* grid, int exportOptions, const QString& fileName);
    // The object list's menus call this before they enable their items.
    void RefreshActionStates() {}

    // The printer of print-now and of the preview.
    QPrinter* Printer() const { return printer_.get(); }

    TGridPrinter PrintDBGrid;
    // The report whose properties the last print used.
    QString CurrentReportName;

    // The grid print dialog's operations on report properties: by default
    // ApplyReportProps and ShowGridPrintSetup. Emptied, no properties are
    // applied and the preview's printer set-up is the printer's own dialog.
    std::function<void(TGridPrinter& printer, const QString& text)> ApplyReportPropsHook;
    std::function<bool(TGridPrinter& printer, const QString& reportName)> ShowGridPrintSetupHook;
    // The save dialog: gives the chosen file, empty when cancelled. By
    // default CreateSaveGridDialog.
    std::function<QString(const QString& filter, const QString& fileName)> ChooseSaveFile;
    // Opens a file in the program the desktop has for it; QDesktopServices by default.
    std::function<bool(const QUrl& url)> OpenUrl;
    // The stored report properties; null means the data module's dbReportsProp.
    MemTable* ReportsProp = nullptr;

private:
    QString StoredReportProps(const QString& reportName) const;
    void SetPrinterSetupHook();

    std::unique_ptr<QPrinter> printer_;
};

// The action module of the run; nothing creates it yet.
extern TActM* ActM;
