// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>

namespace ui {

// Drops the repeats of the keys that act on a press (Enter, Return, Space),
// in every window: a press of such a key that is already down does nothing.
// So a key held down from one window cannot act in the next one that opens,
// and holding one acts no more than a single press.
//
// Where the toolkit makes the repeats itself and flags them (Wayland, or X11
// without detectable auto-repeat), only the flag counts. With detectable
// auto-repeat, X11 sends a held key's repeats as presses that nobody flags.
// There the filter follows which keys are down from the server's own events,
// and only from them: the toolkit drops a release that comes to a window a
// modal dialog has just blocked, and as the focus comes to a window the
// filter asks the server which keys are still down, since the server itself
// sends no release while the focus is nowhere. A key whose release was lost
// either way would otherwise stay dead. Each press is judged as the server
// sends it, and the toolkit's event for it, known by key code and time, is
// dropped or let through by that judgement.
class HeldKeyFilter : public QObject, public QAbstractNativeEventFilter {
public:
    enum class Repeats { Flagged, UnflaggedPresses };
    explicit HeldKeyFilter(Repeats repeats, QObject *parent = nullptr);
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
    static quint64 press_id(quint32 code, quint32 time) { return (quint64{time} << 8) | (code & 0xff); }

    Repeats repeats_;
    QSet<quint32> down_;            // native key codes
    QSet<quint64> repeat_presses_;  // presses of keys already down, by press_id
    std::function<bool(quint32)> key_is_down_ = server_says_down;
};

// The keyboard as the program runs it: on X11, the server asked to send no
// release for a held key's auto-repeat (detectable auto-repeat), where it
// agrees, and the held-key filter above on every window, for as long as the
// filter lives.
std::unique_ptr<HeldKeyFilter> install_keyboard();

}  // namespace ui
