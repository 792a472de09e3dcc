#include "platform/CodePage1251.h"

#include <gtest/gtest.h>

namespace {

struct TextAndBytes {
    QString text;
    QByteArray bytes;
};

TEST(CodePage1251Test, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = DecodeCp1251(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(EncodeCp1251(text), all);
    // The one byte the code page leaves undefined stands for its C1 control.
    EXPECT_EQ(text.at(0x98).unicode(), 0x0098);
}

TEST(CodePage1251Test, KnownCharactersMapBothWays)
{
    const TextAndBytes cases[] = {
        {QStringLiteral("Абв"), "\xC0\xE1\xE2"},
        {QStringLiteral("Яя"), "\xDF\xFF"},
        {QStringLiteral("Ёё"), "\xA8\xB8"},
        {QStringLiteral("Ґґ"), "\xA5\xB4"},
        {QStringLiteral("€№"), "\x88\xB9"},
        {QStringLiteral("„“”"), "\x84\x93\x94"},
        {QStringLiteral("\u00A0"), "\xA0"},
        {QStringLiteral("plain 7-bit ~"), "plain 7-bit ~"},
        {QString(), QByteArray()},
    };
    for (const TextAndBytes& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(EncodeCp1251(c.text), c.bytes);
        EXPECT_EQ(DecodeCp1251(c.bytes), c.text);
    }
}

TEST(CodePage1251Test, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    const TextAndBytes cases[] = {
        {QStringLiteral("ä"), "?"},
        {QStringLiteral("a日b"), "a?b"},
        {QStringLiteral("Ω∑"), "??"},
        {QStringLiteral("\u0080"), "?"},  // the C1 control that 0x80 does not stand for
    };
    for (const TextAndBytes& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(EncodeCp1251(c.text), c.bytes);
    }
}

TEST(CodePage1251Test, DecodingChoosesUtf8OnlyForValidUtf8)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {"empty", QByteArray(), QString()},
        {"plain 7-bit", "abc", QStringLiteral("abc")},
        {"UTF-8 Cyrillic", "\xD0\x90\xD0\xB1\xD0\xB2", QStringLiteral("Абв")},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF\xD0\x90", QStringLiteral("А")},
        {"byte-order mark alone", "\xEF\xBB\xBF", QString()},
        {"Windows-1251 Cyrillic", "\xC0\xE1\xE2", QStringLiteral("Абв")},
        // Two-byte look-alikes of UTF-8 that are valid Windows-1251 text.
        {"Windows-1251 that starts like UTF-8", "\xD0\xE0\xE7", QStringLiteral("Раз")},
        {"truncated UTF-8 sequence", "ab\xD0", QStringLiteral("abР")},
        {"overlong UTF-8", "\xC0\xAF", QStringLiteral("АЇ")},
        {"UTF-8 encoded surrogate", "\xED\xA0\x80", QStringLiteral("н\u00A0Ђ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUtf8OrCp1251(c.bytes), c.expected);
    }
}

TEST(CodePage1251Test, ByteOrderMarkDecidesForUtf8EvenWithABadByte)
{
    // The mark says the file was written as UTF-8: one damaged byte must not
    // turn the whole text, and the mark itself, into Windows-1251 letters.
    const QString text = DecodeUtf8OrCp1251("\xEF\xBB\xBF[Main]\n\xD0\x90=\xFF");
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Main]\n\u0410=")));
}

}  // namespace
