#pragma once
// An HTTP or HTTPS server on 127.0.0.1 for the life of the object, for tests
// of the request layer, the updater and whatever talks to a web server: each
// path answers what the test set for it, and every request is kept in order.
// Its start is checked: a port that cannot be bound, a certificate that cannot
// be loaded or a listener that does not come up within a few seconds fails
// the test with the reason, and the server then answers nothing.
// Header-only: the suites that use it link cpp-httplib.

#include <httplib.h>

#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What the server saw of one request.
struct TLoopbackRequest {
    std::string method;
    std::string target;  // path and query, or the absolute address a proxy gets
    std::string path;
    std::string body;
    httplib::Headers headers;

    std::optional<std::string> Header(const std::string& name) const
    {
        const auto it = headers.find(name);
        if (it == headers.end())
            return std::nullopt;
        return it->second;
    }
};

// What the server answers.
struct TLoopbackAnswer {
    int status = 200;
    std::string body = "ok";
    std::chrono::milliseconds delay{0};  // before the answer goes
    std::string contentType = "text/plain; charset=utf-8";
    httplib::Headers headers{};          // more header lines ("Location", ...)
    bool demandProxyAuth = false;        // 407 until a Proxy-Authorization arrives
    bool stall = false;                  // no answer at all until the server goes
    // The body one byte at a time, this far apart (0: all at once).
    std::chrono::milliseconds trickle{0};
    bool thenStopListening = false;      // the port refuses every connection after this answer
};

// Where and how the server listens.
struct TLoopbackOptions {
    int port = 0;                  // 0: a free one; a ReservedPort's may be given
    std::string tlsCertificate{};  // PEM files; both set: HTTPS
    std::string tlsKey{};
    // The answer of a path without an answer of its own.
    TLoopbackAnswer otherwise{404, "not here"};
};

class LoopbackHttpServer {
public:
    // Computes the answer of one request; `index` counts the requests from 0.
    using TResponder = std::function<TLoopbackAnswer(const TLoopbackRequest& request, size_t index)>;

    // A bound, listening server must be up within this time.
    static constexpr std::chrono::seconds kStartLimit{60};
    // How long the server waits for a client's bytes (a TLS handshake's
    // included) and for a client to take its answer. The library's own 5 s
    // cut TLS handshakes short on a busy machine, where a sanitizer-built
    // client may take longer than that to send its first message; the client
    // then found its connection gone. Only a hang outlasts this.
    static constexpr std::chrono::seconds kClientLimit{60};

    LoopbackHttpServer() : LoopbackHttpServer(TLoopbackOptions{}) {}
    explicit LoopbackHttpServer(const TLoopbackOptions& options) : otherwise_(options.otherwise)
    {
        if (options.tlsCertificate.empty() != options.tlsKey.empty()) {
            ADD_FAILURE() << "a loopback HTTPS server needs both a certificate and a key";
            return;
        }
        tls_ = !options.tlsCertificate.empty();
        if (tls_)
            server_ = std::make_unique<httplib::SSLServer>(options.tlsCertificate.c_str(),
                                                           options.tlsKey.c_str());
        else
            server_ = std::make_unique<httplib::Server>();
        if (!server_->is_valid()) {
            ADD_FAILURE() << "the loopback HTTPS server cannot use " << options.tlsCertificate
                          << " and " << options.tlsKey;
            return;
        }
        server_->set_read_timeout(kClientLimit);
        server_->set_write_timeout(kClientLimit);
        const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req, res);
        };
        // Any target, the absolute ones a proxy gets too.
        server_->Get(".*", handler);
        server_->Post(".*", handler);
        server_->Put(".*", handler);
        server_->Delete(".*", handler);
        if (options.port == 0) {
            port_ = server_->bind_to_any_port("127.0.0.1");
        } else if (server_->bind_to_port("127.0.0.1", options.port)) {
            port_ = options.port;
        }
        if (port_ <= 0) {
            port_ = 0;
            ADD_FAILURE() << "the loopback server cannot bind 127.0.0.1:" << options.port;
            return;
        }
        listener_ = std::thread([this] {
            server_->listen_after_bind();
            listenerEnded_ = true;
        });
        if (!WaitForListener())
            ADD_FAILURE() << "the loopback server on port " << port_ << " did not come up within "
                          << kStartLimit.count() << " s";
    }
    ~LoopbackHttpServer()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        released_.notify_all();
        // A listener stopped before it runs would run on: let it start first.
        if (listener_.joinable())
            WaitForListener();
        StopListening();
        if (listener_.joinable())
            listener_.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // The bound port; 0 when the server could not start.
    int Port() const { return port_; }
    bool IsUp() const { return server_ && server_->is_running(); }
    // "http://127.0.0.1:PORT" + path (https for a TLS server).
    QString Url(const std::string& path) const
    {
        return QString::fromStdString((tls_ ? "https" : "http") + std::string("://127.0.0.1:") +
                                      std::to_string(port_) + path);
    }

    // What a request of this path (without its query) gets.
    void Answer(const std::string& path, const TLoopbackAnswer& answer)
    {
        std::lock_guard lock(mutex_);
        answers_[path] = answer;
    }
    // What a request of any path without an answer of its own gets.
    void Answer(const TLoopbackAnswer& answer)
    {
        std::lock_guard lock(mutex_);
        otherwise_ = answer;
    }
    // Every answer computed from its request instead (a proxy, a server that
    // fails its first requests); called on the server's threads.
    void Respond(TResponder responder)
    {
        std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }

    // The requests so far, in the order they came.
    std::vector<TLoopbackRequest> Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // One entry per trickled answer that has ended, in order: true when the
    // client hung up before its last byte.
    std::vector<bool> TricklesCut() const
    {
        std::lock_guard lock(mutex_);
        return tricklesCut_;
    }
    // Their targets (path and query).
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const TLoopbackRequest& request : Requests())
            targets.push_back(request.target);
        return targets;
    }

private:
    void Serve(const httplib::Request& req, httplib::Response& res)
    {
        TLoopbackRequest request{req.method, req.target, req.path, req.body, req.headers};
        TLoopbackAnswer answer;
        TResponder responder;
        size_t index = 0;
        {
            std::lock_guard lock(mutex_);
            index = requests_.size();
            requests_.push_back(request);
            const auto it = answers_.find(req.path);
            answer = it != answers_.end() ? it->second : otherwise_;
            responder = responder_;
        }
        if (responder)
            answer = responder(request, index);
        if (answer.stall) {
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return closing_; });
            res.status = 503;
            return;
        }
        std::this_thread::sleep_for(answer.delay);
        if (answer.demandProxyAuth && !req.has_header("Proxy-Authorization")) {
            res.status = 407;
            res.set_header("Proxy-Authenticate", "Basic realm=\"test\"");
            res.set_content("who?", "text/plain");
            return;
        }
        res.status = answer.status;
        for (const auto& [name, value] : answer.headers)
            res.set_header(name, value);
        if (answer.trickle.count() > 0) {
            Trickle(answer, res);
            return;
        }
        res.set_content(answer.body, answer.contentType);
        // Stopping only closes the listening socket: this answer still goes.
        if (answer.thenStopListening)
            StopListening();
    }

    void Trickle(const TLoopbackAnswer& answer, httplib::Response& res)
    {
        res.set_chunked_content_provider(
            answer.contentType, [this, answer](size_t offset, httplib::DataSink& sink) {
                if (offset >= answer.body.size()) {
                    sink.done();
                    TrickleEnded(false);
                    return true;
                }
                std::this_thread::sleep_for(answer.trickle);
                if (sink.write(answer.body.data() + offset, 1))
                    return true;
                TrickleEnded(true);
                return false;
            });
    }
    void TrickleEnded(bool cut)
    {
        std::lock_guard lock(mutex_);
        tricklesCut_.push_back(cut);
    }

    // Waits, bounded, until the listener runs or has ended; true when it runs.
    bool WaitForListener() const
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (!server_->is_running() && !listenerEnded_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return server_->is_running();
    }

    // Closes the listening socket, once: safe on the server's own threads.
    void StopListening()
    {
        if (server_ && !stopped_.exchange(true))
            server_->stop();
    }

    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = 0;
    std::thread listener_;
    std::atomic<bool> listenerEnded_{false};
    std::atomic<bool> stopped_{false};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool closing_ = false;
    std::map<std::string, TLoopbackAnswer> answers_;
    TLoopbackAnswer otherwise_;
    TResponder responder_;
    std::vector<TLoopbackRequest> requests_;
    std::vector<bool> tricklesCut_;
};
