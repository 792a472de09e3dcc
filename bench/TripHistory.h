#pragma once
// Three days of one vehicle for the trip report's benchmarks: a record every
// 10 s (about 26,000), a timer record every minute, a packed line after
// every sixth record, two chamber thermometers in the profile and their
// record every five minutes, and the route list of two point places: the
// departure where the history starts, the arrival where the vehicle is an
// hour before its end.

#include "core/fixtures/HistoryFixture.h"
#include "core/history/HistoryInterpretation.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ProfileTokens.h"
#include "core/records/UserInfo.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>
#include <cmath>

namespace trip_history {

inline constexpr int kDays = 3;
inline constexpr int kSecondsPerRecord = 10;
// The arrival place lies where the vehicle is this long before the end.
inline constexpr int kArrivalBeforeEndSeconds = 3600;
// Both places are point objects reaching this far either side of their centre.
inline constexpr double kPlaceHalfWidth = 0.01;  // degrees
inline const QString kDepart = QStringLiteral("Път|Тръгване");
inline const QString kArrive = QStringLiteral("Път|Пристигане");
// The chambers' thermometers, as the profile names them, and how often they
// report: a record after every this many device records (five minutes).
inline constexpr int kThermometer1 = 0x1A05;
inline constexpr int kThermometer2 = 0x3C05;
inline constexpr int kThermometerEvery = 30;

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

// The fixture's lines with a thermometer record after every
// kThermometerEvery-th device record: five seconds later, where that record
// was, the chambers swinging about -18 and 4 degrees with their compressors'
// cycles.
inline QStringList WithThermometerRecords(const THistoryFixtureOptions& o, const THistoryFixture& f)
{
    QStringList lines;
    lines.reserve(f.lines.size() + f.records / kThermometerEvery + 1);
    qsizetype point = 0;  // the record's own point in the fixture's track
    int record = 0;
    for (const QString& line : f.lines) {
        lines.append(line);
        if (IsPackedLine(line) || record >= f.records || !line.contains(u'\t'))
            continue;
        while (f.track[static_cast<size_t>(point)].zipped)
            ++point;
        const TCarCoordinates& at = f.track[static_cast<size_t>(point)];
        ++point;
        if (++record % kThermometerEvery != 0)
            continue;
        const double seconds = static_cast<double>(record - 1) * o.secondsPerRecord + 5;
        const double swing = std::sin(seconds / 10800);
        // The compressors' cycles: few readings in a row are equal.
        const double cycle1 = std::sin(seconds * 2 * M_PI / 1500);
        const double cycle2 = std::sin(seconds * 2 * M_PI / 1700);
        FullRecordBuilder b;
        b.Time(IncSecond(o.start, static_cast<std::int64_t>(seconds)))
            .GpsStatus(0x80)
            .Position(at.r_lat, at.r_lon)
            .Speed(at.r_speed)
            .Course(at.r_direction)
            .Thermometers(kThermometer1, -18 + 2 * swing + 1.5 * cycle1, kThermometer2,
                          4 + 1.5 * swing + cycle2);
        lines.append(b.Text());
    }
    return lines;
}

// A timer record every minute, position records between them, a packed
// line after every sixth record, two chamber thermometers in the profile
// and their records.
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
        h.lines = WithThermometerRecords(o, MakeHistoryFixture(o));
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
