#pragma once
// The server's TLS settings, loaded once at start: TLS 1.2 at least; under
// TLS 1.2 only suites with ECDHE key exchange and an AEAD cipher (AES-GCM,
// ChaCha20-Poly1305), so every session has forward secrecy and no suite
// without authentication is ever offered; TLS 1.3 with OpenSSL's own suites.
// A certificate or key that cannot be used is reported with its file and
// OpenSSL's reason.

#include <QString>
#include <memory>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

class THttpTlsContext {
public:
    // Null, with `error` set, when the certificate chain or the key cannot be
    // used (missing, unreadable, not PEM, not matching each other).
    static std::unique_ptr<THttpTlsContext> Load(const QString& certificateFile,
                                                 const QString& keyFile, QString* error);
    ~THttpTlsContext();
    THttpTlsContext(const THttpTlsContext&) = delete;
    THttpTlsContext& operator=(const THttpTlsContext&) = delete;

    // A server session over the connected socket `fd`, not yet shaken hands;
    // null when OpenSSL cannot make one.
    SSL* NewSession(int fd) const;

private:
    explicit THttpTlsContext(SSL_CTX* context) : context_(context) {}
    SSL_CTX* context_;
};
