#include "platform/ProcessDateTime.h"

#include "tests/support/lib/ScopedLocale.h"

#include <gtest/gtest.h>

// The desktop's regional format must not reach the text: Bulgarian writes
// the first moment " 2.07.2015  9:05:07" (C library) or "2.07.15 г." (Qt).
TEST(ProcessDateTime, IsDayMonthYearAndTimeWhateverTheLocale)
{
    const ScopedLocale locale("bg_BG.UTF-8");
    ASSERT_TRUE(locale.Took());
    EXPECT_EQ(ProcessDateTimeText(EncodeDateTime(2015, 7, 2, 9, 5, 7)),
              QStringLiteral("02.07.2015 09:05:07"));
    EXPECT_EQ(ProcessDateTimeText(EncodeDate(2024, 12, 31)), QStringLiteral("31.12.2024 00:00:00"));
}
