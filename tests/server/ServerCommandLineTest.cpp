/*
 * Tests for ParseServerCommandLine: one case feeds valid lines and checks each field it fills in,
 * the other feeds a list of invalid lines and expects each to be refused with a reason. The valid
 * case reuses one TServerCommandLine across several parses, so its expectations rely on each parse
 * starting from defaults rather than keeping what an earlier line set.
 */
#include "server/ServerCommandLine.h"

#include <gtest/gtest.h>

namespace {

// Splits on single spaces and drops empty pieces, so "" yields an empty list and no argument can
// hold a space.
QStringList Args(const char* text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

TEST(ServerCommandLine, ServingAndSeedingOptionsAreRead)
{
    TServerCommandLine c;
    QString error;
    // With only --db given, the listen defaults are loopback and port 0, and demo seeding is off.
    ASSERT_TRUE(ParseServerCommandLine(Args("--db a.db"), c, &error)) << error.toStdString();
    EXPECT_EQ(c.database, QStringLiteral("a.db"));
    EXPECT_EQ(c.listen.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(c.listen.port, 0);
    EXPECT_FALSE(c.seedDemo);

    ASSERT_TRUE(ParseServerCommandLine(Args("--port 8443 --host 0.0.0.0 --db a.db --tls-cert c.pem "
                                            "--tls-key k.pem --log r.log --updates up --tiles t"),
                                       c, &error))
        << error.toStdString();
    EXPECT_EQ(c.listen.port, 8443);
    EXPECT_EQ(c.listen.host, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(c.listen.tlsCertificate, QStringLiteral("c.pem"));
    EXPECT_EQ(c.listen.tlsKey, QStringLiteral("k.pem"));
    EXPECT_EQ(c.logFile, QStringLiteral("r.log"));
    EXPECT_EQ(c.updatesFolder, QStringLiteral("up"));
    EXPECT_EQ(c.tilesFolder, QStringLiteral("t"));
    // --log without --log-max-bytes keeps the default bound, and a --public-url from an earlier
    // parse does not carry over.
    EXPECT_EQ(c.logMaxBytes, kDefaultLogMaxBytes);
    EXPECT_TRUE(c.publicUrl.isEmpty());

    ASSERT_TRUE(ParseServerCommandLine(Args("--db a.db --log r.log --log-max-bytes 1048576 "
                                            "--public-url https://updates.example:8443/hv/"),
                                       c, &error))
        << error.toStdString();
    EXPECT_EQ(c.logMaxBytes, 1048576);
    // The trailing slash of the public URL is dropped; the port and path stay.
    EXPECT_EQ(c.publicUrl, QStringLiteral("https://updates.example:8443/hv"));

    ASSERT_TRUE(ParseServerCommandLine(Args("--db postgresql://hv:pw@db.example:5432/fleet --port 80"), c, &error))
        << error.toStdString();
    EXPECT_EQ(c.database, QStringLiteral("postgresql://hv:pw@db.example:5432/fleet"));

    // These defaults are expected even though c went through three earlier parses.
    EXPECT_EQ(c.limits.connections, THttpLimits().connections);
    EXPECT_EQ(c.limits.connectionsPerAddress, THttpLimits().connectionsPerAddress);
    ASSERT_TRUE(ParseServerCommandLine(Args("--db a.db --max-connections 20000 "
                                            "--max-connections-per-address 20000"),
                                       c, &error))
        << error.toStdString();
    EXPECT_EQ(c.limits.connections, 20000);
    EXPECT_EQ(c.limits.connectionsPerAddress, 20000);
    EXPECT_TRUE(c.listen.trustedProxy.isEmpty());
    ASSERT_TRUE(ParseServerCommandLine(Args("--db a.db --trusted-proxy ::1"), c, &error)) << error.toStdString();
    EXPECT_EQ(c.listen.trustedProxy, QStringLiteral("::1"));
    ASSERT_TRUE(ParseServerCommandLine(Args("--db a.db --max-connections-per-address 1"), c, &error))
        << error.toStdString();
    // Setting only the per-address bound leaves the total at its default, not at the 20000 of the
    // line before.
    EXPECT_EQ(c.limits.connections, THttpLimits().connections);
    EXPECT_EQ(c.limits.connectionsPerAddress, 1);

    ASSERT_TRUE(ParseServerCommandLine(Args("--seed-demo --db a.db"), c, &error));
    EXPECT_TRUE(c.seedDemo);
    // --seed-demo alone leaves demoObjects at 0.
    EXPECT_EQ(c.demoObjects, 0);

    ASSERT_TRUE(
        ParseServerCommandLine(Args("--seed-demo --demo-objects 10000 --db a.db"), c, &error))
        << error.toStdString();
    EXPECT_TRUE(c.seedDemo);
    EXPECT_EQ(c.demoObjects, 10000);
}

// The refusals cover missing values; ports outside 0..65535 or with trailing text; a TLS
// certificate without a key and the reverse; unknown options and stray words; serving options
// combined with --seed-demo; demo objects outside 1..100000 or without --seed-demo; a log size
// without --log or below the minimum; public URLs without an http(s) scheme or with a query;
// connection bounds that are zero, negative, too large, suffixed, or a per-address bound above the
// total; and trusted proxies given as a hostname, list or range.
TEST(ServerCommandLine, BadCommandLinesAreRefusedWithAReason)
{
    const char* bad[] = {
        "",
        "--port 80",
        "--db",
        "--db a.db --port",
        "--db a.db --port 65536",
        "--db a.db --port -1",
        "--db a.db --port 80x",
        "--db a.db --tls-cert c.pem",
        "--db a.db --tls-key k.pem",
        "--db a.db --verbose",
        "--db a.db extra",
        "--db a.db --seed-demo --port 80",
        "--db a.db --demo-objects 100",
        "--db a.db --seed-demo --demo-objects",
        "--db a.db --seed-demo --demo-objects 0",
        "--db a.db --seed-demo --demo-objects 100001",
        "--db a.db --seed-demo --demo-objects 1e4",
        "--db a.db --log-max-bytes 1048576",
        "--db a.db --log r.log --log-max-bytes 100",
        "--db a.db --log r.log --log-max-bytes 1M",
        "--db a.db --log r.log --log-max-bytes",
        "--db a.db --public-url",
        "--db a.db --public-url updates.example",
        "--db a.db --public-url ftp://updates.example",
        "--db a.db --public-url https://updates.example/?x=1",
        "--db a.db --seed-demo --public-url https://updates.example",
        "--db a.db --tiles",
        "--db a.db --seed-demo --tiles t",
        "--db a.db --max-connections",
        "--db a.db --max-connections 0",
        "--db a.db --max-connections -5",
        "--db a.db --max-connections 1048577",
        "--db a.db --max-connections 4k",
        "--db a.db --max-connections-per-address 0",
        "--db a.db --max-connections 100 --max-connections-per-address 101",
        "--db a.db --max-connections-per-address 5000",
        "--db a.db --seed-demo --max-connections 100",
        "--db a.db --trusted-proxy",
        "--db a.db --trusted-proxy proxy.example",
        "--db a.db --trusted-proxy 10.0.0.1,10.0.0.2",
        "--db a.db --trusted-proxy 10.0.0.0/8",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // A fresh command line and error for each line, so one failure cannot hide behind
        // another's leftovers.
        TServerCommandLine c;
        QString error;
        EXPECT_FALSE(ParseServerCommandLine(Args(line), c, &error));
        // Every refusal must come with a non-empty reason.
        EXPECT_FALSE(error.isEmpty());
    }
}

}  // namespace
