// Hostile and oversized inputs to the client's readers, each handled in a
// child process of its own, as the client handles it: history replies through
// the request layer (from a one-answer server on 127.0.0.1 in the parent)
// into the reply cache, sheet files through the readers into the import's
// tables and the take-over. For each the run prints its size, whether the
// client took it, the time and the CPU time of the child (all its threads),
// and the peak memory it took (the child's peak resident size over what it
// held when it started, the peak first reset through /proc/self/clear_refs),
// beside its floor: four times the bytes its reader takes in (the input's
// size; for a zip container, what its parts unpack to), and 1 GB for an
// input the client takes. Before them, the renaming of repeated headers of a
// text file of 50,000 and 200,000 columns, in time.
//
// Under a sanitizer the allocator keeps freed memory for a while and maps a
// shadow of every byte: there the figures mean nothing, and the inputs and
// the limits they are held against are made a sixty-fourth of their size so
// the run stays short.
#include "bench/RunTimesReporter.h"

#include "app/data/SheetImport.h"
#include "app/net/ZelkNetLib.h"
#include "app/net/netCommunication.h"
#include "core/records/DeviceRecordBuilder.h"
#include "platform/SheetFile.h"
#include "tests/support/lib/XlsxFixture.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <malloc.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kScale = 64;
constexpr bool kSanitized = true;
#else
constexpr qint64 kScale = 1;
constexpr bool kSanitized = false;
#endif

constexpr qint64 kMegabyte = 1024 * 1024;
constexpr qint64 kFloorTimesInput = 4;
constexpr qint64 kTakenCeiling = 1024 * kMegabyte;

// ---- the child and its figures ----

// An input's size: its bytes, and the bytes its reader takes in (for a zip
// container, the parts it unpacks to; else the same).
struct TInputSize {
    qint64 file = 0;
    qint64 read = 0;
};

// What became of an input: taken or refused, and a word on how.
struct TOutcome {
    bool taken = false;
    std::string note;
};

// What a child tells its parent through a pipe.
struct TChildReport {
    qint64 startBytes = 0;  // resident when it began to handle the input
    qint64 peakBytes = 0;   // VmHWM after the reset; 0 when the reset failed
    double seconds = 0;
    double cpuSeconds = 0;  // of every thread of the child
    bool taken = false;
    char note[96] = {};
};

struct TProbeResult {
    TInputSize input;
    qint64 peakBytes = 0;   // over what the child held when it began
    bool peakReset = true;  // false: the peak since the fork (getrusage)
    double seconds = 0;
    double cpuSeconds = 0;
    bool taken = false;
    std::string note;
    bool ran = false;  // the child ended and reported
};

// The figure of a "/proc/self/status" line ("VmHWM:", "VmRSS:") in bytes.
qint64 StatusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix(key);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// Runs `handle` in a child process: the peak it adds to what the child
// started with, its time and CPU time, and what became of the input.
// Only a guard against a hang: the largest input takes seconds.
constexpr int kChildHangLimitMs = 240000;

TProbeResult RunInChild(TInputSize input, const std::function<TOutcome()>& handle)
{
    TProbeResult result;
    result.input = input;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // What the parent freed goes back to the system, so that the child's
        // own allocations show in its resident size.
        ::malloc_trim(0);
        // "5" resets the peak resident size to the present one.
        bool reset = false;
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            reset = std::fputs("5", refs) >= 0;
            reset = std::fclose(refs) == 0 && reset;
        }
        TChildReport report;
        report.startBytes = StatusBytes("VmRSS:");
        const double cpu = ProcessCpuSeconds();
        const auto begin = std::chrono::steady_clock::now();
        const TOutcome outcome = handle();
        report.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        report.cpuSeconds = ProcessCpuSeconds() - cpu;
        report.peakBytes = reset ? StatusBytes("VmHWM:") : 0;
        report.taken = outcome.taken;
        std::snprintf(report.note, sizeof report.note, "%s", outcome.note.c_str());
        const ssize_t written = ::write(pipeEnds[1], &report, sizeof report);
        ::_exit(written == sizeof report ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return result;
    }
    // A child that has not reported within the hang limit is ended.
    TChildReport report;
    pollfd ready{pipeEnds[0], POLLIN, 0};
    const bool got = ::poll(&ready, 1, kChildHangLimitMs) > 0 &&
                     ::read(pipeEnds[0], &report, sizeof report) == sizeof report;
    if (!got)
        ::kill(child, SIGKILL);
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !got || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return result;
    result.peakReset = report.peakBytes > 0;
    const qint64 peak = result.peakReset ? report.peakBytes : qint64(usage.ru_maxrss) * 1024;
    result.peakBytes = std::max<qint64>(0, peak - report.startBytes);
    result.seconds = report.seconds;
    result.cpuSeconds = report.cpuSeconds;
    result.taken = report.taken;
    result.note = report.note;
    result.ran = true;
    return result;
}

// ---- history replies ----

// Answers the first request on 127.0.0.1 with `body` and ends; a client that
// gives up midway ends the answer. It serves from the parent, so neither its
// copy of the reply nor its work counts as the client's.
class TOneAnswerServer {
public:
    explicit TOneAnswerServer(QByteArray body) : body_(std::move(body))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // The thread is waited for until it runs: a child forked while the
        // thread is still being set up could find the allocator locked.
        std::promise<void> running;
        std::future<void> started = running.get_future();
        thread_ = std::thread([this, &running] {
            running.set_value();
            Serve();
        });
        started.wait();
    }
    ~TOneAnswerServer()
    {
        // Wakes a wait for a client that never came.
        if (listener_ >= 0)
            ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    int Port() const { return port_; }
    qint64 Size() const { return body_.size(); }

private:
    void Serve()
    {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        // The request: its head, then as many bytes as it announced.
        QByteArray request;
        char buffer[4096];
        qsizetype headEnd = -1;
        qint64 bodyBytes = 0;
        while (headEnd < 0 || request.size() < headEnd + 4 + bodyBytes) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, n);
            if (headEnd < 0 && (headEnd = request.indexOf("\r\n\r\n")) >= 0) {
                const qsizetype at = request.toLower().indexOf("content-length:");
                bodyBytes = at < 0 ? 0
                                   : request.mid(at + 15, request.indexOf('\r', at) - at - 15)
                                         .trimmed()
                                         .toLongLong();
            }
        }
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
            QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n";
        Send(connection, head.constData(), head.size()) &&
            Send(connection, body_.constData(), body_.size());
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    }
    static bool Send(int connection, const char* data, qint64 size)
    {
        for (qint64 done = 0; done < size;) {
            const ssize_t n =
                ::send(connection, data + done, static_cast<size_t>(size - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    const QByteArray body_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A history of full records as the trackers send them, each followed by
// "||", to `bytes` or just past it.
QByteArray HistoryOf(qint64 bytes)
{
    const QByteArray record = FullRecordBuilder().Speed(55).Course(180).Text().toUtf8() + "||";
    QByteArray history;
    history.reserve(bytes + record.size());
    while (history.size() + record.size() <= bytes)
        history += record;
    // Topped up to the size asked with one record cut short.
    history += record.left(bytes - history.size());
    return history;
}

// The history download of the trip report, without its boxes: the reply
// through the request layer into the reply cache. Taken: it was not refused.
TOutcome DownloadHistory(int port, const QString& cacheFolder)
{
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"),
                                  QStringLiteral("bg")};
    RequestContext.MyProxy.remote_server = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    RequestContext.MyProxy.remote_script = QStringLiteral("cgi-bin/s.cgi");
    RequestContext.MyProxy.remote_url =
        RequestContext.MyProxy.remote_server + RequestContext.MyProxy.remote_script;
    TCachedServer cached;
    cached.cache.folder = cacheFolder + QStringLiteral("/server/");
    cached.makerServer = true;
    cached.maxReplyBytes = kMaxHistoryReplyBytes / kScale;
    QString cacheFile;
    QString reply;
    const THistoryReply got =
        CachedServerRequest(cached, cacheFile, QStringLiteral("user_id=7&dt=x"),
                            QStringLiteral("ab_get_gprs_and_pb_sources"), false, false, reply);
    reply.truncate(HistoryLengthWithoutTrailingSeparators(reply));
    benchmark::DoNotOptimize(reply.constData());
    const bool cachedReply = !cacheFile.isEmpty() && QFile::exists(cacheFile);
    switch (got) {
    case THistoryReply::Answered: return {true, cachedReply ? "cached" : "not cached"};
    case THistoryReply::TooLarge:
        return {false, cachedReply ? "refused as it came, yet cached" : "refused as it came"};
    case THistoryReply::Failed: break;
    }
    return {false, "the request failed"};
}

// ---- sheet files ----

// The import's limits, their sizes scaled as the inputs are.
TSheetLimits Limits()
{
    TSheetLimits limits;
    limits.maxRows /= kScale;
    limits.maxCells /= kScale;
    limits.maxTextChars /= kScale;
    limits.maxPartBytes /= kScale;
    limits.maxFileBytes /= kScale;
    return limits;
}

// A file read into one table per sheet, as the preview reads it: the text
// or the workbook's rows are gone once the tables are made. Empty with the
// reason when a reader refused it.
std::string ReadSheets(const QString& path, const TSheetLimits& limits, std::vector<TImportSheet>& sheets)
{
    QString error;
    if (path.endsWith(QStringLiteral(".csv"))) {
        QByteArray bytes;
        if (!ReadImportFile(path, limits, bytes, error))
            return "refused before reading";
        bool utf8 = false;
        const QString text = DecodeImportText(bytes, utf8);
        bytes.clear();
        TImportSheet sheet;
        if (!CsvTextToTable(text, QStringLiteral("import.csv"), sheet, error, limits))
            return "refused by the text reader";
        sheets.push_back(std::move(sheet));
    } else {
        TWorkbookData workbook;
        if (!ReadSheetFile(path, workbook, error, limits))
            return "refused by the workbook reader";
        for (const TSheetData& data : std::as_const(workbook.sheets))
            sheets.push_back(WorkbookSheetToTable(data));
    }
    return {};
}

// The import of a file through the preview, without its window: the readers,
// one table per sheet, the take-over into a target. Taken: nothing refused it.
TOutcome ImportFile(const QString& path)
{
    const TSheetLimits limits = Limits();
    std::vector<TImportSheet> sheets;
    if (std::string refused = ReadSheets(path, limits, sheets); !refused.empty())
        return {false, refused};
    QList<const TImportSheet*> all;
    for (const TImportSheet& sheet : std::as_const(sheets))
        all << &sheet;
    MemTable target;
    if (!TakeOverRefusal(target, all, all, limits).isEmpty())
        return {false, "refused at the take-over"};
    CopySheetsInto(target, all);
    return {true, "taken: " + std::to_string(target.RecordCount()) + " records, " +
                      std::to_string(target.FieldCount()) + " fields"};
}

// Rows of `columns` texts of 15 characters, each different.
QByteArray CsvRows(qint64 rows, int columns)
{
    QByteArray text;
    for (int c = 0; c < columns; ++c)
        text += (c ? "," : "") + QByteArray("Column") + QByteArray::number(c);
    text += '\n';
    for (qint64 r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            text += (c ? "," : "") + QByteArray::number(100'000'000'000'000 + r * columns + c);
        text += '\n';
    }
    return text;
}

// A file's bytes and what its reader takes in.
struct TFileInput {
    QByteArray bytes;
    qint64 read = 0;
};

// A one-sheet workbook of the sheet and the shared texts, every part deflated.
TFileInput DeflatedXlsx(const QByteArray& sheetXml, const QByteArray& sharedStringsXml = {})
{
    TXlsxOneSheet book;
    if (!sheetXml.isEmpty())
        book.sheetXml = sheetXml;
    book.sharedStringsXml = sharedStringsXml;
    book.deflate = true;
    const QList<TZipPart> parts = XlsxParts(book);
    qint64 unpacked = 0;
    for (const TZipPart& part : parts)
        unpacked += part.bytes.size();
    return {ZipOfParts(parts), unpacked};
}

// A text file: its reader takes in its bytes.
TFileInput TextFile(const QByteArray& bytes)
{
    return {bytes, bytes.size()};
}

// A sheet of inline texts: `rows` rows of `columns` texts of 15 characters.
QByteArray SheetXml(qint64 rows, int columns)
{
    QByteArray xml = "<worksheet><sheetData>";
    for (qint64 r = 0; r < rows; ++r) {
        xml += "<row>";
        for (int c = 0; c < columns; ++c)
            xml += "<c t=\"inlineStr\"><is><t>" +
                   QByteArray::number(100'000'000'000'000 + r * columns + c) + "</t></is></c>";
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

// A sheet of `cells` short numbers in two columns, each cell with its
// reference, as spreadsheet programs write them.
QByteArray NumbersSheetXml(qint64 cells)
{
    QByteArray xml = "<worksheet><sheetData>";
    for (qint64 r = 1; r <= (cells + 1) / 2; ++r) {
        const QByteArray row = QByteArray::number(r);
        xml += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><v>" + row + "</v></c><c r=\"B" + row +
               "\"><v>" + QByteArray::number(r % 997) + "</v></c></row>";
    }
    return xml + "</sheetData></worksheet>";
}

// A sheet of `rows` rows whose one value lies in the last column a sheet has.
QByteArray LastColumnSheetXml(int rows)
{
    QByteArray xml = "<worksheet><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        const QByteArray row = QByteArray::number(r);
        xml += "<row r=\"" + row + "\"><c r=\"XFD" + row + "\"><v>1</v></c></row>";
    }
    return xml + "</sheetData></worksheet>";
}

// ---- the probes ----

struct TProbe {
    std::string name;
    // Makes the input in the parent (a file in `folder`, or a server's
    // reply) and gives its size.
    std::function<TInputSize(const QString& folder)> prepare;
    std::function<TOutcome(const QString& folder)> handle;
    bool expectTaken = false;
};

// The server of the history probe that runs, made before its child.
std::unique_ptr<TOneAnswerServer>& HistoryServer()
{
    static std::unique_ptr<TOneAnswerServer> server;
    return server;
}

// Writes the file and gives its size (nothing when it could not be written).
TInputSize Put(const QString& path, const TFileInput& input)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(input.bytes) != input.bytes.size())
        return {};
    return {input.bytes.size(), input.read};
}

TProbe HistoryProbe(const std::string& name, const std::function<QByteArray()>& make, bool taken)
{
    return {name,
            [make](const QString&) {
                HistoryServer() = std::make_unique<TOneAnswerServer>(make());
                return TInputSize{HistoryServer()->Size(), HistoryServer()->Size()};
            },
            [](const QString& folder) { return DownloadHistory(HistoryServer()->Port(), folder); },
            taken};
}

TProbe FileProbe(const std::string& name, const QString& file,
                 const std::function<TFileInput()>& make, bool taken)
{
    return {name, [file, make](const QString& folder) { return Put(folder + u'/' + file, make()); },
            [file](const QString& folder) { return ImportFile(folder + u'/' + file); }, taken};
}

std::vector<TProbe> Probes()
{
    const TSheetLimits limits = Limits();
    const qint64 limit = kMaxHistoryReplyBytes / kScale;
    // The most cells and characters of the sheet limits: 100,000 rows of 20
    // texts of 15 characters (30,000,000 characters).
    const qint64 rows = 100'000 / kScale;
    constexpr int kColumns = 20;
    return {
        HistoryProbe(
            "history at the limit", [limit] { return HistoryOf(limit); }, true),
        HistoryProbe(
            "history of 139 MB", [] { return HistoryOf(139'000'000 / kScale); }, false),
        HistoryProbe(
            "history of one line of 60 MB", [] { return QByteArray(60'000'000 / kScale, 'x'); },
            true),
        HistoryProbe(
            "history of 50 MB of \"||\"", [] { return QByteArray(50'000'000 / kScale, '|'); },
            true),
        FileProbe(
            "xlsx at the limits, deflated", QStringLiteral("full.xlsx"),
            [rows] { return DeflatedXlsx(SheetXml(rows, kColumns)); }, true),
        FileProbe(
            "xlsx of short numbers, 1.25x the cells limit", QStringLiteral("numbers.xlsx"),
            [limits] { return DeflatedXlsx(NumbersSheetXml(limits.maxCells * 5 / 4)); }, false),
        FileProbe(
            "xlsx of 3,000,000 shared texts (1.5x the limit)", QStringLiteral("texts.xlsx"),
            [limits] {
                QByteArray texts = "<sst>";
                for (qint64 i = 0; i < limits.maxCells * 3 / 2; ++i)
                    texts += "<si><t>a</t></si>";
                return DeflatedXlsx({}, texts + "</sst>");
            },
            false),
        FileProbe(
            "xlsx declaring 4,000,000,000 shared texts", QStringLiteral("counts.xlsx"),
            [] {
                return DeflatedXlsx(
                    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"
                    "</sheetData></worksheet>",
                    "<sst count=\"4000000000\" uniqueCount=\"4000000000\">"
                    "<si><t>Name</t></si><si><t>Ivan</t></si></sst>");
            },
            true),
        FileProbe(
            "xlsx with a value in the last row and column", QStringLiteral("corner.xlsx"),
            [] {
                return DeflatedXlsx(
                    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                    "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"
                    "</sheetData></worksheet>");
            },
            false),
        FileProbe(
            "xlsx of 1,000 rows, each to the last column", QStringLiteral("wide.xlsx"),
            [] { return DeflatedXlsx(LastColumnSheetXml(1000)); }, false),
        // As many such rows as the cells limit allows: a small file the
        // import takes as a table of its most cells.
        FileProbe(
            "xlsx of rows to the last column, at the cells limit", QStringLiteral("sparse.xlsx"),
            [limits] {
                return DeflatedXlsx(LastColumnSheetXml(int(limits.maxCells / limits.maxColumns)));
            },
            true),
        // Deflated to some 2 MB.
        FileProbe(
            "xlsx of 400,000 rows, each to the last column", QStringLiteral("wide2.xlsx"),
            [] { return DeflatedXlsx(LastColumnSheetXml(400'000 / kScale)); }, false),
        FileProbe(
            "xlsx of one text of 200 MB, deflated", QStringLiteral("text.xlsx"),
            [] {
                return DeflatedXlsx("<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>" +
                                    QByteArray(200'000'000 / kScale, 'a') +
                                    "</t></is></c></row></sheetData></worksheet>");
            },
            false),
        FileProbe(
            "csv at the limits", QStringLiteral("full.csv"),
            [rows] { return TextFile(CsvRows(rows, kColumns)); }, true),
        FileProbe(
            "csv with a header of 200,000 columns", QStringLiteral("wide.csv"),
            [] {
                QByteArray header;
                for (int c = 0; c < 200'000; ++c)
                    header += "Name,";
                return TextFile(header + "\n1\n");
            },
            false),
        FileProbe(
            "csv of 64 MiB of line breaks", QStringLiteral("breaks.csv"),
            [limits] { return TextFile(QByteArray(limits.maxFileBytes, '\n')); }, false),
    };
}

struct TRun {
    std::string name;
    TProbeResult result;
};
std::vector<TRun>& Runs()
{
    static std::vector<TRun> runs;
    return runs;
}

void BM_Probe(benchmark::State& state, const TProbe& probe)
{
    QTemporaryDir folder;
    for (auto _ : state) {
        const TInputSize input = probe.prepare(folder.path());
        const TProbeResult result = RunInChild(input, [&] { return probe.handle(folder.path()); });
        HistoryServer().reset();
        state.SetIterationTime(result.seconds);
        if (!result.ran) {
            state.SkipWithError("the child process did not report");
            return;
        }
        if (result.taken != probe.expectTaken) {
            state.SkipWithError(probe.expectTaken ? "the input was refused"
                                                  : "the input was taken");
            return;
        }
        state.counters["file_MB"] = double(result.input.file) / kMegabyte;
        state.counters["read_MB"] = double(result.input.read) / kMegabyte;
        state.counters["peak_MB"] = double(result.peakBytes) / kMegabyte;
        state.counters["cpu_s"] = result.cpuSeconds;
        Runs().push_back({probe.name, result});
    }
}

// The renaming of a text file's header of 50,000 and of 200,000 columns, most
// of them one name repeated: the time grows as the count does.
void BM_RepeatedHeaders(benchmark::State& state)
{
    QStringList headers;
    for (int c = 0; c < state.range(0); ++c)
        headers << (c % 10 == 0 ? QStringLiteral("Column %1").arg(c) : QStringLiteral("Name"));
    for (auto _ : ProcessCpu(state))
        benchmark::DoNotOptimize(HeaderFieldNames(headers, THeaderRepeat::Text));
    state.SetItemsProcessed(state.iterations() * headers.size());
}
BENCHMARK(BM_RepeatedHeaders)
    ->Arg(50'000 / kScale)
    ->Arg(200'000 / kScale)
    ->Unit(benchmark::kMillisecond);

// The console report, then each input beside its floor.
class FloorReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (kSanitized)
            std::printf(
                "sanitizer build: inputs and limits at 1/%lld of their size, memory figures mean "
                "nothing\n",
                static_cast<long long>(kScale));
        std::printf("\n%-52s %8s %8s %6s %8s %8s %8s %7s %7s %7s  %s\n", "input", "file MB",
                    "read MB", "taken", "peak MB", "4x read", "ceiling", "within", "time s",
                    "CPU s", "outcome");
        for (const TRun& run : Runs()) {
            const TProbeResult& r = run.result;
            const qint64 floor = kFloorTimesInput * r.input.read;
            const bool within = r.peakBytes < floor && (!r.taken || r.peakBytes < kTakenCeiling);
            std::printf("%-52s %8.1f %8.1f %6s %8.1f %8.1f %8s %7s %7.2f %7.2f  %s%s\n",
                        run.name.c_str(), double(r.input.file) / kMegabyte,
                        double(r.input.read) / kMegabyte, r.taken ? "yes" : "no",
                        double(r.peakBytes) / kMegabyte, double(floor) / kMegabyte,
                        r.taken ? "1024.0" : "-", within ? "yes" : "NO", r.seconds, r.cpuSeconds,
                        r.note.c_str(), r.peakReset ? "" : " (peak since the fork)");
        }
        std::printf(
            "peak: the child's peak resident size over what it held when it began (the program, "
            "its\n"
            "libraries set up by a warm-up, and for a history the reply the parent serves); read: "
            "the\n"
            "bytes the reader takes in (a zip container's parts unpacked); floor: %lldx read, and "
            "%lld MB\n"
            "for an input the client takes; CPU: every thread of the child\n",
            static_cast<long long>(kFloorTimesInput),
            static_cast<long long>(kTakenCeiling / kMegabyte));
    }
};

// One small input of each kind in this process before the children are
// forked: the libraries' one-time set-up (the transfer library, the codecs,
// the XML and zip readers) is then not counted against the first input.
void WarmUp()
{
    QTemporaryDir folder;
    {
        TOneAnswerServer server(HistoryOf(4096));
        DownloadHistory(server.Port(), folder.path());
    }
    const QString csv = folder.filePath(QStringLiteral("small.csv"));
    const QString xlsx = folder.filePath(QStringLiteral("small.xlsx"));
    Put(csv, TextFile(CsvRows(10, 3)));
    Put(xlsx, DeflatedXlsx(SheetXml(10, 3)));
    ImportFile(csv);
    ImportFile(xlsx);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    static const std::vector<TProbe> probes = Probes();
    for (const TProbe& probe : probes)
        benchmark::RegisterBenchmark(("BM_Hostile/" + probe.name).c_str(), BM_Probe,
                                     std::cref(probe))
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    WarmUp();
    FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
