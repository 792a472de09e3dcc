#pragma once
// One HTTP exchange on libcurl, the engine under both transports of the
// request layer. Every exchange has its own handles, so any thread may run
// one; TLS is 1.2 or newer with certificate and host-name checks always on.

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>

// The overall deadline of a data request when the settings name none.
inline constexpr int kDefaultRequestDeadlineSeconds = 120;

// Time limits of one exchange, so a blocked caller always comes back.
struct THttpTimeouts {
    int connectMs = 15000;     // connecting, TLS handshake included
    // Abort when fewer than lowSpeedBytes a second moved, either way, over the
    // last lowSpeedSeconds (THttpLowSpeedRule); 0 seconds: no such rule.
    int lowSpeedSeconds = 60;
    int lowSpeedBytes = 1;
    // The whole exchange, connecting included, however steadily the answer
    // trickles in; 0: none, for downloads, which only the low-speed rule judges.
    int deadlineMs = kDefaultRequestDeadlineSeconds * 1000;
};

// The low-speed rule of one exchange: it is given up once fewer than
// lowSpeedBytes a second moved over the last lowSpeedSeconds. Bytes going out
// (the request's body) count as bytes coming in do, so a long upload at the
// rate is not cut; a server that took the request and then says nothing is
// given up one low-speed time after the last byte, however many went before.
// Judged from the moment the request starts to go out: connecting has its
// own limit.
class THttpLowSpeedRule {
public:
    explicit THttpLowSpeedRule(const THttpTimeouts& timeouts);
    // Told, on a steady clock in milliseconds, how many bytes the exchange has
    // moved in all; true once it is too slow. A count smaller than the one
    // before starts the judgement again (the engine may count a request it
    // sends again, after a proxy's 407, from zero).
    bool TooSlow(qint64 atMs, qint64 bytesMoved);

    // The samples kept are at least this far apart, so the rule holds a few
    // dozen whatever its time; an exchange may run this much past its low-speed
    // time, besides the time between two calls.
    qint64 SampleSpacingMs() const { return spacingMs_; }

private:
    struct TSample {
        qint64 atMs;
        qint64 bytes;
    };
    qint64 windowMs_;
    qint64 minBytes_;  // fewer than this over a whole window is too slow
    qint64 spacingMs_;
    std::deque<TSample> samples_;  // the first at or before the window's start
};

enum class TProxyMode {
    None,         // direct, whatever the environment says
    Explicit,     // the proxy named in the exchange
    Environment,  // the proxy of the environment (http_proxy, https_proxy, no_proxy)
};

// What to send: the address, the body and the header lines, and how to get there.
// A reply larger than this is refused rather than exhausting memory, unless
// the exchange asks for less.
inline constexpr qint64 kMaxReplyBytes = qint64(256) * 1024 * 1024;

struct THttpExchange {
    QByteArray url;
    bool post = false;  // POST `body`, else GET `url`
    QByteArray body;
    // "Name: value" lines; "Name:" drops a header the engine would add.
    QList<QByteArray> headers;

    TProxyMode proxyMode = TProxyMode::None;
    QByteArray proxyHost;
    int proxyPort = 80;
    QByteArray proxyUser;  // empty: no proxy authentication
    QByteArray proxyPassword;
    bool proxyBasicAuth = false;  // basic at once, else whatever the proxy asks for

    // Extra CA certificates (PEM) trusted besides the system store; empty: none.
    QString caFile;
    THttpTimeouts timeouts;
    // The largest body taken: a longer one ends the exchange as it arrives.
    qint64 maxBodyBytes = kMaxReplyBytes;

    // Called on the calling thread while the answer arrives, whenever more of
    // it came: the size the server announced (-1 when it announced none) and
    // the bytes received so far.
    std::function<void(qint64 expected, qint64 received)> onProgress;

    // Set from any thread to give up: the exchange then ends within a few tens
    // of milliseconds, whatever it waits for (the name, the connection, the
    // answer), and reports `cancelled`. A flag already set sends nothing. Null:
    // the exchange runs until it ends or a limit ends it. The flag must outlive
    // the exchange.
    const std::atomic<bool>* cancel = nullptr;
};

struct THttpResponse {
    bool ok = false;   // a 2xx answer arrived whole
    long status = 0;   // 0 when no answer arrived
    QByteArray body;
    QByteArray contentType;
    QString error;     // why it failed, for logs
    bool cancelled = false;  // the exchange's cancel flag ended it; never ok
    bool tooLarge = false;   // the body passed maxBodyBytes; never ok
};

// Sets up the engine for the whole process. The program entry calls it once on
// the main thread before any other thread starts; exchanges also make sure of
// it themselves.
void InitHttpLayer();

// Runs one exchange and blocks until it ends. `whileWaiting`, when given, is
// called on the calling thread every few tens of milliseconds until then (the
// GUI uses it to stay responsive).
THttpResponse PerformHttpExchange(const THttpExchange& exchange,
                                  const std::function<void()>& whileWaiting = {});
