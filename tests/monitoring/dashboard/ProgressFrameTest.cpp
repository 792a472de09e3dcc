/*
 * Tests a frame around a value bar that walks toward a target set by SetValue in equal steps,
 * driven by ValuesTimer. The walk stops on the target or at the end of the scale. A NaN target is
 * ignored, and a change of minimum or maximum rescales the bar to keep its relative position. Walk
 * calls Tick directly so each step can be checked; StandAt sets a value and completes the walk.
 */
#include "monitoring/dashboard/uProgressFrame.h"

#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Walks the bar tick by tick until it stops; the bar's value after each tick.
std::vector<double> Walk(TProgressFrame& frame)
{
    std::vector<double> values;
    // The bound of three times kSteps ends the loop even if the walk never stops.
    for (int i = 0; i < 3 * TProgressFrame::kSteps && frame.Running(); ++i) {
        frame.Tick();
        values.push_back(frame.ProgressBar->value());
    }
    return values;
}

void StandAt(TProgressFrame& frame, double value)
{
    frame.SetValue(value);
    Walk(frame);
    ASSERT_EQ(frame.ProgressBar->value(), value);
}

TEST(ProgressFrame, WalksToItsTargetInTenStepsOrStopsAtTheEnds)
{
    struct Case {
        const char* name;
        double start, target;
        std::vector<double> steps;
    };
    // Each tick moves a tenth of the distance: 0 to 200 goes up 20 a tick, reaches 100 on the
    // fifth tick, and logs one more 100 as it stops. 50 to -100 goes down 15 a tick: 35, 20, 5,
    // then 0.
    const Case cases[] = {
        {"up from 0 to 50", 0, 50, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50}},
        {"down from 50 to 0", 50, 0, {45, 40, 35, 30, 25, 20, 15, 10, 5, 0}},
        {"past the maximum jumps to it and stops", 0, 200, {20, 40, 60, 80, 100, 100}},
        {"past the minimum jumps to it and stops", 50, -100, {35, 20, 5, 0}},
        {"tenths that do not add up land on the target", 0, 1, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
        {"the same target does not move", 30, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProgressFrame frame;
        StandAt(frame, c.start);
        frame.SetValue(c.target);
        // Value reports the target at once, while the bar is still walking.
        EXPECT_EQ(frame.Value(), c.target);
        const std::vector<double> steps = Walk(frame);
        ASSERT_EQ(steps.size(), c.steps.size());
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_NEAR(steps[i], c.steps[i], 1e-12) << i;
        // The walk ends exactly on the target or on the end of the scale.
        if (!steps.empty()) {
            EXPECT_EQ(steps.back(), c.steps.back());
        }
        EXPECT_FALSE(frame.Running());
    }
}

TEST(ProgressFrame, TimerWalksTheBar)
{
    TProgressFrame frame;
    EXPECT_EQ(frame.ValuesTimer->interval(), TProgressFrame::kStepMs);
    frame.SetValue(50);
    EXPECT_TRUE(frame.Running());
    // QTRY_VERIFY keeps processing events until the timer has finished the walk.
    QTRY_VERIFY(!frame.Running());
    EXPECT_EQ(frame.ProgressBar->value(), 50);
}

TEST(ProgressFrame, TargetThatIsNotANumberIsIgnored)
{
    TProgressFrame frame;
    StandAt(frame, 40);
    frame.SetValue(std::nan(""));
    EXPECT_FALSE(frame.Running());
    // Both the target and the bar stay at 40.
    EXPECT_EQ(frame.Value(), 40);
    EXPECT_EQ(frame.ProgressBar->value(), 40);
}

// A new range keeps the bar's share of it: (v - min) / (max - min), 0 for an empty range.
TEST(ProgressFrame, NewRangeKeepsTheBarsRelativePosition)
{
    enum class Op { Min, Max };
    struct Case {
        const char* name;
        double min, max, value;
        Op op;
        double x;
        double expected;
    };
    // Worked case: 0 in -20..60 sits at (0 + 20) / 80 = 0.25 of the range, so in -40..60 it moves
    // to -40 + 0.25 × 100 = -15.
    const Case cases[] = {
        {"half way, maximum doubled", 0, 100, 50, Op::Max, 200, 100},
        {"half way, minimum raised", 0, 100, 50, Op::Min, 50, 75},
        {"a quarter of -20..60, minimum lowered", -20, 60, 0, Op::Min, -40, -15},
        {"full, maximum lowered", 0, 100, 100, Op::Max, 60, 60},
        {"empty, maximum raised", 0, 100, 0, Op::Max, 500, 0},
        {"an empty range starts the new one at its minimum", 50, 50, 50, Op::Max, 150, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProgressFrame frame;
        frame.SetMax(c.max);
        frame.SetMin(c.min);
        ASSERT_EQ(frame.ProgressBar->min(), c.min);
        ASSERT_EQ(frame.ProgressBar->max(), c.max);
        if (c.min != c.max)
            StandAt(frame, c.value);
        // Only the end named by the case changes; the checks below confirm the other end keeps its
        // value.
        c.op == Op::Min ? frame.SetMin(c.x) : frame.SetMax(c.x);
        EXPECT_DOUBLE_EQ(frame.ProgressBar->value(), c.expected);
        EXPECT_EQ(frame.Min(), c.op == Op::Min ? c.x : c.min);
        EXPECT_EQ(frame.Max(), c.op == Op::Max ? c.x : c.max);
        EXPECT_EQ(frame.ProgressBar->min(), frame.Min());
        EXPECT_EQ(frame.ProgressBar->max(), frame.Max());
    }
}

// A tank that is not on the CAN bus gets its value first and its maximum after.
TEST(ProgressFrame, ValueThenMaximumWalksToTheValueInTheNewRange)
{
    TProgressFrame frame;
    frame.SetValue(300);
    frame.SetMax(1000);
    // The value 300 is set while the maximum is still 100. Once the maximum becomes 1000, the walk
    // climbs 30 a tick and ends on 300 instead of stopping at the old maximum.
    EXPECT_EQ(Walk(frame), (std::vector<double>{30, 60, 90, 120, 150, 180, 210, 240, 270, 300}));
    EXPECT_FALSE(frame.Running());
}

TEST(ProgressFrame, BarFillsTheFrameInItsColour)
{
    TProgressFrame frame;
    frame.show();
    // By default the bar fills the whole 10×115 frame with a Metal style and a pure green fill.
    EXPECT_EQ(frame.size(), QSize(10, 115));
    EXPECT_EQ(frame.ProgressBar->geometry(), frame.rect());
    EXPECT_EQ(frame.ProgressBar->barStyle(), TValueBarStyle::Metal);
    EXPECT_EQ(frame.ProgressBar->fillColor(), QColor(0, 255, 0));
    frame.resize(7, 115);  // the thermometer
    EXPECT_EQ(frame.ProgressBar->geometry(), frame.rect());
    // A colour with an alpha channel reaches the bar unchanged.
    frame.SetColor(QColor::fromRgba(0xEEEE0505));
    EXPECT_EQ(frame.Color(), QColor::fromRgba(0xEEEE0505));
    EXPECT_EQ(frame.ProgressBar->fillColor(), QColor::fromRgba(0xEEEE0505));
}

}  // namespace
