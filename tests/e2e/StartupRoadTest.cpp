// The start-up road of the real client against the real server: the built
// programs run on 127.0.0.1 with ports chosen at run time, the client on a
// virtual display driven by its test hooks, answering its message boxes from
// rules. Each test gets a program folder, home and server of its own.

#include "core/cipher/RequestCodec.h"
#include "core/texts/uLabels.h"
#include "platform/Numbers.h"
#include "server/seed/DemoSeed.h"
#include "tests/support/lib/ClientRoad.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ServerProcess.h"
#include "tests/support/lib/WaitForFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>

namespace {

const QString kServerProgram = TServerProcess::Program();
constexpr int kStartMs = kClientStartMs;
constexpr std::chrono::milliseconds kRestartWait{120000};

bool SetModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Passes requests on to the server until the server has accepted a login;
// from then on nothing listens on its port any more: the server is gone
// for the client.
class TServerGoesDownAfterLogin {
public:
    explicit TServerGoesDownAfterLogin(int serverPort)
    {
        proxy_.Respond([this, serverPort](const TLoopbackRequest& req, size_t) {
            httplib::Client server("127.0.0.1", serverPort);
            server.set_read_timeout(kStartMs / 1000);
            const auto type = req.Header("Content-Type").value_or(std::string());
            auto answer = req.method == "POST" ? server.Post(req.target, httplib::Headers(), req.body, type)
                                               : server.Get(req.target, httplib::Headers());
            if (!answer)
                return TLoopbackAnswer{502, std::string()};
            TLoopbackAnswer forwarded{answer->status, answer->body};
            forwarded.contentType = answer->get_header_value("Content-Type");
            forwarded.thenStopListening =
                answer->body.find("\tSuccess\t") != std::string::npos && !down_.exchange(true);
            return forwarded;
        });
    }
    int Port() const { return proxy_.Port(); }
    bool WentDown() const { return down_; }

private:
    std::atomic<bool> down_{false};
    LoopbackHttpServer proxy_;
};

class StartupRoad : public ClientRoad {};

const QStringList kLoadedRoad = {
    QStringLiteral("files"),          QStringLiteral("login"),         QStringLiteral("ab_functions_shell"),
    QStringLiteral("ab_get_users"),   QStringLiteral("ab_get_category"), QStringLiteral("am_get_online_admins"),
};

}  // namespace

TEST_F(StartupRoad, NothingToUpdateThenLoginListsTheSeededObjectsInTheServersOrder)
{
    // The one offered file is the one the program folder already holds.
    const QDateTime stamp(QDate(2025, 5, 10), QTime(10, 0, 0));
    for (const char* copy : {"updates/notes.txt", "prog/notes.txt"}) {
        ASSERT_TRUE(WriteAll(Path(copy), "release notes\n"));
        ASSERT_TRUE(SetModified(Path(copy), stamp));
    }
    const TClientRun run = RunClient({QStringLiteral("-Udemo"), QStringLiteral("-Pdemo")}, LoadedDump(Path("dump")));
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();

    EXPECT_EQ(ServerActions(), kLoadedRoad);
    const QString expected = ServerObjects();
    // One line per vehicle of the demo fleet.
    EXPECT_EQ(expected.count(u'\n'), DemoFleet().size());
    EXPECT_EQ(QString::fromUtf8(ReadAll(Path("dump/objects.tsv"))), expected);
    EXPECT_TRUE(ReadAll(Path("dump/main.png")).startsWith("\x89PNG\r\n"));
    EXPECT_EQ(DialogLog(), QString());
    // The first start copied the template into the user's data folder.
    EXPECT_TRUE(QFile::exists(Path("home/.local/share/Halvetorn/halvetorn.ini")));
    // The client's CPU times and peak memory when the dump began, as
    // scripts/measure.sh reads them.
    const QString usage = QString::fromUtf8(ReadAll(Path("dump/usage.txt")));
    const QRegularExpressionMatch figures =
        QRegularExpression(
            QStringLiteral("^user_us (\\d+)\nsystem_us \\d+\npeak_rss_kib (\\d+)\n$"))
            .match(usage);
    ASSERT_TRUE(figures.hasMatch()) << usage.toStdString();
    EXPECT_GT(StrToInt64Def(figures.captured(1), 0), 0);
    EXPECT_GT(StrToInt64Def(figures.captured(2), 0), 0);
}

TEST_F(StartupRoad, AChangedFileIsDownloadedAndSwappedAndTheProgramStartsAgainWithD)
{
    // The changed file is the program itself: a stand-in that notes how it
    // was started, under a temporary name first, so the note is whole once
    // its name appears. The server hands it out without any mode of its own.
    const QByteArray standIn = "#!/bin/sh\nd=\"$(dirname \"$0\")\"\n"
                               "echo \"$@\" > \"$d/restarted.tmp\" && mv \"$d/restarted.tmp\" \"$d/restarted.txt\"\n";
    ASSERT_TRUE(WriteAll(Path("updates/halvetorn"), standIn));
    const QFileDevice::Permissions before = QFile::permissions(Path("prog/halvetorn"));

    const TClientRun run = RunClient({QStringLiteral("-Udemo"), QStringLiteral("-Pdemo")},
                                     {{QStringLiteral("HALVETORN_TEST_AUTOUPDATE"), QStringLiteral("1")},
                                      {QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")}});
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();

    // The helper waits for the client to end, swaps and starts the program.
    const QString restarted = Path("prog/restarted.txt");
    ASSERT_TRUE(WaitForFile(restarted, kRestartWait)) << run.output.toStdString();
    EXPECT_EQ(ReadAll(restarted), QByteArray("-d\n"));
    EXPECT_EQ(ReadAll(Path("prog/halvetorn")), standIn);
    EXPECT_EQ(QFile::permissions(Path("prog/halvetorn")), before);
    EXPECT_FALSE(QFile::exists(Path("prog/halvetorn.new")));
    EXPECT_FALSE(QFile::exists(Path("prog/update.$$$")));
    // No login: the run ended at the updater.
    EXPECT_EQ(ServerActions(), (QStringList{QStringLiteral("files"), QStringLiteral("download halvetorn")}));
}

TEST_F(StartupRoad, AWrongPasswordIsRefusedAndTheRightOneLogsIn)
{
    const QString refusal = ApplicationTexts().label_WrongUsernameOrPassword();
    AnswerDialogs({QRegularExpression::escape(refusal) + QStringLiteral("\tOK")});
    QList<QPair<QString, QString>> hooks = LoadedDump(Path("dump"));
    hooks.append({QStringLiteral("HALVETORN_TEST_LOGIN_RETRY"), QStringLiteral("demo")});
    const TClientRun run = RunClient({QStringLiteral("-Udemo"), QStringLiteral("-Pwrong")}, hooks);
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();

    const QStringList log = DialogLog().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 1) << DialogLog().toStdString();
    EXPECT_TRUE(log[0].contains(refusal)) << log[0].toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("\tOK"))) << log[0].toStdString();
    QStringList road = kLoadedRoad;
    road.insert(1, QStringLiteral("login"));
    EXPECT_EQ(ServerActions(), road);
    EXPECT_EQ(QString::fromUtf8(ReadAll(Path("dump/objects.tsv"))), ServerObjects());
}

TEST_F(StartupRoad, TheServerGoneDuringTheObjectsLoadAndAbortEndTheRunWithCodeZero)
{
    TServerGoesDownAfterLogin gateway(server_.Port());
    WriteTemplate(gateway.Port());
    const QString question = ApplicationTexts().label_IncorrectInformationFromServer();
    AnswerDialogs({QRegularExpression::escape(question) + QStringLiteral("\tAbort")});
    const TClientRun run = RunClient({QStringLiteral("-Udemo"), QStringLiteral("-Pdemo")}, LoadedDump(Path("dump")));
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();

    EXPECT_TRUE(gateway.WentDown());
    const QStringList log = DialogLog().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 1) << DialogLog().toStdString();
    EXPECT_TRUE(log[0].contains(question));
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("\tAbort")));
    EXPECT_EQ(ServerActions(), (QStringList{QStringLiteral("files"), QStringLiteral("login")}));
    // The list was never filled.
    EXPECT_FALSE(QFile::exists(Path("dump/objects.tsv")));
}
