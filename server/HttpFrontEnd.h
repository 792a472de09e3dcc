#pragma once
// Puts the request handler on the network: plain HTTP/1.1, or HTTPS with the
// given certificate and key (see HttpTlsContext.h for the TLS settings).
// Every path and both GET and POST reach the handler; other methods get 405.
//
// One I/O thread accepts connections and reads requests without ever
// blocking; whole requests go to a bounded pool of workers, which run the
// handler and write the reply. What one client can hold is bounded: the head
// of a request must come within a deadline from the connection's start (TLS
// handshake included) or from its first byte, and the body within a deadline
// of its own; an idle kept-alive connection is closed after a while and after
// a number of requests; connections are capped per address and in all, and
// the excess closed at once; a full queue is answered 503 at once.
//
// A request body is at most 1 MiB (1,048,576 bytes, kMaxHttpBodyBytes), the
// same for every content type and for chunked bodies; one byte more is
// answered 413 and the connection closed. A head of more than 16 KiB gets
// 431. Framing that HTTP forbids (see HttpRequestParser.h) gets 400 and the
// connection closed.

#include "server/RequestHandler.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

struct TListenOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;  // 0: any free port
    QString tlsCertificate;
    QString tlsKey;
};

// What the front end lets its clients hold; the defaults are the server's.
struct THttpLimits {
    int workers = 0;         // 0: four per processor core
    int queue = 1024;        // requests waiting for a worker; more are answered 503
    int connections = 4096;  // open at once; fewer when the process may not open that many files
    int connectionsPerAddress = 512;  // a load balancer in front of us is one address
    int requestsPerConnection = 1000;
    // Request bytes held at once, over all connections: read and not yet
    // answered. A connection whose bytes would pass it is answered 503 and
    // closed, so many bodies arriving together cannot exhaust memory.
    std::size_t heldRequestBytes = std::size_t{256} << 20;
    std::chrono::milliseconds headDeadline{10000};  // from the connection's start or the first byte
    std::chrono::milliseconds bodyDeadline{30000};  // from the end of the head
    std::chrono::milliseconds idleLimit{5000};      // a kept-alive connection between requests
    // A reply's write is cut when the client takes none of it this long, or
    // not all of it by the deadline.
    std::chrono::milliseconds writeStall{10000};
    std::chrono::milliseconds writeDeadline{120000};
};

// Computes the reply of one request; called on the worker threads, several at once.
using THttpService = std::function<THttpReply(const THttpRequest& request)>;

class THttpFrontEnd {
public:
    explicit THttpFrontEnd(TRequestHandler& handler);
    THttpFrontEnd(THttpService service, const THttpLimits& limits);
    ~THttpFrontEnd();
    THttpFrontEnd(const THttpFrontEnd&) = delete;
    THttpFrontEnd& operator=(const THttpFrontEnd&) = delete;

    // Binds the listening socket. False, with `error` set, when the
    // certificate or key cannot be used (naming the file and OpenSSL's
    // reason) or the address cannot be bound.
    bool Bind(const TListenOptions& options, QString* error);
    int Port() const { return port_; }
    // Serves until Stop; false when serving failed.
    bool Serve();
    // Safe from any thread, before or while Serve runs.
    void Stop();

private:
    class TServer;
    std::unique_ptr<TServer> server_;
    int port_ = 0;
};
