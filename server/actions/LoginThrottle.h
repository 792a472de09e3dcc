#pragma once
// Slows down password guessing: after a run of failed logins for one user name
// or from one address, further logins for it are refused for a while without
// checking the password (1 s, doubling with each further failure up to a cap).
// A success clears its user name's count; an address's count is only
// forgotten with time, so logging in to an account of one's own does not open
// the way to guessing others. Both tables are bounded: past their size the
// entry that failed least recently is forgotten, so a client sending endless
// user names cannot make them grow.
//
// A password check is costly, so a try is counted as it begins (BeginCheck)
// and only taken back when it succeeds: guesses sent at once cannot all be
// checked before the first failure is counted. While one password of a user
// name is checked, another one for that name is refused; the same one waits
// for the check's answer.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>

struct TLoginThrottleRules {
    // Failures of one user name before its logins wait.
    int userFailures = 5;
    // Failures from one address before its logins wait; more than for a user
    // name, as one address may stand for an office of users behind a router.
    int addressFailures = 20;
    std::chrono::seconds firstWait{1};
    // The longest wait: the client shows a refused login as a wrong password,
    // so a user whose name someone else keeps trying is never held out long,
    // while a guesser gets one try a minute.
    std::chrono::seconds maxWait{60};
    // A count is forgotten after this long without a failure.
    std::chrono::seconds forgetAfter{15 * 60};
    // Most user names and most addresses kept (each).
    qsizetype maxEntries = 10000;
};

class TLoginThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TLoginThrottle(TLoginThrottleRules rules = {}, Clock clock = {});
    TLoginThrottle(const TLoginThrottle&) = delete;
    TLoginThrottle& operator=(const TLoginThrottle&) = delete;

    // How long a login for this user name from this address must still wait;
    // zero when it may be checked. An empty address ("unknown") is not counted.
    std::chrono::milliseconds Wait(const QString& username, const QString& address);
    void Failed(const QString& username, const QString& address);
    void Succeeded(const QString& username);

    // Before a password check: zero when the check may run, which then counts
    // as a failure until EndCheck says otherwise; else the wait to tell the
    // try, which is refused unchecked. A try of the same name and password as
    // one being checked waits for that check to end first.
    std::chrono::milliseconds BeginCheck(const QString& username, const QString& address, const QString& password);
    enum class TCheckEnd {
        Failed,     // a wrong password: the count stays
        Succeeded,  // the name's count is cleared, the address's try taken back
        Unfinished  // no answer (the store failed): both tries taken back
    };
    void EndCheck(const QString& username, const QString& address, TCheckEnd end);

    // User names and addresses held, to show the tables stay bounded.
    qsizetype EntryCount() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    // One table of counts, keyed by a digest so a long key costs no memory.
    class Table {
    public:
        Table(int allowed, const TLoginThrottleRules& rules) : allowed_(allowed), rules_(rules) {}
        std::chrono::milliseconds Wait(const QByteArray& key, TimePoint now);
        void Failed(const QByteArray& key, TimePoint now);
        // Takes the latest failure back.
        void Undo(const QByteArray& key);
        void Forget(const QByteArray& key);
        qsizetype Size() const { return entries_.size(); }

    private:
        struct Entry {
            int failures = 0;
            TimePoint lastFailure;
            TimePoint blockedUntil;
            std::list<QByteArray>::iterator order;
        };
        int allowed_;
        const TLoginThrottleRules& rules_;
        QHash<QByteArray, Entry> entries_;
        std::list<QByteArray> order_;  // least recently failed first
    };

    TimePoint Now() const;

    TLoginThrottleRules rules_;
    Clock clock_;
    mutable std::mutex mutex_;
    Table users_;
    Table addresses_;
    // The user names being checked, each with a digest of the password tried.
    QHash<QByteArray, QByteArray> checking_;
    std::condition_variable checked_;
    QByteArray tryKey_;  // made at start: the digests tell nothing of a password
};

// The part of an address that is counted: an IPv4 address whole (also when
// written as an IPv4-mapped IPv6 one), an IPv6 address by its /64 network,
// which one machine usually holds whole. Empty for an empty address; any
// other text stands for itself.
QByteArray ThrottledAddressKey(const QString& address);
