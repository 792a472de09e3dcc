/*
 * Shows a grid printer's pages in a dialog and holds the grid printer's Preview methods, which
 * open that dialog. The dialog puts a toolbar of buttons and a page label above a
 * QPrintPreviewWidget, and the widget asks the grid printer to paint its pages each time it
 * redraws. Every redraw or page step goes through PagesEnableDisable, which lets ShowPreviewPage
 * settle the page number and the buttons. Printing and printer set-up work on the same printer the
 * preview draws on, so a set-up change is followed by a fresh layout starting again at page 1.
 */
#include "platform/widgets/GridPreview.h"

#include "platform/widgets/GridPrinter.h"
#include "platform/widgets/PreviewPages.h"
#include "platform/widgets/ToolButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kPreviewWidth = 800;
constexpr int kPreviewHeight = 600;
constexpr int kPagePanelWidth = 100;

}  // namespace

TGridPreview::TGridPreview(const TGridPrinter& grid, QPrinter* printer, QWidget* parent)
    : QDialog(parent), grid_(grid), printer_(printer)
{
    setObjectName(QStringLiteral("GridPreview"));
    // An empty document title gives the fixed caption instead.
    setWindowTitle(grid.documentTitle.isEmpty() ? QStringLiteral("Print Preview") : grid.documentTitle);
    resize(kPreviewWidth, kPreviewHeight);

    auto* toolbar = new QWidget(this);
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(2, 0, 2, 0);
    tools->setSpacing(2);
    // The lambda only passes the toolbar's layout along with each button's name, hint and icon.
    const auto button = [&](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
        return AddToolButton(tools, name, hint, icon);
    };
    bPrint = button("bPrint", QStringLiteral("Print"), QStyle::SP_DialogSaveButton);
    bPrinterSetupDialog =
        button("bPrinterSetupDialog", QStringLiteral("Printer Setup"), QStyle::SP_FileDialogDetailedView);
    PrevPage = button("PrevPage", QStringLiteral("Предна Страница"), QStyle::SP_ArrowLeft);
    NextPage = button("NextPage", QStringLiteral("Следваща страница"), QStyle::SP_ArrowRight);
    PageText = new QLabel(toolbar);
    PageText->setFixedWidth(kPagePanelWidth);
    PageText->setAlignment(Qt::AlignCenter);
    tools->addWidget(PageText);
    CloseBtn = button("CloseBtn", QStringLiteral("Close"), QStyle::SP_DialogCloseButton);
    tools->addStretch();

    // The preview draws on printer_ itself, so page settings applied to that printer show up here.
    PreviewBox = new QPrintPreviewWidget(printer_, this);
    PreviewBox->setObjectName(QStringLiteral("PreviewBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar);
    column->addWidget(PreviewBox, 1);

    // Fires on each updatePreview: the grid printer reads its model again and lays its pages out
    // on the preview's printer, and a failure is not reported here.
    connect(PreviewBox, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* target) { grid_.Paint(target); });
    // A new layout can change the page count, so the label and the buttons are refreshed after it.
    connect(PreviewBox, &QPrintPreviewWidget::previewChanged, this, &TGridPreview::PagesEnableDisable);
    connect(bPrint, &QToolButton::clicked, this, &TGridPreview::bPrintClick);
    connect(bPrinterSetupDialog, &QToolButton::clicked, this, &TGridPreview::bPrinterSetupDialogClick);
    connect(PrevPage, &QToolButton::clicked, this, &TGridPreview::PrevPageClick);
    connect(NextPage, &QToolButton::clicked, this, &TGridPreview::NextPageClick);
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::reject);
    // Lays out the first pages before the dialog is shown.
    Redraw();
}

void TGridPreview::Redraw()
{
    // Back to page 1, since new page settings can leave fewer pages than before.
    currentPage_ = 1;
    PreviewBox->updatePreview();
    PagesEnableDisable();
}

void TGridPreview::PagesEnableDisable()
{
    // The page number is taken back from ShowPreviewPage rather than kept as it was asked for, so
    // Prev and Next always step from the page it reports.
    currentPage_ = ShowPreviewPage(*PreviewBox, currentPage_, *PrevPage, *NextPage, *PageText);
}

void TGridPreview::PrevPageClick()
{
    // Only the number changes here; PagesEnableDisable shows that page.
    --currentPage_;
    PagesEnableDisable();
}

void TGridPreview::NextPageClick()
{
    ++currentPage_;
    PagesEnableDisable();
}

void TGridPreview::bPrintClick()
{
    // The dialog edits printer_, the printer the preview draws on.
    QPrintDialog dialog(printer_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    // Paint rather than Print, so the settings chosen in the dialog are not overwritten by
    // ApplyPageSettings; a failure reaches the user only when reportError is set.
    if (!grid_.Paint(printer_, &error) && grid_.reportError)
        grid_.reportError(error);
}

void TGridPreview::bPrinterSetupDialogClick()
{
    // A hook that returns false leaves the preview as it is.
    if (grid_.printerSetupHook) {
        if (!grid_.printerSetupHook())
            return;
        // The hook changed the grid printer's settings: the page follows them.
        grid_.ApplyPageSettings(printer_);
    } else {
        // Without a hook, the standard page set-up dialog edits printer_ directly.
        QPageSetupDialog dialog(printer_, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // Any accepted change lays the pages out again from page 1.
    Redraw();
}

// The grid printer opens its preview here, beside the preview itself.
void TGridPrinter::Preview(QWidget* parent) const
{
    // A printer of its own, living only while the modal preview runs.
    QPrinter printer(QPrinter::HighResolution);
    Preview(&printer, parent, false);
}

void TGridPrinter::Preview(QPrinter* printer, QWidget* parent, bool stayOnTop) const
{
    // The page settings go on first, so the preview's very first layout already shows them.
    ApplyPageSettings(printer);
    TGridPreview preview(*this, printer, parent);
    if (stayOnTop)
        preview.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Brought to the front once exec() has shown it: a dialog shown before
    // exec() would not become modal.
    QTimer::singleShot(0, &preview, [&preview] {
        preview.raise();
        preview.activateWindow();
    });
    // Blocks until the dialog closes, so the printer and the grid printer both outlive it, as the
    // constructor requires.
    preview.exec();
}
