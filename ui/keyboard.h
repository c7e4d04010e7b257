// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSet>
#include <functional>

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
//
// With detectable auto-repeat, X11 sends a held key's repeats as presses that
// nobody flags, so there the filter keeps which keys are down. It learns of
// their releases from the server's own events, since the toolkit drops a
// release that comes to a window a modal dialog has just blocked; and, as the
// focus comes to a window, it asks the server which keys are still down, since
// the server itself sends no release while the focus is nowhere. A key whose
// release was lost either way would otherwise stay dead. Elsewhere (Wayland)
// the toolkit makes the repeats itself and flags them, and only the flag counts.
class HeldKeyFilter : public QObject, public QAbstractNativeEventFilter {
public:
    enum class Repeats { Flagged, UnflaggedPresses };
    explicit HeldKeyFilter(QObject *parent = nullptr);
    HeldKeyFilter(Repeats repeats, QObject *parent = nullptr) : QObject(parent), repeats_(repeats) {}
    ~HeldKeyFilter() override;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

    // For tests: who tells whether a key (by native code) is down now; by
    // default the X server.
    void set_key_state(std::function<bool(quint32)> key_is_down) { key_is_down_ = std::move(key_is_down); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void forget_released_keys();
    static bool server_says_down(quint32 code);

    Repeats repeats_;
    QSet<quint32> down_;  // native key codes
    std::function<bool(quint32)> key_is_down_ = server_says_down;
};

}  // namespace ui
