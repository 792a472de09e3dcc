#pragma once
// Every process-wide setting of the client, saved for one test, set to what a
// fresh process has, and put back afterwards: the paths and command line, the
// login state, the request context and wait hook, the file cipher key, the
// dialog and GPS-correction flags, the exception handler, the progress window,
// the options-window hook and the default history period. A test that changes
// any of them holds one.

#include "app/data/HistoryDownload.h"
#include "app/login/LoginBox.h"
#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "app/state/IProgress.h"
#include "core/dialogs/GuardedDialogFlag.h"
#include "core/history/GpsCorrection.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>

class ScopedProcessState {
public:
    ScopedProcessState()
        : process_(Process),
          main_(MainState),
          request_(RequestContext),
          waitHook_(HttpWaitHook),
          key_(FileCipherKey),
          dialogShowing_(ModalDialogShowing),
          fixGps_(FixInvalidGpsCoordinates),
          exceptionHandler_(CurrentExceptionHandler()),
          progress_(GlobalProgress()),
          optionsWindow_(OpenOptionsWindow),
          historyPeriod_(HistoryDefaultPeriod)
    {
        Process = TProcessState{};
        MainState = AppState();
        RequestContext = TRequestContext{};
        HttpWaitHook = {};
        FileCipherKey = DefaultCipherKey();
        ModalDialogShowing = false;
        FixInvalidGpsCoordinates = false;
        SetExceptionHandler({});
        SetGlobalProgress(nullptr);
        OpenOptionsWindow = {};
        HistoryDefaultPeriod = THistoryDefaultPeriod{};
    }

    // As above, with the data folder, the settings stem ("halvetorn") and the
    // offline folder inside `scratch`.
    explicit ScopedProcessState(const ScratchFolder& scratch) : ScopedProcessState()
    {
        Process.DataFolder = scratch.Path() + QLatin1Char('/');
        Process.SettingsStem = scratch.PathOf(QStringLiteral("halvetorn"));
        Process.OfflineFolder =
            scratch.PathOf(QStringLiteral("offline_content")) + QLatin1Char('/');
        QDir().mkpath(Process.OfflineFolder);
    }

    ~ScopedProcessState()
    {
        Process = process_;
        MainState = main_;
        RequestContext = request_;
        HttpWaitHook = waitHook_;
        FileCipherKey = key_;
        ModalDialogShowing = dialogShowing_;
        FixInvalidGpsCoordinates = fixGps_;
        SetExceptionHandler(exceptionHandler_);
        SetGlobalProgress(progress_);
        OpenOptionsWindow = optionsWindow_;
        HistoryDefaultPeriod = historyPeriod_;
    }
    ScopedProcessState(const ScopedProcessState&) = delete;
    ScopedProcessState& operator=(const ScopedProcessState&) = delete;

    // Points the request layer at a server on this machine.
    static void UseServer(const QString& scheme, int port)
    {
        TMyProxy& proxy = RequestContext.MyProxy;
        proxy.remote_server =
            scheme + QStringLiteral("://127.0.0.1:") + QString::number(port) + QLatin1Char('/');
        proxy.remote_script = QStringLiteral("cgi-bin/s.cgi");
        proxy.remote_url = proxy.remote_server + proxy.remote_script;
    }

    // The exception log of the run so far.
    static QString ExceptionLog()
    {
        return QString::fromUtf8(
            ScratchFolder::Contents(Process.SettingsStem + QStringLiteral(".err"))
                .value_or(QByteArray()));
    }

private:
    TProcessState process_;
    AppState main_;
    TRequestContext request_;
    std::function<void()> waitHook_;
    TCipherKey key_;
    bool dialogShowing_;
    bool fixGps_;
    TExceptionHandler exceptionHandler_;
    IProgress* progress_;
    std::function<void(QWidget*)> optionsWindow_;
    THistoryDefaultPeriod historyPeriod_;
};
