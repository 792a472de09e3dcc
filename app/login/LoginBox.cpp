/*
 * Builds the borderless login dialog by hand at fixed pixel positions, lists the connection
 * profiles from the login state's lines, and on the login button hands the typed values to the
 * functions of LoginSession. The constructor builds the parts top to bottom, wires the signals,
 * then FormCreate colours the title strip and starts the one-shot focus timer. Each show made by
 * the program centres the dialog, puts the command-line user name and password into the edits and
 * refills the profile list. Choosing a profile stores it and puts it in force at once.
 * RunLoginDialog adapts the dialog for start-up, runs it modally and stores the login language
 * after a login.
 */
#include "app/login/LoginBox.h"

#include "app/forms/uDefForm.h"
#include "app/login/LoginSession.h"
#include "app/net/ZelkNetLib.h"
#include "app/settings/uConnectionProfiles.h"
#include "app/settings/uSettings.h"
#include "app/settings/uSettingsKeys.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "core/ui/Dialogs.h"
#include "core/texts/uLabels.h"
#include "platform/ProcessWide.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <exception>
#include <memory>

// SpeedButton1Click tests this hook before calling it, so while it is empty the "..." button only
// refills the profile list.
std::function<void(QWidget* owner)> OpenOptionsWindow = ProcessWide(OpenOptionsWindow, nullptr);

namespace {

// MainPanel covers this whole client area, so presses that reach the panel anywhere in the dialog
// go through the drag filter.
constexpr int kFormWidth = 512;
constexpr int kFormHeight = 271;
// StartupTimer's delay before the user name edit takes the focus.
constexpr int kFocusDelayMs = 100;
const QColor kTopPanelColor(48, 78, 107);

// Where the controls lie, in pixels of the client area.
constexpr int kTopPanelHeight = 32;
// Labels run from 24 to 174, fields from 180 to 476; the options button then sits at 476 + 4 = 480
// and ends at 504, inside the 512-pixel width.
constexpr int kLabelLeft = 24;
constexpr int kLabelWidth = 150;
constexpr int kFieldLeft = 180;
constexpr int kFieldWidth = 296;
constexpr int kRowHeight = 24;
// Rows are 36 pixels apart for the user name and password, with a wider gap before the profile row
// at 144.
constexpr int kUserRow = 62;
constexpr int kPasswordRow = 98;
constexpr int kProfileRow = 144;
constexpr int kLanguageWidth = 140;
constexpr int kGap = 4;
// The buttons span 220 to 250, leaving 21 pixels below them in the 271-pixel height.
constexpr int kButtonRow = 220;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;

// Sets the object name and hands back the same pointer, so a control is made, named and stored in
// one expression.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

// The label is not kept anywhere; its parent owns and deletes it.
QLabel* FieldLabel(QWidget* parent, const QString& text, int top)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(kLabelLeft, top, kLabelWidth, kRowHeight);
    return label;
}

// The wait cursor for as long as the object lives.
class TWaitCursor {
public:
    // Qt's override cursors form a stack, so each object pushes exactly one wait cursor and its
    // destructor pops exactly that one; copying is forbidden so no cursor is popped twice.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// The Build steps must run before the connects and event filters, which use the control pointers
// they set; FormCreate runs last because it uses TopPanel and StartupTimer.
TLoginForm::TLoginForm(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("LoginForm"));
    setFixedSize(kFormWidth, kFormHeight);
    DefForm = new TDefForm(this, QStringLiteral("TLoginForm"));

    BuildPanels();
    BuildLoginFields();
    BuildProfileRow();
    BuildButtons();

    // The timer is started in FormCreate at construction, so its 100 ms count from creation, not
    // from the show.
    StartupTimer = Named(new QTimer(this), "StartupTimer");
    StartupTimer->setSingleShot(true);
    StartupTimer->setInterval(kFocusDelayMs);

    connect(netProfile, &QComboBox::currentIndexChanged, this, &TLoginForm::netProfileChange);
    connect(OptionsBtn, &QToolButton::clicked, this, &TLoginForm::SpeedButton1Click);
    connect(LogBtn, &QPushButton::clicked, this, &TLoginForm::LogBtnClick);
    connect(XiButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(StartupTimer, &QTimer::timeout, this, &TLoginForm::StartupTimerTimer);
    // The frameless dialog has no title bar, so left presses on these two panels are what move it.
    MainPanel->installEventFilter(this);
    TopPanel->installEventFilter(this);

    FormCreate();
}

void TLoginForm::BuildPanels()
{
    MainPanel = Named(new QFrame(this), "MainPanel");
    MainPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    MainPanel->setGeometry(0, 0, kFormWidth, kFormHeight);

    // TopPanel is a child of MainPanel over its top 32 pixels; RunLoginDialog writes the title
    // into it.
    TopPanel = Named(new QLabel(MainPanel), "TopPanel");
    TopPanel->setGeometry(0, 0, kFormWidth, kTopPanelHeight);
    TopPanel->setAlignment(Qt::AlignCenter);
}

void TLoginForm::BuildLoginFields()
{
    FieldLabel(MainPanel, QStringLiteral("Потребителско име "), kUserRow);
    username = Named(new QLineEdit(MainPanel), "username");
    username->setGeometry(kFieldLeft, kUserRow, kFieldWidth, kRowHeight);

    FieldLabel(MainPanel, QStringLiteral("Парола "), kPasswordRow);
    password = Named(new QLineEdit(MainPanel), "password");
    password->setGeometry(kFieldLeft, kPasswordRow, kFieldWidth, kRowHeight);
    password->setEchoMode(QLineEdit::Password);
    password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42 }"));
}

void TLoginForm::BuildProfileRow()
{
    LangAndConLbl = Named(new QLabel(QStringLiteral("Език и свързаност"), MainPanel),
                          "LangAndConLbl");
    LangAndConLbl->setGeometry(kLabelLeft, kProfileRow, kLabelWidth, kRowHeight);
    LangOptions = Named(new QComboBox(MainPanel), "LangOptions");
    LangOptions->setGeometry(kFieldLeft, kProfileRow, kLanguageWidth, kRowHeight);
    LangOptions->addItems({QStringLiteral("Български"), QStringLiteral("English"),
                           QStringLiteral("Македонски")});
    // No language is chosen at first, so LoginLanguage receives -1 unless the user picks one.
    LangOptions->setCurrentIndex(-1);
    LangOptions->setToolTip(QStringLiteral("Изберете език за работа"));
    // profileLeft = 180 + 140 + 4 = 324, and the width 180 + 296 - 324 = 152 makes the profile
    // list end at 476 like the edits.
    const int profileLeft = kFieldLeft + kLanguageWidth + kGap;
    netProfile = Named(new QComboBox(MainPanel), "netProfile");
    netProfile->setGeometry(profileLeft, kProfileRow, kFieldLeft + kFieldWidth - profileLeft,
                            kRowHeight);
    netProfile->setToolTip(QStringLiteral(
        "Изберете профил на сървър за работа. Профилите могат да бъдат създавани от "
        "настройките на приложението."));
    OptionsBtn = Named(new QToolButton(MainPanel), "SpeedButton1");
    OptionsBtn->setText(QStringLiteral("..."));
    OptionsBtn->setGeometry(kFieldLeft + kFieldWidth + kGap, kProfileRow, kRowHeight,
                              kRowHeight);
}

void TLoginForm::BuildButtons()
{
    OffLineBtn = Named(new QPushButton(QStringLiteral("Offline"), MainPanel), "OffLineBtn");
    OffLineBtn->setGeometry(kLabelLeft, kButtonRow, kButtonWidth, kButtonHeight);
    // closeLeft = 180 + 296 - 100 = 376 aligns the close button's right edge with the edits;
    // LogBtn then sits at 376 - 4 - 100 = 272.
    const int closeLeft = kFieldLeft + kFieldWidth - kButtonWidth;
    LogBtn = Named(new QPushButton(QStringLiteral("Влез"), MainPanel), "LogBtn");
    LogBtn->setGeometry(closeLeft - kGap - kButtonWidth, kButtonRow, kButtonWidth, kButtonHeight);
    // Enter in either edit presses LogBtn; the close button never becomes the default, even while
    // it has the focus.
    LogBtn->setDefault(true);
    XiButton2 = Named(new QPushButton(QStringLiteral("Затвори"), MainPanel), "XiButton2");
    XiButton2->setGeometry(closeLeft, kButtonRow, kButtonWidth, kButtonHeight);
    XiButton2->setAutoDefault(false);
}

void TLoginForm::FormCreate()
{
    DefForm->FormCreate();
    // A label paints no background of its own, so without this the palette's Window colour would
    // not show.
    TopPanel->setAutoFillBackground(true);
    QPalette palette = TopPanel->palette();
    palette.setColor(QPalette::Window, kTopPanelColor);
    palette.setColor(QPalette::WindowText, Qt::white);
    TopPanel->setPalette(palette);
    StartupTimer->start();
}

void TLoginForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimizing; only
    // shows made by the program reset the edits and the profile list, so typed values survive a
    // restore.
    if (!event->spontaneous())
        FormShow();
}

void TLoginForm::FormShow()
{
    CenterOnScreen(this);
    // Every program-made show overwrites whatever was typed before the dialog was hidden.
    username->setText(Process.CmdLineUser);
    password->setText(Process.CmdLinePassword);
    FillLoginProfile();
}

// windowHandle() is null until the dialog has a native window; startSystemMove hands the drag to
// the window system, and returning true keeps the press from going further.
bool TLoginForm::eventFilter(QObject* watched, QEvent* event)
{
    // Pressing on either panel drags the whole window.
    if ((watched == MainPanel || watched == TopPanel) &&
        event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginForm::FillLoginProfile()
{
    // Filling the list chooses nothing: the active profile is already in force.
    const QSignalBlocker blocker(netProfile);
    // The combo entries, arrProfile and profileLines_ are cleared and filled together so that
    // entry i always matches arrProfile[i] and profileLines_[i].
    netProfile->clear();
    arrProfile.clear();
    profileLines_.clear();
    const QStringList& lines = MainState.connectionRecordsSTR;
    for (int i = 0; i < lines.size(); ++i) {
        // Free slots between stored profiles are no profiles.
        if (lines.at(i).isEmpty())
            continue;
        // With lines "A", "", "B" the list gets two entries, and profileLines_ holds 0 and 2.
        const TConnectionRecord rec = strToConnectionRecord(lines.at(i));
        netProfile->addItem(rec.title);
        arrProfile.append(rec.id);
        profileLines_.append(i);
    }
    // The entry of the profile in force: the one the settings pass chose.
    const int active = FindConnectionLine(lines, MainState.activeConnection);
    // When the active line is not among profileLines_, indexOf gives -1 and the list shows no
    // selection; the cast narrows the qsizetype result.
    netProfile->setCurrentIndex(static_cast<int>(profileLines_.indexOf(active)));
}

void TLoginForm::netProfileChange()
{
    // An index of -1 (no selection) or one past the stored ids changes nothing.
    const int index = netProfile->currentIndex();
    if (index < 0 || index >= arrProfile.size())
        return;
    MainState.activeConnection = arrProfile.at(index);
    // The state takes the new id before the write; a failed write is reported and the profile is
    // still put in force below.
    if (!SetIniValue(SettingsKeys::ActiveConnection.section, SettingsKeys::ActiveConnection.key,
                     MainState.activeConnection, QString()))
        HandleUncaughtException(QStringLiteral("Cannot store the active connection in ") +
                                SettingsFileName(QString()));
    strToCurrentConnectionProfile(MainState.connectionRecordsSTR.at(profileLines_.at(index)));
}

void TLoginForm::SpeedButton1Click()
{
    // Only std::exception is caught here; the options window opens whether or not the read
    // succeeded.
    try {
        ReadAdvancedIni();
    } catch (const std::exception&) {
        // The options window shows what it can read.
    }
    if (OpenOptionsWindow)
        OpenOptionsWindow(this);
    // Refilled after the options window returns so the list shows the connection lines the login
    // state then holds.
    FillLoginProfile();
}

void TLoginForm::LogBtnClick()
{
    const QString user = username->text();
    const QString secret = password->text();
    // The user name is checked first, so with both edits empty only its message appears and it
    // takes the focus.
    switch (CheckLoginInput(user, secret)) {
    case TLoginInputCheck::MissingUsername:
        MessageDlg(ApplicationTexts().label_PleaseEnterUsername(), mtError, {mbOK});
        username->setFocus();
        return;
    case TLoginInputCheck::MissingPassword:
        MessageDlg(ApplicationTexts().label_PleaseEnterPassword(), mtError, {mbOK});
        password->setFocus();
        return;
    case TLoginInputCheck::Ready:
        break;
    }

    // Disabling MainPanel also disables every button, all of them its children, so no second login
    // or close can start while the request runs.
    LogBtn->setEnabled(false);
    MainPanel->setEnabled(false);
    // Held through a pointer so the retry callback, capturing it by reference, can drop the cursor
    // for the question and make a new one for the next attempt.
    auto waitCursor = std::make_unique<TWaitCursor>();
    const std::optional<QString> reply = SendLoginRequest(user, secret, [&waitCursor] {
        // The question shows the ordinary cursor; the next attempt the wait cursor.
        waitCursor.reset();
        const bool again = MessageDlg(ApplicationTexts().label_NoConnectionToTheServer(), mtError,
                                      {mbAbort, mbRetry}) == mrRetry;
        if (again)
            waitCursor = std::make_unique<TWaitCursor>();
        return again;
    });
    // After an Abort the callback has already dropped the cursor and this reset does nothing;
    // either way the normal cursor is back before any message below.
    waitCursor.reset();
    LogBtn->setEnabled(true);
    MainPanel->setEnabled(true);
    // nullopt means the user chose Abort; the dialog stays open with the typed values.
    if (!reply)
        return;

    if (!IsLoginSuccess(*reply)) {
        MessageDlg(ApplicationTexts().label_WrongUsernameOrPassword(), mtError, {mbOK});
        return;
    }
    // In the start-up dialog the language list is hidden and left at -1, so LoginLanguage yields
    // its default code there.
    CompleteLogin(user, secret, *reply, LoginLanguage(LangOptions->currentIndex()),
                  ShowLimitedText);
    accept();
}

// Runs once, 100 ms after construction, to put the focus into the user name edit.
void TLoginForm::StartupTimerTimer()
{
    StartupTimer->stop();
    username->setFocus();
}

// Without an owner the unique_ptr deletes the form when the function returns; with one, the
// owner's deletion does.
bool RunLoginDialog(QWidget* owner, const std::function<void(const QString&)>& showLimitedText)
{
    // Owned by the main window, it stays in memory once closed.
    std::unique_ptr<TLoginForm> unowned;
    auto* form = new TLoginForm(owner);
    if (!owner)
        unowned.reset(form);
    // The profile list is moved to the password's x and width, 180 and 296, taking the room of the
    // hidden language list.
    form->LangOptions->hide();
    form->OffLineBtn->hide();
    form->netProfile->setGeometry(form->password->x(), form->netProfile->y(),
                                  form->password->width(), form->netProfile->height());
    form->LangAndConLbl->setText(QStringLiteral("Профил свързаност"));
    form->TopPanel->setText(QStringLiteral("Halvetorn Login"));
    form->ShowLimitedText = showLimitedText;

    const int result = form->exec();
    // Any other result leaves the settings and the offline flag untouched.
    if (result != mrOk && result != mrIgnore)
        return false;
    // The language stored is the one CompleteLogin put into the login record; a failed write is
    // reported and the function still returns true.
    if (!SetIniValue(SettingsKeys::Language.section, SettingsKeys::Language.key,
                     RequestContext.LoginRecord.lang, QString()))
        HandleUncaughtException(QStringLiteral("Cannot store the language in ") +
                                SettingsFileName(QString()));
    // The offline flag is set on every successful return, so a normal OK clears it.
    MainState.offline = result == mrIgnore;
    return true;
}
