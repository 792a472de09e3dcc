// Our server behind nginx with the set-up the README shows
// (server/deploy/nginx.conf): nginx started as an unprivileged process on
// loopback with a folder of its own, our server behind it, a login through
// it over TLS.

#include "core/cipher/RequestCodec.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/LoopbackPorts.h"
#include "tests/support/lib/TestCertificates.h"
#include "tests/support/lib/TreePaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kStartMs = 30000;
// The first login hashes the demo password with the full work factor, which
// takes seconds in a sanitizer build.
constexpr time_t kReplySeconds = 60;
// nobody: nginx is never run as root here.
constexpr uid_t kUnprivilegedId = 65534;

std::string LoginBody(const QString& password)
{
    return (QStringLiteral("m:") +
            ScrambleRequestQuery(QStringLiteral("action=login&text_only=yes&text_ony=yes&username=demo&password=") +
                                 password + QStringLiteral("&user_agent=HALVETORN1&app_ver=6.98&app=halvetorn")))
        .toStdString();
}

// The tree's config with this run's ports and certificate put in; false when
// one of the lines it replaces is not in the file exactly once.
bool WriteSite(const QString& path, int proxyPort, int serverPort, const TTestCertificates& certs)
{
    QFile source(SourcePath(u"server/deploy/nginx.conf"));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(source.readAll());
    const QList<QPair<QString, QString>> replaced = {
        {QStringLiteral("server 127.0.0.1:8080;"), QStringLiteral("server 127.0.0.1:%1;").arg(serverPort)},
        {QStringLiteral("listen 443 ssl;"), QStringLiteral("listen 127.0.0.1:%1 ssl;").arg(proxyPort)},
        {QStringLiteral("listen [::]:443 ssl;"), QString()},
        {QStringLiteral("/etc/ssl/certs/halvetorn.pem"), certs.certFile},
        {QStringLiteral("/etc/ssl/private/halvetorn.key"), certs.keyFile},
    };
    for (const auto& [from, to] : replaced) {
        if (text.count(from) != 1) {
            ADD_FAILURE() << "server/deploy/nginx.conf should hold \"" << from.toStdString() << "\" once";
            return false;
        }
        text.replace(from, to);
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) > 0;
}

// Gives the folder nginx ran in back to us, top down, so it can be removed
// even without the right to override file permissions.
void Reclaim(const QString& path)
{
    if (::lchown(QFile::encodeName(path).constData(), geteuid(), getegid()) != 0)
        return;
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return;
    for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        Reclaim(QDir(path).filePath(name));
}

TEST(ReverseProxyTest, ALoginPassesThroughNginxWithTheShippedConfig)
{
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx")).isEmpty()
                              ? QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")})
                              : QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (nginx.isEmpty())
        GTEST_SKIP() << "nginx is not installed (scripts/deps.sh installs it): the proxy set-up is not tried";

    DemoServer server;
    ASSERT_TRUE(server.Seed());
    ASSERT_TRUE(server.Start({QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("--max-connections"), QStringLiteral("256"),
                              QStringLiteral("--max-connections-per-address"), QStringLiteral("256")}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TTestCertificates certs;
    ASSERT_TRUE(MakeCertificates(dir, certs));
    int proxyPort = 0;
    {
        // A free port, let go just before nginx binds it.
        ReservedPort reserved;
        proxyPort = reserved.Port();
    }
    ASSERT_TRUE(WriteSite(dir.filePath(QStringLiteral("halvetorn.conf")), proxyPort, server.Port(), certs));
    const QString root = dir.path();
    QFile main(dir.filePath(QStringLiteral("nginx.conf")));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    main.write(QStringLiteral("daemon off;\n"
                              "pid %1/nginx.pid;\n"
                              "error_log %1/error.log info;\n"
                              "events { worker_connections 256; }\n"
                              "http {\n"
                              "    access_log %1/access.log;\n"
                              "    client_body_temp_path %1/client_body;\n"
                              "    proxy_temp_path %1/proxy;\n"
                              "    fastcgi_temp_path %1/fastcgi;\n"
                              "    uwsgi_temp_path %1/uwsgi;\n"
                              "    scgi_temp_path %1/scgi;\n"
                              "    include %1/halvetorn.conf;\n"
                              "}\n")
                   .arg(root)
                   .toUtf8());
    main.close();

    QStringList args = {QStringLiteral("-p"), root, QStringLiteral("-e"), dir.filePath(QStringLiteral("error.log")),
                        QStringLiteral("-c"), main.fileName()};
    QString program = nginx;
    if (geteuid() == 0) {
        // Started by root, it would keep a root process: run it as nobody,
        // who then owns its folder.
        for (const QString& name : QDir(root).entryList(QDir::Files))
            ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(name)).constData(), kUnprivilegedId, kUnprivilegedId), 0);
        ASSERT_EQ(::chown(QFile::encodeName(root).constData(), kUnprivilegedId, kUnprivilegedId), 0);
        // Still ours to read, when root has no right to override permissions.
        ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(certs.caFile).constData(), 0644), 0);
        args = QStringList{QStringLiteral("--reuid=%1").arg(kUnprivilegedId),
                           QStringLiteral("--regid=%1").arg(kUnprivilegedId), QStringLiteral("--clear-groups"),
                           QStringLiteral("--"), nginx} +
               args;
        program = QStringLiteral("setpriv");
    }
    QProcess proxy;
    proxy.setProcessChannelMode(QProcess::MergedChannels);
    proxy.start(program, args);
    ASSERT_TRUE(proxy.waitForStarted(kStartMs)) << proxy.errorString().toStdString();
    struct TStopProxy {
        QProcess& process;
        QString folder;
        ~TStopProxy()
        {
            process.terminate();
            if (!process.waitForFinished(kStartMs))
                process.kill();
            process.waitForFinished();
            if (geteuid() == 0)
                Reclaim(folder);
        }
    } stopProxy{proxy, root};
    auto errors = [&] {
        QFile log(dir.filePath(QStringLiteral("error.log")));
        return (proxy.readAll() + (log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray())).toStdString();
    };
    // Up when it takes connections; an nginx that ended says why.
    bool listening = false;
    for (QElapsedTimer waited; !listening && waited.elapsed() < kStartMs;) {
        ASSERT_FALSE(proxy.waitForFinished(50)) << errors();
        httplib::Client probe("127.0.0.1", proxyPort);
        probe.set_connection_timeout(1);
        listening = static_cast<bool>(probe.Get("/"));
    }
    ASSERT_TRUE(listening) << errors();

    httplib::SSLClient client("127.0.0.1", proxyPort);
    client.set_read_timeout(kReplySeconds);
    client.set_ca_cert_path(certs.caFile.toLocal8Bit().constData());
    client.enable_server_certificate_verification(true);
    // A client's own X-Forwarded-For is written over by nginx.
    const httplib::Headers forged = {{"X-Forwarded-For", "203.0.113.9"}};
    auto login = client.Post("/cgi-bin/s.cgi", forged, LoginBody(QStringLiteral("demo")),
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(login) << httplib::to_string(login.error()) << errors();
    EXPECT_EQ(login->status, 200);
    EXPECT_NE(login->body.find("\tSuccess\t"), std::string::npos) << login->body;
    // A body over our server's bound is refused by nginx already.
    auto large = client.Post("/cgi-bin/s.cgi", std::string(1024 * 1024 + 1, 'x'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);

    const QList<QJsonObject> logged = server.LoggedRequests();
    ASSERT_EQ(logged.size(), 1);
    QString forwardedFor;
    const QJsonObject headers = logged.front().value(QStringLiteral("headers")).toObject();
    for (auto header = headers.begin(); header != headers.end(); ++header)
        if (header.key().compare(QLatin1String("X-Forwarded-For"), Qt::CaseInsensitive) == 0)
            forwardedFor = header.value().toString();
    EXPECT_EQ(forwardedFor, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
