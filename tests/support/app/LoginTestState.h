#pragma once
// The process-wide state a login touches (the login record, the server and
// proxy, the login state, the settings and offline folders, the cipher key,
// the request limits), pointed at a scratch folder for one test and put back
// afterwards.

#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>

class LoginTestState {
public:
    explicit LoginTestState(const ScratchFolder& scratch)
        : login_(LoginRecord), proxy_(MyProxy), state_(MainState), data_(DataFolder),
          offline_(OfflineFolder),
          stem_(SettingsStem), key_(FileCipherKey), caFile_(CaFile), timeouts_(HttpTimeouts),
          indy_(IndyTransport), user_(CmdLineUser), password_(CmdLinePassword)
    {
        LoginRecord = TLoginRecord{};
        MyProxy = TMyProxy{};
        MainState = AppState();
        DataFolder = scratch.Path() + QLatin1Char('/');
        SettingsStem = scratch.PathOf(QStringLiteral("halvetorn"));
        OfflineFolder = scratch.PathOf(QStringLiteral("offline_content")) + QLatin1Char('/');
        QDir().mkpath(OfflineFolder);
        FileCipherKey = DefaultCipherKey();
        CaFile.clear();
        HttpTimeouts = THttpTimeouts{};
        IndyTransport = true;
        CmdLineUser.clear();
        CmdLinePassword.clear();
        SetExceptionHandler({});
    }
    ~LoginTestState()
    {
        LoginRecord = login_;
        MyProxy = proxy_;
        MainState = state_;
        DataFolder = data_;
        OfflineFolder = offline_;
        SettingsStem = stem_;
        FileCipherKey = key_;
        CaFile = caFile_;
        HttpTimeouts = timeouts_;
        IndyTransport = indy_;
        CmdLineUser = user_;
        CmdLinePassword = password_;
    }
    LoginTestState(const LoginTestState&) = delete;
    LoginTestState& operator=(const LoginTestState&) = delete;

    // Points the request layer at a server on this machine.
    static void UseServer(const QString& scheme, int port)
    {
        MyProxy.remote_server =
            scheme + QStringLiteral("://127.0.0.1:") + QString::number(port) + QLatin1Char('/');
        MyProxy.remote_script = QStringLiteral("cgi-bin/s.cgi");
        MyProxy.remote_url = MyProxy.remote_server + MyProxy.remote_script;
    }

    // The exception log of the run so far.
    static QString ExceptionLog()
    {
        return QString::fromUtf8(
            ScratchFolder::Contents(SettingsStem + QStringLiteral(".err")).value_or(QByteArray()));
    }

private:
    TLoginRecord login_;
    TMyProxy proxy_;
    AppState state_;
    QString data_;
    QString offline_;
    QString stem_;
    TCipherKey key_;
    QString caFile_;
    THttpTimeouts timeouts_;
    bool indy_;
    QString user_;
    QString password_;
};
