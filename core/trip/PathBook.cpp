/*
 * Implements the fuel level trackers and the working-hours test. LevelsOf binds a TLevelRefs to
 * the six level and time fields of either a TFuelRecItem or a TCANBUSItem, so the main fuel
 * tracker and the CAN-bus tank tracker share one Restart and one Track. IsWorkingTime finds the
 * profile's Monday-first weekday slot and compares times of day in milliseconds.
 */
#include "core/trip/PathBook.h"

namespace {

// Keeps only the time of day. For example, 01:02:03.004 gives ((1 × 60 + 2) × 60 + 3) × 1000 + 4 =
// 3723004.
std::int64_t MillisecondOfDay(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    return ((std::int64_t{p.hour} * 60 + p.minute) * 60 + p.second) * 1000 + p.msec;
}

// The level tracker both trackers share: the highest level, the lowest before
// it and the lowest after it, each with its time.
struct TLevelRefs {
    double& max;
    TDateTime& maxDT;
    double& minBefore;
    TDateTime& minBeforeDT;
    double& minAfter;
    TDateTime& minAfterDT;

    void Restart(double level, TDateTime time) const
    {
        max = minBefore = minAfter = level;
        maxDT = minBeforeDT = minAfterDT = time;
    }
    // Worked case: Restart(50), then Track(40) lowers only minAfter to 40. Track(60) is a new
    // peak: minBefore 50 > minAfter 40, so minBefore becomes 40, and max and minAfter become 60.
    // "Before" therefore holds the lowest low seen before the latest peak.
    void Track(double level, TDateTime time) const
    {
        if (level > max) {
            if (minBefore > minAfter) {
                minBefore = minAfter;
                minBeforeDT = minAfterDT;
            }
            max = minAfter = level;
            maxDT = minAfterDT = time;
        }
        if (minAfter > level) {
            minAfter = level;
            minAfterDT = time;
        }
    }
};

// The references point into `f`, so the returned bundle must not outlive the record it was made
// from.
TLevelRefs LevelsOf(TFuelRecItem& f)
{
    return {f.fuelMaxValue,          f.fuelMaxValue_DT,   f.fuelMinBeforeValue,
            f.fuelMinBeforeValue_DT, f.fuelMinAfterValue, f.fuelMinAfterValue_DT};
}

TLevelRefs LevelsOf(TCANBUSItem& c)
{
    return {c.tankMaxValue,          c.tankMaxValue_DT,   c.tankMinBeforeValue,
            c.tankMinBeforeValue_DT, c.tankMinAfterValue, c.tankMinAfterValue_DT};
}

}  // namespace

void TFuelRecItem::Restart(double level, TDateTime time)
{
    LevelsOf(*this).Restart(level, time);
}

void TFuelRecItem::Track(double level, TDateTime time)
{
    LevelsOf(*this).Track(level, time);
}

void TCANBUSItem::Restart(double level, TDateTime time)
{
    LevelsOf(*this).Restart(level, time);
}

void TCANBUSItem::Track(double level, TDateTime time)
{
    LevelsOf(*this).Track(level, time);
}

bool IsWorkingTime(TDateTime added, const TWorkingDayArray& wa)
{
    // DayOfWeek counts from Sunday (1); the profile's week starts on Monday.
    const int slot = (DayOfWeek(added) + 5) % 7;
    // Monday (2) maps to slot 0 and Sunday (1) maps to slot 6.
    const TWorkingDay& day = wa[static_cast<std::size_t>(slot)];
    if (!day.work_day)
        return false;
    const std::int64_t t = MillisecondOfDay(added);
    return MillisecondOfDay(day.start_time) <= t && t <= MillisecondOfDay(day.end_time);
}
