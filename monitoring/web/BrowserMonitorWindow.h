#pragma once
// The harness's browser window ("--window browser --url URL"): a browser
// window opening the address by GET. HALVETORN_TEST_SCREENSHOT pictures it
// once the loaded page is drawn.

#include "monitoring/harness/MonitorCommandLine.h"

#include <QString>
#include <QWidget>

#include <memory>

// The opener of "browser"; null, with `error` set, without --url.
std::unique_ptr<QWidget> OpenBrowserWindow(const TMonitorCommandLine& options, QString* error);
