#pragma once
// Our built server program with the demo data, serving on a free port of
// 127.0.0.1 for the life of the object. Needs the server target built.

#include "tests/support/lib/ServerProcess.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class DemoServer {
public:
    // Seeds a fresh database, then serves it. False, with Error() saying why,
    // when the program is missing or does not come up.
    bool Start()
    {
        const QString program = TServerProcess::Program();
        if (!QFile::exists(program))
            return Fail(QStringLiteral("build the server first: ") + program);
        const QString db = dir_.filePath(QStringLiteral("demo.db"));
        QProcess seed;
        seed.start(program, {QStringLiteral("--db"), db, QStringLiteral("--seed-demo")});
        if (!seed.waitForFinished(kSeedWaitMs) || seed.exitStatus() != QProcess::NormalExit ||
            seed.exitCode() != 0)
            return Fail(QStringLiteral("seeding failed: ") +
                        QString::fromUtf8(seed.readAllStandardError()));
        if (!server_.Start({QStringLiteral("--db"), db, QStringLiteral("--port"), QStringLiteral("0")}))
            return Fail(QStringLiteral("the server did not come up: ") +
                        QString::fromUtf8(server_.Errors()));
        return true;
    }

    int Port() const { return server_.Port(); }
    // "http://127.0.0.1:PORT"
    QString Address() const { return QStringLiteral("http://127.0.0.1:") + QString::number(Port()); }
    const QString& Error() const { return error_; }

private:
    // Seeding hashes the demo password with the full work factor, which takes
    // a while under the sanitizers.
    static constexpr int kSeedWaitMs = 60000;

    bool Fail(const QString& why)
    {
        error_ = why;
        return false;
    }

    QTemporaryDir dir_;
    TServerProcess server_;
    QString error_;
};
