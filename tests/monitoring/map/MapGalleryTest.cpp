// Every kind of map object with its balloon caption on one full-HD picture,
// left in the build tree (map-gallery.png) for a person to look at.

#include "tests/support/lib/FakeMapView.h"
#include "tests/support/lib/MapPaintPass.h"

#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uMultiMapObjects.h"
#include "monitoring/map/uUserMapObjects.h"
#include "tests/support/lib/TreePaths.h"
#include "tests/support/lib/MapColours.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSaveFile>

#include <gtest/gtest.h>

namespace {

// The picture is full HD, cut into a 4 × 4 grid of 480 × 270 pixel cells.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// One cell of the gallery's 4 x 4 grid.
constexpr int kCellW = kWidth / 4;
constexpr int kCellH = kHeight / 4;

// TColor keeps red in its low byte, so 0x000080FF is full red with half green and 0x00800080 is
// half red with half blue.
constexpr TColor kDarkGreen = 0x0000A000;
constexpr TColor kOrange = 0x000080FF;
constexpr TColor kPurple = 0x00800080;

// 2000 pixels per degree both ways from 42.9 N 23.0 E.
TMapRect GalleryRect()
{
    // At 2000 pixels a degree, 1920 pixels span 0.96 degree east to 23.96, and 1080 pixels span
    // 0.54 degree south to 42.36.
    const double right = 23.0 + kWidth / 2000.0;
    const double bottom = 42.9 - kHeight / 2000.0;
    // The values pair up as top-left, top-right, bottom-left and bottom-right latitude/longitude,
    // followed by the picture's size in pixels.
    return TMapRect(42.9, 23.0, 42.9, right, bottom, 23.0, bottom, right, kWidth, kHeight);
}

// Pixel y grows downward, so it lowers the latitude; for example, At(1920, 1080) is 42.36, 23.96.
TMapPoint At(double x, double y)
{
    return MapPoint(42.9 - y / 2000.0, 23.0 + x / 2000.0);
}

// The centre of grid cell (column, row), moved by (dx, dy).
TMapPoint InCell(int column, int row, double dx = 0, double dy = 0)
{
    // For example, InCell(1, 2) is pixel (480 + 240, 540 + 135) = (720, 675).
    return At(column * kCellW + kCellW / 2 + dx, row * kCellH + kCellH / 2 + dy);
}

// A painter with both colours set to one value, used as the point marker of most objects.
std::unique_ptr<TPaintableObject> Dot(TColor color, int size = 4, bool visible = true)
{
    auto p = std::make_unique<TPaintableObject>();
    p->fgColor = color;
    p->bgColor = color;
    p->size = size;
    p->visible = visible;
    return p;
}

// Builds one layer, "gallery", with thirteen objects placed cell by cell. The layer owns them;
// captioned and the three named pointers only refer to them for the checks after painting.
struct Gallery {
    FakeMapView view;
    TMapLayersList layers;
    TMapRect rect = GalleryRect();
    std::vector<TLabeledMapObject*> captioned;
    TUserRectObject* rectangle = nullptr;
    TUserLineObject* corridor = nullptr;
    TMultiMapObject* track = nullptr;

    Gallery()
    {
        // The view and the paint calls share one rectangle, so screen positions match At().
        view.currentMapRect = rect;
        TMapObjectsLayer* layer = layers.AddLayer(QStringLiteral("gallery"));
        // Keeps every added object whose class derives from TLabeledMapObject, for the caption
        // check in the test.
        auto add = [&](const QString& name, std::unique_ptr<TMapObject> o) {
            TMapObject* raw = layer->AddObject(name, std::move(o));
            if (auto* l = dynamic_cast<TLabeledMapObject*>(raw))
                captioned.push_back(l);
            return raw;
        };

        // Row 0: single-point objects.
        {
            // This object's only caption is set on its painter.
            auto o = std::make_unique<TMapObject>(&view, true);
            o->SetCoord(InCell(0, 0));
            auto p = Dot(kOrange, 8);
            p->setCaption(QStringLiteral("TMapObject: painter caption"));
            o->SetPaintObject(std::move(p));
            add(QStringLiteral("plain"), std::move(o));
        }
        {
            auto o = std::make_unique<TLabeledMapObject>(&view, true);
            o->SetCoord(InCell(1, 0));
            o->SetPaintObject(Dot(kOrange, 7));
            o->SetCaption(QStringLiteral("<b>TLabeledMapObject</b><br>a captioned point with a long caption "
                                         "that wraps at 180 pixels"));
            add(QStringLiteral("labeled"), std::move(o));
        }
        {
            auto o = std::make_unique<TLabeledMapObject>(&view, true);
            o->SetCoord(InCell(2, 0));
            auto gps = std::make_unique<TGPSPObject>();
            gps->size = 10;
            gps->visible = true;
            // Speed and course match the caption; the standing one leaves them unset.
            gps->speed = 54;
            gps->angle = 60;
            o->SetPaintObject(std::move(gps));
            o->SetCaption(QStringLiteral("<b>TGPSPObject</b> moving<br><#C00000>54 km/h</#>, course 60"));
            add(QStringLiteral("gps moving"), std::move(o));
        }
        {
            auto o = std::make_unique<TLabeledMapObject>(&view, true);
            o->SetCoord(InCell(3, 0));
            auto gps = std::make_unique<TGPSPObject>();
            gps->size = 10;
            gps->visible = true;
            o->SetPaintObject(std::move(gps));
            o->SetCaption(QStringLiteral("<b>TGPSPObject</b> standing<br><i>Склад</i>"));
            add(QStringLiteral("gps standing"), std::move(o));
        }

        // Row 1: a cell sector, the tracks.
        {
            auto o = std::make_unique<TLabeledMapObject>(&view, true);
            // Shifted left and down from the cell centre to leave room for the sector opening from
            // 20 to 110.
            o->SetCoord(InCell(0, 1, -60, 40));
            auto sector = std::make_unique<TSectorPObject>();
            sector->size = 5;
            sector->visible = true;
            // Angles 20 to 110 and a 2500 m range, as the caption states.
            sector->SetAngles(20, 110, 2500);
            o->SetPaintObject(std::move(sector));
            o->SetCaption(QStringLiteral("<b>TSectorPObject</b><br>cell 20..110, 2.5 km"));
            add(QStringLiteral("sector"), std::move(o));
        }
        {
            auto o = std::make_unique<TMultiMapObject>(&view, true);
            o->SetCaption(QStringLiteral("TMultiMapObject track"));
            o->size = 4;
            // Animated; the test expects animationPos to be 4 after the two paint passes.
            o->animated = true;
            o->points_distance = 25;
            // Point i takes colours[i / 4], so 36 points make nine runs of four, with i / 4
            // running from 0 to 8; point 30 is in run 7, which is red.
            const TColor colours[] = {kBlue, kBlue, kBlue, kDarkGreen, kDarkGreen, kDarkGreen, kRed, kRed, kRed};
            for (int i = 0; i < 36; ++i) {
                // x runs from -200 to 202.5 in steps of 11.5, moved 100 to the right; y follows a
                // sine of 70 pixels either way.
                const double x = -200 + i * 11.5;
                const double y = 70 * std::sin(i / 4.0);
                const bool hidden = i == 30;  // a gap in the red run
                o->AddPoint(Dot(colours[i / 4], 4, !hidden), InCell(1, 1, x + 100, y));
            }
            o->selected_pnt = 20;
            track = o.get();
            add(QStringLiteral("track"), std::move(o));
        }
        {
            auto o = std::make_unique<TMultiMapObject>(&view, true);
            // Polygon mode, so unlike a line-mode track this object is expected to lay out a
            // balloon.
            o->mode = TDistanceMode::dmPolygon;
            o->SetColor(kPurple, kPurple);
            o->SetCaption(QStringLiteral("TMultiMapObject area"));
            // Five points of a pentagon about 100 pixels out, taken every second corner, so the
            // outline is a star.
            const QPointF star[] = {{0, -100}, {59, 81}, {-95, -31}, {95, -31}, {-59, 81}};
            for (const QPointF& p : star)
                o->AddPoint(Dot(kPurple, 4), InCell(3, 1, p.x(), p.y()));
            add(QStringLiteral("area"), std::move(o));
        }

        // Row 2: measuring and user shapes.
        {
            auto o = std::make_unique<TDistanceMapObject>(&view, true);
            o->size = 1;
            o->must_paint_all = true;
            o->SetCaption(QStringLiteral("TDistanceMapObject<br>measuring: 3 legs"));
            o->SetCoord(InCell(0, 2, 60, -50));
            // Four points make the three legs named in the caption.
            const QPointF legs[] = {{-150, 60}, {-40, -60}, {60, 40}, {160, -30}};
            for (const QPointF& p : legs)
                o->AddPoint(Dot(kRed, 3), InCell(0, 2, p.x(), p.y()));
            add(QStringLiteral("distance"), std::move(o));
        }
        {
            auto o = std::make_unique<TUserObjects>(&view, true);
            o->SetCoord(InCell(1, 2));
            o->SetPaintObject(Dot(kDarkGreen, 6));
            o->SetCaption(QStringLiteral("<b>TUserObjects</b>"));
            add(QStringLiteral("user"), std::move(o));
        }
        {
            auto o = std::make_unique<TUserPointMapObject>(&view, true);
            o->SetCoord(InCell(2, 2));
            auto sector = std::make_unique<TSectorPObject>();
            // A full 0 to 360 circle of 1000 m, matching SetRadius below.
            sector->SetAngles(0, 360, 1000);
            sector->size = 4;
            sector->visible = true;
            sector->fgColor = sector->bgColor = kOrange;
            o->SetPaintObject(std::move(sector));
            o->SetColor(kOrange, kOrange);
            o->SetRadius(1000);
            o->SetCaption(QStringLiteral("<b>TUserPointMapObject</b><br>radius 1000 m"));
            add(QStringLiteral("user point"), std::move(o));
        }
        {
            auto o = std::make_unique<TUserRegionMapObject>(&view, true);
            o->SetColor(kBlue, kBlue);
            const QPointF corners[] = {{-150, -80}, {120, -100}, {170, 60}, {-20, 100}, {-170, 40}};
            for (const QPointF& p : corners)
                o->AddVertex(InCell(3, 2, p.x(), p.y()));
            // The coordinate is the first corner.
            o->SetCoord(InCell(3, 2, -150, -80));
            o->SetCaption(QStringLiteral("<b>TUserRegionMapObject</b>"));
            // Vertex 2 is the third corner, at (170, -60) ... (170, 60) from the cell centre.
            o->mouseOverPoint = 2;
            add(QStringLiteral("region"), std::move(o));
        }

        // Row 3: corridor and rectangle.
        {
            auto o = std::make_unique<TUserLineObject>(&view, true);
            o->SetColor(kRed, kOrange);
            // 600 m wide. The path starts 400 pixels left of the cell (1, 3) centre, so it reaches
            // into column 0.
            o->setSize(600);
            const QPointF path[] = {{-400, 60}, {-250, -60}, {-50, 40}, {150, -40}};
            for (const QPointF& p : path)
                o->AddVertex(InCell(1, 3, p.x(), p.y()));
            // The coordinate is the first vertex of the path.
            o->SetCoord(InCell(1, 3, -400, 60));
            o->SetCaption(QStringLiteral("<b>TUserLineObject</b> 600 m wide"));
            corridor = o.get();
            add(QStringLiteral("line"), std::move(o));
        }
        {
            auto o = std::make_unique<TUserRectObject>(&view, true);
            o->SetColor(kDarkGreen, kDarkGreen);
            // Drawn from its bottom-right corner.
            o->SetCoord(InCell(3, 3, 40, 70));
            // The second corner is up and to the left of the first; the test expects xy.x to be 3
            // × 480 + 240 − 200 = 1480, the left edge.
            o->SetCoord2(InCell(3, 3, -200, -90));
            o->SetPaintObject(Dot(kDarkGreen, 5));
            o->SetCaption(QStringLiteral("<b>TUserRectObject</b>"));
            rectangle = o.get();
            add(QStringLiteral("rect"), std::move(o));
        }
    }

    // Paints the whole list with no offset, at scale 1.0, with the same rectangle as both
    // arguments.
    void Paint(QImage& image)
    {
        layers.Paint(&image, 0, 0, 1.0, rect, rect, TPaintMethod{});
    }
};

TEST(MapGallery, EveryObjectClassIsDrawnWithItsCaption)
{
    Gallery gallery;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // A light background that differs from the caption colour and every object colour.
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    // Two passes, as a view paints: the full one, then one from the cache.
    gallery.Paint(image);
    // After the first pass, every object in the layer has been counted as visible, which the
    // second pass starts from.
    ASSERT_EQ(gallery.layers.visibleObjects.count(), gallery.layers.layer(0)->count());
    gallery.Paint(image);

    // QSaveFile writes to a temporary file and only replaces map-gallery.png on commit, so a
    // failed save leaves no half-written picture.
    const QString path = BinaryPath(u"map-gallery.png");
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&file, "PNG"));
    ASSERT_TRUE(file.commit()) << path.toStdString();

    // Every captioned object laid its balloon out on the picture, in the
    // caption colour near its right edge.
    const QColor balloon = TColorToQColor(kDefaultCaptionColor);
    for (TLabeledMapObject* o : gallery.captioned) {
        SCOPED_TRACE(o->Caption().toStdString());
        // FCaptionR is the balloon rectangle laid out while painting.
        const QRect r = o->FCaptionR.toQRect();
        // A track draws no balloon: only its points' painters show captions.
        auto* multi = dynamic_cast<TMultiMapObject*>(o);
        if (multi && multi->mode == TDistanceMode::dmLine) {
            EXPECT_TRUE(r.isEmpty());
            continue;
        }
        // A balloon partly off the picture ends the whole test here, before pixelColor reads
        // outside the image.
        ASSERT_TRUE(QRect(0, 0, kWidth, kHeight).contains(r));
        // Samples 2 pixels in from the balloon's right edge at its vertical middle, with a
        // tolerance of 30.
        EXPECT_TRUE(NearColor(image.pixelColor(r.right() - 2, r.center().y()), balloon, 30))
            << image.pixelColor(r.right() - 2, r.center().y()).name().toStdString();
    }
    // The rectangle drawn from its bottom-right corner is framed top-left
    // first, and the corridor's last point carries the length.
    EXPECT_EQ(gallery.rectangle->xy.x(), 3 * kCellW + kCellW / 2 - 200);
    // With a tolerance of 0, the pixel at xy must be exactly dark green.
    EXPECT_TRUE(NearColor(image.pixelColor(gallery.rectangle->xy), TColorToQColor(kDarkGreen), 0));
    // Point 3 is the last of the corridor's four vertices.
    EXPECT_TRUE(gallery.corridor->pointPainter(3)->caption().endsWith(QStringLiteral(" km")));
    // The value expected after the two paint passes.
    EXPECT_EQ(gallery.track->animationPos, 4);
}

}  // namespace
