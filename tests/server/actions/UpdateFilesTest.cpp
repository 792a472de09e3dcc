#include "server/actions/UpdateFiles.h"

#include "tests/server/ServerTestData.h"
#include "server/actions/RequestHandler.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

const QDateTime kOlder(QDate(2024, 1, 2), QTime(3, 4, 5));
const QDateTime kNewer(QDate(2025, 5, 10), QTime(10, 20, 30));

// An updates folder with offered files, files that must stay out of the
// list, and a link leading out of the folder.
class UpdateFolder {
public:
    UpdateFolder()
    {
        QDir(scratch_.Path()).mkpath(QStringLiteral("updates/lang"));
        QDir(scratch_.Path()).mkpath(QStringLiteral("updates/.git"));
        Put(QStringLiteral("updates/halvetorn"), "new program", kNewer);
        Put(QStringLiteral("updates/lang/en ok.ini"), "[Messages]\n", kOlder);
        Put(QStringLiteral("updates/.hidden"), "x", kOlder);
        Put(QStringLiteral("updates/.git/config"), "x", kOlder);
        Put(QStringLiteral("updates/bad|name"), "x", kOlder);
        Put(QStringLiteral("updates/quote\"d"), "x", kOlder);
        Put(QStringLiteral("secret.txt"), "outside", kOlder);
        QFile::link(scratch_.PathOf(QStringLiteral("secret.txt")),
                    scratch_.PathOf(QStringLiteral("updates/link.txt")));
    }
    QString Folder() const { return scratch_.PathOf(QStringLiteral("updates")); }

private:
    void Put(const QString& name, const QByteArray& bytes, const QDateTime& modified)
    {
        scratch_.Put(name, bytes);
        QFile file(scratch_.PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    ScratchFolder scratch_;
};

}  // namespace

TEST(UpdateFiles, TheListOffersOnlyTheFolderOwnPlainFilesInTheClientsFormat)
{
    UpdateFolder folder;
    const TUpdateFiles files(folder.Folder());
    EXPECT_EQ(files.ListReply(QStringLiteral("http://127.0.0.1:8080")),
              QStringLiteral(">halvetorn\thttp://127.0.0.1:8080/updates/halvetorn\t20250510102030\t11\r\n"
                             ">lang/en ok.ini\thttp://127.0.0.1:8080/updates/lang/en%20ok.ini\t"
                             "20240102030405\t11\r\n"));
    const QString page = files.ChangesPage();
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("lang/en ok.ini &ndash; 2024-01-02 03:04:05, 11 bytes")));
    EXPECT_FALSE(page.contains(QStringLiteral("secret")));

    // No folder: nothing offered, and a page that says so.
    const TUpdateFiles none{QString()};
    EXPECT_EQ(none.ListReply(QStringLiteral("http://x")), QString());
    EXPECT_TRUE(none.ChangesPage().contains(QStringLiteral("Няма нови файлове.")));
}

TEST(UpdateFiles, ADownloadPathFindsOnlyAListedFile)
{
    UpdateFolder folder;
    const TUpdateFiles files(folder.Folder());
    const std::optional<TUpdateFile> found = files.Find(QStringLiteral("lang/en%20ok.ini"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, QStringLiteral("lang/en ok.ini"));
    EXPECT_EQ(found->size, 11);
    EXPECT_TRUE(files.Find(QStringLiteral("halvetorn")));

    for (const char* path : {"../secret.txt", "%2E%2E/secret.txt", "lang/../../secret.txt", "link.txt",
                             ".hidden", ".git/config", "bad%7Cname", "quote%22d", "lang", "lang/", "",
                             "/etc/passwd", "%2Fetc%2Fpasswd", "missing", "lang//en%20ok.ini"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(files.Find(QString::fromUtf8(path)));
    }
}

TEST(UpdateFiles, TheUpdaterIsAnsweredWithoutLoginAndTheFilesAreSentFromTheFolder)
{
    UpdateFolder folder;
    const TUpdateFiles files(folder.Folder(), QStringLiteral("https://updates.example:8443"));
    TTestDatabase db;
    TStorePool stores([&db]() -> std::unique_ptr<IServerStore> { return db.Open(); });
    TCredentialCache credentials;
    TRequestHandler handler(stores, credentials, nullptr, &files);
    TRequestHandler withoutUpdates(stores, credentials);

    const auto get = [](TRequestHandler& h, const QString& target, bool secure = false) {
        THttpRequest r;
        r.method = QStringLiteral("GET");
        r.target = target;
        r.secure = secure;
        r.headers = {{QStringLiteral("host"), QStringLiteral("updates.example:8443")}};
        return h.Handle(r);
    };
    const QString list =
        QStringLiteral("/cgi-bin/software_updater.cgi?action=files&software=HALVETORN&ver=2&avoid_cashe=x");

    THttpReply reply = get(handler, list, true);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(QString::fromUtf8(reply.body)
                    .startsWith(QStringLiteral(">halvetorn\thttps://updates.example:8443/updates/halvetorn\t")));

    reply = get(handler, QStringLiteral("/cgi-bin/software_updater.cgi?action=files&software=HALVETORN&get_info=yes"));
    EXPECT_TRUE(reply.contentType.startsWith("text/html"));
    EXPECT_TRUE(reply.body.contains("halvetorn"));

    reply = get(handler, QStringLiteral("/updates/lang/en%20ok.ini?avoid_cashe=10.05.2025%2010%3A20%3A30"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, QByteArray("application/octet-stream"));
    EXPECT_EQ(reply.bodyFile, QFileInfo(folder.Folder() + QStringLiteral("/lang/en ok.ini")).canonicalFilePath());
    EXPECT_TRUE(reply.body.isEmpty());

    for (const QString& target : {QStringLiteral("/updates/link.txt"), QStringLiteral("/updates/../secret.txt"),
                                  QStringLiteral("/updates/")}) {
        SCOPED_TRACE(target.toStdString());
        reply = get(handler, target);
        EXPECT_EQ(reply.status, 404);
        EXPECT_TRUE(reply.bodyFile.isEmpty());
    }

    // The files are named under the public address whatever Host the request
    // names, forged or able to break the list's fields.
    for (const QString& host : {QStringLiteral("evil.example"), QStringLiteral("evil.example:80"),
                                QStringLiteral("a\tb"), QString()}) {
        SCOPED_TRACE(host.toStdString());
        THttpRequest forged;
        forged.method = QStringLiteral("GET");
        forged.target = list;
        forged.headers = {{QStringLiteral("Host"), host}};
        EXPECT_TRUE(handler.Handle(forged).body.startsWith(
            ">halvetorn\thttps://updates.example:8443/updates/halvetorn\t"));
    }

    // Without an updates folder: an empty list (nothing to update) and no files.
    reply = get(withoutUpdates, list);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.isEmpty());
    EXPECT_EQ(get(withoutUpdates, QStringLiteral("/updates/halvetorn")).status, 404);
}

TEST(UpdateFiles, ThePublicAddressIsAPlainHttpOrHttpsBase)
{
    const std::pair<const char*, const char*> good[] = {
        {"https://updates.example", "https://updates.example"},
        {"http://10.0.0.5:8080/", "http://10.0.0.5:8080"},
        {"https://updates.example/halvetorn/", "https://updates.example/halvetorn"},
        {"HTTPS://Updates.Example:8443", "https://updates.example:8443"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"https://updates.example/a%20b", "https://updates.example/a%20b"},
    };
    for (const auto& [text, expected] : good) {
        SCOPED_TRACE(text);
        QString url;
        QString error;
        EXPECT_TRUE(ReadPublicUrl(QString::fromUtf8(text), url, &error)) << error.toStdString();
        EXPECT_EQ(url, QString::fromUtf8(expected));
    }
    const char* bad[] = {
        "",
        "updates.example",
        "ftp://updates.example",
        "https://",
        "https:///path",
        "https://user:secret@updates.example",
        "https://updates.example/?a=b",
        "https://updates.example/#top",
        "https://updates.example:0",
        "https://updates.example:65536",
        "https://updates.example/a\tb",
        "https://updates.example/a b",
        "https://updates.example/a|b",
        "https://updates.example/a\"b",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        QString url;
        QString error;
        EXPECT_FALSE(ReadPublicUrl(QString::fromUtf8(text), url, &error)) << url.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("--public-url "))) << error.toStdString();
    }

    // Without one, our own listening address stands in.
    EXPECT_EQ(ListeningUrl(false, QStringLiteral("127.0.0.1"), 8080), QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(ListeningUrl(true, QStringLiteral("::1"), 8443), QStringLiteral("https://[::1]:8443"));
    EXPECT_EQ(ListeningUrl(true, QStringLiteral("0.0.0.0"), 443),
              QStringLiteral("https://") + QSysInfo::machineHostName() + QStringLiteral(":443"));
}
