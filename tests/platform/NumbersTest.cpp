/*
 * Tests the number helpers: rounding to integers and to the even neighbour, reading decimal, hex
 * and real numbers from text with a default on failure, and writing doubles as fixed or shortest
 * text. Several tests check agreement between two paths rather than fixed answers. View and
 * char-buffer readers are checked against the QString readers, FloatToStrReadBack against reading
 * back FloatToStr's text, and FloatToStrF against a separate rounding on Qt's shortest digits, all
 * over the values from FormattedValues. One test switches the C locale to a comma-decimal one
 * through ScopedLocale and needs a QCoreApplication instance.
 */
#include "platform/Numbers.h"

#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScopedLocale.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the double's bytes into an integer so that comparisons see the sign of zero and the exact
// bits of a NaN.
std::uint64_t Bits(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(Rounding, HalfGoesToTheEvenNeighbour)
{
    // Ties go to the even integer in both directions: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2,
    // while values just off a tie round normally. Below 2^52 doubles are spaced 0.5 apart, so
    // 4503599627370495.5 (2^52 - 0.5) is a true tie and rounds up to the even 2^52.
    const struct { double in; std::int64_t out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-2.5, -2}, {-3.5, -4},
        {2.4999999, 2}, {2.5000001, 3}, {41.5, 42}, {42.5, 42}, {0.0, 0},
        // Next to 2^52, where the fractions end.
        {4503599627370495.5, 4503599627370496}, {4503599627370494.5, 4503599627370494},
        {-4503599627370494.5, -4503599627370494}, {4503599627370497.0, 4503599627370497},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Round(c.in), c.out);
        // RoundHalfEven returns a double holding the same value that Round returns as an integer.
        EXPECT_EQ(RoundHalfEven(c.in), static_cast<double>(c.out));
    }
    // A negative value that rounds to zero keeps its sign, as a text shows it.
    for (double in : {-0.3, -0.5, -0.0})
        EXPECT_EQ(Bits(RoundHalfEven(in)), Bits(-0.0)) << in;
    EXPECT_EQ(Bits(RoundHalfEven(0.3)), Bits(0.0));
}

TEST(Rounding, NonFiniteAndHugeValuesHaveADefinedResult)
{
    // Inputs that are non-finite or out of range saturate instead of being undefined conversions.
    // NaN gives 0, while +inf and 1e300 give the int64 maximum and -inf gives the minimum.
    // RoundToInt clamps to int's range in the same way.
    EXPECT_EQ(Round(kNaN), 0);
    EXPECT_EQ(Round(kInf), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Round(-kInf), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Round(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RoundToInt(1e12), std::numeric_limits<int>::max());
    EXPECT_EQ(RoundToInt(-1e12), std::numeric_limits<int>::min());
    EXPECT_EQ(Trunc(kNaN), 0);
    // Trunc drops the fraction toward zero, so -2.9 gives -2, not -3.
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(kInf), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(std::isnan(RoundHalfEven(kNaN)));
}

TEST(DecimalIntegers, ReadOnlyPlainDecimalText)
{
    // Only optional leading blanks, one sign and ASCII digits are read. Trailing blanks, points,
    // exponents, hex prefixes and non-ASCII digits all give the default. A value one past int's
    // range gives the default instead of wrapping.
    const struct { const char* text; int def; int out; } cases[] = {
        {"42", -1, 42}, {"-7", -1, -7}, {"+7", -1, 7}, {"  12", -1, 12}, {"0012", -1, 12},
        {"", -1, -1}, {" ", -1, -1}, {"-", -1, -1}, {"12 ", -1, -1}, {"1.5", -1, -1},
        {"$1F", -1, -1}, {"0x1F", -1, -1}, {"1e3", -1, -1}, {"٣", -1, -1},
        {"2147483647", -1, 2147483647}, {"-2147483648", -1, std::numeric_limits<int>::min()},
        {"2147483648", -1, -1}, {"99999999999", 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), c.def), c.out);
    }
    EXPECT_EQ(StrToInt64Def(QStringLiteral("9223372036854775807"), 0),
              std::numeric_limits<std::int64_t>::max());
    // One past the int64 maximum gives the default 3.
    EXPECT_EQ(StrToInt64Def(QStringLiteral("9223372036854775808"), 3), 3);
}

TEST(DecimalReals, ReadWithAPointAndNeverNonFinite)
{
    // Unlike the integer reader, this one accepts blanks on both sides (" 42 " reads 42) and a
    // point with digits on only one side.
    const struct { const char* text; double out; } readable[] = {
        {"1.5", 1.5}, {"-0.25", -0.25}, {" 42 ", 42.0}, {"+3", 3.0}, {".5", 0.5},
        {"5.", 5.0}, {"1e3", 1000.0}, {"42.6958333", 42.6958333},
    };
    for (const auto& c : readable) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(StrToFloatDef(QString::fromUtf8(c.text), -99.0), c.out);
    }
    // Texts that name NaN or infinity, and values that overflow to infinity such as 1e999, give
    // the default, so the reader never returns a non-finite value.
    const char* unreadable[] = {"", "  ", "1,5", "nan", "NaN", "inf", "-INF", "infinity",
                                "1e999", "0x10", "1.5abc", "--1", "+-1", "1 5"};
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToFloatDef(QString::fromUtf8(text), -99.0), -99.0);
    }
}

TEST(HexReaders, EightDigitsWrapNineGiveTheDefault)
{
    // Hex reads only bare hex digits of either case, with no blanks, signs, $ or 0x. Up to eight
    // digits fill 32 bits and are taken as two's complement, so FFFFFFFF gives -1 and 80000000
    // gives int's minimum. A ninth digit gives the default even when the value starts with 1.
    const struct { const char* text; int out; } cases[] = {
        {"0", 0}, {"ff", 255}, {"FF", 255}, {"7FFFFFFF", 2147483647}, {"FFFFFFFF", -1},
        {"80000000", std::numeric_limits<int>::min()}, {"100000000", -5}, {"", -5},
        {" FF", -5}, {"FF ", -5}, {"-1", -5}, {"+1", -5}, {"$FF", -5}, {"0xFF", -5}, {"GG", -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexToIntDef(QString::fromUtf8(c.text), -5), c.out);
    }
    // The 64-bit reader follows the same rule with sixteen digits: all F gives -1, and seventeen
    // digits give the default.
    EXPECT_EQ(HexToInt64Def(QStringLiteral("FFFFFFFFFFFFFFFF"), 7), -1);
    EXPECT_EQ(HexToInt64Def(QStringLiteral("100000000"), 7), 0x100000000LL);
    EXPECT_EQ(HexToInt64Def(QStringLiteral("10000000000000000"), 7), 7);
}

TEST(FixedDecimals, DecimalTiesRoundAwayFromZero)
{
    // Decimal ties round away from zero in the text. For example, 12.25 to one decimal gives 12.3,
    // and 2.675 to two gives 2.68 even though the double nearest 2.675 lies just below it. A
    // negative value that rounds to zero, such as -0.04, prints as 0.0 with no minus sign.
    const struct { double value; int decimals; const char* text; } cases[] = {
        {12.25, 1, "12.3"}, {-12.25, 1, "-12.3"}, {2.675, 2, "2.68"}, {0.15, 1, "0.2"},
        {1.5, 0, "2"}, {2.5, 0, "3"}, {1.0, 2, "1.00"}, {0.0, 1, "0.0"}, {-0.04, 1, "0.0"},
        {999.96, 1, "1000.0"}, {0.06, 1, "0.1"}, {0.0004, 2, "0.00"}, {42.6958333, 5, "42.69583"},
        {123456789.0, 2, "123456789.00"}, {1e20, 0, "100000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStrF(c.value, c.decimals), QString::fromLatin1(c.text));
    }
}

TEST(ShortestText, FifteenDigitsAlwaysFixedNotation)
{
    // At most fifteen significant digits are kept, and the result never uses exponent form.
    // 0.1+0.2 prints 0.3, 1/3 prints fifteen threes, and 123456789012345678 keeps 123456789012346
    // and pads the rest with zeros.
    const struct { double value; const char* text; } cases[] = {
        {1.5, "1.5"}, {100.0, "100"}, {0.1 + 0.2, "0.3"}, {-0.5, "-0.5"}, {0.0, "0"},
        {1e-7, "0.0000001"}, {1.5e-6, "0.0000015"}, {1e20, "100000000000000000000"},
        {42.49999999998, "42.49999999998"}, {1.0 / 3.0, "0.333333333333333"},
        {123456789012345678.0, "123456789012346000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(FloatToStr(kNaN), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStr(-kInf), QStringLiteral("-INF"));
}

// Qt sets the C locale from the environment when the application starts; a
// comma-decimal locale must change nothing the program reads or writes.
TEST(NumbersUnderACommaLocale, ReadAndWriteWithAPoint)
{
    // The test needs a QCoreApplication instance to exist, and it stops at once if there is none.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    bool commaLocale = false;
    {
        const ScopedLocale locale("bg_BG.UTF-8");
        ASSERT_TRUE(locale.Took());
        // The probe checks that the C library itself now writes 1.5 as 1,5. The result is kept and
        // checked after the block, because if the locale did not switch, the checks inside would
        // pass without proving anything.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        commaLocale = std::string(probe) == "1,5";

        EXPECT_EQ(StrToFloatDef(QStringLiteral("1.5"), 0.0), 1.5);
        EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
        EXPECT_EQ(FloatToStrF(1.5, 2), QStringLiteral("1.50"));
    }
    EXPECT_TRUE(commaLocale) << "the locale did not switch to a comma; the test proved nothing";
}

TEST(IntegerTexts, HexIsUpperCaseAndPadded)
{
    // The width is a minimum: 0x431 needs three digits and is not cut to two, and shorter values
    // get leading zeros.
    EXPECT_EQ(IntToHex(0x1a, 2), QStringLiteral("1A"));
    EXPECT_EQ(IntToHex(0x431, 2), QStringLiteral("431"));
    EXPECT_EQ(IntToHex(5, 4), QStringLiteral("0005"));
    EXPECT_EQ(IntToStr(-42), QStringLiteral("-42"));
}

// The record parser reads its parts as views into the record's text: a view
// reads as a QString of its characters would, and never past its end.
TEST(ViewReaders, ReadAPartAsTheQStringOfIt)
{
    // The list includes a no-break space before 1.5 and an Arabic-Indic digit, so the blank and
    // digit rules are also checked on non-ASCII characters.
    const char* texts[] = {
        "42",
        "-7",
        " 12",
        "12 ",
        "",
        "+",
        "1.5",
        " 42 ",
        "\u00a01.5",
        "1e3",
        "nan",
        "FF",
        "ff",
        "FFFFFFFF",
        "100000000",
        "\u0663",
        "0x1F",
        ".5",
        "5.",
        "-0",
        "12345678901234567890",
        "1.5e400",
        "0.000000000000000001",
        "-4236.123",
        "4236.12x",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromUtf8(t);
        // Digits on both sides: a reader running past the part would read them.
        const QString record = QLatin1Char('9') + text + QLatin1Char('9');
        const QStringView part = QStringView(record).sliced(1, text.size());
        EXPECT_EQ(StrToIntDef(part, -1), StrToIntDef(text, -1));
        EXPECT_EQ(StrToInt64Def(part, -1), StrToInt64Def(text, -1));
        EXPECT_EQ(HexToIntDef(part, -1), HexToIntDef(text, -1));
        EXPECT_EQ(HexToInt64Def(part, -1), HexToInt64Def(text, -1));
        EXPECT_EQ(Bits(StrToFloatDef(part, -1)), Bits(StrToFloatDef(text, -1)));
        // TNumberChars is given the Latin-1 bytes. The comparison runs only when the text survives
        // the trip to Latin-1, since characters outside it, like the Arabic-Indic digit, cannot be
        // stored as those bytes.
        const QByteArray latin1 = text.toLatin1();
        TNumberChars chars;
        chars.append(latin1.constData(), latin1.size());
        if (text == QString::fromLatin1(latin1)) {
            EXPECT_EQ(Bits(StrToFloatDef(chars, -1)), Bits(StrToFloatDef(text, -1)));
        }
    }
}

// Values of the kinds the program formats: voltages (a byte times a factor,
// with or without the alternator's allowance), coordinates, and any double.
std::vector<double> FormattedValues()
{
    // Includes both signed zeros, the smallest subnormal, the largest double, values around 1e15
    // where fifteen digits run out, and the non-finite values.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  0.7,
                                  1.4,
                                  4.1000000000000005,
                                  1e15,
                                  1e15 - 1,
                                  999999999999999.9,
                                  0.1 + 0.2,
                                  1e-7,
                                  5e-324,
                                  1.7976931348623157e308,
                                  -12.9,
                                  42.695905,
                                  0.125,
                                  2.675,
                                  kInf,
                                  -kInf,
                                  kNaN};
    // Each of the 256 byte readings is scaled by six factors, alone and with each of two offsets
    // added, giving 4608 values.
    for (const double factor : {0.1, 0.0123456789, 3.3333333333333335, 1e-7, 0.5, 1.852}) {
        for (int reading = 0; reading < 256; ++reading) {
            values.push_back(reading * factor);
            values.push_back(reading * factor + 0.7);
            values.push_back(reading * factor + 1.4);
        }
    }
    // A fixed seed makes the random values the same on every run, so a failure can be reproduced.
    std::mt19937_64 random(20240506);
    std::uniform_real_distribution<double> degrees(-180, 180);
    std::uniform_int_distribution<int> exponent(-30, 30);
    // Each of the 5000 rounds adds three values: a uniform angle, an angle scaled by a power of
    // two from 2^-30 to 2^30, and a half-step value.
    for (int i = 0; i < 5000; ++i) {
        values.push_back(degrees(random));
        values.push_back(std::ldexp(degrees(random), exponent(random)));
        // Halves at the fifth decimal, as coordinate texts end.
        values.push_back((static_cast<double>(random() % 100000000) + 0.5) / 100000);
    }
    return values;
}

// The parser takes a voltage's number from FloatToStr's text without
// building the text: the number must be the text's to the last bit.
TEST(ShortestText, ReadBackIsTheNumberOfTheText)
{
    for (const double v : FormattedValues()) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << v);
        // ASSERT stops at the first mismatch, so one systematic error does not produce thousands
        // of failures. For NaN and the infinities, FloatToStr's text is NAN or INF, which reads
        // back as the default 0.
        ASSERT_EQ(Bits(FloatToStrReadBack(v)), Bits(StrToFloatDef(FloatToStr(v), 0)));
        TNumberChars chars;
        // The char-buffer overload must write the same characters as the QString one.
        FloatToStr(v, chars);
        ASSERT_EQ(QString::fromLatin1(chars.constData(), chars.size()), FloatToStr(v));
    }
}

// FloatToStrF's rule on Qt's shortest digits of |value|: keep the digits up to
// the decimals, round up when the first one dropped is 5 or more.
QString FixedByShortestDigits(double value, int decimals)
{
    // Uses Qt's shortest round-trip digits in exponent form. For 2.675 at two decimals, the digits
    // are 2675 and exponent is 0+1 = 1, so keep is 3. The kept part 267 is followed by a 5, so it
    // rounds up to 268, and the result is 2.68.
    const QString scientific =
        QString::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e).remove(QLatin1Char('.'));
    const int exponent = scientific.mid(e + 1).toInt() + 1;  // value = 0.digits x 10^exponent
    const int keep = exponent + decimals;
    QString kept;
    // A carry through all nines adds a leading 1. For 999.96 at one decimal, the digits are 99996
    // with keep 4, so 9999 becomes 10000 and prints as 1000.0. When keep is past the end of the
    // digits, zeros are padded on.
    if (keep > 0) {
        kept = digits.left(keep).leftJustified(keep, QLatin1Char('0'));
        if (keep < digits.size() && digits[keep] >= QLatin1Char('5')) {
            int i = keep - 1;
            while (i >= 0 && kept[i] == QLatin1Char('9'))
                kept[i--] = QLatin1Char('0');
            if (i >= 0)
                kept[i] = QChar(kept[i].unicode() + 1);
            else
                kept.prepend(QLatin1Char('1'));
        }
    } else if (keep == 0 && !digits.isEmpty() && digits[0] >= QLatin1Char('5')) {
        // The value lies below the last kept place. It rounds up to one unit of that place only
        // when its first digit is 5 or more. For example, 0.06 at one decimal has exponent -1 and
        // keep 0, so it gives 0.1.
        kept = QStringLiteral("1");
    }
    // Padding on the left keeps at least one digit before the point before the last decimals
    // digits are split off. When keep is negative, kept is empty and the result is all zeros.
    kept = kept.rightJustified(decimals + 1, QLatin1Char('0'));
    QString text = kept.left(kept.size() - decimals);
    if (decimals > 0)
        text += QLatin1Char('.') + kept.right(decimals);
    // A result made only of zeros gets no minus sign, as in -0.04 printing 0.0.
    const bool zero = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('.');
    });
    return value < 0 && !zero ? QLatin1Char('-') + text : text;
}

// The short cut through the scaled value must give what the digits give,
// above all for values whose scaled value lies near a half.
TEST(FixedDecimals, ScaledValueRoundsAsTheShortestDigits)
{
    // Only finite, nonzero values are checked against the digit rule.
    for (const double v : FormattedValues()) {
        if (!std::isfinite(v) || v == 0)
            continue;
        for (const int decimals : {0, 1, 2, 5, 9}) {
            SCOPED_TRACE(testing::Message() << std::hexfloat << v << " " << decimals);
            // The five decimal counts range from whole numbers to well past the five decimals at
            // which the coordinate values end.
            ASSERT_EQ(FloatToStrF(v, decimals), FixedByShortestDigits(v, decimals));
        }
    }
}

}  // namespace
