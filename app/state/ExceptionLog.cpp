#include "app/state/ExceptionLog.h"

#include "app/state/AppState.h"
#include "platform/Clock.h"
#include "platform/ProcessDateTime.h"
#include "platform/ProcessWide.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

TExceptionHandler& InstalledHandler()
{
    static TExceptionHandler handler;
    return handler;
}

// A fresh process has no handler: the log file and standard error take every exception.
[[maybe_unused]] const bool handlerRegistered =
    RegisterProcessWide(CurrentExceptionHandler, SetExceptionHandler, nullptr);

bool AppendLine(const QString& path, const QByteArray& line)
{
    const QByteArray name = path.toLocal8Bit();
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return done == line.size();
}

QString CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

}  // namespace

void AppendExceptionLog(const QString& message)
{
    const QByteArray line =
        (ProcessDateTimeText(Now()) + QStringLiteral("=>") + message + QLatin1Char('\n')).toUtf8();
    if (Process.SettingsStem.isEmpty() ||
        !AppendLine(Process.SettingsStem + QStringLiteral(".err"), line)) {
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
    }
}

void SetExceptionHandler(TExceptionHandler handler)
{
    InstalledHandler() = std::move(handler);
}

const TExceptionHandler& CurrentExceptionHandler()
{
    return InstalledHandler();
}

void HandleUncaughtException(const QString& message)
{
    if (InstalledHandler())
        InstalledHandler()(message);
    else
        AppendExceptionLog(message);
}

bool DeliverCatchingExceptions(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (...) {
        const QString message = CurrentExceptionMessage();
        try {
            HandleUncaughtException(message);
        } catch (...) {
            // The handler itself failed; there is nowhere left to report it.
        }
        return false;
    }
}

void InstallTerminateHandler()
{
    std::set_terminate([] {
        QString message = QStringLiteral("terminate called");
        if (std::current_exception())
            message = CurrentExceptionMessage();
        AppendExceptionLog(message);
        std::abort();
    });
}
