/*
 * Keeps one replaceable clock for the whole process: a std::function behind a mutex, empty unless
 * a ScopedTestClock or the registered setter installs one. Now calls it when it is set, and
 * otherwise reads Qt's current local time.
 */
#include "platform/Clock.h"

#include "platform/ProcessWide.h"

#include <QDateTime>
#include <mutex>

namespace {

std::mutex& ClockMutex()
{
    static std::mutex m;
    return m;
}

std::function<TDateTime()>& ClockOverride()
{
    static std::function<TDateTime()> clock;
    return clock;
}

// A fresh process reads the system's time.
[[maybe_unused]] const bool clockRegistered = RegisterProcessWide(
    [] {
        std::lock_guard lock(ClockMutex());
        return ClockOverride();
    },
    [](const std::function<TDateTime()>& clock) {
        std::lock_guard lock(ClockMutex());
        ClockOverride() = clock;
    },
    nullptr);

}  // namespace

TDateTime Now()
{
    {
        // The override runs with the mutex still held, so a clock function must not call Now or
        // touch a ScopedTestClock itself.
        std::lock_guard lock(ClockMutex());
        if (ClockOverride())
            return ClockOverride()();
    }
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
    return DateOf(Now());
}

ScopedTestClock::ScopedTestClock(TDateTime fixed)
    : ScopedTestClock(std::function<TDateTime()>([fixed] { return fixed; }))
{
}

ScopedTestClock::ScopedTestClock(std::function<TDateTime()> clock)
{
    std::lock_guard lock(ClockMutex());
    previous_ = ClockOverride();
    ClockOverride() = std::move(clock);
}

ScopedTestClock::~ScopedTestClock()
{
    std::lock_guard lock(ClockMutex());
    // Restores what the constructor saved, even after Set, so nested guards must end in reverse
    // order of creation.
    ClockOverride() = std::move(previous_);
}

void ScopedTestClock::Set(TDateTime fixed)
{
    std::lock_guard lock(ClockMutex());
    ClockOverride() = [fixed] { return fixed; };
}
