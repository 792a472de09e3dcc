#pragma once
// The print preview window, created once by the program entry and hidden
// until something is printed: it takes a picture of a window's client area and
// lays it out on a printer page, from which the user prints, sets up the
// printer, pages through the preview or stretches the picture over the page.

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QStatusBar;
class QToolButton;
class TDefForm;

// Where a picture goes on a page: the orientation, and the size it is drawn
// at from the page's top-left corner, in printer pixels.
struct TPictureLayout {
    bool landscape = false;
    QSize size;
    bool operator==(const TPictureLayout&) const = default;
};

// The resolutions and page a layout is made for: dots per inch of the printer
// and of the window the picture was taken from, and the printable page of the
// portrait orientation in printer pixels.
struct TPageGeometry {
    double printerDpiX = 0;
    double printerDpiY = 0;
    double windowDpiX = 0;
    double windowDpiY = 0;
    QSize portraitPage;
};

// A picture of `picture` window pixels keeps its physical size when it fits a
// portrait page; wider than that, the page turns to landscape; still too wide
// or too tall, it is shrunk to fit, with 10 pixels to spare, first by width,
// then by height. Sizes are rounded half to even.
TPictureLayout LayoutPictureOnPage(QSize picture, const TPageGeometry& page);
// The picture stretched over the whole page: landscape when it is wider than high.
TPictureLayout StretchPictureOnPage(QSize picture, QSize portraitPage);

// The same picture in grey: 24 bits per pixel, each pixel's red, green and
// blue their mean (rounded down).
void ConvertBitmapToGrayscale(QImage& bitmap);

// A picture of the control's client area in window pixels, as the control
// draws itself, wherever it lies on the desktop (a second monitor left of or
// above the first included). False for a control with no area: the text of
// `label_uPrintForm_InvalidRegionToCapture` is then in `error`.
bool ScreenShot(QWidget* control, QImage& shot, QString* error);

// Writes a picture as a bitmap file, whole or not at all; false with the file
// name and the reason in `error`.
bool SavePictureAsBitmap(const QImage& picture, const QString& fileName, QString* error);

class TPrintForm : public QWidget {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget* parent = nullptr);
    ~TPrintForm() override;

    // Takes a picture of the control's client area and shows it on a preview
    // page; a control with no area gets an error message instead.
    void PrintForm(QWidget* frm);
    // Shows a picture on a preview page; with no picture given, the current one.
    void PrintBitmap(const QImage& bmp = QImage());
    // Takes a picture of the control's client area and saves it as a bitmap
    // file the user chooses.
    void SaveAsBitmap(QWidget* frm);
    // The same, into the given file.
    void SaveAsBitmap(QWidget* frm, const QString& fileName);

    // The picture last shown; none while the window is hidden.
    const QImage& Picture() const { return lastBmp; }
    // The page layout in force.
    TPictureLayout Layout() const { return layout_; }
    QPrinter* Printer() const { return printer_.get(); }

    void bPrintClick();
    void bPrinterSetupDialogClick();
    void btnStrechClick();
    void PrevPageClick();
    void NextPageClick();
    void PagesEnableDisable();
    void CloseBtnClick();

protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PaintPage(QPrinter* printer);
    TPageGeometry PageFor(const QPrinter& printer) const;
    void Redraw();

    // The controls; tests and language files reach them by their object names.
    QWidget* Panel1;
    QToolButton* bPrint;
    QToolButton* bPrinterSetupDialog;
    QToolButton* btnStrech;
    QToolButton* PrevPage;
    QToolButton* NextPage;
    QToolButton* CloseBtn;
    QPrintPreviewWidget* PreviewBox;
    QStatusBar* StatusBar;
    QLabel* PageText;  // the status bar's first panel: "n of m"
    TDefForm* DefForm;

    std::unique_ptr<QPrinter> printer_;
    QImage lastBmp;
    TPictureLayout layout_;
    double windowDpiX_ = 96;
    double windowDpiY_ = 96;
    int currentPage_ = 1;
};

// The print preview window of the run.
extern TPrintForm* PrintForm;
