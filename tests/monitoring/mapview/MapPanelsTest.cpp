/*
 * Tests the drawing and measuring panels through their named child widgets, with a FakeMapView
 * behind them. The draw panel cases call Init with a bit set of offered tools, then read which
 * tool buttons are enabled and pressed and which modes the OnDrawModeChange callback heard. File
 * import and hiding go through the ChooseGpxFile and OnImportGPX callbacks and the panel's
 * HideTimer. The measuring cases wrap a shown TDistancePanel in MeasuringPanel, whose view texts
 * differ from the panel's own, and wait for its startup timer before checking that the view's
 * texts were applied.
 */
#include "monitoring/mapview/MapPanels.h"

#include "monitoring/map/uMultiMapObjects.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/lib/FakeMapView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The pressed tool button's name, or "" when none is pressed.
QString PressedTool(const TDrawPanel& panel)
{
    // Names are checked in the panel's own order, 1, 2, 4, 3, so the first pressed button found is
    // the one reported.
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton4", "SpeedButton3"})
        if (Named<QToolButton>(panel, name)->isChecked())
            return QString::fromLatin1(name);
    return QString();
}

// The enabled tool buttons' names in the panel's order.
QString EnabledTools(const TDrawPanel& panel)
{
    QStringList names;
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton4", "SpeedButton3"})
        if (Named<QToolButton>(panel, name)->isEnabled())
            names << QString::fromLatin1(name);
    // Joined with commas, so a panel with no enabled tool gives the empty string.
    return names.join(QLatin1Char(','));
}

TEST(DrawPanel, InitOffersTheViewsToolsAndPressesTheFirstInItsOrder)
{
    struct Case {
        const char* name;
        // Point enables SpeedButton1, polygon SpeedButton2, rectangle SpeedButton4 and line
        // SpeedButton3; 15 sets all four bits.
        int bits;
        const char* enabled;
        const char* pressed;
        std::vector<TAMapDrawMode> modes;
        bool haveToView;
    };
    // HaveToView is true just when two or more tools are offered. Polygon plus bit 16 enables only
    // SpeedButton2, so it is false, like the single-tool rows.
    const Case cases[] = {
        {"no tool offered: none pressed, no mode set", 0, "", "", {}, false},
        {"only the point", kDrawButtonPoint, "SpeedButton1", "SpeedButton1", {TAMapDrawMode::mdm_AddObject}, false},
        {"only the line", kDrawButtonLine, "SpeedButton3", "SpeedButton3", {TAMapDrawMode::mdm_DrawLines}, false},
        {"polygon and rectangle", kDrawButtonPolygon | kDrawButtonRectangle, "SpeedButton2,SpeedButton4",
         "SpeedButton2", {TAMapDrawMode::mdm_DrawPoly}, true},
        {"the rectangle comes before the line", kDrawButtonRectangle | kDrawButtonLine, "SpeedButton4,SpeedButton3",
         "SpeedButton4", {TAMapDrawMode::mdm_DrawRectangle}, true},
        {"all four", 15, "SpeedButton1,SpeedButton2,SpeedButton4,SpeedButton3", "SpeedButton1",
         {TAMapDrawMode::mdm_AddObject}, true},
        {"bits beyond the four tools count for nothing", kDrawButtonPolygon | 16, "SpeedButton2", "SpeedButton2",
         {TAMapDrawMode::mdm_DrawPoly}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMapView view;
        QWidget host;
        // The panel is declared after host and destroyed before it, which takes it out of host's
        // children before host would delete them.
        TDrawPanel panel(&host, &view);
        std::vector<TAMapDrawMode> modes;
        panel.OnDrawModeChange = [&](TAMapDrawMode m) { modes.push_back(m); };
        // A view that offered every tool before offers fewer now.
        panel.Init(15);
        // Clearing after Init(15) keeps only what the second Init reports: one mode for the first
        // offered tool, or none when no tool is offered.
        modes.clear();
        panel.Init(c.bits);
        EXPECT_EQ(EnabledTools(panel), QString::fromLatin1(c.enabled));
        EXPECT_EQ(PressedTool(panel), QString::fromLatin1(c.pressed));
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(panel.HaveToView(), c.haveToView);
    }
}

TEST(DrawPanel, ItsWidthEndsAfterTheLineToolAtInitAndAfterTheFileButtonWhenShown)
{
    FakeMapView view;
    QWidget host;
    host.resize(600, 400);
    TDrawPanel panel(&host, &view);
    const QToolButton* line = Named<QToolButton>(panel, "SpeedButton3");
    const QToolButton* file = Named<QToolButton>(panel, "btnFile");
    panel.Init(15);
    // Before the panel is shown, its width stops 6 pixels past the line tool; right() is the
    // button's last pixel, hence the + 1.
    EXPECT_EQ(panel.width(), line->geometry().right() + 1 + 6);
    host.show();
    panel.show();
    // Once shown, the panel widens to end 6 pixels past btnFile, which lies to the right of the
    // line tool.
    EXPECT_EQ(panel.width(), file->geometry().right() + 1 + 6);
    EXPECT_GT(file->geometry().left(), line->geometry().left());
}

TEST(DrawPanel, ClickingAToolSetsItsModeAndReleasesTheOthers)
{
    FakeMapView view;
    QWidget host;
    TDrawPanel panel(&host, &view);
    host.show();
    panel.show();
    std::vector<TAMapDrawMode> modes;
    panel.OnDrawModeChange = [&](TAMapDrawMode m) { modes.push_back(m); };
    // Init presses the first offered tool, the point, so mdm_AddObject is the first mode heard.
    panel.Init(kDrawButtonPoint | kDrawButtonRectangle);
    QTest::mouseClick(Named<QToolButton>(panel, "SpeedButton4"), Qt::LeftButton);
    // A tool the view does not offer takes no click.
    QTest::mouseClick(Named<QToolButton>(panel, "SpeedButton2"), Qt::LeftButton);
    // SpeedButton2 was left disabled by Init, and a disabled Qt widget receives no mouse click, so
    // only the rectangle's mode follows the point's.
    const std::vector<TAMapDrawMode> expected = {TAMapDrawMode::mdm_AddObject, TAMapDrawMode::mdm_DrawRectangle};
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(PressedTool(panel), QStringLiteral("SpeedButton4"));
    // Pressing SpeedButton4 released SpeedButton1.
    EXPECT_FALSE(Named<QToolButton>(panel, "SpeedButton1")->isChecked());
}

TEST(DrawPanel, TheFileButtonImportsTheChosenFileAndHidesThePanel)
{
    struct Case {
        const char* name;
        QString chosen;
        bool imported;
    };
    const Case cases[] = {
        {"the dialog is cancelled: nothing imported, the panel stays", QString(), false},
        {"a file is chosen", QStringLiteral("/tmp/пътека.gpx"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMapView view;
        QWidget host;
        TDrawPanel panel(&host, &view);
        host.show();
        panel.show();
        QStringList imported;
        int asked = 0;
        // The panel asks ChooseGpxFile for the file and passes itself as parent; an empty answer
        // means no file was chosen.
        panel.ChooseGpxFile = [&](QWidget* parent) {
            ++asked;
            EXPECT_EQ(parent, &panel);
            return c.chosen;
        };
        panel.OnImportGPX = [&](const QString& fileName) { imported << fileName; };
        QTest::mouseClick(Named<QToolButton>(panel, "btnFile"), Qt::LeftButton);
        EXPECT_EQ(asked, 1);
        // OnImportGPX fires only for a non-empty name, once, with the name exactly as returned.
        EXPECT_EQ(imported, c.imported ? QStringList{c.chosen} : QStringList{});
        // The panel hides only after an import.
        EXPECT_EQ(panel.isVisible(), !c.imported);
    }
}

TEST(DrawPanel, TheHideTimerHidesThePanelOnce)
{
    FakeMapView view;
    QWidget host;
    TDrawPanel panel(&host, &view);
    host.show();
    panel.show();
    QTimer* hideTimer = Named<QTimer>(panel, "HideTimer");
    QSignalSpy fired(hideTimer, &QTimer::timeout);
    // The timer is started by hand here; the spy's wait runs the event loop until the timeout.
    hideTimer->start();
    ASSERT_TRUE(fired.wait());
    EXPECT_FALSE(panel.isVisible());
    // After hiding the panel, the timer is no longer active, so it fires once rather than
    // repeating.
    EXPECT_FALSE(hideTimer->isActive());
}

// --- the measuring panel ---------------------------------------------------------

TEST(MeasureUnits, TheUnitListSplitsAtTheLineBreakMarkers)
{
    struct Case {
        const char* name;
        QString text;
        QStringList items;
    };
    // Each marker ends a unit: "m{#13}{#10}ha{#13}{#10}" gives m and ha, with no empty third unit,
    // and an empty text gives no units at all.
    const Case cases[] = {
        {"the default list", QStringLiteral("метър{#13}{#10}хектар"),
         {QStringLiteral("метър"), QStringLiteral("хектар")}},
        {"a closing line break adds no empty unit", QStringLiteral("m{#13}{#10}ha{#13}{#10}"),
         {QStringLiteral("m"), QStringLiteral("ha")}},
        {"a bare {#10} breaks the line too", QStringLiteral("m{#10}ha"), {QStringLiteral("m"), QStringLiteral("ha")}},
        {"one unit", QStringLiteral("m"), {QStringLiteral("m")}},
        {"no text", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeasureUnitItems(c.text), c.items);
    }
}

// A shown measuring panel over a view whose texts differ from the panel's own.
struct MeasuringPanel {
    // view is declared before host, so it outlives host and the panel that host deletes; the panel
    // is built with &view.
    FakeMapView view;
    QWidget host;
    // Owned by host as its Qt parent and deleted with it.
    TDistancePanel* panel;
    int modeChanges = 0;
    int newObjects = 0;

    MeasuringPanel()
    {
        // Each text differs from the panel's built-in one, so a match shows it came from the view;
        // the unit text holds two units split by the line break marker.
        view.map_labels.label_Map_Dist_DistMode = QStringLiteral("Distance");
        view.map_labels.label_Map_Dist_AreaMode = QStringLiteral("Area");
        view.map_labels.label_Map_Dist_LabelMerniEd = QStringLiteral("Units:");
        view.map_labels.label_Map_Dist_newDistance = QStringLiteral("new");
        view.map_labels.label_Map_Dist_merniEdinici = QStringLiteral("metre{#13}{#10}хектар");
        host.resize(400, 300);
        panel = new TDistancePanel(&host, &view);
        // Both callbacks check that the sender is this panel and then only count, so cases can
        // assert how many mode changes and new measurements happened.
        panel->OnDistanceModeChange = [this](TDistancePanel* sender) {
            EXPECT_EQ(sender, panel);
            ++modeChanges;
        };
        panel->OnNewDistanceObject = [this](TDistancePanel* sender) {
            EXPECT_EQ(sender, panel);
            ++newObjects;
        };
        host.show();
        panel->show();
    }
    // Lets the startup timer take the view's texts.
    void Started()
    {
        QTimer* startup = Named<QTimer>(panel, "StartupTimer");
        // If the timer has already fired, the texts are in place and there is nothing to wait for;
        // otherwise the spy's wait runs the event loop until the timer fires.
        if (!startup->isActive())
            return;
        QSignalSpy fired(startup, &QTimer::timeout);
        EXPECT_TRUE(fired.wait());
    }
};

TEST(DistancePanel, ItStartsInDistanceModeAndTakesItsTextsFromTheView)
{
    MeasuringPanel m;
    // The panel starts in line mode and kilometres before its startup timer has run.
    EXPECT_EQ(m.panel->DistanceMode(), TDistanceMode::dmLine);
    EXPECT_EQ(m.panel->Measure(), TDistanceMeasure::meKM);
    EXPECT_TRUE(Named<QLabel>(m.panel, "distLabel")->isVisible());
    EXPECT_FALSE(Named<QLabel>(m.panel, "areaLabel")->isVisible());
    // The unit choice is hidden in distance mode.
    EXPECT_FALSE(Named<QFrame>(m.panel, "merniEdiniciPanel")->isVisible());
    m.Started();
    EXPECT_EQ(Named<QRadioButton>(m.panel, "distMode")->text(), QStringLiteral("Distance"));
    EXPECT_EQ(Named<QRadioButton>(m.panel, "areaMode")->text(), QStringLiteral("Area"));
    EXPECT_EQ(Named<QLabel>(m.panel, "LabelMerniEdinici")->text(), QStringLiteral("Units:"));
    EXPECT_EQ(Named<QToolButton>(m.panel, "newDistance")->text(), QStringLiteral("new"));
    ASSERT_EQ(Named<QComboBox>(m.panel, "merniEdinici")->count(), 2);
    EXPECT_EQ(Named<QComboBox>(m.panel, "merniEdinici")->itemText(0), QStringLiteral("metre"));
    EXPECT_EQ(Named<QComboBox>(m.panel, "merniEdinici")->itemText(1), QStringLiteral("хектар"));
    // The first unit is selected once the view's units fill the list.
    EXPECT_EQ(Named<QComboBox>(m.panel, "merniEdinici")->currentIndex(), 0);
    // Filling the list from the view's texts is not reported as a mode change.
    EXPECT_EQ(m.modeChanges, 0);
}

TEST(DistancePanel, HectaresInAreaModeMeasureInHectaresAndDistanceModeKeepsTheUnitHidden)
{
    MeasuringPanel m;
    m.Started();
    QTest::mouseClick(Named<QRadioButton>(m.panel, "areaMode"), Qt::LeftButton);
    EXPECT_EQ(m.panel->DistanceMode(), TDistanceMode::dmPolygon);
    // Switching to area mode keeps the unit at index 0, still kilometres.
    EXPECT_EQ(m.panel->Measure(), TDistanceMeasure::meKM);
    EXPECT_TRUE(Named<QFrame>(m.panel, "merniEdiniciPanel")->isVisible());
    EXPECT_TRUE(Named<QLabel>(m.panel, "areaLabel")->isVisible());
    EXPECT_FALSE(Named<QLabel>(m.panel, "distLabel")->isVisible());
    EXPECT_EQ(m.modeChanges, 1);

    // "хектар", the second unit, chosen from the keyboard.
    Named<QComboBox>(m.panel, "merniEdinici")->setFocus();
    QTest::keyClick(Named<QComboBox>(m.panel, "merniEdinici"), Qt::Key_Down);
    ASSERT_EQ(Named<QComboBox>(m.panel, "merniEdinici")->currentText(), QStringLiteral("хектар"));
    // The second unit gives hectares and also counts as a mode change, so a change of unit reaches
    // the same callback as a change of mode.
    EXPECT_EQ(m.panel->Measure(), TDistanceMeasure::meHe);
    EXPECT_EQ(m.modeChanges, 2);

    QTest::mouseClick(Named<QRadioButton>(m.panel, "distMode"), Qt::LeftButton);
    EXPECT_EQ(m.panel->DistanceMode(), TDistanceMode::dmLine);
    // Back in distance mode the hectare choice is kept, although its box is hidden.
    EXPECT_EQ(m.panel->Measure(), TDistanceMeasure::meHe);
    EXPECT_EQ(Named<QComboBox>(m.panel, "merniEdinici")->currentIndex(), 1);
    EXPECT_FALSE(Named<QFrame>(m.panel, "merniEdiniciPanel")->isVisible());
    EXPECT_FALSE(Named<QLabel>(m.panel, "areaLabel")->isVisible());
    EXPECT_TRUE(Named<QLabel>(m.panel, "distLabel")->isVisible());
    // Three changes so far: area mode, the unit, and distance mode.
    EXPECT_EQ(m.modeChanges, 3);

    // Back to the first unit from area mode.
    QTest::mouseClick(Named<QRadioButton>(m.panel, "areaMode"), Qt::LeftButton);
    Named<QComboBox>(m.panel, "merniEdinici")->setFocus();
    QTest::keyClick(Named<QComboBox>(m.panel, "merniEdinici"), Qt::Key_Up);
    // Key_Up returns the list to index 0 and kilometres.
    EXPECT_EQ(m.panel->Measure(), TDistanceMeasure::meKM);
}

TEST(DistancePanel, NewStartsAnotherMeasurement)
{
    MeasuringPanel m;
    // Started is not called: the new button works before the startup timer has applied the view's
    // texts.
    QTest::mouseClick(Named<QToolButton>(m.panel, "newDistance"), Qt::LeftButton);
    EXPECT_EQ(m.newObjects, 1);
    // Starting a new measurement is not a mode change.
    EXPECT_EQ(m.modeChanges, 0);
}

TEST(DistancePanel, WithoutAViewItKeepsItsOwnTexts)
{
    QWidget host;
    // With no view, ApplyViewTexts leaves the built-in texts and the two built-in units in place.
    TDistancePanel panel(&host, nullptr);
    panel.ApplyViewTexts();
    EXPECT_EQ(Named<QRadioButton>(panel, "distMode")->text(), QStringLiteral("Разстояние"));
    EXPECT_EQ(Named<QComboBox>(panel, "merniEdinici")->count(), 2);
    EXPECT_EQ(Named<QToolButton>(panel, "newDistance")->text(), QStringLiteral("Нов"));
}

}  // namespace
