/*
 * Checks how the map painters draw by painting into images, then reading back exact pixel colours
 * and the geometry the painters cache. Three painters are covered: a plain circle with its caption
 * box, the GPS glyph as a standing cross or a course arrow, and the cell sector polygon. Each test
 * sets a painter's public fields and draws through PaintPainter, which calls Paint with a
 * position, a method and a scale. Accessors such as arrowCache, sectorPolygon, sectorRadius and
 * needRepaint are read only after a Paint call has filled them.
 */
#include "monitoring/map/uMapPainters.h"

#include "monitoring/map/uMapRect.h"
#include "platform/Numbers.h"
#include "tests/support/lib/MapObjectFixture.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

namespace {

// The QPainter is destroyed on return, which ends its painting, so the image can be read at once.
// The translation shifts the origin, so a position far outside the image can still land inside it.
void PaintPainter(TPaintableObject& painter, QImage& image, int x, int y, float scale = 1,
                  TPaintMethod method = {}, QPoint translate = {})
{
    QPainter p(&image);
    p.translate(translate);
    painter.Paint(p, x, y, method, scale);
}

// Alpha is ignored, and each channel may be off by up to tolerance, which allows for rounding in
// blended colours.
bool SameRgb(QRgb pixel, int r, int g, int b, int tolerance = 0)
{
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

// Compares whole QRgb values, alpha included, so it counts only exact matches.
int CountPixels(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

TEST(MapPainters, CircleFillOutlineAndCaptionBoxKeepTheirColourOrder)
{
    // Red in the platform's order as fill, dark red as outline: a swap of red
    // and blue anywhere on the way paints blue.
    TPaintableObject painter;
    // The colours are single integers, and the expectations below read them as red levels: the
    // outline is (128, 0, 0) and the fill is (255, 0, 0).
    painter.fgColor = 128;
    painter.bgColor = 255;
    painter.size = 5;
    painter.visible = true;
    QImage image = Picture(100, 100);
    PaintPainter(painter, image, 50, 50);
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 0, 0));
    int left = 0;
    // Walks right from the left edge to the first pixel that is not white; that pixel is the
    // circle's outline.
    while (left < 50 && image.pixel(left, 50) == qRgb(255, 255, 255))
        ++left;
    EXPECT_EQ(left, 45) << "the circle reaches size pixels to the left";
    EXPECT_EQ(image.pixel(left, 50), qRgb(128, 0, 0));

    // The caption box: fill (255, 255, 238) at alpha 238 blended, frame in
    // the outline colour. Over black the fill shows as its alpha share.
    painter.setCaption(QStringLiteral("Ab"));
    QImage dark = Picture(100, 100, Qt::black);
    PaintPainter(painter, dark, 20, 20);
    // The box's top-left corner is expected at the centre plus size (5) on both axes, and its
    // corner pixel carries the frame colour.
    const int boxLeft = 20 + 5;
    const int boxTop = 20 + 5;
    ASSERT_GT(painter.lblSize().x(), 0) << "the caption was measured";
    EXPECT_EQ(dark.pixel(boxLeft, boxTop), qRgb(128, 0, 0));
    // This point lies one pixel inside the frame and lblSize().y() down. Blended over black, the
    // fill shows as 255·238/255 = 238 for red and green and 238·238/255 ≈ 222 for blue, with a
    // tolerance of 1 for rounding.
    const QRgb fill = dark.pixel(boxLeft + 1, boxTop + painter.lblSize().y());
    EXPECT_TRUE(SameRgb(fill, 238, 238, 222, 1)) << std::hex << fill;
}

TEST(MapPainters, SmallCirclesAndHiddenFlashPhasesDrawNoCircle)
{
    struct Case {
        const char* name;
        int size;
        float scale;
        bool mainFlash, mustVisible;
        bool drawn;
    };
    // The radius is size·scale rounded half to even, and a circle is expected only from radius 2
    // up. For example 5·0.5 = 2.5 → 2 and 3·0.5 = 1.5 → 2 are drawn, while 1 is not. main_flash
    // hides the circle unless must_visible is also set.
    const Case cases[] = {
        {"radius 2", 2, 1, false, false, true},
        {"radius 1", 1, 1, false, false, false},
        {"radius rounds half to even to 2", 5, 0.5f, false, false, true},
        {"radius 1.5 rounds to 2", 3, 0.5f, false, false, true},
        {"hidden flash phase", 5, 1, true, false, false},
        {"hidden flash phase, must be visible", 5, 1, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPaintableObject painter;
        painter.size = c.size;
        painter.bgColor = 255;
        painter.fgColor = 255;
        QImage image = Picture(40, 40);
        TPaintMethod method;
        method.main_flash = c.mainFlash;
        method.must_visible = c.mustVisible;
        PaintPainter(painter, image, 20, 20, c.scale, method);
        // The centre pixel is red exactly when a circle was drawn.
        EXPECT_EQ(image.pixel(20, 20) == qRgb(255, 0, 0), c.drawn);
    }
}

TEST(MapPainters, GpsGlyphAtNoPositionOrBeyondTheBoundsDrawsNothing)
{
    struct Case {
        const char* name;
        int x, y;
        bool drawn;
    };
    // The picture is shifted so that every position lands inside it.
    const Case cases[] = {
        {"no position (0, 0)", 0, 0, false},
        {"on the x bound", kMaxDrawX, 10, true},
        {"beyond the x bound", kMaxDrawX + 1, 10, false},
        {"beyond the negative x bound", -kMaxDrawX - 1, 10, false},
        {"on the y bound", 10, kMaxDrawY, true},
        {"beyond the y bound", 10, kMaxDrawY + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGPSPObject gps;
        gps.size = 6;
        gps.setCaption(QStringLiteral("Car"));
        QImage image = Picture(120, 60);
        const QImage before = image;
        // Translating by (20 − x, 20 − y) puts every glyph at image point (20, 20). Any change
        // against the saved copy counts as drawn.
        PaintPainter(gps, image, c.x, c.y, 1, {}, QPoint(20 - c.x, 20 - c.y));
        EXPECT_EQ(image != before, c.drawn);
    }
}

TEST(MapPainters, StandingGpsCrossNeedsSizeOrTheSwitch)
{
    struct Case {
        const char* name;
        int size;
        bool always;
        bool cross;
    };
    // With no circles, a standing glyph shows its cross only when half its size is at least 3 or
    // allways_draw_arrow is set.
    const Case cases[] = {
        {"half size 2", 4, false, false},
        {"half size 2 with the switch", 4, true, true},
        {"half size 3", 6, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGPSPObject gps;
        gps.size = c.size;
        gps.draw_circles = false;
        gps.allways_draw_arrow = c.always;
        QImage image = Picture(40, 40);
        PaintPainter(gps, image, 20, 20);
        // The arrow colour is yellow; the black shadow lies one pixel down.
        EXPECT_EQ(image.pixel(20 + 1, 20) == qRgb(255, 255, 0), c.cross);
        EXPECT_EQ(image.pixel(20, 20 + 1) == qRgb(255, 255, 0), c.cross);
        // Yellow is expected just right of and just below the centre, and the black pixel at (22,
        // 21) belongs to the shadow.
        EXPECT_EQ(image.pixel(20 + 2, 20 + 1) == qRgb(0, 0, 0), c.cross);
    }
}

TEST(MapPainters, MovingGpsArrowPointsAlongTheCourse)
{
    TGPSPObject gps;
    gps.size = 10;
    // A speed other than zero makes the glyph an arrow instead of a cross.
    gps.speed = 40;
    gps.draw_circles = false;
    gps.angle = 0;  // north: the head is at the top
    QImage image = Picture(60, 60);
    PaintPainter(gps, image, 30, 30);
    EXPECT_EQ(image.pixel(30, 24), qRgb(255, 255, 0));
    const TGPSPObject::TArrowCache& arrow = gps.arrowCache();
    // With size 10 the tip sits 8 pixels above the centre and the tail 8 pixels below it: (30, 22)
    // and (30, 38).
    EXPECT_EQ(QPoint(arrow.x2, arrow.y2), QPoint(30, 22));
    EXPECT_EQ(QPoint(arrow.x1, arrow.y1), QPoint(30, 38));
    EXPECT_EQ(arrow.ly, 5) << "the head strokes run back down from the tip";

    gps.angle = 90;  // east
    QImage east = Picture(60, 60);
    PaintPainter(gps, east, 30, 30);
    // At 90 degrees the tip moves 8 pixels east to (38, 30), and the north pixel that was yellow
    // before no longer is.
    EXPECT_EQ(QPoint(gps.arrowCache().x2, gps.arrowCache().y2), QPoint(38, 30));
    EXPECT_EQ(east.pixel(36, 30), qRgb(255, 255, 0));
    EXPECT_NE(east.pixel(30, 24), qRgb(255, 255, 0));

    // In the hidden phase of a flash only the arrow goes.
    TPaintMethod hidden;
    hidden.main_flash = true;
    QImage flashing = Picture(60, 60);
    PaintPainter(gps, flashing, 30, 30, 1, hidden);
    // With no yellow pixel left anywhere, whatever is still drawn in the hidden phase is not in
    // the arrow colour.
    EXPECT_EQ(CountPixels(flashing, qRgb(255, 255, 0)), 0);
}

TEST(MapPainters, SectorPolygonIsBuiltAsTheCellDataStatesIt)
{
    TSectorPObject sector;
    // A distance of 0 leaves the radius at kMinimalRadius, which the hypot check below expects to
    // be 20.
    sector.SetAngles(0, 90, 0);
    QImage image = Picture(100, 100);
    PaintPainter(sector, image, 50, 50);
    const std::vector<QPointF>& polygon = sector.sectorPolygon();
    // 91 degrees cap at 12 steps: the centre and 13 arc points.
    ASSERT_EQ(polygon.size(), 14u);
    EXPECT_EQ(sector.sectorRadius(), TSectorPObject::kMinimalRadius);
    EXPECT_EQ(polygon[0], QPointF(50, 50));
    for (std::size_t i = 1; i < polygon.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::hypot(polygon[i].x() - 50, polygon[i].y() - 50), 20, 1e-9);
    }
    // The arc starts one step past 0 degrees and runs away from 90, with
    // (sin, cos) on a y axis pointing down: from below the point to its left.
    const double step = -90.0 / 12 * M_PI / 180;
    EXPECT_NEAR(polygon[1].x(), 50 + 20 * std::sin(step), 1e-9);
    EXPECT_NEAR(polygon[1].y(), 50 + 20 * std::cos(step), 1e-9);
    EXPECT_GT(polygon[1].y(), 50);
    EXPECT_LT(polygon[13].x(), 31);
    // The fill lies there, in the outline colour at alpha 70.
    const QRgb filled = image.pixel(40, 55);
    EXPECT_LT(qRed(filled), 255);
    EXPECT_EQ(image.pixel(60, 40), qRgb(255, 255, 255));
}

TEST(MapPainters, SectorReachComesFromTheViewsMapRectangle)
{
    const TMapRect rect = RoundMapRect();
    struct Case {
        const char* name;
        float distance;
        bool minimal;
        const TMapRect* mapRect;
        int radius;
    };
    // The radius is the distance in pixels plus 1, rounded. drawMinimal raises it to at least 20,
    // and with no map rectangle the distance counts as 0 pixels, which gives a radius of 1.
    const int far = RoundToInt(rect.DistanceToPixels(5000) + 1);
    ASSERT_GT(far, 20);
    const Case cases[] = {
        {"5 km", 5000, true, &rect, far},
        {"short, drawn minimal", 100, true, &rect, 20},
        {"short, not minimal", 100, false, &rect, RoundToInt(rect.DistanceToPixels(100) + 1)},
        {"no map rectangle", 5000, false, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSectorPObject sector;
        sector.SetAngles(10, 20, c.distance);
        sector.drawMinimal = c.minimal;
        TPaintMethod method;
        method.mapRect = c.mapRect;
        QImage image = Picture(10, 10);
        PaintPainter(sector, image, 5, 5, 1, method);
        EXPECT_EQ(sector.sectorRadius(), c.radius);
        // For the 10 to 20 degree span the polygon always has 13 points: the centre and 12 arc
        // points.
        EXPECT_EQ(sector.sectorPolygon().size(), 13u);
    }
}

TEST(MapPainters, SectorIsRebuiltOnlyWhenItsInputsChange)
{
    TSectorPObject sector;
    sector.SetAngles(0, 30, 0);
    QImage image = Picture(100, 100);
    PaintPainter(sector, image, 50, 50);
    // After a Paint call the sector no longer asks for a repaint.
    EXPECT_FALSE(sector.needRepaint());
    const std::vector<QPointF> first = sector.sectorPolygon();
    PaintPainter(sector, image, 60, 50);
    // Moving the position alone re-anchors the polygon's first point at the new centre.
    EXPECT_EQ(sector.sectorPolygon()[0], QPointF(60, 50)) << "moved";
    sector.endAngle = 60;
    PaintPainter(sector, image, 50, 50);
    EXPECT_NE(sector.sectorPolygon(), first) << "other angles";
    // Invalidate marks the sector for a repaint until the next Paint call clears the mark.
    sector.Invalidate();
    EXPECT_TRUE(sector.needRepaint());
    PaintPainter(sector, image, 50, 50);
    EXPECT_FALSE(sector.needRepaint());
}

// Feeds extreme sizes, caption positions, scales, angles and distances. The test has no
// expectation beyond both Paint calls returning.
TEST(MapPainters, HostileSizesDrawWithoutOverflow)
{
    TGPSPObject gps;
    gps.size = 2000000000;
    gps.speed = 1;
    gps.setCaption(QStringLiteral("x"));
    gps.setCaptionPos(QPoint(2147483647, -2147483647));
    gps.setLblSize(QPoint(2147483647, 2147483647));
    QImage image = Picture(20, 20);
    PaintPainter(gps, image, 5, 5, 1e30f);
    TSectorPObject sector;
    sector.SetAngles(-1e30f, 1e30f, 3e38f);
    TPaintMethod method;
    const TMapRect rect = RoundMapRect();
    method.mapRect = &rect;
    method.ten_counter = 255;
    sector.size = 2147483647;
    PaintPainter(sector, image, 5, 5, 1, method);
    SUCCEED();
}

}  // namespace
