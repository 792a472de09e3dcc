/*
 * Hashes passwords with salted PBKDF2-HMAC-SHA256, checks them in constant time, and counts every
 * PBKDF2 run per thread. It also validates user names and passwords and keeps a cache of pairs
 * that recently matched. Matches looks up an HMAC of the pair under a random key made for each
 * instance. Remember stores that HMAC with the hash it was checked against and an expiry, so an
 * entry stops matching once it expires or the stored hash changes.
 */
#include "server/store/Accounts.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kHmacKeyBytes = 32;
// Past this many entries, expired ones are dropped; past twice as many, all.
constexpr qsizetype kCacheSoftLimit = 4096;

// Throws rather than returning weak bytes, so HashPassword, DummyPasswordHash and the cache's
// constructor fail outright when the generator does.
QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw std::runtime_error("no random bytes available");
    return bytes;
}

// Each thread sees only its own counters, so Pbkdf2WorkOfThisThread needs no lock. Counting comes
// before hashing, so a failed run still counts.
thread_local TPbkdf2Work pbkdf2Work;

QByteArray Pbkdf2(const QString& password, const QByteArray& salt, int iterations)
{
    ++pbkdf2Work.runs;
    pbkdf2Work.iterations += iterations;
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    // On failure the result is empty, which VerifyPassword's size checks turn into a refusal.
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

}  // namespace

TPasswordHash HashPassword(const QString& password, int iterations)
{
    TPasswordHash h;
    h.salt = RandomBytes(kSaltBytes);
    h.iterations = iterations;
    h.hash = Pbkdf2(password, h.salt, iterations);
    return h;
}

bool VerifyPassword(const QString& password, const TPasswordHash& stored)
{
    // A malformed record is refused before any hashing: iterations 0 gives false with no PBKDF2
    // run counted.
    if (stored.iterations <= 0 || stored.salt.isEmpty() || stored.hash.size() != kHashBytes)
        return false;
    const QByteArray computed = Pbkdf2(password, stored.salt, stored.iterations);
    // The size check comes first because CRYPTO_memcmp reads kHashBytes from both sides. Its time
    // does not depend on where the bytes differ.
    return computed.size() == kHashBytes &&
           CRYPTO_memcmp(computed.constData(), stored.hash.constData(), kHashBytes) == 0;
}

TPasswordHash DummyPasswordHash(int iterations)
{
    TPasswordHash h;
    h.salt = RandomBytes(kSaltBytes);
    // A random hash of the right size passes VerifyPassword's checks, so the full PBKDF2 still
    // runs.
    h.hash = RandomBytes(kHashBytes);
    h.iterations = iterations;
    return h;
}

TPbkdf2Work Pbkdf2WorkOfThisThread()
{
    return pbkdf2Work;
}

bool IsValidUsername(const QString& username, QString* reason)
{
    auto refuse = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (username.isEmpty())
        return refuse(QStringLiteral("the user name is empty"));
    for (QChar c : username) {
        if (c == u'&' || c == u'=')
            return refuse(QStringLiteral("a user name may not contain \"&\" or \"=\""));
        // Only C0 controls and DEL are refused here, while IsValidPassword also refuses U+0080 to
        // U+009F.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return refuse(QStringLiteral("a user name may not contain control characters"));
    }
    return true;
}

bool IsValidPassword(const QString& password, QString* reason)
{
    for (QChar c : password) {
        // An empty password passes this check.
        if (c.category() == QChar::Other_Control) {
            if (reason)
                *reason = QStringLiteral("a password may not contain control characters");
            return false;
        }
    }
    return true;
}

TCredentialCache::TCredentialCache(std::chrono::seconds lifetime, Clock clock)
    : lifetime_(lifetime), clock_(std::move(clock)), hmacKey_(RandomBytes(kHmacKeyBytes))
{
}

std::chrono::steady_clock::time_point TCredentialCache::Now() const
{
    // An empty Clock falls back to the steady clock.
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

QByteArray TCredentialCache::Key(const QString& username, const QString& password) const
{
    // The name's length first, so ("ab", "c") and ("a", "bc") differ.
    const QByteArray user = username.toUtf8();
    // For example, user "ab" gives "2:ab" followed by the password's UTF-8.
    QByteArray message = QByteArray::number(user.size()) + ':' + user + password.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), hmacKey_.constData(), static_cast<int>(hmacKey_.size()),
         reinterpret_cast<const unsigned char*>(message.constData()), message.size(), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

bool TCredentialCache::Matches(const QString& username, const QString& password,
                               const TPasswordHash& stored)
{
    const QByteArray key = Key(username, password);
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(key);
    // All three must hold. Because the expiry test is strict, an entry whose expiry equals now no
    // longer matches, and a changed salt or iteration count also misses.
    return it != entries_.cend() && it->expires > Now() && it->stored == stored;
}

void TCredentialCache::Remember(const QString& username, const QString& password,
                                const TPasswordHash& stored)
{
    const QByteArray key = Key(username, password);
    const auto now = Now();
    std::lock_guard lock(mutex_);
    // Cleanup runs only at 4096 entries. Live entries survive it, so the map keeps growing until
    // 8192, when everything is dropped.
    if (entries_.size() >= kCacheSoftLimit) {
        entries_.removeIf([now](const auto& entry) { return entry.value().expires <= now; });
        if (entries_.size() >= 2 * kCacheSoftLimit)
            entries_.clear();
    }
    // A repeated key replaces its entry, refreshing the expiry.
    entries_.insert(key, Entry{stored, now + lifetime_});
}
