// The map view at 1920 x 1080 over 70 stored 256-pixel web tiles at scale
// 1.5, with 500 captioned GPS objects and a 20,000-point track:
// - a still repaint: the composed picture rebuilt from the visible part, the
//   overlays and the objects' cached pass (needs 25 frames a second);
// - a redraw after a move: the mosaic stretched into the visible part again
//   and the objects placed afresh (at most 1.5 times a still repaint);
// - the mosaic rebuilt from the tile folder after the tile cache is cleared,
//   as a finished download makes it (at most 1.5 times decoding the same
//   tile files with QImage alone, measured in the same run).
// And the map window as the harness opens it (1000 x 700 at scale 1 over the
// same tiles) with 10,000 objects of an account, each a captioned GPS glyph
// as the window adds them: a repaint needs 50 ms at most.
#include "bench/OffscreenBenchmarks.h"
#include "bench/RunTimesReporter.h"
#include "bench/SmokeRun.h"
#include "monitoring/harness/MapMonitorWindow.h"
#include "monitoring/map/TileMaths.h"
#include "monitoring/map/uGoogleMapStructure.h"
#include "monitoring/map/uMapObjects.h"
#include "monitoring/map/uMapPainters.h"
#include "monitoring/map/uMultiMapObjects.h"
#include "monitoring/mapview/uMapView.h"
#include "platform/Numbers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kScale = 1.5;
constexpr int kZoom = TGoogleMapStructure::kStartZoom;
// The tiles stored: 10 columns and 7 rows around the view's centre.
constexpr int kTileColumns = 10;
constexpr int kTileRows = 7;
// Fewer objects and points in the smoke run.
const int kGpsObjects = BenchSize(500, 50);
const int kTrackPoints = BenchSize(20000, 1000);
// Needs: 25 frames a second; a move and a rebuild 1.5 times their references.
constexpr double kStillFramesFloor = 25;
constexpr double kMoveRatioCeiling = 1.5;
constexpr double kRebuildRatioCeiling = 1.5;
// The map window: an account's objects, and a repaint's ceiling.
const int kFleetObjects = BenchSize(10000, 300);
constexpr double kFleetRepaintCeilingMs = 50;

// A tile with something of a map in it, so decoding it costs what a real
// tile costs: land bands, a few roads, a river and some labels.
QImage MakeTile(int x, int y)
{
    QImage tile(kTileSize, kTileSize, QImage::Format_RGB32);
    std::mt19937 random(unsigned(x * 131 + y));
    std::uniform_int_distribution<int> shade(-12, 12), pos(0, kTileSize);
    tile.fill(QColor(0xEE, 0xEA, 0xE0));
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(pos(random), pos(random), 80, 60), QColor(0xC8 + shade(random), 0xE0 + shade(random), 0xB0));
    p.setPen(QPen(QColor(0x9C, 0xC0, 0xE8), 6));
    p.drawLine(0, pos(random), kTileSize, pos(random));
    p.setPen(QPen(QColor(0xF8, 0xC0, 0x60), 4));
    for (int i = 0; i < 4; ++i)
        p.drawLine(pos(random), pos(random), pos(random), pos(random));
    p.setPen(QColor(0x40, 0x40, 0x40));
    for (int i = 0; i < 5; ++i)
        p.drawText(pos(random) / 2, pos(random), QStringLiteral("Село %1").arg(i));
    return tile;
}

// The stored tiles: 10 columns and 7 rows around the start point, made once.
struct TileFolder {
    QTemporaryDir root;
    QStringList files;

    TileFolder()
    {
        const TMapPoint centre{TMapView::kStartLat, TMapView::kStartLon};
        const QString folder = root.path() + QStringLiteral("/m/") + QString::number(kZoom) + QLatin1Char('/');
        QDir().mkpath(folder);
        const TTileXY c = LatLonToTile(kZoom, centre.latuide, centre.longtuide);
        for (int row = 0; row < kTileRows; ++row)
            for (int col = 0; col < kTileColumns; ++col) {
                const int x = c.x - kTileColumns / 2 + col;
                const int y = c.y - kTileRows / 2 + row;
                const QString file = folder + QStringLiteral("%1.%2.png").arg(x).arg(y);
                MakeTile(x, y).save(file, "PNG");
                files << file;
            }
    }

    std::unique_ptr<TGoogleMapStructure> Source() const
    {
        return std::make_unique<TGoogleMapStructure>(root.path() + QLatin1Char('/'));
    }
};

const TileFolder& Tiles()
{
    static const TileFolder tiles;
    return tiles;
}

struct Bench {
    QWidget host;
    TMapView* view = nullptr;
    TGoogleMapStructure* source = nullptr;
    TMapPoint centre{TMapView::kStartLat, TMapView::kStartLon};
    const QStringList& tileFiles = Tiles().files;

    Bench()
    {
        host.resize(kWidth, kHeight);
        view = new TMapView(&host);
        view->setGeometry(0, 0, kWidth, kHeight);
        auto tiles = Tiles().Source();
        source = tiles.get();
        view->ReadMapStructure(QString(), std::move(tiles), false);
        view->SetScaleWithoutPosChange(kScale);
        view->LatLonToCenter(centre.latuide, centre.longtuide);
        view->AskRepaint();
        view->onIdle();

        std::mt19937 random(18);
        std::uniform_real_distribution<double> rx(40, kWidth - 240), ry(40, kHeight - 40);
        std::uniform_real_distribution<float> course(0, 360), speed(0, 90);
        for (int i = 0; i < kGpsObjects; ++i) {
            auto o = std::make_unique<TLabeledMapObject>(view, true);
            auto gps = std::make_unique<TGPSPObject>();
            gps->size = 8;
            gps->visible = true;
            gps->angle = course(random);
            gps->speed = i % 5 == 0 ? 0 : speed(random);
            o->SetPaintObject(std::move(gps));
            o->SetCoord(view->ViewToLatLon(rx(random), ry(random)));
            o->SetCaption(QStringLiteral("<b>CA %1 AB</b><br><#C00000>%2 km/h</#>")
                              .arg(IntToStr(1000 + i), IntToStr(RoundToInt(speed(random)))));
            view->AddObject(QStringLiteral("positions"), QStringLiteral("gps%1").arg(i), std::move(o));
        }
        auto track = std::make_unique<TMultiMapObject>(view, true);
        track->points_distance = 20;
        for (int i = 0; i < kTrackPoints; ++i) {
            // A spiral drive over the whole view.
            const double t = i / double(kTrackPoints);
            const double angle = t * 40 * std::numbers::pi;
            const double radius = 30 + t * 500;
            auto dot = std::make_unique<TGPSPObject>();
            dot->size = 3;
            dot->visible = true;
            dot->draw_arrows = false;
            track->AddPoint(std::move(dot), view->ViewToLatLon(kWidth / 2 + radius * 1.6 * std::cos(angle),
                                                               kHeight / 2 + radius * std::sin(angle)));
        }
        view->AddObject(QStringLiteral("tracks"), QStringLiteral("track"), std::move(track));
        view->AskRepaint();
        view->onIdle();
    }

    // What a rebuild reads: the files of the mosaic.
    QStringList MosaicFiles() const
    {
        QStringList files;
        for (const TBMPMap& e : view->Mosaic())
            files << e.map->filen;
        return files;
    }
};

// Made at first use, freed before the application object goes.
std::unique_ptr<Bench> theBench;

Bench& TheBench()
{
    if (!theBench)
        theBench = std::make_unique<Bench>();
    return *theBench;
}

// The harness's map window over the stored tiles with an account's objects
// spread over the whole view, as the window adds them: a plate in bold over
// each GPS glyph, one object in five standing.
struct FleetWindow {
    TMapMonitorWindow window;
    TMapView* view = window.view();
    int step = 1;

    FleetWindow()
    {
        view->resize(kMapWindowViewWidth, kMapWindowViewHeight);
        view->ReadMapStructure(QString(), Tiles().Source(), false);
        std::mt19937 random(38);
        std::uniform_real_distribution<double> rx(0, kMapWindowViewWidth), ry(0, kMapWindowViewHeight);
        std::uniform_real_distribution<double> course(0, 360), speed(1, 90);
        const QString letters = QStringLiteral("ABCEHKMOPTXY");
        std::vector<TFleetPosition> fleet;
        fleet.reserve(kFleetObjects);
        for (int i = 0; i < kFleetObjects; ++i) {
            TFleetPosition p;
            p.id = 1001 + i;
            p.caption = QStringLiteral("CA %1 %2%3")
                            .arg(IntToStr(1000 + i % 9000), letters[i % letters.size()],
                                 letters[i / letters.size() % letters.size()]);
            p.at = view->ViewToLatLon(rx(random), ry(random));
            p.speed = i % 5 == 0 ? 0 : speed(random);
            p.course = course(random);
            fleet.push_back(p);
        }
        AddFleetObjects(*view, fleet);
        Repaint();
    }

    void Repaint()
    {
        view->AskRepaint();
        view->onIdle();
        benchmark::DoNotOptimize(view->Offscreen().constBits());
    }
};

std::unique_ptr<FleetWindow> theFleet;

FleetWindow& TheFleet()
{
    if (!theFleet)
        theFleet = std::make_unique<FleetWindow>();
    return *theFleet;
}

// A repaint of the still map window: what the view does five times a second.
void BM_MapWindowRepaint(benchmark::State& state)
{
    FleetWindow& f = TheFleet();
    for (auto _ : ProcessCpu(state))
        f.Repaint();
    state.counters["objects"] = kFleetObjects;
}
BENCHMARK(BM_MapWindowRepaint)->Unit(benchmark::kMillisecond);

// A repaint after the map moved by a pixel: every object placed afresh.
void BM_MapWindowRepaintAfterMove(benchmark::State& state)
{
    FleetWindow& f = TheFleet();
    for (auto _ : ProcessCpu(state)) {
        f.view->SetMapOrigin(f.view->MapX() + f.step, f.view->MapY());
        f.step = -f.step;
        f.view->updateCenterAndVisibleRect();
        f.view->redrawVisiblePart(false);
        f.Repaint();
    }
    state.counters["objects"] = kFleetObjects;
}
BENCHMARK(BM_MapWindowRepaintAfterMove)->Unit(benchmark::kMillisecond);

void BM_StillRepaint(benchmark::State& state)
{
    Bench& b = TheBench();
    for (auto _ : ProcessCpu(state)) {
        b.view->AskRepaint();
        b.view->onIdle();
        benchmark::DoNotOptimize(b.view->Offscreen().constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StillRepaint)->Unit(benchmark::kMillisecond);

void BM_RedrawAfterMove(benchmark::State& state)
{
    Bench& b = TheBench();
    int step = 1;
    for (auto _ : ProcessCpu(state)) {
        // Back and forth by a picture pixel, within the mosaic.
        b.view->SetMapOrigin(b.view->MapX() + step, b.view->MapY());
        step = -step;
        b.view->updateCenterAndVisibleRect();
        b.view->redrawVisiblePart(false);
        b.view->AskRepaint();
        b.view->onIdle();
        benchmark::DoNotOptimize(b.view->Offscreen().constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedrawAfterMove)->Unit(benchmark::kMillisecond);

// The stretch of the mosaic into the visible part alone.
void BM_StretchMosaic(benchmark::State& state)
{
    Bench& b = TheBench();
    b.view->setMustSearch(false);
    for (auto _ : ProcessCpu(state)) {
        b.view->redrawVisiblePart(false);
        benchmark::DoNotOptimize(b.view->VisiblePart().constBits());
    }
    b.view->setMustSearch(true);
}
BENCHMARK(BM_StretchMosaic)->Unit(benchmark::kMillisecond);

void BM_RebuildFromFolder(benchmark::State& state)
{
    Bench& b = TheBench();
    for (auto _ : ProcessCpu(state)) {
        b.source->ClearTileCache();
        b.view->LatLonToCenter(b.centre.latuide, b.centre.longtuide);
        b.view->EnsureOffscreen();
        benchmark::DoNotOptimize(b.view->VisiblePart().constBits());
    }
    state.counters["tiles"] = double(b.view->Mosaic().size());
}
BENCHMARK(BM_RebuildFromFolder)->Unit(benchmark::kMillisecond);

// The reference: the same tile files decoded by QImage alone.
void BM_DecodeMosaicFiles(benchmark::State& state)
{
    Bench& b = TheBench();
    const QStringList files = b.MosaicFiles();
    for (auto _ : ProcessCpu(state))
        for (const QString& file : files) {
            QImage image(file);
            benchmark::DoNotOptimize(image.constBits());
        }
    state.counters["tiles"] = double(files.size());
}
BENCHMARK(BM_DecodeMosaicFiles)->Unit(benchmark::kMillisecond);

// For comparison: all 70 stored tiles decoded by QImage alone.
void BM_DecodeAllStoredTiles(benchmark::State& state)
{
    Bench& b = TheBench();
    for (auto _ : ProcessCpu(state))
        for (const QString& file : b.tileFiles) {
            QImage image(file);
            benchmark::DoNotOptimize(image.constBits());
        }
    state.counters["tiles"] = double(b.tileFiles.size());
}
BENCHMARK(BM_DecodeAllStoredTiles)->Unit(benchmark::kMillisecond);

class FloorReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        TRunTimesReporter::Finalize();
        const double still = Seconds("BM_StillRepaint");
        const double move = Seconds("BM_RedrawAfterMove");
        const double stretch = Seconds("BM_StretchMosaic");
        const double rebuild = Seconds("BM_RebuildFromFolder");
        const double decode = Seconds("BM_DecodeMosaicFiles");
        const double decodeAll = Seconds("BM_DecodeAllStoredTiles");
        const int tiles = int(TheBench().MosaicFiles().size());
        std::printf("%dx%d, scale %.1f, %d stored tiles, %d captioned GPS objects, a %d-point track:\n", kWidth,
                    kHeight, kScale, kTileColumns * kTileRows, kGpsObjects, kTrackPoints);
        if (still > 0)
            std::printf("  still repaint %.2f ms = %.1f frames/s (needs >= %.0f)\n", still * 1e3, 1 / still,
                        kStillFramesFloor);
        if (still > 0 && move > 0)
            std::printf("  redraw after a move %.2f ms = %.2fx a still repaint (needs <= %.1fx); the stretch "
                        "alone %.2f ms\n",
                        move * 1e3, move / still, kMoveRatioCeiling, stretch * 1e3);
        const double fleet = Seconds("BM_MapWindowRepaint");
        const double fleetMoved = Seconds("BM_MapWindowRepaintAfterMove");
        if (fleet > 0)
            std::printf("map window %dx%d with %d captioned objects: repaint %.2f ms process CPU, %.2f ms wall "
                        "(needs <= %.0f ms); after a move %.2f ms process CPU, %.2f ms wall\n",
                        kMapWindowViewWidth, kMapWindowViewHeight, kFleetObjects, fleet * 1e3,
                        WallSeconds("BM_MapWindowRepaint") * 1e3, kFleetRepaintCeilingMs, fleetMoved * 1e3,
                        WallSeconds("BM_MapWindowRepaintAfterMove") * 1e3);
        if (fleet > 0)
            std::printf("  caption pictures kept: %.1f MB, %.0f bytes a captioned object of both views\n",
                        double(TLabeledMapObject::CaptionPictureBytes()) / (1 << 20),
                        double(TLabeledMapObject::CaptionPictureBytes()) / (kFleetObjects + kGpsObjects));
        if (rebuild > 0 && decode > 0)
            std::printf("  mosaic of %d tiles rebuilt from the folder %.2f ms = %.2fx decoding its files with "
                        "QImage alone, %.2f ms (needs <= %.1fx); all %d stored tiles decode in %.2f ms\n",
                        tiles, rebuild * 1e3, rebuild / decode, decode * 1e3, kRebuildRatioCeiling,
                        kTileColumns * kTileRows, decodeAll * 1e3);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    FloorReporter reporter;
    return RunOffscreenBenchmarks<QApplication>(argc, argv, reporter, {}, [] {
        theBench.reset();
        theFleet.reset();
    });
}
