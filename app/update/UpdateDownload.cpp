/*
 * Fetches one listed update file beside its target and records each success in the instruction
 * file, and builds the updater's plain GET requests and decodes their answers. UpdateFile sends
 * its request through UpdaterGet on a copy of the connection whose whole-request deadline is
 * cleared. It writes the body atomically to the target path + ".new", checks the result, then
 * rewrites the instruction file from the grown list. The caller's `downloaded` list is replaced
 * only after that write succeeds, so on any failure the list and the instruction file keep their
 * earlier content.
 */
#include "app/update/UpdateDownload.h"

#include "platform/DelphiFormat.h"
#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr char kNewSuffix[] = ".new";
// A file that replaces nothing gets the usual mode of a program file without
// the executable bit.
constexpr QFileDevice::Permissions kNewFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

// Fills `error` and returns false, so each failure path is a single `return Fail(...)`;
// `plainMessage` picks how the message is shown.
bool Fail(TUpdateFileError& error, bool plainMessage, const QString& pattern, const QString& value)
{
    error.plainMessage = plainMessage;
    error.message = Format(pattern, {value});
    return false;
}

// A program file may be large and the line slow: a download runs as long as
// it keeps moving (the low-speed rule), with no deadline for the whole.
TUpdaterConnection ForDownload(const TUpdaterConnection& connection)
{
    TUpdaterConnection download = connection;
    // Only the deadline of the copy is cleared; the other time-outs still stop a download that
    // stops moving.
    download.settings.HttpTimeouts.deadlineMs = 0;
    return download;
}

bool OtherError(TUpdateFileError& error, const QString& name)
{
    return Fail(error, false,
                QStringLiteral("Настъпи проблем при обновяването на файл \"%s\"."), name);
}

}  // namespace

TUpdaterConnection CurrentUpdaterConnection()
{
    TUpdaterConnection connection;
    // The transport choice comes from the process-wide context as well, so both fields always
    // match the same settings.
    connection.useIndy = RequestContext.IndyTransport;
    connection.settings = RequestContext;
    return connection;
}

THttpResponse UpdaterGet(const TUpdaterConnection& connection, const QString& url)
{
    THttpExchange request;
    request.caFile = connection.settings.CaFile;
    request.timeouts = connection.settings.HttpTimeouts;
    QString address = url;
    // The proxy is copied so the shared settings stay untouched by the client configuration.
    if (connection.useIndy) {
        TMyProxy proxy = connection.settings.MyProxy;
        ConfigureHttpClient(request, proxy);
    } else {
        request.proxyMode = TProxyMode::Environment;
        request.headers.append("User-Agent: " + QCoreApplication::applicationName().toUtf8());
        if (!address.contains(QLatin1String("http://")) && address.startsWith(QLatin1Char('/')))
            address = connection.settings.MyProxy.remote_server + address;
    }
    request.url = AddressBytes(address);
    request.onProgress = connection.onProgress;
    return PerformHttpExchange(request, connection.whileWaiting);
}

QString UpdaterReplyText(const TUpdaterConnection& connection, const THttpResponse& response)
{
    // The alternative transport ignores the content type and always decodes as Windows-1251.
    if (!connection.useIndy)
        return DecodeReply(response.body, TReplyCharset::Cp1251);
    return DecodeReply(response.body,
                       CreateCharsetStream(QString::fromLatin1(response.contentType)));
}

bool UpdateFile(const TFileToUpdate& file, const TUpdaterConnection& connection,
                const QString& programFolder, const QString& programPath,
                QList<TDownloadedFile>& downloaded, TUpdateFileError& error)
{
    const QFileInfo local(file.localPath);
    const QString name = local.fileName();
    // When the path is empty, `name` is empty too, and the message shows an empty name.
    if (file.localPath.isEmpty())
        return OtherError(error, name);
    const QString newPath = file.localPath + QLatin1String(kNewSuffix);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(local.absolutePath()))
        return OtherError(error, name);

    const THttpResponse response =
        UpdaterGet(ForDownload(connection), DownloadUrl(file.url, UpdateCacheStamp()));
    if (!response.ok) {
        return Fail(error, true,
                    QStringLiteral("Проблем при изтеглянето на файл %s. Процеса на изтегляне ще "
                                   "бъде прекратен."),
                    name + QStringLiteral("; ") + response.error);
    }
    // Read before writing: it picks the download's mode and whether the instruction file gets a
    // "del" line for this path.
    const bool existed = local.isFile();
    const QFileDevice::Permissions permissions =
        existed ? QFile::permissions(file.localPath) : kNewFilePermissions;
    QString writeError;
    if (!WriteFileAtomically(newPath, response.body, permissions, &writeError))
        return OtherError(error, name);

    const QFileInfo fetched(newPath);
    if (!fetched.isFile()) {
        return Fail(error, false,
                    QStringLiteral("Настъпи проблем при обновяването. Липсв файл \"%s\"."), name);
    }
    // A listed size of zero or less skips the size check.
    if (file.size > 0 && fetched.size() != file.size) {
        return Fail(error, false,
                    QStringLiteral("Настъпи проблем при обновяването. Файл \"%s\" е с различен "
                                   "размер от размера на дистрибуцията."),
                    name);
    }

    // Works on a copy, so a failed instruction write leaves `downloaded` without this file; its
    // ".new" stays on disk.
    QList<TDownloadedFile> withThis = downloaded;
    withThis.append({file.localPath, existed});
    QString instructionError;
    if (!WriteInstructionFile(withThis, programFolder, programPath, instructionError))
        return OtherError(error, name);
    downloaded = withThis;
    return true;
}
