#include "core/history/FuelPasses.h"

#include "core/base/Geo.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// --- analog and CAN level smoothing ---

// The slow average is restarted from the mean of the readings of this many
// events before the current one and the current one itself.
constexpr int kRestartWindow = 4;
// Readings taken within this many seconds of an engine start or stop (the
// device's or the interpretation's) are not used: the level sways then.
constexpr std::int64_t kEngineChangeSettleSeconds = 60;
// The slow average takes a reading only within this band around itself.
constexpr double kSlowClampLow = 0.8;
constexpr double kSlowClampHigh = 1.25;
// A level sensor reads its calibration true at 16 degrees C; the level swells
// by 3 per mille per degree above it.
constexpr double kLevelReferenceTemperature = 16;
constexpr double kLevelSwellPerDegree = 3.0 / 1000.0;

// --- flow meter ---

// A counter above this value that reads lower in the next record has passed
// its 20-bit top (1048575) rather than been reset.
constexpr std::int64_t kFlowCounterWrapThreshold = 1032192;
// The wrap count is written as this many hex digits in front of the counter
// text, so the text reads as wraps x 1048576 + counter.
constexpr int kFlowWrapDigits = 4;
// A counter text that reads as exactly 1 is the parser's mark of a record
// without flow readings ("0001"); it stands for no reading.
constexpr std::int64_t kNoFlowReadingValue = 1;
const QString kZeroFlowCounter = QStringLiteral("000000");
// A gap longer than this without flow records ends the flows shown for a stretch.
constexpr std::int64_t kFlowStretchGapSeconds = 30;
// Temperatures a flow meter sends when its sensor has no reading.
constexpr double kNoTemperatureValues[] = {-999, 85, 210};
// Stands for the temperature of a sensor before its first valid reading.
constexpr double kInitialFlowTemperature = 1;
// Fuel expands by this fraction of its volume per degree C above 15.
constexpr double kFlowReferenceTemperature = 15;
constexpr double kFuelExpansionPerDegree = 0.001082;
// A temperature that jumps by more than this from the previous flow record is
// taken as a misreading and moved only by a fifth of the previous value.
constexpr double kFlowTemperatureJump = 3;
constexpr double kFlowTemperatureRise = 1.2;
constexpr double kFlowTemperatureDrop = 0.8;

// --- CAN ---

const QString kCanFuelFieldTank = QStringLiteral("cb_tank");
const QString kCanFuelFieldUsed = QStringLiteral("cb_fuel");

bool IsPackedPoint(const THistoryEvent& e)
{
    return e.generated_by.Has(evr_Compressed) || e.generated_by.Has(evr_CompressedBEG);
}

bool HasEngineChange(const THistoryEvent& e)
{
    return e.generated_by.Has(evr_stat_EngineStop) || e.generated_by.Has(evr_stat_EngineStart) ||
           e.generated_by.Has(evr_stat_MyEngineStop) || e.generated_by.Has(evr_stat_MyEngineStart);
}

bool IsLevelFuelType(const TUserInfo& profile)
{
    return profile._fuel_type != 0 && profile._fuel_type != 2;
}

// A weight from the profile: rounded, and never below 0, so that weight + 1
// never divides by zero.
std::int64_t Weight(double value)
{
    return std::max<std::int64_t>(0, Round(value));
}

}  // namespace

void SmoothFuelSeries(TOnlyFuelCarEventArray& series, const TBulkEventsStructure& bulk,
                      const TUserInfo& profile, double initial, int source)
{
    const auto& bss = bulk.bss;
    const std::size_t count = std::min(series.size(), bss.size());
    if (count == 0)
        return;

    const double Smin = static_cast<double>(Round(profile.min_speedFuel));
    const double Smm = static_cast<double>(Round(profile.min_min_speedFuel));
    const double K = static_cast<double>(Weight(profile.av_sumFACTOR));
    const double F = static_cast<double>(Weight(profile.fast_sumFACTOR));
    const std::int64_t B = Round(profile.av_sumBeginFACTOR);
    const int P = profile.diff_COUNTER_PLUS;
    const int M = profile.diff_COUNTER_MINUS;
    const std::int64_t W = static_cast<std::int64_t>(profile.fast_counters_worktime) * 60;

    double avg = initial;
    double fast = initial;
    bool seeding = true;
    std::int64_t n = 0;
    std::int64_t c = 0;
    int up = 0;
    int down = 0;
    TDateTime lastStart = bss[0].EngineStatus ? bss[0].CarEvents.addedDT : 0;
    TDateTime lastEngineChange = 0;

    if (profile.has_fuel_temperature_correction && profile.has_temperature_sensor) {
        const std::size_t slot = source == 2 ? 1 : 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double T = bss[i].CarEvents.termometer[slot];
            series[i].r_fuel_org *= (kLevelReferenceTemperature - T) * kLevelSwellPerDegree + 1;
        }
    }

    const bool speedFactors = IsLevelFuelType(profile) && profile.HAS_GPS;
    for (std::size_t i = 0; i < count; ++i) {
        const TBulkSubStructure& entry = bss[i];
        const THistoryEvent& e = entry.CarEvents;
        if (IsPackedPoint(e))
            continue;
        double& v = series[i].r_fuel_org;

        if (speedFactors && entry.EngineStatus) {
            if (e.r_speed == 0)
                v *= profile._fuel_inplace_factor;
            else if (e.r_speed > 0)
                v *= profile._fuel_movement_factor;
        }

        // An engine change counts whatever the engine state decided for its
        // own event: the readings after it sway either way.
        const bool engineChange = HasEngineChange(e);
        if (engineChange)
            lastEngineChange = e.addedDT;
        bool usable = false;
        if (entry.EngineStatus) {
            usable = (e.r_speed < Smm || e.r_speed > Smin) &&
                     profile.min_Oboroti_FUEL <= e.cb_oboroti_calc &&
                     e.cb_oboroti_calc <= profile.max_Oboroti_FUEL &&
                     profile.min_VaccFuel <= e.r_acc && e.r_acc <= profile.max_VaccFuel;
            usable = usable && !engineChange &&
                     SecondsBetween(e.addedDT, lastEngineChange) > kEngineChangeSettleSeconds;
        }

        if (e.generated_by.Has(evr_stat_MyEngineStop) ||
            e.generated_by.Has(evr_stat_MyEngineStart) || e.generated_by.Has(evr_arm_Door)) {
            up = 0;
            down = 0;
        }
        if (e.generated_by.Has(evr_stat_MyEngineStart))
            lastStart = e.addedDT;

        if (usable && seeding) {
            bool seeded = false;
            if (bulk.startFUEL != 0) {
                avg = bulk.startFUEL;
                fast = bulk.startFUEL;
                // The start fuel stands for a level measured before this
                // history: the trend counters must not treat it as fresh.
                lastStart = IncSecond(lastStart, -W);
                seeded = true;
            } else {
                // The seed is a running mean that includes the initial value,
                // raised to any reading above it.
                ++n;
                avg = (avg * static_cast<double>(n) + v) / static_cast<double>(n + 1);
                ++c;
                fast = (fast * static_cast<double>(c) + v) / static_cast<double>(c + 1);
                if (v > avg)
                    avg = v;
                seeded = n > B;
            }
            if (seeded) {
                for (std::size_t k = 0; k <= i; ++k)
                    series[k].r_fuel = avg;
                seeding = false;
            }
        } else if (usable) {
            double x = v;
            if (avg > 0)
                x = std::clamp(x, kSlowClampLow * avg, kSlowClampHigh * avg);
            const double pa = avg;
            avg = (avg * K + x) / (K + 1);
            const double pf = fast;
            fast = (fast * F + v) / (F + 1);

            if (SecondsBetween(lastStart, e.addedDT) < W || !profile._calc_InFuel_by_time) {
                const double d = avg - fast;
                if (d < 0 && avg > pa && fast > pf) {
                    ++up;
                    down = 0;
                } else if (d > 0 && avg < pa && fast < pf) {
                    ++down;
                    up = 0;
                } else {
                    up = 0;
                    down = 0;
                }
                // A steady trend of both averages means the level really
                // changed (a refuel or a drain): the slow average restarts
                // from the latest readings. The counters keep running.
                if (up > P || down > M) {
                    const std::size_t from = i >= kRestartWindow ? i - kRestartWindow : 0;
                    double sum = 0;
                    for (std::size_t k = from; k <= i; ++k)
                        sum += series[k].r_fuel_org;
                    avg = sum / static_cast<double>(i - from + 1);
                    lastStart = e.addedDT;
                }
            }
        }

        series[i].r_fuel = avg;
        series[i].r_fuel_smallAv = fast;
    }
}

namespace {

void ClearFlowValues(THistoryEvent& e)
{
    e.d_fuel_IN = 0;
    e.d_fuel_OUT = 0;
    e.d_fuel_IN_lm = 0;
    e.d_fuel_OUT_lm = 0;
    e.d_fuel_IN_Correct = 0;
    e.d_fuel_OUT_Correct = 0;
    e.d_fuel_IN_Correct_lm = 0;
    e.d_fuel_OUT_Correct_lm = 0;
}

void CopyFlowState(const THistoryEvent& from, THistoryEvent& to)
{
    to.d_fuel_IN = from.d_fuel_IN;
    to.d_fuel_OUT = from.d_fuel_OUT;
    to.d_fuel_IN_lm = from.d_fuel_IN_lm;
    to.d_fuel_OUT_lm = from.d_fuel_OUT_lm;
    to.carried.SetFlowCounters(from.d_sensor1_org(), from.d_sensor2_org(), &from.carried);
    to.d_fuel_TempIN = from.d_fuel_TempIN;
    to.d_fuel_TempOUT = from.d_fuel_TempOUT;
    to.d_fuel_IN_Correct = from.d_fuel_IN_Correct;
    to.d_fuel_OUT_Correct = from.d_fuel_OUT_Correct;
    to.d_fuel_IN_Correct_lm = from.d_fuel_IN_Correct_lm;
    to.d_fuel_OUT_Correct_lm = from.d_fuel_OUT_Correct_lm;
}

// A flow record carries no analog readings of its own: it takes them from a
// neighbouring record.
void CopyAnalogValues(const THistoryEvent& from, THistoryEvent& to)
{
    to.readings = from.readings;
    to.i_ax_status = from.i_ax_status;
    to.r_battery = from.r_battery;
    to.r_acc = from.r_acc;
    to.r_temp = from.r_temp;
}

bool IsFlowEvent(const THistoryEvent& e)
{
    return e.generated_by.Has(evr_mk2_Debitomer) || e.generated_by.Has(evr_mk2_DebitomerMY);
}

bool IsNoTemperature(double t)
{
    return std::find(std::begin(kNoTemperatureValues), std::end(kNoTemperatureValues), t) !=
           std::end(kNoTemperatureValues);
}

std::int64_t CounterValue(const QString& text)
{
    return HexToInt64Def(text, 0);
}

double Litres(const QString& counter, double pulsesPerLitre)
{
    return pulsesPerLitre == 0 ? 0 : static_cast<double>(CounterValue(counter)) / pulsesPerLitre;
}

double TemperatureCorrection(double temperature, double value)
{
    return (temperature - kFlowReferenceTemperature) * value * kFuelExpansionPerDegree;
}

// Walk 1: each counter text gets its wrap count in front.
void ExtendFlowCounters(TBulkSubStructures& bss, bool& previousIgnition)
{
    std::int64_t p1 = CounterValue(bss[0].CarEvents.d_sensor1_org());
    std::int64_t p2 = CounterValue(bss[0].CarEvents.d_sensor2_org());
    std::int64_t w1 = 0;
    std::int64_t w2 = 0;
    previousIgnition = false;
    // The last entry extended: most entries carry its counters, and share its block.
    const THistoryCarriedPart* extended = nullptr;
    for (TBulkSubStructure& entry : bss) {
        THistoryEvent& e = entry.CarEvents;
        if (IsPackedPoint(e))
            continue;
        const std::int64_t c1 = CounterValue(e.d_sensor1_org());
        const std::int64_t c2 = CounterValue(e.d_sensor2_org());
        const bool ignitionOn = !previousIgnition && e.ign;
        const auto nextWraps = [ignitionOn](std::int64_t c, std::int64_t p, std::int64_t w) {
            if (c < p && p > kFlowCounterWrapThreshold)
                return w + 1;
            if (c < p || ignitionOn)
                return std::int64_t{0};
            return w;
        };
        w1 = nextWraps(c1, p1, w1);
        w2 = nextWraps(c2, p2, w2);
        const auto extend = [](const QString& counter, std::int64_t wraps) {
            QString text = IntToHex(static_cast<std::uint64_t>(wraps), kFlowWrapDigits) + counter;
            if (CounterValue(text) == kNoFlowReadingValue)
                text = kZeroFlowCounter;
            return text;
        };
        e.carried.SetFlowCounters(extend(e.d_sensor1_org(), w1), extend(e.d_sensor2_org(), w2), extended);
        extended = &e.carried;
        p1 = c1;
        p2 = c2;
        previousIgnition = e.ign;
    }
}

// Walk 2: litres, flows and corrections of the flow records; the records
// between them carry the last ones.
void FlowLitres(TBulkSubStructures& bss, const TUserInfo& profile, bool previousIgnition)
{
    const std::size_t count = bss.size();
    TDateTime lastFlowTime = bss[0].CarEvents.addedDT;
    double lastIN = 0;
    double lastOUT = 0;
    double lastTempIN = kInitialFlowTemperature;
    double lastTempOUT = kInitialFlowTemperature;
    std::size_t lastFlowIndex = 0;
    bool stretchOpen = true;
    const bool inletAndReturn =
        profile.debitomer_who_inout == 1 || profile.debitomer_who_inout == 2;

    for (std::size_t j = 0; j < count; ++j) {
        THistoryEvent& e = bss[j].CarEvents;
        if (!previousIgnition && e.ign) {
            // Counting starts afresh when the ignition comes on.
            if (!e.generated_by.Has(evr_arm_Door))
                e.generated_by.Include(evr_arm_DoorMY);
            e.carried.SetFlowCounters(kZeroFlowCounter, kZeroFlowCounter,
                                      j > 0 ? &bss[j - 1].CarEvents.carried : nullptr);
        }
        previousIgnition = e.ign;

        if (IsFlowEvent(e)) {
            const std::int64_t s = SecondsBetween(lastFlowTime, e.addedDT);
            const double IN = Litres(e.d_sensor1_org(), profile.log_debit_FACT_IN);
            const double OUT = Litres(e.d_sensor2_org(), profile.log_debit_FACT_OUT);
            if (s != 0) {
                // A counter below the last one was reset: it counts from zero.
                if (lastIN > IN)
                    lastIN = 0;
                if (lastOUT > OUT)
                    lastOUT = 0;
                e.d_fuel_IN = std::max(0.0, IN - lastIN);
                e.d_fuel_OUT = std::max(0.0, OUT - lastOUT);
                const double minutes = static_cast<double>(s) / 60;
                e.d_fuel_IN_lm = e.d_fuel_IN / minutes;
                e.d_fuel_OUT_lm = e.d_fuel_OUT / minutes;

                if (e.generated_by.Has(evr_mk2_DebitomerMY) && j > 0) {
                    e.d_fuel_TempIN = bss[j - 1].CarEvents.d_fuel_TempIN;
                    e.d_fuel_TempOUT = bss[j - 1].CarEvents.d_fuel_TempOUT;
                } else {
                    if (IsNoTemperature(e.d_fuel_TempIN))
                        e.d_fuel_TempIN = lastTempIN;
                    if (IsNoTemperature(e.d_fuel_TempOUT))
                        e.d_fuel_TempOUT = lastTempOUT;
                }

                if (!inletAndReturn) {
                    // Separate sensors: the inlet temperature stands for both,
                    // and the corrections are shown beside the values.
                    e.d_fuel_IN_Correct = TemperatureCorrection(e.d_fuel_TempIN, e.d_fuel_IN);
                    e.d_fuel_OUT_Correct = TemperatureCorrection(e.d_fuel_TempIN, e.d_fuel_OUT);
                    e.d_fuel_IN_Correct_lm = TemperatureCorrection(e.d_fuel_TempIN, e.d_fuel_IN_lm);
                    e.d_fuel_OUT_Correct_lm =
                        TemperatureCorrection(e.d_fuel_TempIN, e.d_fuel_OUT_lm);
                } else if (e.d_fuel_TempIN < e.d_fuel_TempOUT) {
                    // Inlet and return: the returning fuel is warmer, and each
                    // value is brought back to its volume at 15 degrees C.
                    e.d_fuel_IN_Correct = TemperatureCorrection(e.d_fuel_TempIN, e.d_fuel_IN);
                    e.d_fuel_OUT_Correct = TemperatureCorrection(e.d_fuel_TempOUT, e.d_fuel_OUT);
                    e.d_fuel_IN_Correct_lm = TemperatureCorrection(e.d_fuel_TempIN, e.d_fuel_IN_lm);
                    e.d_fuel_OUT_Correct_lm =
                        TemperatureCorrection(e.d_fuel_TempOUT, e.d_fuel_OUT_lm);
                    e.d_fuel_IN -= e.d_fuel_IN_Correct;
                    e.d_fuel_OUT -= e.d_fuel_OUT_Correct;
                    e.d_fuel_IN_lm -= e.d_fuel_IN_Correct_lm;
                    e.d_fuel_OUT_lm -= e.d_fuel_OUT_Correct_lm;
                }
                lastTempIN = e.d_fuel_TempIN;
                lastTempOUT = e.d_fuel_TempOUT;
            } else {
                e.d_fuel_IN = 0;
                e.d_fuel_OUT = 0;
                e.d_fuel_IN_lm = 0;
                e.d_fuel_OUT_lm = 0;
            }
            lastFlowTime = e.addedDT;
            lastIN = IN;
            lastOUT = OUT;

            const std::size_t neighbour = j < 2 ? (j + 1 < count ? j + 1 : j) : j - 1;
            if (neighbour != j)
                CopyAnalogValues(bss[neighbour].CarEvents, e);
            lastFlowIndex = j;
            stretchOpen = false;
        } else if (j > 0) {
            if (SecondsBetween(lastFlowTime, e.addedDT) > kFlowStretchGapSeconds) {
                if (stretchOpen) {
                    ClearFlowValues(bss[j - 1].CarEvents);
                } else {
                    stretchOpen = true;
                    for (std::size_t k = lastFlowIndex + 1; k < j; ++k)
                        ClearFlowValues(bss[k].CarEvents);
                }
            }
            CopyFlowState(bss[j - 1].CarEvents, e);
        }
    }
}

// Walk 3 for one of the two temperatures.
template <typename Field>
void SmoothFlowTemperature(TBulkSubStructures& bss, Field field, double remembered)
{
    for (std::size_t l = 1; l < bss.size(); ++l) {
        THistoryEvent& e = bss[l].CarEvents;
        const double previous = field(bss[l - 1].CarEvents);
        double& t = field(e);
        if (t != 0 && previous != 0 && e.generated_by.Has(evr_mk2_Debitomer)) {
            if (t - previous > kFlowTemperatureJump)
                t = kFlowTemperatureRise * previous;
            else if (previous - t > kFlowTemperatureJump)
                t = kFlowTemperatureDrop * previous;
            remembered = t;
        } else {
            t = remembered;
        }
    }
}

// Walk 3: temperature jumps.
void SmoothFlowTemperatures(TBulkSubStructures& bss, const TUserInfo& profile)
{
    const auto firstNonZero = [&bss](auto field) {
        for (TBulkSubStructure& entry : bss) {
            if (field(entry.CarEvents) != 0)
                return field(entry.CarEvents);
        }
        return 0.0;
    };
    const auto tempIN = [](THistoryEvent& e) -> double& { return e.d_fuel_TempIN; };
    const auto tempOUT = [](THistoryEvent& e) -> double& { return e.d_fuel_TempOUT; };
    const double rememberedIN = firstNonZero(tempIN);
    // A single sensor sends no outlet temperature: the inlet one stands for it.
    const double rememberedOUT =
        profile.debitomer_who_inout == 3 ? rememberedIN : firstNonZero(tempOUT);
    if (rememberedIN == 0 || rememberedOUT == 0)
        return;
    SmoothFlowTemperature(bss, tempIN, rememberedIN);
    SmoothFlowTemperature(bss, tempOUT, rememberedOUT);
}

}  // namespace

void FlowMeterPass(TBulkEventsStructure& bulk, const TUserInfo& profile)
{
    auto& bss = bulk.bss;
    if (bss.empty())
        return;
    bool previousIgnition = false;
    ExtendFlowCounters(bss, previousIgnition);
    // The ignition state carries over from the counter walk on purpose: the
    // first record counts as "ignition just on" only when the last one had it off.
    FlowLitres(bss, profile, previousIgnition);
    SmoothFlowTemperatures(bss, profile);
}

namespace {

bool IsValidCanFuel(const THistoryEvent& e, const TUserInfo& profile)
{
    if (!e.generated_by.Has(evr_mk2_CANBUS_FUEL))
        return false;
    return (profile.fuel_field == kCanFuelFieldTank && e.cb_tank_liters > 0) ||
           (profile.fuel_field == kCanFuelFieldUsed && e.cb_fuel > 0);
}

void CopyCanValues(const THistoryEvent& from, THistoryEvent& to)
{
    to.cb_tank = from.cb_tank;
    to.cb_tank_liters = from.cb_tank_liters;
    to.cb_fuel = from.cb_fuel;
    to.cb_tmpr_1 = from.cb_tmpr_1;
    to.cb_tmpr_2 = from.cb_tmpr_2;
    to.cb_engine = from.cb_engine;
    to.cb_oboroti = from.cb_oboroti;
    to.cb_oboroti_calc = from.cb_oboroti_calc;
    to.cb_tank_liters_org = from.cb_tank_liters_org;
}

// The track distance between two neighbouring events as the odometer counts
// it, with the profile's allowance: nothing while the engine of the later one
// is off when the profile counts only with the engine on.
double SegmentKm(const TBulkSubStructure& from, const TBulkSubStructure& to,
                 const TUserInfo& profile)
{
    if (!to.EngineStatus && profile.distance_calc_when_engine_on)
        return 0;
    const double d = DistanceKm(from.CarEvents.r_lat, from.CarEvents.r_lon, to.CarEvents.r_lat,
                                to.CarEvents.r_lon);
    return d * (1 + profile._path_km_constant / 100);
}

// Engine seconds between two neighbouring events: the whole gap when the
// engine of the earlier one runs.
std::int64_t SegmentEngineSeconds(const TBulkSubStructure& from, const TBulkSubStructure& to)
{
    return from.EngineStatus ? SecondsBetween(from.CarEvents.addedDT, to.CarEvents.addedDT) : 0;
}

constexpr double kSecondsPerHour = 3600;

}  // namespace

void CanTankPass(TBulkEventsStructure& bulk, const TUserInfo& profile)
{
    auto& bss = bulk.bss;
    const std::size_t count = bss.size();
    if (count == 0)
        return;

    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < count; ++i) {
        if (IsValidCanFuel(bss[i].CarEvents, profile)) {
            first = i;
            break;
        }
    }
    if (first) {
        for (std::size_t i = 0; i < *first; ++i)
            CopyCanValues(bss[*first].CarEvents, bss[i].CarEvents);
    }

    TOnlyFuelCarEventArray series(count);
    for (std::size_t i = 0; i < count; ++i) {
        series[i].r_fuel = bss[i].CarEvents.cb_tank_liters;
        series[i].r_fuel_org = bss[i].CarEvents.cb_tank_liters_org;
    }
    SmoothFuelSeries(series, bulk, profile, first ? bss[*first].CarEvents.cb_tank_liters_org : 0,
                     1);
    for (std::size_t i = 0; i < count; ++i) {
        bss[i].CarEvents.cb_tank_liters = series[i].r_fuel;
        bss[i].CarEvents.cb_tank_liters_org = series[i].r_fuel_org;
    }

    double D = 0;
    std::int64_t S = 0;
    std::optional<std::size_t> lastValid = first;
    std::optional<std::size_t> reference;
    std::optional<std::size_t> firstReference;
    for (std::size_t l = 0; l < count; ++l) {
        THistoryEvent& e = bss[l].CarEvents;
        if (l > 0) {
            D += SegmentKm(bss[l - 1], bss[l], profile);
            S += SegmentEngineSeconds(bss[l - 1], bss[l]);
        }
        const bool valid = IsValidCanFuel(e, profile);
        if (valid) {
            // The smoothing can make a reading valid that was not before it
            // (a level of 0 litres raised by the average): with no earlier
            // valid reading, the first one compares with itself.
            if (!lastValid)
                lastValid = l;
            const THistoryEvent& last = bss[*lastValid].CarEvents;
            e.cb_fuel_IN = std::max(0.0, e.cb_tank_liters - last.cb_tank_liters);
            e.cb_fuel_OUT = e.cb_fuel - last.cb_fuel;
            lastValid = l;
        }
        if (e.generated_by.Has(evr_mk2_CANBUS_KILOMETERS) && e.cb_kmmeter != 0) {
            reference = l;
            if (!firstReference)
                firstReference = l;
            D = 0;
            S = 0;
        }
        // Every CAN value of the last valid tank reading, engine speed and
        // temperatures included, stands until the next valid one.
        if (lastValid && !valid)
            CopyCanValues(bss[*lastValid].CarEvents, e);
        if (reference) {
            const THistoryEvent& ref = bss[*reference].CarEvents;
            e.cb_kmmeter = ref.cb_kmmeter + D;
            e.cb_total_time = ref.cb_total_time + static_cast<double>(S) / kSecondsPerHour;
        }
    }

    if (firstReference) {
        const std::size_t r = *firstReference;
        const double refKm = bss[r].CarEvents.cb_kmmeter;
        const double refHours = bss[r].CarEvents.cb_total_time;
        D = 0;
        S = 0;
        for (std::size_t l = r; l-- > 0;) {
            D += SegmentKm(bss[l], bss[l + 1], profile);
            S += SegmentEngineSeconds(bss[l], bss[l + 1]);
            bss[l].CarEvents.cb_kmmeter = refKm - D;
            bss[l].CarEvents.cb_total_time = refHours - static_cast<double>(S) / kSecondsPerHour;
        }
    }
}

void FuelPasses(TBulkEventsStructure& bulk, const TUserInfo& profile)
{
    auto& bss = bulk.bss;
    const std::size_t count = bss.size();

    if (IsLevelFuelType(profile)) {
        TOnlyFuelCarEventArray series(count);
        for (std::size_t i = 0; i < count; ++i) {
            const THistoryEvent& e = bss[i].CarEvents;
            series[i] = TOnlyFuelCarEvent{e.r_fuel, e.r_fuel_org, e.r_fuel_smallAv};
        }
        SmoothFuelSeries(series, bulk, profile, 0, 1);
        for (std::size_t i = 0; i < count; ++i) {
            THistoryEvent& e = bss[i].CarEvents;
            e.r_fuel = series[i].r_fuel;
            e.r_fuel_org = series[i].r_fuel_org;
            e.r_fuel_smallAv = series[i].r_fuel_smallAv;
        }
    }

    if (profile.analog2_type == 1) {
        TOnlyFuelCarEventArray series(count);
        for (std::size_t i = 0; i < count; ++i) {
            const THistoryEvent& e = bss[i].CarEvents;
            series[i] = TOnlyFuelCarEvent{e.r_fuel_AN2, e.r_fuel_org_AN2, 0};
        }
        SmoothFuelSeries(series, bulk, profile, 0, 2);
        for (std::size_t i = 0; i < count; ++i) {
            THistoryEvent& e = bss[i].CarEvents;
            e.r_fuel_AN2 = series[i].r_fuel;
            e.r_fuel_org_AN2 = series[i].r_fuel_org;
        }
    }

    if (profile.HAS_DEBITOMER)
        FlowMeterPass(bulk, profile);
    if (profile.HAS_CANBUS)
        CanTankPass(bulk, profile);
}
