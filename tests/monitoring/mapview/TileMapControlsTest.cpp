/*
 * Checks the tile map source's controls: a zoom panel with plus and minus buttons and a slider,
 * and a set of style buttons. The controls are placed either on a bare view or on a full map
 * view's toolbar. A fixture links a source to a bare view through hooks that report a fixed centre
 * and capture each map the source shows. The free tests hand sources to a map view inside a host
 * widget, swap sources to see controls come and go, and destroy a view mid-download to see every
 * fetch cancelled. In every test the controls factory is set before the source gets its view.
 */
#include "monitoring/mapview/TileMapControls.h"

#include "monitoring/map/uMapViewInterface.h"
#include "monitoring/mapview/uMapView.h"
#include "tests/support/lib/FakeMapSource.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A bare map view: a widget the source's controls are placed on.
class BareView : public QWidget, public TMapViewInterface {
public:
    // Declines every request: no menu item is chosen (-1) and no properties are edited, so the
    // view only gives the controls a parent widget and a size.
    int PopupObjectMenu(const TMapMenuModel&, QPoint) override { return -1; }
    bool EditObjectProperties(TObjectDialogKind, TObjectProperties&) override { return false; }
};

// Builds a tile source on a bare 400 by 300 view and keeps pointers to the zoom panel and style
// buttons the factory created; either pointer is null if no such child was made, which each test
// checks first.
class TileControlsTest : public ::testing::Test {
protected:
    // folder_ is declared before source_, so it already exists when its path is read here; source
    // and view are linked both ways before AddMapControls runs, and the controls end up as
    // children of view_.
    TileControlsTest() : source_(folder_.Path() + QLatin1Char('/'))
    {
        view_.resize(400, 300);
        view_.ms = &source_;
        source_.mapView = &view_;
        source_.setControlsFactory([](TGoogleMapStructure& s) { AddTileMapControls(s); });
        TTileViewHooks hooks;
        // A fixed centre, and a hook that keeps each map the source shows, so tests can read the
        // zoom of the latest map from shown_.
        hooks.centre = [] { return TMapPoint{42.6959, 23.3232}; };
        hooks.setMap = [this](const std::shared_ptr<TAMap>& map) { shown_ = map; };
        source_.setViewHooks(hooks);
        source_.AddMapControls();
        view_.show();
        panel_ = view_.findChild<TTileZoomPanel*>();
        buttons_ = view_.findChild<TTileStyleButtons*>();
    }
    // Members are destroyed in reverse order, so view_ goes before source_ and takes the panel
    // with it; the source's slider pointer is cleared here first.
    ~TileControlsTest() override { source_.setSlider(nullptr); }

    ScratchFolder folder_;
    TGoogleMapStructure source_;
    BareView view_;
    std::shared_ptr<TAMap> shown_;
    TTileZoomPanel* panel_ = nullptr;
    TTileStyleButtons* buttons_ = nullptr;
};

TEST_F(TileControlsTest, PanelSitsAtTheTopRightAndFollowsTheView)
{
    ASSERT_TRUE(panel_);
    // The panel is 20 by 144 and sits 30 pixels in from the right edge and 10 down: at width 400
    // its left edge is 370, and after the resize to 500 it moves to 470 without any call from the
    // test.
    EXPECT_EQ(panel_->geometry(), QRect(400 - 30, 10, 20, 144));
    view_.resize(500, 300);
    EXPECT_EQ(panel_->pos(), QPoint(500 - 30, 10));
    EXPECT_EQ(panel_->TrackBar->Min(), TGoogleMapStructure::kMinZoom);
    EXPECT_EQ(panel_->TrackBar->Max(), TGoogleMapStructure::kMaxZoom);
    EXPECT_EQ(panel_->TrackBar->Position(), TGoogleMapStructure::kNewSourceZoom);
    EXPECT_EQ(panel_->plusButton->toolTip(), view_.map_labels.label_ZoomInMap);
    EXPECT_EQ(panel_->minusButton->toolTip(), view_.map_labels.label_ZoomOutMap);
}

TEST_F(TileControlsTest, PlusAndMinusChangeTheZoomThroughTheSlider)
{
    ASSERT_TRUE(panel_);
    // The cases run in order on one fixture, so each zoom follows from the one before: plus goes
    // one step above the starting zoom to 8, plus again to 9, and minus back to 8.
    const struct {
        const char* name;
        QPushButton* button;
        int zoom;
    } cases[] = {
        {"plus", panel_->plusButton, 8},
        {"plus again", panel_->plusButton, 9},
        {"minus", panel_->minusButton, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The slider moves at once, but the source's zoom and the shown map only arrive with
        // mapZoomChanged, hence the wait of up to five seconds.
        QSignalSpy zoomed(&source_, &TGoogleMapStructure::mapZoomChanged);
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(panel_->TrackBar->Position(), c.zoom);
        ASSERT_TRUE(zoomed.wait(5000));
        EXPECT_EQ(source_.Current_zoom(), c.zoom);
        ASSERT_TRUE(shown_);
        EXPECT_EQ(shown_->zoomLevel, c.zoom);
    }
    // The slider stops at the highest zoom.
    source_.setCurrent_zoom(TGoogleMapStructure::kMaxZoom);
    // With the zoom already at kMaxZoom, a further plus leaves the slider at the maximum.
    QTest::mouseClick(panel_->plusButton, Qt::LeftButton);
    EXPECT_EQ(panel_->TrackBar->Position(), TGoogleMapStructure::kMaxZoom);
}

TEST_F(TileControlsTest, StyleButtonsChooseTheStyleAndShowIt)
{
    ASSERT_TRUE(buttons_);
    // Only the three buttons named MAP, SAT and OPS exist.
    EXPECT_EQ(buttons_->findChildren<QToolButton*>().size(), 3) << "no relief button";
    EXPECT_TRUE(buttons_->ms_BTN_MAP->isChecked());
    // The buttons act as an exclusive group: clicking OPS sets the style and unchecks MAP.
    QTest::mouseClick(buttons_->ms_BTN_OPS, Qt::LeftButton);
    EXPECT_EQ(source_.mapStyle(), TGMapStyle::gms_OpenStreet);
    EXPECT_TRUE(buttons_->ms_BTN_OPS->isChecked());
    EXPECT_FALSE(buttons_->ms_BTN_MAP->isChecked());
    // A style set on the source rather than by a click is also shown: the hybrid style checks the
    // SAT button, whose tooltip comes from the view's labels.
    source_.ChangeMapStyle(TGMapStyle::gms_Hybrid);
    EXPECT_TRUE(buttons_->ms_BTN_SAT->isChecked());
    EXPECT_EQ(buttons_->ms_BTN_SAT->toolTip(), view_.map_labels.label_map_SAT);
}

// The tile source on a map view in a container, as a monitoring window holds it.
TEST(TileSourceOnTheMapView, ControlsGoOnTheToolbarAndTheSliderZoomsTheView)
{
    ScratchFolder tiles;
    QWidget host;
    auto layout = new QVBoxLayout(&host);
    auto view = new TMapView(&host);
    layout->addWidget(view);
    view->setFixedSize(400, 300);
    auto owned = std::make_unique<TGoogleMapStructure>(tiles.Path() + QLatin1Char('/'));
    TGoogleMapStructure* source = owned.get();
    source->setControlsFactory([](TGoogleMapStructure& s) { AddTileMapControls(s); });
    view->ReadMapStructure(QString(), std::move(owned), false);
    host.show();

    // The view reports kStartZoom for the source it was just given.
    EXPECT_EQ(view->GetZoomLevel(), TGoogleMapStructure::kStartZoom);
    ASSERT_TRUE(view->controls().toolBar);
    // On a full view the style buttons are found on its toolbar by object name, not as a
    // TTileStyleButtons group.
    auto map = view->controls().toolBar->findChild<QToolButton*>(QStringLiteral("ms_BTN_MAP"));
    auto ops = view->controls().toolBar->findChild<QToolButton*>(QStringLiteral("ms_BTN_OPS"));
    ASSERT_TRUE(map && ops);
    EXPECT_TRUE(map->isChecked());
    EXPECT_FALSE(view->findChild<TTileStyleButtons*>()) << "no second set beside the panel";

    QTest::mouseClick(ops, Qt::LeftButton);
    EXPECT_EQ(source->mapStyle(), TGMapStyle::gms_OpenStreet);
    EXPECT_TRUE(ops->isChecked());
    EXPECT_FALSE(map->isChecked());

    // The zoom panel still sits on the view itself.
    auto panel = view->findChild<TTileZoomPanel*>();
    ASSERT_TRUE(panel);
    QSignalSpy zoomed(source, &TGoogleMapStructure::mapZoomChanged);
    QTest::mouseClick(panel->plusButton, Qt::LeftButton);
    ASSERT_TRUE(zoomed.wait(5000));
    // One plus step makes the view's zoom kStartZoom + 1. Since OPS was chosen above, the current
    // map's file path holds the opstr folder for that zoom.
    EXPECT_EQ(view->GetZoomLevel(), TGoogleMapStructure::kStartZoom + 1);
    ASSERT_TRUE(view->CurrentMap());
    EXPECT_TRUE(view->CurrentMap()->filen.contains(QStringLiteral("/opstr/%1/").arg(TGoogleMapStructure::kStartZoom + 1)))
        << view->CurrentMap()->filen.toStdString();
}

// A tile source whose controls go on the view it is given to.
std::unique_ptr<TGoogleMapStructure> TileSource(const ScratchFolder& tiles)
{
    auto source = std::make_unique<TGoogleMapStructure>(tiles.Path() + QLatin1Char('/'));
    source->setControlsFactory([](TGoogleMapStructure& s) { AddTileMapControls(s); });
    return source;
}

// A non-tile source with a single gray 1000 by 1000 image; it gives the view a source that brings
// no tile controls.
std::unique_ptr<FakeMapSource> RasterSource()
{
    auto fake = std::make_unique<FakeMapSource>();
    fake->Add(QStringLiteral("big.png"), {43.0, 23.0}, {42.0, 24.0}, {1000, 1000}, Qt::gray);
    return fake;
}

TEST(TileSourceOnTheMapView, ItsControlsGoWithItAndANewTileSourceBringsItsOwn)
{
    ScratchFolder tiles;
    QWidget host;
    auto layout = new QVBoxLayout(&host);
    auto view = new TMapView(&host);
    layout->addWidget(view);
    view->setFixedSize(400, 300);
    // What the view's toolbar holds of its own.
    view->ReadMapStructure(QString(), RasterSource(), false);
    ASSERT_TRUE(view->controls().toolBar);
    // Counted while only the raster source is shown, as the baseline the tile controls are
    // measured against.
    const int ownActions = int(view->controls().toolBar->actions().size());
    // Style buttons are matched by the ms_BTN_ prefix of their object names.
    const auto styleButtons = [&] {
        return view->controls().toolBar->findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^ms_BTN_")));
    };
    const auto expectNoTileControls = [&] {
        EXPECT_EQ(view->findChildren<TTileZoomPanel*>().size(), 0);
        EXPECT_EQ(styleButtons().size(), 0);
        EXPECT_EQ(int(view->controls().toolBar->actions().size()), ownActions) << "no separator is left either";
    };
    // Exactly one panel, which must be this source's own slider, plus four toolbar actions;
    // clicking OPS must then change this source's style, not an earlier one's.
    const auto expectOneSetFor = [&](TGoogleMapStructure* source) {
        const auto panels = view->findChildren<TTileZoomPanel*>();
        ASSERT_EQ(panels.size(), 1);
        EXPECT_EQ(source->slider(), static_cast<TTileZoomSlider*>(panels.front()));
        EXPECT_EQ(styleButtons().size(), 3);
        EXPECT_EQ(int(view->controls().toolBar->actions().size()), ownActions + 4) << "three style buttons and a separator";
        auto ops = view->controls().toolBar->findChild<QToolButton*>(QStringLiteral("ms_BTN_OPS"));
        ASSERT_TRUE(ops);
        QTest::mouseClick(ops, Qt::LeftButton);
        EXPECT_EQ(source->mapStyle(), TGMapStyle::gms_OpenStreet);
    };
    host.show();
    expectNoTileControls();

    // A tile source after the raster one: its controls come although the
    // toolbar is not new.
    auto first = TileSource(tiles);
    TGoogleMapStructure* firstSource = first.get();
    view->ReadMapStructure(QString(), std::move(first), false);
    expectOneSetFor(firstSource);

    // Another tile source: the first one's controls go with it.
    auto second = TileSource(tiles);
    TGoogleMapStructure* secondSource = second.get();
    // Were the first source's controls kept, the panel and button counts below would be doubled.
    view->ReadMapStructure(QString(), std::move(second), false);
    expectOneSetFor(secondSource);

    // A raster source: no tile controls stay.
    view->ReadMapStructure(QString(), RasterSource(), false);
    expectNoTileControls();
    // Controls only scheduled for deleteLater would still be found before this flush. The first
    // check passing means they had already left the view, and the second that nothing came back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectNoTileControls();
}

TEST(TileSourceOnTheMapView, ViewGoingWhileTilesAreFetchedCancelsEveryDownload)
{
    ScratchFolder tiles;
    std::atomic<int> started{0};
    std::atomic<int> cancelled{0};
    {
        QWidget host;
        auto layout = new QVBoxLayout(&host);
        auto view = new TMapView(&host);
        layout->addWidget(view);
        view->setFixedSize(800, 600);
        auto source = std::make_unique<TGoogleMapStructure>(tiles.Path() + QLatin1Char('/'));
        TTileUrlTemplates templates;
        templates.map = QStringLiteral("http://tiles.test/{z}/{x}/{y}.png");
        source->setUrlTemplates(templates);
        // A server that never answers.
        source->setFetcher([&](const QString&, const std::atomic<bool>& cancel) {
            ++started;
            // Blocks the worker until the source raises the cancel flag; only then does it count
            // the cancellation and return an empty result.
            cancel.wait(false);
            ++cancelled;
            return TTileFetchResult{};
        });
        TGoogleMapStructure* s = source.get();
        view->ReadMapStructure(QString(), std::move(source), false);
        host.show();
        // Waits until kMaxDownloads fetches are blocked at once; the next check shows more loaders
        // were opened than fetches started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return started == TGoogleMapStructure::kMaxDownloads; }, 10000));
        EXPECT_GT(s->openedLoaders(), TGoogleMapStructure::kMaxDownloads) << "the rest wait for a slot";
    }
    // Host, view and source were destroyed at the end of the block; posted events are flushed
    // before counting.
    QCoreApplication::sendPostedEvents();
    // Every started fetch returned through cancellation, no queued loader started, and no .na file
    // is left in the tile folder.
    EXPECT_EQ(cancelled.load(), started.load());
    EXPECT_EQ(started.load(), TGoogleMapStructure::kMaxDownloads);
    EXPECT_TRUE(QDir(tiles.Path()).entryList({QStringLiteral("*.na")}, QDir::Files).isEmpty());
}

TEST(TileStylePictures, EachStyleHasItsOwnPicture)
{
    // Three codes give 24 by 24 pictures, each opaque at its centre and different from the others;
    // code 1013 gives a picture that is transparent at the centre.
    const QImage map = TileStylePicture(1011).toImage();
    const QImage sat = TileStylePicture(1012).toImage();
    const QImage osm = TileStylePicture(1014).toImage();
    for (const QImage* image : {&map, &sat, &osm}) {
        EXPECT_EQ(image->size(), QSize(24, 24));
        EXPECT_GT(qAlpha(image->pixel(12, 12)), 0);
    }
    EXPECT_NE(map, sat);
    EXPECT_NE(map, osm);
    EXPECT_NE(sat, osm);
    EXPECT_EQ(qAlpha(TileStylePicture(1013).toImage().pixel(12, 12)), 0);
}

}  // namespace
