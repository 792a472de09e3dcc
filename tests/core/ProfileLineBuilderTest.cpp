/*
 * Tests BuildProfileLine, which places tokens by index into one line joined by the two characters
 * backslash and "t" rather than a TAB. Gaps become empty tokens, and the line ends at the highest
 * index given. Tokens outside 0..kProfileTokenCount − 1 are dropped, and characters that could
 * split the line are replaced by blanks.
 */
#include "core/ProfileLineBuilder.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The separator is the two characters "\" and "t", escaped in the C++ literal.
const QString kSeparator = QStringLiteral("\\t");

TEST(ProfileLineBuilder, TokensStandAtTheirPositionsJoinedByBackslashT)
{
    const QString line = BuildProfileLine({
        {0, QStringLiteral("1001")},
        {3, QStringLiteral("Volvo FH")},
        {101, QStringLiteral("1A2B;Камера 1|3C4D;Камера 2")},
    });
    EXPECT_FALSE(line.contains(u'\t'));
    const QStringList tokens = line.split(kSeparator);
    // The highest index, 101, gives 102 tokens, and the indices not given are empty.
    ASSERT_EQ(tokens.size(), 102);
    EXPECT_EQ(tokens[0], QStringLiteral("1001"));
    EXPECT_EQ(tokens[1], QString());
    EXPECT_EQ(tokens[3], QStringLiteral("Volvo FH"));
    EXPECT_EQ(tokens[101], QStringLiteral("1A2B;Камера 1|3C4D;Камера 2"));
    EXPECT_TRUE(line.startsWith(QStringLiteral("1001\\t\\t\\tVolvo FH\\t")));
}

TEST(ProfileLineBuilder, TokensCannotBreakTheLine)
{
    const QString line = BuildProfileLine({
        {-1, QStringLiteral("lost")},
        {0, QStringLiteral("a\tb\\tc\r\nd")},
        {144, QStringLiteral("140")},
        {145, QStringLiteral("lost")},
    });
    const QStringList tokens = line.split(kSeparator);
    ASSERT_EQ(tokens.size(), kProfileTokenCount);
    // A TAB, the two-character "\t", a CR and an LF each become one blank, so "a\tb\\tc\r\nd"
    // gives "a b c  d".
    EXPECT_EQ(tokens[0], QStringLiteral("a b c  d"));
    EXPECT_EQ(tokens[144], QStringLiteral("140"));
    EXPECT_FALSE(line.contains(QStringLiteral("lost")));
    // No tokens give an empty line, not one empty token.
    EXPECT_EQ(BuildProfileLine({}), QString());
}

}  // namespace
