#pragma once
// The reader that walks a map folder tree on its own thread and builds one
// map part per map set, and the state it shares with the catalogue: parts are
// built whole and then published under the mutex; the catalogue takes them
// on its own thread.

#include "monitoring/map/uMapPart.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Map sets lie a few folders below the root of a map tree (provider, region,
// scale); folders deeper than this below the root are not walked, and the
// reader notes that it left them out.
constexpr int kMaxMapFolderDepth = 32;

// What the reader and the catalogue share. Outlives both: each holds it.
struct TMapReaderShared {
    std::mutex mutex;
    // Notified when a part is published and when the reader finishes.
    std::condition_variable changed;
    // Parts published and not yet taken by the catalogue (under the mutex).
    std::vector<std::shared_ptr<TMapPart>> parts;
    // Set once the reader has ended, whatever ended it.
    std::atomic<bool> finished{false};
    // Asks the reader to stop before its next folder.
    std::atomic<bool> stop{false};
    // Debug logs are written (the catalogue may switch it while reading).
    std::atomic<bool> debug_mode{false};
    // Why a debug log could not be written, why the scan failed, or which
    // folders it left out (under the mutex); the scan goes on without them.
    QStringList errors;

    // Moves the published parts out (locks the mutex).
    std::vector<std::shared_ptr<TMapPart>> TakeParts();
};

struct TMapReaderOptions {
    // The root folder of the scan.
    QString startFolder;
    // The debug logs' stem: the main log is stem + ".maplog", the log of each
    // set placed by its corners stem + ".map.maplog". Empty: no logs.
    QString logStem;
    // The pause before the scan, in which a stop request ends the reader.
    std::chrono::milliseconds startDelay{100};
    // Called on the reader's thread after each part is published.
    std::function<void()> onPublished;
    // Called on the reader's thread before each folder is read (tests hold
    // the reader here to play a slow disk).
    std::function<void(const QString& folder)> beforeFolder;
};

class TMapReaderThread {
public:
    TMapReaderThread(std::shared_ptr<TMapReaderShared> shared, TMapReaderOptions options);
    // Stops and joins.
    ~TMapReaderThread();
    TMapReaderThread(const TMapReaderThread&) = delete;
    TMapReaderThread& operator=(const TMapReaderThread&) = delete;

    void start();
    void requestStop();
    // Waits for the thread to end (after a stop request, at the next folder).
    void join();
    bool finished() const { return shared_->finished.load(); }

private:
    void Execute();
    void ScanMapFolder(const QString& root);
    void ReadMapDescription(const QString& folder, const QString& descriptionPath);
    // Appends to the shared errors and the debug log.
    void NoteError(const QString& error);
    void Log(const QString& line);
    void WriteLog(const QString& path, const QStringList& lines, bool append);

    std::shared_ptr<TMapReaderShared> shared_;
    TMapReaderOptions options_;
    std::thread thread_;
    // The main log's lines, written whole at the end of the scan.
    QStringList log_;
};
