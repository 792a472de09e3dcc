#include "core/routes/TrackChecker.h"

#include "core/base/String_Routines.h"
#include "core/records/UserInfo.h"
#include "platform/Numbers.h"

#include <algorithm>

namespace {

// The CAN-bus odometer counts to 1,000,000 km and starts again at 0; a fall
// of more than 800,000 km between two points is taken for such a wrap.
constexpr double kOdometerWrapKm = 1000000;
constexpr double kOdometerWrapFallKm = 800000;

// Defaults of a route line's fields.
constexpr int kDefaultRouteId = -1;
constexpr int kDefaultReports = kReportBoth;
constexpr int kDefaultSpeedMin = 0;
constexpr int kDefaultSpeedMax = 200;
constexpr int kDefaultSpeedAlert = 1;

void Label(TPBGTrackEvent& event, const TTrUserPointMapObject& object)
{
    event.route_id = object.route_id;
    event.obj_id = object.pnt_id;
    event.obj_name = object.title;
}

bool Reported(int reports, bool entering)
{
    return reports == kReportBoth || (reports == kReportEntering && entering) ||
           (reports == kReportLeaving && !entering);
}

}  // namespace

void TMyTrackChecker::addObject(std::unique_ptr<TTrUserPointMapObject> object)
{
    if (object)
        objects.push_back(std::move(object));
}

bool TMyTrackChecker::checkStatus(const TUserInfo& ui, TPBGTrackEvent& pbtre, double deltaDist,
                                  std::int64_t deltaTime)
{
    const std::size_t count = objects.size();
    // The first point is every object's first reference event (and so for an
    // object added after the track began).
    if (prevTrckEvent.size() < count) {
        prevTrckEvent.resize(count, pbtre);
        pathInside.resize(count, 0);
        pathOutside.resize(count, 0);
        drivingTimeInside.resize(count, 0);
        drivingTimeOutside.resize(count, 0);
    }

    bool result = false;
    for (std::size_t i = 0; i < count; ++i) {
        TTrUserPointMapObject& object = *objects[i];
        if (object.InsideAt(pbtre.lat, pbtre.lon, pbtre.happens)) {
            object.new_in_status = 1;
            pathInside[i] += deltaDist;
            // Inside, a point repeating the previous one's time drives no time.
            if (pbtre.speed >= ui.inPlaceSpeed && pbtre.happens != prevDateTime)
                drivingTimeInside[i] += deltaTime;
            result = true;
        } else {
            object.new_in_status = 0;
            pathOutside[i] += deltaDist;
            if (pbtre.speed >= ui.inPlaceSpeed)
                drivingTimeOutside[i] += deltaTime;
        }

        // Speed alerts judge by the status at the previous point.
        if (object.in_status == 1 && OnRouteSpeedAlertEvent && object.rSpeedAlert != 0 &&
            (pbtre.speed < object.rSpeedMin || pbtre.speed > object.rSpeedMax)) {
            Label(pbtre, object);
            pbtre.generated = pbtre.speed < object.rSpeedMin ? kRouteBelowMinSpeed : kRouteAboveMaxSpeed;
            OnRouteSpeedAlertEvent(pbtre);
        }

        if (object.new_in_status == object.in_status)
            continue;
        result = true;
        const bool entering = object.new_in_status == 1;

        if (OnRouteEvent && Reported(object.reports, entering)) {
            const TPBGTrackEvent& reference = prevTrckEvent[i];
            pbtre.cb_path_km = pbtre.cb_kmmeter - reference.cb_kmmeter;
            if (pbtre.cb_path_km < -kOdometerWrapFallKm)
                pbtre.cb_path_km = kOdometerWrapKm - reference.cb_kmmeter + pbtre.cb_kmmeter;
            Label(pbtre, object);
            pbtre.generated = object.new_in_status;
            std::int64_t& drivingTime = entering ? drivingTimeOutside[i] : drivingTimeInside[i];
            // The km inside keep growing over the whole track; the km outside
            // restart at every change (below).
            pbtre.path_km = entering ? pathOutside[i] : pathInside[i];
            pbtre.driving_time = std::max<std::int64_t>(drivingTime, 0);
            drivingTime = 0;
            pbtre.time_in_sec = reference.index == -1 ? 0 : SecondsBetween(reference.happens, pbtre.happens);
            prevTrckEvent[i] = pbtre;
            if (entering) {
                OnRouteEvent(pbtre);
            } else if (pbtre.index > 0) {
                // A leave is reported at the last point inside.
                const int index = pbtre.index;
                --pbtre.index;
                OnRouteEvent(pbtre);
                pbtre.index = index;
            }
        }

        // Outside distance and time count from the last change of any object.
        // The objects before i already carry their new status.
        for (std::size_t j = 0; j < count; ++j) {
            if (objects[j]->in_status != 0)
                continue;
            pathOutside[j] = 0;
            drivingTimeOutside[j] = 0;
            prevTrckEvent[j] = pbtre;
        }

        object.in_status = object.new_in_status;
        drivingTimeInside[i] = 0;
        drivingTimeOutside[i] = 0;
    }
    prevDateTime = pbtre.happens;
    return result;
}

TInObject TMyTrackChecker::isInObject(double lat, double lon, TDateTime dt) const
{
    TInObject found;
    for (const auto& object : objects) {
        if (!object->InsideAt(lat, lon, dt))
            continue;
        found.route_id = object->route_id;
        found.point_id = object->pnt_id;
        QString rest = object->title;
        found.route_title = ExtractToken(rest);
        found.object_title = rest;
        break;
    }
    return found;
}

double TMyTrackChecker::getKmIn(int rtID, int pntID, double) const
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->route_id == rtID && objects[i]->pnt_id == pntID)
            return i < pathInside.size() ? pathInside[i] : 0;
    }
    return 0;
}

void TMyTrackChecker::SetOutOfAllObjects()
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        objects[i]->in_status = 0;
        if (i < pathInside.size()) {
            pathInside[i] = 0;
            pathOutside[i] = 0;
            drivingTimeInside[i] = 0;
            drivingTimeOutside[i] = 0;
        }
    }
}

void TMyTrackChecker::StrToTrackStatus(const QString& st)
{
    for (const auto& object : objects) {
        const QString needle = object->title + u'|';
        const qsizetype p = st.indexOf(needle);
        if (p < 0)
            continue;
        const qsizetype start = p + needle.size();
        qsizetype end = start;
        if (end < st.size() && st[end] == u'-')
            ++end;
        while (end < st.size() && st[end] >= u'0' && st[end] <= u'9')
            ++end;
        object->in_status = StrToIntDef(QStringView(st).sliced(start, end - start), 0);
    }
}

std::unique_ptr<TMyTrackChecker> TrackCheckerFromReply(const QString& reply, const QString& reports)
{
    auto checker = std::make_unique<TMyTrackChecker>();
    const QStringView tab(u"\t");
    // Lines end in CR, LF or CR LF; an empty line holds no route.
    QStringView text(reply);
    while (!text.isEmpty()) {
        qsizetype end = 0;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        QStringView rest = text.first(end);
        text = text.sliced(std::min(end + 1, text.size()));

        const int routeId = StrToIntDef(ExtractTokenView(rest, tab), kDefaultRouteId);
        const QStringView lineReports = ExtractTokenView(rest, tab);
        const QString routeTitle = ExtractTokenView(rest, tab).toString();
        const int speedMin = StrToIntDef(ExtractTokenView(rest, tab), kDefaultSpeedMin);
        const int speedMax = StrToIntDef(ExtractTokenView(rest, tab), kDefaultSpeedMax);
        const int speedAlert = StrToIntDef(ExtractTokenView(rest, u"::"), kDefaultSpeedAlert);
        // The caller's report mode wins over the line's.
        const int mode = StrToIntDef(reports.isEmpty() ? lineReports : QStringView(reports), kDefaultReports);

        while (!rest.isEmpty()) {
            std::unique_ptr<TTrUserPointMapObject> object =
                CreateRouteObject(ExtractTokenView(rest, tab).toString());
            if (!object)
                continue;
            // The trip search finds the departure and arrival places by this title.
            object->title = routeTitle + u'|' + object->title;
            object->reports = mode;
            object->route_id = routeId;
            object->rSpeedMin = speedMin;
            object->rSpeedMax = speedMax;
            object->rSpeedAlert = speedAlert;
            checker->addObject(std::move(object));
        }
    }
    return checker;
}
