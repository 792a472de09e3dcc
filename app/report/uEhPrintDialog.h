#pragma once
// The grid print set-up dialog and the report-properties text in which a grid
// printer's page settings travel. The text is kept in the data module's table
// of report properties under a report name and, for all users, on the server,
// so its form never changes: eleven fields, each followed by "|" (positions in
// TReportPropsField):
//   top, bottom, left and right margin in millimetres, each the shortest text
//   of the margin held to four decimals with "." ("10", "12.3457");
//   the print font name (empty: the printer's default font);
//   the orientation, 0 portrait or 1 landscape;
//   "1" or "0" for fit to the page width, stretched rows, colour, fitting by
//   column widths and optimal column widths.
// Example: "10|10|15|15|Verdana|0|1|1|1|0|0|".

#include "core/base/EhPrintTextElement.h"
#include "platform/widgets/GridPrinter.h"

#include <QDialog>
#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IProgress;
class MemTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class TDefForm;

// Positions of the fields of a report-properties text, from 0.
enum TReportPropsField {
    rpfTopMargin,
    rpfBottomMargin,
    rpfLeftMargin,
    rpfRightMargin,
    rpfFontName,
    rpfOrientation,
    rpfFitToPageWidth,
    rpfStretchRows,
    rpfColored,
    rpfFitByColumnWidths,
    rpfOptimalColumnWidths,
    rpfCount,
};

// Margins are held to four decimals, rounded half to even: 12.34567 is kept
// as 12.3457.
double ReportMargin(double millimetres);
// The margin as the text writes it: "10", "12.3457".
QString ReportMarginText(double millimetres);
// A margin as the dialog reads it: a number with "." whatever the locale
// (blanks around allowed), finite and not negative.
bool ReadReportMargin(const QString& text, double& millimetres);
// The text the dialog shows for a margin it cannot read.
QString InvalidMarginMessage(const QString& text);

// The report-properties text of a grid printer's current settings. A "|" in
// the font name is left out, so the fields after it stay in place.
QString ReportPropsToText(const TGridPrinter& printer);
// Applies a report-properties text: a margin that is not a number counts as
// 2, an orientation that is not a number as 0, and only an orientation of 1
// is landscape; every option is cleared and set again by a field of exactly
// "1". Fields missing at the end read as empty.
void ApplyReportProps(TGridPrinter& printer, const QString& text);

// The save request of a report's properties for all users. Like every value
// the client sends, both are percent-encoded over Windows-1251 bytes, which
// our server decodes; a letter the code page lacks arrives as "?".
QString SaveReportPropsRequest(const QString& reportName, const QString& text);
// Sends the save until the server's reply holds "Done." or the user answers
// No to the offer to try again; the progress window shows
// `label_SaveInfo` while each request runs. True when the server took it.
bool SaveReportPropsToServer(const QString& reportName, const QString& text,
                             const std::function<QString(const QString& url)>& request, IProgress* progress);
// Edits the row of `table` (report_name, report_properties) whose report name
// is `reportName`, or appends one, with the text, and posts it.
void StoreReportPropsRow(MemTable& table, const QString& reportName, const QString& text);

// A group of radio buttons with one chosen item (-1: none). Its item texts
// are the `items` property, which language files translate.
class TPrintRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ Items WRITE SetItems)
public:
    TPrintRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);
    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;

private:
    QList<QRadioButton*> buttons_;
};

// The print set-up of a grid printer: margins, print font, options,
// orientation and, for administrators of type 1, the save of these settings
// for all users.
class TEhPrintDialog : public QDialog {
    Q_OBJECT
public:
    // `systemPrinter`: the printer whose orientation follows the dialog's and
    // whose set-up the printer button opens; null: one of the dialog's own.
    explicit TEhPrintDialog(QWidget* parent = nullptr, QPrinter* systemPrinter = nullptr);
    ~TEhPrintDialog() override;

    // Shows the grid printer's settings.
    void FillFromPrinter(const TGridPrinter& printer);
    // Puts the settings shown into the grid printer; false, changing nothing,
    // when a margin cannot be read.
    bool ApplyToPrinter(TGridPrinter& printer) const;
    // Whether the settings are to be saved for every user: the box is shown
    // (to administrators) and ticked.
    bool SaveForAllUsers() const;

    void FormCreate();
    void fPrnDBGridEHSetupDialogShow();
    void bPrintFontClick();
    void bOkClick();
    void bPrinterSetupDialogClick();
    // Shows the conversion error when the edit's text is no margin; true when it is one.
    bool seMarginExit(QLineEdit* edit);
    void cbFitWidthToPageClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLineEdit*> MarginEdits() const;
    QPrinter* SystemPrinter();
    void SetSystemPrinterOrientation();

    // The controls; tests and language files reach them by their object names.
    QGroupBox* gbPrintFields;
    QLineEdit* seUpMargin;
    QLineEdit* seLowMargin;
    QLineEdit* seLeftMargin;
    QLineEdit* seRightMargin;
    QLineEdit* ePrintFont;
    QPushButton* bPrintFont;
    QCheckBox* cbAutoStretch;
    QCheckBox* cbColored;
    QCheckBox* cbFitWidthToPage;
    TPrintRadioGroup* rgFitingType;
    QCheckBox* cbOptimalColWidths;
    QCheckBox* saveToAllUsers;
    TPrintRadioGroup* pgOrientation;
    QPushButton* bPrinterSetupDialog;
    QPushButton* bOk;
    QPushButton* bCancel;
    QPushButton* BitBtn1;
    TDefForm* DefForm;

    QPrinter* systemPrinter_;
    std::unique_ptr<QPrinter> ownPrinter_;
};

// Shows the print set-up for a grid printer. On OK the settings go into the
// printer and, when "Save To All Users" is shown and checked, the report's
// properties are saved on the server and in the data module's table of
// report properties (that row is updated whatever the server answered).
// True when the user confirmed the dialog.
bool ShowGridPrintSetup(TGridPrinter& printer, const QString& reportName, QWidget* parent = nullptr,
                        QPrinter* systemPrinter = nullptr);
