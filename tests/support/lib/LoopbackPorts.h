#pragma once
// Ports of 127.0.0.1 for tests of what a client does when nothing answers:
// one that refuses every connection, and one that accepts none.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace loopback_ports_detail {

// Binds a fresh TCP socket of 127.0.0.1 to a port the system chooses; -1 on failure.
inline int BindLoopbackSocket(int flags, bool shareable, int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | flags, 0);
    if (fd < 0)
        return -1;
    if (shareable) {
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace loopback_ports_detail

// A port of 127.0.0.1 held bound but not listening for the life of the
// object: every connection to it is refused, and no free-port search of this
// or another process can hand it out meanwhile. Only a server of this user
// that asks for exactly this port may bind it too (the loopback server does,
// for a server that "comes up later" on a port that refused before).
class ReservedPort {
public:
    ReservedPort()
    {
        fd_ = loopback_ports_detail::BindLoopbackSocket(0, true, &port_);
        if (fd_ < 0)
            ADD_FAILURE() << "cannot reserve a port of 127.0.0.1";
    }
    ~ReservedPort()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port of 127.0.0.1 on which nothing listens: the same one for the whole
// test process, reserved at the first call.
inline int ClosedPort()
{
    static const ReservedPort closed;
    return closed.Port();
}

// A TCP socket on 127.0.0.1 that listens but never accepts: a connection
// gets through, and then no answer ever comes.
class SilentListener {
public:
    explicit SilentListener(int backlog)
    {
        fd_ = loopback_ports_detail::BindLoopbackSocket(0, false, &port_);
        if (fd_ < 0 || ::listen(fd_, backlog) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
    }
    ~SilentListener()
    {
        for (int fd : clients_)
            ::close(fd);
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // Connects clients until the accept queue is full (a backlog of 0 holds
    // one), so further connection attempts get no answer at all. Returns once
    // the queue holds a connection, or fails the test after a few seconds.
    void FillQueue()
    {
        constexpr int kClients = 2;
        constexpr int kQueuedWaitMs = 5000;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        for (int i = 0; i < kClients; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            clients_.push_back(fd);
        }
        // The listening socket reads as ready once a connection waits in its queue.
        pollfd queued{fd_, POLLIN, 0};
        if (::poll(&queued, 1, kQueuedWaitMs) != 1)
            ADD_FAILURE() << "no connection reached the queue of port " << port_;
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> clients_;
};
