/*
 * Checks that RoundLed shows its lamp colour when active and its dark colour otherwise. It renders
 * onto a white image: the centre pixel must equal the colour laid over white with its alpha, and
 * the corner outside the disc must keep the background.
 */
#include "platform/widgets/RoundLed.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// One channel of `top` laid over `under` with top's alpha.
int Over(int top, int under, int alpha)
{
    // The +127 rounds to the nearest value. For a green of 128 over 255 with alpha 160: (20480 +
    // 24225 + 127) / 255 = 175.
    return (top * alpha + under * (255 - alpha) + 127) / 255;
}

TEST(RoundLedWidget, ShowsItsColourForItsStateWithAlphaOverTheBackground)
{
    const QColor lamp = QColor::fromRgba(0xA0FF8000);  // a lamp colour as the inputs give it
    const QColor dark = QColor::fromRgba(0xA0000040);
    const QColor under(Qt::white);
    const struct {
        const char* name;
        bool active;
        QColor expected;
    } cases[] = {
        {"lit", true, lamp},
        {"dark", false, dark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoundLed led;
        // The default size is 14 x 14, which makes (7, 7) the centre of the disc.
        ASSERT_EQ(led.size(), QSize(14, 14));
        led.setColors(lamp, dark);
        led.setActive(c.active);
        EXPECT_EQ(led.currentColor(), c.expected);
        QImage image(led.size(), QImage::Format_ARGB32);
        image.fill(under);
        led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRgb centre = image.pixel(7, 7);
        const int a = c.expected.alpha();
        // A tolerance of 2 per channel leaves room for the painter's own blending to round
        // differently from Over.
        EXPECT_NEAR(qRed(centre), Over(c.expected.red(), under.red(), a), 2);
        EXPECT_NEAR(qGreen(centre), Over(c.expected.green(), under.green(), a), 2);
        EXPECT_NEAR(qBlue(centre), Over(c.expected.blue(), under.blue(), a), 2);
        // Outside the disc the background stays.
        EXPECT_EQ(image.pixel(0, 0), under.rgba());
    }
}

}  // namespace
