// Hostile input to the monitoring windows and the map engine, each case run
// in a child of its own (fork) whose peak resident memory the parent reads
// when it ends (wait4, the child's own rusage): the dashboard's event table
// of 4 MB, the visited report's replies of 100 MB, a map image of 22,000 x
// 22,000 pixels in a small PNG, a 200 MB answer for a web tile, GPX files of
// 1,000,000 points, and a map tree 1,200 folders deep. Each is printed with
// its size, the peak it took above what the child had when it began, and
// the floor beside it: 4x the input's size, and 1 GB for anything the client
// takes. And the repaint of a 1,000,000-point region (an imported track read
// from a layer text, where no import limit holds) against its floor: placing
// its points on the picture and nothing else.
#include "bench/OffscreenBenchmarks.h"
#include "bench/RunTimesReporter.h"
#include "bench/SmokeRun.h"
#include "core/dialogs/DialogTestHook.h"
#include "monitoring/mapview/TileDownloader.h"
#include "monitoring/visited/VisitedObjects.h"
#include "monitoring/map/GpxImport.h"
#include "monitoring/map/GpxTracks.h"
#include "monitoring/map/MapPixels.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uMapStructure.h"
#include "monitoring/map/uUserMapObjects.h"
#include "monitoring/dashboard/uEventTableForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kMB = qint64(1) << 20;
// The most a case may take for anything the client accepts.
constexpr qint64 kAcceptedCeiling = qint64(1) << 30;
// Floors are this many times the input's size.
constexpr qint64 kInputFactor = 4;
// The largest inputs; in the smoke run smaller ones, still past the same
// limits (kMaxScheduleObjects and kMaxVisits lines, kMaxGpxPoints points).
const qint64 kScheduleReplyBytes = BenchSize<qint64>(100, 4) * kMB;
const qint64 kVisitsReplyBytes = BenchSize<qint64>(100, 16) * kMB;
const int kGpxPastLimitPoints = BenchSize(1000000, 150000);

// The resident memory of this process now, bytes.
qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// What one case took in its child.
struct TCaseFigures {
    qint64 inputBytes = 0;
    qint64 peakBytes = 0;   // the child's peak resident memory
    qint64 startBytes = 0;  // what the child had resident when the case began
    double seconds = 0;
    bool ok = false;        // the child ended by itself and its case did what it should
    std::string outcome;    // what became of the input
};

// What a case reports to its parent through a pipe.
struct TChildReport {
    qint64 startBytes = 0;
    double seconds = 0;
    bool ok = false;
    char outcome[160] = {};
};

// Runs `work` in a child: it gets the input's size and answers what became
// of the input (empty when the case failed).
TCaseFigures RunInChild(qint64 inputBytes, const std::function<std::string()>& work)
{
    TCaseFigures figures;
    figures.inputBytes = inputBytes;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return figures;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        TChildReport report;
        report.startBytes = ResidentBytes();
        const auto began = std::chrono::steady_clock::now();
        const std::string outcome = work();
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        report.ok = !outcome.empty();
        std::snprintf(report.outcome, sizeof report.outcome, "%s", outcome.c_str());
        const ssize_t written = write(pipeEnds[1], &report, sizeof report);
        _exit(written == ssize_t(sizeof report) ? 0 : 1);
    }
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return figures;
    }
    TChildReport report;
    const bool read = ::read(pipeEnds[0], &report, sizeof report) == ssize_t(sizeof report);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return figures;
    figures.peakBytes = qint64(usage.ru_maxrss) * 1024;
    if (read) {
        figures.startBytes = report.startBytes;
        figures.seconds = report.seconds;
        figures.ok = report.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        figures.outcome = report.outcome;
    }
    return figures;
}

std::map<std::string, TCaseFigures>& Figures()
{
    static std::map<std::string, TCaseFigures> figures;
    return figures;
}

// A memory case as a benchmark of one iteration: the figures go to the report.
void MemoryCase(benchmark::State& state, const std::string& name, qint64 inputBytes,
                const std::function<std::string()>& work)
{
    TCaseFigures figures;
    for (auto _ : ProcessCpu(state))
        figures = RunInChild(inputBytes, work);
    if (!figures.ok) {
        state.SkipWithError((name + ": the case did not run through").c_str());
        return;
    }
    Figures()[name] = figures;
}

// --- the dashboard's event table ---------------------------------------------

// Every message box is answered OK and none is shown.
void AnswerDialogsOk(const QTemporaryDir& folder)
{
    QFile rules(folder.filePath(QStringLiteral("dialogs")));
    if (rules.open(QIODevice::WriteOnly))
        rules.write(".*\tOK\n");
    rules.close();
    qputenv(kTestDialogsVariable, QFile::encodeName(rules.fileName()));
}

// A reply as the request layer hands it over: its bytes read as UTF-8.
QString Reply(const std::function<void(QByteArray&)>& fill)
{
    QByteArray bytes;
    fill(bytes);
    return QString::fromUtf8(bytes);
}

// The window's tables built, laid out and drawn once.
std::string BuildEventTable(const QString& text)
{
    TeventTableForm form;
    form.show();
    form.NewEvent(text);
    form.AlignTimerTimer();
    form.grab();
    int rows = 0;
    for (const QTableWidget* grid : form.Grids())
        rows += grid->rowCount();
    return "built " + std::to_string(form.Panels().size()) + " groups of " + std::to_string(rows) + " rows" +
           (form.Table().cut ? ", the rest left out" : "");
}

// What every child would otherwise count as its own: the style, the fonts
// and the set-up of the first window.
void WarmUp()
{
    BuildEventTable(QStringLiteral("{N}Група\nСкорост\t45 km/h\n"));
}

void BM_EventTableManyGroups(benchmark::State& state)
{
    constexpr qint64 kBytes = 4 * kMB;
    MemoryCase(state, "event table of 4 MB, groups of two rows", kBytes, [] {
        return BuildEventTable(Reply([](QByteArray& b) {
            for (int g = 0; b.size() < kBytes; ++g)
                b += "{N}Група " + QByteArray::number(g) +
                     "\nСкорост\t45 km/h{coord:42.69|23.32|}\nВреме\t2025-05-07 18:00:00\n";
        }));
    });
}
BENCHMARK(BM_EventTableManyGroups)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EventTableOneLongValue(benchmark::State& state)
{
    constexpr qint64 kBytes = 4 * kMB;
    MemoryCase(state, "event table of 4 MB in one value of many lines", kBytes, [] {
        return BuildEventTable(Reply([](QByteArray& b) {
            b += "{N}Група\nБележка\t";
            while (b.size() < kBytes)
                b += "скорост 45 ";
        }));
    });
}
BENCHMARK(BM_EventTableOneLongValue)->Iterations(1)->Unit(benchmark::kMillisecond);

// The fullest table the window takes: its most groups and rows, each row as
// long as the text limit allows, every value wrapped on two lines or more.
void BM_EventTableFullest(benchmark::State& state)
{
    const qint64 perRow = kMaxEventTableChars / (kMaxEventTableGroups * kMaxEventTableRows) - 1;
    MemoryCase(state, "event table at its limits (groups, rows, text)", kMaxEventTableChars, [perRow] {
        QString text;
        for (int g = 0; g < kMaxEventTableGroups; ++g) {
            text += QStringLiteral("{N}G%1\n").arg(g, 2, 10, QChar(u'0'));
            for (int r = 0; r < kMaxEventTableRows; ++r) {
                QString row = QStringLiteral("Ред\t");
                while (row.size() < perRow)
                    row += QStringLiteral("скорост ");
                text += row.left(perRow) + u'\n';
            }
        }
        return BuildEventTable(text.left(kMaxEventTableChars));
    });
}
BENCHMARK(BM_EventTableFullest)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- the visited report ------------------------------------------------------

std::string ReportOutcome(const std::optional<std::vector<TVisit>>& visits,
                          const std::optional<std::vector<TScheduleObject>>& schedule, bool tooLong,
                          const QDate& start, int days)
{
    if (tooLong)
        return "refused: more lines than the report takes";
    if (!visits || !schedule)
        return {};
    const TVisitedReport report = ComputeVisitedReport(*visits, *schedule, BuildDayRows(start, start.addDays(days - 1)));
    return report.tooLarge ? "refused: larger than the report takes"
                           : "built " + std::to_string(report.days.size()) + " days";
}

void BM_VisitedHugeSchedule(benchmark::State& state)
{
    const std::string name = "schedule reply of " + std::to_string(kScheduleReplyBytes / kMB) + " MB, short lines";
    MemoryCase(state, name, kScheduleReplyBytes, [] {
        const QString schedule = Reply([](QByteArray& b) {
            b.reserve(kScheduleReplyBytes);
            for (int i = 0; b.size() < kScheduleReplyBytes; ++i)
                b += "1\tМаршрут|Обект " + QByteArray::number(i) + "\t1\t1\t1\t1\t1\t1\t1\n";
        });
        bool tooLong = false;
        const auto parsed = ParseScheduleObjectsReply(schedule, nullptr, &tooLong);
        return ReportOutcome(std::vector<TVisit>{}, parsed, tooLong, QDate(2024, 1, 1), 7);
    });
}
BENCHMARK(BM_VisitedHugeSchedule)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_VisitedHugeVisits(benchmark::State& state)
{
    const std::string name = "track history reply of " + std::to_string(kVisitsReplyBytes / kMB) + " MB";
    MemoryCase(state, name, kVisitsReplyBytes, [] {
        const QString visits = Reply([](QByteArray& b) {
            b.reserve(kVisitsReplyBytes);
            while (b.size() < kVisitsReplyBytes)
                b += "Маршрут|Обект\t2024-01-03 10:00:00\t\tИван Петров\t5\n";
        });
        bool tooLong = false;
        const auto parsed = ParseTrackHistoryReply(visits, nullptr, &tooLong);
        return ReportOutcome(parsed, std::vector<TScheduleObject>{}, tooLong, QDate(2024, 1, 1), 7);
    });
}
BENCHMARK(BM_VisitedHugeVisits)->Iterations(1)->Unit(benchmark::kMillisecond);

// A schedule at its line limit, every point due every day with a title of
// 1,000 characters, over a month: 10 MB whose report would hold 300 M
// characters.
void BM_VisitedScheduleTimesPeriod(benchmark::State& state)
{
    const QByteArray title(1000, 'x');
    const qint64 bytes = qint64(kMaxScheduleObjects) * (title.size() + 24);
    MemoryCase(state, "schedule of 10,000 long titles due daily, a month", bytes, [title] {
        const QString schedule = Reply([&title](QByteArray& b) {
            for (int i = 0; i < kMaxScheduleObjects; ++i)
                b += "1\tR|" + QByteArray::number(i) + title + "\t1\t1\t1\t1\t1\t1\t1\n";
        });
        bool tooLong = false;
        const auto parsed = ParseScheduleObjectsReply(schedule, nullptr, &tooLong);
        return ReportOutcome(std::vector<TVisit>{}, parsed, tooLong, QDate(2024, 1, 1), 31);
    });
}
BENCHMARK(BM_VisitedScheduleTimesPeriod)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- map images --------------------------------------------------------------

// A one-colour PNG of one bit a pixel: small on disk, huge decoded.
qint64 WriteSheet(const QString& path, int width, int height)
{
    QImage sheet(width, height, QImage::Format_Mono);
    sheet.fill(0);
    if (!sheet.save(path, "PNG"))
        return 0;
    return QFileInfo(path).size();
}

void MapImageCase(benchmark::State& state, const std::string& name, int side)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sheet.png"));
    const qint64 bytes = WriteSheet(path, side, side);
    MemoryCase(state, name, bytes, [path] {
        TMapStructure catalogue;
        const std::optional<QImage> image = catalogue.LoadImage(path);
        if (!image)
            return std::string("refused before decoding");
        return "decoded " + std::to_string(image->width()) + " x " + std::to_string(image->height());
    });
}

void BM_MapImageHuge(benchmark::State& state)
{
    MapImageCase(state, "PNG map image of 22,000 x 22,000", 22000);
}
BENCHMARK(BM_MapImageHuge)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MapImageAtLimit(benchmark::State& state)
{
    MapImageCase(state, "PNG map image of 10,000 x 10,000 (the limit)", 10000);
}
BENCHMARK(BM_MapImageAtLimit)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- web tiles ---------------------------------------------------------------

// A server on 127.0.0.1 that answers one request with an endless PNG body,
// announcing no length, until the client goes.
class EndlessTileServer {
public:
    EndlessTileServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~EndlessTileServer()
    {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        if (thread_.joinable())
            thread_.join();
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/7/71/47.png").arg(port_); }
    qint64 Sent() const { return sent_; }

private:
    void Serve()
    {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        char request[4096];
        if (recv(client, request, sizeof request, 0) > 0) {
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n";
            const std::string block(64 * 1024, '\x89');
            bool open = send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            while (open && sent_ < kLimit) {
                const ssize_t n = send(client, block.data(), block.size(), MSG_NOSIGNAL);
                open = n > 0;
                if (open)
                    sent_ += n;
            }
        }
        close(client);
    }

    static constexpr qint64 kLimit = 200 * kMB;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<qint64> sent_{0};
};

void BM_TileEndlessAnswer(benchmark::State& state)
{
    MemoryCase(state, "web tile answer of 200 MB", 200 * kMB, [] {
        EndlessTileServer server;
        TTileDownloadSettings direct;
        direct.useSettingsProxy = true;
        const std::atomic<bool> cancel{false};
        const TTileFetchResult result = MakeTileFetcher(direct)(server.Url(), cancel);
        if (result.ok)
            return std::string("taken whole");
        return "stopped after " + std::to_string(server.Sent() / kMB) + " MB sent: " + result.error.toStdString();
    });
}
BENCHMARK(BM_TileEndlessAnswer)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- GPX ---------------------------------------------------------------------

// A GPX file of `points` points along a road, with their times as a device
// records them, or bare.
qint64 WriteGpx(const QString& path, int points, bool times)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\">\n"
               "<trk><name>Обиколка</name><trkseg>\n");
    QByteArray chunk;
    for (int i = 0; i < points; ++i) {
        chunk += "<trkpt lat=\"" + QByteArray::number(42.0 + i * 1e-6, 'f', 6) + "\" lon=\"" +
                 QByteArray::number(23.0 + i * 1e-6, 'f', 6) +
                 (times ? "\"><time>2024-05-01T10:00:00Z</time></trkpt>\n" : "\"/>");
        if (chunk.size() > kMB) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk + "</trkseg></trk>\n</gpx>\n");
    return file.size();
}

void GpxCase(benchmark::State& state, const std::string& name, int points, bool times)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("track.gpx"));
    const qint64 bytes = WriteGpx(path, points, times);
    MemoryCase(state, name, bytes, [path] {
        QString refusal;
        const std::optional<QByteArray> data = ReadGpxFile(path, &refusal);
        if (!data)
            return "refused: " + refusal.toStdString();
        TMapLayersList layers;
        int counter = 1;
        const bool added = ImportGpxTracks(
            *data, QStringLiteral("$$$_draw"), nullptr, counter,
            [&layers](const QString& l, const QString& n, std::unique_ptr<TMapObject> obj) {
                AddObjectToLayers(layers, l, n, std::move(obj));
            },
            {}, &refusal);
        if (!refusal.isEmpty())
            return "refused: " + refusal.toStdString();
        return std::string(added ? "imported" : "");
    });
}

void BM_GpxMillionPoints(benchmark::State& state)
{
    GpxCase(state, "GPX file of " + std::to_string(kGpxPastLimitPoints) + " bare points", kGpxPastLimitPoints, false);
}
BENCHMARK(BM_GpxMillionPoints)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GpxAtLimit(benchmark::State& state)
{
    GpxCase(state, "GPX file of 100,000 points with times (the limit)", kMaxGpxPoints, true);
}
BENCHMARK(BM_GpxAtLimit)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GpxBareAtLimit(benchmark::State& state)
{
    GpxCase(state, "GPX file of 100,000 bare points (the limit)", kMaxGpxPoints, false);
}
BENCHMARK(BM_GpxBareAtLimit)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- deep map folders --------------------------------------------------------

void BM_DeepMapFolders(benchmark::State& state)
{
    constexpr int kDepth = 1200;
    QTemporaryDir folder;
    QString path = folder.path();
    for (int i = 0; i < kDepth; ++i)
        path += QStringLiteral("/d");
    QDir().mkpath(path);
    QFile description(path + QStringLiteral("/map.j"));
    if (description.open(QIODevice::WriteOnly))
        description.write("title=deep\ntl=1/1\nbr=0/2\nfiles=i.png.j\n");
    description.close();
    const QString root = folder.path();
    MemoryCase(state, "map tree 1,200 folders deep", 0, [root] {
        TMapStructure catalogue;
        const int first = catalogue.init(root, false);
        const int all = catalogue.ReadAll(false);
        return "first part " + std::to_string(first) + ", whole scan " + std::to_string(all) + ", " +
               std::to_string(catalogue.readerErrors().size()) + " folder left out";
    });
}
BENCHMARK(BM_DeepMapFolders)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- repaint of a million-point region ---------------------------------------

constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 700;
// A few thousand in the smoke run.
const int kRegionPoints = BenchSize(1000000, 20000);

TMapRect ViewRect()
{
    // 1/1000 degree a pixel: the whole track lies in the view.
    return TMapRect(43, 23, 43, 24, 42.3, 23, 42.3, 24, kViewWidth, kViewHeight);
}

struct TRegionScene {
    QImage frame{kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied};
    TMapRect rect = ViewRect();
    TMapLayersList layers;
    std::vector<TMapPoint> points;

    TRegionScene()
    {
        // A drive that winds over the view: a point every 0.6 pixels or so.
        auto region = std::make_unique<TUserRegionMapObject>(nullptr, true);
        for (int i = 0; i < kRegionPoints; ++i) {
            const double t = i / double(kRegionPoints);
            const double angle = t * 60 * 3.14159265358979;
            const double radius = 20 + t * 300;
            points.push_back(MapPoint(42.65 - radius * std::sin(angle) / 1000, 23.5 + radius * 1.4 * std::cos(angle) / 1000));
            region->AddVertex(points.back());
        }
        layers.AddLayer(QStringLiteral("$$$_draw"))->AddObject(QStringLiteral("$$$_drawOBJ1"), std::move(region));
    }
};

TRegionScene& RegionScene()
{
    static TRegionScene scene;
    return scene;
}

void BM_RegionRepaint(benchmark::State& state)
{
    TRegionScene& s = RegionScene();
    for (auto _ : ProcessCpu(state)) {
        s.frame.fill(Qt::white);
        s.layers.resetVisibleObjects();
        s.layers.Paint(&s.frame, 0, 0, 1.0, s.rect, s.rect, TPaintMethod{});
        benchmark::DoNotOptimize(s.frame.constBits());
    }
}
BENCHMARK(BM_RegionRepaint)->Unit(benchmark::kMillisecond);

// The floor: every point placed on the picture, nothing drawn.
void BM_RegionPlaceFloor(benchmark::State& state)
{
    TRegionScene& s = RegionScene();
    for (auto _ : ProcessCpu(state)) {
        qint64 sum = 0;
        for (const TMapPoint& p : s.points) {
            const QPoint xy = PlacePixel(p, 0, 0, 1.0, s.rect);
            sum += xy.x() + xy.y();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RegionPlaceFloor)->Unit(benchmark::kMillisecond);

class HostileReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-52s %9s %9s %9s %9s  %s\n", "hostile input", "size MB", "peak MB", "taken MB",
                    "4x MB", "verdict: outcome (time)");
        for (const auto& [name, f] : Figures()) {
            const qint64 taken = f.peakBytes - f.startBytes;
            const qint64 floor = kInputFactor * f.inputBytes;
            const char* verdict = taken <= floor               ? "within 4x"
                                  : taken <= kAcceptedCeiling ? "above 4x, within 1 GB"
                                                              : "ABOVE 1 GB";
            std::printf("%-52s %9.1f %9.1f %9.1f %9.1f  %s: %s (%.2f s)\n", name.c_str(),
                        double(f.inputBytes) / kMB, double(f.peakBytes) / kMB, double(taken) / kMB,
                        double(floor) / kMB, verdict, f.outcome.c_str(), f.seconds);
        }
        std::printf("peak: the child's own; taken: the peak less what it had when its case began (the program "
                    "and its libraries); floor: %lldx the input's size, and %lld MB for anything the client "
                    "takes\n",
                    static_cast<long long>(kInputFactor), static_cast<long long>(kAcceptedCeiling / kMB));
        const double repaint = Seconds("BM_RegionRepaint");
        const double place = Seconds("BM_RegionPlaceFloor");
        if (repaint > 0 && place > 0)
            std::printf("repaint of a %d-point region: %.1f ms; placing its points alone: %.1f ms; %.1fx the floor\n",
                        kRegionPoints, repaint * 1e3, place * 1e3, repaint / place);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    HostileReporter reporter;
    QTemporaryDir folder;
    AnswerDialogsOk(folder);
    return RunOffscreenBenchmarks<QApplication>(argc, argv, reporter, WarmUp);
}
