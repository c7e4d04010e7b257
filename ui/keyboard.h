// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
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
//
// With detectable auto-repeat, X11 sends a held key's repeats as presses that
// nobody flags, so there the filter keeps which keys are down. It learns of
// their releases from the server's own events, since the toolkit drops a
// release that comes to a window a modal dialog has just blocked; and a press
// that comes later than the server's repeat delay after the last one is a new
// press, since the server itself drops a release while the focus is nowhere.
// A key whose release was lost either way would otherwise stay dead. Elsewhere (Wayland)
// the toolkit makes the repeats itself and flags them, and only the flag counts.
class HeldKeyFilter : public QObject, public QAbstractNativeEventFilter {
public:
    enum class Repeats { Flagged, UnflaggedPresses };
    explicit HeldKeyFilter(QObject *parent = nullptr);
    HeldKeyFilter(Repeats repeats, QObject *parent = nullptr) : QObject(parent), repeats_(repeats) {}
    ~HeldKeyFilter() override;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How long after a press the server's next repeat of it can come at the
    // latest, in ms: its repeat delay, read once, and a margin.
    ulong longest_repeat_gap();
    static constexpr ulong kDefaultRepeatDelayMs = 660, kRepeatSlackMs = 100;

    Repeats repeats_;
    QSet<quint32> down_;                // native key codes
    QHash<quint32, ulong> last_press_;  // server time of each key's last press or repeat
    ulong longest_repeat_gap_ms_ = 0;
};

}  // namespace ui
