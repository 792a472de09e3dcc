#pragma once
// The dashboard as the rest of the program sees it: a plain window with four
// operations, all doing nothing here, that a dashboard overrides. The main
// window keeps the open one through its host (TMonitoringHost::TabloForm).

#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"

#include <QString>
#include <QWidget>

// The lamps a caller may switch.
enum class TLed { ledGPRS };
// How the object's events reach the dashboard: over GPRS or by SMS.
enum class TShowMode { smGPRS, smSMS };

class TTabloInterface : public QWidget {
    Q_OBJECT

public:
    explicit TTabloInterface(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TTabloInterface() override;

    // Shows one event of an object. `engine` is not read; `kmCapt` replaces
    // the speedometer's unit by kmCapt + " km" when not empty; `precalc_fuel`
    // takes fuel and temperature from the value formatters, `values_precalc`
    // the voltages and the engine state.
    virtual void ShowEvent(const TUserInfo& ui, const TCarEvent& ev, bool engine, const QString& kmCapt,
                           bool precalc_fuel, bool values_precalc);
    virtual void SetLED(TLed led, bool stat);
    virtual void SetEnableSMSview(bool stat);
    virtual void SetShowMode(TShowMode sm);
};
