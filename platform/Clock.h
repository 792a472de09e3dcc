#pragma once
// "Now" for the whole program. Tests set the clock; nothing else reads the
// system time directly.

#include "platform/TDateTime.h"

#include <functional>

// The local wall-clock time.
TDateTime Now();
// Midnight of today.
TDateTime Today();

// Replaces the clock until the returned guard goes out of scope (tests only).
class ScopedTestClock {
public:
    explicit ScopedTestClock(TDateTime fixed);
    explicit ScopedTestClock(std::function<TDateTime()> clock);
    ~ScopedTestClock();
    void Set(TDateTime fixed);
    ScopedTestClock(const ScopedTestClock&) = delete;
    ScopedTestClock& operator=(const ScopedTestClock&) = delete;

private:
    std::function<TDateTime()> previous_;
};
