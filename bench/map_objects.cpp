// The map view's object drawing at 1920 x 1080: a full layer pass (every
// object asked whether it shows, placed and drawn) and a cached pass (the
// objects of the last full pass drawn again from their placement cache) over
// 500 captioned GPS positions and a 20,000-point track, each frame starting
// with the map picture blitted in. The floor: that bare full-frame blit
// alone, in the same run. And the reading of a stored polygon's text of
// 10,000 and of 100,000 points: linear reading keeps their ratio near 10.
#include "bench/OffscreenBenchmarks.h"
#include "bench/RunTimesReporter.h"
#include "bench/SmokeRun.h"
#include "monitoring/map/MapColors.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uMapObjectText.h"
#include "monitoring/map/uMultiMapObjects.h"
#include "monitoring/map/uUserMapObjects.h"
#include "platform/Numbers.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Fewer objects and points in the smoke run.
const int kGpsObjects = BenchSize(500, 50);
const int kTrackPoints = BenchSize(20000, 1000);
// The points of the two polygon texts read, ten times apart.
const std::array<int, 2> kPolygonPoints = BenchSize(std::array{10000, 100000}, std::array{1000, 10000});
// Pixels per degree of the view's map, both ways.
constexpr double kPixelsPerDegree = 2000;
constexpr double kTopLat = 42.9;
constexpr double kLeftLon = 23.0;

// Maps a picture pixel to a map point: x adds longitude and y takes away latitude, at 2000 pixels
// a degree. For example, At(0, 0) is (42.9, 23.0) and At(1920, 1080) is (42.36, 23.96).
TMapPoint At(double x, double y)
{
    return MapPoint(kTopLat - y / kPixelsPerDegree, kLeftLon + x / kPixelsPerDegree);
}

TMapRect ViewRect()
{
    // The right and bottom edges follow from At at the frame's far corner: 23.0 + 1920 / 2000 =
    // 23.96 and 42.9 − 1080 / 2000 = 42.36.
    const double right = kLeftLon + kWidth / kPixelsPerDegree;
    const double bottom = kTopLat - kHeight / kPixelsPerDegree;
    // Gives the lat/lon pairs of the frame's four corners as At maps them, then the frame's pixel
    // size, so the view rect covers exactly the picture.
    return TMapRect(kTopLat, kLeftLon, kTopLat, right, bottom, kLeftLon, bottom, right, kWidth, kHeight);
}

// A view's frame: the map picture under its objects.
struct Scene {
    // The map is drawn once in the constructor. The frame is what every benchmark pass paints
    // into, after Blit copies the map over it.
    QImage map{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    TMapRect rect = ViewRect();
    TMapLayersList layers;

    Scene()
    {
        // A map-like picture: bands of land colours with roads across.
        QPainter p(&map);
        // Draws 40-pixel bands whose colour cycles with the band index. For band 7, red is 0xE8 +
        // 1·4 = 0xEC and blue is 0xD8 − 2·6 = 0xCC.
        for (int y = 0; y < kHeight; y += 40)
            p.fillRect(0, y, kWidth, 40, QColor(0xE8 + (y / 40) % 3 * 4, 0xE4, 0xD8 - (y / 40) % 5 * 6));
        p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 5));
        // Draws white diagonal roads every 160 pixels, each ending 300 pixels to the right of
        // where it starts.
        for (int x = 0; x < kWidth; x += 160)
            p.drawLine(x, 0, x + 300, kHeight);
        p.end();

        // A fixed seed places the same objects on every run. The order of the random draws below
        // also fixes the scene, so reordering them moves every object.
        std::mt19937 random(18);
        // Keeps positions 40 pixels from the top, left and bottom edges and 240 pixels from the
        // right edge.
        std::uniform_real_distribution<double> rx(40, kWidth - 240), ry(40, kHeight - 40);
        std::uniform_real_distribution<float> course(0, 360), speed(0, 90);
        TMapObjectsLayer* positions = layers.AddLayer(QStringLiteral("positions"));
        for (int i = 0; i < kGpsObjects; ++i) {
            auto o = std::make_unique<TLabeledMapObject>(nullptr, true);
            auto gps = std::make_unique<TGPSPObject>();
            gps->size = 8;
            gps->visible = true;
            gps->angle = course(random);
            // Every fifth object stands at speed 0, starting with object 0.
            gps->speed = i % 5 == 0 ? 0 : speed(random);
            o->SetPaintObject(std::move(gps));
            o->SetCoord(At(rx(random), ry(random)));
            // The caption's speed is a fresh draw, so it differs from the glyph's speed.
            o->SetCaption(QStringLiteral("<b>CA %1 AB</b><br><#C00000>%2 km/h</#>")
                              .arg(IntToStr(1000 + i), IntToStr(RoundToInt(speed(random)))));
            positions->AddObject(QStringLiteral("gps%1").arg(i), std::move(o));
        }

        TMapObjectsLayer* tracks = layers.AddLayer(QStringLiteral("tracks"));
        auto track = std::make_unique<TMultiMapObject>(nullptr, true);
        track->points_distance = 20;
        // The track's colour changes every 2,500 points and cycles through these four. For
        // example, point 7,600 takes colours[7600 / 2500 % 4] = colours[3].
        const TColor colours[] = {0x00C00000, 0x0000A000, 0x000000C0, 0x000080FF};
        for (int i = 0; i < kTrackPoints; ++i) {
            // A spiral drive over the whole frame, a point every 2 pixels or so.
            const double t = i / double(kTrackPoints);
            // Over the track, t runs from 0 to 1, giving 20 turns while the radius grows from 30
            // to 530. Widened 1.6 times in x, the last turn spans x 112..1808 and y 10..1070,
            // still inside the frame.
            const double angle = t * 40 * std::numbers::pi;
            const double radius = 30 + t * 500;
            auto dot = std::make_unique<TGPSPObject>();
            dot->size = 3;
            dot->visible = true;
            dot->draw_arrows = false;
            dot->fgColor = colours[(i / 2500) % 4];
            track->AddPoint(std::move(dot), At(kWidth / 2 + radius * 1.6 * std::cos(angle),
                                               kHeight / 2 + radius * std::sin(angle)));
        }
        tracks->AddObject(QStringLiteral("track"), std::move(track));
    }

    // Overwrites every frame pixel with the map, so no pass sees what the previous pass drew.
    void Blit()
    {
        QPainter p(&frame);
        p.drawImage(0, 0, map);
    }

    void Objects(int mapX = 0) { layers.Paint(&frame, mapX, 0, 1.0, rect, rect, TPaintMethod{}); }
};

// A function-local static builds the scene on first use. Every benchmark shares it, so layer
// visibility and the visible-object list carry over from one benchmark to the next.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void Frames(benchmark::State& state)
{
    // Counting one item per iteration makes the report's items-per-second read as frames per
    // second.
    state.SetItemsProcessed(state.iterations());
}

void BM_BlitFloor(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : ProcessCpu(state)) {
        s.Blit();
        benchmark::DoNotOptimize(s.frame.constBits());
    }
    Frames(state);
}
BENCHMARK(BM_BlitFloor)->Unit(benchmark::kMillisecond);

void BM_FullLayerPass(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : ProcessCpu(state)) {
        s.Blit();
        // Emptying the visible-object list before each pass makes every object be tested, placed
        // and drawn again, giving a full pass.
        s.layers.resetVisibleObjects();
        s.Objects();
        benchmark::DoNotOptimize(s.frame.constBits());
    }
    // Expects one visible entry per GPS object plus one for the single track object.
    if (s.layers.visibleObjects.count() != kGpsObjects + 1)
        state.SkipWithError("not every object was drawn");
    Frames(state);
}
BENCHMARK(BM_FullLayerPass)->Unit(benchmark::kMillisecond);

// A full pass of a view that moves by one pixel every frame: every object
// is placed afresh and the track's lines are drawn anew.
void BM_PanLayerPass(benchmark::State& state)
{
    Scene& s = TheScene();
    int mapX = 0;
    for (auto _ : ProcessCpu(state)) {
        // mapX alternates 0, 1, 0, … so each frame's origin differs from the last by one pixel.
        mapX = 1 - mapX;
        s.Blit();
        s.layers.resetVisibleObjects();
        s.Objects(mapX);
        benchmark::DoNotOptimize(s.frame.constBits());
    }
    // Clears the placements left at the last offset, so a later benchmark does not start from
    // them.
    s.layers.resetVisibleObjects();
    Frames(state);
}
BENCHMARK(BM_PanLayerPass)->Unit(benchmark::kMillisecond);

void BM_CachedLayerPass(benchmark::State& state)
{
    Scene& s = TheScene();
    // One untimed full pass fills the visible-object list. The timed loop then never resets it, so
    // it measures only the cached pass.
    s.layers.resetVisibleObjects();
    s.Blit();
    s.Objects();
    for (auto _ : ProcessCpu(state)) {
        s.Blit();
        s.Objects();
        benchmark::DoNotOptimize(s.frame.constBits());
    }
    Frames(state);
}
BENCHMARK(BM_CachedLayerPass)->Unit(benchmark::kMillisecond);

// The cached pass over one layer alone: where the time of a frame goes.
void CachedLayerAlone(benchmark::State& state, int shown)
{
    Scene& s = TheScene();
    // Layer indices follow the order Scene added them: 0 is positions and 1 is tracks.
    for (int i = 0; i < s.layers.count(); ++i)
        s.layers.layer(i)->visible = i == shown;
    s.layers.resetVisibleObjects();
    s.Blit();
    s.Objects();
    for (auto _ : ProcessCpu(state)) {
        s.Blit();
        s.Objects();
        benchmark::DoNotOptimize(s.frame.constBits());
    }
    // Restores both layers and empties the list, so later benchmarks see the whole scene again.
    for (int i = 0; i < s.layers.count(); ++i)
        s.layers.layer(i)->visible = true;
    s.layers.resetVisibleObjects();
    Frames(state);
}

void BM_CachedPositionsAlone(benchmark::State& state)
{
    CachedLayerAlone(state, 0);
}
BENCHMARK(BM_CachedPositionsAlone)->Unit(benchmark::kMillisecond);

void BM_CachedTrackAlone(benchmark::State& state)
{
    CachedLayerAlone(state, 1);
}
BENCHMARK(BM_CachedTrackAlone)->Unit(benchmark::kMillisecond);

QString PolygonText(int points)
{
    // Builds pipe-separated key=value text with two fields per point, so its length grows linearly
    // with the count. With 2 points it holds coord.0.lat, coord.0.lon, coord.1.lat and coord.1.lon
    // after the count.
    QString text = QStringLiteral("|type=TUserRegionMapObject|objectsCount=") + IntToStr(points);
    for (int i = 0; i < points; ++i) {
        // Steps of 1e-6 degrees give every coordinate a distinct value.
        text += QStringLiteral("|coord.") + IntToStr(i) + QStringLiteral(".lat=") + ObjectTextReal(42 + i * 1e-6);
        text += QStringLiteral("|coord.") + IntToStr(i) + QStringLiteral(".lon=") + ObjectTextReal(23 + i * 1e-6);
    }
    return text + QStringLiteral("||lbl.capt=Polygon|coord.lat=42|coord.lon=23|");
}

void BM_PolygonTextRead(benchmark::State& state)
{
    const int points = int(state.range(0));
    const QString text = PolygonText(points);
    const TMapTexts labels;
    for (auto _ : ProcessCpu(state)) {
        // The region is built inside the loop, so each read starts from an empty object.
        TUserRegionMapObject region(nullptr, true);
        region.InitFromString(labels, text);
        // Fails the run if any point is dropped. Reading the last point keeps the whole read from
        // being optimised away.
        if (region.objectsCount() != points)
            state.SkipWithError("points lost");
        benchmark::DoNotOptimize(region.point(points - 1).coord);
    }
    // Items are points, so items per second compares the two sizes directly.
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["points"] = points;
}
// Each Arg becomes a run named BM_PolygonTextRead/<points>, which the reporter rebuilds with
// withPoints.
BENCHMARK(BM_PolygonTextRead)->Arg(kPolygonPoints[0])->Arg(kPolygonPoints[1])->Unit(benchmark::kMillisecond);

// The shared field reader alone (core's one-pass reader and its point
// count), on which the polygon read stands.
void BM_FieldReaderAlone(benchmark::State& state)
{
    const int points = int(state.range(0));
    const QString text = PolygonText(points);
    for (auto _ : ProcessCpu(state)) {
        // The keys are built inside the loop, so parsing the text is part of the time.
        const TPipeKeyValues keys(text);
        benchmark::DoNotOptimize(ReadObjectsCount(keys));
    }
}
BENCHMARK(BM_FieldReaderAlone)->Arg(kPolygonPoints[0])->Arg(kPolygonPoints[1])->Unit(benchmark::kMillisecond);

class MapObjectsReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        // Prints the usual table first; the summary lines below follow it.
        ConsoleReporter::Finalize();
        const double blit = Seconds("BM_BlitFloor");
        const double full = Seconds("BM_FullLayerPass");
        const double pan = Seconds("BM_PanLayerPass");
        const double positions = Seconds("BM_CachedPositionsAlone");
        const double track = Seconds("BM_CachedTrackAlone");
        // Rebuilds the name the benchmark library gives an Arg run, for example
        // "BM_FieldReaderAlone/10000".
        const auto withPoints = [](const char* benchmark, int points) {
            return std::string(benchmark) + '/' + std::to_string(points);
        };
        const double reader10 = Seconds(withPoints("BM_FieldReaderAlone", kPolygonPoints[0]));
        const double reader100 = Seconds(withPoints("BM_FieldReaderAlone", kPolygonPoints[1]));
        const double cached = Seconds("BM_CachedLayerPass");
        const double small = Seconds(withPoints("BM_PolygonTextRead", kPolygonPoints[0]));
        const double large = Seconds(withPoints("BM_PolygonTextRead", kPolygonPoints[1]));
        // Each line prints only when all of its times are positive, so a run filtered to some
        // benchmarks skips the lines it cannot fill.
        if (blit > 0 && full > 0 && cached > 0)
            std::printf("1920x1080, %d captioned GPS objects and a %d-point track: full pass %.2f ms, cached pass "
                        "%.2f ms; bare full-frame blit %.3f ms; cached / blit %.1fx (goal <= 60x)\n",
                        kGpsObjects, kTrackPoints, full * 1e3, cached * 1e3, blit * 1e3, cached / blit);
        if (pan > 0 && positions > 0 && track > 0)
            std::printf("full pass after a one-pixel move %.2f ms; cached pass of the GPS layer alone %.2f ms, of the "
                        "track alone %.2f ms\n",
                        pan * 1e3, positions * 1e3, track * 1e3);
        // With linear reading, this ratio stays near the 10-fold ratio of the point counts.
        if (reader10 > 0 && reader100 > 0)
            std::printf("core's field reader alone: %d points %.2f ms, %d points %.2f ms; ratio %.1fx\n",
                        kPolygonPoints[0], reader10 * 1e3, kPolygonPoints[1], reader100 * 1e3, reader100 / reader10);
        if (small > 0 && large > 0)
            std::printf("polygon text read: %d points %.2f ms, %d points %.2f ms; ratio %.1fx (goal <= "
                        "15x)\n",
                        kPolygonPoints[0], small * 1e3, kPolygonPoints[1], large * 1e3, large / small);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    MapObjectsReporter reporter;
    // Runs every registered benchmark offscreen under a QGuiApplication, passing this reporter to
    // print the summary.
    return RunOffscreenBenchmarks<QGuiApplication>(argc, argv, reporter);
}
