#pragma once
// The dashboard's table view: the server's description of one event as a
// column of titled two-column tables, one collapsible caption panel per
// group. A row carrying a position is shown blue, bold and underlined, and a
// click on it puts that place on the map through the monitoring host.
// Language files know the window as "TeventTableForm".
//
// The dashboard creates it inside itself, sets `lastEvent` and calls
// StartLoading(); the load runs on the GUI thread 100 ms later and blocks it
// while the server answers.

#include "monitoring/dashboard/EventTable.h"
#include "monitoring/host/MonitoringHost.h"

#include <QFrame>
#include <QStyledItemDelegate>
#include <QVector>

class QLabel;
class QScrollArea;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class TDefForm;
class TFECaptionPanel;

// The cells of the event table: white, the text after a leading blank,
// word-wrapped in the cell less 2 px (and the blank) on the left and 25 px on
// the right; a row with a payload in blue, bold and underlined. The height a
// cell needs comes from sizeHint (at the column's width), never from painting.
class TEventCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The text margins inside a cell.
    static constexpr int kLeftMargin = 2;
    static constexpr int kRightMargin = 25;
    // Where a cell keeps its row's payload.
    static constexpr int kPayloadRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The width is option.rect's (the column's); the height is what the
    // wrapped text needs, 0 for an empty cell.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The font a cell is drawn in: the base font, bold and underlined when
    // the row has a payload.
    static QFont CellFont(const QFont& base, const QModelIndex& index);
    // Where a cell's text is drawn: inside the margins and after a blank's
    // width, so every line of a wrapped text starts after the blank, not only
    // the first.
    static QRect TextRect(const QRect& cell, const QFont& font);
};

class TeventTableForm : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 209;
    static constexpr int kHeight = 562;
    static constexpr int kDefaultRowHeight = 15;
    static constexpr int kDefaultColWidth = 85;
    static constexpr int kDefaultRowCount = 4;  // what a group without rows keeps
    static constexpr int kNameColWidth = 110;   // column 0 until the layout pass
    static constexpr int kFirstTop = 3;         // above the first panel
    // Panel height at build: rows x (row height + 1) + this.
    static constexpr int kBuildPanelExtra = 21;
    // Panel height after the layout pass: the sum of (row height + 1) + this.
    static constexpr int kAlignPanelExtra = 30;
    // The layout pass's columns: half the panel's client width -/+ this.
    static constexpr int kAlignColShift = 15;
    static constexpr int kLoadDelayMs = 100;
    static constexpr int kAlignDelayMs = 10;
    // The id before anything is set: no event.
    static constexpr int kNoEvent = -999;

    explicit TeventTableForm(QWidget* parent = nullptr, TMonitoringHost& host = MonitoringHost());
    ~TeventTableForm() override;

    // The event the next load asks for.
    int lastEvent = kNoEvent;
    void SetLastEvent(int id) { lastEvent = id; }

    // Starts LoadEventTimer: the event of `lastEvent` is loaded once, 100 ms later.
    void StartLoading();
    // What LoadEventTimer runs: shows the loading panel, asks the server for
    // the event table of `lastEvent`, builds it (NewEvent) and hides the
    // panel; emits loaded(). A failure ("-error-") leaves the table empty
    // without a message. Called again while a load waits for the server, it
    // loads once more when that one is done.
    void LoadEvent();
    // Rebuilds the tables from an event-table text.
    void NewEvent(const QString& st);

    void ShowLoadingPanel();
    void HideLoadingPanel();

    // The group panels in order (group n is index n - 1) and their grids.
    const QVector<TFECaptionPanel*>& Panels() const { return panels_; }
    const QVector<QTableWidget*>& Grids() const { return grids_; }
    // The table last built, with every row's payload.
    const TEventTable& Table() const { return table_; }

    // The column layout for the scroll box's width: every grid's column 0
    // 110 px, column 1 the rest, every row the default height.
    void DataPlaceResize();
    // The layout pass (AlignTimer): back to the top-left; in each panel the
    // columns are half its client width -/+ 15, the rows as high as their
    // wrapped texts need (at least the default), and the panel as high as
    // its rows (each + 1) + 30. The scroll box holds the new heights when
    // the pass returns and scrolls when they are taller than the view; a
    // scroll bar that comes or goes redoes the pass for the new width.
    void AlignTimerTimer();
    // Puts the position of a grid's row on the map when its payload is one
    // (see CoordPayloadEvent; the event id is the one the table was built for).
    void GridClick(QTableWidget* grid, int row);

    QScrollArea* DataPlace;
    QLabel* LoadingPanel;
    QTimer* AlignTimer;
    QTimer* LoadEventTimer;
    TDefForm* DefForm;

signals:
    // A load has built its tables (or found none).
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One group's panel and grid, at the bottom of the stack; the grid's tag
    // is `group`.
    QTableWidget* CreateGrid(const QString& title, int group, int height);
    void RemovePanels();
    // One round of the layout pass: the columns for each panel's width, the
    // rows' heights and the panels' heights.
    void LayOutPanels();
    // Applies the panels' heights to the scroll box's contents at once.
    void SettleStack();
    // The height a row's wrapped texts need at the current column widths.
    int RowHeightNeeded(QTableWidget* grid, int row) const;

    TMonitoringHost& host_;
    QWidget* stack_;             // the scroll box's contents
    QVBoxLayout* stackLayout_;
    TEventCellDelegate* delegate_;
    QVector<TFECaptionPanel*> panels_;
    QVector<QTableWidget*> grids_;
    TEventTable table_;
    int shownEvent_ = kNoEvent;  // the `lastEvent` the table was built for
    bool loading_ = false;
    bool reloadPending_ = false;
};
