#include "monitoring/map/MapReaderThread.h"

#include "monitoring/map/MapSetTexts.h"
#include "monitoring/map/uFileRoutines.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>

namespace {

const QString kDescriptionFile = QStringLiteral("map.j");
const QString kMainLogSuffix = QStringLiteral(".maplog");
const QString kGridLogSuffix = QStringLiteral(".map.maplog");

constexpr QFileDevice::Permissions kLogPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

// Folder names in the order the walk takes them: letter case ignored, then
// exact, so the order does not depend on the file system.
bool FolderNameLess(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

std::vector<std::shared_ptr<TMapPart>> TMapReaderShared::TakeParts()
{
    const std::lock_guard lock(mutex);
    return std::exchange(parts, {});
}

TMapReaderThread::TMapReaderThread(std::shared_ptr<TMapReaderShared> shared,
                                   TMapReaderOptions options)
    : shared_(std::move(shared)), options_(std::move(options))
{
}

TMapReaderThread::~TMapReaderThread()
{
    requestStop();
    join();
}

void TMapReaderThread::start()
{
    if (!thread_.joinable())
        thread_ = std::thread([this] { Execute(); });
}

void TMapReaderThread::requestStop()
{
    {
        const std::lock_guard lock(shared_->mutex);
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
        shared_->finished = true;
    }
    shared_->changed.notify_all();
}

void TMapReaderThread::ScanMapFolder(const QString& root)
{
    // Depth-first with a stack of its own: a folder's set comes before those
    // of its subfolders. Each folder is read once by its canonical path, so a
    // link back up the tree ends the walk instead of looping.
    QSet<QString> visited;
    std::vector<QString> pending{root};
    while (!pending.empty() && !shared_->stop) {
        const QString folder = pending.back();
        pending.pop_back();
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || visited.contains(canonical))
            continue;
        visited.insert(canonical);
        if (options_.beforeFolder)
            options_.beforeFolder(folder);
        if (shared_->stop)
            break;
        Log(folder);
        const QString description = TFileRoutines::ResolveIgnoringCase(folder, kDescriptionFile);
        if (QFileInfo(description).isFile())
            ReadMapDescription(folder, description);

        QStringList children = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        std::sort(children.begin(), children.end(), FolderNameLess);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.push_back(QDir(folder).filePath(*it));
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
    shared_->changed.notify_all();
    if (options_.onPublished)
        options_.onPublished();
}

void TMapReaderThread::Log(const QString& line)
{
    if (shared_->debug_mode)
        log_.append(line);
}

void TMapReaderThread::WriteLog(const QString& path, const QStringList& lines, bool append)
{
    QByteArray data;
    if (append) {
        QByteArray previous;
        if (QFileInfo::exists(path))
            ReadWholeFile(path, previous);
        data = previous;
    }
    for (const QString& line : lines)
        data += line.toUtf8() + '\n';
    QString error;
    if (!WriteFileAtomically(path, data, kLogPermissions, &error)) {
        const std::lock_guard lock(shared_->mutex);
        shared_->errors.append(error);
    }
}
