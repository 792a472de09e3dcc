#pragma once
// Turns the handler's reply into HTTP/1.1 on the wire: the status line,
// Content-Type, and the body with its length, or streamed as chunks when it
// is written piece by piece (its length is not known ahead).

#include "server/RequestHandler.h"

#include <cstddef>
#include <functional>
#include <string>

// Writes bytes to the connection whole; false once it is gone.
using THttpWriteFn = std::function<bool(const char* data, std::size_t size)>;

// How a written reply leaves its connection.
enum class THttpReplyEnd {
    KeepOpen,  // whole, and the connection serves another request
    Close,     // whole, and the connection closes (as the reply said, or a body the closing ends)
    Cut,       // not whole: a writer or file that stopped short, or a peer that went
};

// Writes `reply` to a request of HTTP/1.<minorVersion>. With `keepAlive` the
// connection is offered for another request.
THttpReplyEnd WriteHttpReply(const THttpReply& reply, int minorVersion, bool keepAlive,
                             const THttpWriteFn& write);

// A whole plain-text reply that closes the connection: the front end's own
// refusals (400, 405, 413, 431, 503). `text` is non-empty and holds no TAB.
std::string HttpRefusalReply(int status, const std::string& text);
