#pragma once
// Files written whole or not at all: the data goes to a temporary file beside
// the target, which then replaces the target in one rename. A symbolic link
// at the target's name is itself replaced: the file it points at is never
// written.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cstddef>
#include <memory>

constexpr QFileDevice::Permissions kPrivateFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// On failure the target keeps its old content and `error` (when given) names
// the file and says what failed.
bool WriteFileAtomically(const QString& path, const QByteArray& data,
                         QFileDevice::Permissions permissions = kPrivateFilePermissions,
                         QString* error = nullptr);

class TTemporaryFile;

// A file written whole or not at all, piece by piece: the pieces go to the
// temporary file as they come, so a large file never lies whole in memory.
// Nothing is at the target's name until Commit() succeeds; a writer dropped
// before that leaves the target as it was.
class TAtomicFileWriter {
public:
    // On failure IsOpen() is false and Error() says why.
    TAtomicFileWriter(const QString& path, QFileDevice::Permissions permissions = kPrivateFilePermissions);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    bool IsOpen() const;
    // False once any write has failed; later writes do nothing.
    bool Write(const char* data, std::size_t size);
    // Flushes the file to the disk and puts it in place of the target.
    bool Commit();
    // What failed, naming the file, as WriteFileAtomically reports it.
    QString Error() const { return error_; }

private:
    bool Fail(const QString& step);

    QString path_;
    std::unique_ptr<TTemporaryFile> file_;
    QString error_;
};

// Writes all of `bytes` to the open file `fd`, going on after an interrupted
// write; the count written, short when writing failed.
qsizetype WriteAllToFile(int fd, const QByteArray& bytes);
std::size_t WriteAllToFile(int fd, const char* data, std::size_t size);

// Reads a whole file; false when it cannot be opened or read (`error` as above).
bool ReadWholeFile(const QString& path, QByteArray& data, QString* error = nullptr);
