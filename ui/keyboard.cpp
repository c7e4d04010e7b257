// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/keyboard.h"

// This C header names a field "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdlib>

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

bool HeldKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int k = key->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Space) return false;
    // A key event comes first to its window, once, and from there to the
    // widgets, each of which the filter would see again.
    if (!watched->isWindowType()) return false;
    if (type == QEvent::KeyRelease) {
        if (!key->isAutoRepeat()) down_.remove(k);
        return false;
    }
    if (key->isAutoRepeat() || down_.contains(k)) return true;
    down_.insert(k);
    return false;
}

}  // namespace ui
