/*
 * Checks the bitmap lamp widget by painting it over white and reading pixels back. Picture builds
 * test pictures whose ground is a key colour. Render paints the widget onto an opaque white image,
 * so any pixel the widget leaves transparent reads as kUnder. Each test compares a few pixel
 * positions against the expected picture colour, key colour or background. The last test sends
 * real mouse clicks to a shown window and counts the Click signal.
 */
#include "monitoring/dashboard/AMHLEDBMP.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Background that every transparent pixel of the widget reveals in Render.
const QColor kUnder(Qt::white);

// A picture of `size` in `ground` with a square of `centre` in its middle
// and a corner pixel of `corner`.
QPixmap Picture(QSize size, const QColor& ground, const QColor& centre, const QColor& corner)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(ground);
    QPainter p(&image);
    // For a 16x16 picture this fills x and y from 4 to 11, so pixel (8,8) lies in the centre
    // square while (0,0) keeps the ground colour.
    p.fillRect(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2), centre);
    p.end();
    image.setPixelColor(size.width() - 1, 0, corner);
    return QPixmap::fromImage(image);
}

QImage Render(TAMHLEDBMP& led)
{
    QImage image(led.size(), QImage::Format_ARGB32);
    image.fill(kUnder);
    // An empty region renders the whole widget, and the ARGB target keeps kUnder wherever the
    // widget paints nothing.
    led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(BitmapLed, EachPictureHidesOnlyItsOwnKeyColour)
{
    const QSize side(16, 16);
    TAMHLEDBMP led;
    // The pixel positions checked below assume this default 16x16 size.
    ASSERT_EQ(led.size(), side);
    // Each picture carries the other one's key colour in a corner: that pixel stays.
    led.SetLEDBMPOn(Picture(side, kLedOnKeyColor, Qt::red, kLedOffKeyColor));
    led.SetLEDBMPOff(Picture(side, kLedOffKeyColor, Qt::blue, kLedOnKeyColor));
    const struct {
        const char* name;
        bool active;
        QColor centre, corner;
    } cases[] = {
        {"on", true, Qt::red, kLedOffKeyColor},
        {"off", false, Qt::blue, kLedOnKeyColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        led.SetLEDActive(c.active);
        EXPECT_EQ(led.LEDActive(), c.active);
        const QImage image = Render(led);
        EXPECT_EQ(image.pixelColor(8, 8), c.centre);
        // The ground is this picture's own key colour, so it must come out as the background.
        EXPECT_EQ(image.pixelColor(0, 0), kUnder);
        EXPECT_EQ(image.pixelColor(15, 0), c.corner);
    }
}

TEST(BitmapLed, OffPictureTakesTheSizeOfTheOnPicture)
{
    TAMHLEDBMP led;
    led.resize(30, 20);  // the link lamps
    led.SetLEDBMPOn(Picture({30, 20}, kLedOnKeyColor, Qt::red, Qt::red));
    // The off picture is half the widget size and all blue, so pixel (28,18) can be blue only if
    // the picture is stretched to 30x20; SetLEDActive is never called, and the check expects the
    // off picture.
    led.SetLEDBMPOff(Picture({15, 10}, Qt::blue, Qt::blue, Qt::blue));
    const QImage image = Render(led);
    EXPECT_EQ(image.pixelColor(28, 18), QColor(Qt::blue));
}

TEST(BitmapLed, DrawnLampsShowTheirDiscOnly)
{
    const QColor lamp(Qt::green);
    TAMHLEDBMP led;
    led.resize(20, 20);
    led.SetLEDBMPOn(DrawLedBitmap({20, 20}, lamp, true));
    led.SetLEDBMPOff(DrawLedBitmap({20, 20}, lamp, false));
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "on" : "off");
        led.SetLEDActive(active);
        const QImage image = Render(led);
        EXPECT_EQ(image.pixelColor(0, 0), kUnder);
        EXPECT_EQ(image.pixelColor(19, 19), kUnder);
        const QColor centre = image.pixelColor(12, 12);
        // The centre equals the lamp colour only when on, and in neither state may it be
        // transparent.
        EXPECT_EQ(centre == lamp, active) << centre.name().toStdString();
        EXPECT_NE(centre, kUnder);
    }
}

TEST(BitmapLed, LeftClickIsReported)
{
    TAMHLEDBMP led;
    led.show();
    // Mouse events need an exposed window, or the clicks below may never reach the widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&led));
    QSignalSpy clicks(&led, &TAMHLEDBMP::Click);
    QTest::mouseClick(&led, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QTest::mouseClick(&led, Qt::RightButton, Qt::NoModifier, QPoint(8, 8));
    // Only the left click counts; the right click at the same point must not emit Click.
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
