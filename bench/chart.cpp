// Drawing the trip report's largest chart: six series of 26,000 points at
// 1600 × 400 into an image, still and while panning, beside the floor any
// drawing of that picture pays (filling it and blitting a finished copy onto
// it), so the ratio of the two is read off one run. The goal is a frame in
// 16 ms or less; the min/max decimation per pixel column is what keeps the
// cost following the width rather than the points.
#include "bench/OffscreenBenchmarks.h"
#include "bench/ProcessCpu.h"
#include "platform/TDateTime.h"
#include "platform/widgets/Chart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kSeries = 6;
constexpr int kPoints = 26000;
const QSize kSize(1600, 400);

void Fill(TChart& chart)
{
    const double t0 = EncodeDateTime(2024, 3, 5, 6, 0, 0);
    const QColor colors[kSeries] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::darkGray};
    chart.resize(kSize);
    TChartModel& m = chart.Model();
    for (int s = 0; s < kSeries; ++s) {
        m.AddSeries(QStringLiteral("s%1").arg(s), QStringLiteral("%1").arg(s + 1), TChartSeriesKind::Stair, colors[s]);
        for (int i = 0; i < kPoints; ++i)
            m.series[static_cast<size_t>(s)].AddXY(t0 + i * 10.0 / kSecondsPerDay,
                                                   s * 4 + 2 * std::sin(i / (300.0 + 40 * s)) + (i % 1000 == 0));
    }
}

void BM_DrawChart(benchmark::State& state)
{
    TChart chart;
    Fill(chart);
    QImage image(kSize, QImage::Format_RGB32);
    for (auto _ : ProcessCpu(state)) {
        chart.RenderTo(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawChart)->Unit(benchmark::kMillisecond);

// A right-drag: every frame moves the view by 8 pixels, then draws.
void BM_PanChart(benchmark::State& state)
{
    TChart chart;
    Fill(chart);
    chart.ZoomPercent(150);
    QImage image(kSize, QImage::Format_RGB32);
    const TChartMapper map = chart.Mapper();
    int step = 0;
    for (auto _ : ProcessCpu(state)) {
        chart.Model().Pan(map, (step++ % 40) < 20 ? 8 : -8, 0);
        chart.RenderTo(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PanChart)->Unit(benchmark::kMillisecond);

// The floor: the same picture filled and a finished copy blitted onto it.
void BM_BlitFloor(benchmark::State& state)
{
    TChart chart;
    Fill(chart);
    const QImage finished = chart.ToImage(kSize);
    QImage image(kSize, QImage::Format_RGB32);
    for (auto _ : ProcessCpu(state)) {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.drawImage(0, 0, finished);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BlitFloor)->Unit(benchmark::kMillisecond);

class FrameReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports)
            if (!run.error_occurred && run.iterations > 0)
                seconds_[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(reports);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double floor = Seconds("BM_BlitFloor");
        for (const char* name : {"BM_DrawChart", "BM_PanChart"}) {
            const double s = Seconds(name);
            if (s > 0 && floor > 0)
                std::printf("%s: %.2f ms a frame (%.0f frames/s, goal 60), %.1fx the blit floor of %.2f ms\n", name,
                            s * 1e3, 1 / s, s / floor, floor * 1e3);
        }
    }

private:
    double Seconds(const std::string& name) const
    {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv)
{
    FrameReporter reporter;
    return RunOffscreenBenchmarks<QApplication>(argc, argv, reporter);
}
