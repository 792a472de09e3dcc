#pragma once
// Our built server program with the demo data, serving on a free port of
// 127.0.0.1 for the life of the object. Needs the server target built.

#include "platform/Numbers.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class DemoServer {
public:
    static QString Program() { return QStringLiteral(HALVETORN_BINARY_DIR "/server/halvetorn-server"); }

    ~DemoServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(kWaitMs))
                process_.kill();
            process_.waitForFinished(kWaitMs);
        }
    }

    // Seeds a fresh database, then serves it. False, with Error() saying why,
    // when the program is missing or does not come up.
    bool Start()
    {
        if (!QFile::exists(Program()))
            return Fail(QStringLiteral("build the server first: ") + Program());
        const QString db = dir_.filePath(QStringLiteral("demo.db"));
        QProcess seed;
        seed.start(Program(), {QStringLiteral("--db"), db, QStringLiteral("--seed-demo")});
        if (!seed.waitForFinished(kWaitMs) || seed.exitStatus() != QProcess::NormalExit || seed.exitCode() != 0)
            return Fail(QStringLiteral("seeding failed: ") + QString::fromUtf8(seed.readAllStandardError()));
        process_.start(Program(), {QStringLiteral("--db"), db, QStringLiteral("--port"), QStringLiteral("0")});
        if (!process_.waitForStarted(kWaitMs))
            return Fail(QStringLiteral("the server did not start"));
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(kWaitMs))
                return Fail(QStringLiteral("no first line: ") + QString::fromUtf8(process_.readAllStandardError()));
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        const QString prefix = QStringLiteral("listening on ");
        port_ = line.startsWith(prefix) ? StrToIntDef(line.mid(prefix.size()), 0) : 0;
        return port_ > 0 || Fail(QStringLiteral("unexpected first line: ") + line);
    }

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT"
    QString Address() const { return QStringLiteral("http://127.0.0.1:") + IntToStr(port_); }
    const QString& Error() const { return error_; }

private:
    // Seeding hashes the demo password with the full work factor, which takes
    // a while under the sanitizers.
    static constexpr int kWaitMs = 60000;

    bool Fail(const QString& why)
    {
        error_ = why;
        return false;
    }

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};
