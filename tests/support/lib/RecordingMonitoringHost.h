#pragma once
// A monitoring host for tests: the administrator's options and flags are
// plain fields a test sets, the settings are an in-memory map, and what the
// windows hand the main window is recorded.

#include "monitoring/host/MonitoringHost.h"

#include <QMap>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <vector>

class RecordingMonitoringHost : public TMonitoringHost {
public:
    TAdminOptions admin;
    bool isOffline = false;
    bool reloading = false;
    bool filtering = false;
    bool lastSmsClick = false;
    unsigned char smallLabels = 0;
    QString category;
    QMap<QPair<QString, QString>, QString> ini;  // (section, key) -> value
    bool iniWritable = true;
    TDM* dataModule = nullptr;
    const TUsersDataObject* cache = nullptr;
    TTabloInterface* tablo = nullptr;
    QPointer<QWidget> usersSearch;
    QTimer* socketLinesTimer = nullptr;

    struct TShownEvent {
        TEventMapRecord event;
        QString layerName;
    };
    std::vector<TShownEvent> shownEvents;
    std::vector<QPair<QString, QString>> adminOptionsSaved;
    int visibleEventsUpdates = 0;

    const TAdminOptions& AdminOptions() const override { return admin; }
    bool offline() const override { return isOffline; }
    bool inReLoadUsersProcedure() const override { return reloading; }
    bool inFilterUserProcess() const override { return filtering; }
    void setInFilterUserProcess(bool value) override { filtering = value; }
    bool LastSMSClick() const override { return lastSmsClick; }
    void setLastSMSClick(bool value) override { lastSmsClick = value; }
    unsigned char small_labels() const override { return smallLabels; }
    QString admCategory() const override { return category; }
    QString GetIniValue(const QString& section, const QString& key, const QString& def) override
    {
        return ini.value({section, key}, def);
    }
    bool DoIniChange(const QString& section, const QString& key, const QString& value) override
    {
        if (iniWritable)
            ini.insert({section, key}, value);
        return iniWritable;
    }
    TDM* DataModule() const override { return dataModule; }
    const TUsersDataObject* UsersCache() const override { return cache; }
    TTabloInterface* TabloForm() const override { return tablo; }
    void setTabloForm(TTabloInterface* form) override { tablo = form; }
    QWidget* UsersSearchForm() const override { return usersSearch.data(); }
    void setUsersSearchForm(QWidget* form) override { usersSearch = form; }
    QTimer* SocketLinesTimer() const override { return socketLinesTimer; }
    void ShowEventOnTheMap(const TEventMapRecord& event, const QString& layerName) override
    {
        shownEvents.push_back({event, layerName});
    }
    int GetChangedObjectCountDown(const QString&) const override { return 0; }
    void UpdateVisibleEvents() override { ++visibleEventsUpdates; }
    void saveAdminOption(const QString& name, const QString& value) override
    {
        adminOptionsSaved.push_back({name, value});
    }
};
