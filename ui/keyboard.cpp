// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/keyboard.h"

// This C header names a field "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdlib>

namespace ui {

namespace {

// Whether the server agreed.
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

}  // namespace

std::unique_ptr<HeldKeyFilter> install_keyboard() {
    const auto repeats =
        make_key_repeat_detectable() ? HeldKeyFilter::Repeats::UnflaggedPresses : HeldKeyFilter::Repeats::Flagged;
    auto filter = std::make_unique<HeldKeyFilter>(repeats);
    QCoreApplication::instance()->installEventFilter(filter.get());
    return filter;
}

HeldKeyFilter::HeldKeyFilter(Repeats repeats, QObject *parent) : QObject(parent), repeats_(repeats) {
    if (repeats_ == Repeats::UnflaggedPresses && QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

HeldKeyFilter::~HeldKeyFilter() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool HeldKeyFilter::nativeEventFilter(const QByteArray &type, void *message, qintptr *) {
    if (type != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto *press = static_cast<const xcb_key_press_event_t *>(message);
            if (down_.contains(press->detail)) {
                // Judged now, looked up when the toolkit delivers it. A window
                // that a dialog blocks is never given its presses, so the
                // judgements kept are few and recent.
                if (repeat_presses_.size() >= 64) repeat_presses_.clear();
                repeat_presses_.insert(press_id(press->detail, press->time));
            } else {
                down_.insert(press->detail);
            }
            break;
        }
        case XCB_KEY_RELEASE:
            down_.remove(static_cast<const xcb_key_release_event_t *>(message)->detail);
            break;
        case XCB_FOCUS_IN:
            // While the focus was nowhere, as it may be for a moment when one
            // dialog closes and the next one opens, the server sent no key
            // events at all: a release then never came. So, as the focus
            // arrives, the server says which keys are still down.
            if (!down_.isEmpty()) forget_released_keys();
            break;
        default:
            break;
    }
    return false;
}

bool HeldKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int k = key->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Space) return false;
    // A key event comes first to its window, once, and from there to the
    // widgets, each of which the filter would see again.
    if (!watched->isWindowType()) return false;
    if (key->isAutoRepeat()) return true;
    if (repeats_ == Repeats::Flagged) return false;
    return repeat_presses_.remove(press_id(key->nativeScanCode(), static_cast<quint32>(key->timestamp())));
}

void HeldKeyFilter::forget_released_keys() {
    for (auto k = down_.begin(); k != down_.end();) {
        if (key_is_down_(*k))
            ++k;
        else
            k = down_.erase(k);
    }
}

bool HeldKeyFilter::server_says_down(quint32 code) {
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t *c = x11->connection();
    xcb_query_keymap_reply_t *reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    const bool down = reply && code < 256 && (reply->keys[code / 8] & (1u << (code % 8)));
    std::free(reply);
    return down;
}

}  // namespace ui
