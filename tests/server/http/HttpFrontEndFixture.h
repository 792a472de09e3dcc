#pragma once
// A THttpFrontEnd serving on 127.0.0.1 in a thread of its own for the life of
// the object, for the front end's tests, and the small service they give it.

#include "server/http/HttpFrontEnd.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <string>
#include <thread>

// The plainest request the front end answers.
inline const std::string kGet = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class TServedFrontEnd {
public:
    explicit TServedFrontEnd(THttpService service, const THttpLimits& limits = THttpLimits(),
                             const TListenOptions& options = TListenOptions())
        : front_(std::move(service), limits)
    {
        QString error;
        if (!front_.Bind(options, &error)) {
            ADD_FAILURE() << "the front end cannot bind: " << error.toStdString();
            return;
        }
        thread_ = std::thread([this] { served_ = front_.Serve(); });
    }
    ~TServedFrontEnd()
    {
        front_.Stop();
        if (thread_.joinable())
            thread_.join();
        EXPECT_TRUE(served_ || !bound());
    }
    TServedFrontEnd(const TServedFrontEnd&) = delete;
    TServedFrontEnd& operator=(const TServedFrontEnd&) = delete;

    int Port() const { return front_.Port(); }

private:
    bool bound() const { return front_.Port() > 0; }

    THttpFrontEnd front_;
    std::thread thread_;
    bool served_ = false;
};

// The MD5 of a body as hexadecimal text: what the echo service reports.
inline std::string BodyDigest(const QByteArray& body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toStdString();
}

// Answers what it saw, one field a line: method, target, body size, body
// digest, secure, remote address, then every header as "name: value".
inline THttpReply EchoReply(const THttpRequest& request)
{
    THttpReply reply;
    reply.body = request.method.toUtf8() + '\n' + request.target.toUtf8() + '\n' +
                 QByteArray::number(request.body.size()) + '\n' +
                 QByteArray(BodyDigest(request.body).c_str()) + '\n' +
                 (request.secure ? "secure" : "plain") + '\n' + request.remoteAddress.toUtf8() +
                 '\n';
    for (const auto& [name, value] : request.headers)
        reply.body += name.toUtf8() + ": " + value.toUtf8() + '\n';
    return reply;
}
