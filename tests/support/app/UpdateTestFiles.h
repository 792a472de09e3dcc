#pragma once
// File helpers of the updater's tests, beside tests/support/lib/ScratchFolder.h.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>

// Writes the file with exactly these mode bits; false on failure.
inline bool WriteTestFile(const QString& path, const QByteArray& data, mode_t mode = 0644)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A stand-in client: writes its arguments, one a line, to "marker" beside itself.
inline constexpr char kStandInClient[] =
    "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/marker\"\n";
