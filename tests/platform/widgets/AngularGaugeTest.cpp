/*
 * Tests the gauge's scale arithmetic (tick positions, needle angle and labels) and then the
 * rendered widget. Render() paints the widget onto a white image, and colours are read back from
 * points that GaugeNeedlePoint places at a fraction of the radius along an angle. Angles are in
 * degrees with 90 pointing straight up, so a negative sweep runs clockwise.
 */
#include "platform/widgets/AngularGauge.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QImage Render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w.render(&image);
    return image;
}

bool IsRed(QRgb c)
{
    // Loose thresholds, so antialiased needle pixels still count as red.
    return qRed(c) > 200 && qGreen(c) < 70 && qBlue(c) < 70;
}

TEST(GaugeScale, TicksAreEvenlySpacedFromMinimumToMaximum)
{
    TGaugeScale speed;  // the speedometer: 225 clockwise by 270
    speed.max = 160;
    TGaugeScale rpm;  // the engine-speed quarter dial
    rpm.max = 32;
    rpm.majorTicks = 4;
    rpm.minorTicks = 2;
    rpm.startAngle = 180;
    rpm.sweep = -90;
    TGaugeScale one = speed;
    one.majorTicks = 1;
    TGaugeScale none = speed;
    none.majorTicks = 0;
    TGaugeScale flat = speed;
    flat.min = flat.max = 50;
    flat.majorTicks = 3;
    struct Case {
        const char* name;
        TGaugeScale scale;
        std::vector<TGaugeTick> ticks;
    };
    // The speedometer's 8 intervals split 160 into steps of 20 and the -270 sweep into steps of
    // -33.75, so 225, 191.25, ... down to -45. The quarter dial has 3 major intervals with 2 minor
    // ticks inside each, making 9 steps of 32/9 in value and -10 degrees in angle.
    const Case cases[] = {
        {"speedometer 0..160, nine major ticks", speed,
         {{0, 225, true}, {20, 191.25, true}, {40, 157.5, true}, {60, 123.75, true}, {80, 90, true},
          {100, 56.25, true}, {120, 22.5, true}, {140, -11.25, true}, {160, -45, true}}},
        {"quarter dial, four major and two minor between", rpm,
         {{0, 180, true}, {32.0 / 9, 170, false}, {64.0 / 9, 160, false}, {32.0 / 3, 150, true},
          {128.0 / 9, 140, false}, {160.0 / 9, 130, false}, {64.0 / 3, 120, true}, {224.0 / 9, 110, false},
          {256.0 / 9, 100, false}, {32, 90, true}}},
        {"one major tick sits at the minimum", one, {{0, 225, true}}},
        {"no major ticks, no ticks", none, {}},
        {"an empty range puts every tick at the start", flat, {{50, 225, true}, {50, 225, true}, {50, 225, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TGaugeTick> ticks = GaugeTicks(c.scale);
        ASSERT_EQ(ticks.size(), c.ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(ticks[i].value, c.ticks[i].value, 1e-9);
            EXPECT_NEAR(ticks[i].angle, c.ticks[i].angle, 1e-9);
            EXPECT_EQ(ticks[i].major, c.ticks[i].major);
        }
    }
}

TEST(GaugeScale, NeedleStopsAtTheEndsOfTheScale)
{
    TGaugeScale speed;
    speed.max = 160;
    TGaugeScale flat = speed;
    flat.max = 0;
    struct Case {
        const char* name;
        TGaugeScale scale;
        double value;
        double angle;
    };
    // Half way: 225 + 0.5 * -270 = 90. Values out of range, NaN and infinity clamp to one end of
    // the scale, and an empty range falls back to the minimum.
    const Case cases[] = {
        {"half way points straight up", speed, 80, 90},
        {"above the maximum stops at the maximum", speed, 200, -45},
        {"below the minimum stops at the minimum", speed, -5, 225},
        {"not a number points at the minimum", speed, std::nan(""), 225},
        {"infinity stops at the maximum", speed, INFINITY, -45},
        {"an empty range points at the minimum", flat, 10, 225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(GaugeAngle(c.scale, c.value), c.angle);
    }
}

TEST(GaugeScale, LabelsAreWholeNumbersRoundedHalfToEven)
{
    EXPECT_EQ(GaugeTickLabel(160), QStringLiteral("160"));
    // The halves round to the even neighbour: 27.5 goes up to 28 and 82.5 goes down to 82.
    EXPECT_EQ(GaugeTickLabel(27.5), QStringLiteral("28"));
    EXPECT_EQ(GaugeTickLabel(82.5), QStringLiteral("82"));
    EXPECT_EQ(GaugeTickLabel(-40), QStringLiteral("-40"));
}

TEST(AngularGaugeWidget, NeedlePointsAtTheTickOfItsValue)
{
    AngularGauge gauge;
    gauge.setMax(160);
    gauge.setCaption(QStringLiteral("km/h"));
    // The ticks below come from the widget's own scale, so pixel positions depend on this 150 by
    // 150 default size.
    ASSERT_EQ(gauge.size(), QSize(150, 150));
    for (const TGaugeTick& tick : GaugeTicks(gauge.scale())) {
        SCOPED_TRACE(tick.value);
        gauge.setValue(tick.value);
        const QImage image = Render(gauge);
        const QPoint on = GaugeNeedlePoint(gauge.center(), gauge.radius() * 0.4, tick.angle).toPoint();
        // Forty degrees past the tick, along the same radius, must be off the needle. This keeps a
        // needle painted everywhere from passing the test.
        const QPoint off = GaugeNeedlePoint(gauge.center(), gauge.radius() * 0.4, tick.angle + 40).toPoint();
        EXPECT_TRUE(IsRed(image.pixel(on))) << std::hex << image.pixel(on);
        EXPECT_FALSE(IsRed(image.pixel(off))) << std::hex << image.pixel(off);
    }
}

TEST(AngularGaugeWidget, QuarterDialShowsItsNeedleInTheUpperLeft)
{
    AngularGauge rpm;
    rpm.resize(55, 55);
    rpm.setRange(0, 32);
    rpm.setArc(180, -90);
    rpm.setMajorTicks(4);
    rpm.setMinorTicks(2);
    rpm.setLabelsVisible(false);
    rpm.setNeedleColor(QColor(255, 215, 0));
    // The value 16 is half of 0..32, so the angle is 180 + 0.5 * -90 = 135.
    rpm.setValue(16);
    const QImage image = Render(rpm);
    // Half way the needle points up and to the left, at 135 degrees.
    const QRgb at = image.pixel(GaugeNeedlePoint(rpm.center(), rpm.radius() * 0.45, 135).toPoint());
    EXPECT_GT(qRed(at), 200);
    EXPECT_GT(qGreen(at), 170);
    EXPECT_LT(qBlue(at), 80);
}

TEST(AngularGaugeWidget, LabelsAndCaptionAppearOnlyWhenAsked)
{
    AngularGauge gauge;
    gauge.setMax(160);
    gauge.setValue(160);  // the needle away from the label and the caption looked at
    // Counts light pixels, with red and blue both above 160, inside a box. Labels and the caption
    // are the only light marks expected there.
    const auto whiteIn = [&](const QRect& box) {
        const QImage image = Render(gauge);
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += qRed(image.pixel(x, y)) > 160 && qBlue(image.pixel(x, y)) > 160;
        return n;
    };
    // Around the label of 80, straight up, and across the caption's line above the hub.
    const QPoint label = GaugeNeedlePoint(gauge.center(), gauge.radius() * 0.63, 90).toPoint();
    // A small box centred on where the label of 80 is drawn.
    const QRect labelBox(label.x() - 8, label.y() - 5, 17, 11);
    const QRect captionBox(50, 44, 50, 10);
    EXPECT_GT(whiteIn(labelBox), 0);
    // The default gauge shows tick labels but no caption.
    EXPECT_EQ(whiteIn(captionBox), 0);
    gauge.setLabelsVisible(false);
    gauge.setCaption(QStringLiteral("km/h"));
    EXPECT_EQ(whiteIn(labelBox), 0);
    EXPECT_GT(whiteIn(captionBox), 0);
}

TEST(AngularGaugeWidget, RangesColourTheScaleOnlyWhenVisible)
{
    AngularGauge gauge;
    gauge.setMax(160);
    gauge.setValue(160);
    gauge.setRanges({{0, 40, Qt::green}, {120, 160, Qt::blue}});
    // Between two ticks, on the band's radius.
    const QPoint green = GaugeNeedlePoint(gauge.center(), gauge.radius() * 0.82, GaugeAngle(gauge.scale(), 30)).toPoint();
    const QPoint plain = GaugeNeedlePoint(gauge.center(), gauge.radius() * 0.82, GaugeAngle(gauge.scale(), 90)).toPoint();
    // Ranges are set but hidden by default, so the band's place stays black.
    EXPECT_EQ(Render(gauge).pixelColor(green), QColor(Qt::black));
    gauge.setRangesVisible(true);
    const QImage image = Render(gauge);
    EXPECT_EQ(image.pixelColor(green), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(plain), QColor(Qt::black));
}

}  // namespace
