// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/random.h"

namespace fakes {

// What a fake throws when a test goes off its script: the test fails at once
// with the message instead of hanging or going on with made-up values.
struct OffScript : std::logic_error {
    explicit OffScript(const std::string &what) : std::logic_error(what) { ADD_FAILURE() << what; }
};

// Plays back scripted values; running out of them fails the test. Made with no
// script, it gives a deterministic walk instead, of bounded length between two
// reseeds, so that a deal that never ends fails rather than spins.
class ScriptedRandom final : public rt::Random {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<double> values) : scripted_(true), values_(values.begin(), values.end()) {}
    void reseed() override {
        ++reseeds;
        draws_ = 0;
    }
    double next() override {
        if (scripted_) {
            if (values_.empty()) throw OffScript("the scripted random source ran out of values");
            double v = values_.front();
            values_.pop_front();
            return v;
        }
        // A deal takes about 170 draws on average; 100,000 is beyond any fair deal.
        if (++draws_ > kMaxDrawsPerReseed)
            throw OffScript("more than 100000 random draws without a reseed: a loop that never ends?");
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }
    void seed(unsigned long long s) { state_ = s; }
    int reseeds = 0;

private:
    static constexpr int kMaxDrawsPerReseed = 100'000;
    bool scripted_ = false;
    std::deque<double> values_;
    unsigned long long state_ = 1;
    int draws_ = 0;
};

}  // namespace fakes
