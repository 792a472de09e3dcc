#include "server/UpdateFiles.h"

#include "platform/Numbers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

bool IsRefusedCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || c == u'"' || c == u'\'' || c == u'`' || c == u'|' ||
           c == u'\\';
}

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
    for (const QString& step : path.split(u'/')) {
        if (step.isEmpty() || step.startsWith(u'.'))
            return false;
    }
    // A drive letter reads as an absolute path to the client.
    return !(path.size() >= 2 && path[1] == u':');
}

TUpdateFiles::TUpdateFiles(QString folder) : folder_(std::move(folder)) {}

std::optional<TUpdateFile> TUpdateFiles::FileAt(const QString& path) const
{
    if (folder_.isEmpty() || !IsOfferablePath(path))
        return std::nullopt;
    const QString root = QFileInfo(folder_).canonicalFilePath();
    const QFileInfo info(QDir(folder_).filePath(path));
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + u'/') || !info.isFile())
        return std::nullopt;
    TUpdateFile file;
    file.path = path;
    file.localPath = real;
    file.size = info.size();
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
    return FileAt(QUrl::fromPercentEncoding(encodedPath.toUtf8()));
}
