/*
 * Builds the map window that shows where each object of the fleet was last seen. FleetPositions
 * pairs the users cache's infos and events by index into plain positions, AddFleetObjects turns
 * each position into a labelled map object with a GPS glyph, and OpenMapWindow ties these
 * together: it creates the window, loads a map set, adds the fleet when a users cache exists and
 * sizes the window. The window owns the idle handler that its view is built with.
 */
#include "monitoring/harness/MapMonitorWindow.h"

#include "app/data/uDataUnit.h"
#include "monitoring/mapview/MapSources.h"
#include "monitoring/harness/TestScreenshot.h"
#include "monitoring/map/uMapObjects.h"
#include "monitoring/map/uMapPainters.h"
#include "monitoring/mapview/uMapView.h"

#include <QDir>

#include <algorithm>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The GPS glyph's size in pixels.
constexpr int kFleetGlyphSize = 10;

}  // namespace

std::vector<TFleetPosition> FleetPositions(const TUsersDataObject& cache)
{
    std::vector<TFleetPosition> fleet;
    // Infos and events are paired by index, so entries past the shorter list are dropped: 5 infos
    // and 3 events give at most 3 positions.
    const std::size_t count = std::min(cache.UI.size(), cache.CE.size());
    for (std::size_t i = 0; i < count; ++i) {
        const TCarEvent& ev = cache.CE[i];
        // An event with both coordinates zero is left out of the fleet.
        if (ev.r_lat == 0 && ev.r_lon == 0)
            continue;
        const TUserInfo& ui = cache.UI[i];
        TFleetPosition p;
        p.id = ui.id;
        // The caption falls back from the trimmed plate to the trimmed model to the id, so a plate
        // of only spaces shows the model.
        p.caption = !ui.reg_number.trimmed().isEmpty() ? ui.reg_number.trimmed()
                    : !ui.model.trimmed().isEmpty()    ? ui.model.trimmed()
                                                       : QString::number(ui.id);
        p.at = {ev.r_lat, ev.r_lon};
        p.speed = ev.r_speed;
        p.course = ev.r_direction;
        fleet.push_back(p);
    }
    return fleet;
}

void AddFleetObjects(TMapView& view, const std::vector<TFleetPosition>& fleet)
{
    for (const TFleetPosition& p : fleet) {
        auto obj = std::make_unique<TLabeledMapObject>(&view, true);
        obj->SetCoord(p.at);
        auto glyph = std::make_unique<TGPSPObject>();
        glyph->size = kFleetGlyphSize;
        glyph->visible = true;
        glyph->speed = float(p.speed);
        glyph->angle = float(p.course);
        obj->SetPaintObject(std::move(glyph));
        // Captions are markup, which has no escapes: angle brackets of a
        // plate become their single-quote look-alikes, so they show.
        QString caption = p.caption;
        caption.replace(QLatin1Char('<'), QChar(0x2039)).replace(QLatin1Char('>'), QChar(0x203A));
        obj->SetCaption(QStringLiteral("<b>") + caption + QStringLiteral("</b>"));
        // Each object is added to the fleet layer under its id as text.
        view.AddObject(kFleetLayer, QString::number(p.id), std::move(obj));
    }
}

TMapMonitorWindow::TMapMonitorWindow() : idle_(std::make_unique<TMainIdleHandler>())
{
    setWindowTitle(QStringLiteral("Halvetorn - карта"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new TMapView(this, idle_.get());
    layout->addWidget(view_, 1);
    // The screenshot hook pictures the window the first time the view is
    // settled after a paint.
    connect(view_, &TMapView::painted, this, [this] {
        // The picture is taken once, only when a screenshot file is set and the view is idle; the
        // single shot defers saving until after this paint handler returns.
        if (screenshotTaken_ || TestScreenshotFile().isEmpty() || !view_->IsIdle())
            return;
        screenshotTaken_ = true;
        QTimer::singleShot(0, this, [this] { SaveTestScreenshotAndQuit(*this); });
    });
}

TMapMonitorWindow::~TMapMonitorWindow()
{
    // The view goes before the idle handler it is registered with.
    delete view_;
    view_ = nullptr;
}

std::unique_ptr<QWidget> OpenMapWindow(const TMonitorCommandLine& options, QString* error)
{
    auto window = std::make_unique<TMapMonitorWindow>();
    TMapView* view = window->view();
    view->resize(kMapWindowViewWidth, kMapWindowViewHeight);
    // A given folder must exist and yield exactly one read result of 1, else error is set and no
    // window is returned, so error must not be null.
    if (!options.mapsFolder.isEmpty()) {
        if (!QDir(options.mapsFolder).exists()) {
            *error = QStringLiteral("the map folder ") + options.mapsFolder + QStringLiteral(" does not exist");
            return nullptr;
        }
        if (view->ReadMapStructure(options.mapsFolder, nullptr, false) != 1) {
            *error = QStringLiteral("no map set could be read under ") + options.mapsFolder;
            return nullptr;
        }
    } else {
        const QString tiles = TileRootFolder();
        if (tiles.isEmpty()) {
            *error = QStringLiteral("the tile folder cannot be made");
            return nullptr;
        }
        // Without a folder the structure comes from the tile root, and the read's result is not
        // checked.
        view->ReadMapStructure(QString(), LoadMapStructure(tiles), false);
    }
    if (DM != nullptr && DM->UsersCache)
        AddFleetObjects(*view, FleetPositions(*DM->UsersCache));
    // The window is the view's size plus the toolbar's suggested height, or nothing extra without
    // a toolbar.
    const int barHeight = view->controls().toolBar ? view->controls().toolBar->sizeHint().height() : 0;
    window->resize(kMapWindowViewWidth, kMapWindowViewHeight + barHeight);
    return window;
}
