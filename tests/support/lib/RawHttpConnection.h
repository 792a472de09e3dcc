#pragma once
// A plain TCP connection to a port of 127.0.0.1 for tests that speak HTTP
// byte by byte: they send exactly the bytes a hostile or unusual client would
// and read the server's replies as they come. Every wait is bounded by a
// deadline on the socket; nothing sleeps.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One reply as read from the wire.
struct TRawHttpReply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, values trimmed
    std::string body;                                          // decoded when it came chunked
    bool chunked = false;

    // The first header of this name (any case), or nothing.
    std::optional<std::string> Header(std::string_view name) const
    {
        for (const auto& [n, v] : headers) {
            if (n.size() == name.size() &&
                std::equal(n.begin(), n.end(), name.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return v;
        }
        return std::nullopt;
    }
};

class RawHttpConnection {
public:
    static constexpr std::chrono::milliseconds kDefaultLimit{10000};

    explicit RawHttpConnection(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (fd_ >= 0 &&
            ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) {
            const int yes = 1;
            ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        }
    }
    ~RawHttpConnection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawHttpConnection(const RawHttpConnection&) = delete;
    RawHttpConnection& operator=(const RawHttpConnection&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // All of `bytes`; false when the connection refused them.
    bool Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // The next reply, its body framed by Content-Length, chunks or the
    // closing; nothing when no whole reply came within `limit`.
    std::optional<TRawHttpReply> ReadReply(std::chrono::milliseconds limit = kDefaultLimit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string line;
        if (!ReadLine(line, deadline) || line.rfind("HTTP/1.", 0) != 0 || line.size() < 12)
            return std::nullopt;
        TRawHttpReply reply;
        reply.status = std::atoi(line.c_str() + 9);
        for (;;) {
            if (!ReadLine(line, deadline))
                return std::nullopt;
            if (line.empty())
                break;
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                return std::nullopt;
            size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            reply.headers.emplace_back(line.substr(0, colon), line.substr(start));
        }
        // "100 Continue" and other interim replies stand alone: the real one follows.
        if (reply.status >= 100 && reply.status < 200)
            return reply;
        if (const auto length = reply.Header("Content-Length")) {
            const size_t size = std::strtoull(length->c_str(), nullptr, 10);
            if (!Fill(size, deadline))
                return std::nullopt;
            reply.body = Take(size);
            return reply;
        }
        const auto encoding = reply.Header("Transfer-Encoding");
        if (encoding && *encoding == "chunked") {
            reply.chunked = true;
            for (;;) {
                if (!ReadLine(line, deadline))
                    return std::nullopt;
                const size_t size = std::strtoull(line.c_str(), nullptr, 16);
                if (size == 0)
                    return ReadLine(line, deadline) && line.empty() ? std::optional(reply)
                                                                    : std::nullopt;
                if (!Fill(size + 2, deadline))
                    return std::nullopt;
                reply.body += Take(size);
                if (Take(2) != "\r\n")
                    return std::nullopt;
            }
        }
        // Neither: the body ends with the connection.
        while (!eof_)
            if (!Receive(deadline))
                return std::nullopt;
        reply.body = Take(buffer_.size());
        return reply;
    }

    // True when the server closes the connection (an end or a reset) within
    // `limit`; bytes that come first are dropped.
    bool ClosedByPeer(std::chrono::milliseconds limit = kDefaultLimit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        buffer_.clear();
        while (!eof_) {
            if (!Receive(deadline))
                return eof_;
            buffer_.clear();
        }
        return true;
    }

    // Waits up to `limit` for bytes or the end; true when either came.
    bool Readable(std::chrono::milliseconds limit)
    {
        if (!buffer_.empty() || eof_)
            return true;
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(limit.count())) > 0;
    }

    // The bytes received and not yet read as a reply.
    const std::string& Pending() const { return buffer_; }

private:
    // One receive within the deadline; false on timeout. The end or a reset sets eof_.
    bool Receive(std::chrono::steady_clock::time_point deadline)
    {
        if (eof_)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char data[65536];
        const ssize_t read = ::recv(fd_, data, sizeof data, 0);
        if (read <= 0) {
            if (read < 0 && errno == EINTR)
                return true;
            eof_ = true;
            return true;
        }
        buffer_.append(data, static_cast<size_t>(read));
        return true;
    }
    bool Fill(size_t size, std::chrono::steady_clock::time_point deadline)
    {
        while (buffer_.size() < size)
            if (eof_ || !Receive(deadline))
                return false;
        return true;
    }
    bool ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline)
    {
        size_t end;
        while ((end = buffer_.find("\r\n")) == std::string::npos)
            if (eof_ || !Receive(deadline))
                return false;
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
    }
    std::string Take(size_t size)
    {
        std::string taken = buffer_.substr(0, size);
        buffer_.erase(0, std::min(size, buffer_.size()));
        return taken;
    }

    int fd_ = -1;
    std::string buffer_;
    bool eof_ = false;
};
