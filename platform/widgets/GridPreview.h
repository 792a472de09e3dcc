#pragma once
// The print preview of a grid printer: its pages as they will be printed, with
// buttons to print, to set up the printer, to page through and to close.

#include <QDialog>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QToolButton;
class TGridPrinter;

class TGridPreview : public QDialog {
    Q_OBJECT
public:
    // Shows the grid printer's pages on `printer`, which must outlive the
    // preview, as must the grid printer.
    TGridPreview(const TGridPrinter& grid, QPrinter* printer, QWidget* parent = nullptr);

    QToolButton* bPrint;
    QToolButton* bPrinterSetupDialog;
    QToolButton* PrevPage;
    QToolButton* NextPage;
    QToolButton* CloseBtn;
    QPrintPreviewWidget* PreviewBox;
    QLabel* PageText;  // "n of m"

    // Opens the print dialog and prints every page on the printer chosen there.
    void bPrintClick();
    // Runs the grid printer's set-up hook (the printer's page set-up dialog
    // when it has none) and draws the pages again when it changed something.
    void bPrinterSetupDialogClick();
    void PrevPageClick();
    void NextPageClick();
    void PagesEnableDisable();
    // The page shown, from 1.
    int CurrentPage() const { return currentPage_; }

private:
    void Redraw();

    const TGridPrinter& grid_;
    QPrinter* printer_;
    int currentPage_ = 1;
};
