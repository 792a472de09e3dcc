#pragma once
// Sudden fuel drops: before its points the trip calculation scans the level
// of every fuel source the vehicle has and reports each drop larger than the
// profile's alarm_min as a problem and a chart interval. The scans are
// members of TPrecalculate (core/trip/Precalculate.h); this unit holds the
// sources they take, in the order they are scanned.

#include "core/trip/Precalculate.h"

#include <array>

struct TFuelTheftSource {
    bool (*present)(const TUserInfo& ui);
    double (*level)(const TBulkSubStructure& event);
    TProblem problem;
    TWhichChart chart;
    int counter;  // the falling records a slow drop needs
};

// Main fuel sensor, CAN-bus tank, second analog input, connected tanks.
const std::array<TFuelTheftSource, 4>& FuelTheftSources();

// The chart text of a drop between two records: "DT TAB DT TAB Повишен разход".
QString FuelTheftChartText(TDateTime from, TDateTime to);
