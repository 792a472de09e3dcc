#pragma once
// One JSON line per request: time, method, path, headers, the decoded
// parameters and the reply status. Passwords and authorisation headers are
// never written. Every value is cut at kMaxLoggedValueLength characters and a
// line that would still pass kMaxLogLineBytes leaves out its headers, then its
// parameters, so a line stays small whatever the request. The file is created
// 0600 and is renamed to "<log>.1" (replacing the one before) when the next
// line would take it past its size. A line that cannot be written is counted:
// the first failure goes to standard error, and once writing works again a
// line {"time":..., "dropped": N} says how many were lost.

#include "server/actions/RequestQuery.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

struct THttpRequest {
    QString method;
    QString target;  // path and query as sent
    QList<QPair<QString, QString>> headers;
    QByteArray body;
    bool secure = false;  // it came over TLS
    QString remoteAddress;  // the peer's IP address as text, "" when unknown
};

// Longest value written whole (characters); a longer one is cut and marked.
inline constexpr qsizetype kMaxLoggedValueLength = 256;
// Longest line (bytes, with its line end).
inline constexpr qsizetype kMaxLogLineBytes = 8 * 1024;
// The size past which the log is rotated, unless the command line says otherwise.
inline constexpr std::int64_t kDefaultLogMaxBytes = std::int64_t{64} * 1024 * 1024;
// The smallest size a log may be limited to: a few whole lines.
inline constexpr std::int64_t kMinLogMaxBytes = 8 * kMaxLogLineBytes;

class TRequestLog {
public:
    // Where failures to write are reported; empty: standard error.
    using Report = std::function<void(const QString&)>;

    // Appends to the file, created 0600 when missing; IsOpen tells whether it
    // could be opened.
    explicit TRequestLog(const QString& path, std::int64_t maxBytes = kDefaultLogMaxBytes,
                         Report report = {});
    ~TRequestLog();
    TRequestLog(const TRequestLog&) = delete;
    TRequestLog& operator=(const TRequestLog&) = delete;

    bool IsOpen() const;
    QString ErrorText() const;

    // `query` is null when the request could not be decoded.
    void Write(const THttpRequest& request, const TRequestQuery* query, int status);

    // Lines lost since the last line that was written.
    std::int64_t DroppedLines() const;

private:
    bool Open();
    void RotateIfFull(qsizetype nextBytes);
    void Append(const QByteArray& line);
    void Tell(const QString& text) const;

    mutable std::mutex mutex_;
    QString path_;
    std::int64_t maxBytes_;
    Report report_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    QString error_;
    std::int64_t dropped_ = 0;
    bool brokenLine_ = false;  // a write stopped inside a line
    bool rotationReported_ = false;
};
