#pragma once
// The built client against our built server on 127.0.0.1, with ports chosen
// at run time: the client runs on a virtual X display (xvfb-run), driven by
// its test hooks and answering its message boxes from rules. Each test gets a
// program folder, a home and a demo server of its own. Needs the client, its
// update helper and the server built.

#include "core/cipher/RequestCodec.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/TreePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

inline const QString kClientProgram = BinaryPath(u"app/halvetorn");
inline const QString kUpdateHelper = BinaryPath(u"app/halvetorn-update");
// The monitoring harness, built beside the client.
inline const QString kMonitorProgram = BinaryPath(u"app/halvetorn-monitor");

// Sanitizer builds start slowly; the first login hashes the demo password.
inline constexpr int kClientStartMs = 60000;
inline constexpr int kClientRunMs = 180000;
// First display numbers of the two chains of end-to-end runs; the browser
// window's suite looks from 140 up.
inline constexpr int kClientRoadDisplays = 99;
inline constexpr int kMonitorHarnessDisplays = 120;

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A virtual X display for as long as the object lives: xvfb-run keeps it
// while its child, a shell waiting on its input, runs. It takes the first
// free display number from `firstDisplay` up.
class TVirtualDisplay {
public:
    bool Start(int firstDisplay, QString* why)
    {
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfbRun.isEmpty()) {
            *why = QStringLiteral("xvfb-run is missing (./scripts/deps.sh installs it)");
            return false;
        }
        process_.start(xvfbRun, {QStringLiteral("-n"), QString::number(firstDisplay), QStringLiteral("-a"), QStringLiteral("-s"),
                                 QStringLiteral("-screen 0 1280x1024x24"), QStringLiteral("sh"),
                                 QStringLiteral("-c"),
                                 QStringLiteral("printf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\"; exec cat >/dev/null")});
        if (!process_.waitForStarted(kClientStartMs)) {
            *why = QStringLiteral("xvfb-run did not start");
            return false;
        }
        QStringList lines;
        while (lines.size() < 2) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(kClientStartMs)) {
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
        if (!process_.waitForFinished(kClientStartMs)) {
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

struct TClientRun {
    int exitCode = -1;
    bool finished = false;
    QString output;  // standard output, then standard error
    QString errors;  // standard error alone
};

class ClientRoad : public testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& program : {kClientProgram, kUpdateHelper, TServerProcess::Program()})
            ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        QString why;
        ASSERT_TRUE(display_.Start(FirstDisplay(), &why)) << why.toStdString();

        for (const char* folder : {"prog", "home", "run", "updates", "dump"})
            ASSERT_TRUE(QDir(root_.path()).mkpath(QLatin1String(folder)));
        QFile::setPermissions(Path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(QFile::copy(kClientProgram, Path("prog/halvetorn")));
        ASSERT_TRUE(QFile::copy(kUpdateHelper, Path("prog/halvetorn-update")));

        ASSERT_TRUE(server_.Seed());
        PrepareDatabase();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(server_.Start(QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                              QStringLiteral("--updates"), Path("updates")} +
                                  ServerOptions()));
        WriteTemplate(server_.Port());
    }

    // The display numbers the suite's runs look for a free one from. Two
    // chains of runs go on at once (tests/CMakeLists.txt), each from its own
    // number: xvfb-run's search for a free one is not safe against another
    // search at the same moment.
    virtual int FirstDisplay() const { return kClientRoadDisplays; }
    // Runs on the server's copy of the seeded demo database before it serves.
    virtual void PrepareDatabase() {}
    // More of the server's options (such as --tiles), after its host and updates.
    virtual QStringList ServerOptions() const { return {}; }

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
        return RunProgram(Path("prog/halvetorn"), args, hooks);
    }

    // Runs a program of the program folder as the client is run: its display,
    // home, dialog rules and hooks.
    TClientRun RunProgram(const QString& program, const QStringList& args,
                          const QList<QPair<QString, QString>>& hooks)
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
        // No session bus: without an address the bus library forks a
        // launcher from the threaded sanitizer build, which can hang there.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + Path("run/no-bus"));
        env.insert(QStringLiteral("HALVETORN_TEST_DIALOGS"), Path("dialogs.rules"));
        env.insert(QStringLiteral("HALVETORN_TEST_DIALOG_LOG"), Path("dialogs.log"));
        for (const auto& [name, value] : hooks)
            env.insert(name, value);
        QProcess client;
        client.setProcessEnvironment(env);
        client.setWorkingDirectory(Path("prog"));
        client.start(program, args);
        TClientRun run;
        run.finished = client.waitForFinished(kClientRunMs);
        if (!run.finished) {
            client.kill();
            client.waitForFinished();
        }
        run.errors = QString::fromUtf8(client.readAllStandardError());
        run.output = QString::fromUtf8(client.readAllStandardOutput()) + run.errors;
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
        client.set_read_timeout(kClientStartMs / 1000);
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

