// The built server program, driven as the client drives it: seeded with the
// demo data, started on a free port, asked over HTTP and HTTPS, and stopped
// with SIGTERM.

#include "core/base/LoginReply.h"
#include "core/cipher/RequestCodec.h"
#include "platform/Numbers.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/ServerProcess.h"
#include "tests/support/lib/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>


namespace {

// The path of the built program and the start timeout both come from TServerProcess.
const QString kServerProgram = TServerProcess::Program();
constexpr int kStartTimeoutMs = TServerProcess::kStartTimeoutMs;
// The first login hashes the demo password with the full work factor, which
// takes seconds in a sanitizer build; only a guard against a hang.
constexpr time_t kReplyTimeoutSeconds = 300;

// Builds the plain login query; Body then scrambles it and adds "m:" as the client does.
QString LoginQuery(const QString& user, const QString& password)
{
    return QStringLiteral("action=login&text_only=yes&text_ony=yes&username=") + user +
           QStringLiteral("&password=") + password +
           QStringLiteral("&user_agent=HALVETORN1&lang=bg&app_ver=6.98/150527-KD4&app=halvetorn"
                          "&text_only=yes&avoid_cache=12.12.2026%2016%3A20%3A00");
}

std::string Body(const QString& query)
{
    return (QStringLiteral("m:") + ScrambleRequestQuery(query)).toStdString();
}

// Runs the program to its end. It returns -1 when the program does not finish within the start
// timeout or does not exit normally, and its exit code otherwise.
int RunProgram(const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.start(kServerProgram, args);
    if (!p.waitForFinished(kStartTimeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    // The output is filled only on a normal finish, with standard output followed by standard
    // error; on -1 it is left untouched.
    if (output)
        *output = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitCode();
}

class EndToEndTest : public testing::Test {
protected:
    // Every test starts from a seeded demo database, and a failed seed stops the test.
    void SetUp() override { ASSERT_TRUE(server_.Seed()); }

    // The temporary folder holds the updates folder, the certificates and the extra database, and
    // is removed along with the fixture.
    QTemporaryDir dir_;
    DemoServer server_;
};

TEST_F(EndToEndTest, TheSeededDemoServesLoginAndObjectsOverHttp)
{
    ASSERT_TRUE(server_.Start());

    httplib::Client client("127.0.0.1", server_.Port());
    client.set_read_timeout(kReplyTimeoutSeconds);
    auto login = client.Post("/script.php", Body(LoginQuery(QStringLiteral("demo"), QStringLiteral("demo"))),
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);
    EXPECT_EQ(login->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    const QStringList fields = QString::fromStdString(login->body).split(u'\t');
    // The login reply is one tab-separated line of kLoginReplyFieldCount fields. Field 1 is the
    // outcome, and field 21 carries the departure places the seed gives the demo administrator.
    ASSERT_EQ(fields.size(), kLoginReplyFieldCount);
    EXPECT_EQ(fields[1], QStringLiteral("Success"));
    EXPECT_EQ(fields[21], QStringLiteral("База|Склад"));

    // The other transport sends no content type at all.
    auto users = client.Post("/script.php",
                             Body(QStringLiteral("action=ab_get_users&orderby=model&fields=id,model,\"\",c_last_gprs"
                                                 "&username=demo&password=demo&user_agent=HALVETORN1")),
                             "");
    ASSERT_TRUE(users);
    // One line per object, with empty lines skipped. Each line has the four requested fields, the
    // empty "" one included.
    const QStringList rows = QString::fromStdString(users->body).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GE(rows.size(), 10);
    for (const QString& row : rows)
        EXPECT_EQ(row.split(u'\t').size(), 4);

    // A wrong password gets exactly LoginRefusalText as its body.
    auto wrong = client.Post("/script.php", Body(LoginQuery(QStringLiteral("demo"), QStringLiteral("x"))),
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(QString::fromStdString(wrong->body), LoginRefusalText());

    EXPECT_EQ(server_.Stop(), 0);
    QFile file(server_.LogPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Three requests were made, and the log must hold exactly three lines.
    EXPECT_EQ(file.readAll().count('\n'), 3);
}

TEST_F(EndToEndTest, TheUpdatesFolderIsListedAndItsFilesComeWithTheirLength)
{
    const QString updates = dir_.filePath(QStringLiteral("updates"));
    ASSERT_TRUE(QDir().mkpath(updates));
    // A 300000-byte file whose first byte is '#'; its length is checked both in the listing and in
    // the download header.
    QByteArray program(300000, 'x');
    program[0] = '#';
    {
        QFile file(updates + QStringLiteral("/halvetorn"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(program);
    }
    ASSERT_TRUE(server_.Start({QStringLiteral("--updates"), updates}));
    httplib::Client client("127.0.0.1", server_.Port());
    client.set_read_timeout(kReplyTimeoutSeconds);

    // The listing is one tab-separated line of four fields: the name prefixed with '>', a download
    // URL on the server's own port, and the size in bytes as the fourth field.
    auto list = client.Get("/cgi-bin/software_updater.cgi?action=files&software=HALVETORN&ver=2&avoid_cashe=1");
    ASSERT_TRUE(list);
    const QStringList fields = QString::fromStdString(list->body).trimmed().split(u'\t');
    ASSERT_EQ(fields.size(), 4) << list->body;
    EXPECT_EQ(fields[0], QStringLiteral(">halvetorn"));
    EXPECT_EQ(fields[1], QStringLiteral("http://127.0.0.1:") + QString::number(server_.Port()) +
                             QStringLiteral("/updates/halvetorn"));
    EXPECT_EQ(fields[3], QStringLiteral("300000"));

    auto file = client.Get("/updates/halvetorn?avoid_cashe=1");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Length"), "300000");
    // The downloaded body must match the file byte for byte.
    EXPECT_TRUE(file->body == program.toStdString());
    auto missing = client.Get("/updates/nothing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(server_.Stop(), 0);
}

TEST_F(EndToEndTest, BadCommandLinesAndFilesEndWithAMessage)
{
    QByteArray output;
    // A bad command line exits with 2 and prints the usage, while failures to open the database or
    // the TLS files exit with 1 and a message.
    EXPECT_EQ(RunProgram({QStringLiteral("--port"), QStringLiteral("1")}, &output), 2);
    EXPECT_TRUE(output.contains("usage:"));
    EXPECT_EQ(RunProgram({QStringLiteral("--db"), dir_.filePath(QStringLiteral("no/such/dir/x.db")),
                          QStringLiteral("--port"), QStringLiteral("0")},
                         &output),
              1);
    EXPECT_TRUE(output.contains("cannot open database"));
    const QString missing = dir_.filePath(QStringLiteral("missing.pem"));
    // server_.Database() is the seeded database, so only the missing certificate and key can fail
    // here.
    EXPECT_EQ(RunProgram({QStringLiteral("--db"), server_.Database(), QStringLiteral("--tls-cert"), missing,
                          QStringLiteral("--tls-key"), missing},
                         &output),
              1);
    EXPECT_TRUE(output.contains("TLS"));
}

TEST_F(EndToEndTest, ALargerDemoAccountIsSeededWholeAndListsEveryObject)
{
    // 30 objects, more than the 10 to 20 of the default seed.
    constexpr int kObjects = 30;
    const QString database = dir_.filePath(QStringLiteral("larger.db"));
    QByteArray output;
    // With --seed-demo the program seeds the database, reports the object count, and exits with 0.
    ASSERT_EQ(RunProgram({QStringLiteral("--db"), database, QStringLiteral("--seed-demo"),
                          QStringLiteral("--demo-objects"), QString::number(kObjects)},
                         &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(", 30 objects")) << output.toStdString();

    TServerProcess server;
    ASSERT_TRUE(server.Start(
        {QStringLiteral("--db"), database, QStringLiteral("--port"), QStringLiteral("0")}));
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(kReplyTimeoutSeconds);
    auto users =
        client.Post("/script.php",
                    Body(QStringLiteral("action=ab_get_users&orderby=model&fields=id"
                                        "&username=demo&password=demo&user_agent=HALVETORN1")),
                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(users);
    QStringList ids = QString::fromStdString(users->body).split(u'\n', Qt::SkipEmptyParts);
    ids.sort();
    QStringList expected;
    // The expected ids run from 1001 to 1030. They all have four digits, so sorting them as text
    // gives the same order as sorting them as numbers.
    for (int n = 0; n < kObjects; ++n)
        expected << QString::number(1001 + n);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(EndToEndTest, TheLoginGoesStraightOverHttpsWithOurOwnAuthority)
{
    TTestCertificates certs;
    ASSERT_TRUE(MakeCertificates(dir_, certs));
    ASSERT_TRUE(server_.Start({QStringLiteral("--tls-cert"), certs.certFile, QStringLiteral("--tls-key"),
                               certs.keyFile}));

    httplib::SSLClient client("127.0.0.1", server_.Port());
    client.set_read_timeout(kReplyTimeoutSeconds);
    // The client trusts only the test authority and verifies the server, so the handshake succeeds
    // only with a certificate that authority signed.
    client.set_ca_cert_path(certs.caFile.toLocal8Bit().constData());
    client.enable_server_certificate_verification(true);
    // The probe without action or credentials gets an empty answer...
    auto probe = client.Post("/", Body(QStringLiteral("username=&password=&user_agent=HALVETORN1")),
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(probe) << httplib::to_string(probe.error());
    EXPECT_EQ(probe->status, 200);
    EXPECT_TRUE(probe->body.empty());
    // ...and the login itself succeeds.
    auto login = client.Post("/", Body(LoginQuery(QStringLiteral("demo"), QStringLiteral("demo"))),
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(login) << httplib::to_string(login.error());
    // "Success" must stand between tabs, as a whole field of the reply.
    EXPECT_TRUE(QString::fromStdString(login->body).contains(QStringLiteral("\tSuccess\t")));
    EXPECT_EQ(server_.Stop(), 0);
}

}  // namespace
