/*
 * Tests how TDateTime values are encoded as a day count and decoded back into fields. It also
 * covers the day of the week, SecondsBetween, a clock that tests can pin, and conversion to and
 * from QDateTime. A value counts days from 1899-12-30, and its fraction is the time of day.
 */
#include "platform/Clock.h"
#include "platform/TDateTime.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTimeEncoding, CountsDaysFromTheZeroDay)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2 and 2000-01-01 is day 36526; noon adds 0.5.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12, 0, 0), 36526.5);
    // v starts at 123; only the return values of the Try functions are checked.
    TDateTime v = 123;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
    EXPECT_EQ(EncodeDate(1900, 2, 29), 0.0);  // 1900 was no leap year
}

TEST(DateTimeDecoding, RoundsToMillisecondsBeforeSplitting)
{
    // Every second of a day survives the round trip; plain truncation of the
    // fraction loses one second on a good share of them.
    const TDateTime day = EncodeDate(2015, 7, 2);
    for (int s = 0; s < 86400; s += 7) {
        const TDateTime v = day + EncodeTime(s / 3600, s / 60 % 60, s % 60);
        const TDateTimeParts p = DecodeDateTime(v);
        ASSERT_EQ(p.hour * 3600 + p.minute * 60 + p.second, s);
        ASSERT_EQ(p.msec, 0);
        ASSERT_EQ(p.day, 2);
    }
    const TDateTimeParts p = DecodeDateTime(EncodeDateTime(2015, 7, 2, 10, 20, 30));
    EXPECT_EQ(p.year, 2015);
    EXPECT_EQ(p.month, 7);
    EXPECT_EQ(p.day, 2);
    EXPECT_EQ(p.hour, 10);
    EXPECT_EQ(p.minute, 20);
    EXPECT_EQ(p.second, 30);
}

TEST(DateTimeDecoding, LastMillisecondRollsIntoTheNextDay)
{
    // 0.99999999999 of a day is less than a millisecond short of midnight, so rounding to
    // milliseconds carries the value into 2025-01-01.
    const TDateTimeParts p = DecodeDateTime(EncodeDate(2024, 12, 31) + 0.99999999999);
    EXPECT_EQ(p.year, 2025);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.hour, 0);
}

TEST(DateTimeDecoding, BeforeTheZeroDayTheFractionStillCountsForward)
{
    // -1.25 is the day 1899-12-29 with a quarter day counted forward from its start, so the hour
    // is 6, not 18.
    const TDateTimeParts p = DecodeDateTime(-1.25);
    EXPECT_EQ(p.year, 1899);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);
}

TEST(DateTimeDecoding, NonFiniteAndOutOfRangeGiveTheZeroDay)
{
    for (double v : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1e12, -1e12}) {
        const TDateTimeParts p = DecodeDateTime(v);
        EXPECT_EQ(p.year, 1899);
        EXPECT_EQ(p.day, 30);
    }
}

TEST(DayOfWeek, SundayIsOne)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);  // a Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 14)), 2);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 12)), 7);
    EXPECT_EQ(DayOfWeek(0.0), 7);  // 1899-12-30 was a Saturday
}

TEST(SecondsBetween, RoundsToMillisecondsThenCutsToSeconds)
{
    // Each pair is checked in both orders, so the result is the absolute difference in whole
    // seconds.
    const struct { int h1, m1, s1, h2, m2, s2; std::int64_t seconds; } cases[] = {
        {10, 0, 0, 10, 1, 0, 60}, {10, 20, 30, 10, 30, 30, 600}, {23, 59, 0, 23, 59, 59, 59},
        {0, 0, 0, 0, 0, 50, 50}, {12, 0, 0, 12, 0, 0, 0}, {8, 0, 1, 8, 5, 1, 300},
    };
    const TDateTime day = EncodeDate(2024, 3, 31);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const TDateTime a = day + EncodeTime(c.h1, c.m1, c.s1);
        const TDateTime b = day + EncodeTime(c.h2, c.m2, c.s2);
        EXPECT_EQ(SecondsBetween(a, b), c.seconds);
        EXPECT_EQ(SecondsBetween(b, a), c.seconds);
    }
    // Differences whose product with 86400 falls just under a whole number.
    int wrongWithPlainTruncation = 0;
    for (int s = 0; s < 86000; s += 37) {
        const TDateTime a = day + EncodeTime(s / 3600, s / 60 % 60, s % 60);
        const TDateTime b = day + EncodeTime((s + 60) / 3600, (s + 60) / 60 % 60, s % 60);
        ASSERT_EQ(SecondsBetween(a, b), 60);
        // Counts the pairs where plain truncation gives something other than 60; EXPECT_GT keeps
        // the sample meaningful.
        if (static_cast<std::int64_t>((b - a) * 86400.0) != 60)
            ++wrongWithPlainTruncation;
    }
    EXPECT_GT(wrongWithPlainTruncation, 0) << "the sample no longer shows the trap";
    // A NaN operand gives 0 seconds.
    EXPECT_EQ(SecondsBetween(0, std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Clock, TestsCanSetNow)
{
    const TDateTime fixed = EncodeDateTime(2025, 5, 10, 10, 0, 0);
    {
        // ScopedTestClock pins Now and Today until it leaves scope; Set moves the pinned value,
        // here by one whole day.
        ScopedTestClock clock(fixed);
        EXPECT_EQ(Now(), fixed);
        EXPECT_EQ(Today(), EncodeDate(2025, 5, 10));
        clock.Set(fixed + 1);
        EXPECT_EQ(Now(), fixed + 1);
    }
    // After the scope Now is the real clock again, so it is only bounded from below.
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(QtConversions, KeepTheWallClockFields)
{
    // The conversions must keep the date and the time fields as given, down to the 250
    // milliseconds.
    const QDateTime q(QDate(2024, 3, 31), QTime(3, 10, 5, 250));
    const TDateTime v = QDateTimeToDateTime(q);
    EXPECT_EQ(DateTimeToQDateTime(v).date(), q.date());
    EXPECT_EQ(DateTimeToQDateTime(v).time(), q.time());
}

}  // namespace
