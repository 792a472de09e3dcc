#include "platform/widgets/GridPrinter.h"

#include "platform/Numbers.h"
#include "platform/widgets/GridExport.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <algorithm>

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kTitlePointSize = 12.0;   // the first title line, bold
constexpr double kSubtitlePointSize = 10.0;
constexpr int kLargeHeight = 1 << 24;      // "no limit" for measuring wrapped text
const QColor kHeaderFill(0xE0, 0xE0, 0xE0);
const QColor kFooterFill(0xF0, 0xF0, 0xF0);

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
    return text.isEmpty() ? 0 : static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
}

int PageTextsHeight(const TGridPageTexts& texts, const QFont& font, QPaintDevice* device)
{
    if (texts.IsEmpty())
        return 0;
    const QFontMetricsF fm(font, device);
    const int lines = std::max({LineCount(texts.left), LineCount(texts.center), LineCount(texts.right)});
    return static_cast<int>(std::ceil(fm.lineSpacing() * lines * 1.5));  // half a line apart from the grid
}

QFont WithPointSize(QFont font, double points, bool bold = false)
{
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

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
    screenDpi_ = screenDpi > 0 ? screenDpi : 96.0;
}

void TGridPrinter::SetGrid(const QTableView* view)
{
    std::vector<int> columns;
    std::vector<int> widths;
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !view->isColumnHidden(logical)) {
            columns.push_back(logical);
            widths.push_back(view->columnWidth(logical));
        }
    }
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
    const TGridExportTable grid = model_ != nullptr ? ReadGridForExport(*model_, columns_) : TGridExportTable();
    const int columnCount = grid.ColumnCount();
    const int rowCount = grid.RowCount();
    const bool colored = (options & gpoColored) != 0;
    const bool stretch = (options & gpoStretchRows) != 0;

    const double dpi = printer->resolution();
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
    std::vector<int> natural(static_cast<size_t>(columnCount), 0);
    {
        const QFontMetricsF fm(printFont, printer);
        const QFontMetricsF bold(WithPointSize(baseFont, printFontPointSize, true), printer);
        for (int c = 0; c < columnCount; ++c) {
            double widest = 0;
            if (optimal) {
                for (const QString& line : grid.titles[c].split(QLatin1Char('\n')))
                    widest = std::max(widest, bold.horizontalAdvance(line));
                for (int r = 0; r < rowCount; ++r)
                    widest = std::max(widest, fm.horizontalAdvance(grid.Cell(r, c).text));
                if (columns_[static_cast<size_t>(c)] < footerRow.size())
                    widest = std::max(widest, fm.horizontalAdvance(footerRow[columns_[static_cast<size_t>(c)]]));
                natural[static_cast<size_t>(c)] = static_cast<int>(std::ceil(widest)) + 2 * pad;
            } else {
                natural[static_cast<size_t>(c)] =
                    RoundToInt(screenWidths_[static_cast<size_t>(c)] * dpi / screenDpi_);
            }
        }
    }
    const TGridFitMode mode = (options & gpoFitByColumnWidths) != 0 ? TGridFitMode::ChangeColumnWidths
                                                                     : TGridFitMode::ScaleGrid;
    const TGridColumnFit fit = FitGridColumns(natural, pageWidth, (options & gpoFitToPageWidth) != 0, mode);
    const std::vector<TGridColumnBand> bands = SplitColumnBands(fit.widths, pageWidth);
    const QFont cellFont = WithPointSize(baseFont, printFontPointSize * fit.scale);
    const QFont headFont = WithPointSize(baseFont, printFontPointSize * fit.scale, true);
    const int cellPad = std::max(1, RoundToInt(pad * fit.scale));
    const int cellFlags = stretch ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QFontMetricsF cellMetrics(cellFont, printer);
    const int lineHeight = static_cast<int>(std::ceil(cellMetrics.height())) + 2 * cellPad;

    auto cellTextWidth = [&](int c) { return fit.widths[static_cast<size_t>(c)] - 2 * cellPad; };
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
    heights.beforeGrid = beforeGrid.isEmpty() ? 0 : TextHeight(printFont, printer, beforeGrid, pageWidth, textFlags) + pad;
    heights.afterGrid = afterGrid.isEmpty() ? 0 : TextHeight(printFont, printer, afterGrid, pageWidth, textFlags) + pad;
    heights.columnHeader = rowHeightOf([&](int c) { return grid.titles[c]; }, headFont, Qt::TextWordWrap);
    auto footerText = [&](int c) {
        const int column = columns_[static_cast<size_t>(c)];
        return column < footerRow.size() ? footerRow[column] : QString();
    };
    heights.footerRow = footerRow.isEmpty() ? 0 : rowHeightOf(footerText, headFont, cellFlags);
    heights.rows.reserve(static_cast<size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        heights.rows.push_back(
            stretch ? rowHeightOf([&](int c) { return grid.Cell(r, c).text; }, cellFont, cellFlags) : lineHeight);
    }
    const std::vector<TGridPage> pages = LayoutGridPages(heights, static_cast<int>(bands.size()));
    const int pageCount = static_cast<int>(pages.size());

    QPainter painter;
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
    const QPen gridPen(ink, std::max(1, RoundToInt(dpi / 300.0)));

    auto drawPageTexts = [&](const TGridPageTexts& texts, const QFont& font, const QRect& band, int page,
                             Qt::Alignment vertical) {
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(band, Qt::AlignLeft | vertical, ExpandGridPageText(texts.left, page, pageCount));
        painter.drawText(band, Qt::AlignHCenter | vertical, ExpandGridPageText(texts.center, page, pageCount));
        painter.drawText(band, Qt::AlignRight | vertical, ExpandGridPageText(texts.right, page, pageCount));
    };
    auto drawRow = [&](const TGridColumnBand& band, int y, int h, const QFont& font, const auto& textOf,
                       const auto& alignOf, const auto& fillOf) {
        int x = 0;
        painter.setFont(font);
        for (int c = band.begin; c < band.end; ++c) {
            const QRect cell(x, y, fit.widths[static_cast<size_t>(c)], h);
            const QColor fill = fillOf(c);
            if (fill.isValid())
                painter.fillRect(cell, fill);
            painter.setPen(gridPen);
            painter.drawRect(cell);
            painter.setPen(ink);
            painter.drawText(cell.adjusted(cellPad, cellPad, -cellPad, -cellPad),
                             alignOf(c) | Qt::AlignVCenter | (stretch ? Qt::TextWordWrap : 0), textOf(c));
            x += cell.width();
        }
    };
    for (int p = 0; p < pageCount; ++p) {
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
        if (page.grid) {
            drawRow(band, y, heights.columnHeader, headFont, [&](int c) { return grid.titles[c]; },
                    [](int) { return Qt::AlignHCenter; },
                    [&](int) { return colored ? kHeaderFill : QColor(); });
            y += heights.columnHeader;
            for (int r = page.rowBegin; r < page.rowEnd; ++r) {
                const int h = heights.rows[static_cast<size_t>(r)];
                drawRow(
                    band, y, h, cellFont, [&](int c) { return grid.Cell(r, c).text; },
                    [&](int c) { return grid.Cell(r, c).isNumber ? Qt::AlignRight : Qt::AlignLeft; },
                    [&](int c) {
                        if (!colored || model_ == nullptr)
                            return QColor();
                        const QVariant v = model_->index(r, columns_[static_cast<size_t>(c)]).data(Qt::BackgroundRole);
                        return v.canConvert<QColor>() ? v.value<QColor>() : QColor();
                    });
                y += h;
            }
            if (page.footerRow) {
                drawRow(band, y, heights.footerRow, headFont, footerText, [](int) { return Qt::AlignRight; },
                        [&](int) { return colored ? kFooterFill : QColor(); });
                y += heights.footerRow;
            }
        }
        if (page.afterGrid) {
            painter.setFont(printFont);
            painter.setPen(ink);
            painter.drawText(QRect(0, y + pad, pageWidth, heights.afterGrid), Qt::AlignLeft | textFlags, afterGrid);
        }
    }
    painter.end();
    lastPageCount_ = pageCount;
    return true;
}

void TGridPrinter::Preview(QWidget* parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    ApplyPageSettings(&printer);
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter* target) { Paint(target); });
    dialog.exec();
}
