#pragma once
// What the request handler answers with: a status, a content type and a body
// held whole, read from a file or written piece by piece while it is sent.
// The actions make their replies of it; the front end sends them.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>

// Takes one piece of a streamed body, always whole; false asks the writer to
// stop: for now, when the writer is resumable (the connection has enough to
// send), else for good (the connection is gone).
using TBodySink = std::function<bool(const char* data, std::size_t size)>;

struct THttpReply {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    // A file sent as the body instead, read while it is sent (updates can be
    // large); `body` is then empty.
    QString bodyFile;
    // A body written piece by piece while it is sent, so a large reply is
    // never held whole; `body` and `bodyFile` are then empty. Returns true
    // once the body is whole, false when it stopped early (the connection is
    // then cut, so the client sees a short reply rather than a wrong one).
    // Runs on the serving threads after Handle returned, one call at a time:
    // it owns whatever it reads.
    std::function<bool(const TBodySink&)> bodyWriter;
    // The body writer keeps its place when the sink asks it to stop: it then
    // returns false and is called again, with a sink, once the client has
    // taken what it gave, so a slow client pauses it instead of holding a
    // thread or having its whole body held in memory. A writer that is not
    // resumable runs to its end at once and its body is held whole: past
    // 8 MiB the reply is cut.
    bool resumable = false;
};
