// Start-up with 10,000 and 50,000 objects: the objects reply's bytes, as the
// request layer receives them from our server, decoded by the request layer
// and read into the objects table by the data module's load, the objects
// cache rebuilt from it and the main window's object list filled and shown.
// Beside it the plain-C++ floor: one pass over the same bytes cutting every
// line into its values (TAB, the profile's backslash-t, the record's ";") and
// reading each as a number by std::from_chars, nothing kept. The floor is
// taken right before each start-up, so that both meet the same load of a
// busy machine; the figures printed are the medians of several repetitions,
// the ratio the median of each repetition's own. The memory each object costs is measured in
// a fresh child process per size, with the heap set as the client sets it:
// the resident set and the heap in use (its own chunks and its mapped
// blocks) once the list is shown and the reply is gone, above the same
// client with an empty list before the reply arrived.
#include "app/data/uDataUnit.h"
#include "app/net/ZelkNetLib.h"
#include "app/shell/MainUnit.h"
#include "app/state/AppState.h"
#include "bench/ObjectsReply.h"
#include "bench/OffscreenBenchmarks.h"
#include "bench/RunTimesReporter.h"
#include "bench/SmokeRun.h"
#include "platform/HeapSettings.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The numbers of objects; a few hundred in the smoke run.
const std::array<int, 2> kSizes = BenchSize(std::array{10000, 50000}, std::array{200, 1000});

// The goals of a release build.
constexpr double kGoalBytesPerObject = 2048;
constexpr double kGoalCpuOverFloor = 10;
// Repetitions of each size; the medians are printed.
constexpr int kRepetitions = 5;
// The content type our server gives its replies.
const QString kServerContentType = QStringLiteral("text/plain; charset=utf-8");

QByteArray& ReplyBytes(int objects)
{
    static std::map<int, QByteArray> replies;
    QByteArray& bytes = replies[objects];
    if (bytes.isEmpty())
        bytes = BenchObjectsReply(objects).toUtf8();
    return bytes;
}

// The client's folders in a scratch folder of the run, the login done.
class TClientPlace {
public:
    TClientPlace()
    {
        QDir(folder_.path()).mkpath(QStringLiteral("program"));
        QDir(folder_.path()).mkpath(QStringLiteral("data"));
        Process.ProgramFile = folder_.filePath(QStringLiteral("program/halvetorn"));
        qputenv("XDG_DATA_HOME", folder_.filePath(QStringLiteral("data")).toUtf8());
        RequestContext.LoginRecord.lang = QStringLiteral("bg");
        MainState.AdminOptions.adminTYPE = 1;
    }

private:
    QTemporaryDir folder_;
};

// The main window over a data module whose objects request is answered with
// the reply's bytes; the offline copy is dropped, as the cipher and the disk
// are not measured here.
class TStartupClient {
public:
    TStartupClient()
    {
        dm.Request = [this](const QString&) {
            QString text = DecodeReply(*reply, CreateCharsetStream(kServerContentType));
            ReplaceQuotEntities(text);
            return text;
        };
        dm.OfflineCopies = {[](const QString&, const QString&) { return true; },
                            [](const QString&, QString& data) {
                                data.clear();
                                return true;
                            }};
        form = std::make_unique<TMainForm>();
        form->findChild<QTimer*>(QStringLiteral("StartupTimer"))->stop();
        form->show();
        QCoreApplication::processEvents();
    }

    // The objects load, the cache and the list, shown; the number of rows listed.
    int Start(const QByteArray& bytes)
    {
        reply = &bytes;
        if (!dm.GetAvailableUsers())
            return 0;
        dm.doCreateUserCache();
        form->CopyUsersFromDMTable();
        QCoreApplication::processEvents();
        return form->ListedObjects().RecordCount();
    }

    TClientPlace place;
    TDM dm;
    std::unique_ptr<TMainForm> form;
    const QByteArray* reply = nullptr;
};

// Made in the first benchmark, gone before the application.
std::unique_ptr<TStartupClient> client;

TStartupClient& Client()
{
    if (!client)
        client = std::make_unique<TStartupClient>();
    return *client;
}

// The floor: every value of the reply's bytes cut out and read as a number.
void PlainFloorPass(const QByteArray& bytes)
{
    const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    size_t numbers = 0;
    double sum = 0;
    size_t begin = 0;
    for (size_t k = 0; k <= text.size(); ++k) {
        size_t skip = 0;
        if (k == text.size() || text[k] == '\t' || text[k] == '\n' || text[k] == ';')
            skip = 1;
        else if (text[k] == '\\' && k + 1 < text.size() &&
                 (text[k + 1] == 't' || text[k + 1] == 'T'))
            skip = 2;
        if (skip == 0)
            continue;
        double value = 0;
        const char* first = text.data() + begin;
        const char* last = text.data() + k;
        const auto r = std::from_chars(first, last, value);
        if (r.ec == std::errc() && r.ptr == last) {
            ++numbers;
            sum += value;
        }
        k += skip - 1;
        begin = k + 1;
    }
    benchmark::DoNotOptimize(numbers);
    benchmark::DoNotOptimize(sum);
}

inline constexpr const char* kFloorCpuCounter = "floor_cpu_ms";

// The start-up timed, the floor run before each one while the timing pauses.
void BM_StartupToList(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    const QByteArray& bytes = ReplyBytes(objects);
    // The main window is made before the timing: it is not part of the load.
    TStartupClient& startup = Client();
    int listed = 0;
    double floorSeconds = 0;
    for (auto _ : ProcessCpu(state)) {
        PauseTiming(state);
        const double floorStart = ProcessCpuSeconds();
        PlainFloorPass(bytes);
        floorSeconds += ProcessCpuSeconds() - floorStart;
        ResumeTiming(state);
        listed = startup.Start(bytes);
    }
    if (listed != objects)
        state.SkipWithError("the list does not hold every object");
    state.counters["bytes_per_object"] = static_cast<double>(bytes.size()) / objects;
    state.counters[kFloorCpuCounter] =
        benchmark::Counter(floorSeconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartupToList)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Resident set and heap in use, in bytes.
struct TMemory {
    double resident = 0;
    double heap = 0;
};

TMemory MemoryNow()
{
    TMemory m;
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    m.resident = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
    // Blocks the heap maps apart (a large table column or reply) count too.
    const struct mallinfo2 heap = mallinfo2();
    m.heap = static_cast<double>(heap.uordblks) + static_cast<double>(heap.hblkhd);
    return m;
}

// What a child measured: bytes per object above the empty window.
struct TMemoryReport {
    double resident = 0;
    double heap = 0;
    int listed = 0;
};

// One start-up of `objects` in a child process of its own, before this one
// makes its application: nothing of another size stays in its heap.
bool MeasureMemory(int objects, TMemoryReport& report, int argc, char** argv)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::close(ends[0]);
        // As the client's main does first: which blocks the heap maps apart
        // and what it gives back change what a start-up holds.
        KeepFreedHeapMemoryForReuse();
        TMemoryReport r;
        {
            QApplication app(argc, argv);
            TStartupClient client;
            // The empty client, before the reply exists: the reply is gone
            // again when the full one is measured.
            const TMemory empty = MemoryNow();
            QByteArray& bytes = ReplyBytes(objects);
            r.listed = client.Start(bytes);
            // The reply is the request layer's, gone once the load is done
            // (asking ReplyBytes again would make it anew).
            bytes.clear();
            bytes.squeeze();
            const TMemory full = MemoryNow();
            r.resident = (full.resident - empty.resident) / objects;
            r.heap = (full.heap - empty.heap) / objects;
        }
        const bool sent = ::write(ends[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    const bool read = ::read(ends[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

class StartupReporter : public TRunTimesReporter {
public:
    std::map<int, TMemoryReport> memory;

    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            const auto cpu = run.counters.find(kProcessCpuCounter);
            const auto floor = run.counters.find(kFloorCpuCounter);
            if (cpu == run.counters.end() || floor == run.counters.end() ||
                floor->second.value <= 0)
                continue;
            TRepetition r;
            r.wall = run.real_accumulated_time / static_cast<double>(run.iterations);
            r.cpu = cpu->second.value / 1e3;
            r.floor = floor->second.value / 1e3;
            repetitions_[std::atoi(run.run_name.args.c_str())].push_back(r);
        }
        TRunTimesReporter::ReportRuns(reports);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const int objects : kSizes) {
            const auto found = repetitions_.find(objects);
            if (found != repetitions_.end()) {
                const std::vector<TRepetition>& runs = found->second;
                std::vector<double> wall, cpu, floor, ratio;
                for (const TRepetition& r : runs) {
                    wall.push_back(r.wall);
                    cpu.push_back(r.cpu);
                    floor.push_back(r.floor);
                    ratio.push_back(r.cpu / r.floor);
                }
                std::printf(
                    "%d objects, medians of %zu repetitions: reply to shown list %.0f ms wall, "
                    "%.0f ms "
                    "process CPU; plain-C++ floor %.1f ms; the start-up %.1fx it (%.1fx to %.1fx; "
                    "goal: "
                    "at most %.0fx)\n",
                    objects, runs.size(), Median(wall) * 1e3, Median(cpu) * 1e3,
                    Median(floor) * 1e3, Median(ratio),
                    *std::min_element(ratio.begin(), ratio.end()),
                    *std::max_element(ratio.begin(), ratio.end()), kGoalCpuOverFloor);
            }
            const auto m = memory.find(objects);
            if (m != memory.end())
                std::printf("%d objects: %.0f bytes resident and %.0f bytes of heap per object above the empty "
                            "window (goal: at most %.0f)\n",
                            objects, m->second.resident, m->second.heap, kGoalBytesPerObject);
        }
    }

private:
    // One repetition's seconds per start-up: wall, process CPU and the floor's CPU.
    struct TRepetition {
        double wall = 0;
        double cpu = 0;
        double floor = 0;
    };
    std::map<int, std::vector<TRepetition>> repetitions_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    StartupReporter reporter;
    for (const int objects : kSizes) {
        TMemoryReport report;
        if (!MeasureMemory(objects, report, argc, argv) || report.listed != objects) {
            std::printf("ERROR OCCURRED: the start-up of %d objects in a child process failed\n", objects);
            return 1;
        }
        reporter.memory[objects] = report;
    }
    return RunOffscreenBenchmarks<QApplication>(argc, argv, reporter, {}, [] { client.reset(); });
}
