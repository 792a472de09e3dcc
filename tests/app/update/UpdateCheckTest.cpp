/*
 * Tests how the updater reads the server's file list and decides what to fetch. ParseUpdateList
 * splits a reply into entries and skip notes, and uses CheckUpdatePath to accept and normalize
 * each listed path. PlanUpdate joins accepted paths to the program folder and asks UpdateReasonFor
 * whether each local file is missing, older or of another size, and FilesToUpdateLines turns the
 * plan into display lines. The fixture writes real files with set modification times into a
 * temporary folder. The address test fixes the clock with ScopedTestClock so the cache stamp is
 * known.
 */
#include "app/update/UpdateCheck.h"

#include "platform/Clock.h"
#include "platform/TDateTime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

// Backslashes become slashes, and "." steps and doubled slashes drop out, so "./a//b.txt" gives
// "a/b.txt". Non-ASCII letters, spaces and "..." pass as plain names. These are refused: any ".."
// step, a leading slash or backslash, a drive letter with or without a following slash, a path
// that reduces to nothing, quotes, backticks, pipes, and control characters including DEL and the
// 0x80-0x9F range.
TEST(UpdateCheckTest, ListPathsAreRefusedWhenTheyCouldLeaveTheProgramFolder)
{
    const struct {
        QString listed;
        bool accepted;
        QString relative;
    } cases[] = {
        {QStringLiteral("halvetorn"), true, QStringLiteral("halvetorn")},
        {QStringLiteral("a/b.txt"), true, QStringLiteral("a/b.txt")},
        {QStringLiteral("a\\b.txt"), true, QStringLiteral("a/b.txt")},
        {QStringLiteral("./a//b.txt"), true, QStringLiteral("a/b.txt")},
        {QStringLiteral("карти/София.map"), true, QStringLiteral("карти/София.map")},
        {QStringLiteral("a b/c d.txt"), true, QStringLiteral("a b/c d.txt")},
        {QStringLiteral("..."), true, QStringLiteral("...")},
        {QStringLiteral("../evil"), false, QString()},
        {QStringLiteral("a/../../evil"), false, QString()},
        {QStringLiteral("a\\..\\b"), false, QString()},
        {QStringLiteral("/etc/passwd"), false, QString()},
        {QStringLiteral("\\\\server\\share\\x"), false, QString()},
        {QStringLiteral("C:\\Windows\\x.dll"), false, QString()},
        {QStringLiteral("c:x.dll"), false, QString()},
        {QStringLiteral("."), false, QString()},
        {QStringLiteral("./"), false, QString()},
        {QString(), false, QString()},
        {QStringLiteral("a\"; rm -rf ~; \".txt"), false, QString()},
        {QStringLiteral("it's.txt"), false, QString()},
        {QStringLiteral("`id`.txt"), false, QString()},
        {QStringLiteral("a|b.txt"), false, QString()},
        {QStringLiteral("line\nbreak"), false, QString()},
        {QStringLiteral("tab\there"), false, QString()},
        {QString(QChar(0x7F)) + QStringLiteral("x"), false, QString()},
        {QString(QChar(0x85)) + QStringLiteral("x"), false, QString()},
    };
    // In each case the reason is empty exactly when the path is accepted, and the relative path
    // stays empty on refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed.toStdString());
        QString relative;
        QString why;
        EXPECT_EQ(CheckUpdatePath(c.listed, relative, why), c.accepted);
        EXPECT_EQ(relative, c.relative);
        EXPECT_EQ(why.isEmpty(), c.accepted);
    }
}

// Only lines that start with ">" and carry a name are list lines. The "<html>" line, the blank
// line, the bare ">" and the line starting with "x" vanish without a note. A line may end in "\n",
// "\r\n" or a lone "\r", and the last line needs no ending. A missing or non-numeric size reads as
// 0, while a bad stamp or address skips the line. nourl.txt lacks both a stamp and an address yet
// gets the address note, so the address is checked first.
TEST(UpdateCheckTest, ListReadsCountingLinesAndSkipsBadOnesWithANote)
{
    const QString reply = QStringLiteral(
        "<html>ignored\r\n"
        "\n"
        ">\r"
        "x\tu\t20240101000000\t5\n"
        ">a/b.txt\thttp://h/b\t20240102000000\t12\r\n"
        ">a\\c.txt\thttp://h/c\t20240102000000\r"
        ">d.txt\thttp://h/d\t20240102000000\tlots\n"
        ">bad.txt\thttp://h/bad\t2024-01-02\t3\n"
        ">nostamp.txt\thttp://h/n\n"
        ">nourl.txt\n"
        ">../evil\thttp://h/e\t20240102000000\t1\n"
        ">/etc/x\thttp://h/x\t20240102000000\t1\n"
        ">e.txt\thttp://h/e\t20240103000000\t7");

    const TUpdateList list = ParseUpdateList(reply);

    // Nine list lines go in: four become entries and five become notes.
    ASSERT_EQ(list.entries.size(), 4);
    const struct {
        QString path;
        QString url;
        std::int64_t stamp;
        std::int64_t size;
    } expected[] = {
        {QStringLiteral("a/b.txt"), QStringLiteral("http://h/b"), 20240102000000, 12},
        {QStringLiteral("a/c.txt"), QStringLiteral("http://h/c"), 20240102000000, 0},
        {QStringLiteral("d.txt"), QStringLiteral("http://h/d"), 20240102000000, 0},
        {QStringLiteral("e.txt"), QStringLiteral("http://h/e"), 20240103000000, 7},
    };
    for (int i = 0; i < list.entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.entries[i].path, expected[i].path);
        EXPECT_EQ(list.entries[i].url, expected[i].url);
        EXPECT_EQ(list.entries[i].stamp, expected[i].stamp);
        EXPECT_EQ(list.entries[i].size, expected[i].size);
    }
    // Notes keep list order and quote the name as listed, before normalization; refused paths
    // carry the CheckUpdatePath reason.
    EXPECT_THAT(list.skipped,
                ElementsAre(QStringLiteral("bad.txt - skipped: time stamp is not a number"),
                            QStringLiteral("nostamp.txt - skipped: time stamp is not a number"),
                            QStringLiteral("nourl.txt - skipped: no valid download address"),
                            QStringLiteral("../evil - skipped: \"..\" step"),
                            QStringLiteral("/etc/x - skipped: absolute path")));
}

// The bound is 10000 list lines. Lines that are not list lines do not count, but a line refused
// for its path does. Going over drops the whole reply: no entries, no notes, only tooLong.
TEST(UpdateCheckTest, AListLongerThanTheBoundIsRefusedWhole)
{
    // `count` list lines, after a line that is not one.
    const auto listOf = [](int count, const QString& last) {
        QString reply = QStringLiteral("<html>\n");
        for (int i = 0; i < count; ++i)
            reply += QStringLiteral(">f") + QString::number(i) + QStringLiteral(".txt\thttp://h/f\t1\t1\n");
        return reply + last;
    };
    const struct {
        const char* what;
        QString reply;
        bool tooLong;
        int entries;
    } cases[] = {
        {"at the bound", listOf(10000, QString()), false, 10000},
        {"other lines do not count", listOf(10000, QStringLiteral("x\n>\n\n")), false, 10000},
        {"one more", listOf(10001, QString()), true, 0},
        {"a refused line counts too", listOf(10000, QStringLiteral(">../x\tu\t1\t1")), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TUpdateList list = ParseUpdateList(c.reply);
        EXPECT_EQ(list.tooLong, c.tooLong);
        EXPECT_EQ(list.entries.size(), c.entries);
        EXPECT_TRUE(list.skipped.isEmpty());
    }
}

TEST(UpdateCheckTest, NotesShowControlCharactersAsQuestionMarks)
{
    // The escape character makes the name refused. In the note only that character becomes "?",
    // and the following "[2J" stays as it is.
    const TUpdateList list = ParseUpdateList(QStringLiteral(">a\x1b[2Jb\tu\t1\t1"));
    EXPECT_TRUE(list.entries.isEmpty());
    EXPECT_THAT(list.skipped,
                ElementsAre(QStringLiteral("a?[2Jb - skipped: control character in the name")));
}

TEST(UpdateCheckTest, RepliesWithoutListLinesNeedNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& reply : {QString(), QStringLiteral("\r\n"), QStringLiteral("no files\n")}) {
        SCOPED_TRACE(reply.toStdString());
        // An empty reply, a lone line ending and text with no list line all give an empty plan and
        // no notes.
        const TUpdatePlan plan = PlanUpdate(dir.path() + QLatin1Char('/'), reply);
        EXPECT_TRUE(plan.files.isEmpty());
        EXPECT_TRUE(plan.skipped.isEmpty());
    }
}

// A program folder with files of given sizes and local modification times.
class UpdateDecisionTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Folder() const { return dir_.path() + QLatin1Char('/'); }

    // Creates missing parent folders, writes `size` bytes of 'x' and then sets the modification
    // time, so a test controls both values that UpdateReasonFor compares.
    QString MakeFile(const QString& name, int size, const QDateTime& modified)
    {
        const QString path = Folder() + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        file.flush();  // a later flush would set the time again
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(UpdateDecisionTest, FilesAreFetchedWhenMissingOlderOrOfAnotherSize)
{
    // Local 2024-01-01 00:00:00 against stamps around it.
    const QDateTime jan1(QDate(2024, 1, 1), QTime(0, 0, 0));
    const QString path = MakeFile(QStringLiteral("data.bin"), 10, jan1);
    const QString empty = MakeFile(QStringLiteral("empty.bin"), 0, jan1);
    // The local modification time reads back as a fourteen-digit year, month, day, hour, minute,
    // second number, so listed and local stamps compare as integers.
    EXPECT_EQ(LocalFileStamp(path), 20240101000000);

    // A missing file wins first. A listed stamp even one second later gives DifferentDate. An
    // equal or earlier stamp with the same size is UpToDate, and another size gives DifferentSize
    // even when the local file is newer. A listed size of 0 is compared like any other, so only an
    // empty file matches it.
    const struct {
        const char* what;
        QString path;
        std::int64_t stamp;
        std::int64_t size;
        TUpdateReason reason;
    } cases[] = {
        {"missing", Folder() + QStringLiteral("none.bin"), 20240101000000, 10,
         TUpdateReason::MissingFile},
        {"older, same size", path, 20240102000000, 10, TUpdateReason::DifferentDate},
        {"older by a second", path, 20240101000001, 10, TUpdateReason::DifferentDate},
        {"same stamp, same size", path, 20240101000000, 10, TUpdateReason::UpToDate},
        {"newer, same size", path, 20231231235959, 10, TUpdateReason::UpToDate},
        {"newer, other size", path, 20231231000000, 11, TUpdateReason::DifferentSize},
        {"no size listed, file not empty", path, 20240101000000, 0, TUpdateReason::DifferentSize},
        {"no size listed, empty file", empty, 20240101000000, 0, TUpdateReason::UpToDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UpdateReasonFor(c.path, c.stamp, c.size), c.reason);
    }
}

// new.txt is missing, sub/old.txt is listed later than its copy, same.txt matches and is left out,
// and sized.txt is one byte short, so three files are planned. Each local path is the folder plus
// the normalized name. "../up.txt" is noted before "folder" though the list has them the other way
// round: parse refusals come first, then the note that needs the folder on disk.
TEST_F(UpdateDecisionTest, PlanListsFilesWithTheirReasonsInListOrder)
{
    const QDateTime jan1(QDate(2024, 1, 1), QTime(0, 0, 0));
    MakeFile(QStringLiteral("sub/old.txt"), 3, jan1);
    MakeFile(QStringLiteral("same.txt"), 4, jan1);
    MakeFile(QStringLiteral("sized.txt"), 4, jan1);
    QDir().mkpath(Folder() + QStringLiteral("folder"));

    const TUpdatePlan plan = PlanUpdate(
        Folder(), QStringLiteral(">new.txt\thttp://h/new\t20240101000000\t2\n"
                                 ">sub\\old.txt\thttp://h/old\t20240201000000\t3\n"
                                 ">same.txt\thttp://h/same\t20240101000000\t4\n"
                                 ">sized.txt\thttp://h/sized\t20240101000000\t5\n"
                                 ">folder\thttp://h/f\t20240101000000\t5\n"
                                 ">../up.txt\thttp://h/up\t20240101000000\t5\n"));

    ASSERT_EQ(plan.files.size(), 3);
    EXPECT_EQ(plan.files[0].localPath, Folder() + QStringLiteral("new.txt"));
    EXPECT_EQ(plan.files[0].url, QStringLiteral("http://h/new"));
    EXPECT_EQ(plan.files[0].size, 2);
    EXPECT_EQ(plan.files[1].localPath, Folder() + QStringLiteral("sub/old.txt"));
    // Each line is the relative name and the reason in words.
    EXPECT_THAT(FilesToUpdateLines(plan),
                ElementsAre(QStringLiteral("new.txt - missing file"),
                            QStringLiteral("sub/old.txt - different date"),
                            QStringLiteral("sized.txt - different size")));
    EXPECT_THAT(plan.skipped, ElementsAre(QStringLiteral("../up.txt - skipped: \"..\" step"),
                                          QStringLiteral("folder - skipped: a folder here")));
}

// A restart is needed for names ending in ".ini" in any letter case or in ".exe", or holding
// ".dll" even before another extension. The extensionless program, a text file and a bare "ini" do
// not need one.
TEST(UpdateCheckTest, OnlyProgramAndSettingsFilesNeedARestart)
{
    const struct {
        QString path;
        bool restart;
    } cases[] = {
        {QStringLiteral("/p/halvetorn.ini"), true}, {QStringLiteral("/p/HALVETORN.INI"), true},
        {QStringLiteral("/p/update.exe"), true},    {QStringLiteral("/p/lib.dll"), true},
        {QStringLiteral("/p/x.dll.txt"), true},     {QStringLiteral("/p/halvetorn"), false},
        {QStringLiteral("/p/readme.txt"), false},   {QStringLiteral("/p/ini"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(NeedsRestartFor(c.path), c.restart);
    }
}

// With the clock fixed, UpdateCacheStamp gives day.month.year then hours:minutes:seconds.
TEST(UpdateCheckTest, RequestAddresses)
{
    const ScopedTestClock clock(EncodeDateTime(2025, 3, 7, 9, 5, 0, 0));
    const QString stamp = UpdateCacheStamp();
    EXPECT_EQ(stamp, QStringLiteral("07.03.2025 09:05:00"));

    const struct {
        QString got;
        QString expected;
    } cases[] = {
        {UpdateListUrl(QStringLiteral("upd.example/cgi-bin/su.cgi"), stamp),
         QStringLiteral("http://upd.example/cgi-bin/su.cgi?action=files&software=HALVETORN&ver=2"
                        "&avoid_cashe=07.03.2025%2009%3A05%3A00")},
        {UpdateListUrl(QStringLiteral("https://upd.example/su.cgi"), stamp),
         QStringLiteral("https://upd.example/su.cgi?action=files&software=HALVETORN&ver=2"
                        "&avoid_cashe=07.03.2025%2009%3A05%3A00")},
        {ChangesPageUrl(QStringLiteral("upd.example/su.cgi")),
         QStringLiteral("http://upd.example/su.cgi?action=files&software=HALVETORN&get_info=yes")},
        {ChangesPageUrl(QStringLiteral("http://upd.example/su.cgi")),
         QStringLiteral("http://upd.example/su.cgi?action=files&software=HALVETORN&get_info=yes")},
        {DownloadUrl(QStringLiteral("http://h/f.bin"), stamp),
         QStringLiteral("http://h/f.bin?avoid_cashe=07.03.2025%2009%3A05%3A00")},
        {DownloadUrl(QStringLiteral("http://h/get?f=1"), stamp),
         QStringLiteral("http://h/get?f=1&avoid_cashe=07.03.2025%2009%3A05%3A00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.got, c.expected);
    }
}

}  // namespace
