/*
 * Tests the user-drawn map objects: regions, lines, rectangles, points and their common base
 * TUserObjects. Most tests build an object with a null view or a FakeMapView, let MapPaintPass
 * give its coordinates pixel positions and paint it, then check hit tests, hover, colours sampled
 * from the finished image, and menus driven through the calls and answers the fake view records.
 * CountingPicture takes the place of an image where only the number of drawn lines and corners
 * matters. SampleObject gives each class a full set of its own fields, so the text written by
 * toString and read back by InitFromString is tested across every class.
 */
#include "tests/support/lib/FakeMapView.h"
#include "tests/support/lib/MapPaintPass.h"

#include "core/routes/RouteObjects.h"
#include "monitoring/map/MapObjectFactory.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMapObjectText.h"
#include "monitoring/map/uUserMapObjects.h"
#include "platform/Numbers.h"
#include "tests/support/lib/MapColours.h"

#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Keeps only the coordinates of each vertex, in order, so a whole point list can be compared in
// one EXPECT_EQ without the pixel positions.
std::vector<TMapPoint> Coords(const TUserRegionMapObject& region)
{
    std::vector<TMapPoint> out;
    for (int i = 0; i < region.objectsCount(); ++i)
        out.push_back(region.point(i).coord);
    return out;
}

TEST(UserRegion, DeletePointRemovesOnlyExistingPointsAndAlwaysMarksTheObjectUpdated)
{
    const TMapPoint a = MapPoint(42, 23), b = MapPoint(42.1, 23.1), c = MapPoint(42.2, 23.2);
    struct Case {
        const char* name;
        int index;
        std::vector<TMapPoint> left;
    };
    // Indices 0 to 2 remove that point; 3 is one past the end and -1 is negative, so those two
    // leave all three points in place, yet updated must still come out true.
    const Case cases[] = {
        {"first", 0, {b, c}},
        {"middle", 1, {a, c}},
        {"last", 2, {a, b}},
        {"one past the end", 3, {a, b, c}},
        {"negative", -1, {a, b, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TUserRegionMapObject region(nullptr, true);
        for (const TMapPoint& p : {a, b, c})
            region.AddVertex(p);
        // Painting first gives every point a pixel position and clears updated, so what is checked
        // afterwards comes from DeletePoint alone.
        MapPaintPass pass;
        pass.Paint(region);
        ASSERT_FALSE(region.updated);
        region.DeletePoint(k.index);
        EXPECT_TRUE(region.updated);
        // A point must be unplaced exactly when the index was valid and the point now sits at or
        // after it: deleting index 1 leaves a at 0 still placed and c, moved down to 1, unplaced.
        EXPECT_EQ(Coords(region), k.left);
        // The points that moved down are placed again.
        for (int i = 0; i < region.objectsCount(); ++i)
            EXPECT_EQ(region.point(i).xy == kNotPlaced, k.index >= 0 && k.index < 3 && i >= k.index) << i;
    }
}

TEST(UserRegion, ChangePointMovesAnExistingPointOnly)
{
    TUserRegionMapObject region(nullptr, true);
    region.AddVertex(MapPoint(1, 2));
    // The region has one point, so index 1 is past its end and -1 is negative; only this first
    // call may change anything.
    region.ChangePoint(0, 3, 4);
    region.ChangePoint(1, 5, 6);
    region.ChangePoint(-1, 5, 6);
    EXPECT_EQ(Coords(region), std::vector<TMapPoint>{MapPoint(3, 4)});
    EXPECT_TRUE(region.updated);
}

TEST(UserRegion, TheMouseFindsTheFirstPointWithinEightPixels)
{
    TUserRegionMapObject region(nullptr, true);
    region.AddVertex(MapPaintPass::At(100, 100));
    region.AddVertex(MapPaintPass::At(105, 100));
    region.AddVertex(MapPaintPass::At(200, 200));
    MapPaintPass pass;
    pass.Paint(region);
    struct Case {
        int x, y, point;
    };
    // The match is per axis and strictly under 8 pixels, first point first: (107,107) is 7 off
    // point 0 in both axes, so 0 wins although point 1 is also near; (108,100) is 8 off point 0 in
    // x, so point 1 at 3 off is found; (113,100) is 8 off point 1 and finds none; (193,207) is 7
    // off point 2 in both axes.
    const Case cases[] = {{107, 107, 0}, {108, 100, 1}, {113, 100, -1}, {193, 207, 2}, {150, 150, -1}};
    for (const Case& c : cases) {
        region.MouseMove(Qt::NoModifier, c.x, c.y);
        EXPECT_EQ(region.mouseOverPoint, c.point) << c.x << "," << c.y;
    }
    // While a point is dragged no other is looked for.
    region.clickedPoint = 0;
    // The mouse sits right on point 2, and still no point may be reported.
    region.MouseMove(Qt::NoModifier, 200, 200);
    EXPECT_EQ(region.mouseOverPoint, -1);
}

TEST(UserRegion, ItsPolygonIsHitAndFilledInItsColour)
{
    TUserRegionMapObject region(nullptr, true);
    region.SetColor(kRed, kBlue);
    for (const QPoint& p : {QPoint(50, 50), QPoint(150, 50), QPoint(150, 150), QPoint(50, 150)})
        region.AddVertex(MapPaintPass::At(p.x(), p.y()));
    // Set before painting so the hover square is drawn around point 2 at (150,150), which is where
    // pixel (152,152) is sampled.
    region.mouseOverPoint = 2;
    MapPaintPass pass;
    pass.Paint(region);
    EXPECT_TRUE(region.Inside(100, 100));
    // x 160 is 10 pixels right of the square's right edge at 150.
    EXPECT_FALSE(region.Inside(160, 100));
    const QImage& image = pass.Done();
    // The inside is the fill colour kBlue at alpha 30 over the white image, while (100,50) on the
    // top edge must be the outline colour kRed within a tolerance of 30.
    EXPECT_TRUE(NearColor(image.pixelColor(100, 100), OverWhite(kBlue, 30), 3));
    EXPECT_TRUE(NearColor(image.pixelColor(100, 50), TColorToQColor(kRed), 30));
    // The hovered point's square replaces the pixels with alpha 100.
    const QColor hover = image.pixelColor(152, 152);
    EXPECT_EQ(hover.alpha(), 100);
    EXPECT_TRUE(NearColor(hover, TColorToQColor(kBlue), 3));
}

// A picture that counts the lines and polygon corners drawn on it instead
// of drawing them.
class CountingPicture : public QPaintDevice {
public:
    // begin and end report success and every drawing call other than lines and polygons does
    // nothing, so only the counts change.
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Both the floating and the integer overloads add up, so the count holds whichever one
        // QPainter calls; lines counts segments and corners counts polygon vertices.
        void drawLines(const QLineF*, int count) override { lines += count; }
        void drawLines(const QLine*, int count) override { lines += count; }
        void drawPolygon(const QPointF*, int count, PolygonDrawMode) override { corners += count; }
        void drawPolygon(const QPoint*, int count, PolygonDrawMode) override { corners += count; }
        Type type() const override { return User; }
        int lines = 0;
        int corners = 0;
    };

    // paintEngine is const while the counts must change, which is why engine is mutable.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable Engine engine;

protected:
    // Gives a 400 by 300 device of 32-bit depth at device pixel ratio 1; every other metric, the
    // dots per inch among them, reads 96.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 400;
        case PdmHeight: return 300;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 96;
        }
    }
};

// Draws the region straight onto CountingPicture and bounds the segments and corners, so a dense
// outline must be thinned for drawing while every point is kept.
TEST(UserRegion, ItIsDrawnThroughItsPointsThinnedAsATracksAre)
{
    const struct {
        const char* name;
        int points;
        double step;  // pixels between neighbouring points
        int most;     // lines drawn and corners filled at most
    } cases[] = {
        {"points far apart: every one", 4, 40, 4},
        // Ten thousand points on 100 pixels: one every 11 pixels or so.
        {"a dense track", 10000, 0.01, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TUserRegionMapObject region(nullptr, true);
        for (int i = 0; i < c.points; ++i)
            region.AddVertex(MapPaintPass::At(50 + i * c.step, 100 + (i % 2)));
        CountingPicture picture;
        QPainter painter(&picture);
        const TMapRect rect = MapPaintPass().rect;
        // Painted onto the counting device with the same map rectangle a MapPaintPass uses, so
        // points map to the same pixels.
        region.SetPaint(&painter, 0, 0, 1, rect, rect, TPaintMethod{});
        region.Paint();
        painter.end();
        // With at most n corners the outline has at most n - 1 lines: 3 for the four far points,
        // 11 for the dense track, and at least 4 corners either way.
        EXPECT_LE(picture.engine.lines, c.most - 1);
        EXPECT_LE(picture.engine.corners, c.most);
        EXPECT_GE(picture.engine.corners, std::min(c.points, 4));
        // The mouse and the hit test still know every point.
        EXPECT_EQ(region.objectsCount(), c.points);
        // The last point still gets a pixel position although it may not be drawn.
        EXPECT_NE(region.point(c.points - 1).xy, kNotPlaced);
    }
}

// Only the last point's caption holds the total, the sum of both segment distances written with
// two decimals and " km"; a lone first point shows nothing either.
TEST(UserLine, OnlyTheLastPointShowsTheLengthOfTheWholeLine)
{
    const TMapPoint a = MapPoint(42.0, 23.0), b = MapPoint(42.05, 23.1), c = MapPoint(42.2, 23.15);
    TUserLineObject line(nullptr, true);
    line.AddVertex(a);
    EXPECT_EQ(line.pointPainter(0)->caption(), QString());
    line.AddVertex(b);
    line.AddVertex(c);
    const double km = PointsDistanceKm(a, b) + PointsDistanceKm(b, c);
    EXPECT_EQ(line.pointPainter(0)->caption(), QString());
    EXPECT_EQ(line.pointPainter(1)->caption(), QString());
    EXPECT_EQ(line.pointPainter(2)->caption(), FloatToStrF(km, 2) + QStringLiteral(" km"));
    EXPECT_TRUE(line.pointPainter(2)->caption().endsWith(QStringLiteral(" km")));
}

TEST(UserLine, TheCorridorIsAsWideAsItsMetresOnTheViewsMap)
{
    FakeMapView view;
    MapPaintPass pass;
    // The view's map rectangle is the one the pass paints on, so the metres of the corridor turn
    // into pixels on that same map.
    view.currentMapRect = pass.rect;
    TUserLineObject line(&view, true);
    line.SetColor(kRed, kBlue);
    // 1000 pixels span the top edge's 81.3 km: 600 m are about 7.4 pixels,
    // a half width of Round(3.69) = 4.
    line.setSize(600);
    line.AddVertex(MapPaintPass::At(100, 100));
    line.AddVertex(MapPaintPass::At(200, 100));
    pass.Paint(line);
    const QImage& image = pass.Done();
    // (150,97) is 3 pixels above the line and (97,102) is 3 pixels before its first point, both
    // within the half width of 4, while (150,106) is 6 pixels below and must stay white.
    EXPECT_TRUE(NearColor(image.pixelColor(150, 97), OverWhite(kBlue, 30), 3));
    EXPECT_TRUE(NearColor(image.pixelColor(97, 102), OverWhite(kBlue, 30), 3));
    EXPECT_EQ(image.pixelColor(150, 106), QColor(Qt::white));
    // The length box lies right of and below the last point, its pointer
    // reaching back to it.
    const QColor box = image.pixelColor(212 + 4, 110 + 2);
    EXPECT_NE(box, QColor(Qt::white));
}

TEST(UserRect, DrawnFromEitherCornerItPaintsTheSameAndIsHitInside)
{
    const TMapPoint tl = MapPaintPass::At(60, 40), br = MapPaintPass::At(180, 120);
    QImage pictures[2];
    for (int k = 0; k < 2; ++k) {
        TUserRectObject rect(nullptr, true);
        rect.SetPaintObject(nullptr);
        rect.SetColor(kRed, kBlue);
        // The first pass sets the top-left corner first and the second the bottom-right corner
        // first; xy and xy2 must come out as top-left and bottom-right both times, so the two
        // images must be equal.
        rect.SetCoord(k == 0 ? tl : br);
        rect.SetCoord2(k == 0 ? br : tl);
        MapPaintPass pass;
        pass.Paint(rect);
        EXPECT_EQ(rect.xy, QPoint(60, 40)) << k;
        EXPECT_EQ(rect.xy2, QPoint(180, 120)) << k;
        EXPECT_TRUE(rect.Inside(120, 80)) << k;
        // x 60 is the left border, which Inside does not count.
        EXPECT_FALSE(rect.Inside(60, 80)) << k;  // on the border
        pictures[k] = pass.Done();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_TRUE(NearColor(pictures[0].pixelColor(120, 80), OverWhite(kBlue, 30), 3));
    // The border pixels at (60,80) and (179,119) must be exactly kBlue, and (180,80) white, so the
    // outline covers pixels 60 to 179 across.
    EXPECT_TRUE(NearColor(pictures[0].pixelColor(60, 80), TColorToQColor(kBlue), 0));
    EXPECT_TRUE(NearColor(pictures[0].pixelColor(179, 119), TColorToQColor(kBlue), 0));
    EXPECT_EQ(pictures[0].pixelColor(180, 80), QColor(Qt::white));
}

// The extents read back are signed corner differences: 24.0 - 23.5 = 0.5 in longitude and 42.25 -
// 42.5 = -0.25 in latitude.
TEST(UserRect, CornersGiveSignedExtentsAfterReading)
{
    TUserRectObject rect(nullptr, true);
    rect.SetCoord(MapPoint(42.5, 23.5));
    rect.SetCoord2(MapPoint(42.25, 24.0));
    TUserRectObject back(nullptr, true);
    back.InitFromString(TMapTexts(), rect.toString(true));
    EXPECT_EQ(back.Coord2(), MapPoint(42.25, 24.0));
    EXPECT_DOUBLE_EQ(back.gRadiusX, 0.5);
    EXPECT_DOUBLE_EQ(back.gRadiusY, -0.25);
}

TEST(UserPoint, TheRadiusOfASectorBecomesItsReachAndDegreeExtents)
{
    TUserPointMapObject point(nullptr, true);
    point.SetCoord(MapPoint(42.7, 23.3));
    // Without a sector only Radius holds the value and gRadiusX stays 0.
    point.SetRadius(1000);  // a plain painter: only the radius is kept
    EXPECT_EQ(point.Radius(), 1000);
    EXPECT_EQ(point.gRadiusX, 0);

    auto sector = std::make_unique<TSectorPObject>();
    TSectorPObject* s = sector.get();
    point.SetPaintObject(std::move(sector));
    // Once a sector is installed, SetRadius hands it the distance, marks it for repaint and fills
    // the degree extents.
    point.SetRadius(1000);
    EXPECT_EQ(s->distance, 1000.0f);
    EXPECT_TRUE(s->needRepaint());
    // The reference rectangle, computed here apart from the code.
    const TMapRect ref(42.08433, 24.45567, 42.08433, 24.47617, 42.06917, 24.45567, 42.06917, 24.47617, 3000, 3000);
    const QPoint p = ref.LL2XY(point.Coord());
    // The metres are turned into pixels of the reference rectangle and added to both axes, and the
    // degree differences of the point reached are the expected extents.
    const double d = 1000 * double(ref.PixPerMeter);
    const TMapPoint q = ref.XY2LonLat(p.x() + d, p.y() + d);
    EXPECT_NEAR(point.gRadiusX, std::abs(q.longtuide - 23.3), 1e-9);
    EXPECT_NEAR(point.gRadiusY, std::abs(q.latuide - 42.7), 1e-9);
}

// Though the object is coloured red and blue, the sector read back takes the fill kBlue as both
// its colours, keeps the 250 metre distance and the same longitude extent.
TEST(UserPoint, ASectorReadBackTakesTheObjectsFillAsBothColours)
{
    TUserPointMapObject point(nullptr, true);
    auto sector = std::make_unique<TSectorPObject>();
    point.SetPaintObject(std::move(sector));
    point.SetColor(kRed, kBlue);
    point.SetRadius(250);
    TUserPointMapObject back(nullptr, true);
    back.InitFromString(TMapTexts(), point.toString(true));
    auto* s = dynamic_cast<TSectorPObject*>(back.pobj());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fgColor, kBlue);
    EXPECT_EQ(s->bgColor, kBlue);
    EXPECT_EQ(s->distance, 250.0f);
    EXPECT_EQ(back.gRadiusX, point.gRadiusX);
}

TEST(UserObjects, TheMenuEditsThroughTheViewsDialog)
{
    FakeMapView view;
    TUserLineObject line(&view, true);
    line.SetCaption(QStringLiteral("Route"));
    line.SetColor(kRed, kBlue);
    line.MenuAddMapItems();
    ASSERT_NE(line.Menu(), nullptr);
    const std::vector<TMapMenuItem>& items = line.Menu()->items;
    // The built menu has seven items with these tags and actions, the one at index 2 having no
    // action.
    ASSERT_EQ(items.size(), 7u);
    const int tags[] = {9, 0, 2, 3, 4, 5, 6};
    const char* actions[] = {"MenuOnEditEventClick", "MenuOnRemoveEventClick", "", "MenuOnZoomInClick",
                             "MenuOnZoomOutClick", "MenuOnBestMapClick", "MenuOnWorstMapClick"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(items[std::size_t(i)].tag, tags[i]) << i;
        EXPECT_EQ(items[std::size_t(i)].action, QLatin1String(actions[i])) << i;
    }
    EXPECT_EQ(items[0].caption, QStringLiteral("Редакция на обекта"));

    // Not editable: edit and remove are hidden when the menu shows.
    line.ShowMenu(0, 0);
    // The fake view records each menu shown; while the line is not editable, the first two items,
    // edit and remove, go out hidden.
    ASSERT_EQ(view.menuCalls.size(), 1u);
    EXPECT_FALSE(view.menuCalls[0].menu.items[0].visible);
    EXPECT_FALSE(view.menuCalls[0].menu.items[1].visible);

    line.setEditable(true);
    // The fake view picks item 0, edit, and answers its dialog with acceptance and the edited
    // values.
    view.menuChoices = {0};
    TObjectProperties edited{QStringLiteral("New"), kRed, 250};
    view.dialogAnswers = {{true, edited}};
    line.ShowMenu(0, 0);
    EXPECT_TRUE(view.menuCalls[1].menu.items[0].visible);
    ASSERT_EQ(view.dialogCalls.size(), 1u);
    EXPECT_EQ(view.dialogCalls[0].kind, TObjectDialogKind::Line);
    // The dialog is filled with the current caption, the fill colour kBlue and size 100, and the
    // answer then sets the caption, the fill colour and the size.
    EXPECT_EQ(view.dialogCalls[0].shown, (TObjectProperties{QStringLiteral("Route"), kBlue, 100}));
    EXPECT_EQ(line.Caption(), QStringLiteral("New"));
    EXPECT_EQ(line.bgColor(), kRed);
    EXPECT_EQ(line.size(), 250);

    // Cancel changes nothing.
    view.menuChoices = {0};
    line.ShowMenu(0, 0);
    EXPECT_EQ(line.Caption(), QStringLiteral("New"));
}

TEST(UserObjects, AMenuReadFromTextBindsTheEditItemToTheObjectsDialog)
{
    FakeMapView view;
    TUserRectObject rect(&view, true);
    // Tag 9 is bound to the edit action and tag 0 to remove, as in the built menu, although the
    // text names no action.
    rect.InitFromString(view.map_labels,
                        QStringLiteral("|type=TUserRectObject|lbl.capt=Yard|<MENU>|count=1|0.caption=Edit|0.tag=9|"
                                       "1.caption=Remove|1.tag=0|</MENU>"));
    ASSERT_NE(rect.Menu(), nullptr);
    ASSERT_EQ(rect.Menu()->items.size(), 2u);
    rect.RunMenuItem(0);
    ASSERT_EQ(view.dialogCalls.size(), 1u);
    EXPECT_EQ(view.dialogCalls[0].kind, TObjectDialogKind::Rect);
    EXPECT_EQ(view.dialogCalls[0].shown.caption, QStringLiteral("Yard"));
    rect.RunMenuItem(1);
    // The remove item asks the view to delete this very object.
    EXPECT_EQ(view.deletedObjects, std::vector<TMapObject*>{&rect});
}

TEST(UserObjects, EachClassAsksForItsOwnDialog)
{
    FakeMapView view;
    TUserPointMapObject point(&view, true);
    TUserRegionMapObject region(&view, true);
    TUserLineObject line(&view, true);
    TUserRectObject rect(&view, true);
    TUserObjects plain(&view, true);
    // The base class has no dialog: EditEvent returns false and calls nothing on the view.
    EXPECT_FALSE(plain.EditEvent());
    EXPECT_TRUE(view.dialogCalls.empty());
    for (TUserObjects* o : std::initializer_list<TUserObjects*>{&point, &region, &line, &rect})
        o->EditEvent();
    // Each subclass asks for its own dialog kind, recorded in call order.
    ASSERT_EQ(view.dialogCalls.size(), 4u);
    EXPECT_EQ(view.dialogCalls[0].kind, TObjectDialogKind::Point);
    EXPECT_EQ(view.dialogCalls[1].kind, TObjectDialogKind::Region);
    EXPECT_EQ(view.dialogCalls[2].kind, TObjectDialogKind::Line);
    EXPECT_EQ(view.dialogCalls[3].kind, TObjectDialogKind::Rect);
}

// --- object text ---------------------------------------------------------------

// An object of every user class with every field of its own set.
std::unique_ptr<TMapObject> SampleObject(const QString& className)
{
    // Every user class is dereferenced as a TLabeledMapObject here without a check.
    std::unique_ptr<TMapObject> o = CreateMapObjectByType(className, nullptr);
    auto* labeled = dynamic_cast<TLabeledMapObject*>(o.get());
    // The caption holds the field separator and a markup tag, so the text form must carry both and
    // give them back unchanged.
    labeled->SetCaption(QStringLiteral("Склад|north<br>side"));
    labeled->SetColor(kRed, kBlue);
    labeled->SetCoord(MapPoint(42.6959, 23.3219));
    if (auto* point = dynamic_cast<TUserPointMapObject*>(o.get())) {
        auto sector = std::make_unique<TSectorPObject>();
        // What a sector is read back with: the object's fill as both colours.
        sector->fgColor = sector->bgColor = kBlue;
        point->SetPaintObject(std::move(sector));
        point->SetRadius(1500);
    }
    if (auto* rect = dynamic_cast<TUserRectObject*>(o.get())) {
        rect->SetCoord2(MapPoint(42.5, 23.5));
        // A rectangle reads its extents back as the corners' differences.
        rect->gRadiusX = 23.5 - 23.3219;
        rect->gRadiusY = 42.5 - 42.6959;
    }
    if (auto* region = dynamic_cast<TUserRegionMapObject*>(o.get())) {
        region->AddVertex(MapPoint(42.1, 23.1));
        // A tiny longitude that the text writes as -1E-5.
        region->AddVertex(MapPoint(42.2, -0.00001));
        region->AddVertex(MapPoint(-42.3, 23.3));
    }
    if (auto* line = dynamic_cast<TUserLineObject*>(o.get()))
        line->setSize(250.5);
    return o;
}

// For each class the written text must name its class in the type field, build a new object of
// that class through the factory and, once read, write back the very same text with equal
// coordinates, caption and region points.
TEST(UserObjectText, EveryClassReadsBackWhatItWrote)
{
    const TMapTexts labels;
    for (const char* name : {"TUserObjects", "TUserPointMapObject", "TUserRegionMapObject", "TUserLineObject",
                             "TUserRectObject"}) {
        SCOPED_TRACE(name);
        const QString className = QString::fromLatin1(name);
        const std::unique_ptr<TMapObject> original = SampleObject(className);
        const QString text = original->toString(true);
        EXPECT_EQ(ObjectTextField(text, QStringLiteral("type")), className);
        const std::unique_ptr<TMapObject> back = CreateMapObjectByType(ObjectTextField(text, QStringLiteral("type")), nullptr);
        ASSERT_NE(back, nullptr);
        back->InitFromString(labels, text);
        EXPECT_EQ(back->toString(true).toStdString(), text.toStdString());
        EXPECT_EQ(back->Coord(), original->Coord());
        EXPECT_EQ(dynamic_cast<TLabeledMapObject*>(back.get())->Caption(), QStringLiteral("Склад|north<br>side"));
        if (auto* region = dynamic_cast<TUserRegionMapObject*>(back.get())) {
            EXPECT_EQ(Coords(*region), Coords(*dynamic_cast<TUserRegionMapObject*>(original.get())));
        }
    }
}

TEST(UserObjectText, FieldsAreWrittenInTheirStoredOrder)
{
    const std::unique_ptr<TMapObject> line = SampleObject(QStringLiteral("TUserLineObject"));
    const QString text = line->toString(true);
    // The line's size fields are half the degree extents of 250 metres, though the size itself is
    // written as 250.5.
    const TDegreeExtents e = MetresToDegreeExtents(line->Coord(), 250);
    const QString head = QStringLiteral("|type=TUserLineObject|size=250.5|sizeLX=") + ObjectTextReal(e.lon / 2)
        + QStringLiteral("|sizeLY=") + ObjectTextReal(e.lat / 2)
        + QStringLiteral("||objectsCount=3|coord.0.lat=42.1|coord.0.lon=23.1|coord.1.lat=42.2|coord.1.lon=-1E-5"
                         "|coord.2.lat=-42.3|coord.2.lon=23.3||lbl.dx=10|");
    EXPECT_TRUE(text.startsWith(head)) << text.toStdString();

    const std::unique_ptr<TMapObject> rect = SampleObject(QStringLiteral("TUserRectObject"));
    // A rectangle's own fields start with its second corner, then radius and coord.rx.
    EXPECT_TRUE(rect->toString(false).startsWith(QStringLiteral("|coord2.lat=42.5|coord2.lon=23.5||radius=1500|coord.rx=")))
        << rect->toString(false).toStdString();
}

TEST(UserObjectText, ARegionReadsOnlyThePointsItsTextHolds)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<TMapPoint> points;
    };
    // Each case pairs a text with exactly the points reading must give; a count larger than the
    // pairs, a huge, negative or absent count never yields more than the text holds, and keys past
    // the count or with a leading zero are not points.
    const Case cases[] = {
        {"count beyond the pairs", "|objectsCount=3|coord.0.lat=1|coord.0.lon=2|coord.1.lat=3|coord.1.lon=4|",
         {MapPoint(1, 2), MapPoint(3, 4)}},
        {"a pair without its longitude", "|objectsCount=2|coord.0.lat=1|coord.0.lon=2|coord.1.lat=3|",
         {MapPoint(1, 2)}},
        {"a huge count", "|objectsCount=2000000000|coord.0.lat=1|coord.0.lon=2|", {MapPoint(1, 2)}},
        {"negative count", "|objectsCount=-4|coord.0.lat=1|coord.0.lon=2|", {}},
        {"no count", "|coord.0.lat=1|coord.0.lon=2|", {}},
        {"unreadable number", "|objectsCount=1|coord.0.lat=x|coord.0.lon=2|", {MapPoint(0, 2)}},
        {"a point given twice reads its first", "|objectsCount=1|coord.0.lat=1|coord.0.lat=5|coord.0.lon=2|",
         {MapPoint(1, 2)}},
        {"a point missing a field inside the count",
         "|objectsCount=2|coord.0.lon=2|coord.1.lat=3|coord.1.lon=4|coord.5.lat=7|coord.5.lon=8|",
         {MapPoint(0, 2), MapPoint(3, 4)}},
        {"odd spellings are not points", "|objectsCount=2|coord.0.lat=1|coord.0.lon=2|coord.01.lat=5|coord.1.lon=6|",
         {MapPoint(1, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserRegionMapObject region(nullptr, true);
        region.AddVertex(MapPoint(9, 9));  // reading replaces the points
        region.InitFromString(TMapTexts(), QString::fromLatin1(c.text));
        // The vertex added before reading is gone in every case.
        EXPECT_EQ(Coords(region), c.points);
    }
}

TEST(UserObjectText, AHundredThousandPointPolygonReadsLikeTheRouteReader)
{
    constexpr int kPoints = 100000;
    QString text = QStringLiteral("|type=TUserRegionMapObject|objectsCount=") + IntToStr(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        text += QStringLiteral("|coord.") + IntToStr(i) + QStringLiteral(".lat=") + ObjectTextReal(42 + i * 1e-6);
        text += QStringLiteral("|coord.") + IntToStr(i) + QStringLiteral(".lon=") + ObjectTextReal(23 - i * 1e-6);
    }
    // The caption after all the points must still be read.
    text += QStringLiteral("||lbl.capt=Big|");
    TUserRegionMapObject region(nullptr, true);
    region.InitFromString(TMapTexts(), text);
    ASSERT_EQ(region.objectsCount(), kPoints);
    EXPECT_EQ(region.Caption(), QStringLiteral("Big"));

    TTrUserPolygonObject route;
    // The route reader takes the same text, and each sampled point must equal the region's
    // coordinate turned into units, and the region's own within 1e-12 degrees.
    route.InitFromString(text);
    ASSERT_EQ(route.getPoints().size(), std::size_t(kPoints));
    for (int i : {0, 1, 4999, 77777, kPoints - 1}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(region.point(i).coord.latuide, 42 + i * 1e-6, 1e-12);
        EXPECT_NEAR(region.point(i).coord.longtuide, 23 - i * 1e-6, 1e-12);
        EXPECT_EQ(route.getPoints()[std::size_t(i)].Y, DegreesToUnits(region.point(i).coord.latuide));
        EXPECT_EQ(route.getPoints()[std::size_t(i)].X, DegreesToUnits(region.point(i).coord.longtuide));
    }
}

}  // namespace
