#pragma once
// The login dialog: user name, password and the server connection profile.
// It sends the login through the request layer, asks to abort or retry when
// the server cannot be reached, and closes with OK once the server has
// accepted the login (see app/login/LoginSession.h for the steps behind it).
// It is borderless and dragged by its panels.

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TDefForm;

// Opens the options window over `owner`; set by the options window's unit.
// Empty: the "..." button opens nothing.
extern std::function<void(QWidget* owner)> OpenOptionsWindow;

class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* owner = nullptr);

    // The profile ids in the order of the entries of the profile list.
    const QStringList& ProfileIds() const { return arrProfile; }

    // Lists the connection profiles and selects the active one, without
    // putting any profile in force.
    void FillLoginProfile();
    // The chosen profile becomes the active one: stored as
    // `active_connection` and put in force.
    void netProfileChange();
    void SpeedButton1Click();
    void LogBtnClick();
    void StartupTimerTimer();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The start-up dialog hides the language list and the offline button.
    friend bool RunLoginDialog(QWidget* owner,
                               const std::function<void(const QString&)>& showLimitedText);

    // The controls carry these names as object names (the names language
    // files know them by), except the options button.
    QFrame* MainPanel;
    QLabel* TopPanel;  // the title strip
    QLineEdit* username;
    QLineEdit* password;
    QPushButton* LogBtn;
    QPushButton* XiButton2;   // "Затвори": closes with Cancel
    QPushButton* OffLineBtn;  // offline start: hidden, no action in this edition
    QComboBox* LangOptions;   // language choice
    QComboBox* netProfile;    // connection profiles
    QLabel* LangAndConLbl;
    QToolButton* OptionsBtn;  // "..." (object name "SpeedButton1"): the options window
    // 100 ms, one shot, started at creation: puts the focus into the user name.
    QTimer* StartupTimer;  // object name "StartupTimer"
    TDefForm* DefForm;

    // Shows the account's limitation text of a successful login (the main
    // window's label); empty: shown nowhere.
    std::function<void(const QString&)> ShowLimitedText;

    QStringList arrProfile;  // see ProfileIds()

    // The dialog's parts, top to bottom.
    void BuildPanels();
    void BuildLoginFields();
    // The language list, the profile list and the options button.
    void BuildProfileRow();
    void BuildButtons();
    void FormCreate();
    void FormShow();

    // The profile line (index into the login state's lines) of each entry.
    QList<int> profileLines_;
};

// Shows the login dialog modally, owned by `owner`, as the start-up does: no
// language list, no offline button, the profile list under the password.
// True when the user logged in; the login language is then stored as the
// setting `language` of section `setup`. False when the dialog was closed:
// the run ends. A successful login hands the account's limitation text to
// `showLimitedText`.
bool RunLoginDialog(QWidget* owner,
                    const std::function<void(const QString&)>& showLimitedText = {});
