#include "app/net/netCommunication.h"

#include "app/net/ZelkNetLib.h"
#include "app/state/IProgress.h"
#include "core/base/String_Routines.h"
#include "core/texts/uLabels.h"
#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kHoursPerDay = 24;
// The cache holds the user's histories: owner only.
constexpr QFileDevice::Permissions kPrivateFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// Makes the folder and any missing parents for the user alone.
bool MakeFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(folder);
    if (QFileInfo(path).isDir())
        return true;
    QDir().mkpath(QFileInfo(path).path());
    return QDir().mkdir(path, kPrivateFolderPermissions) || QFileInfo(path).isDir();
}

QString Send(const TServerRequest& request, const QString& url, TReplyBound* bound = nullptr)
{
    if (request)
        return request(url);
    return HttpRequest(url, QString(), QString(), true, false, false, bound);
}

// A deciphered reply holds text only: TAB, CR and LF are its only control
// characters, and every surrogate comes in a pair. Anything else is what a
// damaged file, or one written under other key words, deciphers to.
bool IsCleanText(QStringView text)
{
    constexpr char16_t kLastC0 = 0x1F;
    constexpr char16_t kFirstC1 = 0x7F;  // DEL, then the C1 controls up to U+009F
    constexpr char16_t kC1Span = 0x9F - kFirstC1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if ((u <= kLastC0 && u != u'\t' && u != u'\r' && u != u'\n') ||
            static_cast<char16_t>(u - kFirstC1) <= kC1Span)
            return false;
        if (c.isLowSurrogate())
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        }
    }
    return true;
}

// A regular file of our own, not a link to something else.
bool IsPlainFile(const QFileInfo& entry)
{
    return !entry.isSymLink() && entry.isFile();
}

const QLatin1StringView kRecordSeparator{"||"};

// Deletes the file of a reply that could not be stored: an older reply under
// this name must not answer for it.
void ForgetUnstored(const QString& path)
{
    if (IsPlainFile(QFileInfo(path)))
        QFile::remove(path);
}

// The enciphered bytes go to the file this many at a time: the reply is
// never held a second time, whole, as its stored bytes.
constexpr std::size_t kStoredPieceBytes = 64 * 1024;

// Writes the reply's units (UTF-16, low byte first) enciphered, piece by
// piece from where they lie, to a temporary file that then replaces `path`.
// The reply is let go of once written, before the file is made durable: the
// system may take a while over that, and this may hold the last reference
// to megabytes of text the GUI thread is done with.
bool WriteEncipheredUnits(const TReplyCache& cache, const QString& path, QString reply)
{
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return WriteFileAtomically(path, TextToUtf16LeBytes(EncryptText(reply, cache.key)), kPrivateFilePermissions);
    TAtomicFileWriter file(path, kPrivateFilePermissions);
    TStreamEncipherer cipher(cache.key);
    std::array<std::uint8_t, kStoredPieceBytes> piece;
    const auto* units = reinterpret_cast<const std::uint8_t*>(reply.constData());
    const auto total = static_cast<std::size_t>(reply.size()) * sizeof(char16_t);
    for (std::size_t at = 0; at < total && file.IsOpen(); at += piece.size()) {
        const std::size_t n = std::min(piece.size(), total - at);
        cipher.Encrypt(units + at, n, piece.data());
        if (!file.Write(reinterpret_cast<const char*>(piece.data()), n))
            return false;
    }
    reply = QString();
    return file.Commit();
}

// Stores the reply, enciphered, in the file, replaced whole or not at all.
bool StoreReply(const TReplyCache& cache, const QString& path, QString reply)
{
    if (cache.workWithoutCache || path.isEmpty())
        return false;
    if (MakeFolder(QFileInfo(path).path()) && WriteEncipheredUnits(cache, path, std::move(reply)))
        return true;
    ForgetUnstored(path);
    return false;
}

// The cache's helper thread: replies stored in the order they were handed
// over, one at a time, while the GUI thread goes on. The reply text is shared,
// never changed, so it is not copied; it is enciphered a piece at a time on
// the way to the file. At the end of the process whatever is
// still waiting is stored before the thread ends.
class TReplyCacheWriter {
public:
    ~TReplyCacheWriter()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void Store(const TReplyCache& cache, const QString& path, const QString& reply)
    {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back({cache, path, reply});
            if (!thread_.joinable())
                thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_all();
    }

    // Returns once every reply handed over so far is stored (or given up).
    void Wait()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    }

private:
    struct Job {
        TReplyCache cache;
        QString path;
        QString reply;
    };

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            StoreReply(job.cache, job.path, std::move(job.reply));
            job = Job();
            lock.lock();
            busy_ = false;
            if (jobs_.empty())
                done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

TReplyCacheWriter& CacheWriter()
{
    static TReplyCacheWriter writer;
    return writer;
}

bool IsOld(const QFileInfo& entry, std::int64_t limitHours, TDateTime now)
{
    const QDateTime time = entry.lastModified();
    return time.isValid() &&
           SecondsBetween(now, QDateTimeToDateTime(time)) / kSecondsPerHour > limitHours;
}

void ClearOldFiles(const QString& folder, std::int64_t limitHours, TDateTime now,
                   bool withSubFolders)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (withSubFolders)
                ClearOldFiles(entry.filePath(), limitHours, now, false);
            continue;
        }
        // QFile::remove unlinks: it never removes a folder, whatever took the name meanwhile.
        if (entry.isFile() && IsOld(entry, limitHours, now))
            QFile::remove(entry.filePath());
    }
}

// Where each line of `bytes` starts: after LF, after a CR not followed by LF,
// and at 0 when there is anything at all.
QList<qsizetype> LineStarts(const QByteArray& bytes)
{
    QList<qsizetype> starts;
    if (bytes.isEmpty())
        return starts;
    starts.append(0);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool ends =
            c == '\n' || (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
        if (ends && i + 1 < bytes.size())
            starts.append(i + 1);
    }
    return starts;
}

// `code` when it can name a file, else "H" + the SHA-256 of what it stands for.
QString CodeOrHash(const QString& code, const QString& text)
{
    if (!code.isEmpty() && code.size() <= kMaxCacheNameLength)
        return code;
    const QByteArray hash =
        QCryptographicHash::hash(TextToUtf16LeBytes(text), QCryptographicHash::Sha256);
    return QString(kHashedNamePrefix) + QString::fromLatin1(hash.toHex());
}

}  // namespace

QString CacheNameFor(const QString& text)
{
    return CodeOrHash(ScrambleToCode(text), text);
}

QString ReplyCacheFolder(const QString& cacheRoot, const QString& remoteServer)
{
    if (cacheRoot.isEmpty())
        return QString();
    return WithSlash(WithSlash(cacheRoot) + CacheNameFor(remoteServer));
}

QString CacheFileNameFor(const TReplyCache& cache, const QString& key)
{
    if (cache.folder.isEmpty())
        return QString();
    QString name = key;
    name.replace(u'=', QStringLiteral("_EQ_"));
    name.replace(u'&', QStringLiteral("_AM_"));
    name.replace(u'%', QStringLiteral("_PE_"));
    return WithSlash(cache.folder) + CodeOrHash(ScrambleToCode(name), key);
}

QString ReadCachedReply(const TReplyCache& cache, const QString& path)
{
    if (cache.workWithoutCache || path.isEmpty())
        return QString();
    // A reply still on its way to the file is read as stored.
    WaitForCachedReplyWrites();
    if (!QFileInfo(path).isFile())
        return QString();
    QByteArray bytes;
    QString enciphered;
    if (!ReadWholeFile(path, bytes) || !Utf16LeBytesToText(bytes, enciphered))
        return QString();
    QString reply = DecryptText(enciphered, cache.key);
    if (!IsCleanText(reply))
        return QString();
    return reply;
}

bool WriteCachedReply(const TReplyCache& cache, const QString& path, const QString& reply)
{
    // After the replies handed to the helper, never overwritten by them.
    WaitForCachedReplyWrites();
    return StoreReply(cache, path, reply);
}

void WaitForCachedReplyWrites()
{
    CacheWriter().Wait();
}

qsizetype HistoryLengthWithoutTrailingSeparators(QStringView reply)
{
    const qsizetype pair = kRecordSeparator.size();
    qsizetype n = reply.size();
    while (n > pair && reply.first(n).endsWith(kRecordSeparator))
        n -= pair;
    return n;
}

bool HoldsHistoryRecords(QStringView reply)
{
    const QStringView history = reply.first(HistoryLengthWithoutTrailingSeparators(reply));
    int separators = 0;
    for (qsizetype at = history.indexOf(kRecordSeparator); at >= 0;
         at = history.indexOf(kRecordSeparator, at + kRecordSeparator.size())) {
        if (++separators >= kEmptyHistoryRecords)
            return true;
    }
    return false;
}

THistoryReply CachedServerRequest(const TCachedServer& server, QString& cacheFile, const QString& params,
                                  const QString& action, bool readCache, bool showProgress, QString& reply)
{
    cacheFile = CacheFileNameFor(server.cache, action + u'&' + params);
    IProgress* progress = nullptr;
    if (showProgress)
        progress = server.progress ? server.progress : GlobalProgress();
    const TProgressCloser closer(
        progress, ApplicationTexts().label_netCommunications_LoadingInfoAboutTheEvent());

    // A file holds two bytes a character: one larger than a reply taken now
    // is not read at all.
    if (readCache && !cacheFile.isEmpty())
        WaitForCachedReplyWrites();
    if (readCache && !cacheFile.isEmpty() &&
        QFileInfo(cacheFile).size() <= server.maxReplyBytes * qint64(sizeof(char16_t))) {
        const QString cached = ReadCachedReply(server.cache, cacheFile);
        if (cached != kErrorReply && cached.size() >= kMinCachedReplyLength) {
            reply = cached;
            return THistoryReply::Answered;
        }
    }

    TReplyBound bound{server.maxReplyBytes};
    reply = Send(server.request, QStringLiteral("?text_only=yes&action=") + action + u'&' + params, &bound);
    if (bound.exceeded || reply.size() > server.maxReplyBytes) {
        reply = QString(kErrorReply);
        return THistoryReply::TooLarge;
    }
    if (!server.makerServer) {
        const qsizetype cr = reply.indexOf(u'\r');
        if (cr >= 0)
            reply.truncate(cr);
    }
    if (reply == kErrorReply)
        return THistoryReply::Failed;
    // A reply that gives no report would only fill the cache folder.
    if (!cacheFile.isEmpty() && HoldsHistoryRecords(reply) && !server.cache.workWithoutCache) {
        if (server.storeOnHelper)
            CacheWriter().Store(server.cache, cacheFile, reply);
        else
            WriteCachedReply(server.cache, cacheFile, reply);
    }
    return THistoryReply::Answered;
}

QString UserTracksRequest(const QString& user, TDateTime start, TDateTime end)
{
    const auto text = [](TDateTime value) {
        return value == 0 ? QString() : DateTimeToIsoText(value);
    };
    return QStringLiteral("?action=ab_get_user_tracks&speed=yes&user=") + user +
           QStringLiteral("&start=") + UrlEncode(text(start)) + QStringLiteral("&end=") +
           UrlEncode(text(end));
}

std::unique_ptr<TMyTrackChecker> LoadUserTracks(const QString& user, bool silent, TDateTime start, TDateTime end,
                       const TServerRequest& request, IProgress* progress)
{
    IProgress* shown = nullptr;
    if (!silent)
        shown = progress ? progress : GlobalProgress();
    const TProgressCloser closer(shown,
                                 ApplicationTexts().label_uSchedule_PleaseWaitLoadingSchedules());
    return TrackCheckerFromReply(Send(request, UserTracksRequest(user, start, end)),
                                 QStringLiteral("2"));
}

void ClearReplyCache(const QString& cacheRoot, int days, TDateTime now)
{
    if (cacheRoot.isEmpty())
        return;
    const QFileInfo root(cacheRoot);
    if (root.isSymLink() || !root.isDir())
        return;
    WaitForCachedReplyWrites();
    ClearOldFiles(cacheRoot, static_cast<std::int64_t>(days) * kHoursPerDay, now, true);
}

bool TrimAlarmsFile(const QString& alarmsFile)
{
    if (alarmsFile.isEmpty() || !QFileInfo::exists(alarmsFile))
        return true;
    QByteArray bytes;
    if (!ReadWholeFile(alarmsFile, bytes))
        return false;
    const QList<qsizetype> starts = LineStarts(bytes);
    if (starts.size() <= kAlarmsFileLines)
        return true;
    const qsizetype keepFrom = starts[starts.size() - kAlarmsFileLines];
    return WriteFileAtomically(alarmsFile, bytes.mid(keepFrom), QFile::permissions(alarmsFile));
}
