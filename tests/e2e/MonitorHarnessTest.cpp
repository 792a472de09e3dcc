// The monitoring harness beside the client against our server: it logs in
// through the client's own dialog (driven by the client's test hooks), loads
// the objects up to the objects cache without the updater or the main
// window's later requests, and then opens the window its command line names.

#include "tests/support/lib/ClientRoad.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class MonitorHarness : public ClientRoad {
protected:
    void SetUp() override
    {
        ClientRoad::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QFileInfo(kMonitorProgram).isExecutable()) << kMonitorProgram.toStdString();
        ASSERT_TRUE(QFile::copy(kMonitorProgram, Path("prog/halvetorn-monitor")));
    }

    TClientRun RunMonitor(const QStringList& args, const QList<QPair<QString, QString>>& hooks = {})
    {
        return RunProgram(Path("prog/halvetorn-monitor"), args, hooks);
    }
};

}  // namespace

TEST_F(MonitorHarness, AWindowNotBuiltYetEndsWithCodeTwoAfterTheLoginAndTheObjects)
{
    const TClientRun run =
        RunMonitor({QStringLiteral("-Udemo"), QStringLiteral("-Pdemo"), QStringLiteral("--window"),
                    QStringLiteral("dashboard")},
                   {{QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")}});
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("halvetorn-monitor: the window \"dashboard\" is not built yet\n")))
        << run.errors.toStdString();

    // The client's road up to the objects cache: no update check, no hidden
    // functions page, no online administrators.
    EXPECT_EQ(ServerActions(), (QStringList{QStringLiteral("login"), QStringLiteral("ab_get_users"),
                                            QStringLiteral("ab_get_category")}));
    EXPECT_EQ(DialogLog(), QString());
    // The client's settings, copied from the template beside it at this first start.
    EXPECT_TRUE(QFile::exists(Path("home/.local/share/Halvetorn/halvetorn.ini")));
}

TEST_F(MonitorHarness, ABadCommandLineGetsTheUsageAndStartsNothing)
{
    const std::pair<QStringList, const char*> lines[] = {
        {{}, "--window NAME is required"},
        {{QStringLiteral("--window")}, "--window needs a value"},
        {{QStringLiteral("--window"), QStringLiteral("map"), QStringLiteral("--zoom"), QStringLiteral("3")},
         "unknown option --zoom"},
        {{QStringLiteral("--window"), QStringLiteral("map"), QStringLiteral("-Xdemo")}, "unknown argument -Xdemo"},
    };
    for (const auto& [args, reason] : lines) {
        SCOPED_TRACE(reason);
        const TClientRun run = RunMonitor(args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("halvetorn-monitor: ") + QString::fromUtf8(reason) +
                                          QStringLiteral("\nusage: halvetorn-monitor --window NAME")))
            << run.errors.toStdString();
    }
    EXPECT_EQ(server_.LoggedRequests().size(), 0);
    EXPECT_FALSE(QFile::exists(Path("home/.local/share/Halvetorn")));
}
