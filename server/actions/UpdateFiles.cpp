/*
 * Checks file paths and public addresses for the update list, and builds three things from one
 * folder: the list reply, a changes page and the lookup of a file to download. List walks the
 * folder and keeps only the files that FileAt accepts. Find decodes a download path and sends it
 * through the same FileAt, so a download passes the same checks as a listed file. ListReply and
 * ChangesPage both call List, so each reply reads the folder again.
 */
#include "server/actions/UpdateFiles.h"

#include "platform/Numbers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>

namespace {

// Refused: C0 controls, DEL, C1 controls, both quote marks, the backtick, "|" and "\".
bool IsRefusedCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || c == u'"' || c == u'\'' || c == u'`' || c == u'|' ||
           c == u'\\';
}

// Each step is encoded on its own because toPercentEncoding would also encode "/"; so "a b/c.txt"
// becomes "a%20b/c.txt" and the separators stay.
QString EncodedPath(const QString& path)
{
    QStringList steps;
    for (const QString& step : path.split(u'/'))
        steps.append(QString::fromLatin1(QUrl::toPercentEncoding(step)));
    return steps.join(u'/');
}

}  // namespace

QString UpdateStampText(const QDateTime& modified)
{
    return modified.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

bool IsOfferablePath(const QString& path)
{
    if (path.isEmpty() || std::any_of(path.cbegin(), path.cend(), IsRefusedCharacter))
        return false;
    // Splitting on "/" shows a leading, trailing or doubled "/" as an empty step, and the
    // leading-dot test also catches "." and ".."; so "a/../b" and "a//b" are both refused.
    for (const QString& step : path.split(u'/')) {
        if (step.isEmpty() || step.startsWith(u'.'))
            return false;
    }
    // A drive letter reads as an absolute path to the client.
    return !(path.size() >= 2 && path[1] == u':');
}

bool ReadPublicUrl(const QString& text, QString& out, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("--public-url ") + why;
        return false;
    };
    // With StrictMode, malformed input makes the URL invalid instead of being corrected.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return fail(QStringLiteral("is not a valid address"));
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return fail(QStringLiteral("must start with http:// or https://"));
    if (url.host().isEmpty())
        return fail(QStringLiteral("names no host"));
    if (!url.userInfo().isEmpty())
        return fail(QStringLiteral("may not hold a user or password"));
    if (url.hasQuery() || url.hasFragment())
        return fail(QStringLiteral("may not hold a query (\"?\") or fragment (\"#\")"));
    // port() is -1 when no port is written, so only an explicit port 0 is refused here.
    if (url.port() == 0)
        return fail(QStringLiteral("needs a port from 1 to 65535"));
    QString encoded = QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
    while (encoded.endsWith(u'/'))
        encoded.chop(1);
    // The list's fields are parted by TAB and its lines by CR LF; the client
    // refuses quotes, "|" and "\\" in what it downloads.
    const bool plain = std::all_of(encoded.cbegin(), encoded.cend(), [](QChar c) {
        // Only printable ASCII above space passes; besides the refused characters, "<", ">", "{",
        // "}" and "^" are refused too.
        return c.unicode() > 0x20 && c.unicode() < 0x7F && !IsRefusedCharacter(c) && c != u'<' &&
               c != u'>' && c != u'{' && c != u'}' && c != u'^';
    });
    if (!plain)
        return fail(QStringLiteral("holds characters an update list cannot name"));
    out = encoded;
    return true;
}

QString ListeningUrl(bool secure, const QString& host, int port)
{
    QString name = host;
    if (name.isEmpty() || name == QLatin1String("0.0.0.0") || name == QLatin1String("::"))
        name = QSysInfo::machineHostName();
    // A name from machineHostName has no colon, so only an IPv6 literal is bracketed and its
    // colons cannot be taken for the port's.
    if (name.contains(u':'))
        name = u'[' + name + u']';
    return (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + name + u':' + IntToStr(port);
}

TUpdateFiles::TUpdateFiles(QString folder, QString publicUrl)
    : folder_(std::move(folder)), publicUrl_(std::move(publicUrl))
{
}

std::optional<TUpdateFile> TUpdateFiles::FileAt(const QString& path) const
{
    if (folder_.isEmpty() || !IsOfferablePath(path))
        return std::nullopt;
    // Canonical paths resolve links and "..", and are empty when the file does not exist.
    // Comparing against root + "/" keeps a link that leads elsewhere outside, and keeps
    // "/srv/upd2/x" from passing as inside "/srv/upd".
    const QString root = QFileInfo(folder_).canonicalFilePath();
    const QFileInfo info(QDir(folder_).filePath(path));
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + u'/') || !info.isFile())
        return std::nullopt;
    TUpdateFile file;
    file.path = path;
    file.localPath = real;
    file.size = info.size();
    // Kept in local time, so the list's stamp and the page's time agree.
    file.modified = info.lastModified().toLocalTime();
    return file;
}

QList<TUpdateFile> TUpdateFiles::List() const
{
    QList<TUpdateFile> files;
    if (folder_.isEmpty())
        return files;
    const QDir root(folder_);
    QDirIterator it(folder_, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        if (std::optional<TUpdateFile> file = FileAt(path))
            files.append(*file);
    }
    // Sorted by QString comparison, which compares UTF-16 code units.
    std::sort(files.begin(), files.end(),
              [](const TUpdateFile& a, const TUpdateFile& b) { return a.path < b.path; });
    return files;
}

QString TUpdateFiles::ListReply(const QString& baseUrl) const
{
    QString reply;
    for (const TUpdateFile& file : List()) {
        reply += u'>' + file.path + u'\t' + baseUrl + kUpdateDownloadPath + EncodedPath(file.path) + u'\t' +
                 UpdateStampText(file.modified) + u'\t' + IntToStr(file.size) + QStringLiteral("\r\n");
    }
    return reply;
}

QString TUpdateFiles::ChangesPage() const
{
    QString items;
    for (const TUpdateFile& file : List()) {
        items += QStringLiteral("<li>") + file.path.toHtmlEscaped() + QStringLiteral(" &ndash; ") +
                 file.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(", ") +
                 IntToStr(file.size) + QStringLiteral(" bytes</li>\n");
    }
    // An empty list gets a single short paragraph in place of the list.
    const QString body = items.isEmpty()
                             ? QStringLiteral("<p>Няма нови файлове.</p>\n")
                             : QStringLiteral("<p>Файлове на текущата версия:</p>\n<ul>\n") + items +
                                   QStringLiteral("</ul>\n");
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Halvetorn</title>"
                          "</head><body>\n<h3>Halvetorn</h3>\n") +
           body + QStringLiteral("</body></html>\n");
}

std::optional<TUpdateFile> TUpdateFiles::Find(const QString& encodedPath) const
{
    // The decoded bytes are read as UTF-8, matching the encoding of toPercentEncoding. A "%2F"
    // decodes to "/" and then counts as a step separator in FileAt's checks.
    return FileAt(QUrl::fromPercentEncoding(encodedPath.toUtf8()));
}
