// What one client can hold of the front end: slow and idle connections,
// connection caps and the workers' queue, tried from loopback sockets.

#include "HttpFrontEndFixture.h"
#include "core/cipher/RequestCodec.h"
#include "server/actions/RequestHandler.h"
#include "server/http/HttpRequestParser.h"
#include "tests/server/ServerTestData.h"
#include "tests/support/lib/Dripper.h"
#include "tests/support/lib/RawHttpConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A reply that takes longer than this on a busy machine under the sanitizers
// is a hang, not a slow reply.
constexpr std::chrono::seconds kHangLimit{120};

// Twenty-four connections are held open against four workers: sixteen that never send a byte and
// eight whose heads keep growing and never end. Only the login on a twenty-fifth connection has to
// be answered.
TEST(HttpFrontEndLimitsTest, ALoginIsAnsweredWhileIdleAndDrippingConnectionsAreOpen)
{
    // How long the login takes is bench_front_end_latency's figure; here only
    // that it is answered at all while the workers are outnumbered.
    TTestDatabase db;
    // The login below names this account's user and password, so saving it must succeed before
    // anything later in the test means anything.
    TAdminAccount admin = TestAdmin(7, QStringLiteral("demo"), QStringLiteral("demo"));
    ASSERT_TRUE(db.Open()->SaveAdmin(admin));
    // The pool's factory opens the same test database on every call, so every store it hands out
    // sees the saved account.
    TStorePool stores([&db]() -> std::unique_ptr<IServerStore> { return db.Open(); });
    TCredentialCache credentials;
    TRequestHandler handler(stores, credentials);
    // Fewer workers than connections held open: a worker per connection would starve.
    THttpLimits limits;
    // The default number of workers is not relied on here; four is well below the twenty-four
    // connections held open.
    limits.workers = 4;
    TServedFrontEnd server(
        [&handler](const THttpRequest& request) { return handler.Handle(request); }, limits);

    std::vector<std::unique_ptr<RawHttpConnection>> idle;
    for (int i = 0; i < 16; ++i)
        idle.push_back(std::make_unique<RawHttpConnection>(server.Port()));
    std::vector<std::unique_ptr<RawHttpConnection>> dripping;
    for (int i = 0; i < 8; ++i) {
        dripping.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        // A request line and one header but no blank line: each of these heads is left unfinished,
        // waiting for the dripper's lines.
        dripping.back()->Send("POST /script.php HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    TDripper dripper(dripping, "X-Slow: " + std::string(1000, 's') + "\r\n", 500ms);

    // The body is the login query scrambled by ScrambleRequestQuery behind an "m:" prefix. Its
    // size is taken only after it is built, so Content-Length matches the bytes sent.
    const std::string body =
        "m:" +
        ScrambleRequestQuery(QStringLiteral("action=login&text_only=yes&username=demo&password=demo"
                                            "&user_agent=HALVETORN1&app=halvetorn"))
            .toStdString();
    RawHttpConnection login(server.Port());
    login.Send(
        "POST /script.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/x-www-form-urlencoded\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::optional<TRawHttpReply> reply = login.ReadReply(kHangLimit);
    ASSERT_TRUE(reply) << "no reply to the login within " << kHangLimit.count() << " s";
    // Only the tab-bounded Success field is looked for; the rest of the handler's reply is not
    // checked.
    EXPECT_NE(reply->body.find("\tSuccess\t"), std::string::npos) << reply->body;
}

// Each case gets a fresh connection on one server whose deadlines are short: 500 ms for a head or
// a body, and 300 ms idle after a reply.
TEST(HttpFrontEndLimitsTest, SlowAndIdleConnectionsAreClosedAtTheirDeadline)
{
    THttpLimits limits;
    limits.headDeadline = 500ms;
    limits.bodyDeadline = 500ms;
    limits.idleLimit = 300ms;
    TServedFrontEnd server(EchoReply, limits);
    struct Case {
        const char* what;
        std::string start;  // sent at once
        bool answered;      // the start is a whole request, answered first
        std::string drip;   // then sent a byte every 100 ms, empty: nothing more
    };
    // None of the drips can finish in time. A 1,008-byte header line sent at one byte per 100 ms
    // takes about 100 s, and 1,000 bytes of a 100,000-byte body never complete it. So only a
    // deadline can end these cases.
    const Case cases[] = {
        {"silent from the start", "", false, ""},
        {"a head sent byte by byte", "GET / HTTP/1.1\r\n", false,
         "X-Slow: " + std::string(1000, 's')},
        {"a body sent byte by byte", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 100000\r\n\r\n",
         false, std::string(1000, 'b')},
        {"idle after a reply", kGet, true, ""},
        {"a second head sent byte by byte after a reply", kGet, true,
         "GET / HTTP/1.1\r\nX-Slow: " + std::string(1000, 's')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttpConnection connection(server.Port());
        connection.Send(c.start);
        if (c.answered) {
            ASSERT_TRUE(connection.ReadReply());
        }
        // Each byte well within any per-read timeout: only a deadline for the
        // whole head or body ends this.
        const auto giveUp = Clock::now() + 5s;
        // The loop ends when the socket turns readable, which is when the server's close arrives,
        // or after 5 s, ten times the longest deadline. at % c.drip.size() walks the drip byte by
        // byte and wraps round if it is used up.
        for (size_t at = 0; Clock::now() < giveUp && !connection.Readable(100ms); ++at)
            if (!c.drip.empty())
                connection.Send(std::string(1, c.drip[at % c.drip.size()]));
        // Waiting one more second after the loop covers a close that was still on its way when the
        // loop gave up.
        EXPECT_TRUE(connection.ClosedByPeer(1s));
    }
}

TEST(HttpFrontEndLimitsTest, ConnectionsOverTheCapsAreClosedAtOnce)
{
    struct Case {
        const char* what;
        int perAddress;
        int total;
        int allowed;
    };
    const Case cases[] = {
        {"per address", 2, 100, 2},
        {"in all", 100, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THttpLimits limits;
        limits.connectionsPerAddress = c.perAddress;
        limits.connections = c.total;
        TServedFrontEnd server(EchoReply, limits);
        std::vector<std::unique_ptr<RawHttpConnection>> held;
        // Each held connection waits for its reply, so the server has surely accepted and counted
        // it before the extra one arrives.
        for (int i = 0; i < c.allowed; ++i) {
            held.push_back(std::make_unique<RawHttpConnection>(server.Port()));
            held.back()->Send(kGet);
            ASSERT_TRUE(held.back()->ReadReply());
        }
        RawHttpConnection extra(server.Port());
        extra.Send(kGet);
        // The extra connection gets no bytes at all, not even an error reply, before it is closed.
        EXPECT_FALSE(extra.ReadReply());
        EXPECT_TRUE(extra.ClosedByPeer());
        // A place freed is taken again once the server has seen it go.
        held.pop_back();
        bool served = false;
        // The server learns of the dropped connection asynchronously, so the freed place is tried
        // again on a new connection with 1 s reads until 5 s have passed.
        for (const auto giveUp = Clock::now() + 5s; !served && Clock::now() < giveUp;) {
            RawHttpConnection again(server.Port());
            again.Send(kGet);
            served = again.ReadReply(1s).has_value();
        }
        EXPECT_TRUE(served);
    }
}

// With one worker and a queue of one, a blocked request takes the worker, and of two more requests
// one takes the queue place and the other must be refused.
TEST(HttpFrontEndLimitsTest, AFullQueueIsAnswered503AndClosed)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    THttpLimits limits;
    limits.workers = 1;
    limits.queue = 1;
    TServedFrontEnd server(
        [&](const THttpRequest& request) {
            if (request.target == QLatin1String("/block")) {
                std::unique_lock lock(mutex);
                entered = true;
                changed.notify_all();
                changed.wait(lock, [&] { return released; });
            }
            return EchoReply(request);
        },
        limits);
    // Declared after the server: the worker is released before the server stops.
    struct TRelease {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& released;
        ~TRelease()
        {
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
    } release{mutex, changed, released};

    RawHttpConnection busy(server.Port());
    busy.Send("GET /block HTTP/1.1\r\nHost: a\r\n\r\n");
    {
        std::unique_lock lock(mutex);
        // The worker is known to be held inside the service before the two competing requests are
        // sent; otherwise both could fit.
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return entered; }));
    }
    // One of these waits in the queue, the other finds it full.
    RawHttpConnection first(server.Port());
    RawHttpConnection second(server.Port());
    first.Send(kGet);
    second.Send(kGet);
    RawHttpConnection* refused = nullptr;
    // Whichever socket turns readable first is the refused one, because the queued request gets
    // nothing while the only worker stays blocked.
    for (const auto giveUp = Clock::now() + 10s; !refused && Clock::now() < giveUp;) {
        if (first.Readable(10ms))
            refused = &first;
        else if (second.Readable(10ms))
            refused = &second;
    }
    ASSERT_TRUE(refused);
    const std::optional<TRawHttpReply> reply = refused->ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503);
    EXPECT_FALSE(reply->body.empty());
    // The 503 text is the front end's own and holds no tab, unlike the handler's tab-separated
    // replies such as the login's.
    EXPECT_EQ(reply->body.find('\t'), std::string::npos);
    EXPECT_TRUE(refused->ClosedByPeer());

    {
        // The worker is released by hand here. TRelease's destructor later sets the same flag
        // again, which has no further effect.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    RawHttpConnection& waiting = refused == &first ? second : first;
    // The blocked request is answered first, and then the queued one once the worker takes it from
    // the queue.
    for (RawHttpConnection* answered : {&busy, &waiting}) {
        const std::optional<TRawHttpReply> later = answered->ReadReply();
        ASSERT_TRUE(later);
        EXPECT_EQ(later->status, 200);
    }
}

// The stalled client never reads, so the body writer's sink stops accepting once the socket
// buffers are full. After 300 ms without progress the write is cut, and the sink's false return
// makes the writer give up.
TEST(HttpFrontEndLimitsTest, AReaderThatTakesNothingIsCutAndItsWorkerFreed)
{
    THttpLimits limits;
    limits.workers = 1;
    limits.writeStall = 300ms;
    // A reply far larger than the sockets' buffers can hold.
    constexpr size_t kPiece = 64 * 1024;
    // 1,024 pieces of 64 KiB make a 64 MiB reply.
    constexpr int kPieces = 1024;
    TServedFrontEnd server(
        [](const THttpRequest& request) {
            THttpReply reply = EchoReply(request);
            if (request.target == QLatin1String("/large")) {
                reply.bodyWriter = [](const TBodySink& sink) {
                    const std::string piece(kPiece, 'x');
                    for (int i = 0; i < kPieces; ++i)
                        if (!sink(piece.data(), piece.size()))
                            return false;
                    return true;
                };
            }
            return reply;
        },
        limits);
    RawHttpConnection stalled(server.Port());
    stalled.Send("GET /large HTTP/1.1\r\nHost: a\r\n\r\n");
    // The only worker is held by the stalled reply until its write is cut.
    RawHttpConnection next(server.Port());
    next.Send(kGet);
    // A reply within 10 s shows the single worker was freed when the stalled write was cut.
    const std::optional<TRawHttpReply> reply = next.ReadReply(10s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // The stalled connection yields at most a partial reply before the close, never a whole one.
    EXPECT_FALSE(stalled.ReadReply(5s));
}

TEST(HttpFrontEndLimitsTest, AKeptAliveConnectionIsClosedAfterItsRequestCap)
{
    THttpLimits limits;
    limits.requestsPerConnection = 3;
    TServedFrontEnd server(EchoReply, limits);
    RawHttpConnection connection(server.Port());
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        connection.Send(kGet);
        const std::optional<TRawHttpReply> reply = connection.ReadReply();
        ASSERT_TRUE(reply);
        // Only the third and last allowed reply carries Connection: close; the first two carry no
        // Connection header at all.
        EXPECT_EQ(reply->Header("Connection"),
                  i == 3 ? std::optional<std::string>("close") : std::nullopt);
    }
    EXPECT_TRUE(connection.ClosedByPeer());
}

TEST(HttpFrontEndLimitsTest, BodiesPastTheHeldBytesAreRefused503WhileTheOthersAreServed)
{
    THttpLimits limits;
    // kMaxHttpBodyBytes is 1,048,576, so the bound is 2,621,440 bytes. Three uploads of 900,000
    // bytes plus their heads pass it. Two finished bodies of 1,048,576 bytes each, 2,097,152 in
    // all plus heads, stay under it.
    limits.heldRequestBytes = 5 * kMaxHttpBodyBytes / 2;
    TServedFrontEnd server(EchoReply, limits);
    const std::string head = "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: " +
                             std::to_string(kMaxHttpBodyBytes) + "\r\n\r\n";
    // Three bodies of 900,000 bytes so far pass the limit: one is refused,
    // whichever crossed it, and its bytes are let go, so the two others fit.
    constexpr std::size_t kFirstPart = 900000;
    std::vector<std::unique_ptr<RawHttpConnection>> connections;
    for (int i = 0; i < 3; ++i) {
        connections.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(connections.back()->Send(head + std::string(kFirstPart, 'x')));
    }
    RawHttpConnection* refused = nullptr;
    // Each connection is polled for 10 ms in turn until one turns readable, since the server may
    // refuse any one of the three.
    for (const auto giveUp = Clock::now() + 10s; !refused && Clock::now() < giveUp;)
        for (auto& connection : connections)
            if (!refused && connection->Readable(10ms))
                refused = connection.get();
    ASSERT_TRUE(refused);
    const std::optional<TRawHttpReply> reply = refused->ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503);
    EXPECT_FALSE(reply->body.empty());
    EXPECT_TRUE(refused->ClosedByPeer());
    for (auto& connection : connections) {
        if (connection.get() == refused)
            continue;
        // The last 148,576 bytes complete each remaining body to exactly Content-Length, which
        // only fits now that the refused upload's bytes were let go.
        ASSERT_TRUE(connection->Send(std::string(kMaxHttpBodyBytes - kFirstPart, 'x')));
        const std::optional<TRawHttpReply> served = connection->ReadReply();
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200);
    }
}

}  // namespace
