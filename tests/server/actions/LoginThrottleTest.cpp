#include "server/actions/LoginThrottle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class LoginThrottleTest : public testing::Test {
protected:
    milliseconds WaitOf(const QString& user, const QString& address = QStringLiteral("192.0.2.1"))
    {
        return throttle_.Wait(user, address);
    }
    void Fail(const QString& user, int times, const QString& address = QStringLiteral("192.0.2.1"))
    {
        for (int i = 0; i < times; ++i)
            throttle_.Failed(user, address);
    }

    std::chrono::steady_clock::time_point now_{};
    TLoginThrottleRules rules_;
    TLoginThrottle throttle_{rules_, [this] { return now_; }};
};

TEST_F(LoginThrottleTest, AUserNameWaitsAfterFiveFailuresTwiceAsLongEachTimeUpToTheCap)
{
    const QString demo = QStringLiteral("demo");
    Fail(demo, 4);
    EXPECT_EQ(WaitOf(demo), milliseconds(0));
    // Each failure after the waiting begins doubles the wait; the cap holds it.
    const seconds expected[] = {seconds(1), seconds(2), seconds(4), seconds(8), seconds(16),
                                seconds(32), seconds(60), seconds(60)};
    for (const seconds wait : expected) {
        SCOPED_TRACE(wait.count());
        Fail(demo, 1);
        EXPECT_EQ(WaitOf(demo), wait);
        now_ += wait - milliseconds(1);
        EXPECT_EQ(WaitOf(demo), milliseconds(1));
        now_ += milliseconds(1);
        EXPECT_EQ(WaitOf(demo), milliseconds(0));
    }
    // Another user name from elsewhere is not held back.
    EXPECT_EQ(WaitOf(QStringLiteral("other"), QStringLiteral("198.51.100.7")), milliseconds(0));
}

TEST_F(LoginThrottleTest, ASuccessClearsItsUserNameAndQuietTimeForgetsTheCount)
{
    const QString demo = QStringLiteral("demo");
    Fail(demo, 5);
    ASSERT_GT(WaitOf(demo), milliseconds(0));
    throttle_.Succeeded(demo);
    EXPECT_EQ(WaitOf(demo), milliseconds(0));
    Fail(demo, 4);
    EXPECT_EQ(WaitOf(demo), milliseconds(0));  // counted afresh after the success

    now_ += rules_.forgetAfter;
    Fail(demo, 1);  // the four before are forgotten
    EXPECT_EQ(WaitOf(demo), milliseconds(0));
    Fail(demo, 3);
    EXPECT_EQ(WaitOf(demo), milliseconds(0));
    Fail(demo, 1);
    EXPECT_EQ(WaitOf(demo), seconds(1));
}

TEST_F(LoginThrottleTest, AnAddressTryingManyNamesWaitsWhateverNameItTriesNext)
{
    const QString guesser = QStringLiteral("203.0.113.9");
    for (int i = 0; i < rules_.addressFailures - 1; ++i)
        throttle_.Failed(QStringLiteral("user") + QString::number(i), guesser);
    EXPECT_EQ(WaitOf(QStringLiteral("fresh"), guesser), milliseconds(0));
    throttle_.Failed(QStringLiteral("last"), guesser);
    EXPECT_EQ(WaitOf(QStringLiteral("fresh"), guesser), seconds(1));
    // A success for one name does not clear the address.
    throttle_.Succeeded(QStringLiteral("last"));
    EXPECT_EQ(WaitOf(QStringLiteral("fresh"), guesser), seconds(1));
    // The same names from another address may go on; an unknown address is not counted.
    EXPECT_EQ(WaitOf(QStringLiteral("fresh"), QStringLiteral("203.0.113.10")), milliseconds(0));
    EXPECT_EQ(WaitOf(QStringLiteral("fresh"), QString()), milliseconds(0));
}

TEST_F(LoginThrottleTest, AddressesCountByMachineNotByNotation)
{
    struct Case {
        const char* what;
        const char* failing;
        const char* asking;
        bool sameKey;
    };
    const Case cases[] = {
        {"IPv4 alike", "192.0.2.1", "192.0.2.1", true},
        {"IPv4 neighbour", "192.0.2.1", "192.0.2.2", false},
        {"IPv4-mapped IPv6", "::ffff:192.0.2.1", "192.0.2.1", true},
        {"same IPv6 /64", "2001:db8:1:2::1", "2001:db8:1:2:ffff::9", true},
        {"IPv6 written otherwise", "2001:db8:1:2::1", "2001:0DB8:0001:0002:0:0:0:1", true},
        {"other IPv6 /64", "2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"not an address", "unix-socket", "unix-socket", true},
        {"unknown", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ThrottledAddressKey(QString::fromLatin1(c.failing)) ==
                      ThrottledAddressKey(QString::fromLatin1(c.asking)),
                  c.sameKey);
    }
    EXPECT_TRUE(ThrottledAddressKey(QString()).isEmpty());
}

TEST_F(LoginThrottleTest, EndlessUserNamesDoNotGrowTheTables)
{
    rules_.maxEntries = 100;
    TLoginThrottle bounded(rules_, [this] { return now_; });
    const QString target = QStringLiteral("target");
    for (int i = 0; i < 5; ++i)
        bounded.Failed(target, QStringLiteral("192.0.2.1"));
    for (int i = 0; i < 10000; ++i) {
        bounded.Failed(QStringLiteral("name%1").arg(i) + QString(1000, u'x'),
                       QStringLiteral("198.51.%1.%2").arg(i / 256 % 256).arg(i % 256));
        now_ += milliseconds(1);
    }
    EXPECT_LE(bounded.EntryCount(), 2 * rules_.maxEntries);
    // The name that failed least recently gave way.
    EXPECT_EQ(bounded.Wait(target, QString()), milliseconds(0));
}

}  // namespace

// A password check counts as a failure from its start: another password of
// the same name is refused unchecked while it runs, and a wrong one keeps
// the count, so the sixth try of a name waits as before.
TEST_F(LoginThrottleTest, ACheckCountsFromItsStartAndHoldsOffOtherPasswordsOfTheName)
{
    const QString demo = QStringLiteral("demo");
    const QString address = QStringLiteral("192.0.2.1");
    for (int i = 0; i < rules_.userFailures; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(throttle_.BeginCheck(demo, address, QStringLiteral("guess") + QString::number(i)).count(), 0);
        EXPECT_EQ(throttle_.BeginCheck(demo, QStringLiteral("198.51.100.7"), QStringLiteral("other")),
                  milliseconds(rules_.firstWait));
        EXPECT_EQ(throttle_.BeginCheck(QStringLiteral("иван"), address, QStringLiteral("other")).count(), 0)
            << "another name is checked meanwhile";
        throttle_.EndCheck(QStringLiteral("иван"), address, TLoginThrottle::TCheckEnd::Succeeded);
        throttle_.EndCheck(demo, address, TLoginThrottle::TCheckEnd::Failed);
    }
    EXPECT_EQ(throttle_.BeginCheck(demo, address, QStringLiteral("right")), milliseconds(rules_.firstWait));
    EXPECT_EQ(WaitOf(demo), milliseconds(rules_.firstWait));
}

// Checks that end well, or without an answer, take their try back: an office
// logging in many times from one address never waits, and a store failure
// counts as no guess.
TEST_F(LoginThrottleTest, ChecksThatSucceedOrCannotEndTakeTheirTryBack)
{
    const QString address = QStringLiteral("192.0.2.1");
    const struct {
        const char* what;
        TLoginThrottle::TCheckEnd end;
    } cases[] = {{"succeeded", TLoginThrottle::TCheckEnd::Succeeded},
                 {"unfinished", TLoginThrottle::TCheckEnd::Unfinished}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < rules_.addressFailures * 2; ++i) {
            const QString user = QStringLiteral("user") + QString::number(i % 3);
            ASSERT_EQ(throttle_.BeginCheck(user, address, QStringLiteral("pw")).count(), 0) << i;
            throttle_.EndCheck(user, address, c.end);
        }
        EXPECT_EQ(WaitOf(QStringLiteral("someone"), address).count(), 0);
        EXPECT_EQ(WaitOf(QStringLiteral("user0"), address).count(), 0);
    }
}

// A try of the same name and password as the one being checked waits for
// its answer instead of being refused.
TEST_F(LoginThrottleTest, TheSamePasswordWaitsForTheCheckUnderWay)
{
    const QString address = QStringLiteral("192.0.2.1");
    ASSERT_EQ(throttle_.BeginCheck(QStringLiteral("demo"), address, QStringLiteral("pw")).count(), 0);
    std::atomic<bool> begun{false};
    milliseconds second{-1};
    std::thread other([&] {
        second = throttle_.BeginCheck(QStringLiteral("demo"), address, QStringLiteral("pw"));
        begun = true;
        throttle_.EndCheck(QStringLiteral("demo"), address, TLoginThrottle::TCheckEnd::Succeeded);
    });
    EXPECT_FALSE(begun.load());
    throttle_.EndCheck(QStringLiteral("demo"), address, TLoginThrottle::TCheckEnd::Succeeded);
    other.join();
    EXPECT_EQ(second.count(), 0);
}
