// Start-up with 10,000 and 50,000 objects: the objects reply's bytes, as the
// request layer receives them, decoded and read into the objects table by the
// data module's load, the objects cache rebuilt from it and the main window's
// object list filled and shown. Beside it the plain-C++ floor: one pass over
// the same bytes cutting every line into its values (TAB, the profile's
// backslash-t, the record's ";") and reading each as a number by
// std::from_chars, nothing kept. The memory each object costs is measured in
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
#include "platform/HeapSettings.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSizes[] = {10000, 50000};

// The goals of a release build.
constexpr double kGoalBytesPerObject = 2048;
constexpr double kGoalCpuOverFloor = 10;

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
        dm.Request = [this](const QString&) { return QString::fromUtf8(*reply); };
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

void BM_StartupToList(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    const QByteArray& bytes = ReplyBytes(objects);
    int listed = 0;
    for (auto _ : ProcessCpu(state))
        listed = Client().Start(bytes);
    if (listed != objects)
        state.SkipWithError("the list does not hold every object");
    state.counters["bytes_per_object"] = static_cast<double>(bytes.size()) / objects;
}
BENCHMARK(BM_StartupToList)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: every value of the reply's bytes cut out and read as a number.
void BM_PlainFloor(benchmark::State& state)
{
    const QByteArray& bytes = ReplyBytes(static_cast<int>(state.range(0)));
    for (auto _ : ProcessCpu(state)) {
        const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
        size_t numbers = 0;
        double sum = 0;
        size_t begin = 0;
        for (size_t k = 0; k <= text.size(); ++k) {
            size_t skip = 0;
            if (k == text.size() || text[k] == '\t' || text[k] == '\n' || text[k] == ';')
                skip = 1;
            else if (text[k] == '\\' && k + 1 < text.size() && (text[k + 1] == 't' || text[k + 1] == 'T'))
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
}
BENCHMARK(BM_PlainFloor)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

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

class StartupReporter : public TRunTimesReporter {
public:
    std::map<int, TMemoryReport> memory;

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const int objects : kSizes) {
            const std::string arg = "/" + std::to_string(objects) + "/real_time";
            const double cpu = Seconds("BM_StartupToList" + arg);
            const double wall = WallSeconds("BM_StartupToList" + arg);
            const double floor = Seconds("BM_PlainFloor" + arg);
            std::printf("%d objects: reply to shown list %.0f ms wall, %.0f ms process CPU", objects, wall * 1e3,
                        cpu * 1e3);
            if (floor > 0)
                std::printf("; plain-C++ floor %.1f ms, the start-up %.1fx it (goal: at most %.0fx)", floor * 1e3,
                            cpu / floor, kGoalCpuOverFloor);
            std::printf("\n");
            const auto m = memory.find(objects);
            if (m != memory.end())
                std::printf("%d objects: %.0f bytes resident and %.0f bytes of heap per object above the empty "
                            "window (goal: at most %.0f)\n",
                            objects, m->second.resident, m->second.heap, kGoalBytesPerObject);
        }
    }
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
