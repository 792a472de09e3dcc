/*
 * Builds the vehicle dashboard window. It has a black car panel with a speedometer, odometer,
 * engine-speed dial, temperature bar and two tank bars, a strip of warning lights and lamps, and a
 * source line beneath, plus an event table view switched in by two buttons. ShowEvent stores the
 * user and event, gets a TDashboardState from ComputeDashboard and pushes it into the widgets.
 * ArrangeRightPanel then packs the visible bar panels and FitToContent sizes the window. cev and
 * cui keep the last event and user for the clipboard menu and the lamp layout. The form registers
 * with the monitoring host on construction and unregisters on destruction.
 */
#include "monitoring/dashboard/uTabloForm.h"

#include "monitoring/dashboard/AMHLEDBMP.h"
#include "monitoring/host/MonitoringPictures.h"
#include "monitoring/dashboard/uEventTableForm.h"
#include "monitoring/dashboard/uProgressFrame.h"
#include "platform/widgets/AngularGauge.h"
#include "platform/widgets/RoundLed.h"
#include "platform/widgets/SegmentDisplay.h"
#include "platform/widgets/ValueBar.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const QColor kLightGrey(0xD4, 0xD4, 0xD4);
const QColor kGold(0xFF, 0xD7, 0x00);

// Geometry of the form description, in pixels.
constexpr int kCarPanelHeight = 175;
constexpr QRect kSpeedMeterRect(3, 3, 150, 150);
// The odometer inside the speedometer's lower half, centred, between the hub
// and the scale's end labels (which it would hide lower down).
constexpr QRect kOdometerRect(48, 86, 54, 14);
constexpr QRect kDatePanelRect(42, 119, 69, 22);
constexpr QRect kRpmPanelRect(147, 3, 30, 30);
constexpr QRect kRpmDialRect(-1, -1, 55, 55);
constexpr int kStripHeight = 30;
constexpr int kLedTop = 5;
constexpr int kLedSide = 20;
// The five warning lights sit 30 px apart along the strip.
constexpr std::array<int, 5> kLedLefts = {4, 34, 64, 94, 124};
// The SMS and GPRS lights share nearly the same spot. SetShowMode shows only one of them at a
// time.
constexpr int kSmsLedLeft = 240;
constexpr int kGprsLedLeft = 239;
constexpr int kLinkLedWidth = 30;
constexpr QRect kLampStripRect(159, 7, 79, 18);
constexpr int kLampSide = 14;
// The right panel: its height above the lamp strip, and where it starts with
// and without the engine-speed dial.
constexpr int kRightPanelHeight = 145;
constexpr int kRightPanelWidth = 154;
constexpr int kTemperaturePanelWidth = 49;
constexpr int kTankPanelWidth = 56;
constexpr int kTank2PanelWidth = 49;
constexpr int kTankBarWidth = 10;
constexpr int kTemperatureBarWidth = 7;
constexpr int kBarTop = 16;
constexpr int kBarHeight = 115;
// A scale's labels end this far left of their bar.
constexpr int kScaleGap = 8;
constexpr int kScaleLabelHeight = 10;
// The form description places the lowest temperature label at x 17 (or 11)
// of a wider panel; ours starts this much further left.
constexpr int kTemperatureScaleShift = 10;
constexpr int kDriverLineTop = 132;
constexpr int kDriverLineHeight = 13;
constexpr int kDateFontPixels = 9;
constexpr int kSourceFontPixels = 8;
constexpr int kScaleFontPixels = 9;
constexpr int kSpeedMajorTicks = 9;
constexpr int kRpmMajorTicks = 4;
constexpr int kRpmMinorTicks = 2;
// The button back to the dashboard, from the table's top left corner.
constexpr int kTableButtonInset = 4;

// The warning lights' colours when lit.
const QColor kIgnitionLight(0xFF, 0xB0, 0x00);
const QColor kEngineLight(0x00, 0xE0, 0x00);
const QColor kGpsLight(0x00, 0xA0, 0xFF);
const QColor kWarningLight(0xFF, 0x20, 0x20);
const QColor kLinkLight(0x40, 0xFF, 0x40);

// Bar colours as alpha, red, green, blue.
constexpr QRgb kGreenYellow = 0xFFADFF2F;
constexpr QRgb kLimeGreen = 0xFF32CD32;
constexpr QRgb kFuelBackground = 0xEE0A360A;
constexpr QRgb kAqua = 0xFF00FFFF;
constexpr QRgb kDeepSkyBlue = 0xFF00BFFF;
constexpr QRgb kFuel2Background = 0xEE0E1A36;

// The font is set in pixels, and the text colour goes through the palette's WindowText role.
QLabel* SmallLabel(QWidget* parent, const QString& text, int pixels, const QColor& colour,
                   Qt::Alignment alignment = Qt::AlignCenter)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(alignment);
    return label;
}

QWidget* BlackPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    // Auto-fill is needed for the palette's black Window colour to be painted.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);
    return panel;
}

void SetLightPictures(TAMHLEDBMP* light, const QColor& lit)
{
    // The lit picture is tinted with the given colour. The unlit picture is the same for every
    // light.
    light->SetLEDBMPOn(QPixmap::fromImage(LedOnPicture(lit, kLedSide)));
    light->SetLEDBMPOff(QPixmap::fromImage(LedOffPicture(kLedSide)));
}

void SetBarColors(TProgressFrame* bar, QRgb border, QRgb fill, QRgb background, TValueBarStyle style)
{
    bar->ProgressBar->setStyle(style);
    bar->ProgressBar->setColors(QColor::fromRgba(border), QColor::fromRgba(fill), QColor::fromRgba(background));
    // The fill is also stored through SetColor, so TProgressFrame::Color reports it.
    bar->SetColor(QColor::fromRgba(fill));
}

}  // namespace

TTabloForm::TTabloForm(QWidget* parent, TMonitoringHost& host)
    : TTabloInterface(parent, Qt::Window | Qt::FramelessWindowHint), host_(host)
{
    setObjectName(QStringLiteral("TabloForm"));
    setWindowTitle(QStringLiteral("Информационно табло"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    resize(kDesignWidth, kDesignHeight);

    BuildCarPanel();

    // The table form covers the whole window and stays hidden until the table view is entered.
    eventTableForm = new TeventTableForm(this, host_);
    eventTableForm->setFrameShape(QFrame::NoFrame);
    eventTableForm->setGeometry(rect());
    eventTableForm->hide();

    // Both buttons go to one slot, which toggles between the views by tableView_.
    TableViewBTN = new QPushButton(QStringLiteral("≡"), this);
    TableViewBTN->setObjectName(QStringLiteral("TableViewBTN"));
    TableViewBTN->setToolTip(QStringLiteral("Превключи в табличен вид"));
    TabloViewBTN = new QPushButton(QStringLiteral("◷"), this);
    TabloViewBTN->setObjectName(QStringLiteral("TabloViewBTN"));
    TabloViewBTN->setToolTip(QStringLiteral("Превключи във вид на автомобилно табло"));
    for (QPushButton* button : {TableViewBTN, TabloViewBTN}) {
        button->setFixedSize(22, 22);
        connect(button, &QPushButton::clicked, this, &TTabloForm::TableViewBTNClick);
    }
    // With its 22 px width, the button sits at the top-right corner with a 4 px margin.
    // TabloViewBTN starts at the same spot.
    TableViewBTN->move(kDesignWidth - 26, 4);
    TabloViewBTN->move(TableViewBTN->pos());
    TableViewBTN->hide();
    TabloViewBTN->hide();

    StartupTimer = new QTimer(this);
    StartupTimer->setSingleShot(true);
    StartupTimer->setInterval(kStartupDelayMs);
    // Once the delay has passed, the window's size at that moment becomes the size restored when
    // the table view is left.
    connect(StartupTimer, &QTimer::timeout, this, [this] {
        smallWidth = width();
        smallHeight = height();
    });

    // The dashboard view as it starts.
    oldUID.clear();
    // The source line is shown only for admin type 1.
    src->setVisible(host_.AdminOptions().adminTYPE == 1);
    CarPanel->show();
    // The engine-speed panel goes back to its design rect and stays hidden until a state shows it.
    OborotomerPanel->setGeometry(kRpmPanelRect);
    OborotomerPanel->hide();
    kilometrajLabel->hide();
    smsLED->hide();
    gprsLED->show();
    // The width becomes kStartWidth while the design height is kept.
    resize(kStartWidth, height());
    // Until StartupTimer fires the size at creation is the dashboard's, so a
    // switch of view before then keeps a usable window.
    smallWidth = width();
    smallHeight = height();
    StartupTimer->start();
    // Names are given after every control exists, since NameControls dereferences each pointer.
    NameControls();

    host_.setTabloForm(this);
}

void TTabloForm::NameControls()
{
    // Gives each control a fixed object name. The repeated lamp and scale widgets are named with a
    // 1-based index, such as pan1, dig1 and tmp1.
    const std::pair<QObject*, const char*> controls[] = {
        {CarPanel, "CarPanel"},
        {speedMeter, "speedMeter"},
        {kilometrajLabel, "kilometrajLabel"},
        {Panel1, "Panel1"},
        {DateLabel, "DateLabel"},
        {OborotomerPanel, "OborotomerPanel"},
        {Oborotomer, "Oborotomer"},
        {ILGlassPanel1, "ILGlassPanel1"},
        {ignitionLED, "ignitionLED"},
        {engineLED, "engineLED"},
        {gpsLED, "gpsLED"},
        {accLED, "accLED"},
        {batLED, "batLED"},
        {smsLED, "smsLED"},
        {gprsLED, "gprsLED"},
        {ledPanel, "ledPanel"},
        {rightPanel, "rightPanel"},
        {temperaturePanel, "temperaturePanel"},
        {tempLabel, "tempLabel"},
        {top_minus, "top_minus"},
        {Themperature, "Themperature"},
        {reservoarPanel, "reservoarPanel"},
        {reservoarPanel2, "reservoarPanel2"},
        {fuelLbl, "fuelLbl"},
        {fuelLbl2, "fuelLbl2"},
        {resMax, "resMax"},
        {resMax2, "resMax2"},
        {rezMidd, "rezMidd"},
        {rezMidd2, "rezMidd2"},
        {resMin, "resMin"},
        {resMin2, "resMin2"},
        {Fuel, "Fuel"},
        {fuel2, "fuel2"},
        {src, "src"},
        {driverLabel, "driverLabel"},
        {StartupTimer, "StartupTimer"},
    };
    for (const auto& [control, name] : controls)
        control->setObjectName(QLatin1String(name));
    for (std::size_t i = 0; i < pans.size(); ++i) {
        pans[i]->setObjectName(QStringLiteral("pan%1").arg(i + 1));
        digs[i]->setObjectName(QStringLiteral("dig%1").arg(i + 1));
    }
    for (std::size_t i = 0; i < tmps.size(); ++i)
        tmps[i]->setObjectName(QStringLiteral("tmp%1").arg(i + 1));
}

TTabloForm::~TTabloForm()
{
    // The host's pointer is cleared only while it still points at this form, so a form registered
    // later is kept.
    if (host_.TabloForm() == this)
        host_.setTabloForm(nullptr);
}

void TTabloForm::BuildCarPanel()
{
    CarPanel = BlackPanel(this);
    CarPanel->setGeometry(0, 0, kDesignWidth, kCarPanelHeight);

    speedMeter = new AngularGauge(CarPanel);
    speedMeter->setGeometry(kSpeedMeterRect);
    speedMeter->setCaption(QStringLiteral("km/h"));
    speedMeter->setMajorTicks(kSpeedMajorTicks);
    speedMeter->setRangesVisible(false);
    speedMeter->setRange(0, kDefaultSpeedMax);

    // The odometer is a child of the speedometer, so it is placed and shown within the dial.
    kilometrajLabel = new SegmentDisplay(speedMeter);
    kilometrajLabel->setGeometry(kOdometerRect);
    kilometrajLabel->setColumns(6);
    kilometrajLabel->setColors(Qt::white, QColor(255, 255, 255, 28), Qt::black);

    Panel1 = new QWidget(CarPanel);
    Panel1->setGeometry(kDatePanelRect);
    DateLabel = SmallLabel(Panel1, QString(), kDateFontPixels, kLightGrey);
    DateLabel->setWordWrap(true);
    DateLabel->setGeometry(0, 0, kDatePanelRect.width(), kDatePanelRect.height());

    OborotomerPanel = new QWidget(CarPanel);
    OborotomerPanel->setGeometry(kRpmPanelRect);
    Oborotomer = new AngularGauge(OborotomerPanel);
    Oborotomer->setGeometry(kRpmDialRect);
    Oborotomer->setArc(180, -90);
    Oborotomer->setMajorTicks(kRpmMajorTicks);
    Oborotomer->setMinorTicks(kRpmMinorTicks);
    Oborotomer->setLabelsVisible(false);
    Oborotomer->setNeedleColor(kGold);
    Oborotomer->setRange(0, 32);

    rightPanel = new QWidget(CarPanel);
    // The right panel starts just right of the engine-speed panel: 147 + 30 = x 177.
    rightPanel->setGeometry(kRpmPanelRect.right() + 1, 0, kRightPanelWidth, kRightPanelHeight);

    temperaturePanel = new QWidget(rightPanel);
    temperaturePanel->resize(kTemperaturePanelWidth, kRightPanelHeight);
    tempLabel = SmallLabel(temperaturePanel, QStringLiteral("C°"), kScaleFontPixels, Qt::white);
    tempLabel->setGeometry(0, 2, kTemperaturePanelWidth, 12);
    Themperature = new TProgressFrame(temperaturePanel);
    // The bar sits 4 px from the panel's right edge: 49 − 7 − 4 = x 38.
    const int tempBarLeft = kTemperaturePanelWidth - kTemperatureBarWidth - 4;
    Themperature->setGeometry(tempBarLeft, kBarTop, kTemperatureBarWidth, kBarHeight);
    const QStringList tempLabels = {QStringLiteral("-20"), QStringLiteral("0"), QStringLiteral("20"),
                                    QStringLiteral("40"), QStringLiteral("60")};
    // Labels go top to bottom from the highest value, so tmps[0] shows "60" and tmps[4] shows
    // "-20".
    for (int i = 0; i < 5; ++i) {
        tmps[i] = SmallLabel(temperaturePanel, tempLabels[4 - i], kScaleFontPixels, Qt::white,
                             Qt::AlignRight | Qt::AlignVCenter);
        // With 105 px between the first and last label tops, the tops fall at y 16, 42, 68, 94 and
        // 121. The last label therefore ends with the bar at y 131.
        const int y = kBarTop + i * (kBarHeight - kScaleLabelHeight) / 4;
        // The labels are 38 − 8 = 30 px wide, so their right edge stops 8 px left of the bar.
        tmps[i]->setGeometry(0, y, tempBarLeft - kScaleGap, kScaleLabelHeight);
    }
    top_minus = SmallLabel(temperaturePanel, QStringLiteral("-"), kScaleFontPixels, Qt::white);
    // The minus sign sits in the gap between the scale labels and the bar, on the top label's row,
    // at x 31 and 6 px wide.
    top_minus->setGeometry(tempBarLeft - kScaleGap + 1, kBarTop, kScaleGap - 2, kScaleLabelHeight);
    temperaturePanel->hide();

    TTankWidgets tank2{};
    reservoarPanel2 = BuildTankPanel(kTank2PanelWidth, kTankBarWidth, QStringLiteral("500"), tank2);
    fuelLbl2 = tank2.caption;
    resMax2 = tank2.top;
    rezMidd2 = tank2.middle;
    resMin2 = tank2.bottom;
    fuel2 = tank2.bar;
    SetBarColors(fuel2, kAqua, kDeepSkyBlue, kFuel2Background, TValueBarStyle::Glass);
    reservoarPanel2->hide();

    TTankWidgets tank1{};
    reservoarPanel = BuildTankPanel(kTankPanelWidth, kTankBarWidth, QStringLiteral("1000"), tank1);
    fuelLbl = tank1.caption;
    resMax = tank1.top;
    rezMidd = tank1.middle;
    resMin = tank1.bottom;
    Fuel = tank1.bar;
    SetBarColors(Fuel, kGreenYellow, kLimeGreen, kFuelBackground, TValueBarStyle::Glass);

    driverLabel = SmallLabel(CarPanel, QString(), kScaleFontPixels + 2, Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    // The driver line runs from the speedometer's right edge (x 153) to the window's edge.
    // FitToContent later widens it to fit its text.
    driverLabel->setGeometry(kSpeedMeterRect.right() + 1, kDriverLineTop, kDesignWidth - kSpeedMeterRect.right() - 1,
                             kDriverLineHeight);
    driverLabel->hide();

    ILGlassPanel1 = new QWidget(CarPanel);
    // The light strip fills the car panel's bottom 30 px, from y 145.
    ILGlassPanel1->setGeometry(0, kCarPanelHeight - kStripHeight, kDesignWidth, kStripHeight);
    ILGlassPanel1->setAutoFillBackground(true);
    {
        QPalette strip = ILGlassPanel1->palette();
        strip.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        ILGlassPanel1->setPalette(strip);
    }
    // Pointers to the five member fields let one loop create and place every warning light.
    std::array<TAMHLEDBMP**, 5> leds = {&ignitionLED, &engineLED, &gpsLED, &accLED, &batLED};
    for (std::size_t i = 0; i < leds.size(); ++i) {
        *leds[i] = new TAMHLEDBMP(ILGlassPanel1);
        (*leds[i])->setGeometry(kLedLefts[i], kLedTop, kLedSide, kLedSide);
    }
    smsLED = new TAMHLEDBMP(ILGlassPanel1);
    smsLED->setGeometry(kSmsLedLeft, kLedTop, kLinkLedWidth, kLedSide);
    gprsLED = new TAMHLEDBMP(ILGlassPanel1);
    gprsLED->setGeometry(kGprsLedLeft, kLedTop, kLinkLedWidth, kLedSide);
    gprsLED->setToolTip(QStringLiteral("GPRS"));
    smsLED->setToolTip(QStringLiteral("GPRS"));
    SetLightPictures(ignitionLED, kIgnitionLight);
    SetLightPictures(engineLED, kEngineLight);
    SetLightPictures(gpsLED, kGpsLight);
    SetLightPictures(accLED, kWarningLight);
    SetLightPictures(batLED, kWarningLight);
    SetLightPictures(smsLED, kLinkLight);
    SetLightPictures(gprsLED, kLinkLight);

    ledPanel = new QWidget(ILGlassPanel1);
    ledPanel->setGeometry(kLampStripRect);
    for (std::size_t i = 0; i < pans.size(); ++i) {
        pans[i] = new QWidget(ledPanel);
        // Lamp panels start side by side. SetVisibleLeds later shows, hides and moves each one.
        pans[i]->setGeometry(int(i) * kLampPanelWidth, 0, kLampPanelWidth, kLampStripRect.height());
        digs[i] = new RoundLed(pans[i]);
        // Each lamp is centred in its panel. For example, an 18 px strip with a 14 px lamp puts
        // the lamp at y 2.
        digs[i]->setGeometry((kLampPanelWidth - kLampSide) / 2, (kLampStripRect.height() - kLampSide) / 2, kLampSide,
                             kLampSide);
        digs[i]->setColors(Qt::green, Qt::black);
        digs[i]->setBorderColor(Qt::gray);
    }

    ledsPOPUP = new QMenu(this);
    ledsPOPUP->setObjectName(QStringLiteral("ledsPOPUP"));
    mnuCopyGPS = ledsPOPUP->addAction(QStringLiteral("Копирай GPS координатите в клиборд"));
    mnuCopyGPS->setObjectName(QStringLiteral("mnuCopyGPS"));
    mnuCopyEvent = ledsPOPUP->addAction(QStringLiteral("Копирай събитието в клиборд"));
    mnuCopyEvent->setObjectName(QStringLiteral("mnuCopyEvent"));
    mnuCopyEvent->setVisible(false);
    connect(mnuCopyGPS, &QAction::triggered, this, &TTabloForm::mnuCopyGPSClick);
    connect(mnuCopyEvent, &QAction::triggered, this, &TTabloForm::mnuCopyEventClick);
    // A right click on the light strip opens the copy menu at the clicked point in screen
    // coordinates.
    ILGlassPanel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ILGlassPanel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ledsPOPUP->popup(ILGlassPanel1->mapToGlobal(at)); });

    // The source line belongs to the form, not the car panel, so the table view has to hide it
    // separately.
    src = SmallLabel(this, QString(), kSourceFontPixels, Qt::white, Qt::AlignLeft | Qt::AlignTop);
    src->setWordWrap(true);
    src->setGeometry(2, kCarPanelHeight, kDesignWidth - 4, kDesignHeight - kCarPanelHeight);
}

QWidget* TTabloForm::BuildTankPanel(int width, int barWidth, const QString& top, TTankWidgets& out)
{
    out.panel = new QWidget(rightPanel);
    out.panel->resize(width, kRightPanelHeight);
    out.caption = SmallLabel(out.panel, QStringLiteral("Литри"), kScaleFontPixels, Qt::white);
    out.caption->setGeometry(0, 2, width, 12);
    out.bar = new TProgressFrame(out.panel);
    // The layout matches the temperature panel. For example, a width of 56 and a 10 px bar put the
    // bar at x 42 and make the labels 34 px wide. The middle label's top is at y 68 and the bottom
    // label's top at y 121.
    const int barLeft = width - barWidth - 4;
    out.bar->setGeometry(barLeft, kBarTop, barWidth, kBarHeight);
    const int labelWidth = barLeft - kScaleGap;
    out.top = SmallLabel(out.panel, top, kScaleFontPixels, Qt::white, Qt::AlignRight | Qt::AlignVCenter);
    out.top->setGeometry(0, kBarTop, labelWidth, kScaleLabelHeight);
    out.middle = SmallLabel(out.panel, QStringLiteral("250"), kScaleFontPixels, Qt::white,
                            Qt::AlignRight | Qt::AlignVCenter);
    out.middle->setGeometry(0, kBarTop + (kBarHeight - kScaleLabelHeight) / 2, labelWidth, kScaleLabelHeight);
    out.bottom = SmallLabel(out.panel, QStringLiteral("0"), kScaleFontPixels, Qt::white,
                            Qt::AlignRight | Qt::AlignVCenter);
    out.bottom->setGeometry(0, kBarTop + kBarHeight - kScaleLabelHeight, labelWidth, kScaleLabelHeight);
    return out.panel;
}

TTabloForm::TTankWidgets TTabloForm::Tank(int index) const
{
    // Index 0 is the first tank; any other index gives the second.
    if (index == 0)
        return {reservoarPanel, fuelLbl, resMax, rezMidd, resMin, Fuel};
    return {reservoarPanel2, fuelLbl2, resMax2, rezMidd2, resMin2, fuel2};
}

void TTabloForm::ShowEvent(const TUserInfo& ui, const TCarEvent& ev, bool /*engine*/, const QString& kmCapt,
                           bool precalc_fuel, bool values_precalc)
{
    // cev and cui are stored first because SetVisibleLeds and the clipboard actions read them.
    cev = ev;
    cui = ui;
    TShowEventFlags flags;
    flags.precalc_fuel = precalc_fuel;
    flags.values_precalc = values_precalc;
    state_ = ComputeDashboard(ui, ev, kmCapt, flags, FShowMode, host_.AdminOptions());
    const TDashboardState& s = state_;
    // The table view shows this object's last event.
    eventTableForm->SetLastEvent(ui.id);

    // Lamp visibility depends on the user just stored and on the show mode.
    SetVisibleLeds();
    fuelLbl->setToolTip(QString());
    batLED->setVisible(s.bat.visible);

    // A dial's scale is drawn once and kept until it changes: unchanged
    // settings are not set again.
    if (speedMeter->max() != s.speedMax)
        speedMeter->setMax(s.speedMax);
    // A tick count is set again only when it differs from the current scale.
    if (speedMeter->scale().majorTicks != s.speedMajorTicks)
        speedMeter->setMajorTicks(s.speedMajorTicks);
    if (Oborotomer->max() != s.rpmMax)
        Oborotomer->setMax(s.rpmMax);

    driverLabel->setVisible(s.driverVisible);
    if (s.driverVisible) {
        driverLabel->setText(s.driverText);
        driverLabel->setToolTip(s.driverHint);
        QPalette palette = driverLabel->palette();
        palette.setColor(QPalette::WindowText, s.driverColor);
        driverLabel->setPalette(palette);
    }

    // Lamp colours change only when a different unit is shown, tracked through oldUID.
    if (ui.uid != oldUID) {
        changeLedsColors(s);
        oldUID = ui.uid;
    }

    src->setText(s.sourceText);
    DateLabel->setText(s.dateText);
    setWindowTitle(s.caption);

    // The temperature scale is set before the bar's new target further down, so the walk runs
    // within the new range.
    setTemperatureTablo(s.temperatureScale);

    ignitionLED->SetLEDActive(s.ignition.active);
    ignitionLED->setToolTip(s.ignition.hint);
    engineLED->SetLEDActive(s.engine.active);
    engineLED->setToolTip(s.engine.hint);
    gpsLED->SetLEDActive(s.gps.active);
    gpsLED->setToolTip(s.gps.hint);
    accLED->SetLEDActive(s.acc.active);
    accLED->setToolTip(s.acc.hint);
    batLED->SetLEDActive(s.bat.active);
    batLED->setToolTip(s.bat.hint);
    // The lamp widgets and the state's lamps are indexed together.
    for (std::size_t i = 0; i < digs.size(); ++i) {
        digs[i]->setActive(s.lamps[i].active);
        digs[i]->setToolTip(s.lamps[i].hint);
    }

    kilometrajLabel->setText(s.odometerText);
    kilometrajLabel->setVisible(s.odometerVisible);
    OborotomerPanel->setVisible(s.rpmPanelVisible);
    Oborotomer->setVisible(s.rpmDialVisible);
    Oborotomer->setValue(s.rpmValue);
    OborotomerPanel->setToolTip(s.rpmHint);

    if (speedMeter->caption() != s.speedCaption)
        speedMeter->setCaption(s.speedCaption);
    speedMeter->setValue(s.speedValue);

    temperaturePanel->setVisible(s.temperatureVisible);
    // A tank with no data is hidden whatever its visible flag says.
    for (int i = 0; i < 2; ++i) {
        if (s.tanks[i].filled)
            showFuelInPanel(i, s.tanks[i]);
        else
            Tank(i).panel->hide();
    }
    // Packing runs after every bar panel's visibility and the engine-speed panel's visibility are
    // final, since ArrangeRightPanel reads both.
    ArrangeRightPanel();

    tempLabel->setText(s.temperatureText);
    Themperature->SetValue(s.temperatureBarValue);

    // The window is sized last, once the right panel's width is known.
    FitToContent();
}

void TTabloForm::SetLED(TLed led, bool stat)
{
    // Only the GPRS light responds here; any other light is ignored.
    if (led == TLed::ledGPRS)
        gprsLED->SetLEDActive(stat);
}

void TTabloForm::SetEnableSMSview(bool stat)
{
    FEnableSMSview = stat;
}

void TTabloForm::SetShowMode(TShowMode sm)
{
    FShowMode = sm;
    // SMS mode hides the engine-speed panel and the odometer and swaps the link light. Leaving SMS
    // mode also hides the table form.
    if (sm == TShowMode::smSMS) {
        gprsLED->hide();
        OborotomerPanel->hide();
        kilometrajLabel->hide();
        smsLED->show();
    } else {
        gprsLED->show();
        smsLED->hide();
        eventTableForm->hide();
    }
    // Lamp placement depends on the mode, so it is recomputed.
    SetVisibleLeds();
}

void TTabloForm::btnSmsGprsModeClick()
{
    // GPRS switches to SMS, and any other mode switches to GPRS.
    SetShowMode(FShowMode == TShowMode::smGPRS ? TShowMode::smSMS : TShowMode::smGPRS);
}

void TTabloForm::TableViewBTNClick()
{
    if (!tableView_) {
        tableView_ = true;
        // Auto-sizing is off while the table is shown, so FitToContent leaves the window alone.
        autoSize_ = false;
        CarPanel->hide();
        src->hide();
        // The table view keeps the recorded width and uses the table view's height.
        resize(smallWidth, kTableViewHeight);
        // The table form is shown and loaded only in SMS mode.
        if (FShowMode == TShowMode::smSMS) {
            eventTableForm->ShowLoadingPanel();
            eventTableForm->setGeometry(rect());
            eventTableForm->show();
            eventTableForm->raise();
            eventTableForm->StartLoading();
        }
        // In front, at the left end of the first group's caption strip: its
        // right end holds the group's collapse button, and the strip's title
        // is centred.
        QWidget* area = eventTableForm->DataPlace;
        // The button moves into the table's scroll area so it stays in front of the table. Leaving
        // the view only hides it.
        TabloViewBTN->setParent(area);
        TabloViewBTN->move(kTableButtonInset, kTableButtonInset);
        TabloViewBTN->show();
        TabloViewBTN->raise();
    } else {
        tableView_ = false;
        eventTableForm->hide();
        CarPanel->show();
        src->setVisible(host_.AdminOptions().adminTYPE == 1);
        // The window returns to the size recorded at creation or by StartupTimer.
        resize(smallWidth, smallHeight);
        TabloViewBTN->hide();
        TableViewBTN->hide();
        // Auto-sizing must be back on before FitToContent, which returns early without it.
        autoSize_ = true;
        FitToContent();
    }
}

void TTabloForm::mnuCopyGPSClick()
{
    // The text comes from cev, the last event shown.
    QGuiApplication::clipboard()->setText(DashboardGpsClipboardText(cev));
}

void TTabloForm::mnuCopyEventClick()
{
    // The copied text includes the fuel caption and temperature text as they are currently shown.
    QGuiApplication::clipboard()->setText(DashboardEventClipboardText(cev, fuelLbl->text(), tempLabel->text()));
}

void TTabloForm::SetVisibleLeds()
{
    // LampPanels decides each lamp panel's visibility and left edge for the current user and mode.
    const std::array<TDashboardLamp, 3> lamps = LampPanels(cui, FShowMode);
    for (std::size_t i = 0; i < pans.size(); ++i) {
        pans[i]->setVisible(lamps[i].visible);
        pans[i]->move(lamps[i].left, 0);
    }
}

void TTabloForm::changeLedsColors(const TDashboardState& s)
{
    for (std::size_t i = 0; i < digs.size(); ++i)
        digs[i]->setColors(s.lamps[i].onColor, s.lamps[i].offColor);
}

void TTabloForm::setTemperatureTablo(const TTemperatureScale& scale)
{
    // The bar keeps its look until its colours change.
    const ValueBar* bar = Themperature->ProgressBar;
    // Colours are set again only when one of them differs from the bar's current ones.
    if (bar->borderColor() != scale.border || bar->fillColor() != scale.fill ||
        bar->backgroundColor() != scale.background) {
        Themperature->ProgressBar->setColors(scale.border, scale.fill, scale.background);
        Themperature->SetColor(scale.fill);
    }
    // Each bound is set only when it changes, since every SetMin or SetMax rescales the bar's
    // current value.
    if (Themperature->Min() != scale.min)
        Themperature->SetMin(scale.min);
    if (Themperature->Max() != scale.max)
        Themperature->SetMax(scale.max);
    for (int i = 0; i < 5; ++i)
        tmps[i]->setText(scale.labels[i]);
    // The lowest label is wider on the CAN scale ("-40" beside "-20"): it
    // starts further left, its right edge stays at the scale.
    const QRect lowest = tmps[4]->geometry();
    // The right edge stays fixed while the left edge moves. For example, with tmp5Left 17 and the
    // label ending at x 29, the label spans x 7 to 29, 23 px wide.
    tmps[4]->setGeometry(scale.tmp5Left - kTemperatureScaleShift, lowest.top(),
                         lowest.right() + 1 - (scale.tmp5Left - kTemperatureScaleShift), lowest.height());
    top_minus->setVisible(scale.topMinusVisible);
}

void TTabloForm::showFuelInPanel(int index, const TDashboardTank& tank)
{
    const TTankWidgets w = Tank(index);
    w.top->setText(tank.topLabel);
    w.middle->setText(tank.middleLabel);
    w.caption->setText(tank.caption);
    // The CAN tank's scale is a share of the tank: its maximum goes first, so
    // the level is not clipped by the old scale; other tanks set the level first.
    if (tank.canStyle) {
        w.bar->SetMax(tank.max);
        w.bar->SetValue(tank.value);
    } else {
        w.bar->SetValue(tank.value);
        w.bar->SetMax(tank.max);
    }
    w.panel->setVisible(tank.visible);
    // The top label ends 8 px left of the bar.
    QRect top = w.top->geometry();
    // For example, a bar at x 42 puts the top label's right edge at x 33.
    top.setRight(w.bar->geometry().left() - kScaleGap - 1);
    w.top->setGeometry(top);
}

void TTabloForm::ArrangeRightPanel()
{
    // Without the engine-speed panel, the bar panels start at the speedometer's right edge (x 153)
    // instead of x 177.
    const int left = OborotomerPanel->isVisibleTo(CarPanel) ? kRpmPanelRect.right() + 1 : kSpeedMeterRect.right() + 1;
    int x = 0;
    // Visible panels are packed left to right in this order with no gaps. For example, temperature
    // (49 px) and the first tank (56 px) sit at x 0 and 49, giving a 105 px wide panel.
    for (QWidget* panel : {temperaturePanel, reservoarPanel2, reservoarPanel}) {
        if (!panel->isVisibleTo(rightPanel))
            continue;
        panel->move(x, 0);
        x += panel->width();
    }
    // The width floor of 1 keeps a valid geometry when no bar panel is visible.
    rightPanel->setGeometry(left, 0, std::max(x, 1), kRightPanelHeight);
}

void TTabloForm::FitToContent()
{
    // Nothing is resized in the table view or while auto-sizing is off.
    if (!autoSize_ || !CarPanel->isVisibleTo(this))
        return;
    // The content ends at the right panel's edge. A visible driver line can push it further right,
    // so the window widens to show the whole line.
    int contentRight = rightPanel->geometry().right() + 1;
    // The driver line is as long as its text: the window widens to show it whole.
    if (driverLabel->isVisibleTo(CarPanel))
        contentRight = std::max(contentRight, driverLabel->x() + driverLabel->sizeHint().width());
    // The window is never narrower than kStartWidth.
    const int w = std::max(kStartWidth, contentRight);
    driverLabel->resize(w - driverLabel->x(), kDriverLineHeight);
    int h = kCarPanelHeight;
    if (src->isVisibleTo(this) && !src->text().isEmpty()) {
        // The source line's height follows its wrapped text at the new width.
        src->setGeometry(2, kCarPanelHeight, w - 4, src->heightForWidth(w - 4));
        h = src->geometry().bottom() + 1;
    }
    // The window is never shorter than the design height.
    h = std::max(h, kDesignHeight);
    CarPanel->resize(w, kCarPanelHeight);
    ILGlassPanel1->resize(w, kStripHeight);
    resize(w, h);
}

void TTabloForm::closeEvent(QCloseEvent* event)
{
    event->accept();  // the window is only hidden
    // The callback is called only when one is set.
    if (OnFormCloseCallBack)
        OnFormCloseCallBack(this);
}

void TTabloForm::paintEvent(QPaintEvent* event)
{
    TTabloInterface::paintEvent(event);
    // painted() is emitted after every paint of the window.
    emit painted();
}

void TTabloForm::resizeEvent(QResizeEvent* event)
{
    TTabloInterface::resizeEvent(event);
    // The table form keeps covering the whole window. The pointer is checked because the
    // constructor resizes the window before the table form exists.
    if (eventTableForm)
        eventTableForm->setGeometry(rect());
}
