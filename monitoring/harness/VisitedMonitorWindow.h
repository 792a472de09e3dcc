#pragma once
// The harness's visited-objects window ("--window visited"): the report of
// `--object`, else of the first object of the objects cache, captioned with
// its plate (else its model), for the week up to yesterday;
// HALVETORN_TEST_SCREENSHOT pictures it once filled.

#include "monitoring/harness/MonitorCommandLine.h"

#include <QString>
#include <QWidget>

#include <memory>

// The opener of "visited"; null, with `error` set, when no object is given
// and the cache has none.
std::unique_ptr<QWidget> OpenVisitedReportWindow(const TMonitorCommandLine& options,
                                                 QString* error);
