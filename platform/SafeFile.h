#pragma once
// Files written whole or not at all: the data goes to a temporary file beside
// the target, which then replaces the target in one rename. A symbolic link
// at the target's name is itself replaced: the file it points at is never
// written.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

constexpr QFileDevice::Permissions kPrivateFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// On failure the target keeps its old content and `error` (when given) names
// the file and says what failed.
bool WriteFileAtomically(const QString& path, const QByteArray& data,
                         QFileDevice::Permissions permissions = kPrivateFilePermissions,
                         QString* error = nullptr);

// Writes all of `bytes` to the open file `fd`, going on after an interrupted
// write; the count written, short when writing failed.
qsizetype WriteAllToFile(int fd, const QByteArray& bytes);

// Reads a whole file; false when it cannot be opened or read (`error` as above).
bool ReadWholeFile(const QString& path, QByteArray& data, QString* error = nullptr);
