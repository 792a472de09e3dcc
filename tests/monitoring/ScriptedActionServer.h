#pragma once
// The request layer of a monitoring window's test pointed at a scripted
// server (ActionResponder), with a recording progress window; Script() gives
// the next answers and Sent() the requests that took them.

#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ActionResponder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// The scripted server and the process state pointing at it, for a fixture of
// its own or beside another one.
class TScriptedServer {
public:
    explicit TScriptedServer(const QString& login = QStringLiteral("demo"))
    {
        RequestContext.LoginRecord = {login, QStringLiteral("demo"), QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), responder_.Port());
        SetGlobalProgress(&progress_);
    }

    static std::vector<TActionAnswer> Answers(std::initializer_list<QString> bodies)
    {
        std::vector<TActionAnswer> answers;
        for (const QString& body : bodies)
            answers.push_back({body});
        return answers;
    }

    void Script(std::vector<TActionAnswer> answers)
    {
        base_ = responder_.Requests().size();
        responder_.Script(std::move(answers));
        progress_.calls.clear();
    }
    std::vector<TActionRequest> Sent() const
    {
        std::vector<TActionRequest> all = responder_.Requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(base_), all.end()};
    }
    QStringList SentQueries() const
    {
        QStringList queries;
        for (const TActionRequest& request : Sent())
            queries << request.query;
        return queries;
    }

protected:
    ScopedProcessState state_;
    ActionResponder responder_;
    RecordingProgress progress_;
    size_t base_ = 0;
};

class ScriptedActionServer : public ::testing::Test, public TScriptedServer {
protected:
    explicit ScriptedActionServer(const QString& login = QStringLiteral("demo"))
        : TScriptedServer(login)
    {
    }
};
