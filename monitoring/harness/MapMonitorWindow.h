#pragma once
// The harness's map window ("--window map"): the account's objects at their
// last positions as captioned GPS objects over the raster map sets of
// `--maps DIR`, or over the web tiles the settings name when no folder is
// given. The map view starts at its own start point at scale 1.

#include "core/base/Geo.h"
#include "monitoring/harness/MonitorCommandLine.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class TMapView;
class TMainIdleHandler;
class TUsersDataObject;

// The view's size in a new map window, in pixels.
constexpr int kMapWindowViewWidth = 1000;
constexpr int kMapWindowViewHeight = 700;
// The layer the objects are shown in.
inline const QString kFleetLayer = QStringLiteral("objects");

// One object's last position as the map shows it.
struct TFleetPosition {
    int id = 0;
    QString caption;  // the plate, else the model, else the id
    TMapPoint at;
    double speed = 0;   // km/h
    double course = 0;  // degrees, 0 = north
};

// The objects of the cache whose last record has a position (0, 0 means none),
// in cache order.
std::vector<TFleetPosition> FleetPositions(const TUsersDataObject& cache);
// Adds them to the view's layer kFleetLayer, each named by its id.
void AddFleetObjects(TMapView& view, const std::vector<TFleetPosition>& fleet);

// The window: the map view under its toolbar, with an idle handler of its own.
class TMapMonitorWindow : public QWidget {
    Q_OBJECT

public:
    TMapMonitorWindow();
    ~TMapMonitorWindow() override;

    TMapView* view() const { return view_; }

private:
    std::unique_ptr<TMainIdleHandler> idle_;
    TMapView* view_ = nullptr;
    bool screenshotTaken_ = false;
};

// The opener of "map": reads the map source, adds the objects of the data
// module's cache and arms HALVETORN_TEST_SCREENSHOT for the first time the
// view is idle. Null, with `error` set, when no map source can be read.
std::unique_ptr<QWidget> OpenMapWindow(const TMonitorCommandLine& options, QString* error);
