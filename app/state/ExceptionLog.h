#pragma once
// The exception log: SettingsStem + ".err", one line per exception nobody
// caught, "<date> <time>=><message>". Nothing is shown to the user.

#include <QString>

#include <functional>

// Appends one line to the exception log (created with mode 0600). Before the
// data folder is known, or when the log cannot be written, the line goes to
// standard error instead.
void AppendExceptionLog(const QString& message);

// The handler of exceptions that reach the event loop or std::terminate. The
// main window installs its own; until then they go to AppendExceptionLog.
using TExceptionHandler = std::function<void(const QString& message)>;
void SetExceptionHandler(TExceptionHandler handler);
const TExceptionHandler& CurrentExceptionHandler();
void HandleUncaughtException(const QString& message);

// Runs `deliver`; an exception it throws is handed to the exception handler
// and false is returned. Qt cannot unwind through its own frames, so every
// event is delivered this way.
bool DeliverCatchingExceptions(const std::function<bool()>& deliver);

// Logs the exception that is about to terminate the process, then aborts.
void InstallTerminateHandler();
