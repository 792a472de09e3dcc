// The temperature trip report window over a demo history, with our server
// replaced by a function: the two passes, what the window then shows, the
// chart cursor, zoom, synchronised scrolling, the series menu's stored
// choices, and closing while a pass runs.

#include "app/report/PlayDataHistoryUnit.h"

#include "app/net/ZelkNetLib.h"
#include "app/report/uPrintForm.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "app/state/IProgress.h"
#include "core/history/HistoryInterpretation.h"
#include "core/records/DemoHistory.h"
#include "core/records/DemoProfiles.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ProfileTokens.h"
#include "core/records/UserInfo.h"
#include "core/routes/TrackChecker.h"
#include "core/texts/uLabels.h"
#include "core/ui/FeCapPnl.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "platform/widgets/Chart.h"
#include "platform/widgets/GridPreview.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/core/DemoTripPlaces.h"
#include "tests/support/core/TripReportRun.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/SaveDialogAnswer.h"
#include "tests/support/lib/ScopedCurrentFolder.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QRegularExpression>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

using namespace demo_trip;

// A route whose objects are not the administrator's places.
const QString kOtherRouteList = QStringLiteral(
    "1\t2\tДруг\t0\t200\t0::11|PNT|42.652|23.326|0.0136|0.01|Склад|0|200|0\t"
    "12|PNT|42.15|24.75|0.0136|0.01|Магазин|0|200|0\r\n");
constexpr int kWaitMs = 20000;

// The demo trucks' profile as our server writes it, with two chambers.
TUserInfo DemoTruck()
{
    TUserInfo ui = ParseUserInfoLine(
        DemoProfile(DemoThermometers(kThermometer1, kThermometer2)).Token(pt_id, QStringLiteral("1001")).Text());
    ui.uid = QStringLiteral("U1");
    return ui;
}

TDemoHistory DemoTruth()
{
    TDemoHistoryPlan plan;
    plan.end = EncodeDateTime(2026, 3, 29, 14, 37, 41);
    plan.departLatitude = kDepotLat;
    plan.departLongitude = kDepotLon;
    plan.arriveLatitude = kShopLat;
    plan.arriveLongitude = kShopLon;
    plan.variant = 13;
    plan.thermometer1 = kThermometer1;
    plan.thermometer2 = kThermometer2;
    plan.chamber1 = 3.5;
    plan.chamber2 = -18.5;
    return MakeDemoHistory(plan);
}

QStringList Lines(const TDemoHistory& truth)
{
    QStringList lines;
    for (const TDemoHistoryRecord& r : truth.records)
        lines << r.text;
    return lines;
}

// What the progress window of a pass is asked to do; on a chosen bar move of
// a chosen pass it asks the window to close.
class ClosingProgress : public IProgress {
public:
    void ShowMessageMy(const QString&, int, int, bool) override { ++passes; }
    void UpdateProgress(int) override
    {
        if (closeInPass == passes && form && !closed) {
            closed = true;
            busyWhenClosed = form->Busy();
            form->close();
        }
    }
    void Finish() override {}

    QPointer<TDataHistoryForm> form;
    int closeInPass = 0;  // 1 the search, 2 the trip; 0 never
    int passes = 0;
    bool closed = false;
    bool busyWhenClosed = false;
};

class TripReportWindow : public testing::Test {
protected:
    TripReportWindow() : folder_(scratch_.Path())
    {
        QDir(scratch_.Path()).mkpath(QStringLiteral("data"));
        Process.DataFolder = scratch_.PathOf(QStringLiteral("data")) + u'/';
        Process.SettingsStem = Process.DataFolder + QStringLiteral("halvetorn");
        MainState.AdminOptions.adminOBJ1 = kDepot;
        MainState.AdminOptions.adminOBJ2 = kShop;
        RequestContext.LoginRecord.username = QStringLiteral("Demo");
    }
    ~TripReportWindow() override { delete form_.data(); }

    // A window fed with the demo history; our server answers the route list
    // with `routes` and every other request with "".
    TDataHistoryForm* Open(const QString& routes = kRouteList, QSize size = QSize(1073, 614))
    {
        form_ = new TDataHistoryForm;
        form_->resize(size);
        form_->serverRequest = [this, routes](const QString& url) {
            requests << url;
            return url.contains(QStringLiteral("action=ab_get_user_tracks&")) ? routes : QString();
        };
        form_->show();
        form_->SetUserInfo(ui_);
        form_->SetEvents_FromLog(Lines(truth_), false);
        return form_;
    }
    // Opens the window and waits for the second pass.
    TDataHistoryForm* Report(QSize size = QSize(1073, 614))
    {
        TDataHistoryForm* form = Open(kRouteList, size);
        QSignalSpy shown(form, &TDataHistoryForm::reportShown);
        EXPECT_TRUE(shown.wait(kWaitMs));
        QCoreApplication::processEvents();
        return form;
    }
    template <class T>
    T* Child(const char* name) const
    {
        T* child = form_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    std::vector<TChart*> Charts() const
    {
        std::vector<TChart*> out;
        for (const char* name : {"TempSensorsChart", "TSC1", "TSC2", "TSC3", "TSC4", "TimeChart"})
            out.push_back(Child<TChart>(name));
        return out;
    }
    // The passes as the report runs them, without the window.
    TripReportRun& Reference()
    {
        if (!reference_) {
            reference_ = std::make_unique<TripReportRun>();
            TUserInfo ui = ui_;
            InterpretEvents(1, ui, referenceBulk_, Lines(truth_), false);
            referenceChecker_ = TrackCheckerFromReply(kRouteList, QStringLiteral("2"));
            reference_->Run(referenceBulk_, ui, *referenceChecker_, kDepot, kShop);
        }
        return *reference_;
    }
    // Lets the pending synchronisation of the charts run.
    void SyncCharts()
    {
        QTimer* timer = Child<QTimer>("ChartSyncTimer");
        if (!timer->isActive())
            return;
        QSignalSpy synced(timer, &QTimer::timeout);
        ASSERT_TRUE(synced.wait(kWaitMs));
    }

    ScopedProcessState state_;
    ScratchFolder scratch_;
    ScopedCurrentFolder folder_;  // the interpretation's timer-rule log
    ScopedDialogRules dialogs_{QByteArray()};
    TDemoHistory truth_ = DemoTruth();
    TUserInfo ui_ = DemoTruck();
    QPointer<TDataHistoryForm> form_;
    QStringList requests;
    std::unique_ptr<TripReportRun> reference_;
    TBulkEventsStructure referenceBulk_;
    std::unique_ptr<TMyTrackChecker> referenceChecker_;
};

TEST_F(TripReportWindow, FindsTheTripThenDrawsItAfterTheTimer)
{
    QFile::remove(kTimerRuleLogName);
    TDataHistoryForm* form = Open();
    // The interpretation's timer rule log is written by the pause.
    EXPECT_TRUE(QFile::exists(kTimerRuleLogName));
    // The first pass found the trip; the second waits for the timer.
    EXPECT_EQ(form->beginInterval(), Reference().search.beginInterval);
    EXPECT_EQ(form->endInterval(), Reference().search.endInterval);
    EXPECT_GE(form->beginInterval(), 0);
    EXPECT_TRUE(Child<QTimer>("AfterPrecalcTimer")->isActive());
    EXPECT_EQ(Child<QTimer>("AfterPrecalcTimer")->interval(), 50);
    EXPECT_EQ(form->ChartSeriesTsv(), QStringLiteral("chart\tseries\ttitle\tx\ty\n"));
    EXPECT_EQ(Child<QLabel>("PanelHideOther")->text(), QStringLiteral("Търсене на интервал..."));
    EXPECT_FALSE(Child<QLabel>("PanelHideOther")->isHidden());

    QSignalSpy shown(form, &TDataHistoryForm::reportShown);
    ASSERT_TRUE(shown.wait(kWaitMs));
    EXPECT_TRUE(Child<QLabel>("PanelHideOther")->isHidden());
    EXPECT_EQ(Child<QLabel>("BigTitle")->text(), QStringLiteral("Справка"));
    EXPECT_TRUE(Child<QLabel>("Title")->text().startsWith(QStringLiteral("за температурния режим на ")));
    EXPECT_EQ(Child<TFECaptionPanel>("PanSen2")->Caption(), QStringLiteral("Камера 2"));
    EXPECT_EQ(Child<TFECaptionPanel>("PanSen3")->Caption(), QStringLiteral("-3-"));

    // The track-data notice went once, whatever the reply.
    const QStringList notices = requests.filter(QStringLiteral("ab_get_users_track_data"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first(),
              QStringLiteral("?action=ab_get_users_track_data&id=1001&addwhere=message_statistic%3D1"));
    EXPECT_EQ(requests.filter(QStringLiteral("ab_get_user_tracks&")).size(), 1);
}

// The sensor table without the compressed view lists every thermometer
// record of the trip, from event y1 - 1 to y2 - 1, with the generator's readings.
TEST_F(TripReportWindow, SensorTableAndChartsHoldTheGeneratorsReadings)
{
    TDataHistoryForm* form = Report();
    const TripReportRun& reference = Reference();
    const TDateTime from = referenceBulk_.bss[static_cast<size_t>(reference.search.beginInterval - 1)].CarEvents.addedDT;
    const TDateTime to = referenceBulk_.bss[static_cast<size_t>(reference.search.endInterval - 1)].CarEvents.addedDT;
    std::vector<TDemoThermometerReading> expected;
    for (const TDemoThermometerReading& r : truth_.thermometers)
        if (r.time >= from && r.time <= to)
            expected.push_back(r);
    ASSERT_FALSE(expected.empty());

    QCheckBox* compressed = Child<QCheckBox>("compressedCheck");
    ASSERT_TRUE(compressed->isChecked());
    const int compressedRows = static_cast<int>(form->SensorTableTsv().count(u'\n')) - 1;
    QTest::mouseClick(compressed, Qt::LeftButton, {}, QPoint(5, compressed->height() / 2));
    ASSERT_FALSE(compressed->isChecked());
    const QStringList lines = form->SensorTableTsv().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("added\tsensor1\tsensor2\tsensor3\tsensor4"));
    ASSERT_EQ(lines.size() - 1, static_cast<int>(expected.size()));
    EXPECT_LT(compressedRows, lines.size() - 1);  // the chambers hold their temperature
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList cells = lines[static_cast<qsizetype>(i) + 1].split(u'\t');
        ASSERT_EQ(cells.size(), 5);
        EXPECT_EQ(cells[1], FloatToStrF(expected[i].chamber1, 1) + QStringLiteral("   "));
        EXPECT_EQ(cells[2], FloatToStrF(expected[i].chamber2, 1) + QStringLiteral("   "));
        EXPECT_EQ(cells[3], QString());
    }

    // Every point of a sensor chart is the generator's last reading at its time.
    int points = 0;
    for (const QString& line : form->ChartSeriesTsv().split(u'\n', Qt::SkipEmptyParts).mid(1)) {
        const QStringList cells = line.split(u'\t');
        ASSERT_EQ(cells.size(), 5) << line.toStdString();
        if (cells[0] != QStringLiteral("TSC2"))
            continue;
        ++points;
        const TDemoThermometerReading* last = nullptr;
        for (const TDemoThermometerReading& r : truth_.thermometers)
            if (FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), r.time) <= cells[3])
                last = &r;
        ASSERT_NE(last, nullptr) << line.toStdString();
        EXPECT_EQ(StrToFloatDef(cells[4], 999), last->chamber2) << line.toStdString();
    }
    EXPECT_GE(points, static_cast<int>(expected.size()));
    // The interval marks stand at height 0 inside the temperature chart's axis.
    const TChartModel& temperature = Child<TChart>("TempSensorsChart")->Model();
    double lo = 0, hi = 0;
    for (const TDemoThermometerReading& r : expected) {
        lo = std::min({lo, r.chamber1, r.chamber2});
        hi = std::max({hi, r.chamber1, r.chamber2});
    }
    EXPECT_LT(temperature.HomeY().min, lo);
    EXPECT_GT(temperature.HomeY().max, hi);
    const TChartSeries& marks = temperature.series[static_cast<size_t>(temperature.SeriesIndex(QStringLiteral("tp1")))];
    EXPECT_EQ(marks.labels, QStringList({QStringLiteral("Склад"), QStringLiteral("Магазин")}));
}

// The sensor table's rows are gathered during the pause in the view shown
// as the pause began: a view switched in the pause is still the one listed.
TEST_F(TripReportWindow, ViewSwitchedInThePauseIsTheOneListed)
{
    TDataHistoryForm* form = Open();
    QCheckBox* compressed = Child<QCheckBox>("compressedCheck");
    ASSERT_TRUE(compressed->isChecked());
    compressed->setChecked(false);
    QSignalSpy shown(form, &TDataHistoryForm::reportShown);
    ASSERT_TRUE(shown.wait(kWaitMs));
    const QString listed = form->SensorTableTsv();
    compressed->setChecked(true);
    EXPECT_NE(form->SensorTableTsv(), listed);
    compressed->setChecked(false);
    EXPECT_EQ(form->SensorTableTsv(), listed);
}

// Fed again during the pause, while the helper may still work out the trip
// of the history fed before, the window still shows a report.
TEST_F(TripReportWindow, FedAgainInThePauseStillShowsAReport)
{
    TDataHistoryForm* form = Open();
    ASSERT_TRUE(Child<QTimer>("AfterPrecalcTimer")->isActive());
    form->SetUserInfo(ui_);
    form->SetEvents_FromLog(Lines(truth_), false);
    QSignalSpy shown(form, &TDataHistoryForm::reportShown);
    ASSERT_TRUE(shown.wait(kWaitMs));
    EXPECT_GT(form->SensorTableTsv().count(u'\n'), 1);
}

TEST_F(TripReportWindow, RouteListWithoutThePlacesShowsTheMessageAndFreesTheWindow)
{
    ScopedDialogRules rules("не се е движил\tOK\n");
    QPointer<TDataHistoryForm> form = Open(kOtherRouteList);
    EXPECT_EQ(form->beginInterval(), -1);
    QSignalSpy closed(form.data(), &TDataHistoryForm::closedWithoutTrip);
    QSignalSpy destroyed(form.data(), &QObject::destroyed);
    ASSERT_TRUE(closed.wait(kWaitMs));
    ASSERT_TRUE(destroyed.wait(kWaitMs));
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(rules.Log(), QStringLiteral("Information\tИзбраният автомобил не се е движил по маршрута "
                                          "\"Склад\" ... \"Магазин\" за последните 3 дни.\tOK\tOK\n"));
}

// A click on a chart puts the cursor on the first reading at or after the
// clicked time; the cursor is a red line with yellow lines either side.
TEST_F(TripReportWindow, ChartClickMovesTheCursorOnEveryChartAndTheGrid)
{
    TDataHistoryForm* form = Report();
    TChart* tsc1 = Child<TChart>("TSC1");
    const TChartLayout layout = tsc1->Layout();
    const QPoint at(static_cast<int>(layout.plot.center().x()), static_cast<int>(layout.plot.center().y()));
    const TChartModel& temperature = Child<TChart>("TempSensorsChart")->Model();
    const int point = temperature.FirstPointAtOrAfter(0, tsc1->PixelToTime(at.x()));
    ASSERT_GE(point, 0);
    QTest::mouseClick(tsc1, Qt::LeftButton, {}, at);
    const int cursor = point + form->beginInterval();
    EXPECT_EQ(form->TrackBarPosition(), cursor);

    const QImage picture = tsc1->grab().toImage();
    Reference();
    const int x = RoundToInt(tsc1->TimeToPixel(referenceBulk_.bss[static_cast<size_t>(cursor)].CarEvents.addedDT));
    const int y = static_cast<int>(layout.plot.top()) + 5;
    EXPECT_EQ(QColor(picture.pixel(x, y)), QColor(Qt::red));
    EXPECT_EQ(QColor(picture.pixel(x - 1, y)), QColor(Qt::yellow));
    EXPECT_EQ(QColor(picture.pixel(x + 1, y)), QColor(Qt::yellow));

    // The grid stands on the first row at or after the cursor.
    QTableView* grid = Child<QTableView>("TempSensGrid");
    const QModelIndexList selected = grid->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_GT(selected.first().row(), 0);

    // Right of the last reading nothing moves.
    QTest::mouseClick(tsc1, Qt::LeftButton, {}, QPoint(static_cast<int>(layout.plot.right()) - 1, at.y()));
    EXPECT_EQ(form->TrackBarPosition(), cursor);
}

// How much two colours stand apart for the eye (1 the same, 21 black on white).
double Contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The cursor's value label of each thermometer is its reading on the
// thermometer's colour, in a text that stands out from it: black on lime,
// white on blue.
TEST_F(TripReportWindow, TheCursorsValueLabelsAreLegibleOnTheirColours)
{
    Report();
    TChart* tsc1 = Child<TChart>("TSC1");
    QTest::mouseClick(tsc1, Qt::LeftButton, {}, tsc1->Layout().plot.center().toPoint());
    for (const char* name : {"TSC1", "TSC2"}) {
        SCOPED_TRACE(name);
        TChart* chart = Child<TChart>(name);
        const QColor fill = chart->Series(0).color;
        const QImage picture = chart->grab().toImage();
        // The first label's box begins at (30, 18); its text at x 33.
        const QFontMetrics metrics(chart->font());
        const QRect text(33, 19, metrics.horizontalAdvance(QStringLiteral("-00.0")), metrics.horizontalAdvance(u'A') + 4);
        int fillPixels = 0;
        double best = 1;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x) {
                const QRgb c = picture.pixel(x, y);
                fillPixels += c == fill.rgb();
                best = std::max(best, Contrast(c, fill.rgb()));
            }
        ASSERT_GT(fillPixels, text.width() * text.height() / 3) << "no label of the series' colour there";
        EXPECT_GE(best, 4.5);
    }
}

TEST_F(TripReportWindow, HorizontalZoomNarrowsTheViewByATenthOfTheBoxEachSide)
{
    Report(QSize(800, 614));
    ASSERT_EQ(Child<QScrollArea>("ChartsScrollBox")->width(), 800);
    struct Expected {
        TChart* chart;
        double min, max;
    };
    std::vector<Expected> expected;
    for (TChart* c : Charts()) {
        if (!c->isVisible())
            continue;
        const TChartMapper map = c->Mapper();
        expected.push_back({c, map.PixelToTime(map.Plot().left() + 80), map.PixelToTime(map.Plot().right() - 80)});
    }
    ASSERT_EQ(expected.size(), 5u);
    QTest::mouseClick(Child<QToolButton>("chartsZoomInHorizontalBtn"), Qt::LeftButton);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.chart->objectName().toStdString());
        EXPECT_NEAR(e.chart->Model().ViewX().min, e.min, 1e-9);
        EXPECT_NEAR(e.chart->Model().ViewX().max, e.max, 1e-9);
    }
}

TEST_F(TripReportWindow, ZoomButtonsAndResetScaleEveryChart)
{
    Report();
    TChart* tsc1 = Child<TChart>("TSC1");
    const TChartRange before = tsc1->Model().ViewX();
    QTest::mouseClick(Child<QToolButton>("chartsZoomInBtn"), Qt::LeftButton);
    EXPECT_NEAR(tsc1->Model().ViewX().Span(), before.Span() * 100 / 110, before.Span() * 1e-9);
    QTest::mouseClick(Child<QToolButton>("chartsZoomOutBtn"), Qt::LeftButton);
    EXPECT_NEAR(tsc1->Model().ViewX().Span(), before.Span() * 100 / 110 * 100 / 90, before.Span() * 1e-9);
    QTest::mouseClick(Child<QToolButton>("chartsZoomReset"), Qt::LeftButton);
    const TChartRange home = tsc1->Model().HomeX();
    EXPECT_NEAR(tsc1->Model().ViewX().Span(), home.Span() * 100 / 80, home.Span() * 1e-9);
}

// The charts' plots start at one x whatever their values, before and after
// a zoom, so the shared cursor and the time grid stand one above the other.
TEST_F(TripReportWindow, ThePlotsOfTheChartsStartAtOneX)
{
    Report();
    for (const char* zoom : {"", "chartsZoomInBtn", "chartsZoomInBtn", "chartsZoomOutHorizontalBtn"}) {
        SCOPED_TRACE(zoom);
        if (*zoom)
            QTest::mouseClick(Child<QToolButton>(zoom), Qt::LeftButton);
        SyncCharts();
        std::vector<TChart*> shown;
        for (TChart* c : Charts())
            if (c->isVisible())
                shown.push_back(c);
        ASSERT_EQ(shown.size(), 5u);
        for (TChart* c : shown) {
            SCOPED_TRACE(c->objectName().toStdString());
            EXPECT_EQ(c->Layout().plot.left(), shown.front()->Layout().plot.left());
            EXPECT_EQ(c->Layout().plot.right(), shown.front()->Layout().plot.right());
        }
    }
}

// Dragging one chart moves the others to its time range 10 ms later.
TEST_F(TripReportWindow, ScrollingOneChartMovesTheOthers)
{
    Report();
    SyncCharts();
    TChart* tsc2 = Child<TChart>("TSC2");
    const QPoint from = tsc2->Layout().plot.center().toPoint();
    QTest::mousePress(tsc2, Qt::RightButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(60, 0)), tsc2->mapToGlobal(QPointF(from + QPoint(60, 0))),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tsc2, &move);
    QTest::mouseRelease(tsc2, Qt::RightButton, {}, from + QPoint(60, 0));
    const TChartRange moved = tsc2->Model().ViewX();
    EXPECT_NE(moved, Child<TChart>("TSC1")->Model().ViewX());
    EXPECT_TRUE(Child<QTimer>("ChartSyncTimer")->isActive());
    SyncCharts();
    for (TChart* c : Charts()) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_EQ(c->Model().ViewX(), moved);
    }
}

TEST_F(TripReportWindow, SeriesMenuSwitchesASeriesAndStoresTheChoice)
{
    Report();
    TChart* chart = Child<TChart>("TempSensorsChart");
    const int tsch1 = chart->Model().SeriesIndex(QStringLiteral("tsch1"));
    ASSERT_FALSE(chart->Series(tsch1).active);
    for (const char* stored : {"1", "0"}) {
        SCOPED_TRACE(stored);
        Child<QToolButton>("SpeedButton31")->click();
        QMenu* menu = Child<QMenu>("SerieVisInvisMenu");
        QAction* item = menu->findChild<QAction*>(QStringLiteral("tsch1"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isChecked(), chart->Series(tsch1).active);
        item->trigger();
        menu->hide();
        EXPECT_EQ(chart->Series(tsch1).active, QString::fromLatin1(stored) == u'1');
        IniFile ini(SettingsFileName(QStringLiteral("pa.demo")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("U1"), QStringLiteral("PDH.TempSensorsChart.tsch1"), QString()),
                  QString::fromLatin1(stored));
    }
}

// A close asked for while a pass runs waits for the pass; the window then
// closes and is freed.
TEST_F(TripReportWindow, CloseDuringAPassWaitsForItsEnd)
{
    struct Case {
        const char* name;
        int pass;
        bool reportShown;
    } cases[] = {{"the search", 1, false}, {"the trip", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosingProgress progress;
        progress.closeInPass = c.pass;
        SetGlobalProgress(&progress);
        form_ = new TDataHistoryForm;
        progress.form = form_;
        QSignalSpy shown(form_.data(), &TDataHistoryForm::reportShown);
        QSignalSpy destroyed(form_.data(), &QObject::destroyed);
        form_->serverRequest = [](const QString& url) {
            return url.contains(QStringLiteral("ab_get_user_tracks&")) ? kRouteList : QString();
        };
        form_->show();
        form_->SetUserInfo(ui_);
        form_->SetEvents_FromLog(Lines(truth_), false);
        ASSERT_TRUE(destroyed.wait(kWaitMs));
        EXPECT_TRUE(progress.closed);
        EXPECT_TRUE(progress.busyWhenClosed);
        EXPECT_EQ(shown.size(), c.reportShown ? 1 : 0);
        SetGlobalProgress(nullptr);
    }
}

// The pages this edition never shows get their views when first shown.
TEST_F(TripReportWindow, APageNeverShownGetsItsViewWhenFirstShown)
{
    Report();
    auto* pages = Child<QStackedWidget>("PageControl");
    for (const auto& [page, view] : {std::pair{"tracksPage", "tracksGrid"}, std::pair{"TableSheet", "pbGrid"}}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(form_->findChild<QTableView*>(QString::fromLatin1(view)), nullptr);
        pages->setCurrentWidget(Child<QWidget>(page));
        auto* grid = form_->findChild<QTableView*>(QString::fromLatin1(view));
        ASSERT_NE(grid, nullptr);
        EXPECT_NE(grid->model(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->isVisible(); }, kWaitMs));
    }
}

// Closed in the pause between the passes, while the trip's pass is worked
// out on a helper, the window goes at once and shows no report.
TEST_F(TripReportWindow, CloseInThePauseFreesTheWindowAndShowsNoReport)
{
    TDataHistoryForm* form = Open();
    ASSERT_TRUE(Child<QTimer>("AfterPrecalcTimer")->isActive());
    QSignalSpy shown(form, &TDataHistoryForm::reportShown);
    QSignalSpy destroyed(form, &QObject::destroyed);
    // As a user's close comes: from the event loop.
    QTimer::singleShot(0, form, [form] { form->close(); });
    ASSERT_TRUE(destroyed.wait(kWaitMs));
    EXPECT_EQ(shown.size(), 0);
}

// The sensor table goes to a file in the form its name asks for, and to a
// PDF through the grid printer; a file that cannot be written is named.
TEST_F(TripReportWindow, SensorTableExportAndPrint)
{
    TDataHistoryForm* form = Report();
    const QString text = scratch_.PathOf(QStringLiteral("table.txt"));
    QString error;
    ASSERT_TRUE(form->ExportSensorTable(text, &error)) << error.toStdString();
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                       Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Време\tКамера 1\tКамера 2\t-3-\t-4-"));
    EXPECT_EQ(lines.size(), form->SensorTableTsv().count(u'\n'));

    const QString pdf = scratch_.PathOf(QStringLiteral("table.pdf"));
    ASSERT_TRUE(form->PrintSensorTableToPdf(pdf, &error)) << error.toStdString();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5) == "%PDF-");

    const QString nowhere = scratch_.PathOf(QStringLiteral("missing/table.html"));
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print);
        error.clear();
        EXPECT_FALSE(print ? form->PrintSensorTableToPdf(nowhere, &error) : form->ExportSensorTable(nowhere, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("table.html"))) << error.toStdString();
    }
}

// A sensor panel's collapse button hides the panel's table column; expanding
// shows it again. Once the panel's resize button was pressed, its lower edge
// can be dragged and the collapse button still works.
TEST_F(TripReportWindow, CollapsingASensorPanelHidesItsColumn)
{
    Report();
    auto* panel = Child<TFECaptionPanel>("PanSen3");
    QTableView* grid = Child<QTableView>("TempSensGrid");
    constexpr int kSensor3Column = 3;
    ASSERT_FALSE(grid->isColumnHidden(kSensor3Column));
    Child<QScrollArea>("ChartsScrollBox")->ensureWidgetVisible(panel);
    for (const bool resizable : {false, true}) {
        SCOPED_TRACE(resizable ? "after the resize button" : "as the report opened");
        if (resizable) {
            QTest::mouseClick(Child<QToolButton>("PanSen3Resize"), Qt::LeftButton);
            auto* handle = form_->findChild<QFrame*>(QStringLiteral("Node5"));
            ASSERT_NE(handle, nullptr);
            EXPECT_TRUE(handle->isVisible());
        }
        for (const bool hidden : {true, false}) {
            SCOPED_TRACE(hidden);
            panel->grab();  // the button's place is known once painted
            const QPoint button = panel->BtnRect().ToQRect().center();
            QTest::mouseClick(panel, Qt::LeftButton, {}, button);
            EXPECT_EQ(panel->PanelState(), hidden ? psCollapsed : psExpanded);
            EXPECT_EQ(grid->isColumnHidden(kSensor3Column), hidden);
        }
    }
}

// The report fills the main window's work area, which a 700-pixel main
// window with its 305-pixel object list leaves 389 pixels wide: however long
// its titles, the report asks for no more, so the list keeps its width.
TEST_F(TripReportWindow, LongTitlesDoNotWidenTheReport)
{
    constexpr int kWorkAreaOfTheFirstMainWindow = 700 - 305 - 6;
    ui_.model = QStringLiteral("Mercedes-Benz Actros 1845 хладилен");
    ui_.reg_number = QStringLiteral("CA 1234 BX");
    TDataHistoryForm* form = Report(QSize(kWorkAreaOfTheFirstMainWindow, 500));
    auto* title = Child<QLabel>("Title");
    int widest = 0;
    for (const QString& line : title->text().split(QRegularExpression(QStringLiteral("[\r\n]"))))
        widest = std::max(widest, title->fontMetrics().horizontalAdvance(line));
    ASSERT_GT(widest, kWorkAreaOfTheFirstMainWindow);
    EXPECT_LE(form->minimumSizeHint().width(), kWorkAreaOfTheFirstMainWindow);
    EXPECT_LE(form->minimumWidth(), kWorkAreaOfTheFirstMainWindow);
}

// Each panel's resize button puts the handle at that panel's lower edge;
// the interval panel's collapse button folds it to its strip.
TEST_F(TripReportWindow, EachPanelsResizeButtonPutsTheHandleUnderThatPanel)
{
    Report();
    auto* box = Child<QScrollArea>("ChartsScrollBox");
    for (const char* name : {"TemperSensorsPanel", "PanSen1", "PanSen2", "PanSen3", "PanSen4"}) {
        SCOPED_TRACE(name);
        auto* panel = Child<TFECaptionPanel>(name);
        box->ensureWidgetVisible(panel);
        QTest::mouseClick(Child<QToolButton>((QByteArray(name) + "Resize").constData()), Qt::LeftButton);
        auto* handle = form_->findChild<QFrame*>(QStringLiteral("Node5"));
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(handle->isVisible());
        EXPECT_EQ(handle->parentWidget(), panel->parentWidget());
        EXPECT_EQ(handle->y(), panel->y() + panel->height() - 5);
    }
    auto* interval = Child<TFECaptionPanel>("TemperSensorsPanel");
    box->ensureWidgetVisible(interval);
    interval->grab();  // the button's place is known once painted
    QTest::mouseClick(interval, Qt::LeftButton, {}, interval->BtnRect().ToQRect().center());
    EXPECT_EQ(interval->PanelState(), psCollapsed);
    QCoreApplication::processEvents();
    EXPECT_EQ(interval->height(), TFECustomCaptionPanel::kDefaultCaptionHeight + 2);
}

// The chart menu copies the chart of the panel it was opened on, with the
// panel's caption as its title for the copy only.
TEST_F(TripReportWindow, TheChartMenuCopiesItsPanelsChart)
{
    Report();
    auto* panel = Child<TFECaptionPanel>("PanSen1");
    auto* chart = Child<TChart>("TSC1");
    auto* menu = Child<QMenu>("ChartPopupMenu");
    for (const char* item : {"Copy1", "CopyasBitmap1"}) {
        SCOPED_TRACE(item);
        QGuiApplication::clipboard()->clear();
        const QPoint at(panel->width() / 2, 5);
        QContextMenuEvent menuKey(QContextMenuEvent::Mouse, at, panel->mapToGlobal(at));
        QApplication::sendEvent(panel, &menuKey);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* copy = menu->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(copy, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        EXPECT_TRUE(copied->hasImage());
        EXPECT_EQ(qvariant_cast<QImage>(copied->imageData()).size(), chart->size());
        // "&Copy" gives the picture as drawing too, "Copy &Bitmap" the pixels alone.
        EXPECT_EQ(copied->hasFormat(QStringLiteral("image/svg+xml")), QByteArray(item) == "Copy1");
        EXPECT_FALSE(chart->Model().titleVisible);
    }
}

// The sensor page's print button previews the sensor table's pages.
TEST_F(TripReportWindow, TheSensorTablesPrintButtonOpensItsPreview)
{
    Report();
    QTest::mouseClick(Child<QToolButton>("SpeedButton3"), Qt::LeftButton);
    bool previewed = false;
    QTimer::singleShot(0, [&previewed] {
        auto* preview = qobject_cast<TGridPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        previewed = true;
        EXPECT_TRUE(preview->PageText->text().startsWith(QStringLiteral("1 ")));
        QTest::mouseClick(preview->CloseBtn, Qt::LeftButton);
    });
    QTest::mouseClick(Child<QToolButton>("SpeedButton32"), Qt::LeftButton);
    EXPECT_TRUE(previewed);
}

// The charts' print is the window without the chart toolbar: the charts
// take the toolbar's place, so the print has no empty band where it stood.
TEST_F(TripReportWindow, TheChartPrintHasNoBandWhereTheToolbarWas)
{
    TPrintForm preview;
    ::PrintForm = &preview;
    Report();
    QWidget* toolbar = Child<QWidget>("ToolBarPanel");
    ASSERT_TRUE(toolbar->isVisible());
    const int top = Child<QWidget>("Panel2")->height();
    const int band = toolbar->height();
    ASSERT_GT(band, 10);
    QTest::mouseClick(Child<QToolButton>("SpeedButton5"), Qt::LeftButton);
    const QImage shot = preview.Picture();
    ASSERT_EQ(shot.size(), form_->size());
    QSet<QRgb> colours;
    for (int y = top; y < top + band; ++y)
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 1) << "one colour from " << top << " to " << top + band;
    EXPECT_TRUE(toolbar->isVisible());
}

// A name typed without an extension gets the one of the type chosen in the
// save dialog, and the file holds that type: the sensor table's export and
// a chart's "&Save" from its panel's menu.
TEST_F(TripReportWindow, ASavedFileTakesTheExtensionOfTheChosenType)
{
    Report();
    const auto saveChart = [this] {
        auto* panel = Child<TFECaptionPanel>("PanSen2");
        Child<QScrollArea>("ChartsScrollBox")->ensureWidgetVisible(panel);
        const QPoint at(panel->width() / 2, 5);
        QContextMenuEvent menuKey(QContextMenuEvent::Mouse, at, panel->mapToGlobal(at));
        QApplication::sendEvent(panel, &menuKey);
        auto* menu = Child<QMenu>("ChartPopupMenu");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* save = menu->findChild<QAction*>(QStringLiteral("Save1"));
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
    };
    const auto exportTable = [this] {
        QTest::mouseClick(Child<QToolButton>("SpeedButton3"), Qt::LeftButton);
        QTest::mouseClick(Child<QToolButton>("SpeedButton33"), Qt::LeftButton);
    };
    struct Case {
        const char* name;
        std::function<void()> command;
        int type;  // place in the dialog's type list
        const char* extension;
        QByteArray start;  // the file's first bytes
    };
    const Case cases[] = {
        {"table as MS-Excel", exportTable, 0, "xls", QByteArray("\x09\x00", 2)},
        {"table as text", exportTable, 1, "txt", QByteArray()},
        {"table as HTML", exportTable, 2, "html", QByteArray()},
        {"table as RTF", exportTable, 3, "rtf", QByteArray("{\\rtf")},
        {"chart as a bitmap", saveChart, 0, "bmp", QByteArray("BM")},
        {"chart as a metafile", saveChart, 1, "wmf", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = scratch_.PathOf(QString::fromLatin1(c.name).replace(u' ', u'-'));
        ASSERT_TRUE(QDir().mkpath(folder));
        SaveDialogAnswer answer(c.type, folder, QStringLiteral("saved"));
        c.command();
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(answer.Typed(), QStringLiteral("saved"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("saved.") + c.extension});
        QFile saved(folder + QStringLiteral("/saved.") + c.extension);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        EXPECT_TRUE(bytes.startsWith(c.start));
        EXPECT_EQ(bytes.startsWith("BM"), QByteArray(c.extension) == "bmp");
        if (Child<QStackedWidget>("PageControl")->currentWidget() == Child<QWidget>("TempSensorTab"))
            QTest::mouseClick(Child<QToolButton>("SpeedButton4"), Qt::LeftButton);  // back to the charts
    }
}

// Not a check: draws the report into the file HALVETORN_TEST_REPORT_PICTURE
// names, to be looked at.
TEST_F(TripReportWindow, PictureForTheEye)
{
    const QString path = qEnvironmentVariable("HALVETORN_TEST_REPORT_PICTURE");
    if (path.isEmpty())
        GTEST_SKIP() << "HALVETORN_TEST_REPORT_PICTURE names no file";
    TDataHistoryForm* form = Report();
    // The cursor in the middle of the trip, with its value labels.
    TChart* tsc1 = Child<TChart>("TSC1");
    QTest::mouseClick(tsc1, Qt::LeftButton, {}, tsc1->Layout().plot.center().toPoint());
    ASSERT_TRUE(form->grab().save(path));
    Child<QToolButton>("SpeedButton3")->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->grab().save(path + QStringLiteral(".table.png")));
}

}  // namespace
