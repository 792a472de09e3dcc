/*
 * Walks the map folder tree on a worker thread and hands each map set it finds to the owner
 * through TMapReaderShared. Every field of the shared state is written under its mutex and
 * followed by notify_all on `changed`, so the owner can wait for new parts, for errors or for
 * `finished`. The walk starts after a delay that a stop request cuts short. It reads each folder's
 * description file and turns it into a part, either a grid placed by corners or a calibrated one.
 * In debug mode it collects a log that is written at the end.
 */
#include "monitoring/map/MapReaderThread.h"

#include "monitoring/map/MapSetTexts.h"
#include "monitoring/map/uFileRoutines.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString kDescriptionFile = QStringLiteral("map.j");
const QString kMainLogSuffix = QStringLiteral(".maplog");
const QString kGridLogSuffix = QStringLiteral(".map.maplog");

// The log files get rw-r--r--: the owner may write, and everyone may read.
constexpr QFileDevice::Permissions kLogPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

// Folder names in the order the walk takes them: letter case ignored, then
// exact, so the order does not depend on the file system.
bool FolderNameLess(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // "map" and "Map" compare equal without case and are then ordered exactly, so "Map" comes
    // before "map".
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

std::vector<std::shared_ptr<TMapPart>> TMapReaderShared::TakeParts()
{
    const std::lock_guard lock(mutex);
    // The parts gathered so far are taken out, and an empty list is left for the reader to fill.
    return std::exchange(parts, {});
}

TMapReaderThread::TMapReaderThread(std::shared_ptr<TMapReaderShared> shared,
                                   TMapReaderOptions options)
    : shared_(std::move(shared)), options_(std::move(options))
{
}

// The thread's lambda captures `this`, so the destructor stops and joins it before the members go
// away.
TMapReaderThread::~TMapReaderThread()
{
    requestStop();
    join();
}

void TMapReaderThread::start()
{
    // A running or unjoined thread is not started twice. After join() the thread is no longer
    // joinable, and start() can launch it again.
    if (!thread_.joinable())
        thread_ = std::thread([this] { Execute(); });
}

void TMapReaderThread::requestStop()
{
    {
        const std::lock_guard lock(shared_->mutex);
        // Setting stop under the mutex ensures that a waiter checking its predicate cannot miss
        // the change between the check and the wait.
        shared_->stop = true;
    }
    shared_->changed.notify_all();
}

void TMapReaderThread::join()
{
    if (thread_.joinable())
        thread_.join();
}

void TMapReaderThread::Execute()
{
    try {
        {
            std::unique_lock lock(shared_->mutex);
            // The wait ends after startDelay, or earlier once stop is set.
            shared_->changed.wait_for(lock, options_.startDelay,
                                      [this] { return shared_->stop.load(); });
        }
        if (!shared_->stop)
            ScanMapFolder(options_.startFolder);
    } catch (const std::exception& e) {
        const std::lock_guard lock(shared_->mutex);
        shared_->errors.append(QStringLiteral("The map folders could not be read: ") +
                               QString::fromLocal8Bit(e.what()));
    } catch (...) {
        const std::lock_guard lock(shared_->mutex);
        shared_->errors.append(QStringLiteral("The map folders could not be read"));
    }
    if (shared_->debug_mode && !options_.logStem.isEmpty())
        WriteLog(options_.logStem + kMainLogSuffix, log_, true);
    {
        const std::lock_guard lock(shared_->mutex);
        // `finished` is set last, after the log has been written, so a waiter sees a complete run.
        shared_->finished = true;
    }
    shared_->changed.notify_all();
}

void TMapReaderThread::ScanMapFolder(const QString& root)
{
    // Depth-first with a stack of its own: a folder's set comes before those
    // of its subfolders. Each folder is read once by its canonical path, so a
    // link back up the tree ends the walk instead of looping. A folder that is
    // no link has its parent's canonical path and its own name: only links
    // are resolved through the file system, so a folder costs the same few
    // file-system calls however deep it lies.
    struct TPendingFolder {
        QString path;
        QString canonical;  // empty: resolve it
        int depth = 0;      // folders below the root
    };
    QSet<QString> visited;
    // The root starts with an empty canonical path, so it is resolved through the file system.
    std::vector<TPendingFolder> pending{{root, QString(), 0}};
    bool depthNoted = false;
    while (!pending.empty() && !shared_->stop) {
        const TPendingFolder folder = std::move(pending.back());
        pending.pop_back();
        const QString canonical =
            folder.canonical.isEmpty() ? QFileInfo(folder.path).canonicalFilePath() : folder.canonical;
        // An empty canonical path means the folder could not be resolved, and it is skipped like
        // one already visited.
        if (canonical.isEmpty() || visited.contains(canonical))
            continue;
        visited.insert(canonical);
        if (options_.beforeFolder)
            options_.beforeFolder(folder.path);
        // Stop is checked again because the beforeFolder hook may take time.
        if (shared_->stop)
            break;
        Log(folder.path);
        const QString description = TFileRoutines::ResolveIgnoringCase(folder.path, kDescriptionFile);
        if (QFileInfo(description).isFile())
            ReadMapDescription(folder.path, description);

        const QDir dir(folder.path);
        // Hidden folders are included, and "." and ".." are left out.
        QStringList children = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        if (children.isEmpty())
            continue;
        // Below the depth limit no subfolders are queued. The exchange makes sure only the first
        // such folder of a walk is reported.
        if (folder.depth >= kMaxMapFolderDepth) {
            if (!std::exchange(depthNoted, true))
                NoteError(QStringLiteral("Map folders more than %1 levels below %2 are not read: %3")
                              .arg(kMaxMapFolderDepth)
                              .arg(root, dir.filePath(children.first())));
            continue;
        }
        std::sort(children.begin(), children.end(), FolderNameLess);
        // The children are pushed in reverse sorted order, so the smallest name is popped first
        // and the walk runs in sorted order.
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            const QString path = dir.filePath(*it);
            const bool link = QFileInfo(path).isSymLink();
            const QString childCanonical =
                link ? QString() : canonical + (canonical.endsWith(u'/') ? QString() : QStringLiteral("/")) + *it;
            pending.push_back({path, childCanonical, folder.depth + 1});
        }
    }
}

void TMapReaderThread::ReadMapDescription(const QString& folder, const QString& descriptionPath)
{
    Log(QStringLiteral("   [reading] ") + descriptionPath);
    const TMapDescription d = ::ReadMapDescription(TFileRoutines::ReadFromFile(descriptionPath));
    for (const QString& problem : d.problems)
        Log(QStringLiteral("     ") + descriptionPath + QStringLiteral(", ") + problem);

    TMapSetFolder set;
    set.folder = folder;
    set.pathOf = [&folder](const QString& entry) {
        return TFileRoutines::ResolveIgnoringCase(folder, entry);
    };
    set.readText = [](const QString& path) { return TFileRoutines::ReadFromFile(path); };

    std::shared_ptr<TMapPart> part;
    if (d.placedByCorners()) {
        Log(QStringLiteral("     [create parts] -> ") + d.tl + QStringLiteral(", ") + d.br);
        QStringList images;
        part = CreateGridPart(d, set, &images);
        // The grid log is written without appending, so each grid part replaces the list that the
        // previous one wrote.
        if (shared_->debug_mode && !options_.logStem.isEmpty())
            WriteLog(options_.logStem + kGridLogSuffix, images, false);
    } else {
        Log(QStringLiteral("     [read parts]"));
        QStringList problems;
        part = ReadCalibratedPart(d, set, &problems);
        for (const QString& problem : problems)
            Log(QStringLiteral("     ") + problem);
    }
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->parts.push_back(std::move(part));
    }
    // The owner is notified after the lock is released. onPublished then runs on this worker
    // thread.
    shared_->changed.notify_all();
    if (options_.onPublished)
        options_.onPublished();
}

void TMapReaderThread::NoteError(const QString& error)
{
    Log(error);
    const std::lock_guard lock(shared_->mutex);
    shared_->errors.append(error);
}

void TMapReaderThread::Log(const QString& line)
{
    // Outside debug mode nothing is collected, so WriteLog is given nothing to write.
    if (shared_->debug_mode)
        log_.append(line);
}

void TMapReaderThread::WriteLog(const QString& path, const QStringList& lines, bool append)
{
    QByteArray data;
    if (append) {
        QByteArray previous;
        // When appending, an existing file's content is read first and the new lines follow it.
        // The whole file is then rewritten at once.
        if (QFileInfo::exists(path))
            ReadWholeFile(path, previous);
        data = previous;
    }
    for (const QString& line : lines)
        data += line.toUtf8() + '\n';
    QString error;
    // A failed write is not logged. It is added to the shared errors.
    if (!WriteFileAtomically(path, data, kLogPermissions, &error)) {
        const std::lock_guard lock(shared_->mutex);
        shared_->errors.append(error);
    }
}
