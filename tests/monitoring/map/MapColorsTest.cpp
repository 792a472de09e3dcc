#include "monitoring/map/MapColors.h"

#include <gtest/gtest.h>

namespace {

TEST(MapColors, ObjectTextNumbersSwapRedAndBlueAndDropTheTopByte)
{
    struct Case {
        TColor color;
        const char* text;
    };
    const Case cases[] = {
        {0x000000FF, "16711680"},  // red
        {0x00FF0000, "255"},       // blue
        {0x0000FF00, "65280"},     // green
        {0xFF00000F, "983040"},    // a system colour keeps only its index bytes
        {0x00FFFFC4, "12910591"},  // the default caption colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorToObjectText(c.color), QString::fromLatin1(c.text));
        EXPECT_EQ(ColorFromObjectText(QString::fromLatin1(c.text), 0x123456), c.color & 0x00FFFFFFu);
    }
}

TEST(MapColors, UnreadableOrDefaultNumbersGiveTheCallersColour)
{
    for (const char* text : {"-999", "x", "", "12.5", "255x"})
        EXPECT_EQ(ColorFromObjectText(QString::fromLatin1(text), 0x00ABCDEF), 0x00ABCDEFu) << text;
    // Any other number is taken, top byte dropped.
    EXPECT_EQ(ColorFromObjectText(QStringLiteral("-1"), 0), 0x00FFFFFFu);
}

TEST(MapColors, DrawingColoursPutRedInTheThirdByte)
{
    // Red in the platform's order becomes 0xAARRGGBB with red high: a swap of
    // blue and red here paints every object in the wrong colour.
    EXPECT_EQ(Color32(0x000000FF, 230), 0xE6FF0000u);
    EXPECT_EQ(ToQColor(Color32(0x00FF0000)), QColor(0, 0, 255));
    EXPECT_EQ(TColorToQColor(0x00EEFFFF, 238), QColor(255, 255, 238, 238));
    EXPECT_EQ(WinColor(0x80123456u), 0x00563412u);
    EXPECT_EQ(AlphaComponent(SetAlpha(0xFF010203u, 60)), 60);
    // The button face resolves through core's system colours.
    EXPECT_EQ(Color32(clBtnFace) & 0x00FFFFFFu, 0x00F0F0F0u);
}

}  // namespace
