#include "app/net/ZelkNetLib.h"

#include "core/base/String_Routines.h"
#include "core/cipher/EZCrypt.h"
#include "core/cipher/RequestCodec.h"
#include "platform/Clock.h"
#include "platform/CodePage1251.h"
#include "platform/HeapSettings.h"
#include "platform/Numbers.h"
#include "platform/ProcessDateTime.h"
#include "platform/ProcessWide.h"
#include "platform/Text.h"

#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <sys/mman.h>

TRequestContext RequestContext = ProcessWide(RequestContext, TRequestContext{});
std::function<void()> HttpWaitHook = ProcessWide(HttpWaitHook, nullptr);

namespace {

constexpr int kDefaultProxyPort = 80;
// A reply that starts with it is UTF-8 whatever follows.
constexpr QByteArrayView kUtf8ByteOrderMark("\xEF\xBB\xBF");
constexpr int kHighestPort = 65535;

QByteArray Line(const char* text)
{
    return QByteArray(text);
}

// The default transport's identity.
const QByteArray kIndyAcceptLanguage = Line("Accept-Language: en-US,en;q=0.7,bg;q=0.3");
const QByteArray kIndyUserAgent =
    Line("User-Agent: Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)");
const QByteArray kFormContentType = Line("Content-Type: application/x-www-form-urlencoded");

// The alternative transport's header block, after its Host line.
const std::array<QByteArray, 6> kWinInetHeaders = {
    Line("User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.9.0.10) "
         "Gecko/2009042316 Firefox/3.0.10"),
    Line("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"),
    Line("Accept-Language: bg,en-us,en;q=0.5"),
    Line("Accept-Charset: Windows-1251,ISO-8859-1,utf-8;q=0.7,*;q=0.7"),
    Line("Keep-Alive: 300"),
    Line("Connection: keep-alive"),
};
// Headers the engine would add on its own: this transport sends no content
// type, and neither waits for a "100 Continue".
const QByteArray kNoContentType = Line("Content-Type:");
const QByteArray kNoExpect = Line("Expect:");

QString HexByte(unsigned value)
{
    return QLatin1Char('%') + IntToHex(value, 2);
}

// The user name and password travel inside the query: the few characters that
// would split or end it are percent-encoded, every other one goes as typed.
QString EncodeCredential(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'%':
        case u'&':
        case u'=':
        case u'+':
        case u'#':
            out += HexByte(c.unicode());
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Percent-encodes the Windows-1251 bytes of a text, keeping those `kept` names.
QString PercentEncodeCp1251(const QString& text, bool (*kept)(unsigned char))
{
    const QByteArray bytes = EncodeCp1251(text);
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (kept(u))
            out += QLatin1Char(b);
        else
            out += HexByte(u);
    }
    return out;
}

bool IsUrlSafe(unsigned char u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           u == '*' || u == '-' || u == '.' || u == '@' || u == '_';
}

bool IsPrintableAscii(unsigned char u)
{
    return u > 0x20 && u < 0x7F;
}

QString DecodeUtf7(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", "UTF-7");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return DecodeCp1251(bytes);
    // Every input byte gives at most one UTF-16 unit.
    QByteArray out(bytes.size() * 2 + 2, Qt::Uninitialized);
    QByteArray in = bytes;
    char* src = in.data();
    size_t srcLeft = static_cast<size_t>(in.size());
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
            break;
        if (errno != EILSEQ || dstLeft < 2)
            break;  // a cut-off sequence at the end is dropped
        // A byte that is not UTF-7 becomes U+FFFD.
        *dst++ = static_cast<char>(0xFD);
        *dst++ = static_cast<char>(0xFF);
        dstLeft -= 2;
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.truncate(out.size() - static_cast<qsizetype>(dstLeft));
    QString text;
    text.resize(out.size() / 2);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                              (static_cast<unsigned char>(out[2 * i + 1]) << 8)));
    return text;
}

// The span of one huge page of the system's memory.
constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// A reply text of tens of megabytes (an objects list of 50,000 objects is
// over a hundred) is written into fresh memory: asked for in huge pages, its
// pages come in by the hundred rather than one fault for each 4 KB, which on
// a virtual machine costs several times the decoding itself. Now and then the
// system makes the first write wait while it gathers free memory for a huge
// page (the large block allocator avoids them for that reason), but over a
// start-up's reply the median time is still far below that of small pages.
// Only a block the heap maps apart is advised, so the advice goes with the
// block when the text is freed; a system without huge pages faults the pages
// in as before.
void AskForHugePages(void* memory, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    if (bytes >= kHeapMapThresholdBytes)
        AdviseWholePages(memory, bytes, kHugePageBytes, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

// UTF-8 decoded, each byte that is not UTF-8 as U+FFFD, into a text made
// for it; `valid` tells whether every byte was UTF-8. The same text as
// QString::fromUtf8 gives, a leading byte-order mark left out.
QString DecodeUtf8(const QByteArray& body, bool& valid)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text(decoder.requiredSpace(body.size()), Qt::Uninitialized);
    AskForHugePages(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    const QChar* end = decoder.appendToBuffer(text.data(), body);
    text.truncate(end - text.constData());
    valid = !decoder.hasError();
    return text;
}

// The largest body an exchange takes for `bound` (none: the engine's own).
qint64 MaxBodyBytes(const TReplyBound* bound)
{
    return bound ? bound->maxBytes : kMaxReplyBytes;
}

QString DecodedReply(const THttpResponse& response, TReplyBound* bound)
{
    if (bound && response.tooLarge)
        bound->exceeded = true;
    if (!response.ok)
        return QString(kErrorReply);
    return DecodeReply(response.body, CreateCharsetStream(QString::fromLatin1(response.contentType)));
}

QString IndyRequest(const TRequestContext& settings, const QString& url, bool post,
                    const std::function<void()>& whileWaiting, const std::atomic<bool>* cancel,
                    TReplyBound* bound)
{
    THttpExchange client;
    client.maxBodyBytes = MaxBodyBytes(bound);
    client.cancel = cancel;
    client.caFile = settings.CaFile;
    client.timeouts = settings.HttpTimeouts;
    TMyProxy proxy = settings.MyProxy;
    ConfigureHttpClient(client, proxy);
    if (post) {
        // A scrambled request goes as the body "m:" + code to the address
        // before its "?".
        const qsizetype q = url.indexOf(QLatin1Char('?'));
        client.post = true;
        client.url = AddressBytes(q >= 0 ? url.left(q) : url);
        client.body = EncodeCp1251(q >= 0 ? url.mid(q + 1) : QString());
        client.headers.append(kFormContentType);
    } else {
        client.url = AddressBytes(url);
    }
    return DecodedReply(PerformHttpExchange(client, whileWaiting), bound);
}

}  // namespace

QByteArray AddressBytes(const QString& url)
{
    return PercentEncodeCp1251(url, IsPrintableAscii).toLatin1();
}

QString UrlEncode(const QString& text)
{
    return PercentEncodeCp1251(text, IsUrlSafe);
}

QString BuildRequestUrl(const TLoginRecord& login, const QString& remoteUrl, const QString& url,
                        const QString& user, const QString& password, bool noScramble,
                        bool noLogin)
{
    const QString name = user.isEmpty() ? login.username : user;
    const QString secret = password.isEmpty() ? login.password : password;
    QString address = url;
    if (!address.startsWith(QLatin1StringView("http")))
        address = remoteUrl + address;

    if (!noLogin) {
        // The cache-busting value: the process's local date and time text.
        const QString stamp = ProcessDateTimeText(Now());
        address += address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        address += QStringLiteral("username=") + EncodeCredential(name) +
                   QStringLiteral("&password=") + EncodeCredential(secret) +
                   QStringLiteral("&user_agent=HALVETORN1&lang=") + login.lang +
                   QStringLiteral("&app_ver=") + ClientVersion + QLatin1Char('/') + ClientBuild +
                   QStringLiteral("&app=halvetorn&text_only=yes&avoid_cache=") + UrlEncode(stamp);
    }

    const qsizetype q = address.indexOf(QLatin1Char('?'));
    if (noScramble || q < 0)
        return address;
    return address.left(q) + QStringLiteral("?m:") + ScrambleRequestQuery(address.mid(q + 1));
}

QString BuildRequestUrl(const QString& url, const QString& user, const QString& password,
                        bool noScramble, bool noLogin)
{
    return BuildRequestUrl(RequestContext.LoginRecord, RequestContext.MyProxy.remote_url, url, user,
                           password, noScramble, noLogin);
}

void ApplyProxyPortDefault(TMyProxy& proxy)
{
    if (!proxy.Address.isEmpty() && proxy.Port.isEmpty())
        proxy.Port = QStringLiteral("80");
}

void ConfigureHttpClient(THttpExchange& client, TMyProxy& proxy)
{
    client.headers.append(kIndyAcceptLanguage);
    client.headers.append(kIndyUserAgent);
    client.headers.append(kNoExpect);
    client.proxyMode = TProxyMode::None;
    if (proxy.Address.isEmpty())
        return;
    ApplyProxyPortDefault(proxy);
    int port = StrToIntDef(TrimBlanks(proxy.Port), kDefaultProxyPort);
    if (port < 1 || port > kHighestPort)
        port = kDefaultProxyPort;
    client.proxyMode = TProxyMode::Explicit;
    client.proxyHost = proxy.Address.toUtf8();
    client.proxyPort = port;
    if (!proxy.Username.isEmpty()) {
        client.proxyBasicAuth = proxy.basic_auth;
        client.proxyUser = proxy.Username.toUtf8();
        client.proxyPassword = proxy.Password.toUtf8();
    }
}

void WinInetRequest(const TRequestContext& settings, const QString& url, QString& result, bool post,
                    const std::function<void()>& whileWaiting, const std::atomic<bool>* cancel,
                    TReplyBound* bound)
{
    QString address = url;
    QString data;
    const qsizetype q = address.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        data = address.mid(q + 1);
        address = address.left(q);
    }

    const qsizetype schemeEnd = address.indexOf(QLatin1StringView("://"));
    const QString scheme = schemeEnd >= 0 ? address.left(schemeEnd) : QString();
    const QString rest = schemeEnd >= 0 ? address.mid(schemeEnd + 3) : address;
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    // The host keeps an explicit port, which the connection then uses.
    const QString host = slash >= 0 ? rest.left(slash) : rest;
    QString object = QLatin1Char('/') + (slash >= 0 ? rest.mid(slash + 1) : QString());
    const bool isSecure = AsciiLowerCase(scheme) == QLatin1StringView("https");

    result.clear();
    THttpExchange request;
    request.maxBodyBytes = MaxBodyBytes(bound);
    request.proxyMode = TProxyMode::Environment;
    request.cancel = cancel;
    request.caFile = settings.CaFile;
    request.timeouts = settings.HttpTimeouts;
    if (!data.isEmpty() && post) {
        request.post = true;
        request.body = EncodeCp1251(data);
    } else {
        object += QLatin1Char('?') + data;
    }
    request.url = AddressBytes((isSecure ? QStringLiteral("https://") : QStringLiteral("http://")) +
                               host + object);
    request.headers.append(QByteArray("Host: ") + AddressBytes(host));
    for (const QByteArray& line : kWinInetHeaders)
        request.headers.append(line);
    request.headers.append(kNoContentType);
    request.headers.append(kNoExpect);

    result = DecodedReply(PerformHttpExchange(request, whileWaiting), bound);
}

QString HttpRequest(const TRequestContext& settings, const QString& url, const QString& user,
                    const QString& password, bool post, bool noScramble, bool noLogin,
                    const std::function<void()>& whileWaiting, const std::atomic<bool>* cancel,
                    TReplyBound* bound)
{
    try {
        const QString address = BuildRequestUrl(settings.LoginRecord, settings.MyProxy.remote_url,
                                                url, user, password, noScramble, noLogin);
        QString reply;
        if (settings.IndyTransport)
            reply = IndyRequest(settings, address, post, whileWaiting, cancel, bound);
        else
            WinInetRequest(settings, address, reply, post, whileWaiting, cancel, bound);
        ReplaceQuotEntities(reply);
        return reply;
    } catch (...) {
        return QString(kErrorReply);
    }
}

QString HttpRequest(const QString& url, const QString& user, const QString& password, bool post,
                    bool noScramble, bool noLogin, TReplyBound* bound)
{
    if (RequestContext.IndyTransport)
        ApplyProxyPortDefault(RequestContext.MyProxy);
    return HttpRequest(RequestContext, url, user, password, post, noScramble, noLogin,
                       HttpWaitHook, nullptr, bound);
}

void ReplaceQuotEntities(QString& reply)
{
    // A unit matches when its upper case is the entity's, so any letter case
    // does; the first "&" of an entity is found before anything is changed.
    static constexpr char kEntityUpper[] = "&QUOT;";
    constexpr qsizetype kEntityLength = sizeof(kEntityUpper) - 1;
    const auto entityAt = [&reply](qsizetype at) {
        if (reply.size() - at < kEntityLength)
            return false;
        const QChar* units = reply.constData() + at;
        for (qsizetype k = 0; k < kEntityLength; ++k)
            if (units[k].toUpper() != QLatin1Char(kEntityUpper[k]))
                return false;
        return true;
    };
    qsizetype from = reply.indexOf(u'&');
    while (from >= 0 && !entityAt(from))
        from = reply.indexOf(u'&', from + 1);
    if (from < 0)
        return;
    // The entity is longer than the quote: the text is written over in place,
    // from left to right, and never grows.
    QChar* units = reply.data();
    const qsizetype size = reply.size();
    qsizetype out = from;
    for (qsizetype in = from; in < size;) {
        if (units[in] == u'&' && entityAt(in)) {
            units[out++] = u'"';
            in += kEntityLength;
        } else {
            units[out++] = units[in++];
        }
    }
    reply.truncate(out);
}

TReplyCharset CreateCharsetStream(const QString& headers)
{
    QString text;
    text.reserve(headers.size());
    for (const QChar c : headers) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('"') && c != QLatin1Char('\''))
            text += c;
    }
    text = AsciiUpperCase(text);
    if (text.contains(QLatin1StringView("CHARSET=UTF-8")))
        return TReplyCharset::Utf8;
    if (text.contains(QLatin1StringView("CHARSET=UTF-7")))
        return TReplyCharset::Utf7;
    if (text.contains(QLatin1StringView("CHARSET=UTF-16")) ||
        text.contains(QLatin1StringView("CHARSET=UNICODE")))
        return TReplyCharset::Utf16Le;
    if (text.contains(QLatin1StringView("CHARSET=")))
        return TReplyCharset::Cp1251;
    return TReplyCharset::Unspecified;
}

QString DecodeReply(const QByteArray& body, TReplyCharset charset)
{
    bool valid = true;
    switch (charset) {
    case TReplyCharset::Utf8: return DecodeUtf8(body, valid);
    case TReplyCharset::Utf7:
        return DecodeUtf7(body);
    case TReplyCharset::Utf16Le: {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(body);
    }
    case TReplyCharset::Cp1251:
        return DecodeCp1251(body);
    case TReplyCharset::Unspecified:
        break;
    }
    // Valid UTF-8 unless the decoding says otherwise: decoded once, and only
    // a reply that is not UTF-8 is decoded again as Windows-1251.
    if (body.startsWith(kUtf8ByteOrderMark))
        return DecodeUtf8OrCp1251(body);
    QString text = DecodeUtf8(body, valid);
    if (valid)
        return text;
    text = QString();
    return DecodeCp1251(body);
}
