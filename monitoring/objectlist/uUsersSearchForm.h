#pragma once
// The object search window: a grid of groups above and a grid of objects
// below, each filtered while the user types into its search bar. Enter or a
// double click on a group selects it in the object list's tree, on an object
// shows that object in the list; either way the list comes back. The object
// list window creates it once per run inside its search page; the host keeps
// it. Its grids are filled once, when it has been created.

#include "monitoring/host/MonitoringHost.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class MemTable;
class QLineEdit;
class QMenu;
class QSortFilterProxyModel;
class QSplitter;
class QStandardItemModel;
class QTableView;
class QTimer;
class TDefForm;

// One row of either grid; `category` is 0 in the groups grid.
struct TSearchRow {
    int id = 0;
    QString title;
    int category = 0;

    bool operator==(const TSearchRow&) const = default;
};

// An object's title in the objects grid: model, plate, device uid and SIM
// number, joined by ", ".
QString SearchUserTitle(const QString& model, const QString& reg_number, const QString& uid, const QString& gsm);
// One row per record of the objects table, in its order, whatever the category.
std::vector<TSearchRow> FillSearchUsers(const MemTable& users);
// The groups the search offers: every category whose parent is a category of
// type 100, in the table's order; categories of type 100 themselves are not
// offered, nor are deeper levels.
std::vector<TSearchRow> FillSearchCats(const MemTable& categories);

// What the window asks of the object list window.
struct TUsersSearchLinks {
    std::function<int(int id)> FindNodeById;  // the tree's first node with that id; -1 when none
    std::function<void(int node)> SelectNode;  // selects, expands and scrolls the node into view
    std::function<bool(int userId)> DoSelectUserID;
    std::function<void()> ShowStandardPage;
};

class TUsersSearchForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 302;
    static constexpr int kClientHeight = 524;
    static constexpr int kGroupsHeight = 212;
    static constexpr int kStartupInterval = 10;  // ms

    explicit TUsersSearchForm(TMonitoringHost& host = MonitoringHost(), QWidget* parent = nullptr);

    TUsersSearchLinks Links;

    // Fills both grids from the data module's tables (once, from StartupTimer).
    void StartupTimerTimer();
    // Selects the group's node in the list's tree; false when the tree has none.
    bool LocateGroupID(int id);
    // The current group or object chosen: the tree or the list shows it and
    // the list's standard page comes back.
    void DBGridEh1DblClick();
    void DBGridEh2DblClick();
    // Refills the object row of the objects table's current record; a record
    // the grid does not hold changes nothing.
    void FindAndFillUserFromCentralDB();

    // The id of the current row of each grid; 0 when the grid has none.
    int CurrentGroupID() const;
    int CurrentUserID() const;
    // The menu the objects grid opens (the object list's object menu).
    void SetObjectMenu(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMonitoringHost& host_;
    QMenu* objectMenu_ = nullptr;

    // The controls and the grids' rows, each found by its object name (a
    // search bar's is its grid's name + "Search").
    QWidget* Panel1;
    QLineEdit* CatsSearch;
    QTableView* DBGridEh1;
    QSplitter* LSplitter;
    QWidget* Panel2;
    QLineEdit* UsersSearch;
    QTableView* DBGridEh2;
    QStandardItemModel* memCats;
    QStandardItemModel* memUsers;
    QSortFilterProxyModel* CatsFilter;
    QSortFilterProxyModel* UsersFilter;
    QTimer* StartupTimer;
    QTimer* UsersTimer;  // runs nothing
    TDefForm* DefForm;
};

// The search window of the list's search page: the one the host keeps, or a
// new one, kept by the host and placed into `page`, filling it. The links
// are set on it either way.
TUsersSearchForm* UsersSearchFormFor(TMonitoringHost& host, QWidget* page, const TUsersSearchLinks& links);
