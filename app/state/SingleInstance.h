#pragma once
// The single-instance lock: an exclusive flock on a file in the user's runtime
// directory, named after the program file. The kernel drops it when the
// process ends, however it ends. A second instance is not prevented; the
// updater only learns whether another one runs.

#include <QByteArray>
#include <QString>

// The lock file of a program: runtime directory + "/" + name + ".instance.lock".
QString SingleInstanceLockPath(const QString& programName);

// True when this process took the lock. With `keep` it is held until the
// process ends; without, it is released at once, which only tests that no
// other holder exists. A lock this process already keeps counts as taken too:
// the lock file is locked per opening, so a probe never takes the run's own
// lock for a free one.
bool AcquireSingleInstanceMutex(const QString& programName, bool keep);

// The same on a given lock file. Plain system calls only, so a forked child may
// call it.
bool AcquireInstanceLockFile(const QByteArray& path, bool keep);
