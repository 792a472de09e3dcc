#include "server/http/HttpFrontEnd.h"

#include "platform/Numbers.h"
#include "server/http/HttpConnection.h"
#include "server/http/HttpHeldBytes.h"
#include "server/http/HttpPeerAddress.h"
#include "server/http/HttpReplyWriter.h"
#include "server/http/HttpRequestParser.h"
#include "server/http/HttpTlsContext.h"
#include "server/http/HttpWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <set>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Connections the system may hold waiting to be accepted (it caps this at
// net.core.somaxconn).
constexpr int kListenBacklog = 511;
// Bytes read from a socket at a time.
constexpr std::size_t kReadBytes = 64 * 1024;
constexpr int kWorkersPerCore = 4;
constexpr int kMinWorkers = 4;
constexpr int kMaxWorkers = 64;
// File descriptors kept for the stores, the log and update files, beyond the connections.
constexpr rlim_t kReservedFiles = 256;
// After a refusal or a last reply our side is closed and what the client
// still sends is read and dropped for this long, so our reply is not lost to
// a reset.
constexpr auto kLingerLimit = std::chrono::seconds(2);
// A refusal must be written within this time.
constexpr auto kRefusalWriteLimit = std::chrono::seconds(5);
// Accepting pauses this long when the process has no file descriptor left.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// Deadlines are checked this often.
constexpr auto kTick = std::chrono::milliseconds(100);
constexpr int kMaxEvents = 256;
// epoll keys of the listening socket and the wake-up event; connections count on from kFirstConnection.
constexpr std::uint64_t kListenerKey = 0;
constexpr std::uint64_t kWakeKey = 1;
constexpr std::uint64_t kFirstConnection = 2;

const std::string kBusyText = "Server busy: too many requests are waiting, try again shortly";
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

int WorkerCount(const THttpLimits& limits)
{
    if (limits.workers > 0)
        return limits.workers;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores * kWorkersPerCore, kMinWorkers, kMaxWorkers);
}

// Raises the process's open-file limit towards what `connections` need and
// returns how many connections it then allows.
int ConnectionCap(int connections)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return connections;
    const rlim_t wanted = static_cast<rlim_t>(connections) + kReservedFiles;
    if (files.rlim_cur < wanted && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur >= wanted)
        return connections;
    return static_cast<int>(std::max<rlim_t>(files.rlim_cur, kReservedFiles + 1) - kReservedFiles);
}

THttpRequest ToRequest(THttpParsedRequest& parsed, bool secure, const std::string& remoteAddress)
{
    THttpRequest request;
    request.method = QString::fromLatin1(parsed.method);
    request.target = QString::fromStdString(parsed.target);
    request.headers.reserve(static_cast<qsizetype>(parsed.headers.size()));
    for (const auto& [name, value] : parsed.headers)
        request.headers.append({QString::fromStdString(name), QString::fromStdString(value)});
    request.body = QByteArray::fromStdString(parsed.body);
    parsed.body.clear();
    parsed.body.shrink_to_fit();
    request.secure = secure;
    request.remoteAddress = QString::fromStdString(remoteAddress);
    return request;
}

}  // namespace

class THttpFrontEnd::TServer {
public:
    TServer(THttpService service, const THttpLimits& limits);
    ~TServer();
    bool Bind(const TListenOptions& options, QString* error, int* port);
    bool Serve();
    void Stop();

private:
    enum class TPhase {
        Reading,    // the I/O thread reads the next request
        Working,    // a worker answers the request (or it waits for one): the connection rests
        Writing,    // the I/O thread writes the reply; a worker makes its next piece when asked
        Refusing,   // the I/O thread writes a refusal, then closes
        Lingering,  // our side closed after a last reply: the client's last bytes are dropped
    };
    enum class TWritten {
        Drained,  // everything went out
        Pending,  // the rest waits for the socket, which is watched for it
        Closed,   // the connection failed and is gone
    };
    using TReply = std::shared_ptr<THttpReplyWriter>;
    struct TConnection {
        std::uint64_t key = 0;
        std::unique_ptr<THttpConnection> io;
        std::string group;  // counted against the per-address cap
        THttpRequestParser parser;
        TPhase phase = TPhase::Reading;
        Clock::time_point deadline;
        Clock::time_point requestSince;  // the request being read began
        bool started = false;            // the head's deadline runs
        bool headDone = false;           // the body's deadline runs
        bool continueSent = false;
        int served = 0;
        std::string out;  // bytes to write: "100 Continue", the reply's pieces, refusals
        std::size_t outPos = 0;
        std::uint32_t events = 0;
        bool registered = false;
        std::size_t held = 0;  // request bytes counted in heldBytes_
        // The reply being written: its writer until its last piece came.
        TReply reply;
        bool producing = false;   // a worker makes its next piece
        bool replyEnded = false;  // its last piece is in `out`
        THttpReplyEnd end = THttpReplyEnd::Close;
        Clock::time_point replyDeadline;
        Clock::time_point lastProgress;  // the client last took bytes, or bytes came to send
    };
    struct TFinished {
        std::uint64_t key;
        TReply reply;
        std::string bytes;
        THttpReplyWriter::TStep step;
    };

    void Accept();
    // Closes the oldest connection that has not yet sent a whole request, to
    // make a place for a new one; false when there is none.
    bool MakeRoom();
    void OnEvent(std::uint64_t key, std::uint32_t events);
    void ReadRequests(TConnection& c);
    TWritten WriteOut(TConnection& c);
    void Refuse(TConnection& c, int status, const std::string& text);
    // Ends our side and drops what the client still sends, until it closes or kLingerLimit.
    void Linger(TConnection& c);
    void Dispatch(TConnection& c);
    // Worker side: the reply of a request, and the next piece of a reply.
    void Work(std::uint64_t key, THttpParsedRequest& parsed, bool secure, const std::string& remoteAddress,
              bool offerMore);
    void Produce(std::uint64_t key, const TReply& reply);
    void Hand(TFinished finished);
    void TakeFinished();
    void WriteReply(TConnection& c);
    void EndReply(TConnection& c);
    // Lets a reply's producer go on a worker: it may hold a store connection
    // in the middle of a query, which takes time to let go.
    void Release(TReply reply);
    void CloseExpired(Clock::time_point now);
    bool SetEvents(TConnection& c, std::uint32_t events);
    void Unregister(TConnection& c);
    void Close(TConnection& c);
    // Counts the bytes the connection's parser holds now; false when all
    // connections together hold more than the limit.
    bool CountHeld(TConnection& c);
    // After `c` brought the held bytes past the limit: refuses the slowest
    // uploads (see HttpHeldBytes.h); false when `c` is the one to refuse.
    bool ShedUploads(TConnection& c);
    void RefuseUpload(TConnection& c);

    const THttpService service_;
    const THttpLimits limits_;
    int connectionCap_;
    std::unique_ptr<THttpTlsContext> tls_;
    std::string trustedProxy_;  // as PeerAddress writes it
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::unique_ptr<THttpWorkerPool> pool_;
    std::unordered_map<std::uint64_t, std::unique_ptr<TConnection>> connections_;
    std::unordered_map<std::string, int> perAddress_;
    // Connections that have not yet sent a whole request, oldest (lowest key) first.
    std::set<std::uint64_t> fresh_;
    std::uint64_t nextKey_ = kFirstConnection;
    bool acceptPaused_ = false;
    Clock::time_point acceptResumes_;
    std::vector<char> readBuffer_;
    std::mutex finishedMutex_;
    std::vector<TFinished> finished_;
    // Request bytes of all connections (I/O thread only); a request handed
    // to a worker stays counted until its reply begins.
    std::size_t heldBytes_ = 0;
};

THttpFrontEnd::TServer::TServer(THttpService service, const THttpLimits& limits)
    : service_(std::move(service)), limits_(limits), connectionCap_(limits.connections),
      readBuffer_(kReadBytes)
{
    // OpenSSL writes with write(), which raises SIGPIPE on a connection the
    // peer has closed; a closed connection is an error we handle instead.
    std::signal(SIGPIPE, SIG_IGN);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
}

THttpFrontEnd::TServer::~TServer()
{
    if (pool_)
        pool_->Stop();
    connections_.clear();
    for (int fd : {listenFd_, epollFd_, wakeFd_})
        if (fd >= 0)
            ::close(fd);
}
bool THttpFrontEnd::TServer::Bind(const TListenOptions& options, QString* error, int* port)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (wakeFd_ < 0 || epollFd_ < 0)
        return fail(QStringLiteral("cannot set up the network loop: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
    if (options.tlsCertificate.isEmpty() != options.tlsKey.isEmpty())
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    if (!options.tlsCertificate.isEmpty()) {
        tls_ = THttpTlsContext::Load(options.tlsCertificate, options.tlsKey, error);
        if (!tls_)
            return false;
    }
    if (!options.trustedProxy.isEmpty()) {
        trustedProxy_ = ForwardedClientAddress(options.trustedProxy.toStdString());
        if (trustedProxy_.empty())
            return fail(QStringLiteral("--trusted-proxy needs an IP address: ") + options.trustedProxy);
    }
    const QString where =
        options.port == 0 ? options.host : options.host + u':' + IntToStr(options.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray host = options.host.toLocal8Bit();
    const std::string service = std::to_string(options.port);
    const int lookup =
        getaddrinfo(host.isEmpty() ? nullptr : host.constData(), service.c_str(), &hints, &found);
    if (lookup != 0)
        return fail(QStringLiteral("cannot listen on ") + where + QStringLiteral(": ") +
                    QString::fromLocal8Bit(gai_strerror(lookup)));
    int lastError = 0;
    for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
            lastError = errno;
            ::close(fd);
            continue;
        }
        listenFd_ = fd;
    }
    freeaddrinfo(found);
    if (listenFd_ < 0)
        return fail(QStringLiteral("cannot listen on ") + where + QStringLiteral(": ") +
                    QString::fromLocal8Bit(std::strerror(lastError)));
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
    *port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    connectionCap_ = ConnectionCap(limits_.connections);
    return true;
}

void THttpFrontEnd::TServer::Stop()
{
    stopping_.store(true);
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

bool THttpFrontEnd::TServer::Serve()
{
    if (listenFd_ < 0)
        return false;
    pool_ = std::make_unique<THttpWorkerPool>(WorkerCount(limits_),
                                              static_cast<std::size_t>(limits_.queue));
    epoll_event listen{EPOLLIN, {.u64 = kListenerKey}};
    epoll_event wake{EPOLLIN, {.u64 = kWakeKey}};
    bool failed = epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &listen) != 0 ||
                  epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake) != 0;
    std::vector<epoll_event> events(kMaxEvents);
    auto nextCheck = Clock::now() + kTick;
    while (!failed && !stopping_.load()) {
        const int count =
            epoll_wait(epollFd_, events.data(), kMaxEvents, static_cast<int>(kTick.count()));
        if (count < 0 && errno != EINTR) {
            std::fprintf(stderr, "serving failed: %s\n", std::strerror(errno));
            failed = true;
            break;
        }
        for (int i = 0; i < count; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == kListenerKey) {
                Accept();
            } else if (key == kWakeKey) {
                std::uint64_t wakes = 0;
                [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &wakes, sizeof wakes);
                TakeFinished();
            } else {
                OnEvent(key, events[i].events);
            }
        }
        const auto now = Clock::now();
        if (now >= nextCheck) {
            CloseExpired(now);
            nextCheck = now + kTick;
        }
        if (acceptPaused_ && now >= acceptResumes_) {
            acceptPaused_ = false;
            epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &listen);
        }
    }
    // The requests still waiting are dropped with their connections; the
    // running ones end first.
    ::close(listenFd_);
    listenFd_ = -1;
    pool_->Stop();
    connections_.clear();
    perAddress_.clear();
    fresh_.clear();
    return !failed;
}

void THttpFrontEnd::TServer::Accept()
{
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The waiting connection would wake us again at once: pause.
                epoll_event none{0, {.u64 = kListenerKey}};
                epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &none);
                acceptPaused_ = true;
                acceptResumes_ = Clock::now() + kAcceptPause;
            }
            return;
        }
        std::string group = PeerAddressGroup(address);
        const auto fromGroup = perAddress_.find(group);
        const bool groupFull =
            fromGroup != perAddress_.end() && fromGroup->second >= limits_.connectionsPerAddress;
        if (groupFull || (static_cast<int>(connections_.size()) >= connectionCap_ && !MakeRoom())) {
            ::close(fd);
            continue;
        }
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        SSL* session = nullptr;
        if (tls_ && !(session = tls_->NewSession(fd))) {
            ::close(fd);
            continue;
        }
        ++perAddress_[group];
        auto c = std::make_unique<TConnection>();
        c->key = nextKey_++;
        c->io = std::make_unique<THttpConnection>(fd, session, PeerAddress(address));
        c->group = std::move(group);
        // The head's deadline runs from the start, the TLS handshake included.
        c->started = true;
        c->requestSince = Clock::now();
        c->deadline = c->requestSince + limits_.headDeadline;
        TConnection& added = *c;
        connections_.emplace(added.key, std::move(c));
        fresh_.insert(added.key);
        SetEvents(added, EPOLLIN);
    }
}

bool THttpFrontEnd::TServer::MakeRoom()
{
    // Connections that have sent a whole request are kept: they are clients
    // that speak, and the idle limit ends them soon enough.
    if (fresh_.empty())
        return false;
    Close(*connections_.at(*fresh_.begin()));
    return true;
}

void THttpFrontEnd::TServer::OnEvent(std::uint64_t key, std::uint32_t events)
{
    const auto found = connections_.find(key);
    if (found == connections_.end())
        return;
    TConnection& c = *found->second;
    switch (c.phase) {
    case TPhase::Working: return;
    case TPhase::Refusing:
        if (WriteOut(c) == TWritten::Drained)
            Linger(c);
        return;
    case TPhase::Lingering:
        if (!c.io->Discard())
            Close(c);
        return;
    case TPhase::Writing:
        if (events & (EPOLLERR | EPOLLHUP)) {
            Close(c);
            return;
        }
        WriteReply(c);
        return;
    case TPhase::Reading:
        if ((events & EPOLLOUT) && c.outPos < c.out.size() && WriteOut(c) == TWritten::Closed)
            return;
        ReadRequests(c);
        return;
    }
}

void THttpFrontEnd::TServer::ReadRequests(TConnection& c)
{
    for (;;) {
        const THttpRequestParser::TState state = c.parser.Next();
        if (state == THttpRequestParser::TState::Request) {
            Dispatch(c);
            return;
        }
        if (state == THttpRequestParser::TState::Refused) {
            Refuse(c, c.parser.Refusal().status, c.parser.Refusal().text);
            return;
        }
        if (!c.started && c.parser.Started()) {
            c.started = true;
            c.requestSince = Clock::now();
            c.deadline = c.requestSince + limits_.headDeadline;
        }
        if (!c.headDone && c.parser.HeadDone()) {
            c.headDone = true;
            c.deadline = Clock::now() + limits_.bodyDeadline;
            if (c.parser.ExpectsContinue() && !c.continueSent) {
                c.continueSent = true;
                c.out += kContinue;
                if (WriteOut(c) == TWritten::Closed)
                    return;
            }
        }
        const THttpConnection::TResult read = c.io->Read(readBuffer_.data(), readBuffer_.size());
        switch (read.status) {
        case THttpConnection::TStatus::Done:
            c.parser.Feed(readBuffer_.data(), read.bytes);
            if (!CountHeld(c) && !ShedUploads(c)) {
                RefuseUpload(c);
                return;
            }
            continue;
        case THttpConnection::TStatus::WantRead:
            SetEvents(c, EPOLLIN | (c.outPos < c.out.size() ? std::uint32_t{EPOLLOUT} : 0u));
            return;
        case THttpConnection::TStatus::WantWrite: SetEvents(c, EPOLLOUT); return;
        case THttpConnection::TStatus::Closed: Close(c); return;
        }
    }
}

THttpFrontEnd::TServer::TWritten THttpFrontEnd::TServer::WriteOut(TConnection& c)
{
    while (c.outPos < c.out.size()) {
        const THttpConnection::TResult written =
            c.io->Write(c.out.data() + c.outPos, c.out.size() - c.outPos);
        switch (written.status) {
        case THttpConnection::TStatus::Done:
            c.outPos += written.bytes;
            c.lastProgress = Clock::now();
            continue;
        case THttpConnection::TStatus::WantRead:
            return SetEvents(c, EPOLLIN) ? TWritten::Pending : TWritten::Closed;
        case THttpConnection::TStatus::WantWrite:
            return SetEvents(c, EPOLLOUT | (c.phase == TPhase::Reading ? std::uint32_t{EPOLLIN} : 0u))
                       ? TWritten::Pending
                       : TWritten::Closed;
        case THttpConnection::TStatus::Closed: Close(c); return TWritten::Closed;
        }
    }
    c.out.clear();
    c.outPos = 0;
    return TWritten::Drained;
}

void THttpFrontEnd::TServer::Linger(TConnection& c)
{
    c.io->EndWrites();
    c.phase = TPhase::Lingering;
    c.deadline = Clock::now() + kLingerLimit;
    SetEvents(c, EPOLLIN);
}

void THttpFrontEnd::TServer::Refuse(TConnection& c, int status, const std::string& text)
{
    c.phase = TPhase::Refusing;
    c.deadline = Clock::now() + kRefusalWriteLimit;
    c.out += HttpRefusalReply(status, text);
    if (WriteOut(c) == TWritten::Drained)
        Linger(c);
}

void THttpFrontEnd::TServer::Dispatch(TConnection& c)
{
    // The connection rests until the reply's first piece comes.
    Unregister(c);
    c.phase = TPhase::Working;
    fresh_.erase(c.key);
    auto request = std::make_shared<THttpParsedRequest>(c.parser.Take());
    const bool offerMore = request->keepAlive && c.served + 1 < limits_.requestsPerConnection;
    std::string remote = c.io->RemoteAddress();
    if (!trustedProxy_.empty() && remote == trustedProxy_) {
        // The last of them holds what our proxy wrote.
        for (const auto& [name, value] : request->headers) {
            if (strcasecmp(name.c_str(), "X-Forwarded-For") != 0)
                continue;
            std::string client = ForwardedClientAddress(value);
            remote = client.empty() ? c.io->RemoteAddress() : std::move(client);
        }
    }
    auto task = [this, key = c.key, request, secure = c.io->Secure(), remote = std::move(remote),
                 offerMore] {
        Work(key, *request, secure, remote, offerMore);
    };
    if (pool_->TryPost(std::move(task), c.key))
        return;
    Refuse(c, 503, kBusyText);
}

void THttpFrontEnd::TServer::Work(std::uint64_t key, THttpParsedRequest& parsed, bool secure,
                                  const std::string& remoteAddress, bool offerMore)
{
    THttpReply reply;
    try {
        reply = service_(ToRequest(parsed, secure, remoteAddress));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "request failed: %s\n", e.what());
        reply = THttpReply();
        reply.status = 500;
        reply.body = Refusal::ServerFailure().toUtf8();
    }
    auto writer = std::make_shared<THttpReplyWriter>(std::move(reply), parsed.minorVersion,
                                                     offerMore && !stopping_.load());
    TFinished finished{key, std::move(writer), {}, THttpReplyWriter::TStep::Cut};
    finished.step = finished.reply->Next(finished.bytes);
    Hand(std::move(finished));
}

void THttpFrontEnd::TServer::Produce(std::uint64_t key, const TReply& reply)
{
    TFinished finished{key, reply, {}, THttpReplyWriter::TStep::Cut};
    finished.step = reply->Next(finished.bytes);
    Hand(std::move(finished));
}

void THttpFrontEnd::TServer::Hand(TFinished finished)
{
    {
        std::lock_guard lock(finishedMutex_);
        finished_.push_back(std::move(finished));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void THttpFrontEnd::TServer::TakeFinished()
{
    std::vector<TFinished> finished;
    {
        std::lock_guard lock(finishedMutex_);
        finished.swap(finished_);
    }
    const auto now = Clock::now();
    for (TFinished& f : finished) {
        const auto found = connections_.find(f.key);
        if (found == connections_.end() ||
            (found->second->phase != TPhase::Working && found->second->phase != TPhase::Writing)) {
            Release(std::move(f.reply));
            continue;
        }
        TConnection& c = *found->second;
        if (c.phase == TPhase::Working) {
            // The request is answered: its bytes are let go.
            c.phase = TPhase::Writing;
            c.reply = f.reply;
            c.replyEnded = false;
            c.replyDeadline = now + limits_.writeDeadline;
            CountHeld(c);
        }
        // The connection holds the writer; this piece's reference goes.
        f.reply.reset();
        c.producing = false;
        if (f.step == THttpReplyWriter::TStep::Cut || stopping_.load()) {
            Close(c);
            continue;
        }
        if (c.outPos == c.out.size()) {
            // The stall counts from when there is something to take.
            c.out.clear();
            c.outPos = 0;
            c.lastProgress = now;
        } else if (c.outPos > 0) {
            c.out.erase(0, c.outPos);
            c.outPos = 0;
        }
        // A connection that has sent everything takes the piece as it is.
        if (c.out.empty())
            c.out.swap(f.bytes);
        else
            c.out += f.bytes;
        if (f.step == THttpReplyWriter::TStep::Whole) {
            c.replyEnded = true;
            c.end = c.reply->EndWhenWhole();
            c.reply.reset();
        }
        WriteReply(c);
    }
}

void THttpFrontEnd::TServer::WriteReply(TConnection& c)
{
    const TWritten written = WriteOut(c);
    if (written == TWritten::Closed)
        return;
    if (written == TWritten::Drained && c.replyEnded) {
        EndReply(c);
        return;
    }
    // The next piece is made while the socket still has this one to send.
    if (!c.replyEnded && !c.producing && c.out.size() - c.outPos < THttpReplyWriter::kPieceBytes) {
        c.producing = true;
        if (!pool_->PostContinuation([this, key = c.key, reply = c.reply] { Produce(key, reply); })) {
            Close(c);
            return;
        }
    }
    if (written == TWritten::Drained)
        SetEvents(c, 0);  // nothing to write until the next piece comes
}

void THttpFrontEnd::TServer::EndReply(TConnection& c)
{
    if (c.end != THttpReplyEnd::KeepOpen) {
        // Closed gently: a request the client sent meanwhile, unread, would
        // turn the closing into a reset that can destroy the reply on its way.
        Linger(c);
        return;
    }
    ++c.served;
    c.phase = TPhase::Reading;
    c.started = false;
    c.headDone = false;
    c.continueSent = false;
    c.deadline = Clock::now() + limits_.idleLimit;
    // A pipelined request may wait in the buffer, or in the TLS session.
    ReadRequests(c);
}

void THttpFrontEnd::TServer::Release(TReply reply)
{
    if (!reply || !reply->Holding())
        return;
    // A worker that still makes a piece of it keeps it until it has handed the piece.
    pool_->PostContinuation([reply = std::move(reply)]() mutable { reply.reset(); });
}

void THttpFrontEnd::TServer::CloseExpired(Clock::time_point now)
{
    std::vector<std::uint64_t> expired;
    for (const auto& [key, c] : connections_) {
        switch (c->phase) {
        case TPhase::Working: break;
        case TPhase::Writing:
            if (now >= c->replyDeadline ||
                (c->outPos < c->out.size() && now - c->lastProgress >= limits_.writeStall))
                expired.push_back(key);
            break;
        default:
            if (now >= c->deadline)
                expired.push_back(key);
        }
    }
    for (std::uint64_t key : expired)
        Close(*connections_.at(key));
    // Requests that waited too long for a worker are refused now.
    for (std::uint64_t key : pool_->TakeBackWaiting(now - limits_.queueDeadline)) {
        const auto found = connections_.find(key);
        if (found != connections_.end() && found->second->phase == TPhase::Working)
            Refuse(*found->second, 503, kBusyText);
    }
}

bool THttpFrontEnd::TServer::SetEvents(TConnection& c, std::uint32_t events)
{
    if (c.registered && c.events == events)
        return true;
    epoll_event e{events, {.u64 = c.key}};
    if (epoll_ctl(epollFd_, c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.io->Fd(), &e) != 0) {
        Close(c);
        return false;
    }
    c.registered = true;
    c.events = events;
    return true;
}

void THttpFrontEnd::TServer::Unregister(TConnection& c)
{
    if (c.registered)
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.io->Fd(), nullptr);
    c.registered = false;
}

bool THttpFrontEnd::TServer::CountHeld(TConnection& c)
{
    const std::size_t now = c.parser.HeldBytes();
    heldBytes_ = heldBytes_ - c.held + now;
    c.held = now;
    return heldBytes_ <= limits_.heldRequestBytes;
}

bool THttpFrontEnd::TServer::ShedUploads(TConnection& c)
{
    const auto now = Clock::now();
    auto rateOf = [&](const TConnection& x) {
        return UploadRate(x.held, std::chrono::duration<double>(now - x.requestSince).count());
    };
    const bool whole = c.parser.Next() == THttpRequestParser::TState::Request;
    const THeldUpload crossing{c.key, c.held, whole ? kWholeRequest : rateOf(c)};
    std::vector<THeldUpload> others;
    for (const auto& [key, x] : connections_)
        if (key != c.key && x->phase == TPhase::Reading && x->held > 0)
            others.push_back({key, x->held, rateOf(*x)});
    const std::vector<std::uint64_t> refused =
        UploadsToRefuse(std::move(others), crossing, heldBytes_, limits_.heldRequestBytes);
    if (refused.size() == 1 && refused.front() == c.key)
        return false;
    for (std::uint64_t key : refused)
        if (const auto found = connections_.find(key); found != connections_.end())
            RefuseUpload(*found->second);
    return true;
}

void THttpFrontEnd::TServer::RefuseUpload(TConnection& c)
{
    // Nothing more is read from it: its bytes go at once.
    c.parser = THttpRequestParser();
    CountHeld(c);
    Refuse(c, 503, kBusyText);
}

void THttpFrontEnd::TServer::Close(TConnection& c)
{
    heldBytes_ -= c.held;
    Unregister(c);
    const auto count = perAddress_.find(c.group);
    if (count != perAddress_.end() && --count->second <= 0)
        perAddress_.erase(count);
    fresh_.erase(c.key);
    Release(std::move(c.reply));
    connections_.erase(c.key);
}

THttpFrontEnd::THttpFrontEnd(TRequestHandler& handler)
    : THttpFrontEnd([&handler](const THttpRequest& request) { return handler.Handle(request); },
                    THttpLimits())
{
}

THttpFrontEnd::THttpFrontEnd(THttpService service, const THttpLimits& limits)
    : server_(std::make_unique<TServer>(std::move(service), limits))
{
}

THttpFrontEnd::~THttpFrontEnd() = default;

bool THttpFrontEnd::Bind(const TListenOptions& options, QString* error)
{
    return server_->Bind(options, error, &port_);
}

bool THttpFrontEnd::Serve()
{
    return server_->Serve();
}

void THttpFrontEnd::Stop()
{
    server_->Stop();
}
