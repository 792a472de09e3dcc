#pragma once
// An update script on 127.0.0.1 with a free port for the updater's tests:
// each path answers what the test set for it (404 for any other), and every
// request is kept in order.

#include <httplib.h>

#include <QString>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TUpdateAnswer {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
    // The body one byte at a time, this far apart (0: all at once).
    std::chrono::milliseconds trickle{0};
};

class LoopbackUpdateServer {
public:
    LoopbackUpdateServer()
    {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            TUpdateAnswer answer{404, "not here", {}};
            {
                std::lock_guard lock(mutex_);
                targets_.push_back(req.target);
                const auto it = answers_.find(req.path);
                if (it != answers_.end())
                    answer = it->second;
            }
            std::this_thread::sleep_for(answer.delay);
            res.status = answer.status;
            if (answer.trickle.count() == 0) {
                res.set_content(answer.body, "text/plain; charset=utf-8");
                return;
            }
            res.set_chunked_content_provider(
                "text/plain; charset=utf-8",
                [this, answer](size_t offset, httplib::DataSink& sink) {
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
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackUpdateServer()
    {
        server_.stop();
        thread_.join();
    }
    LoopbackUpdateServer(const LoopbackUpdateServer&) = delete;
    LoopbackUpdateServer& operator=(const LoopbackUpdateServer&) = delete;

    // "http://127.0.0.1:PORT" + path.
    QString Url(const std::string& path) const
    {
        return QString::fromStdString("http://127.0.0.1:" + std::to_string(port_) + path);
    }
    void Answer(const std::string& path, const TUpdateAnswer& answer)
    {
        std::lock_guard lock(mutex_);
        answers_[path] = answer;
    }
    // The request targets (path and query) in the order they came.
    std::vector<std::string> Targets() const
    {
        std::lock_guard lock(mutex_);
        return targets_;
    }

    // One entry per trickled answer that has ended, in order: true when the
    // client hung up before its last byte.
    std::vector<bool> TricklesCut() const
    {
        std::lock_guard lock(mutex_);
        return tricklesCut_;
    }

private:
    void TrickleEnded(bool cut)
    {
        std::lock_guard lock(mutex_);
        tricklesCut_.push_back(cut);
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, TUpdateAnswer> answers_;
    std::vector<std::string> targets_;
    std::vector<bool> tricklesCut_;
};
