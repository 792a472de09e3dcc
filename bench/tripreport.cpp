// The double click's road to a drawn trip report, without the network: three
// days of one vehicle (about 26,000 records) as the server's reply text in
// memory, cut into lines and handed to a new trip report window in the main
// window's work area (offscreen) as the hand-over does, up to the report
// painted after the window's reportShown: interpretation, the first pass with
// the trip search, the 50 ms pause the window keeps between its passes, the
// second pass, the charts and the sensor table, and their paint. The
// window's route list and its track-data notice are answered from memory by
// a server on 127.0.0.1 in this process. Beside it, in the same run, the
// interpretation of the same lines alone. The first
// opens in the process (fresh memory, first use of fonts and widgets) are
// printed apart: the steady figure does not show them.
#include "app/net/ZelkNetLib.h"
#include "app/report/PlayDataHistoryUnit.h"
#include "app/shell/BulkDataHandOver.h"
#include "app/shell/MainUnit.h"
#include "app/state/AppState.h"
#include "bench/ClientSandbox.h"
#include "bench/RunTimesReporter.h"
#include "bench/TripHistory.h"
#include "core/history/GpsCorrection.h"
#include "core/texts/uLabels.h"
#include "platform/HeapSettings.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <thread>
#include <vector>

using namespace trip_history;

namespace {

// A report that has not come after this long has failed.
constexpr int kReportDeadlineMs = 60000;
// The pause the window keeps between its two passes, part of the road.
constexpr double kPassPauseMs = 50;

// The history as the server's reply: the lines joined by "||".
const QString& ReplyText()
{
    static const QString reply = TheHistory().lines.join(QStringLiteral("||"));
    return reply;
}

// Answers every request with the route list (the notice's reply is not read).
class RouteListServer {
public:
    RouteListServer()
    {
        const std::string body = TheHistory().routeList.toStdString();
        server_.Post(".*", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/plain; charset=utf-8");
        });
        server_.Get(".*", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/plain; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Bound and listening already: a request before the loop runs waits in the queue.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the loop has begun would be missed and the join
        // would wait for ever: let the loop begin first.
        for (int waited = 0; waited < kStartWaitMs && !server_.is_running(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RouteListServer()
    {
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }

private:
    httplib::Server server_;
    static constexpr int kStartWaitMs = 5000;
    std::thread thread_;
    int port_ = 0;
};

// The first opens in the process, in milliseconds, before the timed ones:
// fresh memory of the process and its helper threads, first use of fonts
// and widgets.
constexpr int kWarmUpOpens = 2;
std::vector<double> warmUpMs;

// Memory figures of the opens. The resident set counts what the process
// holds whatever holds it; the heap in use and the event entries' blocks
// are what the open report itself holds.
struct TOpenMemory {
    double rssBeforeFirst = 0;  // before the first open, the history made
    double rssShown = 0;        // the highest seen with a report shown
    double heldShown = 0;       // heap in use with a report shown, above that before its open
    double rssFirstShown = 0;   // with the first report shown
};
TOpenMemory openMemory;

// A "/proc/self/status" figure ("VmRSS:", "VmHWM:") in bytes; 0 when unread.
double StatusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const std::size_t keyLength = std::strlen(key);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(keyLength)).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}

// Bytes of the C library's heap in use, its own mappings included.
double HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
}

TMainForm* TheMainForm()
{
    static TMainForm* form = [] {
        auto* f = new TMainForm;
        f->findChild<QTimer*>(QStringLiteral("StartupTimer"))->stop();
        f->resize(1280, 900);
        f->show();
        return f;
    }();
    return form;
}

// One double click's road, as the hand-over goes: a window in the work
// area, the reply's lines, the window fed, up to the drawn report. False
// when the report did not come.
bool OpenReport(TMainForm* form, benchmark::State& state, bool timed)
{
    const TUserInfo& profile = TheHistory().profile;
    TTripReportWindow report(form->WorkArea());
    auto* window = static_cast<TDataHistoryForm*>(report.Widget());
    window->setWindowFlags(Qt::Widget);
    window->setGeometry(form->WorkArea()->rect());
    window->show();
    QEventLoop loop;
    bool shown = false;
    QObject::connect(window, &TDataHistoryForm::reportShown, &loop, [&] {
        shown = true;
        loop.quit();
    });
    QObject::connect(window, &TDataHistoryForm::closedWithoutTrip, &loop, &QEventLoop::quit);
    QTimer::singleShot(kReportDeadlineMs, &loop, &QEventLoop::quit);
    if (openMemory.rssBeforeFirst == 0)
        openMemory.rssBeforeFirst = StatusBytes("VmRSS:");
    const double heapBefore = HeapInUse();
    // The lines, views into the reply's text, go to the window, which lets
    // go of them once read.
    report.SetUserInfo(profile);
    report.SetDataType(0);
    report.SetEvents_FromLog(SplitHistoryReply(ReplyText()), false);
    if (!shown)
        loop.exec();
    // Drawn: what the report left to paint is painted now, as the event loop
    // would next.
    if (shown)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    if (shown) {
        if (timed)
            PauseTiming(state);
        const double rss = StatusBytes("VmRSS:");
        if (openMemory.rssFirstShown == 0)
            openMemory.rssFirstShown = rss;
        openMemory.rssShown = std::max(openMemory.rssShown, rss);
        openMemory.heldShown = std::max(openMemory.heldShown, HeapInUse() - heapBefore);
        if (timed)
            ResumeTiming(state);
    }
    if (timed)
        PauseTiming(state);
    delete window;
    if (timed)
        ResumeTiming(state);
    return shown;
}

void BM_DoubleClickToReportShown(benchmark::State& state)
{
    TMainForm* form = TheMainForm();
    for (auto _ : ProcessCpu(state)) {
        if (warmUpMs.empty()) {
            PauseTiming(state);
            for (int i = 0; i < kWarmUpOpens; ++i) {
                const auto started = std::chrono::steady_clock::now();
                const bool shown = OpenReport(form, state, false);
                warmUpMs.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
                if (!shown)
                    state.SkipWithError("the report was not shown");
            }
            ResumeTiming(state);
        }
        if (!OpenReport(form, state, true)) {
            state.SkipWithError("the report was not shown");
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(TheHistory().lines.size());
}
BENCHMARK(BM_DoubleClickToReportShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same reply cut into lines and interpreted, nothing more.
void BM_ParseAlone(benchmark::State& state)
{
    const TUserInfo& profile = TheHistory().profile;
    for (auto _ : ProcessCpu(state)) {
        const THistoryLines lines = SplitHistoryReply(ReplyText());
        auto bulk = std::make_unique<TBulkEventsStructure>();
        FinishInterpretation(*bulk, profile, InterpretEventLines(1, profile, *bulk, lines.Lines(), false));
        benchmark::DoNotOptimize(bulk->gps.data());
        PauseTiming(state);
        bulk.reset();
        ResumeTiming(state);
    }
}
BENCHMARK(BM_ParseAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

class ReportReporter : public TRunTimesReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports)
            if (!run.error_occurred && run.iterations > 0)
                realSeconds_[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        TRunTimesReporter::ReportRuns(reports);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double report = Real("BM_DoubleClickToReportShown/real_time");
        const double parse = Real("BM_ParseAlone/real_time");
        if (report > 0 && parse > 0) {
            std::printf("double click -> report drawn: %.1f ms (goal 100 ms; of it %.0f ms the window's pause "
                        "between its passes); the parse alone: %.1f ms (%.1fx)\n",
                        report * 1e3, kPassPauseMs, parse * 1e3, report / parse);
            // The pause is the same in a fast period of the machine as in a
            // slow one; the rest follows the machine as the parse does.
            const double work = report * 1e3 - kPassPauseMs;
            std::printf("outside the pause: %.1f ms, %.2fx the parse alone\n", work, work / (parse * 1e3));
        }
        for (size_t i = 0; i < warmUpMs.size(); ++i)
            std::printf("open %zu in the process, before the timed ones: %.1f ms\n", i + 1, warmUpMs[i]);
        if (openMemory.rssShown > 0) {
            const double records = static_cast<double>(TheHistory().bulk.bss.size());
            constexpr double kMB = 1 << 20;
            std::printf("resident with a report shown: %.1f MB (%.1f MB before the first open, the history's "
                        "lines and reply text made); peak %.1f MB\n",
                        openMemory.rssShown / kMB, openMemory.rssBeforeFirst / kMB, StatusBytes("VmHWM:") / kMB);
            std::printf("the first open grows the resident set by %.2f KB per record; an open report holds "
                        "%.2f KB of heap per record besides its event entries' own blocks (%.0f records)\n",
                        (openMemory.rssFirstShown - openMemory.rssBeforeFirst) / records / 1024,
                        openMemory.heldShown / records / 1024, records);
        }
    }

private:
    double Real(const std::string& name) const
    {
        const auto it = realSeconds_.find(name);
        return it == realSeconds_.end() ? 0 : it->second;
    }
    std::map<std::string, double> realSeconds_;
};

}  // namespace

int main(int argc, char** argv)
{
    // The heap as the client sets it.
    if (!KeepFreedHeapMemoryForReuse())
        std::printf("the C library's heap keeps its own settings here\n");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    if (!EnterClientSandbox(folder))
        return 1;

    QApplication app(argc, argv);
    ApplicationTexts().InitVars();
    FixInvalidGpsCoordinates = true;
    RouteListServer routes;
    RequestContext.LoginRecord = {QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("bg")};
    TMyProxy& proxy = RequestContext.MyProxy;
    proxy.remote_server = QStringLiteral("http://127.0.0.1:") + QString::number(routes.Port()) + u'/';
    proxy.remote_script = QStringLiteral("cgi-bin/s.cgi");
    proxy.remote_url = proxy.remote_server + proxy.remote_script;
    MainState.AdminOptions.adminOBJ1 = kDepart;
    MainState.AdminOptions.adminOBJ2 = kArrive;
    MainState.offline = false;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ReportReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    delete TheMainForm();
    return 0;
}
