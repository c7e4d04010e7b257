// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/keyboard.h"

// This C header names a field "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace ui {

bool make_key_repeat_detectable() {
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t *c = x11->connection();
    constexpr std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t *reply = xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
    const bool ok = reply && (reply->value & flag);
    std::free(reply);
    return ok;
}

HeldKeyFilter::HeldKeyFilter(QObject *parent)
    : QObject(parent),
      repeats_(QGuiApplication::platformName() == QLatin1String("xcb") ? Repeats::UnflaggedPresses : Repeats::Flagged) {
    if (repeats_ == Repeats::UnflaggedPresses) QCoreApplication::instance()->installNativeEventFilter(this);
}

HeldKeyFilter::~HeldKeyFilter() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool HeldKeyFilter::nativeEventFilter(const QByteArray &type, void *message, qintptr *) {
    if (type != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) == XCB_KEY_RELEASE)
        down_.remove(static_cast<const xcb_key_release_event_t *>(message)->detail);
    return false;
}

bool HeldKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int k = key->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Space) return false;
    // A key event comes first to its window, once, and from there to the
    // widgets, each of which the filter would see again.
    if (!watched->isWindowType()) return false;
    if (repeats_ == Repeats::Flagged) return type == QEvent::KeyPress && key->isAutoRepeat();
    const quint32 code = key->nativeScanCode();
    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat()) down_.remove(code);
        return false;
    }
    if (key->isAutoRepeat()) return true;
    const ulong previous = std::exchange(last_press_[code], key->timestamp());
    // The server repeats a held key within its repeat delay. A press that
    // comes later than that had a release before it that never arrived: the
    // server drops key events while the focus is nowhere, as it may be for a
    // moment while one dialog closes and the next one opens.
    if (down_.contains(code) && key->timestamp() - previous <= longest_repeat_gap()) return true;
    down_.insert(code);
    return false;
}

ulong HeldKeyFilter::longest_repeat_gap() {
    if (longest_repeat_gap_ms_ == 0) {
        longest_repeat_gap_ms_ = kDefaultRepeatDelayMs + kRepeatSlackMs;
        auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (x11 && x11->connection()) {
            xcb_connection_t *c = x11->connection();
            xcb_xkb_get_controls_reply_t *reply =
                xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
            if (reply) longest_repeat_gap_ms_ = std::max(reply->repeatDelay, reply->repeatInterval) + kRepeatSlackMs;
            std::free(reply);
        }
    }
    return longest_repeat_gap_ms_;
}

}  // namespace ui
