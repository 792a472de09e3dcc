// Drawing 1,000 two-line map captions with markup (a bold name, a coloured
// state, an italic speed) into a 1920 x 1080 picture: wrapped once, then
// each drawn with its balloon outline and its styled text, beside the floor
// of the same captions' plain lines drawn by two bare drawText calls each.
// The ratio of the two is read off one run. Flattening the balloons alone is
// measured too: the flattener keeps its buffer, so steady painting allocates
// nothing.
#include "bench/OffscreenBenchmarks.h"
#include "bench/RunTimesReporter.h"
#include "bench/SmokeRun.h"
#include "monitoring/map/G32_Interface.h"
#include "monitoring/map/MapColors.h"
#include "monitoring/map/uTextRender.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// Captions drawn; a hundred in the smoke run.
const int kCaptions = BenchSize(1000, 100);
constexpr int kWrapWidth = 180;
const QSize kPicture(1920, 1080);

struct Caption {
    QPoint at;
    TWrapRecord record;
    QStringList plainLines;
};

QFont CaptionBaseFont()
{
    return QFont(QStringLiteral("Verdana"), 8);
}

std::vector<Caption> MakeCaptions()
{
    std::vector<Caption> captions;
    captions.reserve(kCaptions);
    for (int i = 0; i < kCaptions; ++i) {
        const QString text = QStringLiteral("<b>СА %1 ВК</b><br><#C00000>в движение</#> <i>%2 км/ч</i>")
                                 .arg(1000 + i)
                                 .arg(i % 130);
        Caption c;
        c.at = QPoint((i * 97) % (kPicture.width() - 200), (i * 53) % (kPicture.height() - 50));
        c.record = WrapText(CaptionBaseFont(), text, kWrapWidth);
        for (const QString& line : c.record.Lines)
            c.plainLines << StripTags(line);
        captions.push_back(std::move(c));
    }
    return captions;
}

QRect BoxOf(const Caption& c)
{
    return QRect(c.at, QSize(c.record.Width + 4, c.record.Height + 4));
}

void BM_DrawCaptions(benchmark::State& state)
{
    const std::vector<Caption> captions = MakeCaptions();
    QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
    TBezierFlattener flattener;
    for (auto _ : ProcessCpu(state)) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(CaptionBaseFont());
        for (const Caption& c : captions) {
            const QRect box = BoxOf(c);
            BalloonOutline(flattener, painter, FixedPoint(box.center().x(), box.center().y()),
                           ToFixed(box.width() / 2.0), ToFixed(box.height() / 2.0), ToFixed(3), 0,
                           Color32(0x00EEFFFF, 238), 15);
            DrawWrappedText(painter, box, c.record, clNone, clNone, 0, false, 0);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawCaptions)->Unit(benchmark::kMillisecond);

// The styled text alone, without the balloons.
void BM_DrawCaptionTexts(benchmark::State& state)
{
    const std::vector<Caption> captions = MakeCaptions();
    QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : ProcessCpu(state)) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(CaptionBaseFont());
        for (const Caption& c : captions)
            DrawWrappedText(painter, BoxOf(c), c.record, clNone, clNone, 0, false, 0);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawCaptionTexts)->Unit(benchmark::kMillisecond);

// The floor: the same lines without markup, two bare drawText calls a caption.
void BM_PlainTextFloor(benchmark::State& state)
{
    const std::vector<Caption> captions = MakeCaptions();
    QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : ProcessCpu(state)) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(CaptionBaseFont());
        const int ascent = painter.fontMetrics().ascent();
        const int lineHeight = painter.fontMetrics().height() + 1;
        for (const Caption& c : captions) {
            int y = c.at.y() + 2 + ascent;
            for (const QString& line : c.plainLines) {
                painter.drawText(c.at.x() + 2, y, line);
                y += lineHeight;
            }
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainTextFloor)->Unit(benchmark::kMillisecond);

// Flattening the 1,000 balloon outlines, without drawing them.
void BM_FlattenBalloons(benchmark::State& state)
{
    const std::vector<Caption> captions = MakeCaptions();
    std::vector<TArrayOfFixedPoint> outlines;
    for (const Caption& c : captions) {
        const QRect box = BoxOf(c);
        outlines.push_back(BalloonOutlinePoints(FixedPoint(box.center().x(), box.center().y()),
                                                ToFixed(box.width() / 2.0), ToFixed(box.height() / 2.0),
                                                ToFixed(3)));
    }
    const TFixedRect clip{0, 0, std::int64_t(kPicture.width()) * FixedOne,
                          std::int64_t(kPicture.height()) * FixedOne};
    TBezierFlattener flattener;
    std::size_t points = 0;
    for (auto _ : ProcessCpu(state)) {
        for (const TArrayOfFixedPoint& outline : outlines)
            points += flattener.Flatten(outline, kFlattenTolerance, clip);
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_FlattenBalloons)->Unit(benchmark::kMicrosecond);

class FloorReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double floor = Seconds("BM_PlainTextFloor");
        for (const char* name : {"BM_DrawCaptions", "BM_DrawCaptionTexts"}) {
            const double s = Seconds(name);
            if (s > 0 && floor > 0)
                std::printf("%s: %.2f ms for %d captions, %.1fx the plain-text floor of %.2f ms\n", name, s * 1e3,
                            kCaptions, s / floor, floor * 1e3);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    FloorReporter reporter;
    return RunOffscreenBenchmarks<QGuiApplication>(argc, argv, reporter);
}
