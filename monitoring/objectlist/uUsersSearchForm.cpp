/*
 * Builds the search window and fills its two grids. Each grid shows QStandardItems through a
 * QSortFilterProxyModel that filters on the text of its search bar. Shortly after construction, a
 * single-shot timer fills the objects grid from the data module's users table and the groups grid
 * from its category table, using FillSearchUsers and FillSearchCats. A double click or Enter on a
 * grid reads the id stored on the current item and calls the matching TUsersSearchLinks callbacks;
 * each callback is checked for emptiness first. UsersSearchFormFor keeps a single window on the
 * host and places it into the page it is given.
 */
#include "monitoring/objectlist/uUsersSearchForm.h"

#include "app/data/uDataUnit.h"
#include "app/forms/uDefForm.h"
#include "app/state/IProgress.h"
#include "platform/MemTable.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Categories of this type offer their direct sub-categories to the search.
constexpr int kSearchableTip = 100;
// Each item carries its id and category in these two roles, next to the title it shows.
constexpr int kIdRole = Qt::UserRole;
constexpr int kCategoryRole = Qt::UserRole + 1;
// This handle width is also subtracted when the lower grid's starting height is worked out.
constexpr int kSplitterHandle = 10;

// A column of a table by name; -1 when the table has none.
int SearchColumn(const MemTable& table, const QString& name)
{
    const TField* field = table.FindField(name);
    return field != nullptr ? field->Index() : -1;
}

// A column of -1 gives an empty text, so a table without that column still yields rows, with that
// part blank.
QString Text(const MemTable& table, int record, int column)
{
    return column < 0 ? QString() : table.Value(record, column).AsString();
}

// A column of -1 gives 0.
int Integer(const MemTable& table, int record, int column)
{
    return column < 0 ? 0 : table.Value(record, column).AsInteger();
}

// The item shows only the title; the id and category ride in user roles for CurrentId and
// FindAndFillUserFromCentralDB to read.
QStandardItem* RowItem(const TSearchRow& row)
{
    auto* item = new QStandardItem(row.title);
    item->setData(row.id, kIdRole);
    item->setData(row.category, kCategoryRole);
    item->setEditable(false);
    return item;
}

// Every call replaces all rows. The model takes ownership of each appended item.
void Fill(QStandardItemModel& model, const std::vector<TSearchRow>& rows)
{
    model.removeRows(0, model.rowCount());
    for (const TSearchRow& row : rows)
        model.appendRow(RowItem(row));
}

// currentIndex is an index into the proxy, and data() on it reaches the source item's role. With
// no current row the result is 0.
int CurrentId(const QTableView* grid)
{
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? current.data(kIdRole).toInt() : 0;
}

// A grid with its search bar above it, filtering while the user types
// (letter case ignored, anywhere in the title).
QWidget* SearchGrid(QWidget* parent, const char* gridName, int tag, QStandardItemModel*& model,
                    QSortFilterProxyModel*& filter, QLineEdit*& edit, QTableView*& grid)
{
    // Sets the four reference arguments as it creates the widgets, so the caller's members are
    // filled in when this returns. Everything is parented to the returned panel.
    auto* panel = new QWidget(parent);
    edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(gridName) + QStringLiteral("Search"));
    edit->setClearButtonEnabled(true);
    model = new QStandardItemModel(0, 1, panel);
    model->setHorizontalHeaderLabels({QStringLiteral("title")});
    filter = new QSortFilterProxyModel(panel);
    filter->setSourceModel(model);
    filter->setFilterKeyColumn(0);
    filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    grid = new QTableView(panel);
    grid->setObjectName(QLatin1String(gridName));
    // The groups grid gets tag 1 and the objects grid tag 3.
    grid->setProperty("tag", tag);
    grid->setModel(filter);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->setVisible(true);  // the record numbers
    // Each keystroke filters again. A fixed string matches characters such as * or . literally,
    // and an empty text shows every row.
    QObject::connect(edit, &QLineEdit::textChanged, filter, &QSortFilterProxyModel::setFilterFixedString);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit);
    layout->addWidget(grid);
    return panel;
}

// Closes the progress window and shows the search window, however the fill ends.
class TFillEnd {
public:
    // The window and focus edit are held through QPointer; if either is deleted before the
    // destructor runs, it reads as null and is skipped.
    TFillEnd(IProgress* progress, QWidget* window, QLineEdit* focus)
        : progress_(progress), window_(window), focus_(focus)
    {
    }
    // The progress is finished first; then the window is shown, activated and focused on the given
    // edit.
    ~TFillEnd()
    {
        if (progress_ != nullptr)
            progress_->Finish();
        if (window_ == nullptr)
            return;
        window_->show();
        window_->activateWindow();
        if (focus_ != nullptr)
            focus_->setFocus();
    }
    // Copying is deleted, since a copy would finish the progress and show the window a second
    // time.
    TFillEnd(const TFillEnd&) = delete;
    TFillEnd& operator=(const TFillEnd&) = delete;

private:
    IProgress* progress_;
    QPointer<QWidget> window_;
    QPointer<QLineEdit> focus_;
};

}  // namespace

// For example "A", "B", "C", "D" gives "A, B, C, D". Empty parts keep their separators, so four
// empty parts give ", , , ".
QString SearchUserTitle(const QString& model, const QString& reg_number, const QString& uid, const QString& gsm)
{
    return model + QStringLiteral(", ") + reg_number + QStringLiteral(", ") + uid + QStringLiteral(", ") + gsm;
}

// Each column is looked up by name once, before the loop.
std::vector<TSearchRow> FillSearchUsers(const MemTable& users)
{
    const int id = SearchColumn(users, QStringLiteral("id"));
    const int category = SearchColumn(users, QStringLiteral("category"));
    const int model = SearchColumn(users, QStringLiteral("model"));
    const int reg = SearchColumn(users, QStringLiteral("reg_number"));
    const int uid = SearchColumn(users, QStringLiteral("uid"));
    const int gsm = SearchColumn(users, QStringLiteral("gsm"));
    std::vector<TSearchRow> rows;
    rows.reserve(static_cast<size_t>(users.RecordCount()));
    for (int r = 0; r < users.RecordCount(); ++r) {
        // The row's members are given in order: id, title, category.
        rows.push_back({Integer(users, r, id),
                        SearchUserTitle(Text(users, r, model), Text(users, r, reg), Text(users, r, uid),
                                        Text(users, r, gsm)),
                        Integer(users, r, category)});
    }
    return rows;
}

// Missing id, parent or tip columns give no rows, while a missing title column only blanks the
// titles. For example, with {id 1, tip 100}, {id 5, parent 1} and {id 7, parent 5}, only 5 is
// offered.
std::vector<TSearchRow> FillSearchCats(const MemTable& categories)
{
    const int id = SearchColumn(categories, QStringLiteral("id"));
    const int parent = SearchColumn(categories, QStringLiteral("parent"));
    const int title = SearchColumn(categories, QStringLiteral("title"));
    const int tip = SearchColumn(categories, QStringLiteral("tip"));
    std::vector<TSearchRow> rows;
    if (id < 0 || parent < 0 || tip < 0)
        return rows;
    // Collecting the ids of type-100 categories in a separate first pass means a child is
    // recognised even when it comes before its parent in the table.
    QSet<int> searchable;
    for (int r = 0; r < categories.RecordCount(); ++r) {
        if (Integer(categories, r, tip) == kSearchableTip)
            searchable.insert(Integer(categories, r, id));
    }
    for (int r = 0; r < categories.RecordCount(); ++r) {
        // A category without a parent has none of these as its parent.
        if (Integer(categories, r, tip) != kSearchableTip && !categories.Value(r, parent).IsNull() &&
            searchable.contains(Integer(categories, r, parent)))
            rows.push_back({Integer(categories, r, id), Text(categories, r, title), 0});
    }
    return rows;
}

// With no parent this is a stay-on-top top-level window; with one, it is a plain child widget.
TUsersSearchForm::TUsersSearchForm(TMonitoringHost& host, QWidget* parent)
    : QWidget(parent, parent == nullptr ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Widget), host_(host)
{
    setObjectName(QStringLiteral("UsersSearchForm"));
    setWindowTitle(QStringLiteral("Форма за търсене"));
    resize(kClientWidth, kClientHeight);

    LSplitter = new QSplitter(Qt::Vertical, this);
    LSplitter->setObjectName(QStringLiteral("LSplitter"));
    LSplitter->setHandleWidth(kSplitterHandle);
    LSplitter->setOpaqueResize(false);  // the line moves; the grids follow on release
    LSplitter->setChildrenCollapsible(false);
    LSplitter->setCursor(Qt::PointingHandCursor);
    // The models, filters, search edits and grids are set here through SearchGrid's reference
    // arguments, and are named right after.
    Panel1 = SearchGrid(LSplitter, "DBGridEh1", 1, memCats, CatsFilter, CatsSearch, DBGridEh1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = SearchGrid(LSplitter, "DBGridEh2", 3, memUsers, UsersFilter, UsersSearch, DBGridEh2);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    memCats->setObjectName(QStringLiteral("memCats"));
    CatsFilter->setObjectName(QStringLiteral("CatsFilter"));
    memUsers->setObjectName(QStringLiteral("memUsers"));
    UsersFilter->setObjectName(QStringLiteral("UsersFilter"));
    LSplitter->addWidget(Panel1);
    LSplitter->addWidget(Panel2);
    // The objects grid starts at 524 - 212 - 10 = 302 pixels.
    LSplitter->setSizes({kGroupsHeight, kClientHeight - kGroupsHeight - kSplitterHandle});
    LSplitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LSplitter);

    // The filter catches Enter on each grid (see eventFilter).
    for (QTableView* grid : {DBGridEh1, DBGridEh2})
        grid->installEventFilter(this);
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TUsersSearchForm::DBGridEh1DblClick);
    connect(DBGridEh2, &QTableView::doubleClicked, this, &TUsersSearchForm::DBGridEh2DblClick);
    DBGridEh2->setContextMenuPolicy(Qt::CustomContextMenu);
    // Nothing opens until SetObjectMenu has been called. The position the view reports is in
    // viewport coordinates, so it is mapped from the viewport.
    connect(DBGridEh2, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (objectMenu_ != nullptr)
            objectMenu_->popup(DBGridEh2->viewport()->mapToGlobal(pos));
    });

    // The fill runs from a 10 ms single-shot timer, after the constructor has returned and the
    // event loop has run, not inside the constructor.
    StartupTimer = new QTimer(this);
    StartupTimer->setObjectName(QStringLiteral("StartupTimer"));
    StartupTimer->setSingleShot(true);
    StartupTimer->setInterval(kStartupInterval);
    connect(StartupTimer, &QTimer::timeout, this, &TUsersSearchForm::StartupTimerTimer);
    UsersTimer = new QTimer(this);
    UsersTimer->setObjectName(QStringLiteral("UsersTimer"));
    UsersTimer->setInterval(1000);

    DefForm = new TDefForm(this, QStringLiteral("TUsersSearchForm"));
    DefForm->FormCreate();
    StartupTimer->start();
}

// Stopping the timer first means a direct call made while the timer is still pending does not fill
// the grids a second time when it fires.
void TUsersSearchForm::StartupTimerTimer()
{
    StartupTimer->stop();
    IProgress* progress = GlobalProgress();
    // Created before any early return, so the progress always finishes and the window always shows
    // with the groups search bar focused.
    const TFillEnd end(progress, this, CatsSearch);
    if (progress != nullptr)
        progress->ShowMessageMy(QStringLiteral("Loading Users..."), 0, 0, false);
    const TDM* dm = host_.DataModule();
    if (dm == nullptr)
        return;
    Fill(*memUsers, FillSearchUsers(*dm->dbUsers));
    // On an empty grid index(0, 0) is invalid, so no row becomes current.
    DBGridEh2->setCurrentIndex(UsersFilter->index(0, 0));
    if (progress != nullptr)
        progress->ShowMessageMy(QStringLiteral("Loading Category..."), 0, 0, false);
    Fill(*memCats, FillSearchCats(*dm->dbCategory));
    DBGridEh1->setCurrentIndex(CatsFilter->index(0, 0));
}

// Without FindNodeById the result is false. Without SelectNode the result is still true once a
// node is found.
bool TUsersSearchForm::LocateGroupID(int id)
{
    const int node = Links.FindNodeById ? Links.FindNodeById(id) : -1;
    if (node < 0)
        return false;
    if (Links.SelectNode)
        Links.SelectNode(node);
    return true;
}

// The standard page comes back even when the grid has no current row.
void TUsersSearchForm::DBGridEh1DblClick()
{
    if (DBGridEh1->currentIndex().isValid())
        LocateGroupID(CurrentGroupID());
    if (Links.ShowStandardPage)
        Links.ShowStandardPage();
}

// DoSelectUserID's result is not used; the standard page comes back either way.
void TUsersSearchForm::DBGridEh2DblClick()
{
    if (DBGridEh2->currentIndex().isValid() && Links.DoSelectUserID)
        Links.DoSelectUserID(CurrentUserID());
    if (Links.ShowStandardPage)
        Links.ShowStandardPage();
}

int TUsersSearchForm::CurrentGroupID() const { return CurrentId(DBGridEh1); }
int TUsersSearchForm::CurrentUserID() const { return CurrentId(DBGridEh2); }

void TUsersSearchForm::SetObjectMenu(QMenu* menu) { objectMenu_ = menu; }

// Finds the first grid row holding the current record's id with a linear scan, and looks up the
// columns by name on each call. Because the proxy filters dynamically, the new title is checked
// against the search text again. A row that no longer matches gets no valid index, and the current
// row is left as it was.
void TUsersSearchForm::FindAndFillUserFromCentralDB()
{
    const TDM* dm = host_.DataModule();
    if (dm == nullptr || dm->dbUsers->RecIndex() < 0)
        return;
    const MemTable& users = *dm->dbUsers;
    const int record = users.RecIndex();
    const int id = Integer(users, record, SearchColumn(users, QStringLiteral("id")));
    for (int r = 0; r < memUsers->rowCount(); ++r) {
        QStandardItem* item = memUsers->item(r);
        if (item->data(kIdRole).toInt() != id)
            continue;
        item->setText(
            SearchUserTitle(Text(users, record, SearchColumn(users, QStringLiteral("model"))),
                            Text(users, record, SearchColumn(users, QStringLiteral("reg_number"))),
                            Text(users, record, SearchColumn(users, QStringLiteral("uid"))),
                            Text(users, record, SearchColumn(users, QStringLiteral("gsm")))));
        item->setData(Integer(users, record, SearchColumn(users, QStringLiteral("category"))),
                      kCategoryRole);
        const QModelIndex shown = UsersFilter->mapFromSource(memUsers->index(r, 0));
        if (shown.isValid())
            DBGridEh2->setCurrentIndex(shown);
        return;
    }
}

// Enter or Return on a grid runs that grid's double-click handler and is consumed, so the view
// does not handle the key as well. All other events go on to QWidget.
bool TUsersSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == DBGridEh1) {
                DBGridEh1DblClick();
                return true;
            }
            if (watched == DBGridEh2) {
                DBGridEh2DblClick();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// qobject_cast gives null when the host holds no window of this type, and a new one is made. The
// links are copied in on every call, replacing the previous ones. setParent hides a widget until
// something shows it, and the indexOf check keeps repeated calls from adding the window to the
// layout twice.
TUsersSearchForm* UsersSearchFormFor(TMonitoringHost& host, QWidget* page, const TUsersSearchLinks& links)
{
    auto* form = qobject_cast<TUsersSearchForm*>(host.UsersSearchForm());
    if (form == nullptr) {
        form = new TUsersSearchForm(host, page);
        host.setUsersSearchForm(form);
    }
    form->Links = links;
    if (page != nullptr && form->parentWidget() != page) {
        form->setParent(page, Qt::Widget);
    }
    if (page != nullptr) {
        QLayout* layout = page->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        if (layout->indexOf(form) < 0)
            layout->addWidget(form);
    }
    return form;
}
