/*
 * Carries out the widget-free login steps for the login dialog: the input checks, the request loop
 * with its retry callback, the success test, the language choice and the steps that put a login in
 * force, ending in the user's section of "admins.ini". Results go into the global login record and
 * login state rather than being returned, except for the request reply and the administrator
 * record. CompleteLogin does not test the reply itself; the dialog calls it only after
 * IsLoginSuccess has accepted that reply.
 */
#include "app/login/LoginSession.h"

#include "app/data/uOfflineData.h"
#include "app/login/uSharedFunctions.h"
#include "app/net/ZelkNetLib.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "core/cipher/EZCrypt.h"
#include "core/texts/uLabels.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "platform/ProcessDateTime.h"

namespace {

const QString kDefaultLanguage = QStringLiteral("bg");
const QString kSuccessMarker = QStringLiteral("\tSuccess");

}  // namespace

TLoginInputCheck CheckLoginInput(const QString& user, const QString& password)
{
    if (user.isEmpty())
        return TLoginInputCheck::MissingUsername;
    if (password.isEmpty())
        return TLoginInputCheck::MissingPassword;
    return TLoginInputCheck::Ready;
}

std::optional<QString> SendLoginRequest(const QString& user, const QString& password,
                                        const std::function<bool()>& retry)
{
    // The loop has no count limit: it ends only on a usable reply or when retry returns false, and
    // retry is asked once per failed attempt.
    for (;;) {
        const QString reply = HttpRequest(QString(kLoginQuery), user, password, true, false, false);
        if (!reply.isEmpty() && reply != kErrorReply)
            return reply;
        if (!retry())
            return std::nullopt;
    }
}

bool IsLoginSuccess(const QString& reply)
{
    // The marker may stand anywhere in the reply; "Success" without the TAB before it does not
    // count.
    return reply.contains(kSuccessMarker);
}

QString LoginLanguage(int languageIndex)
{
    // The index is the position in the dialog's language list, so that list's order must match the
    // order of these codes: index 1 gives the second code.
    const QStringList codes = ApplicationTexts().lang_Short();
    if (languageIndex < 0 || languageIndex >= codes.size())
        return kDefaultLanguage;
    return codes.at(languageIndex);
}

TAdminOptions CompleteLogin(const QString& user, const QString& password, const QString& reply,
                            const QString& language,
                            const std::function<void(const QString&)>& showLimitedText)
{
    RequestContext.LoginRecord.username = user;
    RequestContext.LoginRecord.password = password;
    // Set before saveAdminPW below, which names its ini section by this scrambled user name.
    MainState.crusername = ScrambleToCode(user);
    const TAdminOptions AO = ParseAdminOptions(reply);
    RequestContext.LoginRecord.lang = language;
    if (showLimitedText)
        showLimitedText(AO.limitedTEXT);
    saveAdminPW(AO);
    MainState.AdminOptions = AO;
    return AO;
}

QString AdminsIniFileName()
{
    // An empty folder gives an empty name, which saveAdminPW reports as having no offline folder.
    const QString folder = getOfflineFolder(QString());
    return folder.isEmpty() ? QString() : folder + QStringLiteral("admins.ini");
}

bool saveAdminPW(const TAdminOptions& AO)
{
    const QString fileName = AdminsIniFileName();
    QString error;
    if (fileName.isEmpty()) {
        error = QStringLiteral("no offline folder for the server \"") +
                RequestContext.MyProxy.remote_server + QLatin1Char('"');
    } else {
        IniFile ini(fileName);
        const QString& section = MainState.crusername;
        // The && chain stops at the first failed write, so the later keys stay unwritten and
        // LastError describes that one failure.
        const bool written =
            ini.WriteString(section, QStringLiteral("pass"), QString()) &&
            ini.WriteString(section, QStringLiteral("name"), ScrambleToCode(AO.adminNAME)) &&
            ini.WriteString(section, QStringLiteral("type"),
                            ScrambleToCode(IntToStr(AO.adminTYPE))) &&
            ini.WriteString(section, QStringLiteral("last"),
                            ScrambleToCode(ProcessDateTimeText(Now())));
        if (written)
            return true;
        error = ini.LastError();
    }
    HandleUncaughtException(QStringLiteral("Cannot write admins.ini: ") + error);
    return false;
}
