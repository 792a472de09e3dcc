/*
 * Implements the monitoring host over the process's globals: the flag accessors read and write
 * MainState, the settings calls forward to the global settings functions with an empty extra
 * argument, and the data module and cache come from DM. The two kept windows live in a private
 * TWindows struct, the dashboard as a plain pointer and the search window as a QPointer. The host
 * is one function-local static, and two process-wide registrations give the kept windows a getter
 * and a setter over it.
 */
#include "monitoring/host/MonitoringHost.h"

#include "app/data/uDataUnit.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "platform/ProcessWide.h"

#include <QPointer>
#include <QWidget>

struct TMonitoringMainHost::TWindows {
    TTabloInterface* tablo = nullptr;
    // QPointer turns null when the search window is destroyed, so UsersSearchForm returns null
    // rather than a pointer to a deleted window.
    QPointer<QWidget> usersSearch;
};

// Each host allocates its own TWindows and deletes it in its destructor.
TMonitoringMainHost::TMonitoringMainHost() : windows_(new TWindows) {}
TMonitoringMainHost::~TMonitoringMainHost() { delete windows_; }

const TAdminOptions& TMonitoringMainHost::AdminOptions() const { return MainState.AdminOptions; }
bool TMonitoringMainHost::offline() const { return MainState.offline; }
bool TMonitoringMainHost::inReLoadUsersProcedure() const { return MainState.inReLoadUsersProcedure; }
bool TMonitoringMainHost::inFilterUserProcess() const { return MainState.inFilterUserProcess; }
void TMonitoringMainHost::setInFilterUserProcess(bool value) { MainState.inFilterUserProcess = value; }
bool TMonitoringMainHost::LastSMSClick() const { return MainState.LastSMSClick; }
void TMonitoringMainHost::setLastSMSClick(bool value) { MainState.LastSMSClick = value; }
unsigned char TMonitoringMainHost::small_labels() const { return MainState.small_labels; }
QString TMonitoringMainHost::admCategory() const { return MainState.admCategory; }

QString TMonitoringMainHost::GetIniValue(const QString& section, const QString& key, const QString& def)
{
    return ::GetIniValue(section, key, QString(), def);
}

bool TMonitoringMainHost::DoIniChange(const QString& section, const QString& key, const QString& value)
{
    return ::DoIniChange(section, key, value, QString());
}

TDM* TMonitoringMainHost::DataModule() const { return DM; }
const TUsersDataObject* TMonitoringMainHost::UsersCache() const
{
    // Null before the data module exists, and also while DM holds no cache.
    return DM != nullptr ? DM->UsersCache.get() : nullptr;
}

TTabloInterface* TMonitoringMainHost::TabloForm() const { return windows_->tablo; }
void TMonitoringMainHost::setTabloForm(TTabloInterface* form) { windows_->tablo = form; }
QWidget* TMonitoringMainHost::UsersSearchForm() const { return windows_->usersSearch.data(); }
void TMonitoringMainHost::setUsersSearchForm(QWidget* form) { windows_->usersSearch = form; }
// This host has no live-events timer, so the object list has nothing to stop while it rebuilds.
QTimer* TMonitoringMainHost::SocketLinesTimer() const { return nullptr; }

// These four do nothing here: no event is put on a map, every object's countdown reads 0, no
// visible events are updated and no administrator option is saved.
void TMonitoringMainHost::ShowEventOnTheMap(const TEventMapRecord&, const QString&) {}
int TMonitoringMainHost::GetChangedObjectCountDown(const QString&) const { return 0; }
void TMonitoringMainHost::UpdateVisibleEvents() {}
void TMonitoringMainHost::saveAdminOption(const QString&, const QString&) {}

TMonitoringHost& MonitoringHost()
{
    // Built on the first call; every later call returns the same host, so the registrations below
    // and the windows all share one instance.
    static TMonitoringMainHost host;
    return host;
}

namespace {

// The windows the host of a fresh process keeps: none.
[[maybe_unused]] const bool tabloRegistered = RegisterProcessWide(
    [] { return MonitoringHost().TabloForm(); },
    [](TTabloInterface* form) { MonitoringHost().setTabloForm(form); }, nullptr);
// The search window passes through this registration as a QPointer<QWidget>, built from the host's
// weak pointer on reading and unwrapped back into it on writing.
[[maybe_unused]] const bool usersSearchRegistered = RegisterProcessWide(
    [] { return QPointer<QWidget>(MonitoringHost().UsersSearchForm()); },
    [](const QPointer<QWidget>& form) { MonitoringHost().setUsersSearchForm(form.data()); },
    nullptr);

}  // namespace
