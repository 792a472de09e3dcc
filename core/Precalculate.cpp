#include "core/Precalculate.h"

#include "platform/Numbers.h"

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
    int first = -1;
    int last = -1;
    for (int i = 0; i < n; ++i) {
        const int ce = bulk.gps[static_cast<std::size_t>(i)].ce_index;
        if (first < 0 && ce >= Y1)
            first = i;
        if (ce <= lastEvent && ce >= 0)
            last = i;
    }
    if (first < 0 || last < first)
        return r;  // empty
    r.first = first;
    r.last = last;
    return r;
}

double TPrecalculate::getFuel3forEvent(const TUserInfo& ui, const TCarEvent& ce)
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
