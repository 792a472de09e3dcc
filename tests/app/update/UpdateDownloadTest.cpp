/*
 * Tests UpdateFile, which downloads one listed file from a loopback HTTP server into "<name>.new"
 * beside its target, adds it to the shared downloaded_ list and rewrites the "update.$$$"
 * instruction file from that list. The fixture keeps one folder, program path, connection and list
 * for the whole of a test, so each fetch builds on the earlier ones and a failed fetch must leave
 * both the list and the file as they were. Tests set the connection's timeouts, progress callback
 * or useIndy flag before fetching. The last tests call UpdaterGet directly.
 */
#include "app/update/UpdateDownload.h"

#include "tests/support/app/UpdateTestFiles.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <utility>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// A program folder and an update script that serves its files.
class UpdateDownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path() + QLatin1Char('/');
        program_ = folder_ + QStringLiteral("halvetorn");
    }

    // Every entry is marked MissingFile and points at `servedAt` on the loopback server; the local
    // path is the folder plus the relative name.
    TFileToUpdate File(const QString& path, const std::string& servedAt, std::int64_t size) const
    {
        return {path, folder_ + path, server_.Url(servedAt), size, TUpdateReason::MissingFile};
    }
    bool Fetch(const TFileToUpdate& file, TUpdateFileError& error)
    {
        // Each call passes the same folder, program path and downloaded_ list, which UpdateFile
        // extends on success.
        return UpdateFile(file, connection_, folder_, program_, downloaded_, error);
    }
    std::optional<QByteArray> Instructions() const
    {
        return ScratchFolder::Contents(folder_ + QStringLiteral("update.$$$"));
    }

    QTemporaryDir dir_;
    QString folder_;
    QString program_;
    LoopbackHttpServer server_;
    TUpdaterConnection connection_;
    QList<TDownloadedFile> downloaded_;
};

TEST_F(UpdateDownloadTest, FilesArriveAsNewFilesAndTheInstructionFileGrowsWithEach)
{
    {
        QFile old(program_);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        // A mode other than plain read-write, so the permission match below shows it was carried
        // over.
        old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                           QFile::ReadGroup | QFile::ExeGroup);
    }
    server_.Answer("/files/halvetorn", {200, "new program", {}});
    server_.Answer("/files/a.map", {200, "map", {}});

    TUpdateFileError error;
    ASSERT_TRUE(Fetch(File(QStringLiteral("halvetorn"), "/files/halvetorn", 11), error))
        << error.message.toStdString();
    EXPECT_EQ(ScratchFolder::Contents(program_ + QStringLiteral(".new")), "new program");
    // The download takes the mode of the program it replaces.
    EXPECT_EQ(QFile::permissions(program_ + QStringLiteral(".new")), QFile::permissions(program_));
    // A file that existed gets a "del" line before its "ren" line, and "ren" names the ".new" file
    // and the bare target name. The "del" of "$$$$$$$$.BAT" with "silent" and the "run" of the
    // program close the file once.
    EXPECT_EQ(Instructions(), "del|" + program_.toUtf8() + "\r\n" +
                                  "ren|" + program_.toUtf8() + ".new|halvetorn\r\n" +
                                  "del|" + folder_.toUtf8() + "$$$$$$$$.BAT|silent\r\n" +
                                  "run|" + program_.toUtf8() + "\r\n");

    // No size listed: nothing to compare; the folder is made.
    ASSERT_TRUE(Fetch(File(QStringLiteral("maps/a.map"), "/files/a.map", 0), error));
    EXPECT_EQ(ScratchFolder::Contents(folder_ + QStringLiteral("maps/a.map.new")), "map");
    // The second "ren" line goes after the first and before the closing lines, which move down
    // instead of repeating.
    EXPECT_EQ(Instructions(), "del|" + program_.toUtf8() + "\r\n" +
                                  "ren|" + program_.toUtf8() + ".new|halvetorn\r\n" +
                                  "ren|" + folder_.toUtf8() + "maps/a.map.new|a.map\r\n" +
                                  "del|" + folder_.toUtf8() + "$$$$$$$$.BAT|silent\r\n" +
                                  "run|" + program_.toUtf8() + "\r\n");
    EXPECT_EQ(downloaded_.size(), 2);
    // existed is false because maps/a.map was not on disk before the fetch.
    EXPECT_FALSE(downloaded_[1].existed);

    const std::vector<std::string> targets = server_.Targets();
    ASSERT_EQ(targets.size(), 2u);
    // The server saw the path with the avoid_cashe query that DownloadUrl adds.
    EXPECT_THAT(targets[0], StartsWith("/files/halvetorn?avoid_cashe="));
}

// Each report is (announced size, bytes so far). The received count never falls, and the last
// report reaches the announced 300000 bytes.
TEST_F(UpdateDownloadTest, ADownloadReportsItsProgressUpToTheAnnouncedSize)
{
    const std::string body(300000, 'x');
    server_.Answer("/files/big.map", {200, body, {}});
    std::vector<std::pair<qint64, qint64>> reports;
    connection_.onProgress = [&reports](qint64 expected, qint64 received) {
        reports.emplace_back(expected, received);
    };

    TUpdateFileError error;
    ASSERT_TRUE(Fetch(File(QStringLiteral("big.map"), "/files/big.map", 300000), error))
        << error.message.toStdString();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(qint64{300000}, qint64{300000}));
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].second, reports[i - 1].second);
}

// An HTTP error status fails with a plain message naming the file and the status, whatever size is
// listed; gone.txt was never answered, so the server gives 404. A 5-byte body against a listed 6
// fails with the size message instead. In every case the instruction file and downloaded_ stay as
// they were after good.txt.
TEST_F(UpdateDownloadTest, AnErrorStatusOrAWrongSizeFailsTheFileAndKeepsTheEarlierOnes)
{
    server_.Answer("/files/good.txt", {200, "good", {}});
    server_.Answer("/files/short.txt", {200, "short", {}});
    server_.Answer("/files/broken.txt", {500, "server error page", {}});
    TUpdateFileError error;
    ASSERT_TRUE(Fetch(File(QStringLiteral("good.txt"), "/files/good.txt", 4), error));
    const std::optional<QByteArray> afterGood = Instructions();

    const struct {
        const char* what;
        TFileToUpdate file;
        bool plainMessage;
        QString message;
    } cases[] = {
        {"not found", File(QStringLiteral("gone.txt"), "/files/gone.txt", 0), true,
         QStringLiteral("Проблем при изтеглянето на файл gone.txt; HTTP status 404. Процеса на "
                        "изтегляне ще бъде прекратен.")},
        {"server error", File(QStringLiteral("broken.txt"), "/files/broken.txt", 17), true,
         QStringLiteral("Проблем при изтеглянето на файл broken.txt; HTTP status 500. Процеса на "
                        "изтегляне ще бъде прекратен.")},
        {"other size", File(QStringLiteral("short.txt"), "/files/short.txt", 6), false,
         QStringLiteral("Настъпи проблем при обновяването. Файл \"short.txt\" е с различен размер "
                        "от размера на дистрибуцията.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUpdateFileError failure;
        EXPECT_FALSE(Fetch(c.file, failure));
        EXPECT_EQ(failure.plainMessage, c.plainMessage);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(Instructions(), afterGood);
        EXPECT_EQ(downloaded_.size(), 1);
    }
    // No error page was stored as a program file.
    EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("gone.txt.new")));
    EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("broken.txt.new")));
    EXPECT_EQ(ScratchFolder::Contents(folder_ + QStringLiteral("good.txt.new")), "good");
}

TEST_F(UpdateDownloadTest, AnUnreachableScriptFails)
{
    // Nothing listens on port 1 of the loopback address, so the connection fails within the
    // two-second connect limit.
    connection_.settings.HttpTimeouts.connectMs = 2000;
    TFileToUpdate file = File(QStringLiteral("x.txt"), "/x", 0);
    file.url = QStringLiteral("http://127.0.0.1:1/x");
    TUpdateFileError error;
    EXPECT_FALSE(Fetch(file, error));
    EXPECT_TRUE(error.plainMessage);
    // The plain message still names the file even when there is no HTTP status to report.
    EXPECT_THAT(error.message.toStdString(), HasSubstr("x.txt; "));
}

TEST_F(UpdateDownloadTest, DownloadsAreJudgedByProgressWhileTheListHasADeadline)
{
    // Ten bytes a second for a second and a half: past the deadline, yet
    // always moving.
    const std::string body(15, 'x');
    server_.Answer("/files/slow.map", {.body = body, .trickle = std::chrono::milliseconds(100)});
    server_.Answer("/su.cgi", {.body = body, .trickle = std::chrono::milliseconds(100)});
    connection_.settings.HttpTimeouts = THttpTimeouts{20000, 20, 1, 1000};

    TUpdateFileError error;
    ASSERT_TRUE(Fetch(File(QStringLiteral("slow.map"), "/files/slow.map", 15), error))
        << error.message.toStdString();
    EXPECT_EQ(ScratchFolder::Contents(folder_ + QStringLiteral("slow.map.new")), body.c_str());

    // The list fetch through UpdaterGet fails on the same trickling body that the file download
    // accepted above.
    EXPECT_FALSE(UpdaterGet(connection_, server_.Url("/su.cgi")).ok);
}

TEST_F(UpdateDownloadTest, BothTransportsFetchTheList)
{
    server_.Answer("/su.cgi", {200, ">a\tu\t1\t1\r\n", {}});
    // Both values of useIndy must give the same reply text through UpdaterReplyText.
    for (const bool indy : {true, false}) {
        SCOPED_TRACE(indy);
        connection_.useIndy = indy;
        const THttpResponse response = UpdaterGet(connection_, server_.Url("/su.cgi"));
        ASSERT_TRUE(response.ok) << response.error.toStdString();
        EXPECT_EQ(UpdaterReplyText(connection_, response), QStringLiteral(">a\tu\t1\t1\r\n"));
    }
}

}  // namespace
