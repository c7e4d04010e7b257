// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/timer.h"

#include "runtime/error.h"

namespace rt {

QtTimer::QtTimer() {
    // The toolkit's default, a coarse timer, may fire up to 5 % early or late:
    // a failed turn would go back after 1425 ms instead of 1500. At a few
    // ticks a second an exact one costs nothing.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { guarded([this] { tick(); }); });
}

void QtTimer::start() { timer_.start(interval()); }

void QtTimer::stop() { timer_.stop(); }

}  // namespace rt
