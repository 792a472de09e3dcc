// The server's web tiles (`--tiles DIR`): files under the folder are served
// byte for byte with the picture's content type; nothing outside the folder,
// no folder and no missing file is, however the path is spelt.
#include "server/actions/TileFiles.h"

#include "tests/server/ServerTestData.h"
#include "server/actions/RequestHandler.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/RawHttpConnection.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A PNG's first bytes and a NUL, CR LF and every other byte value after them:
// whatever the sending does to text would show.
QByteArray TileBytes()
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 3 * 256; ++i)
        bytes.append(static_cast<char>(i % 256));
    return bytes;
}

// A tiles folder with tiles of both kinds, a hidden file, a link inside and
// one leading out, beside a file outside the folder.
class TileFolder {
public:
    TileFolder()
    {
        QDir(scratch_.Path()).mkpath(QStringLiteral("tiles/5/17"));
        scratch_.Put(QStringLiteral("tiles/5/17/11.png"), TileBytes());
        scratch_.Put(QStringLiteral("tiles/5/17/12.jpg"), "jpeg");
        scratch_.Put(QStringLiteral("tiles/5/17/13.JPEG"), "jpeg");
        scratch_.Put(QStringLiteral("tiles/5/17/14.na"), "marker");
        scratch_.Put(QStringLiteral("tiles/.hidden.png"), "hidden");
        scratch_.Put(QStringLiteral("secret.png"), "outside");
        QFile::link(scratch_.PathOf(QStringLiteral("secret.png")), scratch_.PathOf(QStringLiteral("tiles/out.png")));
        QFile::link(scratch_.PathOf(QStringLiteral("tiles/5/17/11.png")),
                    scratch_.PathOf(QStringLiteral("tiles/in.png")));
    }
    QString Folder() const { return scratch_.PathOf(QStringLiteral("tiles")); }
    QString PathOf(const char* relative) const { return scratch_.PathOf(QLatin1String(relative)); }

private:
    ScratchFolder scratch_;
};

// Tile paths (after "/tiles/", as sent) that must find nothing.
const char* const kRefusedPaths[] = {
    "../secret.png",
    "%2e%2e/secret.png",
    "%2E%2E/secret.png",
    "5/../../secret.png",
    "5/%2e%2e/%2e%2e/secret.png",
    "..%2fsecret.png",
    "/etc/passwd",
    "%2Fetc%2Fpasswd",
    "out.png",
    ".hidden.png",
    "./5/17/11.png",
    "5//17/11.png",
    "5/17/11.png%00.txt",
    "5",
    "5/17",
    "5/17/",
    "",
    "5/17/99.png",
};

}  // namespace

TEST(TileFiles, APathFindsOnlyAFileInsideTheFolderWithItsPicturesType)
{
    TileFolder folder;
    const TTileFiles tiles(folder.Folder());
    const std::pair<const char*, const char*> found[] = {
        {"5/17/11.png", "image/png"},
        {"5%2F17%2F11.png", "image/png"},
        {"5/17/12.jpg", "image/jpeg"},
        {"5/17/13.JPEG", "image/jpeg"},
        {"5/17/14.na", "application/octet-stream"},
        // A link that stays inside is the file it leads to.
        {"in.png", "image/png"},
    };
    for (const auto& [path, type] : found) {
        SCOPED_TRACE(path);
        const std::optional<TTileFile> file = tiles.Find(QString::fromUtf8(path));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->contentType, QByteArray(type));
        EXPECT_TRUE(QFileInfo(file->localPath).isFile());
        EXPECT_TRUE(file->localPath.startsWith(QFileInfo(folder.Folder()).canonicalFilePath() + u'/'));
    }
    for (const char* path : kRefusedPaths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(tiles.Find(QString::fromUtf8(path)));
    }
    EXPECT_FALSE(TTileFiles(QString()).Find(QStringLiteral("5/17/11.png")));
    EXPECT_FALSE(TTileFiles(folder.PathOf("no such folder")).Find(QStringLiteral("5/17/11.png")));
}

TEST(TileFiles, OnlyAGetOfATileIsAnsweredWithTheFileAndEveryRequestIsLogged)
{
    TileFolder folder;
    const TTileFiles tiles(folder.Folder());
    TTestDatabase db;
    TStorePool stores([&db]() -> std::unique_ptr<IServerStore> { return db.Open(); });
    TCredentialCache credentials;
    ScratchFolder logFolder;
    TRequestLog log(logFolder.PathOf(QStringLiteral("requests.log")));
    TRequestHandler handler(stores, credentials, &log);
    TRequestHandler withoutTiles(stores, credentials);
    handler.ServeTiles(&tiles);
    const auto send = [](TRequestHandler& h, const char* method, const char* target) {
        THttpRequest r;
        r.method = QString::fromLatin1(method);
        r.target = QString::fromUtf8(target);
        return h.Handle(r);
    };

    THttpReply reply = send(handler, "GET", "/tiles/5/17/11.png?s=1");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, QByteArray("image/png"));
    EXPECT_EQ(reply.bodyFile, QFileInfo(folder.PathOf("tiles/5/17/11.png")).canonicalFilePath());
    for (const auto& [h, method] : {std::pair<TRequestHandler*, const char*>{&handler, "POST"},
                                    std::pair<TRequestHandler*, const char*>{&withoutTiles, "GET"}}) {
        SCOPED_TRACE(method);
        reply = send(*h, method, "/tiles/5/17/11.png");
        EXPECT_EQ(reply.status, 404);
        EXPECT_TRUE(reply.bodyFile.isEmpty());
    }

    QFile file(logFolder.PathOf(QStringLiteral("requests.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    for (const auto& [line, status] : {std::pair{lines[0], 200}, std::pair{lines[1], 404}}) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(entry.value(QStringLiteral("path")).toString(), QStringLiteral("/tiles/5/17/11.png"));
        EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), status);
    }
}

TEST(TileFiles, TheServerProgramSendsATileByteForByteAndNothingElseOfItsMachine)
{
    TileFolder folder;
    DemoServer server;
    ASSERT_TRUE(server.Start({QStringLiteral("--tiles"), folder.Folder()}));

    const auto get = [&](const std::string& target) {
        RawHttpConnection connection(server.Port());
        EXPECT_TRUE(connection.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
        return connection.ReadReply();
    };
    const std::optional<TRawHttpReply> tile = get("/tiles/5/17/11.png");
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->status, 200);
    EXPECT_EQ(tile->Header("Content-Type").value_or(""), "image/png");
    EXPECT_EQ(QByteArray::fromStdString(tile->body), TileBytes());

    int refused = 0;
    for (const char* path : kRefusedPaths) {
        SCOPED_TRACE(path);
        const std::optional<TRawHttpReply> reply = get(std::string("/tiles/") + path);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 404);
        EXPECT_EQ(reply->body.find("outside"), std::string::npos);
        ++refused;
    }

    EXPECT_EQ(server.Stop(), 0);
    const QList<QJsonObject> logged = server.LoggedRequests();
    ASSERT_EQ(logged.size(), 1 + refused);
    EXPECT_EQ(logged[0].value(QStringLiteral("path")).toString(), QStringLiteral("/tiles/5/17/11.png"));
    EXPECT_EQ(logged[0].value(QStringLiteral("status")).toInt(), 200);
    for (qsizetype i = 1; i < logged.size(); ++i)
        EXPECT_EQ(logged[i].value(QStringLiteral("status")).toInt(), 404) << i;
}

TEST(TileFiles, AMissingTilesFolderStopsTheServerWithAMessage)
{
    DemoServer server;
    ASSERT_TRUE(server.Seed());
    QProcess program;
    program.start(TServerProcess::Program(), {QStringLiteral("--db"), server.Database(), QStringLiteral("--port"),
                                             QStringLiteral("0"), QStringLiteral("--tiles"),
                                             server.Database() + QStringLiteral(".no-such-folder")});
    ASSERT_TRUE(program.waitForFinished(TServerProcess::kStartTimeoutMs));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("the tiles folder does not exist"));
}
