#pragma once
// Administrator passwords: salted PBKDF2-HMAC-SHA256 hashes, and a short-lived
// memory of recently checked (user, password) pairs so that the stateless
// requests, each carrying the password, do not pay the hashing cost every time.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

struct TPasswordHash {
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;

    bool operator==(const TPasswordHash&) const = default;
};

// The work factor of new hashes.
inline constexpr int kDefaultPbkdf2Iterations = 600000;

// A fresh random salt; the password is hashed as UTF-8.
TPasswordHash HashPassword(const QString& password, int iterations = kDefaultPbkdf2Iterations);
// Constant-time comparison. An empty or damaged hash never matches.
bool VerifyPassword(const QString& password, const TPasswordHash& stored);

// A stored hash no password matches (a random salt and a random hash) that
// costs `iterations` to check: a login for a missing or invalid user name is
// checked against it, so it takes as long as a wrong password.
TPasswordHash DummyPasswordHash(int iterations = kDefaultPbkdf2Iterations);

// The PBKDF2 runs this thread has made and their iterations, counted so the
// work a login costs can be measured without a clock.
struct TPbkdf2Work {
    std::int64_t runs = 0;
    std::int64_t iterations = 0;
};
TPbkdf2Work Pbkdf2WorkOfThisThread();

// User names travel unencoded in the requests, so "&" and "=" would break
// them apart; control characters cannot be typed. Empty names are refused too.
bool IsValidUsername(const QString& username, QString* reason = nullptr);

// Passwords are typed: a control character (U+0000 among them) is never part
// of one, and a password holding one is refused rather than read without it.
bool IsValidPassword(const QString& password, QString* reason = nullptr);

// Remembers, for a short time, that a password matched a stored hash. Entries
// are keyed by an HMAC of the user name and password under a key made at
// start, so the memory holds no password; an entry only counts while the
// stored hash it was checked against is unchanged.
class TCredentialCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TCredentialCache(std::chrono::seconds lifetime = std::chrono::seconds(60),
                              Clock clock = {});

    bool Matches(const QString& username, const QString& password, const TPasswordHash& stored);
    void Remember(const QString& username, const QString& password, const TPasswordHash& stored);

private:
    struct Entry {
        TPasswordHash stored;
        std::chrono::steady_clock::time_point expires;
    };
    QByteArray Key(const QString& username, const QString& password) const;
    std::chrono::steady_clock::time_point Now() const;

    std::chrono::seconds lifetime_;
    Clock clock_;
    QByteArray hmacKey_;
    std::mutex mutex_;
    QHash<QByteArray, Entry> entries_;
};
