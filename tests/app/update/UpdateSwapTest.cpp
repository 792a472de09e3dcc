/*
 * Tests the update swap at three levels: parsing instruction text of "del", "ren" and "run" lines
 * confined to one program folder, applying the parsed steps to real files, and running the
 * separate halvetorn-update helper as a child process. The process checks ProcessAlive and
 * WaitForProcessEnd are tested against a forked child. UpdateFolderTest builds a temporary program
 * folder with a client script that records its arguments in "marker", and PrepareUpdate writes a
 * full instruction file into it. UpdateHelperTest adds the helper's path, and its tests check the
 * helper's exit codes 0, 1 and 2 against the files left behind.
 */
#include "app/update/UpdateSwap.h"

#include "app/update/UpdateRestart.h"

#include "tests/support/app/UpdateTestFiles.h"
#include "tests/support/lib/ScratchFolder.h"
#include "tests/support/lib/TreePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Upper bound in milliseconds for every wait on the helper, a child process or the client's
// marker, so a broken helper fails a test instead of hanging it.
constexpr int kSwapWaitMs = 20000;

TEST(UpdateSwapTest, InstructionLinesOutsideTheFolderOrOfUnknownFormAreRefused)
{
    // Each line is parsed alone against folder "/p". Paths must lie strictly inside it, with no
    // "..", "." or empty segments, and "/pa/b" shows that a matching prefix is not enough. "ren"
    // targets must be bare names, "run" takes no argument, and only lowercase verbs and the option
    // "silent" are known.
    const struct {
        const char* line;
        bool accepted;
    } cases[] = {
        {"del|/p/a", true},
        {"del|/p/sub/a", true},
        {"del|/p/$$$$$$$$.BAT|silent", true},
        {"ren|/p/a.new|a", true},
        {"ren|/p/sub/a.new|a", true},
        {"run|/p/halvetorn", true},
        {"del|/q/a", false},
        {"del|/pa/b", false},
        {"del|/p", false},
        {"del|/p/", false},
        {"del|/p/../etc/passwd", false},
        {"del|/p/./a", false},
        {"del|/p//a", false},
        {"del|a", false},
        {"del|/p/a|loud", false},
        {"del|/p/a|silent|x", false},
        {"ren|/p/a.new|../a", false},
        {"ren|/p/a.new|sub/a", false},
        {"ren|/p/a.new|", false},
        {"ren|/p/a.new|..", false},
        {"ren|/etc/a.new|a", false},
        {"ren|/p/a.new", false},
        {"run|/usr/bin/id", false},
        {"run|/p/x|-x", false},
        {"copy|/p/a|/p/b", false},
        {"DEL|/p/a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TUpdateInstructions parsed = ParseUpdateInstructions(c.line, "/p");
        EXPECT_EQ(parsed.errors.empty(), c.accepted);
        // An accepted line yields exactly one thing, either a step or the program. A refused line
        // yields neither, so a refusal leaves no partial step behind.
        EXPECT_EQ(parsed.steps.size() + (parsed.program.empty() ? 0 : 1), c.accepted ? 1u : 0u);
    }
}

TEST(UpdateSwapTest, InstructionFileOfTheClientReadsBackAsItsSteps)
{
    // The file flagged true (here also the program) gets a delete step before its rename. The map,
    // flagged false, gets only a rename, and the blank in its name survives the round trip.
    const QList<TDownloadedFile> files = {{QStringLiteral("/p/halvetorn"), true},
                                          {QStringLiteral("/p/maps/a b.map"), false}};
    const QString text =
        InstructionFileText(files, QStringLiteral("/p/"), QStringLiteral("/p/halvetorn"));

    const TUpdateInstructions parsed = ParseUpdateInstructions(text.toStdString(), "/p");

    EXPECT_THAT(parsed.errors, IsEmpty());
    EXPECT_EQ(parsed.program, "/p/halvetorn");
    // The "run" line becomes parsed.program rather than a step. A silent delete of "$$$$$$$$.BAT"
    // closes the list of steps.
    ASSERT_EQ(parsed.steps.size(), 4u);
    EXPECT_EQ(parsed.steps[0].kind, TUpdateStep::Delete);
    EXPECT_EQ(parsed.steps[0].path, "/p/halvetorn");
    EXPECT_FALSE(parsed.steps[0].silent);
    EXPECT_EQ(parsed.steps[1].kind, TUpdateStep::Rename);
    EXPECT_EQ(RenameTarget(parsed.steps[1]), "/p/halvetorn");
    EXPECT_EQ(parsed.steps[2].kind, TUpdateStep::Rename);
    EXPECT_EQ(parsed.steps[2].path, "/p/maps/a b.map.new");
    EXPECT_EQ(RenameTarget(parsed.steps[2]), "/p/maps/a b.map");
    EXPECT_EQ(parsed.steps[3].path, "/p/$$$$$$$$.BAT");
    EXPECT_TRUE(parsed.steps[3].silent);
}

TEST(UpdateSwapTest, ASecondRunLineIsRefused)
{
    // Only the first "run" line sets the program, and the second adds one error. The trailing
    // blank lines add none.
    const TUpdateInstructions parsed =
        ParseUpdateInstructions("run|/p/a\nrun|/p/b\n\n", "/p");
    EXPECT_EQ(parsed.program, "/p/a");
    EXPECT_EQ(parsed.errors.size(), 1u);
}

TEST(UpdateSwapTest, AProcessIsAliveUntilItEndsEvenBeforeItIsReaped)
{
    // Values 0 and -1 do not name a single process for kill, so they must not count as alive.
    EXPECT_TRUE(ProcessAlive(::getpid()));
    EXPECT_FALSE(ProcessAlive(0));
    EXPECT_FALSE(ProcessAlive(-1));

    // The child blocks reading the pipe, so it stays alive until the parent closes the write end
    // and the read returns end of file.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(gate[1]);
        char c = 0;
        (void)!::read(gate[0], &c, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    EXPECT_TRUE(ProcessAlive(child));
    ::close(gate[1]);  // lets the child end; it stays a zombie until reaped below
    // WaitForProcessEnd must treat an unreaped zombie as ended, which kill(pid, 0) alone cannot
    // tell, as the next check shows.
    EXPECT_TRUE(WaitForProcessEnd(child, kSwapWaitMs));
    EXPECT_EQ(::kill(child, 0), 0);  // still there as a zombie
    int status = 0;
    // Reaping comes last so the zombie's pid cannot be reused while the checks above run.
    EXPECT_EQ(::waitpid(child, &status, 0), child);
}

// A program folder with files, their downloads and a stand-in client that
// writes its arguments to "marker" beside itself.
class UpdateFolderTest : public testing::Test {
protected:
    // Runs before each test. It creates "prog" with a "maps" subfolder inside a temporary
    // directory that is removed with the fixture, and writes the executable client from
    // kStandInClient.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path() + QStringLiteral("/prog");
        ASSERT_TRUE(QDir().mkpath(folder_ + QStringLiteral("/maps")));
        client_ = folder_ + QStringLiteral("/client");
        ASSERT_TRUE(WriteTestFile(client_, kStandInClient, 0700));
    }

    // Joins a relative name, which may include a subfolder such as "maps/a.map", to the program
    // folder.
    QString P(const char* name) const { return folder_ + QLatin1Char('/') + QLatin1String(name); }

    // The program file replaced, a new map added, an old file deleted.
    QString PrepareUpdate()
    {
        // The replaced program is 0755 and its download 0600, so ExpectUpdated can tell that the
        // old mode survives the swap. The lines end in CRLF, which the parser must accept.
        // "$$$$$$$$.BAT" is never created, so its silent delete must produce no note.
        EXPECT_TRUE(WriteTestFile(P("halvetorn"), "old program", 0755));
        EXPECT_TRUE(WriteTestFile(P("halvetorn.new"), "new program", 0600));
        EXPECT_TRUE(WriteTestFile(P("maps/a.map.new"), "map", 0644));
        EXPECT_TRUE(WriteTestFile(P("gone.txt"), "x", 0644));
        const QString text = QStringLiteral("del|") + P("halvetorn") + QStringLiteral("\r\n") +
                             QStringLiteral("ren|") + P("halvetorn.new") +
                             QStringLiteral("|halvetorn\r\n") + QStringLiteral("ren|") +
                             P("maps/a.map.new") + QStringLiteral("|a.map\r\n") +
                             QStringLiteral("del|") + P("gone.txt") + QStringLiteral("\r\n") +
                             QStringLiteral("del|") + P("$$$$$$$$.BAT") +
                             QStringLiteral("|silent\r\n") + QStringLiteral("run|") + client_ +
                             QStringLiteral("\r\n");
        // The same text is written as "update.$$$" for the helper tests and returned for the tests
        // that parse it directly.
        EXPECT_TRUE(WriteTestFile(P("update.$$$"), text.toUtf8(), 0600));
        return text;
    }

    void ExpectUpdated()
    {
        // The expected end state: the download's content under the old mode 0755, no ".new" file
        // left, the new map in place and "gone.txt" removed.
        EXPECT_EQ(ScratchFolder::Contents(P("halvetorn")), "new program");
        EXPECT_EQ(ScratchFolder::ModeOf(P("halvetorn")), 0755u);
        EXPECT_FALSE(QFile::exists(P("halvetorn.new")));
        EXPECT_EQ(ScratchFolder::Contents(P("maps/a.map")), "map");
        EXPECT_FALSE(QFile::exists(P("gone.txt")));
    }

    QTemporaryDir dir_;
    QString folder_;
    QString client_;
};

TEST_F(UpdateFolderTest, ApplyingPutsDownloadsOverTheirFilesKeepingTheirModes)
{
    const TUpdateInstructions parsed =
        ParseUpdateInstructions(PrepareUpdate().toStdString(), folder_.toStdString());
    ASSERT_THAT(parsed.errors, IsEmpty());

    // An empty list of notes means every step succeeded, including the silent delete of a missing
    // file.
    EXPECT_THAT(ApplyUpdateInstructions(parsed), IsEmpty());
    ExpectUpdated();
}

TEST_F(UpdateFolderTest, FailedStepsAreReportedAndTheOthersStillDone)
{
    ASSERT_TRUE(WriteTestFile(P("b.txt"), "old b", 0644));
    ASSERT_TRUE(WriteTestFile(P("c.txt.new"), "new c", 0644));
    // The first rename's source is never written, so only that step can fail.
    const std::string text = "ren|" + P("b.txt.new").toStdString() + "|b.txt\n" +
                             "ren|" + P("c.txt.new").toStdString() + "|c.txt\n";
    const TUpdateInstructions parsed = ParseUpdateInstructions(text, folder_.toStdString());

    const std::vector<std::string> notes = ApplyUpdateInstructions(parsed);

    // Exactly one note, naming the missing source. b.txt keeps its old content, while the later
    // rename of c.txt still happens.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_THAT(notes[0], testing::HasSubstr("b.txt.new"));
    EXPECT_EQ(ScratchFolder::Contents(P("b.txt")), "old b");
    EXPECT_EQ(ScratchFolder::Contents(P("c.txt")), "new c");
}

class UpdateHelperTest : public UpdateFolderTest {
protected:
    void SetUp() override
    {
        UpdateFolderTest::SetUp();
        // The helper is a separate build target. Without its executable, every test of this
        // fixture stops here with that message.
        ASSERT_TRUE(QFileInfo(helper_).isExecutable())
            << "build the target halvetorn-update before app_tests";
    }

    // Initialised in-class from BinaryPath, before SetUp runs.
    const QString helper_ = BinaryPath(u"app/halvetorn-update");
};

TEST_F(UpdateHelperTest, WaitsForTheClientThenSwapsAndRestartsItWithD)
{
    PrepareUpdate();
    // "sleep 30" plays the client whose pid the helper must wait for. It is killed below, well
    // before it would end by itself.
    QProcess client;  // the client that has to end first
    client.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(client.waitForStarted());

    QProcess helper;
    helper.start(helper_, {QString::number(client.processId()), P("update.$$$")});
    ASSERT_TRUE(helper.waitForStarted());
    // After 300 ms the helper must still be running and the program file untouched, because the
    // client is alive.
    EXPECT_FALSE(helper.waitForFinished(300));  // still waiting for the client
    EXPECT_EQ(ScratchFolder::Contents(P("halvetorn")), "old program");

    client.kill();
    ASSERT_TRUE(client.waitForFinished());
    // Once the client is gone, the helper applies the steps, exits with 0 and removes the
    // instruction file.
    ASSERT_TRUE(helper.waitForFinished(kSwapWaitMs));
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    ExpectUpdated();
    EXPECT_FALSE(QFile::exists(P("update.$$$")));
    // The started stand-in creates its marker before it writes into it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ScratchFolder::Contents(P("marker")) == "-d\n"; }, kSwapWaitMs));
    EXPECT_EQ(ScratchFolder::Contents(P("marker")), "-d\n");
}

TEST_F(UpdateHelperTest, AFileWithARefusedLineChangesNothingButTheClientStillStarts)
{
    // One valid rename and one line outside the folder. A single refused line makes the helper
    // apply nothing, not even the valid rename.
    ASSERT_TRUE(WriteTestFile(P("halvetorn"), "old program", 0755));
    ASSERT_TRUE(WriteTestFile(P("halvetorn.new"), "new program", 0600));
    const QByteArray text = "ren|" + QFile::encodeName(P("halvetorn.new")) + "|halvetorn\n" +
                            "del|/etc/passwd\n" + "run|" + QFile::encodeName(client_) + "\n";
    ASSERT_TRUE(WriteTestFile(P("update.$$$"), text, 0600));

    QProcess helper;
    helper.start(helper_, {QStringLiteral("999999999"), P("update.$$$")});
    ASSERT_TRUE(helper.waitForFinished(kSwapWaitMs));

    // Exit code 1 marks a refused file. The refused path goes to stderr, the program stays old,
    // the instruction file is kept, and the "run" program is still started.
    EXPECT_EQ(helper.exitCode(), 1);
    EXPECT_THAT(helper.readAllStandardError().toStdString(), testing::HasSubstr("/etc/passwd"));
    EXPECT_EQ(ScratchFolder::Contents(P("halvetorn")), "old program");
    EXPECT_TRUE(QFile::exists(P("update.$$$")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(P("marker")); }, kSwapWaitMs));
}

TEST_F(UpdateHelperTest, WrongArgumentsChangeNothing)
{
    PrepareUpdate();
    // Each case must end with code 2 before any file changes. The cases are: no arguments, a pid
    // that is not a positive decimal, a relative instruction path, and a missing instruction file.
    const QStringList cases[] = {
        {},
        {QStringLiteral("abc"), P("update.$$$")},
        {QStringLiteral("0"), P("update.$$$")},
        {QStringLiteral("12x"), P("update.$$$")},
        {QStringLiteral("999999999"), QStringLiteral("update.$$$")},
        {QStringLiteral("999999999"), P("missing.$$$")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QProcess helper;
        helper.start(helper_, args);
        ASSERT_TRUE(helper.waitForFinished(kSwapWaitMs));
        EXPECT_EQ(helper.exitCode(), 2);
        EXPECT_EQ(ScratchFolder::Contents(P("halvetorn")), "old program");
    }
}

}  // namespace
