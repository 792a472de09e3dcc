/*
 * Each trip-calculator callback that Attach selects is set to a lambda that appends one text line
 * to `lines`, so a test can compare the calculation's output with an expected list. Path-book and
 * tachograph rows are also kept whole. Numbers passed to the problem, city, refuel and path-book
 * handlers go through Check, which counts each NaN or infinity in `nonFinite`. Call Attach before
 * the calculation runs. Because the lambdas capture `this`, the recorder must outlive every call
 * the calculator makes to them. After the run, NonFiniteResults checks the calculator's own
 * totals.
 */
#pragma once
// Attaches to every event of a trip calculator and writes each call down as
// one line, so a test compares what the calculation said with a list; the
// path-book rows are also kept whole. Every number a sink receives is
// checked to be finite.

#include "core/trip/Precalculate.h"
#include "platform/Numbers.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

// Every field is public, so a test reads the lines, rows and count directly.
struct PrecalculateRecorder {
    QStringList lines;
    std::vector<TPBEvents> rows;
    // Filled by the "taho" handler, which passes its rows through no finiteness check.
    std::vector<TPBEvents> tahoRows;
    int nonFinite = 0;  // numbers handed to a sink that were NaN or infinite

    // kinds: which events to attach ("problem", "chart", "note", "pb", "point", ...); empty = all.
    void Attach(TPrecalculate& calc, const QStringList& kinds = {})
    {
        // A kind is attached only on an exact name match, so "taho", "event", "city", "driver",
        // "refuel" and "dig" must also be listed to be recorded. Handlers of kinds not chosen are
        // not touched.
        const auto want = [&](const char* k) { return kinds.isEmpty() || kinds.contains(QLatin1String(k)); };
        if (want("problem"))
            calc.OnProblemEvent = [this](TProblem p, int index, const QString& text, double value) {
                Check(value);
                lines << QStringLiteral("problem %1 %2 %3").arg(int(p)).arg(index).arg(text);
            };
        if (want("chart"))
            calc.OnChartAdd = [this](TWhichChart c, int index, const QString& data) {
                // Chart data is already text, so finiteness is judged by searching for the letters
                // "nan" or "inf" in any case. A text adds at most one to the count, however many
                // it contains.
                if (data.contains(QLatin1String("nan"), Qt::CaseInsensitive)
                    || data.contains(QLatin1String("inf"), Qt::CaseInsensitive))
                    ++nonFinite;
                lines << QStringLiteral("chart %1 %2 %3").arg(int(c)).arg(index).arg(data);
            };
        if (want("note"))
            calc.OnNotesAdd = [this](const QString& text) { lines << QStringLiteral("note ") + text; };
        if (want("pb"))
            calc.OnPBEvent = [this](int index, const TPBEvents& row) {
                CheckRow(row);
                rows.push_back(row);
                // Only the index and the row's `generated` value go into the line; the full row is
                // kept in `rows` for field checks.
                lines << QStringLiteral("pb %1 %2").arg(index).arg(row.generated);
            };
        if (want("taho"))
            calc.OnTahoEvent = [this](int index, const TPBEvents& row) {
                tahoRows.push_back(row);
                lines << QStringLiteral("taho %1 %2").arg(index).arg(row.generated);
            };
        if (want("point"))
            calc.OnAddPointToObject = [this](int index) { lines << QStringLiteral("point %1").arg(index); };
        if (want("event"))
            calc.OnNewEvent = [this](int index) { lines << QStringLiteral("event %1").arg(index); };
        if (want("city"))
            calc.OnCityEvent = [this](int index, int time, double km) {
                Check(km);
                // The distance is formatted by FloatToStr, so the line compares as plain text.
                lines << QStringLiteral("city %1 %2 %3").arg(index).arg(time).arg(FloatToStr(km));
            };
        if (want("driver")) {
            calc.OnNewDriver = [this](int index) { lines << QStringLiteral("driver %1").arg(index); };
            // The two times are ignored; only the two indices are written.
            calc.OnDriverPeriod = [this](int a, int b, TDateTime, TDateTime) {
                lines << QStringLiteral("driverperiod %1 %2").arg(a).arg(b);
            };
        }
        if (want("refuel"))
            calc.OnRefuelDebit = [this](int a, int b, double fin, double fout, double cin, double cout) {
                // The comma operator runs all four checks, but only the first two values appear in
                // the line.
                Check(fin), Check(fout), Check(cin), Check(cout);
                lines << QStringLiteral("refuel %1 %2 %3 %4").arg(a).arg(b).arg(FloatToStr(fin)).arg(FloatToStr(fout));
            };
        if (want("dig")) {
            calc.OnDig1Status = [this](bool on, const THistoryEvent&) { lines << QStringLiteral("dig1 %1").arg(on); };
            calc.OnDig2Status = [this](bool on, const THistoryEvent&) { lines << QStringLiteral("dig2 %1").arg(on); };
            calc.OnDig3Status = [this](bool on, const THistoryEvent&) { lines << QStringLiteral("dig3 %1").arg(on); };
        }
    }

    // Matching is by plain prefix and keeps the recording order. For example, "p" matches problem,
    // pb and point lines, so pass "pb " to get only path-book lines.
    QStringList Starting(const QString& prefix) const
    {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

    void Check(double v)
    {
        if (!std::isfinite(v))
            ++nonFinite;
    }
    void CheckRow(const TPBEvents& r)
    {
        // Every listed field is checked, and each non-finite one adds one to the count.
        for (double v : {r.path_km, r.path_wrong, r.path_gradsko, r.path_izwangradsko, r.path_arm,
                         r.path_arm_wrong, r.path_tamper, r.fuel, r.fuel_in, r.fuel_out, r.inplace_fuel_out,
                         r.fuel100km, r.speed_max, r.speed_min, r.speed_ave, r.speed_max_in_city,
                         r.temperature_min, r.temperature_max, r.fuel_out_calc_total, r.fuel_out_calc_engine,
                         r.fuel_out_calc_distance, r.debit_fuel_out, r.debit_fuel_in, r.debit_correct_fuel_out,
                         r.debit_correct_fuel_in, r.inplace_debit_fuel_out, r.pb_d_fuel_IN_Correct,
                         r.pb_d_fuel_OUT_Correct, r.inplace_fuel, r.cb_fuel_in_tank, r.cb_fuel_out_fuel,
                         r.cb_fuel_out_tank, r.cb_inplace_fuel_out_fuel, r.cb_inplace_fuel_out_tank,
                         r.cb_eng_time, r.cb_tank_liters, r.cb_kilometer, r.cb_totaltime, r.cb_total_fuel,
                         r.cb_path_km, r.cb_temperat_1_min, r.cb_temperat_1_max, r.cb_temperat_2_min,
                         r.cb_temperat_2_max, r.an2_fuel_in, r.an2_fuel_out, r.an2_inplace_fuel_out,
                         r.an3_fuel_in, r.an3_fuel_out, r.an3_inplace_fuel_out, r.start_dt, r.added})
            Check(v);
    }
};

// The names of the calculator's real-valued results that are NaN or infinite.
inline QStringList NonFiniteResults(const TPrecalculate& c)
{
    // Returns an empty list when every checked value is finite.
    QStringList bad;
    const auto check = [&](const char* name, double v) {
        if (!std::isfinite(v))
            bad << QLatin1String(name);
    };
    check("spSum", c.spSum);
    check("minSP", c.minSP);
    check("maxSP", c.maxSP);
    check("maxSPInCity", c.maxSPInCity);
    check("maxSPOutCity", c.maxSPOutCity);
    check("aveSP", c.aveSP);
    check("cb_DistSum", c.cb_DistSum);
    check("DistSum", c.DistSum);
    check("wrDistSum", c.wrDistSum);
    check("cb_engMinutes", c.cb_engMinutes);
    check("real_fuelOutCalc", c.real_fuelOutCalc);
    check("cb_Total_tank_fuel_in", c.cb_Total_tank_fuel_in);
    check("cb_Total_tank_fuel_out", c.cb_Total_tank_fuel_out);
    check("totalFuelOut", c.totalFuelOut);
    check("totalFuelIn", c.totalFuelIn);
    check("fuelOut100km", c.fuelOut100km);
    check("fuelOutInPlace", c.fuelOutInPlace);
    check("fuelOut100kmOnMove", c.fuelOut100kmOnMove);
    check("totalPath_arm", c.totalPath_arm);
    check("totalPath_tamper", c.totalPath_tamper);
    // Each fuel record has five values checked under its own name. A record with two bad values
    // therefore appears twice in the result.
    const std::pair<const char*, const TFuelRecord*> records[] = {
        {"fuelCalcAn2", &c.fuelCalcAn2}, {"fuelCalcAn3", &c.fuelCalcAn3}, {"fuelCalc", &c.fuelCalc},
        {"fuelDebit", &c.fuelDebit},     {"fuelSensor", &c.fuelSensor},   {"fuelCompSensor", &c.fuelCompSensor},
        {"fuelComp", &c.fuelComp}};
    for (const auto& [name, f] : records)
        for (double v : {f->f_in, f->f_out, f->f_out_inplace, f->f_100km, f->f_1h})
            check(name, v);
    return bad;
}
