/*
 * Counts failed logins per user name and per client address, and turns a run of them into a
 * growing refusal time. Each public method hashes its keys before it takes the one mutex: the user
 * name with Digest, the address with ThrottledAddressKey and then Digest. It then works on two
 * Table instances, which differ only in how many failures they allow. BeginCheck and EndCheck
 * bracket a password check: the try is counted as a failure as it begins and taken back by
 * EndCheck. The `checking_` map and the `checked_` condition variable let a second try of the same
 * name wait for the first one's answer.
 */
#include "server/actions/LoginThrottle.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace {

// Doublings past which the wait is at its cap whatever the rules say.
constexpr int kMaxDoublings = 30;
// Bytes of an IPv6 address that name its /64 network.
constexpr int kIpv6NetworkBytes = 8;
// Digest bytes kept as a key: enough that no two keys meet by chance.
constexpr int kKeyBytes = 16;

// A SHA-256 digest cut to kKeyBytes bytes, so every key takes the same room whatever the length of
// the text.
QByteArray Digest(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).left(kKeyBytes);
}

}  // namespace

QByteArray ThrottledAddressKey(const QString& address)
{
    if (address.isEmpty())
        return {};
    // The "4:", "6:" and "?:" prefixes keep the three kinds of key apart, so a text key can never
    // equal a binary address key.
    const QByteArray text = address.toLatin1();
    unsigned char v4[4];
    if (inet_pton(AF_INET, text.constData(), v4) == 1)
        return QByteArray("4:") + QByteArray(reinterpret_cast<const char*>(v4), sizeof v4);
    unsigned char v6[16];
    if (inet_pton(AF_INET6, text.constData(), v6) == 1) {
        static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(v6, kMappedPrefix, sizeof kMappedPrefix) == 0)
            return QByteArray("4:") + QByteArray(reinterpret_cast<const char*>(v6 + 12), 4);
        return QByteArray("6:") + QByteArray(reinterpret_cast<const char*>(v6), kIpv6NetworkBytes);
    }
    // Text that neither address family parses is counted as written, byte for byte.
    return QByteArray("?:") + address.toUtf8();
}

std::chrono::milliseconds TLoginThrottle::Table::Wait(const QByteArray& key, TimePoint now)
{
    const auto it = entries_.constFind(key);
    // No entry, or a block that has already run out, means the login may go ahead now.
    if (it == entries_.cend() || it->blockedUntil <= now)
        return std::chrono::milliseconds(0);
    // Rounded up, so a wait of 0.2 ms left is reported as 1 ms rather than 0, which would read as
    // "go ahead".
    return std::chrono::ceil<std::chrono::milliseconds>(it->blockedUntil - now);
}

void TLoginThrottle::Table::Failed(const QByteArray& key, TimePoint now)
{
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // The table is full, so the entry at the front of `order_` (the one that failed least
        // recently) is dropped first. The max with 1 keeps a maxEntries of 0 from emptying the
        // table on every insert.
        if (entries_.size() >= std::max<qsizetype>(rules_.maxEntries, 1)) {
            entries_.remove(order_.front());
            order_.pop_front();
        }
        order_.push_back(key);
        it = entries_.insert(key, Entry{});
        it->order = std::prev(order_.end());
    } else {
        // A repeated failure moves the key to the back of `order_`, so it becomes the last one
        // evicted. A failure that comes forgetAfter or more after the previous one starts the
        // count again.
        order_.splice(order_.end(), order_, it->order);
        if (now - it->lastFailure >= rules_.forgetAfter)
            it->failures = 0;
    }
    Entry& e = *it;
    ++e.failures;
    e.lastFailure = now;
    if (e.failures >= allowed_) {
        // The wait doubles from firstWait with each failure from the allowed count on. With 5
        // allowed and firstWait 1 s: the 5th failure gives 1 s, the 6th 2 s, the 7th 4 s, and the
        // 11th 64 s, which maxWait cuts to 60 s. kMaxDoublings keeps the shift within std::int64_t
        // however long the run.
        const int doublings = std::min(e.failures - allowed_, kMaxDoublings);
        const auto wait = std::min<std::chrono::seconds>(rules_.firstWait * (std::int64_t{1} << doublings),
                                                         rules_.maxWait);
        e.blockedUntil = now + wait;
    }
}

void TLoginThrottle::Table::Undo(const QByteArray& key)
{
    const auto it = entries_.find(key);
    if (it == entries_.end() || it->failures == 0)
        return;
    // Clears the block only when the count falls back below the allowed number; above it, the
    // block from the undone failure stays as it was.
    if (--it->failures < allowed_)
        it->blockedUntil = TimePoint{};
}

void TLoginThrottle::Table::Forget(const QByteArray& key)
{
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    // The list node goes too, so `order_` and `entries_` always hold the same keys.
    order_.erase(it->order);
    entries_.erase(it);
}

TLoginThrottle::TLoginThrottle(TLoginThrottleRules rules, Clock clock)
    : rules_(rules),
      clock_(std::move(clock)),
      users_(rules_.userFailures, rules_),
      addresses_(rules_.addressFailures, rules_)
{
    // Sixteen random bytes, one per call to generate(), each cut to a char. They key the HMAC of
    // the tried passwords, so the digests in `checking_` can only be compared within this run.
    tryKey_.resize(kKeyBytes);
    for (char& byte : tryKey_)
        byte = static_cast<char>(QRandomGenerator::system()->generate());
}

TLoginThrottle::TimePoint TLoginThrottle::Now() const
{
    // An injected clock replaces steady_clock, which lets time be driven from outside.
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::chrono::milliseconds TLoginThrottle::Wait(const QString& username, const QString& address)
{
    const QByteArray user = Digest(username.toUtf8());
    const QByteArray place = ThrottledAddressKey(address);
    const auto now = Now();
    std::lock_guard lock(mutex_);
    auto wait = users_.Wait(user, now);
    if (!place.isEmpty())
        wait = std::max(wait, addresses_.Wait(Digest(place), now));
    return wait;
}

void TLoginThrottle::Failed(const QString& username, const QString& address)
{
    const QByteArray user = Digest(username.toUtf8());
    const QByteArray place = ThrottledAddressKey(address);
    const auto now = Now();
    std::lock_guard lock(mutex_);
    users_.Failed(user, now);
    if (!place.isEmpty())
        addresses_.Failed(Digest(place), now);
}

void TLoginThrottle::Succeeded(const QString& username)
{
    const QByteArray user = Digest(username.toUtf8());
    std::lock_guard lock(mutex_);
    // Only the user name's entry is dropped; the address keeps its count.
    users_.Forget(user);
}

std::chrono::milliseconds TLoginThrottle::BeginCheck(const QString& username, const QString& address,
                                                     const QString& password)
{
    const QByteArray user = Digest(username.toUtf8());
    const QByteArray place = ThrottledAddressKey(address);
    // The user name and the password, joined by a NUL byte, give the HMAC. Two tries match only
    // when both are the same.
    const QByteArray tried = QMessageAuthenticationCode::hash(username.toUtf8() + '\0' + password.toUtf8(), tryKey_,
                                                              QCryptographicHash::Sha256);
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = Now();
        // The blocks are checked again on each pass, because a check that ended while this one
        // waited may have counted a failure that blocks now.
        auto wait = users_.Wait(user, now);
        if (!place.isEmpty())
            wait = std::max(wait, addresses_.Wait(Digest(place), now));
        if (wait.count() > 0)
            return wait;
        const auto other = checking_.constFind(user);
        if (other == checking_.cend())
            break;
        if (*other != tried)
            return std::chrono::ceil<std::chrono::milliseconds>(rules_.firstWait);
        // The same password: its answer is this one's.
        checked_.wait(lock);
    }
    // Counted before the check runs, so tries sent together see each other's failures. EndCheck
    // must follow every zero return, or the name stays in `checking_` and every later different
    // password is refused.
    checking_.insert(user, tried);
    const auto now = Now();
    users_.Failed(user, now);
    if (!place.isEmpty())
        addresses_.Failed(Digest(place), now);
    return std::chrono::milliseconds(0);
}

void TLoginThrottle::EndCheck(const QString& username, const QString& address, TCheckEnd end)
{
    const QByteArray user = Digest(username.toUtf8());
    const QByteArray place = ThrottledAddressKey(address);
    {
        std::lock_guard lock(mutex_);
        checking_.remove(user);
        if (end == TCheckEnd::Succeeded)
            users_.Forget(user);
        else if (end == TCheckEnd::Unfinished)
            users_.Undo(user);
        // Only a wrong password keeps the address's failure. A success or an unfinished check
        // takes it back.
        if (end != TCheckEnd::Failed && !place.isEmpty())
            addresses_.Undo(Digest(place));
    }
    // Called after the lock is released, so the waiting tries wake and re-run their loop in
    // BeginCheck.
    checked_.notify_all();
}

qsizetype TLoginThrottle::EntryCount() const
{
    std::lock_guard lock(mutex_);
    return users_.Size() + addresses_.Size();
}
