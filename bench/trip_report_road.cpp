// The trip report's whole road, as the user feels it: our server program on
// 127.0.0.1 with the demo account, its first object's history replaced by
// records spaced evenly over the period the report asks for (22,433 by
// default, every 10 s; "--records=N" for another count), and the client in
// this process, logged in as the demo administrator with its objects loaded
// and listed in the main window (offscreen). A double click on the object's
// row goes through the request layer, the reply's decoding, the reply cache
// and the hand-over to a report window in the work area, up to the report
// painted after the window's reportShown, the 50 ms pause between its passes
// included. Each report is closed before the next double click.
//
// Printed after the table: the first open in the process and the median of
// the later ones (wall and process CPU), the process's peak RSS with a report
// open, and beside them the plain-C++ floor over the same reply bytes (cut
// into records and parts, numbers read), each with its goal.
#include "app/data/HistoryDownload.h"
#include "app/data/uDataUnit.h"
#include "app/login/LoginSession.h"
#include "app/net/HttpTransport.h"
#include "app/net/ZelkNetLib.h"
#include "app/report/PlayDataHistoryUnit.h"
#include "app/settings/uSettings.h"
#include "app/shell/MainUnit.h"
#include "app/shell/ShellApplication.h"
#include "app/state/AppState.h"
#include "bench/ClientSandbox.h"
#include "bench/RecordFloor.h"
#include "bench/RunTimesReporter.h"
#include "core/base/String_Routines.h"
#include "core/records/DeviceRecordBuilder.h"
#include "platform/Clock.h"
#include "platform/HeapSettings.h"
#include "platform/Numbers.h"
#include "server/seed/DemoSeed.h"
#include "server/store/StoreFactory.h"
#include "tests/support/lib/ServerProcess.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The history's records: the count the road was first measured with, and
// their spacing when the period has room for it.
constexpr int kDefaultRecords = 22433;
constexpr int kRecordSeconds = 10;
// The records keep this far inside the period the double click asks for.
constexpr int kPeriodMarginSeconds = 600;
// The double click's period: from 18:00 of the day 72 hours back.
constexpr int kPeriodHoursBack = 72;
constexpr int kPeriodStartHour = 18;
// A cheap password hash: the server checks it on every request.
constexpr int kSeedPbkdf2Iterations = 1000;
// A report that has not come after this long has failed.
constexpr int kReportDeadlineMs = 120000;
constexpr double kPassPauseMs = 50;
// Goals.
constexpr double kLaterOpenGoalMs = 100;
constexpr double kFirstToLaterGoal = 2;
constexpr double kRssGoalMbSmall = 80;
constexpr double kRssGoalMbLarge = 150;
constexpr int kLargeHistoryRecords = 50000;

int recordsWanted = kDefaultRecords;

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The process's peak resident set so far, in MB of 2^20 bytes (VmHWM).
double PeakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

TDateTime PeriodStart(TDateTime now)
{
    constexpr std::int64_t kSecondsPerHour = 3600;
    return DateOf(IncSecond(now, -kPeriodHoursBack * kSecondsPerHour)) + EncodeTime(kPeriodStartHour, 0, 0);
}

// `count` records evenly spaced up to shortly before `now`, every 10 s when
// the period has room, each a copy of the seeded record standing at the same
// share of the seeded history (its trips, stops and places squeezed into the
// records' span), with the new record's time.
QList<TStoredDeviceRecord> EvenlySpacedHistory(const TDemoHistory& seeded, TDateTime now, int count)
{
    const TDateTime last = IncSecond(now, -60);
    const std::int64_t span = SecondsBetween(last, IncSecond(PeriodStart(now), kPeriodMarginSeconds));
    const std::int64_t step = std::max<std::int64_t>(1, std::min<std::int64_t>(kRecordSeconds, span / count));
    const TDateTime seededFirst = seeded.records.first().time;
    const double seededSpan = static_cast<double>(SecondsBetween(seeded.records.last().time, seededFirst));
    QList<TStoredDeviceRecord> records;
    records.reserve(count);
    qsizetype source = 0;
    for (int k = 0; k < count; ++k) {
        const double share = count > 1 ? static_cast<double>(k) / (count - 1) : 1;
        const TDateTime seededTime = IncSecond(seededFirst, static_cast<std::int64_t>(share * seededSpan));
        while (source + 1 < seeded.records.size() && seeded.records[source + 1].time <= seededTime)
            ++source;
        FullRecordBuilder record;
        const QStringList parts = seeded.records[source].text.split(u'\t');
        for (qsizetype i = 0; i < parts.size(); ++i)
            record.Part(static_cast<int>(i), parts[i]);
        const TDateTime time = IncSecond(last, -step * (count - 1 - k));
        record.Time(time);
        records.append({time, record.Text()});
    }
    return records;
}

// Seeds the demo account into `database` with the first object's history
// replaced; runs in a child process, so that none of it stays in this one.
bool SeedDatabase(const QString& database, int count)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int code = 0;
        try {
            const std::unique_ptr<IServerStore> store = OpenServerStore(database, TStoreOpening::CreateIfEmpty);
            const TDateTime now = Now();
            SeedDemoData(*store, now, kSeedPbkdf2Iterations);
            const TDemoVehicle vehicle = DemoFleet().first();
            const TDemoHistory seeded = MakeDemoHistory(DemoHistoryPlanOf(vehicle, 0, now));
            store->InTransaction([&] {
                store->RemoveDeviceRecords(vehicle.id);
                store->AddDeviceRecords(vehicle.id, EvenlySpacedHistory(seeded, now, count));
            });
        } catch (...) {
            code = 1;
        }
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the run measured, for the report after the table.
struct RoadFigures {
    double firstOpenMs = 0, firstOpenCpuMs = 0, firstOpenServerCpuMs = 0;
    std::vector<double> laterMs, laterCpuMs, laterServerCpuMs;
    double peakRssMb = 0;
    double rssBeforeFirstOpenMb = 0;
    qsizetype replyBytes = 0;
    int records = 0;
    // The server's process CPU (all threads) per history request alone; -1: not measured.
    double serverCpuPerRequestMs = -1;
} figures;

// The server program beside us: our child process of that name; 0 when none.
pid_t ServerPid()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/") + QString::fromLatin1(pid) +
                       QStringLiteral("/comm"));
            if (!pid.isEmpty() && comm.open(QIODevice::ReadOnly) &&
                comm.readAll().startsWith("halvetorn-serv"))
                return static_cast<pid_t>(pid.toInt());
        }
    }
    return 0;
}

// A process's CPU time so far in ms, summed over its threads (the time each
// thread ran, in ns, from the scheduler's statistics); -1 when unknown.
double ProcessCpuMsOf(pid_t pid)
{
    if (pid <= 0)
        return -1;
    const QDir tasks(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/task"));
    if (!tasks.exists())
        return -1;
    double ns = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

std::string replyBytes;  // the history reply as it came, for the floor

TMainForm* form = nullptr;

// A double click as Qt delivers one: press, release, double click, release.
void DoubleClick(QWidget* widget, QPoint at)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &twice);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The double click on the demo object's row up to its painted report; the
// report is then closed. False when no report came. `serverCpuMs`: what the
// server's process spent meanwhile (all threads).
bool OpenReport(double& wallMs, double& cpuMs, double& serverCpuMs)
{
    const int row = [] {
        const QAbstractItemModel* shown = form->ListGrid()->model();
        for (int r = 0; r < shown->rowCount(); ++r) {
            if (form->ListedObjects().Value(form->ListedRecordAt(r), 0).AsInteger() ==
                DemoFleet().first().id)
                return r;
        }
        return -1;
    }();
    if (row < 0)
        return false;
    const QModelIndex index = form->ListGrid()->model()->index(row, 0);
    form->ListGrid()->setCurrentIndex(index);
    form->ListGrid()->scrollTo(index);
    const QPoint at = form->ListGrid()->visualRect(index).center();
    if (!form->ListGrid()->viewport()->rect().contains(at))
        return false;

    QEventLoop loop;
    TDataHistoryForm* report = nullptr;
    bool shown = false;
    const QMetaObject::Connection created =
        QObject::connect(form, &TMainForm::TripReportWindowCreated, &loop, [&](QWidget* window) {
            report = qobject_cast<TDataHistoryForm*>(window);
            if (!report)
                return;
            QObject::connect(report, &TDataHistoryForm::reportShown, &loop, [&] {
                shown = true;
                loop.quit();
            });
            QObject::connect(report, &TDataHistoryForm::closedWithoutTrip, &loop, &QEventLoop::quit);
        });
    QTimer::singleShot(kReportDeadlineMs, &loop, &QEventLoop::quit);

    const pid_t server = ServerPid();
    const double serverCpuStart = ProcessCpuMsOf(server);
    const double cpuStart = ProcessCpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    DoubleClick(form->ListGrid()->viewport(), at);
    if (report && !shown)
        loop.exec();
    if (shown)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    wallMs = Ms(std::chrono::steady_clock::now() - started);
    cpuMs = (ProcessCpuSeconds() - cpuStart) * 1e3;
    serverCpuMs = ProcessCpuMsOf(server) - serverCpuStart;
    QObject::disconnect(created);

    figures.peakRssMb = std::max(figures.peakRssMb, PeakRssMb());
    if (report && shown) {
        report->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Whatever the report left runs out before the next click.
    QCoreApplication::processEvents();
    return shown;
}

void BM_DoubleClickToReportShown(benchmark::State& state)
{
    if (figures.laterMs.empty() && figures.firstOpenMs == 0) {
        figures.rssBeforeFirstOpenMb = PeakRssMb();
        if (!OpenReport(figures.firstOpenMs, figures.firstOpenCpuMs,
                        figures.firstOpenServerCpuMs)) {
            state.SkipWithError("the first report was not shown");
            return;
        }
    }
    for (auto _ : ProcessCpu(state)) {
        double wall = 0;
        double cpu = 0;
        double serverCpu = 0;
        if (!OpenReport(wall, cpu, serverCpu)) {
            state.SkipWithError("the report was not shown");
            break;
        }
        figures.laterMs.push_back(wall);
        figures.laterCpuMs.push_back(cpu);
        figures.laterServerCpuMs.push_back(serverCpu);
    }
}
BENCHMARK(BM_DoubleClickToReportShown)->Unit(benchmark::kMillisecond)->UseRealTime();

QString HistoryPeriod()
{
    const TDateTime now = Now();
    return DateTimeToIsoText(PeriodStart(now)) + u'\t' + DateTimeToIsoText(IncSecond(now, 1200));
}

// The history's request alone, through the request layer without the cache:
// the server's answer, its transfer and its decoding, the part of the road
// that waits for the server.
void BM_HistoryRequestAlone(benchmark::State& state)
{
    const THistoryRequest request = HistoryRequestFor(QStringLiteral("GPRS_AND_PATHBOOK"), QString(),
                                                      static_cast<int>(DemoFleet().first().id), HistoryPeriod());
    const QString url = QStringLiteral("?text_only=yes&action=") + request.action + u'&' + request.params;
    const pid_t server = ServerPid();
    const double serverCpuStart = ProcessCpuMsOf(server);
    std::int64_t requests = 0;
    for (auto _ : ProcessCpu(state)) {
        ++requests;
        const QString reply = HttpRequest(url, QString(), QString(), true, false, false);
        if (reply == kErrorReply) {
            state.SkipWithError("the history request failed");
            break;
        }
        benchmark::DoNotOptimize(reply.constData());
    }
    const double serverCpuEnd = ProcessCpuMsOf(server);
    if (serverCpuStart >= 0 && serverCpuEnd >= 0 && requests > 0)
        figures.serverCpuPerRequestMs =
            (serverCpuEnd - serverCpuStart) / static_cast<double>(requests);
}
BENCHMARK(BM_HistoryRequestAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The history reply as the road gets it, fetched once after the opens.
void FetchReply()
{
    QString cacheFile;
    QString reply;
    DownloadHistoryData(cacheFile, QStringLiteral("GPRS_AND_PATHBOOK"), QString(),
                        static_cast<int>(DemoFleet().first().id), HistoryPeriod(), reply);
    replyBytes = reply.toStdString();
    figures.replyBytes = static_cast<qsizetype>(replyBytes.size());
    figures.records = CountOccurrences(QStringLiteral("||"), reply) + 1;
}

// The calling thread's share of the reply between its arrival and the
// hand-over, without the server: the "&quot;" replacement, the cut at a CR,
// the check for records and the reply cache's write as the hand-over asks
// for it (the time the helper thread takes to store it is not counted).
void BM_ReplyOnTheGuiThread(benchmark::State& state)
{
    if (replyBytes.empty())
        FetchReply();
    const QString arrived = QString::fromStdString(replyBytes);
    TCachedServer server = CurrentCachedServer();
    server.storeOnHelper = true;
    server.request = [&arrived](const QString&) {
        return ReplaceIgnoreCase(arrived, QStringLiteral("&quot;"), QStringLiteral("\""), true);
    };
    const THistoryRequest request = HistoryRequestFor(QStringLiteral("GPRS_AND_PATHBOOK"), QString(),
                                                      static_cast<int>(DemoFleet().first().id), HistoryPeriod());
    for (auto _ : ProcessCpu(state)) {
        QString cacheFile;
        QString reply;
        CachedServerRequest(server, cacheFile, request.params, request.action, false, true, reply);
        benchmark::DoNotOptimize(reply.constData());
        PauseTiming(state);
        reply.clear();
        WaitForCachedReplyWrites();
        ResumeTiming(state);
    }
}
BENCHMARK(BM_ReplyOnTheGuiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same reply bytes cut into records and parts by plain C++.
void BM_PlainFloor(benchmark::State& state)
{
    if (replyBytes.empty())
        FetchReply();
    for (auto _ : ProcessCpu(state)) {
        const FloorSums sums = SplitFromChars(replyBytes.data(), replyBytes.data() + replyBytes.size());
        benchmark::DoNotOptimize(sums);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(replyBytes.size()));
}
BENCHMARK(BM_PlainFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

class RoadReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double floorMs = Seconds("BM_PlainFloor/real_time") * 1e3;
        const double later = Median(figures.laterMs);
        const double laterCpu = Median(figures.laterCpuMs);
        // By the count asked for: the reply is counted only when the floor or the
        // reply benchmarks run.
        const double rssGoal = recordsWanted > kLargeHistoryRecords ? kRssGoalMbLarge : kRssGoalMbSmall;
        std::printf("history: %d records, reply %.2f MB\n", figures.records,
                    static_cast<double>(figures.replyBytes) / (1024 * 1024));
        std::printf(
            "double click -> report shown, first open in the process: %.1f ms (process CPU %.1f "
            "ms; "
            "our server's %.1f ms)\n",
            figures.firstOpenMs, figures.firstOpenCpuMs, figures.firstOpenServerCpuMs);
        std::printf(
            "double click -> report shown, later opens (median of %zu): %.1f ms (process CPU %.1f "
            "ms; "
            "our server's %.1f ms); goal <= %.0f ms with the %.0f ms pause\n",
            figures.laterMs.size(), later, laterCpu, Median(figures.laterServerCpuMs),
            kLaterOpenGoalMs, kPassPauseMs);
        if (later > 0)
            std::printf("first open / later open: %.2fx (goal <= %.0fx)\n", figures.firstOpenMs / later,
                        kFirstToLaterGoal);
        const double request = WallSeconds("BM_HistoryRequestAlone/real_time") * 1e3;
        if (request > 0)
            std::printf("of a later open, the history request alone (server, transfer, decoding): %.1f ms wall, "
                        "%.1f ms process CPU\n",
                        request, Seconds("BM_HistoryRequestAlone/real_time") * 1e3);
        if (figures.serverCpuPerRequestMs >= 0)
            std::printf("of which our server's process CPU (all threads): %.1f ms per request\n",
                        figures.serverCpuPerRequestMs);
        const double ownShare = WallSeconds("BM_ReplyOnTheGuiThread/real_time") * 1e3;
        if (ownShare > 0)
            std::printf("of a later open, the reply's replacement, checks and cache write on the GUI thread: "
                        "%.1f ms\n",
                        ownShare);
        std::printf("peak RSS with a report open: %.1f MB (goal <= %.0f MB); before the first open: %.1f MB\n",
                    figures.peakRssMb, rssGoal, figures.rssBeforeFirstOpenMb);
        if (floorMs > 0)
            std::printf("plain-C++ floor over the reply bytes: %.2f ms process CPU; a later open's process CPU "
                        "is %.0fx it\n",
                        floorMs, laterCpu / floorMs);
    }
};

// "--records=N" taken off the command line; false when it is not a count.
bool TakeRecordsArgument(int& argc, char** argv)
{
    const char* prefix = "--records=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) != 0)
            continue;
        recordsWanted = StrToIntDef(QString::fromLatin1(argv[i] + std::strlen(prefix)), 0);
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        return recordsWanted > 2;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the client starts.
    KeepFreedHeapMemoryForReuse();
    if (!TakeRecordsArgument(argc, argv)) {
        std::fprintf(stderr, "--records= wants a count of more than 2\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    if (!EnterClientSandbox(folder))
        return 1;
    const QString database = folder.filePath(QStringLiteral("road.db"));
    if (!SeedDatabase(database, recordsWanted)) {
        std::fprintf(stderr, "seeding the demo account failed\n");
        return 1;
    }

    InitHttpLayer();
    TShellApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Halvetorn"));
    TServerProcess server;
    if (!server.Start({QStringLiteral("--db"), database, QStringLiteral("--port"), QStringLiteral("0")})) {
        std::fprintf(stderr, "the server did not come up\n");
        return 1;
    }

    // The client as its start-up leaves it: settings read, logged in, the
    // objects and categories loaded and listed.
    auto mainForm = std::make_unique<TMainForm>();
    form = mainForm.get();
    MainForm = form;
    form->findChild<QTimer*>(QStringLiteral("StartupTimer"))->stop();
    TDM dm;
    dm.ExitProcess = [](int code) { std::exit(code); };
    ReadBasicIni();
    TMyProxy& proxy = RequestContext.MyProxy;
    proxy.remote_server = QStringLiteral("http://127.0.0.1:") + QString::number(server.Port()) + u'/';
    proxy.remote_script = QStringLiteral("cgi-bin/s.cgi");
    proxy.remote_url = proxy.remote_server + proxy.remote_script;
    const std::optional<QString> login = SendLoginRequest(kDemoUsername, kDemoPassword, [] { return false; });
    if (!login || !IsLoginSuccess(*login)) {
        std::fprintf(stderr, "the demo login failed\n");
        return 1;
    }
    CompleteLogin(kDemoUsername, kDemoPassword, *login, QStringLiteral("bg"));
    ReadAdvancedIni();
    if (!dm.GetAvailableUsers() || !dm.GetAvailableCategory()) {
        std::fprintf(stderr, "the objects did not load\n");
        return 1;
    }
    dm.doCreateUserCache();
    form->resize(1280, 900);
    form->show();
    form->CopyUsersFromDMTable();
    if (!QTest::qWaitForWindowExposed(form)) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RoadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    MainForm = nullptr;
    mainForm.reset();
    server.Stop();
    return 0;
}
