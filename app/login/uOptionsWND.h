#pragma once
// The options window: the connection profiles in a table with their edits,
// the button that carries a changed server into a profile's other addresses,
// and the transport switch. OK stores the profiles (see
// app/settings/ConnectionTable.h) and puts the active one in force at once;
// a profile that cannot be stored keeps the window open with a message
// naming its row. The transport switch is applied however the window closes.

#include "platform/MemTable.h"

#include <QDialog>

class MemTableModel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* owner = nullptr);

    // The connection profiles as edited, one row each.
    const MemTable& Connections() const { return kbmConnections; }

    void InsertRow();
    void DeleteRow();
    void PostRow();
    void SpeedButton2Click();
    // Stores the profiles and closes with OK; stays open when they cannot be
    // stored.
    void BitBtn2Click();

private:
    // The opener fills the window and reads its transport choice.
    friend void mnuOptionsWNDOpen(QWidget* owner);

    // The controls carry these names as object names (the names language
    // files know them by).
    QTabWidget* PageControl;
    QTableView* DBGridEh2;  // the profiles by name
    // The navigator: insert, delete, post.
    QToolButton* NavInsert;
    QToolButton* NavDelete;
    QToolButton* NavPost;
    QLineEdit* DBEdit16;  // description
    QLineEdit* DBEdit17;  // main_server
    QToolButton* SpeedButton2;  // the server everywhere
    QLineEdit* DBEdit18;  // main_script
    QLineEdit* DBEdit19;  // proxy_address
    QLineEdit* DBEdit20;  // proxy_port
    QLineEdit* DBEdit21;  // proxy_un
    QLineEdit* DBEdit22;  // proxy_pw, shown as bullets
    QCheckBox* DBCheckBoxEh3;  // basic_auth
    QLineEdit* DBEdit25;  // software_url
    QCheckBox* useWinInet;
    QPushButton* BitBtn2;  // OK
    QPushButton* BitBtn3;  // Cancel

    MemTable kbmConnections;

    void BuildWidgets();
    // The edits show the current row.
    void LoadEdits();
    void EditField(const QString& field, const TFieldValue& value);
    void SelectCurrentRow();

    MemTableModel* model_;
    bool loading_ = false;
};

// Opens the options window over `owner` with the profiles in force, stores
// them on OK and applies the transport switch either way.
void mnuOptionsWNDOpen(QWidget* owner);
