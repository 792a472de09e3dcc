#include "monitoring/harness/MonitorWindows.h"

#include "app/data/UsersDataObject.h"
#include "monitoring/harness/MapMonitorWindow.h"
#include "monitoring/host/MonitoringHost.h"
#include "monitoring/harness/TestScreenshot.h"
#include "monitoring/harness/UsersMonitorWindow.h"
#include "monitoring/harness/VisitedMonitorWindow.h"
#include "monitoring/dashboard/uEventTableForm.h"
#include "monitoring/dashboard/uProgressFrame.h"
#include "monitoring/dashboard/uTabloForm.h"
#include "platform/Numbers.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// How often the harness looks whether the dashboard's bars have come to rest.
constexpr int kBarsSettleCheckMs = 20;

}  // namespace

const TMonitorWindowOpeners& MonitorWindowOpeners()
{
    // One entry per window name.
    static const TMonitorWindowOpeners openers = {
        // The map view over the raster map sets of --maps or the web tiles
        // the settings name.
        {QStringLiteral("map"), OpenMapWindow},
        // One object's last event on the dashboard (--object ID, --view table).
        {QStringLiteral("dashboard"),
         [](const TMonitorCommandLine& options, QString* error) {
             return OpenDashboardWindow(options, error, MonitoringHost());
         }},
        // The object list with its category tree; the main group is clicked once it has started.
        {QStringLiteral("objects"), OpenUsersWindow},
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

int DashboardObjectIndex(const TUsersDataObject* cache, std::optional<int> id, QString* error)
{
    if (cache == nullptr || cache->Count() == 0) {
        *error = QStringLiteral("the account has no objects");
        return -1;
    }
    if (!id)
        return 0;
    const int index = cache->USR_IDind.value(IntToStr(*id), -1);
    if (index < 0 || index >= cache->Count()) {
        *error = QStringLiteral("the account has no object ") + IntToStr(*id);
        return -1;
    }
    return index;
}

std::unique_ptr<QWidget> OpenDashboardWindow(const TMonitorCommandLine& options, QString* error,
                                             TMonitoringHost& host, const std::function<void(int exitCode)>& quit)
{
    const TUsersDataObject* cache = host.UsersCache();
    const int index = DashboardObjectIndex(cache, options.objectId, error);
    if (index < 0)
        return nullptr;
    auto form = std::make_unique<TTabloForm>(nullptr, host);
    TTabloForm* tablo = form.get();
    if (options.tableView)
        tablo->SetShowMode(TShowMode::smSMS);
    tablo->ShowEvent(cache->UI[index], cache->CE[index], false, QString(), false, false);
    if (options.tableView)
        tablo->TableViewBTNClick();

    if (!TestScreenshotFile().isEmpty()) {
        auto taken = std::make_shared<bool>(false);
        const auto take = [tablo, taken, quit] {
            if (*taken)
                return;
            *taken = true;
            QTimer::singleShot(0, tablo, [tablo, quit] { SaveTestScreenshotAndQuit(*tablo, quit); });
        };
        if (options.tableView) {
            // Once the table is built and its rows laid out.
            TeventTableForm* table = tablo->EventTableForm();
            QObject::connect(table, &TeventTableForm::loaded, tablo, [table, take] {
                if (table->AlignTimer->isActive())
                    QObject::connect(table->AlignTimer, &QTimer::timeout, table, take, Qt::SingleShotConnection);
                else
                    take();
            });
        } else {
            // Once painted with its bars at rest: they walk to their values in
            // ten steps after the event is shown.
            auto* settle = new QTimer(tablo);
            settle->setInterval(kBarsSettleCheckMs);
            QObject::connect(settle, &QTimer::timeout, tablo, [tablo, settle, take] {
                const QList<TProgressFrame*> bars = tablo->findChildren<TProgressFrame*>();
                if (std::none_of(bars.begin(), bars.end(), [](const TProgressFrame* bar) { return bar->Running(); })) {
                    settle->stop();
                    take();
                }
            });
            QObject::connect(tablo, &TTabloForm::painted, settle, [settle] {
                if (!settle->isActive())
                    settle->start();
            }, Qt::SingleShotConnection);
        }
    }
    return form;
}
