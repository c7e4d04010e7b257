// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>

namespace rt {

class Random {
public:
    virtual ~Random() = default;
    virtual void reseed() = 0;
    // Uniform in [0, 1).
    virtual double next() = 0;
};

class SystemRandom final : public Random {
public:
    SystemRandom();
    void reseed() override;
    double next() override;

private:
    std::mt19937_64 engine_;
};

// The largest whole number not above v, as a 16-bit integer.
std::int16_t whole_part(double v);

}  // namespace rt
