#include "server/http/HttpTlsContext.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace {

// TLS 1.2 suites: ECDHE key exchange with AEAD ciphers only, strongest first.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256";

// OpenSSL's first reason on this thread's error queue, which is then
// emptied: "error:0480006C:PEM routines::no start line".
QString OpenSslReason()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown OpenSSL error");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// Why `path` holds no PEM block, in OpenSSL's words; empty when it holds
// one. OpenSSL's key loader only says its decoders found nothing they
// support, which does not tell an operator that the file is not PEM at all.
QString PemFramingReason(const QByteArray& path)
{
    ERR_clear_error();
    BIO* file = BIO_new_file(path.constData(), "r");
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    const bool framed = file && PEM_read_bio(file, &name, &header, &data, &length) == 1;
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    BIO_free(file);
    if (framed) {
        ERR_clear_error();
        return QString();
    }
    return OpenSslReason();
}

}  // namespace

std::unique_ptr<THttpTlsContext> THttpTlsContext::Load(const QString& certificateFile,
                                                       const QString& keyFile, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        return fail(QStringLiteral("cannot set up TLS: ") + OpenSslReason());
    std::unique_ptr<THttpTlsContext> result(new THttpTlsContext(context));
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(
        context, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_COMPRESSION);
    // A worker goes on with a write from where a partial one stopped.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_set_cipher_list(context, kTls12Ciphers) != 1)
        return fail(QStringLiteral("cannot set the TLS cipher list: ") + OpenSslReason());
    const QByteArray certificate = certificateFile.toLocal8Bit();
    if (SSL_CTX_use_certificate_chain_file(context, certificate.constData()) != 1)
        return fail(QStringLiteral("cannot use the TLS certificate ") + certificateFile +
                    QStringLiteral(": ") + OpenSslReason());
    const QByteArray key = keyFile.toLocal8Bit();
    if (SSL_CTX_use_PrivateKey_file(context, key.constData(), SSL_FILETYPE_PEM) != 1) {
        const QString reason = OpenSslReason();
        const QString framing = PemFramingReason(key);
        return fail(QStringLiteral("cannot use the TLS key ") + keyFile + QStringLiteral(": ") +
                    (framing.isEmpty() ? reason : framing));
    }
    if (SSL_CTX_check_private_key(context) != 1)
        return fail(QStringLiteral("the TLS key ") + keyFile +
                    QStringLiteral(" does not belong to the certificate ") + certificateFile +
                    QStringLiteral(": ") + OpenSslReason());
    return result;
}

THttpTlsContext::~THttpTlsContext()
{
    SSL_CTX_free(context_);
}

SSL* THttpTlsContext::NewSession(int fd) const
{
    SSL* session = SSL_new(context_);
    if (!session)
        return nullptr;
    if (SSL_set_fd(session, fd) != 1) {
        SSL_free(session);
        return nullptr;
    }
    SSL_set_accept_state(session);
    return session;
}
