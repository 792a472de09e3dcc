#pragma once
// Waiting for a file another process writes: the writer puts it under a
// temporary name and renames it, so the name appearing means the content is
// whole.

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>

#include <chrono>

// True once the file exists; false when it did not appear within `limit`.
// Runs the event loop meanwhile, woken by every change of the file's folder.
inline bool WaitForFile(const QString& path, std::chrono::milliseconds limit)
{
    QFileSystemWatcher watcher({QFileInfo(path).absolutePath()});
    if (QFile::exists(path))
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
        if (QFile::exists(path))
            loop.quit();
    });
    deadline.start(limit);
    loop.exec();
    return QFile::exists(path);
}
