/*
 * Maps message-box buttons to modal results and to the names the dialog test log uses.
 * kButtonNames is indexed by TMsgDlgBtn, so its order must follow the enumeration.
 */
#include "core/dialogs/DialogTypes.h"

namespace {

constexpr const char* kButtonNames[kMsgDlgBtnCount] = {
    "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help"};

}  // namespace

TModalResult ModalResultOf(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    }
    // Reached only for a value outside the enumeration.
    return mrNone;
}

QString ButtonName(TMsgDlgBtn button)
{
    // There is no range check, so `button` must be a real enumerator.
    return QString::fromLatin1(kButtonNames[button]);
}

QStringList ButtonNames(TMsgDlgButtons buttons)
{
    QStringList names;
    for (int b = 0; b < kMsgDlgBtnCount; ++b) {
        if (buttons.Contains(static_cast<TMsgDlgBtn>(b)))
            names << ButtonName(static_cast<TMsgDlgBtn>(b));
    }
    return names;
}

// A linear, case-insensitive search: "yes" and "YES" both give mbYes.
bool ButtonFromName(const QString& name, TMsgDlgBtn& button)
{
    for (int b = 0; b < kMsgDlgBtnCount; ++b) {
        if (name.compare(QLatin1String(kButtonNames[b]), Qt::CaseInsensitive) == 0) {
            button = static_cast<TMsgDlgBtn>(b);
            return true;
        }
    }
    return false;
}
