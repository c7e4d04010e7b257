// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace rt {

// A date-time as an OLE Automation date: days since 30 December 1899, the
// fraction being the time of day. Differences of date-times are date-times.
using DateTime = double;

inline constexpr double kMsPerDay = 86'400'000.0;

// "h:m:s" of the time-of-day part, without leading zeros; days are dropped.
// Fractions of a second are cut off (the clock shows whole seconds that have
// passed), after rounding to the millisecond so that 65 s, which is not exact
// as a fraction of a day, still reads 0:1:5.
std::string time_text(DateTime d);

// Time source for the game. Only differences of its readings matter.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() = 0;
};

// The local date-time read once, then advanced on the monotonic clock, so that
// a change of the system clock or of daylight saving time never makes the
// game clock jump.
class SystemClock final : public Clock {
public:
    using WallTime = DateTime (*)();
    using SteadyNanoseconds = std::int64_t (*)();
    SystemClock();
    // With other time sources, for tests.
    SystemClock(WallTime wall, SteadyNanoseconds steady);
    DateTime now() override;

private:
    SteadyNanoseconds steady_;
    DateTime origin_;
    std::int64_t origin_ns_;
};

// The wall clock's local date-time now, as an OLE Automation date.
DateTime local_now();
// The monotonic clock, in nanoseconds.
std::int64_t steady_ns();

}  // namespace rt
