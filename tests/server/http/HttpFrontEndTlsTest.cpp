// The front end over TLS: which clients it lets in, and what it says about a
// certificate or key it cannot use.

#include "HttpFrontEndFixture.h"
#include "tests/support/lib/TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A blocking TLS client socket with read and write timeouts.
struct TTlsClient {
    // The descriptor, context and session start empty so the destructor can tell how far Connect
    // got; each one is released only if it was set.
    int fd = -1;
    SSL_CTX* context = nullptr;
    SSL* session = nullptr;

    // Frees the session before the context it was made from, then closes the socket. A client
    // whose connect failed has no session, so only its context and descriptor are released.
    ~TTlsClient()
    {
        if (session)
            SSL_free(session);
        if (context)
            SSL_CTX_free(context);
        if (fd >= 0)
            ::close(fd);
    }

    // The handshake's outcome: "" when it succeeded, else OpenSSL's reason.
    std::string Connect(int port, int maxVersion, const char* tls12Ciphers,
                        const std::string& caFile)
    {
        context = SSL_CTX_new(TLS_client_method());
        // Our client side offers the old protocols and suites too: only the
        // server may refuse them.
        SSL_CTX_set_security_level(context, 0);
        // With the minimum at TLS 1.0 and the maximum taken from the case, a case such as
        // TLS1_1_VERSION can offer only 1.0 or 1.1.
        SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(context, maxVersion);
        // A null list keeps OpenSSL's default suites. The list applies to TLS 1.2 and below only,
        // so it matters only when the maximum is 1.2 or lower.
        if (tls12Ciphers)
            SSL_CTX_set_cipher_list(context, tls12Ciphers);
        SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
        // The server's certificate is checked against the test CA, so a handshake that succeeds
        // also shows that the server presented a certificate signed by it.
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The ten-second read and write limits make a server that never answers fail the case
        // instead of hanging the test.
        const timeval limit{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        // "cannot connect" contains no "alert", so a server that is not listening also fails the
        // refused cases.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return "cannot connect";
        session = SSL_new(context);
        SSL_set_fd(session, fd);
        // Clearing the queue first leaves only this handshake's errors in it. ERR_get_error then
        // takes the earliest of them as the reason.
        ERR_clear_error();
        if (SSL_connect(session) == 1)
            return "";
        const unsigned long error = ERR_get_error();
        ERR_clear_error();
        char text[256];
        ERR_error_string_n(error, text, sizeof text);
        return text;
    }

    // One request and its whole reply (the server closes after it).
    std::string Exchange(const std::string& request)
    {
        SSL_write(session, request.data(), static_cast<int>(request.size()));
        std::string reply;
        char data[4096];
        // The loop ends when SSL_read returns zero or less. That happens when the server closes,
        // or when the ten-second read limit runs out.
        for (int read; (read = SSL_read(session, data, sizeof data)) > 0;)
            reply.append(data, static_cast<size_t>(read));
        return reply;
    }
};

class HttpFrontEndTlsTest : public testing::Test {
protected:
    // An ASSERT in SetUp stops the test before its body runs if the certificates cannot be made;
    // the files live in dir_.
    void SetUp() override { ASSERT_TRUE(MakeCertificates(dir_, certs_)); }

    // Only the certificate and key are set; every other listen option keeps its default.
    TListenOptions Options() const
    {
        TListenOptions options;
        options.tlsCertificate = certs_.certFile;
        options.tlsKey = certs_.keyFile;
        return options;
    }

    QTemporaryDir dir_;
    TTestCertificates certs_;
};

TEST_F(HttpFrontEndTlsTest, OnlyTls12AndNewerWithEphemeralKeysAndAeadCiphersGetIn)
{
    // One server serves every case, and each case opens its own client connection.
    TServedFrontEnd server(EchoReply, THttpLimits(), Options());
    struct Case {
        const char* what;
        int maxVersion;
        const char* tls12Ciphers;  // null: the defaults
        bool accepted;
    };
    // The accepted TLS 1.2 cases pair ECDHE with GCM or ChaCha20-Poly1305. The refused cases lower
    // the security level inside the cipher string so that our side still offers them.
    const Case cases[] = {
        {"TLS 1.3", TLS1_3_VERSION, nullptr, true},
        {"TLS 1.2 with ECDHE and AES-GCM", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", true},
        {"TLS 1.2 with ECDHE and ChaCha20", TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", true},
        {"TLS 1.1", TLS1_1_VERSION, "DEFAULT:@SECLEVEL=0", false},
        {"TLS 1.0", TLS1_VERSION, "DEFAULT:@SECLEVEL=0", false},
        {"TLS 1.2 with a CBC cipher", TLS1_2_VERSION,
         "ECDHE-ECDSA-AES128-SHA256:ECDHE-ECDSA-AES256-SHA", false},
        {"TLS 1.2 without authentication", TLS1_2_VERSION, "aNULL:@SECLEVEL=0", false},
    };
    const std::string ca = certs_.caFile.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTlsClient client;
        const std::string outcome = client.Connect(server.Port(), c.maxVersion, c.tls12Ciphers, ca);
        if (c.accepted) {
            EXPECT_EQ(outcome, "");
            const std::string reply =
                client.Exchange("GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
            // rfind from position 0 is a starts-with check on the status line.
            EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
            // The echoed body must hold the method and path right after the header's blank line,
            // and further on "secure" and the loopback address.
            EXPECT_NE(reply.find("\r\n\r\nGET\n/x\n0\n"), std::string::npos);
            EXPECT_NE(reply.find("\nsecure\n127.0.0.1\n"), std::string::npos);
        } else {
            // Refused by the server's alert, not by our own side.
            EXPECT_NE(outcome.find("alert"), std::string::npos) << outcome;
        }
    }
}

TEST_F(HttpFrontEndTlsTest, ACertificateOrKeyThatCannotBeUsedIsNamedWithOpenSslsReason)
{
    // The file is written inside a block so the QFile closes before Bind reads it.
    const QString garbage = dir_.filePath(QStringLiteral("garbage.pem"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no PEM file\n");
    }
    // missing.pem is never created, so it names an absent file.
    const QString missing = dir_.filePath(QStringLiteral("missing.pem"));
    // A separate set of certificates gives a key that does not belong to certs_.certFile.
    QTemporaryDir otherDir;
    TTestCertificates other;
    ASSERT_TRUE(MakeCertificates(otherDir, other));
    struct Case {
        const char* what;
        QString certificate;
        QString key;
        QString named;   // the file the message names
        QString reason;  // OpenSSL's words in it
    };
    const Case cases[] = {
        {"key not PEM", certs_.certFile, garbage, QStringLiteral("TLS key ") + garbage,
         QStringLiteral("no start line")},
        {"certificate not PEM", garbage, certs_.keyFile,
         QStringLiteral("TLS certificate ") + garbage, QStringLiteral("no start line")},
        {"certificate missing", missing, certs_.keyFile,
         QStringLiteral("TLS certificate ") + missing, QStringLiteral("No such file")},
        {"key missing", certs_.certFile, missing, QStringLiteral("TLS key ") + missing,
         QStringLiteral("No such file")},
        {"key of another certificate", certs_.certFile, other.keyFile,
         QStringLiteral("TLS key ") + other.keyFile, QStringLiteral("mismatch")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh front end, so one failed Bind cannot affect the next.
        THttpFrontEnd front([](const THttpRequest&) { return THttpReply(); }, THttpLimits());
        TListenOptions options;
        options.tlsCertificate = c.certificate;
        options.tlsKey = c.key;
        QString error;
        // Bind must fail and fill error with the file's role and path, plus OpenSSL's reason text.
        EXPECT_FALSE(front.Bind(options, &error));
        EXPECT_TRUE(error.contains(c.named)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
}

}  // namespace
