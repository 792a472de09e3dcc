#include "core/history/FuelPasses.h"

#include "tests/core/history/FuelPassesFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TUserInfo FlowProfile()
{
    TUserInfo p;
    p.HAS_DEBITOMER = true;
    p.log_debit_FACT_IN = 1;
    p.log_debit_FACT_OUT = 1;
    return p;
}

void MakeFlowEvent(TBulkSubStructure& entry, const char* sensor1, const char* sensor2)
{
    entry.CarEvents.generated_by.Include(evr_mk2_Debitomer);
    entry.CarEvents.carried.SetFlowCounters(QString::fromLatin1(sensor1), QString::fromLatin1(sensor2));
}

// The counters are 20 bits: a counter that falls from near its top has
// wrapped, and the wrap count goes in front of its text (4 hex digits) so the
// text keeps counting. Any other fall, or the ignition coming on, starts the
// count again. The parser's "0001" (no reading) becomes "000000".
TEST(FlowMeterPass, CounterTextsCarryTheirWrapCount)
{
    struct Case {
        const char* name;
        std::vector<const char*> counters;
        std::vector<bool> ignition;  // empty: all off
        int packed;                  // a packed point, -1 none
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"1040000 then 100 wraps", {"FDE80", "00064"}, {}, -1, {"0000FDE80", "000100064"}},
        {"a fall from below the top restarts",
         {"003E8", "00064"},
         {},
         -1,
         {"0000003E8", "000000064"}},
        {"two wraps",
         {"FDE80", "00064", "FDE80", "00032"},
         {},
         -1,
         {"0000FDE80", "000100064", "0001FDE80", "000200032"}},
        {"a fall after a wrap restarts",
         {"FDE80", "00064", "00032"},
         {},
         -1,
         {"0000FDE80", "000100064", "000000032"}},
        // The record where the ignition comes on reads "000000" in the end;
        // the one after it shows that the wrap count started again.
        {"the ignition coming on restarts",
         {"FDE80", "00064", "000C8", "0012C"},
         {false, false, true, true},
         -1,
         {"0000FDE80", "000100064", "000000", "00000012C"}},
        {"no reading", {"0001", "0001"}, {}, -1, {"000000", "000000"}},
        {"no reading after a wrap is a count",
         {"FDE80", "0001"},
         {},
         -1,
         {"0000FDE80", "00010001"}},
        {"packed points are passed over",
         {"FDE80", "00064", "00032"},
         {},
         1,
         {"0000FDE80", "00064", "000100032"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> seconds;
        for (std::size_t i = 0; i < c.counters.size(); ++i)
            seconds.push_back(static_cast<int>(i) * 10);
        TBulkEventsStructure bulk;
        for (int s : seconds)
            bulk.bss.push_back(HistoryAt({s}).bss[0]);
        for (std::size_t i = 0; i < c.counters.size(); ++i) {
            MakeFlowEvent(bulk.bss[i], c.counters[i], c.counters[i]);
            bulk.bss[i].CarEvents.ign = !c.ignition.empty() && c.ignition[i];
        }
        if (c.packed >= 0)
            bulk.bss[c.packed].CarEvents.generated_by.Include(evr_Compressed);

        FuelPasses(bulk, FlowProfile());

        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(bulk.bss[i].CarEvents.d_sensor1_org(), QString::fromLatin1(c.texts[i])) << i;
            EXPECT_EQ(bulk.bss[i].CarEvents.d_sensor2_org(), QString::fromLatin1(c.texts[i])) << i;
        }
    }
}

TEST(FlowMeterPass, WrappedCounterKeepsCountingLitres)
{
    TBulkEventsStructure bulk = HistoryAt({0, 10});
    MakeFlowEvent(bulk.bss[0], "FDE80", "FDE80");
    MakeFlowEvent(bulk.bss[1], "00064", "00064");

    FuelPasses(bulk, FlowProfile());

    // 1048676 - 1040000 pulses in 10 s.
    EXPECT_EQ(bulk.bss[1].CarEvents.d_fuel_IN, 8676);
    EXPECT_DOUBLE_EQ(bulk.bss[1].CarEvents.d_fuel_IN_lm, 8676 / (10.0 / 60));
}

struct TFlowValues {
    double in, out, inLm, outLm, inCorrect, outCorrect, inCorrectLm, outCorrectLm;
};

TFlowValues FlowValues(const THistoryEvent& e)
{
    return {
        e.d_fuel_IN,         e.d_fuel_OUT,         e.d_fuel_IN_lm,         e.d_fuel_OUT_lm,
        e.d_fuel_IN_Correct, e.d_fuel_OUT_Correct, e.d_fuel_IN_Correct_lm, e.d_fuel_OUT_Correct_lm};
}

void ExpectFlowValues(const THistoryEvent& e, const TFlowValues& expected)
{
    const TFlowValues actual = FlowValues(e);
    EXPECT_DOUBLE_EQ(actual.in, expected.in);
    EXPECT_DOUBLE_EQ(actual.out, expected.out);
    EXPECT_DOUBLE_EQ(actual.inLm, expected.inLm);
    EXPECT_DOUBLE_EQ(actual.outLm, expected.outLm);
    EXPECT_DOUBLE_EQ(actual.inCorrect, expected.inCorrect);
    EXPECT_DOUBLE_EQ(actual.outCorrect, expected.outCorrect);
    EXPECT_DOUBLE_EQ(actual.inCorrectLm, expected.inCorrectLm);
    EXPECT_DOUBLE_EQ(actual.outCorrectLm, expected.outCorrectLm);
}

constexpr double k = 0.001082;  // expansion per degree above 15 degrees C

// Litres are the counter's rise over the pulses per litre, flows litres per
// minute since the last flow record; two flow records at the same second
// count nothing, and a counter below the last one counts from zero. With
// two separate sensors the inlet temperature gives the corrections of both,
// shown beside the values.
TEST(FlowMeterPass, LitresAndFlowsBetweenFlowRecords)
{
    TBulkEventsStructure bulk = HistoryAt({0, 30, 30, 90, 150, 160});
    MakeFlowEvent(bulk.bss[1], "00064", "000C8");  // 100 and 200 pulses: 10 and 10 litres
    MakeFlowEvent(bulk.bss[2], "000C8", "00190");  // 20 and 20 litres, same second
    MakeFlowEvent(bulk.bss[3], "0012C", "00320");  // 30 and 40 litres
    MakeFlowEvent(bulk.bss[4], "00064", "00320");  // 10 (counter reset) and 40 litres
    for (TBulkSubStructure& entry : bulk.bss) {
        entry.CarEvents.d_fuel_TempIN = 20;
        entry.CarEvents.d_fuel_TempOUT = 20;
    }
    TUserInfo profile = FlowProfile();
    profile.log_debit_FACT_IN = 10;
    profile.log_debit_FACT_OUT = 20;

    FuelPasses(bulk, profile);

    const TFlowValues cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {10, 10, 20, 20, 5 * 10 * k, 5 * 10 * k, 5 * 20 * k, 5 * 20 * k},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {10, 20, 10, 20, 5 * 10 * k, 5 * 20 * k, 5 * 10 * k, 5 * 20 * k},
        {10, 0, 10, 0, 5 * 10 * k, 0, 5 * 10 * k, 0},
        // A record between flow records shows the last one's values.
        {10, 0, 10, 0, 5 * 10 * k, 0, 5 * 10 * k, 0},
    };
    for (std::size_t i = 0; i < bulk.bss.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        ExpectFlowValues(bulk.bss[i].CarEvents, cases[i]);
    }
}

// Inlet and return sensors: when the returning fuel is warmer, each value is
// brought back to its volume at 15 degrees C by its own sensor's temperature.
TEST(FlowMeterPass, InletAndReturnSensorsTakeTheCorrectionOff)
{
    struct Case {
        const char* name;
        int layout;  // debitomer_who_inout
        double tempIn, tempOut;
        TFlowValues flows;
    };
    const Case cases[] = {
        {"layout 1",
         1,
         20,
         40,
         {10 - 5 * 10 * k, 10 - 25 * 10 * k, 20 - 5 * 20 * k, 20 - 25 * 20 * k, 5 * 10 * k,
          25 * 10 * k, 5 * 20 * k, 25 * 20 * k}},
        {"layout 2",
         2,
         20,
         40,
         {10 - 5 * 10 * k, 10 - 25 * 10 * k, 20 - 5 * 20 * k, 20 - 25 * 20 * k, 5 * 10 * k,
          25 * 10 * k, 5 * 20 * k, 25 * 20 * k}},
        // The return is not warmer: the corrections stay as they came.
        {"layout 1, return colder", 1, 40, 20, {10, 10, 20, 20, 0.5, 0.5, 0.5, 0.5}},
        {"one sensor", 3, 20, 40, {10, 10, 20, 20, 5 * 10 * k, 5 * 10 * k, 5 * 20 * k, 5 * 20 * k}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk = HistoryAt({0, 30});
        MakeFlowEvent(bulk.bss[1], "00064", "000C8");
        THistoryEvent& e = bulk.bss[1].CarEvents;
        e.d_fuel_TempIN = c.tempIn;
        e.d_fuel_TempOUT = c.tempOut;
        e.d_fuel_IN_Correct = e.d_fuel_OUT_Correct = 0.5;
        e.d_fuel_IN_Correct_lm = e.d_fuel_OUT_Correct_lm = 0.5;
        TUserInfo profile = FlowProfile();
        profile.debitomer_who_inout = c.layout;
        profile.log_debit_FACT_IN = 10;
        profile.log_debit_FACT_OUT = 20;

        FuelPasses(bulk, profile);

        ExpectFlowValues(e, c.flows);
    }
}

// A temperature of -999, 85 or 210 is no reading: the sensor's last valid one
// (1 before any) stands for it. Afterwards a jump of more than 3 degrees
// between flow records moves only to 1.2 or 0.8 times the previous
// temperature, and records that are no flow records show the last result.
TEST(FlowMeterPass, FlowTemperaturesWithoutReadingsOrJumps)
{
    TBulkEventsStructure bulk = HistoryAt({0, 30, 60, 90, 100, 120});
    const double temps[][2] = {{0, 0}, {85, 210}, {3, -999}, {10, 5}, {40, 40}, {0.5, 1.2}};
    for (std::size_t i = 0; i < bulk.bss.size(); ++i) {
        if (i != 0 && i != 4)
            MakeFlowEvent(bulk.bss[i], "00000", "00000");
        bulk.bss[i].CarEvents.d_fuel_TempIN = temps[i][0];
        bulk.bss[i].CarEvents.d_fuel_TempOUT = temps[i][1];
    }

    FuelPasses(bulk, FlowProfile());

    const double expectedIn[] = {0, 1, 3, 1.2 * 3, 1.2 * 3, 0.8 * (1.2 * 3)};
    const double expectedOut[] = {0, 1, 1, 1.2 * 1, 1.2 * 1, 1.2};
    for (std::size_t i = 0; i < bulk.bss.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        EXPECT_DOUBLE_EQ(bulk.bss[i].CarEvents.d_fuel_TempIN, expectedIn[i]);
        EXPECT_DOUBLE_EQ(bulk.bss[i].CarEvents.d_fuel_TempOUT, expectedOut[i]);
    }
}

// The jumps are smoothed only when both temperatures have a reading
// somewhere; a single sensor's inlet temperature stands for the outlet.
TEST(FlowMeterPass, TemperatureJumpsNeedBothTemperatures)
{
    struct Case {
        const char* name;
        int layout;
        double in1, out0, out1;
    };
    const Case cases[] = {
        {"two sensors without an outlet reading", 0, 20, 0, 0},
        {"one sensor", 3, 1.2 * 10, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk = HistoryAt({0, 30});
        MakeFlowEvent(bulk.bss[0], "00000", "00000");
        MakeFlowEvent(bulk.bss[1], "00000", "00000");
        bulk.bss[0].CarEvents.d_fuel_TempIN = 10;
        bulk.bss[1].CarEvents.d_fuel_TempIN = 20;
        TUserInfo profile = FlowProfile();
        profile.debitomer_who_inout = c.layout;

        FuelPasses(bulk, profile);

        EXPECT_DOUBLE_EQ(bulk.bss[0].CarEvents.d_fuel_TempIN, 10);
        EXPECT_DOUBLE_EQ(bulk.bss[1].CarEvents.d_fuel_TempIN, c.in1);
        EXPECT_DOUBLE_EQ(bulk.bss[0].CarEvents.d_fuel_TempOUT, c.out0);
        EXPECT_DOUBLE_EQ(bulk.bss[1].CarEvents.d_fuel_TempOUT, c.out1);
    }
}

// More than 30 s without a flow record ends the flow shown: the records since
// the last flow record lose their flows; while no flow record comes, each
// further gap clears the record before it. The counter texts stay.
TEST(FlowMeterPass, GapOfMoreThan30SecondsClearsTheStretch)
{
    struct Case {
        int gap;
        double flowAfter;  // d_fuel_IN of the two records after the flow record
    };
    const Case cases[] = {{30, 100}, {31, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap);
        const int flowAgain = 10 + c.gap + 5;
        TBulkEventsStructure bulk =
            HistoryAt({0, 10, 20, 10 + c.gap, flowAgain, flowAgain + 40, flowAgain + 50});
        MakeFlowEvent(bulk.bss[0], "00000", "00000");
        MakeFlowEvent(bulk.bss[1], "00064", "00000");  // 100 litres
        MakeFlowEvent(bulk.bss[4], "000C8", "00000");  // 100 more

        FuelPasses(bulk, FlowProfile());

        const auto in = [&bulk](int i) { return bulk.bss[i].CarEvents.d_fuel_IN; };
        EXPECT_EQ(in(1), 100);
        EXPECT_EQ(in(2), c.flowAfter);
        EXPECT_EQ(in(3), c.flowAfter);
        EXPECT_DOUBLE_EQ(bulk.bss[2].CarEvents.d_fuel_IN_lm, c.flowAfter == 0 ? 0 : 600);
        EXPECT_EQ(bulk.bss[3].CarEvents.d_sensor1_org(), QStringLiteral("000000064"));
        // After the second flow record: 40 s opens a stretch that starts
        // after it, 50 s clears the record before.
        EXPECT_EQ(in(4), 100);
        EXPECT_EQ(in(5), 0);
        EXPECT_EQ(in(6), 0);
    }
}

// A flow record carries no analog readings of its own: the first two take
// those of the next record, the others those of the record before.
TEST(FlowMeterPass, FlowRecordsTakeTheAnalogReadingsOfANeighbour)
{
    TBulkEventsStructure bulk = HistoryAt({0, 10, 20, 30, 40});
    for (std::size_t i = 0; i < bulk.bss.size(); ++i) {
        bulk.bss[i].CarEvents.r_acc = 10 + static_cast<double>(i);
        bulk.bss[i].CarEvents.readings.Set(THistoryReadings::Accumulator, QString::number(i));
    }
    for (int i : {0, 1, 4})
        MakeFlowEvent(bulk.bss[i], "00000", "00000");

    FuelPasses(bulk, FlowProfile());

    // Event 0 takes event 1's own readings: event 1 is handled after it.
    const double acc[] = {11, 12, 12, 13, 13};
    const char* vacc[] = {"1", "2", "2", "3", "3"};
    for (std::size_t i = 0; i < bulk.bss.size(); ++i) {
        EXPECT_EQ(bulk.bss[i].CarEvents.r_acc, acc[i]) << i;
        EXPECT_EQ(bulk.bss[i].CarEvents.vacc(), QString::fromLatin1(vacc[i])) << i;
    }
}

// Counting starts afresh when the ignition comes on: that record gets the
// reason "ignition on" (unless the device sent a door reason) and zero
// counters. The first record compares with the last record's ignition.
TEST(FlowMeterPass, IgnitionComingOnMarksTheRecordAndZeroesItsCounters)
{
    struct Case {
        const char* name;
        std::vector<bool> ignition;
        int door;  // event with a door reason, -1 none
        std::vector<bool> marked;
    };
    const Case cases[] = {
        {"on at the second record", {false, true, true}, -1, {false, true, false}},
        {"on at the first, off at the last", {true, true, false}, -1, {true, false, false}},
        {"on throughout", {true, true, true}, -1, {false, false, false}},
        {"a door reason of its own", {false, true}, 1, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBulkEventsStructure bulk;
        for (std::size_t i = 0; i < c.ignition.size(); ++i) {
            bulk.bss.push_back(HistoryAt({static_cast<int>(i) * 10}).bss[0]);
            MakeFlowEvent(bulk.bss[i], "00064", "00064");
            bulk.bss[i].CarEvents.ign = c.ignition[i];
        }
        if (c.door >= 0)
            bulk.bss[c.door].CarEvents.generated_by.Include(evr_arm_Door);

        FuelPasses(bulk, FlowProfile());

        for (std::size_t i = 0; i < c.ignition.size(); ++i) {
            const THistoryEvent& e = bulk.bss[i].CarEvents;
            const bool zeroed = c.marked[i] || static_cast<int>(i) == c.door;
            EXPECT_EQ(e.generated_by.Has(evr_arm_DoorMY), c.marked[i]) << i;
            EXPECT_EQ(e.d_sensor1_org(),
                      zeroed ? QStringLiteral("000000") : QStringLiteral("000000064"))
                << i;
        }
    }
}

// The gap is counted by its size, so records out of order give the flows of
// a forward gap.
TEST(FlowMeterPass, RecordsOutOfOrderCountTheGapBySize)
{
    TBulkEventsStructure bulk = HistoryAt({60, 0});
    MakeFlowEvent(bulk.bss[1], "00064", "00000");

    FuelPasses(bulk, FlowProfile());

    EXPECT_EQ(bulk.bss[1].CarEvents.d_fuel_IN, 100);
    EXPECT_DOUBLE_EQ(bulk.bss[1].CarEvents.d_fuel_IN_lm, 100);
}

}  // namespace
