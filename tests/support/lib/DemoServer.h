#pragma once
// Our built server program with the demo data, serving on a free port of
// 127.0.0.1 for the life of the object and logging every request it serves.
// The demo data are seeded once per test process (seeding hashes the demo
// password with the full work factor, which takes a while under the
// sanitizers); every server then gets a copy of its own, so a test may change
// what it serves without touching another's. Needs the server target built.

#include "tests/support/lib/ServerProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    static constexpr int kSeedWaitMs = 60000;

    // The demo database seeded once for this process, in a folder that lasts
    // as long as the process.
    static testing::AssertionResult SeededDatabase(QString* path)
    {
        static QTemporaryDir folder;
        static std::optional<testing::AssertionResult> outcome;
        *path = folder.filePath(QStringLiteral("demo.db"));
        if (!outcome)
            outcome = SeedInto(*path);
        return *outcome;
    }

    static testing::AssertionResult SeedInto(const QString& file)
    {
        const QString program = TServerProcess::Program();
        if (!QFile::exists(program))
            return testing::AssertionFailure() << "build the server first: " << program.toStdString();
        QProcess seed;
        seed.start(program, {QStringLiteral("--db"), file, QStringLiteral("--seed-demo")});
        if (!seed.waitForFinished(kSeedWaitMs) || seed.exitStatus() != QProcess::NormalExit ||
            seed.exitCode() != 0)
            return testing::AssertionFailure() << "seeding the demo data failed: "
                                               << (seed.readAllStandardOutput() + seed.readAllStandardError())
                                                      .toStdString();
        return testing::AssertionSuccess();
    }

    QTemporaryDir dir_;
    TServerProcess server_;
    bool seeded_ = false;
};
