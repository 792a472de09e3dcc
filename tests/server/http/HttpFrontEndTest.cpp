// The front end's HTTP on the wire: raw bytes from loopback sockets against a
// real THttpFrontEnd and a small echo service.

#include "HttpFrontEndFixture.h"
#include "server/http/HttpRequestParser.h"
#include "tests/support/lib/RawHttpConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

const std::string kHost = "Host: 127.0.0.1\r\n";

// The echo's lines as a list.
std::vector<std::string> Lines(const std::string& body)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The body is split at each '\n'. Text after the last newline is dropped, and an empty body
    // gives an empty list. The echo ends every line with '\n', so none of its fields is lost.
    for (size_t end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(body.substr(start, end - start));
    return lines;
}

// Every header in headers must end in CRLF. Content-Length is always added last and is taken from
// the body's size.
std::string Post(const std::string& target, const std::string& headers, const std::string& body)
{
    return "POST " + target + " HTTP/1.1\r\n" + kHost + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The body is written as chunks of piece bytes each, the last one possibly shorter, then a zero
// chunk with no trailer. For example, "abcde" with piece 2 becomes
// "2\r\nab\r\n2\r\ncd\r\n1\r\ne\r\n0\r\n\r\n".
std::string Chunked(const std::string& body, size_t piece)
{
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece) {
        const std::string part = body.substr(at, piece);
        // Twenty bytes hold the 16 hex digits of a 64-bit size, the CRLF and the terminating NUL.
        char size[20];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

class HttpFrontEndTest : public testing::Test {
protected:
    // Each test gets a fresh echo front end, which is stopped and joined when the test ends.
    TServedFrontEnd server_{EchoReply};
};

// Every case must get its error status with a tab-free text body and Connection: close, and then
// see the connection closed. So each case needs a new connection.
TEST_F(HttpFrontEndTest, FramingHttpForbidsIsRefusedAndTheConnectionClosed)
{
    const std::string post = "POST / HTTP/1.1\r\n" + kHost;
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // 400 is for framing or syntax, 405 for methods other than GET and POST, 413 for bodies past
    // kMaxHttpBodyBytes, and 431 for heads past kMaxHttpHeadBytes. A chunk size of 100001 hex is
    // 1,048,577, one byte over the body limit. A size of 1ffffffffffffffff has 17 hex digits and
    // does not fit in 64 bits.
    const Case cases[] = {
        {"length and chunked together",
         post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"chunked and length together",
         post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\nhello", 400},
        {"differing duplicate lengths",
         post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 400},
        {"length with a plus", post + "Content-Length: +5\r\n\r\nhello", 400},
        {"negative length", post + "Content-Length: -1\r\n\r\n", 400},
        {"two numbers in a length", post + "Content-Length: 5 5\r\n\r\nhello", 400},
        {"length as a list", post + "Content-Length: 5,5\r\n\r\nhello", 400},
        {"empty length", post + "Content-Length:\r\n\r\n", 400},
        {"hexadecimal length", post + "Content-Length: 0x5\r\n\r\nhello", 400},
        {"overflowing length", post + "Content-Length: 99999999999999999999999\r\n\r\n", 400},
        {"gzip transfer coding", post + "Transfer-Encoding: gzip\r\n\r\n", 400},
        {"chunked after another coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         400},
        {"two transfer-encoding lines",
         post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"chunked in HTTP/1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         400},
        {"chunk size not hexadecimal",
         post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", 400},
        {"chunk size with a sign",
         post + "Transfer-Encoding: chunked\r\n\r\n+5\r\nhello\r\n0\r\n\r\n", 400},
        {"chunk size with 0x", post + "Transfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n",
         400},
        {"empty chunk size", post + "Transfer-Encoding: chunked\r\n\r\n\r\nhello\r\n0\r\n\r\n",
         400},
        {"two chunk sizes", post + "Transfer-Encoding: chunked\r\n\r\n5 5\r\nhello\r\n0\r\n\r\n",
         400},
        {"overflowing chunk size",
         post + "Transfer-Encoding: chunked\r\n\r\n1ffffffffffffffff\r\nhello\r\n0\r\n\r\n", 400},
        {"chunk longer than its size",
         post + "Transfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n", 400},
        {"folded header line", post + "X-Note: one\r\n two\r\n\r\n", 400},
        {"header line without a colon", post + "X-Note one\r\n\r\n", 400},
        {"space before the colon", post + "Content-Length : 5\r\n\r\nhello", 400},
        {"tab before the colon", post + "X-Note\t: one\r\n\r\n", 400},
        {"bare CR in a value", post + "X-Note: one\rtwo\r\n\r\n", 400},
        {"request line without a version", "GET /\r\n" + kHost + "\r\n", 400},
        {"request line with two spaces", "GET  / HTTP/1.1\r\n" + kHost + "\r\n", 400},
        {"request line with a fourth part", "GET / HTTP/1.1 x\r\n" + kHost + "\r\n", 400},
        {"HTTP/2.0 on this port", "GET / HTTP/2.0\r\n" + kHost + "\r\n", 400},
        {"unknown protocol", "GET / XTTP/1.1\r\n" + kHost + "\r\n", 400},
        {"target not a path", "GET index.html HTTP/1.1\r\n" + kHost + "\r\n", 400},
        {"no Host in HTTP/1.1", "GET / HTTP/1.1\r\nAccept: */*\r\n\r\n", 400},
        {"two Host lines", "GET / HTTP/1.1\r\n" + kHost + kHost + "\r\n", 400},
        {"two hosts in one Host line", "GET / HTTP/1.1\r\nHost: a, b\r\n\r\n", 400},
        {"two hosts in one Host line without a space", "GET / HTTP/1.1\r\nHost: a,b\r\n\r\n",
         400},
        {"an empty host beside one", "GET / HTTP/1.1\r\nHost: a,\r\n\r\n", 400},
        {"PUT", "PUT / HTTP/1.1\r\n" + kHost + "Content-Length: 0\r\n\r\n", 405},
        {"DELETE", "DELETE / HTTP/1.1\r\n" + kHost + "\r\n", 405},
        {"OPTIONS", "OPTIONS / HTTP/1.1\r\n" + kHost + "\r\n", 405},
        {"lower-case get", "get / HTTP/1.1\r\n" + kHost + "\r\n", 405},
        {"length one byte over the limit",
         post + "Content-Length: " + std::to_string(kMaxHttpBodyBytes + 1) + "\r\n\r\n", 413},
        {"one chunk over the limit", post + "Transfer-Encoding: chunked\r\n\r\n100001\r\n", 413},
        {"head over 16 KiB", post + "X-Note: " + std::string(kMaxHttpHeadBytes, 'a') + "\r\n\r\n",
         431},
        {"head of many lines over 16 KiB",
         post +
             [] {
                 // 2,000 short lines of 13 to 16 bytes each come to 30,890 bytes, so the head is
                 // too large only in total, not because of any single line.
                 std::string lines;
                 for (int i = 0; i < 2000; ++i)
                     lines += "X-Line-" + std::to_string(i) + ": x\r\n";
                 return lines;
             }() +
             "\r\n",
         431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttpConnection connection(server_.Port());
        ASSERT_TRUE(connection.IsOpen());
        connection.Send(c.request);
        const std::optional<TRawHttpReply> reply = connection.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status) << reply->body;
        EXPECT_FALSE(reply->body.empty());
        EXPECT_EQ(reply->body.find('\t'), std::string::npos);
        // Even an error reply states that it closes the connection, so a client does not try to
        // send its next request on it.
        EXPECT_EQ(reply->Header("Connection"), "close");
        EXPECT_TRUE(connection.ClosedByPeer());
    }
}

TEST_F(HttpFrontEndTest, GetAndPostReachTheServiceWithTheRequestAsSent)
{
    struct Case {
        const char* what;
        std::string request;
        std::vector<std::string> seen;  // the echo's lines
    };
    // The digest the echo reports for every request without a body.
    const std::string digestOfNothing = BodyDigest({});
    // The expected lines show how the request is passed on. The X-Note value's outer spaces are
    // trimmed. An absolute-form target is reduced to its path and query. A chunk extension and the
    // trailer are dropped. An HTTP/1.0 request without Host has no header lines. Empty lines
    // before the request line are skipped.
    const Case cases[] = {
        {"a GET with a query",
         "GET /cgi-bin/s.cgi?a=1&b=%7C HTTP/1.1\r\n" + kHost + "X-Note:  spaced \r\n\r\n",
         {"GET", "/cgi-bin/s.cgi?a=1&b=%7C", "0", digestOfNothing, "plain", "127.0.0.1",
          "Host: 127.0.0.1", "X-Note: spaced"}},
        {"a POST with a length",
         Post("/script.php", "Content-Type: application/x-www-form-urlencoded\r\n", "m:abc"),
         {"POST", "/script.php", "5", BodyDigest("m:abc"), "plain", "127.0.0.1", "Host: 127.0.0.1",
          "Content-Type: application/x-www-form-urlencoded", "Content-Length: 5"}},
        {"a chunked POST with an extension and a trailer",
         "POST / HTTP/1.1\r\n" + kHost +
             "Transfer-Encoding: chunked\r\n\r\n2;x=y\r\nm:\r\n3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n",
         {"POST", "/", "5", BodyDigest("m:abc"), "plain", "127.0.0.1", "Host: 127.0.0.1",
          "Transfer-Encoding: chunked"}},
        {"HTTP/1.0 without a Host",
         "GET /x HTTP/1.0\r\n\r\n",
         {"GET", "/x", "0", digestOfNothing, "plain", "127.0.0.1"}},
        {"the absolute form a proxy sends",
         "GET http://example.org:80/a?b HTTP/1.1\r\nHost: example.org\r\n\r\n",
         {"GET", "/a?b", "0", digestOfNothing, "plain", "127.0.0.1", "Host: example.org"}},
        {"empty lines before the request",
         "\r\n\r\nGET / HTTP/1.1\r\n" + kHost + "\r\n",
         {"GET", "/", "0", digestOfNothing, "plain", "127.0.0.1", "Host: 127.0.0.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttpConnection connection(server_.Port());
        connection.Send(c.request);
        const std::optional<TRawHttpReply> reply = connection.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->Header("Content-Type"), "text/plain; charset=utf-8");
        // Comparing the whole list checks the header lines too: no header is added, dropped or
        // reordered.
        EXPECT_EQ(Lines(reply->body), c.seen);
    }
}

TEST_F(HttpFrontEndTest, TheBodyLimitIsOneMebibyteForEveryContentTypeAndForChunks)
{
    struct Case {
        const char* what;
        const char* contentType;  // null: none
        bool chunked;
        size_t size;
        int status;
    };
    const Case cases[] = {
        {"form at the limit", "application/x-www-form-urlencoded", false, kMaxHttpBodyBytes, 200},
        {"octet stream at the limit", "application/octet-stream", false, kMaxHttpBodyBytes, 200},
        {"no content type at the limit", nullptr, false, kMaxHttpBodyBytes, 200},
        {"chunked at the limit", "application/x-www-form-urlencoded", true, kMaxHttpBodyBytes, 200},
        {"form one byte over", "application/x-www-form-urlencoded", false, kMaxHttpBodyBytes + 1,
         413},
        {"octet stream one byte over", "application/octet-stream", false, kMaxHttpBodyBytes + 1,
         413},
        {"chunked one byte over", "application/x-www-form-urlencoded", true, kMaxHttpBodyBytes + 1,
         413},
    };
    // The test names one mebibyte, so the constant is pinned here as well as used.
    EXPECT_EQ(kMaxHttpBodyBytes, 1048576u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body(c.size, 'x');
        // Every 997th byte is changed, so a byte lost or moved in the body shows in the digest.
        for (size_t i = 0; i < body.size(); i += 997)
            body[i] = static_cast<char>('a' + i % 26);
        const std::string type =
            c.contentType ? std::string("Content-Type: ") + c.contentType + "\r\n" : "";
        // A chunked body in 65,536-byte pieces is 16 whole chunks at the limit; one byte over adds
        // a 17th chunk of one byte.
        const std::string request = c.chunked ? "POST / HTTP/1.1\r\n" + kHost + type +
                                                    "Transfer-Encoding: chunked\r\n\r\n" +
                                                    Chunked(body, 65536)
                                              : Post("/", type, body);
        RawHttpConnection connection(server_.Port());
        connection.Send(request);
        const std::optional<TRawHttpReply> reply = connection.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        if (c.status == 200) {
            const std::vector<std::string> seen = Lines(reply->body);
            ASSERT_GE(seen.size(), 4u);
            EXPECT_EQ(seen[2], std::to_string(c.size));
            EXPECT_EQ(seen[3], BodyDigest(QByteArray::fromStdString(body)));
        } else {
            // A refused body leaves the rest of its bytes unread, so the connection cannot be used
            // again and must be closed.
            EXPECT_TRUE(connection.ClosedByPeer());
        }
    }
}

TEST_F(HttpFrontEndTest, AClientWaitingForContinueGetsItAndThenTheReply)
{
    RawHttpConnection connection(server_.Port());
    const std::string body(4000, 'b');
    connection.Send("POST /script.php HTTP/1.1\r\n" + kHost +
                    "Expect: 100-continue\r\nContent-Length: 4000\r\n\r\n");
    // The body is held back until the interim 100 arrives, so the server must send it before the
    // body exists.
    const std::optional<TRawHttpReply> interim = connection.ReadReply();
    ASSERT_TRUE(interim);
    EXPECT_EQ(interim->status, 100);
    connection.Send(body);
    const std::optional<TRawHttpReply> reply = connection.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(Lines(reply->body)[2], "4000");
}

TEST_F(HttpFrontEndTest, PipelinedRequestsAreAllAnsweredInOrder)
{
    RawHttpConnection connection(server_.Port());
    // All three requests go in one write. The POST's three body bytes must be consumed exactly, or
    // the third request line would be misread.
    connection.Send("GET /first HTTP/1.1\r\n" + kHost + "\r\n" + Post("/second", "", "two") +
                    "GET /third HTTP/1.1\r\n" + kHost + "\r\n");
    for (const char* target : {"/first", "/second", "/third"}) {
        SCOPED_TRACE(target);
        const std::optional<TRawHttpReply> reply = connection.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(Lines(reply->body)[1], target);
    }
}

TEST_F(HttpFrontEndTest, TenStreamedRepliesComeOneAfterAnotherOnOneKeptAliveConnection)
{
    // Streamed replies, whose last chunk goes in a write of its own: with
    // Nagle's algorithm against the client's delayed ACK each would wait ~40 ms.
    // How long the ten take is bench_front_end_latency's figure.
    TServedFrontEnd server([](const THttpRequest& request) {
        THttpReply reply = EchoReply(request);
        // The lambda copies the echo text when it is created, before body is cleared below. So the
        // reply is sent only through the writer, with chunked framing.
        reply.bodyWriter = [text = reply.body](const TBodySink& sink) {
            return sink(text.constData(), static_cast<size_t>(text.size()));
        };
        reply.body.clear();
        return reply;
    });
    RawHttpConnection connection(server.Port());
    // Each reply is read before the next request is sent, so every streamed reply has to come out
    // whole on its own.
    for (int i = 0; i < 10; ++i) {
        const std::string target = "/request-" + std::to_string(i);
        connection.Send(Post(target, "", "m:" + std::to_string(i)));
        const std::optional<TRawHttpReply> reply = connection.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(Lines(reply->body)[1], target);
    }
}

TEST_F(HttpFrontEndTest, RepliesComeWholeWithTheirFraming)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("update.bin"));
    // The first byte differs from the rest, so a file sent shifted by one or more bytes does not
    // match.
    QByteArray fileData(300000, 'f');
    fileData[0] = '#';
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(fileData);
    }
    // Pieces of every size: empty, one byte, one row, and more than a chunk.
    std::string streamed;
    // An empty piece must not end the chunked body early, because a chunk of size zero is the end
    // of the body.
    const std::vector<std::string> pieces = {"", "1", "row\t2\n", std::string(100000, 'r'),
                                             "last\n"};
    for (const std::string& piece : pieces)
        streamed += piece;
    TServedFrontEnd server([&](const THttpRequest& request) {
        THttpReply reply;
        const QString path = request.target;
        if (path == QLatin1String("/file")) {
            reply.contentType = "application/octet-stream";
            reply.bodyFile = file;
        } else if (path == QLatin1String("/missing")) {
            // The file named here is never created; the expected reply is a 404 with the nine-byte
            // text "Not found".
            reply.bodyFile = dir.filePath(QStringLiteral("nothing"));
        } else if (path.startsWith(QLatin1String("/stream"))) {
            const bool cut = path == QLatin1String("/stream-cut");
            reply.bodyWriter = [&pieces, cut](const TBodySink& sink) {
                for (const std::string& piece : pieces)
                    if (!sink(piece.data(), piece.size()))
                        return false;
                // /stream-cut sends every piece and then reports failure, so the client must never
                // see the final zero chunk.
                return !cut;
            };
        } else {
            reply.status = 201;
            reply.body = "created";
        }
        return reply;
    });
    struct Case {
        const char* what;
        std::string request;
        int status;
        std::string body;
        std::optional<std::string> length;  // the Content-Length sent, none when chunked or closed
        bool chunked;
        bool closed;  // the connection ends after the reply
    };
    // A stream to HTTP/1.1 is chunked and has no length. A stream to HTTP/1.0 has neither and is
    // ended by the close. Bodies and files carry their exact length.
    const Case cases[] = {
        {"a body", "GET /text HTTP/1.1\r\n" + kHost + "\r\n", 201, "created", "7", false, false},
        {"a file", "GET /file HTTP/1.1\r\n" + kHost + "\r\n", 200, fileData.toStdString(), "300000",
         false, false},
        {"a missing file", "GET /missing HTTP/1.1\r\n" + kHost + "\r\n", 404, "Not found", "9",
         false, false},
        {"a stream to HTTP/1.1", "GET /stream HTTP/1.1\r\n" + kHost + "\r\n", 200, streamed,
         std::nullopt, true, false},
        {"a stream to HTTP/1.0", "GET /stream HTTP/1.0\r\n\r\n", 200, streamed, std::nullopt, false,
         true},
        {"a body to Connection: close",
         "GET /text HTTP/1.1\r\n" + kHost + "Connection: close\r\n\r\n", 201, "created", "7", false,
         true},
        // What came after it is never read: the closing must not destroy the reply.
        {"a file to Connection: close with more requests behind",
         "GET /file HTTP/1.1\r\n" + kHost + "Connection: close\r\n\r\nPOST /text HTTP/1.1\r\n" +
             kHost + "Content-Length: 20000\r\n\r\n" + std::string(20000, 'p'),
         200, fileData.toStdString(), "300000", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttpConnection connection(server.Port());
        connection.Send(c.request);
        const std::optional<TRawHttpReply> reply = connection.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_TRUE(reply->body == c.body);
        EXPECT_EQ(reply->Header("Content-Length"), c.length);
        EXPECT_EQ(reply->chunked, c.chunked);
        // A closed case must both announce the close in its header and then actually close the
        // connection.
        if (c.closed) {
            EXPECT_EQ(reply->Header("Connection"), "close");
            EXPECT_TRUE(connection.ClosedByPeer());
        } else {
            // Still open: a second request is answered.
            connection.Send("GET /text HTTP/1.1\r\n" + kHost + "\r\n");
            const std::optional<TRawHttpReply> next = connection.ReadReply();
            ASSERT_TRUE(next);
            EXPECT_EQ(next->body, "created");
        }
    }
    // A writer that stops early cuts the connection before the last chunk.
    RawHttpConnection cut(server.Port());
    // With no final chunk, ReadReply never finds a whole reply, only the close.
    cut.Send("GET /stream-cut HTTP/1.1\r\n" + kHost + "\r\n");
    EXPECT_FALSE(cut.ReadReply());
    EXPECT_TRUE(cut.ClosedByPeer());
}

}  // namespace

namespace {

TEST(HttpFrontEndProxyTest, OnlyTheTrustedProxyNamesARequestsClient)
{
    TListenOptions behindProxy;
    behindProxy.trustedProxy = QStringLiteral("127.0.0.1");
    TServedFrontEnd proxied(EchoReply, THttpLimits(), behindProxy);
    TServedFrontEnd direct(EchoReply);
    struct Case {
        const char* what;
        // A Case holds a reference, so cases must not outlive proxied or direct, which are
        // declared before it.
        const TServedFrontEnd& server;
        std::string headers;
        std::string client;  // the remote address the service sees
    };
    // The proxied server takes the last X-Forwarded-For entry, and from two lines with differently
    // cased names, the last line's. An entry that is not an address, or no header at all, leaves
    // the socket's address. The direct server ignores the header.
    const Case cases[] = {
        {"named by the proxy", proxied, "X-Forwarded-For: 198.51.100.7\r\n", "198.51.100.7"},
        {"the proxy's entry last", proxied, "X-Forwarded-For: 10.1.1.1, 198.51.100.7\r\n",
         "198.51.100.7"},
        {"the last of two lines", proxied,
         "X-Forwarded-For: 10.1.1.1\r\nx-forwarded-for: 198.51.100.7\r\n", "198.51.100.7"},
        {"no address named", proxied, "X-Forwarded-For: unknown\r\n", "127.0.0.1"},
        {"none named", proxied, "", "127.0.0.1"},
        {"no proxy trusted", direct, "X-Forwarded-For: 198.51.100.7\r\n", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttpConnection connection(c.server.Port());
        connection.Send("GET / HTTP/1.1\r\n" + kHost + c.headers + "\r\n");
        const std::optional<TRawHttpReply> reply = connection.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(Lines(reply->body)[5], c.client);
    }
}

}  // namespace
