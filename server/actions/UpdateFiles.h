#pragma once
// The software updater's side of our server: the files of an updates folder,
// offered to the client as its update script would offer them. The list is a
// plain GET whose query holds "action=files"; with "get_info=yes" the same
// request asks for the page of changes; each listed file is then fetched from
// kUpdateDownloadPath followed by its path. One folder serves every client:
// the software name and version of the query are not looked at.

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <optional>

// Where the listed files are downloaded from.
inline constexpr QLatin1StringView kUpdateDownloadPath{"/updates/"};

struct TUpdateFile {
    QString path;       // relative to the folder, "/" between steps
    QString localPath;  // where it lies on this machine
    qint64 size = 0;
    QDateTime modified;  // local time
};

// A file's time as the list gives it: local time, yyyymmddhhnnss.
QString UpdateStampText(const QDateTime& modified);

// A path as the list may offer it: relative, without empty, "." or ".." steps
// and without hidden steps (a leading "."), and free of control characters,
// quotes, "|" and "\", which the client refuses or reads otherwise.
bool IsOfferablePath(const QString& path);

// The public address the list names the files under (`--public-url`): http
// or https, a host, an optional port and path; no user, query or fragment,
// nothing the list's fields could not hold. `out` is the address fully
// percent-encoded, without a trailing "/". False, with `error` set, otherwise.
bool ReadPublicUrl(const QString& text, QString& out, QString* error = nullptr);

// Our own address when no public one is given: the listening scheme, host and
// port. A host listening on every address (0.0.0.0, ::) is named by this
// machine's host name; an IPv6 host is put in brackets.
QString ListeningUrl(bool secure, const QString& host, int port);

class TUpdateFiles {
public:
    // An empty folder name offers nothing.
    explicit TUpdateFiles(QString folder, QString publicUrl = QStringLiteral("http://127.0.0.1"));

    const QString& Folder() const { return folder_; }
    // The address the list names the files under (see ReadPublicUrl). Set
    // before serving: requests read it unlocked.
    const QString& PublicUrl() const { return publicUrl_; }
    void SetPublicUrl(const QString& url) { publicUrl_ = url; }

    // Every regular file below the folder whose path is offerable and which
    // really lies inside the folder (a link leading out is left out), in path
    // order. Read anew on every call, so a file put there is offered at once.
    QList<TUpdateFile> List() const;

    // The list reply: per file ">" + path, TAB, `baseUrl` + kUpdateDownloadPath
    // + the path with each step percent-encoded, TAB, its stamp, TAB, its size
    // in bytes; each line ended by CR LF. Nothing when no file is offered.
    QString ListReply(const QString& baseUrl) const;

    // A small HTML page naming the offered files with their times and sizes.
    QString ChangesPage() const;

    // The offered file that a download path names (the part after
    // kUpdateDownloadPath, percent-encoded as the list wrote it); nothing for
    // any other path.
    std::optional<TUpdateFile> Find(const QString& encodedPath) const;

private:
    std::optional<TUpdateFile> FileAt(const QString& path) const;

    QString folder_;
    QString publicUrl_;
};
