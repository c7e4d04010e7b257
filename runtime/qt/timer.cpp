// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/timer.h"

#include "runtime/error.h"

namespace rt {

QtTimer::QtTimer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { guarded([this] { tick(); }); });
}

void QtTimer::start() { timer_.start(interval()); }

void QtTimer::stop() { timer_.stop(); }

}  // namespace rt
