/*
 * Reads the maker-domain setting and decides whether a server address belongs to that domain. It
 * cuts the address down to its bare host, then compares that host with the domain, or with a
 * subdomain of it, ignoring letter case.
 */
#include "app/settings/MakerDomain.h"

#include "app/settings/uSettings.h"

QString MakerDomainSetting()
{
    const auto& key = SettingsKeys::MakerDomain;
    return GetIniValue(key.section, key.key, QString(), key.def).trimmed();
}

bool IsMakerServer(const QString& serverAddress, const QString& domainSetting)
{
    QStringView domain = domainSetting;
    while (domain.startsWith(u'.'))
        domain = domain.mid(1);
    if (domain.isEmpty())
        return false;
    QStringView host = serverAddress;
    const qsizetype scheme = host.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        host = host.mid(scheme + 3);
    for (const QChar end : {u'/', u'?', u'#'}) {
        const qsizetype at = host.indexOf(end);
        if (at >= 0)
            host = host.left(at);
    }
    const qsizetype user = host.lastIndexOf(u'@');
    if (user >= 0)
        host = host.mid(user + 1);
    const qsizetype port = host.lastIndexOf(u':');
    if (port >= 0)
        host = host.left(port);
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host.compare(domain, Qt::CaseInsensitive) == 0)
        return true;
    // A suffix match counts only at a label boundary: with domain "example.com", "a.example.com"
    // matches but "badexample.com" does not, since the character before the suffix must be a dot.
    return host.size() > domain.size() && host.endsWith(domain, Qt::CaseInsensitive) &&
           host[host.size() - domain.size() - 1] == u'.';
}
