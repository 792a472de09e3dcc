/*
 * Checks the network library's request helpers: the query scrambler, URL and address
 * percent-encoding, building request URLs from login, server and client parameters, reply charset
 * detection and decoding, &quot; replacement, and the HTTP client's proxy and header setup. Most
 * tests are tables of input and expected output run in a loop. SCOPED_TRACE names each row, so a
 * failure shows which case broke. The BuildRequestUrl fixture pins the clock because every built
 * URL carries a time stamp. One form of the call reads process-wide globals.
 */
#include "app/net/ZelkNetLib.h"
#include "core/cipher/RequestCodec.h"

#include "platform/Clock.h"
#include "platform/CodePage1251.h"
#include "platform/TDateTime.h"
#include "tests/support/app/ScopedProcessState.h"

#include <gmock/gmock.h>

namespace {

using testing::Contains;

// Pins exact outputs, so any change in how characters, separators or characters above ASCII map to
// codes alters these strings. The empty query must give an empty code rather than a lone prefix.
TEST(ZelkNetLibTest, QueryScramblerCodes)
{
    const struct {
        QString query;
        QString code;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("RXRKRI")},
        {QStringLiteral("a=b&c=d"), QStringLiteral("RX|RK*RI|R4")},
        {QStringLiteral("б"), QStringLiteral("4IX")},  // 0x431: three digits, no padding
        {QStringLiteral("JE"), QStringLiteral("4S4Z")},
        {QStringLiteral("~"), QStringLiteral("7P")},
        {QString(QChar(0x1234)), QStringLiteral("XKI4")},
        {QString(QChar(0x0007)), QStringLiteral("07")},  // "0" is never swapped
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        // A table row has no name of its own, so the query itself labels any failure.
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(ScrambleRequestQuery(c.query), c.code);
    }
}

// Letters, digits and * - . @ _ pass unchanged. Every other character becomes %XX of its
// Windows-1251 byte, which is why б gives %E1 rather than its UTF-8 bytes. Characters outside that
// code page first become ? and so %3F. The date-time row is the same text that ends the fixture's
// client parameters.
TEST(ZelkNetLibTest, UrlEncodeKeepsOnlyLettersDigitsAndFewMarks)
{
    const struct {
        QString text;
        QString encoded;
    } cases[] = {
        {QStringLiteral("a b:c"), QStringLiteral("a%20b%3Ac")},
        {QStringLiteral("*-.@_AZaz09"), QStringLiteral("*-.@_AZaz09")},
        {QStringLiteral("б"), QStringLiteral("%E1")},
        {QStringLiteral("~+/%"), QStringLiteral("%7E%2B%2F%25")},
        {QStringLiteral("07.03.2025 09:05:00"), QStringLiteral("07.03.2025%2009%3A05%3A00")},
        {QStringLiteral("€☺"), QStringLiteral("%88%3F")},  // outside the code page: "?"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(UrlEncode(c.text), c.encoded);
    }
}

// Printable ASCII, including ?, &, = and an existing %41, stays as it is, so a ready-made address
// is not encoded twice. Cyrillic path parts go as Windows-1251 %XX bytes and a space becomes %20.
TEST(ZelkNetLibTest, AddressesKeepPrintableAsciiAndEncodeTheRest)
{
    EXPECT_EQ(AddressBytes(QStringLiteral("http://h:8080/a/b.cgi?x=1&y=%41")),
              QByteArray("http://h:8080/a/b.cgi?x=1&y=%41"));
    EXPECT_EQ(AddressBytes(QStringLiteral("http://h/карти/a b.map")),
              QByteArray("http://h/%EA%E0%F0%F2%E8/a%20b.map"));
}

// Shared inputs for BuildRequestUrl: a fixed clock so the avoid_cache stamp is known, a login
// record with user u and password p, a server address, and the client parameters that every URL
// carrying the login ends with.
class BuildRequestUrlTest : public testing::Test {
protected:
    ScopedProcessState state_;  // before the clock, which it would set back to the system's time
    ScopedTestClock clock_{EncodeDateTime(2025, 3, 7, 9, 5, 0, 0)};
    const TLoginRecord login_{QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("bg")};
    const QString remote_ = QStringLiteral("http://example.test/cgi-bin/s.cgi");
    // avoid_cache is the fixed clock's time in the form UrlEncode produces, so the expected tail
    // depends only on the clock and not on when the test runs.
    const QString clientParams_ = QStringLiteral(
        "&user_agent=HALVETORN1&lang=bg&app_ver=6.98/150527-KD4&app=halvetorn"
        "&text_only=yes&avoid_cache=07.03.2025%2009%3A05%3A00");
};

TEST_F(BuildRequestUrlTest, AddsServerLoginAndClientParameters)
{
    // In these tests the last two arguments select plain output (true) versus scrambled, and
    // whether the login and client parameters are left out (true).
    const QString action = QStringLiteral("?action=login&text_only=yes&text_ony=yes");
    const QString plain =
        remote_ + action + QStringLiteral("&username=u&password=p") + clientParams_;
    // The readable form is server, then action, then credentials, then client parameters, in that
    // order.
    EXPECT_EQ(BuildRequestUrl(login_, remote_, action, {}, {}, true, false), plain);

    // Scrambled, everything after the first ? goes through ScrambleRequestQuery and follows ?m:,
    // while the server address stays readable.
    const QString scrambled = BuildRequestUrl(login_, remote_, action, {}, {}, false, false);
    EXPECT_EQ(scrambled, remote_ + QStringLiteral("?m:") +
                             ScrambleRequestQuery(plain.mid(plain.indexOf(QLatin1Char('?')) + 1)));
    // A literal prefix check, so the test does not rest only on the scrambler agreeing with
    // itself.
    EXPECT_TRUE(scrambled.startsWith(remote_ + QStringLiteral("?m:RXRI74RYRFRP|")));
}

// Typed user and password take precedence over the record's. Empty ones fall back to the record,
// and an empty record still sends both parameters with empty values.
TEST_F(BuildRequestUrlTest, TakesMissingCredentialsFromTheLoginRecord)
{
    const struct {
        const char* name;
        TLoginRecord login;
        QString user;
        QString password;
        QString expected;
    } cases[] = {
        {"record", login_, {}, {}, QStringLiteral("&username=u&password=p")},
        {"typed", login_, QStringLiteral("ivan"), QStringLiteral("x"),
         QStringLiteral("&username=ivan&password=x")},
        {"empty record", TLoginRecord{{}, {}, QStringLiteral("bg")}, {}, {},
         QStringLiteral("&username=&password=")},
        // Characters that would split the query are encoded; all others go as typed.
        {"query marks", login_, QStringLiteral("a b+c"), QStringLiteral("p&x=1#%Ж"),
         QStringLiteral("&username=a b%2Bc&password=p%26x%3D1%23%25Ж")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildRequestUrl(c.login, remote_, QStringLiteral("?action=x"), c.user,
                                  c.password, true, false),
                  remote_ + QStringLiteral("?action=x") + c.expected + clientParams_);
    }
}

// With the last flag set, no credentials or client parameters are added, which isolates the rules
// for placing and scrambling the address.
TEST_F(BuildRequestUrlTest, AddressRulesWithoutLogin)
{
    const struct {
        QString url;
        bool noScramble;
        QString expected;
    } cases[] = {
        // A full address is not put behind the server.
        {QStringLiteral("https://other.test/x.cgi?a=b"), false,
         QStringLiteral("https://other.test/x.cgi?m:RX|RK")},
        {QStringLiteral("http://other.test/x.cgi"), false,
         QStringLiteral("http://other.test/x.cgi")},
        // Without "?" there is nothing to scramble.
        {QStringLiteral("/plain"), false, remote_ + QStringLiteral("/plain")},
        {QStringLiteral("?a=b"), true, remote_ + QStringLiteral("?a=b")},
        // "http" is looked for at the start only, with its letter case.
        {QStringLiteral("HTTP://x"), true, remote_ + QStringLiteral("HTTP://x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(BuildRequestUrl(login_, remote_, c.url, {}, {}, c.noScramble, true), c.expected);
    }
    // The same relative address with the login added: it holds no ?, so the appended parameters
    // open with ? instead of &.
    EXPECT_EQ(BuildRequestUrl(login_, remote_, QStringLiteral("/plain"), {}, {}, true, false),
              remote_ + QStringLiteral("/plain?username=u&password=p") + clientParams_);
}

// The short overload takes the login record and the server address from the global RequestContext.
// These writes change state shared by the whole process.
TEST_F(BuildRequestUrlTest, ProcessWideFormReadsTheGlobals)
{
    RequestContext.LoginRecord = login_;
    RequestContext.MyProxy.remote_url = remote_;
    EXPECT_EQ(BuildRequestUrl(QStringLiteral("?a=1"), {}, {}, true, false),
              remote_ + QStringLiteral("?a=1&username=u&password=p") + clientParams_);
}

// Parsing accepts spaces around =, double or single quotes and any letter case. Unicode and utf-16
// both mean little-endian UTF-16. Any other named charset, even iso-8859-1, is treated as
// Windows-1251. No charset, or no headers at all, gives Unspecified.
TEST(ZelkNetLibTest, CharsetOfTheReplyHeaders)
{
    const struct {
        QString headers;
        TReplyCharset charset;
    } cases[] = {
        {QStringLiteral("text/plain; charset = \"utf-8\""), TReplyCharset::Utf8},
        {QStringLiteral("text/plain;charset='UTF-7'"), TReplyCharset::Utf7},
        {QStringLiteral("text/plain; charset=Unicode"), TReplyCharset::Utf16Le},
        {QStringLiteral("text/plain; charset=utf-16"), TReplyCharset::Utf16Le},
        {QStringLiteral("text/plain; charset=windows-1251"), TReplyCharset::Cp1251},
        {QStringLiteral("text/plain; charset=iso-8859-1"), TReplyCharset::Cp1251},
        {QStringLiteral("text/plain"), TReplyCharset::Unspecified},
        {QString(), TReplyCharset::Unspecified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers.toStdString());
        EXPECT_EQ(CreateCharsetStream(c.headers), c.charset);
    }
}

// With no charset named, the body is read as UTF-8 only when all of it is valid UTF-8. Otherwise
// the whole body is read as Windows-1251: one bad last byte after 100000 good ones, or an encoded
// surrogate, switches all of it. After a byte-order mark the body stays UTF-8 and damaged bytes
// become U+FFFD. UTF-7 turns a stray byte into U+FFFD.
TEST(ZelkNetLibTest, RepliesDecodeByTheirCharset)
{
    const QString cyrillic = QStringLiteral("Тест ok");
    // Built by hand, low byte first, to match the Utf16Le case.
    QByteArray utf16;
    for (const QChar c : cyrillic) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
        utf16.append(static_cast<char>(c.unicode() >> 8));
    }
    const struct {
        const char* name;
        QByteArray body;
        TReplyCharset charset;
        QString text;
    } cases[] = {
        {"utf-8", cyrillic.toUtf8(), TReplyCharset::Utf8, cyrillic},
        {"utf-16", utf16, TReplyCharset::Utf16Le, cyrillic},
        {"utf-7", QByteArray("+BCIENQRBBEI- ok"), TReplyCharset::Utf7, cyrillic},
        {"utf-7 with a stray byte", QByteArray("a\xff"), TReplyCharset::Utf7,
         QStringLiteral("a\uFFFD")},
        {"named 1251", EncodeCp1251(cyrillic), TReplyCharset::Cp1251, cyrillic},
        {"unnamed, valid UTF-8", cyrillic.toUtf8(), TReplyCharset::Unspecified, cyrillic},
        {"unnamed, not UTF-8", EncodeCp1251(cyrillic), TReplyCharset::Unspecified, cyrillic},
        {"unnamed, a byte-order mark", QByteArray("\xEF\xBB\xBF") + cyrillic.toUtf8(), TReplyCharset::Unspecified,
         cyrillic},
        {"unnamed, a damaged byte after a byte-order mark", QByteArray("\xEF\xBB\xBF\xD0"),
         TReplyCharset::Unspecified, QStringLiteral("\uFFFD")},
        {"unnamed, UTF-8 but for its last byte", QByteArray(100'000, 'a') + cyrillic.toUtf8() + "\xD0",
         TReplyCharset::Unspecified, QString(100'000, u'a') + DecodeCp1251(cyrillic.toUtf8() + "\xD0")},
        {"unnamed, an encoded surrogate", QByteArray("a\xED\xA0\x80"), TReplyCharset::Unspecified,
         DecodeCp1251("a\xED\xA0\x80")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeReply(c.body, c.charset), c.text);
    }
}

// A reply text this large lies in a block of memory of its own, which the
// decoding asks to have in huge pages.
TEST(ZelkNetLibTest, AReplyOfTensOfMegabytesDecodesAsAShortOneDoes)
{
    // The line mixes ASCII, tabs, Cyrillic and &quot;, so the large body exercises multi-byte
    // UTF-8 throughout rather than plain ASCII only.
    const QByteArray line =
        QStringLiteral("42\tХладилен камион &quot;Север&quot;\t23.5\n").toUtf8();
    // 18 << 20 bytes is 18 MiB. The loop overshoots by less than one line, which the reserve below
    // allows for.
    constexpr qsizetype kBodyBytes = qsizetype{18} << 20;
    QByteArray body;
    body.reserve(kBodyBytes + line.size());
    while (body.size() < kBodyBytes)
        body += line;
    // The reference text comes from Qt's own decoder, so DecodeReply is compared against it rather
    // than against a literal.
    const QString text = QString::fromUtf8(body);
    EXPECT_EQ(DecodeReply(body, TReplyCharset::Utf8), text);
    EXPECT_EQ(DecodeReply(body, TReplyCharset::Unspecified), text);
    // One byte that is not UTF-8 at the very end: the whole reply is Windows-1251.
    body += '\xD0';
    EXPECT_EQ(DecodeReply(body, TReplyCharset::Unspecified), DecodeCp1251(body));
}

// Only &quot; with its closing ; is replaced, in any letter case, in one left-to-right pass. A
// quote it produces is not matched again, a & just before it stays, and a&quot without ; stays as
// it is.
TEST(ZelkNetLibTest, QuotEntitiesBecomeQuotesInAnyLetterCase)
{
    const struct {
        const char* name;
        QString reply;
        QString text;
    } cases[] = {
        {"none", QStringLiteral("a & b;quot"), QStringLiteral("a & b;quot")},
        {"empty", QString(), QString()},
        {"around a value", QStringLiteral("x=&quot;y&quot;"), QStringLiteral("x=\"y\"")},
        {"any letter case", QStringLiteral("&QUOT;&Quot;&qUoT;"), QStringLiteral("\"\"\"")},
        {"an ampersand before", QStringLiteral("&&quot;"), QStringLiteral("&\"")},
        {"cut short at the end", QStringLiteral("a&quot"), QStringLiteral("a&quot")},
        {"a quote made is not read again", QStringLiteral("&quot;quot;"),
         QStringLiteral("\"quot;")},
        {"another entity stays", QStringLiteral("&amp;quot;"), QStringLiteral("&amp;quot;")},
        {"Cyrillic around", QStringLiteral("Фирма &quot;Хлад&quot; ООД"),
         QStringLiteral("Фирма \"Хлад\" ООД")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString reply = c.reply;
        ReplaceQuotEntities(reply);
        EXPECT_EQ(reply, c.text);
    }
    // The text is written over where it lies only when it is the reply's
    // alone: a copy sharing it keeps what it had.
    QString reply = QString::fromLatin1("a&quot;b");
    const QString kept = reply;
    ReplaceQuotEntities(reply);
    EXPECT_EQ(reply, QStringLiteral("a\"b"));
    EXPECT_EQ(kept, QStringLiteral("a&quot;b"));
}

// Every client gets fixed browser-like Accept-Language and User-Agent headers, with or without a
// proxy. A proxy is used only when a host is given. An empty port is written back into the
// settings as 80. A port that is not a number stays stored as typed, but the client uses 80. Basic
// authentication is on only when there is a user and the basic_auth flag is set.
TEST(ZelkNetLibTest, ProxySettingsOfTheDefaultTransport)
{
    const struct {
        const char* name;
        TMyProxy proxy;
        TProxyMode mode;
        int port;
        QString storedPort;
        QByteArray user;
    } cases[] = {
        {"no proxy", TMyProxy{}, TProxyMode::None, 80, QString(), {}},
        {"empty port", TMyProxy{{}, {}, {}, QStringLiteral("proxy.test"), {}, {}, {}, false},
         TProxyMode::Explicit, 80, QStringLiteral("80"), {}},
        {"port not a number",
         TMyProxy{{}, {}, {}, QStringLiteral("proxy.test"), QStringLiteral("x8"), {}, {}, false},
         TProxyMode::Explicit, 80, QStringLiteral("x8"), {}},
        {"port and user",
         TMyProxy{{}, {}, {}, QStringLiteral("proxy.test"), QStringLiteral("3128"),
                  QStringLiteral("pu"), QStringLiteral("pp"), true},
         TProxyMode::Explicit, 3128, QStringLiteral("3128"), QByteArray("pu")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied because ConfigureHttpClient writes the port back into the settings it is given,
        // as the empty-port row shows.
        TMyProxy proxy = c.proxy;
        THttpExchange client;
        ConfigureHttpClient(client, proxy);
        EXPECT_EQ(client.proxyMode, c.mode);
        EXPECT_EQ(proxy.Port, c.storedPort);
        EXPECT_THAT(client.headers,
                    Contains(QByteArray("Accept-Language: en-US,en;q=0.7,bg;q=0.3")));
        EXPECT_THAT(client.headers,
                    Contains(QByteArray("User-Agent: Mozilla/5.0 (compatible; MSIE 10.0; "
                                        "Windows NT 6.2; WOW64; Trident/6.0)")));
        if (c.mode == TProxyMode::Explicit) {
            EXPECT_EQ(client.proxyHost, QByteArray("proxy.test"));
            EXPECT_EQ(client.proxyPort, c.port);
            EXPECT_EQ(client.proxyUser, c.user);
            EXPECT_EQ(client.proxyBasicAuth, !c.user.isEmpty() && proxy.basic_auth);
        }
    }
}

}  // namespace
