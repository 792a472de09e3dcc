#include "platform/ProcessDateTime.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(ProcessDateTime, IsDayMonthYearAndTimeWhateverTheLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "en_US.UTF-8");
    EXPECT_EQ(ProcessDateTimeText(EncodeDateTime(2015, 7, 2, 9, 5, 7)),
              QStringLiteral("02.07.2015 09:05:07"));
    EXPECT_EQ(ProcessDateTimeText(EncodeDate(2024, 12, 31)), QStringLiteral("31.12.2024 00:00:00"));
    std::setlocale(LC_ALL, saved.c_str());
}
