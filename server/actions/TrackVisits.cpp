/*
 * Finds when a track passes the points of routes. Records are parsed in turn, their valid GPS
 * positions go to a track checker built from the routes, and the checker's route events open and
 * close visits. The callback set in the constructor shares the finder's state: an entry appends a
 * visit and notes its index in open_, and a leave sets that visit's exit time. TrackVisitLine
 * writes one visit as a tab-separated line for the client.
 */
#include "server/actions/TrackVisits.h"

#include "core/base/Geo.h"
#include "core/base/ReplyTable.h"
#include "core/base/String_Routines.h"
#include "core/records/DeviceRecordParser.h"
#include "core/routes/TrackChecker.h"
#include "platform/Numbers.h"
#include "server/actions/HistoryActions.h"

namespace {

const QString kVisitsValidFix = QStringLiteral("A");
const QString kVisitsFullRecord = QStringLiteral("gps");
// Both the entry and the exit of every object are wanted, whatever the routes report.
const QString kReportBothText = QStringLiteral("2");
// The client reads record dates strictly.
constexpr bool kVisitsStrictDate = true;

QString Key(int routeId, int pointId)
{
    // A point is tracked per route, so the same point on two routes gives separate visits.
    return IntToStr(routeId) + u'|' + IntToStr(pointId);
}

}  // namespace

TTrackVisitFinder::TTrackVisitFinder(const QList<TRoute>& routes, TUserInfo profile)
    : checker_(TrackCheckerFromReply(RouteListText(routes), kReportBothText)), profile_(std::move(profile))
{
    checker_->OnRouteEvent = [this](TPBGTrackEvent& e) {
        const QString key = Key(e.route_id, e.obj_id);
        if (e.generated == kRouteEntered) {
            TTrackVisit visit;
            visit.pointName = e.obj_name;
            visit.in = e.happens;
            // The driver named in the current record wins, then the profile's driver, then its
            // default driver.
            visit.driver = !event_.driverNAME.isEmpty() ? event_.driverNAME
                           : !profile_.driver.isEmpty() ? profile_.driver
                                                        : profile_.def_driver;
            visit.routeId = e.route_id;
            open_.insert(key, visits_.size());
            visits_.append(visit);
        } else if (e.generated == kRouteLeft) {
            // The leave is reported at the first position outside; the visit
            // ends at the one before it.
            const auto found = open_.constFind(key);
            if (found != open_.constEnd()) {
                // lastTime_ is updated only after checkStatus returns, so here it still holds the
                // time of the previous position.
                visits_[*found].out = lastTime_;
                open_.erase(found);
            }
        }
    };
}

TTrackVisitFinder::~TTrackVisitFinder() = default;

void TTrackVisitFinder::Add(QStringView record)
{
    if (!ParseCarEventRecord(record, profile_, previous_, kVisitsStrictDate, event_))
        return;
    // Kept for every parsed record, even ones skipped below, since each record is parsed against
    // the one before it.
    previous_ = event_;
    // Only full records with a valid fix and nonzero coordinates become track points, and index_
    // counts only these.
    if (event_.tip != kVisitsFullRecord || event_.gps.valid != kVisitsValidFix ||
        event_.r_lat == 0 || event_.r_lon == 0)
        return;
    TPBGTrackEvent point;
    point.index = index_++;
    point.happens = event_.addedDT;
    point.lat = event_.r_lat;
    point.lon = event_.r_lon;
    point.speed = event_.r_speed;
    point.driverRemote = event_.driverREMOTE;
    point.driverName = event_.driverNAME;
    point.cb_kmmeter = event_.cb_kmmeter;
    // Distance and time are measured from the previous accepted point; the first point passes zero
    // for both.
    const double km = havePoint_ ? DistanceKm(lastLat_, lastLon_, point.lat, point.lon) : 0;
    const std::int64_t seconds = havePoint_ ? SecondsBetween(point.happens, lastTime_) : 0;
    checker_->checkStatus(profile_, point, km, seconds);
    havePoint_ = true;
    lastLat_ = point.lat;
    lastLon_ = point.lon;
    lastTime_ = point.happens;
}

QString TrackVisitLine(const TTrackVisit& visit)
{
    // A visit that is still open has out 0, which gives an empty exit field.
    return PlainFieldText(visit.pointName) + u'\t' + DateTimeToIsoText(visit.in) + u'\t' +
           (visit.out == 0 ? QString() : DateTimeToIsoText(visit.out)) + u'\t' + PlainFieldText(visit.driver) + u'\t' +
           IntToStr(visit.routeId);
}
