#pragma once
// The disk cache of history replies, the request of an object's route list and
// the trim of the alarms file.
//
// The cache keeps one folder per server under the cache folder ("dbcache" of
// the data folder), named after the server address through ScrambleToCode, so
// one server's history of object N is never served for another server's
// object N. A file holds one reply enciphered with EncryptText under the file
// key, stored as exactly the enciphered text's UTF-16 units, low byte first:
// the enciphered text may hold any 16-bit value (CR, LF, U+0000, lone
// surrogates), so it never passes through UTF-8 or a line reader.
//
// This layer does not read the settings: its callers hand it the folder, the
// key, the switches and whether the server is one of the maker's.

#include "core/cipher/EZCrypt.h"
#include "platform/TDateTime.h"

#include <QLatin1StringView>
#include "core/routes/TrackChecker.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <functional>

class IProgress;

// One request to the server: the text after the script's address, e.g.
// "?action=...", in; the reply or "-error-" out.
using TServerRequest = std::function<QString(const QString& url)>;

// Where the replies of the current server are kept and how.
struct TReplyCache {
    // The server's folder with a trailing "/"; empty: nothing is read or written.
    QString folder;
    TCipherKey key = DefaultCipherKey();
    // The setting `work_without_cache`: nothing is read or written.
    bool workWithoutCache = false;
};

// The largest history reply taken. Eight days of a tracker that sends a
// record every second are 691,200 records; a full record of 18 parts, as the
// trackers send it, is 83 characters, 85 bytes with its "||", so they come to
// 58.8 MB; the rest leaves room for longer packed lines. The trip report asks
// for less than four days, the monitoring windows for six at most.
inline constexpr qint64 kMaxHistoryReplyBytes = qint64(64) * 1024 * 1024;
// A history of this many records or fewer gives no report: it is not cached.
inline constexpr int kEmptyHistoryRecords = 2;

// How a history request ended: with its reply, with a failure ("-error-"), or
// with a reply past the request's bound, refused as it arrived ("-error-" too).
enum class THistoryReply { Answered, Failed, TooLarge };

// A history request with the reply cache.
struct TCachedServer {
    TReplyCache cache;
    // The server lies in the maker's own domain: its replies keep their line
    // breaks. Other servers' replies are cut at their first CR.
    bool makerServer = false;
    // Empty: the request layer.
    TServerRequest request;
    // Null: the global progress window.
    IProgress* progress = nullptr;
    // The largest reply taken, in bytes as it arrives (in characters from an
    // injected request); a larger one is refused, and a cache file too large
    // to hold one taken is not read.
    qint64 maxReplyBytes = kMaxHistoryReplyBytes;
    // The reply is stored by the cache's helper thread, so the caller goes on
    // with it at once; false: stored before the request returns.
    bool storeOnHelper = false;
};

// The length of a history reply without its trailing "||" pairs, which go
// while the reply is longer than two characters: "a||||" keeps "a", "a|||"
// keeps "a|", "||" stays.
qsizetype HistoryLengthWithoutTrailingSeparators(QStringView reply);
// Whether the reply, its trailing pairs left out, holds more than
// kEmptyHistoryRecords records between "||" (taken leftmost first, as the
// trip report cuts it): anything less shows no report.
bool HoldsHistoryRecords(QStringView reply);

// A cached reply shorter than this is taken for an empty history or a short
// error page and the server is asked instead.
inline constexpr int kMinCachedReplyLength = 200;
// A file or folder name longer than this is replaced by kHashedNamePrefix and
// the SHA-256 of the text it stands for, so it stays within the 255 bytes a
// Linux file name may have.
inline constexpr int kMaxCacheNameLength = 250;
inline constexpr QLatin1StringView kHashedNamePrefix{"H"};
// The alarms file keeps this many of its last lines.
inline constexpr int kAlarmsFileLines = 500;

// The name a text gets in the cache: ScrambleToCode of it, or "H" + the
// SHA-256 of its UTF-16 units (low byte first) in lower-case hexadecimal when
// the code would be empty (a length that is a multiple of 256) or longer than
// 250 characters. A code never holds "H", so the two kinds never meet.
QString CacheNameFor(const QString& text);

// The cache folder of a server inside the cache folder `cacheRoot` (with or
// without a trailing "/"); empty when `cacheRoot` is empty.
QString ReplyCacheFolder(const QString& cacheRoot, const QString& remoteServer);

// The file of a request: the key is the action, "&" and the parameters. In it
// every "=" becomes "_EQ_", then every "&" "_AM_", then every "%" "_PE_", and
// the result is named by CacheNameFor. Empty when the cache has no folder.
QString CacheFileNameFor(const TReplyCache& cache, const QString& key);

// The deciphered reply of a cache file; empty when the cache is switched off,
// the file cannot be read, or it is damaged: an odd number of bytes, or a
// deciphered text holding a lone surrogate or a control character other than
// TAB, CR and LF (a file written under other key words deciphers to such
// garbage).
QString ReadCachedReply(const TReplyCache& cache, const QString& path);

// Stores a reply, creating the server's folder when missing; the file is
// replaced whole or not at all. Nothing is written when the cache is switched
// off. When the write fails, an older file of that name is deleted, never a
// folder or a link. True when the reply is stored. Replies handed to the
// cache's helper thread before are stored first.
bool WriteCachedReply(const TReplyCache& cache, const QString& path, const QString& reply);

// Returns once every reply handed to the cache's helper thread
// (TCachedServer::storeOnHelper) is stored or given up. Reading a cache file,
// writing one and the clean-up wait so themselves; the process's end waits too.
void WaitForCachedReplyWrites();

// One history request with the cache. `cacheFile` receives the request's
// cache file. With `readCache`, a cached reply of at least 200 characters that
// is not "-error-" answers the request; otherwise the server is asked with
// "?text_only=yes&action=" + action + "&" + params under the server's
// maxReplyBytes, and its reply, cut at the first CR unless the server is the
// maker's, is stored when it holds a history (HoldsHistoryRecords), on the
// cache's helper thread with storeOnHelper. With
// `showProgress` the progress window tells of the download until the request
// ends.
THistoryReply CachedServerRequest(const TCachedServer& server, QString& cacheFile, const QString& params,
                                  const QString& action, bool readCache, bool showProgress, QString& reply);

// The route-list request of an object: its id unchanged, start and end as
// "yyyy-mm-dd hh:nn:ss", each empty when its date-time is 0, URL-encoded.
QString UserTracksRequest(const QString& user, TDateTime start, TDateTime end);

// Requests an object's route list and gives its route checker, every route
// object in report mode "2" (entering and leaving); a failed request
// ("-error-") gives a checker without route objects. Unless `silent`, the
// progress window tells of it until the request ends.
std::unique_ptr<TMyTrackChecker> LoadUserTracks(const QString& user, bool silent, TDateTime start, TDateTime end,
                       const TServerRequest& request = {}, IProgress* progress = nullptr);

// Deletes the cache files whose time lies more than `days` x 24 whole hours
// from `now` (either way: a clock set back leaves files from the future):
// regular files directly in `cacheRoot` and in its server folders. Folders,
// links and anything deeper are left alone.
void ClearReplyCache(const QString& cacheRoot, int days, TDateTime now);

// Keeps the last 500 lines of the alarms file (lines end with LF, CR LF or
// CR; each is kept byte for byte) and writes it back whole. A missing file is
// not created, an empty name is no file, and a file of 500 lines or fewer is
// not rewritten. False when the file exists but cannot be read or written.
bool TrimAlarmsFile(const QString& alarmsFile);
