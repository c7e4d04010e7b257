// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace rt {

std::string time_text(DateTime d) {
    // Taking the absolute value of what trunc leaves gives the time of day for negative dates too,
    // since trunc rounds toward zero.
    double day_part = std::fabs(d - std::trunc(d));
    // For 65 s the fraction is 65000 / 86 400 000 of a day; rounding to the millisecond gives
    // exactly 65000 ms, so the seconds below read 65 and not 64.
    auto ms = static_cast<long long>(std::llround(day_part * kMsPerDay));
    // The modulo turns a fraction that rounds up to a whole day (86 400 000 ms) into 0:0:0.
    long long s = (ms / 1000) % 86'400;
    std::string out = std::to_string(s / 3600);
    out += ':';
    out += std::to_string(s / 60 % 60);
    out += ':';
    out += std::to_string(s % 60);
    return out;
}

DateTime local_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // The local calendar date minus 30 December 1899 gives the whole days of the date.
    const sys_days date = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                          day{static_cast<unsigned>(local.tm_mday)};
    constexpr sys_days epoch = year{1899} / December / day{30};
    // Milliseconds since local midnight, with the sub-second part taken from the system clock.
    const long long ms_of_day = ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + ms;
    return static_cast<double>((date - epoch).count()) + static_cast<double>(ms_of_day) / kMsPerDay;
}

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SystemClock::SystemClock() : SystemClock(local_now, steady_ns) {}

SystemClock::SystemClock(WallTime wall, SteadyNanoseconds steady)
    : steady_(steady), origin_(wall()), origin_ns_(steady()) {}

// Nanoseconds passed since construction are divided by the nanoseconds in a day (86 400 000 × 10⁶)
// and added to the wall time read then.
DateTime SystemClock::now() { return origin_ + static_cast<double>(steady_() - origin_ns_) / (kMsPerDay * 1e6); }

}  // namespace rt
