#include "server/actions/TileFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

bool IsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Relative, every step a plain name: no empty step (an absolute path or "//"),
// no "." or "..", no hidden step.
bool IsPlainRelativePath(const QString& path)
{
    if (path.isEmpty() || std::any_of(path.cbegin(), path.cend(), IsControl))
        return false;
    const QStringList steps = path.split(u'/');
    return std::none_of(steps.cbegin(), steps.cend(),
                        [](const QString& step) { return step.isEmpty() || step.startsWith(u'.'); });
}

}  // namespace

QByteArray TileContentType(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

TTileFiles::TTileFiles(QString folder) : folder_(std::move(folder)) {}

std::optional<TTileFile> TTileFiles::Find(const QString& encodedPath) const
{
    // Decoded before it is judged, so "%2e%2e" and "%2f" count as what they mean.
    const QString path = QUrl::fromPercentEncoding(encodedPath.toUtf8());
    if (folder_.isEmpty() || !IsPlainRelativePath(path))
        return std::nullopt;
    QString root = QFileInfo(folder_).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    if (!root.endsWith(u'/'))
        root += u'/';
    const QString real = QFileInfo(QDir(folder_).filePath(path)).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(root) || !QFileInfo(real).isFile())
        return std::nullopt;
    return TTileFile{real, TileContentType(path)};
}
