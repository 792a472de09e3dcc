/*
 * Tests how downloaded ".new" files are put in place once the running program has ended.
 * InstructionFileText writes the "update.$$$" lines. RestartScriptText writes a POSIX shell script
 * that waits for a process id, moves each ".new" file over its target, deletes itself and execs
 * the program with -d; ShellQuote quotes every path in it. StartUpdateSwap launches a helper, or
 * the script when the helper path does not exist. The swap tests run under /bin/sh in a folder
 * whose name holds a space, quotes and a dollar sign.
 */
#include "app/update/UpdateRestart.h"

#include "tests/support/app/UpdateTestFiles.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>

namespace {

constexpr int kRestartWaitMs = 20000;

// One file that existed and one that did not; the second has an apostrophe in its folder name to
// exercise quoting.
const QList<TDownloadedFile> kTwoFiles = {
    {QStringLiteral("/p/halvetorn"), true},
    {QStringLiteral("/p/it's/new.map"), false},
};

TEST(UpdateRestartTest, InstructionFileHoldsEachFileThenTheClosingLinesOnce)
{
    EXPECT_EQ(InstructionFileText(kTwoFiles, QStringLiteral("/p/"), QStringLiteral("/p/halvetorn")),
              QStringLiteral("del|/p/halvetorn\r\n"
                             "ren|/p/halvetorn.new|halvetorn\r\n"
                             "ren|/p/it's/new.map.new|new.map\r\n"
                             "del|/p/$$$$$$$$.BAT|silent\r\n"
                             "run|/p/halvetorn\r\n"));
    // With no files only the two closing lines remain.
    EXPECT_EQ(InstructionFileText({}, QStringLiteral("/p/"), QStringLiteral("/p/halvetorn")),
              QStringLiteral("del|/p/$$$$$$$$.BAT|silent\r\n"
                             "run|/p/halvetorn\r\n"));
}

TEST(UpdateRestartTest, ScriptWaitsMovesRemovesItselfAndRestartsWithD)
{
    // Each path goes in single quotes, and an embedded quote becomes '\'' (close, escaped quote,
    // reopen). "--" keeps a path starting with "-" from being read as an option. kill -0 is polled
    // once a second until pid 4242 is gone. The existed flag changes nothing in the script.
    EXPECT_EQ(RestartScriptText(kTwoFiles, 4242, QStringLiteral("/p/halvetorn"),
                                QStringLiteral("/p/$$$$$$$$.BAT")),
              QStringLiteral("#!/bin/sh\n"
                             "while kill -0 4242 2>/dev/null; do sleep 1; done\n"
                             "mv -f -- '/p/halvetorn.new' '/p/halvetorn'\n"
                             "mv -f -- '/p/it'\\''s/new.map.new' '/p/it'\\''s/new.map'\n"
                             "rm -f -- '/p/$$$$$$$$.BAT'\n"
                             "exec '/p/halvetorn' -d\n"));
}

TEST(UpdateRestartTest, ShellQuotedTextsReachTheShellUnchanged)
{
    const QString texts[] = {
        QStringLiteral("plain"),        QStringLiteral("it's"),      QStringLiteral("''"),
        QStringLiteral("a b"),          QStringLiteral("$HOME"),     QStringLiteral("`id`"),
        QStringLiteral("$(id)"),        QStringLiteral("\"q\"; ls"), QStringLiteral("back\\slash"),
        QStringLiteral("new\nline"),    QStringLiteral("*"),         QStringLiteral("-n"),
        QStringLiteral("карта.map"),    QString(),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QProcess sh;
        // Each text is quoted and printed by printf %s under a real shell. Output equal to input
        // shows no expansion, globbing or word splitting, the empty text included.
        sh.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("printf %s ") + ShellQuote(text)});
        ASSERT_TRUE(sh.waitForFinished(kRestartWaitMs));
        EXPECT_EQ(sh.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), text);
    }
}

// A program folder whose name needs quoting, with a stand-in client that
// writes its arguments to "marker" beside itself.
class UpdateSwapStartTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Single quotes, a space and "$x" in the folder name would split or expand any path left
        // unquoted.
        folder_ = dir_.path() + QStringLiteral("/prog 'dir' $x/");
        ASSERT_TRUE(QDir().mkpath(folder_ + QStringLiteral("maps")));
        client_ = folder_ + QStringLiteral("client");
        ASSERT_TRUE(WriteTestFile(client_, kStandInClient, 0700));
    }

    QTemporaryDir dir_;
    QString folder_;
    QString client_;
};

// The helper path does not exist, so the script runs. The sleep process supplies the pid it waits
// on. Until that process is killed data.txt keeps its old text; afterwards both files are moved,
// the script removes itself and the client restarts with -d.
TEST_F(UpdateSwapStartTest, WithoutTheHelperTheScriptSwapsAfterTheProcessEndsAndRestarts)
{
    ASSERT_TRUE(WriteTestFile(folder_ + QStringLiteral("data.txt"), "old"));
    ASSERT_TRUE(WriteTestFile(folder_ + QStringLiteral("data.txt.new"), "new"));
    ASSERT_TRUE(WriteTestFile(folder_ + QStringLiteral("maps/a.map.new"), "map"));
    const QList<TDownloadedFile> files = {{folder_ + QStringLiteral("data.txt"), true},
                                          {folder_ + QStringLiteral("maps/a.map"), false}};

    QProcess running;  // stands for the client that has to end first
    running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());

    QString error;
    ASSERT_TRUE(StartUpdateSwap(files, folder_, client_, folder_ + QStringLiteral("no-helper"),
                                running.processId(), error))
        << error.toStdString();
    EXPECT_EQ(ScratchFolder::Contents(folder_ + QStringLiteral("data.txt")), "old");

    running.kill();
    ASSERT_TRUE(running.waitForFinished());
    // The restarted stand-in creates its marker before it writes into it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ScratchFolder::Contents(folder_ + QStringLiteral("marker")) == "-d\n"; }, kRestartWaitMs));
    EXPECT_EQ(ScratchFolder::Contents(folder_ + QStringLiteral("marker")), "-d\n");
    EXPECT_EQ(ScratchFolder::Contents(folder_ + QStringLiteral("data.txt")), "new");
    EXPECT_EQ(ScratchFolder::Contents(folder_ + QStringLiteral("maps/a.map")), "map");
    EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("data.txt.new")));
    EXPECT_FALSE(QFile::exists(folder_ + QLatin1String(kRestartScriptName)));
}

TEST_F(UpdateSwapStartTest, AFailedStartIsReported)
{
    // A helper that exists and claims to be executable but cannot be run.
    const QString helper = folder_ + QStringLiteral("broken-helper");
    ASSERT_TRUE(WriteTestFile(helper, "\x7f" "ELF garbage", 0700));

    QString error;
    // StartUpdateSwap returns false and puts the helper's path in the error text.
    EXPECT_FALSE(StartUpdateSwap({}, folder_, client_, helper, 1, error));
    EXPECT_THAT(error.toStdString(), testing::HasSubstr("broken-helper"));
}

}  // namespace
