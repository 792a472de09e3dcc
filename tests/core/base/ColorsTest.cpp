/*
 * Checks colour arithmetic on packed TColor values. Darkening and lightening move each channel and
 * clamp it to 0..255. A system colour, marked by its high byte, is turned into RGB by a resolver
 * installed for the whole process, or by built-in values when no resolver is set. The fixture
 * keeps a ScopedProcessWideState alive during each test, because the tests change that resolver.
 */
#include "core/base/Colors.h"
#include "tests/support/lib/ScopedProcessWideState.h"

#include <gtest/gtest.h>

namespace {

// Packs red into the low byte, green into the next and blue into the third, so Rgb(1, 2, 3) is
// 0x030201.
constexpr TColor Rgb(int r, int g, int b)
{
    return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}

class ColorsTest : public ::testing::Test {
protected:
    ScopedProcessWideState state_;
};

TEST_F(ColorsTest, DarkenAndLightenMoveEveryChannelWithinRange)
{
    struct Case {
        TColor color;
        int n;
        bool darken;
        TColor expected;
    };
    // Channels clamp rather than wrap. Darkening (48, 32, 16) by 32 gives 16, 0, and -16 held at
    // 0. Lightening 240 by 32 stops at 255.
    const Case cases[] = {
        {Rgb(48, 32, 16), 32, true, Rgb(16, 0, 0)},
        {Rgb(240, 240, 240), 32, false, Rgb(255, 255, 255)},
        {Rgb(10, 20, 30), 5, false, Rgb(15, 25, 35)},
        {Rgb(255, 0, 0), 0, true, Rgb(255, 0, 0)},
        {Rgb(255, 255, 255), 255, true, Rgb(0, 0, 0)},
        {Rgb(0, 128, 1), 255, false, Rgb(255, 255, 255)},
        // Any high byte other than a system colour's is dropped.
        {0x02000000 | Rgb(100, 100, 100), 10, true, Rgb(90, 90, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color << (c.darken ? " darken " : " lighten ")
                                        << std::dec << c.n);
        EXPECT_EQ(c.darken ? DarkenColor(c.color, c.n) : LightenColor(c.color, c.n), c.expected);
    }
}

TEST_F(ColorsTest, SystemColourUsesBuiltInButtonFaceUntilGuiInstallsPalette)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), kDefaultButtonFaceRGB);
    // Darkening the built-in button face by 0x20 gives 0xD0 in each channel.
    EXPECT_EQ(DarkenColor(clBtnFace, 0x20), Rgb(0xD0, 0xD0, 0xD0));
    // Captions drawn in the window-text colour stay readable on white.
    EXPECT_EQ(ColorToRGB(clWindowText), Rgb(0, 0, 0));
    EXPECT_EQ(ColorToRGB(clWindow), Rgb(255, 255, 255));
    EXPECT_EQ(ColorToRGB(0xFF000007), kDefaultButtonFaceRGB);

    int askedIndex = -1;
    // The resolver is handed the index from the low byte: 0x0F for clBtnFace and 5 for 0xFF000005.
    // Its answer (100, 110, 120) is then darkened or lightened by 10.
    SetSystemColorResolver([&](int index) {
        askedIndex = index;
        return Rgb(100, 110, 120);
    });
    EXPECT_EQ(DarkenColor(clBtnFace, 10), Rgb(90, 100, 110));
    EXPECT_EQ(askedIndex, 0x0F);
    EXPECT_EQ(LightenColor(0xFF000005, 10), Rgb(110, 120, 130));
    EXPECT_EQ(askedIndex, 5);

    // An empty function removes the resolver, so the built-in values apply again.
    SetSystemColorResolver({});
    EXPECT_EQ(ColorToRGB(clBtnFace), kDefaultButtonFaceRGB);
}

TEST_F(ColorsTest, ResolverAnsweringWithFlagsStillGivesPlainRgb)
{
    // The resolver's own high byte is masked off, leaving plain 0x00102030.
    SetSystemColorResolver([](int) { return 0xFF102030u; });
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x00102030u);
    EXPECT_EQ(LightenColor(clBtnFace, 0), 0x00102030u);
}

}  // namespace
