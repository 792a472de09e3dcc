#pragma once
// What the monitoring windows need of the main window: the administrator's
// options, the login state's flags, the settings, the data module and the
// windows the main window keeps for them. The main window knows nothing of
// these windows; they reach it only through a TMonitoringHost, which tests
// replace with a recording fake.

#include "core/base/AdminOptions.h"

#include <QString>

class QTimer;
class QWidget;
class TDM;
class TTabloInterface;
class TUsersDataObject;

// An event put on the map (the dashboard's event table hands one over when a
// position row is clicked). Fields a sender does not fill stay empty.
struct TEventMapRecord {
    int id = 0;
    QString name;
    double gps_lat = 0;  // degrees; 0 when the text was no number
    double gps_lon = 0;
    QString caption;
    bool onmapcenter = false;
    QString show_as;
};

class TMonitoringHost {
public:
    virtual ~TMonitoringHost() = default;

    virtual const TAdminOptions& AdminOptions() const = 0;
    virtual bool offline() const = 0;
    virtual bool inReLoadUsersProcedure() const = 0;
    virtual bool inFilterUserProcess() const = 0;
    virtual void setInFilterUserProcess(bool value) = 0;
    virtual bool LastSMSClick() const = 0;
    virtual void setLastSMSClick(bool value) = 0;
    virtual unsigned char small_labels() const = 0;
    virtual QString admCategory() const = 0;

    // A value of the main settings file, `def` when it is missing.
    virtual QString GetIniValue(const QString& section, const QString& key, const QString& def) = 0;
    // Writes one value of the main settings file; false when it cannot.
    virtual bool DoIniChange(const QString& section, const QString& key, const QString& value) = 0;

    // The data module and its objects cache; null before the first load.
    virtual TDM* DataModule() const = 0;
    virtual const TUsersDataObject* UsersCache() const = 0;

    // The dashboard, when one is open; the dashboard registers and
    // unregisters itself.
    virtual TTabloInterface* TabloForm() const = 0;
    virtual void setTabloForm(TTabloInterface* form) = 0;
    // The object search window, created once by the object list window.
    virtual QWidget* UsersSearchForm() const = 0;
    virtual void setUsersSearchForm(QWidget* form) = 0;
    // The live-events timer the object list stops while it rebuilds; null
    // when there is none.
    virtual QTimer* SocketLinesTimer() const = 0;

    // What this edition's main window does nothing for.
    virtual void ShowEventOnTheMap(const TEventMapRecord& event, const QString& layerName) = 0;
    virtual int GetChangedObjectCountDown(const QString& uid) const = 0;  // 0: drawn as changed
    virtual void UpdateVisibleEvents() = 0;
    virtual void saveAdminOption(const QString& name, const QString& value) = 0;
};

// The host of the run: the login state (MainState), the main settings file,
// the data module (DM). The windows it keeps are held weakly: a window that
// is gone reads as none.
class TMonitoringMainHost final : public TMonitoringHost {
public:
    TMonitoringMainHost();
    ~TMonitoringMainHost() override;

    const TAdminOptions& AdminOptions() const override;
    bool offline() const override;
    bool inReLoadUsersProcedure() const override;
    bool inFilterUserProcess() const override;
    void setInFilterUserProcess(bool value) override;
    bool LastSMSClick() const override;
    void setLastSMSClick(bool value) override;
    unsigned char small_labels() const override;
    QString admCategory() const override;
    QString GetIniValue(const QString& section, const QString& key, const QString& def) override;
    bool DoIniChange(const QString& section, const QString& key, const QString& value) override;
    TDM* DataModule() const override;
    const TUsersDataObject* UsersCache() const override;
    TTabloInterface* TabloForm() const override;
    void setTabloForm(TTabloInterface* form) override;
    QWidget* UsersSearchForm() const override;
    void setUsersSearchForm(QWidget* form) override;
    QTimer* SocketLinesTimer() const override;
    void ShowEventOnTheMap(const TEventMapRecord& event, const QString& layerName) override;
    int GetChangedObjectCountDown(const QString& uid) const override;
    void UpdateVisibleEvents() override;
    void saveAdminOption(const QString& name, const QString& value) override;

private:
    struct TWindows;
    TWindows* windows_;
};

// The host the harness's windows use; created on first use.
TMonitoringHost& MonitoringHost();
