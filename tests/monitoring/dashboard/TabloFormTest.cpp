// The dashboard window offscreen: it registers with the host, applies what
// an event shows to its dials, lights, lamps and bars, switches mode and
// view (the table view loads the object's event table in SMS mode), copies
// to the clipboard and only hides when closed.
#include "monitoring/dashboard/uTabloForm.h"

#include "core/ui/FeCapPnl.h"
#include "monitoring/dashboard/AMHLEDBMP.h"
#include "monitoring/dashboard/uEventTableForm.h"
#include "monitoring/dashboard/uProgressFrame.h"
#include "platform/widgets/AngularGauge.h"
#include "platform/widgets/RoundLed.h"
#include "platform/widgets/SegmentDisplay.h"
#include "tests/monitoring/MenuDriver.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ActionResponder.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/ProfileEventBuilders.h"
#include "tests/support/lib/RecordingMonitoringHost.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace {

// A CAN truck with engine speed, drivers, the ignition as its engine, two
// lamps on the dashboard, a CAN tank and a CAN thermometer.
TUserInfo Truck(const QString& uid = QStringLiteral("358480000000001"))
{
    // Builds the profile with id 17, which the table view later sends as the request's id. The uid
    // identifies the object: a later change of uid makes the form treat the profile as another
    // object. SpeedScale(180, 7) becomes the speedometer's maximum and major tick count. Input 2
    // passes false as its last argument, and pan2 stays hidden in every mode that these tests
    // check.
    return ProfileBuilder(17, uid)
        .Identity(QStringLiteral("Iveco"), QStringLiteral("CA1234AB"))
        .EngineFromIgnition()
        .Can(1, 400)
        .CanTankOver(90, QStringLiteral("Пълен"))
        .TankFields(QStringLiteral("tnk_cb"), QStringLiteral("cb1"))
        .DigitalInput(1, QStringLiteral("Запалване"), QStringLiteral("Вкл."), QStringLiteral("Изкл."),
                      QStringLiteral("FF0000"), QStringLiteral("400000"))
        .DigitalInput(2, QStringLiteral("Врата"), QStringLiteral("Отворена"), QStringLiteral("Затворена"),
                      QStringLiteral("00FF00"), QStringLiteral("004000"), false)
        .DigitalInput(3, QStringLiteral("Хладилник"), QStringLiteral("Работи"), QStringLiteral("Спрян"),
                      QStringLiteral("0000FF"), QStringLiteral("000040"))
        .Drivers()
        .SpeedScale(180, 7)
        .With([](TUserInfo& ui) {
            // With HAS_OBOROTI set, OborotomerPanel appears for an event that carries CAN values.
            // The parked event, which has no CAN values, hides it again.
            ui.HAS_OBOROTI = true;
            ui.HAS_GPS = true;
        })
        .Build();
}

// Moving at 62.4 km/h with the engine at 10 steps, 1234 km on the odometer,
// 200 of 400 litres in the tank and 5 C on the first CAN thermometer.
TCarEvent Moving()
{
    // 62.4 km/h shows as 62 on the dial, and the odometer 1234 shows as "001234". 200 of the
    // 400-litre tank gives "200 л." and a half scale. A battery of 4.1 leaves batLED dark, while
    // the parked event's 3.2 lights it. Inputs(true, false, true) lights lamps 1 and 3.
    return EventBuilder()
        .Speed(62.4)
        .Ignition(true)
        .Inputs(true, false, true)
        .Battery(4.1)
        .Accumulator(12.6)
        .Can(true, 10, 1234, 50, 200)
        .Driver(QStringLiteral("1234"), QStringLiteral("Иван"))
        .With([](TCarEvent& ev) { ev.cb_tmpr_1 = 5; })
        .Build();
}

// The event table's text of one group.
const QString kEventTable = QStringLiteral("{N}Събитие\r\nВреме\t2024-05-06 10:00:00\r\n");

// Members are built in declaration order and destroyed in reverse. scratch_ must come before
// state_, which is built from it, and the responder must exist before SetUp reads its port.
class TabloForm : public testing::Test {
protected:
    // Points the client at the local responder's port and gives it a login, so a table load in SMS
    // mode reaches responder_ rather than a real server.
    void SetUp() override
    {
        RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), responder_.Port());
    }

    ScratchFolder scratch_;
    ScopedProcessState state_{scratch_};
    ScopedDialogRules rules_{QByteArray()};
    // Answers each action request with kEventTable and records it; Requests() lets a test count
    // the loads and check their action and id.
    ActionResponder responder_{{{kEventTable}}};
    // Records which dashboard registered itself; TabloForm() returns that form, or nullptr once it
    // has unregistered.
    RecordingMonitoringHost host_;
};

}  // namespace

// Each case builds its form in an inner block, so the check after the block sees the registration
// the destructor left behind.
TEST_F(TabloForm, RegistersWithTheHostWhileItLivesAndStartsAsAFramelessDashboard)
{
    struct Case {
        const char* name;
        int adminType;
        bool sourceShown;
    };
    // Type 1 shows the "src" label and type 0 hides it. The form reads this when it is built, so
    // each case sets adminTYPE before construction.
    const Case cases[] = {{"an administrator of type 1 sees the source", 1, true},
                          {"another administrator does not", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.admin.adminTYPE = c.adminType;
        {
            // Registration happens in the constructor: the host points at the form before any show
            // or event.
            TTabloForm form(nullptr, host_);
            EXPECT_EQ(host_.TabloForm(), &form);
            EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(form.size(), QSize(TTabloForm::kStartWidth, TTabloForm::kDesignHeight));
            EXPECT_EQ(form.ShowMode(), TShowMode::smGPRS);
            EXPECT_FALSE(form.TableView());
            // The form is never shown here, so isVisibleTo(&form) checks the visibility each child
            // would have inside the form rather than on screen.
            EXPECT_TRUE(Named<QLabel>(form, "src")->isVisibleTo(&form) == c.sourceShown);
            // Defaults of GPRS mode: the GPRS light is shown, the SMS light is hidden, and the CAN
            // dials, odometer and both view buttons wait hidden.
            EXPECT_TRUE(Named<TAMHLEDBMP>(form, "gprsLED")->isVisibleTo(&form));
            EXPECT_FALSE(Named<TAMHLEDBMP>(form, "smsLED")->isVisibleTo(&form));
            EXPECT_FALSE(Named<QWidget>(form, "OborotomerPanel")->isVisibleTo(&form));
            EXPECT_FALSE(Named<SegmentDisplay>(form, "kilometrajLabel")->isVisibleTo(&form));
            EXPECT_FALSE(Named<QPushButton>(form, "TableViewBTN")->isVisibleTo(&form));
            EXPECT_FALSE(Named<QPushButton>(form, "TabloViewBTN")->isVisibleTo(&form));
            EXPECT_FALSE(form.EventTableForm()->isVisibleTo(&form));
        }
        // The form has been destroyed by now, and its destructor has cleared the host's pointer.
        EXPECT_EQ(host_.TabloForm(), nullptr);
    }
}

// Before the timer fires, DashboardSize() reports the size at creation. The first timeout then
// stores whatever size the window has at that moment.
TEST_F(TabloForm, StartupTimerKeepsTheSizeItFindsAsTheDashboardSize)
{
    TTabloForm form(nullptr, host_);
    // Before the timer the size at creation counts.
    EXPECT_EQ(form.DashboardSize().width(), TTabloForm::kStartWidth);
    EXPECT_EQ(form.DashboardSize().height(), TTabloForm::kDesignHeight);
    // The resize comes before the timeout, so the stored size must be 290x180 and not the starting
    // one.
    form.resize(290, 180);
    QSignalSpy fired(Named<QTimer>(form, "StartupTimer"), &QTimer::timeout);
    // Waits up to five seconds for the single-shot startup timeout; the test fails rather than
    // hangs if it never fires.
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_EQ(form.DashboardSize().width(), 290);
    EXPECT_EQ(form.DashboardSize().height(), 180);
}

TEST_F(TabloForm, ShowEventPutsTheEventOnTheDialsLightsLampsAndBars)
{
    // Administrator type 1 also makes the source label visible, as the first test shows.
    host_.admin.adminTYPE = 1;
    TTabloForm form(nullptr, host_);
    // Children report isVisible() only inside a shown window, so the form must be exposed before
    // the event's effects can be checked.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The fourth argument is a caption text: empty here gives "km/h", while "12" later gives "12
    // km".
    form.ShowEvent(Truck(), Moving(), false, QString(), false, false);

    // The title is a leading space followed by the profile's make and plate.
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Iveco CA1234AB"));
    EXPECT_EQ(Named<AngularGauge>(form, "speedMeter")->max(), 180);
    EXPECT_EQ(Named<AngularGauge>(form, "speedMeter")->scale().majorTicks, 7);
    EXPECT_EQ(Named<AngularGauge>(form, "speedMeter")->value(), 62);
    EXPECT_EQ(Named<AngularGauge>(form, "speedMeter")->caption(), QStringLiteral("km/h"));
    EXPECT_TRUE(Named<SegmentDisplay>(form, "kilometrajLabel")->isVisible());
    EXPECT_EQ(Named<SegmentDisplay>(form, "kilometrajLabel")->text(), QStringLiteral("001234"));
    EXPECT_TRUE(Named<QWidget>(form, "OborotomerPanel")->isVisible());
    EXPECT_TRUE(Named<AngularGauge>(form, "Oborotomer")->isVisible());
    EXPECT_EQ(Named<AngularGauge>(form, "Oborotomer")->value(), 26);

    EXPECT_TRUE(Named<TAMHLEDBMP>(form, "ignitionLED")->LEDActive());
    EXPECT_TRUE(Named<TAMHLEDBMP>(form, "engineLED")->LEDActive());
    EXPECT_TRUE(Named<TAMHLEDBMP>(form, "gpsLED")->LEDActive());
    EXPECT_FALSE(Named<TAMHLEDBMP>(form, "batLED")->LEDActive());
    // The ignition light's tooltip is input 1's on-text, because input 1 is the ignition and it is
    // on in Moving().
    EXPECT_EQ(Named<TAMHLEDBMP>(form, "ignitionLED")->toolTip(), QStringLiteral("Вкл."));

    // Lamps 1 and 3 are on the dashboard, packed from the left, in their colours.
    EXPECT_TRUE(Named<QWidget>(form, "pan1")->isVisible());
    EXPECT_FALSE(Named<QWidget>(form, "pan2")->isVisible());
    EXPECT_TRUE(Named<QWidget>(form, "pan3")->isVisible());
    // pan2 is off the dashboard, so pan3 takes the second slot, one lamp panel width from the left
    // edge.
    EXPECT_EQ(Named<QWidget>(form, "pan3")->x(), kLampPanelWidth);
    EXPECT_TRUE(Named<RoundLed>(form, "dig1")->isActive());
    // Colour "FF0000" becomes red with alpha 0xA0; each lamp colour gets that alpha.
    EXPECT_EQ(Named<RoundLed>(form, "dig1")->activeColor(), QColor(255, 0, 0, 0xA0));
    // The off colour "000040" becomes a dark blue with the same alpha.
    EXPECT_EQ(Named<RoundLed>(form, "dig3")->inactiveColor(), QColor(0, 0, 0x40, 0xA0));
    EXPECT_EQ(Named<RoundLed>(form, "dig3")->toolTip(), QStringLiteral("Работи"));

    EXPECT_TRUE(Named<QLabel>(form, "driverLabel")->isVisible());
    // The driver label is two spaces, a prefix, the driver's name and the driver's code in
    // parentheses.
    EXPECT_EQ(Named<QLabel>(form, "driverLabel")->text(), QStringLiteral("  Водач: Иван (1234)"));

    // The CAN tank and the CAN thermometer; no second tank.
    EXPECT_TRUE(Named<QWidget>(form, "reservoarPanel")->isVisible());
    EXPECT_FALSE(Named<QWidget>(form, "reservoarPanel2")->isVisible());
    EXPECT_TRUE(Named<QWidget>(form, "temperaturePanel")->isVisible());
    // A tank half full shows the scale labels "1" at the top and "1/2" in the middle.
    EXPECT_EQ(Named<QLabel>(form, "resMax")->text(), QStringLiteral("1"));
    EXPECT_EQ(Named<QLabel>(form, "rezMidd")->text(), QStringLiteral("1/2"));
    EXPECT_EQ(Named<QLabel>(form, "fuelLbl")->text(), QStringLiteral("200 л."));
    EXPECT_EQ(Named<TProgressFrame>(form, "Fuel")->Max(), 400);
    EXPECT_EQ(Named<TProgressFrame>(form, "Fuel")->Value(), 200);
    EXPECT_EQ(Named<QLabel>(form, "tempLabel")->text(), QStringLiteral("5°C"));
    // The thermometer bar spans -40 to 120, and the top label tmp1 repeats the maximum.
    EXPECT_EQ(Named<TProgressFrame>(form, "Themperature")->Min(), -40);
    EXPECT_EQ(Named<TProgressFrame>(form, "Themperature")->Max(), 120);
    EXPECT_EQ(Named<TProgressFrame>(form, "Themperature")->Value(), 5);
    EXPECT_EQ(Named<QLabel>(form, "tmp1")->text(), QStringLiteral("120"));
    EXPECT_FALSE(Named<QLabel>(form, "top_minus")->isVisible());
    // The temperature panel stands left of the tank, both right of the dial.
    EXPECT_LT(Named<QWidget>(form, "temperaturePanel")->x(), Named<QWidget>(form, "reservoarPanel")->x());
    // The right panel starts at or after the tachometer panel's right edge, so the two never
    // overlap.
    EXPECT_GE(Named<QWidget>(form, "rightPanel")->x(), Named<QWidget>(form, "OborotomerPanel")->geometry().right());
    // The window holds its content.
    EXPECT_GE(form.width(), Named<QWidget>(form, "rightPanel")->geometry().right() + 1);

    // The bars walk to their values tick by tick.
    for (int i = 0; i < TProgressFrame::kSteps && Named<TProgressFrame>(form, "Fuel")->Running(); ++i)
        Named<TProgressFrame>(form, "Fuel")->Tick();
    EXPECT_FALSE(Named<TProgressFrame>(form, "Fuel")->Running());
    EXPECT_EQ(Named<TProgressFrame>(form, "Fuel")->ProgressBar->value(), 200);

    // The same object again keeps its lamp colours; another object gets its own.
    TUserInfo recoloured = Truck();
    // Only the on colour of input 1 changes, while the uid stays the same.
    recoloured.digIN[0].on_color = QStringLiteral("FFFF00");
    form.ShowEvent(recoloured, Moving(), false, QString(), false, false);
    // The same uid keeps red: the form does not take the lamp colours afresh for an object it
    // already shows.
    EXPECT_EQ(Named<RoundLed>(form, "dig1")->activeColor(), QColor(255, 0, 0, 0xA0));
    recoloured.uid = QStringLiteral("358480000000002");
    // A new uid counts as another object: the yellow colour is taken, and the caption "12" gives
    // "12 km".
    form.ShowEvent(recoloured, Moving(), false, QStringLiteral("12"), false, false);
    EXPECT_EQ(Named<RoundLed>(form, "dig1")->activeColor(), QColor(255, 255, 0, 0xA0));
    EXPECT_EQ(Named<AngularGauge>(form, "speedMeter")->caption(), QStringLiteral("12 km"));

    // A parked object with the engine off and without CAN values.
    TCarEvent parked = EventBuilder().Battery(3.2);
    form.ShowEvent(Truck(), parked, false, QString(), false, false);
    EXPECT_FALSE(Named<TAMHLEDBMP>(form, "engineLED")->LEDActive());
    EXPECT_TRUE(Named<TAMHLEDBMP>(form, "batLED")->LEDActive());
    EXPECT_FALSE(Named<QWidget>(form, "OborotomerPanel")->isVisible());
    EXPECT_FALSE(Named<SegmentDisplay>(form, "kilometrajLabel")->isVisible());
    EXPECT_FALSE(Named<QLabel>(form, "driverLabel")->isVisible());
    // An event that has no speed puts the needle at 0.
    EXPECT_EQ(Named<AngularGauge>(form, "speedMeter")->value(), 0);
}

TEST_F(TabloForm, ModesSwapTheLinkLightsAndTheLampsAndSmsModeHidesTheCanDials)
{
    TTabloForm form(nullptr, host_);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ShowEvent(Truck(), Moving(), false, QString(), false, false);
    ASSERT_TRUE(Named<QWidget>(form, "OborotomerPanel")->isVisible());

    // SMS mode swaps the two link lights and hides the CAN dials and every lamp panel, even though
    // the shown event has CAN values.
    form.SetShowMode(TShowMode::smSMS);
    EXPECT_EQ(form.ShowMode(), TShowMode::smSMS);
    EXPECT_FALSE(Named<TAMHLEDBMP>(form, "gprsLED")->isVisible());
    EXPECT_TRUE(Named<TAMHLEDBMP>(form, "smsLED")->isVisible());
    EXPECT_FALSE(Named<QWidget>(form, "OborotomerPanel")->isVisible());
    EXPECT_FALSE(Named<SegmentDisplay>(form, "kilometrajLabel")->isVisible());
    for (const char* pan : {"pan1", "pan2", "pan3"})
        EXPECT_FALSE(Named<QWidget>(form, pan)->isVisible()) << pan;

    // The mode button toggles back to GPRS. Lamp 1 returns, while lamp 2 stays hidden because its
    // input is off the dashboard.
    form.btnSmsGprsModeClick();
    EXPECT_EQ(form.ShowMode(), TShowMode::smGPRS);
    EXPECT_TRUE(Named<TAMHLEDBMP>(form, "gprsLED")->isVisible());
    EXPECT_FALSE(Named<TAMHLEDBMP>(form, "smsLED")->isVisible());
    EXPECT_TRUE(Named<QWidget>(form, "pan1")->isVisible());
    EXPECT_FALSE(Named<QWidget>(form, "pan2")->isVisible());
    // Outside the table view the event table stays hidden in either mode.
    EXPECT_FALSE(form.EventTableForm()->isVisible());

    form.SetLED(TLed::ledGPRS, true);
    EXPECT_TRUE(Named<TAMHLEDBMP>(form, "gprsLED")->LEDActive());
    form.SetEnableSMSview(true);
    EXPECT_TRUE(form.EnableSMSview());
}

TEST_F(TabloForm, TheTableViewInSmsModeLoadsTheObjectsEventTableAndTheDashboardViewComesBack)
{
    TTabloForm form(nullptr, host_);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ShowEvent(Truck(), Moving(), false, QString(), false, false);
    // Copies the values now, because the table view changes the window's size before the height is
    // compared on return.
    const QSize dashboard(form.DashboardSize().width(), form.DashboardSize().height());

    form.SetShowMode(TShowMode::smSMS);
    // The spy is attached before the click, so a load that finishes quickly is still caught.
    QSignalSpy loaded(form.EventTableForm(), &TeventTableForm::loaded);
    form.TableViewBTNClick();
    EXPECT_TRUE(form.TableView());
    // The table view keeps the dashboard's width but takes the fixed table height. The loading
    // panel shows until the table arrives.
    EXPECT_EQ(form.size(), QSize(dashboard.width(), TTabloForm::kTableViewHeight));
    EXPECT_FALSE(Named<QWidget>(form, "CarPanel")->isVisible());
    EXPECT_TRUE(form.EventTableForm()->isVisible());
    EXPECT_TRUE(form.EventTableForm()->LoadingPanel->isVisible());
    EXPECT_TRUE(Named<QPushButton>(form, "TabloViewBTN")->isVisible());
    EXPECT_FALSE(Named<QPushButton>(form, "TableViewBTN")->isVisible());
    // Waits up to ten seconds for the responder's reply to be parsed into panels.
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(form.EventTableForm()->geometry(), form.rect());
    // kEventTable holds one group, which gives one caption panel.
    EXPECT_EQ(form.EventTableForm()->Panels().size(), 1);
    const std::vector<TActionRequest> requests = responder_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Action(), QStringLiteral("ab_get_event_table"));
    // The only request asks for the event table of the shown profile's id, 17.
    EXPECT_EQ(requests[0].Param(QStringLiteral("id")), QStringLiteral("17"));
    // The way back to the dashboard leaves the first group's collapse button free.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    TFECaptionPanel* first = form.EventTableForm()->Panels().front();
    first->grab();  // paints the strip and its button at the panel's width
    const TFERect b = first->BtnRect();
    // The collapse button lies in the right half of the panel's width.
    ASSERT_GE(b.left, first->width() / 2);
    // Maps the button's rectangle from panel coordinates into form coordinates, so it can be
    // compared with the back button's rectangle.
    const QRect collapse(first->mapTo(&form, QPoint(b.left, b.top)), QSize(b.Width(), b.Height()));
    const QPushButton* back = Named<QPushButton>(form, "TabloViewBTN");
    EXPECT_FALSE(QRect(back->mapTo(&form, QPoint(0, 0)), back->size()).intersects(collapse));

    // The button in the table brings the dashboard back at its size.
    QTest::mouseClick(Named<QPushButton>(form, "TabloViewBTN"), Qt::LeftButton);
    EXPECT_FALSE(form.TableView());
    EXPECT_TRUE(Named<QWidget>(form, "CarPanel")->isVisible());
    EXPECT_FALSE(form.EventTableForm()->isVisible());
    EXPECT_FALSE(Named<QPushButton>(form, "TabloViewBTN")->isVisible());
    EXPECT_FALSE(Named<QPushButton>(form, "TableViewBTN")->isVisible());
    // The dashboard returns at the height it had before the table view.
    EXPECT_EQ(form.height(), dashboard.height());

    // In GPRS mode the table view shows no table and loads nothing.
    form.SetShowMode(TShowMode::smGPRS);
    form.TableViewBTNClick();
    EXPECT_TRUE(form.TableView());
    EXPECT_FALSE(form.EventTableForm()->isVisible());
    EXPECT_FALSE(Named<QPushButton>(form, "TableViewBTN")->isVisible());
    EXPECT_FALSE(form.EventTableForm()->LoadEventTimer->isActive());
    EXPECT_EQ(responder_.Requests().size(), 1u);
}

// The odometer lies over the speedometer's lower half: every scale keeps its
// labels, ticks and hub clear of it, so none is hidden behind the read-out.
TEST_F(TabloForm, TheOdometerCoversNothingOfTheSpeedometersScale)
{
    // maximum 0 stands for a profile without its own scale; the id is cleared too, so the form
    // falls back to its default scale.
    struct Case {
        const char* name;
        int maximum;
        int ticks;
    };
    const Case cases[] = {{"the default scale", 0, 0},
                          {"140 in 8 ticks", 140, 8},
                          {"180 in 7 ticks", 180, 7},
                          {"300 in 11 ticks", 300, 11}};
    // One shown form serves every case, so each case also checks that a new scale replaces the
    // previous one.
    TTabloForm form(nullptr, host_);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A profile without an id gets the default scale.
        TUserInfo truck = Truck();
        truck.id = c.maximum == 0 ? 0 : truck.id;
        truck.max_speed_tablo = c.maximum;
        truck.speed_count_thicks_tablo = c.ticks;
        // Half the scale points the needle straight up, away from the read-out.
        TCarEvent event = Moving();
        // The first ShowEvent applies the scale so max() can be read. The second puts the needle
        // at half scale.
        form.ShowEvent(truck, event, false, QString(), false, false);
        event.r_speed = Named<AngularGauge>(form, "speedMeter")->max() / 2;
        form.ShowEvent(truck, event, false, QString(), false, false);
        ASSERT_TRUE(Named<SegmentDisplay>(form, "kilometrajLabel")->isVisible());
        const QRect odometer = Named<SegmentDisplay>(form, "kilometrajLabel")->geometry();
        // The odometer is hidden for the grab, so only the dial's own drawing is captured under
        // its rectangle, and it is shown again afterwards.
        Named<SegmentDisplay>(form, "kilometrajLabel")->hide();
        const QImage dial = Named<AngularGauge>(form, "speedMeter")->grab().toImage();
        Named<SegmentDisplay>(form, "kilometrajLabel")->show();
        int covered = 0;
        // Counts the pixels under the odometer's rectangle that are brighter than gray 40.
        // devicePixelRatio maps logical points to image pixels on scaled screens.
        for (int y = odometer.top(); y <= odometer.bottom(); ++y)
            for (int x = odometer.left(); x <= odometer.right(); ++x)
                covered += qGray(dial.pixel(dial.devicePixelRatio() * QPoint(x, y))) > 40;
        EXPECT_EQ(covered, 0);
    }
}

// A driver line longer than the room right of the speedometer widens the
// window: the line is shown whole.
TEST_F(TabloForm, ALongDriverLineWidensTheWindowToShowItWhole)
{
    host_.admin.adminTYPE = 1;
    TTabloForm form(nullptr, host_);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A short name, and a long one that does not fit beside the speedometer at the starting width.
    const QString names[] = {QStringLiteral("Иван"), QStringLiteral("Любомир Славов-Константинов")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        TCarEvent event = Moving();
        event.driverNAME = name;
        form.ShowEvent(Truck(), event, false, QString(), false, false);
        const QLabel* driver = Named<QLabel>(form, "driverLabel");
        ASSERT_TRUE(driver->isVisible());
        EXPECT_TRUE(driver->text().contains(name));
        // A label at least as wide as its size hint shows its text unclipped.
        EXPECT_GE(driver->width(), driver->sizeHint().width());
        // The label ends inside CarPanel, and CarPanel fits inside the window, so the widening
        // reaches the window itself.
        EXPECT_LE(driver->geometry().right(), Named<QWidget>(form, "CarPanel")->width() - 1);
        EXPECT_LE(Named<QWidget>(form, "CarPanel")->width(), form.width());
        // The tanks stay where they were.
        EXPECT_GE(form.width(), Named<QWidget>(form, "rightPanel")->geometry().right() + 1);
    }
}

TEST_F(TabloForm, TheLampStripsMenuCopiesThePositionAndTheEventWithCrLineEnds)
{
    TTabloForm form(nullptr, host_);
    TCarEvent ev = Moving();
    form.ShowEvent(Truck(), ev, false, QString(), false, false);
    // After the event, "copy position" is visible and "copy event" is hidden. The hidden action
    // can still be triggered directly, as the next lines do.
    EXPECT_TRUE(Named<QAction>(form, "mnuCopyGPS")->isVisible());
    EXPECT_FALSE(Named<QAction>(form, "mnuCopyEvent")->isVisible());

    Named<QAction>(form, "mnuCopyGPS")->trigger();
    // The position is copied as latitude, a comma and a space, then longitude.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ev.gps.lat + QStringLiteral(", ") + ev.gps.lon);
    Named<QAction>(form, "mnuCopyEvent")->trigger();
    const QString text = QGuiApplication::clipboard()->text();
    // The event text takes the fuel and temperature strings as the dashboard shows them.
    EXPECT_EQ(text, DashboardEventClipboardText(ev, QStringLiteral("200 л."), QStringLiteral("5°C")));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\r')));
    // Seven lines joined by CR give six CRs, and no CR follows the last line.
    EXPECT_EQ(text.count(QLatin1Char('\r')), 6);
}

TEST_F(TabloForm, EveryButtonAndMenuItemOfTheDashboardAndItsEventTableDoesWhatItSays)
{
    TTabloForm form(nullptr, host_);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const TCarEvent ev = Moving();
    form.ShowEvent(Truck(), ev, false, QString(), false, false);

    // The lamp strip's menu, asked for with the right mouse button.
    struct MenuRow {
        const char* item;
        // The clipboard value stands for a copy; an empty value marks an item this edition hides.
        QString clipboard;  // empty: hidden in this edition
    };
    const MenuRow menuRows[] = {
        {"mnuCopyGPS", ev.gps.lat + QStringLiteral(", ") + ev.gps.lon},
        {"mnuCopyEvent", QString()},
    };
    // Collects every item the rows cover, so the later check catches any menu item that no row
    // tests.
    std::set<QString> named;
    for (const MenuRow& row : menuRows) {
        SCOPED_TRACE(row.item);
        named.insert(QLatin1String(row.item));
        // Sets a known clipboard text first, so a copy that writes nothing leaves "before" and
        // fails the check.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QWidget* strip = Named<QWidget>(form, "ILGlassPanel1");
        // Opens the strip's menu with a context-menu request at the strip's centre.
        RequestContextMenu(strip, strip->rect().center());
        ASSERT_TRUE(Named<QMenu>(form, "ledsPOPUP")->isVisible());
        if (row.clipboard.isEmpty()) {
            // A hidden item must still exist exactly once in the menu and be invisible. The menu
            // is closed before the next row reopens it.
            const std::vector<QAction*> path = MenuPathTo(*Named<QMenu>(form, "ledsPOPUP"), QLatin1String(row.item));
            ASSERT_EQ(path.size(), 1u);
            EXPECT_FALSE(path[0]->isVisible());
            Named<QMenu>(form, "ledsPOPUP")->close();
            continue;
        }
        ASSERT_TRUE(ChooseMenuItem(*Named<QMenu>(form, "ledsPOPUP"), QLatin1String(row.item)));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), row.clipboard);
    }
    // Fails for any action in ledsPOPUP that has no row above.
    for (const QAction* item : Named<QMenu>(form, "ledsPOPUP")->actions())
        EXPECT_TRUE(named.count(item->objectName()))
            << "no row for " << item->objectName().toStdString();

    // The buttons: the table view's is never shown; the dashboard view's
    // brings the dashboard back from the table the host switched to.
    EXPECT_TRUE(Named<QPushButton>(form, "TableViewBTN")->isHidden());
    // The table view needs SMS mode to load; the test waits for the load before listing the
    // window's buttons.
    form.SetShowMode(TShowMode::smSMS);
    QSignalSpy loaded(form.EventTableForm(), &TeventTableForm::loaded);
    form.TableViewBTNClick();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_TRUE(form.TableView());
    // The two view buttons are the only buttons the window may hold.
    for (QAbstractButton* button : WindowButtons(form))
        EXPECT_TRUE(button == Named<QPushButton>(form, "TableViewBTN") ||
                    button == Named<QPushButton>(form, "TabloViewBTN"))
            << "no row for the button " << button->objectName().toStdString();

    // The event table's group panel folds under its caption and opens again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(form.EventTableForm()->Panels().size(), 1);
    TFECaptionPanel* group = form.EventTableForm()->Panels().front();
    group->grab();  // paints the strip and its button
    // The height of the expanded group, compared after the collapse and after the reopening.
    const int open = group->height();
    // Clicks the centre of the strip's button to collapse the group under its caption.
    QTest::mouseClick(group, Qt::LeftButton, Qt::NoModifier, group->BtnRect().ToQRect().center());
    EXPECT_EQ(group->PanelState(), psCollapsed);
    EXPECT_LT(group->height(), open);
    // Repaints after the collapse, so BtnRect() reflects the strip at its new height before the
    // second click.
    group->grab();
    QTest::mouseClick(group, Qt::LeftButton, Qt::NoModifier, group->BtnRect().ToQRect().center());
    EXPECT_EQ(group->PanelState(), psExpanded);
    EXPECT_EQ(group->height(), open);

    // Clicks the dashboard-view button by name and brings the car panel back.
    ASSERT_TRUE(ClickButton(form, QStringLiteral("TabloViewBTN")));
    EXPECT_FALSE(form.TableView());
    EXPECT_TRUE(Named<QWidget>(form, "CarPanel")->isVisible());
}

TEST_F(TabloForm, ClosingOnlyHidesTheWindowAndTellsTheCallback)
{
    TTabloForm form(nullptr, host_);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TTabloForm* told = nullptr;
    // The callback receives the closing form as its sender.
    form.OnFormCloseCallBack = [&told](TTabloForm* sender) { told = sender; };
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(told, &form);
    // Closing only hides the form: it stays registered with the host, because it has not been
    // destroyed.
    EXPECT_EQ(host_.TabloForm(), &form);
}
