// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For counting the instructions of start-up: the program ends as soon as its
// first window has been painted, before anything else runs. Built into the
// benchmarks' copies only, by first_paint.cpp, from the application object's
// construction on: the programs' own main() knows nothing of it.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

class EndAtFirstPaint : public QObject {
public:
    EndAtFirstPaint() : QObject(QApplication::instance()) { QApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow() && !seen_) {
            seen_ = true;
            // After the whole window's paint, which goes on past this event.
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                _exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};
