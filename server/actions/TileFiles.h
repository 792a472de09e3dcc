#pragma once
// The web-tile side of our server (`--tiles DIR`): a plain GET of
// kTileDownloadPath followed by a path answers the file at that path under the
// folder, so the client's map can draw tiles from our server in place of a
// public tile server. Nothing else is offered: no listing, no folder, no
// hidden file, nothing outside the folder (a ".." step, encoded or not, an
// absolute path, or a link leading out).

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <optional>

inline constexpr QLatin1StringView kTileDownloadPath{"/tiles/"};

struct TTileFile {
    QString localPath;  // where it really lies, links resolved
    QByteArray contentType;
};

// "image/png" for ".png", "image/jpeg" for ".jpg" and ".jpeg" (in any case),
// else "application/octet-stream".
QByteArray TileContentType(const QString& path);

class TTileFiles {
public:
    // An empty folder name offers nothing.
    explicit TTileFiles(QString folder);

    const QString& Folder() const { return folder_; }

    // The file that a tile path names (the part after kTileDownloadPath,
    // without the query, percent-encoded as sent); nothing for a path with an
    // empty, ".", ".." or hidden step, a control character, or a target that
    // is no regular file inside the folder.
    std::optional<TTileFile> Find(const QString& encodedPath) const;

private:
    QString folder_;
};
