/*
 * Checks the track bar in two layers: first the pure geometry functions (ValueAt, PixelOf and the
 * rectangle helpers) on a TTrackBarGeometry value, then the TPTrackBar widget through its setters,
 * mouse, keys, wheel and painting. The geometry cases fix the numbers the widget tests reuse. The
 * default is a 150 by 30 horizontal bar with a 130-pixel track at 13 pixels per unit. The vertical
 * one is a 20 by 160 bar at 10 pixels per unit with its maximum at the top. Widget tests count the
 * change, begin-change and end-change signals through Spies to pin when events fire, and that
 * drags and key presses are each bracketed by one begin and one end.
 */
#include "monitoring/mapview/PTrackBar.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Default geometry with only the position set; the track runs from x 10 to 140, so value v sits at
// 10 + 13v.
TTrackBarGeometry Horizontal(int position = 0)
{
    TTrackBarGeometry g;  // 150 x 30, padding 10, thickness 6, range 0..10
    g.position = position;
    return g;
}

// The 140-pixel track (160 minus two paddings of 10) spans 4..18, fourteen units; values grow
// upwards, so 18 is at y 10 and 4 at y 150.
TTrackBarGeometry Vertical(int position = 4)
{
    TTrackBarGeometry g;
    g.orientation = TPTrackBarOrientation::toVertical;
    g.width = 20;
    g.height = 160;
    g.min = 4;
    g.max = 18;
    g.position = position;
    return g;  // ten pixels per unit
}

TEST(TrackBarGeometry, ValuesAndPixelsMapBothWays)
{
    TTrackBarGeometry narrow = Horizontal();
    narrow.width = 40;  // two pixels per unit
    TTrackBarGeometry single = Horizontal();
    single.max = single.min = 3;
    TTrackBarGeometry noTrack = Horizontal();
    noTrack.width = 20;  // all padding
    struct Case {
        const char* name;
        TTrackBarGeometry g;
        int x, y;
        int value;
    };
    // Each case traces the pixel through padding and scale: 75 on the default bar is (75 - 10) /
    // 13 = 5. On the narrow bar, 11 is half a unit past 0 and the tie goes to the even 0, while 13
    // is 1.5 units and goes to 2. Vertically, y 15 is half a unit below the top, 17.5, and rounds
    // to 18; y 25 gives 16.5 and rounds to 16. Pixels outside the track clamp to the nearest end.
    const Case cases[] = {
        {"the middle of the default bar", Horizontal(), 75, 15, 5},
        {"near the right end", Horizontal(), 140, 15, 10},
        {"left of the track", Horizontal(), 0, 15, 0},
        {"right of the bar", Horizontal(), 400, 15, 10},
        {"half a unit rounds to even: down", narrow, 11, 15, 0},
        {"one and a half units rounds to even: up", narrow, 13, 15, 2},
        {"vertical: the top is the maximum", Vertical(), 10, 0, 18},
        {"vertical: half a unit below the top", Vertical(), 10, 15, 18},
        {"vertical: one and a half units below the top", Vertical(), 10, 25, 16},
        {"vertical: the bottom", Vertical(), 10, 159, 4},
        {"an empty range maps every pixel to its minimum", single, 140, 15, 3},
        {"a bar with no track answers its minimum", noTrack, 15, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueAt(c.g, c.x, c.y), c.value);
    }
    // PixelOf inverts ValueAt along the axis: 10 + 13 * 5 = 75.
    EXPECT_EQ(PixelOf(Horizontal(), 5), 75);
    EXPECT_EQ(PixelOf(Horizontal(), 0), 10);
    EXPECT_EQ(PixelOf(Horizontal(), 10), 140);
    EXPECT_EQ(PixelOf(Vertical(), 18), 150);  // from the bottom
    EXPECT_EQ(PixelOf(Vertical(), 4), 10);
    // With min equal to max there is no scale, and the value lands at the start of the track.
    EXPECT_EQ(PixelOf(single, 3), 10);
    TTrackBarGeometry third = Horizontal();
    third.max = 3;  // 130 / 3 pixels per unit: truncated
    // 130 / 3 truncates to 43 pixels per unit, so 1 maps to 10 + 43 and 2 to 10 + 86.
    EXPECT_EQ(PixelOf(third, 1), 53);
    EXPECT_EQ(PixelOf(third, 2), 96);
}

TEST(TrackBarGeometry, TrackHighlightSelectionAndThumbRectangles)
{
    TTrackBarGeometry selected = Horizontal(5);
    selected.selStart = 2;
    selected.selEnd = 4;
    TTrackBarGeometry verticalSelected = Vertical(11);
    verticalSelected.selStart = 5;
    verticalSelected.selEnd = 7;
    struct Case {
        const char* name;
        QRect actual;
        QRect expected;
    };
    // The track is centred across the bar: (30 - 6) / 2 = 12. The highlight runs from the track
    // start to the position pixel (65 wide at 5), and the selection 2..4 covers pixels 36 to 62.
    // The 9 by 18 thumb is centred on the position pixel: 75 - 4 = 71. Vertically, the highlight
    // grows up from y 150: position 11 is 7 units, 70 pixels, so it starts at 80. The thumb at 18
    // is centred on y 10 and starts at 6.
    const Case cases[] = {
        {"track", TrackRect(Horizontal()), QRect(10, 12, 130, 6)},
        {"highlight to the position", HighlightRect(Horizontal(5)), QRect(10, 12, 65, 6)},
        {"no highlight at the minimum", HighlightRect(Horizontal(0)), QRect(10, 12, 0, 6)},
        {"selection", SelectionRect(selected), QRect(36, 12, 26, 6)},
        {"thumb: x 71 to 80", ThumbRect(Horizontal(5)), QRect(71, 6, 9, 18)},
        {"thumb at the maximum", ThumbRect(Horizontal(10)), QRect(136, 6, 9, 18)},
        {"vertical track", TrackRect(Vertical()), QRect(7, 10, 6, 140)},
        {"vertical highlight from the bottom", HighlightRect(Vertical(11)), QRect(7, 80, 6, 70)},
        {"vertical selection", SelectionRect(verticalSelected), QRect(7, 120, 6, 20)},
        {"vertical thumb at the top", ThumbRect(Vertical(18)), QRect(1, 6, 18, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

// Records the three notification signals of one bar; clear resets their counts between steps of a
// test.
struct Spies {
    explicit Spies(TPTrackBar& bar)
        : change(&bar, &TPTrackBar::OnChange), begin(&bar, &TPTrackBar::OnBeginChange),
          end(&bar, &TPTrackBar::OnEndChange)
    {
    }
    void clear()
    {
        change.clear();
        begin.clear();
        end.clear();
    }
    QSignalSpy change;
    QSignalSpy begin;
    QSignalSpy end;
};

TEST(TrackBar, RangeWritersClampWithoutChangeEventsAndPositionAlwaysFires)
{
    TPTrackBar bar;
    Spies spies(bar);
    bar.SetPosition(8);
    EXPECT_EQ(spies.change.count(), 1);
    bar.SetMax(5);  // below the position: the position follows silently
    EXPECT_EQ(bar.Position(), 5);
    EXPECT_EQ(spies.change.count(), 1);
    bar.SetPosition(7);  // above the maximum: the maximum, and a change event
    EXPECT_EQ(bar.Position(), 5);
    EXPECT_EQ(spies.change.count(), 2);
    bar.SetPosition(9);  // already at the maximum: still a change event
    EXPECT_EQ(spies.change.count(), 3);
    bar.SetPosition(5);  // the stored value: nothing
    EXPECT_EQ(spies.change.count(), 3);
    bar.SetMin(7);  // above the maximum: the minimum stops there
    EXPECT_EQ(bar.Min(), 5);
    bar.SetMax(10);
    bar.SetMin(2);
    // Moving from 5 to 2 is the fourth change event; the SetMin below must not add a fifth.
    bar.SetPosition(2);
    bar.SetMin(4);  // the position rises silently
    EXPECT_EQ(bar.Position(), 4);
    EXPECT_EQ(spies.change.count(), 4);
    bar.SetMax(-3);  // below the minimum: the maximum stops there
    EXPECT_EQ(bar.Max(), 4);
}

TEST(TrackBar, SelectionStaysOrderedInsideTheRange)
{
    TPTrackBar bar;
    bar.SetSelEnd(6);
    bar.SetSelStart(3);
    EXPECT_EQ(bar.SelStart(), 3);
    bar.SetSelEnd(1);  // below the start: the start follows
    EXPECT_EQ(bar.SelStart(), 1);
    EXPECT_EQ(bar.SelEnd(), 1);
    bar.SetSelStart(20);  // clamped, and the end follows
    EXPECT_EQ(bar.SelStart(), 10);
    EXPECT_EQ(bar.SelEnd(), 10);
    // Lowering the maximum clamps both selection ends into the new range.
    bar.SetMax(8);
    EXPECT_EQ(bar.SelStart(), 8);
    EXPECT_EQ(bar.SelEnd(), 8);
    // Thickness has a floor of 2; padding and focus padding are floored at 0.
    bar.SetThickness(1);
    EXPECT_EQ(bar.Thickness(), 2);
    bar.SetPadding(-4);
    EXPECT_EQ(bar.Padding(), 0);
    bar.SetFocusPadding(-1);
    EXPECT_EQ(bar.FocusPadding(), 0);
}

TEST(TrackBar, TurningTheBarSwapsItsSizeAndKeepsItsCorner)
{
    QWidget parent;
    TPTrackBar bar(&parent);
    bar.move(7, 9);
    // A new bar starts at the horizontal default size of 150 by 30.
    EXPECT_EQ(bar.size(), QSize(150, 30));
    bar.SetOrientation(TPTrackBarOrientation::toVertical);
    EXPECT_EQ(bar.geometry(), QRect(7, 9, 30, 150));
    // Setting the orientation the bar already has must not swap the size back.
    bar.SetOrientation(TPTrackBarOrientation::toVertical);
    EXPECT_EQ(bar.size(), QSize(30, 150));
    bar.SetOrientation(TPTrackBarOrientation::toHorizontal);
    EXPECT_EQ(bar.geometry(), QRect(7, 9, 150, 30));
}

TEST(TrackBar, DraggingSetsThePositionBetweenOneBeginAndOneEnd)
{
    // A window holding another focusable widget shows whether a click on the bar takes focus.
    QWidget window;
    QLineEdit other(&window);
    TPTrackBar bar(&window);
    bar.move(0, 40);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other.setFocus();
    Spies spies(bar);
    // The press alone opens the change and jumps to the pressed value, 140 mapping to 10, before
    // any move.
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(140, 15));
    EXPECT_EQ(bar.Position(), 10);
    EXPECT_TRUE(bar.Changing());
    QTest::mouseMove(&bar, QPoint(75, 15));
    EXPECT_EQ(bar.Position(), 5);
    QTest::mouseMove(&bar, QPoint(0, 15));
    EXPECT_EQ(bar.Position(), 0);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(0, 15));
    EXPECT_FALSE(bar.Changing());
    EXPECT_FALSE(bar.Dragging());
    EXPECT_EQ(spies.begin.count(), 1);
    EXPECT_EQ(spies.end.count(), 1);
    // One change event per position reached: 10, 5 and 0.
    EXPECT_EQ(spies.change.count(), 3);
    QTest::mouseMove(&bar, QPoint(140, 15));  // no longer dragging
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_TRUE(other.hasFocus());  // a click gives no focus unless asked

    bar.ClickFocus = true;
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(75, 15));
    EXPECT_TRUE(bar.hasFocus());
    EXPECT_EQ(bar.Position(), 5);

    QTest::mouseClick(&bar, Qt::RightButton, Qt::NoModifier, QPoint(140, 15));
    EXPECT_EQ(bar.Position(), 5);  // only the left button moves it
}

TEST(TrackBar, AVerticalBarHasItsMaximumAtTheTop)
{
    TPTrackBar bar;
    bar.SetOrientation(TPTrackBarOrientation::toVertical);
    // Same size and range as Vertical(), so the clicks reuse its traced values: y 15 gives 18 and
    // y 25 gives 16.
    bar.resize(20, 160);
    bar.SetMin(4);
    bar.SetMax(18);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 15));
    EXPECT_EQ(bar.Position(), 18);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 25));
    EXPECT_EQ(bar.Position(), 16);
}

TEST(TrackBar, KeysMoveThePositionByOrientation)
{
    struct Case {
        Qt::Key key;
        int horizontal;
        int vertical;
    };
    // From position 5 in 0..10, line 1, page 2.
    const Case cases[] = {
        {Qt::Key_Left, 4, 4},     {Qt::Key_Right, 6, 6},    {Qt::Key_Up, 4, 6},  {Qt::Key_Down, 6, 4},
        {Qt::Key_PageUp, 3, 7},   {Qt::Key_PageDown, 7, 3}, {Qt::Key_Home, 0, 10}, {Qt::Key_End, 10, 0},
    };
    // Horizontally, Up and PageUp lower the value and Home goes to the minimum. A vertical bar
    // reverses these to match its top-high direction, while Left and Right act the same in both.
    for (const bool vertical : {false, true}) {
        TPTrackBar bar;
        if (vertical)
            bar.SetOrientation(TPTrackBarOrientation::toVertical);
        Spies spies(bar);
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.key));
            SCOPED_TRACE(vertical ? "vertical" : "horizontal");
            // Each key starts from 5 with cleared counts, so the counts checked are those of a
            // single key press.
            bar.SetPosition(5);
            spies.clear();
            QTest::keyClick(&bar, c.key);
            EXPECT_EQ(bar.Position(), vertical ? c.vertical : c.horizontal);
            EXPECT_EQ(spies.begin.count(), 1);
            EXPECT_EQ(spies.end.count(), 1);
            EXPECT_FALSE(bar.Changing());
        }
        bar.SetPosition(5);
        spies.clear();
        // A key the bar does not handle must not even open a change.
        QTest::keyClick(&bar, Qt::Key_A);
        EXPECT_EQ(bar.Position(), 5);
        EXPECT_EQ(spies.begin.count(), 0);
    }
}

// Sends a wheel event with a vertical angle delta of delta, in Qt's eighths of a degree, so 120 is
// one notch and a positive value is a turn away from the user.
void Wheel(TPTrackBar& bar, int delta)
{
    QWheelEvent event(QPointF(75, 15), QPointF(75, 15), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bar, &event);
}

TEST(TrackBar, TheWheelStepsOncePerNotchAndKeepsTheRemaindersSign)
{
    struct Case {
        const char* name;
        bool vertical;
        std::vector<int> deltas;
        int position;  // from 5
    };
    // Horizontally, a turn towards the user (negative) raises the value. Whole notches step at
    // once and the remainder is kept: -180 steps once and keeps -60, which with another -60 makes
    // a second step, while +60 cancels it. Three turns of -40 sum to one notch.
    const Case cases[] = {
        {"two half notches towards the user", false, {-60, -60}, 6},
        {"two notches at once", false, {-240}, 7},
        {"a notch and a half, then half a notch more", false, {-180, -60}, 7},
        {"a notch and a half away, then half a notch more", false, {180, 60}, 3},
        {"a notch and a half, then half a notch back", false, {-180, 60}, 6},
        {"vertical: away from the user raises", true, {120}, 6},
        {"vertical: towards the user lowers", true, {-240}, 3},
        {"small turns add up", false, {-40, -40, -40}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPTrackBar bar;
        if (c.vertical)
            bar.SetOrientation(TPTrackBarOrientation::toVertical);
        bar.SetPosition(5);
        for (const int delta : c.deltas)
            Wheel(bar, delta);
        EXPECT_EQ(bar.Position(), c.position);
    }
}

TEST(TrackBar, PaintsThumbTrackAndHighlightInTheirColours)
{
    TPTrackBar bar;
    // The palette's Button colour is the face colour, which the thumb body and the background
    // show.
    QPalette palette = bar.palette();
    const QColor face(200, 200, 200);
    palette.setColor(QPalette::Button, face);
    bar.setPalette(palette);
    const QColor light(250, 250, 240), shadow(40, 40, 90), track(255, 255, 255), mark(10, 120, 10),
        band(0, 0, 230);
    bar.SetHighlightColor(light);
    bar.SetShadowColor(shadow);
    bar.SetTrackColor(track);
    bar.SetPosHighlightColor(mark);
    bar.SetSelectionColor(band);
    // Position 5 puts the thumb at x 71..79, y 6..23; the selection 7..9 covers x 101 to 127 of
    // the track rows y 12..17.
    bar.SetPosition(5);
    bar.SetSelEnd(9);
    bar.SetSelStart(7);

    struct Pixel {
        const char* name;
        QPoint at;
        QColor colour;
    };
    // Both parts are bevelled. The raised thumb is light at top and left and shadow at right and
    // bottom. The sunken track is shadow at top and left and light at the bottom. The highlight
    // reaches the thumb, so x 70 is its last pixel left visible.
    const Pixel pixels[] = {
        {"thumb inside", {75, 10}, face},
        {"thumb inside, over the track", {75, 14}, face},
        {"thumb top edge", {75, 6}, light},
        {"thumb left edge", {71, 10}, light},
        {"thumb right edge", {79, 10}, shadow},
        {"thumb bottom edge", {75, 23}, shadow},
        {"track", {90, 14}, track},
        {"track top edge", {90, 12}, shadow},
        {"track bottom edge", {90, 17}, light},
        {"track left end", {10, 14}, shadow},
        {"highlight", {40, 14}, mark},
        {"highlight's last pixel", {70, 14}, mark},
        {"selection", {110, 14}, band},
        {"background", {5, 5}, face},
        {"background beside the track", {145, 14}, face},
    };
    {
        const QImage image = bar.grab().toImage();
        for (const Pixel& p : pixels) {
            SCOPED_TRACE(p.name);
            EXPECT_EQ(QColor(image.pixel(p.at)), p.colour);
        }
    }
    // Disabled, the track interior is painted in the face colour instead of the track colour.
    bar.setEnabled(false);
    const QImage disabled = bar.grab().toImage();
    EXPECT_EQ(QColor(disabled.pixel(90, 14)), face);
    bar.setEnabled(true);
    // Without the thumb and the position highlight, the track colour shows where both were.
    bar.SetSliderVisible(false);
    bar.SetPosHighlight(false);
    const QImage bare = bar.grab().toImage();
    EXPECT_EQ(QColor(bare.pixel(75, 10)), face);
    EXPECT_EQ(QColor(bare.pixel(75, 14)), track);
    EXPECT_EQ(QColor(bare.pixel(40, 14)), track);
}

}  // namespace
