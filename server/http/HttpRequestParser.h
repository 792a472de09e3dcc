#pragma once
// Reads the HTTP/1.1 requests of one connection from its bytes as they come.
// It is strict on purpose: framing that HTTP forbids, or that a proxy in
// front of us could read differently (a request smuggled inside another's
// body), is refused with 400 and the connection must then close, never
// guessed at. Requests sent one after another without waiting (pipelined)
// are read one at a time, in order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Largest request body: exactly 1 MiB (1,048,576 bytes), the same for every
// content type and for a chunked body (counted decoded); one byte more is
// refused with 413.
inline constexpr std::size_t kMaxHttpBodyBytes = 1024 * 1024;
// Largest request head (request line and header lines), and largest trailer
// of a chunked body; more is refused with 431.
inline constexpr std::size_t kMaxHttpHeadBytes = 16 * 1024;

struct THttpParsedRequest {
    std::string method;
    std::string target;    // origin form: path and query ("/x?y"); an absolute form is cut to it
    int minorVersion = 1;  // HTTP/1.<minorVersion>: 0 or 1
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed
    std::string body;
    bool keepAlive = true;  // HTTP/1.1 without "Connection: close"
};

// Why a request was refused: the status and a short text for the reply
// (non-empty, one line, no TAB).
struct THttpRefusal {
    int status = 400;
    std::string text;
};

class THttpRequestParser {
public:
    enum class TState {
        NeedMore,  // no whole request yet: feed more bytes
        Request,   // Take() returns the next request
        Refused,   // Refusal() says why; nothing more is read from this connection
    };

    void Feed(const char* data, std::size_t size);
    TState Next();
    // The request Next() announced; the parser then goes on with the bytes after it.
    THttpParsedRequest Take();
    const THttpRefusal& Refusal() const { return refusal_; }

    // Some bytes of the next request have come.
    bool Started() const
    {
        return buffer_.size() > pos_ || haveRequestLine_ || state_ != TPart::Head;
    }
    // Its head has been read whole and its body is awaited.
    bool HeadDone() const { return state_ != TPart::Head && state_ != TPart::Refused; }
    // The client waits for "100 Continue" before it sends the body.
    bool ExpectsContinue() const { return expectContinue_; }
    // Bytes held for requests not yet taken: unread input and the body so far.
    std::size_t HeldBytes() const { return buffer_.size() - pos_ + request_.body.size(); }

private:
    enum class TPart { Head, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Complete, Refused };

    TState Refuse(int status, std::string text);
    // Takes the next whole line from pos_ (without its CRLF or LF); false when
    // none has come. `limit` caps the bytes a line may take before it ends.
    bool NextLine(std::string& line, bool& tooLong, std::size_t limit);
    bool ReadRequestLine(const std::string& line);
    bool ReadHeaderLine(const std::string& line);
    TState HeadEnded();
    TState ReadChunkSize(const std::string& line);

    std::string buffer_;
    std::size_t pos_ = 0;   // first byte not yet taken apart
    std::size_t scan_ = 0;  // where the search for the next line end goes on
    TPart state_ = TPart::Head;
    std::size_t headBytes_ = 0;  // of the head or trailer being read
    bool haveRequestLine_ = false;
    bool expectContinue_ = false;
    std::uint64_t remaining_ = 0;  // body or chunk bytes still to come
    THttpParsedRequest request_;
    THttpRefusal refusal_;
};
