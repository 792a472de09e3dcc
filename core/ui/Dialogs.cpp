#include "core/ui/Dialogs.h"

#include "core/DialogTestHook.h"
#include "core/GuardedDialogFlag.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPushButton>

namespace {

QString KindName(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirmation");
    case mtCustom: return QStringLiteral("Custom");
    }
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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

TModalResult ShowBox(const QString& kind, const QString& title, QMessageBox::Icon icon,
                     const QString& text, TMsgDlgButtons buttons)
{
    if (buttons.Empty())
        buttons = {mbOK};
    QString pressed;
    if (AnswerDialogFromTestHook({kind, text, ButtonNames(buttons)}, pressed)) {
        TMsgDlgBtn button = mbOK;
        ButtonFromName(pressed, button);
        return ModalResultOf(button);
    }

    QMessageBox box(icon, title, DisplayText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    QList<QPair<QAbstractButton*, TMsgDlgBtn>> shown;
    for (int b = 0; b < kMsgDlgBtnCount; ++b) {
        const auto button = static_cast<TMsgDlgBtn>(b);
        if (!buttons.Contains(button))
            continue;
        QAbstractButton* widget = button == mbAll
                                      ? box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole)
                                      : box.addButton(StandardButtonOf(button));
        shown.append({widget, button});
    }
    box.exec();
    for (const auto& [widget, button] : shown) {
        if (widget == box.clickedButton())
            return ModalResultOf(button);
    }
    return mrCancel;
}

}  // namespace

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    Q_UNUSED(helpContext);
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
    if (AnswerDialogFromTestHook({QStringLiteral("Input"), caption + QLatin1Char('\n') + prompt,
                                  ButtonNames({mbOK, mbCancel})},
                                 pressed))
        return pressed == ButtonName(mbOK);

    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(DisplayText(prompt));
    dialog.setTextValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

TModalResult GuardedMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                               int helpContext)
{
    ModalDialogScope guard;
    return MessageDlg(text, type, buttons, helpContext);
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
