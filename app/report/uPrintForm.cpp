/*
 * Captures a widget into a 24-bit picture, scales it from the widget's logical pixels to printer
 * pixels, and shows it in a print preview window. From that window the picture is printed,
 * stretched over the page or saved as a bitmap file. PrintForm and PrintBitmap store the picture
 * in lastBmp and compute layout_ with LayoutPictureOnPage against the portrait page of printer_.
 * Redraw then turns the printer to the layout's orientation and refreshes the preview, whose paint
 * requests draw lastBmp at layout_.size from the page's corner. The stretch button replaces
 * layout_ with the whole page, and hiding or closing the window drops the picture.
 */
#include "app/report/uPrintForm.h"

#include "app/forms/uDefForm.h"
#include "core/texts/uLabels.h"
#include "core/ui/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/ProcessWide.h"
#include "platform/SafeFile.h"
#include "platform/widgets/PreviewPages.h"
#include "platform/widgets/ToolButton.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TPrintForm* PrintForm = ProcessWide(PrintForm, nullptr);

namespace {

// A picture is shrunk so that it and this many window pixels fit the page.
constexpr int kFitAllowance = 10;
// The window's first size and the toolbar and page-panel sizes, in pixels.
constexpr int kPrintFormWidth = 584;
constexpr int kPrintFormHeight = 461;
constexpr int kToolbarHeight = 29;
constexpr int kPagePanelWidth = 100;

}  // namespace

TPictureLayout LayoutPictureOnPage(QSize picture, const TPageGeometry& page)
{
    TPictureLayout layout;
    // An empty picture or a window resolution of zero gives the default layout, portrait with an
    // empty size, which PaintPage leaves as a blank page.
    if (picture.isEmpty() || page.windowDpiX <= 0 || page.windowDpiY <= 0)
        return layout;
    // sx and sy turn window pixels into printer pixels: a window at 96 dpi and a printer at 600
    // dpi give 6.25 printer pixels per window pixel.
    double sx = page.printerDpiX / page.windowDpiX;
    double sy = page.printerDpiY / page.windowDpiY;
    const double width = picture.width();
    const double height = picture.height();
    // Landscape is chosen from the width alone at natural size: at 6.25, a 1000-pixel-wide picture
    // is 6250 printer pixels, more than a 4800-pixel portrait width, so the page turns and 6600
    // becomes the width.
    layout.landscape = width * sx > page.portraitPage.width();
    const QSize pageSize = layout.landscape ? page.portraitPage.transposed() : page.portraitPage;
    if (width * sx > pageSize.width()) {
        // Both factors shrink together, keeping the aspect ratio, and the allowance leaves the
        // picture a little narrower than the page: 1200 pixels at 6.25 on a 6600-wide page give f
        // = 6600 / (1210 × 6.25) ≈ 0.873, so the width becomes about 6545.
        const double f = pageSize.width() / ((width + kFitAllowance) * sx);
        sx *= f;
        sy *= f;
    }
    // The height test uses the scale already cut for width, so a picture shrunk once is shrunk
    // again only when it is still too tall.
    if (height * sy > pageSize.height()) {
        const double f = pageSize.height() / ((height + kFitAllowance) * sy);
        sx *= f;
        sy *= f;
    }
    layout.size = QSize(RoundToInt(width * sx), RoundToInt(height * sy));
    return layout;
}

TPictureLayout StretchPictureOnPage(QSize picture, QSize portraitPage)
{
    TPictureLayout layout;
    // A square picture stays portrait; the size is the full printable area, so the picture's
    // aspect ratio is not kept.
    layout.landscape = picture.height() < picture.width();
    layout.size = layout.landscape ? portraitPage.transposed() : portraitPage;
    return layout;
}

void ConvertBitmapToGrayscale(QImage& bitmap)
{
    // After the conversion each pixel is three bytes, red, green and blue; rows are reached
    // through scanLine because a row may be padded past 3 × width bytes.
    bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < bitmap.height(); ++y) {
        uchar* line = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            uchar* px = line + 3 * x;
            // The sum is at most 765, so int holds it, and the division rounds down: 10, 20 and 31
            // give 20.
            const uchar grey = static_cast<uchar>((px[0] + px[1] + px[2]) / 3);
            px[0] = px[1] = px[2] = grey;
        }
    }
}

bool ScreenShot(QWidget* control, QImage& shot, QString* error)
{
    shot = QImage();
    // The widget draws itself into the picture, so a window partly off the
    // desktop or covered by another is taken whole.
    if (!control || control->width() <= 0 || control->height() <= 0) {
        if (error)
            *error = ApplicationTexts().label_uPrintForm_InvalidRegionToCapture();
        return false;
    }
    // The same 24-bit format PrintBitmap converts to.
    shot = control->grab().toImage().convertToFormat(QImage::Format_RGB888);
    return true;
}

bool SavePictureAsBitmap(const QImage& picture, const QString& fileName, QString* error)
{
    // The bitmap is encoded in memory first, so a picture that cannot be encoded never creates or
    // truncates the file.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "BMP")) {
        if (error)
            *error = QStringLiteral("%1: the picture cannot be written as a bitmap").arg(fileName);
        return false;
    }
    // The file is readable by everyone and writable only by its owner.
    return WriteFileAtomically(fileName, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther,
                               error);
}

TPrintForm::TPrintForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // With WA_QuitOnClose off, this window is not counted when Qt decides whether the last window
    // has closed, so closing the preview does not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(kPrintFormWidth, kPrintFormHeight);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kToolbarHeight);
    auto* tools = new QHBoxLayout(Panel1);
    tools->setContentsMargins(2, 0, 2, 0);
    tools->setSpacing(2);
    const auto button = [&](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
        return AddToolButton(tools, name, hint, icon);
    };
    bPrint = button("bPrint", QStringLiteral("Print"), QStyle::SP_DialogSaveButton);
    bPrinterSetupDialog =
        button("bPrinterSetupDialog", QStringLiteral("Printer Setup"), QStyle::SP_FileDialogDetailedView);
    btnStrech = button("btnStrech", QStringLiteral("Оразмери по листа"), QStyle::SP_TitleBarMaxButton);
    PrevPage = button("PrevPage", QStringLiteral("Предна Страница"), QStyle::SP_ArrowLeft);
    NextPage = button("NextPage", QStringLiteral("Следваща страница"), QStyle::SP_ArrowRight);
    CloseBtn = button("CloseBtn", QStringLiteral("Close"), QStyle::SP_DialogCloseButton);
    tools->addStretch();

    // The preview renders through printer_ itself, so it shows the page size, orientation and
    // resolution that Redraw and the page set-up give that printer.
    PreviewBox = new QPrintPreviewWidget(printer_.get(), this);
    PreviewBox->setObjectName(QStringLiteral("PreviewBox"));
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    PageText = new QLabel(StatusBar);
    PageText->setObjectName(QStringLiteral("PageText"));
    PageText->setFixedWidth(kPagePanelWidth);
    PageText->setAlignment(Qt::AlignCenter);
    StatusBar->addWidget(PageText);
    StatusBar->addWidget(new QLabel(StatusBar), 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel1);
    column->addWidget(PreviewBox, 1);
    column->addWidget(StatusBar);

    // Each preview refresh asks PaintPage to paint, and each rebuilt preview updates the page
    // buttons and the page text.
    connect(PreviewBox, &QPrintPreviewWidget::paintRequested, this, &TPrintForm::PaintPage);
    connect(PreviewBox, &QPrintPreviewWidget::previewChanged, this, &TPrintForm::PagesEnableDisable);
    connect(bPrint, &QToolButton::clicked, this, &TPrintForm::bPrintClick);
    connect(bPrinterSetupDialog, &QToolButton::clicked, this, &TPrintForm::bPrinterSetupDialogClick);
    connect(btnStrech, &QToolButton::clicked, this, &TPrintForm::btnStrechClick);
    connect(PrevPage, &QToolButton::clicked, this, &TPrintForm::PrevPageClick);
    connect(NextPage, &QToolButton::clicked, this, &TPrintForm::NextPageClick);
    connect(CloseBtn, &QToolButton::clicked, this, &TPrintForm::CloseBtnClick);

    DefForm = new TDefForm(this, QStringLiteral("TPrintForm"));
    DefForm->FormCreate();
    CenterOnScreen(this);
    ::PrintForm = this;
}

TPrintForm::~TPrintForm()
{
    // The global is cleared only while it still names this window, so destroying another instance
    // leaves the registered one in place.
    if (::PrintForm == this)
        ::PrintForm = nullptr;
}

void TPrintForm::PrintForm(QWidget* frm)
{
    // A new capture starts from the natural layout, so stretching is offered again.
    btnStrech->setEnabled(true);
    // The old picture is dropped before the capture, so a failed capture leaves no picture rather
    // than the previous one.
    lastBmp = QImage();
    QImage shot;
    QString error;
    if (!ScreenShot(frm, shot, &error)) {
        // Printing a blank page would hide the failure from the user.
        MessageDlg(error, mtError, {mbOK});
        return;
    }
    // The source widget's logical resolution sets the scale; a picture given to PrintBitmap
    // directly uses the last values, 96 dpi at first.
    windowDpiX_ = frm->logicalDpiX();
    windowDpiY_ = frm->logicalDpiY();
    lastBmp = shot;
    PrintBitmap();
}

TPageGeometry TPrintForm::PageFor(const QPrinter& printer) const
{
    // The layout is always made against the portrait page, whatever orientation Redraw last set on
    // the printer; both axes use the printer's single resolution.
    QPageLayout portrait = printer.pageLayout();
    portrait.setOrientation(QPageLayout::Portrait);
    TPageGeometry page;
    page.printerDpiX = printer.resolution();
    page.printerDpiY = printer.resolution();
    page.windowDpiX = windowDpiX_;
    page.windowDpiY = windowDpiY_;
    page.portraitPage = portrait.paintRectPixels(printer.resolution()).size();
    return page;
}

void TPrintForm::PrintBitmap(const QImage& bmp)
{
    if (!isVisible())
        show();
    if (!bmp.isNull())
        lastBmp = bmp.convertToFormat(QImage::Format_RGB888);
    // deviceIndependentSize divides by the image's device pixel ratio, so a grab from a
    // high-density screen is measured in the logical pixels that logicalDpiX counts.
    layout_ = LayoutPictureOnPage(lastBmp.deviceIndependentSize().toSize(), PageFor(*printer_));
    Redraw();
}

void TPrintForm::btnStrechClick()
{
    layout_ = StretchPictureOnPage(lastBmp.deviceIndependentSize().toSize(), PageFor(*printer_).portraitPage);
    Redraw();
    // The button stays disabled until the next PrintForm call; PrintBitmap alone does not enable
    // it again.
    btnStrech->setEnabled(false);
}

void TPrintForm::Redraw()
{
    // The orientation is set before updatePreview so the repainted pages use it; the view goes
    // back to the first page.
    printer_->setPageOrientation(layout_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    currentPage_ = 1;
    PreviewBox->updatePreview();
    PagesEnableDisable();
}

void TPrintForm::PaintPage(QPrinter* printer)
{
    QPainter painter(printer);
    // drawImage scales the picture into the rectangle, which starts at the page's top-left corner.
    if (!lastBmp.isNull() && !layout_.size.isEmpty())
        painter.drawImage(QRect(QPoint(0, 0), layout_.size), lastBmp);
}

void TPrintForm::PagesEnableDisable()
{
    // The value ShowPreviewPage returns becomes the current page, so the Prev and Next handlers
    // only step the number and leave the rest to this call.
    currentPage_ = ShowPreviewPage(*PreviewBox, currentPage_, *PrevPage, *NextPage, *PageText);
}

void TPrintForm::PrevPageClick()
{
    --currentPage_;
    PagesEnableDisable();
}

void TPrintForm::NextPageClick()
{
    ++currentPage_;
    PagesEnableDisable();
}

void TPrintForm::bPrintClick()
{
    QPrintDialog dialog(printer_.get(), this);
    // print() paints the pages again through PaintPage, onto the printer with the choices made in
    // the dialog.
    if (dialog.exec() == QDialog::Accepted)
        PreviewBox->print();
}

void TPrintForm::bPrinterSetupDialogClick()
{
    QPageSetupDialog dialog(printer_.get(), this);
    // The preview is repainted on the new page settings, while layout_ stays as it was.
    if (dialog.exec() == QDialog::Accepted)
        PreviewBox->updatePreview();
}

void TPrintForm::CloseBtnClick()
{
    close();
}

void TPrintForm::hideEvent(QHideEvent* event)
{
    // Hiding frees the picture, so Picture() is empty while the window is not shown.
    lastBmp = QImage();
    QWidget::hideEvent(event);
}

void TPrintForm::closeEvent(QCloseEvent* event)
{
    // Closing frees the picture as well.
    lastBmp = QImage();
    QWidget::closeEvent(event);
}

void TPrintForm::SaveAsBitmap(QWidget* frm)
{
    const QString fileName = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                          QStringLiteral("Bitmap (*.bmp)"));
    // An empty name means the user cancelled the dialog.
    if (fileName.isEmpty())
        return;
    // A name without an extension gets ".bmp".
    SaveAsBitmap(frm, QFileInfo(fileName).suffix().isEmpty() ? fileName + QStringLiteral(".bmp") : fileName);
}

void TPrintForm::SaveAsBitmap(QWidget* frm, const QString& fileName)
{
    QImage shot;
    QString error;
    // error holds the message of whichever step failed, the capture or the write.
    if (!ScreenShot(frm, shot, &error) || !SavePictureAsBitmap(shot, fileName, &error))
        MessageDlg(error, mtError, {mbOK});
}
