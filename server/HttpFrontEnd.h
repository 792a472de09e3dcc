#pragma once
// Puts the request handler on the network: plain HTTP, or HTTPS with the
// given certificate and key. Every path and both GET and POST reach the
// handler.

#include "server/RequestHandler.h"

#include <QString>
#include <memory>

namespace httplib {
class Server;
}

struct TListenOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;  // 0: any free port
    QString tlsCertificate;
    QString tlsKey;
};

class THttpFrontEnd {
public:
    explicit THttpFrontEnd(TRequestHandler& handler);
    ~THttpFrontEnd();
    THttpFrontEnd(const THttpFrontEnd&) = delete;
    THttpFrontEnd& operator=(const THttpFrontEnd&) = delete;

    // Binds the listening socket. False, with `error` set, when the
    // certificate cannot be used or the address cannot be bound.
    bool Bind(const TListenOptions& options, QString* error);
    int Port() const { return port_; }
    // Serves until Stop; false when serving failed.
    bool Serve();
    // Safe from any thread.
    void Stop();

private:
    TRequestHandler& handler_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
};
