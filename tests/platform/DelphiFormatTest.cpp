/*
 * Tests Format, which fills printf-style placeholders from a list of values, and FormatDateTime,
 * which renders a TDateTime through a pattern with month and day names taken from a TDateNames.
 * The Format cases cover strings, integers, fixed decimals, hex and the %% escape, then input
 * whose placeholders and values do not match. The FormatDateTime cases pin what each pattern token
 * means.
 */
#include "platform/DelphiFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(Format, FillsPlaceholdersInOrder)
{
    EXPECT_EQ(Format(QStringLiteral("Сървър:\"%s\""), {QStringLiteral("-error-")}),
              QStringLiteral("Сървър:\"-error-\""));
    EXPECT_EQ(Format(QStringLiteral("%s в %s"), {"a", "b"}), QStringLiteral("a в b"));
    // 12.25 under %.1f gives 12.3, and %% gives one percent sign.
    EXPECT_EQ(Format(QStringLiteral("%d km, %.1f l, 100%%"), {42, 12.25}),
              QStringLiteral("42 km, 12.3 l, 100%"));
    // An integer given to %f is printed with the decimals asked for, so 3 becomes 3.00.
    EXPECT_EQ(Format(QStringLiteral("%.2f"), {3}), QStringLiteral("3.00"));
    EXPECT_EQ(Format(QStringLiteral("%x"), {255}), QStringLiteral("FF"));
}

TEST(Format, NeverThrowsOnAMismatch)
{
    // A placeholder with no value left becomes empty text. An unknown specifier, a lone percent at
    // the end and %.f with no digits are all copied as written.
    EXPECT_EQ(Format(QStringLiteral("%s and %s"), {"one"}), QStringLiteral("one and "));
    EXPECT_EQ(Format(QStringLiteral("50% off %q"), {}), QStringLiteral("50% off %q"));
    EXPECT_EQ(Format(QStringLiteral("tail %"), {}), QStringLiteral("tail %"));
    EXPECT_EQ(Format(QStringLiteral("%.f"), {1.0}), QStringLiteral("%.f"));
}

TEST(FormatDateTime, PatternsOfTheSystem)
{
    TDateNames names;
    // Index 0 of each list is filler. Months are looked up from 1, and days from 1 for Sunday, so
    // 2 July 2015, a Thursday, picks entry 5.
    names.longMonths = QStringList{"-", "January", "February", "March", "April", "May", "June",
                                   "July", "August", "September", "October", "November",
                                   "December"};
    names.longDays = QStringList{"-", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
                                 "Friday", "Saturday"};
    names.shortDays = QStringList{"-", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // The last argument, 42, is the milliseconds, which zzz prints as 042.
    const TDateTime v = EncodeDateTime(2015, 7, 2, 9, 5, 7, 42);
    const struct { const char* pattern; const char* text; } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2015-07-02 09:05:07"},
        {"d mmmm yyyy", "2 July 2015"},
        {"hh:mm", "09:05"},                      // mm right after hh is minutes
        {"hh:mm на d mmmm", "09:05 на 2 July"},  // ...and the month again after the day
        {"hh:mm on", "09:05 o5"},                // an ASCII n is a minutes token
        {"h:n:s.zzz", "9:5:7.042"},
        {"dddd, ddd dd/mm/yy", "Thursday, Thu 02.07.15"},
        {"'yyyy' \"mm\" yyyy", "yyyy mm 2015"},
        {"hh:nn am/pm", "09:05 am"},
        {"c", "02.07.2015 09:05:07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), v, names), QString::fromUtf8(c.text));
    }
    // Midnight is 12 in the 12-hour form, and 13:00 is 1, with the lowercase a/p giving p.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h AM/PM"), EncodeDateTime(2015, 7, 2, 0, 0, 0), names),
              QStringLiteral("12 AM"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn a/p"), EncodeDateTime(2015, 7, 2, 13, 0, 0), names),
              QStringLiteral("1:00 p"));
}

TEST(FormatDateTime, MissingNamesGiveNumbers)
{
    // Empty name lists make mmmm and dddd fall back to numbers: month 7, and day-of-week 5 for
    // Thursday.
    const TDateNames none;
    EXPECT_EQ(FormatDateTime(QStringLiteral("mmmm dddd"), EncodeDate(2015, 7, 2), none),
              QStringLiteral("7 5"));
}

}  // namespace
