/*
 * Checks IsMakerServer against a table of server addresses and domains. A server counts as the
 * maker's when its host equals the domain or ends in a dot followed by it. The host is compared
 * without regard to case, and scheme, user info, port and path are ignored.
 */
#include "app/settings/MakerDomain.h"

#include <gtest/gtest.h>

namespace {

TEST(MakerDomainTest, TheServersHostMustLieUnderTheDomain)
{
    const QString maker = QStringLiteral("brindleford.example");
    // A leading dot on the domain is accepted. The false rows cover a host that only ends in the
    // domain's letters, the domain as the first labels of another host, the domain inside a query,
    // an IP address, and an empty server, domain or lone dot.
    const struct {
        QString server;
        QString domain;
        bool makers;
    } cases[] = {
        {QStringLiteral("https://x.brindleford.example"), maker, true},
        {QStringLiteral("http://brindleford.example/"), maker, true},
        {QStringLiteral("http://GPS.Brindleford.Example:8080/cgi-bin/s.cgi"), maker, true},
        {QStringLiteral("http://user:pw@gps.brindleford.example/"), maker, true},
        {QStringLiteral("gps.brindleford.example"), maker, true},
        {QStringLiteral("https://x.brindleford.example"), QStringLiteral(".brindleford.example"), true},
        {QStringLiteral("http://notbrindleford.example"), maker, false},
        {QStringLiteral("http://brindleford.example.other.test/"), maker, false},
        {QStringLiteral("http://other.test/?to=x.brindleford.example"), maker, false},
        {QStringLiteral("http://127.0.0.1:8080"), maker, false},
        {QString(), maker, false},
        // No domain: no server is the maker's.
        {QStringLiteral("https://x.brindleford.example"), QString(), false},
        {QStringLiteral("https://x.brindleford.example"), QStringLiteral("."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.server + QStringLiteral(" / ") + c.domain).toStdString());
        EXPECT_EQ(IsMakerServer(c.server, c.domain), c.makers);
    }
}

}  // namespace
