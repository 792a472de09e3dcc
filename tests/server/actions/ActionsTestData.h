#pragma once
// What the actions' tests share: the demo fleet's first truck, a truck of no
// demo account, a category without objects, and a moment as the client
// writes it in a request.

#include "core/base/String_Routines.h"
#include "platform/TDateTime.h"

#include <QString>
#include <cstdint>

inline constexpr std::int64_t kTruck = 1001;
inline constexpr std::int64_t kForeignTruck = 5001;
inline constexpr std::int64_t kEmptyCategory = 777;

inline QString Moment(TDateTime t)
{
    return DateTimeToIsoText(t);
}
