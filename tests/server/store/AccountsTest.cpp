/*
 * Checks password hashing and verification, which user names are accepted, and a credential cache
 * that remembers a name and password pair for a fixed lifetime. The cache fixture reads time from
 * a clock the tests move by hand, so expiry is checked without waiting.
 */
#include "server/store/Accounts.h"

#include "tests/server/ServerTestData.h"

#include <gtest/gtest.h>

namespace {

TEST(Accounts, PasswordsMatchOnlyTheirOwnSaltedHash)
{
    const TPasswordHash a = HashPassword(QStringLiteral("парола&=x"), kTestIterations);
    const TPasswordHash b = HashPassword(QStringLiteral("парола&=x"), kTestIterations);
    // Each call draws its own salt, so the same password hashes differently twice, yet both hashes
    // verify.
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_EQ(a.iterations, kTestIterations);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("парола&=x"), a));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("парола&=x"), b));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("Парола&=x"), a));
    EXPECT_FALSE(VerifyPassword(QString(), a));

    // A damaged stored hash never lets anyone in, the empty password included.
    TPasswordHash damaged = HashPassword(QString(), kTestIterations);
    EXPECT_TRUE(VerifyPassword(QString(), damaged));
    // The unary plus turns each capture-less lambda into a plain function pointer, so all three
    // share one initializer-list element type.
    for (auto spoil : {+[](TPasswordHash& h) { h.salt.clear(); },
                       +[](TPasswordHash& h) { h.hash.chop(1); },
                       +[](TPasswordHash& h) { h.iterations = 0; }}) {
        TPasswordHash h = damaged;
        spoil(h);
        EXPECT_FALSE(VerifyPassword(QString(), h));
    }
    EXPECT_FALSE(VerifyPassword(QString(), TPasswordHash()));
}

TEST(Accounts, UserNamesMayNotHoldTheQuerySeparators)
{
    // Spaces, dots, '@', '-', '_' and Cyrillic pass; an empty name, '&', '=', a tab or a newline
    // is refused.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("demo"), true},
        {QStringLiteral("Иван Петров"), true},
        {QStringLiteral("a.b@c-d_e"), true},
        {QString(), false},
        {QStringLiteral("a&b"), false},
        {QStringLiteral("a=b"), false},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("a\nb"), false},
    };
    for (const auto& [name, valid] : cases) {
        SCOPED_TRACE(name.toStdString());
        QString reason;
        EXPECT_EQ(IsValidUsername(name, &reason), valid);
        // A reason is filled in exactly when the name is refused.
        EXPECT_EQ(reason.isEmpty(), valid);
    }
}

class CredentialCacheTest : public testing::Test {
protected:
    std::chrono::steady_clock::time_point now_{};
    TCredentialCache cache_{std::chrono::seconds(60), [this] { return now_; }};
    TPasswordHash stored_ = HashPassword(QStringLiteral("secret"), kTestIterations);
};

TEST_F(CredentialCacheTest, RemembersAPairForItsLifetimeOnly)
{
    EXPECT_FALSE(cache_.Matches(QStringLiteral("demo"), QStringLiteral("secret"), stored_));
    cache_.Remember(QStringLiteral("demo"), QStringLiteral("secret"), stored_);
    EXPECT_TRUE(cache_.Matches(QStringLiteral("demo"), QStringLiteral("secret"), stored_));
    now_ += std::chrono::seconds(59);
    EXPECT_TRUE(cache_.Matches(QStringLiteral("demo"), QStringLiteral("secret"), stored_));
    // At 59 seconds the pair still matches; at exactly 60, the lifetime, it no longer does.
    now_ += std::chrono::seconds(1);
    EXPECT_FALSE(cache_.Matches(QStringLiteral("demo"), QStringLiteral("secret"), stored_));
}

TEST_F(CredentialCacheTest, OtherPairsAndChangedPasswordsDoNotMatch)
{
    cache_.Remember(QStringLiteral("ab"), QStringLiteral("c"), stored_);
    // "ab"+"c" and "a"+"bc" join to the same text, so the cache must keep name and password apart.
    EXPECT_FALSE(cache_.Matches(QStringLiteral("a"), QStringLiteral("bc"), stored_));
    EXPECT_FALSE(cache_.Matches(QStringLiteral("ab"), QStringLiteral("C"), stored_));
    EXPECT_FALSE(cache_.Matches(QStringLiteral("AB"), QStringLiteral("c"), stored_));
    // Once the stored password changes, the remembered pair no longer counts.
    const TPasswordHash changed = HashPassword(QStringLiteral("c"), kTestIterations);
    // A fresh hash of the same password has another salt, so a hit is tied to the stored hash too,
    // while the older hash still matches.
    EXPECT_FALSE(cache_.Matches(QStringLiteral("ab"), QStringLiteral("c"), changed));
    EXPECT_TRUE(cache_.Matches(QStringLiteral("ab"), QStringLiteral("c"), stored_));
}

}  // namespace
