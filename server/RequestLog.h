#pragma once
// One JSON line per request: time, method, path, headers, the decoded
// parameters and the reply status. Passwords and authorisation headers are
// never written.

#include "server/RequestQuery.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <mutex>

struct THttpRequest {
    QString method;
    QString target;  // path and query as sent
    QList<QPair<QString, QString>> headers;
    QByteArray body;
    bool secure = false;  // it came over TLS
    QString remoteAddress;  // the peer's IP address as text, "" when unknown
};

class TRequestLog {
public:
    // Appends to the file; IsOpen tells whether it could be opened.
    explicit TRequestLog(const QString& path);
    bool IsOpen() const { return file_.isOpen(); }
    QString ErrorText() const { return file_.errorString(); }

    // `query` is null when the request could not be decoded.
    void Write(const THttpRequest& request, const TRequestQuery* query, int status);

private:
    std::mutex mutex_;
    QFile file_;
};
