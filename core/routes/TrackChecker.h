#pragma once
// The route checker: built from the server's route-list reply, it follows a
// vehicle's track point by point through the routes' objects and reports
// entering and leaving each object, the distance and driving time inside and
// outside, and speeds outside a route's band.
//
// Route-list reply: one route per line,
//   route_id TAB report mode TAB title TAB min speed TAB max speed TAB
//   speed alert "::" item TAB item ...
// each item "pnt_id|class|data" (core/routes/RouteObjects.h).

#include "core/routes/RouteObjects.h"
#include "platform/TDateTime.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TUserInfo;

// One route event, and also the point checkStatus is given.
struct TPBGTrackEvent {
    int index = 0;      // the point's position in the history's events; -1: no point seen yet
    int generated = 0;  // 0 left the object, 1 entered it, 2 below the route's minimum speed, 3 above its maximum
    int route_id = 0;
    int driverDBDID = -1;  // the driver's database id, -1 when the record carries none
    int obj_id = 0;        // the object's pnt_id
    std::int64_t time_in_sec = 0;  // seconds since the object's reference event
    TDateTime happens = 0;         // time of the point
    double lat = 0;                // degrees
    double lon = 0;
    double speed = 0;    // km/h
    double path_km = 0;  // km inside the object (leave event) or outside it (enter event)
    QString driverRemote;
    QString driverName;
    QString obj_name;  // "route title|object title"
    double cb_kmmeter = 0;   // CAN-bus odometer at the point, km
    double cb_path_km = 0;   // CAN-bus odometer km since the object's reference event
    double cb_total_fuel = 0;
    int cb_total_engtime = 0;
    std::int64_t driving_time = 0;  // seconds driving inside (leave) or outside (enter), never negative
};

// Which object a position is in: route_id -1 and empty titles for none.
struct TInObject {
    int route_id = -1;
    int point_id = 0;
    QString route_title;
    QString object_title;
};

// TPBGTrackEvent::generated
constexpr int kRouteLeft = 0;
constexpr int kRouteEntered = 1;
constexpr int kRouteBelowMinSpeed = 2;
constexpr int kRouteAboveMaxSpeed = 3;

// TTrUserPointMapObject::reports
constexpr int kReportEntering = 0;
constexpr int kReportLeaving = 1;
constexpr int kReportBoth = 2;

using TRouteEvent = std::function<void(TPBGTrackEvent&)>;

class TMyTrackChecker {
public:
    void addObject(std::unique_ptr<TTrUserPointMapObject> object);

    // Follows the track by one point, `deltaDist` km and `deltaTime` seconds
    // after the previous one (only ui.inPlaceSpeed is read). Raises the
    // events, and leaves in `pbtre` the fields the last of them set. True when
    // the point is in any object or any object changed its status.
    bool checkStatus(const TUserInfo& ui, TPBGTrackEvent& pbtre, double deltaDist,
                     std::int64_t deltaTime);
    // The first object holding the position (vehicles at time dt).
    TInObject isInObject(double lat, double lon, TDateTime dt) const;
    // The km inside the first object of that route and pnt_id; `km` is unused.
    double getKmIn(int rtID, int pntID, double km) const;
    void SetOutOfAllObjects();
    // Statuses saved as text: for each object whose title followed by "|"
    // occurs in `st`, the whole number written right after it (0 when none);
    // e.g. "Route|Depot|1\tRoute|Gate|0".
    void StrToTrackStatus(const QString& st);

    // One per object from the first checkStatus on: the reference event
    // (the first point, then the object's last change, or the last change of
    // any object while this one was outside), km and seconds inside and outside.
    std::vector<TPBGTrackEvent> prevTrckEvent;
    std::vector<double> pathInside;
    std::vector<double> pathOutside;
    std::vector<std::int64_t> drivingTimeInside;
    std::vector<std::int64_t> drivingTimeOutside;
    TDateTime prevDateTime = 0;  // time of the previous point
    TRouteEvent OnRouteEvent;
    TRouteEvent OnRouteSpeedAlertEvent;
    std::vector<std::unique_ptr<TTrUserPointMapObject>> objects;
};

// A checker from the route-list reply. A `reports` text that is not empty
// replaces every line's report mode. "-error-" or a text without routes gives
// a checker without objects.
std::unique_ptr<TMyTrackChecker> TrackCheckerFromReply(const QString& reply, const QString& reports);
