/*
 * Works out the printed grid's geometry from measured sizes alone: FitGridColumns turns natural
 * widths into printed widths, SplitColumnBands groups those widths into page-wide bands,
 * LayoutGridPages spreads each band's rows and the extra texts over pages given the band count,
 * and SplitGridTitles builds each band's header cells with GridTitleLevels. The functions share no
 * state; each takes the previous one's result as plain input.
 */
#include "platform/widgets/GridPrinterLayout.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <numeric>

TGridColumnFit FitGridColumns(const std::vector<int>& natural, int available, bool fitToWidth,
                              TGridFitMode mode)
{
    TGridColumnFit fit;
    fit.widths = natural;
    const long long total = std::accumulate(natural.begin(), natural.end(), 0LL);
    // Natural widths are kept when fitting is off, the grid already fits, or the totals are not
    // positive, which also keeps the division below from dividing by zero.
    if (!fitToWidth || total <= available || total <= 0 || available <= 0)
        return fit;
    const double factor = static_cast<double>(available) / static_cast<double>(total);
    // Rounding the running right edge instead of each width keeps the sum exact: natural {30, 50,
    // 20} into 50 gives factor 0.5, edges 15, 40, 50, so widths 15, 25, 10 add up to 50.
    long long running = 0;
    int placed = 0;
    for (size_t i = 0; i < natural.size(); ++i) {
        running += natural[i];
        const int edge = RoundToInt(static_cast<double>(running) * factor);
        fit.widths[i] = edge - placed;
        placed = edge;
    }
    // ChangeColumnWidths leaves scale at 1, so the font and rows keep their size and only the
    // columns narrow.
    if (mode == TGridFitMode::ScaleGrid)
        fit.scale = factor;
    return fit;
}

std::vector<TGridColumnBand> SplitColumnBands(const std::vector<int>& widths, int available)
{
    std::vector<TGridColumnBand> bands;
    TGridColumnBand band;
    long long used = 0;
    const int count = static_cast<int>(widths.size());
    for (int i = 0; i < count; ++i) {
        // A break needs at least one column in the band, so an over-wide column still lands alone:
        // widths {60, 50, 30} in 100 give [0,1) then [1,3).
        if (band.end > band.begin && used + widths[i] > available) {
            bands.push_back(band);
            band = TGridColumnBand{i, i};
            used = 0;
        }
        used += widths[i];
        band.end = i + 1;
    }
    // The last band is always pushed, so empty widths yield the single band {0,0}.
    bands.push_back(band);
    return bands;
}

std::vector<TGridPage> LayoutGridPages(const TGridPageHeights& heights, int bandCount)
{
    std::vector<TGridPage> pages;
    const int rowCount = static_cast<int>(heights.rows.size());
    const int body = heights.page - heights.header - heights.footer;
    // A band count of zero or less still lays out one band.
    bandCount = std::max(bandCount, 1);
    for (int band = 0; band < bandCount; ++band) {
        const bool firstBand = band == 0;
        const bool lastBand = band == bandCount - 1;
        TGridPage page;
        page.band = band;
        page.title = firstBand;
        page.beforeGrid = firstBand;
        // Pages started later in the loop are built with title and beforeGrid false, so only a
        // band's first page pays for them; the column header counts on every page.
        auto roomLeft = [&](const TGridPage& p, int rowsHeight) {
            int used = heights.columnHeader + rowsHeight;
            if (p.title)
                used += heights.title;
            if (p.beforeGrid)
                used += heights.beforeGrid;
            return body - used;
        };
        int rowsHeight = 0;
        for (int row = 0; row < rowCount; ++row) {
            const int h = heights.rows[static_cast<size_t>(row)];
            // A page breaks only once it holds a row, so a row taller than the body still gets a
            // page and the loop always advances.
            if (page.rowEnd > page.rowBegin && roomLeft(page, rowsHeight) < h) {
                pages.push_back(page);
                page = TGridPage{band, row, row};
                rowsHeight = 0;
            }
            rowsHeight += h;
            page.rowEnd = row + 1;
        }
        if (heights.footerRow > 0) {
            if (page.rowEnd > page.rowBegin && roomLeft(page, rowsHeight) < heights.footerRow) {
                pages.push_back(page);
                // The footer row's own page has no rows but keeps grid true, so the column header
                // is drawn above it.
                page = TGridPage{band, rowCount, rowCount};
                rowsHeight = 0;
            }
            page.footerRow = true;
            rowsHeight += heights.footerRow;
        }
        if (lastBand && heights.afterGrid > 0) {
            // This check has no row guard: when the text does not fit even on a page without rows,
            // the current page is still closed and the text moves to a grid-less page, and
            // continue skips the push below.
            if (roomLeft(page, rowsHeight) < heights.afterGrid) {
                pages.push_back(page);
                // The text alone on the last page: no empty grid above it.
                page = TGridPage{band, rowCount, rowCount};
                pages.push_back(page);
                pages.back().grid = false;
                pages.back().afterGrid = true;
                continue;
            }
            page.afterGrid = true;
        }
        pages.push_back(page);
    }
    return pages;
}

int GridTitleLevels(const QStringList& titles, QChar separator)
{
    // Two levels as soon as any title holds the separator.
    for (const QString& title : titles) {
        if (title.contains(separator))
            return 2;
    }
    return 1;
}

std::vector<TGridTitleCell> SplitGridTitles(const QStringList& titles, TGridColumnBand band, QChar separator)
{
    std::vector<TGridTitleCell> cells;
    // Band columns beyond the title list get no cells.
    const int end = std::min(band.end, static_cast<int>(titles.size()));
    if (GridTitleLevels(titles, separator) == 1) {
        for (int c = band.begin; c < end; ++c)
            cells.push_back(TGridTitleCell{c, c + 1, 0, 1, titles[c]});
        return cells;
    }
    // Lower-level cells are gathered apart and appended last, so cells come upper level first.
    std::vector<TGridTitleCell> lower;
    for (int c = band.begin; c < end; ++c) {
        const qsizetype split = titles[c].indexOf(separator);
        if (split < 0) {
            cells.push_back(TGridTitleCell{c, c + 1, 0, 2, titles[c]});
            continue;
        }
        const QString top = titles[c].left(split);
        lower.push_back(TGridTitleCell{c, c + 1, 1, 1, titles[c].mid(split + 1)});
        TGridTitleCell* previous = cells.empty() ? nullptr : &cells.back();
        // Merging needs a one-level neighbour ending at this column with the same top text:
        // "Sales|Q1", "Sales|Q2", "Name" give Sales [0,2), Name spanning both levels, then Q1, Q2.
        if (previous != nullptr && previous->rows == 1 && previous->end == c && previous->text == top)
            previous->end = c + 1;
        else
            cells.push_back(TGridTitleCell{c, c + 1, 0, 1, top});
    }
    cells.insert(cells.end(), lower.begin(), lower.end());
    return cells;
}
