#include "app/state/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString SingleInstanceLockPath(const QString& programName)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + programName + QStringLiteral(".instance.lock");
}

bool AcquireSingleInstanceMutex(const QString& programName, bool keep)
{
    return AcquireInstanceLockFile(SingleInstanceLockPath(programName).toLocal8Bit(), keep);
}

bool AcquireInstanceLockFile(const QByteArray& path, bool keep)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Kept: the descriptor stays open, and with it the lock, until the process ends.
    if (!keep)
        ::close(fd);
    return true;
}
