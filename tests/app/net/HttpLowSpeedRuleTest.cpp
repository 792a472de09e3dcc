// The low-speed rule of an exchange: judged on made-up moments of bytes, and
// against a server that takes the request and never answers, where nothing
// but the rule can end the exchange.
#include "app/net/HttpTransport.h"

#include "tests/support/lib/LoopbackHttpServer.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How often the rule is asked in the made-up runs: about as often as an
// exchange asks it.
constexpr qint64 kTickMs = 10;

struct TMoves {
    const char* name;
    int seconds;         // the low-speed time
    int bytesPerSecond;  // the low-speed rate
    // The bytes moved in all from each moment on.
    std::vector<std::pair<qint64, qint64>> moves;
    qint64 endMs;
    qint64 givenUpAtMs;  // -1: never
};

qint64 MovedAt(const TMoves& c, qint64 atMs)
{
    qint64 moved = 0;
    for (const auto& [fromMs, bytes] : c.moves) {
        if (fromMs <= atMs)
            moved = bytes;
    }
    return moved;
}

std::vector<std::pair<qint64, qint64>> EverySecondFrom(qint64 firstMs, int count, qint64 bytesEach)
{
    std::vector<std::pair<qint64, qint64>> moves{{0, 0}};
    for (int i = 1; i <= count; ++i)
        moves.emplace_back(firstMs + (i - 1) * 1000, i * bytesEach);
    return moves;
}

// An exchange stays until fewer than the rate's bytes moved over a whole
// low-speed time, and goes then: one low-speed time after its last byte when
// nothing comes at all, however many bytes went before.
TEST(HttpLowSpeedRule, AnExchangeIsGivenUpOnceALowSpeedTimePassedBelowTheRate)
{
    const TMoves cases[] = {
        {"the request went out, then nothing came", 1, 1, {{0, 0}, {20, 616}}, 10000, 1020},
        {"a byte a second, at the rate", 1, 1, EverySecondFrom(500, 10, 1), 10000, -1},
        // 200 bytes a second until 3 s, then none: the last 2 s hold fewer
        // than 200 bytes once the bytes of 2.5 s are the only ones in them.
        {"an answer that stops",
         2,
         100,
         {{0, 0}, {500, 100}, {1000, 200}, {1500, 300}, {2000, 400}, {2500, 500}, {3000, 600}},
         10000,
         4500},
        // The engine may count a request it sends again (after a proxy's 407) from 0.
        {"a request sent again starts the count again",
         1,
         1,
         {{0, 0}, {20, 500}, {600, 0}},
         10000,
         1600},
        {"no low-speed time", 0, 1, {{0, 0}}, 100000, -1},
    };
    for (const TMoves& c : cases) {
        SCOPED_TRACE(c.name);
        THttpLowSpeedRule rule(
            THttpTimeouts{.lowSpeedSeconds = c.seconds, .lowSpeedBytes = c.bytesPerSecond});
        qint64 givenUpAtMs = -1;
        for (qint64 at = 0; at <= c.endMs && givenUpAtMs < 0; at += kTickMs) {
            if (rule.TooSlow(at, MovedAt(c, at)))
                givenUpAtMs = at;
        }
        if (c.givenUpAtMs < 0) {
            EXPECT_EQ(givenUpAtMs, -1);
        } else {
            EXPECT_GE(givenUpAtMs, c.givenUpAtMs);
            EXPECT_LE(givenUpAtMs, c.givenUpAtMs + rule.SampleSpacingMs() + kTickMs);
        }
    }
}

// Ends an exchange through its cancel flag once a hang guard passes, so an
// exchange nothing else ends fails the test instead of hanging it.
class HangGuard {
public:
    explicit HangGuard(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!ended_.wait_for(lock, limit, [this] { return done_; }))
                  cancel_ = true;
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }
    const std::atomic<bool>* Flag() const { return &cancel_; }

private:
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// A server that took the request, its body too, and says nothing: the
// low-speed rule alone gives it up (no deadline is set), naming itself in the
// log's text. The time it took is printed, not judged.
TEST(HttpLowSpeedRule, AServerThatTakesTheRequestAndSaysNothingIsGivenUp)
{
    LoopbackHttpServer server;
    server.Answer(TLoopbackAnswer{.stall = true});
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        THttpExchange exchange;
        exchange.url = server.Url("/cgi-bin/s.cgi").toUtf8();
        exchange.post = post;
        exchange.body = post ? QByteArray(600, 'x') : QByteArray();
        exchange.timeouts = THttpTimeouts{
            .connectMs = 20000, .lowSpeedSeconds = 1, .lowSpeedBytes = 1, .deadlineMs = 0};
        const HangGuard guard(120s);
        exchange.cancel = guard.Flag();
        const auto start = std::chrono::steady_clock::now();

        const THttpResponse response = PerformHttpExchange(exchange);

        std::cout << (post ? "POST" : "GET") << " given up after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count()
                  << " ms (low-speed time 1 s)\n";
        EXPECT_FALSE(response.cancelled) << "only the hang guard ended the exchange";
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.error.toStdString(),
                  "too slow: fewer than 1 bytes a second over the last 1 seconds");
    }
    EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
