#pragma once
// A PostgreSQL cluster of one test's own, made by scripts/pg-cluster.sh on a
// free port, which the test may stop, start again and restart (its shared
// cluster serves other tests meanwhile). Removed with the object.

#include "tests/support/lib/TreePaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <unistd.h>

class TPgTestCluster {
public:
    static constexpr int kCommandTimeoutMs = 180000;

    TPgTestCluster()
        : dir_(QDir::tempPath() + QStringLiteral("/halvetorn-pg-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QProcess script;
        script.start(Script(), {QStringLiteral("start"), dir_});
        if (!script.waitForFinished(kCommandTimeoutMs) || script.exitCode() != 0) {
            error_ = QString::fromLocal8Bit(script.readAllStandardError());
            return;
        }
        uri_ = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    }
    ~TPgTestCluster()
    {
        QProcess script;
        script.start(Script(), {QStringLiteral("stop"), dir_});
        script.waitForFinished(kCommandTimeoutMs);
    }
    TPgTestCluster(const TPgTestCluster&) = delete;
    TPgTestCluster& operator=(const TPgTestCluster&) = delete;

    // Empty when the cluster could not be made; Error() then says why.
    const QString& Uri() const { return uri_; }
    const QString& Error() const { return error_; }

    // A fast shutdown: every session is ended.
    bool Stop() { return PgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")}); }
    // Started again, or restarted when it runs, on the port and with the
    // settings of its first start.
    bool Restart() { return PgCtl({QStringLiteral("restart"), QStringLiteral("-m"), QStringLiteral("fast")}); }

private:
    static QString Script() { return SourcePath(u"scripts/pg-cluster.sh"); }

    bool PgCtl(QStringList args)
    {
        args << QStringLiteral("-w") << QStringLiteral("-t") << QStringLiteral("120") << QStringLiteral("-D")
             << dir_ + QStringLiteral("/data") << QStringLiteral("-l") << dir_ + QStringLiteral("/data/server.log");
        QString program = QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl");
        // The cluster belongs to "nobody" when the tests run as root, as the
        // script makes it.
        if (::geteuid() == 0) {
            args.prepend(program);
            args = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                               QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                   args;
            program = QStringLiteral("setpriv");
        }
        QProcess ctl;
        ctl.start(program, args);
        if (!ctl.waitForFinished(kCommandTimeoutMs) || ctl.exitCode() != 0) {
            error_ = QString::fromLocal8Bit(ctl.readAllStandardError());
            return false;
        }
        return true;
    }

    QString dir_;
    QString uri_;
    QString error_;
};
