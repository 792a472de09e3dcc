#pragma once
// The object list window's controls under the names its language files and
// tests address them by, made and laid out by setupUi: the pages, the group
// panel with the category tree and its search bar, the tool strip with the
// count, sort button and search edit, the list, the hidden administrator
// panel and the hint bubble. The window's behaviour is TUsersForm's, and the
// controls are its own: other units and the tests reach them through the
// window's interface or by their object names.

#include <functional>

class MemTable;
class QDataWidgetMapper;
class QLabel;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;
class TCatTreeModel;
class TCatTreeView;
class TFECaptionPanel;
class TFoundUsersModel;

class TUsersFormUi {
protected:
    // Makes the controls on `form`; `adminType` tells the tree's painter the
    // administrator's type.
    void setupUi(QWidget* form, const std::function<int()>& adminType);
    // The administrator panel's page: an edit per field of the objects
    // table's current record and the Post button.
    void SetupAdminPanel(MemTable* users);

    QTabWidget* PageControl;
    QWidget* standardPage;
    QWidget* ezSearchPage;
    QWidget* searchHost;  // where the object search window goes
    TFECaptionPanel* CategoryPanel;
    TCatTreeView* CatTree;
    TCatTreeModel* catModel;
    QWidget* srchPanel;
    QLabel* searchLbl;
    QToolButton* btnSearchPrev;
    QToolButton* btnSearchNext;
    QLabel* SearchResultsPanel;
    QToolButton* btnSearchPage;
    QSplitter* UsersCatSplitter;
    QWidget* XiPanel3;
    QLabel* usersCountLBL;
    QToolButton* sortUsersBtn;
    QToolButton* adminBTN;
    QLabel* Image1;
    QLineEdit* srchUsr;
    QTableView* NewLook;
    TFoundUsersModel* usersModel;
    QWidget* Panel2;
    QToolButton* btnNormalView;
    QLabel* loadingUsersPanel;
    QTabWidget* adminPanel;
    QDataWidgetMapper* adminMapper;
    QLabel* HintPanel;
};
