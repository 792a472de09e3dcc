// The hostile and unlucky clients of the server's fault benchmark
// (scripts/bench-server.sh), on loopback. Each mode prints one line of
// figures beside its goal; none judges them.
//
//   bench_fault_clients crowd PORT BODY_FILE UPDATE_PATH READERS UPLOADS
//       READERS clients ask for the update file at UPDATE_PATH and read none
//       of it, UPLOADS clients send half of a 1 MiB body and stop; meanwhile
//       ten logins (BODY_FILE's first line) are timed, one after another.
//   bench_fault_clients idle PORT BODY_FILE ADDRESSES PER_ADDRESS
//       PER_ADDRESS connections from each of 127.0.0.1 .. 127.0.0.ADDRESSES
//       that send nothing and are opened again as soon as the server closes
//       them; meanwhile ten logins from 127.0.0.200 are timed.
//   bench_fault_clients until-ok PORT BODY_FILE TEXT SECONDS
//       sends the body's first line again and again (a new connection each
//       time) until a reply of status 200 holds TEXT; prints the seconds it
//       took, or that it gave up after SECONDS.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kLogins = 10;
constexpr auto kLoginGoal = 1s;
// A login not answered in this time counts as not answered.
constexpr auto kLoginLimit = 60s;
constexpr std::size_t kBodyBytes = 1024 * 1024;
// A slow reader's receive buffer: the server's reply backs up at once.
constexpr int kSlowReceiveBuffer = 4096;

std::string FirstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

void RaiseFileLimit()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// A TCP connection to 127.0.0.1:port from `source` (0: any), blocking or not; -1 on failure.
int Connect(int port, in_addr_t source, bool blocking, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (source != 0) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = source;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

bool SendAll(int fd, const std::string& bytes, Clock::time_point deadline)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t sent = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            at += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
    }
    return true;
}

std::string Post(const std::string& body)
{
    return "POST /cgi-bin/s.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Connection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Sends the request on a new connection and reads until the server closes;
// true when the reply's status is 200 and it holds `text`.
bool Exchange(int port, in_addr_t source, const std::string& request, const std::string& text,
              std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    const int fd = Connect(port, source, true);
    if (fd < 0)
        return false;
    std::string reply;
    bool ok = SendAll(fd, request, deadline);
    while (ok) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            ok = false;
            break;
        }
        char data[65536];
        const ssize_t read = ::recv(fd, data, sizeof data, 0);
        if (read <= 0)
            break;
        reply.append(data, static_cast<std::size_t>(read));
    }
    ::close(fd);
    return ok && reply.rfind("HTTP/1.1 200", 0) == 0 && reply.find(text) != std::string::npos;
}

// Ten logins one after another: how many were answered, the median and the
// longest time.
void TimeLogins(int port, in_addr_t source, const std::string& body, const char* label)
{
    std::vector<double> times;
    int answered = 0;
    for (int i = 0; i < kLogins; ++i) {
        const auto start = Clock::now();
        answered += Exchange(port, source, Post(body), "\tSuccess\t", kLoginLimit) ? 1 : 0;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: logins answered %d/%d, p50 %.1f ms, max %.1f ms (goal: every one answered within %lld ms)\n",
                label, answered, kLogins, times[times.size() / 2], times.back(),
                static_cast<long long>(std::chrono::milliseconds(kLoginGoal).count()));
}

int Crowd(int port, const std::string& body, const std::string& updatePath, int readers, int uploads)
{
    std::vector<int> held;
    const auto deadline = Clock::now() + 60s;
    int readersSent = 0;
    for (int i = 0; i < readers; ++i) {
        const int fd = Connect(port, 0, true, kSlowReceiveBuffer);
        if (fd >= 0 && SendAll(fd, "GET " + updatePath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", deadline))
            ++readersSent;
        if (fd >= 0)
            held.push_back(fd);
    }
    const std::string head = "POST /cgi-bin/s.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                             std::to_string(kBodyBytes) + "\r\n\r\n";
    const std::string half = head + std::string(kBodyBytes / 2, 'x');
    int uploadsSent = 0;
    for (int i = 0; i < uploads; ++i) {
        const int fd = Connect(port, 0, true);
        if (fd >= 0 && SendAll(fd, half, Clock::now() + 5s))
            ++uploadsSent;
        if (fd >= 0)
            held.push_back(fd);
    }
    char label[160];
    std::snprintf(label, sizeof label, "%d slow readers of the update file, %d half-sent 1 MiB bodies",
                  readersSent, uploadsSent);
    TimeLogins(port, 0, body, label);
    for (int fd : held)
        ::close(fd);
    return 0;
}

int Idle(int port, const std::string& body, int addresses, int perAddress)
{
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::unordered_map<int, in_addr_t> sources;
    std::atomic<long> reopened{0};
    std::atomic<bool> done{false};
    auto open = [&](in_addr_t source) {
        const int fd = Connect(port, source, false);
        if (fd < 0)
            return false;
        epoll_event e{EPOLLIN | EPOLLRDHUP, {.fd = fd}};
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e);
        sources[fd] = source;
        return true;
    };
    for (int a = 1; a <= addresses; ++a)
        for (int i = 0; i < perAddress; ++i)
            open(htonl(INADDR_LOOPBACK + static_cast<in_addr_t>(a - 1)));
    const std::size_t opened = sources.size();
    // Every connection the server closes is opened again at once.
    std::thread keeper([&] {
        std::vector<epoll_event> events(256);
        while (!done.load()) {
            const int count = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 100);
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                char drop[256];
                if (::recv(fd, drop, sizeof drop, MSG_DONTWAIT) > 0)
                    continue;
                const in_addr_t source = sources[fd];
                epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
                ::close(fd);
                sources.erase(fd);
                if (open(source))
                    ++reopened;
            }
        }
    });
    std::this_thread::sleep_for(2s);
    char label[160];
    std::snprintf(label, sizeof label, "%zu idle connections from %d addresses", opened, addresses);
    TimeLogins(port, htonl(INADDR_LOOPBACK + 199), body, label);
    done.store(true);
    keeper.join();
    std::printf("  (the idle clients opened %ld connections again while the logins ran)\n", reopened.load());
    for (const auto& [fd, source] : sources)
        ::close(fd);
    ::close(epoll);
    return 0;
}

int UntilOk(int port, const std::string& body, const std::string& text, int seconds)
{
    const auto start = Clock::now();
    const auto giveUp = start + std::chrono::seconds(seconds);
    while (Clock::now() < giveUp) {
        if (Exchange(port, 0, Post(body), text, 2s)) {
            std::printf("%.2f\n", std::chrono::duration<double>(Clock::now() - start).count());
            return 0;
        }
        std::this_thread::sleep_for(50ms);
    }
    std::printf("gave up after %d s\n", seconds);
    return 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_fault_clients crowd PORT BODY_FILE UPDATE_PATH READERS UPLOADS\n"
                         "       bench_fault_clients idle PORT BODY_FILE ADDRESSES PER_ADDRESS\n"
                         "       bench_fault_clients until-ok PORT BODY_FILE TEXT SECONDS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    RaiseFileLimit();
    const std::string mode = argv[1];
    const int port = std::atoi(argv[2]);
    const std::string body = FirstLine(argv[3]);
    if (port <= 0 || body.empty())
        return Usage();
    if (mode == "crowd" && argc == 7)
        return Crowd(port, body, argv[4], std::atoi(argv[5]), std::atoi(argv[6]));
    if (mode == "idle" && argc == 6)
        return Idle(port, body, std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "until-ok" && argc == 6)
        return UntilOk(port, body, argv[4], std::atoi(argv[5]));
    return Usage();
}
