#pragma once
// The request layer: every request to the application server goes through
// HttpRequest, which completes the address with the current server, adds the
// login and client parameters, scrambles the query into the "m:" form and
// posts it through one of two transports. It answers the reply text or
// "-error-"; no exception leaves it.

#include "app/net/HttpTransport.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <atomic>
#include <functional>

// The reply that stands for any failure.
inline constexpr QLatin1StringView kErrorReply{"-error-"};

// The current login.
struct TLoginRecord {
    QString username;
    QString password;  // kept in memory only
    QString lang;
};

// The current server and proxy settings.
struct TMyProxy {
    QString remote_server;  // with its scheme, e.g. "http://" + host
    QString remote_script;
    QString remote_url;     // server + script: the base of every request
    QString Address;        // proxy host; empty: no proxy
    QString Port;           // proxy port as text; empty means 80
    QString Username;
    QString Password;
    bool basic_auth = false;  // send basic proxy authentication at once
};

// Everything one request reads: who is logged in, the server and proxy, the
// transport, the trusted certificates and the time limits. The process-wide
// one is filled by the settings passes and the login and changed only on the
// GUI thread; a worker thread gets a copy from the GUI thread.
struct TRequestContext {
    TLoginRecord LoginRecord;
    TMyProxy MyProxy;
    // The default transport when true, the alternative one when false (the
    // opposite of the setting `wininet`).
    bool IndyTransport = true;
    // Extra CA certificates trusted besides the system store (setting
    // `ca_file` of section `connection`); empty: none.
    QString CaFile;
    THttpTimeouts HttpTimeouts;
};
extern TRequestContext RequestContext;
// Called on the GUI thread every few tens of milliseconds while HttpRequest
// waits for the server; empty: nothing is called.
extern std::function<void()> HttpWaitHook;

// A bound on the size of one reply's body, and whether the reply passed it:
// the transfer then ends as the bound is passed and the reply is "-error-".
struct TReplyBound {
    qint64 maxBytes = kMaxReplyBytes;
    bool exceeded = false;
};

// GUI thread: sends with the process-wide settings. With a proxy whose port is
// empty, "80" is first stored as RequestContext.MyProxy.Port.
QString HttpRequest(const QString& url, const QString& user, const QString& password, bool post,
                    bool noScramble, bool noLogin, TReplyBound* bound = nullptr);
// Any thread: sends with the given settings and never writes shared state.
// `cancel`, when given, may be set from any thread to give up: the request
// then ends at once with "-error-" (nothing is sent when it is already set).
// The flag must outlive the call. `bound`, when given, limits the reply.
QString HttpRequest(const TRequestContext& settings, const QString& url, const QString& user,
                    const QString& password, bool post, bool noScramble, bool noLogin,
                    const std::function<void()>& whileWaiting = {},
                    const std::atomic<bool>* cancel = nullptr, TReplyBound* bound = nullptr);

// The final request address. An empty user or password is taken from the
// login record; a url not starting with "http" is put behind remote_url.
QString BuildRequestUrl(const QString& url, const QString& user, const QString& password,
                        bool noScramble, bool noLogin);
QString BuildRequestUrl(const TLoginRecord& login, const QString& remoteUrl, const QString& url,
                        const QString& user, const QString& password, bool noScramble,
                        bool noLogin);

// Percent-encoding over Windows-1251 bytes; only letters, digits and "*-.@_"
// stay as they are (a blank is "%20").
QString UrlEncode(const QString& text);
// An address as the HTTP engine takes it: printable ASCII as it is, anything
// else percent-encoded over Windows-1251 bytes.
QByteArray AddressBytes(const QString& url);

// Stores "80" as the port of a proxy whose port is empty.
void ApplyProxyPortDefault(TMyProxy& proxy);
// The default transport's headers and proxy (a port that is not a number
// means 80). Also sets the empty proxy port in `proxy` to "80".
void ConfigureHttpClient(THttpExchange& client, TMyProxy& proxy);

// The alternative transport: its own header block, no content type, the
// environment's proxy. With `post`, the text after the first "?" of `url` is
// the body. `result` is the decoded reply or "-error-".
void WinInetRequest(const TRequestContext& settings, const QString& url, QString& result, bool post,
                    const std::function<void()>& whileWaiting = {},
                    const std::atomic<bool>* cancel = nullptr, TReplyBound* bound = nullptr);

// Every "&quot;" of a reply, in any letter case, becomes a double quote, in
// one pass over the text where it lies; a reply without one is left as it is.
void ReplaceQuotEntities(QString& reply);

enum class TReplyCharset {
    Unspecified,  // no charset named: UTF-8 when valid, else Windows-1251
    Utf8,
    Utf7,
    Utf16Le,
    Cp1251,       // any other charset named
};
// Chooses a reply's encoding from its header text (the Content-Type).
TReplyCharset CreateCharsetStream(const QString& headers);
// The body decoded once, in its charset: UTF-8 as QString::fromUtf8 reads it;
// without a charset UTF-8 when it is valid, else Windows-1251.
QString DecodeReply(const QByteArray& body, TReplyCharset charset);
