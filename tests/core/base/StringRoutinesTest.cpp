/*
 * Table-driven tests of the string routines: each test fills a local Case array with inputs and
 * the exact expected output, runs the routine on each case and names the failing case with
 * SCOPED_TRACE. The cases pin the edge behaviour callers rely on: defaults for unreadable input,
 * case matched unit by unit so lengths never change, empty texts and separators, and whether an
 * output list is cleared or appended to.
 */
#include "core/base/String_Routines.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr TColor RgbColor(int r, int g, int b)
{
    // Red goes in the low byte, green in the next and blue in the third, so RgbColor(0x12, 0x34,
    // 0x56) is 0x563412, the value the text 123456 must read as.
    return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}

TEST(ColorText, ReadsWordsAndRrggbbTextsAndFallsBackToButtonFace)
{
    struct Case {
        QString text;
        TColor expected;
    };
    // Hex texts are read with or without one leading #, and colour names in any letter case, even
    // after a #; a sign, a blank, a bad digit or a second # gives clBtnFace.
    const Case cases[] = {
        {QStringLiteral("#FF0000"), clRed},
        {QStringLiteral("FF0000"), clRed},
        {QStringLiteral("123456"), RgbColor(0x12, 0x34, 0x56)},
        {QStringLiteral("#0000ff"), clBlue},
        {QStringLiteral("red"), clRed},
        {QStringLiteral("Red"), clRed},
        {QStringLiteral("#Blue"), clBlue},
        {QStringLiteral("maroon"), clMaroon},
        {QStringLiteral("YELLOW"), clYellow},
        {QStringLiteral("White"), clWhite},
        {QStringLiteral("btnface"), clBtnFace},
        {QString(), clBtnFace},
        {QStringLiteral("#"), clBtnFace},
        {QStringLiteral("GG0000"), clBtnFace},
        {QStringLiteral("FF 000"), clBtnFace},
        {QStringLiteral("-10000"), clBtnFace},
        {QStringLiteral("##FF0000"), clBtnFace},
        // Only the first six characters count.
        {QStringLiteral("00FF00AA"), RgbColor(0, 0xFF, 0)},
        {QStringLiteral("00FF00GG"), RgbColor(0, 0xFF, 0)},
        // A short text gives short pieces: "ABC" reads as "C" then "AB".
        {QStringLiteral("ABC"), 0x00000CAB},
        {QStringLiteral("FF"), clRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ColorTextToColor(c.text), c.expected);
    }
}

TEST(Join, PutsSeparatorOnlyBetweenTwoNonEmptyTexts)
{
    struct Case {
        QString a, b, sep, expected;
    };
    // An empty side never leaves a separator at the start or end of the result.
    const Case cases[] = {
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(", "), QStringLiteral("a, b")},
        {QString(), QStringLiteral("b"), QStringLiteral(", "), QStringLiteral("b")},
        {QStringLiteral("a"), QString(), QStringLiteral(", "), QStringLiteral("a")},
        {QString(), QString(), QStringLiteral(", "), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a + u'/' + c.b).toStdString());
        EXPECT_EQ(JoinWithSeparator(c.a, c.b, c.sep), c.expected);
    }
}

TEST(IsoText, WritesSecondsOfMillisecondRoundedTime)
{
    const TDateTime moment = EncodeDateTime(2015, 7, 2, 10, 20, 30);
    EXPECT_EQ(DateTimeToIsoText(moment), QStringLiteral("2015-07-02 10:20:30"));
    // Reading back the written text gives the same TDateTime, since the moment has whole seconds.
    EXPECT_EQ(IsoTextToDateTime(DateTimeToIsoText(moment)), moment);
    // A hair below the second is that second; milliseconds are cut, not rounded up.
    EXPECT_EQ(DateTimeToIsoText(moment - 0.0004 / kSecondsPerDay), QStringLiteral("2015-07-02 10:20:30"));
    EXPECT_EQ(DateTimeToIsoText(EncodeDateTime(2015, 7, 2, 10, 20, 30, 999)),
              QStringLiteral("2015-07-02 10:20:30"));
    // Years under 1000 are padded to four digits.
    EXPECT_EQ(DateTimeToIsoText(EncodeDateTime(999, 1, 5, 0, 0, 0)), QStringLiteral("0999-01-05 00:00:00"));
}

TEST(IsoText, ReadsPiecesWithDefaultsAndFallsBackToYear2000)
{
    struct Case {
        QString text;
        int y, mo, d, h, mi, s;
    };
    // A missing hour, minute or second is 0 and a missing month or day is 1, and an unreadable
    // piece such as 30.5 or a hex year takes only its own default. A value out of range, like
    // month 13, hour 24, minute 60 or February 29 in a non-leap year, resets every piece to the
    // year-2000 defaults.
    const Case cases[] = {
        {QStringLiteral("2015-07-02 10:20:30"), 2015, 7, 2, 10, 20, 30},
        {QStringLiteral("2015-07-02"), 2015, 7, 2, 0, 0, 0},
        {QStringLiteral("2015-07-02 10"), 2015, 7, 2, 10, 0, 0},
        {QStringLiteral("2016-02-29 23:59:59"), 2016, 2, 29, 23, 59, 59},
        {QStringLiteral("2015-07-02 10:20:30.5"), 2015, 7, 2, 10, 20, 0},
        {QStringLiteral("2015-07-02 10:20:30:99"), 2015, 7, 2, 10, 20, 30},
        {QStringLiteral("2015"), 2015, 1, 1, 0, 0, 0},
        // An empty month takes its default; "5-02" is no day.
        {QStringLiteral("2015--5-02"), 2015, 1, 1, 0, 0, 0},
        // Decimal only: a hex year is unreadable and takes the default.
        {QStringLiteral("$7DF-07-02"), 2000, 7, 2, 0, 0, 0},
        {QString(), 2000, 1, 1, 0, 0, 0},
        {QStringLiteral("2015-13-02 10:20:30"), 2000, 1, 1, 0, 0, 0},
        {QStringLiteral("0-07-02 10:20:30"), 2000, 1, 1, 0, 0, 0},
        {QStringLiteral("2015-00-02"), 2000, 1, 1, 0, 0, 0},
        {QStringLiteral("2015-07-00"), 2000, 1, 1, 0, 0, 0},
        {QStringLiteral("2015-02-29"), 2000, 1, 1, 0, 0, 0},
        {QStringLiteral("2015-07-02 24:00:00"), 2000, 1, 1, 0, 0, 0},
        {QStringLiteral("2015-07-02 10:60:00"), 2000, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(IsoTextToDateTime(c.text), EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s));
    }
}

// SplitToStringList gives lines (case ignored, line breaks split, no item
// after a final separator, a given list cleared); SplitByDelimiter gives every
// exact piece and appends. Every case runs through both forms of the routine.
struct SplitCase {
    QString text;
    QString separator;
    QStringList expected;
};

TEST(Split, StringListFollowsLineRules)
{
    // Matching ignores case, Cyrillic included, and a separator of several units is matched from
    // the left without overlap: a|||b cut at || gives a and |b. ß never matches SS, because case
    // is compared unit by unit and ß stays one unit.
    const SplitCase cases[] = {
        {QStringLiteral("a|b|c"), QStringLiteral("|"), {"a", "b", "c"}},
        {QStringLiteral("a|b|"), QStringLiteral("|"), {"a", "b"}},
        {QStringLiteral("a|b||"), QStringLiteral("|"), {"a", "b", ""}},
        {QStringLiteral("|a"), QStringLiteral("|"), {"", "a"}},
        {QStringLiteral("|"), QStringLiteral("|"), {""}},
        {QString(), QStringLiteral("|"), {}},
        {QStringLiteral("A|b"), QStringLiteral("a"), {"", "|b"}},
        {QStringLiteral("xSEPySeP"), QStringLiteral("sep"), {"x", "y"}},
        {QStringLiteral("абвБг"), QStringLiteral("б"), {"а", "в", "г"}},
        {QStringLiteral("a|||b"), QStringLiteral("||"), {"a", "|b"}},
        {QStringLiteral("a\r\nb|c\rd\ne"), QStringLiteral("|"), {"a", "b", "c", "d", "e"}},
        {QStringLiteral("a\n\nb"), QStringLiteral("|"), {"a", "", "b"}},
        {QStringLiteral("a\r\n"), QStringLiteral("|"), {"a"}},
        // A separator is a whole line break, so a line break right after it
        // ends another (empty) line...
        {QStringLiteral("a|\nb"), QStringLiteral("|"), {"a", "", "b"}},
        {QStringLiteral("a\r|b"), QStringLiteral("|"), {"a", "", "b"}},
        // ...and a CR of the text never pairs with a separator LF.
        {QStringLiteral("a\r\nb"), QStringLiteral("\n"), {"a", "", "b"}},
        {QStringLiteral("a\r\nb"), QStringLiteral("\r\n"), {"a", "b"}},
        {QStringLiteral("a|b"), QString(), {"a|b"}},
        {QStringLiteral("strasse"), QStringLiteral("SS"), {"stra", "e"}},
        {QStringLiteral("straße"), QStringLiteral("SS"), {"straße"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " / " << c.separator.toStdString());
        EXPECT_EQ(SplitToStringList(c.text, c.separator), c.expected);
        // The list starts with a stale item, which this form must clear before filling it.
        QStringList list{QStringLiteral("stale")};
        SplitToStringList(c.text, c.separator, list);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(Split, ByDelimiterKeepsEveryExactPieceAndAppends)
{
    // Matching is exact and case-sensitive, line breaks are plain text, and a closing separator
    // gives a last empty item; an empty text gives one empty item, not none.
    const SplitCase cases[] = {
        {QStringLiteral("a||b|"), QStringLiteral("|"), {"a", "", "b", ""}},
        {QStringLiteral("a|b|c"), QStringLiteral("|"), {"a", "b", "c"}},
        {QString(), QStringLiteral("|"), {""}},
        {QStringLiteral("|"), QStringLiteral("|"), {"", ""}},
        {QStringLiteral("A|b"), QStringLiteral("a"), {"A|b"}},
        {QStringLiteral("a\r\nb|c"), QStringLiteral("|"), {"a\r\nb", "c"}},
        {QStringLiteral("a|||b"), QStringLiteral("||"), {"a", "|b"}},
        {QStringLiteral("rec1||rec2||"), QStringLiteral("||"), {"rec1", "rec2", ""}},
        // No separator to cut at: the text is one item.
        {QStringLiteral("a|b"), QString(), {"a|b"}},
        {QString(), QString(), {""}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " / " << c.separator.toStdString());
        EXPECT_EQ(SplitByDelimiter(c.text, c.separator), c.expected);
        // The list starts with kept, and this form appends after it instead of clearing it.
        QStringList list{QStringLiteral("kept")};
        SplitByDelimiter(c.text, c.separator, list);
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")} + c.expected);
    }
}

TEST(Replace, MatchesUnitByUnitAndNeverRescansInsertedText)
{
    struct Case {
        QString text, oldText, newText;
        int flags;
        QString expected;
    };
    // The two flags combine as bits; without rfReplaceAll only the first match is replaced, and
    // without rfIgnoreCase the match is case-sensitive.
    const int all = rfReplaceAll;
    const int ic = rfIgnoreCase;
    // The scan resumes after the inserted text, so replacing a by aa in aaa gives six a's, and aa
    // in aaa matches once and leaves the last a; an empty or longer pattern leaves the text
    // unchanged.
    const Case cases[] = {
        {QStringLiteral("абвАБВ"), QStringLiteral("б"), QStringLiteral("X"), ic | all, QStringLiteral("аXвАXВ")},
        {QStringLiteral("абвАБВ"), QStringLiteral("б"), QStringLiteral("X"), ic, QStringLiteral("аXвАБВ")},
        {QStringLiteral("абвАБВ"), QStringLiteral("Б"), QStringLiteral("X"), ic, QStringLiteral("аXвАБВ")},
        {QStringLiteral("abcABC"), QStringLiteral("b"), QStringLiteral("X"), all, QStringLiteral("aXcABC")},
        {QStringLiteral("abcABC"), QStringLiteral("B"), QStringLiteral("X"), 0, QStringLiteral("abcAXC")},
        {QStringLiteral("a-b-c"), QStringLiteral("-"), QString(), all, QStringLiteral("abc")},
        {QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+"), ic, QStringLiteral("a+b-c")},
        {QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa"), all, QStringLiteral("aaaaaa")},
        {QStringLiteral("aaaa"), QStringLiteral("aa"), QStringLiteral("b"), all, QStringLiteral("bb")},
        {QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b"), all, QStringLiteral("ba")},
        {QStringLiteral("abc"), QString(), QStringLiteral("X"), ic | all, QStringLiteral("abc")},
        {QString(), QStringLiteral("a"), QStringLiteral("X"), ic | all, QString()},
        {QStringLiteral("abc"), QStringLiteral("abcd"), QStringLiteral("X"), ic | all, QStringLiteral("abc")},
        // Full case mapping would make "ß" two letters and shift every later match.
        {QStringLiteral("straße"), QStringLiteral("SS"), QStringLiteral("X"), ic | all, QStringLiteral("straße")},
        {QStringLiteral("straße x"), QStringLiteral("X"), QStringLiteral("y"), ic | all, QStringLiteral("straße y")},
        {QStringLiteral("ßa ßa"), QStringLiteral("A"), QStringLiteral("b"), ic | all, QStringLiteral("ßb ßb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " / " << c.oldText.toStdString()
                                        << " flags " << c.flags);
        EXPECT_EQ(ReplaceWithFlags(c.text, c.oldText, c.newText, c.flags), c.expected);
    }
}

// The request layer's "&quot;" in every letter case, next to itself, cut
// short, and at either end of a reply; and letters whose upper case is an
// ASCII letter though they are not one.
TEST(Replace, IgnoringCaseFindsEveryMatchWhereverItLies)
{
    const QString quot = QStringLiteral("&quot;");
    const QString q = QStringLiteral("\"");
    struct Case {
        const char* name;
        QString text, oldText, newText;
        QString expected;
    };
    // In &quo&quot; the search gives up on the first ampersand and tries again at the next unit,
    // so the full match that follows is still found. The long s and dotless i cases show a unit
    // matches when its upper case equals the pattern letter's.
    const Case cases[] = {
        {"every letter case", QStringLiteral("a&QUOT;b&Quot;c&qUoT;"), quot, q, QStringLiteral("a\"b\"c\"")},
        {"at both ends", QStringLiteral("&quot;x&quot;"), quot, q, QStringLiteral("\"x\"")},
        {"the whole text", quot, quot, q, q},
        {"back to back", QStringLiteral("&quot;&QUOT;"), quot, q, QStringLiteral("\"\"")},
        {"an ampersand before a match", QStringLiteral("&&quot;"), quot, q, QStringLiteral("&\"")},
        {"a match overlapping a false start", QStringLiteral("&quo&quot;"), quot, q, QStringLiteral("&quo\"")},
        {"the rest of a match is not matched again", QStringLiteral("&quot;quot;"), quot, q,
         QStringLiteral("\"quot;")},
        {"cut short at the end", QStringLiteral("x&quot"), quot, q, QStringLiteral("x&quot")},
        {"an ampersand at the end", QStringLiteral("x&"), quot, q, QStringLiteral("x&")},
        {"a semicolon missing", QStringLiteral("&quot &quot;"), quot, q, QStringLiteral("&quot \"")},
        {"a Cyrillic pattern behind an ampersand", QStringLiteral("&път;&ПЪТ;"), QStringLiteral("&Път;"),
         QStringLiteral("-"), QStringLiteral("--")},
        // Their upper case is "S" and "I".
        {"long s", QStringLiteral("\u017Fx"), QStringLiteral("s"), QStringLiteral("y"), QStringLiteral("yx")},
        {"dotless i", QStringLiteral("a\u0131b"), QStringLiteral("Ib"), QStringLiteral("y"), QStringLiteral("ay")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument true replaces every match.
        EXPECT_EQ(ReplaceIgnoreCase(c.text, c.oldText, c.newText, true), c.expected);
    }
}

TEST(Replace, ATextWithNothingToReplaceIsGivenBackAsItIs)
{
    const QString reply = QStringLiteral("GPS*80\t1\t2||GPS*80\t3\t4 &quo; &amp;");
    // The reply holds only near misses, &quo; and &amp;, so nothing matches.
    const QString out = ReplaceIgnoreCase(reply, QStringLiteral("&quot;"), QStringLiteral("\""), true);
    EXPECT_EQ(out, reply);
    // The same characters, not a copy of them.
    EXPECT_EQ(out.constData(), reply.constData());
}

TEST(Replace, IgnoreCaseReplacesFirstOrAll)
{
    EXPECT_EQ(ReplaceIgnoreCase(QStringLiteral("Път път ПЪТ"), QStringLiteral("пЪт"), QStringLiteral("x"), true),
              QStringLiteral("x x x"));
    // false stops after the first match, the capitalised one at the start.
    EXPECT_EQ(ReplaceIgnoreCase(QStringLiteral("Път път ПЪТ"), QStringLiteral("пЪт"), QStringLiteral("x"), false),
              QStringLiteral("x път ПЪТ"));
}

TEST(ExtractTokenTest, TakesTextBeforeSeparatorAndLeavesTheRest)
{
    struct Case {
        QString text, sep, def, token, rest;
    };
    const QString d = QStringLiteral("D");
    // An empty separator behaves as |; an empty token before the separator gives the default; the
    // separator is matched case-sensitively, so in xAyaz only the small a cuts.
    const Case cases[] = {
        {QStringLiteral("a|b"), QString(), d, QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("a|b|c"), QStringLiteral("|"), d, QStringLiteral("a"), QStringLiteral("b|c")},
        {QStringLiteral("abc"), QStringLiteral(","), d, QStringLiteral("abc"), QString()},
        {QString(), QStringLiteral(","), d, d, QString()},
        {QStringLiteral(",b"), QStringLiteral(","), d, d, QStringLiteral("b")},
        {QStringLiteral("a,"), QStringLiteral(","), d, QStringLiteral("a"), QString()},
        {QStringLiteral("a::b"), QStringLiteral("::"), d, QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("xAyaz"), QStringLiteral("a"), d, QStringLiteral("xAy"), QStringLiteral("z")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " / " << c.sep.toStdString());
        QString text = c.text;
        // The token is returned and it and its separator are cut from the front of text; with no
        // separator the whole text is the token and text ends empty.
        EXPECT_EQ(ExtractToken(text, c.sep, c.def), c.token);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(ExtractTokenTest, SeparatorOrDefaultMayBeTheTextItself)
{
    QString text = QStringLiteral("ab");
    // The separator ab is found at the start, so the empty token gives the default, also ab; the
    // result shows separator and default are read as they were before text is emptied.
    EXPECT_EQ(ExtractToken(text, text, text), QStringLiteral("ab"));
    EXPECT_EQ(text, QString());
}

TEST(Transliteration, WritesCyrillicLettersInLatin)
{
    struct Case {
        QString text, expected;
    };
    // Each letter maps to a fixed Latin text, some of several letters: Ж gives ZH, Щ gives SHT, Ю
    // gives IU. Ы and Э are kept as they are, Ь gives I, and capitals give all-capital text; Latin
    // letters and digits pass unchanged.
    const Case cases[] = {
        {QStringLiteral("Щастие"), QStringLiteral("SHTastie")},
        {QStringLiteral("Ъгъл"), QStringLiteral("Ugul")},
        {QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"),
         QStringLiteral("ABVGDEZHZIJKLMNOPRSTUFHCCHSHSHTUЫIЭIUIA")},
        {QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюя"),
         QStringLiteral("abvgdezhzijklmnoprstufhcchshshtuыiэiuia")},
        // Ё, ё and the neighbours of А-я lie outside the table.
        {QStringLiteral("ЁёЏѐ"), QStringLiteral("ЁёЏѐ")},
        {QStringLiteral("Sofia 1000, ул. Витоша"), QStringLiteral("Sofia 1000, ul. Vitosha")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CyrillicToLatin(c.text), c.expected);
    }
}

TEST(HourText, DropsLastThreeCharactersAndAddsSuffix)
{
    struct Case {
        QString text;
        bool addSuffix;
        QString expected;
    };
    // The last three characters are dropped whatever they are, so a text of three or fewer gives
    // empty, and the suffix h is added even then.
    const Case cases[] = {
        {QStringLiteral("10:20:30"), false, QStringLiteral("10:20")},
        {QStringLiteral("10:20:30"), true, QStringLiteral("10:20h")},
        {QStringLiteral("abc"), false, QString()},
        {QStringLiteral("ab"), false, QString()},
        {QStringLiteral("ab"), true, QStringLiteral("h")},
        {QString(), true, QStringLiteral("h")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " suffix " << c.addSuffix);
        EXPECT_EQ(StripSecondsAddHourSuffix(c.text, c.addSuffix), c.expected);
    }
}

TEST(Duration, WritesDaysOnlyWhenThereAreSomeAndPadsToTwoDigits)
{
    struct Case {
        std::int64_t seconds;
        bool withDays, withoutSeconds;
        QString expected;
    };
    // 90061 seconds is 1 day, 1 hour, 1 minute and 1 second. Without days the hours run past 24,
    // as 25; with days a zero day count is left out. Hours are padded to two digits but never cut,
    // so 360000 gives 100.
    const Case cases[] = {
        {90061, true, false, QStringLiteral("1, 01:01:01")},
        {90061, false, false, QStringLiteral("25:01:01")},
        {90061, true, true, QStringLiteral("1, 01:01")},
        {59, false, true, QStringLiteral("00:00")},
        {0, false, false, QStringLiteral("00:00:00")},
        {0, true, false, QStringLiteral("00:00:00")},
        {86399, true, false, QStringLiteral("23:59:59")},
        {864000, true, false, QStringLiteral("10, 00:00:00")},
        {360000, false, false, QStringLiteral("100:00:00")},
        // Negative differences cut toward zero field by field.
        {-30, false, false, QStringLiteral("00:00:-30")},
        {-90061, true, false, QStringLiteral("-1:-1:-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " days " << c.withDays << " noSeconds "
                                        << c.withoutSeconds);
        EXPECT_EQ(SecondsToDurationText(c.seconds, c.withDays, c.withoutSeconds), c.expected);
    }
}

TEST(Plate, KeyIgnoresCaseSeparatorsAndCyrillicLookAlikes)
{
    struct Case {
        QString text, expected;
    };
    // Letters are upper-cased, Cyrillic letters with a Latin look-alike become that Latin letter,
    // and spaces, hyphens and slashes are removed; a TAB stays, and ß stays as one unit.
    const Case cases[] = {
        {QStringLiteral("са 12-34 вх"), QStringLiteral("CA1234BX")},
        {QStringLiteral("CA 1234 BX"), QStringLiteral("CA1234BX")},
        {QStringLiteral("ca/1234-bx"), QStringLiteral("CA1234BX")},
        {QStringLiteral("САРОТЕНХКВМ"), QStringLiteral("CAPOTEHXKBM")},
        // У has no Latin twin; only U+0020 counts as a blank.
        {QStringLiteral("у 12"), QStringLiteral("У12")},
        {QStringLiteral("a\tb"), QStringLiteral("A\tB")},
        {QStringLiteral("straße"), QStringLiteral("STRAßE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(NormalizePlate(c.text), c.expected);
    }
}

TEST(Count, CountsNonOverlappingOccurrences)
{
    struct Case {
        QString sub, text;
        int expected;
    };
    // After a match the search resumes past it, so aa occurs twice in aaaa and once in aaa;
    // matching is case-sensitive and an empty substring counts 0.
    const Case cases[] = {
        {QStringLiteral("aa"), QStringLiteral("aaaa"), 2},
        {QStringLiteral("aa"), QStringLiteral("aaa"), 1},
        {QStringLiteral("ab"), QStringLiteral("xabyab"), 2},
        {QStringLiteral("A"), QStringLiteral("aA"), 1},
        {QString(), QStringLiteral("abc"), 0},
        {QStringLiteral("a"), QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub.toStdString() << " in " << c.text.toStdString());
        EXPECT_EQ(CountOccurrences(c.sub, c.text), c.expected);
    }
}

TEST(BinDigits, WritesLowBitsMostSignificantFirst)
{
    struct Case {
        int n;
        std::int64_t value;
        QString expected;
    };
    const std::int64_t topBit = std::numeric_limits<std::int64_t>::min();
    // The n lowest bits are written, highest first, and places above bit 63 are 0: 70 digits of
    // the top bit give six zeros, a 1 and 63 zeros, and 65 digits of -1 start with one 0.
    const Case cases[] = {
        {4, 5, QStringLiteral("0101")},
        {8, 255, QStringLiteral("11111111")},
        {2, 5, QStringLiteral("01")},
        {1, 0, QStringLiteral("0")},
        {0, 5, QString()},
        {70, topBit, QString(6, u'0') + u'1' + QString(63, u'0')},
        {65, -1, u'0' + QString(64, u'1')},
        {255, 1, QString(254, u'0') + u'1'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " digits of " << c.value);
        EXPECT_EQ(Int64ToBinDigits(c.n, c.value), c.expected);
    }
}

}  // namespace
