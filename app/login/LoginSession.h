#pragma once
// The login without its window: the checks of the typed values, the login
// request with its retries, the success test and the steps that put a
// successful login in force. The login dialog (app/login/LoginBox.h) shows and
// routes; everything here runs without widgets.

#include "core/base/AdminOptions.h"

#include <QString>
#include <functional>
#include <optional>

// The query of the login request.
inline constexpr QLatin1StringView kLoginQuery{"?action=login&text_only=yes&text_ony=yes"};

enum class TLoginInputCheck { Ready, MissingUsername, MissingPassword };
TLoginInputCheck CheckLoginInput(const QString& user, const QString& password);

// Sends the login request with the typed user name and password through the
// request layer. A failed exchange ("-error-") and an empty reply alike ask
// `retry`: true sends again, false gives up (nullopt). An empty reply is
// never sent again without asking, so a server answering nothing cannot hold
// the dialog in a loop. Over https the login goes directly, like over http.
std::optional<QString> SendLoginRequest(const QString& user, const QString& password,
                                        const std::function<bool()>& retry);

// A successful login reply holds a TAB immediately followed by "Success".
bool IsLoginSuccess(const QString& reply);

// The login language: "bg" when no language is chosen (index -1) or the texts
// name no languages, else the chosen one's code.
QString LoginLanguage(int languageIndex);

// The steps of a successful login, in their order: the login record takes
// the typed values, the login state the scrambled user name, the reply is
// parsed, the login language is set, the account's limitation text goes to
// `showLimitedText` (the main window's label), "admins.ini" is written (a
// failure is logged and the login goes on) and the administrator record is
// kept in the login state. Returns that record.
TAdminOptions CompleteLogin(const QString& user, const QString& password, const QString& reply,
                            const QString& language,
                            const std::function<void(const QString&)>& showLimitedText = {});

// "admins.ini" in the folder of the current server.
QString AdminsIniFileName();

// Writes the user's section of "admins.ini" (named by the scrambled user
// name): `pass`, `name`, `type` and `last`, each through ScrambleToCode. The
// password is never stored: `pass` is written empty. A failure goes to the
// exception handler and gives false.
bool saveAdminPW(const TAdminOptions& AO);
