// Exporting a trip report's sensor table of 26,000 rows (time, four
// thermometers, their mean, the position) to a file in each form, read from
// its grid model each time, beside the floor: the same cell texts read from
// the model and joined with TAB and line ends into UTF-8 in memory. The goal
// is at most 200 ms a form, whole (read, made and written); the run ends with
// each form's wall time and process CPU beside it.
#include "bench/RunTimesReporter.h"
#include "bench/SmokeRun.h"
#include "platform/HeapSettings.h"
#include "platform/MemTable.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"
#include "platform/widgets/GridExport.h"
#include "platform/widgets/MemTableModel.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Rows of the grid; a few hundred in the smoke run.
const int kRows = BenchSize(26000, 500);
// The most a whole export may take in any form.
constexpr double kGoalMs = 200;
// Fresh processes that each export once, per form.
const int kFirstExports = BenchSize(7, 1);

// The grid of the benchmark: the table, its model and the columns a grid shows.
struct SensorGrid {
    SensorGrid()
        : table(QStringLiteral("kbmTempSensors"),
                {
                    {QStringLiteral("index"), TFieldType::Integer},
                    {QStringLiteral("added"), TFieldType::DateTime, 0, QStringLiteral("Време")},
                    {QStringLiteral("sensor1"), TFieldType::Float, 0, QStringLiteral("Хладилник 1")},
                    {QStringLiteral("sensor2"), TFieldType::Float, 0, QStringLiteral("Хладилник 2")},
                    {QStringLiteral("sensor3"), TFieldType::Float, 0, QStringLiteral("Фризер")},
                    {QStringLiteral("sensor4"), TFieldType::Float, 0, QStringLiteral("Кабина")},
                    {QStringLiteral("Avg"), TFieldType::Float, 0, QStringLiteral("Осреднена")},
                    {QStringLiteral("latlon"), TFieldType::String, 30, QStringLiteral("GPS")},
                }),
          model(&table, {QStringLiteral("added"), QStringLiteral("sensor1"), QStringLiteral("sensor2"),
                         QStringLiteral("sensor3"), QStringLiteral("sensor4"), QStringLiteral("Avg"),
                         QStringLiteral("latlon")})
    {
        for (const char* name : {"sensor1", "sensor2", "sensor3", "sensor4", "Avg"}) {
            table.FieldByName(QString::fromLatin1(name)).SetOnGetText([](const TFieldValue& v) {
                return FloatToStrF(v.AsFloat(), 1) + QStringLiteral("   ");
            });
        }
        const TDateTime start = EncodeDateTime(2024, 3, 1, 18, 0, 0, 0);
        table.DisableControls();
        for (int i = 0; i < kRows; ++i) {
            table.Append();
            table.FieldByName(QStringLiteral("index")).SetAsInteger(i);
            table.FieldByName(QStringLiteral("added")).SetAsDateTime(start + i * 10.0 / 86400.0);
            double sum = 0;
            for (int s = 1; s <= 4; ++s) {
                const double reading = -18.0 + s * 3.5 + (i % 37) * 0.125;
                sum += reading;
                table.FieldByName(QStringLiteral("sensor") + QString::number(s)).SetAsFloat(reading);
            }
            table.FieldByName(QStringLiteral("Avg")).SetAsFloat(sum / 4);
            table.FieldByName(QStringLiteral("latlon"))
                .SetAsString(FloatToStrF(42.6 + i * 1e-5, 4) + QStringLiteral(" / ") + FloatToStrF(23.3, 4));
            table.Post();
        }
        table.EnableControls();
        for (int c = 0; c < model.columnCount(); ++c)
            columns.push_back(c);
    }

    MemTable table;
    MemTableModel model;
    std::vector<int> columns;
};

SensorGrid& Grid()
{
    static SensorGrid grid;
    return grid;
}

void ReportRows(benchmark::State& state, qsizetype bytes)
{
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

// The floor: every shown cell text read from the model, joined with TAB and
// line ends, made UTF-8; nothing escaped, nothing written to a file.
void BM_Floor_JoinCellTextsWithTab(benchmark::State& state)
{
    SensorGrid& grid = Grid();
    qsizetype bytes = 0;
    for (auto _ : ProcessCpu(state)) {
        QString text;
        text.reserve(kRows * 64);
        for (int row = 0; row < kRows; ++row) {
            for (size_t c = 0; c < grid.columns.size(); ++c) {
                if (c > 0)
                    text += u'\t';
                text += grid.model.data(grid.model.index(row, grid.columns[c])).toString();
            }
            text += QLatin1String("\r\n");
        }
        const QByteArray utf8 = text.toUtf8();
        bytes = utf8.size();
        benchmark::DoNotOptimize(utf8.constData());
    }
    ReportRows(state, bytes);
}
BENCHMARK(BM_Floor_JoinCellTextsWithTab)->Unit(benchmark::kMillisecond);

// Reading the grid for export alone: texts and typed numbers of every cell.
void BM_ReadGridForExport(benchmark::State& state)
{
    SensorGrid& grid = Grid();
    for (auto _ : ProcessCpu(state)) {
        const TGridExportTable table = ReadGridForExport(grid.model, grid.columns);
        benchmark::DoNotOptimize(table.cells.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadGridForExport)->Unit(benchmark::kMillisecond);

// One form's bytes alone, from a grid read beforehand.
void BM_GridBytes(benchmark::State& state, TGridExportFormat format)
{
    SensorGrid& grid = Grid();
    const TGridExportTable table = ReadGridForExport(grid.model, grid.columns);
    qsizetype bytes = 0;
    for (auto _ : ProcessCpu(state)) {
        std::optional<QByteArray> out;
        switch (format) {
        case TGridExportFormat::Xls: out = GridToXls(table); break;
        case TGridExportFormat::Ods: out = GridToOds(table); break;
        case TGridExportFormat::Text: out = GridToText(table); break;
        case TGridExportFormat::Html: out = GridToHtml(table); break;
        case TGridExportFormat::Rtf: out = GridToRtf(table); break;
        }
        if (!out) {
            state.SkipWithError("the form could not be made");
            return;
        }
        bytes = out->size();
        benchmark::DoNotOptimize(out->constData());
    }
    ReportRows(state, bytes);
}
BENCHMARK_CAPTURE(BM_GridBytes, xls, TGridExportFormat::Xls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GridBytes, ods, TGridExportFormat::Ods)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GridBytes, txt, TGridExportFormat::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GridBytes, html, TGridExportFormat::Html)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GridBytes, rtf, TGridExportFormat::Rtf)->Unit(benchmark::kMillisecond);

// The whole export as the user asks for it: read the grid, write the file.
void BM_ExportGrid(benchmark::State& state, TGridExportFormat format, const char* fileName)
{
    SensorGrid& grid = Grid();
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(fileName));
    for (auto _ : ProcessCpu(state)) {
        QString error;
        if (!ExportGrid(ReadGridForExport(grid.model, grid.columns), format, path, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    ReportRows(state, QFileInfo(path).size());
}
BENCHMARK_CAPTURE(BM_ExportGrid, xls, TGridExportFormat::Xls, "grid.xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportGrid, ods, TGridExportFormat::Ods, "grid.ods")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportGrid, txt, TGridExportFormat::Text, "grid.txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportGrid, html, TGridExportFormat::Html, "grid.html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportGrid, rtf, TGridExportFormat::Rtf, "grid.rtf")->Unit(benchmark::kMillisecond);

// Set in a process started to export once; holds the form's file name.
constexpr char kFirstExportVariable[] = "HALVETORN_BENCH_FIRST_EXPORT";

// In a process started for it: the grid made, then one export timed; its
// wall and process CPU seconds go to the standard output.
int ExportOnceAndReport(const char* path)
{
    SensorGrid& grid = Grid();
    const QString file = QString::fromLocal8Bit(path);
    const std::optional<TGridExportFormat> format = GridExportFormatOfFile(file);
    if (!format)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    const TGridExportTable table = ReadGridForExport(grid.model, grid.columns);
    const auto read = std::chrono::steady_clock::now();
    const double cpuRead = ProcessCpuSeconds();
    if (!ExportGrid(table, *format, file))
        return 1;
    const auto end = std::chrono::steady_clock::now();
    const double cpuEnd = ProcessCpuSeconds();
    // The whole export's wall and CPU seconds, then those of reading the grid.
    std::printf("%.9f %.9f %.9f %.9f\n", std::chrono::duration<double>(end - start).count(), cpuEnd - cpuStart,
                std::chrono::duration<double>(read - start).count(), cpuRead - cpuStart);
    return 0;
}

// What the fresh processes of one form measured: the slowest and fastest
// export, wall and process CPU, and the part of it spent reading the grid.
struct FirstExportFigures {
    double wallMin = 0, wallMax = 0, cpuMin = 0, cpuMax = 0, readWall = 0, readCpu = 0;  // ms; read: the mean
};
std::map<std::string, FirstExportFigures>& FirstExports()
{
    static std::map<std::string, FirstExportFigures> figures;
    return figures;
}

// The first export of a process: each iteration starts this program afresh
// to make the grid, as a client holds its table, and export it once.
void BM_FirstExportGrid(benchmark::State& state, const char* fileName)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(fileName));
    const std::string command = std::string(kFirstExportVariable) + "='" + path.toStdString() + "' /proc/"
                                + std::to_string(getpid()) + "/exe";
    double cpuSeconds = 0;
    FirstExportFigures figures;
    bool first = true;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        double wall = 0, cpu = 0, readWall = 0, readCpu = 0;
        const bool read =
            child != nullptr && std::fscanf(child, "%lf %lf %lf %lf", &wall, &cpu, &readWall, &readCpu) == 4;
        const bool ended = child != nullptr && pclose(child) == 0;
        if (!read || !ended) {
            state.SkipWithError("the export in a fresh process failed");
            return;
        }
        state.SetIterationTime(wall);
        cpuSeconds += cpu;
        figures.wallMin = first ? wall * 1e3 : std::min(figures.wallMin, wall * 1e3);
        figures.wallMax = std::max(figures.wallMax, wall * 1e3);
        figures.cpuMin = first ? cpu * 1e3 : std::min(figures.cpuMin, cpu * 1e3);
        figures.cpuMax = std::max(figures.cpuMax, cpu * 1e3);
        figures.readWall += readWall * 1e3;
        figures.readCpu += readCpu * 1e3;
        first = false;
    }
    const double iterations = static_cast<double>(state.iterations());
    figures.readWall /= iterations;
    figures.readCpu /= iterations;
    FirstExports()[fileName] = figures;
    state.counters[kProcessCpuCounter] = benchmark::Counter(cpuSeconds * 1e3 / iterations);
    state.counters["read_cpu_ms"] = benchmark::Counter(figures.readCpu);
    ReportRows(state, QFileInfo(path).size());
}
BENCHMARK_CAPTURE(BM_FirstExportGrid, xls, "grid.xls")
    ->UseManualTime()
    ->Iterations(kFirstExports)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstExportGrid, ods, "grid.ods")
    ->UseManualTime()
    ->Iterations(kFirstExports)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstExportGrid, txt, "grid.txt")
    ->UseManualTime()
    ->Iterations(kFirstExports)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstExportGrid, html, "grid.html")
    ->UseManualTime()
    ->Iterations(kFirstExports)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstExportGrid, rtf, "grid.rtf")
    ->UseManualTime()
    ->Iterations(kFirstExports)
    ->Unit(benchmark::kMillisecond);

// The console report, then each form's whole export against the goal, with
// its bytes alone and the floor.
class GoalReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double floor = Seconds("BM_Floor_JoinCellTextsWithTab");
        const double read = Seconds("BM_ReadGridForExport");
        if (floor > 0 && read > 0)
            std::printf("%d rows: floor (cell texts joined) %.1f ms, reading the grid %.1f ms (process CPU)\n", kRows,
                        floor * 1e3, read * 1e3);
        for (const char* form : {"xls", "ods", "txt", "html", "rtf"}) {
            const std::string name = std::string("BM_ExportGrid/") + form;
            const double wall = WallSeconds(name);
            if (wall <= 0)
                continue;
            std::printf("export to .%-4s %7.1f ms wall, %7.1f ms process CPU (goal <= %.0f ms); its bytes alone %.1f "
                        "ms\n",
                        form, wall * 1e3, Seconds(name) * 1e3, kGoalMs,
                        Seconds(std::string("BM_GridBytes/") + form) * 1e3);
        }
        for (const char* form : {"xls", "ods", "txt", "html", "rtf"}) {
            const std::string name =
                std::string("BM_FirstExportGrid/") + form + "/iterations:" + std::to_string(kFirstExports) + "/manual_time";
            const double wall = WallSeconds(name);
            if (wall <= 0)
                continue;
            const FirstExportFigures& figures = FirstExports()[std::string("grid.") + form];
            std::printf("first export of a process to .%-4s %7.1f ms wall (%.1f-%.1f), %7.1f ms process CPU "
                        "(%.1f-%.1f) (goal <= %.0f ms); reading the grid %.1f ms wall, %.1f ms CPU\n",
                        form, wall * 1e3, figures.wallMin, figures.wallMax, Seconds(name) * 1e3, figures.cpuMin,
                        figures.cpuMax, kGoalMs, figures.readWall, figures.readCpu);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // The heap as the client sets it. A process started for one export
    // writes nothing but its figures.
    const bool heapSet = KeepFreedHeapMemoryForReuse();
    if (const char* path = std::getenv(kFirstExportVariable))
        return ExportOnceAndReport(path);
    if (!heapSet)
        std::printf("the C library's heap keeps its own settings here\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
