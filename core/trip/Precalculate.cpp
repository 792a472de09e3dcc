#include "core/trip/Precalculate.h"

#include "core/base/Geo.h"
#include "core/base/HelperThreads.h"
#include "core/history/HistoryInterpretation.h"
#include "core/routes/TrackChecker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

void zeroFuel(TFuelRecord& f)
{
    f = TFuelRecord{};
}

QString ChartDateTimeText(TDateTime value)
{
    return FloatToStr(value);
}

TPrecalculate::TPointRange TPrecalculate::findBedEnd(const TBulkEventsStructure& bulk, int Y1, int Y2)
{
    // Trailing packed points may name the event after the last: they never
    // belong to a window.
    const int lastEvent = std::min(Y2, static_cast<int>(bulk.bss.size()) - 1);
    TPointRange r;
    const int n = static_cast<int>(bulk.gps.size());
    const auto eventOf = [&](int i) { return bulk.gps[static_cast<std::size_t>(i)].ce_index; };
    // The first point from the start and the last from the end: a window
    // need not walk the points between.
    int first = 0;
    while (first < n && eventOf(first) < Y1)
        ++first;
    int last = n - 1;
    while (last >= 0 && !(eventOf(last) <= lastEvent && eventOf(last) >= 0))
        --last;
    if (first == n || last < first)
        return r;  // empty
    r.first = first;
    r.last = last;
    return r;
}

double TPrecalculate::getFuel3forEvent(const TUserInfo& ui, const TCarEventNumbers& ce)
{
    const auto source = [&](int which) {
        switch (which) {
        case 1:
            return ce.r_fuel;
        case 2:
            return ce.r_fuel_AN2;
        case 3:
            return ce.cb_tank_liters;
        default:
            return 0.0;
        }
    };
    return source(ui.fuel3_1) + source(ui.fuel3_2);
}

double TPrecalculate::StepKm(int p, double lat, double lon, double lat0, double lon0)
{
    if (p < 0 || static_cast<std::size_t>(p) >= stepKm_.size())
        return DistanceKm(lat, lon, lat0, lon0);
    TStepKm& step = stepKm_[static_cast<std::size_t>(p)];
    if (step.lat != lat || step.lon != lon || step.lat0 != lat0 || step.lon0 != lon0)
        step = {lat, lon, lat0, lon0, DistanceKm(lat, lon, lat0, lon0)};
    return step.km;
}

void TPrecalculate::PrepareStepKm(const TBulkEventsStructure& bulk, int first, int last)
{
    // The distances are the greater part of a pass over a long history; a
    // share of points per helper at a time keeps them all busy to the end.
    constexpr int kShare = 512;
    // A short pass, or one no helper is free for, works each step out as
    // it comes to it.
    if (last - first < kShare)
        return;
    std::atomic<int> next{first};
    const auto work = [&] {
        for (;;) {
            const int from = next.fetch_add(kShare);
            if (from > last)
                return;
            const int to = std::min(last, from + kShare - 1);
            for (int p = from; p <= to; ++p) {
                const TCarCoordinates& at = bulk.gps[static_cast<std::size_t>(p)];
                const TCarCoordinates& before = bulk.gps[static_cast<std::size_t>(p - 1)];
                if (at.r_lat != 0 && at.r_lon != 0 && before.r_lat != 0 && before.r_lon != 0)
                    StepKm(p, at.r_lat, at.r_lon, before.r_lat, before.r_lon);
            }
        }
    };
    const THelperJob helpers(work, THelperJob::HelpersOfThisMachine());
    if (helpers.Helped())
        work();
}
