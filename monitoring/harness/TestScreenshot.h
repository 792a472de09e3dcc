#pragma once
// The test hook HALVETORN_TEST_SCREENSHOT=<file> of halvetorn-monitor: the
// opened window saves a picture of itself there once it is idle, and the run
// ends. A window opener only calls SaveTestScreenshotAndQuit at that moment.

#include <QString>
#include <functional>

class QWidget;

inline constexpr char kTestScreenshotVariable[] = "HALVETORN_TEST_SCREENSHOT";

// The file the hook names; empty when the hook is not set.
QString TestScreenshotFile();

// With the hook set: pictures `window` as it is drawn now, writes the PNG
// whole to the hook's file, and calls `quit` with 0, or with 1 after a line on
// standard error naming the file when it could not be written. Without the
// hook nothing happens. True when the hook was set. An empty `quit` ends the
// event loop (QCoreApplication::exit).
bool SaveTestScreenshotAndQuit(QWidget& window, const std::function<void(int exitCode)>& quit = {});
