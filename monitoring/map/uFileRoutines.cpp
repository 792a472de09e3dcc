/*
 * Reads and writes whole text files and finds paths whose letter case differs from what a map set
 * wrote. ReadFromFile chains DecodeText and NormaliseLines, so callers always get LF-ended lines.
 * ResolveIgnoringCase walks a relative path one part at a time against the real folder listing.
 */
#include "monitoring/map/uFileRoutines.h"

#include "platform/CodePage1251.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>

#include <optional>

namespace {

// Owner may read and write, and group and others may only read.
constexpr QFileDevice::Permissions kTextFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

// Adds a slash only when the folder lacks one, so "/maps/" and "/maps" both give "/maps/x". An
// empty folder gives the name alone.
QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

}  // namespace

QString TFileRoutines::DecodeText(const QByteArray& bytes)
{
    // A UTF-8 byte-order mark is not decoded here but passed to DecodeUtf8OrCp1251 with the bytes,
    // like text without a mark.
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    if (bom && *bom != QStringConverter::Utf8) {
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    return DecodeUtf8OrCp1251(bytes);
}

QString TFileRoutines::NormaliseLines(const QString& text)
{
    QString out;
    // The extra character is for the LF added when the last line has no end.
    out.reserve(text.size() + 1);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            // A CR followed by LF counts as one line end. "a\rb" gives "a\nb\n", and an empty text
            // stays empty.
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += c;
        }
        ++i;
    }
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    return out;
}

QString TFileRoutines::ReadFromFile(const QString& filepath)
{
    QByteArray bytes;
    // isFile makes a folder path give an empty text instead of a read attempt.
    if (!QFileInfo(filepath).isFile() || !ReadWholeFile(filepath, bytes))
        return QString();
    return NormaliseLines(DecodeText(bytes));
}

bool TFileRoutines::SaveTextFile(const QString& filepath, const QString& data, QString* error)
{
    return WriteFileAtomically(filepath, (data + QLatin1Char('\n')).toUtf8(), kTextFilePermissions,
                               error);
}

QString TFileRoutines::ResolveIgnoringCase(const QString& folder, const QString& relative)
{
    QString path = folder;
    QString rest = relative;
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList pieces = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool resolving = true;
    for (const QString& piece : pieces) {
        QString next = JoinPath(path, piece);
        // A part that exists as written is kept without a listing. "." and ".." are never looked
        // up.
        if (resolving && piece != QLatin1String(".") && piece != QLatin1String("..") &&
            !QFileInfo::exists(next)) {
            const QStringList entries = QDir(path.isEmpty() ? QStringLiteral(".") : path)
                                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                           QDir::NoDotAndDotDot,
                                                       QDir::Name);
            // Once one part matches nothing, resolving stays false, so every later part is joined
            // as written without more listings.
            resolving = false;
            for (const QString& entry : entries) {
                if (entry.compare(piece, Qt::CaseInsensitive) == 0) {
                    next = JoinPath(path, entry);
                    resolving = true;
                    break;
                }
            }
        }
        path = next;
    }
    return path;
}
