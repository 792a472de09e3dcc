/*
 * Shows the visited-objects report in its own window. FillData reads the period from the two date
 * edits, asks the server for the track history and then the schedule, parses both, computes the
 * report and hands it to ShowReport. ShowReport fills the models of the two period lists, the
 * grouped day grid, a hidden flat day table and the debug grids. The report, the parsed rows and
 * the loaded tracks stay in members until the next FillData, which starts with Clear. Printing,
 * saving and opening in Excel all read the hidden flat table. While FillData runs, busy_ stops it
 * from starting again and stops the window from closing.
 */
#include "monitoring/visited/uVisNonVisTracks.h"

#include "app/forms/uDefForm.h"
#include "app/net/ZelkNetLib.h"
#include "app/net/netCommunication.h"
#include "app/report/ActM.h"
#include "app/state/IProgress.h"
#include "core/base/EhPrintTextElement.h"
#include "core/base/String_Routines.h"
#include "core/routes/TrackChecker.h"
#include "core/records/ValueFormatters.h"
#include "core/ui/Dialogs.h"
#include "core/texts/uLabels.h"
#include "monitoring/host/ServerRetry.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Passed as the page orientation argument of PrintGridWithReportProps in btnPrintClick.
constexpr int kPortrait = 0;
const QString kDateEditFormat = QStringLiteral("dd.MM.yyyy");

// Day and month are padded to two digits and the year to four, joined by "-": day 5 of month 3
// gives "05-03-" followed by the year. Used only for the printed header.
QString HeaderDate(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year(), 4, 10, QChar(u'0'));
}

// A report cell as a grid shows it: one line per line of the cell.
QString CellText(const QString& lines)
{
    // The copy is needed because the argument is const and QString::replace changes its string in
    // place.
    return QString(lines).replace(kReportLineSeparator, u'\n');
}

// Every model cell goes through here, so neither the grids nor the hidden table can be edited.
QStandardItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

// With the calendar popup the date can be picked from a calendar as well as typed in the
// dd.MM.yyyy form.
QDateEdit* NewDateEdit(QWidget* parent, const char* name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(kDateEditFormat);
    edit->setCalendarPopup(true);
    return edit;
}

// A QTreeView is used so that rows can hang under group rows: route titles in the period lists and
// weekdays in the day grid.
QTreeView* NewGroupedGrid(QWidget* parent, const char* name, QStandardItemModel* model)
{
    auto* grid = new QTreeView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setUniformRowHeights(false);  // cells of several lines
    grid->setAlternatingRowColors(true);
    return grid;
}

// Flat grids for the hidden day table and the two debug tables; no rows are nested in them.
QTableView* NewTableGrid(QWidget* parent, const char* name, QStandardItemModel* model)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

// A list grouped by route title (groups in the order of their titles, rows
// in the list's order).
void FillList(QStandardItemModel* model, const std::vector<TVisitedListRow>& rows)
{
    // The old groups are removed first, so a second FillData replaces the lists instead of adding
    // to them.
    model->removeRows(0, model->rowCount());
    // QMap keeps its keys sorted by QString comparison, so groups appear in code-unit order of the
    // route title, and an empty route title forms the first group. The stored pointers point into
    // `rows` and are used only inside this call.
    QMap<QString, QList<const TVisitedListRow*>> groups;
    for (const TVisitedListRow& row : rows)
        groups[row.route_title].append(&row);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        // Group rows carry no title roles, so selecting one leaves the map action disabled (see
        // UpdateMapAction).
        QStandardItem* head = ReadOnlyItem(group.key());
        for (const TVisitedListRow* row : group.value()) {
            QStandardItem* item = ReadOnlyItem(row->title);
            // Both roles are read back by showObjectOnMap to rebuild the point name "route
            // title|object title".
            item->setData(row->route_title, TVisNonVisTracks::kRouteTitleRole);
            item->setData(row->title, TVisNonVisTracks::kObjectTitleRole);
            head->appendRow(item);
        }
        model->appendRow(head);
    }
}

// The four cells follow dayTitles in the constructor: date, visited, not visited, visited outside
// the schedule. Each list cell shows its CR-separated lines one per line.
QList<QStandardItem*> DayCells(const TDowRow& row)
{
    QStandardItem* date = ReadOnlyItem(row.happens_display);
    date->setTextAlignment(Qt::AlignCenter);
    return {date, ReadOnlyItem(CellText(row.visited_title)),
            ReadOnlyItem(CellText(row.no_visited)), ReadOnlyItem(CellText(row.visited_wo_need_title))};
}

// A request of the report, with the login; the progress window is the caller's.
QString Send(const QString& url)
{
    return HttpRequest(url, QString(), QString(), true, false, false);
}

}  // namespace

// Start and end are URL-encoded because the period texts contain a space and colons, "yyyy-mm-dd
// 00:00:00" and "yyyy-mm-dd 23:59:59".
QString TrackHistoryRequest(int userID, const QDate& start, const QDate& end)
{
    return QStringLiteral("?action=ab_get_track_history&user_id=") + QString::number(userID) +
           QStringLiteral("&start=") + UrlEncode(PeriodStartText(start)) + QStringLiteral("&end=") +
           UrlEncode(PeriodEndText(end));
}

// Unlike the track history request, this one names its parameter "user" and carries no period, so
// the whole schedule is fetched each time.
QString ScheduleObjectsRequest(int userID)
{
    return QStringLiteral("?action=ab_get_schedule_objects&user=") + QString::number(userID);
}

// Two lines joined by CR: the caption, then "от" and "до" with both dates in the dd-mm-yyyy form
// of HeaderDate.
QString VisitedReportHeader(const QString& caption, const QDate& start, const QDate& end)
{
    return caption + kReportLineSeparator + QStringLiteral("от ") + HeaderDate(start) + QStringLiteral(" до ") +
           HeaderDate(end);
}

TVisNonVisTracks::TVisNonVisTracks(TActM* actions, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), actions_(actions)
{
    setObjectName(QStringLiteral("VisNonVisTracks"));
    // Closing destroys the window. That is why closeEvent refuses to close while FillData is
    // waiting for a reply.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Справка посетени/непосетени обекти"));
    resize(kWidth, kHeight);

    // Every model is parented to the window and is deleted with it.
    visitedModel_ = new QStandardItemModel(this);
    nonVisitedModel_ = new QStandardItemModel(this);
    dayModel_ = new QStandardItemModel(this);
    dayTableModel_ = new QStandardItemModel(this);
    scheduleModel_ = new QStandardItemModel(this);
    visitsModel_ = new QStandardItemModel(this);
    const QString objectTitle = QStringLiteral("Обект");
    const QString dayTitles[] = {QStringLiteral("Дата"), QStringLiteral("Посетени обекти"),
                                 QStringLiteral("Непосетени обекти"), QStringLiteral("Посетени извън графика")};
    visitedModel_->setHorizontalHeaderLabels({objectTitle});
    nonVisitedModel_->setHorizontalHeaderLabels({objectTitle});
    // The day grid and the hidden table share these four titles; the table also has a leading
    // "Ден" column for dow_display.
    dayModel_->setHorizontalHeaderLabels(QStringList(std::begin(dayTitles), std::end(dayTitles)));
    dayTableModel_->setHorizontalHeaderLabels(QStringList{QStringLiteral("Ден")} +
                                             QStringList(std::begin(dayTitles), std::end(dayTitles)));
    // The debug headers are the field names of TScheduleObject and TVisit, with the seven day
    // flags as separate columns.
    scheduleModel_->setHorizontalHeaderLabels({QStringLiteral("route_id"), QStringLiteral("point_name"),
                                               QStringLiteral("day_1"), QStringLiteral("day_2"),
                                               QStringLiteral("day_3"), QStringLiteral("day_4"),
                                               QStringLiteral("day_5"), QStringLiteral("day_6"),
                                               QStringLiteral("day_7")});
    visitsModel_->setHorizontalHeaderLabels({QStringLiteral("happens"), QStringLiteral("route_id"),
                                             QStringLiteral("title"), QStringLiteral("dow"),
                                             QStringLiteral("driver_name")});

    // The top bar.
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("XiPanel4"));
    StartDate = NewDateEdit(top, "StartDate");
    EndDate = NewDateEdit(top, "EndDate");
    btnShowData = NewButton(top, "btnShowData", QStringLiteral("Покажи"));
    btnPrint = NewButton(top, "btnPrint", QStringLiteral("Отпечатай"), QStringLiteral("Отпечатай справката..."));
    btnSave = NewButton(top, "btnSave", QStringLiteral("Запази"), QStringLiteral("Запиши справката..."));
    btnOpenExcel = NewButton(top, "btnOpenExcel", QStringLiteral("Excel..."), QStringLiteral("Отвори в Excel"));
    // A help button with only an icon and no caption.
    BitBtn3 = new QPushButton(top);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    BitBtn3->setEnabled(false);  // the action module has no help to open yet
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 4, 4, 4);
    topLayout->addWidget(new QLabel(QStringLiteral("Период от"), top));
    topLayout->addWidget(StartDate);
    topLayout->addWidget(new QLabel(QStringLiteral("До"), top));
    topLayout->addWidget(EndDate);
    topLayout->addWidget(btnShowData);
    topLayout->addStretch();
    topLayout->addWidget(btnPrint);
    topLayout->addWidget(btnSave);
    topLayout->addWidget(btnOpenExcel);
    topLayout->addWidget(BitBtn3);

    // The pages.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    pgPeriod = new QWidget(PageControl);
    pgPeriod->setObjectName(QStringLiteral("pgPeriod"));
    pgByDays = new QWidget(PageControl);
    pgByDays->setObjectName(QStringLiteral("pgByDays"));
    dbgPage = new QWidget(PageControl);
    dbgPage->setObjectName(QStringLiteral("dbgPage"));

    LSplitter = new QSplitter(Qt::Horizontal, pgPeriod);
    LSplitter->setObjectName(QStringLiteral("LSplitter"));
    VisitedListPanel = new QGroupBox(QStringLiteral("Посетени обекти"), LSplitter);
    VisitedListPanel->setObjectName(QStringLiteral("VisitedListPanel"));
    NonVisitedListPanel = new QGroupBox(QStringLiteral("Непосетени обекти"), LSplitter);
    NonVisitedListPanel->setObjectName(QStringLiteral("NonVisitedListPanel"));
    VisitedGrid = NewGroupedGrid(VisitedListPanel, "VisitedGrid", visitedModel_);
    NonVisitedGrid = NewGroupedGrid(NonVisitedListPanel, "NonVisitedGrid", nonVisitedModel_);
    (new QVBoxLayout(VisitedListPanel))->addWidget(VisitedGrid);
    (new QVBoxLayout(NonVisitedListPanel))->addWidget(NonVisitedGrid);
    LSplitter->addWidget(VisitedListPanel);
    LSplitter->addWidget(NonVisitedListPanel);
    auto* periodLayout = new QVBoxLayout(pgPeriod);
    periodLayout->setContentsMargins(2, 2, 2, 2);
    periodLayout->addWidget(LSplitter);

    const QString showOnMap = QStringLiteral("Покажи върху картата");
    VisRouteMenu = new QMenu(this);
    VisRouteMenu->setObjectName(QStringLiteral("VisRouteMenu"));
    N1 = VisRouteMenu->addAction(showOnMap);
    N1->setObjectName(QStringLiteral("N1"));
    NotVisRouteMenu = new QMenu(this);
    NotVisRouteMenu->setObjectName(QStringLiteral("NotVisRouteMenu"));
    N2 = NotVisRouteMenu->addAction(showOnMap);
    N2->setObjectName(QStringLiteral("N2"));

    VisInvisGrid = NewGroupedGrid(pgByDays, "VisInvisGrid", dayModel_);
    // The header labels were set above, so dayModel_ already has four columns when the stretch
    // loop below runs. Set after the loop, they would leave it with nothing to stretch.
    VisInvisGrid->setColumnWidth(0, kDateColumnWidth);
    // The three lists share what the date leaves, so their titles show whole
    // at the window's size.
    for (int column = 1; column < dayModel_->columnCount(); ++column)
        VisInvisGrid->header()->setSectionResizeMode(column, QHeaderView::Stretch);
    auto* daysLayout = new QVBoxLayout(pgByDays);
    daysLayout->setContentsMargins(2, 2, 2, 2);
    daysLayout->addWidget(VisInvisGrid);
    // Parented to the window but left out of every layout and hidden. It is the grid that print,
    // save and Excel read, one flat row per day in report order.
    VisInvisTable = NewTableGrid(this, "VisInvisTable", dayTableModel_);
    VisInvisTable->setColumnWidth(0, kDayColumnWidth);
    VisInvisTable->setColumnWidth(1, kDateColumnWidth);
    VisInvisTable->hide();

    DBGridEh1 = NewTableGrid(dbgPage, "DBGridEh1", scheduleModel_);
    DBGridEh2 = NewTableGrid(dbgPage, "DBGridEh2", visitsModel_);
    auto* debugLayout = new QVBoxLayout(dbgPage);
    debugLayout->setContentsMargins(2, 2, 2, 2);
    debugLayout->addWidget(DBGridEh1);
    debugLayout->addWidget(DBGridEh2);

    PageControl->addTab(pgPeriod, QStringLiteral("За целия период"));
    PageControl->addTab(pgByDays, QStringLiteral("Справка по дни"));
    PageControl->addTab(dbgPage, QStringLiteral("dbgPage"));
    // The debug page with the raw schedule and visits is shown only when the login's username is
    // in kVisitedDebugLogins.
    PageControl->setTabVisible(PageControl->indexOf(dbgPage),
                               kVisitedDebugLogins.contains(RequestContext.LoginRecord.username));
    PageControl->setCurrentWidget(pgPeriod);

    // The bottom bar.
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    Button1 = NewButton(bottom, "Button1", QStringLiteral("Затвори"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 4, 4, 4);
    bottomLayout->addStretch();
    bottomLayout->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(PageControl, 1);
    layout->addWidget(bottom);

    connect(btnShowData, &QPushButton::clicked, this, &TVisNonVisTracks::FillData);
    connect(btnPrint, &QPushButton::clicked, this, &TVisNonVisTracks::btnPrintClick);
    connect(btnSave, &QPushButton::clicked, this, &TVisNonVisTracks::btnSaveClick);
    connect(btnOpenExcel, &QPushButton::clicked, this, &TVisNonVisTracks::btnOpenExcelClick);
    // Both the close button and Escape go through close(), so they pass through closeEvent and its
    // busy check.
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    // Save and print are tied to the page on view; the Excel button is not changed here.
    connect(PageControl, &QTabWidget::currentChanged, this, &TVisNonVisTracks::UpdateOutputButtons);

    const struct {
        QTreeView* list;
        QMenu* menu;
        QAction* action;
    } lists[] = {{VisitedGrid, VisRouteMenu, N1}, {NonVisitedGrid, NotVisRouteMenu, N2}};
    // The pointers are copied into locals so that each lambda captures the grid, menu and action
    // of its own list by value.
    for (const auto& l : lists) {
        QTreeView* list = l.list;
        QMenu* menu = l.menu;
        QAction* action = l.action;
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list, menu](const QPoint& at) { ShowListMenu(list, menu, at); });
        // selectionModel() exists only after setModel, which NewGroupedGrid has already called.
        // The action is rechecked whenever the current row changes.
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, list, action] { UpdateMapAction(list, action); });
        connect(list, &QAbstractItemView::doubleClicked, this, [this, list] { showObjectOnMap(list); });
        connect(action, &QAction::triggered, this, [this, list] { showObjectOnMap(list); });
        // Both models are still empty here, so both actions start disabled.
        UpdateMapAction(list, action);
    }
    // The first page is current, so save and print start disabled.
    UpdateOutputButtons();

    DefForm = new TDefForm(this, QStringLiteral("TVisNonVisTracks"));
    DefForm->FormCreate();
    CenterOnScreen(this);
}

TVisNonVisTracks::~TVisNonVisTracks() = default;

// The action module is chosen once and then cached: the one given to the constructor, else the
// global ::ActM, else a new TActM owned by this window.
TActM* TVisNonVisTracks::Actions()
{
    if (actions_ == nullptr)
        actions_ = ::ActM != nullptr ? ::ActM : new TActM(this);
    return actions_;
}

void TVisNonVisTracks::UpdateOutputButtons()
{
    // Save and print are enabled only on the day page, as both of them read the day table.
    const bool byDays = PageControl->currentWidget() == pgByDays;
    btnSave->setEnabled(byDays);
    btnPrint->setEnabled(byDays);
}

void TVisNonVisTracks::UpdateMapAction(QTreeView* list, QAction* action)
{
    // Only object rows of a list carry kObjectTitleRole. A group row, or no current row, gives an
    // empty text and disables the action.
    action->setEnabled(!list->currentIndex().data(kObjectTitleRole).toString().isEmpty());
}

void TVisNonVisTracks::ShowListMenu(QTreeView* list, QMenu* menu, const QPoint& at)
{
    // The state is rechecked just as the menu opens; value(0) takes the menu's first action, the
    // map action added in the constructor.
    UpdateMapAction(list, menu->actions().value(0));
    // customContextMenuRequested on a view gives a position in viewport coordinates, hence the
    // mapping from the viewport and not from the view.
    menu->popup(list->viewport()->mapToGlobal(at));
}

// Gives the current row's point name, built back from the two roles as route title, "|" and object
// title: route "R1" and object "Shop" give "R1|Shop", and an empty route title gives "|Shop".
// Gives an empty string for no list, no current row or a group row.
QString TVisNonVisTracks::showObjectOnMap(QTreeView* list)
{
    if (list == nullptr)
        return QString();
    const QModelIndex current = list->currentIndex();
    const QString title = current.data(kObjectTitleRole).toString();
    if (title.isEmpty())
        return QString();
    return current.data(kRouteTitleRole).toString() + kPointNameSeparator + title;
}

void TVisNonVisTracks::Clear()
{
    // Everything from the previous report goes, including the tracks loaded for it, so a failing
    // FillData leaves the window empty rather than showing stale rows.
    report_ = TVisitedReport();
    visits_.clear();
    schedule_.clear();
    TrackChecker_.reset();
    for (QStandardItemModel* model :
         {visitedModel_, nonVisitedModel_, dayModel_, dayTableModel_, scheduleModel_, visitsModel_})
        model->removeRows(0, model->rowCount());
}

void TVisNonVisTracks::closeEvent(QCloseEvent* event)
{
    // Destroyed while a request of FillData waits, the window would be gone
    // under it when the reply comes.
    if (busy_) {
        // Ignoring the event keeps the window open; once FillData has returned, a later close goes
        // through.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TVisNonVisTracks::SetPeriod(const QDate& first, const QDate& last)
{
    StartDate->setDate(first);
    EndDate->setDate(last);
}

bool TVisNonVisTracks::FillData()
{
    // Guards against a second run, for example a click arriving while a request is still waiting.
    if (busy_)
        return false;
    busy_ = true;
    btnShowData->setEnabled(false);
    // The destructor clears busy_ and enables the button again on every way out of FillData, the
    // early error return included.
    const struct TDone {
        TVisNonVisTracks* form;
        ~TDone()
        {
            form->busy_ = false;
            form->btnShowData->setEnabled(true);
        }
    } done{this};
    // The dates are read before Clear and before any request, so the whole run works on one
    // period.
    const QDate start = StartDate->date();
    const QDate end = EndDate->date();
    Clear();
    QString message;
    {
        // The progress window belongs to this inner block, so it is closed before any error
        // message is shown below.
        const TProgressCloser closer(GlobalProgress(),
                                     ApplicationTexts().label_uServerCommands_SendingCommandToServer());
        // The day rows are built before the requests and moved into ComputeVisitedReport. When end
        // lies before start there are none.
        std::vector<TDowRow> days = BuildDayRows(start, end);
        QString refusal;
        bool tooLong = false;
        std::optional<std::vector<TVisit>> visits =
            ParseTrackHistoryReply(Send(TrackHistoryRequest(FuserID, start, end)), &refusal, &tooLong);
        std::optional<std::vector<TScheduleObject>> schedule;
        // An over-long track history is reported by itself, and the schedule is then not requested
        // at all.
        if (tooLong) {
            message = QStringLiteral("Посещенията за избрания период са повече от %1. Изберете по-кратък период.")
                          .arg(kMaxVisits);
        } else if (visits) {
            // Reached only when the track history parsed. `refusal` and `tooLong` are now filled
            // in again by the schedule reader.
            schedule = ParseScheduleObjectsReply(Send(ScheduleObjectsRequest(FuserID)), &refusal, &tooLong);
            if (tooLong)
                message = QStringLiteral("Графикът на обекта съдържа повече от %1 точки и не може да бъде показан.")
                              .arg(kMaxScheduleObjects);
        }
        if (visits && schedule) {
            visits_ = std::move(*visits);
            schedule_ = std::move(*schedule);
            report_ = ComputeVisitedReport(visits_, schedule_, std::move(days));
            // A report that is too large is empty, so the parsed rows are dropped as well and no
            // tracks are loaded. ShowReport is then not called.
            if (report_.tooLarge) {
                visits_.clear();
                schedule_.clear();
                message = QStringLiteral("Справката за избрания период е твърде голяма. Изберете по-кратък период.");
            } else {
                TrackChecker_ = LoadUserTracks(QString::number(FuserID), true, 0, 0);
            }
        } else if (message.isEmpty()) {
            const QString label = ApplicationTexts().label_IncorrectInformationFromServer();
            message = refusal.isEmpty() ? label : LastReplyMessage(label, refusal);
        }
    }
    if (!message.isEmpty()) {
        // Returns false after the message; true only when the report was shown.
        GuardedMessageDlg(message, mtError, {mbOK});
        return false;
    }
    ShowReport();
    return true;
}

void TVisNonVisTracks::ShowReport()
{
    FillList(visitedModel_, report_.visitedList);
    FillList(nonVisitedModel_, report_.NonVisitedList);

    // The day grid: one group per weekday text, in the order of those texts.
    QMap<QString, QList<const TDowRow*>> groups;
    for (const TDowRow& row : report_.days)
        groups[row.dow_display].append(&row);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        // DayGroupTitle strips the "5-" style prefix and any " (" part, so the group row shows
        // only the day name.
        QStandardItem* head = ReadOnlyItem(DayGroupTitle(group.key()));
        for (const TDowRow* row : group.value())
            head->appendRow(DayCells(*row));
        dayModel_->appendRow(head);
        // The group row just added is the last top-level row; spanning its first column lets the
        // day name use the whole width.
        VisInvisGrid->setFirstColumnSpanned(dayModel_->rowCount() - 1, QModelIndex(), true);
    }
    VisInvisGrid->expandAll();
    // The hidden table gets the rows in report order, the period's days from start to end followed
    // by any added rows, each headed by its dow_display.
    for (const TDowRow& row : report_.days)
        dayTableModel_->appendRow(QList<QStandardItem*>{ReadOnlyItem(row.dow_display)} + DayCells(row));

    for (const TScheduleObject& object : schedule_) {
        QList<QStandardItem*> cells{ReadOnlyItem(QString::number(object.route_id)), ReadOnlyItem(object.point_name)};
        for (bool day : object.days)
            cells << ReadOnlyItem(day ? QStringLiteral("1") : QStringLiteral("0"));
        scheduleModel_->appendRow(cells);
    }
    for (const TVisit& visit : visits_) {
        visitsModel_->appendRow({ReadOnlyItem(DateTimeToIsoText(visit.happens)),
                                 ReadOnlyItem(QString::number(visit.route_id)), ReadOnlyItem(visit.title),
                                 ReadOnlyItem(QString::number(visit.dow)), ReadOnlyItem(visit.driver_name)});
    }
    VisitedGrid->expandAll();
    NonVisitedGrid->expandAll();
    // The list rows were all replaced, so both map actions are rechecked against the new current
    // rows.
    UpdateMapAction(VisitedGrid, N1);
    UpdateMapAction(NonVisitedGrid, N2);
}

void TVisNonVisTracks::btnPrintClick()
{
    TEhPrintTextElement texts;
    ResetPrintTextElement(texts, kReportName);
    // The centre of the printed header is the window title plus the period, two lines joined by
    // CR.
    texts.Header_Center = VisitedReportHeader(windowTitle(), StartDate->date(), EndDate->date());
    // The hidden flat table is printed, not the grouped day grid on view.
    Actions()->PrintGridWithReportProps(VisInvisTable, texts, QString(), false, kPortrait);
}

void TVisNonVisTracks::btnSaveClick()
{
    // Like printing and Excel, saving reads the hidden flat table, so it holds the same rows and
    // columns as the printout.
    Actions()->SaveGridAsHtmlXls(VisInvisTable, QString(), QString(), false);
}

void TVisNonVisTracks::btnOpenExcelClick()
{
    Actions()->OpenGridInExcel(VisInvisTable, 0, QString());
}
