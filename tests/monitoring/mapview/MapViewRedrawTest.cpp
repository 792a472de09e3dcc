// A view that moved and was drawn again shows what a view drawn afresh at
// the same place shows: the track's picture of lines and every object's
// pixel follow the move, at whole and uneven scales alike.
#include "monitoring/mapview/uMapView.h"

#include "monitoring/map/uMapObjects.h"
#include "monitoring/map/uMultiMapObjects.h"
#include "platform/Numbers.h"
#include "tests/support/lib/FakeMapSource.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr QSize kViewSize(400, 300);

// One picture of 1000 x 1000 pixels over a degree square around the start
// point: a view moved a few hundred pixels keeps its map and its frame.
std::unique_ptr<FakeMapSource> OnePicture()
{
    auto fake = std::make_unique<FakeMapSource>();
    fake->Add(QStringLiteral("big.png"), {43.0, 23.0}, {42.0, 24.0}, {1000, 1000}, QColor(0xE8, 0xE4, 0xD8));
    return fake;
}

// The web tiling at zoom 12 around the start point: a view moved far leaves
// its mosaic, and the view takes another tile as its frame.
std::unique_ptr<FakeMapSource> Tiles()
{
    auto fake = std::make_unique<FakeMapSource>();
    fake->UseTiles(12, [](int x, int y) { return (x + y) % 2 ? QColor(0xE8, 0xE4, 0xD8) : QColor(0xD0, 0xDC, 0xC8); });
    return fake;
}

// A view in a container, with a spiral track of `points` points round the
// start point reaching `spread` view pixels from it at scale 1 (more across
// than down), and a few captioned objects.
struct TrackView {
    TrackView(std::unique_ptr<FakeMapSource> source, double scale, int points = 1200, double spread = 80)
    {
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new TMapView(&host);
        layout->addWidget(view);
        view->setFixedSize(kViewSize);
        view->ReadMapStructure(QString(), std::move(source), false);
        view->timers().ResizeTimer.stop();
        view->SetScaleWithoutPosChange(1);
        view->LatLonToCenter(TMapView::kStartLat, TMapView::kStartLon);
        // The objects' coordinates come from scale 1, so every view has the same.
        auto track = std::make_unique<TMultiMapObject>(view, true);
        for (int i = 0; i < points; ++i) {
            const double t = i / double(points);
            const double angle = t * 20 * std::numbers::pi;
            const double radius = 10 + t * spread;
            auto dot = std::make_unique<TGPSPObject>();
            dot->size = 3;
            dot->visible = true;
            dot->draw_arrows = false;
            dot->fgColor = i < points / 2 ? 0x0000C0 : 0x00A000;
            track->AddPoint(std::move(dot), view->ViewToLatLon(kViewSize.width() / 2 + 1.3 * radius * std::cos(angle),
                                                                kViewSize.height() / 2 + 0.8 * radius * std::sin(angle)));
        }
        view->AddObject(QStringLiteral("tracks"), QStringLiteral("track"), std::move(track));
        for (int i = 0; i < 3; ++i) {
            auto o = std::make_unique<TLabeledMapObject>(view, true);
            auto gps = std::make_unique<TGPSPObject>();
            gps->size = 8;
            gps->visible = true;
            gps->angle = float(40 * i);
            o->SetPaintObject(std::move(gps));
            o->SetCoord(view->ViewToLatLon(120 + 70 * i, 90 + 45 * i));
            o->SetCaption(QStringLiteral("<b>CA %1 AB</b>").arg(i));
            view->AddObject(QStringLiteral("positions"), QStringLiteral("gps%1").arg(i), std::move(o));
        }
        view->SetScaleWithoutPosChange(scale);
        view->LatLonToCenter(TMapView::kStartLat, TMapView::kStartLon);
        Paint();
    }
    void Paint()
    {
        view->AskRepaint();
        view->onIdle();
    }
    // Moves by (dx, dy) picture pixels, as a drag's release does.
    void MoveBy(int dx, int dy)
    {
        view->SetMapOrigin(view->MapX() + dx, view->MapY() + dy);
        view->setMustSearch(true);
        view->updateCenterAndVisibleRect();
        view->redrawVisiblePart(false);
        view->setMustSearch(false);
        Paint();
    }

    QWidget host;
    TMapView* view = nullptr;
};

// The largest difference of one colour channel between two pictures of one
// size; where it is, through `at`.
int MaxChannelDifference(const QImage& a, const QImage& b, QPoint* at = nullptr)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d > most) {
                most = d;
                if (at)
                    *at = QPoint(x, y);
            }
        }
    return most;
}

// Draws a view afresh where `moved` is now (its frame, origin and scale)
// and compares the two pictures. Each is painted once more where it is: a
// track's points that come into use start with a highlight that fades in
// one paint, and the two views' pasts differ in that.
void ExpectSameAsFresh(TrackView& moved, std::unique_ptr<FakeMapSource> source, double scale)
{
    moved.Paint();
    TrackView fresh(std::move(source), scale);
    fresh.view->SetScaleWithoutPosChange(moved.view->CurrentScale());
    fresh.view->LatLonToCenter(moved.view->CenterPos().latuide, moved.view->CenterPos().longtuide);
    ASSERT_EQ(fresh.view->CurrentMap()->filen, moved.view->CurrentMap()->filen);
    fresh.view->SetMapOrigin(moved.view->MapX(), moved.view->MapY());
    fresh.view->updateCenterAndVisibleRect();
    fresh.view->redrawVisiblePart(false);
    fresh.Paint();
    fresh.Paint();
    QPoint at;
    const int difference = MaxChannelDifference(moved.view->Offscreen(), fresh.view->Offscreen(), &at);
    EXPECT_EQ(difference, 0) << "first at " << at.x() << "," << at.y();
}

struct MoveCase {
    const char* name;
    double scale;
    std::vector<QPoint> steps;  // picture pixels, one redraw after each
};

TEST(MapViewRedraw, AMovedViewDrawsWhatAFreshViewDraws)
{
    const MoveCase cases[] = {
        {"one pixel back and forth at 1.5", 1.5, {{1, 0}, {-1, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"uneven steps at 1.5", 1.5, {{3, 0}, {0, -5}, {7, 2}, {-1, -1}}},
        {"steps at 1", 1, {{1, 0}, {0, 3}, {-5, -2}}},
        {"steps at 2.3", 2.3, {{1, 0}, {0, 1}, {3, 2}, {-1, 0}}},
        {"steps at 0.7", 0.7, {{1, 0}, {0, 1}, {3, 2}, {-1, 0}}},
        // The track leaves the view's picture over its edges and comes back.
        {"past the edges and back at 1.5", 1.5, {{90, 0}, {90, 40}, {-90, 0}, {-89, -40}, {-1, 0}}},
        {"past the edges and back at 1", 1, {{0, 120}, {0, -119}, {0, -1}}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TrackView moved(OnePicture(), c.scale);
        for (const QPoint step : c.steps) {
            moved.MoveBy(step.x(), step.y());
            SCOPED_TRACE(testing::Message() << "after a step of " << step.x() << "," << step.y());
            ExpectSameAsFresh(moved, OnePicture(), c.scale);
        }
    }
}

TEST(MapViewRedraw, AViewMovedOffItsMosaicAndBackDrawsWhatAFreshViewDraws)
{
    TrackView moved(Tiles(), 1.5);
    const int startX = moved.view->MapX();
    const int startY = moved.view->MapY();
    const QString startMap = moved.view->CurrentMap()->filen;
    // Far enough to leave the mosaic, which takes another tile as the frame.
    for (int i = 0; i < 4; ++i)
        moved.MoveBy(170, 0);
    ExpectSameAsFresh(moved, Tiles(), 1.5);
    // Back to where it started.
    const TMapPoint start = TrackView(Tiles(), 1.5).view->CenterPos();
    moved.view->LatLonToCenter(start.latuide, start.longtuide);
    moved.Paint();
    ExpectSameAsFresh(moved, Tiles(), 1.5);
    if (moved.view->CurrentMap()->filen == startMap) {
        EXPECT_EQ(moved.view->MapX(), startX);
        EXPECT_EQ(moved.view->MapY(), startY);
    }
}

}  // namespace
