#include "monitoring/MonitorWindows.h"

#include "monitoring/MapMonitorWindow.h"
#include "monitoring/MonitoringServices.h"

const TMonitorWindowOpeners& MonitorWindowOpeners()
{
    // One entry per window name.
    static const TMonitorWindowOpeners openers = {
        // The map view over the raster map sets of --maps or the web tiles
        // the settings name.
        {QStringLiteral("map"), OpenMapWindow},
        // The visited-objects report of --object ID (else the first object)
        // for the week up to yesterday.
        {QStringLiteral("visited"), OpenVisitedReportWindow},
    };
    return openers;
}

TMonitorWindowOpening OpenMonitorWindow(const TMonitorCommandLine& options, const TMonitorWindowOpeners& openers)
{
    TMonitorWindowOpening opening;
    const auto it = openers.find(options.window);
    if (it == openers.end() || !it->second) {
        opening.exitCode = kMonitorNotBuiltExitCode;
        opening.message = QStringLiteral("the window \"") + options.window + QStringLiteral("\" is not built yet");
        return opening;
    }
    QString error;
    opening.window = it->second(options, &error);
    if (!opening.window) {
        opening.exitCode = kMonitorOpenFailedExitCode;
        opening.message = QStringLiteral("the window \"") + options.window + QStringLiteral("\" could not be opened: ") +
                          (error.isEmpty() ? QStringLiteral("no reason given") : error);
    }
    return opening;
}
