/*
 * Tests TFECaptionPanel, a framed panel with a caption strip and a button that collapses the panel
 * to the strip and restores it. SpyPanel records each button look the panel requests through
 * DrawButton. Host shows a window with one panel and counts its clicked signals. The tests cover
 * the button rectangle and client area for each frame setup, Toggle heights inside and outside a
 * layout, and how presses, releases and moves drive the handlers and looks. The last test checks
 * pixels of grabbed images, which it saves under the build tree for inspection.
 */
#include "core/ui/FeCapPnl.h"
#include "tests/support/lib/TreePaths.h"

#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Records every look the panel is asked to show the button in.
class SpyPanel : public TFECaptionPanel {
public:
    using TFECaptionPanel::TFECaptionPanel;
    // Looks in the order requested; tests clear it just before the moves they examine.
    std::vector<int> looks;

protected:
    // Forwards to the base so the button is still painted.
    void DrawButton(int state) override
    {
        looks.push_back(state);
        TFECaptionPanel::DrawButton(state);
    }
};

// A shown window with one panel at (10, 10) and room around it, so the mouse
// can leave the panel without leaving the window.
struct Host {
    QWidget window;
    SpyPanel* panel;
    int clicks = 0;

    // The window is 40 wider and 60 taller than the panel. So panel point (205, 230) is window
    // point (215, 240), inside the 240x260 window but off the panel.
    explicit Host(int width = 200, int height = 200)
    {
        window.resize(width + 40, height + 60);
        panel = new SpyPanel(&window);
        panel->setGeometry(10, 10, width, height);
        // Counts every click the panel reports, wherever it lands.
        QObject::connect(panel, &TFECustomCaptionPanel::clicked, [this] { ++clicks; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

// A pixel's colour as the screen shows it, without alpha.
QRgb At(const QImage& image, int x, int y)
{
    // Dropping alpha lets a grabbed pixel compare equal to a palette colour.
    return image.pixel(x, y) & RGB_MASK;
}

QRgb Rgb(const QColor& color)
{
    return color.rgb() & RGB_MASK;
}

QString BuildPicture(const QString& name)
{
    // Creates the folder when missing, so the saves below do not fail.
    const QString dir = BinaryPath(u"pictures/caption-panel");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

}  // namespace

TEST(CaptionPanel, ButtonAndClientAreaFollowTheFrameAndStrip)
{
    struct Case {
        const char* name;
        int width;
        quint16 captionHeight;
        TFEBevelCut outer;
        TFEBevelCut inner;
        int borderWidth;
        bool buttonVisible;
        TFERect button;
        int clientTop;
    };
    // In the default row, the 22 px strip with a lowered bevel gives a 16 px button at
    // (178,4)-(194,20), whose right edge sits 6 px in, and the client area starts at 23. With no
    // bevel everything shifts by one: (179,3,195,19) and top 22. A 2 px border with two bevels
    // insets by 4: top 7, client 26. A 30 px strip gives a 24 px button.
    const Case cases[] = {
        {"default panel", 200, 22, bvLowered, bvNone, 0, true, {178, 4, 194, 20}, 23},
        {"wider panel", 300, 22, bvLowered, bvNone, 0, true, {278, 4, 294, 20}, 23},
        {"taller strip", 300, 30, bvLowered, bvNone, 0, true, {270, 4, 294, 28}, 31},
        {"no bevel", 200, 22, bvNone, bvNone, 0, true, {179, 3, 195, 19}, 22},
        {"border and two bevels", 200, 22, bvRaised, bvLowered, 2, true, {175, 7, 191, 23}, 26},
        {"hidden button", 200, 22, bvLowered, bvNone, 0, false, {-1, -1, -1, -1}, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(c.width + 20, 300);
        auto* panel = new TFECaptionPanel(&window);
        panel->setGeometry(0, 0, c.width, 200);
        panel->SetCaptionHeight(c.captionHeight);
        panel->SetBevelOuter(c.outer);
        panel->SetBevelInner(c.inner);
        panel->SetBorderWidth(c.borderWidth);
        panel->SetButtonVisible(c.buttonVisible);
        // A child filling the client area through a layout starts below the strip.
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* child = new QWidget;
        layout->addWidget(child);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        panel->grab();  // paints
        EXPECT_EQ(panel->BtnRect(), c.button);
        EXPECT_EQ(child->geometry().top(), c.clientTop);
        // The client area is inset at the bottom as much as at the top; for the border-and-bevels
        // row, 26 - 22 = 4 gives bottom 195.
        EXPECT_EQ(child->geometry().bottom(), 199 - (c.clientTop - c.captionHeight));
    }
}

TEST(CaptionPanel, ToggleCollapsesToTheStripAndRestoresTheHeight)
{
    struct Case {
        const char* name;
        quint16 captionHeight;
        int resizeWhileCollapsed;  // 0: none
        int collapsed;
    };
    // The collapsed height is the strip plus 2 (24 for 22, 32 for 30). Expanding must bring back
    // 200 even when the panel was resized while collapsed.
    const Case cases[] = {
        {"default strip", 22, 0, 24},
        {"resized while collapsed", 22, 120, 24},
        {"taller strip", 30, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        TFECaptionPanel& panel = *host.panel;
        panel.SetCaptionHeight(c.captionHeight);
        panel.Toggle();
        EXPECT_EQ(panel.height(), c.collapsed);
        EXPECT_EQ(panel.PanelState(), psCollapsed);
        // The height before collapsing is kept to restore it later.
        EXPECT_EQ(panel.DefaultHeight(), 200);
        if (c.resizeWhileCollapsed)
            panel.resize(panel.width(), c.resizeWhileCollapsed);
        panel.Toggle();
        EXPECT_EQ(panel.height(), 200);
        EXPECT_EQ(panel.PanelState(), psExpanded);
    }
}

TEST(CaptionPanel, ExpandingWithoutARememberedHeightKeepsTheStripShowing)
{
    struct Case {
        const char* name;
        int defaultHeight;
        int expected;
    };
    // When the remembered height is at most the collapsed 24, expanding keeps 24; 25 is used as
    // given.
    const Case cases[] = {
        {"never collapsed", 0, 24},
        {"negative", -5, 24},
        {"exactly the collapsed height", 24, 24},
        {"one pixel taller", 25, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        TFECaptionPanel& panel = *host.panel;
        panel.resize(panel.width(), 24);
        // Written directly: no relayout, no height change.
        panel.SetPanelState(psCollapsed);
        panel.SetDefaultHeight(c.defaultHeight);
        EXPECT_EQ(panel.height(), 24);
        panel.Toggle();
        EXPECT_EQ(panel.height(), c.expected);
        EXPECT_EQ(panel.PanelState(), psExpanded);
    }
}

TEST(CaptionPanel, HeightInALayoutFollowsTheToggle)
{
    QScrollArea area;
    area.resize(300, 400);
    area.setWidgetResizable(true);
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    auto* panel = new TFECaptionPanel;
    auto* below = new QWidget;
    // With a fixed height, the toggle must change the height the layout obeys. Collapsing to 24
    // moves the widget below up by 180 - 24 = 156.
    panel->setFixedHeight(180);
    below->setFixedHeight(50);
    layout->addWidget(panel);
    layout->addWidget(below);
    layout->addStretch();
    area.setWidget(box);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Confirms the panel is managed by this layout, so the checks below test a layout-driven
    // height.
    EXPECT_EQ(ControllingLayout(panel), layout);
    const int belowTop = below->y();

    panel->Toggle();
    // Applies the layout now instead of waiting for the event loop.
    layout->activate();
    EXPECT_EQ(panel->height(), 24);
    EXPECT_EQ(below->y(), belowTop - 156);  // what lies below moves up
    panel->Toggle();
    layout->activate();
    EXPECT_EQ(panel->height(), 180);
    EXPECT_EQ(below->y(), belowTop);
}

TEST(CaptionPanel, ClickOnTheButtonInteriorOnlyToggles)
{
    // The default button is (178, 4, 194, 20): its edges are outside it.
    struct Case {
        const char* name;
        QPoint at;
        bool onButton;
    };
    // Only x 179..193 and y 5..19 count as the button.
    const Case cases[] = {
        {"centre", {186, 12}, true},
        {"inner top-left corner", {179, 5}, true},
        {"inner bottom-right corner", {193, 19}, true},
        {"left edge", {178, 12}, false},
        {"right edge", {194, 12}, false},
        {"top edge", {186, 4}, false},
        {"bottom edge", {186, 20}, false},
        {"caption", {60, 12}, false},
        {"client area", {100, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        QTest::mouseClick(host.panel, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(host.panel->PanelState(), c.onButton ? psCollapsed : psExpanded);
        EXPECT_EQ(host.panel->height(), c.onButton ? 24 : 200);
        // The clicked signal fires once per click, whether or not the button toggled.
        EXPECT_EQ(host.clicks, 1);  // the ordinary click, on the button as elsewhere
    }
}

TEST(CaptionPanel, HandlersReplaceTheToggle)
{
    Host host;
    TFECaptionPanel& panel = *host.panel;
    std::vector<TFECustomCaptionPanel*> buttonSenders;
    std::vector<TFECustomCaptionPanel*> captionSenders;
    // With handlers set, a button click calls OnBtnClick with the panel as sender and does not
    // toggle.
    panel.OnBtnClick = [&](TFECustomCaptionPanel* sender) { buttonSenders.push_back(sender); };
    panel.OnCaptionClick = [&](TFECustomCaptionPanel* sender) { captionSenders.push_back(sender); };

    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(186, 12));
    ASSERT_EQ(buttonSenders.size(), 1u);
    EXPECT_EQ(buttonSenders[0], &panel);
    EXPECT_EQ(panel.height(), 200);
    EXPECT_EQ(panel.PanelState(), psExpanded);

    // A click on the strip beside the button is an ordinary click only.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(60, 12));
    EXPECT_TRUE(captionSenders.empty());
    EXPECT_EQ(host.clicks, 2);

    // Called directly, because a mouse click on the strip beside the button does not reach the
    // caption handler.
    panel.CaptionClick();
    ASSERT_EQ(captionSenders.size(), 1u);
    EXPECT_EQ(panel.height(), 200);

    // Without handlers both fall back to the toggle.
    panel.OnBtnClick = nullptr;
    panel.OnCaptionClick = nullptr;
    panel.CaptionClick();
    EXPECT_EQ(panel.height(), 24);
    panel.BtnClick();
    EXPECT_EQ(panel.height(), 200);
}

TEST(CaptionPanel, PressOnTheButtonReleasedElsewhereDoesNotClick)
{
    struct Case {
        const char* name;
        bool flat;
        QPoint release;
        int restLook;
    };
    // restLook is the look drawn after a release off the button interior: flat or raised by
    // setting. Releasing on the edge (194,12) counts as off the button too.
    const Case cases[] = {
        {"flat, released on the caption", true, {60, 12}, TFECustomCaptionPanel::kButtonFlat},
        {"flat, released outside the panel", true, {205, 230}, TFECustomCaptionPanel::kButtonFlat},
        {"flat, released on the button edge", true, {194, 12}, TFECustomCaptionPanel::kButtonFlat},
        {"raised, released on the caption", false, {60, 12}, TFECustomCaptionPanel::kButtonRaised},
        {"raised, released outside the panel", false, {205, 230}, TFECustomCaptionPanel::kButtonRaised},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        SpyPanel& panel = *host.panel;
        panel.SetButtonFlat(c.flat);
        int buttonClicks = 0;
        panel.OnBtnClick = [&](TFECustomCaptionPanel*) { ++buttonClicks; };
        // Hovering first puts the button in its hover look; clearing after that leaves only looks
        // from the press onward.
        QTest::mouseMove(&panel, QPoint(186, 12));
        panel.looks.clear();
        QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(186, 12));
        ASSERT_FALSE(panel.looks.empty());
        // The press must request the pressed look last.
        EXPECT_EQ(panel.looks.back(), TFECustomCaptionPanel::kButtonPressed);
        // While pressed, moving does not change the look.
        const size_t whilePressed = panel.looks.size();
        QTest::mouseMove(&panel, QPoint(60, 12));
        EXPECT_EQ(panel.looks.size(), whilePressed);
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(panel.looks.back(), c.restLook);
        EXPECT_EQ(buttonClicks, 0);
        EXPECT_EQ(panel.height(), 200);
    }
}

TEST(CaptionPanel, FlatButtonRisesOnlyUnderTheMouse)
{
    Host host;
    SpyPanel& panel = *host.panel;
    // Starting outside the panel makes the first move a real enter.
    QTest::mouseMove(&host.window, QPoint(5, 250));
    panel.looks.clear();
    QTest::mouseMove(&panel, QPoint(60, 12));
    QTest::mouseMove(&panel, QPoint(186, 12));
    QTest::mouseMove(&panel, QPoint(178, 12));  // the edge is off the button
    QTest::mouseMove(&panel, QPoint(186, 12));
    QTest::mouseMove(&host.window, QPoint(5, 250));  // leaves the panel
    // The look alternates: it rises on entering the button interior and falls on the caption, on
    // the edge, and on leaving the panel.
    const std::vector<int> expected = {0, 1, 0, 1, 0};
    EXPECT_EQ(panel.looks, expected);

    // A raised button keeps its frame: moving over it asks for no other look.
    panel.SetButtonFlat(false);
    panel.looks.clear();
    QTest::mouseMove(&panel, QPoint(186, 12));
    QTest::mouseMove(&host.window, QPoint(5, 250));
    EXPECT_TRUE(panel.looks.empty());
}

TEST(CaptionPanel, HiddenButtonLeavesOnlyTheOrdinaryClick)
{
    Host host;
    SpyPanel& panel = *host.panel;
    // A hidden button has the all -1 rectangle, and every click, even at the old button centre, is
    // an ordinary one.
    panel.SetButtonVisible(false);
    EXPECT_EQ(panel.BtnRect(), (TFERect{-1, -1, -1, -1}));
    int buttonClicks = 0;
    panel.OnBtnClick = [&](TFECustomCaptionPanel*) { ++buttonClicks; };
    // The points include the panel's corner and the old button centre.
    const QPoint points[] = {{186, 12}, {0, 0}, {1, 1}, {60, 12}, {100, 150}};
    for (const QPoint& p : points)
        QTest::mouseClick(&panel, Qt::LeftButton, {}, p);
    EXPECT_EQ(host.clicks, 5);
    EXPECT_EQ(buttonClicks, 0);
    EXPECT_EQ(panel.height(), 200);
}

TEST(CaptionPanel, PaintShowsFrameStripAndButtonLooks)
{
    Host host;
    SpyPanel& panel = *host.panel;
    panel.SetCaption(QStringLiteral("Температура 1"));
    const QPalette& pal = panel.palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    // The bevel checks below would prove nothing if the two colours were the same.
    ASSERT_NE(light, dark);

    QImage expanded = panel.grab().toImage();
    expanded.save(BuildPicture(QStringLiteral("expanded.png")));
    // Lowered outer bevel: shadow top-left, light bottom-right.
    EXPECT_EQ(At(expanded, 5, 0), Rgb(dark));
    EXPECT_EQ(At(expanded, 0, 100), Rgb(dark));
    EXPECT_EQ(At(expanded, 5, 199), Rgb(light));
    EXPECT_EQ(At(expanded, 199, 100), Rgb(light));
    // The strip's raised frame: rows 1 and 22, columns 1 and 198.
    EXPECT_EQ(At(expanded, 50, 1), Rgb(light));
    EXPECT_EQ(At(expanded, 1, 10), Rgb(light));
    EXPECT_EQ(At(expanded, 50, 22), Rgb(dark));
    EXPECT_EQ(At(expanded, 198, 10), Rgb(dark));
    // A flat button at rest has no frame.
    EXPECT_EQ(At(expanded, 178, 4), Rgb(pal.color(QPalette::Button)));
    // The caption is written in the strip.
    bool ink = false;
    // Scans the strip left of the button for any pixel in the text colour.
    for (int x = 2; x < 176 && !ink; ++x)
        for (int y = 2; y < 22 && !ink; ++y)
            ink = At(expanded, x, y) == Rgb(pal.color(QPalette::ButtonText));
    EXPECT_TRUE(ink);

    // Pressed: sunken frame; hovered: raised frame.
    QTest::mouseMove(&panel, QPoint(186, 12));
    QImage hovered = panel.grab().toImage();
    hovered.save(BuildPicture(QStringLiteral("hovered.png")));
    EXPECT_EQ(At(hovered, 178, 4), Rgb(light));
    EXPECT_EQ(At(hovered, 193, 19), Rgb(dark));
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(186, 12));
    QImage pressed = panel.grab().toImage();
    pressed.save(BuildPicture(QStringLiteral("pressed.png")));
    EXPECT_EQ(At(pressed, 178, 4), Rgb(dark));
    EXPECT_EQ(At(pressed, 193, 19), Rgb(light));
    // Releasing on the button completes a click, which collapses the panel.
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(186, 12));

    // Collapsed: the strip alone, with the other glyph.
    ASSERT_EQ(panel.height(), 24);
    QImage collapsed = panel.grab().toImage();
    collapsed.save(BuildPicture(QStringLiteral("collapsed.png")));
    // Row 23 is the light bottom edge of the frame once only the strip shows, and the button area
    // must differ from the expanded image.
    EXPECT_EQ(At(collapsed, 5, 23), Rgb(light));
    EXPECT_NE(collapsed.copy(178, 4, 16, 16), expanded.copy(178, 4, 16, 16));
}
