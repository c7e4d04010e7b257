// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace rt {

// A periodic timer: while enabled, its handler runs once per interval.
// Enabling a disabled timer starts a fresh interval; enabling an enabled one
// changes nothing. As a truth value it gives its enabled flag.
class Timer {
public:
    virtual ~Timer() = default;

    void set_handler(std::function<void()> handler) { handler_ = std::move(handler); }
    // A new interval on an enabled timer starts a fresh interval of that length.
    void set_interval(int ms) {
        interval_ = ms;
        if (enabled_) start();
    }
    int interval() const { return interval_; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool on) {
        if (on == enabled_) return;
        enabled_ = on;
        if (on)
            start();
        else
            stop();
    }
    explicit operator bool() const { return enabled_; }

protected:
    virtual void start() = 0;
    virtual void stop() = 0;
    void tick() {
        if (enabled_ && handler_) handler_();
    }

private:
    std::function<void()> handler_;
    int interval_ = 0;
    bool enabled_ = false;
};

}  // namespace rt
