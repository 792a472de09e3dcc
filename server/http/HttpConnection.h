#pragma once
// One accepted connection's socket, with its TLS session when it came over
// TLS: reads and writes that never block. The socket is non-blocking; only
// the front end's I/O thread uses a connection.

#include <cstddef>
#include <string>

typedef struct ssl_st SSL;

class THttpConnection {
public:
    enum class TStatus {
        Done,       // `bytes` were moved
        WantRead,   // try again once the socket can be read
        WantWrite,  // try again once the socket can be written
        Closed,     // the peer is gone, or the connection failed
    };
    struct TResult {
        TStatus status;
        std::size_t bytes;
    };

    // Takes the socket and the TLS session (null for plain HTTP).
    THttpConnection(int fd, SSL* tls, std::string remoteAddress);
    ~THttpConnection();
    THttpConnection(const THttpConnection&) = delete;
    THttpConnection& operator=(const THttpConnection&) = delete;

    int Fd() const { return fd_; }
    bool Secure() const { return tls_ != nullptr; }
    const std::string& RemoteAddress() const { return remoteAddress_; }

    // A TLS connection shakes hands on its first reads and writes.
    TResult Read(char* buffer, std::size_t size);
    TResult Write(const char* data, std::size_t size);
    // Ends our side: a TLS close notice, then no more writes.
    void EndWrites();
    // Reads and drops what has come, below TLS; false once the peer has
    // closed or the connection failed.
    bool Discard();

private:
    int fd_;
    SSL* tls_;
    std::string remoteAddress_;
};
