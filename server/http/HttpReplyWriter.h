#pragma once
// Turns the handler's reply into HTTP/1.1 on the wire, piece by piece: the
// status line, Content-Type, and the body with its length, or streamed as
// chunks when it is written piece by piece (its length is not known ahead).
// The front end asks for the next piece only once the last has gone out to
// the socket, so a client that reads slowly pauses the reply's producer (its
// file or its body writer) instead of holding a thread.

#include "server/actions/RequestHandler.h"

#include <QFile>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

// How a written reply leaves its connection.
enum class THttpReplyEnd {
    KeepOpen,  // whole, and the connection serves another request
    Close,     // whole, and the connection closes (as the reply said, or a body the closing ends)
    Cut,       // not whole: a writer or file that stopped short, or a peer that went
};

class THttpReplyWriter {
public:
    // About this many bytes of body go in one piece.
    static constexpr std::size_t kPieceBytes = 64 * 1024;
    // Most of a body from a writer that is not resumable, held whole; more
    // cuts the reply.
    static constexpr std::size_t kMaxWholeBodyBytes = 8 * 1024 * 1024;

    enum class TStep {
        More,   // ask again for the next piece
        Whole,  // the reply ends with this piece
        Cut,    // the reply cannot be finished: the connection must be cut
    };

    // For a request of HTTP/1.<minorVersion>; with `keepAlive` the connection
    // is offered for another request.
    THttpReplyWriter(THttpReply reply, int minorVersion, bool keepAlive);
    ~THttpReplyWriter();
    THttpReplyWriter(const THttpReplyWriter&) = delete;
    THttpReplyWriter& operator=(const THttpReplyWriter&) = delete;

    // Appends the next piece's bytes to `out` (the first piece holds the head).
    // Once it has said Whole or Cut, it has let go of the reply's file and
    // body writer and says Cut. One thread at a time.
    TStep Next(std::string& out);
    // How the connection goes on after the reply came whole.
    THttpReplyEnd EndWhenWhole() const
    {
        return keepAlive_ ? THttpReplyEnd::KeepOpen : THttpReplyEnd::Close;
    }
    // The reply still holds its producer (a file or a body writer and what it reads).
    bool Holding() const { return !finished_.load(); }

private:
    TStep FirstPiece(std::string& out);
    TStep FilePiece(std::string& out);
    TStep StreamPiece(std::string& out);
    TStep Finish(TStep step);

    THttpReply reply_;
    const bool chunked_;  // a streamed body goes in chunks (HTTP/1.1) or ends with the closing (1.0)
    bool keepAlive_;
    bool started_ = false;
    std::atomic<bool> finished_{false};  // read by the front end's I/O thread
    std::unique_ptr<QFile> file_;
    qint64 fileLeft_ = 0;
};

// A whole plain-text reply that closes the connection: the front end's own
// refusals (400, 405, 413, 431, 503). `text` is non-empty and holds no TAB.
std::string HttpRefusalReply(int status, const std::string& text);
