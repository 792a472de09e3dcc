/*
 * Shows the server's table for one event as a stack of caption panels inside a scroll area, each
 * panel holding a two-column grid drawn by one shared cell delegate. LoadEvent, run by
 * LoadEventTimer, fetches the text for `lastEvent`. NewEvent parses that text and builds one panel
 * and grid per group at provisional heights. If any row's wrapped text needs more room, it starts
 * AlignTimer, whose pass (LayOutPanels, then SettleStack) sets column widths, row heights and
 * panel heights. panels_ and grids_ stay parallel: index i of both belongs to group i + 1, and
 * each grid's "tag" property holds that group number for GridClick.
 */
#include "monitoring/dashboard/uEventTableForm.h"

#include "app/forms/uDefForm.h"
#include "app/net/ZelkNetLib.h"
#include "core/ui/Dialogs.h"
#include "core/ui/FeCapPnl.h"
#include "platform/Numbers.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The height a group panel is created with, before its rows are known.
constexpr int kNewPanelHeight = 300;
// Tall enough for any wrapped cell text.
constexpr int kMeasureHeight = 1000000;

// LoadEvent appends the event id to this query as decimal text.
const QString kEventTableQuery = QStringLiteral("?action=ab_get_event_table&id=");

bool HasPayload(const QModelIndex& index)
{
    // Both cells of a row carry the same payload (NewEvent sets it on each column), so the two
    // cells of a row always share one look.
    return !index.data(TEventCellDelegate::kPayloadRole).toString().isEmpty();
}

}  // namespace

// --- TEventCellDelegate ---

QFont TEventCellDelegate::CellFont(const QFont& base, const QModelIndex& index)
{
    QFont font = base;
    if (HasPayload(index)) {
        font.setBold(true);
        font.setUnderline(true);
    }
    return font;
}

QRect TEventCellDelegate::TextRect(const QRect& cell, const QFont& font)
{
    // The width of one space is added to the left margin. For example, a 100 px cell whose space
    // is 4 px wide gets text from x 6 to x 74, which is 69 px of wrapping width.
    const int blank = QFontMetrics(font).horizontalAdvance(u' ');
    return cell.adjusted(kLeftMargin + blank, 0, -kRightMargin, 0);
}

void TEventCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // Saving and restoring the painter keeps the font and pen set here from leaking into the next
    // cell the view paints.
    painter->save();
    // The background is white whatever the item state, so a selected row is not filled with the
    // selection colour.
    painter->fillRect(option.rect, Qt::white);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QFont font = CellFont(option.font, index);
        painter->setFont(font);
        // Payload rows use blue; other rows use the palette's window-text colour.
        painter->setPen(HasPayload(index) ? QColor(Qt::blue) : option.palette.color(QPalette::WindowText));
        painter->drawText(TextRect(option.rect, font), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    // The focus frame uses the style of the widget the option comes from, or the application style
    // when the option has no widget.
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Only the QStyleOption base part (rect, state, palette, and so on) is copied into the
        // focus option.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = Qt::white;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

QSize TEventCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // An empty cell needs no height. LayOutPanels still gives such a row at least
    // kDefaultRowHeight.
    if (text.isEmpty())
        return QSize(option.rect.width(), 0);
    const QFont font = CellFont(option.font, index);
    // The width is measured through the same TextRect as paint, so the measured wrapping matches
    // the drawn one. The floor of 1 keeps the width positive when the column is narrower than the
    // margins plus the blank.
    const int width = std::max(1, TextRect(QRect(0, 0, option.rect.width(), 1), font).width());
    // The very tall measuring box keeps boundingRect from clipping the wrapped height.
    const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, width, kMeasureHeight),
                                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return QSize(option.rect.width(), needed.height());
}

// --- TeventTableForm ---

TeventTableForm::TeventTableForm(QWidget* parent, TMonitoringHost& host)
    : QFrame(parent), host_(host)
{
    setObjectName(QStringLiteral("eventTableForm"));
    setFrameShape(QFrame::NoFrame);
    resize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Because the scroll area resizes its widget, the stack is stretched to the view's width and
    // the panels follow that width.
    DataPlace = new QScrollArea(this);
    DataPlace->setObjectName(QStringLiteral("DataPlace"));
    DataPlace->setFrameShape(QFrame::NoFrame);
    DataPlace->setWidgetResizable(true);
    stack_ = new QWidget;
    stackLayout_ = new QVBoxLayout(stack_);
    // Spacing 0 stacks the panels flush, with only kFirstTop above the first one.
    stackLayout_->setContentsMargins(0, kFirstTop, 0, 0);
    stackLayout_->setSpacing(0);
    // The trailing stretch keeps the panels at the top. CreateGrid inserts each new panel just
    // before it.
    stackLayout_->addStretch(1);
    DataPlace->setWidget(stack_);
    // The filter lets eventFilter see the scroll area's own Resize events.
    DataPlace->installEventFilter(this);
    layout->addWidget(DataPlace);

    // The loading label is a child of the form rather than of the scroll area, so when raised it
    // covers the whole form.
    LoadingPanel = new QLabel(QStringLiteral("Loading info..."), this);
    LoadingPanel->setObjectName(QStringLiteral("LoadingPanel"));
    LoadingPanel->setAlignment(Qt::AlignCenter);
    // Filling the background hides whatever lies behind the label.
    LoadingPanel->setAutoFillBackground(true);

    AlignTimer = new QTimer(this);
    AlignTimer->setInterval(kAlignDelayMs);
    AlignTimer->setSingleShot(true);
    // Because the timer is single-shot, each start re-arms it, so a burst of starts within 10 ms
    // yields one layout pass.
    connect(AlignTimer, &QTimer::timeout, this, &TeventTableForm::AlignTimerTimer);
    LoadEventTimer = new QTimer(this);
    LoadEventTimer->setInterval(kLoadDelayMs);
    LoadEventTimer->setSingleShot(true);
    connect(LoadEventTimer, &QTimer::timeout, this, &TeventTableForm::LoadEvent);

    delegate_ = new TEventCellDelegate(this);

    DefForm = new TDefForm(this, QStringLiteral("TeventTableForm"));
    // The loading label is up from creation, so the form shows it until the first load ends.
    ShowLoadingPanel();
    DefForm->FormCreate();
}

TeventTableForm::~TeventTableForm() = default;

void TeventTableForm::StartLoading()
{
    // Starting again while the timer is pending restarts it, so the load moves another 100 ms
    // later rather than running twice.
    LoadEventTimer->start();
}

void TeventTableForm::LoadEvent()
{
    // A call that arrives while an outer call is still inside HttpRequest only flags a reload. The
    // outer call's loop then runs one more round.
    if (loading_) {
        reloadPending_ = true;
        return;
    }
    // The guard notices whether the form was deleted during the request. If so, the method returns
    // before touching any member.
    const QPointer<TeventTableForm> self(this);
    loading_ = true;
    do {
        // The flag is cleared before each request, so any number of nested calls during that
        // request collapse into exactly one more round.
        reloadPending_ = false;
        ShowLoadingPanel();
        // `lastEvent` is read at each round, so an id set during a pending request is what the
        // reload asks for.
        const QString reply =
            HttpRequest(kEventTableQuery + IntToStr(lastEvent), QString(), QString(), true, false, false);
        if (!self)
            return;
        NewEvent(reply);
        HideLoadingPanel();
    } while (reloadPending_);
    // loaded() is emitted once per outer call, after every reload round has finished.
    loading_ = false;
    emit loaded();
}

void TeventTableForm::ShowLoadingPanel()
{
    // The old event's tables are removed as the label goes up. The label's geometry is refreshed
    // because the form may have been resized since.
    RemovePanels();
    LoadingPanel->setGeometry(rect());
    LoadingPanel->raise();
    LoadingPanel->show();
}

void TeventTableForm::HideLoadingPanel()
{
    LoadingPanel->hide();
}

void TeventTableForm::RemovePanels()
{
    // Each grid is a child of its panel, so deleting the panel also deletes the grid. That is why
    // grids_ is only cleared below.
    for (TFECaptionPanel* panel : std::as_const(panels_)) {
        stackLayout_->removeWidget(panel);
        delete panel;
    }
    panels_.clear();
    // Both vectors are cleared together to keep them index-parallel.
    grids_.clear();
}

QTableWidget* TeventTableForm::CreateGrid(const QString& title, int group, int height)
{
    auto* panel = new TFECaptionPanel(stack_);
    panel->setObjectName(QStringLiteral("group%1").arg(group));
    panel->SetCaption(title);
    stackLayout_->insertWidget(stackLayout_->count() - 1, panel);  // above the closing stretch
    SetControlHeight(panel, height);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    // The grid starts with kDefaultRowCount rows. NewEvent replaces that count only for groups
    // that have rows, so an empty group keeps these blank rows.
    auto* grid = new QTableWidget(kDefaultRowCount, 2, panel);
    // The tag is the 1-based group number that GridClick maps back to table_.groups.
    grid->setProperty("tag", group);
    grid->setFrameShape(QFrame::NoFrame);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // Zero minimum sizes let DataPlaceResize and LayOutPanels set any width or height, without a
    // style minimum overriding them.
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    grid->verticalHeader()->setMinimumSectionSize(0);
    grid->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    // Fixed mode means row heights change only through setRowHeight in this form.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The grids never scroll on their own: each panel is made tall enough for all its rows, and
    // the outer scroll area does the scrolling.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(true);
    grid->setItemDelegate(delegate_);
    // The lambda captures the grid. The column is ignored, so a click anywhere on a row counts for
    // that row.
    connect(grid, &QTableWidget::cellClicked, this, [this, grid](int row, int) { GridClick(grid, row); });
    inner->addWidget(grid);

    panels_.push_back(panel);
    grids_.push_back(grid);
    return grid;
}

void TeventTableForm::NewEvent(const QString& st)
{
    // Old panels are cleared here as well, so NewEvent can also be called directly with a text and
    // not only through LoadEvent.
    RemovePanels();
    table_ = ParseEventTable(st);
    // Recording the id the table was built for means GridClick uses that id even after `lastEvent`
    // has changed.
    shownEvent_ = lastEvent;
    for (size_t g = 0; g < table_.groups.size(); ++g) {
        const TEventTableGroup& group = table_.groups[g];
        QTableWidget* grid = CreateGrid(group.title, int(g) + 1, kNewPanelHeight);
        // A group with no rows keeps the grid's default blank rows.
        if (!group.rows.empty())
            grid->setRowCount(int(group.rows.size()));
        for (size_t r = 0; r < group.rows.size(); ++r) {
            const TEventTableRow& row = group.rows[r];
            const QString texts[2] = {row.name, row.value};
            for (int c = 0; c < 2; ++c) {
                auto* item = new QTableWidgetItem(texts[c]);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                // The payload is stored on both columns, so either cell of a row is drawn as a
                // link and measured in the link font.
                item->setData(TEventCellDelegate::kPayloadRole, row.payload);
                grid->setItem(int(r), c, item);
            }
        }
        // This is the provisional panel height. For example, 3 rows give 3 × (15 + 1) + 21 = 69
        // px. panels_.back() is the panel CreateGrid just added.
        SetControlHeight(panels_.back(), grid->rowCount() * (kDefaultRowHeight + 1) + kBuildPanelExtra);
    }
    // Resetting columns to 110 px plus the rest and rows to 15 px makes the check below compare
    // each row against the default height.
    DataPlaceResize();
    // The warning is shown after the tables are built, when the parser marked the description as
    // cut.
    if (table_.cut)
        GuardedMessageDlg(QStringLiteral("Описанието на събитието е по-голямо, отколкото таблицата показва: "
                                         "показано е само началото му."),
                          mtWarning, {mbOK});
    // A row lower than its wrapped text gets its height in the layout pass.
    for (QTableWidget* grid : std::as_const(grids_))
        for (int r = 0; r < grid->rowCount(); ++r)
            if (RowHeightNeeded(grid, r) > grid->rowHeight(r)) {
                // One row that is too short is enough to schedule the layout pass. The return
                // stops the scan. If every row fits, no pass runs and the 110 px column layout
                // stays.
                AlignTimer->start();
                return;
            }
}

int TeventTableForm::RowHeightNeeded(QTableWidget* grid, int row) const
{
    // The result is the largest delegate height over the row's cells at the current column widths.
    // It is 0 when every cell is empty, and the rect's height plays no part.
    int needed = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.font = grid->font();
        option.rect = QRect(0, 0, grid->columnWidth(c), grid->rowHeight(row));
        needed = std::max(needed, delegate_->sizeHint(option, grid->model()->index(row, c)).height());
    }
    return needed;
}

void TeventTableForm::DataPlaceResize()
{
    // The scroll area's width is used. For a 209 px area, column 1 gets 209 − 110 = 99 px. Row
    // heights go back to 15, undoing any earlier layout pass, and the form's resizeEvent restarts
    // AlignTimer to redo it.
    const int width = DataPlace->width();
    for (QTableWidget* grid : std::as_const(grids_)) {
        grid->setColumnWidth(0, kNameColWidth);
        grid->setColumnWidth(1, std::max(0, width - kNameColWidth));
        for (int r = 0; r < grid->rowCount(); ++r)
            grid->setRowHeight(r, kDefaultRowHeight);
    }
}

void TeventTableForm::AlignTimerTimer()
{
    // The view goes back to the top-left before heights change, so the user sees the table from
    // its start.
    DataPlace->horizontalScrollBar()->setValue(0);
    DataPlace->verticalScrollBar()->setValue(0);
    // A scroll bar that comes or goes with the new heights changes the
    // panels' width, and so the columns and the rows' wrapping: lay out again
    // for the new width. The widths settle by the second pass (with or
    // without the bar); the third is a guard.
    constexpr int kMaxPasses = 3;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        // Each panel's client width is recorded before the round and compared after it. The loop
        // ends as soon as no width moved.
        QVector<int> widths;
        for (TFECaptionPanel* panel : std::as_const(panels_))
            widths.push_back(panel->contentsRect().width());
        LayOutPanels();
        SettleStack();
        bool same = true;
        for (qsizetype i = 0; i < panels_.size(); ++i)
            same = same && panels_[i]->contentsRect().width() == widths[i];
        if (same)
            break;
    }
}

void TeventTableForm::LayOutPanels()
{
    for (qsizetype i = 0; i < panels_.size(); ++i) {
        TFECaptionPanel* panel = panels_[i];
        QTableWidget* grid = grids_[i];
        // The columns split the client width around its middle. For a 200 px client width, half is
        // 100, giving columns of 85 and 115 px.
        const int half = panel->contentsRect().width() / 2;
        grid->setColumnWidth(0, std::max(0, half - kAlignColShift));
        grid->setColumnWidth(1, half + kAlignColShift);
        // The height starts at the fixed extra and adds each row plus 1 px. For example, rows of
        // 15 and 30 px give 30 + 16 + 31 = 77.
        int height = kAlignPanelExtra;
        for (int r = 0; r < grid->rowCount(); ++r) {
            // Rows are measured after the columns are set, so the wrapping reflects the new
            // widths. Empty rows stay at the default height.
            grid->setRowHeight(r, std::max(kDefaultRowHeight, RowHeightNeeded(grid, r)));
            height += grid->rowHeight(r) + 1;
        }
        // A collapsed panel stays collapsed and expands to the new height.
        if (panel->PanelState() == psCollapsed)
            panel->SetDefaultHeight(height);
        else
            SetControlHeight(panel, height);
    }
}

void TeventTableForm::SettleStack()
{
    // The new heights reach the scroll box through layout requests posted one
    // after another (panel, stack, scroll box); until the last arrives the
    // stack keeps its old height and squeezes the panels into it. Run them
    // now: the stack places its panels and the scroll box sizes the stack to
    // them and shows its scroll bar when they are taller than the view.
    stackLayout_->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(DataPlace, &request);
}

void TeventTableForm::GridClick(QTableWidget* grid, int row)
{
    const int group = grid->property("tag").toInt();
    // The tag is checked against the current table, so a stale or out-of-range group does nothing.
    if (group < 1 || size_t(group) > table_.groups.size())
        return;
    const std::vector<TEventTableRow>& rows = table_.groups[size_t(group) - 1].rows;
    // Rows beyond the parsed ones, such as an empty group's default blank rows, do nothing when
    // clicked.
    if (row < 0 || size_t(row) >= rows.size())
        return;
    TEventMapRecord event;
    // The map is updated only when CoordPayloadEvent accepts the row's payload as a position and
    // fills `event`.
    if (CoordPayloadEvent(rows[size_t(row)], group, row, shownEvent_, event))
        host_.ShowEventOnTheMap(event, QString::fromLatin1(kEventMapLayer));
}

void TeventTableForm::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The loading label keeps covering the whole form.
    LoadingPanel->setGeometry(rect());
    // A layout pass is scheduled for 10 ms later, so a burst of resizes leads to a single pass.
    AlignTimer->start();
}

bool TeventTableForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the scroll area's Resize is acted on. The event is still passed on to the base class
    // unchanged.
    if (watched == DataPlace && event->type() == QEvent::Resize)
        DataPlaceResize();
    return QFrame::eventFilter(watched, event);
}
