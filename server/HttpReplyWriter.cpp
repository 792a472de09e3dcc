#include "server/HttpReplyWriter.h"

#include <QFile>
#include <cstdio>

namespace {

// A body up to this size goes in one write with its head.
constexpr qsizetype kJoinedBodyBytes = 64 * 1024;
// A file body is read and sent in pieces of this size.
constexpr qint64 kFilePieceBytes = 64 * 1024;
// A written body's pieces are gathered up to this size into one chunk, so a
// writer that gives one row at a time does not cost a write per row.
constexpr std::size_t kChunkBytes = 32 * 1024;

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The status line and the header lines common to every reply, without the
// blank line that ends the head.
std::string Head(int status, const QByteArray& contentType, bool keepAlive)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + ' ' + ReasonPhrase(status) + "\r\n";
    head += "Content-Type: ";
    head.append(contentType.constData(), static_cast<std::size_t>(contentType.size()));
    head += "\r\n";
    if (!keepAlive)
        head += "Connection: close\r\n";
    return head;
}

bool WriteBody(const std::string& head, const QByteArray& body, const THttpWriteFn& write)
{
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    if (body.size() <= kJoinedBodyBytes) {
        std::string whole = head + length;
        whole.append(body.constData(), static_cast<std::size_t>(body.size()));
        return write(whole.data(), whole.size());
    }
    const std::string start = head + length;
    return write(start.data(), start.size()) &&
           write(body.constData(), static_cast<std::size_t>(body.size()));
}

// The file with its length announced; one that shrinks while it is sent cuts
// the connection, so the client sees a short download rather than a wrong one.
bool WriteFile(const THttpReply& reply, bool keepAlive, const THttpWriteFn& write)
{
    QFile file(reply.bodyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        THttpReply missing;
        missing.status = 404;
        missing.body = "Not found";
        return WriteBody(Head(404, missing.contentType, keepAlive), missing.body, write);
    }
    const qint64 size = file.size();
    const std::string head = Head(reply.status, reply.contentType, keepAlive) +
                             "Content-Length: " + std::to_string(size) + "\r\n\r\n";
    if (!write(head.data(), head.size()))
        return false;
    QByteArray piece(static_cast<qsizetype>(std::min(size, kFilePieceBytes)), Qt::Uninitialized);
    for (qint64 sent = 0; sent < size;) {
        const qint64 read = file.read(piece.data(), std::min(size - sent, kFilePieceBytes));
        if (read <= 0 || !write(piece.constData(), static_cast<std::size_t>(read)))
            return false;
        sent += read;
    }
    return true;
}

// A written body: chunked to HTTP/1.1, ended by the closing to HTTP/1.0.
bool WriteStream(const THttpReply& reply, bool chunked, bool keepAlive, const THttpWriteFn& write)
{
    std::string pending = Head(reply.status, reply.contentType, keepAlive && chunked) +
                          (chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n");
    std::size_t headBytes = pending.size();  // the head goes with the first chunk
    bool alive = true;
    auto flush = [&]() {
        const std::size_t data = pending.size() - headBytes;
        if (data == 0 && headBytes == 0)
            return true;
        if (chunked && data > 0) {
            char size[24];
            const int length = std::snprintf(size, sizeof size, "%zx\r\n", data);
            pending.insert(headBytes, size, static_cast<std::size_t>(length));
            pending += "\r\n";
        }
        alive = write(pending.data(), pending.size());
        pending.clear();
        headBytes = 0;
        return alive;
    };
    const TBodySink sink = [&](const char* data, std::size_t size) {
        if (!alive)
            return false;
        if (size == 0)
            return true;
        pending.append(data, size);
        return pending.size() - headBytes < kChunkBytes || flush();
    };
    bool whole = false;
    try {
        whole = reply.bodyWriter(sink);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writing a reply failed: %s\n", e.what());
    }
    if (!whole || !alive || !flush())
        return false;
    if (!chunked)
        return true;  // the closing ends the body
    static constexpr char kLastChunk[] = "0\r\n\r\n";
    return write(kLastChunk, sizeof kLastChunk - 1);
}

}  // namespace

THttpReplyEnd WriteHttpReply(const THttpReply& reply, int minorVersion, bool keepAlive,
                             const THttpWriteFn& write)
{
    // HTTP/1.0 connections close after one reply; so does a streamed body to
    // them, whose end only the closing marks.
    keepAlive = keepAlive && minorVersion >= 1;
    bool whole = false;
    if (reply.bodyWriter)
        whole = WriteStream(reply, minorVersion >= 1, keepAlive, write);
    else if (!reply.bodyFile.isEmpty())
        whole = WriteFile(reply, keepAlive, write);
    else
        whole = WriteBody(Head(reply.status, reply.contentType, keepAlive), reply.body, write);
    if (!whole)
        return THttpReplyEnd::Cut;
    return keepAlive ? THttpReplyEnd::KeepOpen : THttpReplyEnd::Close;
}

std::string HttpRefusalReply(int status, const std::string& text)
{
    std::string reply = Head(status, "text/plain; charset=utf-8", false);
    if (status == 405)
        reply += "Allow: GET, POST\r\n";
    reply += "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
    return reply;
}
