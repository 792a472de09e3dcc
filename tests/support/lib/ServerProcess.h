#pragma once
// The built halvetorn-server run as a process for a test: started with the
// test's arguments, its port read from its first line of output, and ended
// with the test (killed when the test did not stop it).

#include "platform/Numbers.h"
#include "tests/support/lib/TreePaths.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

class TServerProcess {
public:
    // Only a guard against a hang: a sanitizer build on a busy machine takes
    // seconds to start, and seeding a larger account takes minutes.
    static constexpr int kStartTimeoutMs = 300000;

    static QString Program() { return BinaryPath(u"server/halvetorn-server"); }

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
            return Failed("the server program did not start");
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(kStartTimeoutMs))
                return Failed("the server printed no \"listening on\" line within 300 s");
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (!line.startsWith(QStringLiteral("listening on ")))
            return Failed("the server's first line is not \"listening on\"");
        port_ = StrToIntDef(line.mid(13), 0);
        return port_ > 0 || Failed("the server's first line names no port");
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
    // Says on stderr which step of the start failed, with what the server said.
    bool Failed(const char* step)
    {
        std::fprintf(stderr, "server process: %s\n%s\n", step, process_.readAllStandardError().constData());
        return false;
    }

    QProcess process_;
    int port_ = 0;
};
