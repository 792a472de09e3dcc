/*
 * Tests the value bar. ValueBarFillRect gives the filled part of the track inside a one-pixel
 * border for a value clamped to a range. ValueBarRepaintRect gives the strip between the fill ends
 * of two values. The widget tests render both styles, check that the fill ends at the value's row,
 * and check that repainting just the strip matches a full paint. They also check that setValue
 * asks for paint events covering only that strip.
 */
#include "platform/widgets/ValueBar.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const QSize kFuel(10, 115);  // track 8 x 113 inside the border

TEST(ValueBarGeometry, FillIsTheValuesShareOfTheTrack)
{
    struct Case {
        const char* name;
        QSize size;
        Qt::Orientation orientation;
        double min, max, value;
        QRect fill;
    };
    // Half of 113 rows is 56.5, which rounds to 56, so the fill is the bottom 56 rows: top = 1 +
    // 113 - 56 = 58. The -20..60 case is also half. The horizontal case takes 25% of 113 = 28.25,
    // giving 28 columns from x = 1. Values outside the range clamp, and an empty range or NaN
    // gives an empty rect.
    const Case cases[] = {
        {"half of 113 rows rounds half to even", kFuel, Qt::Vertical, 0, 100, 50, {1, 58, 8, 56}},
        {"empty at the minimum", kFuel, Qt::Vertical, 0, 100, 0, {}},
        {"full at the maximum", kFuel, Qt::Vertical, 0, 100, 100, {1, 1, 8, 113}},
        {"above the maximum stays full", kFuel, Qt::Vertical, 0, 100, 250, {1, 1, 8, 113}},
        {"below the minimum stays empty", kFuel, Qt::Vertical, 0, 100, -5, {}},
        {"a scale below zero", kFuel, Qt::Vertical, -20, 60, 20, {1, 58, 8, 56}},
        {"an empty range shows nothing", kFuel, Qt::Vertical, 50, 50, 50, {}},
        {"not a number shows nothing", kFuel, Qt::Vertical, 0, 100, std::nan(""), {}},
        {"horizontal fills from the left", {115, 10}, Qt::Horizontal, 0, 100, 25, {1, 1, 28, 8}},
        {"a bar too small for a track", {2, 2}, Qt::Vertical, 0, 100, 50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueBarFillRect(c.size, c.orientation, c.min, c.max, c.value), c.fill);
    }
}

TEST(ValueBarGeometry, RepaintStripLiesBetweenTheOldAndNewEnds)
{
    struct Case {
        const char* name;
        double from, to;
        QRect strip;
    };
    // 45% of 113 is 50.85, which rounds to 51 rows; 50% gives 56 rows, so the strip covers rows 58
    // to 62, which is 5 rows. 49.9% is 56.39, still 56 rows, so that change gives an empty strip.
    const Case cases[] = {
        {"rising from empty", 0, 50, {1, 58, 8, 56}},
        {"one tick of an animation", 45, 50, {1, 58, 8, 5}},
        {"falling", 50, 45, {1, 58, 8, 5}},
        {"a change within one pixel", 50, 49.9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueBarRepaintRect(kFuel, Qt::Vertical, 0, 100, c.from, c.to), c.strip);
    }
}

QImage RenderBar(ValueBar& bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32);
    // The black background lets unpainted pixels read as black.
    image.fill(Qt::black);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(ValueBarWidget, FillReachesThePixelOfItsValueInBothStyles)
{
    for (const TValueBarStyle style : {TValueBarStyle::Glass, TValueBarStyle::Metal}) {
        SCOPED_TRACE(style == TValueBarStyle::Glass ? "glass" : "metal");
        ValueBar bar;
        bar.setStyle(style);
        bar.setColors(Qt::yellow, QColor(0, 0, 255), QColor(40, 0, 0));
        bar.setValue(30);  // 33.9 of 113 rows: 34 rows, 80..113
        const QImage image = RenderBar(bar);
        // Column 5 lies inside the track. A pixel counts as fill when its blue is more than twice
        // its red, which the blue fill meets and the rest of the bar is expected not to.
        const auto blueish = [&](int y) { return qBlue(image.pixel(5, y)) > 2 * qRed(image.pixel(5, y)); };
        // Rows 113 and 80 are the last and first filled rows, and row 79 is the first unfilled
        // one.
        EXPECT_TRUE(blueish(113));
        EXPECT_TRUE(blueish(80));
        EXPECT_FALSE(blueish(79));
        EXPECT_FALSE(blueish(10));
    }
}

TEST(ValueBarWidget, GlassAndMetalLookDifferent)
{
    ValueBar glass;
    glass.setStyle(TValueBarStyle::Glass);
    glass.setValue(50);
    ValueBar metal;
    metal.setStyle(TValueBarStyle::Metal);
    metal.setValue(50);
    const QImage a = RenderBar(glass);
    const QImage b = RenderBar(metal);
    // At 50 the fill covers rows 58 to 113, so row 100 samples the fill and row 20 samples the
    // empty track.
    EXPECT_NE(a.pixel(5, 100), b.pixel(5, 100)) << "fill";
    EXPECT_NE(a.pixel(5, 20), b.pixel(5, 20)) << "track";
}

// A strip repainted alone gives the same pixels as a whole new paint, so
// repainting only the strip leaves no trace of the old value.
TEST(ValueBarWidget, StripRepaintMatchesAFullPaint)
{
    for (const TValueBarStyle style : {TValueBarStyle::Glass, TValueBarStyle::Metal}) {
        SCOPED_TRACE(style == TValueBarStyle::Glass ? "glass" : "metal");
        ValueBar bar;
        bar.setStyle(style);
        bar.setValue(70);
        QImage patched = RenderBar(bar);
        // The strip is taken from the old value 70 to the new value 40, before the value changes.
        const QRect strip = ValueBarRepaintRect(bar.size(), bar.orientation(), 0, 100, 70, 40);
        bar.setValue(40);
        // As the window's backing store does, the strip is cleared to what lies under the bar first.
        QPainter(&patched).fillRect(strip, Qt::black);
        // The target offset and the source region are both the strip, so only those pixels are
        // redrawn, in place.
        bar.render(&patched, strip.topLeft(), QRegion(strip), QWidget::DrawChildren);
        EXPECT_EQ(patched, RenderBar(bar));
    }
}

// An event filter that counts paint events and keeps the region of the latest one. It returns
// false, so the bar still paints.
class PaintRecorder : public QObject {
public:
    QRegion region;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            region = static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

TEST(ValueBarWidget, ValueChangeRepaintsOnlyTheChangedStrip)
{
    QWidget window;
    window.resize(275, 176);
    ValueBar bar(&window);
    bar.move(200, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintRecorder recorder;
    bar.installEventFilter(&recorder);
    QCoreApplication::processEvents();  // any first paint passes
    // The count is reset so that only paints caused by the changes below are counted.
    recorder.paints = 0;

    bar.setValue(45);
    // QTRY_COMPARE processes events until exactly one paint has arrived or it times out.
    QTRY_COMPARE(recorder.paints, 1);
    // The expected strip assumes the bar starts at 0 on a 0..100 scale.
    EXPECT_EQ(recorder.region, QRegion(ValueBarRepaintRect(bar.size(), Qt::Vertical, 0, 100, 0, 45)));

    recorder.paints = 0;
    bar.setValue(50);
    QTRY_COMPARE(recorder.paints, 1);
    // This is the same 5-row strip as the 45 to 50 geometry case.
    EXPECT_EQ(recorder.region, QRegion(QRect(1, 58, 8, 5)));

    // A change within one pixel paints nothing.
    recorder.paints = 0;
    // 50, 49.9 and 49.8 all round to 56 rows, so neither change adds a strip.
    bar.setValue(49.9);
    bar.setValue(49.8);
    // This one-pixel update guarantees a paint event. Since the recorded region is exactly that
    // pixel, no strip was added to it.
    bar.update(QRect(0, 0, 1, 1));  // something that is painted, to know the event loop ran
    QTRY_COMPARE(recorder.paints, 1);
    EXPECT_EQ(recorder.region, QRegion(QRect(0, 0, 1, 1)));
}

}  // namespace
