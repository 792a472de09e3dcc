#pragma once
// The update check: the file list the update script answers, the listed files
// the program folder lacks or holds in an older or another form, and the
// addresses of the list, the changes page and the downloads.
//
// Everything in the list comes from the network: a listed path is joined to
// the program folder only after CheckUpdatePath has accepted it.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// One accepted line of the list reply (">path TAB url TAB yyyymmddhhnnss TAB size").
struct TUpdateListEntry {
    QString path;            // relative to the program folder, "/" separators
    QString url;             // where the file is downloaded from
    std::int64_t stamp = 0;  // the time stamp as a number: yyyymmddhhnnss
    std::int64_t size = 0;   // 0 when the list gives no size or no number
};

// The most list lines a reply may hold. A longer list is refused whole: no
// program has that many files, and showing or fetching one without end would
// hold the updater.
inline constexpr int kMaxUpdateListEntries = 10000;

struct TUpdateList {
    QList<TUpdateListEntry> entries;
    // One line per refused list line: the listed path, " - skipped: ", why.
    QStringList skipped;
    // More than kMaxUpdateListEntries list lines: entries and skipped are empty.
    bool tooLong = false;
};

// Reads the list reply. Lines end at CR, LF or CR LF; a line counts when it is
// longer than one character and begins with ">". A counting line with a path
// CheckUpdatePath refuses, without an address, or with a time stamp that is
// not a number is skipped with a note, and the reading goes on. Reading stops
// at the first counting line past kMaxUpdateListEntries.
TUpdateList ParseUpdateList(const QString& reply);

// Makes a listed path safe to join to the program folder: "\" counts as "/",
// "." steps and doubled separators go. Refused, with `why` saying so: an empty
// path, an absolute one, one with a drive letter or a ".." step, one naming
// the folder itself, and any path with a control character or a quote.
bool CheckUpdatePath(const QString& listed, QString& relative, QString& why);

enum class TUpdateReason { UpToDate, MissingFile, DifferentDate, DifferentSize };

// "missing file", "different date", "different size"; "" when up to date.
QString UpdateReasonText(TUpdateReason reason);

// A file's modification time in local time, written yyyymmddhhnnss and read
// as a number; 0 when the file cannot be read.
std::int64_t LocalFileStamp(const QString& path);

// Why the file at `localPath` must be fetched: it is missing; else its stamp
// is below the listed one; else its size differs from the listed one (a list
// without a size gives 0, so any non-empty file then differs).
TUpdateReason UpdateReasonFor(const QString& localPath, std::int64_t stamp, std::int64_t size);

// One file to fetch.
struct TFileToUpdate {
    QString path;       // relative to the program folder, as shown to the user
    QString localPath;  // program folder + path
    QString url;
    std::int64_t size = 0;  // the listed size; only a positive one is checked
    TUpdateReason reason = TUpdateReason::UpToDate;
};

struct TUpdatePlan {
    QList<TFileToUpdate> files;
    // As TUpdateList::skipped, plus listed paths that are folders here; for
    // the log.
    QStringList skipped;
    bool tooLong = false;  // as TUpdateList::tooLong: nothing to fetch
};

// The files of the list reply that need fetching into `programFolder` (which
// ends with "/"), in list order.
TUpdatePlan PlanUpdate(const QString& programFolder, const QString& reply);

// The lines the user sees under the files to update, one a row: each file's
// path, " - ", its reason. Skipped lines go to the log only: the user can do
// nothing about them.
QStringList FilesToUpdateLines(const TUpdatePlan& plan);

// A path whose upper-cased text holds ".EXE", ".DLL" or ".INI": replacing it
// needs a restart of the program.
bool NeedsRestartFor(const QString& localPath);

// The value of "avoid_cashe": the local date and time as the process writes it.
QString UpdateCacheStamp();

// The list request: "http://" in front when the address holds no "http", then
// "?action=files&software=HALVETORN&ver=2&avoid_cashe=" and the encoded stamp.
QString UpdateListUrl(const QString& updateUrl, const QString& cacheStamp);

// The changes page: the list request's address and action with
// "get_info=yes" instead of the version and stamp.
QString ChangesPageUrl(const QString& updateUrl);

// A file's download address: "avoid_cashe=" and the encoded stamp after "?"
// or "&".
QString DownloadUrl(const QString& remote, const QString& cacheStamp);
