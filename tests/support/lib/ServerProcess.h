#pragma once
// The built halvetorn-server run as a process for a test: started with the
// test's arguments, its port read from its first line of output, and ended
// with the test (killed when the test did not stop it).

#include "platform/Numbers.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class TServerProcess {
public:
    static constexpr int kStartTimeoutMs = 30000;

    static QString Program() { return QStringLiteral(HALVETORN_BINARY_DIR "/server/halvetorn-server"); }

    TServerProcess() = default;
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;
    ~TServerProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Starts the server and reads its port from the first line of its output.
    bool Start(const QStringList& args)
    {
        process_.start(Program(), args);
        if (!process_.waitForStarted(kStartTimeoutMs))
            return false;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(kStartTimeoutMs))
                return false;
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (!line.startsWith(QStringLiteral("listening on ")))
            return false;
        port_ = StrToIntDef(line.mid(13), 0);
        return port_ > 0;
    }
    int Port() const { return port_; }
    // SIGTERM, then the exit code (-1 when it did not end cleanly).
    int Stop()
    {
        process_.terminate();
        if (!process_.waitForFinished(kStartTimeoutMs) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }
    QByteArray Errors() { return process_.readAllStandardError(); }

private:
    QProcess process_;
    int port_ = 0;
};
