// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include "runtime/timer.h"

namespace rt {

// A game timer on the toolkit's event loop. Its tick is an entry point from
// the toolkit, so it runs guarded.
class QtTimer final : public Timer {
public:
    QtTimer();

protected:
    void start() override;
    void stop() override;

private:
    QTimer timer_;
};

}  // namespace rt
