// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/random.h"

#include <chrono>
#include <cmath>

#include "runtime/int16.h"

namespace rt {

SystemRandom::SystemRandom() { reseed(); }

void SystemRandom::reseed() {
    // The time of day alone repeats from one day to the next; mix in the
    // system's entropy source so that no two deals are alike by construction.
    std::random_device device;
    const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::seed_seq seq{static_cast<std::uint32_t>(now), static_cast<std::uint32_t>(now >> 32), device(), device()};
    engine_.seed(seq);
}

double SystemRandom::next() {
    // 53 random bits: exactly representable and always below 1.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

std::int16_t whole_part(double v) {
    if (!std::isfinite(v)) raise_overflow();
    return to_int16(static_cast<long long>(std::floor(v)));
}

}  // namespace rt
