#pragma once
// The updater's requests: plain GETs to the update script, which is not the
// application server (no login parameters, no scrambling), and the download
// of one listed file beside its target as name + ".new".

#include "app/net/HttpTransport.h"
#include "app/net/ZelkNetLib.h"
#include "app/update/UpdateCheck.h"
#include "app/update/UpdateRestart.h"

#include <QList>
#include <QString>
#include <functional>

// The transport the updater copies from the request layer, with that layer's
// proxy, CA file and time-outs.
struct TUpdaterConnection {
    bool useIndy = true;  // the default transport; false: the alternative one
    TRequestContext settings;
    std::function<void()> whileWaiting;  // called while a request waits
    // Called as a download arrives: the announced size (-1: none) and the bytes so far.
    std::function<void(qint64 expected, qint64 received)> onProgress;
};

// The connection of the process-wide request settings.
TUpdaterConnection CurrentUpdaterConnection();

// A GET of `url`. The default transport sends the request layer's client
// headers and proxy; the alternative one a bare request through the
// environment's proxy, where an address that starts with "/" and holds no
// "http://" is put behind the current remote_server. Only a 2xx answer is ok.
THttpResponse UpdaterGet(const TUpdaterConnection& connection, const QString& url);

// The text of an answer: by its content type on the default transport, as
// Windows-1251 on the alternative one.
QString UpdaterReplyText(const TUpdaterConnection& connection, const THttpResponse& response);

// A failed file, as the message the user gets.
struct TUpdateFileError {
    bool plainMessage = false;  // a plain message; else an error box with OK
    QString message;
};

// Fetches one listed file into file.localPath + ".new" (its folder made when
// missing; the download gets the mode of the file it will replace), checks
// that it is there and, for a positive listed size, that it has that size;
// then adds it to `downloaded` and rewrites the instruction file of all files
// downloaded so far. False with the user's message in `error` otherwise; an
// earlier file's ".new" and the instruction file then stay as they were. The
// download is judged by its progress only: the requests' deadline is off.
bool UpdateFile(const TFileToUpdate& file, const TUpdaterConnection& connection,
                const QString& programFolder, const QString& programPath,
                QList<TDownloadedFile>& downloaded, TUpdateFileError& error);
