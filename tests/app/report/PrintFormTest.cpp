/*
 * Checks the print preview's page arithmetic and its window end to end. The free functions are
 * tested as tables. LayoutPictureOnPage turns a window's size into printer pixels and chooses
 * portrait or landscape. StretchPictureOnPage fills the whole page, and ConvertBitmapToGrayscale
 * averages the colour channels. The TPrintForm tests capture a painted widget with PrintForm, then
 * read the captured Picture, the current Layout and named child controls, and press buttons with
 * QTest clicks. The last test prints through the preview to a PDF and renders its first page with
 * pdftoppm to check the page's orientation and where the picture lands on it.
 */
#include "app/report/uPrintForm.h"

#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/TreePaths.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A control of the preview window, found by its object name.
template <class T>
T* ControlOf(const TPrintForm& form, const char* name)
{
    // findChild searches every descendant by object name. A renamed control fails each check that
    // uses it, with the name in the message, and the pointer is returned either way.
    T* control = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// An A4 page's printable area at 300 dpi, for a window of 96 dpi: one window
// pixel is 3.125 printer pixels.
TPageGeometry A4At300()
{
    // The arguments are the printer's x and y dpi, then the window's two dpi, then the printable
    // size in printer pixels. 2480 by 3508 is a whole A4 sheet at 300 dpi.
    return TPageGeometry{300, 300, 96, 96, QSize(2480, 3508)};
}

// A plain window of one colour, to be printed.
struct Painted {
    QWidget widget;
    explicit Painted(QSize size, QColor color = Qt::red)
    {
        widget.resize(size);
        // Without auto fill the palette's Window colour is not painted, so a capture would not
        // show the colour the tests look for.
        widget.setAutoFillBackground(true);
        QPalette pal = widget.palette();
        pal.setColor(QPalette::Window, color);
        widget.setPalette(pal);
    }
};

QString Tool(const char* name)
{
    // The result is empty when the program is not on the PATH, and the PDF test skips itself on
    // that.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The first page of a PDF as a picture (pdftoppm of poppler-utils).
QImage RenderFirstPage(const QString& pdf, const QString& stem)
{
    QProcess run;
    // -r 30 renders at 30 dpi, and -singlefile writes just stem.png with no page-number suffix, so
    // the picture's name is known in advance.
    run.start(Tool("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                                 QStringLiteral("-singlefile"), pdf, stem});
    // A failed start, a run longer than a minute or a non-zero exit each give a null image, which
    // the caller asserts against.
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return QImage();
    return QImage(stem + QStringLiteral(".png"));
}

// The bounds are loose so that the near-red and near-white colours of a rendered PDF page pass,
// not only exact values.
bool Reddish(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

bool White(QRgb c)
{
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

}  // namespace

TEST(PrintLayout, PictureKeepsItsSizeTurnsOrShrinksToFitThePage)
{
    struct Case {
        const char* name;
        QSize picture;
        TPageGeometry page;
        TPictureLayout expected;
    };
    // At 300 over 96 dpi one window pixel is 3.125 printer pixels, so 600 by 400 becomes 1875 by
    // 1250. A width of 793 gives 2478.125, which still fits 2480 and stays portrait, while its
    // height of 312.5 rounds to 312. A width of 794 gives 2481.25, so the page turns to its
    // landscape width of 3508. Shrinking keeps the aspect: 1200 by 500 would be 3750 by 1562.5 and
    // ends at 3479 by 1450. A 1200 square shrinks by width first, then again by the 2480 landscape
    // height, to 2460.
    const Case cases[] = {
        {"narrower than portrait: physical size", {600, 400}, A4At300(), {false, {1875, 1250}}},
        {"just narrower than portrait, height rounds half to even", {793, 100}, A4At300(),
         {false, {2478, 312}}},
        {"just wider than portrait: landscape", {794, 100}, A4At300(), {true, {2481, 312}}},
        {"fits landscape: unscaled", {1000, 400}, A4At300(), {true, {3125, 1250}}},
        {"wider than landscape: shrunk with the allowance", {1200, 500}, A4At300(), {true, {3479, 1450}}},
        {"too tall for portrait: shrunk by height", {600, 2000}, A4At300(), {false, {1047, 3491}}},
        {"too wide, then still too tall", {1200, 1200}, A4At300(), {true, {2460, 2460}}},
        {"printer finer vertically", {600, 400}, {300, 600, 96, 96, {2480, 3508}}, {false, {1875, 2500}}},
        {"window of 192 dpi", {1200, 800}, {300, 300, 192, 192, {2480, 3508}}, {false, {1875, 1250}}},
        {"no picture", {0, 0}, A4At300(), {false, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPictureLayout got = LayoutPictureOnPage(c.picture, c.page);
        EXPECT_EQ(got.landscape, c.expected.landscape);
        EXPECT_EQ(got.size, c.expected.size);
    }
}

TEST(PrintLayout, StretchFillsThePageTurnedToThePicture)
{
    struct Case {
        const char* name;
        QSize picture;
        TPictureLayout expected;
    };
    // The page is the full 2480 by 3508. A picture turns it only when strictly wider than high,
    // and any size, even 3 by 2, is stretched to the whole page.
    const Case cases[] = {
        {"wide", {800, 600}, {true, {3508, 2480}}},
        {"tall", {600, 800}, {false, {2480, 3508}}},
        {"square stays portrait", {500, 500}, {false, {2480, 3508}}},
        {"tiny and wide", {3, 2}, {true, {3508, 2480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StretchPictureOnPage(c.picture, QSize(2480, 3508)), c.expected);
    }
}

TEST(PrintLayout, GreyIsTheMeanOfTheThreeChannels)
{
    struct Case {
        const char* name;
        QRgb in;
        int grey;
    };
    // Grey is the integer mean with the remainder dropped: (30+60+90)/3 is 60, 764/3 is 254.67 and
    // gives 254, and 2/3 gives 0.
    const Case cases[] = {
        {"mixed", qRgb(30, 60, 90), 60},
        {"mean rounds down", qRgb(255, 255, 254), 254},
        {"nearly black", qRgb(0, 0, 2), 0},
        {"white", qRgb(255, 255, 255), 255},
    };
    // Each input format, with or without alpha, must come out as RGB888. The mask drops alpha
    // before the comparison.
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGB888}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QImage image(3, 2, format);
            image.fill(QColor::fromRgb(c.in));
            ConvertBitmapToGrayscale(image);
            EXPECT_EQ(image.format(), QImage::Format_RGB888);
            EXPECT_EQ(image.pixel(2, 1) & RGB_MASK, qRgb(c.grey, c.grey, c.grey) & RGB_MASK);
        }
    }
}

TEST(PrintForm, OnePagePreviewAndTheStretchButton)
{
    ScopedProcessState state;
    TPrintForm form;
    EXPECT_FALSE(form.isVisible());
    Painted window(QSize(300, 200));

    // The picture is taken at the widget's own size, 300 by 200, which fits one portrait page, so
    // both page buttons are off and stretch is offered.
    form.PrintForm(&window.widget);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Print Preview"));
    EXPECT_EQ(form.Picture().size(), QSize(300, 200));
    EXPECT_FALSE(form.Layout().landscape);
    EXPECT_EQ(ControlOf<QLabel>(form, "PageText")->text(), QStringLiteral("1 of 1"));
    EXPECT_FALSE(ControlOf<QToolButton>(form, "PrevPage")->isEnabled());
    EXPECT_FALSE(ControlOf<QToolButton>(form, "NextPage")->isEnabled());
    EXPECT_TRUE(ControlOf<QToolButton>(form, "btnStrech")->isEnabled());
    EXPECT_EQ(ControlOf<QToolButton>(form, "btnStrech")->toolTip(), QStringLiteral("Оразмери по листа"));

    // Stretch fills the page and turns it to landscape because 300 is wider than 200. The button
    // then stays disabled until a fresh PrintForm capture.
    QTest::mouseClick(ControlOf<QToolButton>(form, "btnStrech"), Qt::LeftButton);
    EXPECT_FALSE(ControlOf<QToolButton>(form, "btnStrech")->isEnabled());
    EXPECT_TRUE(form.Layout().landscape);  // wider than high
    // Showing the same picture again does not give the stretch back...
    form.PrintBitmap();
    EXPECT_FALSE(ControlOf<QToolButton>(form, "btnStrech")->isEnabled());
    EXPECT_EQ(ControlOf<QLabel>(form, "PageText")->text(), QStringLiteral("1 of 1"));
    // ...a new picture does.
    form.PrintForm(&window.widget);
    EXPECT_TRUE(ControlOf<QToolButton>(form, "btnStrech")->isEnabled());

    // Closing the window lets the picture go.
    QTest::mouseClick(ControlOf<QToolButton>(form, "CloseBtn"), Qt::LeftButton);
    // Closing both hides the form and drops the captured picture, so Picture is null afterwards.
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Picture().isNull());
}

TEST(PrintForm, AWindowWithNoAreaGetsAMessageNotABlankPage)
{
    ScopedProcessState state;
    // A tab separates the rule's pattern from its button. The log the rules keep is searched below
    // for the full message text.
    ScopedDialogRules rules("Invalid region\tOK\n");
    TPrintForm form;
    QWidget empty;
    // Zero width with a non-zero height is enough to make the region invalid. The form must stay
    // hidden and hold no picture.
    empty.resize(0, 120);
    form.PrintForm(&empty);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Picture().isNull());
    EXPECT_TRUE(rules.Log().contains(QStringLiteral("Invalid region to capture. Check input values.")))
        << rules.Log().toStdString();
}

TEST(PrintForm, AWindowLeftOfAndAboveTheScreenIsTakenWhole)
{
    ScopedProcessState state;
    TPrintForm form;
    Painted window(QSize(320, 240), Qt::blue);
    // At negative screen coordinates, a capture of a screen area would be clipped at the screen
    // edge. Both corners must still be blue, so the capture has to take the widget's own pixels.
    window.widget.move(-500, -300);
    window.widget.show();
    // Waiting for exposure makes sure the window has really been shown before the capture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.widget));
    form.PrintForm(&window.widget);
    ASSERT_EQ(form.Picture().size(), QSize(320, 240));
    EXPECT_EQ(form.Picture().pixel(5, 5) & RGB_MASK, qRgb(0, 0, 255) & RGB_MASK);
    EXPECT_EQ(form.Picture().pixel(315, 235) & RGB_MASK, qRgb(0, 0, 255) & RGB_MASK);
}

TEST(PrintForm, SavedBitmapHoldsThePictureAndFailuresNameTheFile)
{
    ScopedProcessState state;
    QTemporaryDir dir;
    TPrintForm form;
    Painted window(QSize(40, 30), Qt::green);
    const QString file = dir.filePath(QStringLiteral("chart.bmp"));
    form.SaveAsBitmap(&window.widget, file);
    QImage back(file, "BMP");
    ASSERT_EQ(back.size(), QSize(40, 30));
    EXPECT_EQ(back.pixel(20, 15) & RGB_MASK, qRgb(0, 255, 0) & RGB_MASK);

    // ".*" matches any dialog, so whatever error the failed save shows is answered with OK and
    // logged. The log must name the path.
    ScopedDialogRules rules(".*\tOK\n");
    // no-such-folder is never created, so the save cannot open this file.
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/chart.bmp"));
    form.SaveAsBitmap(&window.widget, unwritable);
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_TRUE(rules.Log().contains(unwritable)) << rules.Log().toStdString();
}

TEST(PrintForm, PrintedPageTurnsForAWideWindow)
{
    if (Tool("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    ScopedProcessState state;
    // The outputs go under the build tree and are kept, so the preview grab, the PDF and the
    // rendered page can be inspected after a run.
    const QString out = BinaryPath(u"pictures/print-preview");
    QDir().mkpath(out);
    struct Case {
        const char* name;
        QSize window;
        bool landscape;
    };
    // A 1000 by 300 window is too wide for a portrait page and must turn it, while 300 by 200 must
    // not.
    const Case cases[] = {
        {"narrow", {300, 200}, false},
        {"wide", {1000, 300}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPrintForm form;
        Painted window(c.window);
        form.PrintForm(&window.widget);
        form.grab().save(out + QStringLiteral("/preview-%1.png").arg(QString::fromLatin1(c.name)));
        const QString pdf = out + QStringLiteral("/%1.pdf").arg(QString::fromLatin1(c.name));
        // Removing an old PDF first keeps a file from an earlier run from passing for this one.
        QFile::remove(pdf);
        form.Printer()->setOutputFormat(QPrinter::PdfFormat);
        form.Printer()->setOutputFileName(pdf);
        ControlOf<QPrintPreviewWidget>(form, "PreviewBox")->print();
        const QImage page = RenderFirstPage(pdf, out + QStringLiteral("/page-%1").arg(QString::fromLatin1(c.name)));
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.width() > page.height(), c.landscape);
        // The picture sits at the printable area's corner at its physical
        // size: 96 window pixels are an inch, 30 page pixels at 30 dpi.
        const QRect printable = form.Printer()->pageLayout().paintRectPoints();
        // paintRectPoints gives the printable area in points, 72 to the inch, and times 30/72
        // turns that into pixels of the 30 dpi render. A 300 pixel window is thus 93 page pixels
        // wide.
        const int left = printable.left() * 30 / 72;
        const int top = printable.top() * 30 / 72;
        const int right = left + c.window.width() * 30 / 96;
        const int bottom = top + c.window.height() * 30 / 96;
        // The samples sit two or three pixels inside or outside the picture's edges, so integer
        // rounding of the edge positions does not decide the result.
        EXPECT_TRUE(Reddish(page.pixel(left + 2, top + 2)));
        EXPECT_TRUE(Reddish(page.pixel(right - 3, bottom - 3)));
        EXPECT_TRUE(White(page.pixel(right + 3, top + 2)));
        EXPECT_TRUE(White(page.pixel(left + 2, bottom + 3)));
    }
}
