// The start-up road of the real client against the real server: the built
// programs run on 127.0.0.1 with ports chosen at run time, the client on a
// virtual display driven by its test hooks, answering its message boxes from
// rules. Each test gets a program folder, home and server of its own.

#include "core/RequestCodec.h"
#include "core/uLabels.h"
#include "platform/Numbers.h"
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

const QString kBuild = QStringLiteral(HALVETORN_BINARY_DIR);
const QString kClientProgram = kBuild + QStringLiteral("/app/halvetorn");
const QString kUpdateHelper = kBuild + QStringLiteral("/app/halvetorn-update");
const QString kServerProgram = TServerProcess::Program();

// Sanitizer builds start slowly; the first login hashes the demo password.
constexpr int kStartMs = 60000;
constexpr int kRunMs = 180000;
constexpr std::chrono::milliseconds kRestartWait{120000};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool SetModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

// A virtual X display for as long as the object lives: xvfb-run keeps it
// while its child, a shell waiting on its input, runs.
class TVirtualDisplay {
public:
    bool Start(QString* why)
    {
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfbRun.isEmpty()) {
            *why = QStringLiteral("xvfb-run is missing (./scripts/deps.sh installs it)");
            return false;
        }
        process_.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"),
                                 QStringLiteral("-screen 0 1280x1024x24"), QStringLiteral("sh"),
                                 QStringLiteral("-c"),
                                 QStringLiteral("printf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\"; exec cat >/dev/null")});
        if (!process_.waitForStarted(kStartMs)) {
            *why = QStringLiteral("xvfb-run did not start");
            return false;
        }
        QStringList lines;
        while (lines.size() < 2) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(kStartMs)) {
                *why = QStringLiteral("xvfb-run gave no display: ") + QString::fromUtf8(process_.readAllStandardError());
                return false;
            }
            while (process_.canReadLine() && lines.size() < 2)
                lines << QString::fromUtf8(process_.readLine()).trimmed();
        }
        display_ = lines[0];
        authority_ = lines[1];
        return !display_.isEmpty();
    }
    ~TVirtualDisplay()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(kStartMs)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    const QString& Display() const { return display_; }
    const QString& Authority() const { return authority_; }

private:
    QProcess process_;
    QString display_;
    QString authority_;
};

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

struct TClientRun {
    int exitCode = -1;
    bool finished = false;
    QString output;
};

class StartupRoad : public testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& program : {kClientProgram, kUpdateHelper, kServerProgram})
            ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        QString why;
        ASSERT_TRUE(display_.Start(&why)) << why.toStdString();

        for (const char* folder : {"prog", "home", "run", "updates", "dump"})
            ASSERT_TRUE(QDir(root_.path()).mkpath(QLatin1String(folder)));
        QFile::setPermissions(Path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(QFile::copy(kClientProgram, Path("prog/halvetorn")));
        ASSERT_TRUE(QFile::copy(kUpdateHelper, Path("prog/halvetorn-update")));

        ASSERT_TRUE(server_.Start({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--updates"),
                                   Path("updates")}));
        WriteTemplate(server_.Port());
    }

    QString Path(const char* relative) const { return root_.filePath(QLatin1String(relative)); }

    // The settings template beside the program: one profile, at `appPort`,
    // whose updates come from our server.
    void WriteTemplate(int appPort)
    {
        const QString server = QStringLiteral("127.0.0.1:") + QString::number(appPort);
        const QString updates = QStringLiteral("http://127.0.0.1:") + QString::number(server_.Port()) +
                                QStringLiteral("/cgi-bin/software_updater.cgi");
        const QString profile = QStringLiteral("Demo|e2e|127.0.0.1|9146|3|20|") + server +
                                QStringLiteral("|cgi-bin/s.cgi|||||") + updates + QStringLiteral("|0||0||0|");
        ASSERT_TRUE(WriteAll(Path("prog/halvetorn.ini"),
                             (QStringLiteral("[webserver]\nconnection_0=") + profile +
                              QStringLiteral("\nactive_connection=e2e\n"))
                                 .toUtf8()));
    }

    // Message boxes the run may show: expression, TAB, button, per line.
    void AnswerDialogs(const QStringList& rules) { WriteAll(Path("dialogs.rules"), rules.join(u'\n').toUtf8()); }

    TClientRun RunClient(const QStringList& args, const QList<QPair<QString, QString>>& hooks)
    {
        if (!QFile::exists(Path("dialogs.rules")))
            AnswerDialogs({});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display_.Display());
        env.insert(QStringLiteral("XAUTHORITY"), display_.Authority());
        env.insert(QStringLiteral("HOME"), Path("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Path("home/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("home/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("run"));
        env.insert(QStringLiteral("HALVETORN_TEST_DIALOGS"), Path("dialogs.rules"));
        env.insert(QStringLiteral("HALVETORN_TEST_DIALOG_LOG"), Path("dialogs.log"));
        for (const auto& [name, value] : hooks)
            env.insert(name, value);
        QProcess client;
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.setWorkingDirectory(Path("prog"));
        client.start(Path("prog/halvetorn"), args);
        TClientRun run;
        run.finished = client.waitForFinished(kRunMs);
        if (!run.finished) {
            client.kill();
            client.waitForFinished();
        }
        run.output = QString::fromUtf8(client.readAll());
        run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        return run;
    }

    static QList<QPair<QString, QString>> LoadedDump(const QString& dump)
    {
        return {{QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")},
                {QStringLiteral("HALVETORN_TEST_DUMP"), dump},
                {QStringLiteral("HALVETORN_TEST_QUIT_AFTER"), QStringLiteral("loaded")}};
    }

    // The actions the server was asked for, in order ("files" for the
    // updater's list, "download" for a file).
    QStringList ServerActions() const
    {
        QStringList actions;
        for (const QJsonObject& entry : server_.LoggedRequests()) {
            const QString path = entry.value(QStringLiteral("path")).toString();
            const QString action =
                entry.value(QStringLiteral("params")).toObject().value(QStringLiteral("action")).toString();
            actions << (path.startsWith(QStringLiteral("/updates/")) ? QStringLiteral("download ") + path.mid(9)
                                                                     : action);
        }
        return actions;
    }

    // The demo fleet as the server lists it: id, model and plate per line.
    QString ServerObjects()
    {
        httplib::Client client("127.0.0.1", server_.Port());
        client.set_read_timeout(kStartMs / 1000);
        const QString query = QStringLiteral("action=ab_get_users&orderby=model&fields=id,model,reg_number"
                                             "&username=demo&password=demo&user_agent=HALVETORN1");
        auto reply = client.Post("/cgi-bin/s.cgi", ("m:" + ScrambleRequestQuery(query)).toStdString(),
                                 "application/x-www-form-urlencoded");
        return reply ? QString::fromStdString(reply->body) : QString();
    }

    QString DialogLog() const { return QString::fromUtf8(ReadAll(Path("dialogs.log"))); }

    QTemporaryDir root_;
    TVirtualDisplay display_;
    DemoServer server_;
};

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
    EXPECT_EQ(expected.count(u'\n'), 14);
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
