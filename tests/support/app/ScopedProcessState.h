#pragma once
// The process-wide state guard (ScopedProcessWideState: every process-wide
// value saved for one test, set to what a fresh process has, and put back
// afterwards) with what the client's suites set up under it: their scratch
// folders, a server on this machine, the run's exception log. The headers of
// the values the client's tests set come with it.

#include "app/data/HistoryDownload.h"
#include "app/login/LoginBox.h"
#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "app/state/IProgress.h"
#include "core/dialogs/GuardedDialogFlag.h"
#include "core/history/GpsCorrection.h"
#include "tests/support/lib/ScopedProcessWideState.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>

class ScopedProcessState : public ScopedProcessWideState {
public:
    ScopedProcessState() = default;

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
};
