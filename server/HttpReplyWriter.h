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

// Writes `reply` to a request of HTTP/1.<minorVersion>. With `keepAlive` the
// connection is offered for another request. True when the reply went whole
// and the connection may serve another request; false when it must be cut
// (a writer or a file that stopped short, a peer that went, a body whose end
// only the closing marks).
bool WriteHttpReply(const THttpReply& reply, int minorVersion, bool keepAlive,
                    const THttpWriteFn& write);

// A whole plain-text reply that closes the connection: the front end's own
// refusals (400, 405, 413, 431, 503). `text` is non-empty and holds no TAB.
std::string HttpRefusalReply(int status, const std::string& text);
