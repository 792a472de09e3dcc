/*
 * Wraps a zip package held in memory in libzip and hands out each named part as a read-only
 * sequential QIODevice that unpacks it on demand. TZipParts opens the archive once over the
 * caller's bytes and keeps the latest failure in error_. Open returns a TZipPartDevice that owns
 * its zip_file_t and enforces two budgets while reading: the total unpacked size, and the longest
 * run of bytes without a '<'. Once a device hits either budget, it sets its error string and
 * returns -1 on every later read.
 */
#include "platform/ZipParts.h"

#include <cstring>
#include <zip.h>

namespace {

class TZipPartDevice : public QIODevice {
public:
    TZipPartDevice(zip_file_t* file, QString name, qint64 maxBytes, qint64 maxBytesWithoutMarkup)
        : file_(file), name_(std::move(name)), maxBytes_(maxBytes), maxBytesWithoutMarkup_(maxBytesWithoutMarkup)
    {
        // The device is opened at construction, so callers can read at once; writeData refuses
        // every write.
        open(QIODevice::ReadOnly);
    }
    ~TZipPartDevice() override { zip_fclose(file_); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (failed_)
            return -1;
        if (read_ >= maxBytes_) {
            // One byte more tells a part of exactly the limit from a longer one.
            char probe = 0;
            if (zip_fread(file_, &probe, 1) != 0)
                return Fail(QStringLiteral("the part %1 unpacks to more than %2 bytes").arg(name_).arg(maxBytes_));
            return -1;
        }
        // At most what is left of maxBytes is read, so read_ reaches the limit exactly and never
        // passes it, and the probe above then decides whether more follows.
        const qint64 n = zip_fread(file_, data, static_cast<zip_uint64_t>(std::min(maxSize, maxBytes_ - read_)));
        if (n < 0)
            return Fail(QStringLiteral("the part %1 is damaged: %2").arg(name_, QString::fromUtf8(zip_file_strerror(file_))));
        if (n == 0)
            return -1;
        read_ += n;
        const auto* markup = static_cast<const char*>(::memrchr(data, '<', static_cast<size_t>(n)));
        // Counts the bytes after this chunk's last '<', or adds the whole chunk to the running
        // count when it has none; e.g. a 10-byte chunk whose last '<' is at offset 6 leaves 10 - 6
        // - 1 = 3.
        sinceMarkup_ = markup ? data + n - markup - 1 : sinceMarkup_ + n;
        if (sinceMarkup_ > maxBytesWithoutMarkup_)
            return Fail(QStringLiteral("the part %1 holds more than %2 bytes without markup")
                            .arg(name_).arg(maxBytesWithoutMarkup_));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 Fail(const QString& message)
    {
        failed_ = true;
        setErrorString(message);
        return -1;
    }
    zip_file_t* file_;
    QString name_;
    qint64 maxBytes_;
    qint64 maxBytesWithoutMarkup_;
    qint64 read_ = 0;
    qint64 sinceMarkup_ = 0;  // bytes read since the last "<"
    bool failed_ = false;
};

}  // namespace

TZipParts::TZipParts(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The last argument 0 leaves the buffer with the caller, so libzip reads the caller's bytes in
    // place.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (source) {
        // ZIP_CHECKCONS asks libzip for extra consistency checks; when opening fails the source is
        // not taken over and is freed here.
        archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!archive_)
            zip_source_free(source);
    }
    if (!archive_)
        error_ = QStringLiteral("not a readable zip container: ") + QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
}

TZipParts::~TZipParts()
{
    if (archive_)
        zip_discard(archive_);
}

bool TZipParts::Contains(const QString& name) const
{
    return archive_ && zip_name_locate(archive_, name.toUtf8().constData(), 0) >= 0;
}

std::unique_ptr<QIODevice> TZipParts::Open(const QString& name, qint64 maxBytes, qint64 maxBytesWithoutMarkup)
{
    if (!archive_)
        return nullptr;
    zip_file_t* file = zip_fopen(archive_, name.toUtf8().constData(), 0);
    if (!file) {
        // Kept in error_ until a later failure replaces it.
        error_ = QStringLiteral("the part %1 cannot be opened: %2").arg(name, QString::fromUtf8(zip_strerror(archive_)));
        return nullptr;
    }
    return std::make_unique<TZipPartDevice>(file, name, maxBytes, maxBytesWithoutMarkup);
}
