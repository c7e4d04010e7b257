#pragma once

#include <QTimer>

#include "runtime/timer.h"

namespace rt {

class QtTimer final : public Timer {
public:
    QtTimer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

protected:
    void start() override { timer_.start(interval()); }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace rt
