/*
 * Writes the request log. Each request becomes one compact JSON line, with secret headers and the
 * password hidden and long values cut. Lines are appended to a file that is renamed aside when
 * full and reopened after failures. Write builds the line outside the lock; Append then runs under
 * the mutex, reopens the file if needed, prefixes a line end after a half-written line and a count
 * of dropped lines, rotates and writes. Open, RotateIfFull and Append share the descriptor, size,
 * error and drop count, and are reached only with the mutex held, except Open from the
 * constructor.
 */
#include "server/actions/RequestLog.h"

#include "core/base/String_Routines.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kHidden = QStringLiteral("(hidden)");

// Compared case-insensitively, as HTTP header names are; these three have their values replaced by
// kHidden.
bool IsSecretHeader(const QString& name)
{
    return name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Proxy-Authorization"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0;
}

// The value as the log holds it: whole up to kMaxLoggedValueLength
// characters, else cut there and marked with its length.
QString Cut(const QString& value)
{
    if (value.size() <= kMaxLoggedValueLength)
        return value;
    // A high surrogate at the cut would leave half a pair, so the cut moves one back. Example: a
    // value of 300 characters keeps the first 256 and gains "[cut: 300 characters]".
    qsizetype keep = kMaxLoggedValueLength;
    if (value[keep - 1].isHighSurrogate())
        --keep;
    return value.left(keep) + QStringLiteral("[cut: %1 characters]").arg(value.size());
}

QByteArray LineOf(const QJsonObject& line)
{
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray RequestLine(const THttpRequest& request, const TRequestQuery* query, int status)
{
    const qsizetype queryStart = request.target.indexOf(u'?');
    QJsonObject headers;
    for (const auto& [name, value] : request.headers) {
        const QString key = Cut(name);
        const QString shown = IsSecretHeader(name) ? kHidden : Cut(value);
        const QString previous = headers.value(key).toString();
        // A header sent more than once is joined as "a, b" and cut again, so the joined value also
        // stays within the limit.
        headers.insert(key, previous.isEmpty() ? shown : Cut(previous + QStringLiteral(", ") + shown));
    }
    QJsonObject params;
    if (query) {
        for (auto it = query->params.cbegin(); it != query->params.cend(); ++it)
            params.insert(Cut(it.key()), Cut(it.value()));
        // The user name and password are held outside params; the user name is written, but the
        // password is written only as kHidden whenever credentials were read.
        if (query->hasCredentials) {
            params.insert(QStringLiteral("username"), Cut(query->username));
            params.insert(QStringLiteral("password"), kHidden);
        }
    }
    QJsonObject line{
        {QStringLiteral("time"), DateTimeToIsoText(Now())},
        {QStringLiteral("method"), Cut(request.method)},
        {QStringLiteral("path"), Cut(queryStart < 0 ? request.target : request.target.left(queryStart))},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("params"), params},
        {QStringLiteral("status"), status},
    };
    if (query)
        line.insert(QStringLiteral("scrambled"), query->scrambled);
    // Too many values for one line: the headers go first, then the
    // parameters, each replaced by their count.
    QByteArray text = LineOf(line);
    for (const QString& part : {QStringLiteral("headers"), QStringLiteral("params")}) {
        if (text.size() <= kMaxLogLineBytes)
            break;
        // The part is replaced by "headers_left_out" or "params_left_out" with its entry count.
        // The loop stops as soon as the line fits, so parameters are dropped only when removing
        // the headers was not enough.
        const qsizetype count = line.value(part).toObject().size();
        line.remove(part);
        line.insert(part + QStringLiteral("_left_out"), count);
        text = LineOf(line);
    }
    return text;
}

}  // namespace

TRequestLog::TRequestLog(const QString& path, std::int64_t maxBytes, Report report)
    : path_(path), maxBytes_(maxBytes), report_(std::move(report))
{
    Open();
}

TRequestLog::~TRequestLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TRequestLog::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

QString TRequestLog::ErrorText() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

std::int64_t TRequestLog::DroppedLines() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

bool TRequestLog::Open()
{
    // Also called to reopen, so the old descriptor is closed first; on failure fd_ stays -1 and
    // error_ holds the reason.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    // Counts the bytes already in the file, so rotation accounts for earlier runs; a file that is
    // no regular file counts from zero.
    size_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
    return true;
}

void TRequestLog::Tell(const QString& text) const
{
    if (report_)
        report_(text);
    else
        std::fprintf(stderr, "halvetorn-server: %s\n", text.toLocal8Bit().constData());
}

void TRequestLog::RotateIfFull(qsizetype nextBytes)
{
    // An empty file is never rotated, so a single line bigger than maxBytes_ still gets written.
    // Example: maxBytes_ 65536, size_ 65000 and a 600-byte line give 65600, so the file is renamed
    // and a fresh one opened.
    if (fd_ < 0 || size_ == 0 || size_ + nextBytes <= maxBytes_)
        return;
    // rename() replaces the previous "<log>.1" in one step.
    const QByteArray previous = QFile::encodeName(path_ + QStringLiteral(".1"));
    if (::rename(QFile::encodeName(path_).constData(), previous.constData()) != 0) {
        // Reported only once until a rename succeeds again; meanwhile lines keep being appended to
        // the full file.
        if (!rotationReported_)
            Tell(QStringLiteral("cannot rotate the request log ") + path_ + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("; it grows on"));
        rotationReported_ = true;
        return;
    }
    rotationReported_ = false;
    Open();
}

void TRequestLog::Append(const QByteArray& line)
{
    // After a failure the file is opened afresh, so a log that was removed or
    // whose disk was replaced is written again.
    if (fd_ < 0 || dropped_ > 0)
        Open();
    QByteArray out;
    // A write that stopped inside a line is closed first, so the next JSON line starts on a line
    // of its own.
    if (brokenLine_)
        out += '\n';
    if (dropped_ > 0) {
        out += LineOf(QJsonObject{{QStringLiteral("time"), DateTimeToIsoText(Now())},
                                  {QStringLiteral("dropped"), static_cast<qint64>(dropped_)}});
    }
    out += line;
    // Checked against the whole output, the dropped-count line included.
    RotateIfFull(out.size());
    qsizetype written = 0;
    if (fd_ >= 0) {
        written = WriteAllToFile(fd_, out);
        if (written < out.size())
            error_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (written == out.size()) {
        if (dropped_ > 0)
            Tell(QStringLiteral("the request log ") + path_ + QStringLiteral(" is written again; ") +
                 QString::number(dropped_) + QStringLiteral(" lines were dropped"));
        size_ += written;
        dropped_ = 0;
        brokenLine_ = false;
        return;
    }
    // A partial write still grew the file, so size_ keeps counting it for rotation.
    if (written > 0) {
        size_ += written;
        brokenLine_ = true;
    }
    // Only the first lost line is reported; later ones are just counted until a write succeeds.
    if (dropped_ == 0)
        Tell(QStringLiteral("cannot write the request log ") + path_ + QStringLiteral(": ") + error_ +
             QStringLiteral("; lines are dropped until it works again"));
    ++dropped_;
}

void TRequestLog::Write(const THttpRequest& request, const TRequestQuery* query, int status)
{
    // Built before the lock is taken, so formatting never holds up other requests' writes.
    const QByteArray line = RequestLine(request, query, status);
    std::lock_guard lock(mutex_);
    Append(line);
}
