#pragma once
// Read access to the parts of a zip container held in memory (the packages of
// .xlsx and .ods workbooks), each part streamed so that an XML reader never
// needs the whole part unpacked at once.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

struct zip;
struct zip_file;

class TZipParts {
public:
    // The bytes stay with the caller and must outlive this object.
    explicit TZipParts(const QByteArray& bytes);
    ~TZipParts();
    TZipParts(const TZipParts&) = delete;
    TZipParts& operator=(const TZipParts&) = delete;

    // False when the bytes are no readable zip container (error() says why).
    bool IsOpen() const { return archive_ != nullptr; }
    const QString& error() const { return error_; }
    bool Contains(const QString& name) const;
    // A sequential device over the unpacked part, which stops with an error
    // after `maxBytes`, or after `maxBytesWithoutMarkup` bytes in a row
    // without a "<" (an XML reader holds such a run whole); nullptr (error()
    // says why) when it cannot be opened.
    std::unique_ptr<QIODevice> Open(const QString& name, qint64 maxBytes, qint64 maxBytesWithoutMarkup);

private:
    zip* archive_ = nullptr;
    QString error_;
};
