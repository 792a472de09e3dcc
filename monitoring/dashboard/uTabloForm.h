#pragma once
// The dashboard: one object's latest event as a car instrument panel
// (speedometer with odometer, engine-speed dial, warning lights, the three
// input lamps, tank and temperature bars, driver, time and source), or, in
// its table view, the server's description of the event (TeventTableForm).
// Language files know the window as "TTabloForm".
//
// What it shows is worked out by ComputeDashboard (monitoring/dashboard/DashboardState.h);
// the window applies it. It registers itself with the host as the open
// dashboard and unregisters when destroyed.

#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"
#include "monitoring/dashboard/DashboardState.h"
#include "monitoring/dashboard/uTabloInterface.h"
#include "monitoring/host/MonitoringHost.h"

#include <QSize>
#include <QString>
#include <array>
#include <functional>

class AngularGauge;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class RoundLed;
class SegmentDisplay;
class TAMHLEDBMP;
class TProgressFrame;
class TeventTableForm;

class TTabloForm : public TTabloInterface {
    Q_OBJECT

public:
    // The form's size as designed, its width once created, and its height in
    // the table view.
    static constexpr int kDesignWidth = 318;
    static constexpr int kDesignHeight = 176;
    static constexpr int kStartWidth = 275;
    static constexpr int kTableViewHeight = 445;
    // StartupTimer: the size this long after creation is the dashboard's.
    static constexpr int kStartupDelayMs = 400;

    explicit TTabloForm(QWidget* parent = nullptr, TMonitoringHost& host = MonitoringHost());
    ~TTabloForm() override;

    void ShowEvent(const TUserInfo& ui, const TCarEvent& ev, bool engine, const QString& kmCapt, bool precalc_fuel,
                   bool values_precalc) override;
    void SetLED(TLed led, bool stat) override;
    void SetEnableSMSview(bool stat) override;
    void SetShowMode(TShowMode sm) override;

    TShowMode ShowMode() const { return FShowMode; }
    bool EnableSMSview() const { return FEnableSMSview; }
    // True in the table view.
    bool TableView() const { return tableView_; }
    // What ShowEvent showed last.
    const TDashboardState& State() const { return state_; }

    // Both view buttons: the other view.
    void TableViewBTNClick();
    // The other mode.
    void btnSmsGprsModeClick();
    // The lamp strip's menu: the last event's position, or the whole event,
    // to the clipboard.
    void mnuCopyGPSClick();
    void mnuCopyEventClick();

    // Called with the dashboard when its window closes (it is only hidden).
    std::function<void(TTabloForm*)> OnFormCloseCallBack;

    // The dashboard's size, which the window takes back when the table view
    // closes: its size StartupTimer after creation.
    QSize DashboardSize() const { return QSize(smallWidth, smallHeight); }
    // The table view: the server's description of the event.
    TeventTableForm* EventTableForm() const { return eventTableForm; }

signals:
    // A paint of the window has ended.
    void painted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One tank panel's widgets.
    struct TTankWidgets {
        QWidget* panel;
        QLabel* caption;
        QLabel* top;
        QLabel* middle;
        QLabel* bottom;
        TProgressFrame* bar;
    };

    void BuildCarPanel();
    QWidget* BuildTankPanel(int width, int barWidth, const QString& top, TTankWidgets& out);
    TTankWidgets Tank(int index) const;

    void SetVisibleLeds();
    void changeLedsColors(const TDashboardState& s);
    void setTemperatureTablo(const TTemperatureScale& scale);
    void showFuelInPanel(int index, const TDashboardTank& tank);
    // Temperature, second tank, first tank from the left, each when visible,
    // right of the engine-speed dial.
    void ArrangeRightPanel();
    // The window's size from its content while the dashboard is shown.
    void FitToContent();

    // The controls carry their member's name as object name (the lamps of
    // the strip pan1..pan3 and dig1..dig3, the scale's labels tmp1..tmp5);
    // tests reach them by these names.
    void NameControls();

    TMonitoringHost& host_;
    TShowMode FShowMode = TShowMode::smGPRS;
    bool FEnableSMSview = false;
    bool tableView_ = false;
    bool autoSize_ = true;
    TDashboardState state_;

    QString oldUID;  // the uid whose lamp colours are shown
    int smallWidth = 0;
    int smallHeight = 0;
    TCarEvent cev;
    TUserInfo cui;

    QWidget* CarPanel = nullptr;
    AngularGauge* speedMeter = nullptr;
    SegmentDisplay* kilometrajLabel = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* DateLabel = nullptr;
    QWidget* OborotomerPanel = nullptr;
    AngularGauge* Oborotomer = nullptr;
    QWidget* ILGlassPanel1 = nullptr;
    TAMHLEDBMP* ignitionLED = nullptr;
    TAMHLEDBMP* engineLED = nullptr;
    TAMHLEDBMP* gpsLED = nullptr;
    TAMHLEDBMP* accLED = nullptr;
    TAMHLEDBMP* batLED = nullptr;
    TAMHLEDBMP* smsLED = nullptr;
    TAMHLEDBMP* gprsLED = nullptr;
    QWidget* ledPanel = nullptr;
    std::array<QWidget*, 3> pans{};  // pan1, pan2, pan3
    std::array<RoundLed*, 3> digs{};  // dig1, dig2, dig3
    QWidget* rightPanel = nullptr;
    QWidget* temperaturePanel = nullptr;
    QLabel* tempLabel = nullptr;
    std::array<QLabel*, 5> tmps{};  // tmp1 .. tmp5, top to bottom
    QLabel* top_minus = nullptr;
    TProgressFrame* Themperature = nullptr;
    QWidget* reservoarPanel = nullptr;
    QWidget* reservoarPanel2 = nullptr;
    QLabel* fuelLbl = nullptr;
    QLabel* fuelLbl2 = nullptr;
    QLabel* resMax = nullptr;
    QLabel* resMax2 = nullptr;
    QLabel* rezMidd = nullptr;
    QLabel* rezMidd2 = nullptr;
    QLabel* resMin = nullptr;
    QLabel* resMin2 = nullptr;
    TProgressFrame* Fuel = nullptr;
    TProgressFrame* fuel2 = nullptr;
    QLabel* src = nullptr;
    QLabel* driverLabel = nullptr;
    QPushButton* TableViewBTN = nullptr;
    QPushButton* TabloViewBTN = nullptr;
    QTimer* StartupTimer = nullptr;
    QMenu* ledsPOPUP = nullptr;
    QAction* mnuCopyGPS = nullptr;
    QAction* mnuCopyEvent = nullptr;
    TeventTableForm* eventTableForm = nullptr;
};
