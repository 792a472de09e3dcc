#include "app/net/HttpTransport.h"

#include "platform/Numbers.h"

#include <QFile>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// How often a waiting caller gets its hook called.
constexpr int kWaitSliceMs = 30;
// The error of an exchange its cancel flag ended.
const QString kCancelledText = QStringLiteral("cancelled");
// The low-speed rule keeps about this many samples over its time.
constexpr qint64 kLowSpeedSamples = 64;

std::once_flag initOnce;
bool initOk = false;

struct TReceived {
    QByteArray body;
    qint64 maxBytes = kMaxReplyBytes;
    bool tooLarge = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* user)
{
    auto* received = static_cast<TReceived*>(user);
    const size_t n = size * count;
    if (received->body.size() + static_cast<qint64>(n) > received->maxBytes) {
        received->tooLarge = true;
        return 0;  // makes the engine abort the transfer
    }
    received->body.append(data, static_cast<qsizetype>(n));
    return n;
}

// Adds the extra CA file to the engine's certificate store; the engine still
// loads the system's authorities into the same store, so both are trusted.
CURLcode AddExtraCaFile(CURL*, void* sslContext, void* user)
{
    const auto* path = static_cast<const QByteArray*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_file(store, path->constData()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

bool IsCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

// The engine asks this whenever it makes progress, and at least about once a
// second while it waits; non-zero aborts the transfer.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return IsCancelled(static_cast<const std::atomic<bool>*>(user)) ? 1 : 0;
}

struct CurlEasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct CurlListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Options are set through this so that a refused one fails the exchange.
class Options {
public:
    explicit Options(CURL* h) : h_(h) {}
    template <typename T>
    void Set(CURLoption option, T value)
    {
        if (result_ == CURLE_OK)
            result_ = curl_easy_setopt(h_, option, value);
    }
    CURLcode Result() const { return result_; }

private:
    CURL* h_;
    CURLcode result_ = CURLE_OK;
};

// Tells the exchange's progress reporter how much of the answer arrived,
// once for every change.
class ProgressReport {
public:
    ProgressReport(CURL* easy, const THttpExchange& exchange)
        : easy_(easy), report_(exchange.onProgress)
    {
    }
    void Update()
    {
        if (!report_)
            return;
        curl_off_t expected = -1;
        curl_off_t received = 0;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        curl_easy_getinfo(easy_, CURLINFO_SIZE_DOWNLOAD_T, &received);
        if (expected == expected_ && received == received_)
            return;
        expected_ = expected;
        received_ = received;
        report_(static_cast<qint64>(expected), static_cast<qint64>(received));
    }

private:
    CURL* easy_;
    const std::function<void(qint64, qint64)>& report_;
    curl_off_t expected_ = -1;
    curl_off_t received_ = 0;
};

// The bytes the exchange has moved either way, once the request has started
// to go out; -1 before (connecting, a TLS handshake, a proxy's tunnel).
qint64 BytesMoved(CURL* easy)
{
    curl_off_t pretransfer = 0;
    if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) != CURLE_OK ||
        pretransfer <= 0)
        return -1;
    curl_off_t sent = 0;
    curl_off_t received = 0;
    long requestBytes = 0;
    long headerBytes = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headerBytes);
    return static_cast<qint64>(sent) + static_cast<qint64>(received) + requestBytes + headerBytes;
}

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Why an exchange the low-speed rule ended failed, for the log.
void WriteTooSlow(char* errorText, const THttpTimeouts& timeouts)
{
    std::snprintf(errorText, CURL_ERROR_SIZE,
                  "too slow: fewer than %d bytes a second over the last %d seconds",
                  timeouts.lowSpeedBytes, timeouts.lowSpeedSeconds);
}

// Drives the exchange to its end; the low-speed rule is judged here, not by
// the engine, whose own rule averages the last five seconds with the bytes
// sent among them: a server that took the request's body and then said
// nothing was given up only some five seconds after the low-speed time.
CURLcode Run(CURL* easy, const THttpExchange& exchange, const std::function<void()>& whileWaiting,
             char* errorText)
{
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    ProgressReport progress(easy, exchange);
    THttpLowSpeedRule lowSpeed(exchange.timeouts);
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi.get(), &running);
    bool cancelled = false;
    bool tooSlow = false;
    while (mc == CURLM_OK && running) {
        progress.Update();
        if (whileWaiting)
            whileWaiting();
        mc = curl_multi_poll(multi.get(), nullptr, 0, kWaitSliceMs, nullptr);
        // Asked here too, so the flag ends the exchange one wait slice after
        // it was set at the latest, whatever the engine is doing.
        if (IsCancelled(exchange.cancel)) {
            cancelled = true;
            break;
        }
        if (mc == CURLM_OK)
            mc = curl_multi_perform(multi.get(), &running);
        if (mc == CURLM_OK && running) {
            const qint64 moved = BytesMoved(easy);
            if (moved >= 0 && lowSpeed.TooSlow(SteadyMs(), moved)) {
                tooSlow = true;
                break;
            }
        }
    }
    progress.Update();
    CURLcode result = cancelled        ? CURLE_ABORTED_BY_CALLBACK
                      : tooSlow        ? CURLE_OPERATION_TIMEDOUT
                      : mc == CURLM_OK ? CURLE_GOT_NOTHING
                                       : CURLE_RECV_ERROR;
    if (tooSlow)
        WriteTooSlow(errorText, exchange.timeouts);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
        if (!cancelled && !tooSlow && msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
            result = msg->data.result;
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

// The header lines as the engine's list; false when memory ran out.
bool BuildHeaderList(const QList<QByteArray>& lines,
                     std::unique_ptr<curl_slist, CurlListDeleter>& list)
{
    curl_slist* built = nullptr;
    for (const QByteArray& line : lines) {
        curl_slist* grown = curl_slist_append(built, line.constData());
        if (!grown) {
            curl_slist_free_all(built);
            return false;
        }
        built = grown;
    }
    list.reset(built);
    return true;
}

// Where the error text and the answer's body go.
void SetSinks(Options& o, char* errorText, TReceived& received)
{
    o.Set(CURLOPT_ERRORBUFFER, errorText);
    o.Set(CURLOPT_NOSIGNAL, 1L);
    o.Set(CURLOPT_WRITEFUNCTION, &AppendBody);
    o.Set(CURLOPT_WRITEDATA, &received);
}

// The address, http and https only, never followed elsewhere; POST of the
// body or GET.
void SetAddressAndMethod(Options& o, const THttpExchange& exchange)
{
    o.Set(CURLOPT_URL, exchange.url.constData());
    o.Set(CURLOPT_PROTOCOLS_STR, "http,https");
    o.Set(CURLOPT_FOLLOWLOCATION, 0L);
    if (exchange.post) {
        o.Set(CURLOPT_POST, 1L);
        o.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size()));
        o.Set(CURLOPT_POSTFIELDS, exchange.body.constData());
    } else {
        o.Set(CURLOPT_HTTPGET, 1L);
    }
}

void SetHeaders(Options& o, curl_slist* headers)
{
    o.Set(CURLOPT_HTTPHEADER, headers);
}

void SetLimits(Options& o, const THttpTimeouts& timeouts, qint64 maxBodyBytes)
{
    // A body announced larger is refused before any of it arrives.
    o.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));
    o.Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connectMs));
    // The low-speed rule is judged by Run.
    if (timeouts.deadlineMs > 0)
        o.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.deadlineMs));
}

// TLS 1.2 or newer, the server's certificate and name always checked; the
// extra CA file (read through `caFile`, which must outlive the exchange) is
// trusted besides the system store.
void SetTls(Options& o, const QByteArray& caFile)
{
    o.Set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    o.Set(CURLOPT_SSL_VERIFYPEER, 1L);
    o.Set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) {
        o.Set(CURLOPT_SSL_CTX_FUNCTION, &AddExtraCaFile);
        o.Set(CURLOPT_SSL_CTX_DATA, &caFile);
    }
}

// The cancel flag, asked by the engine while the transfer runs.
void SetCancel(Options& o, const std::atomic<bool>* cancel)
{
    if (!cancel)
        return;
    o.Set(CURLOPT_NOPROGRESS, 0L);
    o.Set(CURLOPT_XFERINFOFUNCTION, &CheckCancel);
    o.Set(CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
}

void SetProxy(Options& o, const THttpExchange& exchange)
{
    switch (exchange.proxyMode) {
    case TProxyMode::None:
        o.Set(CURLOPT_PROXY, "");  // an empty name also ignores the environment
        break;
    case TProxyMode::Explicit:
        o.Set(CURLOPT_PROXY, exchange.proxyHost.constData());
        o.Set(CURLOPT_PROXYPORT, static_cast<long>(exchange.proxyPort));
        o.Set(CURLOPT_NOPROXY, "");  // no host bypasses a proxy the user named
        if (!exchange.proxyUser.isEmpty()) {
            o.Set(CURLOPT_PROXYUSERNAME, exchange.proxyUser.constData());
            o.Set(CURLOPT_PROXYPASSWORD, exchange.proxyPassword.constData());
            o.Set(CURLOPT_PROXYAUTH, exchange.proxyBasicAuth ? CURLAUTH_BASIC : CURLAUTH_ANY);
        }
        break;
    case TProxyMode::Environment:
        break;
    }
}

// What came of a run: the status and content type, and the body only for a
// whole 2xx answer.
THttpResponse ResponseOf(CURL* easy, CURLcode result, TReceived& received, const char* errorText,
                         const std::atomic<bool>* cancel)
{
    THttpResponse response;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    const char* contentType = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        response.contentType = contentType;

    // An answer that arrived whole stays an answer, even when the flag was set
    // just after.
    if (result == CURLE_ABORTED_BY_CALLBACK && IsCancelled(cancel)) {
        response.cancelled = true;
        response.error = kCancelledText;
        return response;
    }
    if (result != CURLE_OK) {
        response.tooLarge = received.tooLarge || result == CURLE_FILESIZE_EXCEEDED;
        response.error = response.tooLarge
                             ? QStringLiteral("reply larger than ") + IntToStr(received.maxBytes) +
                                   QStringLiteral(" bytes")
                             : QString::fromUtf8(errorText[0] ? errorText
                                                              : curl_easy_strerror(result));
        return response;
    }
    if (response.status < 200 || response.status > 299) {
        response.error = QStringLiteral("HTTP status ") + IntToStr(response.status);
        return response;
    }
    response.ok = true;
    response.body = std::move(received.body);
    return response;
}

THttpResponse Failure(const QString& error)
{
    THttpResponse response;
    response.error = error;
    return response;
}

THttpResponse Cancelled()
{
    THttpResponse response = Failure(kCancelledText);
    response.cancelled = true;
    return response;
}

}  // namespace

THttpLowSpeedRule::THttpLowSpeedRule(const THttpTimeouts& timeouts)
    : windowMs_(qint64(timeouts.lowSpeedSeconds) * 1000),
      minBytes_(qint64(timeouts.lowSpeedSeconds) * timeouts.lowSpeedBytes),
      spacingMs_(qMax<qint64>(1, windowMs_ / kLowSpeedSamples))
{
}

bool THttpLowSpeedRule::TooSlow(qint64 atMs, qint64 bytesMoved)
{
    if (windowMs_ <= 0 || minBytes_ <= 0)
        return false;
    if (samples_.empty() || bytesMoved < samples_.back().bytes) {
        samples_.assign(1, TSample{atMs, bytesMoved});
        return false;
    }
    // A change is kept once the last sample is a spacing old; until then the
    // window may look back a little further than its time, never less far.
    if (bytesMoved != samples_.back().bytes && atMs - samples_.back().atMs >= spacingMs_)
        samples_.push_back(TSample{atMs, bytesMoved});
    const qint64 windowStart = atMs - windowMs_;
    while (samples_.size() > 1 && samples_[1].atMs <= windowStart)
        samples_.pop_front();
    // Judged only over a whole window.
    if (samples_.front().atMs > windowStart)
        return false;
    return bytesMoved - samples_.front().bytes < minBytes_;
}

void InitHttpLayer()
{
    std::call_once(initOnce, [] { initOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

THttpResponse PerformHttpExchange(const THttpExchange& exchange,
                                  const std::function<void()>& whileWaiting)
{
    if (IsCancelled(exchange.cancel))
        return Cancelled();
    InitHttpLayer();
    if (!initOk)
        return Failure(QStringLiteral("HTTP engine could not be set up"));
    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    if (!easy)
        return Failure(QStringLiteral("HTTP engine could not be set up"));
    std::unique_ptr<curl_slist, CurlListDeleter> headers;
    if (!BuildHeaderList(exchange.headers, headers))
        return Failure(QStringLiteral("out of memory"));

    TReceived received;
    received.maxBytes = exchange.maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray caFile = QFile::encodeName(exchange.caFile);
    Options o(easy.get());
    SetSinks(o, errorText, received);
    SetAddressAndMethod(o, exchange);
    SetHeaders(o, headers.get());
    SetLimits(o, exchange.timeouts, exchange.maxBodyBytes);
    SetTls(o, caFile);
    SetProxy(o, exchange);
    SetCancel(o, exchange.cancel);

    CURLcode result = o.Result();
    if (result == CURLE_OK)
        result = Run(easy.get(), exchange, whileWaiting, errorText);
    return ResponseOf(easy.get(), result, received, errorText, exchange.cancel);
}
