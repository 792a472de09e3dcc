#pragma once
// The monitoring object list window: the category tree with the favourites
// groups above, the searchable, sortable list of object cards below, status
// hints over the cards' icons, the object, group and sort menus, a hidden
// administrator panel over the objects table, and a second page that holds
// the object search window. The list stays empty until a group is chosen.
// The tree's and the favourites groups' handlers are in uUsersFormTree.cpp.

#include "monitoring/objectlist/FoundUsersModel.h"
#include "monitoring/host/MonitoringHost.h"
#include "monitoring/objectlist/UsersCatTree.h"
#include "monitoring/objectlist/UsersFavorites.h"
#include "monitoring/objectlist/UsersListRows.h"
#include "monitoring/objectlist/uUsersFormUi.h"

#include <QWidget>

#include <functional>
#include <unordered_map>
#include <vector>

class QMenu;
class QTimer;
class TDefForm;
class TMyActions;
class TUser100CoordLoads;
class TUsersSearchForm;

// Starts fetching an object's last positions; `done` is called later, on the
// GUI thread, with the uid asked for and the positions read.
using TUser100Done = std::function<void(const QString& uid, const TUser100Coord& positions)>;
using TUser100Load = std::function<void(const QString& uid, TUser100Done done)>;

class TUsersForm : public QWidget, private TUsersFormUi {
    Q_OBJECT
public:
    explicit TUsersForm(TMonitoringHost& host = MonitoringHost(), QWidget* parent = nullptr);
    ~TUsersForm() override;

    // --- operations of the window ---
    void FillCatsAndUsersData(bool docatChange);
    void FilterUsers();
    void CopyusersFromDMTable(bool all);
    bool DoSelectUserID(int user_id);
    // The map caption (html) or the plain caption of row `index` (-1: the current row).
    QString getSelUserCaption(int index, bool html) const;
    // The current row's list caption; with `changeDB` also kept as its c_title.
    QString ChangeCurrentUserLabel(bool changeDB);
    // The list caption of a row, as its card shows it.
    QString RowCaption(const TFoundUserRow& row) const;
    // The current row, -1 when none.
    int CurrentUserIndex() const;
    const TFoundUserRow* CurrentRow() const;
    void AddPNTToUser100(const QString& uid, double lat, double lon);
    void LoadUser100EventsIfNeed();
    void LoadUser100EventsIfNeedOnTerminate(const QString& uid, const TUser100Coord& positions);
    // Nothing to show it on in this edition.
    void ShowUser100EventsOnMap() {}
    // One field of every row in list order, joined by ",": id, uid, gsm, model or reg_number.
    QString GetFieldForCliboard(const QString& field) const;
    // Draws row `row` into `cell` and keeps its hint records.
    void DrawUserData(QPainter& canvas, const QRect& cell, int row, bool selected);

    // --- menus ---
    // The object menu's state for the current row and administrator; run
    // when the menu opens.
    void UpdateObjectMenu();
    void PopupMenuPopup();
    void groupPopupMenuPopup();
    void mnuFavoritesClick(int index);
    void mnuFavoritesRenameClick();
    void SortMenuClick(int tag);

    // --- the tree ---
    void CatTreeChange(int node);
    void CatTreeChangeTimerTimer();
    void LoadFavoritesList();
    void SaveFavoritesList();
    // A key typed in the tree, by its text; false for keys without one.
    bool CatTreeKey(const QString& text);
    void doSelectNodeIndex(bool forward);
    void EndTreeSearch();
    // An object dropped on a node.
    void CatTreeDrop(int node, const TDragUserEvent& object);

    // --- timers' handlers ---
    void StartupTimerTimer();
    void EditTimerChangedTimer();
    void UserHintTimerTimer();
    void CategoryResizeTimerTimer();

    void ShowGridItemHint(const QString& text, QPoint mouse);

    // Seams: where the last positions come from (a load on its own thread;
    // none: nothing is fetched), how a request is sent (the request layer
    // with the progress window) and the input box of a rename.
    TUser100Load user100Load;
    std::function<QString(const QString& url)> send;
    std::function<bool(const QString& caption, const QString& prompt, QString& value)> inputQuery;

    // --- what the window shows ---
    // The start-up has filled the window.
    bool Loaded() const { return usersform_loaded; }
    // The chosen node's category (0 the main group, below 0 a favourites
    // group) and its caption.
    int CurrentCategory() const { return currentCategory; }
    const QString& CurrentCategoryCaption() const { return currentCategoryCaption; }
    // The categories the list shows, joined by ",".
    const QString& SelectedCats() const { return selectedCats; }
    // The uid of the object whose last positions are fetched.
    const QString& SelectedUID() const { return selectedUID; }
    const std::vector<TFavoritesRec>& Favorites() const { return favorites; }
    // The search typed into the tree.
    const TTreeSearch& TreeSearch() const { return searchTreeResult; }
    // The hint records of the object with that id as its card was last
    // drawn; null when it was not drawn since the last rebuild.
    const THintRecords* HintRecordsOf(int id) const;
    // The category tree, for the harness that clicks it.
    TCatTreeView* CategoryTree() const { return CatTree; }

signals:
    // The start-up has filled the window.
    void started();
    // A rebuild of the list ended with the list filled.
    void listRebuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    class TRebuildGuard;

    void BuildMenus();
    void ConnectControls();
    void FoundUsersMemAfterScroll();
    void LocateUserInList(int id);
    void SetRowHeights();
    void ShowTreeSearch();
    void SelectNode(int node);
    void FreeFavorites(bool empty_menu);
    void AddFavoritesMenuItems();
    void ActivateSearchPage();
    TUsersSearchForm* SearchForm() const;
    // A click on the list or the tree turns the open dashboard to GPRS events.
    void SetDashboardGprsMode();
    QString UsersOrderOf(int categoryId) const;
    bool GridKey(QKeyEvent* event);
    void SwitchPages();

    TMyActions* Actions;  // the actions the object and group menus show
    TUser100CoordLoads* user100Loads;
    QMenu* PopupMenu;
    QMenu* groupPopupMenu;
    QMenu* mnuSortUsers;

    QTimer* StartupTimer;
    QTimer* CatTreeChangeTimer;
    QTimer* EditTimerChanged;
    QTimer* TreeSearchTimer;
    QTimer* CategoryResizeTimer;
    QTimer* CurrentUserChanged;
    QTimer* DragTimer;
    QTimer* LoadCategoryRoutesTimer;
    QTimer* UserHintTimer;

    // --- state ---
    int FCurrentNode = -1;
    TTreeSearch searchTreeResult;
    QPoint NewLook_MouseInCellPos;
    QPoint NewLook_CursorPos;
    int currentCategory = 0;
    QString selectedCats;
    QString selectedUID;
    QString currentCategoryCaption;
    bool usersform_loaded = false;
    std::vector<TFavoritesRec> favorites;
    QString sortFields;
    // The hint records of each drawn object, by id.
    std::unordered_map<int, THintRecords> fumValues;

    TMonitoringHost& host_;
    TDefForm* DefForm;
    bool rebuilding_ = false;  // the list's display is frozen
    bool treeChangeAttached_ = false;
    bool mouseInGrid_ = false;
    QPoint adminGrab_;  // where the administrator panel was taken by the mouse
};
