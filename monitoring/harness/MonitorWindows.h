#pragma once
// The monitoring windows halvetorn-monitor opens by name (`--window NAME`)
// once the client's start-up has logged in and built the objects cache.

#include "monitoring/harness/MonitorCommandLine.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class TMonitoringHost;
class TUsersDataObject;

// Exit code of a window name that has no opener yet (and of a bad command line).
inline constexpr int kMonitorNotBuiltExitCode = 2;
// Exit code of an opener that failed.
inline constexpr int kMonitorOpenFailedExitCode = 1;

// Makes and fills one window; null, with `error` set, when it cannot. The
// harness shows the window and runs until it is closed. An opener calls
// SaveTestScreenshotAndQuit (monitoring/harness/TestScreenshot.h) once its window is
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

// The objects-cache index of the object the dashboard shows: the one with
// `id`, or the first one when no id is given. -1, with `error` set, when
// there is no cache, it is empty, or it holds no object of that id.
int DashboardObjectIndex(const TUsersDataObject* cache, std::optional<int> id, QString* error);

// The opener of "dashboard": the dashboard over `host`, showing the object's
// cached profile and last event (no distance caption, values as recorded),
// in its table view and SMS mode with --view table. HALVETORN_TEST_SCREENSHOT
// pictures it after its first paint (in the table view, once the event
// table is loaded), then calls `quit` as SaveTestScreenshotAndQuit does.
std::unique_ptr<QWidget> OpenDashboardWindow(const TMonitorCommandLine& options, QString* error,
                                             TMonitoringHost& host,
                                             const std::function<void(int exitCode)>& quit = {});
