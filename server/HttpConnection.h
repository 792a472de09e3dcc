#pragma once
// One accepted connection's socket, with its TLS session when it came over
// TLS: reads and writes that never block, and whole writes for a worker that
// wait for the socket within a write deadline. The socket is non-blocking;
// only one thread at a time uses a connection.

#include <chrono>
#include <cstddef>
#include <string>

typedef struct ssl_st SSL;

// How long a worker may take to write one reply: it is cut when the client
// takes none of it for `stall`, or has not taken all of it by `deadline`, so
// a slow reader never holds a worker for long.
struct THttpWriteLimits {
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds stall;
};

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
    // The whole of `data`, waiting for the socket within `limits`; false when
    // the peer went or was too slow (the connection must then close).
    bool WriteAll(const char* data, std::size_t size, const THttpWriteLimits& limits);
    // Ends our side: a TLS close notice, then no more writes.
    void EndWrites();
    // Reads and drops what has come, below TLS; false once the peer has
    // closed or the connection failed.
    bool Discard();
    // Wakes a thread waiting on this connection: reads and writes fail from now.
    void Abort();

private:
    int fd_;
    SSL* tls_;
    std::string remoteAddress_;
};
