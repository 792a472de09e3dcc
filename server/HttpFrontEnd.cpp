#include "server/HttpFrontEnd.h"

#include "platform/Numbers.h"

#include <httplib.h>

#include <QFile>
#include <algorithm>
#include <memory>

namespace {

// Largest request body read; the client's requests are a few kilobytes.
constexpr size_t kMaxRequestBytes = 1 << 20;
// A file body is sent in pieces of this size.
constexpr qint64 kFileChunkBytes = 64 * 1024;

// The HTTP library files the connection's addresses among the headers.
bool IsConnectionNote(const std::string& name)
{
    return name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" ||
           name == "REMOTE_PORT";
}

// Streams the reply's file with its length announced; a file that cannot be
// opened is answered 404, one that shrinks while it is sent cuts the
// connection, so the client sees a short download rather than a wrong one.
void SendFile(const THttpReply& reply, httplib::Response& res)
{
    auto file = std::make_shared<QFile>(reply.bodyFile);
    if (!file->open(QIODevice::ReadOnly)) {
        res.status = 404;
        res.set_content("Not found", "text/plain; charset=utf-8");
        return;
    }
    const qint64 size = file->size();
    res.set_content_provider(
        static_cast<size_t>(size), reply.contentType.toStdString(),
        [file](size_t offset, size_t length, httplib::DataSink& sink) {
            if (!file->seek(static_cast<qint64>(offset)))
                return false;
            const QByteArray piece = file->read(std::min<qint64>(static_cast<qint64>(length), kFileChunkBytes));
            if (piece.isEmpty())
                return false;
            return sink.write(piece.constData(), static_cast<size_t>(piece.size()));
        });
}

}  // namespace

THttpFrontEnd::THttpFrontEnd(TRequestHandler& handler) : handler_(handler) {}

THttpFrontEnd::~THttpFrontEnd() = default;

bool THttpFrontEnd::Bind(const TListenOptions& options, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        server_.reset();
        return false;
    };
    if (options.tlsCertificate.isEmpty() != options.tlsKey.isEmpty())
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    if (options.tlsCertificate.isEmpty()) {
        server_ = std::make_unique<httplib::Server>();
    } else {
        const QByteArray cert = options.tlsCertificate.toLocal8Bit();
        const QByteArray key = options.tlsKey.toLocal8Bit();
        server_ = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData());
    }
    if (!server_->is_valid())
        return fail(QStringLiteral("cannot use the TLS certificate or key"));
    server_->set_payload_max_length(kMaxRequestBytes);

    const bool secure = !options.tlsCertificate.isEmpty();
    auto serve = [this, secure](const httplib::Request& req, httplib::Response& res) {
        THttpRequest request;
        request.secure = secure;
        request.method = QString::fromStdString(req.method);
        request.target = QString::fromStdString(req.target);
        for (const auto& [name, value] : req.headers)
            if (!IsConnectionNote(name))
                request.headers.append({QString::fromStdString(name), QString::fromStdString(value)});
        request.body = QByteArray::fromStdString(req.body);
        request.remoteAddress = QString::fromStdString(req.remote_addr);
        const THttpReply reply = handler_.Handle(request);
        res.status = reply.status;
        if (reply.bodyWriter) {
            res.set_chunked_content_provider(
                reply.contentType.toStdString(),
                [writer = reply.bodyWriter](size_t, httplib::DataSink& sink) {
                    const bool whole = writer([&sink](const char* data, size_t size) {
                        return sink.write(data, size);
                    });
                    if (whole)
                        sink.done();
                    return whole;
                });
            return;
        }
        if (reply.bodyFile.isEmpty()) {
            res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
            return;
        }
        SendFile(reply, res);
    };
    server_->Get(".*", serve);
    server_->Post(".*", serve);

    const std::string host = options.host.toStdString();
    if (options.port == 0) {
        port_ = server_->bind_to_any_port(host);
        if (port_ <= 0)
            return fail(QStringLiteral("cannot listen on ") + options.host);
    } else {
        if (!server_->bind_to_port(host, options.port))
            return fail(QStringLiteral("cannot listen on ") + options.host + u':' +
                        IntToStr(options.port));
        port_ = options.port;
    }
    return true;
}

bool THttpFrontEnd::Serve()
{
    return server_ && server_->listen_after_bind();
}

void THttpFrontEnd::Stop()
{
    if (server_)
        server_->stop();
}
