/*
 * Converts between calendar parts and TDateTime, a count of days held as a double whose zero is
 * 1899-12-30 at midnight and whose fraction is the time of day. Encoding checks the parts, counts
 * days from 0001-01-01 and subtracts the zero day. Decoding rounds to milliseconds, splits off
 * whole days toward zero and walks the Gregorian cycles back to a date. A failed encode gives 0.0,
 * the same value as the zero day itself. Before the zero day the fraction still reads forward from
 * midnight, so -1.25 is 1899-12-29 06:00.
 */
#include "platform/TDateTime.h"

#include "platform/Numbers.h"

#include <QDate>
#include <cmath>
#include <cstdlib>

namespace {

// Days from 0001-01-01 to 1899-12-30, the zero of TDateTime.
constexpr std::int64_t kDateDelta = 693594;
// Keep decoding inside the years 1..9999.
constexpr double kMinDateTime = -693593.0;
// -693593 decodes to 0001-01-01, and 2958466 is the day after 9999-12-31, which is why the upper
// bound is excluded.
constexpr double kMaxDateTime = 2958466.0;

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Day number counted from 0001-01-01 = 1.
std::int64_t DayNumber(int year, int month, int day)
{
    std::int64_t days = day;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    const std::int64_t y = year - 1;
    // For 1899-12-30, y = 1898 gives 692770 + 474 - 18 + 4. Adding the 364 days counted in 1899
    // gives 693594, which is kDateDelta.
    return days + y * 365 + y / 4 - y / 100 + y / 400;
}

void DayNumberToDate(std::int64_t dayNumber, int& year, int& month, int& day)
{
    // dayNumber >= 1; the 400/100/4/1-year cycles as the calendar defines them.
    std::int64_t t = dayNumber - 1;
    std::int64_t y = 1;
    y += 400 * (t / 146097);
    t %= 146097;
    std::int64_t c = t / 36524;
    // Only the last day of a 400-year cycle gives 4. Clamping keeps that day in the fourth
    // century, so day number 146097 is 0400-12-31.
    if (c == 4)
        c = 3;
    y += 100 * c;
    t -= c * 36524;
    y += 4 * (t / 1461);
    t %= 1461;
    std::int64_t i = t / 365;
    // The same holds for the last day of a four-year cycle, which would otherwise start a fifth
    // year.
    if (i == 4)
        i = 3;
    y += i;
    t -= i * 365;
    year = static_cast<int>(y);
    month = 1;
    while (t >= DaysInMonth(year, month)) {
        t -= DaysInMonth(year, month);
        ++month;
    }
    day = static_cast<int>(t) + 1;
}

}  // namespace

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int msec)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           msec >= 0 && msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (!IsValidDate(year, month, day))
        return false;
    out = static_cast<double>(DayNumber(year, month, day) - kDateDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out)
{
    if (!IsValidTime(hour, minute, second, msec))
        return false;
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    // 12:00:00.000 is 43,200,000 ms, half of 86,400,000, so it encodes as 0.5.
    out = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& out)
{
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, msec, time))
        return false;
    // Before the zero day the fraction still counts forward from midnight.
    out = date < 0 ? date - time : date + time;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    return TryEncodeDate(year, month, day, v) ? v : 0.0;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime v = 0;
    return TryEncodeTime(hour, minute, second, msec, v) ? v : 0.0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime v = 0;
    return TryEncodeDateTime(year, month, day, hour, minute, second, msec, v) ? v : 0.0;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    TDateTimeParts p;
    if (!std::isfinite(value) || value < kMinDateTime || value >= kMaxDateTime)
        return p;
    const std::int64_t totalMs = Round(value * static_cast<double>(kMSecsPerDay));
    const std::int64_t days = totalMs / kMSecsPerDay;  // toward zero, as the date part is read
    // The time is the size of the remainder. For -1.25, totalMs is -108,000,000, which gives days
    // -1 and 21,600,000 ms, that is 06:00.
    std::int64_t timeMs = std::llabs(totalMs % kMSecsPerDay);
    DayNumberToDate(days + kDateDelta, p.year, p.month, p.day);
    p.msec = static_cast<int>(timeMs % 1000);
    timeMs /= 1000;
    p.second = static_cast<int>(timeMs % 60);
    timeMs /= 60;
    p.minute = static_cast<int>(timeMs % 60);
    p.hour = static_cast<int>(timeMs / 60);
    return p;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const TDateTimeParts p = DecodeDateTime(value);
    year = p.year;
    month = p.month;
    day = p.day;
}

TDateTime DateOf(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    // Re-encodes the decoded date alone, dropping the time, so -1.25 gives -1.
    return EncodeDate(p.year, p.month, p.day);
}

int DayOfWeek(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    const int isoDay = QDate(p.year, p.month, p.day).dayOfWeek();  // 1 = Monday .. 7 = Sunday
    // Turns the ISO count into 1 = Sunday .. 7 = Saturday: Sunday gives 7 % 7 + 1 = 1, and Monday
    // gives 1 % 7 + 1 = 2.
    return isoDay % 7 + 1;
}

std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b)
{
    // The difference is taken as an absolute value, so the order of a and b does not matter.
    const double span = std::fabs(a - b) * static_cast<double>(kMSecsPerDay);
    return Round(span);
}

std::int64_t SecondsBetween(TDateTime a, TDateTime b)
{
    // Gives whole seconds, truncated, so 1999 ms gives 1.
    return MilliSecondsBetween(a, b) / 1000;
}

TDateTime IncSecond(TDateTime value, std::int64_t seconds)
{
    return value + static_cast<double>(seconds) / kSecondsPerDay;
}

TDateTime IncDay(TDateTime value, int days)
{
    return value + days;
}

TDateTime QDateTimeToDateTime(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    // An invalid date or time gives 0.0, which reads back as 1899-12-30 00:00.
    if (!d.isValid() || !t.isValid())
        return 0.0;
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}
