/*
 * Checks that each number reader in platform/Numbers.h gives the same answer, bit for bit, whether
 * it gets a QString or a QStringView. EdgeTexts builds the inputs, and the single test reads each
 * one twice. The first read uses a view of the whole string. The second uses a view sliced from
 * the middle of a longer string with digits on both sides, so a reader that runs past either end
 * of its view would read more digits and disagree with the QString reader.
 */
#include "platform/Numbers.h"

#include <QString>
#include <QStringList>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Texts at the edges of both readers' rules; each is read on its own and as
// a part of a longer text whose neighbours are digits, so a reader that looks
// past its part reads a different number.
QStringList EdgeTexts()
{
    QStringList texts = {
        QString(), QStringLiteral(""), QStringLiteral(" "), QStringLiteral("0"), QStringLiteral("42"),
        QStringLiteral("-7"), QStringLiteral("+7"), QStringLiteral("  12"), QStringLiteral("12 "),
        QStringLiteral("0012"), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("+-1"),
        QStringLiteral("--1"), QStringLiteral("-+1"), QStringLiteral("1.5"), QStringLiteral("-0.25"),
        QStringLiteral(".5"), QStringLiteral("5."), QStringLiteral("."), QStringLiteral("1e3"),
        QStringLiteral("1E-3"), QStringLiteral("1e"), QStringLiteral("e3"), QStringLiteral("1e999"),
        QStringLiteral("-1e999"), QStringLiteral("1e-999"), QStringLiteral("nan"), QStringLiteral("inf"),
        QStringLiteral("-INF"), QStringLiteral("0x10"), QStringLiteral("$1F"), QStringLiteral("1,5"),
        QStringLiteral("1 5"), QStringLiteral("1.5abc"), QStringLiteral("2147483647"),
        QStringLiteral("-2147483648"), QStringLiteral("2147483648"), QStringLiteral("-2147483649"),
        QStringLiteral("9223372036854775807"), QStringLiteral("-9223372036854775808"),
        QStringLiteral("9223372036854775808"), QStringLiteral("99999999999999999999"),
        QStringLiteral("\t3\n"), QStringLiteral("\r\n-3.5\v\f"), QStringLiteral("1-2"), QStringLiteral("1+2"),
        QStringLiteral("٣"),  // an Arabic-Indic digit
        QStringLiteral("\u00A042\u00A0"), QStringLiteral("\u300042"), QStringLiteral("4\u00A02"),
        QStringLiteral("１２"),  // full-width digits
        QStringLiteral("0.1000000000000000055511151231257827021181583404541015625"),
        QStringLiteral("0.30000000000000004"), QStringLiteral("42.6958333"), QStringLiteral("-0"),
        QStringLiteral("-0.0"), QStringLiteral("2.2250738585072011e-308"), QStringLiteral("4.9e-324"),
    };
    // Around the stack buffer of the real reader: 63 to 66 characters.
    for (int zeros = 60; zeros <= 63; ++zeros)
        texts << QStringLiteral("1.") + QString(zeros, u'0') + u'1';
    // These long texts go well past the 63-to-66 character range above: 200 nines overflow every
    // integer reader, 300 threes follow a point, and 70 leading spaces push the only digit far
    // from the start.
    texts << QString(200, u'9') << QStringLiteral("0.") + QString(300, u'3') << QString(70, u' ') + u'5';
    return texts;
}

// Compares doubles by their bits so that -0.0 and 0.0 count as different, and two NaNs with the
// same bits count as equal, which == would not do.
std::uint64_t BitsOf(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

TEST(NumberViews, ReadExactlyWhatTheTextReadersRead)
{
    for (const QString& text : EdgeTexts()) {
        const QString framed = QStringLiteral("98") + text + QStringLiteral("76");
        // Slicing from index 2 for text.size() characters skips the "98" prefix and stops before
        // "76"; for "42" the view covers exactly "42" inside "984276".
        const QStringView views[] = {QStringView(text), QStringView(framed).sliced(2, text.size())};
        for (QStringView view : views) {
            SCOPED_TRACE(text.toStdString());
            // Both outputs start at the same sentinel -5, so if a reader leaves its output
            // untouched on failure it must do so in both forms, and if it writes on failure both
            // forms must write the same value.
            int i = -5;
            int iv = -5;
            EXPECT_EQ(TryStrToInt(view, iv), TryStrToInt(text, i));
            EXPECT_EQ(iv, i);
            EXPECT_EQ(StrToIntDef(view, -3), StrToIntDef(text, -3));
            std::int64_t l = -5;
            std::int64_t lv = -5;
            EXPECT_EQ(TryStrToInt64(view, lv), TryStrToInt64(text, l));
            EXPECT_EQ(lv, l);
            EXPECT_EQ(StrToInt64Def(view, -3), StrToInt64Def(text, -3));
            double d = -5;
            double dv = -5;
            EXPECT_EQ(TryStrToFloat(view, dv), TryStrToFloat(text, d));
            EXPECT_EQ(BitsOf(dv), BitsOf(d));
            EXPECT_EQ(BitsOf(StrToFloatDef(view, -3.5)), BitsOf(StrToFloatDef(text, -3.5)));
        }
    }
}

}  // namespace
