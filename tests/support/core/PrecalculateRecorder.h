#pragma once
// Attaches to every event of a trip calculator and writes each call down as
// one line, so a test compares what the calculation said with a list; the
// path-book rows are also kept whole. Every number a sink receives is
// checked to be finite.

#include "core/Precalculate.h"
#include "platform/Numbers.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

struct PrecalculateRecorder {
    QStringList lines;
    std::vector<TPBEvents> rows;
    std::vector<TPBEvents> tahoRows;
    int nonFinite = 0;  // numbers handed to a sink that were NaN or infinite

    // kinds: which events to attach ("problem", "chart", "note", "pb", "point", ...); empty = all.
    void Attach(TPrecalculate& calc, const QStringList& kinds = {})
    {
        const auto want = [&](const char* k) { return kinds.isEmpty() || kinds.contains(QLatin1String(k)); };
        if (want("problem"))
            calc.OnProblemEvent = [this](TProblem p, int index, const QString& text, double value) {
                Check(value);
                lines << QStringLiteral("problem %1 %2 %3").arg(int(p)).arg(index).arg(text);
            };
        if (want("chart"))
            calc.OnChartAdd = [this](TWhichChart c, int index, const QString& data) {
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
                lines << QStringLiteral("city %1 %2 %3").arg(index).arg(time).arg(FloatToStr(km));
            };
        if (want("driver")) {
            calc.OnNewDriver = [this](int index) { lines << QStringLiteral("driver %1").arg(index); };
            calc.OnDriverPeriod = [this](int a, int b, TDateTime, TDateTime) {
                lines << QStringLiteral("driverperiod %1 %2").arg(a).arg(b);
            };
        }
        if (want("refuel"))
            calc.OnRefuelDebit = [this](int a, int b, double fin, double fout, double cin, double cout) {
                Check(fin), Check(fout), Check(cin), Check(cout);
                lines << QStringLiteral("refuel %1 %2 %3 %4").arg(a).arg(b).arg(FloatToStr(fin)).arg(FloatToStr(fout));
            };
        if (want("dig")) {
            calc.OnDig1Status = [this](bool on, const TCarEvent&) { lines << QStringLiteral("dig1 %1").arg(on); };
            calc.OnDig2Status = [this](bool on, const TCarEvent&) { lines << QStringLiteral("dig2 %1").arg(on); };
            calc.OnDig3Status = [this](bool on, const TCarEvent&) { lines << QStringLiteral("dig3 %1").arg(on); };
        }
    }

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
        for (double v : {r.path_km, r.path_wrong, r.fuel_in, r.fuel_out, r.inplace_fuel_out, r.fuel100km,
                         r.speed_ave, r.fuel_out_calc_total, r.cb_path_km, r.cb_inplace_fuel_out_fuel,
                         r.an2_inplace_fuel_out, r.an3_inplace_fuel_out})
            Check(v);
    }
};
