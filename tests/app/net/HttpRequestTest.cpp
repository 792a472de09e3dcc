// The request layer against real servers on loopback: a plain and a TLS
// listener with a CA made for the test, a small proxy, and sockets that
// refuse, stall or never finish connecting.
#include "app/net/ZelkNetLib.h"
#include "core/cipher/RequestCodec.h"

#include "platform/Clock.h"
#include "platform/CodePage1251.h"
#include "platform/TDateTime.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/LoopbackPorts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The test's servers answer "ok" to every target until told otherwise.
const TLoopbackOptions kAnswerEveryTarget{.otherwise = TLoopbackAnswer{.contentType = "text/plain"}};

// Proxy variables of the environment, cleared for a test and put back after.
class ScopedProxyEnvironment {
public:
    // Each variable's current value is saved before it is unset, so neither transport can pick up
    // a proxy from the environment the tests run in; an unset variable is saved as a null
    // QByteArray.
    ScopedProxyEnvironment()
    {
        for (const char* name : kNames) {
            saved_.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
    }
    // A null saved value means the variable was absent, so it is unset again rather than set to an
    // empty string; this also removes any value a test put there, such as the http_proxy one set
    // below.
    ~ScopedProxyEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    // Both the lower-case and upper-case spelling of each name are cleared and restored, and the
    // no-proxy lists are cleared along with the proxies.
    static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy",
                                             "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                             "no_proxy", "NO_PROXY"};
    // Pairs of a variable name and its value before the constructor ran, in the order of kNames.
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// Short limits end the waits of the failure cases quickly; exchanges expected
// to succeed get room, so a loaded machine (sanitizers, parallel tests) cannot
// turn a slow TLS handshake into a failure.
const THttpTimeouts kShortTimeouts{1000, 1, 1};
// Fields in order are connectMs, lowSpeedSeconds and lowSpeedBytes: 20 s to connect, and an
// exchange is given up only after 20 s below 1 byte a second; no deadline is given here.
const THttpTimeouts kRoomyTimeouts{20000, 20, 1};
// The server sees the script with its leading slash as the request target, while SettingsFor
// stores it without one after the server's trailing slash.
const QString kScript = QStringLiteral("/cgi-bin/s.cgi");
// The action starts with '?'; ExpectedCode scrambles only what follows it, and the unscrambled
// test shows the '?' is not sent.
const QString kAction = QStringLiteral("?action=login&text_only=yes&text_ony=yes");

TRequestContext SettingsFor(const QString& scheme, int port, bool indy)
{
    TRequestContext s;
    s.LoginRecord = TLoginRecord{QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("bg")};
    s.MyProxy.remote_server =
        scheme + QStringLiteral("://127.0.0.1:") + QString::number(port) + QLatin1Char('/');
    s.MyProxy.remote_script = kScript.mid(1);
    s.MyProxy.remote_url = s.MyProxy.remote_server + s.MyProxy.remote_script;
    // True picks the transport the tests call the default one, false the alternative one.
    s.IndyTransport = indy;
    // Roomy limits by default; failure cases overwrite them with kShortTimeouts, and cancel cases
    // with patient ones.
    s.HttpTimeouts = kRoomyTimeouts;
    return s;
}

// Names a transport for SCOPED_TRACE, so a failing loop iteration shows which of the two
// transports failed.
const char* TransportName(bool indy)
{
    return indy ? "default transport" : "alternative transport";
}

// Members are built in declaration order, so the proxy variables are cleared before the server
// starts, and they are restored last, after the server and clock are gone.
class HttpRequestTest : public testing::Test {
protected:
    TRequestContext Settings(bool indy) const
    {
        return SettingsFor(QStringLiteral("http"), server_.Port(), indy);
    }
    // The fifth argument true sends a POST; the last two false keep the query scrambled. The GET
    // and unscrambled tests below show those two cases.
    QString Post(const TRequestContext& s) const
    {
        return HttpRequest(s, kAction, {}, {}, true, false, false);
    }
    // The query HttpRequest scrambles, as BuildRequestUrl writes it unscrambled.
    std::string ExpectedCode(const TRequestContext& s) const
    {
        const QString plain =
            BuildRequestUrl(s.LoginRecord, s.MyProxy.remote_url, kAction, {}, {}, true, false);
        return ("m:" + ScrambleRequestQuery(plain.mid(plain.indexOf(QLatin1Char('?')) + 1))).toStdString();
    }

    ScopedProxyEnvironment environment_;
    // A fixed clock makes HttpRequest and ExpectedCode, which build the query separately, produce
    // the same text even if the query draws on the time.
    ScopedTestClock clock_{EncodeDateTime(2025, 3, 7, 9, 5, 0, 0)};
    // The fixture server starts out answering "ok" as text/plain to any target; tests may replace
    // that answer with Answer().
    LoopbackHttpServer server_{kAnswerEveryTarget};
};

// The loop checks, for each transport, that the headers listed under present carry exactly those
// values and that the headers listed under absent are not sent at all.
TEST_F(HttpRequestTest, EachTransportPostsTheScrambledQueryWithItsOwnHeaders)
{
    const std::string host = "127.0.0.1:" + std::to_string(server_.Port());
    const struct {
        bool indy;
        std::vector<std::pair<std::string, std::string>> present;
        std::vector<std::string> absent;
    } cases[] = {
        {true,
         {{"Content-Type", "application/x-www-form-urlencoded"},
          {"User-Agent", "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)"},
          {"Accept-Language", "en-US,en;q=0.7,bg;q=0.3"}},
         {"Accept-Charset", "Keep-Alive", "Expect", "Proxy-Authorization"}},
        // Its own header block, on the port of the address, and no content type.
        {false,
         {{"Host", host},
          {"User-Agent", "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.9.0.10) "
                         "Gecko/2009042316 Firefox/3.0.10"},
          {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
          {"Accept-Language", "bg,en-us,en;q=0.5"},
          {"Accept-Charset", "Windows-1251,ISO-8859-1,utf-8;q=0.7,*;q=0.7"},
          {"Keep-Alive", "300"},
          {"Connection", "keep-alive"}},
         {"Content-Type", "Expect"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TransportName(c.indy));
        const TRequestContext s = Settings(c.indy);
        // Counting first lets the check below require exactly one new request, so a retry or a
        // second connection would fail the test.
        const size_t before = server_.Requests().size();
        EXPECT_EQ(Post(s), QStringLiteral("ok"));
        const std::vector<TLoopbackRequest> seen = server_.Requests();
        // ASSERT rather than EXPECT, since seen.back() below would be wrong without the new
        // request.
        ASSERT_EQ(seen.size(), before + 1);
        const TLoopbackRequest& got = seen.back();
        EXPECT_EQ(got.method, "POST");
        EXPECT_EQ(got.target, kScript.toStdString());
        // The POST body is "m:" plus the scrambled query, not the query itself.
        EXPECT_EQ(got.body, ExpectedCode(s));
        for (const auto& [name, value] : c.present)
            EXPECT_EQ(got.Header(name), value) << name;
        for (const auto& name : c.absent)
            EXPECT_EQ(got.Header(name), std::nullopt) << name;
    }
}

// With the fifth argument false, the request is a GET and the scrambled code goes into the target
// after '?', leaving the body empty.
TEST_F(HttpRequestTest, WithoutPostTheWholeAddressIsFetched)
{
    for (bool indy : {true, false}) {
        SCOPED_TRACE(TransportName(indy));
        const TRequestContext s = Settings(indy);
        EXPECT_EQ(HttpRequest(s, kAction, {}, {}, false, false, false), QStringLiteral("ok"));
        const TLoopbackRequest got = server_.Requests().back();
        EXPECT_EQ(got.method, "GET");
        EXPECT_EQ(got.target, kScript.toStdString() + "?" + ExpectedCode(s));
        EXPECT_EQ(got.body, "");
    }
}

// With the last two flags true, the action goes out unscrambled: "?action=ping&x=1" arrives as the
// body "action=ping&x=1", without its '?' and without an "m:" prefix.
TEST_F(HttpRequestTest, UnscrambledRequestWithoutLoginIsSentAsItIs)
{
    for (bool indy : {true, false}) {
        SCOPED_TRACE(TransportName(indy));
        EXPECT_EQ(HttpRequest(Settings(indy), QStringLiteral("?action=ping&x=1"), {}, {}, true,
                              true, true),
                  QStringLiteral("ok"));
        EXPECT_EQ(server_.Requests().back().body, "action=ping&x=1");
    }
}

// Each body is decoded by the charset the reply names, or by guessing between UTF-8 and 1251 when
// none is named; both "&QUOT;" and "&quot;" come back as a double quote, and the tab is kept.
TEST_F(HttpRequestTest, RepliesAreDecodedAndQuotesRestored)
{
    const QString cyrillic = QStringLiteral("Име\t&QUOT;Об&quot;");
    const QString expected = QStringLiteral("Име\t\"Об\"");
    const struct {
        const char* name;
        std::string contentType;
        QByteArray body;
    } cases[] = {
        {"utf-8 named", "text/plain; charset=utf-8", cyrillic.toUtf8()},
        {"1251 named", "text/plain; charset=windows-1251", EncodeCp1251(cyrillic)},
        {"nothing named, UTF-8", "text/plain", cyrillic.toUtf8()},
        {"nothing named, 1251", "text/plain", EncodeCp1251(cyrillic)},
        {"unicode", "text/plain; charset=Unicode",
         QByteArray(reinterpret_cast<const char*>(cyrillic.utf16()), cyrillic.size() * 2)},
    };
    // The fixture server's answer is replaced on each pass, so every case runs against both
    // transports.
    for (const auto& c : cases) {
        for (bool indy : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << TransportName(indy));
            server_.Answer(TLoopbackAnswer{.body = c.body.toStdString(), .contentType = c.contentType});
            EXPECT_EQ(Post(Settings(indy)), expected);
        }
    }
}

TEST_F(HttpRequestTest, EveryFailureIsAnErrorReplyWithinTheTimeLimits)
{
    // The case names show the two listeners' roles: stalled is used where no reply comes, and
    // full, with its queue filled, where no connection is made.
    SilentListener stalled(8);
    SilentListener full(0);
    full.FillQueue();
    const struct {
        const char* name;
        int port;
        TLoopbackAnswer answer;
    } cases[] = {
        {"connection refused", ClosedPort(), {}},
        {"server error", server_.Port(), TLoopbackAnswer{500, "oops"}},
        {"not found", server_.Port(), TLoopbackAnswer{404, "none"}},
        {"redirect", server_.Port(),
         TLoopbackAnswer{.status = 302, .body = "moved", .headers = {{"Location", "/elsewhere"}}}},
        {"no reply", stalled.Port(), {}},
        {"no connection", full.Port(), {}},
    };
    // Every case, from a refusal to a redirect, must come back as kErrorReply and not as the
    // server's body; the 302 reply with its Location header is not followed.
    for (const auto& c : cases) {
        for (bool indy : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << TransportName(indy));
            server_.Answer(c.answer);
            const auto start = std::chrono::steady_clock::now();
            TRequestContext settings = SettingsFor(QStringLiteral("http"), c.port, indy);
            // Short limits make the waiting cases end in about a second instead of the roomy
            // twenty.
            settings.HttpTimeouts = kShortTimeouts;
            EXPECT_EQ(Post(settings), kErrorReply);
            // The shortened limits end every wait; this only guards against a hang.
            EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        }
    }
}

// The answer needs 30 trickles of 100 ms, about 3 s, while the deadline of 1000 ms ends the
// exchange first.
TEST_F(HttpRequestTest, AnAnswerTricklingPastTheDeadlineIsAnErrorReply)
{
    // Ten bytes a second pass the low-speed rule; only the deadline ends the
    // exchange before the three seconds the whole answer takes.
    server_.Answer(TLoopbackAnswer{.body = std::string(30, 'x'), .trickle = 100ms});
    for (bool indy : {true, false}) {
        SCOPED_TRACE(TransportName(indy));
        TRequestContext s = Settings(indy);
        // The fourth field is the deadline in milliseconds, 1000 here; the first three keep the
        // roomy connect and low-speed limits.
        s.HttpTimeouts = THttpTimeouts{20000, 20, 1, 1000};
        EXPECT_EQ(Post(s), kErrorReply);
    }
}

// A bound equal to the body's size takes the whole reply; one byte less sets exceeded and turns
// the reply into kErrorReply.
TEST_F(HttpRequestTest, AReplyBoundTakesAReplyOfItsSizeAndStopsALargerOne)
{
    const std::string body(1000, 'x');
    server_.Answer(TLoopbackAnswer{.body = body});
    const struct {
        const char* name;
        qint64 maxBytes;
        bool exceeded;
    } cases[] = {
        {"at the bound", 1000, false},
        {"one byte past it", 999, true},
    };
    for (const auto& c : cases) {
        for (bool indy : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << TransportName(indy));
            TReplyBound bound{c.maxBytes};
            // The extra arguments are no wait hook, no cancel flag and the bound.
            const QString reply = HttpRequest(Settings(indy), kAction, {}, {}, true, false, false, {}, nullptr, &bound);
            EXPECT_EQ(bound.exceeded, c.exceeded);
            EXPECT_EQ(reply, c.exceeded ? QString(kErrorReply) : QString::fromStdString(body));
        }
    }
}

// With a 300 ms delay, the hook must run more than once, showing that it is called repeatedly
// while the transport waits and not just once.
TEST_F(HttpRequestTest, WaitHookRunsWhileTheServerIsSlow)
{
    server_.Answer(TLoopbackAnswer{.body = "late", .delay = 300ms, .contentType = "text/plain"});
    for (bool indy : {true, false}) {
        SCOPED_TRACE(TransportName(indy));
        int calls = 0;
        EXPECT_EQ(HttpRequest(Settings(indy), kAction, {}, {}, true, false, false,
                              [&calls] { ++calls; }),
                  QStringLiteral("late"));
        EXPECT_GT(calls, 1);
    }
}

// Six threads send at once against a 50 ms delay, so requests overlap; even and odd indexes use
// different transports.
TEST_F(HttpRequestTest, WorkerThreadsSendAtTheSameTime)
{
    server_.Answer(TLoopbackAnswer{.body = "ok", .delay = 50ms, .contentType = "text/plain"});
    const TRequestContext s = Settings(true);
    std::vector<QString> replies(6);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < replies.size(); ++i) {
        workers.emplace_back([&, i] {
            // Each thread copies the shared context before changing its transport, and writes only
            // its own slot in replies, so no state is written from two threads.
            TRequestContext mine = s;
            mine.IndyTransport = i % 2 == 0;
            replies[i] = Post(mine);
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_THAT(replies, testing::Each(QStringLiteral("ok")));
}

// Each case runs with patient limits, so a request that waits can be ended only by the flag.
TEST_F(HttpRequestTest, ACancelledRequestEndsAsAnErrorReplyWhateverItWaitsFor)
{
    // Limits far beyond the test: only the flag can end a request that waits.
    const THttpTimeouts patient{120000, 120, 1, 120000};
    const struct {
        const char* name;
        TLoopbackAnswer answer;
        bool setBeforeStart;
        bool setWhileWaiting;  // once the server holds the request
        QString reply;
        size_t requestsSeen;
    } cases[] = {
        {"an answer that never comes", TLoopbackAnswer{.stall = true}, false, true,
         QString(kErrorReply), 1},
        {"nothing: set before the start", TLoopbackAnswer{.stall = true}, true, false,
         QString(kErrorReply), 0},
        {"a flag never set", TLoopbackAnswer{.contentType = "text/plain"}, false, false,
         QStringLiteral("ok"), 1},
    };
    for (const auto& c : cases) {
        for (bool indy : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << TransportName(indy));
            server_.Answer(c.answer);
            TRequestContext s = Settings(indy);
            s.HttpTimeouts = patient;
            const size_t before = server_.Requests().size();
            // A flag that starts out true stops the request before it reaches the server, so none
            // is counted.
            std::atomic<bool> cancel{c.setBeforeStart};
            const QString reply = HttpRequest(
                s, kAction, {}, {}, true, false, false,
                [&] {
                    // The hook sets the flag only once the server has recorded the request, which
                    // puts the cancel inside the wait for an answer that never comes.
                    if (c.setWhileWaiting && server_.Requests().size() > before)
                        cancel = true;
                },
                &cancel);
            EXPECT_EQ(reply, c.reply);
            EXPECT_EQ(server_.Requests().size() - before, c.requestsSeen);
        }
    }
}

// Three ways the default transport authenticates to a proxy: credentials on the first request,
// credentials only after the proxy demands them, and no header when no user is set.
TEST_F(HttpRequestTest, ProxyAuthenticationOfTheDefaultTransport)
{
    LoopbackHttpServer proxy{kAnswerEveryTarget};
    // Basic credentials are the base64 of user and password joined by a colon, here "pu" and
    // "p&p:w"; the colon inside the password is carried as-is.
    const std::string credentials =
        "Basic " + QByteArray("pu:p&p:w").toBase64().toStdString();
    const struct {
        const char* name;
        QString user;
        bool basic;
        bool demand;
        std::vector<std::optional<std::string>> authorizations;
    } cases[] = {
        {"basic at once", QStringLiteral("pu"), true, false, {credentials}},
        {"when asked", QStringLiteral("pu"), false, true, {std::nullopt, credentials}},
        {"no user", QString(), true, false, {std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoopbackAnswer answer{200, "via proxy"};
        answer.demandProxyAuth = c.demand;
        proxy.Answer(answer);
        TRequestContext s = Settings(true);
        s.MyProxy.Address = QStringLiteral("127.0.0.1");
        s.MyProxy.Port = QString::number(proxy.Port());
        s.MyProxy.Username = c.user;
        s.MyProxy.Password = QStringLiteral("p&p:w");
        s.MyProxy.basic_auth = c.basic;

        const size_t before = proxy.Requests().size();
        EXPECT_EQ(Post(s), QStringLiteral("via proxy"));
        const std::vector<TLoopbackRequest> seen = proxy.Requests();
        // When the proxy demands authentication, it sees two requests: the first without a header,
        // the second with the credentials.
        ASSERT_EQ(seen.size(), before + c.authorizations.size());
        for (size_t i = 0; i < c.authorizations.size(); ++i) {
            const TLoopbackRequest& got = seen[before + i];
            // Through a proxy, the target is the full remote URL, not just the script path.
            EXPECT_EQ(got.target, s.MyProxy.remote_url.toStdString());
            EXPECT_EQ(got.Header("Proxy-Authorization"), c.authorizations[i]) << i;
            EXPECT_EQ(got.body, ExpectedCode(s));
        }
    }
    // The proxy answers on its own, so the fixture server never receives anything.
    EXPECT_TRUE(server_.Requests().empty());
}

// The default transport ignores http_proxy and reaches the server directly, while the alternative
// transport goes through the proxy.
TEST_F(HttpRequestTest, OnlyTheAlternativeTransportTakesTheEnvironmentProxy)
{
    LoopbackHttpServer proxy{kAnswerEveryTarget};
    proxy.Answer(TLoopbackAnswer{200, "via proxy"});
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.Port()));

    EXPECT_EQ(Post(Settings(true)), QStringLiteral("ok"));
    EXPECT_TRUE(proxy.Requests().empty());

    EXPECT_EQ(Post(Settings(false)), QStringLiteral("via proxy"));
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests().front().target, Settings(false).MyProxy.remote_url.toStdString());
    // Only the first request reached the fixture server.
    EXPECT_EQ(server_.Requests().size(), 1u);
}

// This overload reads the process-wide RequestContext. After the call, an empty proxy port is
// stored as "80" by the default transport and left empty by the alternative one. The reply is not
// checked, so short limits keep the call brief.
TEST_F(HttpRequestTest, ProcessWideRequestStoresTheDefaultProxyPort)
{
    ScopedProcessState state;
    RequestContext.HttpTimeouts = kShortTimeouts;
    for (bool indy : {true, false}) {
        SCOPED_TRACE(TransportName(indy));
        RequestContext.IndyTransport = indy;
        RequestContext.MyProxy = Settings(indy).MyProxy;
        RequestContext.MyProxy.Address = QStringLiteral("127.0.0.1");
        HttpRequest(kAction, {}, {}, true, false, false);
        EXPECT_EQ(RequestContext.MyProxy.Port, indy ? QStringLiteral("80") : QString());
    }
}

// A CA, a server certificate for 127.0.0.1 and one for another host, made
// with the openssl command line once for all TLS tests.
class HttpsRequestTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory lives across all tests of the suite and is deleted in TearDownTestSuite,
        // which removes the files with it.
        dir_ = new QTemporaryDir();
        const QString cnf = Path("openssl.cnf");
        QFile file(cnf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = test\n"
                   "[ca]\nbasicConstraints = critical,CA:TRUE\n"
                   "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n"
                   "[here]\nbasicConstraints = CA:FALSE\nextendedKeyUsage = serverAuth\n"
                   "subjectAltName = DNS:localhost,IP:127.0.0.1\n"
                   "[elsewhere]\nbasicConstraints = CA:FALSE\nextendedKeyUsage = serverAuth\n"
                   "subjectAltName = DNS:elsewhere.test\n");
        file.close();
        const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"),
                                QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"),
                                QStringLiteral("-nodes")};
        ASSERT_EQ(Openssl(QStringList{"req", "-x509", "-config", cnf, "-extensions", "ca",
                                      "-subj", "/CN=Test CA", "-days", "2", "-keyout",
                                      Path("ca.key"), "-out", Path("ca.pem")} + ec),
                  0);
        for (const char* name : {"here", "elsewhere"}) {
            const QString n = QString::fromLatin1(name);
            ASSERT_EQ(Openssl(QStringList{"req", "-new", "-config", cnf, "-subj", "/CN=" + n,
                                          "-keyout", Path(n + ".key"), "-out",
                                          Path(n + ".csr")} +
                              ec),
                      0);
            ASSERT_EQ(Openssl({"x509", "-req", "-in", Path(n + ".csr"), "-CA", Path("ca.pem"),
                               "-CAkey", Path("ca.key"), "-CAcreateserial", "-days", "2",
                               "-extfile", cnf, "-extensions", n, "-out", Path(n + ".pem")}),
                      0);
        }
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QString Path(const QString& name) { return dir_->filePath(name); }
    // Runs openssl with output and errors merged; gives -1 if it does not end within 60 s,
    // otherwise its exit code, and adds its output to the test's failure when that code is not
    // zero.
    static int Openssl(const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(60000))
            return -1;
        if (p.exitCode() != 0)
            ADD_FAILURE() << p.readAll().toStdString();
        return p.exitCode();
    }
    // Options that serve over TLS with the named certificate and key, answering "ok" to every
    // target like the plain server.
    static TLoopbackOptions TlsServer(const char* name)
    {
        TLoopbackOptions options = kAnswerEveryTarget;
        options.tlsCertificate = Path(QString::fromLatin1(name) + ".pem").toLocal8Bit().toStdString();
        options.tlsKey = Path(QString::fromLatin1(name) + ".key").toLocal8Bit().toStdString();
        return options;
    }

    static QTemporaryDir* dir_;
    ScopedProxyEnvironment environment_;
};

QTemporaryDir* HttpsRequestTest::dir_ = nullptr;

TEST_F(HttpsRequestTest, CertificatesAreCheckedAgainstTheTrustedAuthorities)
{
    LoopbackHttpServer here{TlsServer("here")};
    LoopbackHttpServer elsewhere{TlsServer("elsewhere")};
    const struct {
        const char* name;
        int port;
        QString caFile;
        QString reply;
    } cases[] = {
        {"trusted through the CA file", here.Port(), Path("ca.pem"), QStringLiteral("ok")},
        {"unknown authority", here.Port(), QString(), QString(kErrorReply)},
        {"certificate of another host", elsewhere.Port(), Path("ca.pem"), QString(kErrorReply)},
        {"CA file missing", here.Port(), Path("missing.pem"), QString(kErrorReply)},
    };
    for (const auto& c : cases) {
        for (bool indy : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << TransportName(indy));
            // An empty CA file is the "unknown authority" case: without the test CA, the
            // certificate is rejected.
            TRequestContext s = SettingsFor(QStringLiteral("https"), c.port, indy);
            s.CaFile = c.caFile;
            EXPECT_EQ(HttpRequest(s, kAction, {}, {}, true, false, false), c.reply);
        }
    }
    // Only the trusted exchanges got as far as a request.
    EXPECT_EQ(here.Requests().size(), 2u);
    // The certificate for another host fails the handshake before any request is sent, so this
    // server sees none.
    EXPECT_TRUE(elsewhere.Requests().empty());
}

}  // namespace
