/*
 * Reads the hook's file name from the environment on each call, grabs the window into PNG bytes in
 * memory, writes them with one atomic write, then ends the run with 0 or 1.
 */
#include "monitoring/harness/TestScreenshot.h"

#include "platform/SafeFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

QString TestScreenshotFile()
{
    return qEnvironmentVariable(kTestScreenshotVariable);
}

bool SaveTestScreenshotAndQuit(QWidget& window, const std::function<void(int exitCode)>& quit)
{
    const QString file = TestScreenshotFile();
    if (file.isEmpty())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // This message stands when the grab or the PNG encoding fails; a failed write can set its own
    // message through `error`.
    QString error = QStringLiteral("the picture could not be made");
    const bool saved = window.grab().save(&buffer, "PNG") &&
                       WriteFileAtomically(file, png, kPrivateFilePermissions, &error);
    if (!saved)
        std::fprintf(stderr, "halvetorn-monitor: cannot save the screenshot %s: %s\n", qUtf8Printable(file),
                     qUtf8Printable(error));
    const int exitCode = saved ? 0 : 1;
    if (quit)
        quit(exitCode);
    else
        QCoreApplication::exit(exitCode);
    return true;
}
