/*
 * Tests the reply table format used between a writer and a reader. EscapeReplyValue escapes
 * values, ParseFieldList and TReplyTableWriter pick and order the columns, and TReplyReader cuts
 * lines and values from the text in place. The reading side is held against two routines kept
 * here: ReferenceUnescape, built on ReplaceIgnoreCase, and ReferenceCut, built on QString::split.
 * They are run over chosen texts and over every UTF-16 unit in every place of an escape. Number
 * and date-time reading is held to TryStrToInt, TryStrToInt64, TryStrToFloat and
 * IsoTextToDateTime, doubles bit for bit.
 */
#include "core/base/ReplyTable.h"

#include "core/base/String_Routines.h"
#include "platform/Numbers.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

TEST(ReplyTable, TabsAndLineBreaksInValuesAreEscaped)
{
    struct Case {
        QString value;
        QString escaped;
    };
    // A TAB becomes the four units #0x9. CR LF, a lone LF and a lone CR each become backslash-n,
    // so LF then CR is two breaks and gives two escapes, while CR LF gives one.
    const Case cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a\tb"), QStringLiteral("a#0x9b")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("a\\nb")},
        {QStringLiteral("\r\n\r\n"), QStringLiteral("\\n\\n")},
        {QStringLiteral("\n\r"), QStringLiteral("\\n\\n")},
        {QStringLiteral("\t\t"), QStringLiteral("#0x9#0x9")},
        // Backslashes pass as they are: the protocol has no escape for them.
        {QStringLiteral("C:\\New"), QStringLiteral("C:\\New")},
    };
    for (const Case& c : cases) {
        // The trace names the case by its unescaped value so a failing case can be found in the
        // table.
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(EscapeReplyValue(c.value), c.escaped);
    }
}

TEST(ReplyTable, ValuesAreWrittenAsTheClientReadsThem)
{
    EXPECT_EQ(ReplyIntegerText(-42), QStringLiteral("-42"));
    EXPECT_EQ(ReplyRealText(42.652), QStringLiteral("42.652"));
    EXPECT_EQ(ReplyRealText(-18.5), QStringLiteral("-18.5"));
    // Reals are written without an exponent at either end of the range, as 1e-7 and 1e16 show, and
    // a NaN gives an empty value rather than any text.
    EXPECT_EQ(ReplyRealText(1e-7), QStringLiteral("0.0000001"));
    EXPECT_EQ(ReplyRealText(1e16), QStringLiteral("10000000000000000"));
    EXPECT_EQ(ReplyRealText(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(ReplyDateTimeText(EncodeDateTime(2026, 12, 9, 18, 0, 5)),
              QStringLiteral("2026-12-09 18:00:05"));
    // A TDateTime of 0 gives an empty value, not a formatted moment.
    EXPECT_EQ(ReplyDateTimeText(0), QString());
    EXPECT_EQ(ReplyBooleanText(true), QStringLiteral("1"));
    EXPECT_EQ(ReplyBooleanText(false), QStringLiteral("0"));
}

TEST(ReplyTable, FieldListsKeepTheirEmptyColumns)
{
    // A quoted empty name is kept as an empty column name, so the list has three entries; an empty
    // text gives no columns at all, not one empty one.
    EXPECT_EQ(ParseFieldList(QStringLiteral("id,title,\"\"")),
              (QStringList{QStringLiteral("id"), QStringLiteral("title"), QString()}));
    // Each comma ends a name and starts another, so two commas give three empty names.
    EXPECT_EQ(ParseFieldList(QStringLiteral(",,")), (QStringList{QString(), QString(), QString()}));
    EXPECT_TRUE(ParseFieldList(QString()).isEmpty());
}

TEST(ReplyTable, ColumnsFollowTheRequestedOrderWithEmptyValuesForUnknownNames)
{
    const QStringList columns{QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("tip")};
    // The field list sets the output order: title, an empty name, an unknown name, then id; both
    // the empty and the unknown name write empty values, and tip is left out because it is not
    // asked for.
    TReplyTableWriter writer(ParseFieldList(QStringLiteral("title,\"\",nosuch,id")), columns);
    writer.AddRow({QStringLiteral("1"), QStringLiteral("Камиони\tи бусове"), QStringLiteral("0")});
    // A row shorter than the columns writes empty for the missing ones, and an empty row still
    // writes a line of three TABs and its LF.
    writer.AddRow({QStringLiteral("2"), QStringLiteral("ред\r\nдва")});
    writer.AddRow({});
    EXPECT_EQ(writer.Text(), QStringLiteral("Камиони#0x9и бусове\t\t\t1\n"
                                            "ред\\nдва\t\t\t2\n"
                                            "\t\t\t\n"));
    // RowCount counts every AddRow call, the empty row included.
    EXPECT_EQ(writer.RowCount(), 3);

    // Without a field list every column is written in table order.
    TReplyTableWriter all({}, columns);
    all.AddRow({QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("0")});
    EXPECT_EQ(all.Text(), QStringLiteral("1\ta\t0\n"));
}

TEST(ReplyTable, TheObjectsFieldListGivesFortyThreeColumnsWithTheClientColumnEmpty)
{
    const QString list = QStringLiteral(
        "id,uid,gsm,category,model,reg_number,has_gps,has_voice,has_data,has_sms,has_display,"
        "has_memory,has_gprs,c_dt,c_status,c_img,c_driver,c_lat,c_lon,c_direction,c_speed,"
        "c_onoff_dt,spec_new,c_last_gprs,active_services,\"\",cb_fuel,cb_total_fuel,"
        "cb_temperature_1,cb_temperature_2,cb_kmmeter,cb_total_engtime,ce_drv_remote,ce_drv_name,"
        "ce_drv_phone,ce_termosensor_1,ce_termosensor_2,ce_termosensor_3,ce_termosensor_4,"
        "main_type,ce_daily_work_sec,ce_laststart_work_sec,cb_nav");
    QStringList columns = ParseFieldList(list);
    // Entry 25, the 26th, is the quoted empty name; 43 entries in all.
    ASSERT_EQ(columns.size(), 43);
    columns[25] = QStringLiteral("local_visible_in_list");  // the table has a value there; the client wants none
    QStringList row;
    for (const QString& name : columns)
        row.append(QStringLiteral("v_") + name);
    // The writer gets the list with its empty name, and the table now has no column by that name,
    // so place 25 is written empty though the row holds v_local_visible_in_list there.
    TReplyTableWriter writer(ParseFieldList(list), columns);
    writer.AddRow(row);
    // chopped(1) drops the row's closing LF before the split at TAB.
    const QStringList values = writer.Text().chopped(1).split(u'\t');
    ASSERT_EQ(values.size(), 43);
    EXPECT_EQ(values[0], QStringLiteral("v_id"));
    EXPECT_EQ(values[24], QStringLiteral("v_active_services"));
    EXPECT_EQ(values[25], QString());
    EXPECT_EQ(values[26], QStringLiteral("v_cb_fuel"));
    EXPECT_EQ(values[42], QStringLiteral("v_cb_nav"));
}

// The client's reading of a value as the string routines give it: "#0x9" and
// then "\n" replaced, the letter case ignored by upper-casing unit by unit.
QString ReferenceUnescape(const QString& value)
{
    const QString tabs = ReplaceIgnoreCase(value, QStringLiteral("#0x9"), QStringLiteral("\t"), true);
    // Each backslash-n becomes CR LF, so a value written from a lone LF or a lone CR reads back
    // with CR LF.
    return ReplaceIgnoreCase(tabs, QStringLiteral("\\n"), QStringLiteral("\r\n"), true);
}

TEST(ReplyTable, EscapesAreFoundInEitherCaseOfTheirLetterAndNowhereElse)
{
    struct Case {
        const char* name;
        QString value;
        QString read;
    };
    // Backslashes have no escape, so in backslash, backslash, n the second backslash and the n
    // form the break and the first stays; backslash-t is no escape at all and reads as it is.
    const Case cases[] = {
        {"both escapes, capitals", QStringLiteral("a#0X9b\\Nc"), QStringLiteral("a\tb\r\nc")},
        {"both escapes, small", QStringLiteral("a#0x9b\\nc"), QStringLiteral("a\tb\r\nc")},
        {"back to back", QStringLiteral("#0x9#0x9\\n\\n"), QStringLiteral("\t\t\r\n\r\n")},
        {"a backslash before an escape", QStringLiteral("\\\\n"), QStringLiteral("\\\r\n")},
        {"a backslash before a tab escape", QStringLiteral("\\#0x9"), QStringLiteral("\\\t")},
        {"the profile's own separator", QStringLiteral("x\\ty\\t"), QStringLiteral("x\\ty\\t")},
        {"cut short at the end", QStringLiteral("a#0x"), QStringLiteral("a#0x")},
        {"a lone backslash at the end", QStringLiteral("a\\"), QStringLiteral("a\\")},
        {"a zero that is a letter O", QStringLiteral("#Ox9"), QStringLiteral("#Ox9")},
        // Letters beyond ASCII that upper-case to ASCII ones: none becomes X
        // or N, so none is an escape's letter either way.
        {"dotless i", QStringLiteral("#0\u01319\\\u0131"), QStringLiteral("#0\u01319\\\u0131")},
        {"long s", QStringLiteral("#0\u017F9\\\u017F"), QStringLiteral("#0\u017F9\\\u017F")},
        {"Kelvin sign", QStringLiteral("#0\u212A9"), QStringLiteral("#0\u212A9")},
        {"fullwidth x and n", QStringLiteral("#0\uFF589\\\uFF4E"), QStringLiteral("#0\uFF589\\\uFF4E")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnescapeReplyValue(c.value), c.read);
        EXPECT_EQ(ReferenceUnescape(c.value), c.read);
        // MayHoldReplyEscape must be true exactly when reading changes the text, so cases such as
        // the cut-short #0x or the letter O expect false.
        EXPECT_EQ(MayHoldReplyEscape(c.value), c.read != c.value);
    }
}

TEST(ReplyTable, EveryUnitInEveryPlaceOfAnEscapeReadsAsTheCaseIgnoringReplaceReadsIt)
{
    // The one-pass reading compares the escapes' letters as ASCII; the
    // replace upper-cases every unit. They agree because only x and X
    // upper-case to X, only n and N to N, and nothing else to "#", "0", "9"
    // or "\".
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        // QChar::toUpper maps one unit to one unit, which is what the replace compares; surrogates
        // are tried as lone units too.
        const unsigned upper = QChar(static_cast<char16_t>(u)).toUpper().unicode();
        if (upper == u'X' || upper == u'N' || upper == u'#' || upper == u'0' || upper == u'9' || upper == u'\\') {
            // upper + 0x20 is the small ASCII letter; #, 0, 9 and backslash have no small form, so
            // for them only u == upper can pass.
            EXPECT_TRUE(u == upper || u == upper + 0x20) << "U+" << std::hex << u;
        }
    }
    // Each unit in each place of each escape, all in one text per place.
    const QStringList places = {QStringLiteral("?0x9"), QStringLiteral("#?x9"), QStringLiteral("#0?9"),
                                QStringLiteral("#0x?"), QStringLiteral("?n"), QStringLiteral("\\?")};
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        QString text;
        // All 65536 units take the ? place in turn, each copy followed by |, and no escape holds a
        // |, so no escape can run from one copy into the next.
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            QString one = place;
            one.replace(u'?', QChar(static_cast<char16_t>(u)));
            text += one + u'|';
        }
        // Comparing with == inside EXPECT_TRUE reports a failure without printing both texts, each
        // several hundred thousand units long.
        EXPECT_TRUE(UnescapeReplyValue(text) == ReferenceUnescape(text));
    }
}

// How the table reader cut replies before it read them in place: the lines
// at CR LF, LF or CR, then each line's values at TAB.
QList<QStringList> ReferenceCut(const QString& text)
{
    QList<QStringList> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        // Each line is split at every TAB, so an empty line gives one empty value and a line of
        // one TAB gives two.
        lines.append(text.mid(start, i - start).split(u'\t'));
        // CR LF counts as one break; LF then CR is two breaks with an empty line between.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A text ending in a break adds no empty last line, and an empty text gives no lines.
    if (start < text.size())
        lines.append(text.mid(start).split(u'\t'));
    return lines;
}

// Texts to cut: every kind of break, values at both ends of a line, and
// escapes and TABs at every place of the eight-unit steps the reader takes.
QStringList TextsToCut()
{
    QStringList texts = {
        QString(), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("\n\r"),
        QStringLiteral("a"), QStringLiteral("a\n"), QStringLiteral("a\r\nb"), QStringLiteral("a\rb\n"),
        QStringLiteral("\t"), QStringLiteral("a\t"), QStringLiteral("\tb"), QStringLiteral("a\t\tb\r\n\r\nc\td"),
        QStringLiteral("x\\ty\\t\tz#0x9\t\\N\r\n#0X9\n\\"), QStringLiteral("\u0416\u4E2D\uFFFF\t\u8000\r\u0009"),
    };
    // Each piece goes at every offset 0 to 25 of 30 a's, with a TAB 11 units after the offset, at
    // most at 29; the piece is at most four units long, so the TAB always falls after it.
    const QStringList pieces = {QStringLiteral("#0x9"), QStringLiteral("\\n"), QStringLiteral("\\t"),
                                QStringLiteral("\t"), QStringLiteral("\r\n"), QStringLiteral("\r"),
                                QStringLiteral("#0x"), QStringLiteral("\\")};
    for (const QString& piece : pieces) {
        for (int at = 0; at < 26; ++at) {
            QString line(30, u'a');
            line.insert(at, piece);
            line.insert(std::min(29, at + 11), u'\t');
            // Each line is also added twice joined by LF, so every placement is tried in a second
            // line as well as the first.
            texts << line << line + u'\n' + line;
        }
    }
    return texts;
}

TEST(ReplyTable, TheReaderCutsLinesAndValuesAsTheSplitDidAndSpotsEveryEscape)
{
    for (const QString& text : TextsToCut()) {
        // The trace shows the text escaped, so TABs and breaks in a failing text stay visible on
        // one line.
        SCOPED_TRACE(EscapeReplyValue(text).toStdString());
        const QList<QStringList> expected = ReferenceCut(text);
        // CountReplyLines must count exactly the lines ReferenceCut finds, empty ones included.
        EXPECT_EQ(CountReplyLines(text), expected.size());
        TReplyReader reader(text);
        bool empty = false;
        for (const QStringList& values : expected) {
            // NextLine reports through empty whether the line holds nothing, which matches a
            // reference line of one empty value; such a line has no values to read.
            ASSERT_TRUE(reader.NextLine(empty));
            EXPECT_EQ(empty, values == QStringList{QString()});
            if (empty)
                continue;
            for (const QString& value : values) {
                EXPECT_EQ(reader.NextValue().toString(), value);
                // LastMayHoldEscape concerns the value just read and must match whether
                // ReferenceUnescape would change it.
                EXPECT_EQ(reader.LastMayHoldEscape(), ReferenceUnescape(value) != value);
            }
            // Past the line's last value every value is empty.
            EXPECT_TRUE(reader.NextValue().isEmpty());
            EXPECT_FALSE(reader.LastMayHoldEscape());
        }
        // Once every reference line is read, NextLine must report that no line is left.
        EXPECT_FALSE(reader.NextLine(empty));
    }
}

TEST(ReplyTable, ALineLeftHalfReadGivesWayToTheNext)
{
    // The first two lines are read only up to their first value; NextLine still moves to the start
    // of the next line, then gives the empty line between the two LFs, then the last line, which
    // has no break.
    TReplyReader reader(QStringLiteral("1\t2\t3\r\n4\t5\n\n6"));
    bool empty = true;
    ASSERT_TRUE(reader.NextLine(empty));
    EXPECT_FALSE(empty);
    EXPECT_EQ(reader.NextValue().toString(), QStringLiteral("1"));
    ASSERT_TRUE(reader.NextLine(empty));
    EXPECT_EQ(reader.NextValue().toString(), QStringLiteral("4"));
    ASSERT_TRUE(reader.NextLine(empty));
    EXPECT_TRUE(empty);
    ASSERT_TRUE(reader.NextLine(empty));
    EXPECT_FALSE(empty);
    EXPECT_EQ(reader.NextValue().toString(), QStringLiteral("6"));
    EXPECT_FALSE(reader.NextLine(empty));
}

TEST(ReplyTable, NumbersReadAsThePlatformReadersReadThem)
{
    const QStringList integers = {
        QString(), QStringLiteral(" "), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("0"),
        QStringLiteral("-0"), QStringLiteral("+12"), QStringLiteral("   12"), QStringLiteral("12 "),
        QStringLiteral("\t12"), QStringLiteral("1 2"), QStringLiteral("2147483647"), QStringLiteral("2147483648"),
        QStringLiteral("-2147483648"), QStringLiteral("-2147483649"), QStringLiteral("9223372036854775807"),
        QStringLiteral("9223372036854775808"), QStringLiteral("-9223372036854775808"),
        QStringLiteral("00000000000000000000000001"), QStringLiteral("\u0663"), QStringLiteral("\uFF11\uFF12"),
        QStringLiteral("0x10"), QStringLiteral("1e3"), QStringLiteral("--1"), QStringLiteral("#0x9"),
    };
    for (const QString& text : integers) {
        SCOPED_TRACE(text.toStdString());
        // Both outputs start at 7, so where a reader fails the test also checks that both leave
        // the output alike, untouched or changed.
        int a = 7;
        int b = 7;
        // The success flag and the value must both match TryStrToInt over blanks, signs, values
        // past 32 bits, hex and exponent forms and non-ASCII digits.
        EXPECT_EQ(ReadReplyInteger(text, a), TryStrToInt(text, b));
        EXPECT_EQ(a, b);
        std::int64_t c = 7;
        std::int64_t d = 7;
        // The same texts at 64 bits, where 2147483648 fits but 9223372036854775808 does not.
        EXPECT_EQ(ReadReplyInteger(text, c), TryStrToInt64(text, d));
        EXPECT_EQ(c, d);
    }

    QStringList reals = {
        QString(), QStringLiteral("."), QStringLiteral("5."), QStringLiteral(".5"), QStringLiteral("-.5"),
        QStringLiteral("+.5"), QStringLiteral("+-5"), QStringLiteral("-+5"), QStringLiteral("++5"),
        QStringLiteral("-0"), QStringLiteral("-0.0"), QStringLiteral("1e5"), QStringLiteral("1E-5"),
        QStringLiteral(" 3.5 "), QStringLiteral("\t3.5\r\n"), QStringLiteral("\u00A03.5\u2028"),
        QStringLiteral("3,5"), QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("-INF"),
        QStringLiteral("1e999"), QStringLiteral("0x1p3"), QStringLiteral("1..2"), QStringLiteral("1.2.3"),
        QStringLiteral("\u0663.\u0665"), QStringLiteral("0.1"), QStringLiteral("0.30000000000000004"),
        QStringLiteral("9007199254740992"), QStringLiteral("9007199254740993"), QStringLiteral("42.652000"),
        QStringLiteral("123456789012345678901234567890"), QStringLiteral("0.0000000000000000000001"),
        QStringLiteral("0.00000000000000000000001"), QStringLiteral("1.7976931348623157e308"),
    };
    // Decimals of every length and scale, as the server and anyone else may
    // write them.
    std::mt19937_64 random(20260407);
    for (int i = 0; i < 20000; ++i) {
        // Shifting a random 64-bit value right by 0 to 63 bits gives mantissas of every digit
        // count.
        const std::uint64_t mantissa = random() >> (random() % 64);
        const int decimals = static_cast<int>(random() % 26);
        QString digits = QString::number(mantissa);
        // One text in four gets up to three extra leading zeros.
        if (random() % 4 == 0)
            digits.prepend(QString(static_cast<int>(random() % 4), u'0'));
        if (decimals > 0) {
            // Zeros are put in front so at least one digit stands before the point: mantissa 5
            // with 3 decimals becomes 0005 and then 0.005.
            if (digits.size() <= decimals)
                digits.prepend(QString(decimals - digits.size() + 1, u'0'));
            digits.insert(digits.size() - decimals, u'.');
        }
        reals << (random() % 2 ? QStringLiteral("-") : QString()) + digits;
    }
    for (const QString& text : reals) {
        SCOPED_TRACE(text.toStdString());
        double a = 7;
        double b = 7;
        // ASSERT stops at the first mismatch rather than reporting thousands of them.
        ASSERT_EQ(ReadReplyReal(text, a), TryStrToFloat(text, b));
        // The same bits: the same value and the same sign of a zero.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b));
    }
}

TEST(ReplyTable, DateTimesReadAsTheIsoReaderReadsThem)
{
    const QString good = QStringLiteral("2015-05-27 14:03:09");
    QStringList texts = {
        QString(), QStringLiteral("2015-05-27"), QStringLiteral("2015-5-7 1:2:3"), QStringLiteral("0000-05-27 14:03:09"),
        QStringLiteral("2015-00-27 14:03:09"), QStringLiteral("2015-05-00 14:03:09"), QStringLiteral("2015-02-30 00:00:00"),
        QStringLiteral("2015-05-27 24:00:00"), QStringLiteral("2015-05-27 14:03:09:99"), QStringLiteral("2015-05-27T14:03:09"),
        QStringLiteral(" 2015-05-27 14:03:09"), QStringLiteral("yesterday"), QStringLiteral("-2015-05-27"),
        QStringLiteral("2015--27"), QStringLiteral("\u0662\u0660\u0661\u0665-05-27"), QStringLiteral("99999-05-27"),
        QStringLiteral("2015-05-27  14:03:09"), QStringLiteral("2015-05-27 14:03:-9"),
    };
    // The good one cut short at every length, and with each unit damaged.
    for (int n = 0; n < good.size(); ++n)
        texts << good.left(n);
    for (int i = 0; i < good.size(); ++i) {
        // Each place of the good text gets each of six bad units, among them a separator where a
        // digit stood, a digit where a separator stood and a non-ASCII digit.
        for (const QChar bad : {QChar(u'x'), QChar(u' '), QChar(u'-'), QChar(u':'), QChar(u'9'), QChar(u'\u0663')}) {
            QString damaged = good;
            damaged[i] = bad;
            texts << damaged;
        }
    }
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // ReadReplyDateTime must give exactly what IsoTextToDateTime gives, defaults for
        // unreadable texts included.
        EXPECT_EQ(ReadReplyDateTime(text), IsoTextToDateTime(text));
    }
}

}  // namespace

TEST(PlainFieldText, KeepsAValueInItsFieldAndItsLine)
{
    // Unlike EscapeReplyValue, which turns a TAB or break into an escape, PlainFieldText puts one
    // blank for each TAB, CR and LF, so CR LF gives two blanks.
    const struct {
        const char* name;
        QString value;
        QString expected;
    } cases[] = {
        {"plain text stays", QStringLiteral("Склад 1"), QStringLiteral("Склад 1")},
        {"TAB, CR and LF become blanks", QStringLiteral("a\tb\rc\nd\r\ne"), QStringLiteral("a b c d  e")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlainFieldText(c.value), c.expected);
    }
}
