#pragma once
// Puts the request handler on the network: plain HTTP/1.1, or HTTPS with the
// given certificate and key (see HttpTlsContext.h for the TLS settings).
// Every path and both GET and POST reach the handler; other methods get 405.
//
// One I/O thread accepts connections, reads requests and writes replies,
// never blocking; whole requests go to a bounded pool of workers, which run
// the handler and make the reply's pieces, one piece at a time: the next is
// asked for only once the last has gone out, so a client that reads slowly
// pauses its reply's producer and holds no worker. What one client can hold
// is bounded: the head of a request must come within a deadline from the
// connection's start (TLS handshake included) or from its first byte, and the
// body within a deadline of its own; a reply is cut when the client takes
// none of it for a while or not all of it by a deadline; an idle kept-alive
// connection is closed after a while and after a number of requests. A full
// queue is answered 503 at once, and a request that waited in it too long is
// answered 503 then. Connections are capped per address (an IPv6 address by
// its /64 network) and in all; when all places are taken, a new connection
// closes the oldest that has not yet sent a whole request, so connections
// that send nothing cannot lock others out. Request bytes held at once are bounded too: past the bound the
// slowest uploads are refused 503 (see HttpHeldBytes.h), never the requests
// that came whole.
//
#include "server/actions/RequestHandler.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

struct TListenOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;  // 0: any free port
    QString tlsCertificate;
    QString tlsKey;
    // The address of a reverse proxy in front of us: requests on its
    // connections name their client by the last entry of X-Forwarded-For
    // (which the proxy writes), for the login throttle and the log. Empty:
    // every request's client is the address it comes from.
    QString trustedProxy;
};

// What the front end lets its clients hold; the defaults are the server's.
struct THttpLimits {
    int workers = 0;         // 0: four per processor core
    int queue = 1024;        // requests waiting for a worker; more are answered 503
    // Requests waiting longer than this for a worker are answered 503.
    std::chrono::milliseconds queueDeadline{15000};
    int connections = 4096;  // open at once; fewer when the process may not open that many files
    // From one IPv4 address or IPv6 /64 network; a reverse proxy or load
    // balancer in front of us is one address, and so is a carrier's NAT.
    int connectionsPerAddress = 512;
    int requestsPerConnection = 1000;
    // Request bytes held at once, over all connections: read and not yet
    // answered. Past it the slowest uploads are answered 503 and closed, so
    // many bodies arriving together cannot exhaust memory.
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
