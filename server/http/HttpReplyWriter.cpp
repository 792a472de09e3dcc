#include "server/http/HttpReplyWriter.h"

#include <algorithm>
#include <cstdio>

namespace {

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

void AppendBody(std::string& out, const std::string& head, const QByteArray& body)
{
    out += head;
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body.constData(), static_cast<std::size_t>(body.size()));
}

void AppendChunk(std::string& out, const std::string& data)
{
    if (data.empty())
        return;
    char size[24];
    const int length = std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    out.append(size, static_cast<std::size_t>(length));
    out += data;
    out += "\r\n";
}

}  // namespace

THttpReplyWriter::THttpReplyWriter(THttpReply reply, int minorVersion, bool keepAlive)
    : reply_(std::move(reply)),
      chunked_(minorVersion >= 1),
      // HTTP/1.0 connections close after one reply; so does a streamed body
      // to them, whose end only the closing marks.
      keepAlive_(keepAlive && minorVersion >= 1)
{
}

THttpReplyWriter::~THttpReplyWriter() = default;

THttpReplyWriter::TStep THttpReplyWriter::Next(std::string& out)
{
    if (finished_)
        return TStep::Cut;
    if (!started_) {
        started_ = true;
        return Finish(FirstPiece(out));
    }
    return Finish(reply_.bodyWriter ? StreamPiece(out) : FilePiece(out));
}

THttpReplyWriter::TStep THttpReplyWriter::Finish(TStep step)
{
    if (step != TStep::More) {
        finished_ = true;
        reply_ = THttpReply();
        file_.reset();
    }
    return step;
}

THttpReplyWriter::TStep THttpReplyWriter::FirstPiece(std::string& out)
{
    if (reply_.bodyWriter) {
        out += Head(reply_.status, reply_.contentType, keepAlive_ && chunked_);
        out += chunked_ ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n";
        if (!chunked_)
            keepAlive_ = false;
        return StreamPiece(out);
    }
    if (reply_.bodyFile.isEmpty()) {
        AppendBody(out, Head(reply_.status, reply_.contentType, keepAlive_), reply_.body);
        return TStep::Whole;
    }
    file_ = std::make_unique<QFile>(reply_.bodyFile);
    if (!file_->open(QIODevice::ReadOnly)) {
        AppendBody(out, Head(404, THttpReply().contentType, keepAlive_), QByteArrayLiteral("Not found"));
        return TStep::Whole;
    }
    fileLeft_ = file_->size();
    out += Head(reply_.status, reply_.contentType, keepAlive_) +
           "Content-Length: " + std::to_string(fileLeft_) + "\r\n\r\n";
    return FilePiece(out);
}

// The file with its length announced; one that shrinks while it is sent cuts
// the connection, so the client sees a short download rather than a wrong one.
THttpReplyWriter::TStep THttpReplyWriter::FilePiece(std::string& out)
{
    if (fileLeft_ == 0)
        return TStep::Whole;
    const qint64 want = std::min<qint64>(fileLeft_, static_cast<qint64>(kPieceBytes));
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(want));
    const qint64 read = file_->read(out.data() + at, want);
    if (read <= 0) {
        out.resize(at);
        return TStep::Cut;
    }
    out.resize(at + static_cast<std::size_t>(read));
    fileLeft_ -= read;
    return fileLeft_ == 0 ? TStep::Whole : TStep::More;
}

// A resumable writer's pieces gathered up to about kPieceBytes; it is asked
// to stop once they are there and goes on from its place next time. Another
// writer's body is taken whole, up to kMaxWholeBodyBytes.
THttpReplyWriter::TStep THttpReplyWriter::StreamPiece(std::string& out)
{
    std::string data;
    // A resumable writer's piece ends past kPieceBytes by the rest of its last
    // write: room for it from the start, instead of copying it as it grows.
    if (reply_.resumable)
        data.reserve(kPieceBytes + kPieceBytes / 2);
    bool stopAsked = false;
    bool tooLarge = false;
    const TBodySink sink = [&](const char* bytes, std::size_t size) {
        if (tooLarge || (!reply_.resumable && data.size() + size > kMaxWholeBodyBytes)) {
            tooLarge = true;
            return false;
        }
        data.append(bytes, size);
        stopAsked = stopAsked || (reply_.resumable && data.size() >= kPieceBytes);
        return !stopAsked;
    };
    bool whole = false;
    try {
        whole = reply_.bodyWriter(sink);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writing a reply failed: %s\n", e.what());
        return TStep::Cut;
    }
    if (tooLarge)
        std::fprintf(stderr, "a reply's body writer that cannot pause gave more than %zu bytes: cut\n",
                     kMaxWholeBodyBytes);
    if (!whole && !stopAsked)
        return TStep::Cut;
    if (!chunked_) {
        out += data;
    } else {
        AppendChunk(out, data);
        if (whole)
            out += "0\r\n\r\n";
    }
    return whole ? TStep::Whole : TStep::More;
}

std::string HttpRefusalReply(int status, const std::string& text)
{
    std::string reply = Head(status, "text/plain; charset=utf-8", false);
    if (status == 405)
        reply += "Allow: GET, POST\r\n";
    reply += "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
    return reply;
}
