/*
 * Takes one connection's bytes through Feed into a single growing buffer, and on each Next walks a
 * state machine: head lines, then a body of a fixed length or chunk sizes, chunk data and the line
 * end after each chunk, then trailer lines, until a whole request is ready or the parser refuses.
 * pos_ marks the first unread byte, and scan_ marks where the search for a line end resumes, so a
 * line that arrives over many small feeds is not searched again from its start. Take moves the
 * finished request out and resets the per-request state but keeps the bytes after it, so pipelined
 * requests are read in order. After Refuse, Feed ignores input and Next keeps returning Refused.
 */
#include "server/http/HttpRequestParser.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// Longest chunk-size line, extensions included.
constexpr std::size_t kMaxChunkLineBytes = 1024;
// Most of a body reserved before its bytes come.
constexpr std::size_t kReservedBodyBytes = 64 * 1024;
// Consumed bytes kept in front of the buffer before it is compacted.
constexpr std::size_t kCompactAfterBytes = 64 * 1024;

// The limit is built into the text once, during static initialization.
const std::string kBodyTooLarge =
    "Request body too large: the limit is " + std::to_string(kMaxHttpBodyBytes) + " bytes";
const std::string kHeadTooLarge =
    "Request head too large: the limit is " + std::to_string(kMaxHttpHeadBytes) + " bytes";

// RFC 9110 token characters: methods and header names.
bool IsTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// An empty string is not a token, so an empty method or header name (a line such as ": x") is
// refused.
bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return IsTokenChar(static_cast<unsigned char>(c));
    });
}

// Field values and chunk extensions: no control character but TAB.
bool HasControlChar(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        // DEL counts as a control character and TAB does not; bytes from 0x80 up pass.
        return (c < 0x20 && c != '\t') || c == 0x7F;
    });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // Case is folded for ASCII letters only, with no locale: "HOST" equals "host", and other bytes
    // must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Only spaces and tabs are trimmed, the whitespace HTTP allows around a field value.
std::string_view TrimWhitespace(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Plain decimal digits only: no sign, no space, no list, nothing empty.
bool ReadContentLength(std::string_view text, std::uint64_t& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // This tests whether value * 10 + digit would pass the uint64 maximum, before the multiply
        // runs. "18446744073709551616", one more than the maximum, fails on its last digit.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// Returns -1 for a character that is not a hex digit, which ends the scan of a chunk size.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

void THttpRequestParser::Feed(const char* data, std::size_t size)
{
    if (state_ == TPart::Refused)
        return;
    // The buffer is compacted only when at least 64 KiB has been consumed and that is at least
    // half of it, so erasing stays cheap per byte. For example, pos_ 70000 in a 100000-byte buffer
    // triggers it. scan_ is moved by the same amount.
    if (pos_ >= kCompactAfterBytes && pos_ * 2 >= buffer_.size()) {
        buffer_.erase(0, pos_);
        scan_ -= pos_;
        pos_ = 0;
    }
    buffer_.append(data, size);
}

THttpRequestParser::TState THttpRequestParser::Refuse(int status, std::string text)
{
    state_ = TPart::Refused;
    refusal_ = {status, std::move(text)};
    return TState::Refused;
}

bool THttpRequestParser::NextLine(std::string& line, bool& tooLong, std::size_t limit)
{
    tooLong = false;
    // The search starts at whichever is later, scan_ or pos_, because consuming body bytes moves
    // pos_ without moving scan_.
    const std::size_t end = buffer_.find('\n', std::max(scan_, pos_));
    if (end == std::string::npos) {
        scan_ = buffer_.size();
        // Without a line end, the line is too long once the unread bytes exceed `limit`.
        tooLong = buffer_.size() - pos_ > limit;
        return false;
    }
    // The limit counts the line's ending as well.
    if (end + 1 - pos_ > limit) {
        tooLong = true;
        return false;
    }
    std::size_t length = end - pos_;
    // A bare LF is accepted as a line end, and one CR before it is dropped. Any other CR stays in
    // the line for the caller to refuse.
    if (length > 0 && buffer_[end - 1] == '\r')
        --length;
    line.assign(buffer_, pos_, length);
    // Every byte of the line, its ending included, counts toward the head limit.
    headBytes_ += end + 1 - pos_;
    pos_ = end + 1;
    scan_ = pos_;
    return true;
}

THttpRequestParser::TState THttpRequestParser::Next()
{
    std::string line;
    bool tooLong = false;
    for (;;) {
        switch (state_) {
        case TPart::Head:
        case TPart::Trailer: {
            // This is what is left of the 16 KiB allowance; the min keeps the subtraction from
            // wrapping. With headBytes_ at 16000, left is 384.
            const std::size_t left = kMaxHttpHeadBytes - std::min(headBytes_, kMaxHttpHeadBytes);
            if (!NextLine(line, tooLong, left))
                return tooLong ? Refuse(431, kHeadTooLarge) : TState::NeedMore;
            // A CR that survives NextLine, such as the first of two CRs before an LF, is refused.
            if (line.find('\r') != std::string::npos)
                return Refuse(400, "Bad request: a CR inside a line");
            // Trailer lines are checked like header lines; an empty line completes the request.
            if (state_ == TPart::Trailer) {
                if (line.empty()) {
                    state_ = TPart::Complete;
                } else if (!ReadHeaderLine(line)) {
                    return TState::Refused;
                }
                // Trailer fields are read for their syntax only: nothing here uses them.
                if (state_ == TPart::Trailer)
                    request_.headers.pop_back();
                continue;
            }
            // Empty lines before the request line are skipped.
            if (!haveRequestLine_) {
                // Empty lines before a request are allowed.
                if (!line.empty() && !ReadRequestLine(line))
                    return TState::Refused;
                continue;
            }
            if (line.empty()) {
                if (HeadEnded() == TState::Refused)
                    return TState::Refused;
                continue;
            }
            if (!ReadHeaderLine(line))
                return TState::Refused;
            continue;
        }
        case TPart::Body:
        case TPart::ChunkData: {
            // The parser takes what has arrived, up to what is still owed. The cast cannot
            // truncate, because the result is at most the buffer's unread size.
            const std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer_.size() - pos_, remaining_));
            request_.body.append(buffer_, pos_, take);
            pos_ += take;
            remaining_ -= take;
            if (remaining_ > 0)
                return TState::NeedMore;
            state_ = state_ == TPart::Body ? TPart::Complete : TPart::ChunkDataEnd;
            continue;
        }
        case TPart::ChunkDataEnd: {
            // The CRLF after a chunk's data.
            const std::size_t available = buffer_.size() - pos_;
            if (available == 0)
                return TState::NeedMore;
            std::size_t ending = 0;
            // LF or CRLF must follow chunk data; any other byte means the chunk ran past its
            // declared size.
            if (buffer_[pos_] == '\n') {
                ending = 1;
            } else if (buffer_[pos_] == '\r') {
                // A lone CR at the end of the buffer waits for the next byte before deciding.
                if (available < 2)
                    return TState::NeedMore;
                if (buffer_[pos_ + 1] == '\n')
                    ending = 2;
            }
            if (ending == 0)
                return Refuse(400, "Bad request: a chunk longer than its size");
            pos_ += ending;
            scan_ = pos_;
            state_ = TPart::ChunkSize;
            continue;
        }
        case TPart::ChunkSize: {
            // NextLine adds to headBytes_; it is put back so chunk-size lines never use up the
            // trailer's allowance.
            const std::size_t before = headBytes_;
            // A chunk-size line over 1024 bytes gets 400, not 431.
            if (!NextLine(line, tooLong, kMaxChunkLineBytes))
                return tooLong ? Refuse(400, "Bad request: a malformed chunk size")
                               : TState::NeedMore;
            headBytes_ = before;  // chunk lines are not counted as a head
            if (ReadChunkSize(line) == TState::Refused)
                return TState::Refused;
            continue;
        }
        case TPart::Complete: return TState::Request;
        case TPart::Refused: return TState::Refused;
        }
    }
}

bool THttpRequestParser::ReadRequestLine(const std::string& line)
{
    // Exactly two spaces are required, so "GET /a  HTTP/1.1", with two spaces before the version,
    // is refused.
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || line.find(' ', second + 1) != std::string::npos) {
        Refuse(400, "Bad request: a malformed request line");
        return false;
    }
    const std::string_view text(line);
    const std::string_view method = text.substr(0, first);
    std::string_view target = text.substr(first + 1, second - first - 1);
    const std::string_view version = text.substr(second + 1);
    if (!IsToken(method)) {
        Refuse(400, "Bad request: a malformed method");
        return false;
    }
    // The version must match exactly, case included.
    if (version == "HTTP/1.1") {
        request_.minorVersion = 1;
    } else if (version == "HTTP/1.0") {
        request_.minorVersion = 0;
    } else {
        Refuse(400, "Bad request: an unsupported HTTP version");
        return false;
    }
    // Spaces, control characters and DEL in the target are checked before the absolute form is
    // cut.
    const bool badChar = std::any_of(target.begin(), target.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7F;
    });
    // The absolute form a proxy would send is cut to its path and query.
    std::string origin;
    bool absolute = false;
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (!StartsWithIgnoringCase(target, scheme))
            continue;
        absolute = true;
        const std::string_view rest = target.substr(scheme.size());
        const std::size_t path = rest.find_first_of("/?");
        if (path == std::string_view::npos || rest[path] == '?')
            origin = "/";
        if (path != std::string_view::npos)
            origin.append(rest.substr(path));
        break;
    }
    // Any other form, such as "*" or "host:443", leaves origin empty and is refused below.
    if (!absolute && !target.empty() && target.front() == '/')
        origin.assign(target);
    if (badChar || origin.empty()) {
        Refuse(400, "Bad request: a malformed request target");
        return false;
    }
    request_.method.assign(method);
    request_.target = std::move(origin);
    haveRequestLine_ = true;
    return true;
}

bool THttpRequestParser::ReadHeaderLine(const std::string& line)
{
    // The caller passes only non-empty lines. A line starting with whitespace would continue the
    // previous header, and that is refused.
    if (line.front() == ' ' || line.front() == '\t') {
        Refuse(400, "Bad request: a folded header line");
        return false;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
        Refuse(400, "Bad request: a header line without a colon");
        return false;
    }
    const std::string_view text(line);
    const std::string_view name = text.substr(0, colon);
    // The name must be a token, so "Host : x", with a space before the colon, is refused.
    if (!IsToken(name)) {
        Refuse(400, "Bad request: a malformed header name");
        return false;
    }
    const std::string_view value = TrimWhitespace(text.substr(colon + 1));
    if (HasControlChar(value)) {
        Refuse(400, "Bad request: a control character in a header value");
        return false;
    }
    request_.headers.emplace_back(std::string(name), std::string(value));
    return true;
}

THttpRequestParser::TState THttpRequestParser::HeadEnded()
{
    int hosts = 0;
    int transferEncodings = 0;
    std::string_view transferEncoding;
    bool haveLength = false;
    std::uint64_t length = 0;
    bool close = false;
    bool expect = false;
    // Headers are checked only once the head has ended; names are compared ignoring case.
    for (const auto& [name, value] : request_.headers) {
        if (EqualsIgnoringCase(name, "Host")) {
            ++hosts;
            // One host only: a list would be read differently by a proxy in front of us.
            if (value.find(',') != std::string::npos)
                return Refuse(400, "Bad request: more than one host in the Host header");
        } else if (EqualsIgnoringCase(name, "Content-Length")) {
            std::uint64_t given = 0;
            if (!ReadContentLength(value, given))
                return Refuse(400, "Bad request: a malformed Content-Length");
            // Repeated Content-Length headers are allowed only when all carry the same value.
            if (haveLength && given != length)
                return Refuse(400, "Bad request: differing Content-Length values");
            haveLength = true;
            length = given;
        } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
            ++transferEncodings;
            // Only the last value is kept; a second Transfer-Encoding header is refused below
            // through the count.
            transferEncoding = value;
        } else if (EqualsIgnoringCase(name, "Connection")) {
            // The Connection header is split on commas, so "keep-alive, Close" sets close.
            std::string_view rest(value);
            while (!rest.empty()) {
                const std::size_t comma = std::min(rest.find(','), rest.size());
                if (EqualsIgnoringCase(TrimWhitespace(rest.substr(0, comma)), "close"))
                    close = true;
                rest.remove_prefix(std::min(comma + 1, rest.size()));
            }
        } else if (EqualsIgnoringCase(name, "Expect")) {
            // When Expect appears more than once, the last one decides.
            expect = EqualsIgnoringCase(value, "100-continue");
        }
    }
    if (hosts > 1)
        return Refuse(400, "Bad request: more than one Host header");
    // Only HTTP/1.0 may omit Host.
    if (hosts == 0 && request_.minorVersion == 1)
        return Refuse(400, "Bad request: no Host header");
    const bool chunked = transferEncodings > 0;
    if (chunked) {
        if (haveLength)
            return Refuse(400, "Bad request: both Content-Length and Transfer-Encoding");
        if (request_.minorVersion == 0)
            return Refuse(400, "Bad request: Transfer-Encoding in an HTTP/1.0 request");
        // The encoding must be exactly "chunked", alone; "gzip, chunked" is refused.
        if (transferEncodings > 1 || !EqualsIgnoringCase(transferEncoding, "chunked"))
            return Refuse(400, "Bad request: a Transfer-Encoding other than chunked");
    }
    // The method is checked case-sensitively, and only after framing has been checked.
    if (request_.method != "GET" && request_.method != "POST")
        return Refuse(405, "Method not allowed: only GET and POST are served");
    // A body of exactly 1 MiB is accepted; one byte more gets 413.
    if (length > kMaxHttpBodyBytes)
        return Refuse(413, kBodyTooLarge);
    request_.keepAlive = request_.minorVersion == 1 && !close;
    // 100 Continue is offered only to HTTP/1.1 requests that have a body to come.
    expectContinue_ = expect && request_.minorVersion == 1 && (chunked || length > 0);
    headBytes_ = 0;
    if (chunked) {
        state_ = TPart::ChunkSize;
    } else if (length > 0) {
        // Reserved only up to a piece: an announced length costs nothing until it comes.
        request_.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, kReservedBodyBytes)));
        remaining_ = length;
        state_ = TPart::Body;
    } else {
        state_ = TPart::Complete;
    }
    // NeedMore here only returns to Next's loop, which goes on in the new state.
    return TState::NeedMore;
}

THttpRequestParser::TState THttpRequestParser::ReadChunkSize(const std::string& line)
{
    const std::string_view text(line);
    std::size_t i = 0;
    std::uint64_t size = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        // If size already exceeds max >> 4, the next shift would lose high bits.
        if (size > (std::numeric_limits<std::uint64_t>::max() >> 4))
            return Refuse(400, "Bad request: a malformed chunk size");
        size = (size << 4) | static_cast<std::uint64_t>(HexDigit(text[i]));
    }
    // At least one hex digit must open the line.
    if (i == 0)
        return Refuse(400, "Bad request: a malformed chunk size");
    // After the digits only whitespace or a ";" extension may follow. "1a;n=v" gives 26 bytes; "1a
    // x" is refused.
    const std::string_view rest = TrimWhitespace(text.substr(i));
    if (!rest.empty() &&
        (rest.front() != ';' || HasControlChar(rest) || line.find('\r') != std::string::npos))
        return Refuse(400, "Bad request: a malformed chunk size");
    // The zero-size chunk ends the data; the trailer then gets a fresh 16 KiB allowance.
    if (size == 0) {
        state_ = TPart::Trailer;
        headBytes_ = 0;
        return TState::NeedMore;
    }
    // The cap applies to the decoded total. body.size() never exceeds the limit, because each
    // earlier chunk passed this test, so the subtraction cannot wrap. With 1048000 bytes held, a
    // chunk of 0x400 gets 413.
    if (size > kMaxHttpBodyBytes - request_.body.size())
        return Refuse(413, kBodyTooLarge);
    remaining_ = size;
    state_ = TPart::ChunkData;
    return TState::NeedMore;
}

THttpParsedRequest THttpRequestParser::Take()
{
    // The request is moved out, and every per-request field is reset so the next request starts
    // from its request line.
    THttpParsedRequest taken = std::move(request_);
    request_ = THttpParsedRequest();
    state_ = TPart::Head;
    headBytes_ = 0;
    haveRequestLine_ = false;
    expectContinue_ = false;
    remaining_ = 0;
    // Only consumed bytes are dropped; the unread bytes of a pipelined request stay. scan_ is
    // clamped because it may lag behind pos_.
    buffer_.erase(0, pos_);
    scan_ -= std::min(scan_, pos_);
    pos_ = 0;
    return taken;
}
