#include "runtime/datetime.h"

#include <QDateTime>
#include <chrono>
#include <cmath>

namespace rt {

std::string time_text(DateTime d) {
    double day_part = std::fabs(d - std::trunc(d));
    auto ms = static_cast<long long>(std::llround(day_part * kMsPerDay));
    long long s = (ms / 1000) % 86'400;
    std::string out = std::to_string(s / 3600);
    out += ':';
    out += std::to_string(s / 60 % 60);
    out += ':';
    out += std::to_string(s % 60);
    return out;
}

DateTime local_now() {
    const QDateTime now = QDateTime::currentDateTime();
    static const QDate epoch(1899, 12, 30);
    return static_cast<double>(epoch.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / kMsPerDay;
}

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SystemClock::SystemClock() : SystemClock(local_now, steady_ns) {}

SystemClock::SystemClock(WallTime wall, SteadyNanoseconds steady)
    : steady_(steady), origin_(wall()), origin_ns_(steady()) {}

DateTime SystemClock::now() { return origin_ + static_cast<double>(steady_() - origin_ns_) / (kMsPerDay * 1e6); }

}  // namespace rt
