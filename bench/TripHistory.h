#pragma once
// Three days of one vehicle for the trip report's benchmarks: a record every
// 10 s (about 26,000), a timer record every minute, a packed line after
// every sixth record, two chamber thermometers in the profile, and the route
// list of two point places: the departure where the history starts, the
// arrival where the vehicle is an hour before its end.

#include "core/HistoryFixture.h"
#include "core/HistoryInterpretation.h"
#include "core/ProfileTokens.h"
#include "core/UserInfo.h"
#include "platform/Numbers.h"

#include <QString>
#include <QStringList>

namespace trip_history {

inline constexpr int kDays = 3;
inline constexpr int kSecondsPerRecord = 10;
// The arrival place lies where the vehicle is this long before the end.
inline constexpr int kArrivalBeforeEndSeconds = 3600;
// Both places are point objects reaching this far either side of their centre.
inline constexpr double kPlaceHalfWidth = 0.01;  // degrees
inline const QString kDepart = QStringLiteral("Път|Тръгване");
inline const QString kArrive = QStringLiteral("Път|Пристигане");

struct History {
    TUserInfo profile;
    QStringList lines;
    QString routeList;
    TBulkEventsStructure bulk;  // interpreted once, for the passes
    int points = 0;
};

inline QString PointItem(int id, double lat, double lon, const QString& title)
{
    return IntToStr(id) + QStringLiteral("|PNT|") +
           QStringList{FloatToStr(lat),
                       FloatToStr(lon),
                       FloatToStr(kPlaceHalfWidth),
                       FloatToStr(kPlaceHalfWidth),
                       title,
                       IntToStr(0),
                       IntToStr(200),
                       IntToStr(0)}
               .join(u'|');
}

// A timer record every minute, position records between them, a packed
// line after every sixth record, two chamber thermometers in the profile.
inline History& TheHistory()
{
    static History h = [] {
        History h;
        h.profile = ParseUserInfoLine(
            HistoryFixtureProfile()
                .Token(pt_termoSensors, QStringLiteral("1A05;Камера 1|3C05;Камера 2"))
                .Text());
        THistoryFixtureOptions o;
        o.records = kDays * 86400 / kSecondsPerRecord;
        o.secondsPerRecord = kSecondsPerRecord;
        o.timerEvery = 6;
        o.packedEvery = 6;
        o.temperatureGaps = true;
        o.startFuelTrailer = true;
        o.startFuel = 180;
        h.lines = MakeHistoryFixture(o).lines;
        double lat = 0;
        double lon = 0;
        HistoryFixturePosition(o, kDays * 86400 - kArrivalBeforeEndSeconds, lat, lon);
        h.routeList = QStringLiteral("1\t2\tПът\t0\t200\t0::") +
                      PointItem(1, o.latitude, o.longitude, kDepart.section(u'|', 1)) + u'\t' +
                      PointItem(2, lat, lon, kArrive.section(u'|', 1));
        InterpretEvents(1, h.profile, h.bulk, h.lines, true);
        h.points = static_cast<int>(h.bulk.gps.size());
        return h;
    }();
    return h;
}

}  // namespace trip_history
