#pragma once

#include <deque>
#include <string>
#include <vector>

#include "runtime/datetime.h"
#include "runtime/random.h"
#include "runtime/timer.h"

namespace fakes {

// A clock that moves only when told to.
class FakeClock final : public rt::Clock {
public:
    rt::DateTime now() override { return t; }
    void advance_ms(double ms) { t += ms / rt::kMsPerDay; }
    rt::DateTime t = 46'000.5;  // some afternoon in 2025
};

// Plays back scripted values, then a fixed fallback sequence.
class ScriptedRandom final : public rt::Random {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<double> values) : values_(values.begin(), values.end()) {}
    void reseed() override { ++reseeds; }
    double next() override {
        if (values_.empty()) {
            // A simple deterministic walk, for tests that script nothing.
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state_ >> 11) * 0x1.0p-53;
        }
        double v = values_.front();
        values_.pop_front();
        return v;
    }
    void seed(unsigned long long s) { state_ = s; }
    int reseeds = 0;

private:
    std::deque<double> values_;
    unsigned long long state_ = 1;
};

// The three game timers, by hand.
struct Timers {
    rt::ManualTimer t1, t2, t3;
};

}  // namespace fakes
