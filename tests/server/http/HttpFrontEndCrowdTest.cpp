// What crowds of slow, stalled and idle clients cannot take from the others:
// the workers, the request bytes the front end holds, the places in its
// connection table and the queue, tried from loopback sockets.

#include "HttpFrontEndFixture.h"
#include "server/http/HttpReplyWriter.h"
#include "server/http/HttpRequestParser.h"
#include "tests/support/lib/RawHttpConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Far more than the sockets' buffers on both sides hold.
constexpr std::size_t kLargeReplyBytes = 24 * 1024 * 1024;
constexpr std::size_t kLargePieceBytes = 64 * 1024;

// A large body whose pieces differ, so a piece lost, repeated or out of
// order shows.
std::string LargeBody()
{
    std::string body;
    body.reserve(kLargeReplyBytes);
    for (std::size_t at = 0; at < kLargeReplyBytes; at += kLargePieceBytes)
        body.append(kLargePieceBytes, static_cast<char>('a' + (at / kLargePieceBytes) % 26));
    return body;
}

// Holds the requests for /block in the service until released. The server
// waits for its workers when it stops: a test holds an Opener, declared after
// the server, so the gate opens first however the test ends.
class TGate {
public:
    struct TOpener {
        TGate& gate;
        ~TOpener() { gate.Release(); }
    };
    void Pass()
    {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    bool WaitEntered(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return entered_ >= count; });
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool released_ = false;
};

THttpReply GatedEcho(TGate& gate, const THttpRequest& request)
{
    if (request.target == QLatin1String("/block"))
        gate.Pass();
    return EchoReply(request);
}

TEST(HttpFrontEndCrowdTest, ClientsThatReadSlowlyHoldNoWorker)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("update.bin"));
    const std::string body = LargeBody();
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(body.data(), static_cast<qint64>(body.size())), static_cast<qint64>(body.size()));
    }
    THttpLimits limits;
    limits.workers = 2;
    // Only a held worker would keep the next request waiting: no write is cut here.
    limits.writeStall = 10min;
    limits.writeDeadline = 10min;
    TServedFrontEnd server(
        [&](const THttpRequest& request) {
            THttpReply reply = EchoReply(request);
            if (request.target == QLatin1String("/file")) {
                reply.body.clear();
                reply.bodyFile = file;
            } else if (request.target == QLatin1String("/stream")) {
                reply.body.clear();
                // Goes on from its place when called again after a stop.
                auto sent = std::make_shared<std::size_t>(0);
                reply.bodyWriter = [&body, sent](const TBodySink& sink) {
                    while (*sent < body.size()) {
                        const std::size_t at = *sent;
                        *sent += kLargePieceBytes;
                        if (!sink(body.data() + at, kLargePieceBytes))
                            return *sent >= body.size();
                    }
                    return true;
                };
                reply.resumable = true;
            }
            return reply;
        },
        limits);
    for (const char* target : {"/stream", "/file"}) {
        SCOPED_TRACE(target);
        std::vector<std::unique_ptr<RawHttpConnection>> slow;
        for (int i = 0; i < 4; ++i) {
            slow.push_back(std::make_unique<RawHttpConnection>(server.Port()));
            ASSERT_TRUE(slow.back()->Send(std::string("GET ") + target + " HTTP/1.1\r\nHost: a\r\n\r\n"));
        }
        for (auto& connection : slow)
            connection->Readable(10s);
        RawHttpConnection next(server.Port());
        next.Send(kGet);
        const std::optional<TRawHttpReply> reply = next.ReadReply(60s);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        // A paused reply goes on whole once its reader reads.
        const std::optional<TRawHttpReply> large = slow.front()->ReadReply(120s);
        ASSERT_TRUE(large);
        EXPECT_EQ(large->status, 200);
        EXPECT_TRUE(large->body == body);
    }
}

// A body writer that cannot pause has its body held whole for the client: one
// that would hold more than the bound is cut rather than fill the memory.
TEST(HttpFrontEndCrowdTest, AWriterThatCannotPauseIsCutPastTheBoundOfABodyHeldWhole)
{
    TServedFrontEnd server([](const THttpRequest& request) {
        THttpReply reply = EchoReply(request);
        const std::size_t size = request.target == QLatin1String("/over")
                                     ? THttpReplyWriter::kMaxWholeBodyBytes + 1
                                     : THttpReplyWriter::kMaxWholeBodyBytes;
        reply.bodyWriter = [size](const TBodySink& sink) {
            const std::string piece(kLargePieceBytes, 'w');
            for (std::size_t sent = 0; sent < size; sent += kLargePieceBytes)
                if (!sink(piece.data(), std::min(kLargePieceBytes, size - sent)))
                    return false;
            return true;
        };
        return reply;
    });
    RawHttpConnection within(server.Port());
    within.Send("GET /within HTTP/1.1\r\nHost: a\r\n\r\n");
    const std::optional<TRawHttpReply> whole = within.ReadReply(60s);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->body.size(), THttpReplyWriter::kMaxWholeBodyBytes);
    RawHttpConnection over(server.Port());
    over.Send("GET /over HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_FALSE(over.ReadReply(60s));
    EXPECT_TRUE(over.ClosedByPeer());
}

TEST(HttpFrontEndCrowdTest, StalledUploadsFillingTheHeldBytesGiveWayToWholeRequests)
{
    constexpr std::size_t kStalledBytes = 900000;
    const std::string head = "POST /upload HTTP/1.1\r\nHost: a\r\nContent-Length: " +
                             std::to_string(kMaxHttpBodyBytes) + "\r\n\r\n";
    const std::string login = "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 2000\r\n\r\n" +
                              std::string(2000, 'm');
    THttpLimits limits;
    // The two stalled uploads fit; a login beside them passes the bound.
    limits.heldRequestBytes = 2 * (head.size() + kStalledBytes) + login.size() / 2;
    TServedFrontEnd server(EchoReply, limits);
    std::vector<std::unique_ptr<RawHttpConnection>> stalled;
    for (int i = 0; i < 2; ++i) {
        stalled.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        ASSERT_TRUE(stalled.back()->Send(head + std::string(kStalledBytes, 'x')));
    }
    // Whether or not the stalled bytes were all read before a login came,
    // every login is answered.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RawHttpConnection client(server.Port());
        ASSERT_TRUE(client.Send(login));
        const std::optional<TRawHttpReply> reply = client.ReadReply(30s);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
}

TEST(HttpFrontEndCrowdTest, AFullConnectionTableClosesItsOldestIdleConnectionForANewOne)
{
    constexpr int kPlaces = 4;
    struct Case {
        const char* what;
        std::string first;  // what each held connection sends first
        bool answered;      // that was a whole request, answered
        bool blocked;       // and its answer is held back
        bool served;        // the newcomer is served
    };
    const Case cases[] = {
        {"connections that never sent a byte", "", false, false, true},
        {"connections that sent half a request", "GET / HTTP/1.1\r\n", false, false, true},
        // They have been served: a newcomer waits for them to time out.
        {"connections idle between requests", kGet, true, false, false},
        {"connections waiting for their answers", "GET /block HTTP/1.1\r\nHost: a\r\n\r\n", false,
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGate gate;
        THttpLimits limits;
        limits.connections = kPlaces;
        limits.workers = kPlaces;
        TServedFrontEnd server([&gate](const THttpRequest& request) { return GatedEcho(gate, request); },
                               limits);
        const TGate::TOpener opener{gate};
        std::vector<std::unique_ptr<RawHttpConnection>> held;
        for (int i = 0; i < kPlaces; ++i) {
            held.push_back(std::make_unique<RawHttpConnection>(server.Port()));
            ASSERT_TRUE(held.back()->Send(c.first));
            if (c.answered) {
                ASSERT_TRUE(held.back()->ReadReply());
            }
        }
        if (c.blocked) {
            ASSERT_TRUE(gate.WaitEntered(kPlaces));
        }
        RawHttpConnection newcomer(server.Port());
        newcomer.Send(kGet);
        const std::optional<TRawHttpReply> reply = newcomer.ReadReply(c.served ? 30s : 2s);
        EXPECT_EQ(reply.has_value(), c.served);
        if (c.served) {
            // The oldest went; the others still hold their places.
            EXPECT_TRUE(held.front()->ClosedByPeer(30s));
            held.back()->Send(c.answered ? kGet : (c.first.empty() ? kGet : "Host: a\r\n\r\n"));
            const std::optional<TRawHttpReply> other = held.back()->ReadReply(30s);
            ASSERT_TRUE(other);
            EXPECT_EQ(other->status, 200);
        } else {
            EXPECT_TRUE(newcomer.ClosedByPeer(30s));
            gate.Release();
            for (auto& connection : held) {
                if (c.answered)
                    connection->Send(kGet);
                ASSERT_TRUE(connection->ReadReply(30s));
            }
        }
    }
}

TEST(HttpFrontEndCrowdTest, ARequestThatWaitedPastTheQueueDeadlineIsRefused503)
{
    TGate gate;
    THttpLimits limits;
    limits.workers = 1;
    limits.queueDeadline = 300ms;
    TServedFrontEnd server([&gate](const THttpRequest& request) { return GatedEcho(gate, request); },
                           limits);
    const TGate::TOpener opener{gate};
    RawHttpConnection busy(server.Port());
    busy.Send("GET /block HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(gate.WaitEntered(1));
    // The only worker stays held: the waiting request is refused all the same.
    RawHttpConnection waiting(server.Port());
    waiting.Send(kGet);
    const std::optional<TRawHttpReply> reply = waiting.ReadReply(60s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503);
    EXPECT_FALSE(reply->body.empty());
    EXPECT_EQ(reply->body.find('\t'), std::string::npos);
    EXPECT_TRUE(waiting.ClosedByPeer());
    gate.Release();
    const std::optional<TRawHttpReply> answered = busy.ReadReply();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
}

}  // namespace
