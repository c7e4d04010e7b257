// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "runtime/datetime.h"
#include "runtime/timer.h"

namespace fakes {

// A clock that moves only when told to.
class FakeClock final : public rt::Clock {
public:
    rt::DateTime now() override { return t; }
    void advance_ms(double ms) { t += ms / rt::kMsPerDay; }
    rt::DateTime t = 46'000.5;  // some afternoon in 2025
};

// A timer driven by hand: tests advance it or fire it directly.
class ManualTimer final : public rt::Timer {
public:
    // Fires the handler as an elapsed interval would.
    void fire() { tick(); }
    // Lets ms pass: the handler runs once for each full interval completed.
    void advance(int ms) {
        if (!enabled()) return;
        elapsed_ += ms;
        while (enabled() && interval() > 0 && elapsed_ >= interval()) {
            elapsed_ -= interval();
            fire();
        }
    }
    int starts() const { return starts_; }

protected:
    void start() override {
        elapsed_ = 0;
        ++starts_;
    }
    void stop() override {}

private:
    int elapsed_ = 0;
    int starts_ = 0;
};

// The three game timers, by hand.
struct Timers {
    ManualTimer t1, t2, t3;
};

}  // namespace fakes
