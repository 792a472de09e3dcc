// The front end's latency on loopback, as a client feels it: ten streamed
// replies one after another on one kept-alive connection (a reply's last
// chunk goes in a write of its own, so with Nagle's algorithm against the
// client's delayed acknowledgement each would wait about 40 ms), and a login
// answered while idle and dripping connections hold more sockets than there
// are workers. Both print their goal beside the mean and the process CPU
// (all threads) of the whole run.
#include "bench/ProcessCpu.h"
#include "core/cipher/RequestCodec.h"
#include "server/actions/RequestHandler.h"
#include "server/http/HttpFrontEnd.h"
#include "server/store/SqliteServerStore.h"
#include "tests/support/lib/Dripper.h"
#include "tests/support/lib/RawHttpConnection.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kRequestsPerConnection = 10;
constexpr double kTenRepliesGoalMs = 200;
constexpr double kLoginGoalMs = 2000;
// A reply that does not come within this is a hang, not a slow reply.
constexpr auto kReplyLimit = 60s;

// A front end serving on 127.0.0.1 in a thread of its own while the object lives.
class TServed {
public:
    TServed(THttpService service, const THttpLimits& limits) : front_(std::move(service), limits)
    {
        QString error;
        if (front_.Bind(TListenOptions(), &error))
            thread_ = std::thread([this] { front_.Serve(); });
    }
    ~TServed()
    {
        front_.Stop();
        if (thread_.joinable())
            thread_.join();
    }
    bool Serving() const { return thread_.joinable(); }
    int Port() const { return front_.Port(); }

private:
    THttpFrontEnd front_;
    std::thread thread_;
};

std::string Post(const std::string& target, const std::string& body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void BM_TenStreamedRepliesOnOneConnection(benchmark::State& state)
{
    TServed server(
        [](const THttpRequest& request) {
            THttpReply reply;
            reply.bodyWriter = [text = request.target.toUtf8() + '\n' + request.body](const TBodySink& sink) {
                return sink(text.constData(), static_cast<size_t>(text.size()));
            };
            return reply;
        },
        THttpLimits());
    if (!server.Serving()) {
        state.SkipWithError("the front end cannot bind");
        return;
    }
    for (auto _ : ProcessCpu(state)) {
        RawHttpConnection connection(server.Port());
        for (int i = 0; i < kRequestsPerConnection; ++i) {
            const std::string target = "/request-" + std::to_string(i);
            connection.Send(Post(target, "m:" + std::to_string(i)));
            const std::optional<TRawHttpReply> reply = connection.ReadReply(kReplyLimit);
            if (!reply || reply->status != 200 || reply->body.rfind(target, 0) != 0) {
                state.SkipWithError("a reply did not come whole");
                return;
            }
        }
    }
}
BENCHMARK(BM_TenStreamedRepliesOnOneConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoginWhileIdleAndDrippingConnectionsAreOpen(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("login.db"));
    {
        TSqliteServerStore store(path);
        TAdminAccount admin;
        admin.id = 7;
        admin.username = QStringLiteral("demo");
        admin.password = HashPassword(QStringLiteral("demo"), 1000);
        store.SaveAdmin(admin);
    }
    TStorePool stores([&path]() -> std::unique_ptr<IServerStore> { return std::make_unique<TSqliteServerStore>(path); });
    TCredentialCache credentials;
    TRequestHandler handler(stores, credentials);
    // Fewer workers than connections held open: a worker per connection would starve.
    THttpLimits limits;
    limits.workers = 4;
    TServed server([&handler](const THttpRequest& request) { return handler.Handle(request); }, limits);
    if (!server.Serving()) {
        state.SkipWithError("the front end cannot bind");
        return;
    }
    std::vector<std::unique_ptr<RawHttpConnection>> idle;
    for (int i = 0; i < 16; ++i)
        idle.push_back(std::make_unique<RawHttpConnection>(server.Port()));
    std::vector<std::unique_ptr<RawHttpConnection>> dripping;
    for (int i = 0; i < 8; ++i) {
        dripping.push_back(std::make_unique<RawHttpConnection>(server.Port()));
        dripping.back()->Send("POST /script.php HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    TDripper dripper(dripping, "X-Slow: " + std::string(1000, 's') + "\r\n", 500ms);
    const std::string body =
        "m:" + ScrambleRequestQuery(QStringLiteral("action=login&text_only=yes&username=demo&password=demo"
                                                   "&user_agent=HALVETORN1&app=halvetorn"))
                   .toStdString();
    for (auto _ : ProcessCpu(state)) {
        RawHttpConnection login(server.Port());
        login.Send(Post("/script.php", body));
        const std::optional<TRawHttpReply> reply = login.ReadReply(kReplyLimit);
        if (!reply || reply->body.find("\tSuccess\t") == std::string::npos) {
            state.SkipWithError("the login was not answered");
            return;
        }
    }
}
BENCHMARK(BM_LoginWhileIdleAndDrippingConnectionsAreOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mean wall time of each benchmark's iterations, then the goals and the CPU.
class TLatencyReporter : public benchmark::ConsoleReporter {
public:
    TLatencyReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports)
            if (!run.error_occurred && run.iterations > 0)
                ms_[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e3;
        ConsoleReporter::ReportRuns(reports);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        Print("BM_TenStreamedRepliesOnOneConnection", "ten streamed replies on one kept-alive connection",
              kTenRepliesGoalMs);
        Print("BM_LoginWhileIdleAndDrippingConnectionsAreOpen",
              "a login while 16 idle and 8 dripping connections hold 4 workers", kLoginGoalMs);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("process CPU, all threads: user %.2f s, system %.2f s\n",
                    static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6,
                    static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6);
    }

private:
    void Print(const std::string& name, const char* what, double goalMs) const
    {
        const auto it = ms_.find(name);
        if (it != ms_.end())
            std::printf("%s: %.1f ms (goal <= %.0f ms)\n", what, it->second, goalMs);
    }

    std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TLatencyReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
