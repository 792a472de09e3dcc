/*
 * Each box is first offered to the dialog test hook as a kind name, a text and button names, and
 * opens only when the hook leaves it unanswered. A message box is built on the heap under
 * DialogParent's choice of window, gets one widget per button in the set, runs modally, and its
 * clicked widget maps back to a TModalResult; the input box runs the same way with QInputDialog.
 * Both are held through QPointer because their parent may destroy them during exec. The Guarded
 * functions only hold a ModalDialogScope around the plain ones.
 */
#include "core/ui/Dialogs.h"

#include "core/dialogs/DialogTestHook.h"
#include "core/dialogs/GuardedDialogFlag.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QPushButton>

namespace {

// The kind name the test hook is shown; Title gives the window title instead, which differs for
// Confirmation and Custom.
QString KindName(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirmation");
    case mtCustom: return QStringLiteral("Custom");
    }
    // A value outside the enum falls back to Custom, as Title and IconOf fall back too.
    return QStringLiteral("Custom");
}

QString Title(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return QGuiApplication::applicationDisplayName();
}

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton StandardButtonOf(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return QMessageBox::Yes;
    case mbNo: return QMessageBox::No;
    case mbOK: return QMessageBox::Ok;
    case mbCancel: return QMessageBox::Cancel;
    case mbAbort: return QMessageBox::Abort;
    case mbRetry: return QMessageBox::Retry;
    case mbIgnore: return QMessageBox::Ignore;
    case mbNoToAll: return QMessageBox::NoToAll;
    case mbYesToAll: return QMessageBox::YesToAll;
    case mbHelp: return QMessageBox::Help;
    case mbAll: break;  // Qt has no standard "All" button
    }
    return QMessageBox::NoButton;
}

// Message texts from the language files and the server break lines with CR
// or CR LF.
QString DisplayText(QString text)
{
    // CR LF goes first: replacing lone CRs first would turn each CR LF into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Whether a box may belong to `window`: a visible window of ours that is no
// tool window, tooltip or popup.
bool CanOwnDialogs(const QWidget* window)
{
    if (!window->isWindow() || !window->isVisible())
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Tool && type != Qt::ToolTip && type != Qt::Popup;
}

// The window a box belongs to: the active window, else the modal window in
// force, else a visible window of ours. A box without one is a window of its
// own, and nothing would keep it above the window it was asked over.
QWidget* DialogParent()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (CanOwnDialogs(window))
            return window;
    }
    return nullptr;
}

TModalResult ShowBox(const QString& kind, const QString& title, QMessageBox::Icon icon,
                     const QString& text, TMsgDlgButtons buttons)
{
    // Done before the hook call, so the hook is shown the OK button too.
    if (buttons.Empty())
        buttons = {mbOK};
    QString pressed;
    // The hook answered, so no box opens; the pressed name is turned back into a button and its
    // result.
    if (AnswerDialogFromTestHook({kind, text, ButtonNames(buttons)}, pressed)) {
        TMsgDlgBtn button = mbOK;
        ButtonFromName(pressed, button);
        return ModalResultOf(button);
    }

    // On the heap: a window that goes while the box is open takes the box with it.
    QPointer<QMessageBox> box =
        new QMessageBox(icon, title, DisplayText(text), QMessageBox::NoButton, DialogParent());
    // Each added widget with its button, so the clicked widget can be mapped back.
    QList<QPair<QAbstractButton*, TMsgDlgBtn>> shown;
    for (int b = 0; b < kMsgDlgBtnCount; ++b) {
        const auto button = static_cast<TMsgDlgBtn>(b);
        if (!buttons.Contains(button))
            continue;
        // mbAll has no standard button, so it becomes a text button in the accept role.
        QAbstractButton* widget = button == mbAll
                                      ? box->addButton(QStringLiteral("All"), QMessageBox::AcceptRole)
                                      : box->addButton(StandardButtonOf(button));
        shown.append({widget, button});
    }
    box->exec();
    // The box is null when it went with its parent during exec.
    if (!box)
        return mrCancel;
    TModalResult result = mrCancel;
    // A clicked widget not in the list, or none, leaves mrCancel.
    for (const auto& [widget, button] : shown) {
        if (widget == box->clickedButton())
            result = ModalResultOf(button);
    }
    // Still alive here, so the box is deleted at once rather than left to its parent.
    delete box.data();
    return result;
}

}  // namespace

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return ShowBox(KindName(type), Title(type), IconOf(type), text, buttons);
}

void ShowMessage(const QString& text)
{
    ShowBox(QStringLiteral("Message"), QGuiApplication::applicationDisplayName(), QMessageBox::NoIcon,
            text, {mbOK});
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    QString pressed;
    // The hook sees caption and prompt as one text; its answer leaves value untouched.
    if (AnswerDialogFromTestHook({QStringLiteral("Input"), caption + QLatin1Char('\n') + prompt,
                                  ButtonNames({mbOK, mbCancel})},
                                 pressed))
        return pressed == ButtonName(mbOK);

    QPointer<QInputDialog> dialog = new QInputDialog(DialogParent());
    dialog->setWindowTitle(caption);
    dialog->setLabelText(DisplayText(prompt));
    dialog->setTextValue(value);
    // exec runs first and the pointer is checked after it, so a dialog destroyed with its parent
    // counts as cancelled.
    const bool confirmed = dialog->exec() == QDialog::Accepted && dialog;
    if (confirmed)
        value = dialog->textValue();
    // Deleting the null pointer of a vanished dialog does nothing.
    delete dialog.data();
    return confirmed;
}

TModalResult GuardedMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // The guard is destroyed only after MessageDlg has returned, so it spans the whole dialog.
    ModalDialogScope guard;
    return MessageDlg(text, type, buttons);
}

void GuardedShowMessage(const QString& text)
{
    ModalDialogScope guard;
    ShowMessage(text);
}

bool GuardedInputQuery(const QString& caption, const QString& prompt, QString& value)
{
    ModalDialogScope guard;
    return InputQuery(caption, prompt, value);
}
