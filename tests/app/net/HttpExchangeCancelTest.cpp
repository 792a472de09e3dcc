// An exchange's cancel flag, set from another thread while the exchange waits
// for a tile server that never answers, for a connection that is never
// accepted, or before the exchange starts: the exchange ends with "cancelled",
// never as a success and never by one of its limits.
#include "app/net/HttpTransport.h"

#include "tests/support/lib/LoopbackPorts.h"
#include "tests/support/lib/TileResponder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Limits far beyond anything a cancelled exchange should take: an exchange
// that only its limits end fails the test as "not cancelled" instead of
// hanging it.
const THttpTimeouts kPatientTimeouts{120000, 120, 1, 120000};

const std::string kTile = "/tiles/5/17/11.png";

// Where the exchange waits when the flag is set.
enum class TWaitingFor { Answer, Connection, Nothing };

struct TCancelCase {
    const char* name;
    TWaitingFor waitingFor;
    bool setBeforeStart;
    int requestsSeen;  // by the tile server
};

const TCancelCase kCancelCases[] = {
    {"an answer that never comes", TWaitingFor::Answer, false, 1},
    {"a connection that is never accepted", TWaitingFor::Connection, false, 0},
    {"nothing: the flag was set before the start", TWaitingFor::Nothing, true, 0},
};

}  // namespace

TEST(HttpExchangeCancel, ACancelledExchangeEndsAsCancelledWhateverItWaitsFor)
{
    for (const TCancelCase& c : kCancelCases) {
        SCOPED_TRACE(c.name);
        TileResponder tiles;
        tiles.Answer(kTile, TileResponder::Hanging());
        SilentListener silent(0);
        silent.FillQueue();

        std::atomic<bool> cancel{c.setBeforeStart};
        std::promise<void> waiting;
        std::atomic<bool> waitingTold{false};
        THttpExchange exchange;
        exchange.url = c.waitingFor == TWaitingFor::Connection
                           ? QByteArray("http://127.0.0.1:") + QByteArray::number(silent.Port()) +
                                 QByteArray(kTile.c_str())
                           : tiles.Url(kTile).toUtf8();
        exchange.timeouts = kPatientTimeouts;
        exchange.cancel = &cancel;
        std::optional<THttpResponse> response;
        std::thread worker([&] {
            response = PerformHttpExchange(exchange, [&] {
                if (!waitingTold.exchange(true))
                    waiting.set_value();
            });
        });

        switch (c.waitingFor) {
        case TWaitingFor::Answer:
            EXPECT_TRUE(tiles.WaitForRequests(kTile));
            break;
        case TWaitingFor::Connection:
            EXPECT_EQ(waiting.get_future().wait_for(TileResponder::kWaitLimit), std::future_status::ready);
            break;
        case TWaitingFor::Nothing:
            break;
        }
        cancel = true;
        worker.join();

        ASSERT_TRUE(response);
        EXPECT_TRUE(response->cancelled) << response->error.toStdString();
        EXPECT_FALSE(response->ok);
        EXPECT_EQ(response->error, QStringLiteral("cancelled"));
        EXPECT_TRUE(response->body.isEmpty());
        EXPECT_EQ(tiles.Count(kTile), c.requestsSeen);
        if (c.setBeforeStart) {
            EXPECT_FALSE(waitingTold);
        }
    }
}

TEST(HttpExchangeCancel, AFlagNeverSetLetsASlowTileArriveWhole)
{
    TileResponder tiles;
    TTileAnswer slow = TileResponder::Picture(Qt::red, 8);
    slow.delay = 300ms;
    tiles.Answer(kTile, slow);

    std::atomic<bool> cancel{false};
    THttpExchange exchange;
    exchange.url = tiles.Url(kTile).toUtf8();
    exchange.timeouts = kPatientTimeouts;
    exchange.cancel = &cancel;
    const THttpResponse response = PerformHttpExchange(exchange);

    EXPECT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_FALSE(response.cancelled);
    EXPECT_EQ(response.contentType, QByteArray("image/png"));
    EXPECT_EQ(response.body.toStdString(), slow.body);
    EXPECT_EQ(tiles.Count(kTile), 1);
}
