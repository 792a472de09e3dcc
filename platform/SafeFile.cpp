#include "platform/SafeFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Errors name the file and the step that failed, so that a log line alone
// tells what happened.
void Report(QString* error, const QString& step, const QString& path, const QString& reason)
{
    if (error)
        *error = step + QStringLiteral(" ") + path + QStringLiteral(": ") + reason;
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& data,
                         QFileDevice::Permissions permissions, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Report(error, QStringLiteral("Cannot create a temporary file for"), path,
               file.errorString());
        return false;
    }
    if (!file.setPermissions(permissions)) {
        Report(error, QStringLiteral("Cannot set the permissions of the temporary file for"), path,
               file.errorString());
        file.cancelWriting();
        return false;
    }
    if (file.write(data) != data.size()) {
        Report(error, QStringLiteral("Cannot write the new content of"), path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        Report(error, QStringLiteral("Cannot put the new content in place of"), path,
               file.errorString());
        return false;
    }
    return true;
}

bool ReadWholeFile(const QString& path, QByteArray& data, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Report(error, QStringLiteral("Cannot open"), path, file.errorString());
        return false;
    }
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Report(error, QStringLiteral("Cannot read"), path, file.errorString());
        return false;
    }
    return true;
}
