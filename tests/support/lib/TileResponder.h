#pragma once
// A web-tile server on 127.0.0.1 for the life of the object, for tests of tile
// downloads: each tile path answers what the test set for it (a picture, an
// error status, a page in place of a picture, after a delay, or nothing at
// all until the responder goes), a path without an answer gets 404, and the
// requests of every path are counted. Built on LoopbackHttpServer.
// Header-only: the suites that use it link cpp-httplib and QtGui.

#include "tests/support/lib/LoopbackHttpServer.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

// What one tile path answers.
struct TTileAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "image/png";
    std::chrono::milliseconds delay{0};  // before the answer goes
    bool hang = false;                   // no answer until the responder goes
};

class TileResponder {
public:
    // How long WaitForRequests waits at most.
    static constexpr std::chrono::seconds kWaitLimit{30};

    TileResponder()
    {
        server_.Respond([this](const TLoopbackRequest& request, size_t) { return Serve(request); });
    }
    TileResponder(const TileResponder&) = delete;
    TileResponder& operator=(const TileResponder&) = delete;

    // A PNG picture of one colour, as a tile server sends it.
    static std::string SolidPng(const QColor& color, int side = 256)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }
    // A tile path's answer: a picture of that colour.
    static TTileAnswer Picture(const QColor& color, int side = 256)
    {
        TTileAnswer answer;
        answer.body = SolidPng(color, side);
        return answer;
    }
    // A tile path's answer: nothing until the responder goes.
    static TTileAnswer Hanging()
    {
        TTileAnswer answer;
        answer.hang = true;
        return answer;
    }

    // What requests of `path` (without a query) get from now on.
    void Answer(const std::string& path, const TTileAnswer& answer)
    {
        std::lock_guard lock(mutex_);
        answers_[path] = answer;
    }

    // The requests of `path` so far, answered or not yet.
    int Count(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        const auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second;
    }
    // The requests of every path so far.
    int Total() const
    {
        std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [path, count] : counts_)
            total += count;
        return total;
    }
    // Waits until `path` has had `count` requests (a hanging answer counts as
    // soon as its request arrived); false after kWaitLimit.
    bool WaitForRequests(const std::string& path, int count = 1)
    {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, kWaitLimit, [&] {
            const auto it = counts_.find(path);
            return it != counts_.end() && it->second >= count;
        });
    }

    int Port() const { return server_.Port(); }
    // "http://127.0.0.1:PORT" + path.
    QString Url(const std::string& path) const { return server_.Url(path); }

private:
    TLoopbackAnswer Serve(const TLoopbackRequest& request)
    {
        TTileAnswer tile;
        tile.status = 404;
        tile.body = "no such tile";
        tile.contentType = "text/plain";
        {
            std::lock_guard lock(mutex_);
            ++counts_[request.path];
            const auto it = answers_.find(request.path);
            if (it != answers_.end())
                tile = it->second;
        }
        arrived_.notify_all();
        TLoopbackAnswer answer;
        answer.status = tile.status;
        answer.body = tile.body;
        answer.contentType = tile.contentType;
        answer.delay = tile.delay;
        answer.stall = tile.hang;
        return answer;
    }

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::map<std::string, TTileAnswer> answers_;
    std::map<std::string, int> counts_;
    // Last, so it goes first: its threads use everything above until they end.
    LoopbackHttpServer server_;
};
