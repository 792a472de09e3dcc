/*
 * Tests map objects through their public calls: movement stepped by paints, screen placement and
 * its cache, hit testing, mouse dispatch to handlers and menus, factory lookup by class name,
 * polygon containment and UTC offsets. A fixture paints a captioned object once, and the later
 * tests drive caption layout, repainting, dragging, menus and removal from a layer against a fake
 * view that records changes, menu calls and map calls. Pixel positions follow from the round map
 * rectangle. The assertions put longitude 23.5 at x 500 and latitude 42.5 at y 400, with 1000
 * pixels per degree of longitude and 800 per degree of latitude. Several tests compare whole
 * pictures, so any change in drawing order or blending shows up as a failure.
 */
#include "monitoring/map/MapObjectFactory.h"
#include "monitoring/map/uMapObjects.h"

#include "platform/TDateTime.h"
#include "tests/support/lib/MapObjectFixture.h"
#include "tests/support/lib/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// A move advances only when the object is painted. The step callback fires on every paint that
// moves it, including the last one, and the end callback fires on the 21st paint for this
// distance.
TEST(MapObjects, MoveToTakesOneStepPerPaintAndEndsOnTheTarget)
{
    TMapObject obj(nullptr, true);
    obj.SetCoord(MapPoint(42.5, 23.5));
    int steps = 0;
    int ends = 0;
    TMapPoint endedAt;
    obj.OnMoveStep = [&](TMapObject*, const TMapPoint&) { ++steps; };
    obj.OnMoveEnd = [&](TMapObject*, const TMapPoint& p) {
        ++ends;
        endedAt = p;
    };
    // The move starts from the coordinate set just above, so the starting point must be set before
    // MoveTo.
    obj.MoveTo(42.7, 23.9);
    QImage image = Picture(1000, 800);
    for (int i = 0; i < 20; ++i)
        PaintOnce(obj, image);
    EXPECT_EQ(ends, 0) << "one step is left after 20 paints";
    EXPECT_TRUE(obj.IsMoving());
    PaintOnce(obj, image);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(steps, 21);
    EXPECT_EQ(obj.Coord(), MapPoint(42.7, 23.9));
    EXPECT_EQ(endedAt, MapPoint(42.7, 23.9));
    // The cached screen point is updated to the target, so the last pixel position agrees with the
    // final coordinate.
    EXPECT_EQ(obj.lastXY(), RoundMapRect().LL2XY(MapPoint(42.7, 23.9)));
    PaintOnce(obj, image);
    EXPECT_EQ(ends, 1) << "the end fires once";
    EXPECT_FALSE(obj.IsMoving());
}

// For each step count the table gives the number of points expected. The first point is the start,
// and the last two are both the target.
TEST(MapObjects, InterpolatedMovesEndTwiceOnTheTarget)
{
    struct Case {
        int steps;
        std::size_t entries;
    };
    // Step counts 0, 2 and 3 all give four points, so the step count is not the number of points.
    // Zero steps still yields a usable path.
    for (const Case c : {Case{2, 4}, Case{0, 4}, Case{3, 4}, Case{4, 5}, Case{20, 21}}) {
        SCOPED_TRACE(c.steps);
        const std::vector<TPointClass> points = InterpolateMovePoints(c.steps, 42, 23, 43, 25);
        ASSERT_EQ(points.size(), c.entries);
        EXPECT_EQ(points.front().x, 42);
        EXPECT_EQ(points.front().y, 23);
        // The second point lies one n-th of the way to the target. With 4 entries n is 2, so point
        // 1 is (42.5, 24.0).
        const std::size_t n = c.entries - 2;
        EXPECT_DOUBLE_EQ(points[1].x, 42 + 1.0 / double(n));
        EXPECT_DOUBLE_EQ(points[1].y, 23 + 2.0 / double(n));
        for (std::size_t i = c.entries - 2; i < c.entries; ++i) {
            EXPECT_DOUBLE_EQ(points[i].x, 43);
            EXPECT_DOUBLE_EQ(points[i].y, 25);
        }
    }
}

// Placement is cached until something changes. A setter, a different origin or scale, or a text
// read invalidates the cache.
TEST(MapObjects, PlacementIsCachedUntilSomethingChanges)
{
    TMapObject obj(nullptr, true);
    obj.SetCoord(MapPoint(42.5, 23.5));
    const TMapRect rect = RoundMapRect();
    // At scale 1 and origin 0 the coordinate (42.5, 23.5) lands at the centre of the 1000 x 800
    // rectangle.
    EXPECT_EQ(obj.getXY(0, 0, 1, rect), QPoint(500, 400));
    // Computing the position clears the updated flag, which marks the cached value as current.
    EXPECT_FALSE(obj.updated);
    // The origin is subtracted before scaling: (500 - 100) * 2 = 800 and (400 - 50) * 2 = 700.
    EXPECT_EQ(obj.getXY(100, 50, 2, rect), QPoint(800, 700)) << "origin and scale";
    // Half to even: 2.5 pixels from the origin at scale 1 give 2.
    EXPECT_EQ(obj.getXY(0, 0, 0.005, rect), QPoint(2, 2));
    obj.SetCoord(MapPoint(42.25, 23.25));
    // A quarter degree of longitude less is 250 pixels left of the centre, and a quarter degree of
    // latitude less is 200 pixels lower, giving (250, 600).
    EXPECT_EQ(obj.getXY(0, 0, 1, rect), QPoint(250, 600));
    // A coordinate read from a text is not marked updated; it still counts.
    obj.InitFromString(TMapTexts(), QStringLiteral("|coord.lat=42.5|coord.lon=23.75|"));
    // Longitude 23.75 gives x 750 and latitude 42.5 gives y 400, so the position read from the
    // text replaced the cached one.
    EXPECT_EQ(obj.getXY(0, 0, 1, rect), QPoint(750, 400));
}

TEST(MapObjects, ClicksAndDoubleClicksReachTheHandlers)
{
    TMapObject obj(nullptr, true);
    // With no handlers assigned, none of the three clicks is reported as served.
    EXPECT_FALSE(obj.MouseLeftClick(1, 1));
    EXPECT_FALSE(obj.MouseRightClick(1, 1));
    EXPECT_FALSE(obj.MouseDoubleClick(1, 1));
    std::vector<Qt::MouseButton> buttons;
    obj.OnMouseClick = [&](TMapObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        buttons.push_back(b);
        return false;
    };
    obj.OnDblClick = [&](TMapObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        buttons.push_back(b);
        return false;
    };
    // A single click returns whatever the handler returned, which here is false.
    EXPECT_FALSE(obj.MouseLeftClick(1, 1));
    EXPECT_FALSE(obj.MouseRightClick(1, 1));
    EXPECT_TRUE(obj.MouseDoubleClick(1, 1)) << "a handler makes it served";
    // A double click reports the right button.
    EXPECT_EQ(buttons, (std::vector<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton, Qt::RightButton}));
}

// The default glyph covers x 490 to 509 and y 390 to 399 around the point at (500, 400). The left
// and top edges count as inside, and the right and bottom edges do not.
TEST(MapObjects, HitBoxIsTheGlyphsAndRightAndBottomEdgesAreOutside)
{
    TMapObject obj(nullptr, true);
    obj.SetCoord(MapPoint(42.5, 23.5));
    QImage image = Picture(1000, 800);
    // Hit testing relies on a paint pass having placed the object, so it is painted once first.
    PaintOnce(obj, image);
    struct Case {
        const char* name;
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {"centre", 500, 400, true},     {"left edge", 490, 400, true},  {"right edge", 510, 400, false},
        {"top edge", 500, 390, true},   {"bottom edge", 500, 410, false}, {"last inside", 509, 409, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(obj.Inside(c.x, c.y), c.inside);
    }
    // Removing the painter keeps a 20 x 20 hit box with the same half-open edges.
    obj.SetPaintObject(nullptr);
    EXPECT_TRUE(obj.Inside(490, 390)) << "without a painter the 20 x 20 box";
    EXPECT_FALSE(obj.Inside(510, 400));
    const QImage before = image;
    PaintOnce(obj, image);
    // Without a painter the paint pass leaves every pixel unchanged.
    EXPECT_EQ(image, before) << "and no glyph";
}

// Lookup is by exact, case-sensitive class name. Lowercase names, a trailing space and the empty
// string all yield nothing, and names from the other family are rejected.
TEST(MapObjects, FactoriesKnowTheStoredClassNamesExactly)
{
    struct Case {
        const char* name;
        bool made;
    };
    const Case objects[] = {
        {"TMapObject", true},        {"TLabeledMapObject", true}, {"TUserCarObject", false},
        {"", false},                 {"tmapobject", false},       {"TMapObject ", false},
        {"TPaintableObject", false}, {"TMultiMapObject", true},   {"TDistanceMapObject", true},
        {"TUserObjects", true},      {"TUserPointMapObject", true}, {"TUserRegionMapObject", true},
        {"TUserLineObject", true},   {"TUserRectObject", true},   {"tuserrectobject", false},
    };
    for (const Case& c : objects) {
        SCOPED_TRACE(c.name);
        const auto obj = CreateMapObjectByType(QString::fromLatin1(c.name), nullptr);
        EXPECT_EQ(obj != nullptr, c.made);
        if (obj) {
            // A created object reports the very name it was created from.
            EXPECT_EQ(obj->ClassName(), QString::fromLatin1(c.name));
        }
    }

    const Case painters[] = {
        {"TPaintableObject", true}, {"TGPSPObject", true}, {"TSectorPObject", true},
        {"TGpspObject", false},     {"", false},           {"TMapObject", false},
    };
    for (const Case& c : painters) {
        SCOPED_TRACE(c.name);
        const auto painter = CreatePaintableByType(QString::fromLatin1(c.name));
        EXPECT_EQ(painter != nullptr, c.made);
        if (painter) {
            EXPECT_EQ(painter->ClassName(), QString::fromLatin1(c.name));
        }
    }
}

TEST(MapObjects, PointInPolygonCountsLeftAndTopEdgesInside)
{
    // Edges are half-open, like the hit box: the left and top edges are inside, and the right and
    // bottom edges are outside.
    const std::vector<QPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A U open to the top: the notch between x 4 and 6 reaches down to y 5.
    const std::vector<QPoint> u = {{0, 0}, {4, 0}, {4, 5}, {6, 5}, {6, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        const std::vector<QPoint>* polygon;
        QPoint p;
        bool inside;
    };
    const Case cases[] = {
        {"inside", &square, {5, 5}, true},
        {"outside", &square, {15, 5}, false},
        {"left edge", &square, {0, 5}, true},
        {"right edge", &square, {10, 5}, false},
        {"top edge", &square, {5, 0}, true},
        {"bottom edge", &square, {5, 10}, false},
        {"in the notch", &u, {5, 2}, false},
        {"beside the notch", &u, {2, 2}, true},
        {"below the notch", &u, {5, 7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointInPolygonXY(c.p, *c.polygon), c.inside);
    }
    // An empty polygon contains no point, not even the origin.
    EXPECT_FALSE(PointInPolygonXY({0, 0}, {}));
}

// Offsets come from the zone active while the ScopedTimeZone lives. Summer time and half-hour
// zones are covered, and the minutes are the hours times 60: -3.5 gives -210.
TEST(MapObjects, UtcOffsetComesFromTheTimeZoneDatabase)
{
    struct Case {
        const char* zone;
        TDateTime local;
        double hours;
    };
    const Case cases[] = {
        {"Europe/Sofia", EncodeDateTime(2026, 1, 2, 12, 0, 0), 2},
        {"Europe/Sofia", EncodeDateTime(2026, 7, 3, 12, 0, 0), 3},
        {"Asia/Kolkata", EncodeDateTime(2026, 1, 2, 12, 0, 0), 5.5},
        {"Australia/Adelaide", EncodeDateTime(2026, 1, 2, 12, 0, 0), 10.5},
        {"America/St_Johns", EncodeDateTime(2026, 1, 2, 12, 0, 0), -3.5},
        {"UTC", EncodeDateTime(2026, 7, 3, 12, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // The zone is restored when this object leaves scope at the end of each iteration.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(UtcOffsetHours(c.local), c.hours);
        EXPECT_EQ(UtcOffsetMinutes(c.local), int(c.hours * 60));
    }
}

// A captioned object at (42.5, 23.5), painted once at scale 1 so that its
// caption is laid out from (510, 380).
class Labelled : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The caption offset is laid out from this point. At scale 1 the point sits at (500, 400)
        // and the caption at (510, 380).
        obj.SetCoord(MapPoint(42.5, 23.5));
        obj.SetCaption(QStringLiteral("Truck 7"));
        PaintOnce(obj, image);
        // A copy is kept, so later tests can compare a fresh layout against the first one.
        caption = obj.FCaptionR;
    }
    void Paint(double scale = 1) { PaintOnce(obj, image, RoundMapRect(), scale); }
    QPoint InCaption() const { return QPoint(caption.Left + 3, caption.Top + 3); }

    // The view is declared before the object that points to it, so it is built first and destroyed
    // last.
    LayeredFakeView view;
    TLabeledMapObject obj{&view, true};
    QImage image = Picture(1000, 800);
    TEdgeRect caption;
};

TEST_F(Labelled, CaptionIsLaidOutBesideThePointAndDrawnUnderTheGlyph)
{
    EXPECT_EQ(caption.Left, 510);
    EXPECT_EQ(caption.Top, 380);
    // The caption rectangle adds 2 pixels to the label width and 5 to its height, around the
    // measured label size.
    EXPECT_EQ(caption.Right, 510 + obj.lblSize.x() + 2);
    EXPECT_EQ(caption.Bottom, 380 + obj.lblSize.y() + 5);
    // The label size is the measured text width plus 5, with the text height unchanged.
    EXPECT_EQ(obj.lblSize, QPoint(obj.strCaption.Width + 5, obj.strCaption.Height));
    // The balloon's fill: the caption colour (196, 255, 255) at alpha 230 over white.
    const QRgb inside = image.pixel(caption.Left + 2, caption.Bottom - 3);
    // The fill is blended over white: 255 - 59 * 230 / 255 is about 202. The tolerance of 1
    // absorbs rounding.
    EXPECT_NEAR(qRed(inside), 255 - (255 - 196) * 230 / 255, 1);
    EXPECT_EQ(qGreen(inside), 255);
    // The glyph lies on top of the pointer: its fill is pure.
    EXPECT_EQ(image.pixel(500, 400), qRgb(0, 0, 0)) << "the plain painter's fill colour 0";
    // A caption change measures again and tells the view.
    const std::size_t changes = view.changedObjects.size();
    obj.SetCaption(QStringLiteral("A much longer caption than before"));
    // Changing the caption empties the label size, so the next paint measures the text again.
    EXPECT_EQ(obj.lblSize, QPoint());
    EXPECT_EQ(view.changedObjects.size(), changes + 1);
    Paint();
    // The longer text measures wider, so the right edge moves out.
    EXPECT_GT(obj.FCaptionR.Right, caption.Right);
    // Scale moves the caption's offset: (10, -20) at 1.5 is (15, -30).
    Paint(1.5);
    // The point is scaled as well: 500 * 1.5 = 750 and 400 * 1.5 = 600.
    EXPECT_EQ(obj.FCaptionR.Left, 750 + 15);
    EXPECT_EQ(obj.FCaptionR.Top, 600 - 30);
}

// A caption painted again after a change looks as the caption of an object
// made afresh in the same state: the balloon drawn last is never reused
// after its text, colours, size or scale change.
TEST_F(Labelled, RepaintedCaptionMatchesAFreshObjectAfterEveryChange)
{
    // The changes accumulate. Each step keeps every change before it, so the fresh object is
    // rebuilt from the current state of obj.
    double scale = 1;
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"text", [&] { obj.SetCaption(QStringLiteral("<b>Truck</b> 7<br>on the <#FF0000>road</#>")); }},
        {"caption colour", [&] { obj.SetCaptionColor(0x0000FF00); }},
        {"outline colour", [&] { obj.SetColor(0x00FF0000, 0x000000FF); }},
        {"scale", [&] { scale = 1.5; }},
        {"caption offset", [&] { obj.lblDiff = QPoint(-40, 25); }},
        {"size measured again", [&] { obj.lblSize = QPoint(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        // A coloured ground makes any difference in blending visible, which it would not be on
        // white.
        QImage repainted = Picture(1000, 800, QColor(90, 140, 60));
        PaintOnce(obj, repainted, RoundMapRect(), scale);

        // The fresh object is given the same view, so it measures and draws under identical
        // conditions.
        TLabeledMapObject fresh(&view, true);
        fresh.SetCoord(obj.Coord());
        fresh.SetColor(obj.fgColor(), obj.bgColor());
        fresh.SetCaption(obj.Caption());
        fresh.SetCaptionColor(obj.CaptionColor());
        // The offset is copied directly because no setter exists for it. Copying it makes a
        // dragged offset comparable.
        fresh.lblDiff = obj.lblDiff;
        QImage expected = Picture(1000, 800, QColor(90, 140, 60));
        PaintOnce(fresh, expected, RoundMapRect(), scale);
        EXPECT_EQ(repainted, expected);
    }
}

namespace {

// The largest difference of one colour channel between two pictures of one size.
int LargestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // All four channels count, alpha included, so a change in transparency alone also
            // registers.
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

}  // namespace

// A caption is drawn from its kept picture on a plain painter and directly
// on a moved one. The picture holds the pointer, balloon and text blended
// with each other once, so where they overlap the map beneath shows through
// them rounded once instead of at every layer: a level or two of a channel,
// never more, and the same pixels everywhere else. A GPS glyph is drawn from
// a picture kept for its shape and colours, under the same rule; each glyph
// row changes one thing of the row before it, so a picture kept for another
// glyph shows.
TEST_F(Labelled, CaptionFromItsPictureMatchesTheCaptionDrawnDirectly)
{
    obj.SetCaption(QStringLiteral("<b>CA 1234 AB</b><br>on the <#C00000>road</#> <i>90 km/h</i>"));
    // Replaces the plain painter with a GPS glyph of size 10 the first time. Later cases modify
    // this same glyph, so its settings carry over from row to row.
    const auto gpsGlyph = [this]() -> TGPSPObject& {
        if (obj.pobj()->ClassName() != QLatin1String(TGPSPObject::kClassName)) {
            auto glyph = std::make_unique<TGPSPObject>();
            glyph->visible = true;
            glyph->size = 10;
            obj.SetPaintObject(std::move(glyph));
        }
        // The class name check above guarantees the painter is a TGPSPObject, which makes the
        // static cast valid.
        return static_cast<TGPSPObject&>(*obj.pobj());
    };
    const struct {
        const char* name;
        QColor ground;
        double scale;
        std::function<void(TGPSPObject&)> glyph;  // none: the plain painter
    } cases[] = {
        {"green ground", QColor(90, 140, 60), 1, {}},
        {"white ground, larger scale", QColor(Qt::white), 1.5, {}},
        {"dark ground", QColor(20, 20, 40), 1, {}},
        {"GPS arrow to the north-east", QColor(90, 140, 60), 1,
         [](TGPSPObject& g) {
             g.speed = 50;
             g.angle = 45;
         }},
        {"GPS arrow to the south-south-west", QColor(90, 140, 60), 1, [](TGPSPObject& g) { g.angle = 200; }},
        {"GPS arrow at a larger scale", QColor(Qt::white), 1.5, [](TGPSPObject&) {}},
        {"GPS arrow in another colour", QColor(Qt::white), 1.5, [](TGPSPObject& g) { g.arrowColor = 0x00FF8000; }},
        {"GPS circle in other colours", QColor(Qt::white), 1.5,
         [](TGPSPObject& g) {
             g.fgColor = 0x00004000;
             g.bgColor = 0x0000C000;
         }},
        {"smaller GPS glyph", QColor(Qt::white), 1.5, [](TGPSPObject& g) { g.size = 6; }},
        {"standing GPS cross", QColor(20, 20, 40), 1.5, [](TGPSPObject& g) { g.speed = 0; }},
        {"GPS cross without its circle", QColor(20, 20, 40), 1.5, [](TGPSPObject& g) { g.draw_circles = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without a glyph function keep whatever painter is current. The plain-painter rows
        // come first for that reason.
        if (c.glyph)
            c.glyph(gpsGlyph());
        QImage fromPicture = Picture(1000, 800, c.ground);
        PaintOnce(obj, fromPicture, RoundMapRect(), c.scale);

        // The same pass through a painter moved one pixel right: drawn directly.
        QImage direct = Picture(1001, 800, c.ground);
        {
            QPainter painter(&direct);
            painter.translate(1, 0);
            // The translation defeats the kept picture, so this pass draws every layer directly.
            obj.SetPaint(&painter, 0, 0, c.scale, RoundMapRect(), RoundMapRect(), TPaintMethod{});
            obj.Paint();
            obj.ca = nullptr;
        }
        // Cropping drops the ground-only first column and aligns the result with the picture-based
        // image.
        direct = direct.copy(1, 0, 1000, 800);
        // This guards against both images being blank ground, which would compare equal trivially.
        ASSERT_NE(fromPicture, Picture(1000, 800, c.ground));
        // A blend done once differs from one done layer by layer by at most two levels in any
        // channel.
        EXPECT_LE(LargestChannelDifference(fromPicture, direct), 2);
    }
}

TEST_F(Labelled, HintLikeCaptionShowsOnlyOnceTheMouseIsOnTheObject)
{
    TLabeledMapObject hint(&view, true);
    hint.SetCoord(MapPoint(42.5, 23.5));
    hint.SetCaption(QStringLiteral("Hint"));
    // With label_like_hint set and no painter, the object draws nothing until the mouse has been
    // found on it.
    hint.label_like_hint = true;
    hint.SetPaintObject(nullptr);
    QImage picture = Picture(1000, 800);
    const QImage before = picture;
    PaintOnce(hint, picture);
    EXPECT_EQ(picture, before);
    // A click on the object finds the mouse there; the next pass draws it.
    EXPECT_FALSE(hint.MouseLeftClick(300, 300));
    EXPECT_FALSE(hint.mouse_here);
    // This leaves no menu choice queued, so the click below cannot run a menu item.
    view.menuChoices.clear();
    // A click at the point itself is served and sets mouse_here, which the next paint needs to
    // draw the caption.
    EXPECT_TRUE(hint.MouseLeftClick(500, 400));
    EXPECT_TRUE(hint.mouse_here);
    PaintOnce(hint, picture);
    EXPECT_NE(picture, before);
}

TEST_F(Labelled, ClicksOnTheCaptionServeTheHandlerOrShowTheMenu)
{
    obj.MenuAddMapItems();
    const QPoint in = InCaption();
    // Unlike the glyph's hit box, the caption's left edge counts as outside.
    EXPECT_FALSE(obj.MouseLeftClick(caption.Left, in.y())) << "the edge is outside";
    EXPECT_FALSE(obj.MouseRightClick(500, 400)) << "the glyph is no caption";
    EXPECT_TRUE(obj.MouseLeftClick(in.x(), in.y()));
    EXPECT_EQ(view.menuCalls.size(), 1u) << "without a handler the menu shows";
    // The menu opens at the caption's bottom-left corner.
    EXPECT_EQ(view.menuCalls.back().at, QPoint(caption.Left, caption.Bottom));

    std::vector<Qt::MouseButton> buttons;
    bool answer = false;
    obj.OnMouseClick = [&](TMapObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        buttons.push_back(b);
        return answer;
    };
    // With a handler assigned, a left click returns the handler's answer and does not open the
    // menu.
    EXPECT_FALSE(obj.MouseLeftClick(in.x(), in.y()));
    EXPECT_EQ(view.menuCalls.size(), 1u) << "a left click with a handler shows no menu";
    EXPECT_FALSE(obj.MouseRightClick(in.x(), in.y()));
    // A right click runs the handler first and then still opens the menu.
    EXPECT_EQ(view.menuCalls.size(), 2u) << "a right click shows it after the handler";
    answer = true;
    EXPECT_TRUE(obj.MouseRightClick(in.x(), in.y()));
    // Each of the three clicks above reaches the handler exactly once.
    EXPECT_EQ(buttons, (std::vector<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton, Qt::RightButton}));

    EXPECT_FALSE(obj.MouseDoubleClick(in.x(), in.y())) << "no double-click handler";
    obj.OnDblClick = [&](TMapObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        buttons.push_back(b);
        return true;
    };
    EXPECT_TRUE(obj.MouseDoubleClick(in.x(), in.y()));
    // As on a plain object, a double click reaches the handler as the right button.
    EXPECT_EQ(buttons.back(), Qt::RightButton);
}

TEST_F(Labelled, DraggingTheCaptionMovesItsUnscaledOffset)
{
    // At scale 2 the caption is laid out from (1010, 760), so this test needs its own paint.
    Paint(2);
    const QPoint in(obj.FCaptionR.Left + 3, obj.FCaptionR.Top + 3);
    // A press outside the caption starts no drag.
    EXPECT_FALSE(obj.MouseDown(Qt::LeftButton, 0, 0));
    EXPECT_FALSE(obj.dragged);
    EXPECT_TRUE(obj.MouseDown(Qt::LeftButton, in.x(), in.y()));
    // 10 and 5 pixels at scale 2: 5 and 2.5, which rounds half to even to 2.
    EXPECT_FALSE(obj.MouseMove(Qt::NoModifier, in.x() + 10, in.y() + 5));
    // The offset starts at (10, -20). Adding (5, 2) from the scaled drag gives (15, -18).
    EXPECT_EQ(obj.lblDiff, QPoint(15, -18));
    EXPECT_TRUE(obj.MouseUp(Qt::LeftButton, in.x() + 10, in.y() + 5));
    // The first release ended the drag, so a second release is not served.
    EXPECT_FALSE(obj.MouseUp(Qt::LeftButton, in.x() + 10, in.y() + 5));
    EXPECT_FALSE(obj.MouseMove(Qt::NoModifier, in.x() + 50, in.y()));
    EXPECT_EQ(obj.lblDiff, QPoint(15, -18)) << "no drag, no move";
}

TEST_F(Labelled, HaveToPaintWhileTheCaptionIsNearTheScreen)
{
    // An object whose caption has never been laid out always asks to be painted.
    EXPECT_TRUE(TLabeledMapObject(&view, true).haveToPaint()) << "never laid out";
    // Off the visible rectangle, but the caption meets the widened client area.
    obj.SetCoord(MapPoint(42.5, 24.05));  // x 1050
    Paint();
    QPainter painter(&image);
    // Placement needs a painting context, even though nothing is painted here.
    obj.SetPaint(&painter, 0, 0, 1, RoundMapRect(), RoundMapRect(), {});
    EXPECT_TRUE(obj.haveToPaint());
    obj.SetCoord(MapPoint(42.5, 24.5));  // x 1500
    // The caption is laid out again without painting, so its rectangle follows the new coordinate
    // at x 1500, where it no longer meets the widened area.
    obj.layoutCaption();
    EXPECT_FALSE(obj.haveToPaint());
    // An invisible object is never painted, even back at the screen centre.
    obj.visible = false;
    obj.SetCoord(MapPoint(42.5, 23.5));
    EXPECT_FALSE(obj.haveToPaint());
    obj.ca = nullptr;
}

TEST_F(Labelled, MenuItemsFollowTheObjectAndTheCatalogue)
{
    obj.MenuAddMapItems();
    // Seven items are expected: remove, protect, then zoom in, zoom out and the two fits at
    // indices 3 to 6.
    ASSERT_EQ(obj.Menu()->items.size(), 7u);
    obj.can_be_removed = false;
    view.catalogue.zoomIn = true;
    view.catalogue.zoomOut = false;
    obj.ShowMenu(0, 0);
    ASSERT_EQ(view.menuCalls.size(), 1u);
    const std::vector<TMapMenuItem>& shown = view.menuCalls[0].menu.items;
    // An object that cannot be removed shows its remove item disabled but still visible.
    EXPECT_FALSE(shown[0].enabled);
    EXPECT_TRUE(shown[0].visible);
    EXPECT_FALSE(shown[1].visible);
    // The zoom items are enabled according to what the view's catalogue allows.
    EXPECT_TRUE(shown[3].enabled);
    EXPECT_FALSE(shown[4].enabled);
    EXPECT_TRUE(shown[5].enabled);
    EXPECT_FALSE(shown[6].enabled);
    EXPECT_EQ(shown[3].caption, QStringLiteral("Увеличи мащаба"));

    struct Case {
        int item;
        const char* call;
    };
    view.catalogue.zoomOut = true;
    // Each zoom item calls the view with the object's coordinate, formatted with five decimals.
    for (const Case c : {Case{3, "zoomInMap(42.50000,23.50000)"}, Case{4, "zoomOutMap(42.50000,23.50000)"},
                         Case{5, "zoomMaxFitMap(42.50000,23.50000)"}, Case{6, "zoomMinFitMap(42.50000,23.50000)"}}) {
        SCOPED_TRACE(c.item);
        view.calls.clear();
        // The fake view picks this item when the menu is shown.
        view.menuChoices = {c.item};
        obj.ShowMenu(0, 0);
        EXPECT_EQ(view.calls, QStringList{QString::fromUtf8(c.call)});
    }
    // Protect toggles and checks its item; a shorter menu skips what is missing.
    obj.RunMenuItem(1);
    EXPECT_TRUE(obj.can_be_removed);
    EXPECT_FALSE(obj.Menu()->items[1].checked);
    obj.RunMenuItem(1);
    EXPECT_FALSE(obj.can_be_removed);
    EXPECT_TRUE(obj.Menu()->items[1].checked);
    obj.Menu()->items.resize(2);
    // A choice of -1 closes the menu without running an item.
    view.menuChoices = {-1};
    obj.ShowMenu(0, 0);
    // Showing the menu works with only the items that remain, without an error for the missing
    // ones.
    EXPECT_EQ(view.menuCalls.back().menu.items.size(), 2u);
}

TEST_F(Labelled, RemovingFromTheMenuLeavesTheLayerAtOnceAndDestroysLater)
{
    TMapObjectsLayer* layer = view.layers.AddLayer(QStringLiteral("events"));
    auto owned = std::make_unique<TLabeledMapObject>(&view, true);
    TLabeledMapObject* removable = owned.get();
    removable->SetCoord(MapPoint(42.5, 23.5));
    removable->SetCaption(QStringLiteral("Event"));
    removable->MenuAddMapItems();
    // The layer takes ownership. Only the raw pointer is kept, to click on the caption and place
    // it.
    layer->AddObject(QStringLiteral("e1"), std::move(owned));
    QImage picture = Picture(1000, 800);
    // The layers are painted first, so the caption has a rectangle and the object is counted as
    // visible.
    view.layers.Paint(&picture, 0, 0, 1, RoundMapRect(), RoundMapRect(), {});
    ASSERT_EQ(view.layers.visibleObjects.count(), 1);
    view.menuChoices = {0};
    EXPECT_TRUE(view.layers.MouseLeftClick(removable->FCaptionR.Left + 3, removable->FCaptionR.Top + 3));
    // Removal is immediate for the layer and the visible list, but the object is only queued for
    // destruction.
    EXPECT_EQ(layer->count(), 0);
    EXPECT_TRUE(view.layers.visibleObjects.isEmpty());
    EXPECT_EQ(view.layers.removedCount(), 1);
    // At most 100 passes of the event loop, so a deferred delete that never runs fails the test
    // instead of hanging it.
    for (int i = 0; i < 100 && view.layers.removedCount() > 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.layers.removedCount(), 0) << "destroyed once the event loop ran";
}

}  // namespace
