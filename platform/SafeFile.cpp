#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tries of a free temporary name beside the target.
constexpr int kTemporaryNameTries = 100;
constexpr int kTemporarySuffixLength = 6;

// Errors name the file and the step that failed, so that a log line alone
// tells what happened.
void Report(QString* error, const QString& step, const QString& path, const QString& reason)
{
    if (error)
        *error = step + QStringLiteral(" ") + path + QStringLiteral(": ") + reason;
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The target's name and a random suffix, as ".a1B2c3".
QByteArray TemporaryName(const QByteArray& path)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = path + '.';
    for (int i = 0; i < kTemporarySuffixLength; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

mode_t ModeOf(QFileDevice::Permissions permissions)
{
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH},
    };
    mode_t mode = 0;
    for (const auto& [permission, bit] : bits)
        if (permissions.testFlag(permission))
            mode |= bit;
    return mode;
}

// The temporary file: unnamed in the target's folder where the file system
// allows it, else under a free temporary name beside the target.
}  // namespace

class TTemporaryFile {
public:
    explicit TTemporaryFile(const QByteArray& path) : path_(path)
    {
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
        fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        for (int i = 0; fd_ < 0 && i < kTemporaryNameTries; ++i) {
            name_ = TemporaryName(path);
            fd_ = ::open(name_.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            name_.clear();
    }
    ~TTemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlink(name_.constData());
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

    bool Write(const char* data, std::size_t size) { return WriteAllToFile(fd_, data, size) == size; }
    bool Sync() { return ::fsync(fd_) == 0; }

    // Gives the file the target's name. An unnamed file takes a free name at
    // once; a taken one (a file, or a link that someone planted there) is
    // replaced by one rename from a temporary name beside it, which replaces
    // the name itself and never writes what a link points at.
    bool PutInPlace()
    {
        if (name_.isEmpty()) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path_.constData(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            if (errno != EEXIST)
                return false;
            for (int i = 0; i < kTemporaryNameTries; ++i) {
                const QByteArray name = TemporaryName(path_);
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                    name_ = name;
                    break;
                }
                if (errno != EEXIST)
                    return false;
            }
            if (name_.isEmpty())
                return false;
        }
        if (::rename(name_.constData(), path_.constData()) != 0)
            return false;
        name_.clear();
        return true;
    }

private:
    QByteArray path_;
    QByteArray name_;  // empty while the file is unnamed
    int fd_ = -1;
};

std::size_t WriteAllToFile(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

qsizetype WriteAllToFile(int fd, const QByteArray& bytes)
{
    return static_cast<qsizetype>(WriteAllToFile(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

TAtomicFileWriter::TAtomicFileWriter(const QString& path, QFileDevice::Permissions permissions) : path_(path)
{
    // An existing file we may not write stays as it is, as it would for a
    // write in place; a link at the name is replaced, whatever it points at.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isSymLink() && !existing.isWritable()) {
        Report(&error_, QStringLiteral("Cannot write"), path, QStringLiteral("the file is not writable"));
        return;
    }
    file_ = std::make_unique<TTemporaryFile>(QFile::encodeName(path));
    if (!file_->IsOpen()) {
        Fail(QStringLiteral("Cannot create a temporary file for"));
        return;
    }
    if (::fchmod(file_->Handle(), ModeOf(permissions)) != 0)
        Fail(QStringLiteral("Cannot set the permissions of the temporary file for"));
}

TAtomicFileWriter::~TAtomicFileWriter() = default;

bool TAtomicFileWriter::IsOpen() const
{
    return file_ != nullptr;
}

bool TAtomicFileWriter::Fail(const QString& step)
{
    Report(&error_, step, path_, SystemError());
    file_.reset();
    return false;
}

bool TAtomicFileWriter::Write(const char* data, std::size_t size)
{
    if (!file_)
        return false;
    if (!file_->Write(data, size))
        return Fail(QStringLiteral("Cannot write the new content of"));
    return true;
}

bool TAtomicFileWriter::Commit()
{
    if (!file_)
        return false;
    if (!file_->Sync())
        return Fail(QStringLiteral("Cannot write the new content of"));
    if (!file_->PutInPlace())
        return Fail(QStringLiteral("Cannot put the new content in place of"));
    file_.reset();
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data,
                         QFileDevice::Permissions permissions, QString* error)
{
    TAtomicFileWriter file(path, permissions);
    const bool written = file.Write(data.constData(), static_cast<std::size_t>(data.size())) && file.Commit();
    if (!written && error)
        *error = file.Error();
    return written;
}

bool ReadWholeFile(const QString& path, QByteArray& data, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Report(error, QStringLiteral("Cannot open"), path, file.errorString());
        return false;
    }
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Report(error, QStringLiteral("Cannot read"), path, file.errorString());
        return false;
    }
    return true;
}
