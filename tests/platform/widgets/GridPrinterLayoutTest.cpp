/*
 * Table-driven tests for the grid printer's layout steps: fitting column widths to the page,
 * splitting columns into bands that each fit a page, breaking rows into pages, and splitting
 * column titles at a separator into two header levels. Each test runs its cases under
 * SCOPED_TRACE, so a failure names its case. The helpers below build expected TGridPage values,
 * and the PrintTo overloads let gtest print pages and title cells readably.
 */
#include "platform/widgets/GridPrinterLayout.h"

#include <gtest/gtest.h>
#include <numeric>
#include <ostream>
#include <string>

// Readable pages in failure messages.
static void PrintTo(const TGridPage& p, std::ostream* os)
{
    *os << "{band " << p.band << " rows " << p.rowBegin << ".." << p.rowEnd << (p.grid ? "" : " no-grid")
        << (p.title ? " title" : "") << (p.beforeGrid ? " before" : "") << (p.footerRow ? " footer" : "")
        << (p.afterGrid ? " after" : "") << "}";
}

namespace {

// Rows are the half-open range [rowBegin, rowEnd). Every other field keeps TGridPage's defaults,
// which the cases treat as a page that draws the grid and carries no extra text.
TGridPage Page(int band, int rowBegin, int rowEnd)
{
    TGridPage p;
    p.band = band;
    p.rowBegin = rowBegin;
    p.rowEnd = rowEnd;
    return p;
}
// Marks the page that carries the title and the text before the grid. Cases expect these flags
// even when their heights are zero, so the flags say where the parts go, not whether they take
// room.
TGridPage First(TGridPage p)
{
    p.title = true;
    p.beforeGrid = true;
    return p;
}
TGridPage WithFooter(TGridPage p)
{
    p.footerRow = true;
    return p;
}
TGridPage WithAfter(TGridPage p)
{
    p.afterGrid = true;
    return p;
}
// A page with an empty row range at the end of the rows that holds only the text after the grid.
// Unlike a footer-only page, it does not draw the grid.
TGridPage AfterOnly(int band, int rows)
{
    TGridPage p = WithAfter(Page(band, rows, rows));
    p.grid = false;
    return p;
}

TEST(GridPrinterLayout, FitsColumnsToThePageWidthOnlyWhenAskedAndNeeded)
{
    struct Case {
        const char* name;
        std::vector<int> natural;
        int available;
        bool fit;
        TGridFitMode mode;
        std::vector<int> widths;
        double scale;
    };
    // Fitting happens only when fit is set and the natural widths add up to more than the space.
    // ScaleGrid then scales the whole grid: 2000 into 1000 gives scale 0.5. ChangeColumnWidths
    // narrows the columns and keeps scale 1.
    const Case cases[] = {
        {"no fitting keeps wide columns", {600, 600}, 1000, false, TGridFitMode::ScaleGrid, {600, 600}, 1.0},
        {"a grid that fits is not widened", {100, 200}, 1000, true, TGridFitMode::ScaleGrid, {100, 200}, 1.0},
        {"exactly the width stays", {400, 600}, 1000, true, TGridFitMode::ScaleGrid, {400, 600}, 1.0},
        {"scaling halves everything", {800, 1200}, 1000, true, TGridFitMode::ScaleGrid, {400, 600}, 0.5},
        {"narrowing keeps the font", {800, 1200}, 1000, true, TGridFitMode::ChangeColumnWidths, {400, 600}, 1.0},
        // 1000/3 per column: running edges 333.3, 666.7, 1000 round to 333, 667, 1000.
        {"rounding adds up to the page", {500, 500, 500}, 1000, true, TGridFitMode::ChangeColumnWidths,
         {333, 334, 333}, 1.0},
        // Edges 2.5 -> 2 and 7.5 -> 8 round half to even.
        {"half widths round to even edges", {5, 10, 5}, 10, true, TGridFitMode::ChangeColumnWidths, {2, 6, 2},
         1.0},
        {"no columns", {}, 1000, true, TGridFitMode::ScaleGrid, {}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TGridColumnFit fit = FitGridColumns(c.natural, c.available, c.fit, c.mode);
        EXPECT_EQ(fit.widths, c.widths);
        EXPECT_DOUBLE_EQ(fit.scale, c.scale);
        // The sum is checked only when fitting was asked for; the first case keeps 1200 on a page
        // of 1000 on purpose.
        if (c.fit && !c.widths.empty()) {
            EXPECT_LE(std::accumulate(fit.widths.begin(), fit.widths.end(), 0), c.available);
        }
    }
}

TEST(GridPrinterLayout, SplitsAGridWiderThanThePageIntoColumnBands)
{
    struct Case {
        const char* name;
        std::vector<int> widths;
        int available;
        std::vector<TGridColumnBand> bands;
    };
    // Bands are half-open column ranges filled greedily: 300+300+401 = 1001 exceeds 1000, so the
    // third column opens a new band. An empty grid still yields one empty band {0, 0}, so one page
    // is printed.
    const Case cases[] = {
        {"all on one page", {300, 300, 400}, 1000, {{0, 3}}},
        {"one column too many", {300, 300, 401}, 1000, {{0, 2}, {2, 3}}},
        {"three bands", {600, 600, 600}, 1000, {{0, 1}, {1, 2}, {2, 3}}},
        {"a column wider than the page stands alone", {100, 1500, 100}, 1000, {{0, 1}, {1, 2}, {2, 3}}},
        {"no columns still print a page", {}, 1000, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitColumnBands(c.widths, c.available), c.bands);
    }
}

// A page of 1000 with header and footer bands of 50: 900 for the grid part.
TGridPageHeights Heights(int rows, int rowHeight)
{
    TGridPageHeights h;
    h.page = 1000;
    h.header = 50;
    h.footer = 50;
    // The column header is repeated on every page, which leaves 800 of the 900 for rows.
    h.columnHeader = 100;
    h.rows.assign(static_cast<size_t>(rows), rowHeight);
    return h;
}

TEST(GridPrinterLayout, BreaksRowsIntoPages)
{
    struct Case {
        const char* name;
        TGridPageHeights heights;
        int bands;
        std::vector<TGridPage> pages;
    };
    // Portrait: 8 rows of 100 fit under the column header; landscape (page 700): 5.
    TGridPageHeights landscape = Heights(12, 100);
    landscape.page = 700;
    // On the first page, 150 + 50 leaves 600 for rows, so 6 rows fit there; later pages take 8
    // each.
    TGridPageHeights titled = Heights(20, 100);
    titled.title = 150;
    titled.beforeGrid = 50;
    // Eight rows fill the 800 exactly, so a footer row of 60 goes to a page of its own with an
    // empty row range. That page still draws the grid.
    TGridPageHeights footed = Heights(8, 100);
    footed.footerRow = 60;
    TGridPageHeights footedRoom = Heights(7, 100);
    footedRoom.footerRow = 100;
    // Seven rows use 700, so text of 100 after the grid fits exactly; at 101 it needs a page of
    // its own.
    TGridPageHeights after = Heights(7, 100);
    after.afterGrid = 100;
    TGridPageHeights afterTooTall = Heights(7, 100);
    afterTooTall.afterGrid = 101;
    // 100+300+300 = 700 fits, but adding 250 gives 950, so the break falls after the third row.
    TGridPageHeights stretched = Heights(0, 0);
    stretched.rows = {100, 300, 300, 250, 100};
    // A row of 5000 is placed alone on a page, not dropped, so layout always moves forward.
    TGridPageHeights giant = Heights(0, 0);
    giant.rows = {100, 5000, 100};
    // With two bands, band 0 gets the title (800-100 leaves room for 7 rows) and its footer row
    // after rows 7..10. Band 1 starts a new page without the title: 8 rows, then rows 8..10 with
    // the footer again plus the text after the grid, which only the last band carries.
    TGridPageHeights bandsWithAll = Heights(10, 100);
    bandsWithAll.title = 100;
    bandsWithAll.footerRow = 100;
    bandsWithAll.afterGrid = 100;
    const Case cases[] = {
        {"one page", Heights(8, 100), 1, {First(Page(0, 0, 8))}},
        {"one row over", Heights(9, 100), 1, {First(Page(0, 0, 8)), Page(0, 8, 9)}},
        {"three pages", Heights(20, 100), 1, {First(Page(0, 0, 8)), Page(0, 8, 16), Page(0, 16, 20)}},
        {"landscape page is shorter", landscape, 1, {First(Page(0, 0, 5)), Page(0, 5, 10), Page(0, 10, 12)}},
        {"title and text take room on the first page only", titled, 1,
         {First(Page(0, 0, 6)), Page(0, 6, 14), Page(0, 14, 20)}},
        {"footer row moves to a new page", footed, 1, {First(Page(0, 0, 8)), WithFooter(Page(0, 8, 8))}},
        {"footer row in the room left", footedRoom, 1, {WithFooter(First(Page(0, 0, 7)))}},
        {"text after the grid in the room left", after, 1, {WithAfter(First(Page(0, 0, 7)))}},
        {"text after the grid on a page of its own", afterTooTall, 1, {First(Page(0, 0, 7)), AfterOnly(0, 7)}},
        {"stretched rows of different heights", stretched, 1,
         {First(Page(0, 0, 3)), Page(0, 3, 5)}},
        {"a row taller than a page still prints", giant, 1,
         {First(Page(0, 0, 1)), Page(0, 1, 2), Page(0, 2, 3)}},
        {"no rows print one page", Heights(0, 100), 1, {First(Page(0, 0, 0))}},
        {"every band starts a page, texts where they belong", bandsWithAll, 2,
         {First(Page(0, 0, 7)), WithFooter(Page(0, 7, 10)), Page(1, 0, 8),
          WithAfter(WithFooter(Page(1, 8, 10)))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayoutGridPages(c.heights, c.bands), c.pages);
    }
}

}  // namespace

// Prints the cell's column range, its level and the number of levels it spans, and its text.
static void PrintTo(const TGridTitleCell& c, std::ostream* os)
{
    *os << "{columns " << c.begin << ".." << c.end << " level " << c.row << "/" << c.rows << " \""
        << c.text.toStdString() << "\"}";
}

// A title is split at the separator into an upper and a lower part. Neighbouring columns with
// equal upper parts share one upper cell. A title without a separator spans both levels once any
// title in the whole grid, not just the band, has one. Cells keep absolute column indices and come
// out level by level, left to right.
TEST(GridPrinterLayout, TitlesWithASeparatorShareTheirUpperCell)
{
    using Cells = std::vector<TGridTitleCell>;
    struct Case {
        const char* name;
        QStringList titles;
        TGridColumnBand band;
        Cells expected;
    };
    // Five of these seven titles contain the separator, and two pairs of neighbours share an upper
    // part, so both merging and spanning show up.
    const QStringList route = {QStringLiteral("Обект"), QStringLiteral("Час на|влизане"),
                               QStringLiteral("Час на|напускане"), QStringLiteral("Водач"),
                               QStringLiteral("Изминато разстояние|в обекта"),
                               QStringLiteral("Изминато разстояние|до обекта"), QStringLiteral("Време|в обекта")};
    // In the band {2, 5}, the shared upper cells are cut at the band's edges: the one over columns
    // 1..3 keeps only column 2, and the one over 4..6 keeps only column 4.
    const Case cases[] = {
        {"one level: a cell per column", {QStringLiteral("a"), QStringLiteral("b")}, {0, 2},
         {{0, 1, 0, 1, QStringLiteral("a")}, {1, 2, 0, 1, QStringLiteral("b")}}},
        {"the route table",
         route,
         {0, 7},
         {{0, 1, 0, 2, QStringLiteral("Обект")},
          {1, 3, 0, 1, QStringLiteral("Час на")},
          {3, 4, 0, 2, QStringLiteral("Водач")},
          {4, 6, 0, 1, QStringLiteral("Изминато разстояние")},
          {6, 7, 0, 1, QStringLiteral("Време")},
          {1, 2, 1, 1, QStringLiteral("влизане")},
          {2, 3, 1, 1, QStringLiteral("напускане")},
          {4, 5, 1, 1, QStringLiteral("в обекта")},
          {5, 6, 1, 1, QStringLiteral("до обекта")},
          {6, 7, 1, 1, QStringLiteral("в обекта")}}},
        {"a band boundary splits a shared cell",
         route,
         {2, 5},
         {{2, 3, 0, 1, QStringLiteral("Час на")},
          {3, 4, 0, 2, QStringLiteral("Водач")},
          {4, 5, 0, 1, QStringLiteral("Изминато разстояние")},
          {2, 3, 1, 1, QStringLiteral("напускане")},
          {4, 5, 1, 1, QStringLiteral("в обекта")}}},
        {"a band without a separator still has two levels when the grid has",
         route,
         {3, 4},
         {{3, 4, 0, 2, QStringLiteral("Водач")}}},
        {"equal upper texts apart are not joined",
         {QStringLiteral("A|1"), QStringLiteral("B"), QStringLiteral("A|2")},
         {0, 3},
         {{0, 1, 0, 1, QStringLiteral("A")},
          {1, 2, 0, 2, QStringLiteral("B")},
          {2, 3, 0, 1, QStringLiteral("A")},
          {0, 1, 1, 1, QStringLiteral("1")},
          {2, 3, 1, 1, QStringLiteral("2")}}},
        {"only the first separator splits; empty parts stay",
         {QStringLiteral("|x|y"), QStringLiteral("|z")},
         {0, 2},
         {{0, 2, 0, 1, QString()}, {0, 1, 1, 1, QStringLiteral("x|y")}, {1, 2, 1, 1, QStringLiteral("z")}}},
        {"no columns", {}, {0, 0}, {}},
    };
    // The separator is passed in as an argument; every case uses '|'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitGridTitles(c.titles, c.band, u'|'), c.expected);
    }
}
