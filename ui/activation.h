// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

class QWidget;

namespace ui {

// Brings a window forward for a later launch that handed over its token:
// raises and activates it, and the dialog over it if one is open. Under X11
// the launch's startup feedback is ended; under Wayland the token lets the
// compositor give the window the focus.
void bring_forward(QWidget *window, const QByteArray &token);

}  // namespace ui
