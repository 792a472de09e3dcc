/*
 * Checks caption markup: StripTags, the line breaking and measuring in WrapText, and how
 * DrawWrappedText places lines, styles, fill and frame. Most tests use RecordingCaptionCanvas and
 * FixedWidthMeasurer, which give each character a fixed width and each line a fixed height, so
 * positions can be worked out by hand. The last test paints onto a real QImage. The line record
 * that WrapText builds feeds DrawWrappedText, and WrapRecord builds such a record by hand when
 * only the lines matter.
 */
#include "monitoring/map/uTextRender.h"

#include "core/base/Colors.h"
#include "tests/support/lib/FixedWidthMeasurer.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QStringList Lines(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* line : lines)
        out << QString::fromUtf8(line);
    return out;
}

TEST(CaptionMarkup, StripTagsRemovesTagsUntilAClosingSignComesFirst)
{
    struct Case {
        const char* name;
        const char* text;
        const char* stripped;
    };
    // A '>' before the first '<' makes StripTags return the text unchanged. Otherwise each tag
    // from '<' to the first '>' after it is removed, known or not, so '<<b>>' keeps only its last
    // '>'.
    const Case cases[] = {
        {"a '>' before the first '<' keeps later tags", "a>b<i>c</i>", "a>b<i>c</i>"},
        {"only tags around a word", "<b><i>w</i></b>", "w"},
        {"empty", "", ""},
        {"no tags", "plain text", "plain text"},
        {"an unclosed '<'", "a<b", "a<b"},
        {"colour tags", "<#FF0000>red</#> x", "red x"},
        {"an unknown tag goes too", "a<x>b>c", "ab>c"},
        {"a tag runs to the first '>'", "<<b>>", ">"},
        {"Cyrillic between tags", "<b>Склад</b> 12", "Склад 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StripTags(QString::fromUtf8(c.text)), QString::fromUtf8(c.stripped));
    }
}

TEST(CaptionMarkup, WrapTextBreaksAtBlanksAndMeasuresTheWidestLine)
{
    const FixedWidthMeasurer measurer(10, 12);  // every word is measured with one blank
    struct Case {
        const char* name;
        const char* text;
        int maxWidth;
        QStringList lines;
        int width;
        int height;
    };
    // Traced for the first case: each character is 10 wide and each word counts one blank, so 'aa'
    // is 30. 'aa bb' would be 60, which is over 50, so 'bb' and 'cc' each get their own line:
    // width 30, height 3 × 12 = 36. A word that does not fit on an empty first line leaves that
    // line empty.
    const Case cases[] = {
        {"three short words", "aa bb cc", 50, Lines({" aa", "bb", "cc"}), 30, 36},
        // The word that wraps is the widest line: the balloon must hold it.
        {"a first word wider than the limit", "LONGWORD", 50, Lines({"", "LONGWORD"}), 90, 24},
        {"a wrapped word wider than the filled line", "aa bb LONGWORDX", 60,
         Lines({" aa bb", "LONGWORDX"}), 100, 24},
        {"empty text: one blank line", "", 50, Lines({" "}), 10, 12},
        {"tags are not measured but kept", "<b>aa</b> bb", 50, Lines({" <b>aa</b>", "bb"}), 30, 24},
        {"paragraphs start lines", "a<br>b", 50, Lines({" a", " b"}), 20, 24},
        {"an empty paragraph", "a<br><br>b", 50, Lines({" a", " ", " b"}), 20, 36},
        {"trailing blanks end the paragraph", "aa    ", 50, Lines({" aa"}), 30, 12},
        {"double blanks keep an empty word", "a  b", 80, Lines({" a  b"}), 50, 12},
        {"no room at all", "a b", 0, Lines({"", "a", "b"}), 20, 36},
    };
    // In 'a  b' the empty word between the blanks still counts one blank: 20 + 10 + 20 = 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TWrapRecord record = WrapText(measurer, QString::fromUtf8(c.text), c.maxWidth);
        EXPECT_EQ(record.Lines, c.lines);
        EXPECT_EQ(record.Width, c.width);
        EXPECT_EQ(record.Height, c.height);
    }
}

TEST(CaptionMarkup, WrapTextMeasuresInTheBoldFont)
{
    QFont font(QStringLiteral("Verdana"), 8);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The font passed in is regular, but the expected width and height come from the bold metrics:
    // each word plus its blank, summed.
    const TWrapRecord record = WrapText(font, QStringLiteral("aa bb"), 1000);
    EXPECT_EQ(record.Lines, Lines({" aa bb"}));
    EXPECT_EQ(record.Width, metrics.horizontalAdvance(QStringLiteral("aa ")) + metrics.horizontalAdvance(QStringLiteral("bb ")));
    EXPECT_EQ(record.Height, metrics.height());
}

TWrapRecord WrapRecord(std::initializer_list<const char*> lines)
{
    // Only the lines are set; Width and Height keep the values of a default TWrapRecord.
    TWrapRecord record;
    record.Lines = Lines(lines);
    return record;
}

TEST(CaptionMarkup, DrawnLinesAreCentredOrStartFivePixelsDownWhenTheyDoNotFit)
{
    // Line height 12 + 1.
    struct Case {
        const char* name;
        QRect rect;
        int lines;
        int offset;
        std::vector<int> ys;  // tops of the lines drawn
    };
    // Traced: 2 lines take 26 pixels, and (100 - 26) / 2 = 37 below the top at 10 puts the first
    // line at 47 and the second 13 lower, at 60. Four lines, 52 pixels, do not fit in 40, so
    // drawing starts at 5, and later lines stop once one would end past the bottom: 31 + 13 = 44 >
    // 40. A single line moved 60 up would start above the top, so it starts at 5.
    const Case cases[] = {
        {"centred", QRect(0, 10, 100, 100), 2, 0, {47, 60}},
        {"centred and moved down", QRect(0, 10, 100, 100), 2, 3, {50, 63}},
        {"too tall: 5 px down, the rest dropped", QRect(0, 0, 100, 40), 4, 0, {5, 18}},
        {"too tall: the first line is drawn whatever the room", QRect(0, 0, 100, 10), 4, 0, {5}},
        {"moved up past the top", QRect(0, 0, 100, 100), 1, -60, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWrapRecord record;
        for (int i = 0; i < c.lines; ++i)
            record.Lines << QStringLiteral(" %1").arg(i);
        RecordingCaptionCanvas canvas(10, 12);
        DrawWrappedText(canvas, c.rect, record, clNone, 0, 0, false, c.offset);
        std::vector<int> ys;
        for (const auto& t : canvas.texts)
            ys.push_back(t.y);
        EXPECT_EQ(ys, c.ys);
        for (const auto& t : canvas.texts)
            EXPECT_EQ(t.x, c.rect.left() + 2);
    }
}

TEST(CaptionMarkup, EachRunOfOneStyleIsDrawnInOneCallAndStylesCarryOver)
{
    RecordingCaptionCanvas canvas(10, 12);
    DrawWrappedText(canvas, QRect(0, 0, 200, 100), WrapRecord({" a<b>bc</b>d<i>e", "f</i><#FF0000>r</#>w"}), clNone, 0,
                    clBlue, false, 0);
    struct Expected {
        int x;
        const char* text;
        TTextStyle style;
    };
    // ' a' is two characters, 20 wide, so 'bc' starts at 22, 'd' at 42 and 'e' at 52. The italic
    // still open at the end of line one applies to 'f'. After the closing '</#>' the colour
    // becomes clWindowText, not the clBlue passed in.
    const Expected expected[] = {
        {2, " a", {false, false, clBlue}},
        {22, "bc", {true, false, clBlue}},
        {42, "d", {false, false, clBlue}},
        {52, "e", {false, true, clBlue}},
        {2, "f", {false, true, clBlue}},  // italic carries over to the next line
        {12, "r", {false, false, clRed}},
        {22, "w", {false, false, clWindowText}},
    };
    ASSERT_EQ(canvas.texts.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(canvas.texts[i].x, expected[i].x);
        EXPECT_EQ(canvas.texts[i].text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(canvas.texts[i].style, expected[i].style);
    }
    EXPECT_EQ(canvas.texts[4].y, canvas.texts[0].y + 13);
}

TEST(CaptionMarkup, CutShortOrUnknownTagsAreDrawnAsText)
{
    struct Case {
        const char* name;
        const char* line;
        const char* drawn;
    };
    const Case cases[] = {
        {"'<' at the end", "a<", "a<"},
        {"'</' at the end", "a</", "a</"},
        {"a colour tag cut short", "a<#12", "a<#12"},
        {"a colour tag one character short", "<#FF0000", "<#FF0000"},
        {"a whole colour tag", "<#FF0000>", ""},
        {"an unknown tag", "a<x>b", "a<x>b"},
        {"an unknown closing tag", "a</x>b", "a</x>b"},
        {"a bold tag needs no '>'", "<bXc", "c"},
    };
    // Only a complete tag is consumed. '<', '</', a colour tag without its full six characters and
    // '>', and any unknown tag are drawn as text. '<bXc' shows that the bold tag takes '<', 'b'
    // and the next character, whatever that character is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCaptionCanvas canvas;
        DrawWrappedText(canvas, QRect(0, 0, 300, 50), WrapRecord({c.line}), clNone, 0, 0, false, 0);
        EXPECT_EQ(canvas.DrawnText(), QString::fromUtf8(c.drawn));
    }
}

TEST(CaptionMarkup, FillComesFirstAndTheFrameLast)
{
    const QRect rect(3, 4, 50, 30);
    {
        RecordingCaptionCanvas canvas;
        // With the flag true and clYellow as the fill, there is one fill over the whole rect and
        // one frame in clRed.
        DrawWrappedText(canvas, rect, WrapRecord({" a"}), clYellow, clRed, 0, true, 0);
        ASSERT_EQ(canvas.fills.size(), 1u);
        EXPECT_EQ(canvas.fills[0].rect, rect);
        EXPECT_EQ(canvas.fills[0].color, clYellow);
        ASSERT_EQ(canvas.frames.size(), 1u);
        EXPECT_EQ(canvas.frames[0].color, clRed);
    }
    {
        RecordingCaptionCanvas canvas;
        // With clNone and the flag false, neither fill nor frame is drawn, even though clRed is
        // still passed.
        DrawWrappedText(canvas, rect, WrapRecord({" a"}), clNone, clRed, 0, false, 0);
        EXPECT_TRUE(canvas.fills.empty());
        EXPECT_TRUE(canvas.frames.empty());
    }
}

TEST(CaptionMarkup, PaintedCaptionFillsItsBoxAndDrawsTextInTheTextColour)
{
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(QFont(QStringLiteral("Verdana"), 8));
        const TWrapRecord record = WrapText(painter.font(), QStringLiteral("<b>WWW</b> MMM"), 200);
        // Text colour 0x00000000 draws the text dark, which the count of pixels with a grey value
        // below 64 picks up.
        DrawWrappedText(painter, QRect(10, 5, 100, 30), record, clYellow, clRed, 0x00000000, true, 0);
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));     // outside
    EXPECT_EQ(image.pixel(10, 5), qRgb(255, 0, 0));        // frame corner
    EXPECT_EQ(image.pixel(108, 30), qRgb(255, 255, 0));    // fill, clear of the text
    int dark = 0;
    // The loop covers the inside of the frame, one pixel in from each side of the box at (10, 5),
    // which is 100 by 30.
    for (int y = 6; y < 34; ++y)
        for (int x = 11; x < 109; ++x)
            dark += qGray(image.pixel(x, y)) < 64;
    EXPECT_GT(dark, 20);
}

}  // namespace
