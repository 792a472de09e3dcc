/*
 * Checks TMapView against a FakeMapSource: scale limits and the slider, the mapping between
 * degrees, picture pixels and view pixels, smooth moves and animated zoom, repaint timing, the
 * grid, tile mosaics, object layers, and what happens when the view or its source goes away. Each
 * test builds a ViewInHost, which places the view in a zero-margin layout at a fixed size and
 * hands the fake source to ReadMapStructure; the view then owns the source. Paint composes the
 * picture at once through AskRepaint and onIdle, and timers are driven with Fire instead of an
 * event loop, so every step runs in a known order.
 */
#include "monitoring/mapview/uMapView.h"

#include "monitoring/map/MapPixels.h"
#include "monitoring/map/TileMaths.h"
#include "monitoring/map/uMapObjects.h"
#include "platform/Numbers.h"
#include "tests/support/lib/FakeMapSource.h"
#include "tests/support/lib/FireTimer.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fires a timer's timeout now, as the event loop would.
// A view in a container with a vertical layout, as a monitoring window holds
// it, over a fake source.
struct ViewInHost {
    // A negative `buttons` leaves the view's own buttons; any other value goes through
    // TMapButtons::fromInt before the source is read.
    explicit ViewInHost(std::unique_ptr<FakeMapSource> fake, QSize size = {400, 300}, int buttons = -1)
    {
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        view = new TMapView(&host);
        layout->addWidget(view);
        // The fixed size keeps the layout from resizing the view. Assertions such as the start
        // point landing on (200, 150) depend on the default 400 x 300.
        view->setFixedSize(size);
        if (buttons >= 0)
            view->SetButtons(TMapButtons::fromInt(buttons));
        // The raw pointer is taken before ownership moves into the view, so tests can read `calls`
        // and `loads`. It is only usable while the view still holds this source: a second
        // ReadMapStructure destroys it.
        source = fake.get();
        view->ReadMapStructure(QString(), std::move(fake), false);
        // The resize that placing the view caused re-centres 100 ms later:
        // nothing of that is wanted here.
        view->timers().ResizeTimer.stop();
    }
    // Composes the picture now.
    void Paint()
    {
        // AskRepaint only asks for a picture; onIdle then composes it now, without waiting for the
        // repaint timer.
        view->AskRepaint();
        view->onIdle();
    }
    // Reads the view's offscreen picture, not a grab of the widget, so it is meaningful only after
    // Paint.
    QRgb Pixel(int x, int y) const { return view->Offscreen().pixel(x, y); }

    QWidget host;
    TMapView* view = nullptr;
    FakeMapSource* source = nullptr;
};

// One image of 1000 x 1000 pixels around the start point.
std::unique_ptr<FakeMapSource> OneImage(QColor colour = QColor(0x40, 0x80, 0xC0))
{
    // One degree each way over 1000 pixels, so one picture pixel is 1/1000 degree in latitude and
    // in longitude.
    auto fake = std::make_unique<FakeMapSource>();
    fake->Add(QStringLiteral("big.png"), {43.0, 23.0}, {42.0, 24.0}, {1000, 1000}, colour);
    return fake;
}

// Two detail levels over the same ground.
std::unique_ptr<FakeMapSource> TwoLevels()
{
    // Coarse is three degrees over 600 pixels at level 0; fine is one degree over 800 pixels at
    // level 1, inside the coarse ground. A new view starts on the coarse one.
    auto fake = std::make_unique<FakeMapSource>();
    fake->Add(QStringLiteral("coarse.png"), {44.0, 22.0}, {41.0, 25.0}, {600, 600}, Qt::darkGreen, 0);
    fake->Add(QStringLiteral("fine.png"), {43.0, 23.0}, {42.0, 24.0}, {800, 800}, Qt::darkCyan, 1);
    return fake;
}

bool Near(QRgb a, QRgb b, int tolerance = 1)
{
    // Compares red, green and blue separately and ignores alpha; the default tolerance of 1 allows
    // for rounding when colours are blended.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(MapView, NewViewStartsAtItsStartPointAtScaleOne)
{
    ViewInHost v(OneImage());
    EXPECT_EQ(v.view->CurrentScale(), 1.0);
    EXPECT_TRUE(v.view->HasMap());
    // The view is 400 x 300, so its centre pixel is (200, 150). The 0.002 tolerance on the centre
    // below is two picture pixels of OneImage.
    EXPECT_EQ(v.view->LL2MapXY({TMapView::kStartLat, TMapView::kStartLon}), QPoint(200, 150));
    EXPECT_NEAR(v.view->CenterPos().latuide, TMapView::kStartLat, 0.002);
    EXPECT_NEAR(v.view->CenterPos().longtuide, TMapView::kStartLon, 0.002);
}

TEST(MapView, ScaleIsClampedExactlyAndTheSliderFollows)
{
    struct Case {
        const char* name;
        double asked;
        double scale;
        int slider;
    };
    // Every case fits slider = 45 - 10 x scale: 2.5 gives 45 - 25 = 20, 4 gives 5, 0.5 gives 40.
    // The asked scale is rounded to tenths before clamping, so 4.049 becomes 40 tenths and 0.46
    // becomes 5 tenths.
    const Case cases[] = {
        {"above the largest", 5, 4, 5},
        {"below the smallest", 0.3, 0.5, 40},
        {"one", 1.0, 1.0, 35},
        {"just above 4 rounds to 40 tenths", 4.04, 4, 5},
        {"4.049 is no scale above 4", 4.049, 4, 5},
        {"just below 0.5 rounds to 5 tenths", 0.46, 0.5, 40},
        {"two and a half", 2.5, 2.5, 20},
    };
    ViewInHost v(OneImage());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.view->SetScaleWithoutPosChange(c.asked);
        EXPECT_EQ(v.view->CurrentScale(), c.scale);
        EXPECT_EQ(v.view->controls().TrackBar->value(), c.slider);
    }
}

TEST(MapView, AFarPointOnAMisCalibratedMapPutsTheViewAtTheEdgeOfItsReach)
{
    // A calibration typo: the image's corners a millionth of a degree apart,
    // so a point a few degrees away lies billions of pixels off the picture.
    auto fake = std::make_unique<FakeMapSource>();
    // 1000 pixels over a millionth of a degree is 10^9 pixels per degree. The far points lie about
    // three degrees away, beyond what an int can hold, and the view clamps its origin to plus or
    // minus kPixelReach.
    fake->Add(QStringLiteral("typo.png"), {42.700001, 23.3}, {42.7, 23.300001}, {1000, 1000},
              Qt::darkGreen);
    ViewInHost v(std::move(fake));
    const struct {
        const char* name;
        TMapPoint far;
        QPoint origin;  // mapX, mapY
    } cases[] = {
        {"west and north", {45.5, 20.1}, {-int(kPixelReach), -int(kPixelReach)}},
        {"east and south", {40.1, 26.5}, {int(kPixelReach), int(kPixelReach)}},
    };
    // The middle of the two corners, on the picture. Centring there before each case puts the
    // origin back within reach.
    const TMapPoint onPicture{42.7000005, 23.3000005};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        v.view->LatLonToCenter(onPicture.latuide, onPicture.longtuide);
        ASSERT_EQ(v.view->LL2MapXY(onPicture), QPoint(200, 150));
        v.view->LatLonToCenter(c.far.latuide, c.far.longtuide);
        EXPECT_EQ(QPoint(v.view->MapX(), v.view->MapY()), c.origin);
        EXPECT_TRUE(std::isfinite(v.view->CenterPos().latuide));
        EXPECT_TRUE(std::isfinite(v.view->CenterPos().longtuide));
        // Zooming and dragging from there keep within reach.
        v.view->SetScale(10, 10, 2);
        // A drag from (100, 100) to (300, 250) at scale 2 moves the origin by 100 x 75 picture
        // pixels, well inside the 400 of slack allowed below.
        QTest::mousePress(v.view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QTest::mouseMove(v.view, QPoint(300, 250));
        QTest::mouseRelease(v.view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
        // The qint64 cast keeps std::abs from overflowing if the origin ends up near the ends of
        // the int range.
        EXPECT_LE(std::abs(qint64(v.view->MapX())), kPixelReach + 400);
        EXPECT_LE(std::abs(qint64(v.view->MapY())), kPixelReach + 400);
        v.Paint();
        // Back to scale 1, so the second case starts from the same scale as the first.
        v.view->SetScaleWithoutPosChange(1);
    }
}

TEST(MapView, AnimatedScaleEndsExactlyOnItsTarget)
{
    struct Case {
        const char* name;
        double from;
        double target;
        int steps;
        double end;
    };
    // Steps of zero or fewer count as one, a target of 9 is clamped to 4, and 0.5 to 1.2 in thirds
    // is 0.2333 a step, which does not add up exactly in binary. The ending is still expected to
    // be exact.
    const Case cases[] = {
        {"one to two in four steps", 1, 2, 4, 2},
        {"no steps count as one", 1, 3, 0, 3},
        {"negative steps count as one", 2, 1, -3, 1},
        {"a target beyond the largest", 1, 9, 4, 4},
        {"thirds that do not add up in binary", 0.5, 1.2, 3, 1.2},
    };
    ViewInHost v(OneImage());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.view->SetScale(200, 150, c.from);
        v.view->SetAnimationScale(200, 150, c.target, c.steps);
        EXPECT_EQ(v.view->CurrentScale(), c.end);
        // The whole animation is expected to be over by the time SetAnimationScale returns.
        EXPECT_FALSE(v.view->InAnimatedZoom());
    }
}

TEST(MapView, ThePointUnderAPixelStaysThereWhenTheScaleChanges)
{
    ViewInHost v(OneImage());
    // A fixed seed, so a failing case repeats with the same x, y and scale.
    QRandomGenerator random(1905);
    const TMapRect& frame = v.view->FrameRect();
    // One picture pixel in degrees: where the view can put a point is
    // quantised by whole picture pixels.
    const double pixelLat = (frame.tl_lat - frame.bl_lat) / frame.height;
    const double pixelLon = (frame.tr_lon - frame.tl_lon) / frame.width;
    for (int i = 0; i < 200; ++i) {
        const int x = random.bounded(400);
        const int y = random.bounded(300);
        // Scales fall in [0.5, 4). Each iteration starts from the previous random scale, so the
        // changes go both up and down.
        const double s = 0.5 + random.bounded(3.5);
        SCOPED_TRACE(testing::Message() << "x " << x << " y " << y << " scale " << s);
        // The point under (x, y) before the change is read at the whole picture pixel the view
        // shows there, matching the one-pixel tolerance used below.
        const TMapPoint before =
            v.view->PictureToLatLon(v.view->MapX() + RoundToInt(x / v.view->CurrentScale()), v.view->MapY() + RoundToInt(y / v.view->CurrentScale()));
        v.view->SetScale(x, y, s);
        const TMapPoint after = v.view->ViewToLatLon(x, y);
        EXPECT_NEAR(after.latuide, before.latuide, pixelLat);
        EXPECT_NEAR(after.longtuide, before.longtuide, pixelLon);
    }
}

TEST(MapView, SmoothMoveEndsExactlyOnItsTarget)
{
    struct Case {
        const char* name;
        TMapPoint target;
    };
    const Case cases[] = {
        {"near, down and right", {42.66, 23.36}},
        {"near, up and left (negative differences)", {42.72, 23.29}},
        {"only the latitude differs", {42.60, TMapView::kStartLon}},
        {"far beyond the view", {42.2, 23.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewInHost v(OneImage());
        // MoveCenterTo only starts timer_CenterScroll. The loop fires it by hand and stops after
        // 1000 ticks, so a move that never ends fails instead of hanging.
        v.view->MoveCenterTo(c.target.latuide, c.target.longtuide);
        ASSERT_TRUE(v.view->timers().timer_CenterScroll.isActive());
        int ticks = 0;
        while (v.view->timers().timer_CenterScroll.isActive() && ticks < 1000) {
            Fire(v.view->timers().timer_CenterScroll);
            ++ticks;
        }
        // A third of the way per tick comes within a tenth of a pixel in
        // a few dozen ticks; a move that never ends would run into the cap.
        EXPECT_LE(ticks, 40);
        EXPECT_FALSE(v.view->timers().timer_CenterScroll.isActive());
        EXPECT_EQ(v.view->LL2MapXY(c.target), QPoint(200, 150));
    }
}

TEST(MapView, SmoothMoveTakesAThirdOfTheWayPerTick)
{
    ViewInHost v(OneImage());
    const TMapPoint start = v.view->CenterPos();
    // 0.03 degree is 30 picture pixels of OneImage, so one tick at a third of the way is expected
    // to move 0.01 degree.
    const TMapPoint target{start.latuide - 0.03, start.longtuide + 0.03};
    v.view->MoveCenterTo(target.latuide, target.longtuide);
    Fire(v.view->timers().timer_CenterScroll);
    ASSERT_TRUE(v.view->timers().timer_CenterScroll.isActive());
    // Within a picture pixel (1/1000 degree) of a third of the way.
    EXPECT_NEAR(v.view->CenterPos().latuide, start.latuide - 0.01, 0.0011);
    EXPECT_NEAR(v.view->CenterPos().longtuide, start.longtuide + 0.01, 0.0011);
}

TEST(MapView, WithoutAMapTheViewShowsItsColourAndTheCross)
{
    auto fake = std::make_unique<FakeMapSource>();
    // With noStartMap no map is chosen, so HasMap is false and only the background and the cross
    // are drawn.
    fake->noStartMap = true;
    ViewInHost v(std::move(fake));
    v.Paint();
    EXPECT_FALSE(v.view->HasMap());
    const QImage picture = v.view->grab().toImage();
    // Red at alpha 0x32 over white.
    const QRgb crossed = qRgb(255, 205, 205);
    EXPECT_TRUE(Near(picture.pixel(200, 250), crossed)) << std::hex << picture.pixel(200, 250);
    EXPECT_TRUE(Near(picture.pixel(40, 150), crossed)) << std::hex << picture.pixel(40, 150);
    // The cross's lines are one pixel wide. Column 200 is tinted at row 250 but column 199 is
    // white, and row 150 is tinted at column 40 but row 151 is white.
    for (const QPoint p : {QPoint(10, 10), QPoint(390, 290), QPoint(100, 100), QPoint(199, 250), QPoint(40, 151)})
        EXPECT_EQ(picture.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
}

TEST(MapView, FourTilesMeetWithoutASeamAtAnUnevenScale)
{
    constexpr int z = 10;
    const TTileXY origin = LatLonToTile(z, TMapView::kStartLat, TMapView::kStartLon);
    // Rows go top to bottom and columns left to right, so red is the top-left tile and yellow the
    // bottom-right one.
    const QColor colours[2][2] = {{Qt::red, Qt::green}, {Qt::blue, Qt::yellow}};
    auto fake = std::make_unique<FakeMapSource>();
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            fake->AddTile(QStringLiteral("%1.%2.png").arg(col).arg(row), origin.x + col, origin.y + row, z,
                          colours[row][col]);
    ViewInHost v(std::move(fake));
    // The corner the four tiles share.
    const TMapPoint corner = TileToLatLon(origin.x + 1, origin.y, z);
    v.view->SetScaleWithoutPosChange(1.5);
    // Puts the shared corner at the view's centre pixel at scale 1.5; the forced rebuild below
    // must then gather exactly the four tiles.
    v.view->setXY(200, 150, corner.latuide, corner.longtuide);
    v.view->redrawVisiblePart(true);
    ASSERT_EQ(v.view->Mosaic().size(), 4u);
    v.view->setMustSearch(false);
    const int baseX = v.view->MapX();
    for (const int shift : {-3, -1, 1, 5}) {
        // OR with 1 makes every tried origin odd. For example, a base of 100 with shifts -3, -1, 1
        // and 5 gives 97, 99, 101 and 105.
        v.view->SetMapOrigin((baseX + shift) | 1, v.view->MapY());
        ASSERT_NE(v.view->MapX() % 2, 0);
        v.view->updateCenterAndVisibleRect();
        v.view->redrawVisiblePart(false);
        const QPoint c = v.view->LL2MapXY(corner);
        SCOPED_TRACE(testing::Message() << "mapX " << v.view->MapX() << " corner " << c.x() << "," << c.y());
        // Keeping the corner at least ten pixels from each edge makes all four colours appear in
        // the checked picture.
        ASSERT_TRUE(QRect(10, 10, 380, 280).contains(c));
        const QImage& part = v.view->VisiblePart();
        int wrong = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                // The corner pixel itself and everything right of or below it belong to the lower
                // or right tile.
                const QColor expected = colours[y < c.y() ? 0 : 1][x < c.x() ? 0 : 1];
                // Every wrong pixel is counted, but only the first three are reported.
                if (part.pixel(x, y) != expected.rgb() && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << part.pixel(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MapView, RecentringOnTilesAsksForOneTileThenTheCoveringOnes)
{
    constexpr int z = 12;
    auto fake = std::make_unique<FakeMapSource>();
    fake->UseTiles(z, [](int x, int y) { return (x + y) % 2 ? QColor(Qt::gray) : QColor(Qt::lightGray); });
    ViewInHost v(std::move(fake));
    v.Paint();
    // The first paint's calls are dropped, so only what recentring and the next paint ask for is
    // counted.
    v.source->calls.clear();
    v.view->LatLonToCenter(42.70, 23.30);
    // Recentring alone asks only for the list of maps and keeps a single tile as the frame.
    // Covering the view waits for the next paint.
    EXPECT_EQ(v.source->calls, QStringList{QStringLiteral("getAvailableMaps")});
    EXPECT_EQ(v.view->Mosaic().size(), 1u);
    // The region the repaint asks for, in the single tile's frame.
    const TMapPoint tl = v.view->PictureToLatLon(v.view->MapX(), v.view->MapY());
    const TMapPoint br = v.view->PictureToLatLon(v.view->MapX() + 400, v.view->MapY() + 300);
    const TTileXY a = LatLonToTile(z, tl.latuide, tl.longtuide);
    const TTileXY b = LatLonToTile(z, br.latuide, br.longtuide);
    v.Paint();
    EXPECT_EQ(v.source->calls.count(QStringLiteral("getVisibleMapsInRect")), 1);
    // One tile more on each axis than the corners span. For example, corners in tile columns 2300
    // and 2301 give 3 columns.
    EXPECT_EQ(int(v.view->Mosaic().size()), (b.x - a.x + 2) * (b.y - a.y + 2));
    EXPECT_EQ(v.view->LL2MapXY({42.70, 23.30}), QPoint(200, 150));
}

TEST(MapView, NothingIsPaintedWhileUpdatesAreOffAndAPaintComesWithinFourTicksAfter)
{
    ViewInHost v(OneImage());
    int composed = 0;
    v.view->events.OnPaintMap = [&composed](QImage&) { ++composed; };
    // With dont_update set, neither ten repaint ticks nor onIdle compose anything. The earlier
    // request stays pending, because after the flag is cleared a paint comes without a new
    // AskRepaint.
    v.view->options.dont_update = true;
    v.view->AskRepaint();
    for (int tick = 0; tick < 10; ++tick)
        Fire(v.view->timers().repaintTimer);
    v.view->onIdle();
    EXPECT_EQ(composed, 0);
    v.view->options.dont_update = false;
    int ticks = 0;
    while (composed == 0 && ticks < 10) {
        Fire(v.view->timers().repaintTimer);
        ++ticks;
    }
    EXPECT_EQ(composed, 1);
    EXPECT_LE(ticks, TMapView::kRepaintFallbackTicks + 1);
}

TEST(MapView, AnIdleHandlerPaintsAtTheNextIdleTime)
{
    TMainIdleHandler idle;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* view = new TMapView(&host, &idle);
    layout->addWidget(view);
    view->ReadMapStructure(QString(), OneImage(), false);
    int composed = 0;
    view->events.OnPaintMap = [&composed](QImage&) { ++composed; };
    // The startup timer registers the view with the idle handler once; after that, AskRepaint
    // leaves an idle pending and Idle composes it.
    Fire(view->timers().startupTimer);
    ASSERT_EQ(idle.count(), 1);
    view->AskRepaint();
    ASSERT_TRUE(idle.IdlePending());
    idle.Idle();
    EXPECT_EQ(composed, 1);
}

TEST(MapView, TheGridFollowsTheScaleAndGivesUpBelowTwoPixels)
{
    // 1000 pixels over about 1000 m: close to a pixel per metre.
    auto fine = std::make_unique<FakeMapSource>();
    // 0.009 degree of latitude is about 1000 m, and 0.0122 degree of longitude at about 42.7 N is
    // also about 1000 m, hence close to a pixel per metre.
    fine->Add(QStringLiteral("fine.png"), {42.7, 23.318}, {42.691, 23.3302}, {1000, 1000}, Qt::white);
    ViewInHost v(std::move(fine));
    v.view->options.visible_center = false;
    v.view->options.visible_grid = true;
    const double ppm = v.view->FrameRect().PixPerMeter;
    ASSERT_GT(ppm, 0.9);
    ASSERT_LT(ppm, 1.1);
    v.view->SetScaleWithoutPosChange(2);
    v.Paint();
    // Grid lines every 30 m: about 30 picture pixels here, doubled by scale 2 to about 60 view
    // pixels. So lines lie near 60 and 120, and the pixel halfway at about 30 stays white. Row 77
    // is an arbitrary row.
    const int spacing = RoundToInt(v.view->FrameRect().DistanceToPixels(30) * 2);
    const QRgb line = qRgb(255, 205, 205);
    EXPECT_TRUE(Near(v.Pixel(spacing, 77), line)) << spacing;
    EXPECT_TRUE(Near(v.Pixel(2 * spacing, 77), line));
    EXPECT_EQ(v.Pixel(spacing / 2, 77), qRgb(255, 255, 255));

    // The whole degree at 43 N over 1000 pixels: about 0.0123 pixels per
    // metre, so 30 m are far below a pixel.
    auto coarse = OneImage(Qt::white);
    ViewInHost c(std::move(coarse));
    c.view->options.visible_center = false;
    c.view->options.visible_grid = true;
    ASSERT_NEAR(c.view->FrameRect().PixPerMeter, 0.0123, 0.0003);
    c.Paint();
    // With visible_center off, even the centre pixel shows no line, so nothing but the white map
    // is drawn.
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(200, 150)})
        EXPECT_EQ(c.Pixel(p.x(), p.y()), qRgb(255, 255, 255));
}

TEST(MapView, ZoomingPutsThePointUnderTheSamePixelAtScaleOne)
{
    ViewInHost v(TwoLevels());
    ASSERT_EQ(v.view->CurrentMap()->filen, QStringLiteral("coarse.png"));
    v.view->SetScale(200, 150, 2);
    const TMapPoint mp = v.view->ViewToLatLon(120, 90);
    // Zooming in from scale 2 to the finer map resets the scale to 1 and keeps the chosen point
    // within one pixel of (120, 90).
    v.view->zoomInMap(mp);
    EXPECT_EQ(v.view->CurrentMap()->filen, QStringLiteral("fine.png"));
    EXPECT_EQ(v.view->CurrentScale(), 1.0);
    const QPoint at = v.view->LL2MapXY(mp);
    EXPECT_LE(std::abs(at.x() - 120), 1);
    EXPECT_LE(std::abs(at.y() - 90), 1);

    v.view->zoomOutMap(v.view->CenterPos());
    EXPECT_EQ(v.view->CurrentMap()->filen, QStringLiteral("coarse.png"));
    // Nothing coarser: the map stays and the picture is rebuilt at scale 1.
    v.view->SetScale(200, 150, 3);
    v.view->zoomOutMap(v.view->CenterPos());
    EXPECT_EQ(v.view->CurrentMap()->filen, QStringLiteral("coarse.png"));
    EXPECT_EQ(v.view->CurrentScale(), 1.0);
}

TEST(MapView, MapFilesInTheMosaicAreNotLoadedAgain)
{
    constexpr int z = 12;
    auto fake = std::make_unique<FakeMapSource>();
    fake->UseTiles(z, [](int, int) { return QColor(Qt::gray); });
    ViewInHost v(std::move(fake));
    v.Paint();
    const int loaded = int(v.source->loads.size());
    ASSERT_GT(loaded, 1);
    // The first paint loads each file at most once; removeDuplicates returning 0 shows no name
    // appears twice.
    EXPECT_EQ(v.source->loads.removeDuplicates(), 0);
    // A rebuild over the same region copies every picture from the mosaic.
    v.view->redrawVisiblePart(true);
    EXPECT_EQ(int(v.source->loads.size()), loaded);
}

TEST(MapView, ObjectsAreDeletedByTheirRulesAndProtectedOnesStay)
{
    ViewInHost v(OneImage());
    // Adds a plain object whose removability is set before it goes into the layer.
    const auto add = [&v](const QString& layer, const QString& name, bool removable) {
        auto obj = std::make_unique<TMapObject>(v.view, false);
        obj->can_be_removed = removable;
        return v.view->AddObject(layer, name, std::move(obj));
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        QStringList left;  // "layer/name" of what stays, in order
    };
    const auto fill = [&] {
        // Refills to five objects, two of them protected. The removal handler is attached only
        // after this, so the clearing is not counted.
        v.view->ClearAllObjects();
        add("a", "kept", false);
        add("a", "one", true);
        add("a", "two", true);
        add("b", "one", true);
        add("b", "kept", false);
    };
    // An empty layer means every layer. DeleteObjects with true removes protected objects too,
    // while DeleteObjectByName leaves a protected object in place. ClearAllObjects removes all
    // five and reports each.
    const Case cases[] = {
        {"every removable object", [&] { v.view->DeleteObjects(QString(), true); },
         {"a/kept", "b/kept"}},
        {"one layer's removable objects", [&] { v.view->DeleteObjects("a", false); },
         {"a/kept", "b/one", "b/kept"}},
        {"one layer's objects, protected too", [&] { v.view->DeleteObjects("a", true); },
         {"b/one", "b/kept"}},
        {"a name in every layer", [&] { v.view->DeleteObjectByName(QString(), "one"); },
         {"a/kept", "a/two", "b/kept"}},
        {"a name in one layer", [&] { v.view->DeleteObjectByName("b", "one"); },
         {"a/kept", "a/one", "a/two", "b/kept"}},
        {"a protected object by name", [&] { v.view->DeleteObjectByName("a", "kept"); },
         {"a/kept", "a/one", "a/two", "b/one", "b/kept"}},
        {"an object itself", [&] { v.view->DeleteObjectByObject(v.view->GetObjectByName("a", "two")); },
         {"a/kept", "a/one", "b/one", "b/kept"}},
        {"everything", [&] { v.view->ClearAllObjects(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        std::vector<TMapObject*> removed;
        v.view->events.OnRemoveObject = [&removed](TMapObject* o) { removed.push_back(o); };
        c.act();
        v.view->events.OnRemoveObject = nullptr;
        QStringList left;
        for (int la = 0; la < v.view->layers().count(); ++la)
            for (int ob = 0; ob < v.view->layers().layer(la)->count(); ++ob)
                left << v.view->layers().name(la) + '/' + v.view->layers().layer(la)->name(ob);
        EXPECT_EQ(left, c.left);
        // Each object that is gone was reported once: five minus what is left.
        EXPECT_EQ(int(removed.size()), 5 - int(c.left.size()));
        // Disposes of what the case removed before the next fill.
        v.view->layers().DestroyRemoved();
    }
}

TEST(MapView, ObjectsAreFoundByLayerAndName)
{
    ViewInHost v(OneImage());
    auto* first = v.view->AddObject("a", "x", std::make_unique<TMapObject>(v.view, false));
    auto* second = v.view->AddObject("b", "y", std::make_unique<TMapObject>(v.view, false));
    auto* third = v.view->AddObject("b", "x", std::make_unique<TMapObject>(v.view, false));
    EXPECT_EQ(first->obj_name, QStringLiteral("x"));
    EXPECT_EQ(v.view->GetObjectByName("b", "x"), third);
    // With an empty layer name, the search runs through the layers in order, so layer a's "x" is
    // found before layer b's.
    EXPECT_EQ(v.view->GetObjectByName(QString(), "x"), first);
    EXPECT_EQ(v.view->GetObjectByName("c", "x"), nullptr);
    // The draw layer comes first and is empty.
    EXPECT_EQ(v.view->GetFirstObject(QString()), first);
    EXPECT_EQ(v.view->GetFirstObject("b"), second);
    EXPECT_EQ(v.view->GetFirstObject(kDrawLayer), nullptr);
    v.view->SetLayerCaption("b", QStringLiteral("Би"));
    EXPECT_EQ(v.view->GetLayer("b")->Caption, QStringLiteral("Би"));
    // A caption for a layer that does not exist does not create it.
    v.view->SetLayerCaption("none", QStringLiteral("x"));
    EXPECT_EQ(v.view->GetLayer("none"), nullptr);
}

TEST(MapView, DestroyingTheViewWhileItsSourceLoadsIsClean)
{
    bool sourceGone = false;
    {
        auto fake = OneImage();
        fake->onDestroy = [&sourceGone] { sourceGone = true; };
        // Two loaders are open, and the moves, zoom and deletions below leave the view busy when
        // it is deleted.
        fake->StartLoader();
        fake->StartLoader();
        ViewInHost v(std::move(fake));
        v.Paint();
        v.view->MoveCenterTo(42.6, 23.4);
        v.view->SetScale(10, 10, 2);
        v.view->AddObject("a", "x", std::make_unique<TMapObject>(v.view, false));
        v.view->DeleteObjects("a", true);
        EXPECT_EQ(v.source->openedLoaders(), 2);
        EXPECT_FALSE(v.view->IsIdle());
        // Deleting the child view detaches it from the host, so the host's own destruction at the
        // end of the scope does not reach it again. The source goes with the view.
        delete v.view;
    }
    EXPECT_TRUE(sourceGone);
    // Whatever the view had queued finds nothing to reach.
    QCoreApplication::processEvents();
}

TEST(MapView, ASecondSourceFreesTheFirst)
{
    bool firstGone = false;
    auto first = OneImage();
    first->onDestroy = [&firstGone] { firstGone = true; };
    first->StartLoader();
    ViewInHost v(std::move(first));
    v.Paint();
    // A second source replaces the first and destroys it. No mosaic entry may still come from the
    // first source's picture, and painting afterwards must work with the new maps only.
    v.view->ReadMapStructure(QString(), TwoLevels(), false);
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(v.view->CurrentMap()->filen, QStringLiteral("coarse.png"));
    for (const TBMPMap& e : v.view->Mosaic())
        EXPECT_NE(e.map->filen, QStringLiteral("big.png"));
    v.Paint();
}

}  // namespace
