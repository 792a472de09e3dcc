#pragma once
// Date-times as the whole system counts them: days since 1899-12-30, the time
// of day as the fraction. Splitting into fields always rounds to whole
// milliseconds first, so 10:20:30 never reads back as 10:20:29.999.

#include <QDateTime>
#include <cstdint>

using TDateTime = double;

constexpr double kSecondsPerDay = 86400.0;
constexpr std::int64_t kMSecsPerDay = 86400000;

// The fields of a date-time. Weekday: 1 = Sunday .. 7 = Saturday.
struct TDateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);

// Encoders return false (and leave out untouched) for fields out of range.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& out);
// Invalid fields give 0 (1899-12-30 00:00:00).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec = 0);

// A non-finite or out-of-range value decodes as 1899-12-30 00:00:00.
TDateTimeParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);

TDateTime DateOf(TDateTime value);   // midnight of the value's day
int DayOfWeek(TDateTime value);      // 1 = Sunday .. 7 = Saturday

// Whole seconds between two moments, never negative: the difference is rounded
// to whole milliseconds before it is cut to seconds.
std::int64_t SecondsBetween(TDateTime a, TDateTime b);
std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b);

TDateTime IncSecond(TDateTime value, std::int64_t seconds);
TDateTime IncDay(TDateTime value, int days);

// Wall-clock conversions in local time (no time-zone arithmetic on the double).
// The trip report's time axes draw with the second one.
TDateTime QDateTimeToDateTime(const QDateTime& value);
QDateTime DateTimeToQDateTime(TDateTime value);
