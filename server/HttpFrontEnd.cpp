#include "server/HttpFrontEnd.h"

#include "platform/Numbers.h"

#include <httplib.h>

namespace {

// Largest request body read; the client's requests are a few kilobytes.
constexpr size_t kMaxRequestBytes = 1 << 20;

// The HTTP library files the connection's addresses among the headers.
bool IsConnectionNote(const std::string& name)
{
    return name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" ||
           name == "REMOTE_PORT";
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

    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
        THttpRequest request;
        request.method = QString::fromStdString(req.method);
        request.target = QString::fromStdString(req.target);
        for (const auto& [name, value] : req.headers)
            if (!IsConnectionNote(name))
                request.headers.append({QString::fromStdString(name), QString::fromStdString(value)});
        request.body = QByteArray::fromStdString(req.body);
        const THttpReply reply = handler_.Handle(request);
        res.status = reply.status;
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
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
