#pragma once
// The plain colours the map suites draw their objects in (TColor: 0x00BBGGRR).

#include "core/base/Colors.h"

inline constexpr TColor kRed = 0x000000FF;
inline constexpr TColor kGreen = 0x0000FF00;
inline constexpr TColor kBlue = 0x00FF0000;
