/*
 * Looks for sudden fuel-level drops in a window of recorded events and reports each one through
 * the OnProblemEvent and OnChartAdd callbacks. FuelTheftSources lists four sensor kinds; each
 * pairs a test of the user's equipment with a reader of the level from one event. DoAllFuelThieft
 * copies each equipped source's levels into the shared fuelSeries_ buffer and hands that buffer to
 * FuelTheft, which compares each pair of neighbouring samples. FuelTheft_OK instead looks for a
 * run of falling samples soon after the engine starts.
 */
#include "core/trip/FuelTheft.h"

#include "core/base/String_Routines.h"
#include "core/texts/uLabels.h"
#include "platform/Numbers.h"

#include <cstdlib>

namespace {

constexpr double kPercent = 100;
// Levels are scaled by this and rounded, so drops are compared as whole hundredths of a litre.
constexpr double kHundredths = 100;
constexpr int kSecondsPerMinute = 60;

// Built once on first call and reused by every chart label.
const QString& TheftCaption()
{
    static const QString caption = QStringLiteral("Повишен разход");
    return caption;
}

}  // namespace

const std::array<TFuelTheftSource, 4>& FuelTheftSources()
{
    static const std::array<TFuelTheftSource, 4> sources = {{
        {[](const TUserInfo& ui) { return ui.HAS_FUELSENSOR; },
         [](const TBulkSubStructure& e) { return e.CarEvents.r_fuel; }, prFuel, ct_FuelTheft, 3},
        {[](const TUserInfo& ui) { return ui.HAS_CANBUS; },
         [](const TBulkSubStructure& e) { return e.CarEvents.cb_tank_liters; }, prFuelCB,
         ct_FuelTheft_CANBUS, 1},
        {[](const TUserInfo& ui) { return ui.analog2_type == 1; },
         [](const TBulkSubStructure& e) { return e.CarEvents.r_fuel_AN2; }, prFuelTemperat,
         ct_FuelTheft_TEMPERATURE, 3},
        {[](const TUserInfo& ui) { return ui.connected_tanks; },
         [](const TBulkSubStructure& e) { return e.CarEvents.r_analog3; }, prFuelAnalog3,
         ct_FuelTheft_ANALOG3, 3},
    }};
    return sources;
}

// Chart labels are tab-separated: start time, end time, then the caption.
QString FuelTheftChartText(TDateTime from, TDateTime to)
{
    return ChartDateTimeText(from) + QLatin1Char('\t') + ChartDateTimeText(to) + QLatin1Char('\t')
           + TheftCaption();
}

bool TPrecalculate::DoAllFuelThieft(const TBulkEventsStructure& bulk, const TUserInfo& ui, int Y1,
                                    int Y2)
{
    const int count = static_cast<int>(bulk.bss.size());
    // Y1 and Y2 are one-based; the window needs at least two events so there is one pair to
    // compare.
    if (Y1 < 1 || Y2 > count || Y2 <= Y1)
        return false;
    // One series for all sources, made once: positions outside the window
    // keep the previous source's levels and are never read.
    if (fuelSeries_.size() != bulk.bss.size())
        fuelSeries_.assign(bulk.bss.size(), 0.0);
    bool found = false;
    for (const TFuelTheftSource& source : FuelTheftSources()) {
        if (!source.present(ui))
            continue;
        // Only positions Y1-1 to Y2-1 are written, and those are the only ones FuelTheft reads for
        // this window.
        for (int i = Y1 - 1; i <= Y2 - 1; ++i)
            fuelSeries_[static_cast<std::size_t>(i)] =
                source.level(bulk.bss[static_cast<std::size_t>(i)]);
        // Every present source is checked even after one finds a drop, so each can report its own
        // problem kind and chart.
        if (FuelTheft(bulk, ui, Y1, Y2, source.problem, source.chart, fuelSeries_, source.counter))
            found = true;
    }
    return found;
}

bool TPrecalculate::FuelTheft(const TBulkEventsStructure& bulk, const TUserInfo& ui, int Y1, int Y2,
                              TProblem prbl, TWhichChart cha, const TFuelArrData& ft, int)
{
    // Bounded by the shorter of the events and the series, so a series shorter than the events
    // cannot be read past its end.
    const int count = std::min(static_cast<int>(bulk.bss.size()), static_cast<int>(ft.size()));
    if (Y1 < 1 || Y2 > count)
        return false;
    bool found = false;
    for (int i = Y1; i <= Y2 - 1; ++i) {
        const double drop = ft[static_cast<std::size_t>(i - 1)] - ft[static_cast<std::size_t>(i)];
        // With a percentage limit, the threshold follows the later level: alarm_min 5 and a level
        // of 60 give 3, so a fall from 64.4 rounds to 4 and is reported.
        const double threshold = ui.alarm_min_in_percents
                                     ? ui.alarm_min * ft[static_cast<std::size_t>(i)] / kPercent
                                     : ui.alarm_min;
        const std::int64_t rounded = Round(drop);
        if (!(static_cast<double>(rounded) > threshold))
            continue;
        found = true;
        if (OnProblemEvent)
            OnProblemEvent(prbl, i - 1,
                           ApplicationTexts().label_uLogisticFunctions_HigherFuelComsumption_HigherThan()
                               + IntToStr(rounded) + QStringLiteral("л."),
                           drop);
        if (OnChartAdd && ChartKinds.test(static_cast<std::size_t>(cha)))
            OnChartAdd(cha, i,
                       FuelTheftChartText(bulk.bss[static_cast<std::size_t>(i - 1)].CarEvents.addedDT,
                                          bulk.bss[static_cast<std::size_t>(i)].CarEvents.addedDT));
    }
    return found;
}

bool TPrecalculate::FuelTheft_OK(const TBulkEventsStructure& bulk, const TUserInfo& ui, int Y1,
                                 int Y2, TProblem prbl, TWhichChart cha, const TFuelArrData& ft,
                                 int fuelProblemMaxCounter)
{
    const int count = std::min(static_cast<int>(bulk.bss.size()), static_cast<int>(ft.size()));
    // These two totals are zeroed before the range check, so they are also reset when the window
    // is rejected.
    _path_gradsko = 0;
    _path_izwangradsko = 0;
    if (Y1 < 1 || Y2 > count)
        return false;
    const auto ev = [&](int i) -> const TBulkSubStructure& {
        return bulk.bss[static_cast<std::size_t>(i)];
    };
    // Counts down once per qualifying falling sample; zero or below means at least
    // fuelProblemMaxCounter falls in a row.
    int c = fuelProblemMaxCounter;
    int skipped = 0;
    TDateTime engineOn = ev(Y1 - 1).CarEvents.addedDT;
    bool engine = ev(Y1 - 1).EngineStatus;
    const std::int64_t limit = std::int64_t{ui.fast_counters_worktime} * kSecondsPerMinute;
    bool found = false;
    for (int i = Y1; i <= Y2 - 1; ++i) {
        const TBulkSubStructure& e = ev(i);
        // Engine state is kept up to date for every event, even when the fuel-type check below
        // skips the rest.
        if (e.EngineStatus && !engine) {
            engineOn = e.CarEvents.addedDT;
            engine = true;
        } else if (!e.EngineStatus) {
            engine = false;
        }
        if (ui._fuel_type != 1)
            continue;
        const TSetLogreason& reasons = e.CarEvents.generated_by;
        // Compressed events are counted in skipped so that the run's start index still lands on
        // the right event.
        if (reasons.Has(evr_Compressed) || reasons.Has(evr_CompressedBEG)) {
            --skipped;
            continue;
        }
        const std::int64_t d = Round(ft[static_cast<std::size_t>(i - 1)] * kHundredths)
                               - Round(ft[static_cast<std::size_t>(i)] * kHundredths);
        const std::int64_t t = SecondsBetween(engineOn, e.CarEvents.addedDT);
        // A fall counts toward the run only while less than fast_counters_worktime minutes have
        // passed since the engine came on.
        if (d > 0 && t < limit) {
            --c;
            continue;
        }
        if (c <= 0) {
            // With a maximum of 3 and falls at events 5, 6 and 7, c reaches 0; at event 8, m = 8 -
            // (1 + 3 + 0) = 4, the last level before the run.
            const int m = i - (std::abs(c - 1) + fuelProblemMaxCounter + std::abs(skipped));
            if (m >= 0 && m < count) {
                const std::int64_t drop =
                    Round(ft[static_cast<std::size_t>(m)] - ft[static_cast<std::size_t>(i)]);
                // This compares against alarm_min as a fixed amount; alarm_min_in_percents is not
                // used here.
                if (static_cast<double>(drop) > ui.alarm_min) {
                    found = true;
                    const TDateTime from = ev(m).CarEvents.addedDT;
                    const TDateTime to = e.CarEvents.addedDT;
                    if (OnProblemEvent) {
                        const TApplicationTexts& texts = ApplicationTexts();
                        OnProblemEvent(prbl, m,
                                       texts.label_uLogisticFunctions_HigherFuelComsumption_HigherThan()
                                           + IntToStr(drop) + texts.label_uLogisticFunctions_LitersFor()
                                           + SecondsToDurationText(SecondsBetween(from, to), false, false),
                                       static_cast<double>(drop));
                    }
                    if (OnChartAdd && ChartKinds.test(static_cast<std::size_t>(cha)))
                        OnChartAdd(cha, i, FuelTheftChartText(from, to));
                }
            }
        }
        // Any event that ends a run, whether or not a problem was reported, starts a fresh count.
        c = fuelProblemMaxCounter;
        skipped = 0;
    }
    return found;
}
