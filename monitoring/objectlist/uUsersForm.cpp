/*
 * Runs the object list window: a category tree selects groups, and the objects grid lists the
 * matching rows of the data module's users table, each painted as a card. Most reactions are
 * deferred through single-shot timers made in the constructor; StartupTimer makes the first fill
 * once the event loop runs. FillCatsAndUsersData rebuilds the tree, and CopyusersFromDMTable
 * rebuilds the list under a TRebuildGuard that freezes displays and restores them on every exit.
 * Painting stores each card's hint areas in fumValues, which the hint timer reads. Menus come from
 * TMyActions and are refreshed each time they open. Last positions load asynchronously and are
 * applied only if they still concern the selected object.
 */
#include "monitoring/objectlist/uUsersForm.h"

#include "app/data/uDataUnit.h"
#include "app/forms/uDefForm.h"
#include "app/net/ZelkNetLib.h"
#include "app/shell/MainUsersList.h"
#include "app/state/IProgress.h"
#include "core/records/ValueFormatters.h"
#include "core/texts/uLabels.h"
#include "core/ui/Dialogs.h"
#include "core/ui/FeCapPnl.h"
#include "monitoring/host/MonitoringPictures.h"
#include "monitoring/objectlist/MonitoringServices.h"
#include "monitoring/objectlist/MyActions.h"
#include "monitoring/objectlist/OtherThreads.h"
#include "monitoring/objectlist/UsersFormMenus.h"
#include "monitoring/map/uTextRender.h"
#include "monitoring/dashboard/uTabloInterface.h"
#include "monitoring/objectlist/uUsersSearchForm.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"

#include <QAction>
#include <QDataWidgetMapper>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// Intervals in milliseconds. Starting a running QTimer restarts it, so typing in srchUsr only
// triggers EditTimerChanged 1000 ms after the last key. That handler then starts
// CatTreeChangeTimer, for about 1200 ms in all.
constexpr int kStartupInterval = 30;
constexpr int kCatTreeChangeInterval = 200;
constexpr int kEditChangedInterval = 1000;
// Each search-next or search-previous click restarts this, so EndTreeSearch runs 10 s after the
// last click.
constexpr int kTreeSearchInterval = 10000;
constexpr int kCategoryResizeInterval = 1000;
constexpr int kCurrentUserChangedInterval = 100;
constexpr int kDragInterval = 300;
constexpr int kLoadCategoryRoutesInterval = 300;
constexpr int kUserHintInterval = 500;

// A card's caption wraps at the grid's width less the services column (its
// icons and this gap), the object's icon and this margin.
constexpr int kCardServicesGap = 3;
constexpr int kCardWrapMargin = 5;

// Keys under kUsersFormSection in the host's settings.
const QString kSortByKey = QStringLiteral("sortby");
const QString kCategoryHeightKey = QStringLiteral("category_height");
// The logins that see the administrator panel's button.
const QStringList kAdminPanelLogins = {QStringLiteral("admin"), QStringLiteral("server")};

// Every timer is single-shot and owned by the form, so it is deleted with it.
QTimer* NewTimer(QObject* owner, const char* name, int interval)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    timer->setSingleShot(true);
    return timer;
}


// The progress text stays up for the whole blocking request.
QString DefaultSend(const QString& url)
{
    const TProgressCloser closer(GlobalProgress(), QStringLiteral("Please wait..."));
    return HttpRequest(url, QString(), QString(), true, false, false);
}

}  // namespace

// --- a rebuild's frame ---

// What a list rebuild holds while it runs and gives back in every case,
// also when it gives up: the host's filtering flag, the frozen displays of
// the list and of the objects table, the live-events timer.
class TUsersForm::TRebuildGuard {
public:
    // The filtering flag is set before CopyusersFromDMTable's early checks, so even the early
    // return clears it again in the destructor.
    explicit TRebuildGuard(TUsersForm& form) : form_(form) { form_.host_.setInFilterUserProcess(true); }

    // Only after Freeze does the destructor re-enable the table's controls. rebuilding_ makes
    // FoundUsersMemAfterScroll ignore the current-row changes that SetRows and LocateUserInList
    // cause.
    void Freeze(MemTable& users)
    {
        users_ = &users;
        users.DisableControls();
        form_.rebuilding_ = true;
        form_.NewLook->setUpdatesEnabled(false);
    }

    // The live-events timer is restarted on every exit, even on the early return that never
    // stopped it.
    ~TRebuildGuard()
    {
        if (users_ != nullptr)
            users_->EnableControls();
        form_.rebuilding_ = false;
        form_.NewLook->setUpdatesEnabled(true);
        if (QTimer* timer = form_.host_.SocketLinesTimer())
            timer->start();
        form_.host_.setInFilterUserProcess(false);
    }

    // Not copyable, so the restoring happens exactly once.
    TRebuildGuard(const TRebuildGuard&) = delete;
    TRebuildGuard& operator=(const TRebuildGuard&) = delete;

private:
    TUsersForm& form_;
    MemTable* users_ = nullptr;
};

// --- the window ---

TUsersForm::TUsersForm(TMonitoringHost& host, QWidget* parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("UsersForm"));
    setWindowTitle(QStringLiteral("Абонати"));
    // send, inputQuery and user100Load are replaceable members. The default user100Load starts a
    // load in user100Loads with this form as its owner.
    send = DefaultSend;
    inputQuery = GuardedInputQuery;
    user100Loads = new TUser100CoordLoads(this);
    user100Load = [this](const QString& uid, TUser100Done done) { user100Loads->Start(uid, this, std::move(done)); };

    StartupTimer = NewTimer(this, "StartupTimer", kStartupInterval);
    CatTreeChangeTimer = NewTimer(this, "CatTreeChangeTimer", kCatTreeChangeInterval);
    EditTimerChanged = NewTimer(this, "EditTimerChanged", kEditChangedInterval);
    TreeSearchTimer = NewTimer(this, "TreeSearchTimer", kTreeSearchInterval);
    CategoryResizeTimer = NewTimer(this, "CategoryResizeTimer", kCategoryResizeInterval);
    CurrentUserChanged = NewTimer(this, "CurrentUserChanged", kCurrentUserChangedInterval);
    DragTimer = NewTimer(this, "DragTimer", kDragInterval);
    LoadCategoryRoutesTimer = NewTimer(this, "LoadCategoryRoutesTimer", kLoadCategoryRoutesInterval);
    UserHintTimer = NewTimer(this, "UserHintTimer", kUserHintInterval);

    // setupUi gets a function rather than a value, so it reads adminTYPE when it needs it.
    setupUi(this, [this] { return host_.AdminOptions().adminTYPE; });
    // Every grid cell is painted by DrawUserData.
    NewLook->setItemDelegate(new TUserRowDelegate(
        [this](QPainter& canvas, const QRect& cell, int row, bool selected) { DrawUserData(canvas, cell, row, selected); },
        NewLook));
    BuildMenus();
    ConnectControls();

    // Stays false until StartupTimerTimer has finished the first fill.
    usersform_loaded = false;
    searchLbl->clear();
    DefForm = new TDefForm(this, QStringLiteral("TUsersForm"));
    DefForm->FormCreate();
    // The first fill waits 30 ms, so it runs from the event loop after construction.
    StartupTimer->start();
}

TUsersForm::~TUsersForm()
{
    FreeFavorites(false);
}

void TUsersForm::BuildMenus()
{
    Actions = new TMyActions(this);
    Actions->AdminType = [this] { return host_.AdminOptions().adminTYPE; };
    // Copies every listed row; the caption is left empty here, and only Current fills it.
    Actions->Source.Rows = [this] {
        std::vector<TListedObject> rows;
        for (const TFoundUserRow& row : usersModel->Rows())
            rows.push_back({row.id, row.uid, row.gsm, row.model, row.reg_number, row.main_type, QString()});
        return rows;
    };
    // An empty TListedObject when the grid has no current row.
    Actions->Source.Current = [this] {
        const TFoundUserRow* row = CurrentRow();
        if (row == nullptr)
            return TListedObject();
        return TListedObject{row->id,         row->uid,       row->gsm, row->model, row->reg_number,
                             row->main_type, getSelUserCaption(-1, false)};
    };
    Actions->Source.SelectedCats = [this] { return selectedCats; };
    Actions->Source.Owner = [this] { return window(); };
    Actions->Services.SendVT310SmsCommand = SendVT310SmsCommand;
    Actions->Services.SendVT310GprsCommand = SendVT310GprsCommand;
    Actions->Services.OpenVisitedObjectsReport = [this](int id, const QString& gsm,
                                                        const QString& caption) {
        ::OpenVisitedObjectsReport(id, gsm, caption, window());
    };
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    Actions->BuildObjectMenu(*PopupMenu);
    groupPopupMenu = new QMenu(this);
    BuildGroupMenu(*groupPopupMenu);
    Actions->BindMenu(*groupPopupMenu);
    mnuSortUsers = new QMenu(this);
    BuildSortMenu(*mnuSortUsers);
    connect(FindMenuItem(*groupPopupMenu, QStringLiteral("mnuFavoritesRename")), &QAction::triggered, this,
            &TUsersForm::mnuFavoritesRenameClick);
}

void TUsersForm::ConnectControls()
{
    connect(StartupTimer, &QTimer::timeout, this, &TUsersForm::StartupTimerTimer);
    connect(CatTreeChangeTimer, &QTimer::timeout, this, &TUsersForm::CatTreeChangeTimerTimer);
    connect(EditTimerChanged, &QTimer::timeout, this, &TUsersForm::EditTimerChangedTimer);
    connect(TreeSearchTimer, &QTimer::timeout, this, &TUsersForm::EndTreeSearch);
    connect(CategoryResizeTimer, &QTimer::timeout, this, &TUsersForm::CategoryResizeTimerTimer);
    // This timeout and the next only stop their timer; CurrentUserChanged is active for 100 ms
    // after each current-row change.
    connect(LoadCategoryRoutesTimer, &QTimer::timeout, LoadCategoryRoutesTimer, &QTimer::stop);
    connect(CurrentUserChanged, &QTimer::timeout, CurrentUserChanged, &QTimer::stop);
    connect(UserHintTimer, &QTimer::timeout, this, &TUsersForm::UserHintTimerTimer);

    connect(CatTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // treeChangeAttached_ is false while FillCatsAndUsersData rebuilds the tree, so
                // selecting a node there does not reach CatTreeChange.
                if (treeChangeAttached_)
                    CatTreeChange(catModel->NodeOf(current));
            });
    connect(CatTree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        SetDashboardGprsMode();
        EndTreeSearch();
        // A click on the selected group applies it again.
        if (treeChangeAttached_)
            CatTreeChange(catModel->NodeOf(index));
    });
    connect(CatTree, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { groupPopupMenu->popup(CatTree->viewport()->mapToGlobal(at)); });
    // A node the model cannot resolve (-1) refuses every drop.
    CatTree->canDrop = [this](const QModelIndex& node, const TDragUserEvent&) {
        const TAdminOptions& admin = host_.AdminOptions();
        const int n = catModel->NodeOf(node);
        return n >= 0 && CatTreeAcceptsDrop(catModel->Node(n).data.id, admin.adminTYPE, admin.can_edit_user_view,
                                            host_.admCategory());
    };
    CatTree->onDrop = [this](const QModelIndex& node, const TDragUserEvent& object) {
        CatTreeDrop(catModel->NodeOf(node), object);
    };
    CatTree->installEventFilter(this);

    connect(btnSearchNext, &QToolButton::clicked, this, [this] {
        TreeSearchTimer->start();
        doSelectNodeIndex(true);
    });
    connect(btnSearchPrev, &QToolButton::clicked, this, [this] {
        TreeSearchTimer->start();
        doSelectNodeIndex(false);
    });
    connect(btnSearchPage, &QToolButton::clicked, this, [this] { PageControl->setCurrentWidget(ezSearchPage); });
    connect(btnNormalView, &QToolButton::clicked, this, [this] { PageControl->setCurrentWidget(standardPage); });
    // The search page is set up whenever it becomes current, whether by tab, button or F3.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == ezSearchPage)
            ActivateSearchPage();
    });
    // The panel height is saved 1 s after the last splitter move.
    connect(UsersCatSplitter, &QSplitter::splitterMoved, this, [this] { CategoryResizeTimer->start(); });

    connect(sortUsersBtn, &QToolButton::clicked, this, [this] {
        mnuSortUsers->popup(sortUsersBtn->mapToGlobal(QPoint(0, sortUsersBtn->height())));
    });
    usersCountLBL->installEventFilter(this);
    // Whether the UID and GSM sorts show is decided on each opening: only for adminTYPE 1.
    connect(mnuSortUsers, &QMenu::aboutToShow, this, [this] {
        const bool type1 = host_.AdminOptions().adminTYPE == 1;
        FindMenuItem(*mnuSortUsers, QStringLiteral("mnuiSortUID"))->setVisible(type1);
        FindMenuItem(*mnuSortUsers, QStringLiteral("mnuiSortGSM"))->setVisible(type1);
    });
    // Each sort action carries its tag in data().
    connect(mnuSortUsers, &QMenu::triggered, this, [this](QAction* action) { SortMenuClick(action->data().toInt()); });
    // Toggles the panel: hidden shows it, shown hides it.
    connect(adminBTN, &QToolButton::clicked, this, [this] { adminPanel->setVisible(adminPanel->isHidden()); });
    adminPanel->installEventFilter(this);

    // Text set while the box is hidden starts no rebuild.
    connect(srchUsr, &QLineEdit::textChanged, this, [this] {
        if (srchUsr->isVisible())
            EditTimerChanged->start();
    });
    srchUsr->installEventFilter(this);

    // A dragged object carries its id, its category and its plain caption.
    usersModel->dragObject = [this](int row) {
        const TFoundUserRow* r = usersModel->Row(row);
        return TDragUserEvent{r->id, r->category, getSelUserCaption(row, false)};
    };
    connect(NewLook->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { FoundUsersMemAfterScroll(); });
    // A press also runs FoundUsersMemAfterScroll, so pressing the row that is already current
    // refreshes its state too.
    connect(NewLook, &QTableView::pressed, this, [this] {
        if (!NewLook->hasFocus()) {
            activateWindow();
            NewLook->setFocus();
        }
        host_.setLastSMSClick(false);
        SetDashboardGprsMode();
        FoundUsersMemAfterScroll();
    });
    connect(NewLook, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { PopupMenu->popup(NewLook->viewport()->mapToGlobal(at)); });
    // The menus' rules run whenever they open: the object menu also opens
    // over the search window's objects.
    connect(PopupMenu, &QMenu::aboutToShow, this, &TUsersForm::PopupMenuPopup);
    connect(groupPopupMenu, &QMenu::aboutToShow, this, &TUsersForm::groupPopupMenuPopup);
    // The grid gets key presses and its viewport gets mouse and tooltip events; both go through
    // eventFilter.
    NewLook->installEventFilter(this);
    NewLook->viewport()->installEventFilter(this);
}

void TUsersForm::StartupTimerTimer()
{
    StartupTimer->stop();
    const TAdminOptions& admin = host_.AdminOptions();
    // The tab bar is hidden for every adminTYPE but 1.
    if (admin.adminTYPE != 1)
        PageControl->tabBar()->hide();
    PageControl->setCurrentWidget(standardPage);
    btnSearchPage->hide();
    btnNormalView->hide();
    // true attaches the tree's change handling only after the first fill.
    FillCatsAndUsersData(true);
    LoadFavoritesList();
    // Only the exact logins listed, with letter case counting.
    adminBTN->setVisible(kAdminPanelLogins.contains(RequestContext.LoginRecord.username));
    // Context menus are off when the host is offline or only the GPRS view is allowed.
    const bool menus = !host_.offline() && !admin.only_gprs_view;
    NewLook->setContextMenuPolicy(menus ? Qt::CustomContextMenu : Qt::NoContextMenu);
    CatTree->setContextMenuPolicy(menus ? Qt::CustomContextMenu : Qt::NoContextMenu);
    NewLook->setDragEnabled(admin.adminTYPE == 1 || admin.can_edit_user_view);
    if (TDM* dm = host_.DataModule())
        SetupAdminPanel(dm->dbUsers);
    NewLook->viewport()->update();
    usersform_loaded = true;
    // Read after the first fill, so any sort in that fill used the earlier sortFields ("order"
    // when empty).
    sortFields = host_.GetIniValue(kUsersFormSection, kSortByKey, QString());
    const int checked = SortMenuCheckedTag(sortFields);
    for (QAction* action : mnuSortUsers->actions())
        action->setChecked(action->data().toInt() == checked);
    // Emitted last, once the window is fully set up.
    emit started();
}

void TUsersForm::FillCatsAndUsersData(bool docatChange)
{
    // The list is refilled from the current selectedCats before the tree is rebuilt.
    CopyusersFromDMTable(false);
    treeChangeAttached_ = false;
    FCurrentNode = -1;
    TCategoryTree tree;
    if (TDM* dm = host_.DataModule()) {
        tree = dm->FillTree();
    } else {
        TCategoryTreeNode main;
        main.data.title = ApplicationTexts().label_uDataUnit_MainGroup();
        tree.nodes.push_back(main);
    }
    catModel->SetTree(tree);
    catModel->SetFavorites(favorites);
    const int main = catModel->MainNode();
    if (main >= 0) {
        CatTree->expand(catModel->IndexOfNode(main));
        SelectNode(main);
    }
    // The change handling is restored only now, so the SelectNode above reached no CatTreeChange.
    treeChangeAttached_ = docatChange;
}

void TUsersForm::FilterUsers()
{
    const QModelIndex main = catModel->IndexOfNode(catModel->MainNode());
    // All objects are listed only when the main node is selected and the search box is empty.
    const bool all = main.isValid() && CatTree->selectionModel()->isSelected(main) && srchUsr->text().isEmpty();
    CopyusersFromDMTable(all);
    usersCountLBL->setText(ApplicationTexts().label_PDHU_ObjectsCount() + QString::number(usersModel->rowCount()));
}

void TUsersForm::CopyusersFromDMTable(bool all)
{
    // filled lives outside the guard's scope, so listRebuilt is emitted after the guard has
    // restored everything.
    bool filled = false;
    {
        TRebuildGuard guard(*this);
        TDM* dm = host_.DataModule();
        // Nothing is rebuilt when there is no data module or a reload runs. A pending
        // EditTimerChanged also stops it, since a rebuild follows anyway. So do a visible loading
        // panel and an empty selection unless all objects are wanted. The guard still restores
        // what it touched.
        if (dm == nullptr || host_.inReLoadUsersProcedure() || EditTimerChanged->isActive() ||
            !loadingUsersPanel->isHidden() || (selectedCats.isEmpty() && !all))
            return;
        QElapsedTimer took;
        took.start();
        // The live-events timer is paused for the rebuild; the guard starts it again.
        if (QTimer* timer = host_.SocketLinesTimer())
            timer->stop();
        const TFoundUserRow* current = CurrentRow();
        // 0 when nothing is current; LocateUserInList then falls back to the first row.
        const int currentId = current != nullptr ? current->id : 0;
        MemTable& users = *dm->dbUsers;
        guard.Freeze(users);
        fumValues.clear();

        const TUsersListFilter filter(selectedCats, srchUsr->text(), all, SelectedFavorites(favorites, selectedCats));
        const TUsersTableColumns c(users);
        const TUsersDataObject* cache = host_.UsersCache();
        std::vector<TFoundUserRow> rows;
        for (int r = 0; r < users.RecordCount(); ++r) {
            // A newer selection aborts the rebuild: the rows gathered so far are shown and
            // listRebuilt is not emitted.
            if (CatTreeChangeTimer->isActive()) {
                // A newer selection is pending and rebuilds the list itself.
                usersModel->SetRows(std::move(rows));
                return;
            }
            // The filter only sees the raw columns, so rows it rejects are never read in full.
            if (!filter.Listed(users.Value(r, c.id).AsInteger(), users.Value(r, c.category).AsInteger(),
                               users.Value(r, c.model).AsString(), users.Value(r, c.reg_number).AsString(),
                               users.Value(r, c.gsm).AsString(), users.Value(r, c.uid).AsString()))
                continue;
            // A row is listed whole or not at all.
            if (std::optional<TFoundUserRow> row = ReadFoundUserRow(users, r, c, cache))
                rows.push_back(std::move(*row));
        }
        // The category's stored users_order is applied first; SortFoundUsers then orders by
        // sortFields.
        LoadOrder(rows, UsersOrderOf(currentCategory));
        if (sortFields.isEmpty())
            sortFields = QStringLiteral("order");
        SortFoundUsers(rows, sortFields);
        usersModel->SetRows(std::move(rows));
        SetRowHeights();
        LocateUserInList(currentId);
        // For aid "1" the panel caption shows the rebuild time in milliseconds.
        if (host_.AdminOptions().aid == QLatin1String("1"))
            CategoryPanel->SetCaption(QString::number(took.elapsed()));
        filled = true;
    }
    if (filled)
        emit listRebuilt();
}

// Scans the category table; the first row with a matching id wins. Empty when there is no data
// module, a column is missing or no row matches.
QString TUsersForm::UsersOrderOf(int categoryId) const
{
    TDM* dm = host_.DataModule();
    if (dm == nullptr)
        return QString();
    const MemTable& categories = *dm->dbCategory;
    const TField* id = categories.FindField(QStringLiteral("id"));
    const TField* order = categories.FindField(QStringLiteral("users_order"));
    if (id == nullptr || order == nullptr)
        return QString();
    for (int r = 0; r < categories.RecordCount(); ++r) {
        if (categories.Value(r, id->Index()).AsInteger() == categoryId)
            return categories.Value(r, order->Index()).AsString();
    }
    return QString();
}

// Only status-line rows get a fixed height here; DrawUserData corrects any row whose caption needs
// more.
void TUsersForm::SetRowHeights()
{
    const std::vector<TFoundUserRow>& rows = usersModel->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].view_tablo_line)
            NewLook->setRowHeight(static_cast<int>(i), kStatusRowHeight);
    }
}

void TUsersForm::LocateUserInList(int id)
{
    // An id not in the list selects the first row; an empty list leaves the current index as it
    // was.
    int row = usersModel->RowOfId(id);
    if (row < 0 && usersModel->rowCount() > 0)
        row = 0;
    if (row >= 0)
        NewLook->setCurrentIndex(usersModel->index(row, 0));
}

const TFoundUserRow* TUsersForm::CurrentRow() const
{
    return usersModel->Row(CurrentUserIndex());
}

int TUsersForm::CurrentUserIndex() const
{
    const QModelIndex current = NewLook->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TUsersForm::FoundUsersMemAfterScroll()
{
    // Current-row changes caused by a rebuild are ignored.
    if (rebuilding_)
        return;
    CurrentUserChanged->start();
    const TFoundUserRow* row = CurrentRow();
    selectedUID = row != nullptr ? row->uid : QString();
    if (QAction* services = Actions->Action(QStringLiteral("mnuActiveServices")))
        services->setVisible(row != nullptr && !row->active_services.isEmpty());
    // The admin panel's mapper follows the row through the table's record index. The table's
    // position is put back afterwards, so other readers of dbUsers see it unmoved.
    if (TDM* dm = host_.DataModule(); dm != nullptr && row != nullptr && adminMapper->model() != nullptr) {
        MemTable& users = *dm->dbUsers;
        const int here = users.RecIndex();
        if (users.Locate(QStringLiteral("id"), row->id)) {
            adminMapper->setCurrentIndex(users.RecIndex());
            users.SetRecIndex(here);
        }
    }
}

QString TUsersForm::RowCaption(const TFoundUserRow& row) const
{
    const TUsersDataObject* cache = host_.UsersCache();
    const TUserInfo profile = cache != nullptr ? cache->getUserInfoID(row.id) : TUserInfo();
    return UserListCaptionForAdmin(host_.AdminOptions(), profile, row.c_status, row.c_onoff_dt, row.c_dt,
                                   RoundToInt(row.c_speed));
}

// With changeDB the caption is also written to the row in the grid's model, not to the users
// table.
QString TUsersForm::ChangeCurrentUserLabel(bool changeDB)
{
    TFoundUserRow* row = usersModel->Row(CurrentUserIndex());
    if (row == nullptr)
        return QString();
    const QString caption = RowCaption(*row);
    if (changeDB)
        row->c_title = caption;
    return caption;
}

QString TUsersForm::getSelUserCaption(int index, bool html) const
{
    // A negative index means the current row; null when the index has no row.
    const TFoundUserRow* row = usersModel->Row(index < 0 ? CurrentUserIndex() : index);
    if (row == nullptr)
        return QString();
    const TUsersDataObject* cache = host_.UsersCache();
    const TUserInfo profile = cache != nullptr ? cache->getUserInfoID(row->id) : TUserInfo();
    if (html)
        return UserMapCaption(host_.small_labels(), profile, row->c_status, RoundToInt(row->c_speed));
    return UserInfoCaption(profile);
}

// Rows in list order, joined by commas: ids 3 and 7 give "3,7". An unknown field gives an empty
// string.
QString TUsersForm::GetFieldForCliboard(const QString& field) const
{
    QStringList values;
    for (const TFoundUserRow& row : usersModel->Rows()) {
        if (field == QLatin1String("id"))
            values << QString::number(row.id);
        else if (field == QLatin1String("uid"))
            values << row.uid;
        else if (field == QLatin1String("gsm"))
            values << row.gsm;
        else if (field == QLatin1String("model"))
            values << row.model;
        else if (field == QLatin1String("reg_number"))
            values << row.reg_number;
    }
    return values.join(u',');
}

const THintRecords* TUsersForm::HintRecordsOf(int id) const
{
    const auto it = fumValues.find(id);
    // Points into fumValues, which each rebuild clears.
    return it != fumValues.end() ? &it->second : nullptr;
}

void TUsersForm::DrawUserData(QPainter& canvas, const QRect& cell, int rowIndex, bool selected)
{
    // Nothing is painted, and no hint areas are stored, while a reload runs.
    if (host_.inReLoadUsersProcedure())
        return;
    const TFoundUserRow* row = usersModel->Row(rowIndex);
    if (row == nullptr)
        return;
    TObjectRow card;
    card.id = row->id;
    card.caption = RowCaption(*row);
    card.icon = ImageListBitmap(CarImages32x32x256(), row->c_img);
    card.selected = selected;
    card.changed = host_.GetChangedObjectCountDown(row->uid) >= 0;
    card.statusLine = row->view_tablo_line;
    card.navigationBadge = NavigationBadgeState(row->cb_nav, row->c_status, row->has_display);
    card.activeServices = row->active_services;
    const TUsersDataObject* cache = host_.UsersCache();
    const TUserInfo profile = cache != nullptr ? cache->getUserInfoID(row->id) : TUserInfo();
    const TCarEvent event = cache != nullptr ? cache->getCarEvent(row->id) : TCarEvent();
    // Cards are laid out against the viewport's width, not the cell's.
    const int availableWidth = NewLook->viewport()->width();
    // The hint areas of the object's latest paint replace those of earlier ones.
    fumValues[row->id] = DrawObjectRow(canvas, cell, availableWidth, card, profile, event);

    // A caption that wraps to more lines than the card holds makes its row
    // taller, once painted: rows are measured as they show, not on every
    // rebuild of a long list.
    const QFont captionFont = CaptionFont(canvas.font());
    // Worked example: viewport 300, icon 32 and service images 16 wide give a wrap width of 300 -
    // 19 - 32 - 5 = 244.
    const int services = card.activeServices.isEmpty() ? 0 : ServiceModuleImages().Width() + kCardServicesGap;
    const TWrapRecord wrapped =
        WrapText(captionFont, card.caption, availableWidth - services - card.icon.width() - kCardWrapMargin);
    const int needed = CardRowHeight(card.statusLine, static_cast<int>(wrapped.Lines.size()),
                                     QFontMetrics(captionFont).height() + 1);
    // The height is changed after painting through a queued call, not during the paint. The row is
    // found again by id because the list may have been rebuilt in between. An equal height is left
    // alone, so repaints do not loop.
    if (needed != cell.height()) {
        const int id = row->id;
        QMetaObject::invokeMethod(
            this,
            [this, id, needed] {
                const int r = usersModel->RowOfId(id);
                if (r >= 0 && NewLook->rowHeight(r) != needed)
                    NewLook->setRowHeight(r, needed);
            },
            Qt::QueuedConnection);
    }
}

// --- last positions ---

void TUsersForm::LoadUser100EventsIfNeed()
{
    const TUsersDataObject* cache = host_.UsersCache();
    if (cache == nullptr)
        return;
    // -1 when the selected uid is not in the cache.
    const int index = cache->UIDind.value(selectedUID, -1);
    if (index < 0 || index >= static_cast<int>(cache->LE.size()))
        return;
    // Positions already held are shown at once, with no request.
    if (cache->LE[static_cast<size_t>(index)].count > 0) {
        ShowUser100EventsOnMap();
        return;
    }
    if (!user100Load)
        return;
    // The load finishes later; a destroyed form drops the result.
    QPointer<TUsersForm> self(this);
    user100Load(selectedUID, [self](const QString& uid, const TUser100Coord& positions) {
        if (self)
            self->LoadUser100EventsIfNeedOnTerminate(uid, positions);
    });
}

void TUsersForm::LoadUser100EventsIfNeedOnTerminate(const QString& uid, const TUser100Coord& positions)
{
    TDM* dm = host_.DataModule();
    TUsersDataObject* cache = dm != nullptr ? dm->UsersCache.get() : nullptr;
    // A result is applied only if User100ResultApplies accepts it for the selection current now.
    if (cache == nullptr || !User100ResultApplies(uid, selectedUID))
        return;
    // Looked up again, since the cache may have changed during the load.
    const int index = cache->UIDind.value(selectedUID, -1);
    if (index < 0 || index >= static_cast<int>(cache->LE.size()))
        return;
    TUser100Coord& record = cache->LE.Fill(static_cast<size_t>(index));
    record = positions;
    // The count is kept between 0 and kUser100CoordSize; a negative count becomes 0.
    record.count = std::clamp(positions.count, 0, kUser100CoordSize);
    ShowUser100EventsOnMap();
}

void TUsersForm::AddPNTToUser100(const QString& uid, double lat, double lon)
{
    TDM* dm = host_.DataModule();
    TUsersDataObject* cache = dm != nullptr ? dm->UsersCache.get() : nullptr;
    if (cache == nullptr)
        return;
    const int index = cache->UIDind.value(uid, -1);
    if (index < 0 || index >= static_cast<int>(cache->LE.size()))
        return;
    // A latitude or longitude of exactly 0 adds nothing.
    if (lat == 0 || lon == 0)
        return;  // no record is made for a point that is not kept
    ::AddPNTToUser100(cache->LE.Fill(static_cast<size_t>(index)), lat, lon, Now());
    // The map is redrawn only when the point belongs to the selected object.
    if (uid == selectedUID)
        ShowUser100EventsOnMap();
}

// --- hints ---

void TUsersForm::UserHintTimerTimer()
{
    UserHintTimer->stop();
    const QPoint mouse = NewLook->viewport()->mapTo(this, NewLook_CursorPos);
    // An empty text hides the hint, once the mouse has left the grid or the stored position is
    // outside the viewport.
    if (!mouseInGrid_ || !NewLook->viewport()->rect().contains(NewLook_CursorPos)) {
        ShowGridItemHint(QString(), mouse);
        return;
    }
    const TFoundUserRow* row = usersModel->Row(NewLook->indexAt(NewLook_CursorPos).row());
    QString text;
    if (row != nullptr) {
        const auto it = fumValues.find(row->id);
        if (it != fumValues.end()) {
            // Positions are relative to the cell, as stored by the tooltip handling in
            // eventFilter; -1 leaves the text empty and hides the hint.
            const int record = HintRecordAt(it->second, NewLook_MouseInCellPos);
            if (record >= 0)
                text = it->second[record].text;
        }
    }
    ShowGridItemHint(text, mouse);
}

void TUsersForm::ShowGridItemHint(const QString& text, QPoint mouse)
{
    HintPanel->setText(text);
    // Sized before the empty check, so the placement uses the size of the text shown.
    HintPanel->adjustSize();
    if (text.isEmpty()) {
        HintPanel->hide();
        return;
    }
    // HintPlacement gets the form's width to place the panel near the mouse.
    HintPanel->move(HintPlacement(mouse, HintPanel->size(), width()));
    HintPanel->show();
    HintPanel->raise();
}

// --- keys and events ---

bool TUsersForm::GridKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return true;  // acts as a double click, which opens nothing in this edition
    const QString text = event->text();
    // A search key typed in the grid goes to srchUsr, appended at the end. Its textChanged then
    // starts the delayed rebuild.
    if (srchUsr->isVisible() && text.size() == 1 && IsObjectSearchKey(text[0])) {
        srchUsr->setFocus();
        srchUsr->setText(srchUsr->text() + text);
        srchUsr->setCursorPosition(static_cast<int>(srchUsr->text().size()));
        return true;
    }
    return false;
}

void TUsersForm::SwitchPages()
{
    // Switching is only for adminTYPE 1, the only type that keeps the tab bar.
    if (host_.AdminOptions().adminTYPE != 1)
        return;
    PageControl->setCurrentWidget(PageControl->currentWidget() == standardPage ? ezSearchPage : standardPage);
}

void TUsersForm::keyReleaseEvent(QKeyEvent* event)
{
    // Handles F3 when the form itself gets the key; eventFilter handles it for the filtered
    // children.
    if (event->key() == Qt::Key_F3) {
        SwitchPages();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool TUsersForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Checked first, for every watched object, so F3 switches pages from any of them; auto-repeats
    // are ignored.
    if (type == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3 &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        SwitchPages();
        return true;
    }
    if (watched == NewLook && type == QEvent::KeyPress)
        return GridKey(static_cast<QKeyEvent*>(event));
    if (watched == srchUsr && type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        NewLook->setFocus();
        return true;
    }
    if (watched == CatTree && type == QEvent::KeyPress)
        return CatTreeKey(static_cast<QKeyEvent*>(event)->text());
    if (watched == usersCountLBL && type == QEvent::MouseButtonRelease) {
        mnuSortUsers->popup(sortUsersBtn->mapToGlobal(QPoint(0, sortUsersBtn->height())));
        return true;
    }
    if (watched == NewLook->viewport()) {
        if (type == QEvent::Enter || type == QEvent::MouseMove)
            mouseInGrid_ = true;
        else if (type == QEvent::Leave)
            mouseInGrid_ = false;
        // The tooltip event is always consumed, so the hint panel replaces Qt's own tooltip.
        // Position and in-cell position are stored for UserHintTimerTimer.
        if (type == QEvent::ToolTip) {
            const QPoint at = static_cast<QHelpEvent*>(event)->pos();
            mouseInGrid_ = true;
            NewLook_CursorPos = at;
            const QModelIndex cell = NewLook->indexAt(at);
            NewLook_MouseInCellPos = cell.isValid() ? at - NewLook->visualRect(cell).topLeft() : at;
            if (HintPauseArmsTimer(at.y()))
                UserHintTimer->start();
            return true;
        }
    }
    if (watched == adminPanel && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove)) {
        // The panel follows the mouse while the left button is held on it.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The grab offset is taken at the press. Each move shifts the panel by the distance from
        // it, keeping the grabbed point under the cursor. These events are not consumed.
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            adminGrab_ = mouse->position().toPoint();
        else if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton))
            adminPanel->move(adminPanel->mapToParent(mouse->position().toPoint() - adminGrab_));
    }
    return QWidget::eventFilter(watched, event);
}

// --- menus ---

void TUsersForm::UpdateObjectMenu()
{
    TObjectMenuInputs inputs;
    inputs.admin = host_.AdminOptions();
    // Without a current row the row inputs keep their defaults.
    if (const TFoundUserRow* row = CurrentRow())
        inputs.row = {row->id, row->main_type, row->active_services, row->cb_nav, row->has_display};
    for (const TFavoritesRec& group : favorites)
        inputs.favorites.push_back(group.List);
    Actions->EnableDisableMenuItems(*PopupMenu, inputs, groupPopupMenu);
}

void TUsersForm::PopupMenuPopup()
{
    // Opened over the search window's objects: the object chosen there is shown first.
    if (PageControl->currentWidget() == ezSearchPage) {
        // An id of 0 means nothing is chosen in the search window.
        if (TUsersSearchForm* search = SearchForm(); search != nullptr && search->CurrentUserID() != 0)
            DoSelectUserID(search->CurrentUserID());
    }
    UpdateObjectMenu();
}

void TUsersForm::groupPopupMenuPopup()
{
    // A pending tree change is applied first, so currentCategory matches the selection the menu
    // opens for.
    if (CatTreeChangeTimer->isActive())
        CatTreeChangeTimerTimer();
    const TAdminOptions& admin = host_.AdminOptions();
    // aid "1" unlocks every item gated below.
    const bool root = admin.aid == QLatin1String("1");
    auto action = [this](const char* name) { return FindMenuItem(*groupPopupMenu, QLatin1String(name)); };
    action("mnuGroupPrecalcHistory")->setEnabled(admin.can_precalc_pathbook || root);
    action("subMenuCopy")->setVisible(root);
    action("actmGrpUploadRefuel")->setVisible(admin.can_upload_grp_fuel || root);
    action("mnuGrpSetupMenu")->setVisible(admin.can_edit_user_view || admin.adminTYPE == 1);
    action("mnuTableView")->setEnabled(admin.admGRPUsersList);
    Actions->EnableDisableMainOptions(*groupPopupMenu);
    action("mnuFavoritesRename")->setVisible(currentCategory < 0);
    // For category 0 every item ends up disabled. For a favorites group (below 0) only
    // mnuGrpSetupMenu stays shown and usable. The loop overrides everything set above, including
    // EnableDisableMainOptions.
    if (currentCategory <= 0) {
        for (QAction* item : groupPopupMenu->actions())
            item->setEnabled(false);
        const bool favoritesGroup = currentCategory < 0;
        action("mnuGrpSetupMenu")->setVisible(favoritesGroup);
        action("mnuGrpSetupMenu")->setEnabled(favoritesGroup);
    }
}

void TUsersForm::SortMenuClick(int tag)
{
    const auto& items = SortMenuItems();
    // An out-of-range tag is also ignored.
    if (tag < 0 || tag >= kSortMenuItemCount || items[static_cast<size_t>(tag)].tag == 4)
        return;  // the status sort is only recognised from the settings
    for (QAction* action : mnuSortUsers->actions())
        action->setChecked(action->data().toInt() == tag);
    sortFields = items[static_cast<size_t>(tag)].sortText;
    // The choice is saved, then the rows already listed are resorted without rereading the table;
    // the current object stays selected.
    host_.DoIniChange(kUsersFormSection, kSortByKey, sortFields);
    const TFoundUserRow* current = CurrentRow();
    const int currentId = current != nullptr ? current->id : 0;
    std::vector<TFoundUserRow> rows = usersModel->Rows();
    SortFoundUsers(rows, sortFields);
    usersModel->SetRows(std::move(rows));
    SetRowHeights();
    LocateUserInList(currentId);
}

void TUsersForm::EditTimerChangedTimer()
{
    EditTimerChanged->stop();
    // The list is then rebuilt through CatTreeChangeTimer, 200 ms later.
    CatTreeChangeTimer->start();
}

void TUsersForm::CategoryResizeTimerTimer()
{
    CategoryResizeTimer->stop();
    // The panel height is saved 1 s after the splitter last moved.
    host_.DoIniChange(kUsersFormSection, kCategoryHeightKey, QString::number(CategoryPanel->height()));
}

void TUsersForm::SetDashboardGprsMode()
{
    // Does nothing when the host has no dashboard.
    if (TTabloInterface* dashboard = host_.TabloForm())
        dashboard->SetShowMode(TShowMode::smGPRS);
}

TUsersSearchForm* TUsersForm::SearchForm() const
{
    // null when the host's search window is absent or not a TUsersSearchForm.
    return qobject_cast<TUsersSearchForm*>(host_.UsersSearchForm());
}

void TUsersForm::ActivateSearchPage()
{
    // Already placed in searchHost: nothing more to do.
    if (SearchForm() != nullptr && SearchForm()->parentWidget() == searchHost)
        return;
    // The links let the search window select nodes and objects here and return to the standard
    // page.
    TUsersSearchLinks links;
    links.FindNodeById = [this](int id) { return catModel->FindNodeById(id); };
    links.SelectNode = [this](int node) { SelectNode(node); };
    links.DoSelectUserID = [this](int id) { return DoSelectUserID(id); };
    links.ShowStandardPage = [this] { PageControl->setCurrentWidget(standardPage); };
    TUsersSearchForm* search = UsersSearchFormFor(host_, searchHost, links);
    // The search window shares PopupMenu, which is why PopupMenuPopup checks for the search page.
    search->SetObjectMenu(PopupMenu);
    search->show();
}
