// The totals a trip calculation leaves in its result fields, worked out by
// hand from one small history, what a second pass on the same calculator
// leaves, and that no result or sink ever holds a number that is not finite.

#include "core/base/Geo.h"
#include "core/trip/Precalculate.h"

#include "tests/support/core/PrecalculateHistory.h"
#include "tests/support/core/PrecalculateRecorder.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {


// Monday 10:00 .. 10:04, a record a minute, the engine on throughout:
//   event   lat     km/h  CAN fuel  fuel level
//   0       42.500   0    100       50     (before the window)
//   1       42.500   0    101       50     standing
//   2       42.509  60    103       49     out of town (40 km/h and more), d1
//   3       42.518  30    106       48     in town, d2
//   4       42.518   0    110       47.5   standing
PrecalculateHistory TotalsHistory()
{
    PrecalculateHistory h;
    const double lat[] = {42.5, 42.5, 42.509, 42.518, 42.518};
    const double speed[] = {0, 0, 60, 30, 0};
    const double canFuel[] = {100, 101, 103, 106, 110};
    const double level[] = {50, 50, 49, 48, 47.5};
    for (int i = 0; i < 5; ++i) {
        THistoryEvent& e = h.Add(60 * i, lat[i], speed[i]).CarEvents;
        e.cb_fuel = canFuel[i];
        e.r_fuel = level[i];
    }
    return h;
}

// Standing below 5 km/h; norms 30 l/100 km out of town, 40 in town, 2 l/h standing.
TUserInfo TotalsProfile()
{
    TUserInfo ui = PlainPrecalculateProfile();
    ui.calc_inplace = QStringLiteral("speed");
    ui.inPlaceSpeed = 5;
    ui._fuel_cons_izwangrada = 30;
    ui._fuel_cons_gradsko = 40;
    ui._fuel_cons_dwigatel = 2;
    return ui;
}

const double d1 = PrecalculateHistory::Km(42.509, 42.5);
const double d2 = PrecalculateHistory::Km(42.518, 42.509);
const double D = d1 + d2;

TEST(PrecalculateTotals, FuelTotalsFollowTheProfilesFuelSourceDistanceBaseAndGps)
{
    // Worked out for the whole window (events 1 .. 4):
    // - engine time 240 s (10:00 .. 10:04, closed by the closing steps);
    // - path-book rows: the opening row at 1 and the last row at 4; standing
    //   60 s in the first (0 -> 1) and 120 s in the last (3 -> 4, counted by
    //   the step and again by the closing call), so the standing norm is
    //   180 s x 2 l/h = 0.1 l;
    // - the distance norm of the last row (30 d1 + 40 d2) / 100, the last
    //   row's town km being d2 and its out-of-town km d1;
    // - the fuel level of the last row: peak 50, lowest after it 47.5, so 2.5 l out.
    const double distanceNorm = (30 * d1 + 40 * d2) / 100;
    const double engineNorm = 0.1;
    struct Case {
        const char* name;
        std::function<void(TUserInfo&, PrecalculateHistory&)> setUp;
        double totalFuelOut, fuelCalcOut, fuelSensorOut;
        double fuelOut100km, fuelOut100kmOnMove;
        double fuelCalc100km, fuelComp100km;
        double fuelCalc1h, fuelComp1h;
    };
    const Case cases[] = {
        {"fuel by the norms, distance by GPS",
         [](TUserInfo&, PrecalculateHistory&) {},
         distanceNorm + engineNorm, distanceNorm, distanceNorm + engineNorm,
         (distanceNorm + engineNorm) / D * 100, (distanceNorm + engineNorm) / D * 100,
         distanceNorm / D * 100, 10 / D * 100,
         // Engine hours: 240 s / 60 x 2 (kept as it is); CAN fuel 10 l per 240 s.
         8, 150},
        {"fuel by the level sensor",
         [](TUserInfo& ui, PrecalculateHistory&) { ui._fuel_type = 1; },
         2.5, distanceNorm, 2.5, 2.5 / D * 100, 2.5 / D * 100, distanceNorm / D * 100, 10 / D * 100, 8, 150},
        {"a distance base that is neither GPS nor CAN",
         [](TUserInfo& ui, PrecalculateHistory&) { ui.path_field = QStringLiteral("x"); },
         // Only the standing norm; no value per 100 km anywhere.
         0, engineNorm, 0, 0, 0, 0, 0, 8, 150},
        {"no GPS: per engine hour",
         [](TUserInfo& ui, PrecalculateHistory&) {
             ui._fuel_type = 1;
             ui.HAS_GPS = false;
         },
         // 2.5 l in 240 s of engine time = 37.5 l/h; no figure "on the move".
         2.5, distanceNorm, 2.5, 37.5, 0, distanceNorm / D * 100, 10 / D * 100, 8, 150},
        {"a flow meter",
         [](TUserInfo& ui, PrecalculateHistory& h) {
             ui._fuel_type = 1;
             ui.HAS_DEBITOMER = true;
             ui.debitomer_who_inout = 1;
             // 5 l in, 3 l back each record: 2 l used. The opening row
             // starts the row sums at 0, so 2 + 3 records = 6 l; standing
             // records 1 and 4 use 4 l.
             for (int i = 1; i <= 4; ++i) {
                 h.Ev(i).generated_by.Include(evr_mk2_Debitomer);
                 h.Ev(i).d_fuel_IN = 5;
                 h.Ev(i).d_fuel_OUT = 3;
             }
         },
         6, distanceNorm, 2.5, 6 / D * 100, (6 - 4) / D * 100, distanceNorm / D * 100, 10 / D * 100, 8, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory h = TotalsHistory();
        TUserInfo ui = TotalsProfile();
        c.setUp(ui, h);
        TPrecalculate calc;
        PrecalculateRecorder rec;
        rec.Attach(calc);
        calc.CalcForRegeon(h.bulk, ui, 1, 5);

        EXPECT_NEAR(calc.DistSum, D, 1e-12);
        EXPECT_EQ(calc.engMinutes, 240);
        EXPECT_EQ(calc.InPlaceSec, ui.HAS_GPS ? 180 : 300);
        EXPECT_NEAR(calc.totalFuelOut, c.totalFuelOut, 1e-9);
        EXPECT_NEAR(calc.fuelCalc.f_out, c.fuelCalcOut, 1e-9);
        EXPECT_NEAR(calc.fuelSensor.f_out, c.fuelSensorOut, 1e-9);
        EXPECT_NEAR(calc.fuelOut100km, c.fuelOut100km, 1e-9);
        EXPECT_NEAR(calc.fuelOut100kmOnMove, c.fuelOut100kmOnMove, 1e-9);
        EXPECT_NEAR(calc.fuelCalc.f_100km, c.fuelCalc100km, 1e-9);
        EXPECT_NEAR(calc.fuelComp.f_100km, c.fuelComp100km, 1e-9);
        EXPECT_NEAR(calc.fuelCalc.f_1h, c.fuelCalc1h, 1e-9);
        EXPECT_NEAR(calc.fuelComp.f_1h, c.fuelComp1h, 1e-9);
        EXPECT_EQ(calc.fuelComp.f_out, 10);
        EXPECT_EQ(calc.totalFuelIn, 0);
        EXPECT_EQ(rec.nonFinite, 0);
        EXPECT_EQ(NonFiniteResults(calc), QStringList{});
    }
}

TEST(PrecalculateTotals, WindowTotalsCountFromTheEventBeforeTheWindow)
{
    struct Case {
        const char* name;
        int Y1, Y2;
        bool standStill;
        double distance;
        double canFuel;  // CAN fuel of event Y2 - 1 less that of Y1 - 1
        int seconds;     // from event Y1 - 1 to the last point walked (event Y2 when it exists)
        int speedCount;
        double minSpeed, maxSpeed, meanSpeed;
    };
    const Case cases[] = {
        {"the whole history", 1, 5, false, D, 110 - 100, 240, 2, 30, 60, 45},
        {"events 2 .. 4", 2, 4, false, d2, 106 - 101, 180, 2, 30, 60, 45},
        // One event: no distance and no speeds, but its speed is counted once.
        {"one event", 3, 3, false, 0, 0, 60, 1, 0, 0, 0},
        // Nothing counted: the count reads 1 and the extremes 0.
        {"no speed above zero", 1, 5, true, 0, 110 - 100, 240, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory h = TotalsHistory();
        if (c.standStill)
            for (int i = 0; i < h.Count(); ++i) {
                h.Ev(i).r_speed = 0;
                h.Ev(i).r_lat = 42.5;
                h.bulk.gps[static_cast<std::size_t>(i)].r_speed = 0;
                h.bulk.gps[static_cast<std::size_t>(i)].r_lat = 42.5;
            }
        TUserInfo ui = TotalsProfile();
        TPrecalculate calc;
        PrecalculateRecorder rec;
        rec.Attach(calc);
        calc.CalcForRegeon(h.bulk, ui, c.Y1, c.Y2);
        EXPECT_NEAR(calc.DistSum, c.distance, 1e-12);
        EXPECT_NEAR(calc.wrDistSum, c.distance, 1e-12);
        EXPECT_EQ(calc.fuelComp.f_out, c.canFuel);
        EXPECT_EQ(calc.totalSelTime_Sec, c.seconds);
        EXPECT_EQ(calc.speedCNT, c.speedCount);
        EXPECT_EQ(calc.minSP, c.minSpeed);
        EXPECT_EQ(calc.maxSP, c.maxSpeed);
        EXPECT_EQ(calc.aveSP, c.meanSpeed);
        EXPECT_EQ(rec.nonFinite, 0);
        EXPECT_EQ(NonFiniteResults(calc), QStringList{});
    }
}

// Every result field as "name=value", one a line, to compare two calculators.
std::string Results(const TPrecalculate& c)
{
    QStringList out;
    const auto add = [&](const char* name, double v) {
        out << QLatin1String(name) + QLatin1Char('=') + QString::number(v, 'g', 17);
    };
    add("spSum", c.spSum);
    add("minSP", c.minSP);
    add("maxSP", c.maxSP);
    add("maxSPInCity", c.maxSPInCity);
    add("maxSPOutCity", c.maxSPOutCity);
    add("aveSP", c.aveSP);
    add("cb_DistSum", c.cb_DistSum);
    add("DistSum", c.DistSum);
    add("wrDistSum", c.wrDistSum);
    add("cb_engMinutes", c.cb_engMinutes);
    add("real_fuelOutCalc", c.real_fuelOutCalc);
    add("cb_Total_tank_fuel_in", c.cb_Total_tank_fuel_in);
    add("cb_Total_tank_fuel_out", c.cb_Total_tank_fuel_out);
    add("totalFuelOut", c.totalFuelOut);
    add("totalFuelIn", c.totalFuelIn);
    add("fuelOut100km", c.fuelOut100km);
    add("fuelOutInPlace", c.fuelOutInPlace);
    add("fuelOut100kmOnMove", c.fuelOut100kmOnMove);
    add("totalPath_arm", c.totalPath_arm);
    add("totalPath_tamper", c.totalPath_tamper);
    const std::pair<const char*, const TFuelRecord*> records[] = {
        {"fuelCalcAn2", &c.fuelCalcAn2}, {"fuelCalcAn3", &c.fuelCalcAn3}, {"fuelCalc", &c.fuelCalc},
        {"fuelDebit", &c.fuelDebit},     {"fuelSensor", &c.fuelSensor},   {"fuelCompSensor", &c.fuelCompSensor},
        {"fuelComp", &c.fuelComp}};
    for (const auto& [name, f] : records) {
        add(name, f->f_in);
        add(name, f->f_out);
        add(name, f->f_out_inplace);
        add(name, f->f_100km);
        add(name, f->f_1h);
    }
    for (const auto& [name, v] :
         {std::pair<const char*, int>{"maxSP_Index", c.maxSP_Index}, {"maxSPInCity_Index", c.maxSPInCity_Index},
          {"totalSelTime_Sec", c.totalSelTime_Sec}, {"totalWorkTime_Sec", c.totalWorkTime_Sec},
          {"InPlaceSec", c.InPlaceSec}, {"speedCNT", c.speedCNT}, {"engMinutes", c.engMinutes},
          {"armMinutes", c.armMinutes}, {"dig2Minutes", c.dig2Minutes}, {"tamperMinutes", c.tamperMinutes},
          {"drivingSec", c.drivingSec}, {"armCounter", c.armCounter}, {"disarmCounter", c.disarmCounter},
          {"dig2OnCounter", c.dig2OnCounter}, {"dig2OffCounter", c.dig2OffCounter},
          {"tamperOnCounter", c.tamperOnCounter}, {"tamperOffCounter", c.tamperOffCounter}})
        add(name, v);
    return out.join(QLatin1Char('\n')).toStdString();
}

TEST(PrecalculateTotals, ASecondPassOnTheSameCalculatorLeavesWhatAFreshCalculatorLeaves)
{
    // The first pass: the whole history, the fuel level rising from 49 to 60
    // at event 3 (11 l filled), armed from event 2, so that every kind of
    // total is set. The second pass then runs on the same calculator and on
    // a fresh one, over the history as the first pass left it or another one.
    PrecalculateHistory first = TotalsHistory();
    first.Ev(3).r_fuel = 60;
    first.Ev(4).r_fuel = 59;
    for (int i = 2; i < first.Count(); ++i)
        first[i].ArmStatus = true;
    PrecalculateHistory withoutPoints = TotalsHistory();
    withoutPoints.bulk.gps.clear();
    struct Case {
        const char* name;
        const TBulkEventsStructure* other;  // null: the history the first pass left
        int Y1, Y2;
    };
    const TBulkEventsStructure empty;
    const Case cases[] = {
        {"the same window again", nullptr, 1, 5},
        {"a window inside the first", nullptr, 2, 4},
        {"one event", nullptr, 3, 3},
        {"a history without track points", &withoutPoints.bulk, 1, 5},
        {"an empty history", &empty, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecalculateHistory h = first;
        TUserInfo ui = TotalsProfile();
        ui._fuel_type = 1;
        TPrecalculate reused;
        PrecalculateRecorder reusedRec;
        reusedRec.Attach(reused);
        reused.CalcForRegeon(h.bulk, ui, 1, 5);
        ASSERT_EQ(reused.totalFuelIn, 11);
        ASSERT_GT(reused.fuelCalc.f_out, 0);

        TBulkEventsStructure second = c.other ? *c.other : h.bulk;
        TBulkEventsStructure secondFresh = second;
        reusedRec.lines.clear();
        reused.CalcForRegeon(second, ui, c.Y1, c.Y2);
        TPrecalculate fresh;
        PrecalculateRecorder freshRec;
        freshRec.Attach(fresh);
        fresh.CalcForRegeon(secondFresh, ui, c.Y1, c.Y2);
        EXPECT_EQ(Results(reused), Results(fresh));
        EXPECT_EQ(reusedRec.lines.join(QLatin1Char('\n')).toStdString(),
                  freshRec.lines.join(QLatin1Char('\n')).toStdString());
    }
}

TEST(PrecalculateTotals, TheSecondPassSeesWhatTheFirstWroteIntoTheHistory)
{
    // Connected tanks made of the main fuel level alone; the level falls
    // from 50 to 30 at event 3, a drop of 20 l over the 10 l alarm. The
    // drop scan runs before the points, so it reads the tank sums only
    // once a pass has written them: the first pass cannot see the drop,
    // the second does.
    PrecalculateHistory h = TotalsHistory();
    const double level[] = {50, 50, 50, 30, 30};
    for (int i = 0; i < h.Count(); ++i)
        h.Ev(i).r_fuel = level[i];
    TUserInfo ui = TotalsProfile();
    ui.connected_tanks = true;
    ui.fuel3_1 = 1;
    ui.alarm_min = 10;
    TPrecalculate calc;
    PrecalculateRecorder rec;
    rec.Attach(calc, {QStringLiteral("problem")});

    calc.CalcForRegeon(h.bulk, ui, 1, 5);
    EXPECT_EQ(rec.lines, QStringList{});
    const double written[] = {0, 50, 50, 30, 30};  // event 0 lies before the window
    for (int i = 0; i < h.Count(); ++i)
        EXPECT_EQ(h.Ev(i).r_analog3, written[i]) << i;
    std::vector<double> pathKm;
    std::vector<bool> inTown;
    for (int i = 0; i < h.Count(); ++i) {
        pathKm.push_back(h.bulk.gps[static_cast<std::size_t>(i)].r_path_km);
        inTown.push_back(h.Ev(i).inCity);
    }
    EXPECT_EQ(inTown, (std::vector<bool>{false, true, false, true, true}));

    calc.CalcForRegeon(h.bulk, ui, 1, 5);
    EXPECT_EQ(rec.lines,
              QStringList{QStringLiteral("problem 9 2 Повишен разход на гориво - повече от 20л.")});
    // Over the same window the second pass writes the same distances and town flags.
    for (int i = 0; i < h.Count(); ++i) {
        EXPECT_EQ(h.bulk.gps[static_cast<std::size_t>(i)].r_path_km, pathKm[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(h.Ev(i).inCity, inTown[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(PrecalculateTotals, NoResultOrSinkEverHoldsANumberThatIsNotFinite)
{
    // Histories of six records whose steps have no length, no time, or neither.
    struct History {
        const char* name;
        double latStep;
        int secondStep;
    };
    const History histories[] = {
        {"steps without length", 0, 30},
        {"steps without time", 0.001, 0},
        {"steps without length or time", 0, 0},
    };
    // Profiles that reach every division of the calculation.
    struct Profile {
        const char* name;
        std::function<void(TUserInfo&)> setUp;
    };
    const Profile profiles[] = {
        {"CAN bus, rate flow meter, tanks, second analog, raw fuel, no GPS",
         [](TUserInfo& ui) {
             ui.HAS_CANBUS = true;
             ui.HAS_DEBITOMER = true;
             ui.debitomer_who_inout = 3;
             ui.connected_tanks = true;
             ui.fuel3_1 = 1;
             ui.fuel3_2 = 3;
             ui.analog2_type = 1;
             ui._fuel_type = 2;
             ui.HAS_GPS = false;
             ui.path_field = QStringLiteral("can");
             ui.engine_field = QStringLiteral("can");
             ui.srrazh_field = QStringLiteral("path");
             ui.calc_inplace = QStringLiteral("oboroti");
             ui.add_default_if_no_movement = true;
             ui._fuel_cons_bure = 10;
             ui._fuel_cons_dwigatel = 2;
             ui._path_km_constant = 5;
             ui._path_wrong_km_constant = 5;
             ui.termoSensorsCount = 2;
             for (TDigitalInput& d : ui.digIN)
                 d.graph = true;
         }},
        {"summing flow meter, level sensor, by engine hours",
         [](TUserInfo& ui) {
             ui.HAS_DEBITOMER = true;
             ui.debitomer_who_inout = 1;
             ui._fuel_type = 1;
             ui.calc_inplace = QStringLiteral("speed");
             ui.inPlaceSpeed = 5;
             ui.srrazh_field = QStringLiteral("hours");
             ui.fuel_in_place_factor = 2;
         }},
        {"no distance base, a negative standing factor",
         [](TUserInfo& ui) {
             ui.path_field = QStringLiteral("x");
             ui.engine_field = QStringLiteral("x");
             ui.fuel_in_place_factor = -1;
             ui.calc_inplace = QStringLiteral("speed");
             ui.inPlaceSpeed = 5;
         }},
    };
    for (const History& hc : histories)
        for (const Profile& pc : profiles)
            for (const std::pair<int, int>& window : {std::pair{1, 6}, std::pair{1, 1}, std::pair{6, 6}}) {
                SCOPED_TRACE(QStringLiteral("%1; %2; events %3 .. %4")
                                 .arg(QLatin1String(hc.name), QLatin1String(pc.name))
                                 .arg(window.first)
                                 .arg(window.second)
                                 .toStdString());
                PrecalculateHistory h;
                for (int i = 0; i < 6; ++i) {
                    TBulkSubStructure& s = h.Add(hc.secondStep * i, 42.5 + hc.latStep * i, i % 3 == 1 ? 0 : 50);
                    s.EngineStatus = i % 4 != 3;
                    s.ArmStatus = i % 2 == 1;
                    s.TamperStat = i >= 3;
                    s.Dig1Status = i == 2;
                    THistoryEvent& e = s.CarEvents;
                    e.generated_by = i % 2 ? TSetLogreason{evr_Timer} : TSetLogreason{evr_Position};
                    e.generated_by.Include(evr_mk2_Debitomer);
                    e.d_fuel_IN = e.d_fuel_IN_lm = 3;
                    e.d_fuel_OUT = e.d_fuel_OUT_lm = 1;
                    e.r_fuel = e.r_fuel_org = 40 - i;
                    e.r_fuel_AN2 = 20 + i;
                    e.cb_tank_liters = 70 - 2 * i;
                    e.cb_fuel = 1000 + i;
                    e.cb_kmmeter = 5000;
                    e.cb_total_time = 100;
                    e.termometer = {4, -4, 0, 0};
                }
                TUserInfo ui = PlainPrecalculateProfile();
                pc.setUp(ui);
                TPrecalculate calc;
                PrecalculateRecorder rec;
                rec.Attach(calc);
                calc.CalcForRegeon(h.bulk, ui, window.first, window.second);
                EXPECT_EQ(rec.nonFinite, 0);
                EXPECT_EQ(NonFiniteResults(calc), QStringList{});
            }
}

}  // namespace
