#pragma once
// The grid printer: prints any grid over a table model, the columns the grid
// shows in their order, with title lines, texts before and after the grid,
// page header and footer texts, a footer row and the page settings that the
// stored report properties carry. Pages are laid out by GridPrinterLayout and
// drawn with QPainter on a QPrinter, so printing, PDF and preview are one path.

#include "platform/widgets/GridPrinterLayout.h"

#include <QFont>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QPainter;
class QPrinter;
class QTableView;
class QWidget;

// Placeholders in page header and footer texts: the page number and the page count.
inline const QString kGridPrintPageNumber = QStringLiteral("&[Page]");
inline const QString kGridPrintPageCount = QStringLiteral("&[Pages]");

// The option flags a report's properties switch on and off.
enum TGridPrintOption : unsigned {
    gpoFitToPageWidth = 1u << 0,
    gpoStretchRows = 1u << 1,       // long cell texts wrap onto more lines
    gpoColored = 1u << 2,           // otherwise black on white
    gpoFitByColumnWidths = 1u << 3, // fitting narrows columns instead of scaling the grid
    gpoOptimalColumnWidths = 1u << 4,
};

// Left, centre and right texts of a page header or footer; each may hold
// several lines and the page placeholders.
struct TGridPageTexts {
    QString left;
    QString center;
    QString right;
    bool IsEmpty() const { return left.isEmpty() && center.isEmpty() && right.isEmpty(); }
};

// Margins in millimetres.
struct TGridPrintMargins {
    double top = 10.0;
    double bottom = 10.0;
    double left = 10.0;
    double right = 10.0;
};

// A column title "top|bottom" is printed on two levels: adjacent columns
// whose titles have the same top text share one cell above their own bottom
// texts, and a title without "|" takes both levels.
constexpr QChar kGridTitleLevelSeparator = u'|';

// A page text with the placeholders replaced: "&[Page] of &[Pages]" → "2 of 5".
QString ExpandGridPageText(const QString& text, int page, int pageCount);

class TGridPrinter {
public:
    // The grid: the model with its columns in print order, and the widths in
    // screen pixels at `screenDpi` that are printed unless optimal widths are
    // asked for (no widths: optimal widths).
    void SetGrid(const QAbstractItemModel* model, std::vector<int> columns, std::vector<int> screenWidths = {},
                 double screenDpi = 96.0);
    // The columns a view shows, in its order, with its column widths.
    void SetGrid(const QTableView* view);

    // Clears the title lines, the texts before and after the grid and the page texts.
    void ClearTexts();

    QStringList titleLines;   // centred above the grid on the first page, the first one bold
    QString beforeGrid;       // under the title on the first page
    QString afterGrid;        // under the grid on the last page
    TGridPageTexts pageHeader;
    TGridPageTexts pageFooter;
    QStringList footerRow;    // one text per model column; empty: no footer row
    QString documentTitle;    // the print job's name

    TGridPrintMargins margins;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    unsigned options = 0;     // TGridPrintOption flags; coloured prints the model's background and text colours
    QString printFontName;    // empty: the default font
    double printFontPointSize = 8.0;
    QFont pageHeaderFont;
    QFont pageFooterFont;

    // Sets the printer's orientation, margins, colour mode and job name from the settings.
    void ApplyPageSettings(QPrinter* printer) const;
    // Prints every page with the printer's current page settings. Returns false
    // (with `error` saying why) when the printer cannot be painted on.
    bool Paint(QPrinter* printer, QString* error = nullptr) const;
    // ApplyPageSettings, then Paint.
    bool Print(QPrinter* printer, QString* error = nullptr) const;
    // Opens the print preview for the grid; returns when the preview closes.
    // Both are written beside the preview (GridPreview.cpp), which draws
    // through this printer.
    void Preview(QWidget* parent = nullptr) const;
    // The same on the given printer, set up with ApplyPageSettings first; on
    // top of the other windows when asked.
    void Preview(QPrinter* printer, QWidget* parent, bool stayOnTop) const;

    // The preview's "Printer Setup" button: true when it changed the settings,
    // and the preview then draws the pages again with them. Empty: the
    // printer's own page set-up dialog.
    std::function<bool()> printerSetupHook;
    // Where the preview reports a print that failed (the caller's message box).
    std::function<void(const QString& error)> reportError;
    // The pages the last Print() produced (for callers and tests).
    int LastPageCount() const { return lastPageCount_; }

private:
    const QAbstractItemModel* model_ = nullptr;
    std::vector<int> columns_;
    std::vector<int> screenWidths_;
    double screenDpi_ = 96.0;
    mutable int lastPageCount_ = 0;
};
