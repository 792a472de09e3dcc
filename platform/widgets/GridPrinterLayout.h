#pragma once
// The page layout of a printed grid, worked out from measured sizes alone so
// it can be checked without a printer: the printed column widths, the bands of
// columns that share a page when the grid is wider than the page, and which
// rows and texts each page carries. All sizes are in the page's device units.

#include <QString>
#include <QStringList>
#include <vector>

// How a grid too wide for the page is made to fit when fitting is asked for.
enum class TGridFitMode {
    ScaleGrid,           // the whole grid (columns, rows and font) shrinks by one factor
    ChangeColumnWidths,  // the columns narrow, the font keeps its size
};

// Printed column widths and the factor the grid's font and rows are drawn at.
struct TGridColumnFit {
    std::vector<int> widths;
    double scale = 1.0;  // 1 unless the whole grid is scaled down
};

// Columns [begin, end) printed side by side on the same pages.
struct TGridColumnBand {
    int begin = 0;
    int end = 0;
    bool operator==(const TGridColumnBand&) const = default;
};

// Heights of everything that takes room on a page, already at the grid's
// printed scale. `page` is the printable height inside the margins; the page
// header and footer bands take room on every page, the title and the text
// before the grid on the first page, the text after the grid on the last one.
// A height of 0 means the part is not printed.
struct TGridPageHeights {
    int page = 0;
    int header = 0;
    int footer = 0;
    int title = 0;
    int beforeGrid = 0;
    int afterGrid = 0;
    int columnHeader = 0;  // repeated at the top of the grid on every page
    int footerRow = 0;     // printed after the last row of each band
    std::vector<int> rows;
};

// One printed page: a band of columns, rows [rowBegin, rowEnd) and the parts it shows.
struct TGridPage {
    int band = 0;
    int rowBegin = 0;
    int rowEnd = 0;
    bool grid = true;  // false on a page that only carries the text after the grid
    bool title = false;
    bool beforeGrid = false;
    bool footerRow = false;
    bool afterGrid = false;
    bool operator==(const TGridPage&) const = default;
};

// The printed widths for the natural widths of the columns. Without fitting, or
// when the grid already fits in `available`, the natural widths stay. Fitting
// shrinks the total to exactly `available`: scaling the grid keeps the
// proportions and gives the factor; changing column widths narrows each column
// in proportion to its width. Rounding is half to even on the running total,
// so the widths always add up to `available`.
TGridColumnFit FitGridColumns(const std::vector<int>& natural, int available, bool fitToWidth,
                              TGridFitMode mode);

// Splits the columns into bands no wider than `available`, in order; a column
// wider than the page gets a band of its own. No columns give one empty band.
std::vector<TGridColumnBand> SplitColumnBands(const std::vector<int>& widths, int available);

// The pages of every band in turn, each band starting on a new page. A page
// takes rows while they fit under the column header; a row taller than the
// room left on an empty page is still printed there (clipped), so printing
// always ends. The footer row follows the band's last row and goes to a new
// page (under the column header again) when it does not fit; the text after
// the grid follows the last band and goes to a page of its own when it does
// not fit. A grid without rows still prints one page per band.
std::vector<TGridPage> LayoutGridPages(const TGridPageHeights& heights, int bandCount);

// One cell of a printed column header: columns [begin, end) of the grid, on
// level `row` (0 the upper one) over `rows` levels.
struct TGridTitleCell {
    int begin = 0;
    int end = 0;
    int row = 0;
    int rows = 1;
    QString text;
    bool operator==(const TGridTitleCell&) const = default;
};

// The header cells of a band of columns. With no title holding `separator`
// the header has one level and each column its own cell. Otherwise it has
// two: a title "top|bottom" gives its bottom text a cell of its own on the
// lower level and shares the upper cell with the adjacent columns of the band
// whose titles have the same top text; a title without the separator takes
// both levels. Cells come level by level, left to right.
std::vector<TGridTitleCell> SplitGridTitles(const QStringList& titles, TGridColumnBand band, QChar separator);
// 2 when some title holds the separator, else 1.
int GridTitleLevels(const QStringList& titles, QChar separator);
