#include "server/RequestLog.h"

#include "core/String_Routines.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kHidden = QStringLiteral("(hidden)");

bool IsSecretHeader(const QString& name)
{
    return name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Proxy-Authorization"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0;
}

}  // namespace

TRequestLog::TRequestLog(const QString& path) : file_(path)
{
    file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void TRequestLog::Write(const THttpRequest& request, const TRequestQuery* query, int status)
{
    const qsizetype queryStart = request.target.indexOf(u'?');
    QJsonObject headers;
    for (const auto& [name, value] : request.headers) {
        const QString shown = IsSecretHeader(name) ? kHidden : value;
        const QString previous = headers.value(name).toString();
        headers.insert(name, previous.isEmpty() ? shown : previous + QStringLiteral(", ") + shown);
    }
    QJsonObject params;
    if (query) {
        for (auto it = query->params.cbegin(); it != query->params.cend(); ++it)
            params.insert(it.key(), it.value());
        if (query->hasCredentials) {
            params.insert(QStringLiteral("username"), query->username);
            params.insert(QStringLiteral("password"), kHidden);
        }
    }
    QJsonObject line{
        {QStringLiteral("time"), DateTimeToIsoText(Now())},
        {QStringLiteral("method"), request.method},
        {QStringLiteral("path"), queryStart < 0 ? request.target : request.target.left(queryStart)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("params"), params},
        {QStringLiteral("status"), status},
    };
    if (query)
        line.insert(QStringLiteral("scrambled"), query->scrambled);
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::lock_guard lock(mutex_);
    if (file_.isOpen()) {
        file_.write(text);
        file_.flush();
    }
}
