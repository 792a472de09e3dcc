/*
 * Checks the grid printer and its preview by printing standard item models to PDF files in a
 * scratch folder and reading them back with the poppler tools. pdftotext gives page text or word
 * boxes, and pdftoppm gives page images whose size or pixel colours are measured. Each printer
 * test fills a model, sets up a TGridPrinter through SetGrid and its public fields, prints, and
 * compares what the PDF shows with what was asked. The preview tests drive TGridPreview's buttons
 * and timers through the event loop. The last test checks the page placeholder expansion on its
 * own.
 */
#include "platform/widgets/GridPrinter.h"

#include "platform/widgets/GridPreview.h"

#include "platform/Numbers.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Runs a poppler tool and gives its standard output; fails the test when it cannot run.
QByteArray RunTool(const QString& name, const QStringList& args)
{
    // findExecutable searches the PATH. An empty result records a failure and returns an empty
    // array, so callers get empty text or a null image instead of stopping.
    const QString tool = QStandardPaths::findExecutable(name);
    EXPECT_FALSE(tool.isEmpty()) << name.toStdString() << " is not installed (scripts/deps.sh)";
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.start(tool, args);
    // Waits up to 60 seconds. A timeout or a nonzero exit code is reported, but whatever output
    // was read is still returned.
    EXPECT_TRUE(process.waitForFinished(60000)) << name.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Text of a single 1-based page: -f and -l are both set to it, -layout keeps each table row on one
// text line, and "-" sends the text to standard output.
QString PageText(const QString& pdf, int page)
{
    return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-layout"), QStringLiteral("-f"), IntToStr(page),
                                      QStringLiteral("-l"), IntToStr(page), pdf, QStringLiteral("-")}));
}

// Renders one page at 20 dpi into stem.png. With -singlefile no page number is added to the name,
// so each call overwrites the last image. Only the pixel size is used, to tell a landscape page
// from a portrait one.
QSize PageImageSize(const ScratchFolder& dir, const QString& pdf, int page)
{
    const QString stem = dir.PathOf(QStringLiteral("page"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("20"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), IntToStr(page),
                                         QStringLiteral("-l"), IntToStr(page), pdf, stem});
    return QImage(stem + QStringLiteral(".png")).size();
}

// A word pdftotext found on a page, with its box in points.
struct PdfWord {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    double xMid() const { return (xMin + xMax) / 2; }
    double yMid() const { return (yMin + yMax) / 2; }
};

// Reads the -bbox output, which is HTML with one word element per word. Pages are not told apart,
// so the words of all pages end up in one list.
std::vector<PdfWord> PageWords(const QString& pdf)
{
    const QString html = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"),
                                                   {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    // Groups 1 to 4 capture the box coordinates and group 5 the word text. The pattern is static,
    // so it is compiled only once.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A coordinate that does not parse becomes -1.
        words.push_back(PdfWord{m.captured(5), StrToFloatDef(m.captured(1), -1), StrToFloatDef(m.captured(2), -1),
                                StrToFloatDef(m.captured(3), -1), StrToFloatDef(m.captured(4), -1)});
    }
    return words;
}

// The words with this text.
std::vector<PdfWord> Find(const std::vector<PdfWord>& words, const QString& text)
{
    std::vector<PdfWord> found;
    for (const PdfWord& w : words) {
        // Whole-word exact match. pdftotext splits text at blanks, so a title of several words is
        // looked up word by word.
        if (w.text == text)
            found.push_back(w);
    }
    return found;
}

// Prints to a high-resolution PDF and gives the file's path. A failing Print is recorded with its
// error text, but the path is returned anyway.
QString PrintToPdf(const TGridPrinter& printer, const ScratchFolder& dir, const QString& name)
{
    QPrinter target(QPrinter::HighResolution);
    target.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.PathOf(name);
    target.setOutputFileName(pdf);
    QString error;
    EXPECT_TRUE(printer.Print(&target, &error)) << error.toStdString();
    return pdf;
}

// A trip-report-like grid: time, four thermometers, a wide text column.
class PrintedGrid {
public:
    // Six columns. The note texts number the rows from 1, so the last row's text carries the row
    // count; the first test uses this to check the last row is printed.
    explicit PrintedGrid(int rows) : model_(rows, 6)
    {
        const QStringList titles = {QStringLiteral("Време"), QStringLiteral("Хладилник 1"), QStringLiteral("2"),
                                    QStringLiteral("3"),     QStringLiteral("4"),
                                    QStringLiteral("Бележка")};
        model_.setHorizontalHeaderLabels(titles);
        for (int r = 0; r < rows; ++r) {
            // Minutes wrap at 60 and are padded to two digits, so row 65 gives 08:05.
            model_.setItem(r, 0, new QStandardItem(QStringLiteral("01.03.2024 08:%1").arg(r % 60, 2, 10, QLatin1Char('0'))));
            for (int c = 1; c <= 4; ++c)
                model_.setItem(r, c, new QStandardItem(FloatToStrF(r * 0.5 - c, 1)));
            model_.setItem(r, 5, new QStandardItem(QStringLiteral("ред %1 с дълъг текст за колоната").arg(r + 1)));
        }
    }
    QStandardItemModel& Model() { return model_; }

private:
    QStandardItemModel model_;
};

// One set-up for the first test: a trace name, the row count, the orientation asked for, the
// option bits, and whether the rendered page should be wider than high.
struct PrintCase {
    const char* name;
    int rows;
    QPageLayout::Orientation orientation;
    unsigned options;
    bool landscapeExpected;
};

TEST(GridPrinter, PrintsTitlesPageTextsAndPageNumbersOnEveryPage)
{
    // 150 rows overflow a page, so the first two cases check the parts repeated across pages. 5
    // rows fit on one page, where the first page is also the last.
    const PrintCase cases[] = {
        {"portrait, several pages", 150, QPageLayout::Portrait, gpoFitToPageWidth | gpoColored, false},
        {"landscape, stretched rows", 150, QPageLayout::Landscape,
         gpoFitToPageWidth | gpoStretchRows | gpoFitByColumnWidths, true},
        {"optimal widths, one page", 5, QPageLayout::Portrait, gpoOptimalColumnWidths | gpoColored, false},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        PrintedGrid grid(c.rows);
        TGridPrinter printer;
        // Model column indexes in print order, with a width for each in the same order.
        printer.SetGrid(&grid.Model(), {0, 1, 2, 3, 4, 5}, {120, 100, 60, 60, 60, 300});
        printer.titleLines = {QStringLiteral("Справка"), QStringLiteral("CA 1234 AB: 01.03.2024 - 02.03.2024")};
        printer.beforeGrid = QStringLiteral("Before the grid");
        printer.afterGrid = QStringLiteral("After the grid");
        printer.pageHeader = {QStringLiteral("Halvetorn"), QStringLiteral("Температури"), QStringLiteral("right head")};
        // The page number and count placeholders go in through arg. Each page should get its own
        // values, so page 2 of 3 reads "Page 2 of 3".
        printer.pageFooter = {QStringLiteral("left foot"), QString(),
                              QStringLiteral("Page %1 of %2").arg(kGridPrintPageNumber, kGridPrintPageCount)};
        // One text per printed column. The footer row should appear only on the last page.
        printer.footerRow = {QString(), QStringLiteral("мин/макс"), QString(), QString(), QString(), QString()};
        printer.orientation = c.orientation;
        printer.options = c.options;
        printer.printFontName = QStringLiteral("DejaVu Sans");

        QPrinter target(QPrinter::HighResolution);
        target.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir.PathOf(QStringLiteral("grid.pdf"));
        target.setOutputFileName(pdf);
        QString error;
        ASSERT_TRUE(printer.Print(&target, &error)) << error.toStdString();
        // LastPageCount reports the pages of the print just made, and the loop below reads each of
        // them.
        const int pages = printer.LastPageCount();
        ASSERT_GE(pages, 1);
        // Only the large cases are sure to overflow one page.
        if (c.rows > 100) {
            EXPECT_GT(pages, 1);
        }

        for (int p = 1; p <= pages; ++p) {
            SCOPED_TRACE(p);
            const QString text = PageText(pdf, p);
            for (const QString& expected : {QStringLiteral("Halvetorn"), QStringLiteral("Температури"),
                                            QStringLiteral("right head"), QStringLiteral("left foot"),
                                            QStringLiteral("Page %1 of %2").arg(p).arg(pages),
                                            QStringLiteral("Хладилник 1")}) {
                // The three page header parts, the footer texts and the column titles must repeat
                // on every page.
                EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " missing in\n"
                                                     << text.toStdString();
            }
            // Title and the text before the grid on the first page, the footer
            // row and the text after the grid on the last one.
            EXPECT_EQ(text.contains(QStringLiteral("CA 1234 AB")), p == 1);
            EXPECT_EQ(text.contains(QStringLiteral("Before the grid")), p == 1);
            EXPECT_EQ(text.contains(QStringLiteral("After the grid")), p == pages);
            EXPECT_EQ(text.contains(QStringLiteral("мин/макс")), p == pages);
            // Fitted to the width: the last column is on every page.
            EXPECT_TRUE(text.contains(QStringLiteral("Бележка")));
            const QSize size = PageImageSize(dir, pdf, p);
            // A landscape page renders wider than high and a portrait one higher than wide. Only
            // the second case asks for landscape.
            EXPECT_EQ(size.width() > size.height(), c.landscapeExpected) << size.width() << "x" << size.height();
        }
        // Every row is printed once.
        const QString all = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        // The trailing blank keeps "ред 15" from matching inside "ред 150". The last row's text
        // must appear, and a text one past the end must not.
        EXPECT_TRUE(all.contains(QStringLiteral("ред %1 ").arg(c.rows)));
        EXPECT_FALSE(all.contains(QStringLiteral("ред %1 ").arg(c.rows + 1)));
    }
}

// A bar in a header label splits it into an upper and a lower title. Neighbouring columns with the
// same upper text are expected to share a single upper cell.
TEST(GridPrinter, TwoLevelTitlesShareTheirUpperCell)
{
    ScratchFolder dir;
    QStandardItemModel model(2, 5);
    // Columns 1 and 2 share the upper text before the bar, and so do columns 3 and 4. Column 0 has
    // only one level.
    model.setHorizontalHeaderLabels({QStringLiteral("Обект"), QStringLiteral("Час на|влизане"),
                                     QStringLiteral("Час на|напускане"), QStringLiteral("Изминато разстояние|в обекта"),
                                     QStringLiteral("Изминато разстояние|до обекта")});
    for (int r = 0; r < 2; ++r) {
        model.setItem(r, 0, new QStandardItem(QStringLiteral("Склад %1").arg(r + 1)));
        for (int c = 1; c < 5; ++c)
            model.setItem(r, c, new QStandardItem(IntToStr(10 * r + c)));
    }
    // Checked both with the given widths and with gpoOptimalColumnWidths.
    for (unsigned options : {0u, unsigned(gpoOptimalColumnWidths)}) {
        SCOPED_TRACE(options);
        TGridPrinter printer;
        printer.SetGrid(&model, {0, 1, 2, 3, 4}, {100, 90, 90, 60, 60});
        printer.options = options;
        printer.printFontName = QStringLiteral("DejaVu Sans");
        const std::vector<PdfWord> words = PageWords(PrintToPdf(printer, dir, QStringLiteral("titles.pdf")));

        // No bar may reach the page, because each label is split at it.
        for (const PdfWord& w : words)
            EXPECT_FALSE(w.text.contains(u'|')) << w.text.toStdString();
        const auto hour = Find(words, QStringLiteral("Час"));
        const auto covered = Find(words, QStringLiteral("Изминато"));
        const auto in = Find(words, QStringLiteral("влизане"));
        const auto out = Find(words, QStringLiteral("напускане"));
        const auto inObject = Find(words, QStringLiteral("в"));
        const auto toObject = Find(words, QStringLiteral("до"));
        const auto object = Find(words, QStringLiteral("Обект"));
        // Each word must be found exactly once. A shared upper text printed once per column would
        // be found twice.
        ASSERT_EQ(hour.size(), 1u);
        ASSERT_EQ(covered.size(), 1u);
        ASSERT_EQ(in.size(), 1u);
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(inObject.size(), 1u);
        ASSERT_EQ(toObject.size(), 1u);
        ASSERT_EQ(object.size(), 1u);
        // The upper text is above its columns' own texts, centred over both.
        EXPECT_LT(hour[0].yMax, in[0].yMin);
        EXPECT_LT(in[0].xMax, out[0].xMin);
        // Centred over both: the upper text starts right of the first lower text's start and ends
        // left of the second lower text's end.
        EXPECT_GT(hour[0].xMin, in[0].xMin);
        EXPECT_LT(hour[0].xMax, out[0].xMax);
        EXPECT_LT(covered[0].yMax, inObject[0].yMin);
        EXPECT_LT(covered[0].xMin, toObject[0].xMin);
        EXPECT_GT(covered[0].xMax, inObject[0].xMax);
        // Lower texts of one title row sit on the same line, within one point.
        EXPECT_NEAR(in[0].yMid(), out[0].yMid(), 1.0);
        // A one-level title takes both levels: its middle is between them.
        EXPECT_GT(object[0].yMid(), hour[0].yMax);
        EXPECT_LT(object[0].yMid(), in[0].yMin);
    }
}

// Prints two coloured cells twice, once with gpoColored and once without. Each print is rendered
// at 60 dpi and the pixels of each colour band are counted.
TEST(GridPrinter, ColouredPrintUsesTheModelsColoursMonochromeDoesNot)
{
    ScratchFolder dir;
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("a"), QStringLiteral("b")});
    // Cell (0,0) gets a yellow background and red text through brushes. Cell (1,1) gets cyan and
    // blue below through plain colours.
    auto* warm = new QStandardItem(QStringLiteral("ЖЖЖЖЖЖ"));
    warm->setBackground(QBrush(QColor(255, 255, 0)));
    warm->setForeground(QBrush(QColor(255, 0, 0)));
    model.setItem(0, 0, warm);
    model.setItem(1, 1, new QStandardItem(QStringLiteral("ЖЖЖЖЖЖ")));
    // A plain colour works as well as a brush.
    model.setData(model.index(1, 1), QColor(0, 255, 255), Qt::BackgroundRole);
    model.setData(model.index(1, 1), QColor(0, 0, 255), Qt::ForegroundRole);

    // Counts the pixels that pass the given test. The predicate is a generic parameter, so each
    // colour lambda can be passed in.
    auto count = [](const QImage& page, auto isColour) {
        int n = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x)
                n += isColour(page.pixel(x, y)) ? 1 : 0;
        }
        return n;
    };
    // The bounds are loose so that anti-aliased pixels still count. Backgrounds fill whole cells
    // and must exceed 100 pixels; glyph strokes are thinner and need only more than 10.
    auto yellow = [](QRgb c) { return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) < 60; };
    auto cyan = [](QRgb c) { return qRed(c) < 60 && qGreen(c) > 220 && qBlue(c) > 220; };
    auto red = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; };
    auto blue = [](QRgb c) { return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) > 180; };
    for (bool coloured : {true, false}) {
        SCOPED_TRACE(coloured ? "coloured" : "monochrome");
        TGridPrinter printer;
        printer.SetGrid(&model, {0, 1}, {200, 200});
        printer.options = coloured ? gpoColored : 0u;
        printer.printFontName = QStringLiteral("DejaVu Sans");
        // A large font gives the glyphs enough pixels at 60 dpi to pass the text-colour counts.
        printer.printFontPointSize = 24;
        const QString pdf = PrintToPdf(printer, dir, QStringLiteral("colours.pdf"));
        const QString stem = dir.PathOf(QStringLiteral("colours"));
        // No -f or -l is given, so with -singlefile only the first page is rendered.
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                             QStringLiteral("-singlefile"), pdf, stem});
        const QImage page(stem + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        // Coloured output must show all four colours, and monochrome output none of them.
        EXPECT_EQ(count(page, yellow) > 100, coloured);
        EXPECT_EQ(count(page, cyan) > 100, coloured);
        EXPECT_EQ(count(page, red) > 10, coloured);
        EXPECT_EQ(count(page, blue) > 10, coloured);
    }
}

TEST(GridPreview, PagesThroughAndRedrawsOnlyWhenTheSetUpHookChangedSomething)
{
    PrintedGrid grid(150);
    TGridPrinter printer;
    printer.SetGrid(&grid.Model(), {0, 1, 2, 3, 4, 5}, {120, 100, 60, 60, 60, 300});
    printer.options = gpoFitToPageWidth;
    QPrinter target(QPrinter::HighResolution);
    // Page settings go onto the target before the preview opens. The checks below expect the
    // target to stay portrait until a set-up is confirmed.
    printer.ApplyPageSettings(&target);
    int hookCalls = 0;
    bool changes = false;
    // Stands in for the printer set-up dialog. It counts its calls, always switches the printer to
    // landscape, and returns whether anything changed. The preview should apply new settings only
    // when it returns true.
    printer.printerSetupHook = [&] {
        ++hookCalls;
        printer.orientation = QPageLayout::Landscape;
        return changes;
    };

    TGridPreview preview(printer, &target);
    preview.show();
    const int pages = preview.PreviewBox->pageCount();
    ASSERT_GT(pages, 1);
    // The page label is 1-based, and the previous-page button is off on the first page.
    EXPECT_EQ(preview.PageText->text(), QStringLiteral("1 of %1").arg(pages));
    EXPECT_FALSE(preview.PrevPage->isEnabled());
    EXPECT_TRUE(preview.NextPage->isEnabled());
    QTest::mouseClick(preview.NextPage, Qt::LeftButton);
    EXPECT_EQ(preview.PageText->text(), QStringLiteral("2 of %1").arg(pages));
    EXPECT_TRUE(preview.PrevPage->isEnabled());
    EXPECT_EQ(preview.PreviewBox->currentPage(), 2);

    // A set-up that was cancelled changes nothing on the page.
    QTest::mouseClick(preview.bPrinterSetupDialog, Qt::LeftButton);
    EXPECT_EQ(hookCalls, 1);
    // The hook set landscape on the printer object, but a false return must leave the target and
    // the current page alone.
    EXPECT_EQ(target.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(preview.CurrentPage(), 2);

    // A confirmed one draws the pages again with the new settings, from the first.
    changes = true;
    QTest::mouseClick(preview.bPrinterSetupDialog, Qt::LeftButton);
    EXPECT_EQ(hookCalls, 2);
    // After a true return the new orientation reaches the target.
    EXPECT_EQ(target.pageLayout().orientation(), QPageLayout::Landscape);
    // The pages shown are those of a landscape print.
    ScratchFolder dir;
    // Prints with the same settings to learn how many pages a landscape print has, for comparison
    // with what the preview shows.
    PrintToPdf(printer, dir, QStringLiteral("landscape.pdf"));
    // If both orientations gave the same page count, the checks below could not tell a redraw from
    // none.
    ASSERT_NE(printer.LastPageCount(), pages) << "the case does not tell the orientations apart";
    EXPECT_EQ(preview.PreviewBox->pageCount(), printer.LastPageCount());
    EXPECT_EQ(preview.PageText->text(), QStringLiteral("1 of %1").arg(printer.LastPageCount()));
}

// Preview runs modally and returns only when the dialog closes, so the checks run from timer
// callbacks inside its event loop.
TEST(GridPreview, OpensModalAndOnTopWhenAsked)
{
    PrintedGrid grid(3);
    TGridPrinter printer;
    printer.SetGrid(&grid.Model(), {0, 1});
    QPrinter target(QPrinter::HighResolution);
    for (bool onTop : {true, false}) {
        SCOPED_TRACE(onTop);
        bool modal = false;
        // Starts opposite to the expected value, so a callback that never ran fails the check.
        bool flag = !onTop;
        // Waits turn by turn of the event loop for the preview to run modal.
        std::function<void(int)> whenShown = [&](int turnsLeft) {
            // The modal widget may not exist yet when the timer fires. The lookup is then retried
            // on the next turn of the loop, up to kTurns times.
            auto* preview = qobject_cast<TGridPreview*>(QApplication::activeModalWidget());
            if (preview == nullptr && turnsLeft > 0) {
                // turnsLeft is copied into the lambda while whenShown is captured by reference,
                // which stays valid because Preview blocks until the dialog closes.
                QTimer::singleShot(0, [&, turnsLeft] { whenShown(turnsLeft - 1); });
                return;
            }
            // Finds the preview among the top-level windows and records whether it is the modal
            // one and has the stays-on-top hint. It then rejects the preview so that Preview
            // returns.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* shown = qobject_cast<TGridPreview*>(window)) {
                    modal = shown == preview;
                    flag = shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                    shown->reject();
                }
            }
        };
        constexpr int kTurns = 1000;
        QTimer::singleShot(0, [&] { whenShown(kTurns); });
        printer.Preview(&target, nullptr, onTop);
        EXPECT_TRUE(modal);
        EXPECT_EQ(flag, onTop);
    }
}

TEST(GridPrinter, ExpandsPagePlaceholders)
{
    // &[Page] becomes the page number and &[Pages] the page count, and every occurrence is
    // replaced.
    EXPECT_EQ(ExpandGridPageText(QStringLiteral("&[Page] of &[Pages]"), 2, 15), QStringLiteral("2 of 15"));
    EXPECT_EQ(ExpandGridPageText(QStringLiteral("Стр. &[Page]/&[Pages]; &[Page]"), 7, 9),
              QStringLiteral("Стр. 7/9; 7"));
    // The placeholders are case-sensitive, so a lowercase one is left as written.
    EXPECT_EQ(ExpandGridPageText(QStringLiteral("no placeholders &[page]"), 1, 1),
              QStringLiteral("no placeholders &[page]"));
}

}  // namespace
