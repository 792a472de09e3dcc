// halvetorn-server: our application server. See ServerCommandLine.h for its
// command line.

#include "platform/Clock.h"
#include "server/seed/DemoSeed.h"
#include "server/http/HttpFrontEnd.h"
#include "server/ServerCommandLine.h"
#include "server/store/StoreFactory.h"
#include "server/actions/UpdateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pthread.h>
#include <thread>

namespace {

// A reply goes out in pieces of tens of KB, each made on whichever worker is
// free and let go on the I/O thread. By default the C library hands every
// such block over 128 KB to the system and back, and gives a worker's freed
// heap top back after each piece, so each piece faults fresh pages in again.
// With these settings blocks up to kMapThresholdBytes come from the heap and
// a heap keeps up to kTrimThresholdBytes free at its top for the next piece.
constexpr std::size_t kMapThresholdBytes = std::size_t{1} << 20;
constexpr std::size_t kTrimThresholdBytes = std::size_t{2} << 20;

void KeepReplyPiecesInHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMapThresholdBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimThresholdBytes));
#endif
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "halvetorn-server: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// The password-hash rounds of the seeded demo accounts. The test run's seed
// takes fewer through HALVETORN_TEST_PBKDF2_ITERATIONS: each login of a
// sanitizer-built program against it would otherwise spend seconds hashing.
int DemoSeedIterations()
{
    bool ok = false;
    const int iterations = qEnvironmentVariableIntValue("HALVETORN_TEST_PBKDF2_ITERATIONS", &ok);
    return ok && iterations > 0 ? iterations : kDefaultPbkdf2Iterations;
}

int SeedDemo(const TServerCommandLine& options)
{
    const std::unique_ptr<IServerStore> store = OpenServerStore(options.database, TStoreOpening::CreateIfEmpty);
    const TDemoSeedSummary summary = SeedDemoData(*store, Now(), DemoSeedIterations(), options.demoObjects);
    std::printf("demo data ready: user \"%s\", %d categories, %d objects\n",
                kDemoUsername.toUtf8().constData(), summary.categories, summary.objects);
    return 0;
}

int Serve(const TServerCommandLine& options)
{
    // Stop signals are taken by one thread of our own, never by a worker.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The database is looked at (and its tables made, when it is empty) once
    // here, so a bad one is reported before serving; the workers' connections
    // then find the tables there.
    OpenServerStore(options.database, TStoreOpening::CreateIfEmpty);
    TStorePool stores([database = options.database]() -> std::unique_ptr<IServerStore> {
        return OpenServerStore(database, TStoreOpening::Existing);
    });

    std::unique_ptr<TRequestLog> log;
    if (!options.logFile.isEmpty()) {
        log = std::make_unique<TRequestLog>(options.logFile, options.logMaxBytes);
        if (!log->IsOpen())
            return Fail(QStringLiteral("cannot open the log ") + options.logFile + QStringLiteral(": ") +
                        log->ErrorText());
    }
    if (!options.updatesFolder.isEmpty() && !QFileInfo(options.updatesFolder).isDir())
        return Fail(QStringLiteral("the updates folder does not exist: ") + options.updatesFolder);
    if (!options.tilesFolder.isEmpty() && !QFileInfo(options.tilesFolder).isDir())
        return Fail(QStringLiteral("the tiles folder does not exist: ") + options.tilesFolder);

    TCredentialCache credentials;
    TUpdateFiles updates(options.updatesFolder);
    TRequestHandler handler(stores, credentials, log.get(), &updates);
    const TTileFiles tiles(options.tilesFolder);
    handler.ServeTiles(&tiles);
    THttpFrontEnd front([&handler](const THttpRequest& request) { return handler.Handle(request); },
                        options.limits);
    QString error;
    if (!front.Bind(options.listen, &error))
        return Fail(error);
    // The update list names files under our public address, never the one a
    // request's Host header gives.
    updates.SetPublicUrl(options.publicUrl.isEmpty()
                             ? ListeningUrl(!options.listen.tlsCertificate.isEmpty(), options.listen.host,
                                            front.Port())
                             : options.publicUrl);
    std::printf("listening on %d\n", front.Port());
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::thread stopper([&]() {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // The server may not be listening yet: ask until it has stopped.
        while (!finished.load()) {
            front.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool served = front.Serve();
    finished.store(true);
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : Fail(QStringLiteral("serving failed"));
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts.
    KeepReplyPiecesInHeap();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    TServerCommandLine options;
    QString error;
    if (!ParseServerCommandLine(args, options, &error)) {
        std::fprintf(stderr, "halvetorn-server: %s\n%s", error.toLocal8Bit().constData(),
                     ServerUsageText().toLocal8Bit().constData());
        return 2;
    }
    try {
        return options.seedDemo ? SeedDemo(options) : Serve(options);
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
}
