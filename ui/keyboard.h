// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSet>

namespace ui {

// On X11, asks the server to send no release for the auto-repeat of a held
// key, on the program's own connection: a held key then gives presses only,
// and one release when it is really let go, so the keys that act on their
// release act once. Elsewhere (Wayland) the toolkit makes the repeats itself
// and flags them. Whether the server agreed.
bool make_key_repeat_detectable();

// Drops the repeats of the keys that act on a press (Enter, Return, Space),
// in every window: a press of such a key that is already down does nothing.
// So a key held down from one window cannot act in the next one that opens,
// and holding one acts no more than a single press.
class HeldKeyFilter : public QObject {
public:
    explicit HeldKeyFilter(QObject *parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<int> down_;
};

}  // namespace ui
