#pragma once
// A scripted server for the windows that talk to ours through the request
// layer: every request's "m:" query (in the body, or after "?") is read back
// with core's codec and kept with its parameters; the answers come from a
// list in order (the last one repeats), each with an optional delay.
// Header-only over LoopbackHttpServer; the suites that use it link cpp-httplib.

#include "core/cipher/RequestCodec.h"
#include "tests/support/lib/LoopbackHttpServer.h"

#include <QMap>
#include <QString>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

// One request as the responder read it.
struct TActionRequest {
    QString query;                  // the whole query, unscrambled ("" when it could not be read)
    QMap<QString, QString> params;  // cut at "&" and "="; a repeated key keeps its first value
    std::string method;

    QString Action() const { return params.value(QStringLiteral("action")); }
    QString Param(const QString& name) const { return params.value(name); }
};

// One scripted answer.
struct TActionAnswer {
    QString body;
    std::chrono::milliseconds delay{0};
};

class ActionResponder {
public:
    explicit ActionResponder(std::vector<TActionAnswer> answers = {{QStringLiteral("Done.")}})
        : answers_(std::move(answers))
    {
        server_.Respond([this](const TLoopbackRequest& request, size_t) {
            TLoopbackAnswer answer;
            TActionAnswer scripted;
            {
                std::lock_guard lock(mutex_);
                const size_t n = requests_.size() - first_;  // of the current script
                requests_.push_back(Read(request));
                if (!answers_.empty())
                    scripted = answers_[std::min(n, answers_.size() - 1)];
            }
            answer.body = scripted.body.toStdString();
            answer.delay = scripted.delay;
            return answer;
        });
    }

    // Replaces the answers; the requests that come next take them from the first.
    void Script(std::vector<TActionAnswer> answers)
    {
        std::lock_guard lock(mutex_);
        answers_ = std::move(answers);
        first_ = requests_.size();
    }

    int Port() const { return server_.Port(); }
    LoopbackHttpServer& Server() { return server_; }

    // The requests read so far, in order.
    std::vector<TActionRequest> Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    static TActionRequest Read(const TLoopbackRequest& request)
    {
        TActionRequest out;
        out.method = request.method;
        QString text = QString::fromStdString(request.body);
        if (!text.startsWith(kScrambledQueryMarker)) {
            const auto mark = request.target.find('?');
            text = mark == std::string::npos ? QString()
                                             : QString::fromStdString(request.target.substr(mark + 1));
        }
        if (text.startsWith(kScrambledQueryMarker)) {
            TUnscrambledQuery code;
            if (UnscrambleRequestQuery(text.mid(kScrambledQueryMarker.size()), code))
                out.query = code.Text();
        } else {
            out.query = text;
        }
        for (const QString& pair : out.query.split(u'&', Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(u'=');
            const QString key = eq < 0 ? pair : pair.left(eq);
            if (!out.params.contains(key))
                out.params.insert(key, eq < 0 ? QString() : pair.mid(eq + 1));
        }
        return out;
    }

private:
    LoopbackHttpServer server_;
    mutable std::mutex mutex_;
    std::vector<TActionAnswer> answers_;
    std::vector<TActionRequest> requests_;
    size_t first_ = 0;
};
