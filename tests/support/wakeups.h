// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <functional>

namespace support {

// Counts the wake-ups of every QTimer of the program: the timer events that
// the event loop delivers to them, whether or not anything is connected.
class TimerWakeups : public QObject {
public:
    TimerWakeups() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerWakeups() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Timer && qobject_cast<QTimer *>(watched)) ++count;
        return false;
    }
};

// Runs the event loop until the condition holds or the time is up; whether it held.
inline bool process_until(const std::function<bool()> &condition, int limit_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.hasExpired(limit_ms)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for a span of time, to see what happens in it.
inline void process_for(int ms) {
    process_until([] { return false; }, ms);
}

}  // namespace support
