#include "app/data/uOfflineData.h"

#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "core/cipher/EZCrypt.h"
#include "platform/CodePage1251.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <cstdint>

namespace {

constexpr QFileDevice::Permissions kPrivateFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder
                                                                  : folder + QLatin1Char('/');
}

// Makes the folder and any missing parents for the user alone.
void MakeFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(folder);
    if (QFileInfo(path).isDir())
        return;
    QDir().mkpath(QFileInfo(path).path());
    QDir().mkdir(path, kPrivateFolderPermissions);
}

QByteArray Cipher(QByteArray bytes, bool encrypt)
{
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    const auto n = static_cast<std::size_t>(bytes.size());
    if (encrypt)
        EncryptBuffer(data, n, data, FileCipherKey, n);
    else
        DecryptBuffer(data, n, data, FileCipherKey, n);
    return bytes;
}

// Every line followed by CR: lines end with CR LF, LF or CR, and the text
// after the last line end is a line only when it is not empty.
QString LinesEndedByCr(const QString& text)
{
    QString out;
    out.reserve(text.size() + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out += QStringView(text).mid(start, i - start);
        out += QLatin1Char('\r');
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        out += QStringView(text).mid(start);
        out += QLatin1Char('\r');
    }
    return out;
}

}  // namespace

QString getOfflineFolder(const QString& morefld)
{
    const QString server = ScrambleToCode(RequestContext.MyProxy.remote_server);
    // An address whose length is a multiple of 256 has no code: its copies
    // would mix with those of other servers. Before the data folder is known
    // there is no offline folder either.
    if (server.isEmpty() || Process.OfflineFolder.isEmpty())
        return QString();
    QString sub = morefld;
    sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString folder = WithSlash(WithSlash(Process.OfflineFolder) + server) + WithSlash(sub);
    MakeFolder(folder);
    return folder;
}

bool SaveOfflineData(const QString& fn, const QString& data)
{
    QString name = fn;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString folder = getOfflineFolder(slash >= 0 ? name.left(slash) : QString());
    QString error;
    if (folder.isEmpty()) {
        error = QStringLiteral("No offline folder for the server \"") +
                RequestContext.MyProxy.remote_server + QLatin1Char('"');
    } else {
        const QByteArray bytes = Cipher(EncodeCp1251(data + QStringLiteral("\r\n")), true);
        if (WriteFileAtomically(folder + name.mid(slash + 1), bytes, kPrivateFilePermissions,
                                &error))
            return true;
    }
    HandleUncaughtException(QStringLiteral("Cannot save the offline copy ") + fn +
                            QStringLiteral(": ") + error);
    return false;
}

bool LoadOfflineData(const QString& fn, QString& data)
{
    data.clear();
    const QString folder = getOfflineFolder(QString());
    if (folder.isEmpty())
        return true;
    QString name = fn;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = folder + name;
    if (!QFileInfo::exists(path))
        return true;
    QByteArray bytes;
    QString error;
    if (!ReadWholeFile(path, bytes, &error)) {
        HandleUncaughtException(QStringLiteral("Cannot read the offline copy ") + fn +
                                QStringLiteral(": ") + error);
        return false;
    }
    data = LinesEndedByCr(DecodeCp1251(Cipher(bytes, false)));
    return true;
}
