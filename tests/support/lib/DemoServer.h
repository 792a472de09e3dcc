#pragma once
// Our built server program with the demo data, serving on a free port of
// 127.0.0.1 for the life of the object and logging every request it serves.
// The demo data are seeded once per test run into the test build folder
// (seeding hashes the demo password with the full work factor and writes
// three days of history, which takes seconds and much memory under the
// sanitizers): CTest's fixture DemoDatabase.Seed does it before the tests that
// need it. A test program run by hand seeds there itself when that database
// is missing, older than the server program or older than kSeedLifetimeSecs.
// Every server then gets a copy of its own, so a test may change what it
// serves without touching another's. Needs the server target built.

#include "tests/support/lib/ServerProcess.h"
#include "tests/support/lib/TreePaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

class DemoServer {
public:
    DemoServer() = default;
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Puts a copy of the seeded demo database in this server's folder (see
    // Database()), seeding first if this process has not yet.
    testing::AssertionResult Seed()
    {
        if (seeded_)
            return testing::AssertionSuccess();
        QString seededFile;
        const testing::AssertionResult seeded = SeededDatabase(&seededFile);
        if (!seeded)
            return seeded;
        // The database runs in WAL mode: its log goes along when one was left.
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            if (!QFile::exists(seededFile + suffix))
                continue;
            if (!QFile::copy(seededFile + suffix, Database() + suffix))
                return testing::AssertionFailure() << "cannot copy the demo database to "
                                                   << Database().toStdString();
        }
        seeded_ = true;
        return testing::AssertionSuccess();
    }

    // Seeds (unless done) and serves. `options` come after --db, --port 0 and
    // --log: --updates, --tiles, --host, --tls-cert and --tls-key.
    testing::AssertionResult Start(const QStringList& options = {})
    {
        const testing::AssertionResult seeded = Seed();
        if (!seeded)
            return seeded;
        const QStringList args = QStringList{QStringLiteral("--db"), Database(), QStringLiteral("--port"),
                                             QStringLiteral("0"), QStringLiteral("--log"), LogPath()} +
                                 options;
        if (!server_.Start(args))
            return testing::AssertionFailure() << "the server did not come up: "
                                               << server_.Errors().toStdString();
        return testing::AssertionSuccess();
    }

    int Port() const { return server_.Port(); }
    // "http://127.0.0.1:PORT"
    QString Address() const { return QStringLiteral("http://127.0.0.1:") + QString::number(Port()); }
    // This server's database, a copy of the seeded one after Seed().
    QString Database() const { return dir_.filePath(QStringLiteral("demo.db")); }
    QString LogPath() const { return dir_.filePath(QStringLiteral("requests.log")); }

    // The requests served so far, one logged line each.
    QList<QJsonObject> LoggedRequests() const
    {
        QList<QJsonObject> lines;
        QFile file(LogPath());
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        }
        return lines;
    }
    // The actions of the requests served so far, in order (empty for a
    // request without one).
    QStringList Actions() const
    {
        QStringList actions;
        for (const QJsonObject& line : LoggedRequests())
            actions << line.value(QStringLiteral("params")).toObject().value(QStringLiteral("action")).toString();
        return actions;
    }

    // SIGTERM, then the exit code (-1 when it did not end cleanly).
    int Stop() { return server_.Stop(); }
    QByteArray Errors() { return server_.Errors(); }

private:
    // Seeding by hand under the sanitizers on a busy machine: minutes, only
    // so that a stuck seed cannot hang the test.
    static constexpr int kSeedWaitMs = 10 * 60 * 1000;
    // The demo history ends when it was seeded and the trip report asks for
    // the last three days: a seed kept longer than this is made again.
    static constexpr qint64 kSeedLifetimeSecs = 6 * 60 * 60;

public:
    // The run's seeded demo database, the one DemoDatabase.Seed writes.
    static QString SeededDatabasePath()
    {
        return BinaryPath(u"tests/demo-seeded.db");
    }

private:
    // The seeded demo database, seeded first when it is missing or stale.
    static testing::AssertionResult SeededDatabase(QString* path)
    {
        static std::optional<testing::AssertionResult> outcome;
        *path = SeededDatabasePath();
        if (!outcome)
            outcome = Fresh(*path) ? testing::AssertionSuccess() : SeedInto(*path);
        return *outcome;
    }

    static bool Fresh(const QString& file)
    {
        const QFileInfo seeded(file);
        const QFileInfo program(TServerProcess::Program());
        return seeded.exists() && seeded.lastModified() >= program.lastModified() &&
               seeded.lastModified().secsTo(QDateTime::currentDateTimeUtc()) < kSeedLifetimeSecs;
    }

    // Seeds into a file of this process's own and renames it into place, so
    // another test program seeding at the same time never sees half a database.
    static testing::AssertionResult SeedInto(const QString& file)
    {
        const QString program = TServerProcess::Program();
        if (!QFile::exists(program))
            return testing::AssertionFailure() << "build the server first: " << program.toStdString();
        const QString part = file + QStringLiteral(".") + QString::number(QCoreApplication::applicationPid());
        QProcess seed;
        seed.start(program, {QStringLiteral("--db"), part, QStringLiteral("--seed-demo")});
        const bool ended = seed.waitForFinished(kSeedWaitMs);
        const QByteArray output = seed.readAllStandardOutput() + seed.readAllStandardError();
        if (!ended) {
            seed.kill();
            seed.waitForFinished();
            QFile::remove(part);
            return testing::AssertionFailure() << "seeding the demo data (halvetorn-server --seed-demo) did not end within "
                                               << kSeedWaitMs / 1000 << " s: " << output.toStdString();
        }
        if (seed.exitStatus() != QProcess::NormalExit || seed.exitCode() != 0 || QFile::exists(part + QStringLiteral("-wal")) ||
            !QFile::exists(part)) {
            QFile::remove(part);
            return testing::AssertionFailure() << "seeding the demo data failed: " << output.toStdString();
        }
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
            QFile::remove(part);
            return testing::AssertionFailure() << "cannot put the seeded demo database in place at " << file.toStdString();
        }
        return testing::AssertionSuccess();
    }

    QTemporaryDir dir_;
    TServerProcess server_;
    bool seeded_ = false;
};
