#pragma once
// Every message box and input box of the program opens here, so the dialog
// test hook (core/dialogs/DialogTestHook.h) sees them all.
//
// MessageDlg, ShowMessage and InputQuery are the platform dialogs the shell's
// own windows call directly. The Guarded* wrappers are the ones the data
// layer, the downloads, the updater and the language loader use: they keep
// ModalDialogShowing raised while their dialog is open, so the progress window
// leaves the focus to it.

#include "core/dialogs/DialogTypes.h"

#include <QString>

// A modal message box with the icon and title of its type and the given
// buttons (an empty set gives OK); returns the button pressed, mrCancel when
// the box was closed without one. Line breaks may be CR LF, CR or LF. The box
// belongs to the active window, else to the modal window in force, else to a
// visible window of ours.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
// A plain modal message with an OK button and no icon.
void ShowMessage(const QString& text);
// A modal input box preset with `value`; true when confirmed, and then `value`
// holds the edited text. On cancel `value` is left as it was.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

TModalResult GuardedMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
void GuardedShowMessage(const QString& text);
bool GuardedInputQuery(const QString& caption, const QString& prompt, QString& value);
