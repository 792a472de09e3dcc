// Painting the dashboard's instruments into a picture: the speedometer, the
// odometer read-out, a lamp and a level bar in both styles, each beside the
// floor of its own size (the picture filled and a finished copy blitted onto
// it); then the whole 275 x 176 panel against one tick of an animated tank
// bar, which repaints only the strip between the bar's old and new fill. The
// strip's area comes from the paint event of a shown window and is printed
// beside the bar's and the panel's areas.
#include "bench/OffscreenBenchmarks.h"
#include "bench/RunTimesReporter.h"
#include "platform/widgets/AngularGauge.h"
#include "platform/widgets/RoundLed.h"
#include "platform/widgets/SegmentDisplay.h"
#include "platform/widgets/ValueBar.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const QSize kPanel(275, 176);
constexpr double kTickFrom = 45;  // one tick of a bar walking from 0 to 50
constexpr double kTickTo = 50;

QImage Picture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

void PaintInto(benchmark::State& state, QWidget& widget)
{
    QImage image = Picture(widget.size());
    for (auto _ : ProcessCpu(state)) {
        widget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

std::unique_ptr<AngularGauge> Speedometer()
{
    auto gauge = std::make_unique<AngularGauge>();
    gauge->setMax(160);
    gauge->setCaption(QStringLiteral("km/h"));
    gauge->setValue(57);
    return gauge;
}

void BM_PaintAngularGauge(benchmark::State& state)
{
    PaintInto(state, *Speedometer());
}
BENCHMARK(BM_PaintAngularGauge)->Unit(benchmark::kMicrosecond);

void BM_PaintSegmentDisplay(benchmark::State& state)
{
    SegmentDisplay odometer;
    odometer.setText(QStringLiteral("001234"));
    PaintInto(state, odometer);
}
BENCHMARK(BM_PaintSegmentDisplay)->Unit(benchmark::kMicrosecond);

void BM_PaintRoundLed(benchmark::State& state)
{
    RoundLed led;
    led.setColors(QColor::fromRgba(0xA0FF0000), Qt::black);
    led.setActive(true);
    PaintInto(state, led);
}
BENCHMARK(BM_PaintRoundLed)->Unit(benchmark::kMicrosecond);

void PaintBar(benchmark::State& state, TValueBarStyle style)
{
    ValueBar bar;
    bar.setStyle(style);
    bar.setValue(60);
    PaintInto(state, bar);
}

void BM_PaintValueBarGlass(benchmark::State& state)
{
    PaintBar(state, TValueBarStyle::Glass);
}
BENCHMARK(BM_PaintValueBarGlass)->Unit(benchmark::kMicrosecond);

void BM_PaintValueBarMetal(benchmark::State& state)
{
    PaintBar(state, TValueBarStyle::Metal);
}
BENCHMARK(BM_PaintValueBarMetal)->Unit(benchmark::kMicrosecond);

// The floor of a picture of w x h: filled, and a finished copy blitted onto it.
void BM_BlitFloor(benchmark::State& state)
{
    const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QImage finished = Picture(size);
    finished.fill(Qt::darkGray);
    QImage image = Picture(size);
    for (auto _ : ProcessCpu(state)) {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::black);
        p.drawImage(0, 0, finished);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BlitFloor)
    ->ArgNames({"w", "h"})
    ->Args({150, 150})
    ->Args({54, 14})
    ->Args({14, 14})
    ->Args({10, 115})
    ->Args({275, 176})
    ->Unit(benchmark::kMicrosecond);

// A panel laid out as the dashboard: speedometer with its odometer, the
// engine-speed quarter dial, three input lamps, two tank bars and the thermometer.
struct Panel {
    QWidget window;
    AngularGauge* speed = new AngularGauge(&window);
    SegmentDisplay* odometer = new SegmentDisplay(speed);
    AngularGauge* rpm = new AngularGauge(&window);
    ValueBar* tank = new ValueBar(&window);
    ValueBar* tank2 = new ValueBar(&window);
    ValueBar* temperature = new ValueBar(&window);

    Panel()
    {
        window.resize(kPanel);
        window.setAutoFillBackground(true);
        QPalette black;
        black.setColor(QPalette::Window, Qt::black);
        window.setPalette(black);
        speed->move(3, 3);
        speed->setMax(160);
        speed->setCaption(QStringLiteral("km/h"));
        speed->setValue(57);
        odometer->move(48, 96);
        odometer->setText(QStringLiteral("001234"));
        rpm->resize(55, 55);
        rpm->move(147, 3);
        rpm->setRange(0, 32);
        rpm->setArc(180, -90);
        rpm->setMajorTicks(4);
        rpm->setMinorTicks(2);
        rpm->setLabelsVisible(false);
        rpm->setNeedleColor(QColor(255, 215, 0));
        rpm->setValue(14);
        for (int i = 0; i < 3; ++i) {
            auto* lamp = new RoundLed(&window);
            lamp->move(160 + 26 * i, 60);
            lamp->setColors(QColor::fromRgba(0xA000FF00), Qt::black);
            lamp->setActive(i != 1);
        }
        temperature->resize(7, 115);
        temperature->move(160, 50);
        temperature->setRange(-20, 60);
        temperature->setValue(4);
        tank2->move(200, 50);
        tank2->setStyle(TValueBarStyle::Glass);
        tank2->setValue(70);
        tank->move(250, 50);
        tank->setStyle(TValueBarStyle::Glass);
        tank->setValue(kTickFrom);
    }
};

void BM_PaintDashboard(benchmark::State& state)
{
    Panel panel;
    PaintInto(state, panel.window);
}
BENCHMARK(BM_PaintDashboard)->Unit(benchmark::kMicrosecond);

// One tick of the tank bar: the value moves and only its strip is painted
// again, as the window's backing store paints an update of that region.
void BM_BarTickRepaint(benchmark::State& state)
{
    Panel panel;
    QImage image = Picture(kPanel);
    panel.window.render(&image);
    bool up = true;
    for (auto _ : ProcessCpu(state)) {
        const double from = up ? kTickFrom : kTickTo;
        const double to = up ? kTickTo : kTickFrom;
        panel.tank->setValue(to);
        const QRect strip = ValueBarRepaintRect(panel.tank->size(), Qt::Vertical, 0, 100, from, to);
        panel.tank->render(&image, panel.tank->pos() + strip.topLeft(), QRegion(strip));
        benchmark::DoNotOptimize(image.constBits());
        up = !up;
    }
}
BENCHMARK(BM_BarTickRepaint)->Unit(benchmark::kMicrosecond);

// What a shown window repaints for one tick of the tank bar, from its paint event.
class PaintRegion : public QObject {
public:
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

long long TickRepaintArea()
{
    Panel panel;
    panel.window.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    PaintRegion paints;
    panel.tank->installEventFilter(&paints);
    panel.tank->setValue(kTickTo);
    for (int i = 0; i < 20 && paints.region.isEmpty(); ++i)
        QCoreApplication::processEvents();
    long long area = 0;
    for (const QRect& r : paints.region)
        area += static_cast<long long>(r.width()) * r.height();
    return area;
}

class GaugesReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const struct {
            const char* name;
            const char* floor;
        } pairs[] = {
            {"BM_PaintAngularGauge", "BM_BlitFloor/w:150/h:150"},
            {"BM_PaintSegmentDisplay", "BM_BlitFloor/w:54/h:14"},
            {"BM_PaintRoundLed", "BM_BlitFloor/w:14/h:14"},
            {"BM_PaintValueBarGlass", "BM_BlitFloor/w:10/h:115"},
            {"BM_PaintValueBarMetal", "BM_BlitFloor/w:10/h:115"},
            {"BM_PaintDashboard", "BM_BlitFloor/w:275/h:176"},
        };
        for (const auto& p : pairs) {
            const double s = Seconds(p.name);
            const double floor = Seconds(p.floor);
            if (s > 0 && floor > 0)
                std::printf("%s: %.1f us, %.1fx its blit floor of %.2f us\n", p.name, s * 1e6, s / floor, floor * 1e6);
        }
        const double panel = Seconds("BM_PaintDashboard");
        const double tick = Seconds("BM_BarTickRepaint");
        if (panel > 0 && tick > 0)
            std::printf("a tank bar tick: %.2f us, %.3f of a whole panel paint (%.1f us)\n", tick * 1e6, tick / panel,
                        panel * 1e6);
        const long long bar = 10LL * 115;
        const long long whole = static_cast<long long>(kPanel.width()) * kPanel.height();
        std::printf("a tank bar tick repaints %lld px: %.3f of the bar (%lld px), %.4f of the panel (%lld px)\n",
                    tickArea, static_cast<double>(tickArea) / bar, bar, static_cast<double>(tickArea) / whole, whole);
    }

    long long tickArea = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    GaugesReporter reporter;
    return RunOffscreenBenchmarks<QApplication>(argc, argv, reporter,
                                                [&reporter] { reporter.tickArea = TickRepaintArea(); });
}
