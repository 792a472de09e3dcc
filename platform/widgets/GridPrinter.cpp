/*
 * Lays out a grid's rows on a printer page by page and paints them, together with title lines,
 * texts before and after the grid, a footer row and page headers and footers. SetGrid records the
 * model, its printed columns and their screen widths. Paint reads the model through
 * ReadGridForExport, measures natural column widths, fits them to the page, splits the columns
 * into bands, measures every height and lets LayoutGridPages place them on pages before drawing
 * each page. Print applies the page settings first, while Paint uses whatever the printer already
 * holds. lastPageCount_ keeps the number of pages from the last paint, or 0 when it failed.
 */
#include "platform/widgets/GridPrinter.h"

#include "platform/Numbers.h"
#include "platform/widgets/GridExport.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QTableView>
#include <algorithm>

namespace {

// Turns dots per inch into dots per millimetre.
constexpr double kMillimetresPerInch = 25.4;
constexpr double kTitlePointSize = 12.0;   // the first title line, bold
constexpr double kSubtitlePointSize = 10.0;
// A box this tall lets boundingRect wrap the text by its width alone.
constexpr int kLargeHeight = 1 << 24;      // "no limit" for measuring wrapped text
const QColor kHeaderFill(0xE0, 0xE0, 0xE0);
const QColor kFooterFill(0xF0, 0xF0, 0xF0);

// Gives 0 for an empty text; the width is kept at least 1, so a column narrower than its padding
// can still be measured.
int TextHeight(const QFont& font, QPaintDevice* device, const QString& text, int width, int flags)
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF fm(font, device);
    const QRectF box = fm.boundingRect(QRectF(0, 0, std::max(width, 1), kLargeHeight), flags, text);
    return static_cast<int>(std::ceil(box.height()));
}

int LineCount(const QString& text)
{
    // For example "a\nb" has 2 lines, while an empty text has none.
    return text.isEmpty() ? 0 : static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
}

// Uses the most lines among the three parts, times 1.5 line spacings: a two-line left part and a
// one-line centre take 3 line spacings.
int PageTextsHeight(const TGridPageTexts& texts, const QFont& font, QPaintDevice* device)
{
    if (texts.IsEmpty())
        return 0;
    const QFontMetricsF fm(font, device);
    const int lines = std::max({LineCount(texts.left), LineCount(texts.center), LineCount(texts.right)});
    return static_cast<int>(std::ceil(fm.lineSpacing() * lines * 1.5));  // half a line apart from the grid
}

// A colour the model gives for a role, as a QColor or a QBrush; invalid for none.
QColor ColorOf(const QVariant& value)
{
    // A brush with no fill counts as no colour, so its colour is never used.
    if (value.typeId() == QMetaType::QBrush) {
        const QBrush brush = value.value<QBrush>();
        return brush.style() == Qt::NoBrush ? QColor() : brush.color();
    }
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    return QColor();
}

// The part of a column title printed under its shared upper cell, or the
// whole title when it has one level.
QString LowerTitle(const QString& title)
{
    // Only the first separator splits the title, and any later one stays in the lower part.
    const qsizetype split = title.indexOf(kGridTitleLevelSeparator);
    return split < 0 ? title : title.mid(split + 1);
}

// Widths of multi-line texts, such as titles, come from their widest line.
double WidestLine(const QFontMetricsF& fm, const QString& text)
{
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The bold flag is always set, so the default of false clears a bold that the font already had.
QFont WithPointSize(QFont font, double points, bool bold = false)
{
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

// Every occurrence of both placeholders is replaced; the page number counts from 1.
QString ExpandGridPageText(const QString& text, int page, int pageCount)
{
    QString out = text;
    out.replace(kGridPrintPageCount, IntToStr(pageCount));
    out.replace(kGridPrintPageNumber, IntToStr(page));
    return out;
}

void TGridPrinter::SetGrid(const QAbstractItemModel* model, std::vector<int> columns, std::vector<int> screenWidths,
                           double screenDpi)
{
    model_ = model;
    columns_ = std::move(columns);
    screenWidths_ = std::move(screenWidths);
    // A non-positive dpi falls back to 96, which is used to turn the screen widths into printer
    // dots.
    screenDpi_ = screenDpi > 0 ? screenDpi : 96.0;
}

void TGridPrinter::SetGrid(const QTableView* view)
{
    std::vector<int> columns;
    std::vector<int> widths;
    const QHeaderView* header = view->horizontalHeader();
    // Walks the header in visual order, so columns print in the order the view shows them, and a
    // hidden column is skipped together with its width, keeping both lists in step.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !view->isColumnHidden(logical)) {
            columns.push_back(logical);
            widths.push_back(view->columnWidth(logical));
        }
    }
    // Screen widths are measured at the view's logical horizontal dpi.
    SetGrid(view->model(), std::move(columns), std::move(widths), view->logicalDpiX());
}

void TGridPrinter::ClearTexts()
{
    titleLines.clear();
    beforeGrid.clear();
    afterGrid.clear();
    pageHeader = TGridPageTexts();
    pageFooter = TGridPageTexts();
}

void TGridPrinter::ApplyPageSettings(QPrinter* printer) const
{
    printer->setPageOrientation(orientation);
    printer->setPageMargins(QMarginsF(margins.left, margins.top, margins.right, margins.bottom),
                            QPageLayout::Millimeter);
    printer->setColorMode((options & gpoColored) != 0 ? QPrinter::Color : QPrinter::GrayScale);
    if (!documentTitle.isEmpty())
        printer->setDocName(documentTitle);
}

bool TGridPrinter::Print(QPrinter* printer, QString* error) const
{
    ApplyPageSettings(printer);
    return Paint(printer, error);
}

bool TGridPrinter::Paint(QPrinter* printer, QString* error) const
{
    // The model is read again on every paint, so a print shows its current content; without a
    // model the table is empty and only the texts print.
    const TGridExportTable grid = model_ != nullptr ? ReadGridForExport(*model_, columns_) : TGridExportTable();
    const int columnCount = grid.ColumnCount();
    const int rowCount = grid.RowCount();
    const bool colored = (options & gpoColored) != 0;
    const bool stretch = (options & gpoStretchRows) != 0;

    const double dpi = printer->resolution();
    // At 600 dpi: 600 / 25.4 ≈ 23.6, which rounds to 24 dots.
    const int pad = std::max(1, RoundToInt(dpi / kMillimetresPerInch));  // one millimetre around cell texts
    const int pageWidth = printer->width();
    const int pageHeight = printer->height();

    QFont baseFont;
    if (!printFontName.isEmpty())
        baseFont.setFamily(printFontName);
    const QFont printFont = WithPointSize(baseFont, printFontPointSize);

    // Natural widths: the grid's own widths at the printer's resolution, or
    // the widest text of each column.
    const bool optimal = (options & gpoOptimalColumnWidths) != 0 ||
                         screenWidths_.size() != static_cast<size_t>(columnCount);
    // The grid's own widths are used only when there is one for each printed column; otherwise
    // each column is measured as in the optimal case.
    std::vector<int> natural(static_cast<size_t>(columnCount), 0);
    {
        const QFontMetricsF fm(printFont, printer);
        const QFontMetricsF bold(WithPointSize(baseFont, printFontPointSize, true), printer);
        for (int c = 0; c < columnCount; ++c) {
            double widest = 0;
            if (optimal) {
                // Starts from the bold lower title, since the header prints in bold.
                widest = WidestLine(bold, LowerTitle(grid.titles[c]));
                for (int r = 0; r < rowCount; ++r)
                    widest = std::max(widest, fm.horizontalAdvance(grid.Cell(r, c).text));
                // footerRow is indexed by model column, not by printed position, and a column past
                // its end has no footer text.
                if (columns_[static_cast<size_t>(c)] < footerRow.size())
                    widest = std::max(widest, fm.horizontalAdvance(footerRow[columns_[static_cast<size_t>(c)]]));
                natural[static_cast<size_t>(c)] = static_cast<int>(std::ceil(widest)) + 2 * pad;
            } else {
                // For example 100 screen pixels at 96 dpi become 100 × 600 / 96 = 625 dots on a
                // 600 dpi printer.
                natural[static_cast<size_t>(c)] =
                    RoundToInt(screenWidths_[static_cast<size_t>(c)] * dpi / screenDpi_);
            }
        }
        // A shared upper title wider than its columns widens them evenly.
        if (optimal) {
            for (const TGridTitleCell& cell :
                 SplitGridTitles(grid.titles, TGridColumnBand{0, columnCount}, kGridTitleLevelSeparator)) {
                // Only upper-level cells of a two-level header are checked here; a title spanning
                // both levels was already measured with its own column.
                if (cell.row != 0 || cell.rows != 1)
                    continue;
                int sum = 0;
                for (int c = cell.begin; c < cell.end; ++c)
                    sum += natural[static_cast<size_t>(c)];
                const int missing = static_cast<int>(std::ceil(WidestLine(bold, cell.text))) + 2 * pad - sum;
                const int span = cell.end - cell.begin;
                // Spreads the missing width evenly, giving the remainder one dot each to the first
                // columns: 10 over 3 columns adds 4, 3 and 3.
                for (int c = cell.begin; missing > 0 && c < cell.end; ++c)
                    natural[static_cast<size_t>(c)] += missing / span + (c - cell.begin < missing % span ? 1 : 0);
            }
        }
    }
    const TGridFitMode mode = (options & gpoFitByColumnWidths) != 0 ? TGridFitMode::ChangeColumnWidths
                                                                     : TGridFitMode::ScaleGrid;
    // The fit gives the printed widths and the scale by which fonts and padding shrink with them.
    const TGridColumnFit fit = FitGridColumns(natural, pageWidth, (options & gpoFitToPageWidth) != 0, mode);
    // Each band is a run of columns printed on pages of its own.
    const std::vector<TGridColumnBand> bands = SplitColumnBands(fit.widths, pageWidth);
    const QFont cellFont = WithPointSize(baseFont, printFontPointSize * fit.scale);
    const QFont headFont = WithPointSize(baseFont, printFontPointSize * fit.scale, true);
    const int cellPad = std::max(1, RoundToInt(pad * fit.scale));
    const int cellFlags = stretch ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QFontMetricsF cellMetrics(cellFont, printer);
    // The least row height: one font line plus padding above and below.
    const int lineHeight = static_cast<int>(std::ceil(cellMetrics.height())) + 2 * cellPad;

    auto cellTextWidth = [&](int c) { return fit.widths[static_cast<size_t>(c)] - 2 * cellPad; };
    // A row is as tall as its tallest cell text, wrapped to its column's width, and never lower
    // than lineHeight; it is measured over every column, not just one band.
    auto rowHeightOf = [&](const auto& textOf, const QFont& font, int flags) {
        int h = lineHeight;
        for (int c = 0; c < columnCount; ++c)
            h = std::max(h, TextHeight(font, printer, textOf(c), cellTextWidth(c), flags) + 2 * cellPad);
        return h;
    };

    const QFont pageHeadFont = pageHeaderFont;
    const QFont pageFootFont = pageFooterFont;
    const QFont titleFont = WithPointSize(baseFont, kTitlePointSize, true);
    const QFont subtitleFont = WithPointSize(baseFont, kSubtitlePointSize);
    const int textFlags = Qt::TextWordWrap;

    TGridPageHeights heights;
    heights.page = pageHeight;
    heights.header = PageTextsHeight(pageHeader, pageHeadFont, printer);
    heights.footer = PageTextsHeight(pageFooter, pageFootFont, printer);
    std::vector<int> titleHeights;
    for (int i = 0; i < titleLines.size(); ++i) {
        titleHeights.push_back(
            TextHeight(i == 0 ? titleFont : subtitleFont, printer, titleLines[i], pageWidth, textFlags));
        heights.title += titleHeights.back();
    }
    if (heights.title > 0)
        heights.title += lineHeight;  // a blank line under the title
    // The pad under the before-grid text is counted in its height; the after-grid pad goes above
    // its text.
    heights.beforeGrid = beforeGrid.isEmpty() ? 0 : TextHeight(printFont, printer, beforeGrid, pageWidth, textFlags) + pad;
    heights.afterGrid = afterGrid.isEmpty() ? 0 : TextHeight(printFont, printer, afterGrid, pageWidth, textFlags) + pad;
    // The column header: one level, or an upper level of `headerTop` and the lower one.
    const int titleLevels = GridTitleLevels(grid.titles, kGridTitleLevelSeparator);
    std::vector<std::vector<TGridTitleCell>> headerCells;
    for (const TGridColumnBand& band : bands)
        headerCells.push_back(SplitGridTitles(grid.titles, band, kGridTitleLevelSeparator));
    auto spanWidth = [&](const TGridTitleCell& cell) {
        int width = 0;
        for (int c = cell.begin; c < cell.end; ++c)
            width += fit.widths[static_cast<size_t>(c)];
        return width;
    };
    int headerTop = 0;
    if (titleLevels == 1) {
        heights.columnHeader = rowHeightOf([&](int c) { return grid.titles[c]; }, headFont, Qt::TextWordWrap);
    } else {
        int top = lineHeight;
        int lower = lineHeight;
        int whole = 0;
        for (const auto& cells : headerCells) {
            for (const TGridTitleCell& cell : cells) {
                const int h =
                    TextHeight(headFont, printer, cell.text, spanWidth(cell) - 2 * cellPad, Qt::TextWordWrap) +
                    2 * cellPad;
                // Three heights are kept: upper cells, lower cells, and cells spanning both
                // levels. For example top 30, lower 40 and whole 90 give a header of 90, with its
                // lower part drawn 60 high under the 30-high top.
                int& level = cell.rows == 2 ? whole : (cell.row == 0 ? top : lower);
                level = std::max(level, h);
            }
        }
        headerTop = top;
        heights.columnHeader = std::max(top + lower, whole);
    }
    auto footerText = [&](int c) {
        const int column = columns_[static_cast<size_t>(c)];
        return column < footerRow.size() ? footerRow[column] : QString();
    };
    // The footer row only prints when footerRow is not empty, and it uses the bold header font.
    heights.footerRow = footerRow.isEmpty() ? 0 : rowHeightOf(footerText, headFont, cellFlags);
    heights.rows.reserve(static_cast<size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        // Without gpoStretchRows every row is one line high and its text stays on a single line.
        heights.rows.push_back(
            stretch ? rowHeightOf([&](int c) { return grid.Cell(r, c).text; }, cellFont, cellFlags) : lineHeight);
    }
    // Each page names its band, its row range and which of title, texts, grid and footer row it
    // holds.
    const std::vector<TGridPage> pages = LayoutGridPages(heights, static_cast<int>(bands.size()));
    const int pageCount = static_cast<int>(pages.size());

    QPainter painter;
    // The error names the output file when printing to a file, and the printer otherwise.
    if (!painter.begin(printer)) {
        if (error != nullptr) {
            *error = printer->outputFileName().isEmpty()
                         ? QStringLiteral("The printer \"%1\" cannot be printed on").arg(printer->printerName())
                         : QStringLiteral("Cannot write \"%1\"").arg(printer->outputFileName());
        }
        lastPageCount_ = 0;
        return false;
    }
    const QColor ink = Qt::black;
    // Grid lines are about a 300th of an inch wide, and at least one dot.
    const QPen gridPen(ink, std::max(1, RoundToInt(dpi / 300.0)));

    auto drawPageTexts = [&](const TGridPageTexts& texts, const QFont& font, const QRect& band, int page,
                             Qt::Alignment vertical) {
        painter.setFont(font);
        painter.setPen(ink);
        // Each part is drawn across the whole band, aligned to the left, the centre or the right.
        painter.drawText(band, Qt::AlignLeft | vertical, ExpandGridPageText(texts.left, page, pageCount));
        painter.drawText(band, Qt::AlignHCenter | vertical, ExpandGridPageText(texts.center, page, pageCount));
        painter.drawText(band, Qt::AlignRight | vertical, ExpandGridPageText(texts.right, page, pageCount));
    };
    auto drawCell = [&](const QRect& cell, const QColor& fill, const QColor& text, int flags, const QString& value) {
        // An invalid fill leaves the cell unfilled, and an invalid text colour falls back to
        // black.
        if (fill.isValid())
            painter.fillRect(cell, fill);
        painter.setPen(gridPen);
        painter.drawRect(cell);
        painter.setPen(text.isValid() ? text : ink);
        painter.drawText(cell.adjusted(cellPad, cellPad, -cellPad, -cellPad), flags, value);
    };
    auto drawRow = [&](const TGridColumnBand& band, int y, int h, const QFont& font, const auto& textOf,
                       const auto& alignOf, const auto& fillOf, const auto& inkOf) {
        // Every band starts at the left edge of the page.
        int x = 0;
        painter.setFont(font);
        for (int c = band.begin; c < band.end; ++c) {
            const QRect cell(x, y, fit.widths[static_cast<size_t>(c)], h);
            drawCell(cell, fillOf(c), inkOf(c), alignOf(c) | Qt::AlignVCenter | (stretch ? Qt::TextWordWrap : 0),
                     textOf(c));
            x += cell.width();
        }
    };
    auto drawHeader = [&](int bandIndex, int y) {
        const TGridColumnBand& band = bands[static_cast<size_t>(bandIndex)];
        painter.setFont(headFont);
        for (const TGridTitleCell& title : headerCells[static_cast<size_t>(bandIndex)]) {
            int x = 0;
            // A title cell's x is the sum of the widths of the band's columns before it.
            for (int c = band.begin; c < title.begin; ++c)
                x += fit.widths[static_cast<size_t>(c)];
            int top = y;
            int h = heights.columnHeader;
            // In a two-level header a one-level cell fills either the upper part or the rest below
            // it; every other cell fills the whole header height.
            if (title.rows == 1 && titleLevels == 2) {
                top = title.row == 0 ? y : y + headerTop;
                h = title.row == 0 ? headerTop : heights.columnHeader - headerTop;
            }
            drawCell(QRect(x, top, spanWidth(title), h), colored ? kHeaderFill : QColor(), QColor(),
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, title.text);
        }
    };
    // The model's colours of a cell, when colours are printed.
    auto modelColor = [&](int r, int c, Qt::ItemDataRole role) {
        // Row r of the table is taken as row r of the model, in the order ReadGridForExport reads
        // them.
        if (!colored || model_ == nullptr)
            return QColor();
        return ColorOf(model_->index(r, columns_[static_cast<size_t>(c)]).data(role));
    };
    for (int p = 0; p < pageCount; ++p) {
        // A new page goes before every page but the first.
        if (p > 0)
            printer->newPage();
        const TGridPage& page = pages[static_cast<size_t>(p)];
        const TGridColumnBand& band = bands[static_cast<size_t>(page.band)];
        if (heights.header > 0)
            drawPageTexts(pageHeader, pageHeadFont, QRect(0, 0, pageWidth, heights.header), p + 1, Qt::AlignTop);
        if (heights.footer > 0) {
            drawPageTexts(pageFooter, pageFootFont, QRect(0, pageHeight - heights.footer, pageWidth, heights.footer),
                          p + 1, Qt::AlignBottom);
        }
        int y = heights.header;
        // Title lines are centred, the first in the bold title font, and a blank line follows
        // them.
        if (page.title) {
            painter.setPen(ink);
            for (int i = 0; i < titleLines.size(); ++i) {
                painter.setFont(i == 0 ? titleFont : subtitleFont);
                const int h = titleHeights[static_cast<size_t>(i)];
                painter.drawText(QRect(0, y, pageWidth, h), Qt::AlignHCenter | textFlags, titleLines[i]);
                y += h;
            }
            if (heights.title > 0)
                y += lineHeight;
        }
        if (page.beforeGrid && heights.beforeGrid > 0) {
            painter.setFont(printFont);
            painter.setPen(ink);
            painter.drawText(QRect(0, y, pageWidth, heights.beforeGrid), Qt::AlignLeft | textFlags, beforeGrid);
            y += heights.beforeGrid;
        }
        // The band's column header repeats on every page that holds grid rows.
        if (page.grid) {
            drawHeader(page.band, y);
            y += heights.columnHeader;
            for (int r = page.rowBegin; r < page.rowEnd; ++r) {
                const int h = heights.rows[static_cast<size_t>(r)];
                drawRow(
                    band, y, h, cellFont, [&](int c) { return grid.Cell(r, c).text; },
                    [&](int c) { return grid.Cell(r, c).isNumber ? Qt::AlignRight : Qt::AlignLeft; },
                    [&](int c) { return modelColor(r, c, Qt::BackgroundRole); },
                    [&](int c) { return modelColor(r, c, Qt::ForegroundRole); });
                y += h;
            }
            if (page.footerRow) {
                // The footer row is right-aligned in bold and filled only when colours are
                // printed.
                drawRow(band, y, heights.footerRow, headFont, footerText, [](int) { return Qt::AlignRight; },
                        [&](int) { return colored ? kFooterFill : QColor(); }, [](int) { return QColor(); });
                y += heights.footerRow;
            }
        }
        if (page.afterGrid) {
            painter.setFont(printFont);
            painter.setPen(ink);
            // The pad above this text matches the pad counted in heights.afterGrid.
            painter.drawText(QRect(0, y + pad, pageWidth, heights.afterGrid), Qt::AlignLeft | textFlags, afterGrid);
        }
    }
    painter.end();
    // Only a finished paint records its page count.
    lastPageCount_ = pageCount;
    return true;
}
