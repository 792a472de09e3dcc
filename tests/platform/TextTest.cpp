/*
 * Tests the one-based text helpers, which clamp their arguments instead of reading past the text,
 * and the upper-casing and comparison helpers that work one UTF-16 unit at a time or on ASCII
 * letters only.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(OneBasedText, CopyNeverReadsPastTheText)
{
    const QString s = QStringLiteral("abcdef");
    // A start at or below 1 reads from the first character, so {0, 2} and {-5, 2} both give "ab".
    // A start past the end, or a count of zero or less, gives an empty string.
    const struct { qsizetype pos, count; const char* out; } cases[] = {
        {1, 3, "abc"}, {4, 10, "def"}, {6, 1, "f"}, {7, 1, ""}, {100, 5, ""},
        {0, 2, "ab"}, {-5, 2, "ab"}, {2, 0, ""}, {2, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(Copy1(s, c.pos, c.count), QString::fromLatin1(c.out));
    }
    EXPECT_EQ(Pos1(QStringLiteral("cd"), s), 3);
    EXPECT_EQ(Pos1(QStringLiteral("x"), s), 0);
    EXPECT_EQ(Pos1(QString(), s), 0);
    EXPECT_EQ(CharAt1(s, 1), QLatin1Char('a'));
    EXPECT_TRUE(CharAt1(s, 7).isNull());
}

TEST(UpperCasing, OneUnitAtATimeKeepsTheLength)
{
    // "ß" stays a single unit when upper-cased, so the six-unit word keeps its length.
    EXPECT_EQ(UpperCaseUnits(QStringLiteral("straße")).size(), 6);
    EXPECT_EQ(UpperCaseUnits(QStringLiteral("са 12-34 вх")), QStringLiteral("СА 12-34 ВХ"));
    EXPECT_EQ(AsciiUpperCase(QStringLiteral("abc аб")), QStringLiteral("ABC аб"));
    EXPECT_TRUE(SameTextAscii(QStringLiteral("Setup"), QStringLiteral("SETUP")));
    EXPECT_FALSE(SameTextAscii(QStringLiteral("аб"), QStringLiteral("АБ")));
    EXPECT_EQ(TrimBlanks(QStringLiteral(" \t x y \r\n")), QStringLiteral("x y"));
}

}  // namespace
