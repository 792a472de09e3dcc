#pragma once
// Interpreted histories built by hand for the trip calculator's tests: one
// event per call, each with its own track point, at whole seconds after a
// start time (Monday 6 May 2024, 10:00 unless told otherwise). Every event
// starts with the engine on, a valid fix at (lat, kLon), the reasons
// {evr_Position} and its speed on the event and on the point; a test changes
// what its case is about.

#include "core/base/Geo.h"
#include "core/history/BulkEvents.h"
#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QString>
#include <cstdint>

struct PrecalculateHistory {
    static constexpr double kLon = 23.3;

    // The distance between two of its points, which all lie on kLon.
    static double Km(double latA, double latB) { return DistanceKm(latA, kLon, latB, kLon); }

    explicit PrecalculateHistory(TDateTime startTime = EncodeDateTime(2024, 5, 6, 10, 0, 0))
        : start(startTime)
    {
    }

    TDateTime start;
    TBulkEventsStructure bulk;

    static QString AddedText(TDateTime t)
    {
        const TDateTimeParts p = DecodeDateTime(t);
        return QStringLiteral("%1-%2-%3 %4:%5:%6")
            .arg(p.day, 2, 10, QLatin1Char('0'))
            .arg(p.month, 2, 10, QLatin1Char('0'))
            .arg(p.year)
            .arg(p.hour, 2, 10, QLatin1Char('0'))
            .arg(p.minute, 2, 10, QLatin1Char('0'))
            .arg(p.second, 2, 10, QLatin1Char('0'));
    }

    // An event `second` seconds after the start, with its track point.
    TBulkSubStructure& Add(std::int64_t second, double lat, double speed = 0)
    {
        TBulkSubStructure& s = AddWithoutPoint(second, lat, speed);
        TCarCoordinates p;
        p.ce_index = static_cast<int>(bulk.bss.size()) - 1;
        p.r_lat = lat;
        p.r_lon = kLon;
        p.r_speed = speed;
        bulk.gps.push_back(p);
        return s;
    }

    TBulkSubStructure& AddWithoutPoint(std::int64_t second, double lat, double speed = 0)
    {
        TBulkSubStructure s;
        s.EngineStatus = true;
        THistoryEvent& e = s.CarEvents;
        e.addedDT = IncSecond(start, second);
        e.added = AddedText(e.addedDT);
        e.generated_by = {evr_Position};
        e.gps.valid = QStringLiteral("A");
        e.r_lat = lat;
        e.r_lon = kLon;
        e.r_speed = speed;
        bulk.bss.push_back(s);
        return bulk.bss.back();
    }

    // An interpolated point of a packed line: it belongs to the event added next.
    TCarCoordinates& Zipped(double lat, double speed = 0)
    {
        TCarCoordinates p;
        p.ce_index = static_cast<int>(bulk.bss.size());
        p.zipped = true;
        p.r_lat = lat;
        p.r_lon = kLon;
        p.r_speed = speed;
        bulk.gps.push_back(p);
        return bulk.gps.back();
    }

    TBulkSubStructure& operator[](int i) { return bulk.bss[static_cast<std::size_t>(i)]; }
    THistoryEvent& Ev(int i) { return bulk.bss[static_cast<std::size_t>(i)].CarEvents; }
    int Count() const { return static_cast<int>(bulk.bss.size()); }
};

// A profile that lets ordinary driving through: every speed up to 200 km/h,
// jumps up to 0.05 km/s (180 km/h), distances by GPS, engine time by the
// calculation, a working interval of -100 .. 100 °C.
inline TUserInfo PlainPrecalculateProfile()
{
    TUserInfo ui;
    ui.max_speed = 200;
    ui.max_speed_per_sec = 0.05;
    ui.HAS_GPS = true;
    ui.path_field = QStringLiteral("gps");
    ui.engine_field = QStringLiteral("calc");
    ui.temperature_min = -100;
    ui.temperature_max = 100;
    return ui;
}
