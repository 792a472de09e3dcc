#include "platform/widgets/GridPrinter.h"

#include "platform/Numbers.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Runs a poppler tool and gives its standard output; fails the test when it cannot run.
QByteArray RunTool(const QString& name, const QStringList& args)
{
    const QString tool = QStandardPaths::findExecutable(name);
    EXPECT_FALSE(tool.isEmpty()) << name.toStdString() << " is not installed (scripts/deps.sh)";
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.start(tool, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << name.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QString PageText(const QString& pdf, int page)
{
    return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-layout"), QStringLiteral("-f"), IntToStr(page),
                                      QStringLiteral("-l"), IntToStr(page), pdf, QStringLiteral("-")}));
}

QSize PageImageSize(const ScratchFolder& dir, const QString& pdf, int page)
{
    const QString stem = dir.PathOf(QStringLiteral("page"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("20"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), IntToStr(page),
                                         QStringLiteral("-l"), IntToStr(page), pdf, stem});
    return QImage(stem + QStringLiteral(".png")).size();
}

// A trip-report-like grid: time, four thermometers, a wide text column.
class SampleGrid {
public:
    explicit SampleGrid(int rows) : model_(rows, 6)
    {
        const QStringList titles = {QStringLiteral("Време"), QStringLiteral("Хладилник 1"), QStringLiteral("2"),
                                    QStringLiteral("3"),     QStringLiteral("4"),
                                    QStringLiteral("Бележка")};
        model_.setHorizontalHeaderLabels(titles);
        for (int r = 0; r < rows; ++r) {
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

struct PrintCase {
    const char* name;
    int rows;
    QPageLayout::Orientation orientation;
    unsigned options;
    bool landscapeExpected;
};

TEST(GridPrinter, PrintsTitlesPageTextsAndPageNumbersOnEveryPage)
{
    const PrintCase cases[] = {
        {"portrait, several pages", 150, QPageLayout::Portrait, gpoFitToPageWidth | gpoColored, false},
        {"landscape, stretched rows", 150, QPageLayout::Landscape,
         gpoFitToPageWidth | gpoStretchRows | gpoFitByColumnWidths, true},
        {"optimal widths, one page", 5, QPageLayout::Portrait, gpoOptimalColumnWidths | gpoColored, false},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        SampleGrid grid(c.rows);
        TGridPrinter printer;
        printer.SetGrid(&grid.Model(), {0, 1, 2, 3, 4, 5}, {120, 100, 60, 60, 60, 300});
        printer.titleLines = {QStringLiteral("Справка"), QStringLiteral("CA 1234 AB: 01.03.2024 - 02.03.2024")};
        printer.beforeGrid = QStringLiteral("Before the grid");
        printer.afterGrid = QStringLiteral("After the grid");
        printer.pageHeader = {QStringLiteral("Halvetorn"), QStringLiteral("Температури"), QStringLiteral("right head")};
        printer.pageFooter = {QStringLiteral("left foot"), QString(),
                              QStringLiteral("Page %1 of %2").arg(kGridPrintPageNumber, kGridPrintPageCount)};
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
        const int pages = printer.LastPageCount();
        ASSERT_GE(pages, 1);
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
            EXPECT_EQ(size.width() > size.height(), c.landscapeExpected) << size.width() << "x" << size.height();
        }
        // Every row is printed once.
        const QString all = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        EXPECT_TRUE(all.contains(QStringLiteral("ред %1 ").arg(c.rows)));
        EXPECT_FALSE(all.contains(QStringLiteral("ред %1 ").arg(c.rows + 1)));
    }
}

TEST(GridPrinter, ExpandsPagePlaceholders)
{
    EXPECT_EQ(ExpandGridPageText(QStringLiteral("&[Page] of &[Pages]"), 2, 15), QStringLiteral("2 of 15"));
    EXPECT_EQ(ExpandGridPageText(QStringLiteral("Стр. &[Page]/&[Pages]; &[Page]"), 7, 9),
              QStringLiteral("Стр. 7/9; 7"));
    EXPECT_EQ(ExpandGridPageText(QStringLiteral("no placeholders &[page]"), 1, 1),
              QStringLiteral("no placeholders &[page]"));
}

}  // namespace
