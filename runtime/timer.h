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
    void set_interval(int ms) { interval_ = ms; }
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

// A timer driven by hand: tests advance it or fire it directly.
class ManualTimer final : public Timer {
public:
    // Fires the handler as an elapsed interval would.
    void fire() { tick(); }
    // Lets ms pass: the handler runs once for each full interval completed.
    void advance(int ms);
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

}  // namespace rt
