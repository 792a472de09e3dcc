#pragma once
// The monitoring windows halvetorn-monitor opens by name (`--window NAME`)
// once the client's start-up has logged in and built the objects cache.

#include "monitoring/MonitorCommandLine.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

// Exit code of a window name that has no opener yet (and of a bad command line).
inline constexpr int kMonitorNotBuiltExitCode = 2;
// Exit code of an opener that failed.
inline constexpr int kMonitorOpenFailedExitCode = 1;

// Makes and fills one window; null, with `error` set, when it cannot. The
// harness shows the window and runs until it is closed. An opener calls
// SaveTestScreenshotAndQuit (monitoring/TestScreenshot.h) once its window is
// idle, so HALVETORN_TEST_SCREENSHOT pictures it.
using TMonitorWindowOpener =
    std::function<std::unique_ptr<QWidget>(const TMonitorCommandLine& options, QString* error)>;
using TMonitorWindowOpeners = std::map<QString, TMonitorWindowOpener>;

// The harness's windows by name.
const TMonitorWindowOpeners& MonitorWindowOpeners();

// What opening a window came to: the window, or the exit code and the message
// for standard error.
struct TMonitorWindowOpening {
    std::unique_ptr<QWidget> window;
    int exitCode = 0;
    QString message;
};

// Opens the window `options` names through `openers`: a name without an
// opener gives kMonitorNotBuiltExitCode and "the window "NAME" is not built
// yet"; a failed opener kMonitorOpenFailedExitCode and its error.
TMonitorWindowOpening OpenMonitorWindow(const TMonitorCommandLine& options, const TMonitorWindowOpeners& openers);
