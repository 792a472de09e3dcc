#pragma once
// A request the user may send again: after a reply that fails its test, the
// user is asked (error, Abort and Retry, or Yes and No) whether to try once
// more. At most
// kMaxServerSends requests go out; when the last one fails too, the user is
// shown the question's text with that reply and the loop ends as Abort ends
// it (or No), so a server that keeps failing cannot hold the window forever.

#include <QString>
#include <functional>

constexpr int kMaxServerSends = 10;
// How much of a failed reply the closing message shows.
constexpr int kShownReplyChars = 300;

// The answers the question offers: Abort ends, Retry sends again; or No
// ends, Yes sends again.
enum class TRetryButtons { AbortRetry, YesNo };

struct TServerRetry {
    std::function<QString()> send;                       // one request; its reply
    std::function<bool(const QString& reply)> accepted;  // the reply's test
    QString failureText;                                 // the question after a failed reply
    TRetryButtons buttons = TRetryButtons::AbortRetry;
    // When set, the question after a failed reply is made from that reply in
    // place of failureText, which stays the closing message's text.
    std::function<QString(const QString& reply)> questionFor = {};
};

struct TServerRetryResult {
    bool accepted = false;
    QString reply;  // the last reply
    int sends = 0;
};

TServerRetryResult SendUntilAccepted(const TServerRetry& retry);

// The closing message: the question's text, then the start of the reply
// (control characters as blanks), or the text alone for an empty reply.
QString LastReplyMessage(const QString& failureText, const QString& reply);
