/*
 * Puts a non-blocking socket, and an OpenSSL session when there is one, behind Read and Write
 * calls that report Done, WantRead, WantWrite or Closed instead of blocking. With TLS, OpenSSL's
 * error code picks which readiness to wait for, so a TLS read can ask to wait for a write and the
 * reverse. The connection owns both handles: the destructor frees the session and closes the
 * socket.
 */
#include "server/http/HttpConnection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using THttpResult = THttpConnection::TResult;
using THttpStatus = THttpConnection::TStatus;

// Any error other than the two "want" cases counts as Closed, including the peer's TLS close
// notice.
THttpResult TlsFailure(SSL* tls, int result)
{
    switch (SSL_get_error(tls, result)) {
    case SSL_ERROR_WANT_READ: return {THttpStatus::WantRead, 0};
    case SSL_ERROR_WANT_WRITE: return {THttpStatus::WantWrite, 0};
    default:
        // The thread's error queue is emptied so the next call reads its own.
        ERR_clear_error();
        return {THttpStatus::Closed, 0};
    }
}

}  // namespace

THttpConnection::THttpConnection(int fd, SSL* tls, std::string remoteAddress)
    : fd_(fd), tls_(tls), remoteAddress_(std::move(remoteAddress))
{
}

THttpConnection::~THttpConnection()
{
    if (tls_)
        SSL_free(tls_);
    ::close(fd_);
}

THttpConnection::TResult THttpConnection::Read(char* buffer, std::size_t size)
{
    if (tls_) {
        std::size_t read = 0;
        const int result = SSL_read_ex(tls_, buffer, size, &read);
        return result == 1 ? TResult{TStatus::Done, read} : TlsFailure(tls_, result);
    }
    for (;;) {
        // recv returning 0 means the peer closed; it falls through to Closed.
        const ssize_t read = ::recv(fd_, buffer, size, 0);
        if (read > 0)
            return {TStatus::Done, static_cast<std::size_t>(read)};
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return {TStatus::WantRead, 0};
        return {TStatus::Closed, 0};
    }
}

THttpConnection::TResult THttpConnection::Write(const char* data, std::size_t size)
{
    if (tls_) {
        std::size_t written = 0;
        const int result = SSL_write_ex(tls_, data, size, &written);
        return result == 1 ? TResult{TStatus::Done, written} : TlsFailure(tls_, result);
    }
    for (;;) {
        // MSG_NOSIGNAL: a peer that went away is an error here, not a SIGPIPE.
        const ssize_t written = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (written >= 0)
            return {TStatus::Done, static_cast<std::size_t>(written)};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {TStatus::WantWrite, 0};
        return {TStatus::Closed, 0};
    }
}

void THttpConnection::EndWrites()
{
    if (tls_) {
        ERR_clear_error();
        // A result of 0 only means our notice went out before the peer's arrived, which is
        // expected here. A failure is cleared and does not stop the socket shutdown below.
        if (SSL_shutdown(tls_) < 0)
            ERR_clear_error();
    }
    ::shutdown(fd_, SHUT_WR);
}

bool THttpConnection::Discard()
{
    // A bounded amount per call, so a client that keeps sending cannot hold the caller.
    constexpr int kReads = 16;
    char dropped[4096];
    for (int i = 0; i < kReads; ++i) {
        // Reads the raw socket, below TLS, so the dropped bytes are never decrypted. It returns
        // false on 0 (the peer closed) or on a real error, and true once the socket would block or
        // after 16 reads.
        const ssize_t read = ::recv(fd_, dropped, sizeof dropped, 0);
        if (read > 0 || (read < 0 && errno == EINTR))
            continue;
        return read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}
