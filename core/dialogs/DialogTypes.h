#pragma once
// Kinds, buttons and results of the program's message boxes, in the terms the
// windows and the data layer use. The boxes themselves are shown by core/ui.

#include <QString>
#include <QStringList>
#include <initializer_list>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll,
                  mbYesToAll, mbHelp };
constexpr int kMsgDlgBtnCount = mbHelp + 1;

// A set of buttons, written as a brace list: {mbAbort, mbRetry}.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            bits_ |= 1u << b;
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return (bits_ & (1u << b)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }

private:
    unsigned bits_ = 0;
};

// The button a modal window closed with. Windows close with these numbers
// (QDialog::done) and callers compare exec()'s result with them, so they are
// fixed; mrOk is QDialog::Accepted.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };

// The result a button gives; the help button closes nothing and gives mrNone.
TModalResult ModalResultOf(TMsgDlgBtn button);

// Button names as the dialog test log writes them: "Yes", "No", "OK", "Cancel",
// "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help".
QString ButtonName(TMsgDlgBtn button);
// The names of the buttons of a set, in the order of the enumeration.
QStringList ButtonNames(TMsgDlgButtons buttons);
// The button of a name, letter case ignored; false for an unknown name.
bool ButtonFromName(const QString& name, TMsgDlgBtn& button);
