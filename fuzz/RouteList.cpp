// The route-list reader on arbitrary text, then the checker it built at work:
// a short track through every object's own position, the statuses read back
// from the text, and the map-object key reader against its plain definition.
#include "FuzzSupport.h"

#include "core/routes/TrackChecker.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <optional>
#include <typeinfo>

namespace {

// Bounds the test track, which starts with two fixed points and grows by two per object; since its
// size stays even, it never passes 64.
constexpr std::size_t kMostTrackPoints = 64;
constexpr qsizetype kMostKeysCompared = 200;
constexpr int kMostVerticesCompared = 64;

void CheckObject(const TTrUserPointMapObject& object)
{
    FuzzCheck(object.title.contains(u'|'));
    if (const auto* line = dynamic_cast<const TTrUserLineObject*>(&object)) {
        // A line of n vertices must give four points per segment: 3 vertices give 2 segments and 8
        // points. The max keeps 0 or 1 vertex at 0 segments, instead of a negative count cast to a
        // huge size.
        const auto quads = static_cast<std::size_t>(std::max(line->cVertices - 1, 0));
        FuzzCheck(line->getPoints().size() == 4 * quads);
    } else if (typeid(object) == typeid(TTrUserPolygonObject)) {
        const auto& polygon = static_cast<const TTrUserPolygonObject&>(object);
        FuzzCheck(polygon.cVertices >= 0 && polygon.getPoints().size() == static_cast<std::size_t>(polygon.cVertices));
    } else if (const auto* car = dynamic_cast<const TTrCarObject*>(&object)) {
        // A car object must hold one date per point.
        FuzzCheck(car->dates.size() == car->points.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is a mode byte, so an empty input has nothing to read.
    if (size < 1)
        return 0;
    const QString reply = FuzzText(data + 1, size - 1, (data[0] & 0x01) != 0);
    // Bit 1 of the mode byte chooses between the reports text "2" and a null string.
    const QString reports = (data[0] & 0x02) != 0 ? QStringLiteral("2") : QString();
    const auto checker = TrackCheckerFromReply(reply, reports);
    // A checker must come back for any text at all.
    FuzzCheck(checker != nullptr);
    for (const auto& object : checker->objects)
        CheckObject(*object);

    // Route events may only be entries or exits, with no negative driving time or index.
    checker->OnRouteEvent = [](TPBGTrackEvent& e) {
        FuzzCheck(e.generated == kRouteEntered || e.generated == kRouteLeft);
        FuzzCheck(e.driving_time >= 0 && e.index >= 0);
    };
    checker->OnRouteSpeedAlertEvent = [](TPBGTrackEvent& e) {
        FuzzCheck(e.generated == kRouteBelowMinSpeed || e.generated == kRouteAboveMaxSpeed);
    };
    TUserInfo ui;
    ui.inPlaceSpeed = 5;
    const TDateTime start = EncodeDateTime(2024, 1, 1, 12, 0, 0);
    // Each object adds its position at the start time and its centre point.
    std::vector<TMapPoint> track = {MapPoint(0, 0), MapPoint(42.5, 23.5)};
    for (const auto& object : checker->objects) {
        if (track.size() >= kMostTrackPoints)
            break;
        track.push_back(object->getLatLon(start));
        track.push_back(MapPoint(object->cLat, object->cLon));
    }
    for (std::size_t k = 0; k < track.size(); ++k) {
        TPBGTrackEvent point;
        point.index = static_cast<int>(k);
        // k/2 puts each pair of points in the same minute: points 0 and 1 at start, points 2 and 3
        // sixty seconds later.
        point.happens = IncSecond(start, 60 * static_cast<std::int64_t>(k / 2));
        point.lat = track[k].latuide;
        point.lon = track[k].longtuide;
        // Speeds step by 37 modulo 160, so they stay within 0..159: k=5 gives 25.
        point.speed = static_cast<double>((k * 37) % 160);
        // The multiplier spreads values over 0..999999: k=3 gives 200009.
        point.cb_kmmeter = static_cast<double>((k * 400003) % 1000000);
        const bool held = checker->checkStatus(ui, point, 1.5, k % 3 == 0 ? -60 : 60);
        // checkStatus must leave the point's index as it was.
        FuzzCheck(point.index == static_cast<int>(k));
        // When the status is not held, the point must lie in no route, with no titles.
        if (!held) {
            const TInObject found = checker->isInObject(point.lat, point.lon, point.happens);
            FuzzCheck(found.route_id == -1 && found.route_title.isEmpty() && found.object_title.isEmpty());
        }
    }
    checker->StrToTrackStatus(reply);
    checker->SetOutOfAllObjects();

    // The one-pass key reader gives what the plain search gives, a null text
    // where it gives one, and its vertices by number what their keys give.
    const TPipeKeyValues keys(reply);
    // QString == treats null and empty as equal, so null-ness is compared on its own.
    auto same = [&reply, &keys](const QString& key) {
        const QString plain = GetPipeKeyValue(reply, key);
        const QString read = keys.Value(key);
        FuzzCheck(plain == read && plain.isNull() == read.isNull());
        // Contains must be true exactly when "|key=" occurs in the text.
        FuzzCheck(keys.Contains(key) == reply.contains(u'|' + key + u'='));
    };
    const QStringList found = keys.Keys();
    for (qsizetype k = 0; k < found.size() && k < kMostKeysCompared; ++k)
        same(found[k]);
    // The keys "coord.00.lat" and "coord.+0.lat" must be read as literal keys, just as the plain
    // search reads them.
    for (const QString& key : {QStringLiteral("objectsCount"), QStringLiteral("coord.0.lat"), QStringLiteral("coord.00.lat"),
                               QStringLiteral("coord.+0.lat"), QStringLiteral("name")})
        same(key);
    const int count = ReadObjectsCount(keys);
    // For example, 10 keys allow at most 5 objects.
    FuzzCheck(count >= 0 && static_cast<qsizetype>(count) <= found.size() / 2);
    for (int i = 0; i < count && i < kMostVerticesCompared; ++i) {
        for (const TVertexAxis axis : {TVertexAxis::Lat, TVertexAxis::Lon}) {
            const QString key = QStringLiteral("coord.") + IntToStr(i)
                                + (axis == TVertexAxis::Lat ? QStringLiteral(".lat") : QStringLiteral(".lon"));
            // A vertex is present exactly when its "coord.<i>.<axis>" key is present, and then
            // equals the plain value.
            const std::optional<QStringView> value = keys.Vertex(i, axis);
            FuzzCheck(value.has_value() == keys.Contains(key) && (!value || *value == GetPipeKeyValue(reply, key)));
        }
    }
    return 0;
}
