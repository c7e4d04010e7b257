// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixed-size window that carries its own title bar on Wayland (see
// titlebar.h) and a compositor that maximises it anyway, by a key of its own.
#include <QWidget>

namespace widgets {

// Lets the window take the size that the compositor gives with its maximised
// or full-screen state for one frame, as a strict compositor demands, and
// then ask to be a plain window of its own size again.
void follow_compositor_size(QWidget *window);

}  // namespace widgets
