// The dashboard's cost, read off one run:
// - ShowEvent of a CAN truck's event (every dial, light, lamp and bar set)
//   followed by a paint of the window into a picture, beside the floor of
//   the same paint alone (goal: at most 1.25x the floor);
// - one tick of a tank bar's walk, repainted through the window's backing
//   store, beside the full paint: the pixels the tick paints, every widget's
//   in the window's coordinates, are counted once (goal: at most a tenth of
//   the window's).
#include "bench/OffscreenBenchmarks.h"
#include "bench/RunTimesReporter.h"
#include "monitoring/host/MonitoringHost.h"
#include "monitoring/dashboard/uProgressFrame.h"
#include "monitoring/dashboard/uTabloForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// A CAN truck with engine speed, drivers, two lamps, a CAN tank and a CAN
// thermometer, as the object list shows one.
TUserInfo Truck()
{
    TUserInfo ui;
    ui.id = 17;
    ui.uid = QStringLiteral("358480000000001");
    ui.model = QStringLiteral("Iveco Eurocargo");
    ui.reg_number = QStringLiteral("CA1234AB");
    ui.max_speed_tablo = 180;
    ui.speed_count_thicks_tablo = 7;
    ui.HAS_GPS = true;
    ui.HAS_CANBUS = true;
    ui.HAS_OBOROTI = true;
    ui.HAS_DRIVERS = true;
    ui.ign_On_eng_On = true;
    ui.canbus_ver = 1;
    ui.cb_tank_max = 400;
    ui.cb_tank_percent_over = 90;
    ui.tank_1_tablo_field = QStringLiteral("tnk_cb");
    ui.tank_2_tablo_field = QStringLiteral("cb1");
    for (int i = 0; i < 3; ++i) {
        ui.digIN[i].tablo = i != 1;
        ui.digIN[i].on_color = QStringLiteral("FF8000");
        ui.digIN[i].off_color = QStringLiteral("402000");
        ui.digIN[i].on_caption = QStringLiteral("Вкл.");
        ui.digIN[i].off_caption = QStringLiteral("Изкл.");
    }
    return ui;
}

TCarEvent Moving()
{
    TCarEvent ev;
    ev.ign = true;
    ev.dig1 = true;
    ev.dig3 = true;
    ev.r_speed = 62.4;
    ev.r_acc = 12.6;
    ev.r_battery = 4.1;
    ev.cb_engine = true;
    ev.cb_oboroti = 10;
    ev.cb_oboroti_calc = 1500;
    ev.cb_kmmeter = 123456;
    ev.cb_tank = 50;
    ev.cb_tank_liters = 200;
    ev.cb_tmpr_1 = 5;
    ev.gps.valid = QStringLiteral("A");
    ev.gps.lat = QStringLiteral("42.69590");
    ev.gps.lon = QStringLiteral("23.32320");
    ev.driverREMOTE = QStringLiteral("1234");
    ev.driverNAME = QStringLiteral("Иван Петров");
    ev.rare.Edit().src = QStringLiteral("GPRS\t10.0.0.1");
    return ev;
}

// A shown dashboard with the event applied and its bars at rest.
struct Dashboard {
    Dashboard()
    {
        form.ShowEvent(ui, ev, false, QString(), false, false);
        form.show();
        while (!form.windowHandle() || !form.windowHandle()->isExposed())
            QCoreApplication::processEvents();
        Settle();
        picture = QImage(form.size(), QImage::Format_ARGB32_Premultiplied);
    }

    // Every bar at its target at once.
    void Settle()
    {
        for (TProgressFrame* bar : {Bar("Fuel"), Bar("fuel2"), Bar("Themperature")}) {
            while (bar->Running())
                bar->Tick();
        }
        QCoreApplication::processEvents();
    }

    // One of the dashboard's bars, by its name.
    TProgressFrame* Bar(const char* name) const { return form.findChild<TProgressFrame*>(QLatin1String(name)); }

    TTabloForm form{nullptr, MonitoringHost()};
    TProgressFrame* fuel = Bar("Fuel");
    TUserInfo ui = Truck();
    TCarEvent ev = Moving();
    QImage picture;
};

void Paint(Dashboard& d)
{
    d.picture.fill(Qt::black);
    d.form.render(&d.picture);
    benchmark::DoNotOptimize(d.picture.constBits());
}

// The floor: a paint of the dashboard as it stands.
void BM_DashboardPaint(benchmark::State& state)
{
    Dashboard d;
    for (auto _ : ProcessCpu(state))
        Paint(d);
}
BENCHMARK(BM_DashboardPaint)->Unit(benchmark::kMillisecond);

// An event shown and painted; odd and even rounds show two events, so every
// value changes.
void BM_ShowEventAndPaint(benchmark::State& state)
{
    Dashboard d;
    TCarEvent other = d.ev;
    other.r_speed = 88;
    other.cb_kmmeter += 17;
    other.cb_oboroti = 14;
    other.dig1 = false;
    bool odd = false;
    for (auto _ : ProcessCpu(state)) {
        odd = !odd;
        d.form.ShowEvent(d.ui, odd ? other : d.ev, false, QString(), false, false);
        Paint(d);
    }
}
BENCHMARK(BM_ShowEventAndPaint)->Unit(benchmark::kMillisecond);

// Whether a walk is still under way, as Running() without the timer.
bool Walking(const TProgressFrame* bar)
{
    return bar->Value() != bar->ProgressBar->value();
}

// One step of the tank bar's walk between 100 and 300 litres, repainted
// through the backing store as the event loop does.
void BM_TankBarTick(benchmark::State& state)
{
    Dashboard d;
    bool up = false;
    for (auto _ : ProcessCpu(state)) {
        if (!Walking(d.fuel)) {
            up = !up;
            d.fuel->SetValue(up ? 300 : 100);
            d.fuel->ValuesTimer->stop();
        }
        d.fuel->Tick();
        d.fuel->ValuesTimer->stop();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TankBarTick)->Unit(benchmark::kMicrosecond);

// Pixels painted in the window's coordinates, widget by widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& window) : window_(window)
    {
        window.installEventFilter(this);
        for (QWidget* child : window.findChildren<QWidget*>())
            child->installEventFilter(this);
    }

    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            painted += region.translated(widget->mapTo(&window_, QPoint(0, 0)));
        }
        return false;
    }

private:
    QWidget& window_;
};

qint64 Area(const QRegion& region)
{
    qint64 area = 0;
    for (const QRect& r : region)
        area += qint64(r.width()) * r.height();
    return area;
}

// The pixels one tick of the tank bar paints, and the window's.
struct TTickArea {
    qint64 tick = 0;
    qint64 window = 0;
};
TTickArea MeasureTickArea()
{
    Dashboard d;
    d.fuel->SetValue(300);
    d.fuel->ValuesTimer->stop();
    PaintCounter counter(d.form);
    d.fuel->Tick();
    d.fuel->ValuesTimer->stop();
    QCoreApplication::processEvents();
    return {Area(counter.painted), qint64(d.form.width()) * d.form.height()};
}

TTickArea tickArea;

class FloorReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double floor = Seconds("BM_DashboardPaint");
        const double shown = Seconds("BM_ShowEventAndPaint");
        if (floor > 0 && shown > 0)
            std::printf("ShowEvent + paint: %.3f ms, %.2fx the paint floor of %.3f ms (goal <= 1.25x)\n", shown * 1e3,
                        shown / floor, floor * 1e3);
        const double tick = Seconds("BM_TankBarTick");
        if (floor > 0 && tick > 0)
            std::printf("tank bar tick: %.1f us, %.3f of a full paint of %.3f ms\n", tick * 1e6, tick / floor,
                        floor * 1e3);
        if (tickArea.window > 0)
            std::printf("tank bar tick paints %lld of the window's %lld pixels: %.4f (goal <= 0.1)\n",
                        static_cast<long long>(tickArea.tick), static_cast<long long>(tickArea.window),
                        double(tickArea.tick) / double(tickArea.window));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    FloorReporter reporter;
    return RunOffscreenBenchmarks<QApplication>(argc, argv, reporter,
                                                [] { tickArea = MeasureTickArea(); });
}
