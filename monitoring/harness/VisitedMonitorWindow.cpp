/*
 * Builds the visited-objects report for one object id, picks its caption from the cached profile,
 * and queues the screenshot for the event loop's first turn.
 */
#include "monitoring/harness/VisitedMonitorWindow.h"

#include "app/data/UsersDataObject.h"
#include "monitoring/host/MonitoringHost.h"
#include "monitoring/objectlist/MonitoringServices.h"
#include "monitoring/harness/TestScreenshot.h"
#include "monitoring/visited/uVisNonVisTracks.h"

#include <QTimer>

std::unique_ptr<QWidget> OpenVisitedReportWindow(const TMonitorCommandLine& options, QString* error)
{
    const TUsersDataObject* cache = MonitoringHost().UsersCache();
    // A given --object is used even when the cache is missing or lacks it; only the fallback to
    // the first object needs a non-empty cache.
    int id = options.objectId.value_or(0);
    if (!options.objectId) {
        if (cache == nullptr || cache->Count() == 0) {
            *error = QStringLiteral("the account has no objects; name one with --object ID");
            return nullptr;
        }
        id = cache->UI.front().id;
    }
    // The caption falls back in order: trimmed plate, then trimmed model, then the id as text;
    // e.g. id 42 with an empty plate and model "Actros" gives "Actros".
    QString caption = QString::number(id);
    if (cache != nullptr && cache->USR_IDind.contains(caption)) {
        const TUserInfo profile = cache->getUserInfoID(id);
        const QString plate = profile.reg_number.trimmed();
        caption = !plate.isEmpty()                     ? plate
                  : !profile.model.trimmed().isEmpty() ? profile.model.trimmed()
                                                       : caption;
    }
    TVisNonVisTracks* report = CreateVisitedObjectsReport(id, caption);
    // The harness owns the window and destroys it after the run.
    report->setAttribute(Qt::WA_DeleteOnClose, false);
    // A zero-delay timer fires once the event loop runs, and its `report` context drops it if the
    // report is destroyed first; without the hook the call does nothing.
    QTimer::singleShot(0, report, [report] { SaveTestScreenshotAndQuit(*report); });
    return std::unique_ptr<QWidget>(report);
}
